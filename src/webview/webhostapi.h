#pragma once
// What the web views ask of whoever shows them. The default answers trust the configured web
// and information servers, open foreign pages in the desktop browser and run no terminal action.
#include <QString>
#include <QUrl>
#include <string>

#include "net/webrequest.h"

class IWebViewHost {
 public:
  // web: the session's addresses, read at each question (null: WebEndpoints' defaults).
  explicit IWebViewHost(const WebEndpoints* web = nullptr);
  virtual ~IWebViewHost() = default;
  const WebEndpoints& Endpoints() const { return *m_web; }
  // "http://btreeid/<word>": a quote-board page or a stock; the word may be rewritten.
  virtual void OnWebLink(std::string& word);
  // "btreeid/ietitle/": the web page dialog with this caption shows the address.
  virtual void ShowWebPage(const QString& title, const QUrl& url);
  // A page that is not the service's, or a "btreeid/out" address: the desktop browser.
  virtual void OpenExternal(const QUrl& url);
  // Pages of these hosts open inside the terminal.
  virtual bool IsTrustedPage(const QUrl& url) const;
  // Only these receive the session token (the information servers).
  virtual bool MayReceiveToken(const QUrl& url) const;

 private:
  const WebEndpoints* m_web;
};

// Scheme, host and port of an address and of a configured base agree (no base: never).
bool SameOrigin(const QUrl& url, const std::string& base);
// Before the first web view: Chromium's sandbox cannot start as root, so it is switched off for
// this process (and the engine's helpers it starts) only when running as root; pages are drawn
// in software.
void PrepareWebEngine();
