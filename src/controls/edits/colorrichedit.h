#pragma once
// The rich edit the formula editors derive from: copy, paste and cut on the right button, the
// selection's character format, a colour-only change of the selection, and conversions between
// client points and character indexes.
#include <QPoint>
#include <QTextCharFormat>
#include <QTextEdit>

#include "controls/grid/gridtypes.h"
#include "platform/commandids.h"

class QMenu;

class CColorRichEdit : public QTextEdit {
  Q_OBJECT

 public:
  static constexpr int kCopy = ID_EDIT_COPY, kCut = ID_EDIT_CUT, kPaste = ID_EDIT_PASTE;

  explicit CColorRichEdit(QWidget* parent = nullptr);
  ~CColorRichEdit() override;

  QTextCharFormat GetSelCharFormat() const;
  // Only the colour of the selected text changes; font, size and effects stay.
  void SetSelColor(const COLORREF* colour);
  int CharFromPos(int x, int y) const;
  // The position of a character; coordinates read as unsigned 16-bit values.
  void PosFromChar(QPoint* out, int index) const;
  // The edit commands; every one of the three counts as handled, done or not.
  bool OnCmdMsg(int id);
  // The right-button menu with 复制(&C), 粘贴(&P), 剪切(&X) (tests look at it; not shown).
  QMenu* BuildContextMenu();

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
};
