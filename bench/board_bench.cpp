// The quote board: the server order over a full market page, a page fill, the one-second refresh.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "controls/board_fixture.h"
#include "controls/grid/gridctrl.h"
#include "quoteboard/reportpage.h"
#include "quoteboard/reportview.h"

namespace {

// Each iteration restores the unsorted rows while paused, so every timed ApplyServerOrder starts
// from the same input.
void BM_ApplyServerOrder5000(benchmark::State& state) {
  constexpr int kRows = 5000;
  std::vector<ReportRowRecord> base(kRows);
  std::vector<std::string> codes;
  for (int i = 0; i < kRows; ++i) {
    std::snprintf(base[static_cast<size_t>(i)].code, sizeof base[0].code, "%06d", 600000 + i);
    codes.emplace_back(base[static_cast<size_t>(i)].code);
  }
  // A fixed seed gives a deterministic permutation of the same 5,000 codes.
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


// A stock table with n Shanghai A shares that have quotes.
void AddMarket(zvtest::BoardFixture& fx, int n) {
  // Slots are collected during the adds; quotes are filled only after every stock exists.
  std::vector<int> stockSlots;
  for (int i = 0; i < n; ++i) {
    char code[8];
    // For n=5000 this gives codes 600000 to 604999.
    std::snprintf(code, sizeof code, "6%05u", static_cast<unsigned>(i) % 100000u);
    stockSlots.push_back(fx.Add(code, KIND_SH_A, "股票"));
  }
  for (int i = 0; i < n; ++i) {
    StockRecord* s = fx.Stock(stockSlots[static_cast<size_t>(i)]);
    s->prevClose = 10.0f;
    // The offset lies in -1000..1000, so prices fall within 9.0..11.0. For i=1, 7919%2001 = 1916,
    // giving 10.0 + 0.916 = 10.916.
    s->price = 10.0f + static_cast<float>((i * 7919) % 2001 - 1000) * 0.001f;
    s->volume = 1000.0f * static_cast<float>(i % 977 + 1);
    s->amount = s->volume * 1000.0f;
  }
}

void BM_FillMarketPage5000(benchmark::State& state) {
  zvtest::BoardFixture fx;
  AddMarket(fx, 5000);
  for (auto _ : state) benchmark::DoNotOptimize(FillKindRows(fx.doc, fx.state, KIND_SH_A));
}
BENCHMARK(BM_FillMarketPage5000)->Unit(benchmark::kMicrosecond);

// The one-second refresh of a board showing 40 rows of 30 columns: the timer step and the
// repaint of what is visible.
void BM_BoardRefresh40x30(benchmark::State& state) {
  zvtest::BoardFixture fx;
  AddMarket(fx, 5000);
  const auto& ids = zvtest::kWideBoardColumns;
  // The wide column set is copied in before InitReport, so the view builds those columns.
  std::memcpy(fx.doc.m_sysCfg.reportLayout.columnIds, ids, sizeof ids);
  CPlimoReportView view;
  view.InitReport(&fx.doc);
  CGridCtrl& grid = *view.Grid();
  // The fixed header row plus 40 body rows; the width is 30 columns of 60 pixels, which is 1800.
  const int height = grid.GetFixedRowHeight() + 40 * grid.GetDefaultRowHeight();
  grid.SetClientSize(30 * 60, height);
  // Sized like the client area and reused on every iteration.
  QImage image(30 * 60, height, QImage::Format_RGB32);
  for (auto _ : state) {
    view.OnRefreshTimer();
    grid.RenderToImage(image);
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_BoardRefresh40x30)->Unit(benchmark::kMicrosecond);

}  // namespace
