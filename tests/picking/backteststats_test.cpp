// The back-test result's statistics without a window: averages over the stocks with trades,
// the share of stocks at 50 % success over every tested stock, and results without a row.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "picking/backteststats.h"
#include "platform/gbk.h"

namespace {

std::unique_ptr<CPickTestResult> Result(const std::string& code, std::initializer_list<std::pair<float, int>> trades) {
  auto r = std::make_unique<CPickTestResult>();
  r->code = code;
  r->kind = 1;
  for (auto [ret, verdict] : trades) {
    PickTradeRecord t{};
    t.returnPct = ret;
    t.result = verdict;
    r->trades.push_back(t);
  }
  return r;
}

CPickTestStats::NameLookup AllKnown() {
  return [](const std::string& code, int, std::string* name) {
    *name = "N" + code;
    return true;
  };
}

// Ten stocks, four with trades: the averages divide by 4, the 50 % share is taken over 10.
TEST(BacktestStats, TenStocksFourWithTrades) {
  std::vector<std::unique_ptr<CPickTestResult>> results;
  results.push_back(Result("1", {{10, TRADE_SUCCESS}}));                          // rate 100
  results.push_back(Result("2", {{-4, TRADE_FAILURE}, {6, TRADE_SUCCESS}}));      // rate 50
  results.push_back(Result("3", {{-2, TRADE_FAILURE}}));                          // rate 0
  results.push_back(Result("4", {{3, TRADE_SUCCESS}, {1, TRADE_FAILURE}, {-1, TRADE_UNFINISHED}, {2, TRADE_SUCCESS}}));
  for (int i = 5; i <= 10; ++i) results.push_back(Result(std::to_string(i), {}));
  CPickTestStats s;
  s.Build(results, AllKnown());
  ASSERT_EQ(s.m_rows.size(), 10u);
  EXPECT_EQ(s.m_stocksWithTrades, 4);
  // Stock 4: 2 successes, 1 failure, 1 unfinished: 66.7 %; wins 3 of 4 trades.
  const PickTestRow* four = nullptr;
  for (const PickTestRow& r : s.m_rows)
    if (r.name == "N4") four = &r;
  ASSERT_NE(four, nullptr);
  EXPECT_NEAR(four->v[PTC_SUCCESS_RATE], 200.0f / 3, 1e-4);
  EXPECT_FLOAT_EQ(four->v[PTC_PROFIT_RATE], 75);
  EXPECT_FLOAT_EQ(four->v[PTC_MIN], -1);
  EXPECT_FLOAT_EQ(four->v[PTC_MAX], 3);
  // Totals 10, 2, -2, 5 over 4 stocks; 15 over 8 trades.
  EXPECT_FLOAT_EQ(s.m_average.v[PTC_TOTAL], 15.0f / 4);
  EXPECT_FLOAT_EQ(s.m_average.v[PTC_AVERAGE], 15.0f / 8);
  EXPECT_NEAR(s.m_average.v[PTC_SUCCESS_RATE], (100 + 50 + 0 + 200.0f / 3) / 4, 1e-4);
  EXPECT_FLOAT_EQ(s.m_average.v[PTC_UNFINISHED], 0.25f);
  const std::string text = zv::GbkToUtf8(s.SummaryText());
  EXPECT_NE(text.find("  测试股票数:10\r\n"), std::string::npos);
  EXPECT_NE(text.find("  共发出指示:8 成功指示:4 失败指示:3 未完成指示:1\r\n"), std::string::npos);
  EXPECT_NE(text.find("成功率达到50%的股票有:30%\r\n"), std::string::npos);  // 3 of 10 (100, 50, 66.7)
  // A losing-only stock shows a best return of 0, a winning-only one a worst of 0.
  for (const PickTestRow& r : s.m_rows) {
    if (r.name == "N3") {
      EXPECT_FLOAT_EQ(r.v[PTC_MAX], 0);
    }
    if (r.name == "N1") {
      EXPECT_FLOAT_EQ(r.v[PTC_MIN], 0);
    }
  }
}

TEST(BacktestStats, ResultsWhoseStocksAreGoneGetNoRow) {
  std::vector<std::unique_ptr<CPickTestResult>> results;
  results.push_back(Result("1", {{5, TRADE_SUCCESS}}));
  results.push_back(Result("2", {{-5, TRADE_FAILURE}}));
  CPickTestStats s;
  s.Build(results, [](const std::string&, int, std::string*) { return false; });
  EXPECT_TRUE(s.m_rows.empty());
  EXPECT_EQ(s.m_stocksWithTrades, 0);
  EXPECT_FLOAT_EQ(s.m_average.v[PTC_TOTAL], 0);
  const std::string text = zv::GbkToUtf8(s.SummaryText());
  EXPECT_NE(text.find("  测试股票数:2\r\n"), std::string::npos);
  EXPECT_NE(text.find("  平均总收益率 : 0.0% \t \t\r\n"), std::string::npos);  // no best or worst to name
  EXPECT_EQ(text.find("最大总收益率"), std::string::npos);
}

}  // namespace
