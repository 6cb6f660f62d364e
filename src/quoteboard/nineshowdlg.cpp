#include "quoteboard/nineshowdlg.h"

#include <QCloseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"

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
  KeepOnScreen();
  raise();
}

void CNineShowDlg::KeepOnScreen() {
  // Placed by its size before it was shown; shown, the panes (and a skin's caption) may have made
  // it larger, past the screen's edge with its close box.
  QScreen* s = screen();
  if (!s) return;
  const QRect room = s->availableGeometry();
  const QRect outer = frameGeometry();
  const QSize border = outer.size() - size();
  if (outer.width() > room.width() || outer.height() > room.height())
    resize(std::min(width(), room.width() - border.width()), std::min(height(), room.height() - border.height()));
  const QRect now = frameGeometry();
  const int x = std::max(room.left(), std::min(now.left(), room.right() + 1 - now.width()));
  const int y = std::max(room.top(), std::min(now.top(), room.bottom() + 1 - now.height()));
  if (x != now.left() || y != now.top()) move(x, y);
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
