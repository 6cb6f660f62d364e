// Technical-analysis view at 1920x1080 with five windows over 6,240 stored day bars: a period
// switch (reload, convert, recompute, draw), a cross-hair step (the cached picture and the
// overlay, no recomputation) and the redraw after a pushed trade.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <memory>

#include "daybars.h"
#include "datastore/klineaccess.h"
#include "datastore/klinedatafile.h"
#include "datastore/periodcontext.h"
#include "datastore/plimodoc.h"
#include "formula/formulalib.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "support/tempdir.h"
#include "taview/klineshowview.h"

namespace {

constexpr int kBars = 6240;

// Widgets need the one QApplication of the program; it exists before any benchmark runs.
const bool g_app = [] {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  zv::SetupTimeZone();
  static int argc = 1;
  static char name[] = "zorvan_bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  return true;
}();

struct ViewBench {
  zvtest::TempRoot root;
  CPlimoDoc doc;
  std::unique_ptr<CPlimoKlineShowView> view;

  ViewBench() {
    (void)g_app;
    g_pMainDoc = &doc;
    OpenKlineFiles();
    doc.m_stockData.Open("");
    doc.m_stockData.AddOrRenameStock("600000", "A", "", KIND_SH_A);
    KlineArray bars = zvbench::WeekdayWalk(kBars, 777u);
    WriteKline("600000", KIND_SH_A, bars.data(), kBars, true);
    doc.m_curStockCode = "600000";
    doc.m_curStockKind = KIND_SH_A;
    KlineLayoutSettings& l = doc.m_sysCfg.klineLayout;
    const char* names[] = {"MA", "VOL", "MACD", "KDJ", "RSI"};
    l.klineWindowCount = 5;
    for (int w = 0; w < 5; ++w) {
      l.klineSlots[w].heightRatio = w == 0 ? 0.4f : 0.15f;
      zv::CopyGbkField(l.klineSlots[w].indicator, 20, names[w]);
    }
    view = std::make_unique<CPlimoKlineShowView>(&doc, nullptr);
    view->resize(1920, 1080);
    view->show();
    view->Kline()->m_visibleBars = 505;
    view->ComposePicture();
  }
  ~ViewBench() {
    view.reset();
    SetPeriodContext(nullptr);
    ClearFormularLists(&doc);
    doc.m_stockData.Close();
    CloseKlineFiles();
    g_pMainDoc = nullptr;
  }
};

void BM_ViewPeriodSwitch(benchmark::State& state) {
  ViewBench b;
  for (auto _ : state) {
    b.view->SetPeriod(PERIOD_WEEK);
    b.view->ComposePicture();
    state.PauseTiming();
    b.view->SetPeriod(PERIOD_DAY);
    b.view->ComposePicture();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ViewPeriodSwitch)->Unit(benchmark::kMillisecond);

void BM_ViewCrossHairStep(benchmark::State& state) {
  ViewBench b;
  b.view->OnKeyDown(Qt::Key_Left, Qt::NoModifier, false);
  b.view->ComposePicture();
  const int pictures = b.view->m_pictures;
  QImage screen = b.view->RenderToImage();
  for (auto _ : state) {
    b.view->OnKeyDown(Qt::Key_Left, Qt::NoModifier, false);
    if (b.view->Kline()->m_cursorBar <= b.view->Kline()->m_firstBar) b.view->Kline()->m_cursorBar = b.view->Kline()->m_lastBar;
    // What the widget's paint event does with the region the move asked for.
    QPainter p(&screen);
    b.view->PaintOnto(p, b.view->PendingRegion());
    benchmark::DoNotOptimize(screen.bits());
  }
  state.counters["recompositions"] = b.view->m_pictures - pictures;
}
BENCHMARK(BM_ViewCrossHairStep)->Unit(benchmark::kMicrosecond);

// A trading day after the stored bars: every trade rebuilds today's bar from the quote (a new
// price and volume), the indicators are recomputed and the picture is brought up to date.
void BM_ViewNewTrade(benchmark::State& state) {
  ViewBench b;
  const KlineArray stored = zvbench::WeekdayWalk(kBars, 777u);
  const KlineRecord& last = stored.back();
  b.doc.m_bTradingDay = 1;
  b.doc.m_bCloseDone = 0;
  StockRecord* rec = nullptr;
  b.doc.m_stockData.FindStock("600000", rec, KIND_SH_A);
  rec->quoteTime = last.time + 3 * 86400 - 4 * 3600;  // the next Monday (a Friday's close) at 11:00
  rec->prevClose = rec->open = last.close;
  rec->high = last.close * 1.01f;
  rec->low = last.close * 0.99f;
  rec->price = last.close;
  rec->volume = 1e5f;
  b.view->OnTimer(0);
  b.view->ComposePicture();
  float volume = rec->volume;
  int n = 0;
  for (auto _ : state) {
    rec->price = last.close * (1.0f + 0.002f * static_cast<float>(n++ % 9 - 4));
    rec->volume = volume += 10;
    b.view->OnTimer(0);
    b.view->ComposePicture();
  }
  state.counters["limited"] = benchmark::Counter(b.view->m_limitedPictures, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ViewNewTrade)->Unit(benchmark::kMillisecond);

}  // namespace
