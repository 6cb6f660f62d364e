// K-line files, warm (page cache): the last 6,240 day bars of one stock; 500 bars of each of
// 5,000 stocks; one bar merged into a long series. Goals: 50 us, 100 ms, 20 us.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datastore/files/klinedatafile.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

KlineRecord MakeBar(int32_t t, int i) {
  KlineRecord r{};
  r.time = t;
  r.open = 10.0f + static_cast<float>(i % 97) * 0.01f;
  r.high = r.open + 0.2f;
  r.low = r.open - 0.2f;
  r.close = r.open + 0.1f;
  r.volume = 100000.0f + static_cast<float>(i);
  r.amount = r.volume * r.close;
  r.buyVolume = r.volume * 0.5f;
  return r;
}

std::vector<KlineRecord> DaySeries(int n, int32_t first) {
  std::vector<KlineRecord> v;
  for (int i = 0; i < n; ++i) v.push_back(MakeBar(first + i * 86400, i));
  return v;
}

std::string Symbol(int i) {
  char s[8];
  std::snprintf(s, sizeof s, "%06d", i);
  return s;
}

struct OpenedFile {
  zvtest::TempDir dir;
  std::unique_ptr<CKlineDataFile> file = std::make_unique<CKlineDataFile>(KLINE_FILE_DAY, MARKET_SH);
  zv::ManualClock clock{2114380800};  // 2037: no bar of the runs lies ahead of it
  OpenedFile() {
    zv::SetupTimeZone();
    zv::SetClock(&clock);
    file->Open(dir.file("day_kline.dat"));
  }
  ~OpenedFile() { zv::SetClock(nullptr); }
};

const int32_t kFirstDay = 946710000;  // 2000-01-01 15:00 Beijing

void BM_ReadLast6240DayBars(benchmark::State& state) {
  OpenedFile f;
  auto bars = DaySeries(6240, kFirstDay);
  f.file->WriteKlines("600000", bars.data(), 6240);
  KlineRecord* out = nullptr;
  for (auto _ : state) {
    int n = f.file->ReadKlines("600000", &out, 6240, 0);
    benchmark::DoNotOptimize(out);
    if (n != 6240) state.SkipWithError("short read");
  }
  FreeKlines(out);
}
BENCHMARK(BM_ReadLast6240DayBars)->Unit(benchmark::kMicrosecond);

// The same bytes copied from memory into a fresh array: the floor of the read above.
void BM_Copy6240BarsReference(benchmark::State& state) {
  auto bars = DaySeries(6240, kFirstDay);
  for (auto _ : state) {
    KlineRecord* out = AllocKlines(6241);
    std::memcpy(static_cast<void*>(out), bars.data(), bars.size() * sizeof(KlineRecord));
    benchmark::DoNotOptimize(out);
    FreeKlines(out);
  }
}
BENCHMARK(BM_Copy6240BarsReference)->Unit(benchmark::kMicrosecond);

void BM_Read500BarsOf5000Stocks(benchmark::State& state) {
  OpenedFile f;
  auto bars = DaySeries(500, kFirstDay);
  for (int i = 0; i < 5000; ++i) {
    std::vector<KlineRecord> copy = bars;
    f.file->WriteKlines(Symbol(i), copy.data(), 500);
  }
  std::vector<std::string> symbols;
  for (int i = 0; i < 5000; ++i) symbols.push_back(Symbol(i));
  KlineRecord* out = nullptr;
  for (auto _ : state) {
    long total = 0;
    for (const std::string& s : symbols) total += f.file->ReadKlines(s, &out, 500, 0);
    if (total != 500L * 5000) state.SkipWithError("short read");
  }
  FreeKlines(out);
}
BENCHMARK(BM_Read500BarsOf5000Stocks)->Unit(benchmark::kMillisecond);

// Today's bar rewritten in place (the close-of-day and quote updates).
void BM_MergeTodaysBar(benchmark::State& state) {
  OpenedFile f;
  auto bars = DaySeries(6000, kFirstDay);
  f.file->WriteKlines("600000", bars.data(), 6000);
  KlineRecord today = bars.back();
  for (auto _ : state) {
    today.close += 0.01f;
    if (!f.file->WriteKlines("600000", &today, 1)) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_MergeTodaysBar)->Unit(benchmark::kMicrosecond);

// A new day appended behind a long series; the chain rotates once it is full.
void BM_MergeNewDayBar(benchmark::State& state) {
  OpenedFile f;
  auto bars = DaySeries(6000, kFirstDay);
  f.file->WriteKlines("600000", bars.data(), 6000);
  int32_t t = bars.back().time;
  int i = 0;
  for (auto _ : state) {
    t += 86400;
    KlineRecord b = MakeBar(t, ++i);
    if (!f.file->WriteKlines("600000", &b, 1)) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_MergeNewDayBar)->Unit(benchmark::kMicrosecond)->Iterations(4000);

}  // namespace
