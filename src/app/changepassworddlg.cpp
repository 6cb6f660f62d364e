#include "app/changepassworddlg.h"

#include <QVBoxLayout>

#include "net/webrequest.h"
#include "webview/myieview.h"
#include "webview/webhostapi.h"

// The configured base may come without its closing "/".
std::string CChangePasswordDlg::PageUrl(const WebEndpoints& web) {
  return JoinUrl(web.webBase, "ClientChangepassword.asp");
}

CChangePasswordDlg::CChangePasswordDlg(const WebEndpoints& web, QWidget* parent, bool navigate)
    : QDialog(parent), m_host(std::make_unique<IWebViewHost>(&web)) {
  setWindowTitle(QString::fromUtf8("修改密码"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_browser = new CMyIEView(m_host.get(), this);
  layout->addWidget(m_browser);
  // The page's form needs more room than the old fixed dialog gave it.
  resize(420, 300);
  if (navigate) m_browser->NavigateUrl(QUrl(QString::fromStdString(PageUrl(web))));
}

CChangePasswordDlg::~CChangePasswordDlg() { delete m_browser; }
