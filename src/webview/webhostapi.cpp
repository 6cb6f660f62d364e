#include "webview/webhostapi.h"

#include <QDesktopServices>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <unistd.h>

#include "net/webrequest.h"
#include "platform/log.h"

IWebViewHost::IWebViewHost(const WebEndpoints* web) : m_web(web ? web : &DefaultWebEndpoints()) {}

void IWebViewHost::OnWebLink(std::string& word) { zv::WriteLog("web link ignored: no terminal action here: " + word); }

void IWebViewHost::ShowWebPage(const QString&, const QUrl& url) {
  zv::WriteLog("web page dialog not available here: " + url.toString(QUrl::RemoveQuery).toStdString());
}

void IWebViewHost::OpenExternal(const QUrl& url) {
  // Only web addresses leave for the desktop: a page cannot have the shell open files or programs.
  if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
    zv::WriteLog("web link ignored: scheme " + url.scheme().toStdString());
    return;
  }
  QDesktopServices::openUrl(url);
}

bool SameOrigin(const QUrl& url, const std::string& base) {
  if (base.empty()) return false;
  const QUrl b(QString::fromStdString(base));
  if (!b.isValid() || b.host().isEmpty()) return false;
  return url.scheme() == b.scheme() && url.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         url.port(url.scheme() == QLatin1String("https") ? 443 : 80) ==
             b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool IWebViewHost::IsTrustedPage(const QUrl& url) const {
  const WebEndpoints& w = *m_web;
  for (const std::string* base : {&w.webBase, &w.infoBase, &w.server, &w.bakServer, &w.infoServer, &w.bakInfoServer})
    if (SameOrigin(url, *base)) return true;
  return false;
}

bool IWebViewHost::MayReceiveToken(const QUrl& url) const {
  const WebEndpoints& w = *m_web;
  for (const std::string* base : {&w.infoBase, &w.infoServer, &w.bakInfoServer})
    if (SameOrigin(url, *base)) return true;
  return false;
}

void PrepareWebEngine() {
  if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // A view that draws through GL switches its whole top-level window to GL composition, which
  // Qt never undoes: from then on every repaint anywhere in the window recomposes all of it,
  // a core's worth of work with the software GL of virtual displays. Drawn in software, the page
  // is one more raster widget of the window.
  // Once: the scene graph refuses (and warns about) a second choice.
  static const bool chosen = [] {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
  }();
  (void)chosen;
}
