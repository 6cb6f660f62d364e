#include "picking/indicatorcolumn.h"

#include <gtest/gtest.h>

#include "datastore/stockkind.h"
#include "picking_fixture.h"

namespace {

class IndicatorColumn : public zvtest::PickingTest {};

// Every stock of the kinds gets the line's last value in the column's slot; a stock without
// bars or a missing indicator gets 0; other slots and kinds stay as they were.
TEST_F(IndicatorColumn, LastValueOfTheLineInEveryStocksSlot) {
  AddFormula(FORMULAR_INDICATOR, "TWO", "a:c*2;b:ma(c,n);", {{"n", 2}});
  const std::pair<const char*, int> stocks[] = {
      {"600001", KIND_SH_A}, {"600002", KIND_SH_A}, {"600003", KIND_SH_A}, {"000001", KIND_SZ_A}, {"8K0001", KIND_SECTOR}};
  for (const auto& st : stocks) AddStock(st.first, st.second);
  WriteCloses("600001", KIND_SH_A, {1, 2, 3, 4});
  WriteCloses("600002", KIND_SH_A, {10, 20});
  WriteCloses("000001", KIND_SZ_A, {5, 7});
  // Records are looked up after the last addition: the table may move as it grows.
  auto find = [&](const char* code, int kind) {
    StockRecord* r = nullptr;
    EXPECT_GT(doc->m_stockData.FindStock(code, r, kind), 0) << code;
    return r;
  };
  for (const auto& st : stocks) find(st.first, st.second)->customValues[3] = -9, find(st.first, st.second)->customValues[4] = -9;

  ConditionItem item = MakeConditionItem(doc.get(), -1, "TWO", 1);  // line b: the 2-bar average
  std::vector<std::pair<int, int>> steps;
  const int done = CalcIndicatorColumn(*doc, item, 9004, 10, [&](int d, int t) { steps.emplace_back(d, t); });
  EXPECT_EQ(done, 4);  // kind 12 lies beyond the last kind
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps.back(), std::make_pair(4, 5));
  const struct {
    const char* code;
    int kind;
    float value;
  } expected[] = {{"600001", KIND_SH_A, 3.5f}, {"600002", KIND_SH_A, 15}, {"600003", KIND_SH_A, 0}, {"000001", KIND_SZ_A, 6}};
  for (const auto& e : expected) {
    StockRecord* r = find(e.code, e.kind);
    EXPECT_FLOAT_EQ(r->customValues[4], e.value) << e.code;
    EXPECT_EQ(r->customValues[3], -9) << e.code;
  }
  EXPECT_EQ(find("8K0001", KIND_SECTOR)->customValues[4], -9);

  item.params[0] = 4;  // the parameter reaches the computation
  CalcIndicatorColumn(*doc, item, 9004, 10);
  StockRecord* s = find("600001", KIND_SH_A);
  EXPECT_FLOAT_EQ(s->customValues[4], 2.5f);

  ConditionItem missing = MakeConditionItem(doc.get(), -1, "NONE", 0);
  EXPECT_EQ(CalcIndicatorColumn(*doc, missing, 9004, 10), 4);
  EXPECT_EQ(s->customValues[4], 0);
  EXPECT_EQ(CalcIndicatorColumn(*doc, item, 8999, 10), -1);
  EXPECT_EQ(CalcIndicatorColumn(*doc, item, 9010, 10), -1);
}

}  // namespace

namespace {

// A range reads only the bars inside it: the column holds the line's value at the range's last
// bar. A range starting after its end changes nothing.
TEST_F(IndicatorColumn, RangeBoundsTheBarsRead) {
  AddFormula(FORMULAR_INDICATOR, "AVG2", "a:ma(c,2);");
  AddStock("600001", KIND_SH_A);
  WriteCloses("600001", KIND_SH_A, {1, 2, 3, 4, 5, 6});
  StockRecord* r = nullptr;
  ASSERT_GT(doc->m_stockData.FindStock("600001", r, KIND_SH_A), 0);
  using zvtest::PickDay;
  const ConditionItem item = MakeConditionItem(doc.get(), -1, "AVG2", 0);
  const struct {
    IndicatorColumnPeriod range;
    float value;
  } cases[] = {
      {{0, PickDay(1), PickDay(2)}, 5.5f},  // mode 0 ignores the bounds
      {{2, PickDay(5), PickDay(3)}, 3.5f},  // up to the end only
      {{1, PickDay(1), PickDay(2)}, 2.5f},
      {{1, PickDay(3), PickDay(5)}, 5.5f},
  };
  for (const auto& c : cases) {
    r->customValues[0] = -1;
    EXPECT_EQ(CalcIndicatorColumn(*doc, item, 9000, 10, {}, &c.range), 1);
    EXPECT_FLOAT_EQ(r->customValues[0], c.value) << c.range.mode << " " << c.range.start;
  }
  r->customValues[0] = -1;
  const IndicatorColumnPeriod reversed{1, PickDay(4), PickDay(2)};
  EXPECT_EQ(CalcIndicatorColumn(*doc, item, 9000, 10, {}, &reversed), -2);
  EXPECT_EQ(r->customValues[0], -1);
}

// The run's range: mode 0 keeps the last bounds for a later range, the others take theirs.
TEST(IndicatorColumnPeriodSetting, ModeZeroKeepsTheBounds) {
  IndicatorColumnPeriod p = InitialIndicatorColumnPeriod();
  EXPECT_EQ(p.mode, 0);
  EXPECT_LT(p.start, p.end);
  const int32_t a = 1000, b = 2000, c = 3000;
  p.Select(1, &a, &b);
  EXPECT_EQ(p.mode, 1);
  EXPECT_EQ(p.start, a);
  EXPECT_EQ(p.end, b);
  p.Select(0, &c, &c);
  EXPECT_EQ(p.mode, 0);
  EXPECT_EQ(p.start, a);
  EXPECT_EQ(p.end, b);
  p.Select(2, nullptr, &c);
  EXPECT_EQ(p.start, a);
  EXPECT_EQ(p.end, c);
}

}  // namespace
