// The engine reads the document it is handed, never another one: two documents side by side
// give each its own stock data and formulas.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "formula/formularcontent.h"
#include "formula/formularengine.h"
#include "formula/formula_line_run.h"
#include "support/fakemarketdoc.h"

namespace {

std::vector<KlineRecord> FlatBars(int n) {
  std::vector<KlineRecord> bars(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    KlineRecord& b = bars[static_cast<size_t>(i)];
    b.time = 1577862000 + i * 86400;
    b.open = b.high = b.low = b.close = 10.0f + i;
    b.volume = 1000;
  }
  return bars;
}

// Capital is the document's tradable A shares times 100: 250 gives 25000 and 7 gives 700.
TEST(EngineDocument, StockDataComesFromTheDocumentHandedIn) {
  zvtest::FakeMarketDoc a, b;
  a.SetBaseInfo(&a.AddStock("600000", 1)).fin.tradableAShares = 250.0f;
  b.SetBaseInfo(&b.AddStock("600000", 1)).fin.tradableAShares = 7.0f;
  StockRecord& unlinked = b.AddStock("600001", 1);
  // The false argument leaves this stock without a link to its base information, so the 9.0 is
  // never read.
  b.SetBaseInfo(&unlinked, false).fin.tradableAShares = 9.0f;
  const auto bars = FlatBars(3);
  const struct {
    IMarketDoc* doc;
    const char* code;
    float want;
  } cases[] = {
      {&a, "600000", 25000.0f},
      {&b, "600000", 700.0f},
      {&b, "600001", 0.0f},  // capital reads linked base information only
      {&a, "600001", 0.0f},  // not in this document's table
      {nullptr, "600000", 0.0f},
  };
  for (const auto& c : cases) {
    // The last bar, index 2, is the one checked.
    const zvtest::LineRun r = zvtest::RunFirstLine(c.doc, "x:capital;", bars, c.code, 1);
    ASSERT_EQ(r.rc, FORMULAR_OK) << c.code;
    EXPECT_FLOAT_EQ(r.v[2], c.want) << c.code;
  }
}

// A parameter takes the chart period's own value only when the document handed in keeps
// parameters per period, in a run of the formula and where another formula references it.
TEST(EngineDocument, ParametersPerPeriodFollowTheDocumentsSwitch) {
  zvtest::FakeMarketDoc keeps, plain;
  // Only this document keeps parameters per period; plain leaves the switch off.
  keeps.settings.params.autoSaveParams = 1;
  CFormularContent level;
  level.m_name = "LEVEL";
  level.m_source = "y:c*0+n;";
  level.m_block.paramCount = 1;
  level.m_paramNames[0] = "n";
  level.m_block.defaultValue[0] = 2;
  // The period table is reset before the day column is written, so 7 is the only value that
  // differs from the default 2.
  level.ResetPeriodParams();
  const int column = PeriodToIndex(PERIOD_DAY);
  ASSERT_GE(column, 0);
  level.m_periodParams[0][static_cast<size_t>(column)] = 7;
  keeps.formulas[0].push_back(&level);
  plain.formulas[0].push_back(&level);
  const auto bars = FlatBars(3);
  const struct {
    IMarketDoc* doc;
    bool referenced;
    float want;
  } cases[] = {
      {&keeps, false, 7.0f}, {&plain, false, 2.0f}, {nullptr, false, 2.0f},
      {&keeps, true, 7.0f},  {&plain, true, 2.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.doc == &keeps) << c.referenced);
    if (c.referenced) {
      // The referenced path goes through the engine's lookup of "LEVEL.Y" in the document's
      // formulas, and must give the same value as a direct run.
      const zvtest::LineRun r = zvtest::RunFirstLine(c.doc, "x:\"LEVEL.Y\";", bars, "600000", 1, PERIOD_DAY);
      ASSERT_EQ(r.rc, FORMULAR_OK);
      EXPECT_FLOAT_EQ(r.v[2], c.want);
      continue;
    }
    FormularCalcInput in;
    in.lastBar = static_cast<int32_t>(bars.size()) - 1;
    in.klines = bars.data();
    in.formula = &level;
    in.code = "600000";
    in.period = PERIOD_DAY;
    in.stockKind = 1;
    in.doc = c.doc;
    CFormularEngine* raw = nullptr;
    const int rc = CreateFormularEngine(&raw, &in);
    // The test owns the created engine and frees it when the iteration ends.
    std::unique_ptr<CFormularEngine> e(raw);
    ASSERT_EQ(rc, FORMULAR_OK);
    std::vector<float> v(bars.size());
    CFormularLine out;
    // The line writes its values into v through this pointer; GetLineByName returns 0 when it
    // finds "y".
    out.m_values = v.data();
    ASSERT_EQ(e->GetLineByName("y", out), 0);
    EXPECT_FLOAT_EQ(v[2], c.want);
  }
}

TEST(EngineDocument, ReferencesReachOnlyTheDocumentsFormulas) {
  zvtest::FakeMarketDoc withFormula, without;
  auto twice = std::make_unique<CFormularContent>();
  twice->m_name = "TWICE";
  twice->m_source = "y:c*2;";
  withFormula.formulas[0].push_back(twice.get());
  const auto bars = FlatBars(3);
  const zvtest::LineRun found = zvtest::RunFirstLine(&withFormula, "x:\"TWICE.Y\";", bars, "600000", 1);
  ASSERT_EQ(found.rc, FORMULAR_OK);
  EXPECT_FLOAT_EQ(found.v[2], 24.0f);
  // The same text fails in a document without TWICE and with no document at all, so the reference
  // cannot be found anywhere else.
  EXPECT_NE(zvtest::RunFirstLine(&without, "x:\"TWICE.Y\";", bars, "600000", 1).rc, FORMULAR_OK);
  EXPECT_NE(zvtest::RunFirstLine(nullptr, "x:\"TWICE.Y\";", bars, "600000", 1).rc, FORMULAR_OK);
}

}  // namespace
