/*
 * Keeps the skin's shared state in function-local statics, each created on first use, so exports
 * and painters share one instance. ResetSkinState reassigns all of them except SkinHostFolder.
 */
#include "skin/skinstate.h"

SKINSTATE& SkinState() {
  static SKINSTATE state;
  return state;
}

SkinBars& SkinBarTables() {
  static SkinBars bars;
  return bars;
}

SkinInfoBox& SkinInfoTexts() {
  static SkinInfoBox box;
  return box;
}

uint32_t& SkinFlags() {
  static uint32_t flags = 0;
  return flags;
}

QString& SkinHostFolder() {
  static QString folder;
  return folder;
}

CSkinFrame*& MainFrameSkin() {
  static CSkinFrame* frame = nullptr;
  return frame;
}

// Copying stops at the first NUL or after room characters, whichever comes first; a room of 0 or
// less gives an empty text.
QString SkinCopyText(const char16_t* text, int room) {
  if (!text) return QString();
  int n = 0;
  while (n < room && text[n]) ++n;
  return QString::fromUtf16(text, n);
}

void ResetSkinState() {
  SkinState() = SKINSTATE();
  SkinBarTables() = SkinBars();
  SkinInfoTexts() = SkinInfoBox();
  SkinFlags() = 0;
  MainFrameSkin() = nullptr;
}
