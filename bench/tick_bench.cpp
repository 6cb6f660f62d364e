// Sustained tick writes into a live tick file, and an incremental read of a full day.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "datastore/files/tickdatafile.h"
#include "support/tempdir.h"

namespace {

constexpr int kSymbols = 1000;

std::vector<StockRecord> Stocks() {
  std::vector<StockRecord> v(kSymbols);
  for (int i = 0; i < kSymbols; ++i) {
    StockRecord& r = v[static_cast<size_t>(i)];
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.code, sizeof r.code, "6%05d", i);
    r.kind = 1;
    r.tickSlot = -1;
    r.price = 10;
    r.bid[0] = {9.99f, 100};
    r.bid[1] = {9.98f, 200};
    r.ask[0] = {10.01f, 300};
    r.ask[1] = {10.02f, 50};
  }
  return v;
}

void BM_TickWrites(benchmark::State& state) {
  zvtest::TempDir dir;
  CTickDataFile f(MARKET_SH, true);
  if (!f.Open(dir.file("tick.dat"))) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<StockRecord> stocks = Stocks();
  int64_t written = 0;
  int round = 0;
  for (auto _ : state) {
    // Round-robin over the symbols, as quotes arrive; a new day after 7,000 ticks each.
    StockRecord& r = stocks[static_cast<size_t>(written % kSymbols)];
    r.volume += 100;
    r.quoteTime += 3;
    benchmark::DoNotOptimize(f.WriteTick(r, false));
    ++written;
    if (written % kSymbols == 0 && ++round == 7000) {
      state.PauseTiming();
      f.ClearAll();
      round = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(written);
}

void BM_ReadDayOfTicks(benchmark::State& state) {
  zvtest::TempDir dir;
  CTickDataFile f(MARKET_SH, true);
  f.Open(dir.file("tick.dat"));
  std::vector<StockRecord> stocks = Stocks();
  for (int i = 0; i < 5000; ++i) {
    stocks[0].volume += 100;
    f.WriteTick(stocks[0], false);
  }
  for (auto _ : state) {
    TickList list;
    benchmark::DoNotOptimize(f.ReadNewTicks(stocks[0].code, list, true));
  }
  state.SetItemsProcessed(state.iterations() * 5000);
}

// The floor under a tick write: one 32-byte pwrite into the page cache (a tick write makes
// one, the entry goes through the mapped index).
void BM_RawPwrite32(benchmark::State& state) {
  zvtest::TempDir dir;
  int fd = ::open(dir.file("raw.dat").c_str(), O_RDWR | O_CREAT, 0644);
  char buf[32] = {};
  int64_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(::pwrite(fd, buf, sizeof buf, (i++ % 100000) * 32));
  }
  ::close(fd);
  state.SetItemsProcessed(i);
}

}  // namespace

BENCHMARK(BM_RawPwrite32);
BENCHMARK(BM_TickWrites);
BENCHMARK(BM_ReadDayOfTicks)->Unit(benchmark::kMicrosecond);
