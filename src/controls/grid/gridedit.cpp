// In-cell editing of CGridCtrl and its editor.
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>

#include "controls/grid/gridcelledit.h"
#include "controls/grid/gridctrl.h"
#include "controls/uitext.h"

// Translates Qt keys into Windows virtual-key codes and runs the grid's one-line cell editor from
// opening to close. CGridCtrl::OnEditCell reads the cell's text and format and builds a
// CGridCellEdit over the cell. StartCellEditText then lets the key that opened the editor place
// the caret, select the text or type the first character. The editor ends on Tab, Enter, Escape,
// focus loss or a navigating key. OnEndInPlaceEdit then stores the text and marks the grid
// modified when it changed. For an arrow or page key it also moves the focus and opens the next
// cell's editor with the same key.
int GridVirtualKeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    default: return 0;
  }
}

bool IsGridPageOrArrowKey(int qtKey) {
  const int vk = GridVirtualKeyOf(qtKey);
  // Home and End map to virtual keys but are left out here, so inside an editor they only move the
  // caret.
  return vk == VK_PRIOR || vk == VK_NEXT || (vk >= VK_LEFT && vk <= VK_DOWN);
}

bool StartCellEditText(QLineEdit& edit, int firstKey, bool spaceIsTyped) {
  // A mouse click or Enter leaves the caret after the text with nothing selected; false tells the
  // caller the text is unchanged.
  if (firstKey == VK_LBUTTON || firstKey == VK_RETURN) {
    edit.end(false);
    return false;
  }
  if (firstKey == VK_BACK) {
    edit.end(false);
    edit.backspace();
    return true;
  }
  edit.selectAll();
  // Navigation keys from space to Down in virtual-key order only select the text. Space counts as
  // one of them unless spaceIsTyped is set: the drop list passes true, so a space that opens it is
  // typed, while the cell edit passes false and only selects.
  if (firstKey >= VK_SPACE + (spaceIsTyped ? 1 : 0) && firstKey <= VK_DOWN) return false;
  // Any other printable code is typed over the selection, so 65 replaces the text with "A";
  // control codes below 32 and 127 insert nothing but still return true.
  if (firstKey >= 32 && firstKey != 127) edit.insert(QString(QChar(firstKey)));
  return true;
}

namespace {

int QtKeyOf(int vk) {
  switch (vk) {
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    default: return 0;
  }
}

}  // namespace

CGridCellEdit::CGridCellEdit(CGridCtrl* grid, const QRect& rect, uint32_t style, int id, int row, int column,
                             const std::string& text, int firstKey)
    : QLineEdit(grid ? grid->viewport() : nullptr), m_grid(grid), m_row(row), m_column(column) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QString::number(id));
  m_initialText = zv::UiText(text);
  // An editor opened by a click keeps the arrows for the caret and leaves only when Ctrl is held;
  // one opened by a key, or reopened by an arrow, leaves on a bare arrow.
  m_exitOnArrows = firstKey != VK_LBUTTON;
  m_lastKey = 0;
  setFrame(true);
  setAlignment((style & DT_RIGHT) ? Qt::AlignRight | Qt::AlignVCenter
               : (style & DT_CENTER) ? Qt::AlignHCenter | Qt::AlignVCenter
                                     : Qt::AlignLeft | Qt::AlignVCenter);
  if (grid) setFont(grid->GetGridFont());
  setGeometry(rect);
  setText(m_initialText);
  show();
  setFocus();
  if (StartCellEditText(*this, firstKey, false)) GrowToText();
}

CGridCellEdit::~CGridCellEdit() = default;

void CGridCellEdit::GrowToText() {
  // The editor grows and never shrinks, and it stops at the parent's right edge. For example, text
  // 100 px wide wants 109; at width 80 and x 60 in a 150-wide parent the editor becomes min(109,
  // 90) = 90.
  const int want = fontMetrics().horizontalAdvance(text()) + 5 + 2 * 2;  // the frame's width
  if (want <= width()) return;
  int limit = want;
  if (parentWidget()) limit = std::min(want, parentWidget()->width() - x());
  if (limit > width()) resize(limit, height());
}

void CGridCellEdit::LeaveTo(int key) {
  // The focus goes back to the grid through OnEndInPlaceEdit, unless it opens the next editor.
  m_lastKey = key;
  EndEdit();
}

bool CGridCellEdit::event(QEvent* e) {
  // Tab, Enter and Escape belong to the edit, not to a dialog around the grid.
  if (e->type() == QEvent::ShortcutOverride) {
    e->accept();
    return true;
  }
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Tab is taken here because QWidget::event would use it to move the focus before keyPressEvent
    // sees it.
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
      LeaveTo(VK_TAB);
      return true;
    }
  }
  return QLineEdit::event(e);
}

void CGridCellEdit::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (IsGridPageOrArrowKey(key) && (m_exitOnArrows || (e->modifiers() & Qt::ControlModifier))) {
    LeaveTo(GridVirtualKeyOf(key));
    return;
  }
  if (key == Qt::Key_Escape) {
    // The initial text is put back so that EndEdit reports it; OnEndInPlaceEdit also leaves the
    // modified flag alone for Escape.
    setText(m_initialText);
    LeaveTo(VK_ESCAPE);
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    LeaveTo(VK_RETURN);
    return;
  }
  QLineEdit::keyPressEvent(e);
  // Keys the edit does not use stay with it, as they do in a Windows edit: an Up that only
  // moves the caret must not reach the grid.
  e->accept();
  if (!e->text().isEmpty()) GrowToText();
}

void CGridCellEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  if (!m_ended) EndEdit();
}

void CGridCellEdit::EndEdit() {
  if (m_ended) return;
  // The flag is set before hide(), whose focus loss reaches focusOutEvent, so the edit ends only
  // once; the text is read before the widget closes.
  m_ended = true;
  const std::string edited = zv::GbkText(text());
  hide();
  close();  // deletes the editor once control returns to the event loop
  if (m_grid) m_grid->OnEndInPlaceEdit(m_row, m_column, edited, m_lastKey);
}

// ---- the grid's side --------------------------------------------------------------------

void CGridCtrl::OnChar(int key, Qt::KeyboardModifiers mods) {
  if (mods & Qt::ControlModifier) return;
  if (m_mouseMode != MOUSE_NOTHING) return;
  // With m_wantTab set, a Tab opens no editor.
  if (m_wantTab && key == VK_TAB) return;
  OnEditCell(m_focusCell.row, m_focusCell.column, key);
}

void CGridCtrl::OnEditCell(int row, int col, int firstKey) {
  if (!IsValidCell(row, col) || !IsCellEditable(row, col) || !IsCellVisible(row, col)) return;
  GridRect rect;
  if (!GetCellRect(row, col, rect)) return;
  emit notify(GVN_BEGINLABELEDIT, row, col);
  GridItemInfo item;
  item.row = row;
  item.column = col;
  item.mask = GVIF_TEXT | GVIF_FORMAT;
  if (!GetItem(item)) return;
  // When the format has both the right and the center bit, right alignment wins.
  const uint32_t style = (item.format & DT_RIGHT) ? DT_RIGHT : (item.format & DT_CENTER) ? DT_CENTER : 0;
  CreateCellEditor(QRect(rect.left, rect.top, rect.Width(), rect.Height()), style, 8, row, col, item.text,
                   firstKey);
}

QWidget* CGridCtrl::CreateCellEditor(const QRect& rect, uint32_t style, int id, int row, int col,
                                     const std::string& text, int firstKey) {
  return new CGridCellEdit(this, rect, style, id, row, col, text, firstKey);
}

void CGridCtrl::OnEndInPlaceEdit(int row, int col, const std::string& text, int lastKey) {
  // The grid is marked modified only when the text differs and the edit was not cancelled; the
  // text is still written back on Escape.
  if (lastKey != VK_ESCAPE && GetItemText(row, col) != text) SetModified(true);
  OnEndEditCell(row, col, text);
  InvalidateCellPos(row, col);
  emit notify(GVN_ENDLABELEDIT, row, col);
  // After a navigating key, the grid moves its focus cell as if the key had been pressed there. It
  // then opens that cell's editor with the same key, which StartCellEditText treats as navigation,
  // so it only selects.
  if (lastKey >= VK_PRIOR && lastKey <= VK_DOWN) {
    OnKeyDown(QtKeyOf(lastKey), Qt::NoModifier);
    OnEditCell(m_focusCell.row, m_focusCell.column, lastKey);
  } else {
    setFocus();
  }
}

void CGridCtrl::OnEndEditCell(int row, int col, const std::string& text) { SetItemText(row, col, text); }

// The editors are declared in gridcelledit.h, which has no source file of its own name.
#include "moc_gridcelledit.cpp"
