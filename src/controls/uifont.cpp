/*
 * Converts stored font records and the application font into Qt fonts, each with a CJK face
 * appended as a fallback family. UiFont decodes the stored face name through UiText, turns the
 * signed height into a pixel size and copies the weight and style flags. DefaultGridFont starts
 * from the application font instead.
 */
#include "controls/uifont.h"

#include <QApplication>
#include <QStringList>

#include "controls/uitext.h"
#include "platform/gbk.h"

namespace zv {

namespace {
constexpr const char* kCjkFace = "WenQuanYi Micro Hei";
}

QFont UiFont(const LogFontRecord& f) {
  QFont font;
  const QString face = UiText(FieldString(f.lfFaceName, sizeof f.lfFaceName));
  QStringList families;
  if (!face.isEmpty()) families << face;
  families << QString::fromLatin1(kCjkFace);
  font.setFamilies(families);
  // A negative height is the character height, a positive one the cell height.
  const int h = f.lfHeight < 0 ? -f.lfHeight : f.lfHeight;
  // A negative height is used as it is. A positive cell height is scaled by 7/8, so 16 gives 14,
  // while 1 gives 0 and falls back to 1. A zero height keeps Qt's default size.
  if (h > 0) font.setPixelSize(f.lfHeight < 0 ? h : h * 7 / 8 > 0 ? h * 7 / 8 : h);
  // Weights outside 1..1000, including 0, keep Qt's default weight.
  if (f.lfWeight > 0 && f.lfWeight <= 1000) font.setWeight(static_cast<QFont::Weight>(f.lfWeight));
  font.setItalic(f.lfItalic != 0);
  font.setUnderline(f.lfUnderline != 0);
  font.setStrikeOut(f.lfStrikeOut != 0);
  return font;
}

QFont DefaultGridFont() {
  QFont font = QApplication::font();
  QStringList families = font.families();
  // families() can come back empty, so the primary family is added first to keep it ahead of the
  // CJK fallback.
  if (families.isEmpty()) families << font.family();
  families << QString::fromLatin1(kCjkFace);
  font.setFamilies(families);
  font.setWeight(static_cast<QFont::Weight>(550));
  return font;
}

}  // namespace zv
