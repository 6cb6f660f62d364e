// ma, ema, hhv and sum kernels over 100,000 values against plain loops doing the same
// arithmetic on the same array. Target: each kernel within 2x of its plain loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "formula/funclib.h"

namespace {

constexpr int kBars = 100000;
constexpr int kPeriod = 20;

const std::vector<float>& Prices() {
  static std::vector<float> v = [] {
    std::vector<float> p(kBars);
    uint32_t s = 12345;
    float x = 10.0f;
    for (auto& e : p) {
      s = s * 1664525u + 1013904223u;
      x += (float(s >> 8) / float(1 << 24) - 0.5f) * 0.2f;
      e = x;
    }
    return p;
  }();
  return v;
}

struct Fixture {
  const std::vector<float>& x = Prices();
  std::vector<float> n = std::vector<float>(kBars, float(kPeriod));
  std::vector<float> out = std::vector<float>(kBars);
  zv::SeriesView xv{x.data(), 0, kBars - 1};
  zv::SeriesView nv{n.data(), 0, kBars - 1};
  zv::SeriesOut o{out.data(), 0, -1};
};

template <int (*Fn)(int, zv::SeriesView, zv::SeriesView, zv::SeriesOut&)>
void BM_Kernel(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    int rc = Fn(kBars, f.xv, f.nv, f.o);
    benchmark::DoNotOptimize(rc);
    benchmark::DoNotOptimize(f.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBars);
}

void BM_PlainMa(benchmark::State& state) {
  Fixture f;
  const float* x = f.x.data();
  float* out = f.out.data();
  for (auto _ : state) {
    for (int i = kPeriod - 1; i < kBars; ++i) {
      float s = 0.0f;
      for (int k = i - kPeriod + 1; k <= i; ++k) s += x[k];
      out[i] = s / float(kPeriod);
    }
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBars);
}

void BM_PlainSum(benchmark::State& state) {
  Fixture f;
  const float* x = f.x.data();
  float* out = f.out.data();
  for (auto _ : state) {
    for (int i = kPeriod - 1; i < kBars; ++i) {
      float s = 0.0f;
      for (int k = i - kPeriod + 1; k <= i; ++k) s += x[k];
      out[i] = s;
    }
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBars);
}

void BM_PlainEma(benchmark::State& state) {
  Fixture f;
  const float* x = f.x.data();
  float* out = f.out.data();
  for (auto _ : state) {
    double y = x[kPeriod - 1];
    out[kPeriod - 1] = x[kPeriod - 1];
    for (int i = kPeriod; i < kBars; ++i) {
      y = y + (double(x[i]) - y) * 2.0 / (double(kPeriod) + 1.0);
      out[i] = float(y);
    }
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBars);
}

void BM_PlainHhv(benchmark::State& state) {
  Fixture f;
  const float* x = f.x.data();
  float* out = f.out.data();
  for (auto _ : state) {
    for (int i = 0; i < kBars; ++i) {
      int from = i - kPeriod + 1 < 0 ? 0 : i - kPeriod + 1;
      float e = x[from];
      for (int k = from + 1; k <= i; ++k)
        if (x[k] > e) e = x[k];
      out[i] = e;
    }
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBars);
}

}  // namespace

BENCHMARK(BM_Kernel<zv::FnMa>)->Name("FormulaFuncs/ma/kernel");
BENCHMARK(BM_PlainMa)->Name("FormulaFuncs/ma/plain");
BENCHMARK(BM_Kernel<zv::FnEma>)->Name("FormulaFuncs/ema/kernel");
BENCHMARK(BM_PlainEma)->Name("FormulaFuncs/ema/plain");
BENCHMARK(BM_Kernel<zv::FnHhv>)->Name("FormulaFuncs/hhv/kernel");
BENCHMARK(BM_PlainHhv)->Name("FormulaFuncs/hhv/plain");
BENCHMARK(BM_Kernel<zv::FnSum>)->Name("FormulaFuncs/sum/kernel");
BENCHMARK(BM_PlainSum)->Name("FormulaFuncs/sum/plain");
