// The quote board's page-tab bar and its column scroll bar, driven through the board: tabs and
// their menus change the board's page, the board's own page changes show on the bar, and the
// scroll bar steps the grid's columns.
#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <algorithm>
#include <memory>

#include "controls/board_fixture.h"
#include "controls/grid/gridctrl.h"
#include "datastore/block_fixture.h"
#include "datastore/files/conditionblock.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "quoteboard/reportscrollbar.h"
#include "quoteboard/reportview.h"

namespace {

std::string G(const char* utf8) { return zv::Utf8ToGbk(utf8); }

std::vector<std::string> RowCodes(const CBoardState& state, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.emplace_back(state.m_hReportRows[i].code);
  return out;
}

// x in the middle of tab i of the bar.
int TabX(const CPageWnd& bar, int i) {
  int left = 32;
  for (int t = bar.m_nFirstPage; t < i; ++t) left += bar.PageWidth(t);
  return left + bar.PageWidth(i) / 2;
}

int MenuId(const CPageWnd& bar, const std::string& caption) {
  for (const zv::PageMenuItem& it : bar.MenuItems())
    if (!it.isGroup && it.caption == caption) return it.id;
  return -1;
}

struct QuietHost : IReportHost {
  bool AskConditionName(std::string& name) override {
    name = "mine";
    return true;
  }
};

class BoardTabs : public zvtest::BlockFixture {
 protected:
  void Open() {
    view = std::make_unique<CPlimoReportView>();
    view->SetHost(&host);
    view->resize(1000, 500);  // every tab fits beside the scroll bar
    ASSERT_EQ(view->InitReport(&doc), 0);
  }
  void TearDown() override {
    if (view && view->PageBar()->Menu()) view->PageBar()->Menu()->hide();
    view.reset();
    zvtest::BlockFixture::TearDown();
  }
  QuietHost host;
  std::unique_ptr<CPlimoReportView> view;
};

TEST_F(BoardTabs, TabsAndMarketMenusSwitchTheBoardAndFollowIt) {
  AddStock("600001", KIND_SH_A);
  AddStock("900901", KIND_SH_B);
  AddStock("000001", KIND_SZ_A);
  Open();
  CPageWnd& bar = *view->PageBar();
  // The grid above, the tabs and the scroll bar side by side along the bottom 16 pixels.
  EXPECT_EQ(view->Grid()->geometry(), QRect(0, 0, 1000, 484));
  EXPECT_EQ(bar.geometry(), QRect(0, 484, 750, 16));
  EXPECT_EQ(view->ColumnScrollBar()->geometry(), QRect(750, 484, 250, 16));
  EXPECT_EQ(bar.GetCurPage(), REPORT_TAB_SH);

  bar.OnLButtonDown(TabX(bar, REPORT_TAB_SZ));
  EXPECT_EQ(view->CurrentTab(), REPORT_TAB_SZ);
  EXPECT_EQ(RowCodes(view->State(), view->GetPageRowCount()), std::vector<std::string>{"000001"});

  // Back to tab 0, then its second click offers the Shanghai lists; B shares are chosen.
  bar.OnLButtonDown(TabX(bar, REPORT_TAB_SH));
  EXPECT_EQ(RowCodes(view->State(), view->GetPageRowCount()), std::vector<std::string>{"600001"});
  bar.OnLButtonDown(TabX(bar, REPORT_TAB_SH));
  ASSERT_EQ(bar.MenuItems().size(), 5u);
  bar.OnMenuCommand(MenuId(bar, G("上证B股")));
  EXPECT_EQ(view->m_nShMarket, 2);
  EXPECT_EQ(RowCodes(view->State(), view->GetPageRowCount()), std::vector<std::string>{"900901"});
  EXPECT_EQ(bar.PageText(REPORT_TAB_SH), G("上证B股"));

  // The board changes page by itself: the bar selects the tab and names the list it shows.
  view->ShowPage(REPORT_TAB_SZ);
  EXPECT_EQ(bar.GetCurPage(), REPORT_TAB_SZ);
  ASSERT_TRUE(view->ShowStock("600001", KIND_SH_A));
  EXPECT_EQ(bar.GetCurPage(), REPORT_TAB_SH);
  EXPECT_EQ(doc.m_shListKind, 1);
  QImage drawn;
  bar.RenderTo(drawn);
  EXPECT_EQ(bar.PageText(REPORT_TAB_SH), G("上海A股"));
}

TEST_F(BoardTabs, SectorWatchAndConditionMenusOpenTheirLists) {
  AddStock("600001", KIND_SH_A);
  AddStock("600002", KIND_SH_A);
  AddStock("000001", KIND_SZ_A);
  ASSERT_TRUE(Store().AddNewBlock(G("银行"), 0, {Item("600002", KIND_SH_A), Item("000001", KIND_SZ_A)}));
  const std::string def = G("[行业]\n银行\n");
  ASSERT_TRUE(zv::WriteFileAtomic(zv::StorePath("cfg\\block.def"), def.data(), def.size()));
  Reopen();
  Store().CreateChooseXml();
  ASSERT_TRUE(Store().AddChooseList(G("长线")));
  Store().AddChooseStock("000001", KIND_SZ_A, G("长线"));
  Store().SetChooseMark("600001", KIND_SH_A);
  StockListItem picked{};
  std::snprintf(picked.code, sizeof picked.code, "600002");
  picked.kind = KIND_SH_A;
  doc.m_pickedStocks = {picked};
  Open();
  CPageWnd& bar = *view->PageBar();

  // Sectors come grouped; choosing one opens the sector page with it open.
  bar.OnRButtonDown(TabX(bar, REPORT_TAB_SECTOR));
  ASSERT_GE(MenuId(bar, G("银行")), 9000);
  bar.OnMenuCommand(MenuId(bar, G("银行")));
  EXPECT_EQ(view->CurrentTab(), REPORT_TAB_SECTOR);
  EXPECT_EQ(bar.PageText(REPORT_TAB_SECTOR), G("银行"));
  EXPECT_EQ(view->State().m_hReportRows[0].state, REPORT_ROW_OPEN_SECTOR);
  EXPECT_EQ(RowCodes(view->State(), view->GetPageRowCount()).size(), 3u);  // the sector and its two members

  // A named watch list, then the plain watch list of every marked stock.
  bar.OnRButtonDown(TabX(bar, REPORT_TAB_WATCH));
  bar.OnMenuCommand(MenuId(bar, G("长线")));
  EXPECT_EQ(view->CurrentTab(), REPORT_TAB_WATCH);
  EXPECT_EQ(RowCodes(view->State(), view->GetPageRowCount()), std::vector<std::string>{"000001"});
  EXPECT_EQ(bar.PageText(REPORT_TAB_WATCH), G("长线"));
  bar.OnRButtonDown(TabX(bar, REPORT_TAB_WATCH));
  bar.OnMenuCommand(MenuId(bar, G("自选股")));
  std::vector<std::string> watched = RowCodes(view->State(), view->GetPageRowCount());
  std::sort(watched.begin(), watched.end());
  EXPECT_EQ(watched, (std::vector<std::string>{"000001", "600001"}));

  // A condition list saved from the board is offered by the tab's menu and shown from it.
  view->ShowPage(REPORT_TAB_CONDITION, true);
  view->OnCommand(ID_NEW_CONDITION_BLOCK);  // save the page as a new list, named by the host
  view->ShowPage(REPORT_TAB_SH);
  bar.OnRButtonDown(TabX(bar, REPORT_TAB_CONDITION));
  ASSERT_EQ(bar.MenuItems().size(), 1u);
  EXPECT_EQ(bar.MenuItems()[0].caption, "mine");
  bar.OnMenuCommand(bar.MenuItems()[0].id);
  EXPECT_EQ(view->CurrentTab(), REPORT_TAB_CONDITION);
  EXPECT_EQ(view->State().m_szCurCondition, "mine");
  EXPECT_EQ(RowCodes(view->State(), view->GetPageRowCount()), std::vector<std::string>{"600002"});
}

TEST_F(BoardTabs, SplitterMovesTheScrollBarWithTheTabs) {
  Open();
  CPageWnd& bar = *view->PageBar();
  bar.OnLButtonDown(bar.m_nWidth - 2);
  bar.OnMouseMove(300, true);
  bar.OnLButtonUp();
  EXPECT_EQ(bar.width(), 303);
  EXPECT_EQ(view->ColumnScrollBar()->geometry(), QRect(303, 484, 697, 16));
}

class ColumnScroll : public ::testing::Test {
 protected:
  void SetUp() override {
    f.Add("600001", KIND_SH_A);
    view.resize(800, 500);
    ASSERT_EQ(view.InitReport(&f.doc), 0);
  }
  int FirstColumn() const { return view.Grid()->GetFirstVisibleCell().column; }
  int Position() const { return view.ColumnScrollBar()->value(); }
  zvtest::BoardFixture f;
  CPlimoReportView view;
};

TEST_F(ColumnScroll, BarStepsTheScrollableColumnsAndStaysWithTheGrid) {
  CGridCtrl& grid = *view.Grid();
  const int fixed = grid.GetFixedColumnCount();
  ASSERT_EQ(fixed, 3);
  ASSERT_GT(grid.GetTotalWidth(), 800);  // the default set does not fit: there is something to scroll
  EXPECT_EQ(view.ColumnScrollBar()->maximum(), grid.GetColumnCount() - fixed + 1);
  const CGridCellSpan vis = grid.GetVisibleCellRange();
  const int v = vis.maxCol - vis.minCol + 1;

  struct Step {
    int code, thumb, position;
  } steps[] = {
      {SB_LINELEFT, 0, 0},       // nothing left of the first column
      {SB_LINERIGHT, 0, 1},
      {SB_LINERIGHT, 0, 2},
      {SB_LINELEFT, 0, 1},
      {SB_PAGERIGHT, 0, 1 + v},  // a page is the visible scrollable columns
      {SB_PAGELEFT, 0, 1},
      {SB_PAGELEFT, 0, 0},       // to the first column, not past it
      {SB_THUMBTRACK, 3, 3},
      {SB_THUMBTRACK, 1, 1},
  };
  for (const Step& s : steps) {
    view.OnHScroll(s.code, s.thumb);
    EXPECT_EQ(Position(), s.position) << "code " << s.code << " thumb " << s.thumb;
    EXPECT_EQ(FirstColumn(), fixed + s.position) << "code " << s.code;
    EXPECT_EQ(grid.GetFocusCell().column, FirstColumn());  // the focus follows the first column
  }

  // Right and Left on the board scroll columns too.
  EXPECT_TRUE(view.OnBoardKey(Qt::Key_Right, Qt::NoModifier));
  EXPECT_EQ(Position(), 2);
  EXPECT_TRUE(view.OnBoardKey(Qt::Key_Left, Qt::NoModifier));
  EXPECT_EQ(Position(), 1);

  // At the right end further steps change nothing, and the bar never runs ahead of the grid.
  view.OnHScroll(SB_THUMBTRACK, view.ColumnScrollBar()->maximum());
  const int end = Position();
  EXPECT_EQ(FirstColumn(), fixed + end);
  view.OnHScroll(SB_LINERIGHT);
  view.OnHScroll(SB_PAGERIGHT);
  EXPECT_EQ(Position(), end);
  EXPECT_EQ(FirstColumn(), fixed + end);

  // The grid bringing a column into view steps the bar with it.
  view.OnHScroll(SB_THUMBTRACK, 0);
  ASSERT_EQ(FirstColumn(), fixed);
  grid.ScrollCellIntoView(1, grid.GetColumnCount() - 1);
  EXPECT_GT(Position(), 0);
  EXPECT_EQ(FirstColumn(), fixed + Position());

  // The grid's message before a step of its own moves the bar only.
  view.OnHScroll(SB_THUMBTRACK, 0);
  view.OnMessage(MSG_REPORT_SCROLL_ROW, 1, 0);
  EXPECT_EQ(Position(), 1);
  view.OnMessage(MSG_REPORT_SCROLL_ROW, 0, 0);
  view.OnMessage(MSG_REPORT_SCROLL_ROW, 0, 0);
  EXPECT_EQ(Position(), 0);
  EXPECT_EQ(FirstColumn(), fixed);

  // The bar's own arrow reaches the board.
  view.OnHScroll(SB_THUMBTRACK, 0);
  view.ColumnScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(Position(), 1);
  EXPECT_EQ(FirstColumn(), fixed + 1);
}

TEST_F(ColumnScroll, ResizeAndAnotherColumnSetStartAtTheFirstColumn) {
  view.show();  // a shown board gets its resize at once
  view.OnHScroll(SB_LINERIGHT);
  ASSERT_EQ(Position(), 1);
  view.resize(900, 500);
  EXPECT_EQ(Position(), 0);
  EXPECT_EQ(FirstColumn(), 3);
  EXPECT_EQ(view.ColumnScrollBar()->geometry(), QRect(650, 484, 250, 16));

  view.OnHScroll(SB_LINERIGHT);
  view.ShowColumnSet(1);
  EXPECT_EQ(Position(), 0);
  EXPECT_EQ(FirstColumn(), 3);
  EXPECT_EQ(view.ColumnScrollBar()->maximum(), view.Grid()->GetColumnCount() - 3 + 1);
}

}  // namespace
