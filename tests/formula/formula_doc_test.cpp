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

TEST(EngineDocument, StockDataComesFromTheDocumentHandedIn) {
  zvtest::FakeMarketDoc a, b;
  a.SetBaseInfo(&a.AddStock("600000", 1)).fin.tradableAShares = 250.0f;
  b.SetBaseInfo(&b.AddStock("600000", 1)).fin.tradableAShares = 7.0f;
  StockRecord& unlinked = b.AddStock("600001", 1);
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
    const zvtest::LineRun r = zvtest::RunFirstLine(c.doc, "x:capital;", bars, c.code, 1);
    ASSERT_EQ(r.rc, FORMULAR_OK) << c.code;
    EXPECT_FLOAT_EQ(r.v[2], c.want) << c.code;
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
  EXPECT_NE(zvtest::RunFirstLine(&without, "x:\"TWICE.Y\";", bars, "600000", 1).rc, FORMULAR_OK);
  EXPECT_NE(zvtest::RunFirstLine(nullptr, "x:\"TWICE.Y\";", bars, "600000", 1).rc, FORMULAR_OK);
}

}  // namespace
