// Minute chart series, drawn-line hit testing, the chip panel and the nine-pane grid.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <map>
#include <memory>

#include "chart/klineselflines.h"
#include "chart/vekklinemin1.h"
#include "chart/vekklinemovechenben.h"
#include "datastore/document/indexsymbols.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/periodcontext.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

// Linear congruential generator with a fixed seed, so every run builds the same data. Next divides
// the state's top 24 bits by 2^24, giving a value in [0,1).
uint32_t g_seed = 12345;
float Next() {
  g_seed = g_seed * 1664525u + 1013904223u;
  return float(g_seed >> 8) / float(1 << 24);
}

// Records are keyed "code|kind", so the same code under two kinds are separate stocks. FindStock
// returns null for a key never added.
class Market : public IPeriodContext {
 public:
  StockRecord* FindStock(const std::string& code, int kind) override {
    auto it = records.find(code + "|" + std::to_string(kind));
    return it == records.end() ? nullptr : &it->second;
  }
  // Resets the record, then fills all 240 minute slots. The price random-walks by up to ±0.025 per
  // minute, volume is cumulative and rises 100..600 per minute, and amount is v*p*100.
  StockRecord& Add(const std::string& code, int kind) {
    StockRecord& r = records[code + "|" + std::to_string(kind)];
    r = StockRecord{};
    std::strncpy(r.code, code.c_str(), sizeof r.code - 1);
    r.kind = static_cast<uint8_t>(kind);
    r.prevClose = 10;
    r.open = 10;
    float p = 10, v = 0;
    for (int s = 0; s < 240; ++s) {
      p += (Next() - 0.5f) * 0.05f;
      v += 100 + 500 * Next();
      r.minutes[s] = StockMinuteEntry{p, v, v * p * 100};
    }
    r.price = p;
    r.volume = v;
    r.amount = v * p * 100;
    r.high = 11;
    r.low = 9;
    // 239 marks all 240 minute slots as filled.
    r.lastMinuteIndex = 239;
    return r;
  }
  std::map<std::string, StockRecord> records;
};

// Builds n daily bars from the same generator. Each close moves up to ±2% from its open, and the
// high and low sit up to 1% beyond them.
KlineArray Walk(int n) {
  KlineArray v(static_cast<size_t>(n));
  float price = 12;
  int32_t t = 946882800;
  for (int i = 0; i < n; ++i) {
    KlineRecord& k = v[static_cast<size_t>(i)];
    k = {};
    k.time = t + i * 86400;
    k.open = price;
    price *= 1 + (Next() - 0.5f) * 0.04f;
    k.close = price;
    k.high = std::max(k.open, k.close) * (1 + Next() * 0.01f);
    k.low = std::min(k.open, k.close) * (1 - Next() * 0.01f);
    k.volume = 1e6f * (1 + Next());
  }
  return v;
}

struct Rig {
  Rig() {
    // The document's period lookups go to this market. The two default index symbols (kinds 0 and
    // 3) and 600000 are added before the view is created.
    doc.SetPeriods(&market);
    market.Add(DefaultIndexSymbol(0), 0);
    market.Add(DefaultIndexSymbol(1), 3);
    market.Add("600000", 1);
    view = std::make_unique<CKlineViewBase>(&doc);
    view->m_stockCode = "600000";
    view->m_stockKind = 1;
  }
  CPlimoDoc doc;
  Market market;
  std::unique_ptr<CKlineViewBase> view;
};

// 5,000 ticks of the day, newest first; the five-day averages come from the record.
void BM_CalcMinuteData5000Ticks(benchmark::State& state) {
  Rig rig;
  rig.market.records["600000|1"].avgVolume5 = 50000;
  const int32_t open = 1797211800;
  float v = 0;
  for (int i = 0; i < 5000; ++i) {
    TickRecord t{};
    // The 5,000 ticks are spread evenly over 14,400 seconds. Past 7,200 seconds, 5,400 are added
    // to skip a midday break; for example, i=2500 gives sec 7200, which lands at open+12600.
    const int sec = i * 14400 / 5000;
    t.time = open + (sec < 7200 ? sec : sec + 5400);
    t.price = 10 + Next() * 0.2f;
    v += 10 + 50 * Next();
    t.volume = v;
    // Ticks are pushed to the front, so the newest tick ends up first.
    rig.view->m_tickList.push_front(t);
  }
  rig.view->m_period = PERIOD_MINUTE_CHART;
  rig.view->m_layout.minuteWindowCount = 3;
  CVekKlineMin1 chart(rig.view.get(), &rig.doc);
  chart.SetTickFiles(nullptr, nullptr);
  chart.CalcMinuteData();  // the first call of a stock builds its price table
  for (auto _ : state) {
    chart.CalcMinuteData();
    // Reads the last of the 240 minute values so the computation is kept.
    benchmark::DoNotOptimize(chart.m_lines[0].m_line[1].m_values[239]);
  }
}
BENCHMARK(BM_CalcMinuteData5000Ticks)->Unit(benchmark::kMicrosecond);

// A mouse move over a chart with 48 drawn lines of mixed kinds, none under the mouse.
void BM_SelfLineHitTest48(benchmark::State& state) {
  Rig rig;
  zvtest::TempDir dir;
  CSelfLineStore store;
  store.Open(dir.path() + "/sh.dat", dir.path() + "/sz.dat");
  rig.view->m_pBars = Walk(300);
  rig.view->m_barCount = 300;
  rig.view->m_layout.klineWindowCount = 1;
  rig.view->SetClientSize(1250, 700);
  CVekKlineShowKline chart(rig.view.get(), &rig.doc);
  chart.m_visibleBars = 200;
  chart.m_firstBar = 100;
  chart.m_lastBar = 299;
  chart.m_curWindow = 0;
  chart.m_maxValue[0] = 30;
  chart.m_minValue[0] = 5;
  chart.SetSubWindowRect(0);
  CKlineSelfLines lines(rig.view.get(), &rig.doc, &chart, &store);
  // 24 tool kinds, cycled twice for the 48 lines.
  const int kinds[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 24, 2, 0, 7};
  for (int i = 0; i < 48; ++i) {
    lines.m_toolKind = kinds[i % 24];
    // Anchors lie at x 20..1019 and y 80..479. The second anchor is 60 pixels right of and 40
    // pixels above the first.
    const int x = 20 + (i * 97) % 1000, y = 80 + (i * 53) % 400;
    lines.m_anchor[0] = QPoint(x, y);
    lines.m_anchor[1] = QPoint(x + 60, y - 40);
    lines.m_text = "note";
    lines.AddLine();
  }
  QPoint mouse(613, 611);
  for (auto _ : state) {
    // A fresh copy is made for each call, since SelectLineAt is given a pointer to the point.
    QPoint p = mouse;
    benchmark::DoNotOptimize(lines.SelectLineAt(&p));
  }
}
BENCHMARK(BM_SelfLineHitTest48)->Unit(benchmark::kMicrosecond);

// Capital is fixed at 5e8 so the chip distribution does not depend on capital data in the stock
// record.
struct Panel : CVekKlineMoveChenben {
  using CVekKlineMoveChenben::CVekKlineMoveChenben;
  float Capital(const StockRecord*) const override { return 5e8f; }
};

// The cost panel over 6,240 bars (about 2,000 cells); the mouse moves between paints.
void BM_ChipPanelPaint6240(benchmark::State& state) {
  Rig rig;
  rig.view->m_pBars = Walk(6240);
  rig.view->m_barCount = 6240;
  rig.view->m_panelShown = 1;
  rig.view->m_layout.klineWindowCount = 1;
  rig.view->SetClientSize(1500, 900);
  CVekKlineShowKline chart(rig.view.get(), &rig.doc);
  chart.m_cursorBar = 6239;
  chart.m_curWindow = 0;
  chart.m_maxValue[0] = 40;
  chart.m_minValue[0] = 2;
  chart.SetSubWindowRect(0);
  Panel panel(&chart, rig.view.get(), &rig.doc);
  // The argument selects m_showMode; the benchmark runs modes 0 and 1.
  panel.m_showMode = static_cast<int>(state.range(0));
  panel.m_flameLines1 = {{5, 0xFF}, {20, 0xA5FF}, {60, 0xFFFF}};
  QImage img(1500 + 172, 900, QImage::Format_RGB32);
  QPainter p(&img);
  int y = 100;
  for (auto _ : state) {
    // y cycles within 100..699, e.g. 100 → 207 → 314, so each paint sees a different mouse row.
    rig.view->m_mousePoint = QPoint(500, y = 100 + (y + 7) % 600);
    panel.DrawChenben(p);
  }
}
BENCHMARK(BM_ChipPanelPaint6240)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The nine-pane intraday grid at 1920x1080.
void BM_MultiStockGrid9(benchmark::State& state) {
  Rig rig;
  // The multi-chart layout is switched on, and nine stocks 600001..600009 are added to both the
  // market and the view's list.
  rig.doc.m_sysCfg.setupFlags.multiChartLayout = 1;
  for (int k = 0; k < 9; ++k) {
    const std::string code = std::to_string(600001 + k);
    rig.market.Add(code, 1);
    rig.view->m_multiStocks.emplace_back(code, 1);
  }
  rig.view->m_period = PERIOD_MINUTE_CHART;
  rig.view->SetClientSize(1920, 1080);
  rig.view->SetMinuteLayout();
  CVekKlineMin1 chart(rig.view.get(), &rig.doc);
  chart.SetTickFiles(nullptr, nullptr);
  rig.view->m_pMin1 = &chart;
  QImage img(1920, 1080, QImage::Format_RGB32);
  QPainter p(&img);
  for (auto _ : state) chart.DrawMultiStock(p);
  // The chart is destroyed before rig, so the view's pointer to it is cleared first to avoid a
  // dangling pointer.
  rig.view->m_pMin1 = nullptr;
}
BENCHMARK(BM_MultiStockGrid9)->Unit(benchmark::kMillisecond);

}  // namespace
