#pragma once
// The frame side of the web views: the web view (template 138) that information pages open in,
// reused until its frame closes, the web page dialog of the pages' title links, and the terminal
// actions a page's links may ask for.
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "app/infopages.h"
#include "webview/myieview.h"
#include "webview/webhostapi.h"

class IFrameServices;
class CMyIEView;
class CWebPageDlg;
class CNewsInfoWnd;

class CFrameWebHost : public IWebViewHost {
 public:
  // web: the session's addresses: the pages it trusts and the ones it opens.
  CFrameWebHost(IFrameServices& frame, const WebEndpoints& web);
  ~CFrameWebHost() override;

  void OnWebLink(std::string& word) override;
  void ShowWebPage(const QString& title, const QUrl& url) override;
  void OpenExternal(const QUrl& url) override;

  // The view of template 138 for the frame.
  CMyIEView* MakeView();
  // Opens the request in the web view: a new one when none is open (or its frame closed),
  // else the remembered one. The form is posted.
  void Open(const WebPageRequest& request);
  CMyIEView* WebView() const { return m_view; }
  CWebPageDlg* PageDialog();
  bool NewWebViewNext() const { return m_newWebView; }
  // A click on the status bar's news strip: title index shows that item's news window, -1
  // hides it.
  void OnNewsClicked(int index);
  CNewsInfoWnd* NewsWindow();

  // Opens the request once the session's web login is done: a session without one logs in
  // first (without blocking) and opens the page whatever the answer; a refused login is tried
  // again by the next page.
  void OpenAfterWebLogin(const WebPageRequest& request);

  // The web pages of the frame's commands: information pages, the web server's pages (each
  // becomes what refreshes), the service pages under "UltraInformation" and the local test page.
  // True when id is one of them (and it ran, with run set).
  bool OnCommand(int id, bool run);
  // The current information page becomes this one with the standard opener, which then runs.
  void ShowInfoPage(const std::string& titleUtf8, const std::string& pageWord);
  // What refresh runs (a web page command, a picking scheme); it runs at once.
  void RunAsOpener(std::function<void()> opener);
  // Refresh: the company information page gives way to 题材挖掘, then the opener runs.
  void Refresh();
  const std::string& PageTitle() const { return m_pageTitle; }
  const std::string& PageWord() const { return m_pageWord; }

  // Where foreign pages go (the desktop browser unless a test takes them).
  std::function<void(const QUrl&)> openExternal;

 private:
  // The current information page, then the left bar's information buttons.
  void StandardOpener();
  IFrameServices& m_frame;
  bool m_newWebView = true;
  bool m_webLoginPending = false;
  WebPageRequest m_pendingPage;
  std::string m_pageTitle;  // UTF-8
  std::string m_pageWord;
  std::function<void()> m_opener;
  QPointer<CMyIEView> m_view;
  QMetaObject::Connection m_viewGone;
  std::unique_ptr<CWebPageDlg> m_pageDlg;
  std::unique_ptr<CNewsInfoWnd> m_news;
};
