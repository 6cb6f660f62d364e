// Clipboard and drag and drop of CGridCtrl. Text leaves as the selected span's cells and comes
// in from a cell onward; every pasted or dropped token goes through SetItemText, so the bound
// data's own checks decide what a cell takes.
#include <QApplication>
#include <QBitmap>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

#include "controls/draw/syscolor.h"
#include "controls/grid/gridctrl.h"
#include "controls/uitext.h"

namespace {

// A span is valid when it is non-empty, starts at or above 0 and ends inside the current row and
// column counts.
bool SpanIsValid(const CGridCellSpan& s, int rows, int cols) {
  return s.minRow >= 0 && s.minCol >= 0 && s.minRow <= s.maxRow && s.minCol <= s.maxCol && s.maxRow < rows &&
         s.maxCol < cols;
}

// Strips leading and trailing whitespace; a token made only of whitespace becomes empty.
std::string Trim(const std::string& s) {
  const char* ws = " \t\r\n\v\f";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

}  // namespace

void CGridCtrl::ClearSelectedText() {
  // No cell text is erased here; an editable grid only repaints its viewport.
  if (m_editable) viewport()->update();
}

// Builds the text row by row: columns are joined by tabs and rows by newlines. A selected empty
// cell gives a single space and an unselected cell gives an empty field, so a 2×2 span of a,b,c,d
// becomes "a\tb\nc\td". Returns null for an invalid span; otherwise the caller owns the new data.
QMimeData* CGridCtrl::BuildClipboardData() {
  const CGridCellSpan span = GetSelectedSpan();
  if (!SpanIsValid(span, GetRowCount(), GetColumnCount())) return nullptr;
  std::string text;
  for (int r = span.minRow; r <= span.maxRow; ++r) {
    for (int c = span.minCol; c <= span.maxCol; ++c) {
      CGridCellData cell;
      FillCell(cell, r, c);
      if (cell.state & GVIS_SELECTED) text += cell.text.empty() ? std::string(" ") : cell.text;
      if (c != span.maxCol) text += '\t';
    }
    if (r != span.maxRow) text += '\n';
  }
  auto* data = new QMimeData;
  data->setText(zv::UiText(text));
  return data;
}

// Line i of the text goes to row+i and token j of a line goes to column col+j; tokens are split on
// tab or comma and trimmed. "1,2\n3" at (5,2) stores 1 at (5,2), 2 at (5,3) and 3 at (6,2). Cells
// outside the grid are skipped. Only the start cell must be editable, and the result is true even
// when nothing was stored.
bool CGridCtrl::PasteText(int row, int col, const std::string& all) {
  if (!IsValidCell(row, col) || !IsCellEditable(row, col)) return false;
  std::string rest = all;
  for (int i = 0;; ++i) {
    const size_t nl = rest.find('\n');
    std::string line = nl == std::string::npos ? rest : rest.substr(0, nl);
    // An empty line between others becomes one space. That space is a token, so the row's first
    // cell gets the trimmed, empty text.
    if (nl != std::string::npos && line.empty()) line.push_back(' ');
    size_t pos = 0;
    int j = 0;
    while (pos < line.size()) {
      const size_t end = line.find_first_of("\t,\n", pos);
      const std::string token = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      pos = end == std::string::npos ? line.size() : end + 1;
      if (token.empty()) continue;  // runs of separators count as one
      const int r = row + i, c = col + j++;
      if (!IsValidCell(r, c)) continue;
      SetItemText(r, c, Trim(token));
      SetModified(true);
    }
    if (nl == std::string::npos) break;
    rest = rest.substr(nl + 1);
  }
  viewport()->update();
  return true;
}

bool CGridCtrl::PasteDataObject(int row, int col, const QMimeData* data) {
  if (!data || !data->hasText()) return false;
  // Clipboard text is converted to GBK before it reaches the cells.
  return PasteText(row, col, zv::GbkText(data->text()));
}

bool CGridCtrl::CutToClipboard() {
  if (!m_editable) return false;
  QMimeData* data = BuildClipboardData();
  if (!data) return false;
  // The clipboard takes ownership of the mime data built above.
  QApplication::clipboard()->setMimeData(data);
  ClearSelectedText();
  return true;
}

void CGridCtrl::CopyToClipboard() {
  if (QMimeData* data = BuildClipboardData()) QApplication::clipboard()->setMimeData(data);
}

void CGridCtrl::PasteFromClipboard() {
  if (!m_editable) return;
  // Without a valid focus cell, the paste starts at the first visible cell.
  CGridCellPos cell = m_focusCell;
  if (!IsValidCell(cell.row, cell.column)) cell = GetFirstVisibleCell();
  if (!IsValidCell(cell.row, cell.column)) return;
  PasteDataObject(cell.row, cell.column, QApplication::clipboard()->mimeData());
}

bool CGridCtrl::CanCopy() const {
  const CGridCellSpan s = GetSelectedSpan();
  // Copy needs a valid span that covers at least one cell.
  return SpanIsValid(s, GetRowCount(), GetColumnCount()) && s.Count() > 0;
}

bool CGridCtrl::CanCut() const { return m_editable && CanCopy(); }

bool CGridCtrl::CanPaste() {
  const QMimeData* d = QApplication::clipboard()->mimeData();
  // Paste is offered only for an editable focus cell and a clipboard that holds text.
  return IsValidCell(m_focusCell.row, m_focusCell.column) && IsCellEditable(m_focusCell.row, m_focusCell.column) &&
         d && d->hasText();
}

void CGridCtrl::OnBeginDrag() {
  if (!m_dragDropEnabled) return;
  QMimeData* data = BuildClipboardData();
  if (!data) return;
  const CGridCellPos tl = GetSelectedSpan().GetTopLeft();
  emit notify(GVN_BEGINDRAG, tl.row, tl.column);
  // The mode stays MOUSE_DRAGGING while exec runs its own event loop, until the drop ends.
  m_mouseMode = MOUSE_DRAGGING;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  // Only a move clears the source; a copy or a cancelled drag leaves it alone.
  if (drag->exec(Qt::CopyAction | Qt::MoveAction) == Qt::MoveAction) ClearSelectedText();
  m_mouseMode = MOUSE_NOTHING;
}

int CGridCtrl::OnDragEnter(const QMimeData* data, Qt::KeyboardModifiers keys, QPoint p) {
  // The hit cell is recorded as the drop highlight before it is checked, so a refused cell is
  // still the one stored.
  if (!m_dragDropEnabled || !data || !data->hasText()) return DROPEFFECT_NONE;
  m_dropHighlightCell = HitTestCell(p, false);
  if (!IsValidCell(m_dropHighlightCell.row, m_dropHighlightCell.column) ||
      !IsCellEditable(m_dropHighlightCell.row, m_dropHighlightCell.column)) {
    return DROPEFFECT_NONE;
  }
  RedrawCell(m_dropHighlightCell.row, m_dropHighlightCell.column);
  // Ctrl held means copy; otherwise the drag is offered as a move.
  return (keys & Qt::ControlModifier) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

int CGridCtrl::OnDragOver(const QMimeData* data, Qt::KeyboardModifiers keys, QPoint p) {
  // Unlike enter, each move also requires the grid itself to be editable.
  if (!m_dragDropEnabled || !m_editable || !data || !data->hasText()) return DROPEFFECT_NONE;
  const CGridCellPos cell = HitTestCell(p, false);
  if (!IsValidCell(cell.row, cell.column)) {
    OnDragLeave();
    m_dropHighlightCell = CGridCellPos();
    return DROPEFFECT_NONE;
  }
  if (!IsCellEditable(cell.row, cell.column)) return DROPEFFECT_NONE;
  // Only when the pointer reaches a new cell are the old and new highlights repainted; moves
  // within the same cell cost nothing.
  if (cell != m_dropHighlightCell) {
    const CGridCellPos old = m_dropHighlightCell;
    m_dropHighlightCell = cell;
    if (IsValidCell(old.row, old.column)) RedrawCell(old.row, old.column);
    RedrawCell(cell.row, cell.column);
  }
  return (keys & Qt::ControlModifier) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void CGridCtrl::OnDragLeave() {
  const CGridCellPos old = m_dropHighlightCell;
  if (!IsValidCell(old.row, old.column)) return;
  m_dropHighlightCell = CGridCellPos();
  RedrawCell(old.row, old.column);
}

bool CGridCtrl::OnDrop(const QMimeData* data, Qt::KeyboardModifiers, QPoint) {
  // The drop goes to the last highlighted cell, not to the drop point.
  const CGridCellPos at = m_dropHighlightCell;
  if (!m_dragDropEnabled || !IsValidCell(at.row, at.column) || !IsCellEditable(at.row, at.column)) return false;
  m_mouseMode = MOUSE_NOTHING;
  // The highlight is cleared and repainted before pasting, so the pasted text draws without the
  // drop frame.
  OnDragLeave();
  return PasteDataObject(at.row, at.column, data);
}

// Draws the focus cell into an image filled with the background colour, then masks that colour
// out, so only the drawn pixels show when dragged. An invalid focus cell or no cell rectangle
// gives an empty pixmap.
QPixmap CGridCtrl::CreateCellDragImage() {
  GridRect rect;
  if (!IsValidCell(m_focusCell.row, m_focusCell.column) || !GetCellRect(m_focusCell.row, m_focusCell.column, rect))
    return {};
  QImage image(rect.Width(), rect.Height(), QImage::Format_RGB32);
  image.fill(zv::ToQColor(m_bkColour));
  {
    QPainter p(&image);
    DrawCell(p, m_focusCell.row, m_focusCell.column, GridRect{0, 0, rect.Width() - 1, rect.Height() - 1}, true);
  }
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setMask(pixmap.createMaskFromColor(zv::ToQColor(m_bkColour), Qt::MaskInColor));
  return pixmap;
}

// ---- the drop target ---------------------------------------------------------------------

bool CGridDropTarget::Register(QWidget* window) {
  // Only a CGridCtrl can be registered, and only once until Revoke.
  auto* grid = qobject_cast<CGridCtrl*>(window);
  if (m_registered || !grid) return false;
  m_grid = grid;
  m_grid->setAcceptDrops(true);
  m_registered = true;
  return true;
}

void CGridDropTarget::Revoke() {
  m_registered = false;
  if (m_grid) m_grid->setAcceptDrops(false);
}

// Every drag callback answers only for its own grid; any other window gets DROPEFFECT_NONE or
// false.
int CGridDropTarget::OnDragEnter(QWidget* window, const QMimeData* data, Qt::KeyboardModifiers keys, QPoint p) {
  return m_grid && window == m_grid ? m_grid->OnDragEnter(data, keys, p) : DROPEFFECT_NONE;
}

int CGridDropTarget::OnDragOver(QWidget* window, const QMimeData* data, Qt::KeyboardModifiers keys, QPoint p) {
  return m_grid && window == m_grid ? m_grid->OnDragOver(data, keys, p) : DROPEFFECT_NONE;
}

void CGridDropTarget::OnDragLeave(QWidget* window) {
  if (m_grid && window == m_grid) m_grid->OnDragLeave();
}

bool CGridDropTarget::OnDrop(QWidget* window, const QMimeData* data, Qt::KeyboardModifiers keys, QPoint p) {
  return m_grid && window == m_grid && m_grid->OnDrop(data, keys, p);
}

int CGridDropTarget::OnDragScroll(QWidget* window, Qt::KeyboardModifiers keys, QPoint) const {
  if (!m_grid || window != m_grid) return DROPEFFECT_NONE;
  return (keys & Qt::ControlModifier) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

namespace {
Qt::DropAction ActionOf(int effect) {
  // DROPEFFECT values map to Qt drop actions; anything else is IgnoreAction.
  return effect == DROPEFFECT_COPY ? Qt::CopyAction : effect == DROPEFFECT_MOVE ? Qt::MoveAction : Qt::IgnoreAction;
}
}  // namespace

void CGridCtrl::dragEnterEvent(QDragEnterEvent* e) {
  const int effect = m_dropTarget.OnDragEnter(this, e->mimeData(), e->modifiers(), e->position().toPoint());
  // Enter is accepted for every text, so moves over an editable cell keep coming.
  if (effect == DROPEFFECT_NONE && !(m_dragDropEnabled && e->mimeData()->hasText())) {
    e->ignore();
    return;
  }
  // A refused cell still gets an accepted enter, with IgnoreAction as the proposed action.
  e->setDropAction(ActionOf(effect));
  e->accept();
}

void CGridCtrl::dragMoveEvent(QDragMoveEvent* e) {
  const int effect = m_dropTarget.OnDragOver(this, e->mimeData(), e->modifiers(), e->position().toPoint());
  if (effect == DROPEFFECT_NONE) {
    e->ignore();
    return;
  }
  e->setDropAction(ActionOf(effect));
  e->accept();
}

void CGridCtrl::dragLeaveEvent(QDragLeaveEvent*) { m_dropTarget.OnDragLeave(this); }

void CGridCtrl::dropEvent(QDropEvent* e) {
  // The proposed action is accepted only when the paste went through.
  if (m_dropTarget.OnDrop(this, e->mimeData(), e->modifiers(), e->position().toPoint())) e->acceptProposedAction();
  else e->ignore();
}
