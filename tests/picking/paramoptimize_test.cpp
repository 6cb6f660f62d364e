// Parameter optimisation: the scan windows, the settings file, the target's signal line, the
// refusals and a run worked out by hand, in the core and through zorvan-tool.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "formula/formulalib.h"
#include "picking/alarmstore.h"
#include "picking/conditionset.h"
#include "picking/paramoptimize.h"
#include "picking_fixture.h"
#include "platform/paths.h"
#include "support/runcommand.h"

namespace {

TEST(OptimizeWindow, RoundsNarrowAroundTheBest) {
  struct Case {
    float current, minimum, maximum, step;
    int round, rounds;
    double lo, hi;
  } cases[] = {
      {12, 5, 30, 1, 0, 5, 5, 30},    // round 0: the whole range (30 itself not tested: v < hi)
      {12, 5, 30, 1, 1, 5, 5, 21},    // h = (int)((4/15 + 0.1) * 25) = 9: 3 raised to 5, 21
      {12, 5, 30, 1, 4, 5, 8, 16},    // h = (int)((1/15 + 0.1) * 25) = 4
      {28, 5, 30, 1, 1, 5, 19, 30},   // above the maximum: the maximum
      {10, 0, 20, 2, 1, 2, 6, 14},    // w = 10, h = (int)((1/6 + 0.1) * 10) = 2, in steps of 2
      {12, 5, 30, 1e-30f, 1, 5, 12, 12},  // a step tiny against the range: no overflow, no window
  };
  for (const Case& c : cases) {
    const OptimizeWindow w = OptimizeScanWindow(c.current, c.minimum, c.maximum, c.step, c.round, c.rounds);
    EXPECT_DOUBLE_EQ(w.lo, c.lo) << c.current << " round " << c.round;
    EXPECT_DOUBLE_EQ(w.hi, c.hi) << c.current << " round " << c.round;
  }
}

// One stock whose trades are worked out by hand: flat bars (every price the close), entry at
// the signal bar's close, hold 2 bars, so a signal at bar i buys c[i] and sells c[i + 1].
class Optimize : public zvtest::PickingTest {
 protected:
  void SetUp() override {
    PickingTest::SetUp();
    AddStock("600100", KIND_SH_A, 16, 17);
    WriteCloses("600100", KIND_SH_A, {10, 12, 11, 13, 12, 15, 14, 28, 17, 16});
    BuySellAdditional a{};
    a.SetDefaults();
    a.buyPrice = 4;
    ASSERT_TRUE(SaveBuySellAdditional(a));
    f = AddFormula(FORMULAR_INDICATOR, "HOLD", "b:c<n,buycase;", {{"n", 12}});
    f->m_block.minValue[0] = 10;
    f->m_block.maxValue[0] = 20;
    f->m_block.step[0] = 1;
    f->m_block.optimize[0] = 1;
    f->m_block.trialFlag = 1;
    stocks = {MakeStockListItem("600100", KIND_SH_A)};
  }
  CFormularContent* f = nullptr;
  std::vector<StockListItem> stocks;
};

// c < n buys at these bars (returns in %): n 13 -> 10, 12, 11, 12 (+20, -8.33, +18.18, +25):
// average 13.71, 3 of 4 win: 75, score 1028.4; n 14 adds 13 (-7.69): 565.9; n 15 adds 14
// (+100): average 24.53, 4 of 6: 66.7, score 1635; n 16 adds 15 (-6.67): 1146.8; n 17 adds
// 16, the last bar (unfinished, 0): 878; n 18, 19 add 17 (-5.88): 664.7. n 12 buys 10 and 11
// only (score 1909) but two trades never make a best. Round 1 scans 13..16 around 15 and
// finds nothing better.
const char* const kHandLog =
    "参数：13 \r\n平均收益：13.71 盈亏系数：75 交易次数：4\r\n"
    "参数：15 \r\n平均收益：24.53 盈亏系数：66 交易次数：6\r\n";

TEST_F(Optimize, RunKeepsTheBestScoreWithMoreThanTwoTrades) {
  CParamOptimizer opt(doc.get());
  ASSERT_EQ(opt.SetTarget(nullptr, nullptr, 0, f, PERIOD_DAY, nullptr, stocks), OPT_OK);
  EXPECT_EQ(opt.m_condition.side, 0);
  EXPECT_EQ(opt.m_condition.line, 0);
  EXPECT_EQ(opt.m_condition.barsNeeded, 1500);
  opt.m_rounds = 2;
  opt.m_holdPeriod = 2;
  opt.m_running = 1;
  std::vector<int> positions;
  int total = 0, logged = 0;
  CParamOptimizer::Callbacks cb;
  cb.progress = [&](int p, int t) {
    positions.push_back(p);
    total = t;
  };
  cb.logged = [&] { ++logged; };
  ASSERT_EQ(opt.Run(cb), 1);
  EXPECT_EQ(zv::GbkToUtf8(opt.m_log), kHandLog);
  EXPECT_EQ(logged, 2);
  EXPECT_EQ(total, 10);
  // Round 0: 10..19, round 1: 13..16 (each round starts at 0).
  EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1, 2, 3, 4}));
  EXPECT_EQ(f->m_trialValues[0], 15.0f);
  EXPECT_EQ(opt.m_condition.params[0], 15.0f);
  EXPECT_EQ(zv::GbkToUtf8(opt.SummaryText(1)), "优化后的参数为：\r\nn:15  \r\n");
  EXPECT_EQ(zv::GbkToUtf8(opt.SummaryText(0)), "请设置好各项参数后，点击“执行优化计算”按钮进行优化参数。");
}

TEST_F(Optimize, StopEndsTheRunAndRefusalsSayWhy) {
  CParamOptimizer opt(doc.get());
  ASSERT_EQ(opt.SetTarget(nullptr, nullptr, 0, f, PERIOD_DAY, nullptr, stocks), OPT_OK);
  opt.m_holdPeriod = 2;
  opt.m_running = 1;
  CParamOptimizer::Callbacks cb;
  int tested = 0;
  cb.stockDone = [&] {
    if (++tested == 3) opt.Stop();
  };
  EXPECT_EQ(opt.Run(cb), 0);
  EXPECT_EQ(opt.m_status, OPT_STOPPED);
  EXPECT_EQ(tested, 3);

  std::vector<StockListItem> eleven(11, stocks[0]);
  struct Case {
    const char* what;
    std::function<void(CParamOptimizer&)> arrange;
    OptimizeStatus status;
  } cases[] = {
      {"not running", [](CParamOptimizer& o) { o.m_running = 0; }, OPT_STOPPED},
      {"trial flag off", [&](CParamOptimizer&) { f->m_block.trialFlag = 0; }, OPT_NOT_ALLOWED},
      {"nothing marked", [&](CParamOptimizer&) { f->m_block.optimize[0] = 0; }, OPT_NO_PARAMETER},
      {"no stocks", [](CParamOptimizer& o) { o.m_stocks.clear(); }, OPT_NO_STOCKS},
      {"eleven stocks, No", [&](CParamOptimizer& o) { o.m_stocks = eleven; }, OPT_DECLINED},
      {"kind -6", [](CParamOptimizer& o) { o.m_condition.kind = COND_FUNDAMENTAL; }, OPT_BAD_KIND},
  };
  for (const Case& c : cases) {
    f->m_block.trialFlag = 1;
    f->m_block.optimize[0] = 1;
    CParamOptimizer o(doc.get());
    ASSERT_EQ(o.SetTarget(nullptr, nullptr, 0, f, PERIOD_DAY, nullptr, stocks), OPT_OK);
    o.m_running = 1;
    c.arrange(o);
    CParamOptimizer::Callbacks none;
    none.confirmMany = [](int n) { return n <= 10; };
    EXPECT_EQ(o.Run(none), 0) << c.what;
    EXPECT_EQ(o.m_status, c.status) << c.what;
    EXPECT_TRUE(o.m_log.empty()) << c.what;
  }
}

TEST_F(Optimize, TargetFindsTheSignalLine) {
  AddFormula(FORMULAR_INDICATOR, "PLAIN", "a:ma(c,n);", {{"n", 5}});
  AddFormula(FORMULAR_INDICATOR, "EXIT", "a:ma(c,n);s:c>n,sellcase;b:c<n,buycase;", {{"n", 5}});
  CParamOptimizer opt(doc.get());
  EXPECT_EQ(opt.SetTarget(nullptr, nullptr, 0, CConditionEngine::FindFormula(-1, "PLAIN", doc.get()), PERIOD_WEEK,
                          nullptr, stocks),
            OPT_NO_SIGNAL_LINE);
  ASSERT_EQ(opt.SetTarget(nullptr, nullptr, 0, CConditionEngine::FindFormula(-1, "EXIT", doc.get()), PERIOD_WEEK,
                          nullptr, stocks),
            OPT_OK);
  EXPECT_EQ(opt.m_condition.line, 1);  // the first signal line in line order: a sell line
  EXPECT_EQ(opt.m_condition.side, 1);
  EXPECT_EQ(opt.m_condition.kind, COND_INDICATOR);
  EXPECT_EQ(opt.m_condition.periodIndex, PeriodToIndex(PERIOD_WEEK));

  ConditionItem c{};
  c.kind = COND_INDICATOR;
  zv::CopyGbkField(c.name, sizeof c.name, "GONE");
  c.periodIndex = 7;
  EXPECT_EQ(opt.SetTarget(&c, nullptr, 0, nullptr, 5, nullptr, stocks), OPT_NO_FORMULA);
  zv::CopyGbkField(c.name, sizeof c.name, "HOLD");
  ASSERT_EQ(opt.SetTarget(&c, nullptr, 0, nullptr, 5, nullptr, stocks), OPT_OK);
  EXPECT_EQ(opt.m_formula, f);
  EXPECT_EQ(opt.m_period, ConditionPeriods()[7].code);
  c.kind = COND_PRICE_ALARM;
  EXPECT_EQ(opt.SetTarget(&c, nullptr, 0, nullptr, 5, nullptr, stocks), OPT_BAD_KIND);
}

TEST_F(Optimize, SettingsFileDefaultsAndDamage) {
  ParamSettingRecord settings = FreshParamSettings();
  const std::string path = zv::StorePath("data\\ParamSetting.par");
  EXPECT_FALSE(LoadParamSettings(settings));
  EXPECT_FALSE(zv::FileExists(path));  // reading writes nothing
  EXPECT_EQ(SettingsRounds(settings), 5);
  EXPECT_EQ(SettingsHoldPeriod(settings), 20);
  settings.rounds = 7;
  settings.holdPeriod = 15;
  ASSERT_TRUE(SaveParamSettings(settings));
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(path, bytes));
  ASSERT_EQ(bytes.size(), 256u);
  int32_t v[4];
  std::memcpy(v, bytes.data(), sizeof v);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 7);
  EXPECT_EQ(v[2], 15);
  EXPECT_EQ(v[3], 1200);
  // Values the dialog could never store keep the defaults instead of running for ever.
  for (int32_t rounds : {-3, 1, 1001, 0x7FFFFFFF}) {
    v[1] = rounds;
    v[2] = -1;
    std::memcpy(bytes.data(), v, sizeof v);
    ASSERT_TRUE(zv::WriteFileAtomic(path, bytes.data(), bytes.size()));
    ASSERT_TRUE(LoadParamSettings(settings));
    EXPECT_EQ(SettingsRounds(settings), 5) << rounds;
    EXPECT_EQ(SettingsHoldPeriod(settings), 20);
  }
  // The holding period takes what the dialog takes, 1 to 100000.
  for (auto [hold, taken] : {std::pair{100000, 100000}, {100001, 20}, {0x7FFFFFFF, 20}, {1, 1}}) {
    v[2] = hold;
    std::memcpy(bytes.data(), v, sizeof v);
    ASSERT_TRUE(zv::WriteFileAtomic(path, bytes.data(), bytes.size()));
    ASSERT_TRUE(LoadParamSettings(settings));
    EXPECT_EQ(SettingsHoldPeriod(settings), taken) << hold;
  }
}

TEST_F(Optimize, ToolRunsTheHandWorkedCaseAndWritesTheSettings) {
  ASSERT_TRUE(SerializeFormularLibrary(doc.get(), FORMULAR_INDICATOR, false));
  doc->KlineFiles().Close();
  doc->m_stockData.Close();
  const std::string tool = "--root " + root.path() + " optimize HOLD ";
  zvtest::ToolRun r = zvtest::RunTool(tool + "--param n --from 10 --to 20 --step 1 --rounds 2 --hold 2 SH600100");
  ASSERT_EQ(r.rc, 0) << r.err;
  std::string log = kHandLog, plain;
  for (char c : log)
    if (c != '\r') plain += c;
  EXPECT_EQ(r.out, "优化后的参数为：\nn:15  \n" + plain);
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(zv::StorePath("data\\ParamSetting.par"), bytes));
  ASSERT_EQ(bytes.size(), 256u);
  int32_t v[4];
  std::memcpy(v, bytes.data(), sizeof v);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 2);
  EXPECT_EQ(v[3], 1200);
  EXPECT_EQ(bytes.find_first_not_of('\0', 16), std::string::npos);

  struct Bad {
    const char* args;
    int rc;
  } bad[] = {
      {"--param n --from 10 --to 20 --step 1 --rounds 1 SH600100", 2},     // rounds 2..1000
      {"--param x --from 10 --to 20 --step 1 --rounds 2 SH600100", 2},     // no such parameter
      {"--param n --from 20 --to 10 --step 1 --rounds 2 SH600100", 2},
      {"--param n --from 10 --to 20 --step 1 --rounds 2 XX600100", 2},
      {"--param 1 --from 10 --to 20 --step 1 --rounds 2", 2},               // no stock
  };
  for (const Bad& b : bad) EXPECT_EQ(zvtest::RunTool(tool + b.args).rc, b.rc) << b.args;
  EXPECT_EQ(zvtest::RunTool("--root " + root.path() + " optimize NONE --param 1 --from 1 --to 2 --step 1 --rounds 2 SH600100").rc, 1);
}

}  // namespace
