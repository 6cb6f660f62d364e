// Period conversion: week and month bars from 6,240 day bars, 15/30/60-minute bars from a
// year of five-minute bars, one-minute bars from a day of 5,000 ticks.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "datastore/files/klinetransfer.h"
#include "datastore/files/periodcontext.h"
#include "datastore/files/tickdatafile.h"
#include "platform/services.h"

namespace {

// Sets the process time zone so that zv::MakeLocalTime and zv::LocalTm below work in China time,
// and calls tzset so the C library picks up the new TZ at once.
void Beijing() {
  ::setenv("TZ", "Asia/Shanghai", 1);
  ::tzset();
}

// Every price field comes from p: for p = 10, open is 10, high 10.2, low 9.8, close 10.1 and
// amount 1,000,000, while volume and buyVolume stay fixed.
KlineRecord Bar(int32_t t, float p) {
  KlineRecord b{};
  b.time = t;
  b.open = p;
  b.high = p * 1.02f;
  b.low = p * 0.98f;
  b.close = p * 1.01f;
  b.volume = 1000;
  b.amount = p * 1000 * 100;
  b.buyVolume = 500;
  return b;
}

// Trading days (Monday to Friday) from 2000-01-03 on.
KlineArray DayBars(int n) {
  Beijing();
  KlineArray v;
  std::time_t t = zv::MakeLocalTime(2000, 1, 3);
  // Steps one calendar day of 86400 seconds at a time and keeps only weekdays (tm_wday not 0 or
  // 6); the price rises 0.001 per kept bar, so bar 6,239 opens near 16.24.
  while (static_cast<int>(v.size()) < n) {
    int wd = zv::LocalTm(t).tm_wday;
    if (wd != 0 && wd != 6) v.push_back(Bar(static_cast<int32_t>(t), 10 + 0.001f * v.size()));
    t += 86400;
  }
  return v;
}

KlineArray FiveMinuteYear() {
  KlineArray days = DayBars(250);
  KlineArray v;
  v.reserve(250 * 48);
  for (const KlineRecord& d : days) {
    for (int k = 1; k <= 48; ++k) {
      // The first 24 bars are stamped 9:35 to 11:30 (k = 24 gives 9:30 plus 120 minutes) and the
      // rest 13:05 to 15:00 (k = 48 gives 13:00 plus 120 minutes), added to each day bar's time.
      int minutes = k <= 24 ? 9 * 60 + 30 + 5 * k : 13 * 60 + 5 * (k - 24);
      v.push_back(Bar(d.time + minutes * 60, 10));
    }
  }
  return v;
}

void Convert(benchmark::State& state, const KlineArray& src, int period) {
  KlineArray work(src.size());
  for (auto _ : state) {
    state.PauseTiming();
    // work is refilled from src with timing paused, so every iteration hands GroupKlines the same
    // input bars and only the grouping is measured.
    std::memcpy(work.data(), src.data(), src.size() * sizeof(KlineRecord));
    state.ResumeTiming();
    int o = GroupKlines(work.data(), static_cast<int>(work.size()), period, 0, false, nullptr);
    benchmark::DoNotOptimize(o);
  }
  // Throughput is counted in source bars per iteration, not in the bars GroupKlines returns.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}

void BM_WeekFrom6240Days(benchmark::State& state) { Convert(state, DayBars(6240), 6); }
void BM_MonthFrom6240Days(benchmark::State& state) { Convert(state, DayBars(6240), 7); }
void BM_MinutesFromAYearOf5Min(benchmark::State& state) {
  Convert(state, FiveMinuteYear(), static_cast<int>(state.range(0)));
}

void BM_OneMinuteFrom5000Ticks(benchmark::State& state) {
  Beijing();
  TickList ticks;
  const int32_t open = static_cast<int32_t>(zv::MakeLocalTime(2024, 5, 6, 9, 30));
  for (int i = 0; i < 5000; ++i) {
    TickRecord t{};
    // 5000 ticks spread over the 240 trading minutes.
    int sec = i * (240 * 60) / 5000;
    // Seconds from the 120th minute on get 5400 more, skipping the midday break: i = 2500 gives
    // sec = 7200, which lands at 13:00 rather than 11:30.
    t.time = open + sec + (sec >= 120 * 60 ? 5400 : 0);
    t.price = 10 + 0.01f * (i % 30);
    t.volume = 100.0f * (i + 1);
    t.maxPriceDistance = 0.05f;
    t.priceCodes[0] = 10;
    t.priceCodes[3] = -10;
    ticks.push_front(t);
  }
  IPeriodContext periods;  // an empty market, as a tool without a document
  for (auto _ : state) {
    // The converter and the output array are created inside the loop, so each timed iteration
    // includes their construction.
    CVekKlineTransferKline conv(periods, &ticks);
    KlineArray out;
    int n = conv.BuildBarsFromTicks(out, "600000", 1, 1);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * 5000);
}

}  // namespace

BENCHMARK(BM_WeekFrom6240Days)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonthFrom6240Days)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinutesFromAYearOf5Min)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneMinuteFrom5000Ticks)->Unit(benchmark::kMicrosecond);
