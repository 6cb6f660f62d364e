// The big-order monitor and the nine-pane ranking: the live rule per applied quote, the
// extraction over a day of ticks of 2,000 stocks, and re-ranking the nine panes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/quotes/bigbill.h"
#include "datastore/quotes/ninerank.h"
#include "datastore/quotes/rhsdata.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

StockRecord Record(int i) {
  StockRecord r;
  std::memset(&r, 0, sizeof r);
  std::snprintf(r.code, sizeof r.code, "%06u", static_cast<unsigned>(600000 + i) % 1000000u);
  r.kind = 1;
  r.prevClose = 10;
  r.price = 10;
  r.volume = 1000;
  for (int l = 0; l < 3; ++l) {
    r.bid[l] = {9.99f - 0.01f * static_cast<float>(l), 50};
    r.ask[l] = {10.01f + 0.01f * static_cast<float>(l), 50};
  }
  r.bid45[0] = {9.96f, 50};
  r.bid45[1] = {9.95f, 50};
  return r;
}

// One quote after another on one stock: trades of 20..80 hands at alternating sides and book
// levels that move by less than a big order, as most quotes are.
void BM_DetectBigOrders(benchmark::State& state) {
  zvtest::TempDir dir;
  CRhsData store(dir.file("rhs.dat"));
  StockRecord r = Record(0);
  QuoteRecord q;
  std::memset(&q, 0, sizeof q);
  q.prevClose = 10;
  int64_t n = 0;
  for (auto _ : state) {
    const float d = 20.0f + static_cast<float>(n % 7) * 10.0f;
    q.volume = r.volume + d;
    q.price = (n & 1) ? 10.01f : 9.99f;
    for (int l = 0; l < 3; ++l) {
      q.bidPrice[l] = r.bid[l].price;
      q.bidVolume[l] = r.bid[l].volume + static_cast<float>(n % 5);
      q.askPrice[l] = r.ask[l].price;
      q.askVolume[l] = r.ask[l].volume + static_cast<float>(n % 3);
    }
    q.bidPrice4 = 9.96f;
    q.bidVolume4 = 60;
    q.bidPrice5 = 9.94f;
    q.bidVolume5 = 30;
    benchmark::DoNotOptimize(store.DetectBigOrders(r, q, 0, 1717550000));
    r.volume = q.volume;
    ++n;
  }
  state.SetItemsProcessed(n);
  state.counters["events"] = static_cast<double>(store.EventCount());
}

// Today's extraction from the two markets' tick files: 2,000 monitored stocks with 4,800
// ticks each (a tick every three seconds over the day).
struct ExtractionFixture {
  static constexpr int kStocks = 2000;
  static constexpr int kTicks = 4800;
  zvtest::TempRoot root;
  CPlimoDoc doc;
  std::unique_ptr<CTickDataFile> sh, sz;
  ExtractionFixture() {
    doc.m_stockData.Open("");
    zv::MakeDirs(zv::StorePath("data\\sh\\"));
    zv::MakeDirs(zv::StorePath("data\\sz\\"));
    sh = std::make_unique<CTickDataFile>(MARKET_SH, true);
    sz = std::make_unique<CTickDataFile>(MARKET_SZ, true);
    sh->Open(zv::StorePath("data\\sh\\tick.dat"));
    sz->Open(zv::StorePath("data\\sz\\tick.dat"));
    std::vector<StockRecord> stocks;
    for (int i = 0; i < kStocks; ++i) {
      StockRecord r = Record(i);
      const bool shanghai = i < kStocks / 2;
      if (!shanghai) std::snprintf(r.code, sizeof r.code, "%06u", static_cast<unsigned>(1 + i) % 1000000u);
      r.kind = shanghai ? 1 : 4;
      r.tickSlot = -1;
      doc.m_stockData.AddOrRenameStock(r.code, "S", "", r.kind);
      doc.m_stockData.SetMonitorFlag(r.code, r.kind, 1);
      stocks.push_back(r);
    }
    for (int t = 0; t < kTicks; ++t)
      for (int i = 0; i < kStocks; ++i) {
        StockRecord& r = stocks[static_cast<size_t>(i)];
        // Mostly small trades, a big one now and then (one tick in 97).
        r.volume += static_cast<float>(10 + (t * 7 + i) % 80 + ((t + i) % 97 == 0 ? 300 : 0));
        r.price = (t + i) % 3 == 0 ? 10.01f : (t + i) % 3 == 1 ? 9.99f : 10.0f;
        r.quoteTime = 1717550000 + 3 * t;
        (i < kStocks / 2 ? sh : sz)->WriteTick(r, false);
      }
  }
  ~ExtractionFixture() {
    sh->Close();
    sz->Close();
    doc.m_stockData.Close();
  }
};

void BM_ExtractBigOrdersFromTicks(benchmark::State& state) {
  static ExtractionFixture* f = new ExtractionFixture;  // built once: 300 MB of ticks
  CRhsData store(f->root.file("rhs.dat"), &f->doc);
  int examined = 0;
  for (auto _ : state) {
    store.ResetCounters();
    examined = ExtractBigOrders(store, f->doc, f->sh.get(), f->sz.get(), nullptr);
  }
  state.counters["stocks"] = examined;
  state.counters["events"] = store.EventCount();
}

// Re-ranking the nine panes over a market of 2,000 stocks: the dialog moves the server's five
// per pane, the view sorts every pane by its local values.
struct Panes {
  std::vector<StockRecord> stocks;
  std::vector<ReportRowRecord> rows[NINE_PANES];
  NineShowPane panes[NINE_PANES];
  uint8_t data[NINE_SHOW_DATA_BYTES] = {};
  explicit Panes(int n) : stocks(static_cast<size_t>(n)) {
    for (int i = 0; i < n; ++i) {
      StockRecord& s = stocks[static_cast<size_t>(i)];
      s = Record(i);
      s.price = 10 + static_cast<float>((i * 37) % 200) / 100;
      s.high = s.price + 0.2f;
      s.low = s.price - 0.3f;
      s.amount = static_cast<float>((i * 7919) % 100000);
      s.totalBidVolume = static_cast<float>(i % 500);
      s.totalAskVolume = static_cast<float>((i * 3) % 700);
      s.avgVolume5 = 24000;
      s.outerVolume = 400;
      s.innerVolume = 600;
      for (int m = 0; m < 120; ++m) s.minutes[m] = {s.price, 10.0f * static_cast<float>(m), 100.0f * static_cast<float>(m)};
    }
    DefaultNineLayout(panes);
    for (int p = 0; p < NINE_PANES; ++p) {
      rows[p].resize(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        rows[p][static_cast<size_t>(i)] = ReportRowRecord{&stocks[static_cast<size_t>(i)], {}, 0, 0};
        std::memcpy(rows[p][static_cast<size_t>(i)].code, stocks[static_cast<size_t>(i)].code, 8);
      }
      for (int e = 0; e < NINE_BLOCK_ENTRIES; ++e)
        std::memcpy(data + 80 * p + 8 * e, stocks[static_cast<size_t>((e * 211 + p * 97) % n)].code, 7);
    }
  }
};

void BM_RankNinePanesByServer(benchmark::State& state) {
  Panes p(2000);
  for (auto _ : state)
    for (int i = 0; i < NINE_PANES; ++i) RankPaneByServer(p.rows[i].data(), 2000, p.panes[i], p.data);
  state.SetItemsProcessed(state.iterations() * NINE_PANES);
}

void BM_RankNinePanesLocally(benchmark::State& state) {
  Panes p(2000);
  for (auto _ : state)
    for (int i = 0; i < NINE_PANES; ++i) RankPaneLocally(p.rows[i].data(), 2000, p.panes[i], 120, nullptr);
  state.SetItemsProcessed(state.iterations() * NINE_PANES);
}

}  // namespace

BENCHMARK(BM_DetectBigOrders);
BENCHMARK(BM_ExtractBigOrdersFromTicks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RankNinePanesByServer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RankNinePanesLocally)->Unit(benchmark::kMicrosecond);
