// The grid over the quote board: one cell's content, a full repaint, a sort of 5,000 rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <memory>

#include "controls/board_fixture.h"
#include "controls/grid/gridctrl.h"
#include "quoteboard/boardcells.h"

namespace {

// A board of n stocks with 30 quote columns.
struct Board {
  // Codes are "6" plus five digits of i (i=42 gives "600042"). The grid gets n+1 rows because row
  // 0 is the single fixed caption row.
  explicit Board(int n) {
    std::vector<int> stockSlots;
    for (int i = 0; i < n; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "6%05d", i % 100000);
      stockSlots.push_back(fx.Add(code, KIND_SH_A, "股票"));
    }
    for (int i = 0; i < n; ++i) {
      StockRecord* s = fx.Stock(stockSlots[static_cast<size_t>(i)]);
      s->prevClose = 10.0f;
      // Prices spread from 9.0 to 11.0. (i*7919)%2001 runs from 0 to 2000, minus 1000 and times
      // 0.001 gives -1.0 to +1.0. For example, i=1 gives 1916-1000=916, so the price is 10.916.
      // The varied prices give the sort real work.
      s->price = 10.0f + static_cast<float>((i * 7919) % 2001 - 1000) * 0.001f;
      s->high = s->price + 0.2f;
      s->low = s->price - 0.2f;
      // Volumes run from 1000 to 977000 in steps of 1000.
      s->volume = 1000.0f * static_cast<float>(i % 977 + 1);
      s->amount = s->volume * 1000.0f;
      s->totalBidVolume = 500;
      s->totalAskVolume = 300;
    }
    fx.SetRows(stockSlots);
    const auto& ids = zvtest::kWideBoardColumns;
    grid.SetRowCount(n + 1);
    grid.SetColumnCount(30);
    grid.SetFixedRowCount(1);
    // The first three of the 30 columns stay fixed; the rest carry the quote columns from
    // kWideBoardColumns.
    grid.SetFixedColumnCount(3);
    for (int c = 0; c < 30; ++c) {
      grid.SetColumnInfo(c, DT_SINGLELINE | DT_VCENTER, BoardColumnCaption(fx.doc, ids[c]), ids[c], 0);
      grid.SetColumnWidth(c, 60);
    }
    grid.SetDataSource(&fx.doc, &BoardCells(), &fx.state);
    grid.SetDataRowCount(n + 1);
  }
  zvtest::BoardFixture fx;
  CGridCtrl grid;
};

void BM_FillCell(benchmark::State& state) {
  Board b(100);
  CGridCellData cell;
  int col = 3;
  for (auto _ : state) {
    // The row stays at 17 while the column walks 3..29 and wraps back to 3, so successive calls
    // fill different quote columns of one stock.
    b.grid.FillCell(cell, 17, col);
    benchmark::DoNotOptimize(cell.text.data());
    col = col == 29 ? 3 : col + 1;
  }
}
BENCHMARK(BM_FillCell);

void BM_RepaintFiftyRows(benchmark::State& state) {
  Board b(200);
  // The sort column and focus cell are set before timing, so every timed paint draws a sorted
  // board with a focus cell.
  b.grid.SetSortColumn(3, false);
  b.grid.SetFocusCell(5, 3);
  // 50 rows of the default height and 30 columns of 60 pixels.
  QImage image(30 * 60, b.grid.GetFixedRowHeight() + 50 * b.grid.GetRowHeight(1), QImage::Format_RGB32);
  for (auto _ : state) b.grid.RenderToImage(image);
  // 51 rows are the 50 data rows plus the fixed caption row, times the grid's column count.
  state.counters["cells"] = static_cast<double>(b.grid.Geometry().ColumnCount() * 51);
}
BENCHMARK(BM_RepaintFiftyRows)->Unit(benchmark::kMillisecond);

// The first paint of texts never seen: every text laid out.
void BM_RepaintFiftyRowsNewTexts(benchmark::State& state) {
  Board b(200);
  QImage image(30 * 60, b.grid.GetFixedRowHeight() + 50 * b.grid.GetRowHeight(1), QImage::Format_RGB32);
  for (auto _ : state) {
    // The text cache is emptied in each iteration, so every paint lays out all texts again, unlike
    // BM_RepaintFiftyRows.
    b.grid.ClearTextCache();
    b.grid.RenderToImage(image);
  }
}
BENCHMARK(BM_RepaintFiftyRowsNewTexts)->Unit(benchmark::kMillisecond);

void BM_SortFiveThousandRows(benchmark::State& state) {
  Board b(5000);
  bool ascending = false;
  for (auto _ : state) {
    // Alternating directions so every run reorders the whole board.
    b.grid.SortColumn(3, ascending);
    ascending = !ascending;
  }
}
BENCHMARK(BM_SortFiveThousandRows)->Unit(benchmark::kMillisecond);

}  // namespace
