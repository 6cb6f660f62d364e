#pragma once
// A list whose items can be dragged out and dropped on one chosen window, a technical-analysis
// view. The owner fills the drag text and code when told a drag started (kbWizardCommit 0) and
// learns of a delivered drop (kbWizardCommit 1) before the view does.
#include <QListWidget>
#include <QPointer>
#include <memory>
#include <string>

#include "controls/dragdrop/klinedroptarget.h"

class QLabel;

class CDragListCtrl : public QListWidget {
  Q_OBJECT

 public:
  // Cursor resources: no drop, drop, drop with Ctrl.
  static constexpr int kCursorNoDrop = 224, kCursorDrop = 225, kCursorDropCopy = 227;

  explicit CDragListCtrl(QWidget* parent = nullptr);
  ~CDragListCtrl() override;

  void OnBeginDrag(int item, QPoint viewportPoint);
  // The cursor resource for the pointer at a screen point; -1 leaves the cursor as it is.
  int OnMouseMove(QPoint global, bool ctrl);
  void EndDrag(QPoint global);
  // A finished label edit: a text (not cancelled) becomes the item's label.
  void OnEndLabelEdit(int item, const QString* text);
  bool IsDragging() const { return m_dragging != 0; }
  int Cursor() const { return m_cursor; }

  std::string m_dragText;
  int m_ownerValue = 0;
  QPointer<QWidget> m_dropTarget;
  int m_dropCode = KBWIZARD_DROP_NOTHING;

 signals:
  // Sent synchronously to the owner: 0 a drag started, 1 a drop is being delivered.
  void kbWizardCommit(int wParam);

 protected:
  void startDrag(Qt::DropActions actions) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool InsideOwner(QPoint global) const;
  int32_t m_dragging = 0;
  int m_dragItem = -1;
  std::unique_ptr<QLabel> m_dragImage;
  int m_cursor = -1;
  QPoint m_rightPress;
  bool m_rightDown = false;
};
