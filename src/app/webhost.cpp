/*
 * Routes the frame's web requests. Open puts a page into a single reused web view and asks the
 * frame for a new one only after the previous view is destroyed; it then navigates by F10 stock,
 * by GET or by POST, depending on the request. OpenAfterWebLogin holds requests behind one
 * asynchronous login request and keeps only the newest page. A stored opener closure decides what
 * Refresh runs again; ShowInfoPage and RunAsOpener replace that closure, and OnCommand maps
 * command ids onto these paths. Link words from pages become board, short-code or chart commands,
 * and news clicks go either to the skin's box or to a news window made on first use.
 */
#include "app/webhost.h"

#include <QMdiArea>
#include <QPoint>

#include "app/childframe.h"
#include "app/frameconfig.h"
#include "app/frameservices.h"
#include "app/infopages.h"
#include "app/mainmenu.h"
#include "app/mainstatusbar.h"
#include "app/skin.h"
#include "controls/uitext.h"
#include "net/qt/qtwebget.h"
#include "net/quotesession.h"
#include "net/webrequest.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "quoteboard/reportview.h"
#include "webview/myieview.h"
#include "webview/newsinfownd.h"
#include "webview/webpagedlg.h"

namespace {

// One entry per UltraInformation command: the window title, and the path that is appended to the
// web base after "/UltraInformation".
struct UltraPage {
  int id;
  const char* title;
  const char* path;
};

constexpr UltraPage kUltraPages[] = {
    {ID_ULTRA_FORECAST, "选股排名", "/ForeCast.aspx"},         {ID_ULTRA_MERGERS, "并购事件", "/MAEvent.aspx"},
    {ID_ULTRA_BLOCK_TRADES, "大宗交易", "/DZJYInformation.aspx"},  {ID_ULTRA_FUND_HOLDINGS, "重仓股", "/ZCGInformation.aspx"},
    {ID_ULTRA_QFII, "QFII持仓", "/QFIIInformation.aspx"},  {ID_ULTRA_SOCIAL_SECURITY, "社保持仓", "/SBCCInformation.aspx"},
    {ID_ULTRA_BROKERS, "券商持仓", "/QSCCInformation.aspx"},  {ID_ULTRA_TRUSTS, "信托持仓", "/XTCCInformation.aspx"},
    {ID_ULTRA_NEWS, "新闻", "/XWInformation.aspx?id=0"},   {ID_ULTRA_NOTICES, "公告", "/XWInformation.aspx?id=1"},
    {ID_ULTRA_HOT, "热点", "/XWInformation.aspx?id=2"},   {ID_ULTRA_INDUSTRY, "行业", "/XWInformation.aspx?id=3"},
    {ID_ULTRA_MARGIN, "融资融券", "/XWInformation.aspx?id=4"}, {ID_ULTRA_FUTURES, "期货", "/XWInformation.aspx?id=5"},
};

}  // namespace

// The base class keeps the endpoints that Endpoints() later reads for the web base. The host keeps
// a reference to the frame services, so the frame must outlive it.
CFrameWebHost::CFrameWebHost(IFrameServices& frame, const WebEndpoints& web) : IWebViewHost(&web), m_frame(frame) {
  // Until a page is chosen, refresh opens 题材挖掘.
  m_pageTitle = "题材挖掘";
  m_pageWord = InfoPageWord(11);
  // The opener captures this. Refresh can run it before any command installs another opener.
  m_opener = [this] { StandardOpener(); };
}

// The destroyed-signal handler captures this. Disconnecting it keeps a view that dies after the
// host from writing m_newWebView on a freed object.
CFrameWebHost::~CFrameWebHost() { QObject::disconnect(m_viewGone); }

CMyIEView* CFrameWebHost::MakeView() { return new CMyIEView(this); }

// m_newWebView starts true and becomes true again only when the remembered view emits destroyed.
// Every request in between reuses m_view.
void CFrameWebHost::Open(const WebPageRequest& request) {
  CMyIEView* view = nullptr;
  if (m_newWebView) {
    m_newWebView = false;
    CChildFrame* frame = m_frame.OpenWebFrame();
    view = frame ? qobject_cast<CMyIEView*>(frame->widget()) : nullptr;
    if (!view) return;
    // m_view is a QPointer, so it reads null once the view is destroyed, and the else branch then
    // returns without navigating.
    m_view = view;
    // The frame's close lets the next page open a new view.
    QObject::disconnect(m_viewGone);
    m_viewGone = QObject::connect(view, &QObject::destroyed, [this] { m_newWebView = true; });
  } else {
    view = m_view;
    if (!view) return;
  }
  // The title and MDI activation go to the child frame that holds the view. A view whose parent is
  // not a CChildFrame still gets focus and navigates.
  auto* frame = qobject_cast<CChildFrame*>(view->parentWidget());
  if (frame) {
    frame->setWindowTitle(QString::fromStdString(request.title));
    m_frame.MdiArea()->setActiveSubWindow(frame);
  }
  view->setFocus();
  const QUrl url(QString::fromStdString(request.url));
  // An F10 stock takes precedence over the URL. Otherwise an empty form means a plain GET of url,
  // and a non-empty one posts FormBody() to it.
  if (!request.f10Stock.empty()) view->NavigateF10(request.f10Stock);
  else if (request.form.empty()) view->NavigateUrl(url);
  else view->NavigatePost(url, QByteArray::fromStdString(request.FormBody()));
}

// Created once, parented to the frame window and hidden until ShowWebPage shows it; every later
// call returns the same dialog.
CWebPageDlg* CFrameWebHost::PageDialog() {
  if (!m_pageDlg) {
    m_pageDlg = std::make_unique<CWebPageDlg>(this, m_frame.Window());
    m_pageDlg->hide();
  }
  return m_pageDlg.get();
}

void CFrameWebHost::ShowWebPage(const QString& title, const QUrl& url) {
  CWebPageDlg* dlg = PageDialog();
  dlg->setWindowTitle(title);
  dlg->show();
  dlg->raise();
  dlg->activateWindow();
  dlg->Navigate(url);
}

// Only http and https links leave the program; any other scheme is logged and dropped. When the
// public openExternal callback is set, it replaces the base class's handling.
void CFrameWebHost::OpenExternal(const QUrl& url) {
  if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
    zv::WriteLog("web link ignored: scheme " + url.scheme().toStdString());
    return;
  }
  if (openExternal) openExternal(url);
  else IWebViewHost::OpenExternal(url);
}

// word is the command text of a page link. ParseWebLinkWord turns it into one action; a word it
// cannot read is logged and ignored.
void CFrameWebHost::OnWebLink(std::string& word) {
  const WebLinkAction action = ParseWebLinkWord(word);
  switch (action.kind) {
    case WebLinkAction::None:
      zv::WriteLog("web link ignored: unknown command " + word);
      return;
    case WebLinkAction::ShowBoard: m_frame.OnCommand(ID_SHOW_BOARD); return;
    case WebLinkAction::ShortCode:
      // Without a board, the short code is dropped and the board is not shown.
      if (CPlimoReportView* board = m_frame.Board()) {
        board->RunShortCode(action.shortCode);
        m_frame.OnCommand(ID_SHOW_BOARD);
      }
      return;
    case WebLinkAction::MinuteChart:
    case WebLinkAction::KlineChart: {
      std::string code = action.code;
      const int kind = GetKindOfPrefixedCode(code);
      if (kind < 0 || code.empty()) {
        zv::WriteLog("web link ignored: unknown stock " + word);
        return;
      }
      // The chart selector packs the stock kind in the tens and the link's key in the units: kind
      // 2 with key 1 gives 21.
      m_frame.OnShowStockChart(code, kind * 10 + action.key);
      return;
    }
  }
}

// Made on first use with the frame window as parent, then reused by every news click.
CNewsInfoWnd* CFrameWebHost::NewsWindow() {
  if (!m_news) m_news = std::make_unique<CNewsInfoWnd>(this, m_frame.Window());
  return m_news.get();
}

// An index outside the status bar's news list, -1 included, clears the skin's box and hides the
// window shown here.
void CFrameWebHost::OnNewsClicked(int index) {
  const auto& items = m_frame.StatusBar()->News().Items();
  if (index < 0 || static_cast<size_t>(index) >= items.size()) {
    SkinShowAdsInfo(0, nullptr, nullptr, nullptr);
    if (m_news) m_news->hide();
    return;
  }
  const NewsItem& item = items[static_cast<size_t>(index)];
  // The skin's information box shows the item; only without a skin does a window of ours.
  if (SkinShowAdsInfo(5, item.title.c_str(), item.content.c_str(), item.date.c_str())) {
    if (m_news) m_news->hide();
    return;
  }
  // The window is centred on the frame only while it is hidden, so a visible one stays where the
  // user moved it.
  CNewsInfoWnd* news = NewsWindow();
  if (!news->isVisible())
    news->move(m_frame.Window()->geometry().center() - QPoint(news->width() / 2, news->height() / 2));
  news->ShowItem(zv::UiText(item.title), zv::UiText(item.content), zv::UiText(item.date));
}

// Opens at once when there is no session, when the web login has already succeeded, or when the
// frame is not connected; otherwise the request is parked in m_pendingPage.
void CFrameWebHost::OpenAfterWebLogin(const WebPageRequest& request) {
  CQuoteSession* session = m_frame.Session();
  if (!session || session->WebLoggedIn() || !m_frame.Connected()) return Open(request);
  // The last page asked for opens when the login answers.
  m_pendingPage = request;
  // Only one login request runs at a time. Calls made while it is pending only overwrite
  // m_pendingPage, so only the newest page opens.
  if (m_webLoginPending) return;
  m_webLoginPending = true;
  zv::WriteLog("LoginToWeb...");
  WebGetOptions options;
  options.vault = m_frame.Vault();
  // The reply callback captures this. It records whether WebLoginResult gave 1 and opens the
  // parked page either way; a refused login leaves WebLoggedIn false, so the next call tries
  // again.
  CQtWebGet::HttpGetAsync(m_frame.Window(), session->WebLoginAddress(Endpoints().webBase), kWebLoginRoom, options,
                          [this](int read, std::string reply) {
                            m_webLoginPending = false;
                            if (CQuoteSession* s = m_frame.Session())
                              s->SetWebLoggedIn(WebLoginResult(read, reply) == 1);
                            Open(m_pendingPage);
                          });
}

// Reads m_pageTitle and m_pageWord when it runs, so values set later by ShowInfoPage apply to
// every following refresh.
void CFrameWebHost::StandardOpener() {
  m_frame.OpenInfoPage(m_pageTitle, m_pageWord);
  if (m_frame.Config().navigation == 1) SkinShowLeftDefaultBar(4, 0);
}

void CFrameWebHost::ShowInfoPage(const std::string& titleUtf8, const std::string& pageWord) {
  m_pageTitle = titleUtf8;
  m_pageWord = pageWord;
  m_opener = [this] { StandardOpener(); };
  m_opener();
}

void CFrameWebHost::RunAsOpener(std::function<void()> opener) {
  m_opener = std::move(opener);
  // A copy runs: an opener may install another one while it runs (a scheme's event loop).
  const std::function<void()> run = m_opener;
  run();
}

// Page word 30 is not refreshed in place: Refresh switches to page 11 under the standard opener
// instead. Any other opener runs as a copy, for the same reason as in RunAsOpener.
void CFrameWebHost::Refresh() {
  if (m_pageWord == InfoPageWord(30)) return ShowInfoPage("题材挖掘", InfoPageWord(11));
  const std::function<void()> run = m_opener;
  if (run) run();
}

// With run false nothing opens, and the result only says whether id is handled here. Ids are
// checked in this order: info pages, web server pages, the local test page, Ultra pages.
bool CFrameWebHost::OnCommand(int id, bool run) {
  std::string title;
  int page = 0;
  if (InfoPageOfCommand(id, &title, &page)) {
    if (run) ShowInfoPage(title, InfoPageWord(page));
    return true;
  }
  const struct {
    int id;
    const char* title;
    const char* page;
  } webPages[] = {
      {ID_PAGE_EVERYDAY, "每日必读", "newscenter.aspx"},
      {ID_WEB_STOCK_SUMMARY, "个股全景", "StockSummary.aspx"},
      {ID_WEB_SCHOOL, "股民学校", "TopicCenter.aspx"},
      {ID_WEB_NEWS, "Hexlor资讯", "VsatNews/VsatNews.aspx"},
  };
  for (const auto& w : webPages) {
    if (w.id != id) continue;
    if (run) {
      // The opener keeps its own copies of title and page, so Refresh can run it again later.
      const std::string t = w.title, p = w.page;
      RunAsOpener([this, t, p] { m_frame.OpenWebView(t, p); });
    }
    return true;
  }
  if (id == ID_WEB_TEST_PAGE) {
    // The program folder's own page, without the connection check.
    if (run) Open({"测试页面", QUrl::fromLocalFile(QString::fromStdString(zv::StorePath("test.html"))).toString().toStdString(), {}});
    return true;
  }
  // Ultra pages go straight to Open and do not become the refresh opener. When the frame is
  // offline they only show a notice, yet they still report true.
  for (const UltraPage& p : kUltraPages) {
    if (p.id != id) continue;
    if (!run) return true;
    if (!m_frame.Connected()) {
      zv::Prompt().Ask(zv::Utf8ToGbk("当前未连接到服务器，无法查看！"), zv::Utf8ToGbk("提示"), zv::PB_OK, zv::PI_INFO);
      return true;
    }
    std::string base = Endpoints().webBase;
    while (!base.empty() && base.back() == '/') base.pop_back();
    Open({p.title, base + "/UltraInformation" + p.path, {}});
    return true;
  }
  return false;
}
