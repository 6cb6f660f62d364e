#pragma once
// A tree whose items can be dragged onto another item of the same tree (the item and its
// subtree move there) or onto a technical-analysis view, and whose items may carry their own
// text colour and font. A derived tree decides what may be dragged and where it may land.
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QTreeWidget>
#include <memory>

#include "controls/dragdrop/klinedroptarget.h"
#include "controls/grid/gridtypes.h"

class QLabel;

struct TreeItemLook {
  COLORREF colour = 0xFFFFFFFF;  // the tree's own colour
  QFont font;
  bool hasFont = false;          // false: the tree's current font
};

class CDragTreeCtrl : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CDragTreeCtrl(QWidget* parent = nullptr);
  ~CDragTreeCtrl() override;

  virtual bool CanBeginDrag() { return false; }
  virtual bool CanDropOn(QTreeWidgetItem*) { return false; }
  virtual void DropOnView(QWidget*, QTreeWidgetItem*) {}
  virtual void OnItemMoved(QTreeWidgetItem*) {}

  // Stores the font of an item (nullptr: the tree's font); an item new to the map gets the
  // tree's colour.
  void SetItemInfo(QTreeWidgetItem* item, const QFont* font);
  // Stores the text colour; an item new to the map gets the tree's font.
  void SetItemTag(QTreeWidgetItem* item, COLORREF colour);
  // The look an item is painted with: its stored font and colour unless it is selected or
  // drop-highlighted; a bold item draws at weight 700.
  bool LookOf(QTreeWidgetItem* item, QFont& font, QColor& colour) const;

  // The drag, driven by the mouse handlers (tests call them with the window under the pointer).
  void OnBeginDrag(QTreeWidgetItem* item);
  void OnDragMove(QPoint viewportPoint, QWidget* windowUnder);
  void OnDragRelease();
  bool IsDragging() const { return m_dragging != 0; }
  QTreeWidgetItem* DropItem() const { return m_dropItem; }

 protected:
  void startDrag(Qt::DropActions actions) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QTreeWidgetItem* CopyItem(QTreeWidgetItem* item, QTreeWidgetItem* parent);
  std::unique_ptr<QLabel> m_dragImage;
  int32_t m_dragging = 0;
  QTreeWidgetItem* m_draggedItem = nullptr;
  QTreeWidgetItem* m_dropItem = nullptr;
  QPointer<QWidget> m_windowUnder;
  QHash<QTreeWidgetItem*, TreeItemLook> m_looks;
};
