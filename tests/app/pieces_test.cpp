// The Qt-free parts of the shell: configuration rows, skin settings, news slots, helpers.
#include <gtest/gtest.h>

#include <cstring>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>

#include "app/aboutinfo.h"
#include "app/alertsound.h"
#include "app/framecommands.h"
#include "app/frameconfig.h"
#include "app/keywizard.h"
#include "app/logindlg.h"
#include "app/mainstatusbar.h"
#include "app/messages.h"
#include "app/newslist.h"
#include "app/netsetdlg.h"
#include "app/pickedstocks.h"
#include "app/plimoapp.h"
#include "app/qtservices.h"
#include "app_support.h"
#include "app/selserver.h"
#include "app/skin.h"
#include "platform/gbk.h"
#include "platform/profile.h"
#include "support/tempdir.h"

namespace {

// ParseSubBarRow splits a row on ";" and counts only fields that are closed by a ";" and not
// empty, stopping at the first empty one and never counting past five. "a;b;c;d;e;f;g;" has seven
// closed fields but counts 5. fields[2] is the third field, which stays "" whenever fewer than
// three are counted.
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
    // fields[2] is checked for every case, including rows cut short, so uncounted slots must read
    // as empty strings.
    EXPECT_EQ(r.fields[2], c.third) << c.row;
  }
}

TEST(FrameConfig, KeysWithoutToolbarAndSubBarsWritten) {
  zvtest::TempRoot root;
  zv::MakeDirs(root.file("plugin"));
  ClientConfig cc;
  cc.edition = 7;
  // Each key is an exact match. "navi" set to "2" is read as "keep the current value", and
  // "toolbartype" is carried into toolbarType for the section writer further down.
  cc.keys = {{"tname", "T"}, {"navi", "2"}, {"right", "vip"}, {"simname ", "x"}, {"toolbartype", "2"}};
  FrameConfig f = ApplyClientConfig(cc, 0);
  EXPECT_EQ(f.title, "T");
  EXPECT_EQ(f.navigation, 0);  // "2" keeps what was there
  EXPECT_EQ(f.simName, "");    // a blank before "=" is another key
  // The client tag joins the "right" value, the fixed "PC" and the edition number with "|": "vip",
  // "PC" and 7 give "vip|PC|7".
  EXPECT_EQ(f.clientTag, "vip|PC|7");
  EXPECT_TRUE(f.subBars[0].empty() && f.subBars[1].empty());

  // Rows under "<toolbar>" go to sub bar 0 and rows under "<toolbar2>" to sub bar 1. The "<menu>"
  // row falls into neither. Each id is taken from the row's second field, so "A;1;…" and
  // "SEP;-1;…" give {1, -1}.
  cc.sectionLines = {"<toolbar>", "A;1;11;a.bmp;1;", "SEP;-1;12;s.bmp;0;", "<menu>", "M;5;", "<toolbar2>",
                     "B;2;21;b.bmp;1;"};
  f = ApplyClientConfig(cc);
  ASSERT_EQ(f.subBarIds[0], (std::vector<int32_t>{1, -1}));
  ASSERT_EQ(f.subBarIds[1], (std::vector<int32_t>{2}));
  // The plugin folder was made at the start so the ini file under the temporary root has somewhere
  // to go.
  const std::string ini = zv::StorePath("plugin\\Skin.ini");
  ASSERT_TRUE(WriteSubBarSections(f, ini));
  zv::ProfileFile p(ini);
  // Each key holds one field from every row of the bar, joined with commas in row order. Titles
  // come from field one, widths from field five and ids from field three, so the two rows give
  // "A,SEP", "1,0" and "11,12".
  EXPECT_EQ(p.GetString("SubBar_1", "BtTitle"), "A,SEP");
  EXPECT_EQ(p.GetString("SubBar_1", "BtWidth"), "1,0");
  EXPECT_EQ(p.GetString("SubBar_1", "BtId"), "11,12");
  EXPECT_EQ(p.GetString("SubBar_2", "BtFile"), "b.bmp");
  f.toolbarType = 0;  // ids and half heights only for style 2
  ASSERT_TRUE(WriteSubBarSections(f, ini));
  // Rewriting the same file with style 0 leaves BtId empty, so each write replaces the earlier
  // value instead of keeping it.
  EXPECT_EQ(zv::ProfileFile(ini).GetString("SubBar_1", "BtId"), "");
}

// No skin library is present in the temporary root, so SkinInstall leaves SkinLibraryLoaded false.
// Each wrapper then returns 0 or does nothing, even when handed a null window, and SkinUninstall
// still has to run without a loaded library.
TEST(Skin, WithoutLibraryEveryWrapperIsHarmless) {
  zvtest::TempRoot root;
  zv::MakeDirs(root.file("plugin"));
  SkinInstall();
  EXPECT_FALSE(SkinLibraryLoaded());
  EXPECT_EQ(SkinShowMenuBar(nullptr), 0);
  EXPECT_EQ(SkinShowLeftDefaultBar(2, 1), 0);
  SkinShowSubBar(1, 1);
  SkinUninstall();
}

TEST(Skin, BarsReadFromSettings) {
  zvtest::TempRoot root;
  zv::MakeDirs(root.file("plugin"));
  // SkinIniPath resolves into the plugin folder made just above. The file is filled by hand here
  // so the readers see settings they did not write themselves.
  zv::ProfileFile p(SkinIniPath());
  p.WriteString("SubBar_1", "BtCount", "5");
  p.WriteString("SubBar_1", "BtTitle", "a, ,c,d,e");
  p.WriteString("SubBar_1", "BtFile", "1,2,3,4,5");
  p.WriteString("SubBar_1", "BtWidth", "1,1,1,1,1");
  p.WriteString("SubBar_1", "BtId", "7,8,9");
  p.WriteString("SubBar_1", "BtHalfHeight", "0,0,0,0,0");
  p.WriteString("NavigationBar", "BtCount", "3");
  // Titles are stored in GBK, as the readers expect, and come back as UTF-16 strings.
  p.WriteString("NavigationBar", "BtTitle", zv::Utf8ToGbk("行情,个股全景,资讯"));
  p.WriteString("NavigationBar", "BtId", "1,2,3");
  p.WriteString("NavigationBar", "BtEnable", "1,1,1");
  ASSERT_TRUE(p.Save());
  SkinBar sub = ReadSkinSubBar(1, true);
  // BtCount says 5 but BtId lists only three values, and the bar reads three buttons, so the count
  // is bounded by the id list.
  EXPECT_EQ(sub.count, 3);
  // The blank second title " " reads back as an empty string.
  EXPECT_EQ(sub.titles[1], u"");
  // The second argument decides whether the bar is read at all; with false the count is 0 whatever
  // the file holds.
  EXPECT_EQ(ReadSkinSubBar(1, false).count, 0);
  SkinBar nav = ReadSkinNavigationBar(true);
  // The navigation bar keeps two of its three entries when read with true, and its titles leave
  // out "个股全景".
  EXPECT_EQ(nav.count, 2);
  EXPECT_EQ(nav.titles, (std::vector<std::u16string>{u"行情", u"资讯"}));
  EXPECT_EQ(nav.ids[1], 2);
}

TEST(Skin, ColoursAndThemes) {
  zvtest::TempRoot root;
  zv::MakeDirs(root.file("plugin"));
  SkinColors colours;
  // Passing -1 for every colour changes nothing and writes no file; colours.bk keeps the default
  // of 10.
  SkinSaveColors(nullptr, nullptr, -1, -1, -1, -1, colours);
  EXPECT_EQ(colours.bk, 10u);
  EXPECT_FALSE(zv::FileExists(SkinIniPath()));  // nothing written
  SkinSaveColors(nullptr, nullptr, 0x123456, -1, -1, -1, colours);
  // A colour is stored as hexadecimal text with a "0x" prefix, so 0x123456 reads back as
  // "0x123456".
  EXPECT_EQ(zv::GetPrivateProfileString("Skin", "bkColor", "", SkinIniPath()), "0x123456");
  zv::WritePrivateProfileString("Theme_4", "bgColor", "99", SkinIniPath());
  // Selecting 1006 records "Theme_4" as the current theme and loads that theme's bgColor, 99, into
  // colours.bk.
  SkinSetBkImg(1006, colours);
  EXPECT_EQ(zv::GetPrivateProfileString("Skin", "theme", "", SkinIniPath()), "Theme_4");
  EXPECT_EQ(colours.bk, 99u);
}

TEST(News, SlotsDuplicatesAndTurns) {
  CNewsList news;
  // The list holds five slots and skips a title it already holds. "a", "b", "c", "d" and "e" fill
  // slots 0 to 4, and the second "a" is dropped. "f" then overwrites slot 0 and "g" slot 1, a ring
  // that keeps turning.
  for (const char* t : {"a", "b", "a", "c", "d", "e", "f", "g"}) news.Add({t, "", ""});
  ASSERT_EQ(news.Items().size(), 5u);
  EXPECT_EQ(news.Items()[0].title, "f");  // the sixth title took slot 0, the seventh slot 1
  EXPECT_EQ(news.Items()[1].title, "g");
  ASSERT_TRUE(news.AddXml("<news><item><title>h</title><content>x</content><date>d</date></item></news>"));
  EXPECT_EQ(news.Items()[2].title, "h");  // the turn carries over
  // XML content is stored with four leading spaces; text that is not XML makes AddXml return
  // false.
  EXPECT_EQ(news.Items()[2].content, "    x");
  EXPECT_FALSE(news.AddXml("not xml"));
}

TEST(Helpers, FormatFloat) {
  // Trailing zeros and a bare decimal point are dropped: 100 gives "100", not "100.0". The
  // fraction of 3.0004 is too small to show, so it prints as "3".
  const std::pair<double, const char*> cases[] = {{0, "0"}, {-1.25, "-1.25"}, {100, "100"}, {2.5, "2.5"}, {3.0004, "3"}};
  for (auto [v, text] : cases) EXPECT_EQ(FormatFloat(v), text) << v;
}

TEST(Helpers, TextBufferGrowsByASteps) {
  CTextBuffer b;
  // 4095 characters plus the terminator fill exactly one 4096-byte block.
  b.Append(std::string(4095, 'x'));
  EXPECT_EQ(b.Capacity(), 4096u);
  b.Append("y");  // ends exactly at the capacity
  // The extra character needs 4097 bytes, so the buffer grows to 8192, and the text stays
  // NUL-terminated right after its 4096 characters.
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
  // An empty message means the input is accepted. A password may be 49 characters but not 50, and
  // a 20-character user name is refused. The checks run in order: empty fields first, then a
  // missing server, then the other limits.
  for (const Case& c : cases) EXPECT_EQ(CheckLoginInput(c.user, c.password, c.server), c.message) << c.user << "/" << c.password.size();
}

TEST(Messages, ChartPeriodKeys) {
  // Keys 1 to 9 each pick a fixed period, and key 0 returns whatever period is passed in, here 9.
  const int expected[10] = {9, 0, 5, 35, 1, 2, 3, 4, 6, 7};  // key 0 keeps the current 9
  for (int key = 0; key < 10; ++key) EXPECT_EQ(ChartPeriodFromKey(key, 9), expected[key]) << key;
}

TEST(ServerSelection, RankingAddsPenaltiesAndKeepsTies) {
  // Each probe starts with a server, a 0, the summed reply time in milliseconds and the number of
  // replies out of five.
  auto row = [](const char* name, uint32_t total, int replies) { return ServerProbe{{name, "127.0.0.1", 1}, 0, total, replies}; };
  // Five answers in 400 ms beat four in 100 ms (100 + 500); equal totals keep their order;
  // no answer at all is 2500 and last.
  std::vector<ServerProbe> rows = {row("none", 0, 0), row("four", 100, 4), row("tieA", 450, 5),
                                   row("five", 400, 5), row("tieB", 450, 5)};
  // SortServers adds 500 ms to the total for each of the five replies missing, then sorts by the
  // new total while keeping equal totals in their old order. Four replies in 100 ms become 600,
  // and no reply at all becomes 0 + 5 × 500 = 2500.
  SortServers(rows);
  const char* order[] = {"five", "tieA", "tieB", "four", "none"};
  const uint32_t totals[] = {400, 450, 450, 600, 2500};
  ASSERT_EQ(rows.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rows[i].server.name, order[i]) << i;
    EXPECT_EQ(rows[i].total, totals[i]) << i;
  }
  std::vector<ServerProbe> none;
  // An empty list is left empty.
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
  // The speed word depends only on the total: below 500 it is 快, below 1000 一般, below 2000 慢, and
  // from 2000 it is 未知. The number is shown beside the word except for 未知. The load reads 未知 only
  // for the ranked row at 2000; every other row here reads 空闲.
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSpeed(c.total, c.ranked), c.speed) << c.total;
    EXPECT_STREQ(SpeedLabel(c.total, c.ranked).load, c.load) << c.total;
  }
}

TEST(NetSettings, PortRange) {
  EXPECT_EQ(ParseProxyPort("1"), 1u);
  EXPECT_EQ(ParseProxyPort("65535"), 65535u);
  // Only 1 to 65535 are accepted. Empty text, zero, values too large, letters, a sign or too many
  // digits all return 0, which therefore also means failure.
  for (const char* bad : {"", "0", "65536", "99999", "8o", "-1", "123456"}) EXPECT_EQ(ParseProxyPort(bad), 0u) << bad;
}

// A small index: codes and short commands; pinyin and indicators. Stock "000002" has left
// the stock table.
class WizardIndex : public ::testing::Test {
 protected:
  // The fixture owns every item through items, and digits and letters hold raw pointers that stay
  // valid until the fixture ends. Each copy stops one byte short of the array, so a long key or
  // name cannot overwrite the last byte.
  void Add(std::vector<KeyWizardItem*>& list, const char* key, const char* name, int entryKind, int kind = 0) {
    items.push_back(std::make_unique<KeyWizardItem>());
    KeyWizardItem* it = items.back().get();
    std::strncpy(it->key, key, sizeof it->key - 1);
    std::strncpy(it->name, name, sizeof it->name - 1);
    it->entryKind = static_cast<uint8_t>(entryKind);
    it->stockKind = static_cast<uint8_t>(kind);
    list.push_back(it);
  }
  // Both lists are kept in ascending key order, which the prefix search depends on. The test that
  // adds keys later sorts them again before searching. The entry kinds are 0 for codes, 1 for
  // short commands, 2 for pinyin and 3 for indicators.
  void SetUp() override {
    Add(digits, "000002", "000002", 0, 4);
    Add(digits, "000600", "000600", 0, 4);
    Add(digits, "03", zv::Utf8ToGbk("上证领先").c_str(), 1);
    Add(digits, "600000", "600000", 0, 1);
    Add(digits, "600036", "600036", 0, 1);
    Add(digits, "61", zv::Utf8ToGbk("沪A涨幅").c_str(), 1);
    Add(digits, "700006", "700006", 0, 1);
    Add(digits, "991", zv::Utf8ToGbk("多日线").c_str(), 1);
    Add(letters, "GSYH", "601398", 2, 1);
    Add(letters, "MACD", zv::Utf8ToGbk("MACD线").c_str(), 3);
    Add(letters, "PFYH", "600000", 2, 1);
    Add(letters, "QSX", zv::Utf8ToGbk("趋势线").c_str(), 3);
  }
  // The name callback says whether a code is still in the stock table. "000002" is reported
  // missing, so it is never listed. It may be called with a null name just to check whether the
  // code exists.
  CKeyWizardSearch::StockName Names() {
    return [](const std::string& code, int, std::string* name) {
      if (code == "000002") return false;
      if (name) *name = code == "600000" ? zv::Utf8ToGbk("浦发银行") : "N" + code;
      return true;
    };
  }
  std::vector<std::string> Keys(const CKeyWizardSearch& s) {
    std::vector<std::string> out;
    // Matches hold indexes into Searched, the list chosen for the current text, not pointers to
    // items.
    for (int i : s.Matches()) out.push_back(s.Searched()[i]->key);
    return out;
  }
  std::vector<std::unique_ptr<KeyWizardItem>> items;
  std::vector<KeyWizardItem*> digits, letters;
};

// Keys that begin with the text come first in list order, then keys that hold it further in. With
// "6", the keys 600000, 600036 and 61 begin with it, while 000600 and 700006 only hold it.
TEST_F(WizardIndex, PrefixRangeFirstThenKeysHoldingTheText) {
  CKeyWizardSearch s(digits, letters, Names());
  struct Case {
    const char* text;
    std::vector<std::string> keys;
  } cases[] = {
      // "000002" is gone from the stock table: never listed.
      {"6", {"600000", "600036", "61", "000600", "700006"}},
      {"60", {"600000", "600036", "000600"}},
      {"600", {"600000", "600036", "000600"}},
      {"6000", {"600000", "600036"}},
      {"600000", {"600000"}},
      {"60", {"600000", "600036", "000600"}},  // shortened: the ranges beyond are dropped
      {"60003", {"600036"}},
      {"6003", {}},
      {"0", {"000600", "03", "600000", "600036", "700006"}},
      {"9", {"991"}},
      {"99", {"991"}},
      {"5", {}},
      {"06", {"000600", "700006"}},  // no key begins so: only those holding it elsewhere
  };
  for (const Case& c : cases) {
    // The same search object is reused for each text in turn, so every case also checks that its
    // matches do not depend on the text before.
    ASSERT_TRUE(s.SetText(c.text));
    EXPECT_EQ(Keys(s), c.keys) << c.text;
    EXPECT_FALSE(s.LettersMode()) << c.text;
  }
  // An empty text returns false, and no choice is left to take afterwards.
  EXPECT_FALSE(s.SetText(""));  // the window closes without a choice
  EXPECT_FALSE(s.Take().chosen);
}

TEST_F(WizardIndex, LettersFollowTheFirstCharacterOnly) {
  CKeyWizardSearch s(digits, letters, Names());
  ASSERT_TRUE(s.SetText("Y"));
  EXPECT_TRUE(s.LettersMode());
  // The first character alone picks the list: a letter searches the pinyin and indicator keys. No
  // key begins with "Y", so the matches are the keys that hold it, GSYH and PFYH.
  EXPECT_EQ(Keys(s), (std::vector<std::string>{"GSYH", "PFYH"}));  // no key begins with Y
  ASSERT_TRUE(s.SetText("PF"));
  EXPECT_EQ(Keys(s), (std::vector<std::string>{"PFYH"}));
  // A row shows the key padded to seven columns and then the name. "PFYH" gets three spaces, and a
  // pinyin row shows the stock name looked up for its item name "600000".
  EXPECT_EQ(zv::GbkToUtf8(s.RowText(0)), "PFYH   浦发银行");
  ASSERT_TRUE(s.SetText("6A"));  // a digit first keeps the digits list
  EXPECT_FALSE(s.LettersMode());
  EXPECT_TRUE(s.Matches().empty());
  // With no matches nothing is selected (row -1), and Take reports no choice.
  EXPECT_EQ(s.SelectedRow(), -1);
  EXPECT_FALSE(s.Take().chosen);
}

TEST_F(WizardIndex, WhatAChoiceHandsBack) {
  CKeyWizardSearch s(digits, letters, Names());
  struct Case {
    const char* text;
    int row;
    const char* result;  // UTF-8
    bool isStock;
    int kind;
  } cases[] = {
      {"PF", 0, "600000", true, 1},   // pinyin: the code
      {"6000", 0, "600000", true, 1}, // code
      {"6", 2, "61", false, 0},       // short command
      {"MA", 0, "MACD", false, 0},    // Latin indicator: its key, not "MACD线"
      {"QS", 0, "趋势线", false, 0},  // Chinese indicator: its name, not the initials
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(s.SetText(c.text));
    s.SelectRow(c.row);
    const WizardChoice w = s.Take();
    EXPECT_TRUE(w.chosen) << c.text;
    EXPECT_EQ(zv::GbkToUtf8(w.text), c.result) << c.text;
    EXPECT_EQ(w.isStock, c.isStock) << c.text;
    EXPECT_EQ(w.stockKind, c.kind) << c.text;
  }
  ASSERT_TRUE(s.SetText("6"));
  EXPECT_EQ(zv::GbkToUtf8(s.RowText(0)), "600000 浦发银行");
  EXPECT_EQ(zv::GbkToUtf8(s.RowText(2)), "61     沪A涨幅");
}

TEST_F(WizardIndex, EightRowsScrollOverTheMatches) {
  // Twelve extra keys are added: "810000" to "810009", then "810000x" and "810001x". All of them
  // begin with "81".
  for (int i = 0; i < 12; ++i) Add(digits, ("81000" + std::to_string(i % 10) + (i >= 10 ? "x" : "")).c_str(), "c", 0, 1);
  std::sort(digits.begin(), digits.end(), [](auto* a, auto* b) { return std::strcmp(a->key, b->key) < 0; });
  CKeyWizardSearch s(digits, letters, Names());
  ASSERT_TRUE(s.SetText("81"));
  ASSERT_EQ(s.Matches().size(), 12u);
  // At most eight rows are shown at once, although twelve keys match.
  EXPECT_EQ(s.RowCount(), 8);
  for (int i = 0; i < 5; ++i) s.MoveDown();
  EXPECT_EQ(s.SelectedRow(), 5);
  EXPECT_EQ(s.FirstShown(), 0);
  for (int i = 0; i < 4; ++i) s.MoveDown();  // the window follows, the selection stays on row 5
  EXPECT_EQ(s.FirstShown(), 4);
  EXPECT_EQ(s.SelectedRow(), 5);
  // The view ends at match 11 when FirstShown is 4 and the selection is on row 7 (4 + 7). Further
  // moves down change nothing.
  for (int i = 0; i < 5; ++i) s.MoveDown();  // no more below: the selection walks to the last row
  EXPECT_EQ(s.FirstShown(), 4);
  EXPECT_EQ(s.SelectedRow(), 7);
  EXPECT_EQ(std::string(s.RowItem(s.SelectedRow())->key), s.Searched()[s.Matches()[11]]->key);
  for (int i = 0; i < 7; ++i) s.MoveUp();
  EXPECT_EQ(s.SelectedRow(), 0);
  s.MoveUp();
  // Going up, the selection first walks to row 0, and only the next MoveUp scrolls the view, from
  // 4 to 3.
  EXPECT_EQ(s.FirstShown(), 3);
}

TEST(PickedStocks, RequestTextAndEntries) {
  auto item = [](const char* code, int kind) {
    StockListItem it{};
    std::strncpy(it.code, code, sizeof it.code - 1);
    it.kind = kind;
    return it;
  };
  // Kind 15 has no market: it keeps the previous prefix.
  const std::vector<StockListItem> list = {item("600000", 1), item("000001", 4), item("300001", 15), item("8K0001", 12)};
  // Each entry is 10 characters: a two-letter prefix, the code, and space padding. Kind 1 gets SH,
  // and kinds 4 and 12 get SZ. Kind 15 repeats the prefix before it, and as the first entry it
  // gets none.
  EXPECT_EQ(PickedStocksText(list), "SH600000  SZ000001  SZ300001  SZ8K0001  ");
  EXPECT_EQ(PickedStocksText({item("159001", 15)}), "159001  ");
  // PickedStocksEntries cuts the text back into one entry per 10 characters.
  const auto entries = PickedStocksEntries(PickedStocksText(list));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(std::string(entries[1].text, 10), "SZ000001  ");
  // The zero-filled form pads each 10-byte entry with NUL bytes instead of spaces, whatever the
  // code's length.
  const auto zero = PickedStocksZeroFilled({item("600000", 1), item("0001", 4)});
  ASSERT_EQ(zero.size(), 2u);
  EXPECT_EQ(std::string(zero[0].text, 10), std::string("SH600000\0\0", 10));
  EXPECT_EQ(std::string(zero[1].text, 10), std::string("SZ0001\0\0\0\0", 10));
}

TEST(AlertSound, ChimeIsAPlayableWave) {
  const std::string wav = MakeAlertWav();
  ASSERT_GT(wav.size(), 44u);
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, wav.data() + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v;
    std::memcpy(&v, wav.data() + at, 2);
    return v;
  };
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The checks follow the fixed 44-byte RIFF/WAVE header layout. The RIFF size excludes its first
  // 8 bytes, and the data size excludes the whole 44-byte header.
  EXPECT_EQ(u32(4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1);  // PCM
  EXPECT_EQ(u16(22), 1);  // mono
  // The byte rate at offset 28 must equal the sample rate at offset 24 times the block size at
  // offset 32.
  EXPECT_EQ(u32(24) * u16(32), u32(28));
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(u32(40), wav.size() - 44);
  // The length is worked out as whole seconds times 1000 plus the remaining bytes scaled to
  // milliseconds, which keeps data size × 1000 from overflowing 32 bits.
  const uint32_t ms = u32(40) / u32(28) * 1000 + (u32(40) % u32(28)) * 1000 / u32(28);
  EXPECT_GE(ms, 200u);
  EXPECT_LE(ms, 600u);
  int16_t peak = 0;  // not silence
  // Samples are read as signed 16-bit values from offset 44; a peak above 8000 shows the chime is
  // not near silence.
  for (size_t i = 44; i + 1 < wav.size(); i += 2) peak = std::max<int16_t>(peak, static_cast<int16_t>(u16(i)));
  EXPECT_GT(peak, 8000);
}

}  // namespace

namespace {

// The quote file as a developer writes it: date, market, code, name, a line that is skipped,
// then 27 "key=value" lines (value i is i + 0.5; the last is negative).
std::string QuoteFile(const std::string& code = "600000", const std::string& name = "浦发银行") {
  std::string text = "2026-12-15 09:30:05\r\n18515\r\n" + code + "\r\n" + zv::Utf8ToGbk(name) + "\r\nskipped\r\n";
  for (int i = 0; i < 27; ++i) text += "k" + std::to_string(i) + "=" + (i == 26 ? "-3.25" : std::to_string(i) + ".5") + "\r\n";
  return text;
}

}  // namespace

TEST(TestQuote, BodyBytesFollowTheFile) {
  std::string body, why;
  ASSERT_TRUE(BuildTestQuoteBody(QuoteFile(), &body, &why)) << why;
  // The body is 50 bytes of fixed fields followed by 27 four-byte floats: 50 + 27 × 4 = 158.
  ASSERT_EQ(body.size(), 158u);
  auto i16 = [&](size_t at) { int16_t v; std::memcpy(&v, body.data() + at, 2); return v; };
  auto i32 = [&](size_t at) { int32_t v; std::memcpy(&v, body.data() + at, 4); return v; };
  auto f32 = [&](size_t at) { float v; std::memcpy(&v, body.data() + at, 4); return v; };
  EXPECT_EQ(i16(0), 158);
  EXPECT_EQ(i32(2), 1797298205);  // 2026-12-15 09:30:05 Beijing time
  EXPECT_EQ(i16(6), 18515);
  // The code field takes 10 bytes from offset 8, and its unused bytes are NUL.
  EXPECT_EQ(std::string(body.data() + 8, 10), std::string("600000\0\0\0\0", 10));
  EXPECT_EQ(std::string(body.data() + 18), zv::Utf8ToGbk("浦发银行"));
  EXPECT_EQ(body[18 + 8], '\0');
  EXPECT_FLOAT_EQ(f32(50), 0.5f);
  // Value i is stored at offset 50 + 4 × i, so value 25 (25.5) is at 150 and the negative value 26
  // is at 154.
  EXPECT_FLOAT_EQ(f32(50 + 4 * 25), 25.5f);
  EXPECT_FLOAT_EQ(f32(154), -3.25f);

  // Fields are cut to their width less one, never inside a double-byte character.
  ASSERT_TRUE(BuildTestQuoteBody(QuoteFile("60000012345", "一二三四五六七八九十一二三四五六"), &body, &why));
  // The 10-byte code field holds at most nine characters, so "60000012345" is cut to "600000123".
  EXPECT_EQ(std::string(body.data() + 8), "600000123");
  // The name field runs from 18 to 50 and holds at most 31 bytes. Fifteen two-byte characters use
  // 30 bytes, and the sixteenth would need 32, so it is left out rather than split.
  EXPECT_EQ(std::string(body.data() + 18), zv::Utf8ToGbk("一二三四五六七八九十一二三四五"));
}

TEST(TestQuote, MalformedFilesAreRefusedWithTheLine) {
  const std::string good = QuoteFile();
  // replaceLine walks to the start of the given 1-based line and replaces its text up to the "\r",
  // leaving the line ending in place.
  auto replaceLine = [&](int line, const std::string& with) {
    std::string t = good;
    size_t at = 0;
    for (int i = 1; i < line; ++i) at = t.find('\n', at) + 1;
    return t.replace(at, t.find('\r', at) - at, with);
  };
  struct Case {
    std::string text;
    const char* reason;
  } cases[] = {
      {"", "只有0行"},
      {good.substr(0, good.find("k26")), "只有31行"},
      {replaceLine(1, "2026/12/15 09:30:05"), "第1行"},
      {replaceLine(1, "2026-13-15 09:30:05"), "第1行"},
      {replaceLine(2, "SH"), "第2行"},
      {replaceLine(8, "k2 2.5"), "第8行缺少"},
      {replaceLine(32, "k26=abc"), "第32行的值"},
      {replaceLine(20, "k14="), "第20行的值"},
  };
  for (const Case& c : cases) {
    // A refused file must leave the output untouched and put the reason, including the failing
    // line number, in why.
    std::string body = "untouched", why;
    EXPECT_FALSE(BuildTestQuoteBody(c.text, &body, &why)) << c.reason;
    EXPECT_EQ(body, "untouched");
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

TEST(FrameCommands, PeriodMenuPlacesAndDistinctKeys) {
  struct Case {
    int style, x, y;
    bool shown;
  } cases[] = {{-1, 285, 60, true}, {0, 285, 60, true}, {2, 285, 60, true}, {3, 835, 35, true},
               {4, 885, 70, true},  {5, 225, 70, true}, {6, 0, 0, false}};
  for (const Case& c : cases) {
    int x = 0, y = 0;
    EXPECT_EQ(PeriodMenuOffset(c.style, &x, &y), c.shown) << c.style;
    if (c.shown) {
      EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.x, c.y)) << c.style;
    }
  }
  // Two entries on one key would make the key ambiguous: neither command would run.
  const auto& keys = MainAccelerators();
  // Every pair of accelerators is compared, so any two entries sharing a key and modifiers are
  // reported by their ids.
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = i + 1; j < keys.size(); ++j)
      EXPECT_FALSE(keys[i].key == keys[j].key && keys[i].mods == keys[j].mods) << keys[i].id << " " << keys[j].id;
}

TEST(Looks, QtsOwnButtonsSpeakChineseAndTheWindowsCarryTheTerminalsIcon) {
  apptest::App();
  std::unique_ptr<QTranslator> texts = LoadQtTranslations();
  ASSERT_TRUE(texts) << "qt6-translations-l10n (scripts/deps) is not installed";
  // The translator is removed again at the end, so later tests in the same process see Qt's
  // default texts.
  QApplication::installTranslator(texts.get());
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("取消"));
  // Only the start of the Yes and No texts is compared; Ok and Cancel must match in full.
  EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QString::fromUtf8("是")));
  EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QString::fromUtf8("否")));
  QApplication::removeTranslator(texts.get());

  const QIcon icon = ZorvanIcon();
  ASSERT_FALSE(icon.isNull());
  // The icon must provide a full 64 × 64 pixmap when asked for that size.
  EXPECT_EQ(icon.pixmap(64, 64).size(), QSize(64, 64));
}

// The big-order ticker keeps a margin inside its pane, away from the ratio bar before it and the
// alert icon after it, and its text fits the room left: smaller, else cut with an ellipsis.
TEST(StatusBar, TickerKeepsItsMarginsAndFitsItsRoom) {
  apptest::App();
  for (bool chart : {false, true})
    for (int width : {200, 800, 1024, 1600, 1920}) {
      // The layout is worked out for each width, at a height of 44 or, over a chart, 64.
      const CMainStatusBar::Layout l = CMainStatusBar::LayoutOf(width, chart ? 64 : 44, chart);
      SCOPED_TRACE(testing::Message() << width << (chart ? " over a chart" : ""));
      EXPECT_TRUE(l.tickerPane.contains(l.tickerText));
      // A 4-pixel margin on each side of the ticker text must stay clear of every neighbouring
      // area, and the text keeps at least 100 pixels even at a width of 200.
      const QRect withMargins = l.tickerText.adjusted(-4, 0, 4, 0);
      for (const QRect& other : {l.summary[1], l.ratio[1], l.alarmIcon, l.server, l.news, l.clock})
        EXPECT_FALSE(withMargins.intersects(other));
      EXPECT_GE(l.tickerText.width(), 100);
    }
  const QRect room = CMainStatusBar::LayoutOf(1600, 44, false).tickerText;
  CMainStatusBar bar;
  const struct {
    const char* code;
    const char* name;
    int volume;
    float price;
    bool cut;  // too long even in the small font
  } cases[] = {{"600000", "A", 50, 1.5f, false},
               {"600000", "浦发银行", 12345, 12.34f, true},
               {"000001", "平安银行一二三", 123456789, 1234.56f, true}};
  for (const auto& c : cases) {
    bar.SetBigBillTicker(c.code, zv::Utf8ToGbk(c.name), c.volume, c.price, false);
    QFont font;
    // TickerText picks the font and text that fit the given width and hands the font back, so the
    // measured width below uses the same font that will draw the text.
    const QString text = bar.TickerText(room.width(), &font);
    SCOPED_TRACE(text.toStdString());
    EXPECT_TRUE(text.startsWith(QString::fromLatin1(c.code)));
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(text), room.width());
    EXPECT_EQ(text.endsWith(QString::fromUtf8("…")), c.cut);
    // A whole ticker ends with 元, and a cut one ends with the ellipsis instead, never both.
    EXPECT_EQ(text.endsWith(QString::fromUtf8("元")), !c.cut);
  }
}

TEST(Looks, AboutTellsTheVersionAndTheBuildDate) {
  const std::string text = zv::GbkToUtf8(AboutText(zv::Utf8ToGbk("Zorvan证券")));
  // The text must begin with the name followed by "\n版本 "; rfind from position 0 checks only the
  // start.
  EXPECT_EQ(text.rfind("Zorvan证券\n版本 ", 0), 0u) << text;
  const size_t at = text.find("\n编译日期 ");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string date = text.substr(at + std::strlen("\n编译日期 "));
  // The build date must be exactly ten characters, beginning "20" with a dash after the year.
  ASSERT_EQ(date.size(), 10u) << date;
  EXPECT_EQ(date.substr(0, 2), "20");
  EXPECT_EQ(date[4], '-');
}
