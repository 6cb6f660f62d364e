// The window and running-value kernels over 1,000,000 values, each beside a plain C++ loop
// computing the same function in the same float width over the same array. Target: every
// kernel within 1.3x of its plain loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "formula/funclib.h"

namespace {

constexpr int kBars = 1000000;
constexpr int kPeriod = 20;

// The prices come from a fixed-seed linear congruential generator, so every run sees the same
// prices. Each step multiplies the price by a factor in [0.99, 1.01), taken from the top 24 bits
// of the state. The series is built once and shared by all benchmarks.
const std::vector<float>& Prices() {
  static std::vector<float> v = [] {
    std::vector<float> p(kBars);
    uint32_t s = 12345;
    float x = 10.0f;
    for (auto& e : p) {
      s = s * 1664525u + 1013904223u;
      x *= 1.0f + (float(s >> 8) / float(1 << 24) - 0.5f) * 0.02f;
      e = x;
    }
    return p;
  }();
  return v;
}

// n and m hold the period 20 and the weight 1 on every bar, as series parameters. The output view
// starts with last below first.
struct Fixture {
  const std::vector<float>& x = Prices();
  std::vector<float> n = std::vector<float>(kBars, float(kPeriod));
  std::vector<float> m = std::vector<float>(kBars, 1.0f);
  std::vector<float> out = std::vector<float>(kBars);
  zv::SeriesView xv{x.data(), 0, kBars - 1};
  zv::SeriesView nv{n.data(), 0, kBars - 1};
  zv::SeriesView mv{m.data(), 0, kBars - 1};
  zv::SeriesOut o{out.data(), 0, -1};
};

// DoNotOptimize and ClobberMemory keep the compiler from dropping writes to out. Items processed
// count one per bar per iteration.
template <class Body>
void Loop(benchmark::State& state, Body body) {
  Fixture f;
  for (auto _ : state) {
    body(f);
    benchmark::DoNotOptimize(f.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBars);
}

// One body serves every kernel whose signature is (count, input, period, out): ma, sum, ema, hhv,
// llv and std.
template <int (*Fn)(int, zv::SeriesView, zv::SeriesView, zv::SeriesOut&)>
void BM_Kernel(benchmark::State& state) {
  Loop(state, [](Fixture& f) { benchmark::DoNotOptimize(Fn(kBars, f.xv, f.nv, f.o)); });
}

// sma takes a weight series as well, so it needs its own wrapper.
void BM_KernelSma(benchmark::State& state) {
  Loop(state, [](Fixture& f) { benchmark::DoNotOptimize(zv::FnSma(kBars, f.xv, f.nv, f.mv, f.o)); });
}

// Running window sum in double, a float per bar.
template <bool Mean>
void BM_PlainWindowSum(benchmark::State& state) {
  Loop(state, [](Fixture& f) {
    const float* x = f.x.data();
    float* out = f.out.data();
    double s = 0.0;
    // The first full window gives the first output at bar 19; the entries before it are left as
    // they were.
    for (int k = 0; k < kPeriod; ++k) s += x[k];
    out[kPeriod - 1] = Mean ? float(s) / float(kPeriod) : float(s);
    for (int i = kPeriod; i < kBars; ++i) {
      // Adding the new value and removing the one that left keeps each bar at O(1). Keeping the
      // running sum in double limits drift over a million additions.
      s += double(x[i]) - double(x[i - kPeriod]);
      out[i] = Mean ? float(s) / float(kPeriod) : float(s);
    }
  });
}

void BM_PlainEma(benchmark::State& state) {
  Loop(state, [](Fixture& f) {
    const float* x = f.x.data();
    float* out = f.out.data();
    // k = 2/21 ≈ 0.0952; the chain starts from the value at bar 19, where the window-based plain
    // loops give their first output.
    const double k = 2.0 / (kPeriod + 1.0);
    double y = x[kPeriod - 1];
    out[kPeriod - 1] = x[kPeriod - 1];
    for (int i = kPeriod; i < kBars; ++i) {
      y += (double(x[i]) - y) * k;
      out[i] = float(y);
    }
  });
}

void BM_PlainSma(benchmark::State& state) {
  Loop(state, [](Fixture& f) {
    const float* x = f.x.data();
    float* out = f.out.data();
    // a = 0.05 and b = 0.95, that is y = x·M/N + y·(N−M)/N with M = 1. The chain starts from the
    // float mean of the first 20 values.
    const double a = 1.0 / kPeriod, b = (kPeriod - 1.0) / kPeriod;
    float s = 0.0f;
    for (int k = 0; k < kPeriod; ++k) s += x[k];
    double y = s / float(kPeriod);
    out[kPeriod - 1] = float(y);
    for (int i = kPeriod; i < kBars; ++i) {
      y = double(x[i]) * a + y * b;
      out[i] = float(y);
    }
  });
}

// The window's extreme, scanned per bar.
template <bool High>
void BM_PlainExtreme(benchmark::State& state) {
  Loop(state, [](Fixture& f) {
    const float* x = f.x.data();
    float* out = f.out.data();
    for (int i = 0; i < kBars; ++i) {
      // The window is shortened at the start: at i = 5 it covers bars 0 to 5. Each bar rescans up
      // to 20 values, with no monotone queue.
      const int from = i - kPeriod + 1 < 0 ? 0 : i - kPeriod + 1;
      float e = x[from];
      for (int k = from + 1; k <= i; ++k) e = (High ? x[k] > e : x[k] < e) ? x[k] : e;
      out[i] = e;
    }
  });
}

// Running sums of x and x² in double: N·S2 − S1² rounded to a float once.
void BM_PlainStd(benchmark::State& state) {
  Loop(state, [](Fixture& f) {
    const float* x = f.x.data();
    float* out = f.out.data();
    const int N = kPeriod;
    double s1 = 0.0, s2 = 0.0;
    for (int k = 0; k < N; ++k) {
      s1 += x[k];
      s2 += double(x[k]) * x[k];
    }
    auto put = [&](int i) {
      // Dividing N·S2 − S1² by N and by N−1 gives the sample variance; fabs keeps a small negative
      // value from rounding out of sqrt. For example, with 1, 2, 3: S1 = 6, S2 = 14, 42 − 36 = 6,
      // then 6/3/2 = 1, and the root is 1.
      const float spread = float(N * s2 - s1 * s1);
      out[i] = std::sqrt(std::fabs(spread) / float(N) / float(N - 1));
    };
    put(N - 1);
    for (int i = N; i < kBars; ++i) {
      const double in = x[i], gone = x[i - N];
      s1 += in - gone;
      s2 += in * in - gone * gone;
      put(i);
    }
  });
}

}  // namespace

// Each kernel is registered beside its plain loop under a shared name prefix, so the two sit next
// to each other in the report.
BENCHMARK(BM_Kernel<zv::FnMa>)->Name("FormulaFuncs/ma/kernel");
BENCHMARK(BM_PlainWindowSum<true>)->Name("FormulaFuncs/ma/plain");
BENCHMARK(BM_Kernel<zv::FnSum>)->Name("FormulaFuncs/sum/kernel");
BENCHMARK(BM_PlainWindowSum<false>)->Name("FormulaFuncs/sum/plain");
BENCHMARK(BM_Kernel<zv::FnEma>)->Name("FormulaFuncs/ema/kernel");
BENCHMARK(BM_PlainEma)->Name("FormulaFuncs/ema/plain");
BENCHMARK(BM_KernelSma)->Name("FormulaFuncs/sma/kernel");
BENCHMARK(BM_PlainSma)->Name("FormulaFuncs/sma/plain");
BENCHMARK(BM_Kernel<zv::FnHhv>)->Name("FormulaFuncs/hhv/kernel");
BENCHMARK(BM_PlainExtreme<true>)->Name("FormulaFuncs/hhv/plain");
BENCHMARK(BM_Kernel<zv::FnLlv>)->Name("FormulaFuncs/llv/kernel");
BENCHMARK(BM_PlainExtreme<false>)->Name("FormulaFuncs/llv/plain");
BENCHMARK(BM_Kernel<zv::FnStd>)->Name("FormulaFuncs/std/kernel");
BENCHMARK(BM_PlainStd)->Name("FormulaFuncs/std/plain");
