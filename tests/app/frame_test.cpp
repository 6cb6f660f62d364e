// The main frame and the login dialog offscreen, against zorvan-testserver on 127.0.0.1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <filesystem>

#include "app/mainframe.h"
#include "app/messages.h"
#include "app/netsetdlg.h"
#include "app/selserver.h"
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

// Three quote servers whose welcome comes at once, after 50 ms and after 300 ms, and one that
// refuses connections: five probes each, ranked by the sums.
class SelectionTest : public FrameTest {
 protected:
  std::vector<ServerEntry> Entries() {
    return {{"slow", "127.0.0.1", slow.Port()},
            {"dead", "127.0.0.1", 1},
            {"medium", "127.0.0.1", medium.Port()},
            {"fast", "127.0.0.1", fast.Port()}};
  }
  zvtest::TestServer fast;
  zvtest::TestServer medium{{"--slow-welcome", "50"}};
  zvtest::TestServer slow{{"--slow-welcome", "300"}};
};

TEST_F(SelectionTest, RanksByTheSumOfFiveWelcomes) {
  ASSERT_TRUE(fast.Running() && medium.Running() && slow.Running());
  CSelServer sel;
  std::vector<std::string> winners;
  sel.SetServerList(Entries(), "demo", "demo", [&](const std::string& name) { winners.push_back(name); });
  sel.Open(false);
  EXPECT_TRUE(sel.Measuring());
  EXPECT_EQ(sel.CellText(0, 1).toStdString(), "slow(127.0.0.1)");
  EXPECT_EQ(sel.CellText(0, 2).toStdString(), "正在连接...");
  ASSERT_TRUE(zvtest::WaitFor([&] { return !sel.Measuring(); }));
  ASSERT_EQ(winners, std::vector<std::string>{"fast"});
  const auto& rows = sel.Rows();
  ASSERT_EQ(rows.size(), 4u);
  const char* order[] = {"fast", "medium", "slow", "dead"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rows[i].server.name, order[i]) << i;
  EXPECT_EQ(rows[0].replies, 5);
  EXPECT_EQ(rows[1].replies, 5);
  EXPECT_GE(rows[1].total, 250u);
  EXPECT_GE(rows[2].total, 1500u);  // five waits of 300 ms, or fewer answers and a penalty
  EXPECT_EQ(rows[3].replies, 0);
  EXPECT_EQ(rows[3].total, 2500u);
  EXPECT_EQ(sel.CellText(0, 0).toStdString(), "1");
  EXPECT_EQ(sel.CellText(0, 1).toStdString(), "fast(127.0.0.1)");
  EXPECT_EQ(sel.CellText(0, 2).toStdString(), "快(" + std::to_string(rows[0].total) + ")");
  EXPECT_EQ(sel.CellText(0, 3).toStdString(), "空闲");
  EXPECT_EQ(sel.CellText(3, 2).toStdString(), "未知");
  EXPECT_EQ(sel.CellText(3, 3).toStdString(), "未知");

  // "测试" measures again from zero.
  sel.OnTest();
  EXPECT_TRUE(sel.Measuring());
  for (const ServerProbe& r : sel.Rows()) EXPECT_EQ(r.replies, 0);
  EXPECT_EQ(sel.CellText(0, 2).toStdString(), "正在连接...");
  ASSERT_TRUE(zvtest::WaitFor([&] { return !sel.Measuring(); }));
  EXPECT_EQ(winners.size(), 2u);
  EXPECT_EQ(sel.Rows()[0].server.name, "fast");
}

TEST_F(SelectionTest, LoginDialogTakesTheFastestOnItsOwn) {
  WriteConfig("server=http://127.0.0.1:1/x bakserver=http://127.0.0.1:1/y");
  CMainFrame frame;
  ASSERT_TRUE(frame.Create());
  CLoginDlg* dlg = frame.LoginDlg();
  dlg->SetServers(Entries());
  EXPECT_EQ(dlg->m_serverBox->currentText().toStdString(), "slow");
  ASSERT_TRUE(zvtest::WaitFor([&] { return dlg->ServerSelection() && dlg->ServerSelection()->Opened(); }));
  EXPECT_FALSE(dlg->ServerSelection()->isVisible());
  ASSERT_TRUE(zvtest::WaitFor([&] { return !dlg->ServerSelection()->Measuring(); }));
  EXPECT_EQ(dlg->m_serverBox->currentText().toStdString(), "fast");

  // Opened by the user it is shown, and a login under way keeps the user's choice.
  dlg->m_serverBox->setCurrentIndex(0);
  dlg->OnSelectServer();
  EXPECT_TRUE(dlg->ServerSelection()->isVisible());
  dlg->m_user->clear();
  dlg->OnLogin();  // refused for the empty user name, but the dialog is busy now
  ASSERT_TRUE(zvtest::WaitFor([&] { return !dlg->ServerSelection()->Measuring(); }));
  EXPECT_EQ(dlg->m_serverBox->currentText().toStdString(), "slow");
  EXPECT_TRUE(dlg->ServerSelection()->isVisible());
}

TEST_F(FrameTest, ProxySettingsKeptInTheConnectionRecord) {
  {
    CNetSetDlg dlg;
    EXPECT_FALSE(dlg.m_useCheck->isChecked());
    EXPECT_EQ(dlg.m_portEdit->text(), "80");
    EXPECT_FALSE(dlg.m_hostEdit->isEnabled());
    dlg.m_useCheck->click();
    EXPECT_TRUE(dlg.m_hostEdit->isEnabled());
    EXPECT_FALSE(dlg.m_userEdit->isEnabled());
    dlg.m_authCheck->click();
    EXPECT_TRUE(dlg.m_userEdit->isEnabled());
    dlg.m_hostEdit->setText("proxy.local");
    dlg.m_types[3]->setChecked(true);
    dlg.m_userEdit->setText("u");
    dlg.m_portEdit->setText("70000");
    EXPECT_FALSE(dlg.OnOK());  // out of range: told, the dialog stays
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(root.file("cfg/conCfg.dat")));
    dlg.m_portEdit->setText("3128");
    EXPECT_TRUE(dlg.OnOK());
  }
  ProxyConfig p{};
  ASSERT_EQ(CProxyConfig().Load(p), 1);
  EXPECT_EQ(p.useProxy, 1);
  EXPECT_STREQ(p.host, "proxy.local");
  EXPECT_EQ(p.port, 3128);
  EXPECT_EQ(p.type, 4);
  EXPECT_EQ(p.auth, 1);
  EXPECT_STREQ(p.user, "u");
  // Switched off, the fields stay for the next time.
  CNetSetDlg again;
  EXPECT_TRUE(again.m_useCheck->isChecked());
  EXPECT_EQ(again.m_hostEdit->text(), "proxy.local");
  EXPECT_TRUE(again.m_types[3]->isChecked());
  again.m_useCheck->click();
  EXPECT_TRUE(again.OnOK());
  ASSERT_EQ(CProxyConfig().Load(p), 1);
  EXPECT_EQ(p.useProxy, 0);
  EXPECT_EQ(p.port, 3128);
}

}  // namespace
