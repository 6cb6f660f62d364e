#include "quoteboard/nineshowdlg.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "controls/uitext.h"
#include "datastore/plimodoc.h"

CNineShowDlg::CNineShowDlg(CPlimoDoc* doc, QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setModal(false);
  setWindowTitle(QString::fromUtf8("综合排名"));
  m_panes = new CNinePaneWindow(doc, false, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_panes);
  resize(720, 520);
  connect(m_panes, &CNinePaneWindow::titleChanged, this, &QWidget::setWindowTitle);
  SetHooks({});
}

CNineShowDlg::~CNineShowDlg() = default;

void CNineShowDlg::SetHooks(CNinePaneWindow::Hooks hooks) {
  m_request = hooks.requestNineShow;
  hooks.close = [this] { close(); };
  m_panes->SetHooks(std::move(hooks));
}

void CNineShowDlg::OnSetMarket(int shortCode) {
  m_panes->OnSetMarket(shortCode);
  show();
  raise();
}

void CNineShowDlg::PlaceInFrame(const QRect& frame, int statusBarHeight) {
  const int x = std::max(0, frame.right() - width());
  const int y = std::max(0, frame.bottom() - height() - statusBarHeight);
  move(x, y);
}

void CNineShowDlg::closeEvent(QCloseEvent* e) {
  // Hidden, not destroyed: the server stops ranking and the layout is kept in the settings.
  if (m_request) m_request(-1);
  m_panes->StoreLayout();
  hide();
  e->ignore();
}

void CNineShowDlg::reject() { close(); }
