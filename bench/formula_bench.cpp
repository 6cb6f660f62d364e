// Formula engine: compile + run of a whole indicator, and one condition over a market.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "daybars.h"
#include "formula/formularengine.h"

namespace {

// A deterministic random walk of bars, one a calendar day from 2000-01-01 (UTC).
std::vector<KlineRecord> Walk(int count, uint32_t seed) {
  std::vector<KlineRecord> v(static_cast<size_t>(count));
  zvbench::BarWalk walk(seed * 2654435761u + 1);
  float price = 10.0f + 10.0f * walk.Next();
  for (int i = 0; i < count; ++i) v[size_t(i)] = walk.Bar(946684800 + i * 86400, price);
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

// The same indicator with the kernels called directly on preallocated arrays and the
// operators as plain loops: what the engine adds is the difference to the benchmark above.
void BM_MacdKdjKernelsOnly(benchmark::State& state) {
  auto bars = Walk(6240, 7);
  const int n = int(bars.size());
  std::vector<float> c(static_cast<size_t>(n)), h(static_cast<size_t>(n)), l(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) c[size_t(i)] = bars[size_t(i)].close, h[size_t(i)] = bars[size_t(i)].high, l[size_t(i)] = bars[size_t(i)].low;
  std::vector<std::vector<float>> t(16, std::vector<float>(size_t(n)));
  auto cst = [&](int k, float v) { std::fill(t[size_t(k)].begin(), t[size_t(k)].end(), v); return zv::SeriesView{t[size_t(k)].data(), 0, n - 1}; };
  auto out = [&](int k) { return zv::SeriesOut{t[size_t(k)].data(), 0, -1}; };
  for (auto _ : state) {
    zv::SeriesView cv{c.data(), 0, n - 1}, hv{h.data(), 0, n - 1}, lv{l.data(), 0, n - 1};
    zv::SeriesOut e12 = out(0), e26 = out(1), dea = out(2), k = out(3), d = out(4), ll = out(5),
                  hh = out(6), x = out(7);
    zv::FnEma(n, cv, cst(8, 12), e12);
    zv::FnEma(n, cv, cst(8, 26), e26);
    float* dif = t[9].data();
    for (int i = e26.first; i < n; ++i) dif[i] = e12.v[i] - e26.v[i];
    zv::FnEma(n, {dif, e26.first, n - 1}, cst(8, 9), dea);
    float* macd = t[10].data();
    for (int i = dea.first; i < n; ++i) macd[i] = (dif[i] - dea.v[i]) * 2;
    zv::FnLlv(n, lv, cst(8, 9), ll);
    zv::FnHhv(n, hv, cst(8, 9), hh);
    float* rsv = t[11].data();
    for (int i = 0; i < n; ++i) {
      float r = hh.v[i] - ll.v[i];
      rsv[i] = (r != 0 ? (c[size_t(i)] - ll.v[i]) / r : (i ? rsv[i - 1] : 0)) * 100;
    }
    zv::FnSma(n, {rsv, 0, n - 1}, cst(8, 3), cst(12, 1), k);
    zv::FnSma(n, {k.v, k.first, n - 1}, cst(8, 3), cst(12, 1), d);
    float* j = t[13].data();
    for (int i = d.first; i < n; ++i) j[i] = 3 * k.v[i] - 2 * d.v[i];
    zv::FnCross(n, {k.v, k.first, n - 1}, {d.v, d.first, n - 1}, x);
    benchmark::DoNotOptimize(j[n - 1]);
    benchmark::DoNotOptimize(macd[n - 1]);
  }
}
BENCHMARK(BM_MacdKdjKernelsOnly)->Unit(benchmark::kMicrosecond);

// 5,000 stocks of 1,000 bars each, the condition cross(ma(c,5),ma(c,20)) on the last bar.
const std::vector<std::vector<KlineRecord>>& Market() {
  static const std::vector<std::vector<KlineRecord>> market = [] {
    std::vector<std::vector<KlineRecord>> m;
    m.reserve(5000);
    for (int s = 0; s < 5000; ++s) m.push_back(Walk(1000, uint32_t(s + 1)));
    return m;
  }();
  return market;
}
const char* kCross = "cross(ma(c,5),ma(c,20))";

// One engine a stock: compile + run + read the last value.
void BM_MarketCondition(benchmark::State& state) {
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (auto& bars : Market()) {
      CFormularEngine e(0, int(bars.size()) - 1, bars.data(), kCross);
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

// Goal: at most 25 ms. Compiled once, run over every stock (the compile inside the timing).
void BM_MarketConditionCompiledOnce(benchmark::State& state) {
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    CFormularEngine e(0, -1, nullptr, kCross);
    if (!e.CompileOnce()) {
      state.SkipWithError("compile failed");
      break;
    }
    for (auto& bars : Market()) {
      if (e.RunOver(int(bars.size()) - 1, bars.data(), "600000", 0) != FORMULAR_OK) {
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
BENCHMARK(BM_MarketConditionCompiledOnce)->Unit(benchmark::kMillisecond);

// The compile share of that run: one compile.
void BM_MarketConditionCompileAlone(benchmark::State& state) {
  for (auto _ : state) {
    CFormularEngine e(0, -1, nullptr, kCross);
    benchmark::DoNotOptimize(e.CompileOnce());
  }
}
BENCHMARK(BM_MarketConditionCompileAlone)->Unit(benchmark::kMicrosecond);

// The same condition as a plain C++ loop: both window sums over every bar in float, the
// cross on the last bar.
void BM_MarketConditionPlain(benchmark::State& state) {
  std::vector<float> c, m5, m20, cross;
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (auto& bars : Market()) {
      const int n = int(bars.size());
      c.resize(size_t(n));
      m5.resize(size_t(n));
      m20.resize(size_t(n));
      for (int i = 0; i < n; ++i) c[size_t(i)] = bars[size_t(i)].close;
      auto ma = [&](int N, std::vector<float>& out) {
        double s = 0.0;
        for (int i = 0; i < n; ++i) {
          s += c[size_t(i)];
          if (i >= N) s -= c[size_t(i - N)];
          if (i >= N - 1) out[size_t(i)] = float(s) / float(N);
        }
      };
      ma(5, m5);
      ma(20, m20);
      const size_t l = size_t(n - 1);
      cross.resize(size_t(n));
      for (int i = 20; i < n; ++i)
        cross[size_t(i)] = m5[size_t(i - 1)] < m20[size_t(i - 1)] && m5[size_t(i)] > m20[size_t(i)] ? 1.0f : 0.0f;
      if (cross[l] != 0.0f) ++hits;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
}
BENCHMARK(BM_MarketConditionPlain)->Unit(benchmark::kMillisecond);

}  // namespace
