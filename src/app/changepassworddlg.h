#pragma once
// The web service's password page. The terminal carries no browser engine of its own: the
// dialog names the page and opens it in the desktop's browser.
#include <QDialog>
#include <string>

class QLabel;

class CChangePasswordDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CChangePasswordDlg(QWidget* parent = nullptr);
  // The page: the web base (ending in "/") directly followed by the page name; no user name
  // or password travels in it.
  static std::string PageUrl();
  QLabel* Link() const { return m_link; }

 private:
  QLabel* m_link;
};
