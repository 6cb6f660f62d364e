#include "webview/myieview.h"

#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWebEngineHttpRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include "net/webrequest.h"
#include "platform/log.h"
#include "webview/webhostapi.h"
#include "webview/weblinks.h"

namespace {

// Tells the view, through the console, whether the focused element takes text: the frame must
// not hand keys typed into a form to the keyboard wizard.
const char* const kFocusScript = R"JS(
(function () {
  function report() {
    var e = document.activeElement, t = false;
    if (e) {
      var n = e.tagName;
      t = n === 'TEXTAREA' || n === 'SELECT' || e.isContentEditable ||
          (n === 'INPUT' && !/^(button|submit|reset|checkbox|radio|image|file|hidden|range|color)$/i.test(e.type));
    }
    console.log('zorvan-edit:' + (t ? 1 : 0));
  }
  document.addEventListener('focusin', report, true);
  document.addEventListener('focusout', function () { setTimeout(report, 0); }, true);
})();
)JS";

constexpr char kEditMark[] = "zorvan-edit:";

// Pages of the information service call the terminal's automation object, whose one method
// SetText did nothing and answered true; without it the call is a script error and the rest
// of the page's script stops. Every page gets that object before its own scripts run.
const char* const kExternalScript = R"JS(
(function () {
  var setText = function () { return true; };
  try {
    if (window.external && typeof window.external === 'object') window.external.SetText = setText;
    else window.external = { SetText: setText };
  } catch (e) {}
  if (!window.external || typeof window.external.SetText !== 'function')
    Object.defineProperty(window, 'external', { value: { SetText: setText }, configurable: true });
})();
)JS";

bool IsWeb(const QUrl& url) { return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"); }

// Addresses go to the log without their query (it may carry a session's values).
std::string ForLog(const QUrl& url) { return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toStdString(); }

// A window a page asks for (target="_blank", window.open): its first address is routed through
// the page that asked, and the window itself never opens.
class CPopupCatcher : public QWebEnginePage {
 public:
  explicit CPopupCatcher(CWebLinkPage* owner) : QWebEnginePage(owner->profile(), owner), m_owner(owner) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override {
    if (m_owner && m_owner->Decide(url, type, true)) {
      m_owner->AllowOnce(url);
      m_owner->load(url);
    }
    deleteLater();
    return false;
  }

 private:
  QPointer<CWebLinkPage> m_owner;
};

// A main-frame "in" link that Decide let through goes on to its address as a redirect: the engine
// follows it within the one navigation (decided again as a redirect), so the end of a cancelled
// link's navigation cannot meet the address's own load and stop it.
class CInLinkRedirect : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
    const WebLink link = ClassifyWebLink(info.requestUrl().toString(QUrl::FullyEncoded).toStdString());
    if (link.kind != WebLinkKind::In) return;
    const QUrl target(QString::fromStdString(link.target));
    if (IsWeb(target)) info.redirect(target);
  }
};

}  // namespace

CWebLinkPage::CWebLinkPage(IWebViewHost* host, QObject* parent)
    : QWebEnginePage(parent), m_ownHost(host ? nullptr : std::make_unique<IWebViewHost>()),
      m_host(host ? *host : *m_ownHost) {
  const auto insert = [this](const char* name, const char* source, QWebEngineScript::InjectionPoint point,
                             bool subFrames) {
    QWebEngineScript script;
    script.setName(QString::fromLatin1(name));
    script.setSourceCode(QString::fromLatin1(source));
    script.setInjectionPoint(point);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(subFrames);
    scripts().insert(script);
  };
  insert("zorvan-focus", kFocusScript, QWebEngineScript::DocumentReady, false);
  insert("zorvan-external", kExternalScript, QWebEngineScript::DocumentCreation, true);
  connect(this, &QWebEnginePage::loadStarted, this, [this] { m_editFocused = false; });
  setUrlRequestInterceptor(new CInLinkRedirect(this));
}

CWebLinkPage::~CWebLinkPage() = default;

bool CWebLinkPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  return Decide(url, type, isMainFrame);
}

bool CWebLinkPage::Decide(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (m_allowed.isValid() && url == m_allowed) {
    m_allowed = QUrl();
    return true;
  }
  const WebLink link = ClassifyWebLink(url.toString(QUrl::FullyEncoded).toStdString());
  switch (link.kind) {
    case WebLinkKind::PageWord: {
      std::string word = QUrl::fromPercentEncoding(QByteArray::fromStdString(link.target)).toStdString();
      m_host.OnWebLink(word);
      return false;
    }
    case WebLinkKind::In: {
      const QUrl target(QString::fromStdString(link.target));
      // A page's link names web addresses only: local files are the terminal's own pages, which
      // the terminal itself opens.
      if (!IsWeb(target)) {
        zv::WriteLog("web link ignored: scheme " + target.scheme().toStdString());
        return false;
      }
      if (isMainFrame && m_host.IsTrustedPage(target)) return true;  // redirected there
      // Out of the engine's callback: a load from inside it would nest navigations.
      QTimer::singleShot(0, this, [this, target] {
        if (auto* view = qobject_cast<CMyIEView*>(QWebEngineView::forPage(this))) view->NavigateUrl(target);
      });
      return false;
    }
    case WebLinkKind::Out: {
      const QUrl target(QString::fromStdString(link.target));
      if (IsWeb(target)) m_host.OpenExternal(target);
      else zv::WriteLog("web link ignored: scheme " + target.scheme().toStdString());
      return false;
    }
    case WebLinkKind::IeTitle: {
      const QUrl target(QString::fromStdString(link.target));
      const QString title = QUrl::fromPercentEncoding(QByteArray::fromStdString(link.title));
      if (!IsWeb(target)) zv::WriteLog("web link ignored: " + ForLog(target));
      else if (m_host.IsTrustedPage(target)) m_host.ShowWebPage(title, target);
      else m_host.OpenExternal(target);
      return false;
    }
    case WebLinkKind::Cancel:
      zv::WriteLog("web link ignored: " + ForLog(url));
      return false;
    case WebLinkKind::Normal: break;
  }
  if (IsWeb(url)) {
    if (m_host.IsTrustedPage(url)) return true;
    // A foreign page leaves for the desktop browser; what it would have been posted stays here.
    if (isMainFrame && type != NavigationTypeBackForward) m_host.OpenExternal(url);
    else zv::WriteLog("web frame refused: " + ForLog(url));
    return false;
  }
  if (url.scheme() == QLatin1String("data") && isMainFrame && m_allowText) {
    m_allowText = false;
    return true;
  }
  // Blank and inline frames of a page are its own business; as whole pages they are refused.
  if ((url.scheme() == QLatin1String("about") || url.scheme() == QLatin1String("data")) && !isMainFrame) return true;
  zv::WriteLog("web link ignored: scheme " + url.scheme().toStdString());
  return false;
}

QWebEnginePage* CWebLinkPage::createWindow(WebWindowType) { return new CPopupCatcher(this); }

void CWebLinkPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                            const QString&) {
  if (message.startsWith(QLatin1String(kEditMark))) m_editFocused = message.endsWith(QLatin1Char('1'));
}

CMyIEView::CMyIEView(IWebViewHost* host, QWidget* parent) : QWebEngineView(parent) {
  PrepareWebEngine();
  m_page = new CWebLinkPage(host, this);
  setPage(m_page);
  installEventFilter(this);
  for (QObject* child : children())
    if (child->isWidgetType()) child->installEventFilter(this);
  connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
    m_page->runJavaScript(QStringLiteral("document.title"), [self = QPointer<CMyIEView>(this)](const QVariant& v) {
      if (self) self->OnTitle(v.toString());
    });
  });
}

void CMyIEView::childEvent(QChildEvent* e) {
  QWebEngineView::childEvent(e);
  if (e->added() && e->child()->isWidgetType()) e->child()->installEventFilter(this);
}

bool CMyIEView::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
          frame->close();
          return true;
        }
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) return true;
      break;
    default: break;
  }
  return QWebEngineView::eventFilter(watched, e);
}

void CMyIEView::OnTitle(const QString& title) {
  // A page without a title leaves the caption as it was.
  if (title.isEmpty()) return;
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->setWindowTitle(title);
}

void CMyIEView::NavigateUrl(const QUrl& url) {
  m_requested = url;
  IWebViewHost& host = m_page->Host();
  if (url.isLocalFile() || (IsWeb(url) && host.IsTrustedPage(url))) {
    m_page->AllowOnce(url);
    load(url);
  } else if (IsWeb(url)) {
    host.OpenExternal(url);
  } else {
    zv::WriteLog("web address ignored: " + ForLog(url));
  }
}

bool CMyIEView::NavigatePost(const QUrl& url, const QByteArray& formBody) {
  m_requested = url;
  if (!IsWeb(url) || !m_page->Host().MayReceiveToken(url)) {
    zv::WriteLog("web form not sent to " + ForLog(url));
    return false;
  }
  QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
  request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
  request.setPostData(formBody);
  m_page->AllowOnce(url);
  load(request);
  return true;
}

void CMyIEView::NavigateF10(const std::string& code) {
  const std::string& base = m_page->Host().Endpoints().webBase;
  NavigateUrl(QUrl(QString::fromStdString(JoinUrl(base, "f10.aspx") + "?stock=" + UrlEncode(code))));
}

void CMyIEView::ShowHtml(const QString& html) {
  // The text's own links are checked like any page's; the text itself is no address.
  m_requested = QUrl();
  m_page->AllowText();
  setHtml(html, QUrl());
}

void CMyIEView::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }
