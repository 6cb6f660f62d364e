// Common indicators through the engine's compile-once path over 25 years of day bars, each
// beside the best single-pass C++ loop we could write for the same lines in the same widths
// (its inputs read from the bars outside the timing); and the market cross over 5,000 stocks
// evaluated on its last 30 bars only, beside a single-pass loop over the same bars. Targets:
// every indicator at most 1.0x its loop, the 30-bar market cross at most 1.0x its loop.
// Every run reads the same bars, so the predictor learns the branches a loop takes on the data:
// the monotone windows' pops (hhvllv20, kdj) and sar's turns, which belong to those algorithms,
// make their loops faster here than over stocks in turn (eight stocks in turn: the hhv/llv loop
// 130 us, sar's 32.7 against the engine's 28.6). Taking stocks in turn was tried and left: the
// engine then reads 1.6 MB of records from L3 while the loops' closes stay in L2.
// ema12 and rsi14 run the loop's own chain, a dependent double multiply and add a bar (no
// bit-identical order shortens it: an fma or a reassociated recurrence rounds differently), so
// they stay level with their loops, inside the 2-3 % the machine moves both by. Over the first
// 64, 640 and 6,250 bars rsi14's engine took a bar at 0.99 of the loop's once a run stopped
// filling the lines of literals its grouped plan does not read (outside the kernel about 190 ns
// a run, then 70). An ema that reads a word no later step reads no longer fills the word's line
// (a store a bar): ema12 about 1 % less. Not measurable for rsi14: the change read with one load
// a bar, the divisor's zero check moved out of the loop, a prefetch ahead in the records, the
// quotients four bars at a time. macd: both emas in the lanes of one register, the emas' own
// lines not written. The 30-bar cross: over 5,000 stocks the loop waits on memory and the
// engine, whose run asks for the bars first, hides most of it; the first ma reads the closes from
// the records as it sums them and fills the close's line for the second.
// Figures (Release, pinned to core 6 or 7, medians of 15 repetitions interleaved at random), engine
// / loop, seven rounds over two builds, load 0.7-1.0: sma20 0.55-0.79, ema12 0.97-1.02, hhvllv20
// 0.59-0.70, kdj 0.59-0.82, macd 0.97-1.00, std20 0.68-0.77, rsi14 0.90-1.00, boll 0.81-0.99, sar
// 0.94-0.98, market cross over 30 bars 0.74-0.94. Main ed21692 the same day (load 1.0-3.3, rsi14's
// loop with the branch): ema12 0.99-1.03, rsi14 1.02-1.04, macd 0.96-0.97.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "daybars.h"
#include "datastore/records.h"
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
    {"sar", "sar(10,2,20);"},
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

// ---- the same lines as single-pass loops: double running values, float results ----
// Each indicator is one loop over the bars (noinline, so that instruction counts can be taken
// per loop), the best one we could write: running values carried in registers, every line of
// the indicator written in the same pass.

struct Plain {
  std::vector<float> c, h, l, a, b, x, y, z;
  std::vector<int> qa, qb;  // the monotone windows' bar numbers
  Plain() {
    for (const KlineRecord& k : Days()) c.push_back(k.close), h.push_back(k.high), l.push_back(k.low);
    a = b = x = y = z = c;
    qa.resize(c.size());
    qb.resize(c.size());
  }
};

// max(d, 0) as one maxss. Left to the compiler, the select before a product became a branch on
// the change's sign, learnt by the predictor over the same bars each run (the loop 12.1 us) and
// mispredicted on a stock it has not seen (33.5 us over eight stocks in turn, this form 13.1).
inline float PositivePart(float d) {
#if defined(__SSE2__)
  return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(d), _mm_setzero_ps()));
#else
  return std::max(d, 0.0f);
#endif
}

// A monotone window of the extreme of the last N values: bar numbers in q[head..tail), their
// values falling (High) or rising from the front; a bar that can no longer be the extreme is
// dropped at the back, a bar that left the window at the front. Amortised O(1) a bar.
template <bool High>
struct Monotone {
  const float* v;
  int* q;
  int N, head = 0, tail = 0;
  float Push(int i) {
    const float x = v[i];
    while (tail > head && (High ? v[q[tail - 1]] <= x : v[q[tail - 1]] >= x)) --tail;
    q[tail++] = i;
    if (q[head] <= i - N) ++head;
    return v[q[head]];
  }
};

// Running double sum of the last N values; float(sum) / N per bar from bar N - 1.
__attribute__((noinline)) void LoopSma(const float* v, int n, int N, float* o) {
  double s = 0;
  for (int i = 0; i < N - 1; ++i) s += v[i];
  const float fN = float(N);
  for (int i = N - 1; i < n; ++i) {
    s += v[i];
    o[i] = float(s) / fN;
    s -= v[i - N + 1];
  }
}
// y += (x - y) * 2 / (N + 1) in double from the first value.
__attribute__((noinline)) void LoopEma(const float* v, int n, int N, float* o) {
  const double k = 2.0 / (N + 1);
  double y = v[0];
  o[0] = v[0];
  for (int i = 1; i < n; ++i) o[i] = float(y += (double(v[i]) - y) * k);
}
// Both monotone windows in one pass (shortened windows at the start, as the engine's).
__attribute__((noinline)) void LoopHhvLlv(Plain& p, int n, int N) {
  Monotone<true> hi{p.h.data(), p.qa.data(), N};
  Monotone<false> lo{p.l.data(), p.qb.data(), N};
  for (int i = 0; i < n; ++i) {
    p.a[size_t(i)] = hi.Push(i);
    p.b[size_t(i)] = lo.Push(i);
  }
}
// One pass: the two monotone windows of 9, rsv, k and d as running smas (y = x·M/N + y·(N−M)/N,
// each started from the mean of its first three values), j.
__attribute__((noinline)) void LoopKdj(Plain& p, int n) {
  Monotone<true> hi{p.h.data(), p.qa.data(), 9};
  Monotone<false> lo{p.l.data(), p.qb.data(), 9};
  const double a = 1.0 / 3.0, b = 2.0 / 3.0;
  float* rsv = p.x.data();
  float* k = p.y.data();
  float* d = p.z.data();
  float* j = p.a.data();
  auto rsvAt = [&](int i) {
    const float hh = hi.Push(i), ll = lo.Push(i), r = hh - ll;
    return rsv[i] = r != 0 ? (p.c[size_t(i)] - ll) / r * 100 : (i == 0 ? 0.0f : rsv[i - 1]);
  };
  for (int i = 0; i < 3; ++i) rsvAt(i);
  double yk = k[2] = (rsv[0] + rsv[1] + rsv[2]) / 3.0f;
  for (int i = 3; i < 5; ++i) k[i] = float(yk = rsvAt(i) * a + yk * b);
  double yd = d[4] = (k[2] + k[3] + k[4]) / 3.0f;
  j[4] = 3 * k[4] - 2 * d[4];
  for (int i = 5; i < n; ++i) {
    const float kk = float(yk = rsvAt(i) * a + yk * b);
    const float dd = float(yd = kk * a + yd * b);
    k[i] = kk, d[i] = dd, j[i] = 3 * kk - 2 * dd;
  }
}
// One pass: the ema 12 and 26 of the close side by side (independent chains), their difference,
// its ema 9 and the bar.
__attribute__((noinline)) void LoopMacd(Plain& p, int n) {
  const double k1 = 2.0 / 13, k2 = 2.0 / 27, k3 = 2.0 / 10;
  const float* c = p.c.data();
  double y1 = c[0], y2 = c[0];
  float dif = 0;
  double y3 = dif;
  p.x[0] = dif, p.y[0] = dif, p.z[0] = 0;
  for (int i = 1; i < n; ++i) {
    dif = float(y1 += (double(c[i]) - y1) * k1) - float(y2 += (double(c[i]) - y2) * k2);
    const float dea = float(y3 += (double(dif) - y3) * k3);
    p.x[size_t(i)] = dif, p.y[size_t(i)] = dea, p.z[size_t(i)] = (dif - dea) * 2;
  }
}
// Running double sums of the values and their squares: |N·S2 − S1²| / N / (N−1), its root.
__attribute__((noinline)) void LoopStd(const float* v, int n, int N, float* o) {
  double s1 = 0, s2 = 0;
  for (int i = 0; i < N - 1; ++i) s1 += v[i], s2 += double(v[i]) * v[i];
  const float fN = float(N), fN1 = float(N - 1);
  for (int i = N - 1; i < n; ++i) {
    const double in = v[i], out = v[i - N + 1];
    s1 += in, s2 += in * in;
    o[i] = std::sqrt(std::fabs(float(N * s2 - s1 * s1)) / fN / fN1);
    s1 -= out, s2 -= out * out;
  }
}
// One pass: the close's change, both smoothed sums (gains, absolute changes) side by side, each
// started from the mean of its first 14 values, and their ratio.
__attribute__((noinline)) void LoopRsi(Plain& p, int n) {
  const float* c = p.c.data();
  float g0 = 0, a0 = 0;
  for (int i = 1; i <= 14; ++i) {
    const float d = c[i] - c[i - 1];
    g0 += std::max(d, 0.0f), a0 += std::fabs(d);
  }
  const double a = 1.0 / 14, b = 13.0 / 14;
  double yg = g0 / 14, ya = a0 / 14;
  p.z[14] = float(yg) / float(ya) * 100;
  for (int i = 15; i < n; ++i) {
    const float d = c[i] - c[i - 1];
    const float g = float(yg = PositivePart(d) * a + yg * b), t = float(ya = std::fabs(d) * a + ya * b);
    p.z[size_t(i)] = g / t * 100;
  }
}
// LoopRsi reading each close from the bars as it goes (the engine's input), the change from the
// close carried from the bar before.
__attribute__((noinline)) void LoopRsiOverBars(const KlineRecord* k, int n, float* o) {
  float g0 = 0, a0 = 0;
  for (int i = 1; i <= 14; ++i) {
    const float d = k[i].close - k[i - 1].close;
    g0 += std::max(d, 0.0f), a0 += std::fabs(d);
  }
  const double a = 1.0 / 14, b = 13.0 / 14;
  double yg = g0 / 14, ya = a0 / 14;
  o[14] = float(yg) / float(ya) * 100;
  float before = k[14].close;
  for (int i = 15; i < n; ++i) {
    const float now = k[i].close, d = now - before;
    before = now;
    const float g = float(yg = PositivePart(d) * a + yg * b), t = float(ya = std::fabs(d) * a + ya * b);
    o[i] = g / t * 100;
  }
}
// One pass: running double sums of the values and their squares give the mean and the
// deviation; the bands from both.
__attribute__((noinline)) void LoopBoll(Plain& p, int n) {
  constexpr int N = 20;
  const float* v = p.c.data();
  double s1 = 0, s2 = 0;
  for (int i = 0; i < N - 1; ++i) s1 += v[i], s2 += double(v[i]) * v[i];
  for (int i = N - 1; i < n; ++i) {
    const double in = v[i], out = v[i - N + 1];
    s1 += in, s2 += in * in;
    const float mid = float(s1) / float(N);
    const float sd = std::sqrt(std::fabs(float(N * s2 - s1 * s1)) / float(N) / float(N - 1));
    p.a[size_t(i)] = mid, p.x[size_t(i)] = mid + 2 * sd, p.y[size_t(i)] = mid - 2 * sd;
    s1 -= out, s2 -= out * out;
  }
}
// The stop-and-reverse state machine of sar(10,2,20) as runs of one direction: a run starts
// from the extreme of the last 10 bars, its acceleration grows by 0.02 a bar up to 0.2, its
// value moves or stays by a branch (a select would put the arithmetic in the value's chain);
// the bar after the one that turns it starts the next run.
__attribute__((noinline)) void LoopSar(Plain& p, int n) {
  constexpr int H = 10;
  const float step = 0.02f, limit = 0.2f;
  const float* hi = p.h.data();
  const float* lo = p.l.data();
  const float* c = p.c.data();
  float* v = p.a.data();
  auto highest = [&](int i) { return *std::max_element(hi + i - H + 1, hi + i + 1); };
  auto lowest = [&](int i) { return *std::min_element(lo + i - H + 1, lo + i + 1); };
  bool up = c[H - 1] > c[0];
  for (int i = H - 1; i < n;) {
    v[i] = up ? lowest(i) : highest(i);
    float af = 0;
    const float* e = up ? hi : lo;
    for (++i; i < n; ++i) {
      af = std::min(af + step, limit);
      const float prev = v[i - 1], moved = prev + (e[i - 1] - prev) * af;
      v[i] = (up ? e[i] > e[i - 1] : e[i] < e[i - 1]) ? moved : prev;
      if (up ? c[i] <= prev : c[i] >= prev) {
        ++i;
        break;
      }
    }
    up = !up;
  }
}

void BM_IndicatorPlain(benchmark::State& state) {
  Plain p;
  const int n = kDays;
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0: LoopSma(p.c.data(), n, 20, p.a.data()); break;
      case 1: LoopEma(p.c.data(), n, 12, p.a.data()); break;
      case 2: LoopHhvLlv(p, n, 20); break;
      case 3: LoopKdj(p, n); break;
      case 4: LoopMacd(p, n); break;
      case 5: LoopStd(p.c.data(), n, 20, p.a.data()); break;
      case 6: LoopRsi(p, n); break;
      case 7: LoopBoll(p, n); break;
      default: LoopSar(p, n); break;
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
// timing: the same plain ema, std and rsi reading the closes inside it, as the engine must.
constexpr int kEma12 = IndicatorRow("ema12"), kStd20 = IndicatorRow("std20"), kRsi14 = IndicatorRow("rsi14");
void BM_IndicatorPlainReadingCloses(benchmark::State& state) {
  const int row = int(state.range(0));
  if (row != kEma12 && row != kStd20 && row != kRsi14) {
    state.SkipWithError("no plain loop for this indicator");
    return;
  }
  Plain p;
  const KlineArray& bars = Days();
  for (auto _ : state) {
    for (int i = 0; i < kDays; ++i) p.c[size_t(i)] = bars[size_t(i)].close;
    if (row == kEma12) LoopEma(p.c.data(), kDays, 12, p.a.data());
    else if (row == kStd20) LoopStd(p.c.data(), kDays, 20, p.a.data());
    else LoopRsi(p, kDays);
    benchmark::DoNotOptimize(p.a.data());
    benchmark::DoNotOptimize(p.z.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(kIndicators[row].name);
  state.SetItemsProcessed(state.iterations() * kDays);
}
BENCHMARK(BM_IndicatorPlainReadingCloses)->Arg(kEma12)->Arg(kStd20)->Arg(kRsi14)->Unit(benchmark::kMicrosecond);

// Information too: rsi14's single pass over the bars' records themselves, as the engine reads them.
void BM_IndicatorPlainOverBars(benchmark::State& state) {
  Plain p;
  const KlineArray& bars = Days();
  for (auto _ : state) {
    LoopRsiOverBars(bars.data(), kDays, p.z.data());
    benchmark::DoNotOptimize(p.z.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(kIndicators[kRsi14].name);
  state.SetItemsProcessed(state.iterations() * kDays);
}
BENCHMARK(BM_IndicatorPlainOverBars)->Arg(kRsi14)->Unit(benchmark::kMicrosecond);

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

// The single-pass loop over the same 50 bars a stock: both running sums read the close as they
// go, the cross line from bar 20 (the engine's) ends in the last bar's value.
void BM_MarketCrossLast30Plain(benchmark::State& state) {
  constexpr int kNeed = 50;
  const auto& market = Market();
  float cross[kNeed];
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const KlineArray& bars : market) {
      const KlineRecord* from = bars.data() + bars.size() - kNeed;
      double s5 = 0, s20 = 0;
      float m5 = 0, m20 = 0;
      for (int i = 0; i < kNeed; ++i) {
        const float v = from[i].close;
        s5 += v, s20 += v;
        if (i >= 5) s5 -= from[i - 5].close;
        if (i >= 20) s20 -= from[i - 20].close;
        const float n5 = float(s5) / 5.0f, n20 = float(s20) / 20.0f;
        if (i >= 20) cross[i] = (m5 < m20) & (n5 > n20) ? 1.0f : 0.0f;
        m5 = n5, m20 = n20;
      }
      benchmark::DoNotOptimize(cross);
      if (cross[kNeed - 1] != 0.0f) ++hits;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
}
BENCHMARK(BM_MarketCrossLast30Plain)->Unit(benchmark::kMillisecond);

}  // namespace
