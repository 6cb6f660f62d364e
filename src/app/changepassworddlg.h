#pragma once
// The web service's password page inside the terminal: a web view over the whole dialog. The
// page asks for the user name and the passwords itself; nothing of the login travels with it.
#include <QDialog>
#include <string>

class CMyIEView;

class CChangePasswordDlg : public QDialog {
  Q_OBJECT
 public:
  // navigate false leaves the view empty (the render tool shows its own text in it).
  explicit CChangePasswordDlg(QWidget* parent = nullptr, bool navigate = true);
  // The page: the web base (ending in "/") directly followed by the page name.
  static std::string PageUrl();
  CMyIEView* Browser() const { return m_browser; }

 private:
  CMyIEView* m_browser;
};
