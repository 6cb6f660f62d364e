// Loading of bars: ex-rights before conversion, today's bar before the close job, and an
// ex-rights failure that turns the adjustment off for the rest of the run.
#include <stdexcept>

#include "chart_fixture.h"
#include "datastore/records.h"

namespace {

using charttest::ChartTest;
using charttest::MakeBars;

int32_t Local(int y, int mo, int d) { return static_cast<int32_t>(zv::MakeLocalTime(y, mo, d, 15, 0, 0)); }

// The document as the period conversion sees it: one stock with one ex-rights item.
struct ScriptedContext : IPeriodContext {
  bool tradingDay = false, closeDone = false;
  StockRecord stock{};
  ChuquanRecord item{};
  int items = 1;
  bool TradingDay() override { return tradingDay; }
  bool CloseDone() override { return closeDone; }
  StockRecord* FindStock(const std::string& code, int) override { return code == "600000" ? &stock : nullptr; }
  int GetChuquanList(const std::string& code, int, const ChuquanRecord** out) override {
    *out = &item;
    return code == "600000" ? items : -1;
  }
};

struct Prompts : zv::IPrompt {
  std::vector<std::string> texts;
  int Ask(const std::string& text, const std::string&, int, int) override {
    texts.push_back(zv::GbkToUtf8(text));
    return zv::PA_OK;
  }
};

// A chart whose ex-rights computation fails.
struct FailingChart : CVekKlineShowKline {
  using CVekKlineShowKline::CVekKlineShowKline;
  void AdjustBarsForChuquan(const std::string&, int, KlineRecord*, int) override { throw std::runtime_error("conflict"); }
};

class ChartLoad : public ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    doc.SetPeriods(&ctx);
    zv::SetPrompt(&prompts);
    // Three weeks of day bars, Monday 2024-03-04 to Friday 2024-03-22, all closing at 10.
    std::vector<float> closes(15, 10.0f);
    KlineArray bars = MakeBars(closes, Local(2024, 3, 4));
    int d = 0;
    for (int week = 0; week < 3; ++week)
      for (int day = 0; day < 5; ++day) bars[static_cast<size_t>(d++)].time = Local(2024, 3, 4 + week * 7 + day);
    view->stored = bars;
    ctx.item.date = Local(2024, 3, 13) - 15 * 3600;  // ex-rights on Wednesday of week 2
    ctx.item.dividend = 1.0f;
  }
  void TearDown() override {
    doc.SetPeriods(nullptr);
    zv::SetPrompt(nullptr);
    CVekKlineShowKline::SetChuquanPermitted(true);
    ChartTest::TearDown();
  }
  ScriptedContext ctx;
  Prompts prompts;
};

TEST_F(ChartLoad, WeekBarsAdjustedBeforeTheExRightsDate) {
  view->m_period = PERIOD_WEEK;
  chart->LoadKline("600000", 1, view->m_pBars, -1, -1);
  ASSERT_EQ(view->m_barCount, 3);
  EXPECT_EQ(view->m_readCount, 3);
  EXPECT_EQ(view->m_realBarCount, 3);
  EXPECT_NEAR(view->m_pBars[0].close, 9.0f, 1e-5);  // a whole week before the date
  EXPECT_NEAR(view->m_pBars[1].open, 9.0f, 1e-5);   // Monday of the date's week
  EXPECT_NEAR(view->m_pBars[1].close, 10.0f, 1e-5);  // its Friday is after it
  EXPECT_NEAR(view->m_pBars[2].low, 9.9f, 1e-5);
  // Without the view's switch nothing is adjusted.
  view->m_chuquanOn = 0;
  chart->LoadKline("600000", 1, view->m_pBars, -1, -1);
  EXPECT_NEAR(view->m_pBars[0].close, 10.0f, 1e-5);
  EXPECT_EQ(chart->LoadChuquanList("600000", 1), 1);
  EXPECT_EQ(chart->m_chuquanList.size(), 1u);
}

TEST_F(ChartLoad, TodaysBarBeforeTheCloseJob) {
  view->m_period = PERIOD_DAY;
  ctx.items = 0;
  ctx.stock.quoteTime = Local(2024, 3, 25) - 3600;  // Monday 14:00
  ctx.stock.open = 10.2f;
  ctx.stock.high = 10.5f;
  ctx.stock.low = 10.1f;
  ctx.stock.price = 10.4f;
  ctx.stock.volume = 5000;
  ctx.tradingDay = true;
  chart->LoadKline("600000", 1, view->m_pBars, -1, -1);
  EXPECT_EQ(view->m_readCount, 15);
  ASSERT_EQ(view->m_barCount, 16);
  EXPECT_EQ(view->m_realBarCount, 16);
  EXPECT_FLOAT_EQ(view->m_pBars[15].close, 10.4f);
  // Once the close job wrote today's bars, the files hold them: nothing is appended.
  ctx.closeDone = true;
  chart->LoadKline("600000", 1, view->m_pBars, -1, -1);
  EXPECT_EQ(view->m_barCount, 15);
}

// A day file that already holds today's bar: the week, month and year of the chart take today
// once, from the record, on every refresh; after the close job the stored bar alone.
TEST_F(ChartLoad, StoredBarOfTodayCountsOnceInLongerPeriods) {
  ctx.items = 0;
  ctx.stock.quoteTime = Local(2024, 3, 22) - 3600;  // Friday 14:00, the date of the last stored bar
  ctx.stock.open = 10.2f;
  ctx.stock.high = 10.5f;
  ctx.stock.low = 10.1f;
  ctx.stock.price = 10.4f;
  ctx.stock.volume = 5000;
  ctx.stock.amount = 5e6f;
  ctx.tradingDay = true;
  // Stored volumes are 1000 + i: the third week holds bars 10 to 14, the month all 15.
  const float monToThu = 1010 + 1011 + 1012 + 1013, marchToThu = 15 * 1007 - 1014;
  const struct { int period; float live, closed; } cases[] = {
      {PERIOD_WEEK, monToThu + 5000, monToThu + 1014},
      {PERIOD_MONTH, marchToThu + 5000, marchToThu + 1014},
      {PERIOD_YEAR, marchToThu + 5000, marchToThu + 1014},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.period);
    view->m_period = c.period;
    ctx.closeDone = false;
    chart->LoadKline("600000", 1, view->m_pBars, -1, -1);
    for (int refresh = 0; refresh < 2; ++refresh) {
      chart->LoadTickKline(view->m_pBars, "600000", 1, -1);
      ASSERT_GT(view->m_barCount, 0);
      EXPECT_FLOAT_EQ(view->m_pBars[static_cast<size_t>(view->m_barCount - 1)].volume, c.live);
    }
    ctx.closeDone = true;
    chart->LoadKline("600000", 1, view->m_pBars, -1, -1);
    chart->LoadTickKline(view->m_pBars, "600000", 1, -1);
    EXPECT_FLOAT_EQ(view->m_pBars[static_cast<size_t>(view->m_barCount - 1)].volume, c.closed);
  }
}

TEST_F(ChartLoad, ExRightsFailureTurnsTheAdjustmentOffOnce) {
  FailingChart failing(view.get(), &doc);
  view->m_period = PERIOD_DAY;
  failing.LoadKline("600000", 1, view->m_pBars, -1, -1);
  ASSERT_EQ(prompts.texts.size(), 1u);
  EXPECT_EQ(prompts.texts[0], "计算除权时遇到错误，可能是跟其它程序有冲突。下一次将不在计算除权！");
  EXPECT_EQ(view->m_chuquanOn, 0);
  EXPECT_FALSE(CVekKlineShowKline::ChuquanPermitted());
  EXPECT_NEAR(view->m_pBars[0].close, 10.0f, 1e-5);
  // Later loads of any chart stay unadjusted and ask nothing.
  view->m_chuquanOn = 1;
  failing.LoadKline("600000", 1, view->m_pBars, -1, -1);
  chart->LoadKline("600000", 1, view->m_pBars, -1, -1);
  EXPECT_EQ(prompts.texts.size(), 1u);
  EXPECT_NEAR(view->m_pBars[0].close, 10.0f, 1e-5);
}

TEST_F(ChartLoad, OverlayLoadLeavesTheViewCounts) {
  view->m_period = PERIOD_WEEK;
  chart->LoadKline("600000", 1, view->m_pBars, -1, -1);
  view->stored.resize(10);
  chart->AddOverlay("600001", 1);
  EXPECT_EQ(chart->m_overlayBarCount[0], 2);
  EXPECT_EQ(chart->m_overlayReadCount[0], 2);
  EXPECT_EQ(view->m_barCount, 3);
  EXPECT_EQ(view->m_readCount, 3);
}

}  // namespace
