/*
 * Implements the rich edit as a QTextEdit. The selection's format and colour go through the text
 * cursor, and position conversions go through cursorForPosition and cursorRect. The copy, paste
 * and cut commands run both from OnCmdMsg and from a right-button menu that is built anew for each
 * right click.
 */
#include "controls/edits/colorrichedit.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTextCursor>

#include "controls/draw/syscolor.h"

CColorRichEdit::CColorRichEdit(QWidget* parent) : QTextEdit(parent) { setAcceptRichText(true); }
CColorRichEdit::~CColorRichEdit() = default;

QTextCharFormat CColorRichEdit::GetSelCharFormat() const { return textCursor().charFormat(); }

// The merged format sets only the foreground, so other properties stay. setTextCursor is needed
// because textCursor returns a copy.
void CColorRichEdit::SetSelColor(const COLORREF* colour) {
  if (!colour) return;
  QTextCharFormat f;
  f.setForeground(zv::ToQColor(*colour));
  QTextCursor c = textCursor();
  c.mergeCharFormat(f);
  setTextCursor(c);
}

int CColorRichEdit::CharFromPos(int x, int y) const {
  return cursorForPosition(QPoint(x, y)).position();
}

// The index is clamped to 0..characterCount-1, so an out-of-range index gives the first or last
// position.
void CColorRichEdit::PosFromChar(QPoint* out, int index) const {
  if (!out) return;
  QTextCursor c(document());
  c.setPosition(std::clamp(index, 0, std::max(0, document()->characterCount() - 1)));
  const QRect r = cursorRect(c);
  // The 16-bit cast turns negative coordinates into large ones; for example, -1 becomes 65535.
  out->setX(static_cast<uint16_t>(r.left()));
  out->setY(static_cast<uint16_t>(r.top()));
}

bool CColorRichEdit::OnCmdMsg(int id) {
  switch (id) {
    case kCopy: copy(); return true;
    case kCut: cut(); return true;
    // Paste runs only when the clipboard holds something pasteable, yet the command still counts
    // as handled.
    case kPaste:
      if (canPaste()) paste();
      return true;
    default: return false;
  }
}

QMenu* CColorRichEdit::BuildContextMenu() {
  auto* menu = new QMenu(this);
  const std::pair<int, const char*> items[] = {{kCopy, "复制(&C)"}, {kPaste, "粘贴(&P)"}, {kCut, "剪切(&X)"}};
  for (auto [id, text] : items) {
    QAction* a = menu->addAction(QString::fromUtf8(text));
    a->setData(id);
    // Each action calls OnCmdMsg with its own id when chosen; the id is also kept in the action's
    // data.
    connect(a, &QAction::triggered, this, [this, id = id] { OnCmdMsg(id); });
  }
  return menu;
}

void CColorRichEdit::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = BuildContextMenu();
  // The menu is a child of the edit and deletes itself once closed; popup returns at once.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(e->globalPos());
}
