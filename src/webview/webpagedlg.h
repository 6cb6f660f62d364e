#pragma once
// The main frame's reusable window for a page with a caption of its own. Closing it, or Esc,
// only hides it; Enter never closes it.
#include <QDialog>

class CMyIEView;
class IWebViewHost;

class CWebPageDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CWebPageDlg(IWebViewHost* host = nullptr, QWidget* parent = nullptr);
  void Navigate(const QUrl& url);
  CMyIEView* Browser() const { return m_browser; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  CMyIEView* m_browser;
};
