#pragma once
// The news window of the status bar's strip: one item (title, text, and its link) shown as a
// small page in a web view. A link that is a web address opens through the same checks as any
// page link; any other link is shown as text.
#include <QWidget>

class CMyIEView;
class IWebViewHost;

class CNewsInfoWnd : public QWidget {
  Q_OBJECT
 public:
  explicit CNewsInfoWnd(IWebViewHost* host = nullptr, QWidget* parent = nullptr);
  // Texts in UTF-8; shows the window.
  void ShowItem(const QString& title, const QString& text, const QString& link);
  CMyIEView* Browser() const { return m_browser; }
  // The page the window shows for an item (escaped; the link an anchor only when it is a web address).
  static QString ItemHtml(const QString& title, const QString& text, const QString& link);

 private:
  CMyIEView* m_browser;
};
