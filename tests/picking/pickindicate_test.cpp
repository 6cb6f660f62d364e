// The chart's stock-picking indication: conditions folded into signals on the chart's own bars,
// the trades of those signals, conditions left out, and the indication file's life.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "datastore/stockkind.h"
#include "picking/pickindicate.h"
#include "picking_fixture.h"

namespace {

using zvtest::PickDay;

// Sets up four condition formulas. BROKEN calls an unknown function, so it fails to evaluate.
// Trades enter at the close and are judged over 3 bars against a 10 % target.
class PickIndicate : public zvtest::PickingTest {
 protected:
  void SetUp() override {
    PickingTest::SetUp();
    ind = std::make_unique<CPickIndication>(doc.get());
    AddFormula(FORMULAR_CONDITION, "UP", "c>ref(c,1);");
    AddFormula(FORMULAR_CONDITION, "DOWN", "c<ref(c,1);");
    AddFormula(FORMULAR_CONDITION, "ABOVE11", "c>11;");
    AddFormula(FORMULAR_CONDITION, "BROKEN", "c>nosuchfunction(c);");
    ind->m_priceMode = 4;  // entries at the close
    ind->m_buySellAdditional.buyPrice = 4;
    ind->m_targetPeriod = 3;
    ind->m_targetProfit = 10;
  }
  // Side 0 makes a buy condition and side 1 a sell condition. barsNeeded lets a test ask for more
  // bars than the chart holds.
  ConditionItem Cond(const char* name, int side, int barsNeeded = 0) {
    ConditionItem c = MakeConditionItem(doc.get(), COND_SCREEN, name);
    c.side = side;
    c.barsNeeded = barsNeeded;
    c.periodIndex = PeriodToIndex(PERIOD_WEEK);  // built for another period: the chart's wins
    return c;
  }
  // Bars of the entries of the one result's trades (buy-only mode: the buy signals).
  std::set<int> EntryBars(const std::vector<float>& closes) {
    // The bars are rebuilt on every call, one per day from PickDay(0), and each bar's prices are
    // its close.
    bars.clear();
    for (size_t i = 0; i < closes.size(); ++i) bars.push_back(zvtest::CloseBar(PickDay(static_cast<int>(i)), closes[i]));
    ind->CalcSignals("600000", 1, PERIOD_DAY, static_cast<int>(bars.size()), bars.data(), nullptr);
    std::set<int> out;
    // Anything other than exactly one result returns {-1}, so the case "no usable condition" can
    // be written as the set {-1}.
    if (ind->m_testResults.size() != 1) return {-1};
    for (const PickTradeRecord& t : ind->m_testResults[0]->trades)
      for (size_t b = 0; b < bars.size(); ++b)
        if (bars[b].time == t.buyTime) out.insert(static_cast<int>(b));
    return out;
  }

  std::unique_ptr<CPickIndication> ind;
  std::vector<KlineRecord> bars;
};

TEST_F(PickIndicate, ConditionsFoldIntoBuySignalsByAndOr) {
  const std::vector<float> closes = {10, 11, 12, 11.5f, 10, 12, 13, 9};  // UP 1 2 5 6, ABOVE11 2 3 5 6
  struct Case {
    const char* what;
    std::vector<ConditionItem> conditions;
    int andOr;
    std::set<int> want;
  } cases[] = {
      {"one buy condition", {Cond("UP", 0)}, 0, {1, 2, 5, 6}},
      {"two buys, and: both hold", {Cond("UP", 0), Cond("ABOVE11", 0)}, 0, {2, 5, 6}},
      {"two buys, or: either holds", {Cond("UP", 0), Cond("ABOVE11", 0)}, 1, {1, 2, 3, 5, 6}},
      {"a failing formula is left out", {Cond("UP", 0), Cond("BROKEN", 0)}, 0, {1, 2, 5, 6}},
      {"needing more bars than the chart is left out", {Cond("UP", 0), Cond("ABOVE11", 0, 9)}, 0, {1, 2, 5, 6}},
      {"needing the whole history (-1) is used", {Cond("UP", 0), Cond("ABOVE11", 0, -1)}, 0, {2, 5, 6}},
      {"no usable condition, no result", {Cond("BROKEN", 0)}, 0, {-1}},
  };
  // After each calculation m_on stays true, even when no condition can be used and there is no
  // result.
  for (const Case& c : cases) {
    ind->m_conditions = c.conditions;
    ind->m_andOr = c.andOr;
    EXPECT_EQ(EntryBars(closes), c.want) << c.what;
    EXPECT_TRUE(ind->m_on) << c.what;
  }
}

TEST_F(PickIndicate, BuyAndSellUnderAndAreFoldedPerSide) {
  // The sell condition does not veto a buy: each side folds on its own, then buy-then-sell trades.
  ind->m_conditions = {Cond("UP", 0), Cond("DOWN", 1)};
  ind->m_andOr = 0;
  // UP buys at bars 1, 3 and 4; DOWN sells at bars 2 and 5. The trades are 1→2 and 3→5. The buy at
  // bar 4 falls while the trade from bar 3 is open and starts no new trade.
  EXPECT_EQ(EntryBars({10, 11, 10, 12, 13, 11}), (std::set<int>{1, 3}));
  ASSERT_EQ(ind->m_testResults.size(), 1u);
  const CPickTestResult& r = *ind->m_testResults[0];
  EXPECT_EQ(r.mode, TEST_BUY_SELL);
  ASSERT_EQ(r.trades.size(), 2u);
  EXPECT_EQ(r.trades[0].sellTime, PickDay(2));
  EXPECT_EQ(r.trades[1].sellTime, PickDay(5));

  // With sell conditions only, the result's mode becomes TEST_SELL_ONLY.
  ind->m_conditions = {Cond("DOWN", 1)};
  EntryBars({10, 11, 10, 12, 13, 11});
  ASSERT_EQ(ind->m_testResults.size(), 1u);
  EXPECT_EQ(ind->m_testResults[0]->mode, TEST_SELL_ONLY);
}

TEST_F(PickIndicate, TargetProfitIsAPercentage) {
  // Entry at 9, best 12 within 3 bars: a success against 10 %, a failure against 100 %.
  ind->m_conditions = {Cond("DOWN", 0)};
  // DOWN holds only at bar 1, with entry 9. The best close within 3 bars is 12, a 33.3 % gain:
  // above 10, so a success, and below 100, so a failure.
  for (auto [profit, verdict] : {std::pair{10.0f, TRADE_SUCCESS}, std::pair{100.0f, TRADE_FAILURE}}) {
    ind->m_targetProfit = profit;
    ASSERT_EQ(EntryBars({10, 9, 10, 12, 12, 12}), (std::set<int>{1})) << profit;
    EXPECT_EQ(ind->m_testResults[0]->trades[0].result, verdict) << profit;
  }
}

TEST_F(PickIndicate, FileKeepsConditionsTargetsAndGoesWhenSwitchedOff) {
  ind->m_conditions = {Cond("UP", 0), Cond("DOWN", 1)};
  ind->m_andOr = 1;
  ind->m_targetPeriod = 7;
  ind->m_targetProfit = 2.5f;
  ASSERT_TRUE(ind->Save());
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(CPickIndication::FilePath(), bytes));
  // The file holds the and/or byte, two raw records, and eight bytes for the target period and
  // profit.
  EXPECT_EQ(bytes.size(), 1 + 2 * sizeof(ConditionItem) + 8);

  CPickIndication back(doc.get());
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.m_conditions.size(), 2u);
  EXPECT_EQ(back.m_conditions[1].side, 1);
  EXPECT_EQ(back.m_andOr, 1);
  EXPECT_EQ(back.m_targetPeriod, 7);
  EXPECT_FLOAT_EQ(back.m_targetProfit, 2.5f);

  ind->m_on = true;
  // Switching off clears m_on and deletes the file, so a later Load returns false.
  ind->SwitchOff();
  EXPECT_FALSE(ind->m_on);
  EXPECT_FALSE(zv::FileExists(CPickIndication::FilePath()));
  CPickIndication none(doc.get());
  EXPECT_FALSE(none.Load());
}

}  // namespace
