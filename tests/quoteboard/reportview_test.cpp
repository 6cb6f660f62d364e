/*
 * Tests for the quote board driven over a BoardFixture's doc and state: the board writes each
 * page's rows into the state's m_hReportRows, and every page request goes to the sender callback,
 * which each test collects. Each test installs the sender and sizes the board before InitReport,
 * so the request made by the opening page is counted too. Server orders are stored with
 * SetServerOrder and take effect on ApplyServerOrder or on the refresh timer. The tests cover
 * short codes, ShowStock and ShowPage switching tabs, sorting that is kept per tab, the timer's
 * sort interval, market pages that gain stocks later, and the aggregate tabs that the timer leaves
 * alone.
 */
#include "quoteboard/reportview.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/board_fixture.h"
#include "controls/grid/gridctrl.h"
#include "platform/commandids.h"
#include "platform/services.h"

namespace {

TEST(ReportView, OpensOnShanghaiASwitchesPagesAndAppliesTheServerOrder) {
  zvtest::BoardFixture f;
  f.Add("600002", KIND_SH_A);
  f.Add("600001", KIND_SH_A);
  f.Add("600003", KIND_SH_A);
  f.Add("000001", KIND_SZ_A);
  f.Add("000002", KIND_SZ_B);
  CPlimoReportView view;
  std::vector<ReportPageRequest> sent;
  view.SetPageRequestSender([&](const ReportPageRequest& r) { sent.push_back(r); });
  view.resize(600, 400);
  ASSERT_EQ(view.InitReport(&f.doc, &f.state), 0);
  ASSERT_EQ(sent.size(), 1u);  // the opening page asks too
  sent.clear();
  EXPECT_EQ(view.CurrentTab(), REPORT_TAB_SH);
  // All three Shanghai A stocks are listed, and 600001 leads although 600002 was added first.
  EXPECT_EQ(view.GetPageRowCount(), 3);
  EXPECT_STREQ(f.state.m_hReportRows[0].code, "600001");

  view.RunShortCode("64");  // Shenzhen B shares
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].pageKind, PAGE_TYPE_MARKET);
  EXPECT_EQ(sent[0].pageId, KIND_SZ_B);
  EXPECT_EQ(view.CurrentTab(), REPORT_TAB_SZ);
  // Only 000002 is a Shenzhen B stock.
  EXPECT_EQ(view.GetPageRowCount(), 1);

  view.RunShortCode("61");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].pageId, KIND_SH_A);
  // The stored order has no effect until it is applied; after that, 600003 moves to the first row
  // and 600002 to the third.
  view.SetServerOrder({"600003", "600001", "600002"});
  view.ApplyServerOrder();
  EXPECT_STREQ(f.state.m_hReportRows[0].code, "600003");
  EXPECT_STREQ(f.state.m_hReportRows[2].code, "600002");

  EXPECT_TRUE(view.ShowStock("000001", KIND_SZ_A));
  EXPECT_EQ(view.CurrentTab(), REPORT_TAB_SZ);
  // A code that isn't in the table returns false.
  EXPECT_FALSE(view.ShowStock("999999", KIND_SZ_A));
}

TEST(ReportView, ASortedPageAsksForAFreshServerOrderEverySortInterval) {
  zvtest::BoardFixture f;
  f.Add("600001", KIND_SH_A);
  f.Add("600002", KIND_SH_A);
  f.Add("600003", KIND_SH_A);
  CPlimoReportView view;
  std::vector<ReportPageRequest> sent;
  view.SetPageRequestSender([&](const ReportPageRequest& r) { sent.push_back(r); });
  view.resize(600, 400);
  ASSERT_EQ(view.InitReport(&f.doc, &f.state), 0);
  // The interval is set after InitReport, so it counts in timer ticks from here: five calls to
  // OnRefreshTimer make one interval.
  f.doc.m_sysCfg.reportLayout.sortInterval = 5;
  ASSERT_GT(view.ColumnIndexOfId(5007), 0);
  view.Grid()->SetSortColumn(view.ColumnIndexOfId(5007), false);  // price, descending
  view.SetServerOrder({"600003", "600002", "600001"});
  sent.clear();
  for (int i = 0; i < 5; ++i) view.OnRefreshTimer();
  // The order that came is applied and a new one asked for, sorted as the grid is.
  EXPECT_STREQ(f.state.m_hReportRows[0].code, "600003");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].pageId, KIND_SH_A);
  EXPECT_EQ(sent[0].sortColumn, 5007);
  EXPECT_EQ(sent[0].descending, 1);
  // Another five ticks make the second interval and so the second request.
  for (int i = 0; i < 5; ++i) view.OnRefreshTimer();
  EXPECT_EQ(sent.size(), 2u);
  // Without a sort column nothing is asked.
  view.Grid()->SetSortColumn(-1, false);
  // With no sort column, even two full intervals send nothing.
  for (int i = 0; i < 10; ++i) view.OnRefreshTimer();
  EXPECT_EQ(sent.size(), 2u);
}

// 加入到自选股 on a sorted board: the server's new order comes while the question is open. The
// stock added is the one the question named, not the one the clicked row holds by then.
TEST(ReportView, AddingToTheWatchListTakesTheStockAskedAboutThoughTheRowsReSort) {
  // Ask records each question in UTF-8 and runs `during` while the question is still open, then
  // answers OK.
  struct ResortingPrompt : zv::IPrompt {
    std::function<void()> during;
    std::vector<std::string> texts;
    int Ask(const std::string& text, const std::string&, int, int) override {
      texts.push_back(zv::GbkToUtf8(text));
      if (during) during();
      return zv::PA_OK;
    }
  } prompt;
  // The host records only the codes sent with add == 1, which are the additions.
  struct CloudSpy : IReportHost {
    std::vector<std::string> added;
    void SendCloudStock(const std::string& code, int, int add) override {
      if (add == 1) added.push_back(code);
    }
  } host;
  zvtest::BoardFixture f;
  f.Add("600001", KIND_SH_A, "甲银行");
  f.Add("600002", KIND_SH_A, "乙银行");
  f.Add("600003", KIND_SH_A, "丙银行");
  CPlimoReportView view;
  view.SetHost(&host);
  view.resize(600, 400);
  ASSERT_EQ(view.InitReport(&f.doc, &f.state), 0);
  ASSERT_STREQ(f.state.m_hReportRows[0].code, "600001");
  // Focus row 1 holds 600001, the stock that the question must name and that must be added.
  view.Grid()->SetFocusRow(1);
  prompt.during = [&] {
    view.SetServerOrder({"600003", "600002", "600001"});
    view.ApplyServerOrder();
  };
  zv::SetPrompt(&prompt);
  view.OnCommand(ID_ADD_WATCH);
  // The prompt is cleared before the local object goes out of scope.
  zv::SetPrompt(nullptr);
  // Focus row 1 now holds a different stock, yet the stock added stays the one that was asked
  // about.
  ASSERT_STREQ(f.state.m_hReportRows[0].code, "600003");  // the board did re-sort under the question
  ASSERT_EQ(prompt.texts.size(), 1u);
  EXPECT_NE(prompt.texts[0].find("甲银行"), std::string::npos) << prompt.texts[0];
  EXPECT_EQ(host.added, (std::vector<std::string>{"600001"}));
}

TEST(ReportView, EveryTabKeepsItsOwnSort) {
  zvtest::BoardFixture f;
  f.Add("600001", KIND_SH_A);
  f.Add("000001", KIND_SZ_A);
  CPlimoReportView view;
  std::vector<ReportPageRequest> sent;
  view.SetPageRequestSender([&](const ReportPageRequest& r) { sent.push_back(r); });
  view.resize(600, 400);
  ASSERT_EQ(view.InitReport(&f.doc, &f.state), 0);
  // ColumnIndexOfId turns column id 5007 into a grid index. Requests carry the id, not this index.
  const int price = view.ColumnIndexOfId(5007);
  ASSERT_GT(price, 0);
  view.Grid()->SetSortColumn(price, true);
  view.ShowPage(REPORT_TAB_SZ);
  // A tab with no sort of its own opens unsorted, and its request says so with -1.
  EXPECT_EQ(view.Grid()->GetSortColumn(), -1);
  EXPECT_EQ(sent.back().sortColumn, -1);
  view.ShowPage(REPORT_TAB_SH);
  EXPECT_EQ(view.Grid()->GetSortColumn(), price);
  EXPECT_TRUE(view.Grid()->GetSortAscending());
  // Returning to the tab restores its ascending price sort, so the request carries id 5007 and
  // descending 0.
  EXPECT_EQ(sent.back().sortColumn, 5007);
  EXPECT_EQ(sent.back().descending, 0);
}

TEST(ReportView, RefreshFillsAMarketPageThatGainedStocksAfterItOpened) {
  zvtest::BoardFixture f;
  f.Add("000001", KIND_SZ_A);
  CPlimoReportView view;
  view.resize(600, 400);
  ASSERT_EQ(view.InitReport(&f.doc, &f.state), 0);
  // The only stock is in Shenzhen, so the opening Shanghai page starts empty.
  EXPECT_EQ(view.GetPageRowCount(), 0);
  f.Add("600001", KIND_SH_A);
  f.Add("600002", KIND_SH_A);
  // A single tick refills a market page with the stocks added since it opened.
  view.OnRefreshTimer();
  EXPECT_EQ(view.GetPageRowCount(), 2);
  EXPECT_STREQ(f.state.m_hReportRows[0].code, "600001");
}

TEST(ReportView, AggregateTabsListTheirKindAndTheTimerLeavesThemAlone) {
  zvtest::BoardFixture f;
  f.Add("600001", KIND_SH_A);
  f.Add("900901", KIND_SH_B);
  f.Add("200002", KIND_SZ_B);
  f.Add("000001", KIND_SZ_A);
  f.Add("002496", KIND_SZ_A);
  f.Add("300295", KIND_SZ_A);
  f.Add("360001", KIND_SZ_A, "投票代码");  // left out of tab 2, so its rows are fewer than its stocks
  f.Add("500001", KIND_SH_FUND);
  f.Add("184688", KIND_SZ_FUND);
  f.Add("010100", KIND_SH_BOND);
  f.Add("100213", KIND_SZ_BOND);
  CPlimoReportView view;
  int requests = 0;
  view.SetPageRequestSender([&](const ReportPageRequest&) { ++requests; });
  view.resize(600, 400);
  ASSERT_EQ(view.InitReport(&f.doc, &f.state), 0);
  // The rows each aggregate tab shows, in table order. 360001 is a Shenzhen A stock, yet tab 2
  // leaves it out.
  const struct { int tab; std::vector<std::string> codes; } cases[] = {
      {2, {"600001", "000001", "002496", "300295"}},
      {3, {"900901", "200002"}},
      {4, {"002496"}},
      {5, {"300295"}},
      {6, {"500001", "184688"}},
      {7, {"010100", "100213"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    view.ShowPage(c.tab);
    std::vector<std::string> shown;
    for (int i = 0; i < view.GetPageRowCount(); ++i) shown.emplace_back(f.state.m_hReportRows[i].code);
    EXPECT_EQ(shown, c.codes);
    // The one-second timer neither refills the page nor asks the server again: the focus row stays.
    view.Grid()->SetFocusRow(static_cast<int>(c.codes.size()));
    const int before = requests;
    for (int i = 0; i < 3; ++i) view.OnRefreshTimer();
    EXPECT_EQ(requests, before);
    EXPECT_EQ(view.Grid()->GetFocusRow(), static_cast<int>(c.codes.size()));
    EXPECT_EQ(view.GetPageRowCount(), static_cast<int>(c.codes.size()));
  }
  // A stock the table gains still reaches an aggregate page.
  f.Add("010200", KIND_SH_BOND);
  view.OnRefreshTimer();
  EXPECT_EQ(view.GetPageRowCount(), 3);
}

}  // namespace
