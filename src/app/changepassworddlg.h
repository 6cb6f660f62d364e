#pragma once
// The web service's password page inside the terminal: a web view over the whole dialog. The
// page asks for the user name and the passwords itself; nothing of the login travels with it.
#include <QDialog>
#include <memory>
#include <string>

#include "net/webrequest.h"

class CMyIEView;
class IWebViewHost;

class CChangePasswordDlg : public QDialog {
  Q_OBJECT
 public:
  // navigate false leaves the view empty (the render tool shows its own text in it).
  // web: the session's addresses (the page's and the ones its view trusts).
  explicit CChangePasswordDlg(const WebEndpoints& web, QWidget* parent = nullptr, bool navigate = true);
  ~CChangePasswordDlg() override;
  // The page: the web base (ending in "/") directly followed by the page name.
  static std::string PageUrl(const WebEndpoints& web);
  CMyIEView* Browser() const { return m_browser; }

 private:
  std::unique_ptr<IWebViewHost> m_host;  // outlives the view (deleted first, in the destructor)
  CMyIEView* m_browser;
};
