// Stock picking over a whole market, the back-test over 1,000 stocks and one alert-scan slice,
// all on K-line files of a temporary data root (warm page cache after the first iteration).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "formula/formulalib.h"
#include "formula/formularengine.h"
#include "picking/alarmscan.h"
#include "picking/conditionset.h"
#include "picking/paramoptimize.h"
#include "picking/pickrun.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "randommarket.h"
#include "support/tempdir.h"

namespace {

constexpr int kStocks = 5000;
constexpr int kBars = 1000;

// A data root holding 5,000 stocks (half Shanghai, half Shenzhen) of 1,000 random-walk day
// bars each, in the stock table and the K-line files, with the two formulas of the runs.
class Market {
 public:
  static Market& Get() {
    static Market m;
    return m;
  }
  std::vector<StockListItem> stocks;
  CPlimoDoc doc;

 private:
  Market() {
    zv::SetupTimeZone();
    doc.CreateFolders();
    doc.m_stockData.Open("");
    doc.KlineFiles().Open();
    zvbench::WriteRandomMarket(doc, kStocks, kBars, &stocks);
    Add("XMA", "cross(ma(c,5),ma(c,20));");
    Add("XDOWN", "cross(ma(c,20),ma(c,5));");
    Add("HEAVY", "ema(c,12)>ma(c,60) and std(c,20)>0;");  // needs every bar
  }
  void Add(const char* name, const char* text) {
    auto* f = new CFormularContent();
    f->m_name = name;
    f->m_source = text;
    doc.m_formulaLists[FORMULAR_CONDITION].push_back(f);
  }
  zvtest::TempRoot root;
};

ConditionItem Condition(const char* name, int side = 0) {
  CPlimoDoc* doc = &Market::Get().doc;
  ConditionItem c = MakeConditionItem(doc, COND_SCREEN, name);
  c.side = side;
  c.barsNeeded = CConditionEngine::CalcBarsNeeded(c, doc, 10);
  return c;
}

// Goal: at most 60 ms for the market, K-line reads included.
void BM_PickMarketToday(benchmark::State& state) {
  Market& m = Market::Get();
  CStockPickRun run(&m.doc);
  run.m_conditions = {Condition("XMA")};
  run.m_stocks = m.stocks;
  for (auto _ : state) benchmark::DoNotOptimize(run.Run());
  state.counters["picked"] = static_cast<double>(run.m_results.size());
  state.counters["bars"] = run.m_conditions[0].barsNeeded;
}
BENCHMARK(BM_PickMarketToday)->Unit(benchmark::kMillisecond);

// Goal: at most 25 ms in the engine: the same evaluations over bars already in memory.
void BM_PickMarketEngineOnly(benchmark::State& state) {
  Market& m = Market::Get();
  const ConditionItem c = Condition("XMA");
  std::vector<KlineRecord*> loaded;
  std::vector<int> counts;
  for (const StockListItem& s : m.stocks) {
    KlineRecord* bars = nullptr;
    counts.push_back(CConditionEngine::LoadConditionKline(nullptr, s.code, s.kind, &bars, c.barsNeeded, PERIOD_DAY,
                                                          nullptr, 0, true, nullptr, nullptr));
    loaded.push_back(bars);
  }
  for (auto _ : state) {
    int picked = 0;
    CCompiledCondition compiled(&m.doc);  // once per run, as the pick run does
    compiled.Compile(c, true);
    for (size_t i = 0; i < m.stocks.size(); ++i)
      picked += compiled.Calc(m.stocks[i].code, m.stocks[i].kind, counts[i], &loaded[i], nullptr, nullptr) == 1.0f;
    benchmark::DoNotOptimize(picked);
  }
  for (KlineRecord* p : loaded) FreeKlines(p);
}
BENCHMARK(BM_PickMarketEngineOnly)->Unit(benchmark::kMillisecond);

// The compile share of a market run: the condition compiled once.
void BM_PickMarketCompileOnce(benchmark::State& state) {
  Market& m = Market::Get();
  const ConditionItem c = Condition("XMA");
  for (auto _ : state) {
    CCompiledCondition compiled(&m.doc);
    benchmark::DoNotOptimize(compiled.Compile(c, true));
  }
}
BENCHMARK(BM_PickMarketCompileOnce)->Unit(benchmark::kMicrosecond);

// Goal: at most 1 s for 1,000 stocks x 1,000 bars with one buy and one sell condition.
void BM_Backtest1000(benchmark::State& state) {
  Market& m = Market::Get();
  CConditionSet set(&m.doc);
  set.m_priceMode = 0;
  set.m_conditions = {Condition("XMA", 0), Condition("XDOWN", 1)};
  KlineRecord* bars = nullptr;
  size_t trades = 0;
  for (auto _ : state) {
    set.ClearTestResults();
    for (int i = 0; i < 1000; ++i) {
      const StockListItem& s = m.stocks[static_cast<size_t>(i)];
      const int n = CConditionEngine::LoadConditionKline(nullptr, s.code, s.kind, &bars, -1, PERIOD_DAY, nullptr, 0,
                                                         true, nullptr, nullptr);
      set.TestStock(s.code, s.kind, n, &bars, 20, 0.1f, nullptr, nullptr, nullptr);
    }
    trades = 0;
    for (const auto& r : set.m_testResults) trades += r->trades.size();
  }
  FreeKlines(bars);
  state.counters["trades"] = static_cast<double>(trades);
}
BENCHMARK(BM_Backtest1000)->Unit(benchmark::kMillisecond);

// Goal: at most 3 s for one parameter 5..30 step 1, 5 rounds, 10 stocks x 1,000 bars (holding
// period 20), the stocks' bars read from the K-line files for every candidate as the dialog does.
void BM_ParamOptimize10(benchmark::State& state) {
  Market& m = Market::Get();
  static CFormularContent* f = [&] {
    auto* g = new CFormularContent();
    g->m_name = "OPTB";
    g->m_source = "b:cross(c,ma(c,n)),buycase;";
    g->m_block.paramCount = 1;
    g->m_paramNames[0] = "n";
    g->m_block.minValue[0] = 5;
    g->m_block.maxValue[0] = 30;
    g->m_block.defaultValue[0] = 10;
    g->m_block.step[0] = 1;
    g->m_block.optimize[0] = 1;
    g->m_block.trialFlag = 1;
    g->ResetPeriodParams();
    m.doc.m_formulaLists[FORMULAR_INDICATOR].push_back(g);
    return g;
  }();
  const std::vector<StockListItem> ten(m.stocks.begin(), m.stocks.begin() + 10);
  size_t logLines = 0;
  int candidates = 0, tested = 0;
  for (auto _ : state) {
    f->m_trialValues[0] = 10;
    CParamOptimizer opt(&m.doc);
    opt.SetTarget(nullptr, nullptr, 0, f, PERIOD_DAY, nullptr, ten);
    opt.m_rounds = 5;
    opt.m_holdPeriod = 20;
    opt.m_running = 1;
    CParamOptimizer::Callbacks cb;
    candidates = tested = 0;
    cb.progress = [&](int position, int) { candidates += position > 0; };
    cb.stockDone = [&] { ++tested; };
    benchmark::DoNotOptimize(opt.Run(cb));
    logLines = static_cast<size_t>(std::count(opt.m_log.begin(), opt.m_log.end(), '\n'));
  }
  state.counters["log_lines"] = static_cast<double>(logLines);
  state.counters["best_n"] = f->m_trialValues[0];
  state.counters["candidates"] = candidates;
  state.counters["backtests"] = tested;
}
BENCHMARK(BM_ParamOptimize10)->Unit(benchmark::kMillisecond)->Iterations(3);

class SteadyHost : public IAlarmHost {
 public:
  int64_t TickCount() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

// An alert that keeps monitoring every stock of the market with one condition.
std::unique_ptr<CAlarmCondition> MarketAlarm(const char* name, const ConditionItem& item) {
  auto c = std::make_unique<CAlarmCondition>();
  std::snprintf(c->name, sizeof c->name, "%s", name);
  c->keepMonitoring = 1;
  c->conditions = {item};
  for (const StockListItem& s : Market::Get().stocks) {
    AlarmStockItem a{};
    std::strncpy(a.code, s.code, 7);
    a.kind = s.kind;
    c->stocks.push_back(a);
  }
  return c;
}

// Goal: one slice stays within 100 ms plus one stock's evaluation. Arg 0: today's cross on 30
// bars (the market fits in one slice); 1: a condition on every bar (several slices).
void BM_AlarmScanSlice(benchmark::State& state) {
  Market& m = Market::Get();
  CAlarmStore store;
  const char* formula = state.range(0) ? "HEAVY" : "XMA";
  store.m_conditions.push_back(MarketAlarm(formula, Condition(formula)));
  SteadyHost host;
  CAlarmScan scan(store, host, &m.doc);
  m.doc.m_bTradingDay = 1;
  m.doc.m_sysCfg.params.alertInterval = 60;
  scan.StartAlarmTimer(0);
  long visited = 0, slices = 0;
  for (auto _ : state) {
    const int resume = scan.m_resume;
    scan.ScanAlarms();
    visited += scan.m_resume ? scan.m_resume - resume : kStocks - resume;
    ++slices;
  }
  state.counters["stocks_per_slice"] = static_cast<double>(visited) / static_cast<double>(slices);
  m.doc.m_bTradingDay = 0;
}
BENCHMARK(BM_AlarmScanSlice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

// Goal: ten alerts over the 5,000 stocks, a full pass (every alert's stocks once) within 50 ms of
// work, and no slice above its 100 ms. Arg 0: price alerts (the stock table's prices); 1: five
// price alerts and five of today's cross on 30 bars (K-line reads). Counters: the longest slice
// and the slices a pass took.
void BM_AlarmScanPassTenAlerts(benchmark::State& state) {
  Market& m = Market::Get();
  CAlarmStore store;
  for (int a = 0; a < 10; ++a) {
    ConditionItem item{};
    if (state.range(0) && a % 2) {
      item = Condition("XMA");
    } else {
      item.kind = COND_PRICE_ALARM;
      item.params[0] = 0.5f + 0.01f * static_cast<float>(a);  // below every price: no hit
      item.params[1] = 1e6f;
      item.barsNeeded = 1;
    }
    char name[8];
    std::snprintf(name, sizeof name, "A%d", a);
    store.m_conditions.push_back(MarketAlarm(name, item));
  }
  SteadyHost host;
  CAlarmScan scan(store, host, &m.doc);
  m.doc.m_bTradingDay = 1;
  m.doc.m_sysCfg.params.alertInterval = 60;
  scan.StartAlarmTimer(0);
  double longest = 0;
  long steps = 0, passes = 0;
  for (auto _ : state) {
    scan.m_cursor = 0;
    scan.m_resume = 0;
    while (scan.m_cursor < 10) {
      const auto t0 = std::chrono::steady_clock::now();
      scan.ScanAlarms();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      longest = std::max(longest, ms);
      ++steps;
    }
    ++passes;
  }
  state.counters["longest_slice_ms"] = longest;
  state.counters["slices_per_pass"] = static_cast<double>(steps) / static_cast<double>(passes);
  m.doc.m_bTradingDay = 0;
}
BENCHMARK(BM_AlarmScanPassTenAlerts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// zorvan-tool pick over the market's 5,000 stocks, beside the tool's own start-up (help):
// the root closed cleanly as a finished session leaves it. Goal: the pick at most 1.5x the
// start-up.
void ToolRun(benchmark::State& state, const std::string& args) {
  Market& m = Market::Get();
  m.doc.m_stockData.Close();
  m.doc.KlineFiles().Close();
  const std::string cmd =
      std::string(ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool --root '") + zv::DataRoot() + "' " + args + " >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("the tool failed");
      break;
    }
  m.doc.m_stockData.Open("");
  m.doc.KlineFiles().Open();
}
void BM_ToolStartup(benchmark::State& state) { ToolRun(state, "help"); }
BENCHMARK(BM_ToolStartup)->Unit(benchmark::kMillisecond);
void BM_ToolPickMarket(benchmark::State& state) {
  ToolRun(state, "pick --formula 'cross(ma(c,5),ma(c,20))' --kind 1 --kind 4");
}
BENCHMARK(BM_ToolPickMarket)->Unit(benchmark::kMillisecond);

}  // namespace
