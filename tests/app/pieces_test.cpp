// The Qt-free parts of the shell: configuration rows, skin settings, news slots, helpers.
#include <gtest/gtest.h>

#include "app/frameconfig.h"
#include "app/logindlg.h"
#include "app/messages.h"
#include "app/newslist.h"
#include "app/netsetdlg.h"
#include "app/plimoapp.h"
#include "app/selserver.h"
#include "app/skin.h"
#include "platform/gbk.h"
#include "platform/profile.h"
#include "support/tempdir.h"

namespace {

TEST(FrameConfig, SubBarRowFields) {
  struct Case {
    const char* row;
    int count;
    const char* third;
  } cases[] = {
      {"行情;101;7;a.bmp;1;", 5, "7"},
      {"行情;101;;a.bmp;1;", 2, ""},  // an empty field ends the row
      {"行情;101;7", 2, ""},          // no ";" after the third field
      {"a;b;c;d;e;f;g;", 5, "c"},
  };
  for (const Case& c : cases) {
    SubBarRow r = ParseSubBarRow(c.row);
    EXPECT_EQ(r.count, c.count) << c.row;
    EXPECT_EQ(r.fields[2], c.third) << c.row;
  }
}

TEST(FrameConfig, KeysWithoutToolbarAndSubBarsWritten) {
  zvtest::TempRoot root;
  zv::MakeDirs(root.file("plugin"));
  ClientConfig cc;
  cc.edition = 7;
  cc.keys = {{"tname", "T"}, {"navi", "2"}, {"right", "vip"}, {"simname ", "x"}, {"toolbartype", "2"}};
  FrameConfig f = ApplyClientConfig(cc, 0);
  EXPECT_EQ(f.title, "T");
  EXPECT_EQ(f.navigation, 0);  // "2" keeps what was there
  EXPECT_EQ(f.simName, "");    // a blank before "=" is another key
  EXPECT_EQ(f.clientTag, "vip|PC|7");
  EXPECT_TRUE(f.subBars[0].empty() && f.subBars[1].empty());

  cc.sectionLines = {"<toolbar>", "A;1;11;a.bmp;1;", "SEP;-1;12;s.bmp;0;", "<menu>", "M;5;", "<toolbar2>",
                     "B;2;21;b.bmp;1;"};
  f = ApplyClientConfig(cc);
  ASSERT_EQ(f.subBarIds[0], (std::vector<int32_t>{1, -1}));
  ASSERT_EQ(f.subBarIds[1], (std::vector<int32_t>{2}));
  const std::string ini = zv::StorePath("plugin\\Skin.ini");
  ASSERT_TRUE(WriteSubBarSections(f, ini));
  zv::ProfileFile p(ini);
  EXPECT_EQ(p.GetString("SubBar_1", "BtTitle"), "A,SEP");
  EXPECT_EQ(p.GetString("SubBar_1", "BtWidth"), "1,0");
  EXPECT_EQ(p.GetString("SubBar_1", "BtId"), "11,12");
  EXPECT_EQ(p.GetString("SubBar_2", "BtFile"), "b.bmp");
  f.toolbarType = 0;  // ids and half heights only for style 2
  ASSERT_TRUE(WriteSubBarSections(f, ini));
  EXPECT_EQ(zv::ProfileFile(ini).GetString("SubBar_1", "BtId"), "");
}

TEST(Skin, WithoutLibraryEveryWrapperIsHarmless) {
  zvtest::TempRoot root;
  zv::MakeDirs(root.file("plugin"));
  SkinInstall();
  EXPECT_EQ(g_hSkinLibrary, nullptr);
  EXPECT_EQ(SkinShowMenuBar(nullptr), 0);
  EXPECT_EQ(SkinShowLeftDefaultBar(2, 1), 0);
  SkinShowSubBar(1, 1);
  SkinUninstall();
}

TEST(Skin, BarsReadFromSettings) {
  zvtest::TempRoot root;
  zv::MakeDirs(root.file("plugin"));
  zv::ProfileFile p(SkinIniPath());
  p.WriteString("SubBar_1", "BtCount", "5");
  p.WriteString("SubBar_1", "BtTitle", "a, ,c,d,e");
  p.WriteString("SubBar_1", "BtFile", "1,2,3,4,5");
  p.WriteString("SubBar_1", "BtWidth", "1,1,1,1,1");
  p.WriteString("SubBar_1", "BtId", "7,8,9");
  p.WriteString("SubBar_1", "BtHalfHeight", "0,0,0,0,0");
  p.WriteString("NavigationBar", "BtCount", "3");
  p.WriteString("NavigationBar", "BtTitle", zv::Utf8ToGbk("行情,个股全景,资讯"));
  p.WriteString("NavigationBar", "BtId", "1,2,3");
  p.WriteString("NavigationBar", "BtEnable", "1,1,1");
  ASSERT_TRUE(p.Save());
  SkinBar sub = ReadSkinSubBar(1, true);
  EXPECT_EQ(sub.count, 3);
  EXPECT_EQ(sub.titles[1], u"");
  EXPECT_EQ(ReadSkinSubBar(1, false).count, 0);
  SkinBar nav = ReadSkinNavigationBar(true);
  EXPECT_EQ(nav.count, 2);
  EXPECT_EQ(nav.titles, (std::vector<std::u16string>{u"行情", u"资讯"}));
  EXPECT_EQ(nav.ids[1], 2);
}

TEST(Skin, ColoursAndThemes) {
  zvtest::TempRoot root;
  zv::MakeDirs(root.file("plugin"));
  SkinSaveColors(nullptr, nullptr, -1, -1, -1, -1);
  EXPECT_EQ(g_nSkinBkColor, 10u);
  EXPECT_FALSE(zv::FileExists(SkinIniPath()));  // nothing written
  SkinSaveColors(nullptr, nullptr, 0x123456, -1, -1, -1);
  EXPECT_EQ(zv::GetPrivateProfileString("Skin", "bkColor", "", SkinIniPath()), "0x123456");
  zv::WritePrivateProfileString("Theme_4", "bgColor", "99", SkinIniPath());
  SkinSetBkImg(1006);
  EXPECT_EQ(zv::GetPrivateProfileString("Skin", "theme", "", SkinIniPath()), "Theme_4");
  EXPECT_EQ(g_nSkinBkColor, 99u);
}

TEST(News, SlotsDuplicatesAndTurns) {
  CNewsList news;
  for (const char* t : {"a", "b", "a", "c", "d", "e", "f", "g"}) news.Add({t, "", ""});
  ASSERT_EQ(news.Items().size(), 5u);
  EXPECT_EQ(news.Items()[0].title, "f");  // the sixth title took slot 0, the seventh slot 1
  EXPECT_EQ(news.Items()[1].title, "g");
  ASSERT_TRUE(news.AddXml("<news><item><title>h</title><content>x</content><date>d</date></item></news>"));
  EXPECT_EQ(news.Items()[2].title, "h");  // the turn carries over
  EXPECT_EQ(news.Items()[2].content, "    x");
  EXPECT_FALSE(news.AddXml("not xml"));
}

TEST(Helpers, FormatFloat) {
  const std::pair<double, const char*> cases[] = {{0, "0"}, {-1.25, "-1.25"}, {100, "100"}, {2.5, "2.5"}, {3.0004, "3"}};
  for (auto [v, text] : cases) EXPECT_EQ(FormatFloat(v), text) << v;
}

TEST(Helpers, TextBufferGrowsByASteps) {
  CTextBuffer b;
  b.Append(std::string(4095, 'x'));
  EXPECT_EQ(b.Capacity(), 4096u);
  b.Append("y");  // ends exactly at the capacity
  EXPECT_EQ(b.Capacity(), 8192u);
  EXPECT_EQ(b.GetLength(), 4096u);
  EXPECT_EQ(b.Text()[4095], 'y');
  EXPECT_EQ(b.Text()[4096], '\0');
}

TEST(Login, InputChecks) {
  ServerEntry six{"s", "1.2.3.", 7709}, seven{"s", "1.2.3.4", 7709};
  struct Case {
    std::string user, password;
    const ServerEntry* server;
    const char* message;
  } cases[] = {
      {"", "p", &seven, "用户名和密码不能为空。"},
      {"u", "p", nullptr, "请正确选择服务器！"},
      {"u", "p", &six, "登录信息有误！"},
      {"u", "p", &seven, ""},
      {"u", std::string(49, 'p'), &seven, ""},
      {"u", std::string(50, 'p'), &seven, "登录信息有误！"},
      {std::string(20, 'u'), "p", &seven, "登录信息有误！"},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckLoginInput(c.user, c.password, c.server), c.message) << c.user << "/" << c.password.size();
}

TEST(Messages, ChartPeriodKeys) {
  const int expected[10] = {9, 0, 5, 35, 1, 2, 3, 4, 6, 7};  // key 0 keeps the current 9
  for (int key = 0; key < 10; ++key) EXPECT_EQ(ChartPeriodFromKey(key, 9), expected[key]) << key;
}

TEST(ServerSelection, RankingAddsPenaltiesAndKeepsTies) {
  auto row = [](const char* name, uint32_t total, int replies) { return ServerProbe{{name, "127.0.0.1", 1}, 0, total, replies}; };
  // Five answers in 400 ms beat four in 100 ms (100 + 500); equal totals keep their order;
  // no answer at all is 2500 and last.
  std::vector<ServerProbe> rows = {row("none", 0, 0), row("four", 100, 4), row("tieA", 450, 5),
                                   row("five", 400, 5), row("tieB", 450, 5)};
  SortServers(rows);
  const char* order[] = {"five", "tieA", "tieB", "four", "none"};
  const uint32_t totals[] = {400, 450, 450, 600, 2500};
  ASSERT_EQ(rows.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rows[i].server.name, order[i]) << i;
    EXPECT_EQ(rows[i].total, totals[i]) << i;
  }
  std::vector<ServerProbe> none;
  SortServers(none);
  EXPECT_TRUE(none.empty());
}

TEST(ServerSelection, SpeedLabels) {
  struct Case {
    uint32_t total;
    bool ranked;
    const char* speed;
    const char* load;
  } cases[] = {
      {0, true, "快(0)", "空闲"},       {499, true, "快(499)", "空闲"},   {500, true, "一般(500)", "空闲"},
      {999, false, "一般(999)", "空闲"}, {1000, true, "慢(1000)", "空闲"}, {1999, true, "慢(1999)", "空闲"},
      {2000, true, "未知", "未知"},       {2500, false, "未知", "空闲"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSpeed(c.total, c.ranked), c.speed) << c.total;
    EXPECT_STREQ(SpeedLabel(c.total, c.ranked).load, c.load) << c.total;
  }
}

TEST(NetSettings, PortRange) {
  EXPECT_EQ(ParseProxyPort("1"), 1u);
  EXPECT_EQ(ParseProxyPort("65535"), 65535u);
  for (const char* bad : {"", "0", "65536", "99999", "8o", "-1", "123456"}) EXPECT_EQ(ParseProxyPort(bad), 0u) << bad;
}

}  // namespace
