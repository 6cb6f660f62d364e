// Web views: which navigations are pseudo-links, and a view that loads the test server's pages
// and clicks every kind of link on them.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QSurface>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "net/webrequest.h"
#include "platform/log.h"
#include "support/qtwait.h"
#include "support/runcommand.h"
#include "support/tempdir.h"
#include "support/testserver.h"
#include "webview/myieview.h"
#include "webview/webhostapi.h"
#include "webview/weblinks.h"
#include "webview/webpagedlg.h"

namespace {

TEST(WebLinks, PseudoLinksAndTheirOrder) {
  const struct {
    const char* url;
    WebLinkKind kind;
    const char* target;
    const char* title;
  } cases[] = {
      {"http://srv/page.aspx", WebLinkKind::Normal, "", ""},
      {"http://btreeid/ZST_SH600000", WebLinkKind::PageWord, "ZST_SH600000", ""},
      {"http://btreeid/inhttp://srv/a.aspx?x=1", WebLinkKind::In, "http://srv/a.aspx?x=1", ""},
      {"http://btreeid/outhttp://other/b.html", WebLinkKind::Out, "http://other/b.html", ""},
      {"http://btreeid/ietitle/T1http://srv/c.aspx", WebLinkKind::IeTitle, "http://srv/c.aspx", "T1"},
      // "http" is looked for after the title's first character: a title may not be empty.
      {"http://btreeid/ietitle/http://srv/c.aspx", WebLinkKind::Cancel, "", ""},
      {"http://btreeid/ietitle/no-address", WebLinkKind::Cancel, "", ""},
      // "btreeid" must stand after the first character; "in" wins over "out" and the title link.
      {"btreeid/inx", WebLinkKind::Normal, "", ""},
      {"xbtreeid/inhttp://a/btreeid/outhttp://b", WebLinkKind::In, "http://a/btreeid/outhttp://b", ""},
      {"https://btreeid/ZST", WebLinkKind::Cancel, "", ""},
      {"http://srv/btreeid", WebLinkKind::Cancel, "", ""},
  };
  for (const auto& c : cases) {
    const WebLink link = ClassifyWebLink(c.url);
    EXPECT_EQ(link.kind, c.kind) << c.url;
    EXPECT_EQ(link.target, c.target) << c.url;
    EXPECT_EQ(link.title, c.title) << c.url;
  }
}

TEST(WebLinks, OriginsOfTheConfiguredServers) {
  const QUrl url(QStringLiteral("http://Info.Example:8080/x/status.php"));
  EXPECT_TRUE(SameOrigin(url, "http://info.example:8080/base/"));
  EXPECT_FALSE(SameOrigin(url, "http://info.example/base/"));         // another port
  EXPECT_FALSE(SameOrigin(url, "https://info.example:8080/"));        // another scheme
  EXPECT_FALSE(SameOrigin(url, "http://info.example.evil:8080/"));    // another host
  EXPECT_FALSE(SameOrigin(url, ""));
  EXPECT_TRUE(SameOrigin(QUrl(QStringLiteral("http://a.example/p")), "http://a.example:80/"));
}

// What the pages asked the terminal for.
struct RecordingHost : IWebViewHost {
  explicit RecordingHost(const WebEndpoints* web) : IWebViewHost(web) {}
  void OnWebLink(std::string& word) override { words.push_back(word); }
  void ShowWebPage(const QString& title, const QUrl& url) override { titled.emplace_back(title, url); }
  void OpenExternal(const QUrl& url) override { external.push_back(url); }
  std::vector<std::string> words;
  std::vector<std::pair<QString, QUrl>> titled;
  std::vector<QUrl> external;
};

class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Running());
    base = "http://127.0.0.1:" + std::to_string(server.WebPort()) + "/qernwalz/";
    endpoints.webBase = base;
    endpoints.infoBase = base;
    zv::SetLogPath(root.file("log.txt"));
    sub = mdi.addSubWindow(view = new CMyIEView(&host));
    sub->setWindowTitle(QStringLiteral("before"));
    mdi.resize(800, 600);
    mdi.show();
  }
  void TearDown() override {
    zv::SetLogPath("");
  }
  // Waits generously: the engine's first start on a loaded machine takes seconds.
  bool Load(const std::function<void()>& start) {
    // A cancelled navigation (a pseudo-link) may report a failed load of its own after the load
    // it asked for has started: only a load that succeeded counts.
    bool done = false;
    auto c = QObject::connect(view, &QWebEngineView::loadFinished, [&](bool ok) { done = done || ok; });
    start();
    const bool finished = zvtest::WaitFor([&] { return done; }, 90000);
    QObject::disconnect(c);
    return finished;
  }
  QString Js(const QString& script) {
    QString out;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant& v) { out = v.toString(), done = true; });
    zvtest::WaitFor([&] { return done; }, 60000);
    return out;
  }
  void Click(const char* id) { Js(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id))); }
  std::string Log() {
    std::ifstream in(root.file("log.txt"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Whether the server saw a request whose target starts with what.
  bool Asked(const std::string& what, std::string* entry = nullptr) {
    std::istringstream in(server.Command("web requests"));
    for (std::string r; in >> r;)
      if (r.rfind(what, 0) == 0) {
        if (entry) *entry = r;
        return true;
      }
    return false;
  }

  zvtest::TestServer server{{"--web-port", "0"}};
  zvtest::TempRoot root;
  std::string base;
  WebEndpoints endpoints;  // the host trusts these
  RecordingHost host{&endpoints};
  QMdiArea mdi;
  QMdiSubWindow* sub = nullptr;
  CMyIEView* view = nullptr;
};

TEST_F(WebViewTest, WhatEachNavigationIsAllowed) {
  CWebLinkPage* page = view->LinkPage();
  using P = QWebEnginePage;
  const std::string foreign = "http://foreign.invalid/p.html";
  const struct {
    std::string url;
    P::NavigationType type;
    bool mainFrame, accepted;
    size_t words, external;
    const char* logged;
  } cases[] = {
      {base + "a.aspx", P::NavigationTypeLinkClicked, true, true, 0, 0, ""},
      {base + "a.aspx", P::NavigationTypeRedirect, true, true, 0, 0, ""},
      {"http://btreeid/SHAG", P::NavigationTypeLinkClicked, true, false, 1, 0, ""},
      {"http://btreeid/SHAG", P::NavigationTypeTyped, false, false, 1, 0, ""},
      {foreign, P::NavigationTypeLinkClicked, true, false, 0, 1, ""},
      {foreign, P::NavigationTypeRedirect, true, false, 0, 1, ""},  // the post stays behind
      {foreign, P::NavigationTypeOther, false, false, 0, 0, "web frame refused: http://foreign.invalid/p.html"},
      {"http://btreeid/outfile:///etc/passwd", P::NavigationTypeLinkClicked, true, false, 0, 0, "scheme file"},
      // Let through: the page's interceptor redirects it to the address, decided again then.
      {"http://btreeid/in" + base + "a.aspx", P::NavigationTypeLinkClicked, true, true, 0, 0, ""},
      {"http://btreeid/infile:///etc/passwd", P::NavigationTypeLinkClicked, true, false, 0, 0, "scheme file"},
      {"http://btreeid/inFILE:///etc/passwd", P::NavigationTypeLinkClicked, true, false, 0, 0, "scheme file"},
      {"http://btreeid/ietitle/Xjavascript:alert(1)", P::NavigationTypeLinkClicked, true, false, 0, 0, "web link ignored: http://btreeid/ietitle"},
      {"http://btreeid/nothing", P::NavigationTypeLinkClicked, true, false, 1, 0, ""},  // the frame judges words
      {"http://x.example/btreeid/", P::NavigationTypeLinkClicked, true, false, 0, 0,
       "web link ignored: http://x.example/btreeid/"},
      {"file:///etc/passwd", P::NavigationTypeLinkClicked, true, false, 0, 0, "scheme file"},
      {"zorvan-run:calc", P::NavigationTypeLinkClicked, true, false, 0, 0, "scheme zorvan-run"},
      {"data:text/html,x", P::NavigationTypeLinkClicked, true, false, 0, 0, "scheme data"},
      {"about:blank", P::NavigationTypeOther, false, true, 0, 0, ""},
  };
  for (const auto& c : cases) {
    host.words.clear();
    host.external.clear();
    std::filesystem::remove(root.file("log.txt"));
    EXPECT_EQ(page->Decide(QUrl(QString::fromStdString(c.url)), c.type, c.mainFrame), c.accepted) << c.url;
    EXPECT_EQ(host.words.size(), c.words) << c.url;
    EXPECT_EQ(host.external.size(), c.external) << c.url;
    if (*c.logged) EXPECT_NE(Log().find(c.logged), std::string::npos) << c.url << ": " << Log();
    else EXPECT_EQ(Log(), "") << c.url;
  }
}

TEST_F(WebViewTest, InformationPagePostAndEveryKindOfLink) {
  // The token is posted to the information server only.
  EXPECT_FALSE(view->NavigatePost(QUrl(QStringLiteral("http://foreign.invalid/status.php")), "a=zx_011&k=SECRET"));
  ASSERT_TRUE(Load([&] {
    ASSERT_TRUE(view->NavigatePost(QUrl(QString::fromStdString(base + "status.php")), "a=zx_011&k=T0KEN&stockid=600000"));
  }));
  std::string entry;
  EXPECT_TRUE(Asked("/qernwalz/status.php|post|", &entry));
  EXPECT_EQ(entry, "/qernwalz/status.php|post|a=zx_011&k=T0KEN&stockid=600000");
  EXPECT_EQ(Js(QStringLiteral("document.getElementById('asked').textContent")), "a=zx_011&k=T0KEN&stockid=600000");
  ASSERT_TRUE(zvtest::WaitFor([&] { return sub->windowTitle() == "status.php"; }, 60000)) << sub->windowTitle().toStdString();

  // Pseudo-links go to the host and never load.
  for (const char* id : {"zst", "fxt60", "fxtday", "shag", "unknown"}) Click(id);
  ASSERT_TRUE(zvtest::WaitFor([&] { return host.words.size() == 5; }, 60000));
  EXPECT_EQ(host.words, (std::vector<std::string>{"ZST_SH600000", "FXT_SH600000_60", "FXT_SZ000001", "SHAG", "FORMAT_ALL"}));
  Click("ietitle");
  ASSERT_TRUE(zvtest::WaitFor([&] { return host.titled.size() == 1; }, 60000));
  EXPECT_EQ(host.titled[0].first, QString::fromUtf8("公告"));
  EXPECT_EQ(host.titled[0].second.toString().toStdString(), base + "XWInformation.aspx?id=1");
  // Other schemes are ignored and logged; a foreign host goes to the desktop browser.
  Click("scheme");
  Click("out");
  Click("foreign");
  ASSERT_TRUE(zvtest::WaitFor([&] { return host.external.size() == 2; }, 60000));
  EXPECT_EQ(host.external[0].toString(), "http://foreign.invalid/out.html");
  EXPECT_EQ(host.external[1].toString(), "http://foreign.invalid/page.html");
  EXPECT_EQ(view->url().toString().toStdString(), base + "status.php");  // still on its page
  EXPECT_EQ(host.words.size(), 5u);

  // "in" and an ordinary link of the service load in the view; a new window does too.
  ASSERT_TRUE(Load([&] { Click("in"); }));
  EXPECT_EQ(view->url().toString().toStdString(), base + "newscenter.aspx?from=in");
  ASSERT_TRUE(Load([&] { Click("plain"); }));
  EXPECT_EQ(view->url().toString().toStdString(), base + "TopicCenter.aspx?from=plain");
  ASSERT_TRUE(Load([&] { Click("blank"); }));
  EXPECT_EQ(view->url().toString().toStdString(), base + "StockSummary.aspx?from=blank");
  EXPECT_EQ(host.external.size(), 2u);
  // Nothing went to the foreign host, and the token was posted once.
  std::istringstream seen(server.Command("web requests"));
  for (std::string r; seen >> r;) EXPECT_EQ(r.find("T0KEN"), std::string::npos) << r;
}

TEST_F(WebViewTest, TypingIntoAFormFieldIsSeenAndTitlelessPagesKeepTheCaption) {
  ASSERT_TRUE(Load([&] { view->NavigateUrl(QUrl(QString::fromStdString(base + "newscenter.aspx"))); }));
  EXPECT_FALSE(view->IsEditFocused());
  QApplication::setActiveWindow(&mdi);
  view->setFocus();
  Js(QStringLiteral("document.getElementById('field').focus()"));
  EXPECT_TRUE(zvtest::WaitFor([&] { return view->IsEditFocused(); }, 60000));
  Js(QStringLiteral("document.getElementById('field').blur()"));
  EXPECT_TRUE(zvtest::WaitFor([&] { return !view->IsEditFocused(); }, 60000));
  ASSERT_TRUE(zvtest::WaitFor([&] { return sub->windowTitle() == "newscenter.aspx"; }, 60000));

  ASSERT_TRUE(Load([&] { view->ShowHtml(QStringLiteral("<html><body>no title</body></html>")); }));
  Js(QStringLiteral("1"));  // the title query of the load has answered by now
  EXPECT_EQ(sub->windowTitle(), "newscenter.aspx");
  // A foreign address asked of the view by the terminal goes to the desktop too.
  view->NavigateUrl(QUrl(QStringLiteral("http://foreign.invalid/x.html")));
  ASSERT_EQ(host.external.size(), 1u);
}

// The service's pages call window.external.SetText before their own work: the call answers
// true and the page's script goes on, in a page of the server and in a text the view shows.
TEST_F(WebViewTest, APageCallingTheAutomationObjectKeepsRunning) {
  ASSERT_TRUE(Load([&] { view->NavigateUrl(QUrl(QString::fromStdString(base + "newscenter.aspx"))); }));
  EXPECT_EQ(Js(QStringLiteral("document.getElementById('scripted').textContent")), "ran true");
  ASSERT_TRUE(Load([&] {
    view->ShowHtml(QStringLiteral("<html><body><p id=\"p\">no</p><script>"
                                  "document.getElementById('p').textContent = 'ran ' + window.external.SetText(0, 0);"
                                  "</script></body></html>"));
  }));
  EXPECT_EQ(Js(QStringLiteral("document.getElementById('p').textContent")), "ran true");
}

// A web view that draws through GL turns its whole window into a GL-composited one for good, and
// with software GL every later repaint of the window (the board's, the status bar's) costs a
// core. The page draws into the window's own raster picture instead. Only a window system with
// GL can tell (the offscreen one has none): the next test runs this one on a virtual X server.
TEST_F(WebViewTest, APageDrawsWithoutTurningItsWindowToGl) {
  sub->showMaximized();
  ASSERT_TRUE(Load([&] { view->ShowHtml(QStringLiteral("<html><body style=\"background:#00ff00\"></body></html>")); }));
  const auto green = [&] {
    const QImage shot = mdi.grab().toImage();
    return shot.pixelColor(view->mapTo(&mdi, view->rect().center())) == QColor(0, 255, 0);
  };
  EXPECT_TRUE(zvtest::WaitFor(green, 30000));
  ASSERT_NE(mdi.windowHandle(), nullptr);
  EXPECT_EQ(mdi.windowHandle()->surfaceType(), QSurface::RasterSurface);
}

TEST(WebViewOnX, APageDrawsWithoutTurningItsWindowToGl) {
  if (zvtest::RunCommand("command -v xvfb-run >/dev/null && echo yes") != "yes\n") GTEST_SKIP() << "xvfb-run missing";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  int rc = -1;
  const std::string out = zvtest::RunCommand("timeout 300 xvfb-run -a -s '-screen 0 1024x768x24' env QT_QPA_PLATFORM=xcb " +
                                                 self + " --gtest_filter=WebViewTest.APageDrawsWithoutTurningItsWindowToGl 2>&1",
                                             &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST_F(WebViewTest, EscClosesTheFrameAndThePageDialogOnlyHides) {
  CWebPageDlg dlg(&host);
  dlg.show();
  QTest::keyClick(&dlg, Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());
  dlg.close();
  EXPECT_FALSE(dlg.isVisible());
  dlg.show();
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());

  QPointer<QMdiSubWindow> frame(sub);
  ASSERT_TRUE(Load([&] { view->NavigateUrl(QUrl(QString::fromStdString(base + "newscenter.aspx"))); }));
  view->setFocus();
  QWidget* input = view->focusProxy() ? view->focusProxy() : view;
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(input, &esc);
  EXPECT_TRUE(zvtest::WaitFor([&] { return !frame || !frame->isVisible(); }, 10000));
}

}  // namespace
