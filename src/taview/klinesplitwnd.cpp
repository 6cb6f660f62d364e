/*
 * Arranges chart panes in a grid of nested QSplitters: an outer vertical splitter holds one
 * horizontal splitter per row, and each row holds one pane per column. The constructor fills every
 * cell with a plain QWidget placeholder, which SetPane later swaps for a view. The splitter
 * follows the application's focus changes and remembers the active pane in a guarded pointer, so
 * the choice survives menus, dialogs and hiding. GetActivePane prefers the live focus and falls
 * back to that memory. The static helpers walk nested splitters upward (OwnerOf, MakeActive) or
 * downward (ActiveViewIn).
 */
#include "taview/klinesplitwnd.h"

#include <QApplication>
#include <QVBoxLayout>
#include <algorithm>

CVekKlineSplitWnd::CVekKlineSplitWnd(int rows, int cols, QWidget* parent)
    : QWidget(parent), m_rows(std::clamp(rows, 1, 16)), m_cols(std::clamp(cols, 1, 16)) {
  setAttribute(Qt::WA_DeleteOnClose);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  m_outer = new QSplitter(Qt::Vertical, this);
  // Non-collapsible children keep a dragged split bar from shrinking a row or a pane to nothing.
  m_outer->setChildrenCollapsible(false);
  box->addWidget(m_outer);
  for (int r = 0; r < m_rows; ++r) {
    auto* row = new QSplitter(Qt::Horizontal, m_outer);
    row->setChildrenCollapsible(false);
    for (int c = 0; c < m_cols; ++c) row->addWidget(new QWidget);
    m_outer->addWidget(row);
    m_rowSplitters.push_back(row);
  }
  // Only the widget that gains the focus matters. The connection ends with this object, and the
  // destructor cuts it earlier still.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

CVekKlineSplitWnd::~CVekKlineSplitWnd() {
  // The members go before the panes: no focus change of theirs reaches the splitter on the way.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void CVekKlineSplitWnd::FocusChanged(QWidget* now) {
  // Hidden (its window maximised, restored or minimised hides it), the splitter sees Qt pass the
  // focus on to the next pane: no choice of the user's.
  if (!isVisible()) return;
  // The walk climbs from the focused widget to the first ancestor that is a direct pane. Focus
  // outside the splitter, or on the splitter itself, leaves m_active unchanged.
  int r = 0, c = 0;
  for (QWidget* f = now; f && f != this; f = f->parentWidget())
    if (IsChildPane(f, &r, &c)) {
      m_active = f;
      return;
    }
}

void CVekKlineSplitWnd::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Shown again, the active pane takes back the focus Qt passed on while the splitter was hidden.
  int r = 0, c = 0;
  // A remembered pane that was deleted (the QPointer is null) or is no longer a cell leaves the
  // focus where it is.
  if (!m_active || !IsChildPane(m_active, &r, &c)) return;
  QWidget* focus = QApplication::focusWidget();
  // The focus moves back only when it lies inside the splitter but outside the active pane, and
  // then it goes to the view that ActiveViewIn finds for a nested splitter.
  if (focus && isAncestorOf(focus) && focus != m_active && !m_active->isAncestorOf(focus))
    ActiveViewIn(m_active)->setFocus(Qt::OtherFocusReason);
}

QWidget* CVekKlineSplitWnd::GetPane(int row, int col) const {
  if (row < 0 || row >= m_rows || col < 0 || col >= m_cols) return nullptr;
  return m_rowSplitters[static_cast<size_t>(row)]->widget(col);
}

QWidget* CVekKlineSplitWnd::SetPane(int row, int col, QWidget* w) {
  if (row < 0 || row >= m_rows || col < 0 || col >= m_cols || !w) return nullptr;
  QSplitter* s = m_rowSplitters[static_cast<size_t>(row)];
  // The cell keeps its split-bar sizes. replaceWidget hands back the previous widget, or null when
  // it refuses.
  QWidget* old = s->replaceWidget(col, w);
  if (old) {
    old->hide();
    // A placeholder of the constructor is ours to delete; a view is its caller's.
    if (old->metaObject() == &QWidget::staticMetaObject) old->deleteLater();
    else old->setParent(nullptr);
  }
  return old;
}

bool CVekKlineSplitWnd::IsChildPane(const QWidget* w, int* row, int* col) const {
  for (int r = 0; r < m_rows; ++r) {
    // indexOf finds only direct children of a row splitter, so a widget deeper inside a pane does
    // not count as a pane.
    const int c = m_rowSplitters[static_cast<size_t>(r)]->indexOf(const_cast<QWidget*>(w));
    if (c >= 0) {
      *row = r;
      *col = c;
      return true;
    }
  }
  return false;
}

void CVekKlineSplitWnd::GetActivePane(int* row, int* col) const {
  *row = *col = 0;
  // The focus is consulted only while the splitter is visible. The first ancestor of the focus
  // widget that is a pane wins.
  if (isVisible())
    for (QWidget* f = QApplication::focusWidget(); f; f = f->parentWidget())
      if (IsChildPane(f, row, col)) return;
  // When no pane is found, the remembered pane is looked up. When that is gone too, the answer
  // stays (0, 0).
  if (m_active) IsChildPane(m_active, row, col);
}

void CVekKlineSplitWnd::SetActivePane(QWidget* pane) {
  int r = 0, c = 0;
  if (pane && IsChildPane(pane, &r, &c)) m_active = pane;
}

QWidget* CVekKlineSplitWnd::ActiveViewIn(QWidget* w) {
  // Each step descends one level, until a widget that is not a splitter is reached. A missing pane
  // stops the walk at the splitter.
  while (auto* split = qobject_cast<CVekKlineSplitWnd*>(w)) {
    int r = 0, c = 0;
    split->GetActivePane(&r, &c);
    QWidget* pane = split->GetPane(r, c);
    if (!pane) break;
    w = pane;
  }
  return w;
}

void CVekKlineSplitWnd::MakeActive(QWidget* w) {
  // Each owning splitter marks the widget below it as active, then becomes the widget for its own
  // owner. A view three splitters deep is therefore marked active in all three.
  for (CVekKlineSplitWnd* owner = OwnerOf(w); owner; w = owner, owner = OwnerOf(w)) owner->SetActivePane(w);
}

CVekKlineSplitWnd* CVekKlineSplitWnd::OwnerOf(const QWidget* w) {
  if (!w || !w->parentWidget()) return nullptr;
  auto* s = qobject_cast<QSplitter*>(w->parentWidget());
  // A pane's parents are its row splitter, then the outer splitter, then the CVekKlineSplitWnd.
  // Every link is checked, and IsChildPane finally confirms membership.
  if (!s || !s->parentWidget()) return nullptr;
  auto* outer = qobject_cast<QSplitter*>(s->parentWidget());
  if (!outer) return nullptr;
  auto* owner = qobject_cast<CVekKlineSplitWnd*>(outer->parentWidget());
  int r = 0, c = 0;
  return owner && owner->IsChildPane(w, &r, &c) ? owner : nullptr;
}
