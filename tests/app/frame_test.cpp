// The main frame and the login dialog offscreen, against zorvan-testserver on 127.0.0.1.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>

#include "app/mainframe.h"
#include "app/messages.h"
#include "datastore/plimodoc.h"
#include "net/qt/qtsockettransport.h"
#include "net/webrequest.h"
#include "platform/gbk.h"
#include "platform/profile.h"
#include "platform/services.h"
#include "support/qtwait.h"
#include "support/runcommand.h"
#include "support/tempdir.h"
#include "taview/klineshowview.h"
#include "support/testserver.h"

namespace {

const std::string kTool = ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool";

QApplication& App() {
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    zv::net::InstallQtSocketTransport();
    return a;
  }();
  return *app;
}

class Recorder : public zv::IPrompt {
 public:
  Recorder() { zv::SetPrompt(this); }
  ~Recorder() override { zv::SetPrompt(nullptr); }
  int Ask(const std::string& text, const std::string&, int buttons, int) override {
    asked.push_back(zv::GbkToUtf8(text));
    return buttons == zv::PB_YESNO ? zv::PA_NO : zv::PA_OK;
  }
  std::vector<std::string> asked;
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    std::filesystem::create_directories(root.file("plugin"));
    std::filesystem::create_symlink(ZORVAN_BINARY_DIR "/plugin/libEncrypt.so", root.file("plugin/libEncrypt.so"));
  }
  void WriteConfig(const std::string& args) {
    ASSERT_EQ(zvtest::RunCommand(kTool + " --root " + root.path() + " config write " + args + " 2>&1"), "");
  }
  zvtest::TempRoot root;
  Recorder prompt;
};

TEST_F(FrameTest, MissingConfigurationTellsTheUserAndStops) {
  CMainFrame frame;
  EXPECT_FALSE(frame.Create());
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0], "缺少配置信息，请联系客服处理。");
}

TEST_F(FrameTest, ConfigurationWithoutToolbarStartsWithEmptySubBars) {
  WriteConfig("tname=行情终端 version=4");
  CMainFrame frame;
  ASSERT_TRUE(frame.Create());
  EXPECT_TRUE(prompt.asked.empty());
  EXPECT_EQ(frame.windowTitle().toStdString(), "行情终端");
  EXPECT_EQ(g_nEdition, 4);
  EXPECT_TRUE(frame.Config().subBars[0].empty() && frame.Config().subBars[1].empty());
}

TEST_F(FrameTest, ShowStockChartOpensOneChartViewAndReusesIt) {
  WriteConfig("version=2");
  CMainFrame frame;
  ASSERT_TRUE(frame.Create());
  CPlimoDoc& doc = frame.Stores().Doc();
  doc.m_stockData.AddOrRenameStock("600000", "A", "", KIND_SH_A);
  doc.m_stockData.AddOrRenameStock("000001", "B", "", KIND_SZ_A);
  EXPECT_EQ(frame.OnShowStockChart("600000", 12), 0);
  EXPECT_EQ(frame.ChartPeriod(), 5);
  EXPECT_EQ(doc.m_curStockCode, "600000");
  CPlimoKlineShowView* view = frame.FirstChartView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->m_strCode, "600000");
  EXPECT_EQ(view->m_nStockKind, KIND_SH_A);
  EXPECT_EQ(view->m_nPeriod, 5);
  ASSERT_EQ(frame.MdiArea()->subWindowList().size(), 1);
  EXPECT_EQ(frame.MdiArea()->activeSubWindow()->windowTitle().toStdString(), "A(600000)");

  frame.OnShowStockChart("000001", 40);  // key 0 keeps the period, the open view shows it
  EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 1);
  EXPECT_EQ(view->m_strCode, "000001");
  EXPECT_EQ(view->m_nStockKind, KIND_SZ_A);
  EXPECT_EQ(view->m_nPeriod, 5);
  frame.OnShowStockChart("000001", 49);  // key 9: month
  EXPECT_EQ(view->m_nPeriod, 7);

  // Closing the view leaves its period as the one the next view opens in.
  delete frame.MdiArea()->subWindowList().front();
  EXPECT_EQ(frame.FirstChartView(), nullptr);
  EXPECT_EQ(frame.ChartPeriod(), 7);
  frame.OnShowStockChart("600000", 10);
  ASSERT_NE(frame.FirstChartView(), nullptr);
  EXPECT_EQ(frame.FirstChartView()->m_nPeriod, 7);
}

class LoginTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_TRUE(server.Running());
    zv::WritePrivateProfileString("System", "URL", "news.xml", zv::StorePath("plugin\\Skin.ini"));
    const std::string base = "http://127.0.0.1:" + std::to_string(server.WebPort()) + "/qernwalz";
    WriteConfig("server=" + base + " bakserver=http://127.0.0.1:1/x infoserver=" + base +
                " welcome=欢迎");
  }
  void Start() {
    frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->Create()) << (prompt.asked.empty() ? "" : prompt.asked[0]);
    frame->ShowLoginDlg();
    dlg = frame->LoginDlg();
    ASSERT_TRUE(zvtest::WaitFor([&] { return dlg->ListLoaded(); }));
  }
  zvtest::TestServer server{{"--web-port", "0", "--account", "demo:demo"}};
  std::unique_ptr<CMainFrame> frame;  // made once the plug-in is in place
  CLoginDlg* dlg = nullptr;
};

TEST_F(LoginTest, ListFromTheWebThenFromTheCacheAndLogin) {
  const std::string port = std::to_string(server.Port());
  server.Command("web servers A#127.0.0.1#1;Z#127.0.0.1#0;B#127.0.0.1#" + port + ";");
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(dlg->Servers().size(), 2u);  // the entry of port 0 is left out
  EXPECT_EQ(dlg->m_serverBox->count(), 2);
  EXPECT_EQ(dlg->m_serverBox->itemText(1), "B");
  dlg->m_serverBox->setCurrentIndex(1);
  dlg->m_user->setText("demo");
  dlg->m_password->setText("demo");
  dlg->OnLogin();
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->FrameShown(); }));
  EXPECT_TRUE(frame->Connected());
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_TRUE(zvtest::WaitFor([&] { return frame->Session()->Counters().stocksReceived > 0; }));
  // The status bar's news comes from the web role after the login.
  EXPECT_TRUE(zvtest::WaitFor([&] { return !frame->StatusBar()->ScrollText().isEmpty(); }));
  EXPECT_EQ(frame->StatusBar()->News().Items().size(), 3u);

  // The web role gone, the list comes from the cache with the saved server chosen.
  server.Command("web servers -");
  CLoginDlg again(*frame);
  again.Init();
  ASSERT_TRUE(zvtest::WaitFor([&] { return again.ListLoaded(); }));
  ASSERT_EQ(again.Servers().size(), 2u);
  EXPECT_EQ(again.m_serverBox->currentIndex(), 1);
  EXPECT_EQ(again.m_user->text(), "demo");
}

TEST_F(LoginTest, WrongPasswordShowsTheServersText) {
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg->m_user->setText("demo");
  dlg->m_password->setText("wrong");
  dlg->OnLogin();
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->Session()->Counters().refusedLogins > 0; }));
  ASSERT_TRUE(zvtest::WaitFor([&] { return dlg->m_login->isEnabled(); }));
  EXPECT_FALSE(frame->FrameShown());
  EXPECT_EQ(dlg->StatusText().toStdString(), "用户名/密码错误");
}

TEST_F(LoginTest, OfflineStartShowsTheFrame) {
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg->OnOffline();
  EXPECT_TRUE(frame->FrameShown());
  EXPECT_FALSE(frame->Connected());
  EXPECT_FALSE(dlg->isVisible());
}

TEST_F(LoginTest, PasswordNotRememberedWithoutKeyring) {
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg->m_user->setText("demo");
  dlg->m_password->setText("demo");
  dlg->m_savePassword->setChecked(true);
  dlg->OnLogin();
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->FrameShown(); }));
  ConnConfig record;
  ASSERT_EQ(ReadConnConfig(record), 1);
  EXPECT_EQ(record.savePassword, 0);  // no vault installed: nothing kept
  EXPECT_EQ(record.password[0], '\0');
  EXPECT_EQ(dlg->m_passwordNote->text().toStdString(), "没有可用的密钥环，密码未保存。");
}

}  // namespace
