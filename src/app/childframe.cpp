#include "app/childframe.h"

#include <QCloseEvent>
#include <QEvent>

#include "quoteboard/reportview.h"

CChildFrame::CChildFrame(QWidget* view, int resource) : m_resource(resource) {
  setWidget(view);
  setAttribute(Qt::WA_DeleteOnClose);
  // The quote board's frame lives as long as the main frame: no close box, its own caption.
  if (IsBoard()) {
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowTitle(QString::fromUtf8("动态显示牌"));
  } else {
    setWindowTitle(view->windowTitle());
  }
}

bool CChildFrame::IsBoard() const { return qobject_cast<CPlimoReportView*>(widget()) != nullptr; }

void CChildFrame::closeEvent(QCloseEvent* e) {
  // Closing the board's frame from its caption or with Ctrl+F4 is ignored.
  if (IsBoard()) {
    e->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(e);
}

void CChildFrame::changeEvent(QEvent* e) {
  QMdiSubWindow::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && IsBoard() && widget()) widget()->setFocus();
}
