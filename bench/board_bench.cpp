// The quote board's server order over a full market page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "controls/board/reportpage.h"

namespace {

void BM_ApplyServerOrder5000(benchmark::State& state) {
  constexpr int kRows = 5000;
  std::vector<ReportRowRecord> base(kRows);
  std::vector<std::string> codes;
  for (int i = 0; i < kRows; ++i) {
    std::snprintf(base[static_cast<size_t>(i)].code, sizeof base[0].code, "%06d", 600000 + i);
    codes.emplace_back(base[static_cast<size_t>(i)].code);
  }
  std::shuffle(codes.begin(), codes.end(), std::mt19937(7));
  std::vector<ReportRowRecord> rows;
  for (auto _ : state) {
    state.PauseTiming();
    rows = base;
    state.ResumeTiming();
    benchmark::DoNotOptimize(ApplyServerOrder(rows.data(), kRows, codes));
  }
}
BENCHMARK(BM_ApplyServerOrder5000)->Unit(benchmark::kMicrosecond);

}  // namespace
