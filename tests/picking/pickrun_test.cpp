// The pick run over a fixture market: the picked set is exactly the stocks whose series meet
// the conditions on the chosen bar.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "picking/alarmstore.h"
#include "picking/pickrun.h"
#include "picking_fixture.h"

namespace {

// 40 day bars of one of four shapes, by group:
// 0: falling, then a jump to 40 on the last bar (ma5 crosses ma20 today, close above 25);
// 1: falling, then a jump to 22 (crosses today, close below 25);
// 2: rising all along (ma5 above ma20 the whole time, no cross; last close 29.5);
// 3: falling all along (no cross; last close 16.1).
std::vector<float> Shape(int group) {
  std::vector<float> v;
  for (int k = 0; k < 39; ++k) v.push_back(group == 2 ? 10.0f + 0.5f * k : 20.0f - 0.1f * k);
  v.push_back(group == 0 ? 40.0f : group == 1 ? 22.0f : group == 2 ? 29.5f : 16.1f);
  return v;
}

class PickRun : public zvtest::PickingTest {
 protected:
  void SetUp() override {
    PickingTest::SetUp();
    run = CStockPickRun(doc.get());
    for (int i = 0; i < kStocks; ++i) {
      const int kind = i % 2 ? KIND_SZ_A : KIND_SH_A;
      const std::string code = Code(i);
      AddStock(code, kind, 10, 10);
      WriteCloses(code, kind, Shape(i % 4));
    }
    AddFormula(FORMULAR_CONDITION, "XMA", "cross(ma(c,n),ma(c,m));", {{"n", 5}, {"m", 20}});
    AddFormula(FORMULAR_CONDITION, "HIGH", "c>x;", {{"x", 25}});
    std::vector<StockRangeItem> range(2);
    range[0].code = KIND_SH_A;
    range[1].code = KIND_SZ_A;
    ExpandStockRange(doc.get(), range, run.m_stocks);
  }
  static std::string Code(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", i % 2 ? 1000 + i : 600000 + i);
    return buf;
  }
  ConditionItem Condition(const char* name) {
    ConditionItem c = MakeConditionItem(doc.get(), COND_SCREEN, name);
    c.barsNeeded = CConditionEngine::CalcBarsNeeded(c, doc.get(), 10);
    return c;
  }
  std::set<std::string> Picked() const {
    std::set<std::string> s;
    for (const StockListItem& r : run.m_results) s.insert(r.code);
    return s;
  }
  std::set<std::string> Groups(std::initializer_list<int> groups) const {
    std::set<std::string> s;
    for (int i = 0; i < kStocks; ++i)
      for (int g : groups)
        if (i % 4 == g) s.insert(Code(i));
    return s;
  }

  static constexpr int kStocks = 300;
  CStockPickRun run;
};

TEST_F(PickRun, TodaysBarPicksExactlyTheStocksThatMeetTheCondition) {
  ASSERT_EQ(run.m_stocks.size(), static_cast<size_t>(kStocks));
  run.m_conditions = {Condition("XMA")};
  EXPECT_EQ(run.Run(), kStocks / 2);
  EXPECT_EQ(Picked(), Groups({0, 1}));
  EXPECT_EQ(run.m_doneCount, kStocks);
  EXPECT_FALSE(run.m_stopped);
}

TEST_F(PickRun, AndOrOfTwoConditions) {
  run.m_conditions = {Condition("XMA"), Condition("HIGH")};
  run.m_andOr = 0;
  run.Run();
  EXPECT_EQ(Picked(), Groups({0}));
  run.m_andOr = 1;
  run.Run();
  EXPECT_EQ(Picked(), Groups({0, 1, 2}));
}

TEST_F(PickRun, ConditionNeedingMoreBarsThanAStockHas) {
  ConditionItem longer = Condition("XMA");
  longer.params[1] = 60;  // needs 70 bars; every stock has 40
  longer.barsNeeded = CConditionEngine::CalcBarsNeeded(longer, doc.get(), 10);
  ASSERT_EQ(longer.barsNeeded, 70);
  run.m_conditions = {longer, Condition("HIGH")};
  run.m_andOr = 0;
  EXPECT_EQ(run.Run(), 0);  // rejects every stock
  run.m_andOr = 1;
  run.Run();  // skipped: the second condition decides
  EXPECT_EQ(Picked(), Groups({0, 2}));
}

class StopAfter : public zv::IProgress {
 public:
  explicit StopAfter(int n) : m_n(n) {}
  void Begin(const std::string&, int total) override { this->total = total; }
  void Step(int position, const std::string&) override { steps = position; }
  bool Cancelled() override { return steps >= m_n; }
  void End() override { ended = true; }
  int total = 0, steps = 0;
  bool ended = false;

 private:
  int m_n;
};

TEST_F(PickRun, StoppedRunKeepsThePartDone) {
  run.m_conditions = {Condition("XMA")};
  StopAfter progress(37);
  run.Run(&progress);
  EXPECT_TRUE(run.m_stopped);
  EXPECT_EQ(progress.total, kStocks);
  EXPECT_TRUE(progress.ended);
  EXPECT_EQ(run.m_doneCount, 37);
  std::set<std::string> want;
  for (int i = 0; i < 37; ++i) {
    const std::string code = run.m_stocks[static_cast<size_t>(i)].code;
    if (Groups({0, 1}).count(code)) want.insert(code);
  }
  EXPECT_EQ(Picked(), want);
  EXPECT_FALSE(want.empty());
}

TEST_F(PickRun, HistoryWindowFindsOnlySignalsInsideIt) {
  // One stock that crosses at bar 20 and then keeps rising: the only cross is that day.
  std::vector<float> v;
  for (int k = 0; k < 20; ++k) v.push_back(20.0f - 0.1f * k);
  for (int k = 20; k < 40; ++k) v.push_back(30.0f + k);
  AddStock("600999", KIND_SH_A, 10, 10);
  WriteCloses("600999", KIND_SH_A, v);
  run.m_conditions = {Condition("XMA")};
  KlineRecord* bars = nullptr;
  const int n = CConditionEngine::LoadConditionKline(doc.get(), "600999", KIND_SH_A, &bars, -1, PERIOD_DAY, nullptr, 0,
                                                     true, nullptr, nullptr);
  ASSERT_EQ(n, 40);
  const struct {
    int from, to;
    bool want;
  } cases[] = {{18, 22, true}, {20, 20, true}, {21, 39, false}, {0, 19, false}, {-10, -1, false}, {30, 90, false}};
  for (const auto& c : cases)
    EXPECT_EQ(run.CalcSignalSeries("600999", KIND_SH_A, n, &bars, zvtest::PickDay(c.from), zvtest::PickDay(c.to),
                                   nullptr),
              c.want)
        << c.from << ".." << c.to;
  FreeKlines(bars);

  run.m_historyMode = 1;
  run.m_startDate = zvtest::PickDay(15);
  run.m_endDate = zvtest::PickDay(25);
  run.m_stocks = {MakeStockListItem("600999", KIND_SH_A), MakeStockListItem(Code(0), KIND_SH_A)};
  EXPECT_EQ(run.Run(), 1);
  EXPECT_EQ(Picked(), std::set<std::string>{"600999"});
}

TEST_F(PickRun, NoConditionsPickNothing) {
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.m_doneCount, 0);
}

}  // namespace
