// K-line chart: a full draw at 1920x1080 with four sub-windows, a cursor step over the cached
// picture, the indicators of four windows, and a switch from day to week bars.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <memory>

#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "daybars.h"
#include "formula/formularcontent.h"
#include "formula/systemformulas.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

constexpr int kBars = 6240;

struct Bench {
  CPlimoDoc doc;
  FormularList formulas;
  std::unique_ptr<CKlineViewBase> view;
  std::unique_ptr<CVekKlineShowKline> chart;
  QImage image{1920, 1080, QImage::Format_RGB32};

  Bench() {
    AppendSystemFormulas(0, formulas);
    for (auto& f : formulas) doc.m_formulaLists[0].push_back(f.get());
    view = std::make_unique<CKlineViewBase>(&doc);
    view->m_stockCode = "600000";
    view->m_stockKind = 1;
    view->m_period = PERIOD_DAY;
    const char* names[] = {"MA", "VOL", "MACD", "KDJ", "RSI"};
    view->m_layout.klineWindowCount = 5;
    for (int w = 0; w < 5; ++w) {
      view->m_layout.klineSlots[w].heightRatio = w == 0 ? 0.4f : 0.15f;
      zv::CopyGbkField(view->m_layout.klineSlots[w].indicator, 20, names[w]);
    }
    view->SetClientSize(1920, 1080);
    chart = std::make_unique<CVekKlineShowKline>(view.get(), &doc);
    chart->m_visibleBars = 505;  // 500 bars and the five empty slots
  }
  ~Bench() {
    for (auto& l : doc.m_formulaLists) l.clear();
  }
  void SetBars(const KlineArray& bars) {
    view->m_pBars = bars;
    view->m_barCount = view->m_readCount = view->m_realBarCount = static_cast<int>(bars.size());
  }
  void Draw() {
    QPainter p(&image);
    chart->DrawChart(p);
  }
};

void BM_DrawChart(benchmark::State& state) {
  Bench b;
  b.SetBars(zvbench::WeekdayWalk(kBars, 12345u));
  b.Draw();  // indicators computed once; the draws below only paint
  for (auto _ : state) {
    b.chart->m_recalcRange = 1;
    b.Draw();
    benchmark::DoNotOptimize(b.image.bits());
  }
}
BENCHMARK(BM_DrawChart)->Unit(benchmark::kMillisecond);

// The chart picture stays cached; a cursor step repaints the cached picture and the
// cross-hair layer over it.
void BM_CursorStep(benchmark::State& state) {
  Bench b;
  b.SetBars(zvbench::WeekdayWalk(kBars, 12345u));
  b.Draw();
  const QImage cached = b.image.copy();
  QImage screen(1920, 1080, QImage::Format_RGB32);
  b.chart->MoveCursorLeft();
  for (auto _ : state) {
    b.chart->MoveCursorLeft();
    QPainter p(&screen);
    p.drawImage(0, 0, cached);
    b.chart->DrawCrossHair(p);
    benchmark::DoNotOptimize(screen.bits());
  }
}
BENCHMARK(BM_CursorStep)->Unit(benchmark::kMicrosecond);

void BM_CalcIndicator4(benchmark::State& state) {
  Bench b;
  b.SetBars(zvbench::WeekdayWalk(kBars, 12345u));
  const char* names[] = {"VOL", "MACD", "KDJ", "RSI"};
  for (auto _ : state) {
    for (int w = 1; w <= 4; ++w) {
      b.chart->m_curWindow = w;
      b.chart->CalcIndicator(names[w - 1]);
    }
    benchmark::DoNotOptimize(b.chart->m_lines[4].m_line[0].m_values);
  }
}
BENCHMARK(BM_CalcIndicator4)->Unit(benchmark::kMillisecond);

// Day to week over the store: read the day bars, adjust, convert, recompute and draw.
void BM_PeriodSwitchDayToWeek(benchmark::State& state) {
  zvtest::TempRoot root;
  KlineArray bars = zvbench::WeekdayWalk(kBars, 12345u);
  Bench b;
  b.doc.KlineFiles().Open();
  WriteKline(b.doc.KlineFiles(), "600000", 1, bars.data(), static_cast<int>(bars.size()), true);
  b.chart->LoadKline("600000", 1, b.view->m_pBars, -1, -1);
  b.Draw();
  for (auto _ : state) {
    b.view->m_period = PERIOD_WEEK;
    b.chart->LoadKline("600000", 1, b.view->m_pBars, -1, -1);
    b.chart->m_resetRange = 1;
    b.Draw();
    state.PauseTiming();
    b.view->m_period = PERIOD_DAY;
    b.chart->LoadKline("600000", 1, b.view->m_pBars, -1, -1);
    b.Draw();
    state.ResumeTiming();
  }
  b.doc.KlineFiles().Close();
}
BENCHMARK(BM_PeriodSwitchDayToWeek)->Unit(benchmark::kMillisecond);

}  // namespace
