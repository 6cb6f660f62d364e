// Simulated trades on small bar fixtures: times, prices, bars held, verdicts and stop exits in
// the three modes, with stop rules, fees and a date window.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "picking/conditionset.h"
#include "picking/pickindicate.h"
#include "picking_fixture.h"

namespace {

using zvtest::PickDay;

// One expected trade. Bar indices become times through PickDay, and the held bar count is derived
// from them. stop is compared with PickTradeRecord.stopExit, which is 1 when a stop rule closed
// the trade.
struct Want {
  int entryBar, exitBar;
  float buy, sell;
  int result, stop;
};

// set is rebuilt in every SetUp, so stop rules, fee callbacks and price choices changed by one
// test never reach the next one. Each test builds bars with Bars, runs Simulate, then checks every
// trade with Expect.
class Backtest : public zvtest::PickingTest {
 protected:
  void SetUp() override {
    PickingTest::SetUp();
    set = std::make_unique<CConditionSet>(doc.get());
    set->m_priceMode = 4;  // the typical price is the close
    // Entry choices 0 to 4 price the signal bar itself and 5 to 9 price the next bar;
    // TypicalAndEntryPrices shows choice 4 giving the bar's close.
    set->m_buySellAdditional.buyPrice = 4;
  }
  // Bar i is stamped PickDay(i), so a bar index maps one to one onto the trade times that Expect
  // compares.
  void Bars(const std::vector<float>& closes) {
    bars.clear();
    for (size_t i = 0; i < closes.size(); ++i)
      bars.push_back(zvtest::CloseBar(PickDay(static_cast<int>(i)), closes[i]));
  }
  // Builds an n-long 0/1 flag array with a 1 at each listed bar; every index in at must be below
  // n.
  static std::vector<uint8_t> Signals(size_t n, std::initializer_list<int> at) {
    std::vector<uint8_t> s(n, 0);
    for (int i : at) s[static_cast<size_t>(i)] = 1;
    return s;
  }
  // Runs SimulateTrades over all bars from index 0 and returns its newest entry in m_testResults.
  // The reference stays usable until the results are cleared or set is destroyed. A null end or
  // start leaves that side of the date window open.
  const CPickTestResult& Simulate(std::initializer_list<int> buy, std::initializer_list<int> sell, int mode,
                                  int targetPeriod, float targetProfit, const int32_t* end = nullptr,
                                  const int32_t* start = nullptr) {
    const auto b = Signals(bars.size(), buy), s = Signals(bars.size(), sell);
    EXPECT_TRUE(set->SimulateTrades("600000", 1, b.data(), s.data(), 0, static_cast<int>(bars.size()), bars.data(),
                                    targetPeriod, targetProfit, mode, end, start));
    return *set->m_testResults.back();
  }
  // Checks each trade field by field. returnPct must equal the plain percent change minus fee; for
  // example, buy 11 and sell 13 gives (13 - 11) / 11 * 100 = 18.18. It then checks the totals,
  // with a success ratio of 0 when there are no trades.
  void Expect(const CPickTestResult& r, const std::vector<Want>& want, float fee = 0) {
    // Stops the test before r.trades could be indexed past its end.
    ASSERT_EQ(r.trades.size(), want.size());
    int success = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      const PickTradeRecord& t = r.trades[i];
      const Want& w = want[i];
      EXPECT_EQ(t.buyTime, PickDay(w.entryBar)) << i;
      EXPECT_EQ(t.sellTime, PickDay(w.exitBar)) << i;
      EXPECT_FLOAT_EQ(t.buyPrice, w.buy) << i;
      EXPECT_FLOAT_EQ(t.sellPrice, w.sell) << i;
      EXPECT_EQ(t.barsHeld, w.exitBar - w.entryBar) << i;
      EXPECT_NEAR(t.returnPct, (w.sell - w.buy) / w.buy * 100 - fee, 1e-4) << i;
      EXPECT_EQ(t.result, w.result) << i;
      EXPECT_EQ(t.stopExit, w.stop) << i;
      // Only TRADE_SUCCESS counts; failures and unfinished trades both stay out of successCount
      // and successRatio.
      success += w.result == TRADE_SUCCESS;
    }
    EXPECT_EQ(r.tradeCount, static_cast<int>(want.size()));
    EXPECT_EQ(r.successCount, success);
    EXPECT_FLOAT_EQ(r.successRatio, want.empty() ? 0.0f : static_cast<float>(success) / want.size());
  }

  std::unique_ptr<CConditionSet> set;
  std::vector<KlineRecord> bars;
};

TEST_F(Backtest, BuySignalsAloneOverlapAndTakeTheBestExitOfTheWindow) {
  Bars({10, 11, 12, 10, 13, 12, 14, 11, 10, 10});
  const CPickTestResult& r = Simulate({1, 4, 8}, {}, TEST_BUY_ONLY, 4, 0.1f);
  EXPECT_EQ(r.mode, TEST_BUY_ONLY);
  EXPECT_EQ(r.code, "600000");
  // A period of 4 with a profit of 0.1 asks for 2.5 % a bar. From bar 1 at 11, the best close of
  // bars 2 to 5 is 13 on bar 4, a 6 % a bar gain. The bar 4 trade overlaps the first one and peaks
  // at 14 on bar 6. Bar 8 has only one bar left, so its window cannot complete.
  Expect(r, {{1, 4, 11, 13, TRADE_SUCCESS, 0},
             {4, 6, 13, 14, TRADE_SUCCESS, 0},
             {8, 9, 10, 10, TRADE_UNFINISHED, 0}});
}

// A period from a file or the command line near INT_MAX: the window ends at the last bar, the
// trade is unfinished, and no sum of bar index and period overflows.
TEST_F(Backtest, HugeTargetPeriodShrinksTheWindowToTheBars) {
  Bars({10, 11, 12, 13});
  // Whatever the period, the window stops at bar 3, the last bar, so both trades end on or before
  // it and are unfinished.
  for (int period : {PICK_MAX_TARGET_PERIOD, PICK_MAX_TARGET_PERIOD + 1, INT_MAX}) {
    Expect(Simulate({1}, {}, TEST_BUY_ONLY, period, 0.1f), {{1, 3, 11, 13, TRADE_UNFINISHED, 0}});
    // The sell on bar 2 looks back as far as bar 0 and takes its close of 10 as the entry.
    Expect(Simulate({}, {2}, TEST_SELL_ONLY, period, 0.1f), {{0, 2, 10, 12, TRADE_UNFINISHED, 0}});
  }
}

// The indication file's tail takes only a period and a profit its dialog can enter.
TEST_F(Backtest, IndicationFileTailOutOfRangeKeepsTheDialogValues) {
  struct Case {
    int32_t period;
    float profit;
    int32_t wantPeriod;
    float wantProfit;
  } cases[] = {{7, 2.5f, 7, 2.5f},
               {PICK_MAX_TARGET_PERIOD, 0, PICK_MAX_TARGET_PERIOD, 0},
               {INT_MAX, NAN, 20, 10},
               {0, -1, 20, 10},
               {INT32_MIN, INFINITY, 20, 10}};
  for (const Case& c : cases) {
    // Every case saves to the same FilePath(), so each Load reads only the tail that was just
    // written.
    CPickIndication saved(doc.get());
    saved.m_conditions.push_back(ConditionItem{});
    ASSERT_TRUE(saved.SaveConditions(CPickIndication::FilePath(), 0, 0, c.period, c.profit));
    CPickIndication back(doc.get());
    // Presetting 20 and 10 makes a rejected tail show up as these values left unchanged.
    back.m_targetPeriod = 20;
    back.m_targetProfit = 10;
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.m_targetPeriod, c.wantPeriod) << c.period;
    EXPECT_EQ(back.m_targetProfit, c.wantProfit) << c.period;
  }
}

TEST_F(Backtest, NextBarEntry) {
  Bars({10, 11, 12, 10, 13, 12, 14, 11, 10, 10});
  set->m_buySellAdditional.buyPrice = 9;  // next bar's close
  // On the last bar there is no next bar: that bar's typical price.
  Expect(Simulate({1, 9}, {}, TEST_BUY_ONLY, 4, 0.1f),
         {{2, 4, 12, 13, TRADE_SUCCESS, 0}, {9, 9, 10, 10, TRADE_UNFINISHED, 0}});
}

TEST_F(Backtest, TargetRuleJudgesTheChangePerBar) {
  Bars({10, 10.3f, 10.4f, 10.5f, 10, 10});
  // 5 % over 3 bars is 1.67 % a bar: enough for 1 % a bar (target 5 % in 5 bars), not for 2 %.
  Expect(Simulate({0}, {}, TEST_BUY_ONLY, 5, 0.05f), {{0, 3, 10, 10.5f, TRADE_SUCCESS, 0}});
  Expect(Simulate({0}, {}, TEST_BUY_ONLY, 5, 0.10f), {{0, 3, 10, 10.5f, TRADE_FAILURE, 0}});
}

TEST_F(Backtest, SellSignalsAloneLookBackForTheLowestEntry) {
  Bars({10, 9, 8, 12, 11, 7, 13});
  // The sell on bar 1 can look back only to bar 0, less than the 3-bar period, so it is
  // unfinished. The sell on bar 3 takes the lowest of bars 0 to 2, which is 8 on bar 2. The sell
  // on bar 6 takes the 7 on bar 5.
  Expect(Simulate({}, {1, 3, 6}, TEST_SELL_ONLY, 3, 0.1f), {{0, 1, 10, 9, TRADE_UNFINISHED, 0},
                                                            {2, 3, 8, 12, TRADE_SUCCESS, 0},
                                                            {5, 6, 7, 13, TRADE_SUCCESS, 0}});
  // A sell signal on bar 0 enters on bar 0 itself and fails.
  Bars({10, 11, 12, 13});
  // The sell on bar 3 with a period of 1 pairs with bar 2 at 12. That is 8.3 % in one bar against
  // a 10 % target, so the trade fails.
  Expect(Simulate({}, {0, 3}, TEST_SELL_ONLY, 1, 0.1f),
         {{0, 0, 10, 10, TRADE_UNFINISHED, 0}, {2, 3, 12, 13, TRADE_FAILURE, 0}});
}

TEST_F(Backtest, BuyAndSellWithStopLossResumeAfterTheSellSignal) {
  Bars({10, 10, 9, 8, 12, 11, 10, 10.2f, 14, 15});
  set->m_buySellAdditional.stopLossOn = 1;
  set->m_buySellAdditional.stopLossRate = 5;
  // The bar 1 buy at 10 drops to 9 on bar 2, a 10 % loss beyond the 5 % stop, so it exits there
  // with the stop flag set. The next buy is looked for only after the sell signal on bar 5. Bar 6
  // exits at the bar 8 sell for 14. Bar 9 has no later bar.
  const CPickTestResult& r = Simulate({1, 3, 6, 9}, {5, 8}, TEST_BUY_SELL, 5, 0.1f);
  EXPECT_EQ(r.mode, TEST_BUY_SELL);
  // The buy on bar 3 lies inside the first trade's signal span: skipped.
  Expect(r, {{1, 2, 10, 9, TRADE_FAILURE, 1},
             {6, 8, 10, 14, TRADE_SUCCESS, 0},
             {9, 9, 15, 15, TRADE_UNFINISHED, 0}});
}

TEST_F(Backtest, TakeProfitAndMaximumDays) {
  Bars({10, 10, 10.5f, 11.5f, 12, 10, 10});
  set->m_buySellAdditional.takeProfitOn = 1;
  set->m_buySellAdditional.takeProfitRate = 10;
  // Bar 2 is only +5 %, and bar 3 at 11.5 is the first close at or above +10 %, so the take-profit
  // closes the trade there.
  Expect(Simulate({0}, {5}, TEST_BUY_SELL, 5, 0.1f), {{0, 3, 10, 11.5f, TRADE_SUCCESS, 1}});
  set->m_buySellAdditional.takeProfitOn = 0;
  set->m_buySellAdditional.maxDaysOn = 1;
  set->m_buySellAdditional.maxDays = 2;
  // With a limit of 2 days the trade is closed on bar 0 + 2, ahead of the bar 5 sell signal, and
  // is flagged as a stop exit.
  Expect(Simulate({0}, {5}, TEST_BUY_SELL, 5, 0.1f), {{0, 2, 10, 10.5f, TRADE_SUCCESS, 1}});
  set->m_buySellAdditional.maxDays = 6;  // the sell signal comes first
  Expect(Simulate({0}, {5}, TEST_BUY_SELL, 5, 0.1f), {{0, 5, 10, 10, TRADE_FAILURE, 0}});
}

TEST_F(Backtest, FeesAreDeducted) {
  Bars({10, 10, 10});
  set->m_buySellAdditional.deductFees = 1;
  // With no fee callback set, 0.75 percentage points are taken off each return.
  Expect(Simulate({0}, {}, TEST_BUY_ONLY, 2, 0.1f), {{0, 1, 10, 10, TRADE_FAILURE, 0}}, 0.75f);
  set->m_feeRate = [](const std::string&, int) { return 0.003f; };
  // The callback's rate is applied as a percentage: 0.003 takes 0.3 points off.
  Expect(Simulate({0}, {}, TEST_BUY_ONLY, 2, 0.1f), {{0, 1, 10, 10, TRADE_FAILURE, 0}}, 0.3f);
  set->m_feeRate = [](const std::string&, int) { return 2.0f; };  // 200 %: not a fee rate
  EXPECT_FLOAT_EQ(set->FeePercent("600000", 1), 0.75f);
}

TEST_F(Backtest, DateWindowKeepsTradesBoughtInsideIt) {
  Bars({10, 11, 12, 13, 14, 15});
  // start lies 10 hours before bar 2's stamp and end is bar 3's stamp. Because whole days count,
  // only the buys on bars 2 and 3 are kept, and the bar 3 trade may still exit after the window on
  // bar 4.
  const int32_t start = PickDay(2) - 3600 * 10, end = PickDay(3);  // whole days count
  Expect(Simulate({1, 2, 3, 4}, {}, TEST_BUY_ONLY, 1, 0.05f, &end, &start),
         {{2, 3, 12, 13, TRADE_SUCCESS, 0}, {3, 4, 13, 14, TRADE_SUCCESS, 0}});
  const int32_t late = PickDay(100), later = PickDay(200);
  const CPickTestResult& none = Simulate({1, 2}, {}, TEST_BUY_ONLY, 1, 0.1f, &later, &late);
  // A window past every bar yields an empty result, yet it is still appended, as the count of 2
  // shows.
  Expect(none, {});
  EXPECT_EQ(set->m_testResults.size(), 2u);
  const auto b = Signals(bars.size(), {1});
  // With mode 3, SimulateTrades returns false and appends nothing.
  EXPECT_FALSE(set->SimulateTrades("600000", 1, b.data(), b.data(), 0, 6, bars.data(), 1, 0.1f, 3, nullptr, nullptr));
  EXPECT_EQ(set->m_testResults.size(), 2u);
}

TEST_F(Backtest, TypicalAndEntryPrices) {
  KlineRecord b[2] = {{0, 10, 14, 8, 12, 0, 0, 0}, {0, 20, 24, 18, 22, 0, 0, 0}};
  const float typical[5] = {11.5f, 34.0f / 3, 11, 11, 12};
  for (int mode = 0; mode < 5; ++mode) {
    set->m_priceMode = mode;
    EXPECT_FLOAT_EQ(set->GetBarPrice(b[0]), typical[mode]) << mode;
  }
  set->m_priceMode = 9;
  // Price mode 9 falls back to the same price as mode 0.
  EXPECT_FLOAT_EQ(set->GetBarPrice(b[0]), 11.5f);
  const float entry[10] = {11.5f, 10, 14, 8, 12, 21.5f, 20, 24, 18, 22};
  for (int choice = 0; choice < 10; ++choice) {
    int next = -1;
    EXPECT_FLOAT_EQ(set->GetEntryPrice(b, choice, &next), entry[choice]) << choice;
    // Choices above 4 read the next bar and report it through next; choices 0 to 4 report 0.
    EXPECT_EQ(next, choice > 4 ? 1 : 0);
  }
  int next = 0;
  // With null bars the price is 0, and next is still set for a next-bar choice.
  EXPECT_EQ(set->GetEntryPrice(nullptr, 7, &next), 0.0f);
  EXPECT_EQ(next, 1);
}

TEST_F(Backtest, TestStockTurnsConditionsIntoSignals) {
  AddFormula(FORMULAR_CONDITION, "UP", "c>ref(c,1);");
  AddFormula(FORMULAR_CONDITION, "DOWN", "c<ref(c,1);");
  ConditionItem buy = MakeConditionItem(doc.get(), COND_SCREEN, "UP"), sell = MakeConditionItem(doc.get(), COND_SCREEN, "DOWN");
  sell.side = 1;
  // A condition whose side is 1 supplies the sell signals. Having both sides present makes the run
  // a TEST_BUY_SELL one.
  set->m_conditions = {buy, sell};
  Bars({10, 11, 10, 12, 13, 11});
  KlineRecord* p = AllocKlines(static_cast<int>(bars.size()));
  std::copy(bars.begin(), bars.end(), p);
  EXPECT_EQ(set->TestStock("600000", 1, 6, &p, 5, 0.1f, nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(set->m_testResults.size(), 1u);
  EXPECT_EQ(set->m_testResults[0]->mode, TEST_BUY_SELL);
  // UP fires on bars 1, 3 and 4, and DOWN on bars 2 and 5. The buy on bar 1 at 11 sells at 10 on
  // bar 2. The buy on bar 3 at 12 absorbs the bar 4 signal and sells at 11 on bar 5.
  Expect(*set->m_testResults[0], {{1, 2, 11, 10, TRADE_FAILURE, 0}, {3, 5, 12, 11, TRADE_FAILURE, 0}});

  set->m_conditions = {sell};
  EXPECT_EQ(set->TestStock("600000", 1, 6, &p, 2, 0.1f, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(set->m_testResults.back()->mode, TEST_SELL_ONLY);
  set->m_conditions = {MakeConditionItem(doc.get(), COND_SCREEN, "GONE")};
  // The return value is 1 even though the missing formula produces no signals and no result.
  EXPECT_EQ(set->TestStock("600000", 1, 6, &p, 2, 0.1f, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(set->m_testResults.size(), 2u);  // nothing computable: no result
  // A bar count of 0 gives 0, and no result is added.
  EXPECT_EQ(set->TestStock("600000", 1, 0, &p, 2, 0.1f, nullptr, nullptr, nullptr), 0);
  FreeKlines(p);
}

TEST_F(Backtest, AverageReturnOverAllResults) {
  AddStock("600000", 1);
  AddStock("600002", 1);
  // Pushes a result straight into m_testResults without SimulateTrades, filling only the code,
  // kind, tradeCount and each trade's returnPct.
  auto result = [&](const char* code, std::vector<float> returns) {
    auto r = std::make_unique<CPickTestResult>();
    r->code = code;
    r->kind = 1;
    for (float v : returns) {
      PickTradeRecord t{};
      t.returnPct = v;
      r->trades.push_back(t);
    }
    r->tradeCount = static_cast<int>(returns.size());
    set->m_testResults.push_back(std::move(r));
  };
  float win = -1;
  int trades = -1;
  // The starting values of -1 show that all three outputs are written, as zeros, when there are no
  // results.
  EXPECT_EQ(set->CalcAverageReturn(&win, &trades), 0.0f);
  EXPECT_EQ(win, 0.0f);
  EXPECT_EQ(trades, 0);
  result("600000", {10, -4});
  result("600001", {5});  // not in the stock table: counted, not averaged
  result("600002", {});
  EXPECT_FLOAT_EQ(set->CalcAverageReturn(&win, &trades), 1.0f);
  EXPECT_FLOAT_EQ(win, 50.0f / 3);
  EXPECT_EQ(trades, 1);
  // ClearTestResults empties the whole result list.
  set->ClearTestResults();
  EXPECT_TRUE(set->m_testResults.empty());
}

}  // namespace
