#pragma once
// The frame side of the web views: the web view (template 138) that information pages open in,
// reused until its frame closes, the web page dialog of the pages' title links, and the terminal
// actions a page's links may ask for.
#include <QPointer>
#include <functional>
#include <memory>

#include "webview/webhostapi.h"

class CMainFrame;
class CMyIEView;
class CWebPageDlg;
class CNewsInfoWnd;
struct WebPageRequest;

class CFrameWebHost : public IWebViewHost {
 public:
  explicit CFrameWebHost(CMainFrame& frame);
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

  // The service pages under "UltraInformation" (33013..33027) and the local test page (33333):
  // true when id is one of them (and it ran, with run set).
  bool OnCommand(int id, bool run);

  // Where foreign pages go (the desktop browser unless a test takes them).
  std::function<void(const QUrl&)> openExternal;

 private:
  CMainFrame& m_frame;
  bool m_newWebView = true;
  QPointer<CMyIEView> m_view;
  QMetaObject::Connection m_viewGone;
  std::unique_ptr<CWebPageDlg> m_pageDlg;
  std::unique_ptr<CNewsInfoWnd> m_news;
};
