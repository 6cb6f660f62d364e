#pragma once
// The web view of the service's pages (view of template 138). Its page turns the pseudo-links
// of a page into requests to the host, sends pages of foreign hosts to the desktop browser and
// ignores (and logs) every other scheme. The caption of the parent frame follows the page's
// title; Esc closes the parent frame; there is no context menu.
#include <QByteArray>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <string>

class IWebViewHost;

class CWebLinkPage : public QWebEnginePage {
  Q_OBJECT
 public:
  // host null: the page keeps a default host of its own.
  CWebLinkPage(IWebViewHost* host, QObject* parent);
  ~CWebLinkPage() override;
  IWebViewHost& Host() const { return m_host; }
  // The terminal's own load of this address is let through once (a local page, a form post).
  void AllowOnce(const QUrl& url) { m_allowed = url; }
  // The next text set as a page of its own (a data: address) is let through once.
  void AllowText() { m_allowText = true; }
  // The decision for one navigation: true lets the engine go on.
  bool Decide(const QUrl& url, NavigationType type, bool isMainFrame);
  // Whether the page's focused element takes text (reported by the page's own listener).
  bool EditFocused() const { return m_editFocused; }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;

 private:
  std::unique_ptr<IWebViewHost> m_ownHost;
  IWebViewHost& m_host;
  QUrl m_allowed;
  bool m_allowText = false;
  bool m_editFocused = false;
};

class CMyIEView : public QWebEngineView {
  Q_OBJECT
 public:
  explicit CMyIEView(IWebViewHost* host = nullptr, QWidget* parent = nullptr);
  CWebLinkPage* LinkPage() const { return m_page; }

  void NavigateUrl(const QUrl& url);
  // A form post; the body goes only to hosts that may receive the session token (false: refused).
  bool NavigatePost(const QUrl& url, const QByteArray& formBody);
  // The company-information page of a stock on the web server.
  void NavigateF10(const std::string& code);
  // Text shown as a page of its own (news items); its links go through the same checks.
  void ShowHtml(const QString& html);
  bool IsEditFocused() const { return m_page->EditFocused(); }
  // Address of the last navigation the view was asked for.
  const QUrl& Requested() const { return m_requested; }

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
  // The engine's input widget appears as a child: Esc and right-button presses are taken there
  // before the page sees them.
  void childEvent(QChildEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void OnTitle(const QString& title);
  CWebLinkPage* m_page;
  QUrl m_requested;
};
