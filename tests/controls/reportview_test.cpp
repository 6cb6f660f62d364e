/*
 * Drives the report view over a fixture document. InitReport fills the Shanghai A page, and its
 * rows come out in code order, not in the order the stocks were added. Short codes switch pages,
 * each switch sends one page request through the installed sender, and an order received from the
 * server rearranges the rows. ShowStock switches to the tab that holds a stock, and the refresh
 * timer picks up stocks added after the page opened.
 */
#include "controls/board/reportview.h"

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "controls/grid/gridctrl.h"

namespace {

// The stocks are added out of code order, so 600001 coming first shows the page is sorted.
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
  ASSERT_EQ(view.InitReport(&f.doc), 0);
  ASSERT_EQ(sent.size(), 1u);  // the opening page asks too
  sent.clear();
  EXPECT_EQ(view.CurrentTab(), REPORT_TAB_SH);
  EXPECT_EQ(view.GetPageRowCount(), 3);
  EXPECT_STREQ(f.doc.m_hReportRows[0].code, "600001");

  // Short code 64 goes to the Shenzhen tab, where only the B share 000002 matches.
  view.RunShortCode("64");  // Shenzhen B shares
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].pageKind, PAGE_TYPE_MARKET);
  EXPECT_EQ(sent[0].pageId, KIND_SZ_B);
  EXPECT_EQ(view.CurrentTab(), REPORT_TAB_SZ);
  EXPECT_EQ(view.GetPageRowCount(), 1);

  view.RunShortCode("61");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].pageId, KIND_SH_A);
  // The server order is stored first and only takes effect when ApplyServerOrder runs.
  view.SetServerOrder({"600003", "600001", "600002"});
  view.ApplyServerOrder();
  EXPECT_STREQ(f.doc.m_hReportRows[0].code, "600003");
  EXPECT_STREQ(f.doc.m_hReportRows[2].code, "600002");

  EXPECT_TRUE(view.ShowStock("000001", KIND_SZ_A));
  EXPECT_EQ(view.CurrentTab(), REPORT_TAB_SZ);
  // An unknown code returns false.
  EXPECT_FALSE(view.ShowStock("999999", KIND_SZ_A));
}

TEST(ReportView, RefreshFillsAMarketPageThatGainedStocksAfterItOpened) {
  zvtest::BoardFixture f;
  f.Add("000001", KIND_SZ_A);
  CPlimoReportView view;
  view.resize(600, 400);
  ASSERT_EQ(view.InitReport(&f.doc), 0);
  // The only stock is a Shenzhen one, so the Shanghai page opens empty until the timer refreshes
  // it.
  EXPECT_EQ(view.GetPageRowCount(), 0);
  f.Add("600001", KIND_SH_A);
  f.Add("600002", KIND_SH_A);
  view.OnRefreshTimer();
  EXPECT_EQ(view.GetPageRowCount(), 2);
  EXPECT_STREQ(f.doc.m_hReportRows[0].code, "600001");
}

}  // namespace
