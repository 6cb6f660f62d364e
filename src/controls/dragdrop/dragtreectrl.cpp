/*
 * Implements the drag tree: per-item looks kept in m_looks and applied by a delegate, plus a
 * manual drag. The drag starts only when the virtual CanBeginDrag allows it, shows a snapshot
 * trailing the pointer and grabs the mouse. Mouse moves set the drop item through CanDropOn unless
 * the window under the pointer belongs to an IKlineDropTarget. A left-button release either calls
 * DropOnView, or copies the texts under the drop item, reports the copy through OnItemMoved and
 * deletes the original. LookOf reads m_dropItem, so the highlighted item is painted in the system
 * look.
 */
#include "controls/dragdrop/dragtreectrl.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "controls/draw/syscolor.h"

namespace {

// Paints items with their stored look; selected and drop-highlighted items keep the system's.
class LookDelegate : public QStyledItemDelegate {
 public:
  explicit LookDelegate(CDragTreeCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

 protected:
  // Runs after the base fills the option; only unselected items with a stored look get its font
  // and, when valid, its text colour.
  void initStyleOption(QStyleOptionViewItem* opt, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(opt, index);
    if (opt->state & QStyle::State_Selected) return;
    QTreeWidgetItem* item = m_tree->itemFromIndex(index);
    QFont f;
    QColor c;
    if (!item || !m_tree->LookOf(item, f, c)) return;
    opt->font = f;
    if (c.isValid()) opt->palette.setColor(QPalette::Text, c);
  }

 private:
  CDragTreeCtrl* m_tree;
};

}  // namespace

CDragTreeCtrl::CDragTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
  setItemDelegate(new LookDelegate(this));
  setDragEnabled(true);
  setHeaderHidden(true);
}

CDragTreeCtrl::~CDragTreeCtrl() { m_looks.clear(); }

void CDragTreeCtrl::SetItemInfo(QTreeWidgetItem* item, const QFont* font) {
  TreeItemLook& look = m_looks[item];
  look.hasFont = font != nullptr;
  if (font) look.font = *font;
  // The repaint makes the delegate pick up the new look at once.
  viewport()->update();
}

void CDragTreeCtrl::SetItemTag(QTreeWidgetItem* item, COLORREF colour) {
  m_looks[item].colour = colour;
  viewport()->update();
}

bool CDragTreeCtrl::LookOf(QTreeWidgetItem* item, QFont& font, QColor& colour) const {
  auto it = m_looks.find(item);
  // Selected and drop-highlighted items return false, so the palette's highlight colours stay.
  if (it == m_looks.end() || item->isSelected() || item == m_dropItem) return false;
  font = it->hasFont ? it->font : this->font();
  // Bold set on column 0 of the item is carried over onto the stored font.
  if (item->font(0).bold()) font.setWeight(QFont::Bold);
  // 0xFFFFFFFF becomes an invalid QColor, which the delegate takes as keeping the palette's text
  // colour.
  colour = it->colour == 0xFFFFFFFF ? QColor() : zv::ToQColor(it->colour);
  return true;
}

void CDragTreeCtrl::startDrag(Qt::DropActions) {
  if (QTreeWidgetItem* item = currentItem()) OnBeginDrag(item);
}

void CDragTreeCtrl::OnBeginDrag(QTreeWidgetItem* item) {
  // The base CanBeginDrag returns false, so a plain CDragTreeCtrl never drags.
  if (!CanBeginDrag() || !item) return;
  m_draggedItem = item;
  m_dropItem = nullptr;
  const QRect r = visualItemRect(item);
  const QPixmap image = viewport()->grab(r);
  // An item with no visible area gives a null snapshot; the drag is then abandoned with m_dragging
  // still 0.
  if (image.isNull()) return;
  m_dragging = 1;
  // The image trails the pointer by 15 pixels right and down.
  m_dragImage = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
  m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_dragImage->setPixmap(image);
  m_dragImage->move(QCursor::pos() + QPoint(15, 15));
  m_dragImage->show();
  if (isVisible()) grabMouse();
}

void CDragTreeCtrl::OnDragMove(QPoint p, QWidget* windowUnder) {
  if (!m_dragging) return;
  m_windowUnder = windowUnder;
  if (m_dragImage) m_dragImage->move(viewport()->mapToGlobal(p) + QPoint(15, 15));
  // Over a drop-target view only the window is recorded; the tree's drop item is left as it was.
  if (KlineDropTargetOf(windowUnder)) return;
  QTreeWidgetItem* hit = itemAt(p);
  // Refused items and empty space keep the previous drop item highlighted.
  if (hit && CanDropOn(hit)) {
    m_dropItem = hit;
    viewport()->update();
  }
}

void CDragTreeCtrl::OnDragRelease() {
  if (!m_dragging) return;
  m_dragging = 0;
  m_dragImage.reset();
  releaseMouse();
  // A view under the pointer takes precedence; the nearest IKlineDropTarget ancestor is passed to
  // DropOnView, and the dragged item stays in the tree.
  if (m_windowUnder && KlineDropTargetOf(m_windowUnder)) {
    QWidget* view = m_windowUnder;
    for (; view && !dynamic_cast<IKlineDropTarget*>(view); view = view->parentWidget()) {}
    DropOnView(view, m_draggedItem);
    m_dropItem = nullptr;
    return;
  }
  QTreeWidgetItem* drop = m_dropItem;
  m_dropItem = nullptr;
  viewport()->update();
  if (!drop || drop == m_draggedItem || !CanDropOn(drop)) return;
  // Example: dragging A onto its grandchild C finds A two steps up from C, so nothing moves.
  for (QTreeWidgetItem* p = drop; p; p = p->parent())
    if (p == m_draggedItem) return;  // into its own subtree
  drop->setExpanded(true);
  // The copy is made before the delete; deleting the original also deletes its children, so the
  // copy replaces the whole subtree.
  QTreeWidgetItem* moved = CopyItem(m_draggedItem, drop);
  OnItemMoved(moved);
  m_looks.remove(m_draggedItem);
  delete m_draggedItem;
  m_draggedItem = nullptr;
  setCurrentItem(moved);
  moved->setSelected(true);
}

QTreeWidgetItem* CDragTreeCtrl::CopyItem(QTreeWidgetItem* item, QTreeWidgetItem* parent) {
  // Only the texts move: images, item data and looks stay with the old items.
  auto* copy = new QTreeWidgetItem(parent, QStringList{item->text(0)});
  // Children are appended in order, so sibling order is kept at every depth.
  for (int i = 0; i < item->childCount(); ++i) CopyItem(item->child(i), copy);
  return copy;
}

void CDragTreeCtrl::mouseMoveEvent(QMouseEvent* e) {
  if (m_dragging) {
    const QPoint global = e->globalPosition().toPoint();
    // The grab sends all moves here, so widgetAt finds the window actually under the pointer.
    OnDragMove(viewport()->mapFromGlobal(global), QApplication::widgetAt(global));
  }
  QTreeWidget::mouseMoveEvent(e);
}

void CDragTreeCtrl::mouseReleaseEvent(QMouseEvent* e) {
  // The base handler runs first; only a left release ends the drag.
  QTreeWidget::mouseReleaseEvent(e);
  if (m_dragging && e->button() == Qt::LeftButton) OnDragRelease();
}
