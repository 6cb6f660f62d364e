// Technical-analysis view at 1920x1080 with five windows over 6,240 stored day bars: a period
// switch (reload, convert, recompute, draw), also as the frame's menu command through the view's
// command table, a cross-hair step (the cached picture and the overlay, no recomputation), the
// redraw after a pushed trade, and the data export of 6,400 bars by 10 columns.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <memory>

#include <QPainter>
#include "chart/chartshared.h"
#include "chart/sidepanel.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/periodcontext.h"
#include "daybars.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "platform/format.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "support/tempdir.h"
#include "taview/chartdialoglogic.h"
#include "taview/klineshowview.h"
#include "taview/outputgrid.h"
#include "taview/panedialogs.h"
#include "taview/pickevalpanel.h"

namespace {

constexpr int kBars = 6240;
constexpr int kExportBars = 6400;  // rows exported; the stock holds more

struct ViewBench {
  zvtest::TempRoot root;
  CPlimoDoc doc;
  CChartShared shared;
  std::unique_ptr<CPlimoKlineShowView> view;

  explicit ViewBench(int count = kBars) {
    doc.KlineFiles().Open();
    doc.m_stockData.Open("");
    doc.m_stockData.AddOrRenameStock("600000", "A", "", KIND_SH_A);
    KlineArray bars = zvbench::WeekdayWalk(count, 777u);
    WriteKline(doc.KlineFiles(), "600000", KIND_SH_A, bars.data(), count, true);
    doc.m_curStockCode = "600000";
    doc.m_curStockKind = KIND_SH_A;
    KlineLayoutSettings& l = doc.m_sysCfg.klineLayout;
    const char* names[] = {"MA", "VOL", "MACD", "KDJ", "RSI"};
    l.klineWindowCount = 5;
    for (int w = 0; w < 5; ++w) {
      l.klineSlots[w].heightRatio = w == 0 ? 0.4f : 0.15f;
      zv::CopyGbkField(l.klineSlots[w].indicator, 20, names[w]);
    }
    view = std::make_unique<CPlimoKlineShowView>(&doc, nullptr, shared);
    view->resize(1920, 1080);
    view->show();
    view->Kline()->m_visibleBars = 505;
    view->ComposePicture();
  }
  ~ViewBench() {
    view.reset();
    ClearFormularLists(&doc);
    doc.m_stockData.Close();
    doc.KlineFiles().Close();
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

// The week chart from the frame's menu (32797) through the command table, then the day chart.
void BM_ViewPeriodCommand(benchmark::State& state) {
  ViewBench b;
  for (auto _ : state) {
    b.view->DoCommand(ID_KV_WEEK, 0, KlineRoute::Frame);
    b.view->ComposePicture();
    state.PauseTiming();
    b.view->DoCommand(ID_KV_DAY, 0, KlineRoute::Frame);
    b.view->ComposePicture();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ViewPeriodCommand)->Unit(benchmark::kMillisecond);

// 输出数据 of every stored day bar in sight with BOLL in the main chart (7 + 3 columns): the grid
// from the chart, the text and the file written through a temporary and a rename.
void BM_ChartDataExport(benchmark::State& state) {
  ViewBench b;
  b.view->SetPeriod(PERIOD_DAY);
  zv::CopyGbkField(b.view->m_layout.klineSlots[0].indicator, 20, "BOLL");
  CVekKlineShowKline& k = *b.view->Kline();
  k.m_dataChanged = 1;
  b.view->ComposePicture();
  k.m_firstBar = 0;
  k.m_lastBar = std::min(b.view->m_nBars, kExportBars) - 1;
  const std::string path = b.root.path() + "/outputData.xls";
  size_t rows = 0, cols = 0;
  for (auto _ : state) {
    const OutputGrid grid = b.view->FillOutputGrid(0);
    rows = grid.size() - 1;
    cols = grid[0].size();
    if (!WriteExportFile(path, BuildExportText(grid))) state.SkipWithError("write failed");
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["columns"] = static_cast<double>(cols);
}
BENCHMARK(BM_ChartDataExport)->Unit(benchmark::kMillisecond);

// The file of 6,400 rows by 10 columns of the export's number format, text and write.
void BM_ExportFile(benchmark::State& state) {
  zvtest::TempRoot root;
  const KlineArray bars = zvbench::WeekdayWalk(kExportBars, 99u);
  OutputGrid grid(1, std::vector<std::string>(10, "caption"));
  for (const KlineRecord& b : bars) {
    std::vector<std::string> row{std::to_string(b.time)};
    for (float x : {b.open, b.high, b.low, b.close, b.volume, b.amount / 10000, b.close * 1.1f, b.close, b.close * 0.9f})
      row.push_back(zv::FormatFloat(x));
    grid.push_back(std::move(row));
  }
  const std::string path = root.path() + "/outputData.xls";
  for (auto _ : state)
    if (!WriteExportFile(path, BuildExportText(grid))) state.SkipWithError("write failed");
  state.counters["rows"] = static_cast<double>(grid.size() - 1);
}
BENCHMARK(BM_ExportFile)->Unit(benchmark::kMillisecond);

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


// The side panel drawn again over the held picture (a tab click), tab 0 with 2,000 ticks and
// the quote table of a traded stock.
void FillTicks(CPlimoKlineShowView& v, int n) {
  const int32_t open = static_cast<int32_t>(zv::MakeLocalTime(2024, 3, 1) + 9 * 3600 + 30 * 60);
  float volume = 0;
  for (int i = 0; i < n; ++i) {
    TickRecord t{};
    t.time = open + i * 3;
    t.price = 10.0f + 0.01f * static_cast<float>((i * 7) % 31);
    volume += static_cast<float>(10 + (i * 131) % 900);
    t.volume = volume;
    for (int8_t& c : t.priceCodes) c = 127;
    v.m_tickList.push_front(t);
  }
}

void Trade(CPlimoDoc& doc) {
  StockRecord* s = nullptr;
  doc.m_stockData.FindStock("600000", s, KIND_SH_A);
  s->prevClose = 10;
  s->open = s->low = 9.9f;
  s->high = 10.4f;
  s->price = 10.2f;
  s->volume = 123456;
  s->amount = 1.3e8f;
  BaseInfoRecord* info = nullptr;
  doc.m_stockData.BaseInfo().FindOrCreate("600000", KIND_SH_A, info);
  for (int k = 0; k < 33; ++k) info->finance[k] = 1000.0f + static_cast<float>(k);
  info->fin.tradableAShares = 50000;
  doc.m_stockData.LinkBaseInfo();
}

void BM_SidePanelRedraw(benchmark::State& state) {
  ViewBench b;
  Trade(b.doc);
  FillTicks(*b.view, 2000);
  b.view->m_nPanelTab = static_cast<int>(state.range(0));
  b.view->Repaint();
  b.view->ComposePicture();
  for (auto _ : state) b.view->RedrawSidePanel(false);
}
BENCHMARK(BM_SidePanelRedraw)->Arg(0)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

// Side-panel tab 6 over a 6,240-bar stock whose featured-formula report is already evaluated,
// with 200 condition formulas (20 in the two featured groups): each picture only shows the kept
// texts. Arg 1 draws the panel again; arg 0 asks the report's key alone.
struct PickEvalBench {
  ViewBench b;
  CPickEvalReport report{&b.doc};
  PickEvalBench() {
    const std::string featured[] = {zv::Utf8ToGbk("01 指标选股"), zv::Utf8ToGbk("02 特色选股公式")};
    for (int i = 0; i < 200; ++i) {
      auto* f = new CFormularContent();
      f->m_name = "COND" + std::to_string(i);
      f->m_group = i % 10 == 0 ? featured[i / 10 % 2] : "OTHER" + std::to_string(i % 7);
      f->m_source = "MA5:=MA(C,5);MA10:=MA(C,10);CROSS(MA5,MA10) AND V>MA(V,5)*" + std::to_string(1 + i % 3) + ";";
      f->m_source += std::string(240, ' ');
      f->m_notes = std::string(120, 'n');
      f->m_description = std::string(60, 'd');
      b.doc.m_formulaLists[FORMULAR_CONDITION].push_back(f);
    }
    b.doc.m_pPickEvalReport = &report;
    EvaluatePickEvalReport(*b.view);
    b.view->m_nShowPanel = 1;
    b.view->m_nPanelTab = 6;
    b.view->Repaint();
    b.view->ComposePicture();
  }
  ~PickEvalBench() { b.doc.m_pPickEvalReport = nullptr; }
};

void BM_PickEvalPanelShown(benchmark::State& state) {
  PickEvalBench pb;
  CPlimoKlineShowView& v = *pb.b.view;
  if (pb.report.m_evaluations != 1 || pb.report.m_stale) state.SkipWithError("report not evaluated once");
  for (auto _ : state) {
    if (state.range(0)) {
      v.RedrawSidePanel(false);
    } else {
      PickEvalKey key = pb.report.KeyFor(v.m_strCode, v.m_nStockKind, v.m_barCount, v.m_pBars.data());
      benchmark::DoNotOptimize(key);
    }
  }
  if (pb.report.m_evaluations != 1) state.SkipWithError("evaluated again");
}
BENCHMARK(BM_PickEvalPanelShown)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The tick trades window of 10,000 ticks at 1200 x 800: only the visible cells are painted.
void BM_TickTradesPaint(benchmark::State& state) {
  ViewBench b(300);
  FillTicks(*b.view, 10000);
  CTickTradeDlg dlg;
  dlg.SetView(b.view.get());
  dlg.resize(1200, 800);
  QImage image(dlg.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::black);
    QPainter p(&image);
    dlg.PaintTable(p);
  }
}
BENCHMARK(BM_TickTradesPaint)->Unit(benchmark::kMillisecond);

// The multi-stock grid of nine day charts at 1920 x 1080.
void BM_MultiStockGrid(benchmark::State& state) {
  ViewBench b(600);
  for (int i = 1; i < 9; ++i) {
    const std::string code = "60001" + std::to_string(i);
    b.doc.m_stockData.AddOrRenameStock(code.c_str(), "B", "", KIND_SH_A);
    KlineArray bars = zvbench::WeekdayWalk(600, 100u + static_cast<unsigned>(i));
    WriteKline(b.doc.KlineFiles(), code, KIND_SH_A, bars.data(), 600, true);
  }
  b.doc.m_sysCfg.setupFlags.multiChartLayout = 1;
  b.view->EnterMultiStock();
  b.view->ComposePicture();
  for (auto _ : state) {
    b.view->Repaint();
    b.view->ComposePicture();
  }
}
BENCHMARK(BM_MultiStockGrid)->Unit(benchmark::kMillisecond);

}  // namespace
