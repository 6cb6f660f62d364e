// Stock table and quote application: a full market's initial package, pushed quotes on a
// full table, and opening a full table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "datastore/quotes/realtimedata.h"
#include "datastore/quotes/stockcompute.h"
#include "datastore/quotes/tradetime.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

// Half of these stocks go to MARKET_SH and half to MARKET_SZ, so each market gets 2,500.
constexpr int kStocks = 5000;

// Counts WriteTick calls without storing any ticks; BM_PushedQuotesOnFullTable passes the total to
// DoNotOptimize.
struct CountingTicks : ITickRecorder {
  void WriteTick(StockRecord&, bool) override { ++count; }
  long count = 0;
};

// Quote i belongs to stock i % kStocks in round i / kStocks. For example, with n = 10000 and i =
// 7500, s = 2500 is not below 2500, so the quote is SZ code "000001" in round 1. Its time is time
// + 3 and its price is 10 + 0.75 + 2 * step, since 2500 % 97 = 75.
std::vector<QuoteRecord> MakeQuotes(int n, int32_t time, float step) {
  std::vector<QuoteRecord> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    QuoteRecord& q = out[static_cast<size_t>(i)];
    int s = i % kStocks;
    bool sh = s < kStocks / 2;
    q.market = sh ? MARKET_SH : MARKET_SZ;
    // SH codes run from 600000 to 602499 and SZ codes from 000001 to 002500.
    std::snprintf(q.code, sizeof q.code, "%06d", sh ? 600000 + s : 1 + s - kStocks / 2);
    std::memcpy(q.name, "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", 8);
    // Each later round of quotes is stamped 3 seconds after the one before.
    q.time = time + i / kStocks * 3;
    // Each stock has its own base price, and step is multiplied by the round plus one, so a step
    // of 0 repeats the same price in every round.
    float p = 10.0f + static_cast<float>(s % 97) * 0.01f + step * static_cast<float>(i / kStocks + 1);
    q.prevClose = 10.0f;
    q.open = q.high = q.low = q.price = p;
    // Volume grows by 1000 each round and is never reset.
    q.volume = 1000.0f * static_cast<float>(i / kStocks + 1);
    q.amount = q.volume * p * 100;
    q.curVolume = 10;
    // Three bid and three ask levels lie one cent apart on either side of the price.
    for (int l = 0; l < 3; ++l) {
      q.bidPrice[l] = p - 0.01f * static_cast<float>(l + 1);
      q.askPrice[l] = p + 0.01f * static_cast<float>(l + 1);
      q.bidVolume[l] = q.askVolume[l] = 100;
    }
  }
  return out;
}

// 2026-12-14 10:00:00 Beijing
constexpr int32_t kTen = 1797213600;

// Only the ReceiveQuote loop is timed. Creating the root, table and compute, the count check and
// their teardown all happen with timing paused.
void BM_InitialPackageOnEmptyTable(benchmark::State& state) {
  zv::SetupTimeZone();
  auto quotes = MakeQuotes(kStocks, kTen, 0.0f);
  TradingTimeTable times;
  for (auto _ : state) {
    state.PauseTiming();
    {
      zvtest::TempRoot root;
      CRealTimeData table;
      table.Open("");
      CStockDataCompute compute;
      compute.Bind(&table, &times);
      state.ResumeTiming();
      for (const auto& q : quotes) compute.ReceiveQuote(&q, sizeof q, 0);
      state.PauseTiming();
      if (table.GetTotalStockCount() != kStocks) state.SkipWithError("stocks missing");
    }
    // Timing resumes only after the inner block closes, so the destruction of the table and the
    // temporary root falls outside the figure.
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kStocks);
}
BENCHMARK(BM_InitialPackageOnEmptyTable)->Unit(benchmark::kMillisecond)->Iterations(20);

// The table is filled with one initial round, 600 s before kTen. Each iteration then pushes two
// rounds per stock with a 0.01 price step, and the hooked counter takes the resulting tick writes.
void BM_PushedQuotesOnFullTable(benchmark::State& state) {
  zv::SetupTimeZone();
  zvtest::TempRoot root;
  CRealTimeData table;
  table.Open("");
  TradingTimeTable times;
  CStockDataCompute compute;
  compute.Bind(&table, &times);
  CountingTicks ticks;
  QuoteHooks hooks;
  hooks.ticks = &ticks;
  compute.SetHooks(hooks);
  for (const auto& q : MakeQuotes(kStocks, kTen - 600, 0.0f)) compute.ReceiveQuote(&q, sizeof q, 0);
  // This makes 10,000 quotes, two per stock, stamped kTen and kTen + 3.
  auto pushed = MakeQuotes(2 * kStocks, kTen, 0.01f);
  for (auto _ : state) {
    for (const auto& q : pushed) compute.ReceiveQuote(&q, sizeof q, 1);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pushed.size()));
  benchmark::DoNotOptimize(ticks.count);
}
BENCHMARK(BM_PushedQuotesOnFullTable)->Unit(benchmark::kMillisecond);

void BM_OpenFullTable(benchmark::State& state) {
  zv::SetupTimeZone();
  zvtest::TempRoot root;
  {
    // Scoped so this table and its compute are destroyed before the timed opens read back what
    // they left under the same root.
    CRealTimeData table;
    table.Open("");
    TradingTimeTable times;
    CStockDataCompute compute;
    compute.Bind(&table, &times);
    for (const auto& q : MakeQuotes(kStocks, kTen, 0.0f)) compute.ReceiveQuote(&q, sizeof q, 0);
  }
  for (auto _ : state) {
    CRealTimeData table;
    table.Open("");
    // A count other than 5,000 means the reopened table did not bring back every stock.
    if (table.GetTotalStockCount() != kStocks) state.SkipWithError("stocks missing");
    state.PauseTiming();
    table.Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenFullTable)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
