// Formula engine: compile + run of a whole indicator, and one condition over a market.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "formula/formularengine.h"

namespace {

// A deterministic random walk of bars.
std::vector<KlineRecord> Walk(int count, uint32_t seed) {
  std::vector<KlineRecord> v(static_cast<size_t>(count));
  uint32_t s = seed * 2654435761u + 1;
  auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) / float(1 << 24);  // 0..1
  };
  float price = 10.0f + 10.0f * next();
  for (int i = 0; i < count; ++i) {
    KlineRecord& k = v[size_t(i)];
    k = {};
    k.time = 946684800 + i * 86400;
    k.open = price;
    price *= 1.0f + (next() - 0.5f) * 0.06f;
    k.close = price;
    k.high = std::max(k.open, k.close) * (1.0f + 0.02f * next());
    k.low = std::min(k.open, k.close) * (1.0f - 0.02f * next());
    k.volume = 1e5f + 1e6f * next();
    k.amount = k.volume * price;
  }
  return v;
}

const char* kMacdKdj =
    "dif:ema(close,12)-ema(close,26);"
    "dea:ema(dif,9);"
    "macd:(dif-dea)*2,colorstick;"
    "llv9:=llv(low,9);"
    "hhv9:=hhv(high,9);"
    "rsv:=(close-llv9)/(hhv9-llv9)*100;"
    "k:sma(rsv,3,1);"
    "d:sma(k,3,1);"
    "j:3*k-2*d;"
    "golden:cross(k,d);";

// Goal: at most 200 us for the ten statements over 6,240 bars, compile included.
void BM_CompileRunMacdKdj(benchmark::State& state) {
  auto bars = Walk(6240, 7);
  for (auto _ : state) {
    CFormularEngineExt e(0, int(bars.size()) - 1, bars.data(), kMacdKdj);
    int rc = e.Calculate();
    if (rc != FORMULAR_OK) state.SkipWithError("run failed");
    float v = 0;
    int line = 5;
    e.GetLineLastValue(line, v);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_CompileRunMacdKdj)->Unit(benchmark::kMicrosecond);

// Goal: at most 250 ms for 5,000 stocks of 1,000 bars each, one thread, one engine a stock
// (compile + run + read the last value).
void BM_MarketCondition(benchmark::State& state) {
  const int stocks = 5000, count = 1000;
  std::vector<std::vector<KlineRecord>> market;
  market.reserve(stocks);
  for (int s = 0; s < stocks; ++s) market.push_back(Walk(count, uint32_t(s + 1)));
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (auto& bars : market) {
      CFormularEngine e(0, count - 1, bars.data(), "cross(ma(c,5),ma(c,20))");
      if (e.Calculate() != FORMULAR_OK) {
        state.SkipWithError("run failed");
        break;
      }
      float v = 0;
      int line = 0;
      if (e.GetLineLastValue(line, v) == 0 && v != 0.0f) ++hits;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
}
BENCHMARK(BM_MarketCondition)->Unit(benchmark::kMillisecond);

}  // namespace
