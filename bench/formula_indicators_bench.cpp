// Common indicators through the engine's compile-once path over 25 years of day bars, each
// beside a plain C++ loop computing the same lines in the same widths; and the market cross
// over 5,000 stocks evaluated on its last 30 bars only. Targets: every indicator at most 1.0x
// of its plain loop's peers, the 30-bar market cross at most 2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "daybars.h"
#include "datastore/stockkind.h"
#include "formula/formularengine.h"

namespace {

constexpr int kDays = 6250;  // 25 years of trading days

const KlineArray& Days() {
  static const KlineArray bars = [] {
    zv::SetupTimeZone();
    return zvbench::WeekdayWalk(kDays, 20260101u);
  }();
  return bars;
}

struct Indicator {
  const char* name;
  const char* text;
};
constexpr Indicator kIndicators[] = {
    {"sma20", "ma(c,20);"},
    {"ema12", "ema(c,12);"},
    {"hhvllv20", "hhv(h,20);llv(l,20);"},
    {"kdj", "rsv:=(c-llv(l,9))/(hhv(h,9)-llv(l,9))*100;k:sma(rsv,3,1);d:sma(k,3,1);j:3*k-2*d;"},
    {"macd", "dif:ema(c,12)-ema(c,26);dea:ema(dif,9);macd:(dif-dea)*2;"},
    {"std20", "std(c,20);"},
    {"rsi14", "lc:=ref(c,1);rsi:sma(max(c-lc,0),14,1)/sma(abs(c-lc),14,1)*100;"},
    {"boll", "mid:ma(c,20);up:mid+2*std(c,20);dn:mid-2*std(c,20);"},
};

// The row of a named indicator; a name the table lacks does not compile where a constant is asked for.
constexpr int IndicatorRow(std::string_view name) {
  for (int i = 0; i < int(std::size(kIndicators)); ++i)
    if (name == kIndicators[i].name) return i;
  throw "no such indicator";
}

// Compiled once (outside the timing), run over the bars per iteration.
void BM_Indicator(benchmark::State& state) {
  const Indicator& ind = kIndicators[state.range(0)];
  const KlineArray& bars = Days();
  CFormularEngineExt e(0, -1, nullptr, ind.text);
  if (!e.CompileOnce()) {
    state.SkipWithError("compile failed");
    return;
  }
  for (auto _ : state) {
    if (e.RunOver(kDays - 1, bars.data(), "600000", KIND_SH_A) != FORMULAR_OK) {
      state.SkipWithError("run failed");
      break;
    }
    float v = 0;
    int line = 0;
    e.GetLineLastValue(line, v);
    benchmark::DoNotOptimize(v);
  }
  state.SetLabel(ind.name);
  state.SetItemsProcessed(state.iterations() * kDays);
}
BENCHMARK(BM_Indicator)->DenseRange(0, int(std::size(kIndicators)) - 1)->Unit(benchmark::kMicrosecond);

// ---- the same lines as plain loops: double running values, float results ----

struct Plain {
  std::vector<float> c, h, l, a, b, x, y, z;
  Plain() {
    for (const KlineRecord& k : Days()) c.push_back(k.close), h.push_back(k.high), l.push_back(k.low);
    a = b = x = y = z = c;
  }
};

void Ma(const float* v, int n, int N, float* o) {
  double s = 0;
  for (int i = 0; i < n; ++i) {
    s += v[i];
    if (i >= N) s -= v[i - N];
    if (i >= N - 1) o[i] = float(s) / float(N);
  }
}
void Ema(const float* v, int from, int n, int N, float* o) {
  const double k = 2.0 / (N + 1);
  double y = v[from];
  o[from] = v[from];
  for (int i = from + 1; i < n; ++i) o[i] = float(y += (double(v[i]) - y) * k);
}
template <bool High>
void Extreme(const float* v, int n, int N, float* o) {
  for (int i = N - 1; i < n; ++i) {
    float e = v[i - N + 1];
    for (int k = i - N + 2; k <= i; ++k) e = High ? std::max(e, v[k]) : std::min(e, v[k]);
    o[i] = e;
  }
}
void Sma(const float* v, int from, int n, int N, int M, float* o) {
  double y = 0;
  for (int k = from; k < from + N; ++k) y += v[k];
  y /= N;
  o[from + N - 1] = float(y);
  for (int i = from + N; i < n; ++i) o[i] = float(y = (M * double(v[i]) + (N - M) * y) / N);
}
void Std(const float* v, int n, int N, float* o) {
  double s1 = 0, s2 = 0;
  for (int i = 0; i < n; ++i) {
    s1 += v[i];
    s2 += double(v[i]) * v[i];
    if (i >= N) s1 -= v[i - N], s2 -= double(v[i - N]) * v[i - N];
    if (i >= N - 1) o[i] = std::sqrt(std::fabs(float(N * s2 - s1 * s1)) / float(N) / float(N - 1));
  }
}

void BM_IndicatorPlain(benchmark::State& state) {
  Plain p;
  const int n = kDays;
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0: Ma(p.c.data(), n, 20, p.a.data()); break;
      case 1: Ema(p.c.data(), 0, n, 12, p.a.data()); break;
      case 2:
        Extreme<true>(p.h.data(), n, 20, p.a.data());
        Extreme<false>(p.l.data(), n, 20, p.b.data());
        break;
      case 3:
        Extreme<true>(p.h.data(), n, 9, p.a.data());
        Extreme<false>(p.l.data(), n, 9, p.b.data());
        for (int i = 8; i < n; ++i) {
          const float r = p.a[size_t(i)] - p.b[size_t(i)];
          p.x[size_t(i)] = r != 0 ? (p.c[size_t(i)] - p.b[size_t(i)]) / r * 100 : 0;
        }
        Sma(p.x.data(), 8, n, 3, 1, p.y.data());
        Sma(p.y.data(), 10, n, 3, 1, p.z.data());
        for (int i = 12; i < n; ++i) p.a[size_t(i)] = 3 * p.y[size_t(i)] - 2 * p.z[size_t(i)];
        break;
      case 4:
        Ema(p.c.data(), 0, n, 12, p.a.data());
        Ema(p.c.data(), 0, n, 26, p.b.data());
        for (int i = 0; i < n; ++i) p.x[size_t(i)] = p.a[size_t(i)] - p.b[size_t(i)];
        Ema(p.x.data(), 0, n, 9, p.y.data());
        for (int i = 0; i < n; ++i) p.z[size_t(i)] = (p.x[size_t(i)] - p.y[size_t(i)]) * 2;
        break;
      case 5: Std(p.c.data(), n, 20, p.a.data()); break;
      case 6:
        for (int i = 1; i < n; ++i) {
          const float d = p.c[size_t(i)] - p.c[size_t(i - 1)];
          p.a[size_t(i)] = std::max(d, 0.0f);
          p.b[size_t(i)] = std::fabs(d);
        }
        Sma(p.a.data(), 1, n, 14, 1, p.x.data());
        Sma(p.b.data(), 1, n, 14, 1, p.y.data());
        for (int i = 14; i < n; ++i) p.z[size_t(i)] = p.x[size_t(i)] / p.y[size_t(i)] * 100;
        break;
      default:
        Ma(p.c.data(), n, 20, p.a.data());
        Std(p.c.data(), n, 20, p.b.data());
        for (int i = 19; i < n; ++i) {
          p.x[size_t(i)] = p.a[size_t(i)] + 2 * p.b[size_t(i)];
          p.y[size_t(i)] = p.a[size_t(i)] - 2 * p.b[size_t(i)];
        }
        break;
    }
    benchmark::DoNotOptimize(p.a.data());
    benchmark::DoNotOptimize(p.z.data());
    benchmark::DoNotOptimize(p.y.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(kIndicators[state.range(0)].name);
  state.SetItemsProcessed(state.iterations() * kDays);
}
BENCHMARK(BM_IndicatorPlain)->DenseRange(0, int(std::size(kIndicators)) - 1)->Unit(benchmark::kMicrosecond);

// Information beside BM_IndicatorPlain, whose closes are read from the bars once, outside the
// timing: the same plain ema and std reading the closes inside it, as the engine must.
constexpr int kEma12 = IndicatorRow("ema12"), kStd20 = IndicatorRow("std20");
void BM_IndicatorPlainReadingCloses(benchmark::State& state) {
  const bool ema = state.range(0) == kEma12;
  if (!ema && state.range(0) != kStd20) {
    state.SkipWithError("no plain loop for this indicator");
    return;
  }
  Plain p;
  const KlineArray& bars = Days();
  for (auto _ : state) {
    for (int i = 0; i < kDays; ++i) p.c[size_t(i)] = bars[size_t(i)].close;
    if (ema) Ema(p.c.data(), 0, kDays, 12, p.a.data());
    else Std(p.c.data(), kDays, 20, p.a.data());
    benchmark::DoNotOptimize(p.a.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(kIndicators[state.range(0)].name);
  state.SetItemsProcessed(state.iterations() * kDays);
}
BENCHMARK(BM_IndicatorPlainReadingCloses)->Arg(kEma12)->Arg(kStd20)->Unit(benchmark::kMicrosecond);

// 5,000 stocks of 1,000 bars; cross(ma(c,5),ma(c,20)) over the bars its last 30 values need.
const std::vector<KlineArray>& Market() {
  static const std::vector<KlineArray> m = [] {
    zv::SetupTimeZone();
    std::vector<KlineArray> v;
    for (uint32_t s = 0; s < 5000; ++s) v.push_back(zvbench::WeekdayWalk(1000, s + 1));
    return v;
  }();
  return m;
}

void BM_MarketCrossLast30(benchmark::State& state) {
  constexpr int kNeed = 30 + 20;  // ma20's window, then one bar before the first cross
  const auto& market = Market();
  CFormularEngine e(0, -1, nullptr, "cross(ma(c,5),ma(c,20))");
  if (!e.CompileOnce()) {
    state.SkipWithError("compile failed");
    return;
  }
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const KlineArray& bars : market) {
      const KlineRecord* from = bars.data() + bars.size() - kNeed;
      if (e.RunOver(kNeed - 1, from, "600000", KIND_SH_A) != FORMULAR_OK) {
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
BENCHMARK(BM_MarketCrossLast30)->Unit(benchmark::kMillisecond);

// The plain loop over the same 50 bars a stock.
void BM_MarketCrossLast30Plain(benchmark::State& state) {
  constexpr int kNeed = 50;
  const auto& market = Market();
  float c[kNeed], m5[kNeed], m20[kNeed];
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const KlineArray& bars : market) {
      const KlineRecord* from = bars.data() + bars.size() - kNeed;
      for (int i = 0; i < kNeed; ++i) c[i] = from[i].close;
      Ma(c, kNeed, 5, m5);
      Ma(c, kNeed, 20, m20);
      if (m5[kNeed - 2] < m20[kNeed - 2] && m5[kNeed - 1] > m20[kNeed - 1]) ++hits;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
}
BENCHMARK(BM_MarketCrossLast30Plain)->Unit(benchmark::kMillisecond);

}  // namespace
