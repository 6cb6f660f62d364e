// The quote board's page-tab bar: widths, captions, menus, selection, arrows, splitter and
// the watch-list choice kept in the user's profile.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

#include "board_fixture.h"
#include "controls/draw/syscolor.h"
#include "controls/pagewnd/pagewnd.h"
#include "controls/uitext.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/userprofile.h"

namespace {

std::string G(const char* utf8) { return zv::Utf8ToGbk(utf8); }

struct RecordingHost : IPageWndHost {
  std::vector<std::tuple<int, int, int>> pages;
  std::vector<std::string> sectors, conditions;
  int shortCodes = 0;
  std::vector<std::string> conditionLists;
  void ShowPage(int page, int a, int b) override { pages.emplace_back(page, a, b); }
  void ShowSectorPage(CPlimoDoc*, const std::string& code, int) override { sectors.push_back(code); }
  void ShowConditionPage(CPlimoDoc*, const std::string& name) override { conditions.push_back(name); }
  void RunShortCode() override { ++shortCodes; }
  std::vector<std::string> ConditionListNames() override { return conditionLists; }
};

class PageWnd : public ::testing::Test {
 protected:
  void SetUp() override {
    bar.SetDocument(&fx.doc);
    bar.SetHost(&host);
    bar.LayoutInBoard(1000, 400);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  }
  void TearDown() override {
    if (bar.Menu()) bar.Menu()->hide();
  }
  // x in the middle of tab i while the first tab is shown first.
  int TabX(int i) {
    int left = 32;
    for (int t = bar.m_nFirstPage; t < i; ++t) left += bar.PageWidth(t);
    return left + bar.PageWidth(i) / 2;
  }
  zvtest::BoardFixture fx;
  RecordingHost host;
  CPageWnd bar;
};

TEST(PageWndModel, WidthsCaptionsAndSplitter) {
  struct Case {
    const char* utf8;
    int width;
  } cases[] = {{"B股", 50}, {"上海A股", 70}, {"条件选股", 80}, {"abcd", 50}, {"abcdefghijkl", 120}};
  for (const Case& c : cases) EXPECT_EQ(zv::PageTabWidth(G(c.utf8)), c.width) << c.utf8;
  const std::vector<std::string> caps = zv::PageTabCaptions();
  ASSERT_EQ(caps.size(), 11u);
  EXPECT_EQ(caps[0], G("上海A股"));
  EXPECT_EQ(caps[9], G("自选股"));
  EXPECT_EQ(caps[10], G("条件选股"));
  EXPECT_EQ(zv::SplitterWidth(-100, 1000), 33);
  EXPECT_EQ(zv::SplitterWidth(2000, 1000), 950);
  EXPECT_EQ(zv::SplitterWidth(400, 1000), 403);
  const int kinds[11] = {2, 3, -1, -1, -1, -1, -1, -1, 0, 4, 1};
  for (int t = 0; t < 11; ++t) EXPECT_EQ(zv::PageMenuKindOfTab(t), kinds[t]) << t;
}

TEST(PageWndModel, MenusByKind) {
  // Watch lists: ten items a column, "自选股" last.
  std::vector<std::string> watch;
  for (int i = 0; i < 25; ++i) watch.push_back("W" + std::to_string(i));
  const auto w = zv::BuildPageMenu(4, {}, {}, watch);
  ASSERT_EQ(w.size(), 26u);
  EXPECT_EQ(w.back().caption, G("自选股"));
  EXPECT_EQ(w.front().id, 9000);
  EXPECT_EQ(w.back().id, 9025);
  std::vector<size_t> breaks;
  for (size_t i = 0; i < w.size(); ++i)
    if (w[i].columnBreak) breaks.push_back(i);
  EXPECT_EQ(breaks, (std::vector<size_t>{10, 20}));
  // Sectors: groups become submenus without ids; ids count on across groups.
  const auto s = zv::BuildPageMenu(0, {"[" + G("行业") + "]", "S1", "S2", "[Area]", "S3", "[" + std::string(40, 'x') + "]"},
                                   {}, {});
  ASSERT_EQ(s.size(), 6u);
  EXPECT_TRUE(s[0].isGroup);
  EXPECT_EQ(s[0].caption, G("行业"));
  EXPECT_EQ(s[1].id, 9000);
  EXPECT_EQ(s[1].group, 0);
  EXPECT_EQ(s[4].id, 9002);
  EXPECT_EQ(s[4].group, 1);
  EXPECT_EQ(s[3].caption, "Area");
  EXPECT_EQ(s[5].caption.size(), 31u);  // long group names are cut
  // A sector line before any group sits in the popup itself.
  const auto loose = zv::BuildPageMenu(0, {"S0", "[G]", "S1"}, {}, {});
  EXPECT_EQ(loose[0].group, -1);
  EXPECT_EQ(loose[0].id, 9000);
  const auto sh = zv::BuildPageMenu(2, {}, {}, {});
  ASSERT_EQ(sh.size(), 5u);
  EXPECT_EQ(sh[2].caption, G("上证B股"));
  EXPECT_EQ(zv::BuildPageMenu(3, {}, {}, {})[4].caption, G("深证基金"));
  EXPECT_EQ(zv::BuildPageMenu(1, {}, {"c1", "c2"}, {}).size(), 2u);
}

TEST_F(PageWnd, TheMarketTabsNameTheListTheyShow) {
  struct Case {
    int sh, sz;
    const char *tab0, *tab1;
  } cases[] = {{1, 1, "上海A股", "深圳A股"}, {2, 4, "上证B股", "深证基金"}, {0, 3, "上证指数", "深证债券"}, {1, 1, "上海A股", "深圳A股"}};
  for (const Case& c : cases) {
    fx.doc.m_shListKind = c.sh;
    fx.doc.m_szListKind = c.sz;
    EXPECT_EQ(bar.TabCaption(0), G(c.tab0));
    EXPECT_EQ(bar.TabCaption(1), G(c.tab1));
    EXPECT_EQ(bar.PageText(0), G(c.tab0));
  }
}

TEST_F(PageWnd, ClickSwitchesSecondClickOpensMenu) {
  EXPECT_EQ(bar.HitTestTab(TabX(2)), 2);
  bar.OnLButtonDown(TabX(2));
  EXPECT_EQ(bar.GetCurPage(), 2);
  ASSERT_EQ(host.pages.size(), 1u);
  EXPECT_EQ(host.pages[0], std::make_tuple(2, 0, 1));
  EXPECT_FALSE(bar.Menu()->isVisible());
  QCoreApplication::processEvents();
  EXPECT_EQ(host.shortCodes, 1);
  bar.OnLButtonDown(TabX(2));  // tab 2 has no menu
  EXPECT_TRUE(bar.MenuItems().empty());
  EXPECT_EQ(host.pages.size(), 1u);
  // A right click on another tab selects it, then opens its menu.
  bar.OnRButtonDown(TabX(1));
  EXPECT_EQ(bar.GetCurPage(), 1);
  EXPECT_EQ(host.pages.size(), 2u);
  EXPECT_EQ(bar.MenuItems().size(), 5u);
  EXPECT_EQ(bar.MenuItems()[0].caption, G("深证指数"));
}

TEST_F(PageWnd, MarketListChoiceSetsDocumentAndCaption) {
  bar.OnLButtonDown(TabX(0));  // already selected: opens the Shanghai lists
  ASSERT_EQ(bar.MenuItems().size(), 5u);
  bar.OnMenuCommand(9002);
  EXPECT_EQ(fx.doc.m_shListKind, 2);
  ASSERT_FALSE(host.pages.empty());
  EXPECT_EQ(host.pages.back(), std::make_tuple(0, 0, 0));
  EXPECT_EQ(bar.PageText(0), G("上证B股"));
  EXPECT_EQ(bar.PageWidth(0), 70);
}

TEST_F(PageWnd, WatchListChoiceIsKeptInTheUsersProfile) {
  fx.doc.m_blockStore.CreateChooseXml();
  ASSERT_TRUE(fx.doc.m_blockStore.AddChooseList(G("长线")));
  bar.OnLButtonDown(TabX(9));
  bar.OnLButtonDown(TabX(9));
  // The store's lists (the new one among them), then the plain watch list last.
  ASSERT_GE(bar.MenuItems().size(), 2u);
  EXPECT_EQ(bar.MenuItems().back().caption, G("自选股"));
  int id = 0;
  for (const zv::PageMenuItem& it : bar.MenuItems())
    if (it.caption == G("长线")) id = it.id;
  ASSERT_NE(id, 0);
  bar.OnMenuCommand(id);
  EXPECT_EQ(host.pages.back(), std::make_tuple(9, 0, 0));
  EXPECT_EQ(bar.PageText(9), G("长线"));
  EXPECT_EQ(zv::GetProfileString("PLIMO", "ChooseId", ""), G("长线"));
  // The file is per user, under cfg/.
  EXPECT_EQ(zv::UserProfileIniPath().rfind(zv::StorePath("cfg\\"), 0), 0u);
  // A new bar starts with the list chosen last.
  CPageWnd again;
  EXPECT_EQ(again.PageText(9), G("长线"));
}

TEST_F(PageWnd, ConditionAndSectorChoices) {
  host.conditionLists = {"C1", "C2"};
  bar.OnRButtonDown(TabX(10));
  ASSERT_EQ(bar.MenuItems().size(), 2u);
  bar.OnMenuCommand(9001);
  EXPECT_EQ(fx.doc.m_conditionListName, "C2");
  EXPECT_EQ(host.conditions, std::vector<std::string>{"C2"});
  EXPECT_EQ(bar.PageText(10), "C2");
  // A sector that is not in the store: nothing is shown and the tab keeps its caption.
  bar.OnRButtonDown(TabX(8));
  EXPECT_EQ(bar.GetCurPage(), 8);
  bar.OnMenuCommand(9000);  // no such item: the sector menu is empty without definition lines
  EXPECT_TRUE(host.sectors.empty());
  EXPECT_EQ(bar.PageText(8), G("板块"));
}

TEST_F(PageWnd, ArrowsDisableThemselvesAtTheEnds) {
  bar.OnHScroll(0);
  EXPECT_FALSE(bar.LeftArrowEnabled());
  EXPECT_EQ(bar.m_nFirstPage, 0);
  bar.OnHScroll(1);
  EXPECT_TRUE(bar.LeftArrowEnabled());
  EXPECT_EQ(bar.m_nFirstPage, 1);
  for (int i = 0; i < 20; ++i) bar.OnHScroll(1);
  EXPECT_EQ(bar.m_nFirstPage, 10);
  EXPECT_FALSE(bar.RightArrowEnabled());
  bar.OnHScroll(0);
  EXPECT_TRUE(bar.RightArrowEnabled());
  EXPECT_TRUE(bar.LeftArrowEnabled());
}

TEST_F(PageWnd, TheBoardsChoiceOfTabIsScrolledIntoSight) {
  bar.LayoutInBoard(700, 400);  // 450 pixels: not every tab fits
  QImage img;
  for (int tab : {10, 2, 8, 0}) {
    bar.m_nCurPage = tab;
    bar.m_bAutoScroll = 1;
    bar.RenderTo(img);
    EXPECT_LE(bar.m_nFirstPage, tab);
    int right = 32;
    for (int t = bar.m_nFirstPage; t <= tab; ++t) right += bar.PageWidth(t);
    EXPECT_LE(right, bar.m_nWidth) << tab;
    EXPECT_EQ(bar.HitTestTab(TabX(tab)), tab);
  }
}

TEST_F(PageWnd, SplitterStopsAtItsLimits) {
  QWidget partner;
  bar.m_pPartner = &partner;
  ASSERT_EQ(bar.m_nWidth, 750);
  bar.OnLButtonDown(748);  // the splitter zone: no selection
  EXPECT_EQ(bar.GetCurPage(), 0);
  EXPECT_EQ(bar.m_bResizing, 1);
  bar.OnMouseMove(-40, true);
  EXPECT_EQ(bar.width(), 33);
  EXPECT_EQ(partner.geometry(), QRect(33, 384, 967, 16));
  bar.OnMouseMove(5000, true);
  EXPECT_EQ(bar.width(), 950);
  bar.OnLButtonUp();
  EXPECT_EQ(bar.m_bResizing, 0);
  bar.OnMouseMove(10, false);
  EXPECT_EQ(bar.width(), 950);
}

TEST_F(PageWnd, SelectedTabIsDrawnInItsColours) {
  QImage img;
  bar.RenderTo(img);
  ASSERT_EQ(img.height(), 16);
  // The frame of the selected tab (tab 0, drawn from x = 33) is in the flat colour, the rest of
  // the top line too, except where the selected tab opens upwards.
  auto px = [&](int x, int y) { return zv::ToColorRef(img.pixelColor(x, y)); };
  EXPECT_EQ(px(33 + 35, 0), zvtest::kBoardBg);
  EXPECT_EQ(px(33 + 200, 0), zvtest::kFlat);
  bool slant = false;  // the selected tab's left edge leans from (33 - 4, 0) to (33 + 4, 16)
  for (int x = 28; x < 39; ++x) slant |= px(x, 8) == zvtest::kFlat;
  EXPECT_TRUE(slant);
  EXPECT_EQ(px(33 + 35, 15), zvtest::kFlat);  // its bottom edge on the last row
  EXPECT_EQ(px(33 + 200, 15), zvtest::kBoardBg);
  // The selected caption in the rise colour (red), the others in the plain grey.
  auto reddish = [&](int x0, int x1) {
    bool found = false;
    for (int x = x0; x < x1; ++x)
      for (int y = 1; y < 15; ++y) {
        const QColor c = img.pixelColor(x, y);
        found |= c.red() > 0x90 && c.green() < 0x70;
      }
    return found;
  };
  EXPECT_TRUE(reddish(33, 33 + 70));
  EXPECT_FALSE(reddish(33 + 70, 33 + 140));
}

}  // namespace
