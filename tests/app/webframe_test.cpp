// The frame's web views against zorvan-testserver's web role: an information page opens in the
// web view with its token posted, and the page's links act in the terminal.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/infopages.h"
#include "app/mainframe.h"
#include "app/skin.h"
#include "app/webhost.h"
#include "app_support.h"
#include "quoteboard/reportview.h"
#include "datastore/stockkind.h"
#include "net/quotesession.h"
#include "net/webrequest.h"
#include "controls/uitext.h"
#include "platform/commandids.h"
#include "platform/log.h"
#include "platform/profile.h"
#include "platform/paths.h"
#include "support/qtwait.h"
#include "support/runcommand.h"
#include "support/tempdir.h"
#include "support/testserver.h"
#include "taview/klineshowview.h"
#include "webview/myieview.h"
#include "webview/newsinfownd.h"
#include "webview/webpagedlg.h"

namespace {

TEST(WebLinkWords, WhatEachWordAsksFor) {
  const struct {
    const char* word;
    WebLinkAction::Kind kind;
    const char* shortCode;
    const char* code;
    int key;
  } cases[] = {
      {"HOMEPAGE", WebLinkAction::ShowBoard, "", "", 0},
      {"HQ", WebLinkAction::ShowBoard, "", "", 0},
      {"SHAG", WebLinkAction::ShortCode, "61", "", 0},
      {"QZ", WebLinkAction::ShortCode, "0", "", 0},
      {"JJREPORT", WebLinkAction::ShortCode, "69", "", 0},
      {"BLOCKZS", WebLinkAction::ShortCode, "9", "", 0},
      {"ZXG", WebLinkAction::ShortCode, "6", "", 0},
      {"ZST_SH600000", WebLinkAction::MinuteChart, "", "SH600000", 1},
      {"FXT_SH600000_60", WebLinkAction::KlineChart, "", "SH600000", 7},
      {"FXT_SZ000001_1", WebLinkAction::KlineChart, "", "SZ000001", 3},
      {"FXT_SH600000_10080", WebLinkAction::KlineChart, "", "SH600000", 8},
      {"FXT_SH600000_43200", WebLinkAction::KlineChart, "", "SH600000", 9},
      {"FXT_SH600000_7", WebLinkAction::KlineChart, "", "SH600000", 2},
      {"FXT_SH600000", WebLinkAction::KlineChart, "", "SH600000", 2},
      {"shag", WebLinkAction::None, "", "", 0},
      {"FORMAT_ALL", WebLinkAction::None, "", "", 0},
      {"", WebLinkAction::None, "", "", 0},
  };
  for (const auto& c : cases) {
    const WebLinkAction a = ParseWebLinkWord(c.word);
    EXPECT_EQ(a.kind, c.kind) << c.word;
    EXPECT_EQ(a.shortCode, c.shortCode) << c.word;
    EXPECT_EQ(a.code, c.code) << c.word;
    EXPECT_EQ(a.key, c.key) << c.word;
  }
  const struct {
    const char* in;
    int kind;
    const char* rest;
  } prefixed[] = {
      {"SH600000", KIND_SH_A, "600000"}, {"SZ000001", KIND_SZ_A, "000001"}, {"SH000001", KIND_SH_BOND, "000001"},
      {"SH1A0001", KIND_SH_INDEX, "1A0001"}, {"XX600000", KIND_UNKNOWN, "600000"}, {"S", KIND_UNKNOWN, "S"},
  };
  for (const auto& p : prefixed) {
    std::string code = p.in;
    EXPECT_EQ(GetKindOfPrefixedCode(code), p.kind) << p.in;
    EXPECT_EQ(code, p.rest) << p.in;
  }
}

const std::string kTool = ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool";

class WebFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    apptest::App();
    ASSERT_TRUE(server.Running());
    std::filesystem::create_directories(root.file("plugin"));
    std::filesystem::create_symlink(ZORVAN_BINARY_DIR "/plugin/libEncrypt.so", root.file("plugin/libEncrypt.so"));
    const std::string base = "http://127.0.0.1:" + std::to_string(server.WebPort()) + "/qernwalz";
    ASSERT_EQ(zvtest::RunCommand(kTool + " --root " + root.path() + " config write server=" + base +
                                 " bakserver=http://127.0.0.1:1/x infoserver=" + base + " 2>&1"),
              "");
    server.Command("web servers B#127.0.0.1#" + std::to_string(server.Port()) + ";");
    zv::SetLogPath(root.file("weblog.txt"));
    zv::WritePrivateProfileString("System", "URL", "news.xml", zv::StorePath("plugin\\Skin.ini"));
    frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->Create()) << (prompt.asked.empty() ? "" : prompt.asked[0]);
    frame->runRiskTip = [](CRiskTipDlg&) {};
    frame->WebHost()->openExternal = [this](const QUrl& url) { external.push_back(url); };
    frame->ShowLoginDlg();
    CLoginDlg* dlg = frame->LoginDlg();
    ASSERT_TRUE(zvtest::WaitFor([&] { return dlg->ListLoaded(); }));
    dlg->m_user->setText("demo");
    dlg->m_password->setText("demo");
    dlg->OnLogin();
    ASSERT_TRUE(zvtest::WaitFor([&] { return frame->FrameShown() && frame->Board(); }));
    ASSERT_TRUE(zvtest::WaitFor([&] { return frame->Session()->Counters().stocksReceived > 0; }));
  }
  void TearDown() override {
    frame.reset();
    zv::SetLogPath("");
  }
  std::string Log() {
    std::ifstream in(root.file("weblog.txt"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs a script in the web view and waits for its answer.
  QString Js(CMyIEView* view, const QString& script) {
    QString out;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant& v) { out = v.toString(), done = true; });
    zvtest::WaitFor([&] { return done; }, 60000);
    return out;
  }
  bool PageShown(CMyIEView* view, const QString& name) {
    return zvtest::WaitFor([&] { return Js(view, QStringLiteral("document.getElementById('name') ? "
                                                                 "document.getElementById('name').textContent : ''")) == name; },
                           90000);
  }

  zvtest::TestServer server{{"--web-port", "0", "--account", "demo:demo"}};
  zvtest::TempRoot root;
  apptest::Recorder prompt;
  std::unique_ptr<CMainFrame> frame;
  std::vector<QUrl> external;
};

TEST_F(WebFrameTest, InformationPageLinksOpenTheChartAndUnknownCommandsAreLogged) {
  server.Command("web requests");  // only what follows counts
  ASSERT_TRUE(frame->OnCommand(ID_INFO_TREND));  // 大势研判
  CMyIEView* view = frame->WebHost()->WebView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(PageShown(view, "status.php"));
  // The page's own title becomes the frame's caption.
  EXPECT_TRUE(zvtest::WaitFor([&] { return view->parentWidget()->windowTitle() == "status.php"; }, 60000))
      << view->parentWidget()->windowTitle().toStdString();
  // The page was posted with the enciphered token; the token never shows in an address.
  std::istringstream seen(server.Command("web requests"));
  std::string post;
  for (std::string r; seen >> r;)
    if (r.find("|post|") != std::string::npos) post = r;
  ASSERT_EQ(post.rfind("/qernwalz/status.php|post|a=zx_012&k=", 0), 0u) << post;
  EXPECT_GT(post.find("&stockid="), std::string(post).find("&k=") + 4) << post;

  // A link to 600000's minute chart opens the chart view with that stock.
  Js(view, QStringLiteral("document.getElementById('zst').click()"));
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->FirstChartView() != nullptr; }, 60000));
  CPlimoKlineShowView* chart = frame->FirstChartView();
  EXPECT_EQ(chart->m_strCode, "600000");
  EXPECT_EQ(chart->m_nPeriod, 0);
  EXPECT_EQ(frame->Stores().Doc().m_curStockCode, "600000");

  // An unknown command does nothing but a line in the log.
  const std::string before = frame->Stores().Doc().m_curStockCode;
  const int frames = static_cast<int>(frame->MdiArea()->subWindowList().size());
  Js(view, QStringLiteral("document.getElementById('unknown').click()"));
  ASSERT_TRUE(zvtest::WaitFor([&] { return Log().find("unknown command FORMAT_ALL") != std::string::npos; }, 60000))
      << Log();
  EXPECT_EQ(frame->Stores().Doc().m_curStockCode, before);
  EXPECT_EQ(static_cast<int>(frame->MdiArea()->subWindowList().size()), frames);

  // A 60-minute K-line link moves the open chart to that period; the title link opens the dialog.
  Js(view, QStringLiteral("document.getElementById('fxt60').click()"));
  EXPECT_TRUE(zvtest::WaitFor([&] { return chart->m_nPeriod == PERIOD_MIN60; }, 60000)) << chart->m_nPeriod;
  Js(view, QStringLiteral("document.getElementById('ietitle').click()"));
  CWebPageDlg* dlg = frame->WebHost()->PageDialog();
  ASSERT_TRUE(zvtest::WaitFor([&] { return dlg->isVisible(); }, 60000));
  EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("公告"));
  ASSERT_TRUE(PageShown(dlg->Browser(), "XWInformation.aspx"));
  Js(view, QStringLiteral("document.getElementById('foreign').click()"));
  ASSERT_TRUE(zvtest::WaitFor([&] { return external.size() == 1; }, 60000));
  EXPECT_EQ(external[0].host(), "foreign.invalid");
}

// Each command makes its page the current one; refresh opens the current page again, except
// that the company page gives way to 题材挖掘.
TEST_F(WebFrameTest, RefreshOpensTheCurrentPageAgain) {
  std::vector<WebPageRequest> opened;
  frame->openWebPage = [&](const WebPageRequest& r) { opened.push_back(r); };
  auto what = [](const WebPageRequest& r) {
    for (const auto& [key, value] : r.form)
      if (key == "a") return r.title + " " + value;
    const std::string page = r.url.substr(0, r.url.find('?'));
    return r.title + " " + page.substr(page.rfind('/') + 1);
  };
  const struct {
    int command;
    const char* page;       // what the command opens
    const char* refreshed;  // what refresh opens after it
  } cases[] = {
      {ID_REFRESH_PAGE, "题材挖掘 zx_011", "题材挖掘 zx_011"},
      {ID_INFO_TREND, "大势研判 zx_012", "大势研判 zx_012"},
      {ID_COMPANY_INFO, "基本资料 zx_030", "题材挖掘 zx_011"},
      {ID_WEB_SCHOOL, "股民学校 TopicCenter.aspx", "股民学校 TopicCenter.aspx"},
      {ID_BTN_INFO_DAILY_STOCK, "每日一股 zx_027", "每日一股 zx_027"},
      {ID_BTN_F10, "基本资料 zx_030", "题材挖掘 zx_011"},
  };
  for (const auto& c : cases) {
    opened.clear();
    ASSERT_TRUE(frame->CommandEnabled(c.command)) << c.command;
    ASSERT_TRUE(frame->OnCommand(c.command)) << c.command;
    ASSERT_TRUE(frame->OnCommand(ID_REFRESH_PAGE)) << c.command;
    ASSERT_EQ(opened.size(), 2u) << c.command;
    EXPECT_EQ(what(opened[0]), c.page) << c.command;
    EXPECT_EQ(what(opened[1]), c.refreshed) << c.command;
  }
}

// A session without its web login logs in before the page opens (without blocking); a refused
// login still opens the page and is tried again by the next one.
TEST_F(WebFrameTest, PagesWaitForTheWebLogin) {
  CQuoteSession* session = frame->Session();
  ASSERT_TRUE(session->WebLoggedIn());  // the init package did it
  // The logins and the information pages the server was asked for, until a page came.
  const auto untilPage = [&] {
    std::vector<std::string> seen;
    zvtest::WaitFor([&] {
      std::istringstream lines(server.Command("web requests"));
      for (std::string r; lines >> r;) {
        if (r.find("/Login.aspx?") != std::string::npos) seen.push_back("login");
        const size_t a = r.find("status.php|post|a=");
        if (a != std::string::npos) seen.push_back(r.substr(a + 16, 8));
      }
      return !seen.empty() && seen.back() != "login";
    }, 60000);
    return seen;
  };
  const struct {
    bool refuse;
    bool loggedIn;
  } cases[] = {{true, false}, {false, true}};
  session->SetWebLoggedIn(false);
  for (const auto& c : cases) {
    server.Command(c.refuse ? "web fail Login.aspx" : "web fail -");
    server.Command("web requests");
    frame->OnCommand(ID_INFO_TOPICS);
    frame->OnCommand(ID_INFO_TREND);  // asked while the login runs: the page that opens
    EXPECT_EQ(untilPage(), (std::vector<std::string>{"login", "a=zx_012"})) << c.refuse;
    EXPECT_EQ(session->WebLoggedIn(), c.loggedIn);
  }
  // Logged in: the next page goes straight to the page.
  frame->OnCommand(ID_INFO_TOPICS);
  EXPECT_EQ(untilPage(), std::vector<std::string>{"a=zx_011"});
}

// Without an information server the company page is the web server's F10 page of the chart's
// stock, opened by the web view's own F10 navigation; with one it is posted as page 30.
TEST_F(WebFrameTest, CompanyPageWithoutAnInformationServerIsTheWebServersF10Page) {
  frame->Stores().Doc().m_stockData.AddOrRenameStock("600000", "A", "", KIND_SH_A);
  ASSERT_EQ(frame->OnShowStockChart("600000", 12), 0);
  const std::string infoBase = frame->Endpoints().infoBase;
  ASSERT_FALSE(infoBase.empty());
  frame->Endpoints().infoBase.clear();
  server.Command("web requests");
  ASSERT_TRUE(frame->OnCommand(ID_COMPANY_INFO));
  CMyIEView* view = frame->WebHost()->WebView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Requested().toString().toStdString(), JoinUrl(frame->Endpoints().webBase, "f10.aspx") + "?stock=600000");
  ASSERT_TRUE(PageShown(view, "f10.aspx"));
  EXPECT_TRUE(zvtest::WaitFor([&] { return view->parentWidget()->windowTitle() == "f10.aspx"; }, 60000))
      << view->parentWidget()->windowTitle().toStdString();
  std::istringstream seen(server.Command("web requests"));
  std::vector<std::string> asked;
  for (std::string r; seen >> r;) asked.push_back(r);
  EXPECT_NE(std::find(asked.begin(), asked.end(), "/qernwalz/f10.aspx?stock=600000"), asked.end())
      << server.Command("web requests");
  for (const std::string& r : asked) EXPECT_EQ(r.find("status.php"), std::string::npos) << r;
  // Refresh after it opens 题材挖掘 as ever; with the information server back, F10 posts page 30.
  EXPECT_EQ(frame->WebHost()->PageWord(), InfoPageWord(30));
  frame->Endpoints().infoBase = infoBase;
  std::vector<WebPageRequest> opened;
  frame->openWebPage = [&](const WebPageRequest& r) { opened.push_back(r); };
  ASSERT_TRUE(frame->OnCommand(ID_COMPANY_INFO));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].f10Stock.empty());
  EXPECT_EQ(opened[0].url, JoinUrl(infoBase, "status.php"));
}

TEST_F(WebFrameTest, OneWebViewUntilItsFrameCloses) {
  frame->OpenWebView("每日必读", "newscenter.aspx");
  QPointer<CMyIEView> first = frame->WebHost()->WebView();
  ASSERT_TRUE(first);
  ASSERT_TRUE(PageShown(first, "newscenter.aspx"));
  frame->OpenWebView("股民学校", "TopicCenter.aspx");
  EXPECT_EQ(frame->WebHost()->WebView(), first.data());
  ASSERT_TRUE(PageShown(first, "TopicCenter.aspx"));
  EXPECT_EQ(frame->MdiArea()->activeSubWindow()->widget(), first.data());
  EXPECT_EQ(SkinLeftDefaultBar(), 4);  // 刷新页面, the page's own button on the skin's left bar
  // Esc closes the view's frame; the next page opens a new view.
  auto* sub = qobject_cast<QMdiSubWindow*>(first->parentWidget());
  ASSERT_NE(sub, nullptr);
  sub->close();
  ASSERT_TRUE(zvtest::WaitFor([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return first.isNull();
  }));
  // The board is the active view again, and the left bar says so.
  EXPECT_EQ(frame->ActiveView(), frame->Board());
  EXPECT_EQ(SkinLeftDefaultBar(), 0);
  EXPECT_TRUE(frame->WebHost()->NewWebViewNext());
  frame->OpenWebView("每日必读", "newscenter.aspx");
  ASSERT_NE(frame->WebHost()->WebView(), nullptr);
  EXPECT_TRUE(PageShown(frame->WebHost()->WebView(), "newscenter.aspx"));
}

}  // namespace

namespace {

TEST_F(WebFrameTest, NewsTitleClickedShowsItsItemInTheNewsWindow) {
  CMainStatusBar* bar = frame->StatusBar();
  ASSERT_TRUE(zvtest::WaitFor([&] { return bar->News().Items().size() == 3; }));
  for (int i = 0; i < 3; ++i) bar->ScrollStep();
  // The first title stands at the strip's start, moved left by the scroll; the clock is no title.
  const int row = 33;
  EXPECT_EQ(bar->NewsAt(QPoint(3, row)), 0);
  EXPECT_EQ(bar->NewsAt(QPoint(3, 5)), -1);
  EXPECT_EQ(bar->NewsAt(QPoint(bar->width() - 5, row)), -1);
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(3, row));
  CNewsInfoWnd* news = frame->WebHost()->NewsWindow();
  ASSERT_TRUE(news->isVisible());
  // Without a skin (whose own box would show the item) it stands over the middle of the frame.
  EXPECT_LE((news->geometry().center() - frame->geometry().center()).manhattanLength(), 2)
      << news->x() << "," << news->y();
  const QString title = zv::UiText(bar->News().Items()[0].title);
  EXPECT_TRUE(zvtest::WaitFor([&] { return Js(news->Browser(), QStringLiteral("document.getElementById('title') ? "
                                                                             "document.getElementById('title').textContent : ''")) == title; },
                              90000));
  // A click beside the titles hides it again.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 5, row));
  EXPECT_FALSE(news->isVisible());
}

TEST(NewsWindow, ItemTextIsEscapedAndOnlyWebAddressesAreLinks) {
  const QString html = CNewsInfoWnd::ItemHtml("<b>T</b>", "    a&b", "    http://x.example/n?a=1&b=2");
  EXPECT_TRUE(html.contains("&lt;b&gt;T&lt;/b&gt;"));
  EXPECT_TRUE(html.contains("a&amp;b"));
  EXPECT_TRUE(html.contains("<a href=\"http://x.example/n?a=1&amp;b=2\">"));
  EXPECT_FALSE(CNewsInfoWnd::ItemHtml("t", "c", "javascript:alert(1)").contains("<a "));
  EXPECT_FALSE(CNewsInfoWnd::ItemHtml("t", "c", "    2026-12-11").contains("<a "));
}

}  // namespace
