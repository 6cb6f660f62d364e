// Cost-distribution functions and references to formulas of another period.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "formula/formularcontent.h"
#include "formula/formularengine.h"
#include "formula/funccodes.h"
#include "formula/funclib_ext.h"
#include "formula/pricevector.h"
#include "formula/systemformulas.h"

namespace {

// 6,240 day bars swinging between 10.00 and 19.98: a chip grid of 1,008 cells.
std::vector<KlineRecord> Swing(int count) {
  // The records start zeroed, so the fields left unset below stay zero.
  std::vector<KlineRecord> v(size_t(count), KlineRecord{});
  for (int i = 0; i < count; ++i) {
    KlineRecord& k = v[size_t(i)];
    // mid is a slow wave of 15 ± 4.5 plus a faster ripple of ± 0.3; the bar's open, close, low and
    // high are fixed ratios of it.
    const float mid = 15.0f + 4.5f * float(std::sin(i * 0.013)) + 0.3f * float(std::sin(i * 0.7));
    k.time = 946684800 + i * 86400;
    k.open = mid;
    k.close = mid * 1.004f;
    k.low = mid * 0.985f;
    k.high = mid * 1.015f;
    // The volume swings between 2e5 and 4e5, and the amount follows it as volume times mid.
    k.volume = 2e5f + 1e5f * float(1 + std::sin(i * 0.31));
    k.amount = k.volume * mid;
  }
  // The first two bars are set to fixed extremes, 10.00 and 19.98, whatever the waves give.
  v[0].low = 10.0f;
  v[1].high = 19.98f;
  return v;
}

// Goal: at most 10 ms for one line over 6,240 bars and about 1,000 cells.
void BM_ChipShare(benchmark::State& state) {
  const auto bars = Swing(6240);
  const int n = int(bars.size());
  StockRecord stock{};
  std::memcpy(stock.code, "600000", 6);
  stock.kind = 1;
  BaseInfoRecord info{};
  info.fin.tradableAShares = 3e5f;
  std::vector<float> arg(static_cast<size_t>(n)), result(static_cast<size_t>(n));
  const int code = int(state.range(0));
  // The argument series depends on the function being measured: 50 on every bar for F_COST, 3 for
  // F_FLOATTYPE, and the close otherwise, as for F_WINNER.
  for (int i = 0; i < n; ++i) arg[size_t(i)] = code == fcode::F_COST ? 50.0f : code == fcode::F_FLOATTYPE ? 3.0f : bars[size_t(i)].close;
  const PriceBucketGrid unset;  // the share functions read no grid
  for (auto _ : state) {
    ExtendedFunctionArgs a;
    a.code = "600000";
    a.barCount = n;
    a.klines = bars.data();
    a.stock = &stock;
    a.baseInfo = &info;
    a.period = 5;
    a.args[0].m_values = arg.data();
    a.args[0].m_first = 0;
    a.args[0].m_last = n - 1;
    a.result.m_values = result.data();
    // Subtracting EXT_FIRST turns the function code into its index among the extended functions.
    zv::RunCostFunction(a, code - fcode::EXT_FIRST, unset, 0);
    benchmark::DoNotOptimize(result.data());
    a.args[0].m_values = nullptr;
    a.result.m_values = nullptr;
  }
}
BENCHMARK(BM_ChipShare)->Arg(fcode::F_WINNER)->Arg(fcode::F_COST)->Arg(fcode::F_FLOATTYPE)->Unit(benchmark::kMillisecond);

// A document holding the system formulas, for references.
struct RefDoc {
  CPlimoDoc doc;
  // release hands each formula from the owning list to the document's raw-pointer list; the
  // destructor deletes them and clears the list.
  RefDoc() {
    FormularList list;
    AppendSystemFormulas(FORMULAR_INDICATOR, list);
    for (auto& f : list) doc.m_formulaLists[0].push_back(f.release());
  }
  ~RefDoc() {
    for (auto* f : doc.m_formulaLists[0]) delete f;
    doc.m_formulaLists[0].clear();
  }
};

// The parameters n, m1 and m2 (9, 3, 3) are the ones the KDJ text reads; the result is Calculate's
// status code.
double RunText(IMarketDoc* doc, const char* text, const std::vector<KlineRecord>& bars) {
  CFormularContent f;
  f.m_source = text;
  CFormularEngine e(0, int(bars.size()) - 1, bars.data(), &f, "600000", 1, nullptr, 5, 0, doc);
  e.AddParameter("n", 9);
  e.AddParameter("m1", 3);
  e.AddParameter("m2", 3);
  return e.Calculate();
}

// Goal: the week reference at most 2x the referenced formula run on the day bars themselves.
void BM_ReferenceWeekKdj(benchmark::State& state) {
  RefDoc doc;
  const auto bars = Swing(6240);
  // The reference is checked once before timing, so a failure skips the benchmark.
  if (RunText(&doc.doc, "x:\"KDJ.K#WEEK\";", bars) != FORMULAR_OK) state.SkipWithError("the reference failed");
  for (auto _ : state) benchmark::DoNotOptimize(RunText(&doc.doc, "x:\"KDJ.K#WEEK\";", bars));
}
BENCHMARK(BM_ReferenceWeekKdj)->Unit(benchmark::kMicrosecond);

// The baseline for the week reference: the same KDJ lines run on the day bars themselves, with the
// same parameters.
void BM_KdjItself(benchmark::State& state) {
  RefDoc doc;
  const auto bars = Swing(6240);
  const char* kdj =
      "rsv:=(close-llv(low,n))/(hhv(high,n)-llv(low,n))*100;k:sma(rsv,m1,1);d:sma(k,m2,1);j:3*k-2*d;";
  if (RunText(&doc.doc, kdj, bars) != FORMULAR_OK) state.SkipWithError("the formula failed");
  for (auto _ : state) benchmark::DoNotOptimize(RunText(&doc.doc, kdj, bars));
}
BENCHMARK(BM_KdjItself)->Unit(benchmark::kMicrosecond);

}  // namespace
