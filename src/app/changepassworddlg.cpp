#include "app/changepassworddlg.h"

#include <QVBoxLayout>

#include "net/webrequest.h"
#include "webview/myieview.h"

// The configured base may come without its closing "/".
std::string CChangePasswordDlg::PageUrl() { return JoinUrl(g_strWebBase, "ClientChangepassword.asp"); }

CChangePasswordDlg::CChangePasswordDlg(QWidget* parent, bool navigate) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("修改密码"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_browser = new CMyIEView(nullptr, this);
  layout->addWidget(m_browser);
  // The page's form needs more room than the old fixed dialog gave it.
  resize(420, 300);
  if (navigate) m_browser->NavigateUrl(QUrl(QString::fromStdString(PageUrl())));
}
