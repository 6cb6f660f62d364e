// The cost-distribution functions through the engine: chip shares over the whole bar array
// and price-bucket lines of the chart's reference bar.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "formula/formularcontent.h"
#include "formula/formularengine.h"
#include "formula/pricevector.h"
#include "formula_line_run.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

KlineRecord Bar(int day, float low, float high, float volume) {
  KlineRecord k{};
  k.time = int32_t(zv::MakeLocalTime(2024, 3, 1) + int64_t(day) * 86400);
  k.low = low;
  k.high = high;
  k.open = k.close = (low + high) / 2;
  k.volume = volume;
  return k;
}

class FormulaCostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zv::SetupTimeZone();
    doc.CreateFolders();
    ASSERT_EQ(doc.m_stockData.Open(root.path()), 1);
    // Tradable capital 10 x 100 = 1000 for the stock and the index; none for 600001.
    for (auto [code, kind] : {std::pair<const char*, int>{"600000", 1}, {"1A0001", 0}}) {
      StockRecord* s = nullptr;
      ASSERT_EQ(doc.m_stockData.FindOrAddStock(code, s, kind), 1);
      BaseInfoRecord* info = nullptr;
      ASSERT_EQ(doc.m_stockData.GetBaseInfo(code, kind, info), 1);
      info->fin.tradableAShares = 10.0f;
    }
    StockRecord* s = nullptr;
    ASSERT_EQ(doc.m_stockData.FindOrAddStock("600001", s, 1), 1);
  }
  using Result = zvtest::LineRun;
  Result Run(const std::string& text, const std::vector<KlineRecord>& bars, const char* code = "600000",
             int kind = 1) {
    return zvtest::RunFirstLine(&doc, text, bars, code, kind, 5, grid);
  }

  zvtest::TempRoot root;
  CPlimoDoc doc;
  PriceBucketGrid grid;  // handed to every run; unset until a test sets it
};

// One bar over 9.50..10.50: grid scale 100, 110 cells from 9.50, the whole capital at 10 per
// cell in cells 0..99.
TEST_F(FormulaCostTest, ChipSharesOfOneBar) {
  const std::vector<KlineRecord> bars = {Bar(0, 9.5f, 10.5f, 50)};
  struct Case {
    const char* text;
    float want;
  } cases[] = {
      {"x:winner(11)", 1.0f},        // above the highest high
      {"x:floatpercent(11)", 0.0f},
      {"x:winner(9)", 0.0f},         // below the lowest low
      {"x:floatpercent(9)", 1.0f},
      {"x:floatpercent(10)", 1.0f - 510.0f / 1000.0f},  // cells 0..50 at or below 10.00
      {"x:winner(10)", 1.0f - (1.0f - 510.0f / 1000.0f)},
      {"x:floatcommerce(10,2,1)", 1.0f - 1020.0f / 2000.0f},
      {"x:cost(50)", 49.0f / 100.0f + 9.5f},  // half the chips reached at cell 49
      {"x:cost(150)", 0.0f},                    // never reached
      {"x:floattype(1)", 950.0f / 100.0f},      // the first of the equal cells
      {"x:floattype(2)", 10.0f},
      {"x:floatcommercetype(2,3,1)", 30.0f},
  };
  for (const Case& c : cases) {
    Result r = Run(c.text, bars);
    ASSERT_EQ(r.rc, FORMULAR_OK) << c.text;
    ASSERT_EQ(r.lineRc, 0) << c.text;
    EXPECT_EQ(r.first, 0) << c.text;
    EXPECT_EQ(r.v[0], c.want) << c.text;
  }
  Result avg = Run("x:floattype(3)", bars);
  EXPECT_NEAR(avg.v[0], 9.995f, 1e-4);
  EXPECT_EQ(Run("x:floattype(4)", bars).rc, FORMULAR_ERR_EXTRANGE);
}

TEST_F(FormulaCostTest, TurnoverMovesTheChipsAndIndicesUseAHundredthOfTheirCapital) {
  // Bar 1 trades 100 shares in the lower half: 10 % of the stock's capital, all of the
  // index's tenth.
  const std::vector<KlineRecord> bars = {Bar(0, 9.5f, 10.5f, 50), Bar(1, 9.5f, 10.0f, 100)};
  Result stock = Run("x:winner(10)", bars);
  ASSERT_EQ(stock.rc, FORMULAR_OK);
  EXPECT_NEAR(stock.v[1], (51 * 9.0f + 50 * 2.0f) / 1000.0f, 1e-5);  // decayed cells plus new
  Result index = Run("x:winner(10)", bars, "1A0001", 0);
  ASSERT_EQ(index.rc, FORMULAR_OK);
  EXPECT_NEAR(index.v[1], 1.0f, 1e-5);  // the old chips are gone: everything lies at or below 10
  Result later = Run("x:winner(ref(c,1))", bars);
  EXPECT_EQ(later.first, 1);  // values from the argument's first bar, chips from bar 0
  EXPECT_EQ(later.v[1], stock.v[1]);
}

TEST_F(FormulaCostTest, NoBaseInformationGivesZeros) {
  const std::vector<KlineRecord> bars = {Bar(0, 9.5f, 10.5f, 50), Bar(1, 9.5f, 10.0f, 100)};
  Result r = Run("x:winner(10)", bars, "600001", 1);
  ASSERT_EQ(r.rc, FORMULAR_OK);
  EXPECT_EQ(r.first, 0);
  EXPECT_EQ(r.v[0], 0.0f);
  EXPECT_EQ(r.v[1], 0.0f);
}

TEST_F(FormulaCostTest, PriceBucketLinesOfTheReferenceBar) {
  std::vector<KlineRecord> bars;
  for (int b = 0; b < 40; ++b) bars.push_back(Bar(b, 9.6f, 10.4f, b <= 30 ? float(b + 1) : 1000.0f));
  // Without a grid the functions give an empty line and the run goes on.
  Result none = Run("x:deploysum(v,0)", bars);
  EXPECT_EQ(none.rc, FORMULAR_OK);
  EXPECT_EQ(none.lineRc, 1);

  grid.SetRange(10.5f, 9.5f);
  grid.date = bars[30].time;
  auto total = [](const CPriceVector& v) { return std::accumulate(v.m_buckets, v.m_buckets + v.m_count, 0.0f); };
  Result sum = Run("x:deploysum(v,0)", bars);  // bars 0..30 up to the reference bar
  ASSERT_EQ(sum.rc, FORMULAR_OK);
  EXPECT_EQ(sum.kind, LINE_KIND_PRICEVECTOR);
  EXPECT_EQ(sum.first, 0);
  EXPECT_NEAR(total(sum.vector), 496.0f, 1e-2);  // 1 + 2 + ... + 31
  Result three = Run("x:deploysum(v,3)", bars);  // bars 28..30
  EXPECT_EQ(three.first, 3);
  EXPECT_NEAR(total(three.vector), 29.0f + 30 + 31, 1e-3);
  Result ref = Run("x:deployref(v,l,h,2)", bars);  // bar 28 alone
  EXPECT_NEAR(total(ref.vector), 29.0f, 1e-4);
  EXPECT_EQ(ref.first, 2);
  // A base of 1000 decayed by each bar's share of it and refilled by its volume keeps 1000.
  Result win = Run("x:deploywin(v,5,1000,0)", bars);
  ASSERT_EQ(win.rc, FORMULAR_OK);
  EXPECT_EQ(win.first, 5);
  EXPECT_NEAR(total(win.vector), 1000.0f, 1e-1);
  Result late = Run("x:deploysum(v,35)", bars);  // the reference bar lies before the range
  EXPECT_EQ(late.rc, FORMULAR_OK);
  EXPECT_EQ(late.lineRc, 1);
  // A formula the run references computes on the run's grid too.
  CFormularContent dep;
  dep.m_name = "DEP";
  dep.m_source = "x:deploysum(v,0);";
  doc.m_formulaLists[FORMULAR_INDICATOR].push_back(&dep);
  Result referenced = Run("y:\"DEP.X\";", bars);
  doc.m_formulaLists[FORMULAR_INDICATOR].pop_back();
  ASSERT_EQ(referenced.rc, FORMULAR_OK) << referenced.error;
  EXPECT_EQ(referenced.kind, LINE_KIND_PRICEVECTOR);
  EXPECT_NEAR(total(referenced.vector), 496.0f, 1e-2);
}

}  // namespace
