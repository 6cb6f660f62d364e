/*
 * Implements the drag list's own drag in place of a QDrag. It begins from startDrag or from a
 * right-button move past the drag distance, floats a snapshot of the item near the pointer and
 * holds the mouse grab until release. During the drag, OnMouseMove picks a cursor by testing
 * whether the pointer is over m_dropTarget and outside the owning window. EndDrag repeats that
 * test; on success it emits kbWizardCommit(1), then hands m_dropCode and the drag text to the
 * target's OnKlineShowCode.
 */
#include "controls/dragdrop/draglistctrl.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

// Walks up the parent chain to the first widget whose dynamic type implements IKlineDropTarget.
IKlineDropTarget* KlineDropTargetOf(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* t = dynamic_cast<IKlineDropTarget*>(w)) return t;
  return nullptr;
}

namespace {
// Any id other than the two drop ids, including kCursorNoDrop, gives the forbidden cursor.
Qt::CursorShape ShapeOf(int id) {
  return id == CDragListCtrl::kCursorDropCopy ? Qt::DragCopyCursor
         : id == CDragListCtrl::kCursorDrop   ? Qt::DragMoveCursor
                                              : Qt::ForbiddenCursor;
}
}  // namespace

CDragListCtrl::CDragListCtrl(QWidget* parent) : QListWidget(parent) {
  setDragEnabled(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

CDragListCtrl::~CDragListCtrl() = default;

// The drop actions are ignored and no QDrag is made; the start point is the current cursor
// position.
void CDragListCtrl::startDrag(Qt::DropActions) {
  const QModelIndex idx = currentIndex();
  if (!idx.isValid()) return;
  OnBeginDrag(idx.row(), viewport()->mapFromGlobal(QCursor::pos()));
}

void CDragListCtrl::OnBeginDrag(int item, QPoint viewportPoint) {
  m_dragging = 1;
  m_dragItem = item;
  // The drag image floats over the whole desktop with its top left 18 pixels above the pointer.
  const QRect r = visualRect(model()->index(item, 0));
  // A parentless tooltip window can float outside the list; mouse events pass through it.
  m_dragImage = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
  m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_dragImage->setPixmap(viewport()->grab(r));
  m_dragImage->move(viewport()->mapToGlobal(viewportPoint) - QPoint(0, 18));
  m_dragImage->show();
  if (isVisible()) grabMouse();
  // Emitted after the drag state is set, so the owner sees IsDragging true while it fills the text
  // and code.
  emit kbWizardCommit(0);
}

bool CDragListCtrl::InsideOwner(QPoint global) const {
  // The whole frame of the owner's top-level window counts as inside, so drops on the list's own
  // window are refused.
  const QWidget* owner = parentWidget() ? parentWidget()->window() : window();
  return owner && owner->frameGeometry().contains(global);
}

int CDragListCtrl::OnMouseMove(QPoint global, bool ctrl) {
  if (!m_dragging) return -1;
  int cursor = -1;
  if (!m_dropTarget) {
    cursor = kCursorNoDrop;
  } else if (KlineDropTargetOf(m_dropTarget) && dynamic_cast<IKlineDropTarget*>(m_dropTarget.data())) {
    const QRect target(m_dropTarget->mapToGlobal(QPoint(0, 0)), m_dropTarget->size());
    if (InsideOwner(global)) cursor = kCursorNoDrop;
    else if (target.contains(global)) cursor = ctrl ? kCursorDropCopy : kCursorDrop;
    else cursor = kCursorNoDrop;
  }
  if (cursor >= 0) {
    m_cursor = cursor;
    setCursor(ShapeOf(cursor));
  }
  if (m_dragImage) m_dragImage->move(global - QPoint(0, 18));
  return cursor;
}

void CDragListCtrl::EndDrag(QPoint global) {
  if (!m_dragging) return;
  // The copy is taken before the emit, so the view gets the text as it was when the drag ended.
  const std::string text = m_dragText;
  m_dragging = 0;
  m_dragImage.reset();
  auto* view = m_dropTarget ? dynamic_cast<IKlineDropTarget*>(m_dropTarget.data()) : nullptr;
  if (view) {
    const QRect target(m_dropTarget->mapToGlobal(QPoint(0, 0)), m_dropTarget->size());
    // Same test as OnMouseMove; Ctrl is not passed on, so copy and move drops reach the view
    // alike.
    if (!InsideOwner(global) && target.contains(global)) {
      emit kbWizardCommit(1);
      view->OnKlineShowCode(m_dropCode, text);
    }
  }
  // Released on every path, whether or not the drop was delivered.
  releaseMouse();
  unsetCursor();
  m_cursor = -1;
}

void CDragListCtrl::OnEndLabelEdit(int item, const QString* text) {
  if (!text) return;
  if (QListWidgetItem* it = this->item(item)) it->setText(*text);
}

void CDragListCtrl::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    m_rightPress = e->position().toPoint();
    m_rightDown = true;
  }
  QListWidget::mousePressEvent(e);
}

void CDragListCtrl::mouseMoveEvent(QMouseEvent* e) {
  if (m_dragging) {
    // Moves are consumed here during a drag, so QListWidget neither changes selection nor starts
    // its own drag.
    OnMouseMove(e->globalPosition().toPoint(), e->modifiers() & Qt::ControlModifier);
    return;
  }
  // A drag with the right button starts like one with the left.
  if (m_rightDown && (e->buttons() & Qt::RightButton) &&
      (e->position().toPoint() - m_rightPress).manhattanLength() > QApplication::startDragDistance()) {
    const QModelIndex idx = indexAt(m_rightPress);
    // Cleared first, so one right press makes at most one drag attempt.
    m_rightDown = false;
    if (idx.isValid()) {
      OnBeginDrag(idx.row(), m_rightPress);
      return;
    }
  }
  QListWidget::mouseMoveEvent(e);
}

void CDragListCtrl::mouseReleaseEvent(QMouseEvent* e) {
  // A release of either button ends the drag, and the base handler still runs afterwards.
  m_rightDown = false;
  if (m_dragging) EndDrag(e->globalPosition().toPoint());
  QListWidget::mouseReleaseEvent(e);
}
