// Sector indexes over a full market: the live index and the minute series of 100 sectors over
// 5,000 stocks (each stock in three sectors), and the day history of a 300-member sector over
// ten years of day bars.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "datastore/document/indexsymbols.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/quotes/blockstore.h"
#include "datastore/stockkind.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

// Each stock joins 3 sectors, which gives 15,000 memberships over 100 sectors.
constexpr int kStocks = 5000;
constexpr int kSectors = 100;
// Member count and bar count of the extra sector built by HistorySector.
constexpr int kHistoryMembers = 300;
constexpr int kHistoryDays = 2500;

class Market {
 public:
  // One shared market, built once; see TheMarket.
  Market() {
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    m_clock.Set(zv::MakeLocalTime(2024, 6, 5, 14, 0));
    // Installs a process-wide clock. The destructor clears it before m_clock is destroyed.
    zv::SetClock(&m_clock);
    // Stores are opened here and closed in reverse order in the destructor.
    m_doc.KlineFiles().Open();
    m_doc.m_blockStore.Open("");
    m_doc.m_stockData.Open("");
    CRealTimeData& table = m_doc.m_stockData;
    // A fixed seed, so every run produces the same prices.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> price(5, 50);
    std::vector<StockListItem> all;
    for (int i = 0; i < kStocks; ++i) {
      StockListItem it{};
      // Odd i gives KIND_SZ_A codes "0%05d" and even i gives KIND_SH_A codes "6%05d": i=1 gives
      // 000001 and i=2 gives 600002.
      const int kind = i % 2 ? KIND_SZ_A : KIND_SH_A;
      std::snprintf(it.code, sizeof it.code, "%s%05d", kind == KIND_SH_A ? "6" : "0", i);
      it.kind = kind;
      table.AddOrRenameStock(it.code, "S", "", kind);
      BaseInfoRecord* info = nullptr;
      // FindOrCreate sets info; share counts grow with i.
      table.BaseInfo().FindOrCreate(it.code, kind, info);
      info->fin.totalShares = 1000 + static_cast<float>(i);
      info->fin.tradableAShares = 500 + static_cast<float>(i);
      StockRecord* s = nullptr;
      table.FindStock(it.code, s, kind);
      s->prevClose = s->open = price(rng);
      s->price = s->prevClose * 1.01f;
      s->volume = 1000;
      s->amount = 1e6f;
      // Minute values rise linearly with m from the previous close.
      for (int m = 0; m < TRADE_MINUTES; ++m) s->minutes[m] = {s->prevClose * (1 + 0.0001f * m), 4.0f * m, 4e3f * m};
      all.push_back(it);
    }
    std::vector<std::vector<StockListItem>> members(kSectors);
    // Offsets 0, 31 and 62 are distinct mod 100, so each stock lands in three different sectors.
    // Because 7 is coprime with 100, i*7 mod 100 hits every residue 50 times, so every sector gets
    // exactly 150 members.
    for (int i = 0; i < kStocks; ++i)
      for (int j = 0; j < 3; ++j) members[static_cast<size_t>((i * 7 + j * 31) % kSectors)].push_back(all[static_cast<size_t>(i)]);
    for (int k = 0; k < kSectors; ++k) {
      char name[16];
      std::snprintf(name, sizeof name, "B%d", k);
      // The weighting cycles through 0, 1 and 2 across sectors.
      m_doc.m_blockStore.AddNewBlock(name, k % 3, members[static_cast<size_t>(k)]);
    }
    m_doc.m_bTradingDay = 1;
    // The minute value that BM_CalcBlockMinutesAt239 computes at.
    m_doc.m_tradeTime.curMinute[0] = 239;
  }
  ~Market() {
    m_doc.m_blockStore.Close();
    m_doc.m_stockData.Close();
    m_doc.KlineFiles().Close();
    zv::SetClock(nullptr);
  }
  CPlimoDoc& Doc() { return m_doc; }

  // Ten years of day bars for the main index and for the members of one more sector.
  std::string HistorySector() {
    // Built on the first call only; both history benchmarks reuse the same sector code.
    if (!m_history.empty()) return m_history;
    std::vector<KlineRecord> bars(kHistoryDays);
    const int32_t first = static_cast<int32_t>(zv::MakeLocalTime(2014, 6, 3));
    // Writes into the shared bars vector from the front and returns how many bars it wrote. With
    // skipEvery 37, days 0, 37, … 2479 are skipped (68 days), so n = 2432. With skipEvery 0, all
    // 2500 bars are written.
    auto fill = [&](float base, int skipEvery) {
      int n = 0;
      for (int d = 0; d < kHistoryDays; ++d) {
        if (skipEvery && d % skipEvery == 0) continue;  // a suspension now and then
        KlineRecord& b = bars[static_cast<size_t>(n++)];
        b.time = first + d * 86400;
        b.open = b.high = b.low = b.close = base + 0.001f * static_cast<float>(d);
        b.volume = 100;
        b.amount = 100 * b.close;
      }
      return n;
    };
    int n = fill(3000, 0);
    WriteKline(m_doc.KlineFiles(), DefaultIndexSymbol(0), KIND_SH_INDEX, bars.data(), n, true);
    std::vector<StockListItem> members;
    for (int i = 0; i < kHistoryMembers; ++i) {
      StockListItem it{};
      // The codes are 600000, 600002 … 600598, which are the KIND_SH_A codes the constructor
      // already made for even i.
      std::snprintf(it.code, sizeof it.code, "6%05d", i * 2);
      it.kind = KIND_SH_A;
      // Every fifth member has gaps; base prices run from 10 to 29.
      n = fill(10 + static_cast<float>(i % 20), i % 5 == 0 ? 37 : 0);
      WriteKline(m_doc.KlineFiles(), it.code, it.kind, bars.data(), n, true);
      members.push_back(it);
    }
    // The new sector's code is written into m_history and returned from then on.
    m_doc.m_blockStore.AddNewBlock("history", 0, members, &m_history);
    return m_history;
  }

 private:
  zvtest::TempRoot m_root;
  zv::ManualClock m_clock;
  CPlimoDoc m_doc;
  std::string m_history;
};

Market& TheMarket() {
  // Built on first use, shared by all four benchmarks, and destroyed at exit.
  static std::unique_ptr<Market> m = std::make_unique<Market>();
  return *m;
}

void BM_CalcBlockIndex(benchmark::State& state) {
  CBlockStore& store = TheMarket().Doc().m_blockStore;
  // One call before the loop, so the timed calls find the index already computed once.
  store.CalcBlockIndex();
  for (auto _ : state) store.CalcBlockIndex();
  state.counters["sectors"] = store.GetBlockCount();
}
BENCHMARK(BM_CalcBlockIndex)->Unit(benchmark::kMillisecond);

void BM_CalcBlockMinutesAt239(benchmark::State& state) {
  CBlockStore& store = TheMarket().Doc().m_blockStore;
  for (auto _ : state) store.CalcBlockMinutes();
}
BENCHMARK(BM_CalcBlockMinutesAt239)->Unit(benchmark::kMillisecond);

void BM_RecalcBlockHistory300Members10Years(benchmark::State& state) {
  Market& m = TheMarket();
  const std::string code = m.HistorySector();
  for (auto _ : state) m.Doc().m_blockStore.RecalcBlockHistory(code.c_str());
  state.counters["bars"] = GetKlineCount(m.Doc().KlineFiles(), code, KIND_SECTOR, true);
}
BENCHMARK(BM_RecalcBlockHistory300Members10Years)->Unit(benchmark::kMillisecond);

// Saving a changed 300-member sector in place: the members replaced, the pseudo-stock renamed
// and ten years of its day series rebuilt (the property dialog's 确定).
void BM_UpdateBlock300Members10Years(benchmark::State& state) {
  Market& m = TheMarket();
  const std::string code = m.HistorySector();
  CBlockStore& store = m.Doc().m_blockStore;
  std::vector<StockListItem> members;
  store.GetStocksOfBlock(members, code.c_str());
  // The weighting alternates 2, 0, 2 … so every call saves a changed sector with the same members.
  int weighting = 0;
  for (auto _ : state) {
    weighting = weighting ? 0 : 2;
    if (!store.UpdateBlock(code.c_str(), "history", weighting, members)) state.SkipWithError("refused");
  }
  state.counters["members"] = store.GetBlockStockCount(code.c_str());
  state.counters["bars"] = GetKlineCount(m.Doc().KlineFiles(), code, KIND_SECTOR, true);
}
BENCHMARK(BM_UpdateBlock300Members10Years)->Unit(benchmark::kMillisecond);

}  // namespace
