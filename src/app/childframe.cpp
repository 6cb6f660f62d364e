#include "app/childframe.h"

CChildFrame::CChildFrame(QWidget* view, int resource) : m_resource(resource) {
  setWidget(view);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(view->windowTitle());
}
