// zorvan-tool render minute MARKET:CODE: the minute chart of the data root's stock (today's
// minute entries and live ticks, or a history day from its tick file), drawn headless.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "chart/sidepanel.h"
#include "chart/vekklinemin1.h"
#include "chart/vekklinemovechenben.h"
#include "datastore/document/plimodoc.h"
#include "datastore/document/storeperiodcontext.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/localcal.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/stockkind.h"
#include "formula/formulalib.h"
#include "picking/pickevalreport.h"
#include "platform/paths.h"
#include "readonly_stores.h"
#include "render_cmd.h"
#include "render_output.h"
#include "taview/pickevalpanel.h"

namespace {

// The usage line that every argument error prints after "render ". --kind is refused without
// --panel. One of --out or --labels is required, and with --labels the --out value is not used.
const char* kUsage =
    "minute MARKET:CODE [--day YYYYMMDD] [--windows 1..5] [--panel TAB 0..6 [--kind 0..6]] --size WxH (--out FILE.png | --labels)";

// The store's table, with the shown stock's record rebuilt from a history day's ticks: that
// day's prices and volumes, and the previous close from the day bars.
class HistoryDayContext : public CStorePeriodContext {
 public:
  using CStorePeriodContext::CStorePeriodContext;
  // This stays empty unless a history day is rendered, so until then FindStock hands every lookup
  // to the store's table.
  std::string code;
  int kind = 0;
  // BuildHistoryRecord fills this from a copy of the live record, or from a zeroed one carrying
  // only the code. Fields the ticks do not set keep the copied values.
  StockRecord record{};
  // Only the exact code and kind of the history stock get the rebuilt record. Every other lookup
  // goes to the store.
  StockRecord* FindStock(const std::string& c, int k) override {
    if (!code.empty() && c == code && k == kind) return &record;
    return CStorePeriodContext::FindStock(c, k);
  }
};

// Walks the ticks in order. The first tick sets open and low, each tick raises high and lowers
// low, and price and volume are overwritten, so both end as the last tick's values. Example:
// prices 10.0, 10.4, 9.8 give open 10.0, high 10.4, low 9.8 and price 9.8.
void BuildHistoryRecord(HistoryDayContext& ctx, const TickList& ticks, int32_t dayStart) {
  StockRecord& r = ctx.record;
  const int n = static_cast<int>(ticks.size());
  // With no ticks, high and low stay zero, but the caller returns before that when the day has no
  // ticks.
  r.high = 0;
  r.low = 0;
  for (int i = 0; i < n; ++i) {
    const TickRecord& t = GetTickAt(ticks, i, n);
    if (i == 0) r.open = r.low = t.price;
    r.high = std::max(r.high, t.price);
    r.low = std::min(r.low, t.price);
    r.price = t.price;
    r.volume = std::fabs(t.volume);
  }
  // The amount and every minute entry copied from the live record are cleared, so none of the live
  // day's minute data remains.
  r.amount = 0;
  std::fill(std::begin(r.minutes), std::end(r.minutes), StockMinuteEntry{});
  r.lastMinuteIndex = 0;
  KlineRecord* bars = nullptr;
  // Reads the stock's day bars only when the K-line files are open; otherwise count is 0 and the
  // loop below does nothing.
  const int count = ctx.KlineFiles() ? ReadKline(*ctx.KlineFiles(), ctx.code, ctx.kind, &bars, -1, 0, true) : 0;
  // Walks back to the newest bar dated before the day's midnight, so the history day's own bar is
  // skipped. With bars for day-2, day-1 and day, the close of day-1 is taken.
  for (int i = count - 1; i >= 0; --i)
    if (bars[i].time < dayStart) {
      r.prevClose = bars[i].close;
      break;
    }
  FreeKlines(bars);
  // If no earlier bar was found, the copied previous close stays. Only a non-positive one is
  // replaced by the day's open, so the change base is never zero.
  if (r.prevClose <= 0) r.prevClose = r.open;
}

// Returns 2 for a bad size and the Usage code for other argument errors. It returns 1 when a
// history day has no tick file or no ticks for the stock, and FinishRender's code otherwise.
int RenderMinute(const zvtool::Args& args) {
  zvtool::Options o = zvtool::ParseOptions(args, {"day", "windows", "panel", "kind", "size", "out"});
  std::string code;
  int kind = 0, width = 0, height = 0;
  if (o.words.size() != 1 || !zvtool::ParseStock(o.words[0], &code, &kind)) return zvtool::Usage("render " + std::string(kUsage));
  // Any option outside this list is refused. labels is allowed here although ParseOptions is not
  // told it takes a value.
  for (const auto& opt : o.options)
    if (opt.first != "day" && opt.first != "windows" && opt.first != "panel" && opt.first != "kind" && opt.first != "size" &&
        opt.first != "out" && opt.first != "labels")
      return zvtool::Usage("render " + std::string(kUsage));
  const bool labels = o.Has("labels");
  const std::string day = o.Get("day");
  int windows = 3, panel = -1, panelKind = -1;
  // --windows is bounded to 1..5, and --panel and --kind to 0..6. When absent, windows stays 3 and
  // panel and panelKind stay -1.
  if ((o.Has("windows") && !zvtool::ParseWholeOption(o.Get("windows"), 1, 5, windows)) ||
      (o.Has("panel") && !zvtool::ParseWholeOption(o.Get("panel"), 0, 6, panel)) ||
      (o.Has("kind") && !zvtool::ParseWholeOption(o.Get("kind"), 0, 6, panelKind)))
    return zvtool::Usage("render " + std::string(kUsage));
  if (!zvtool::ParseSize(o.Get("size"), width, height) || width < 200 || height < 150 || width > 10000 ||
      height > 10000) {
    std::cerr << "zorvan-tool render minute: --size WxH (200x150 to 10000x10000)\n";
    return 2;
  }
  // Only the form of --day is checked here: exactly eight digits.
  if (windows < 1 || windows > 5 || (o.Has("panel") && (panel < 0 || panel > 6)) ||
      (o.Has("kind") && (!o.Has("panel") || panelKind < 0 || panelKind > 6)) || (!labels && o.Get("out").empty()) ||
      (!day.empty() && (day.size() != 8 || day.find_first_not_of("0123456789") != std::string::npos)))
    return zvtool::Usage("render " + std::string(kUsage));

  // Tab 6 is the view's rich edit, a widget.
  const std::unique_ptr<QGuiApplication> app = panel == 6 ? std::unique_ptr<QGuiApplication>(zvtool::MakeOffscreenApp<QApplication>())
                                                          : zvtool::MakeOffscreenApp<QGuiApplication>();

  CPlimoDoc doc;
  zvtool::OpenStoresReadOnly(doc);
  doc.ReadSettings();
  doc.LoadTradeTimes();
  // Tab 6 evaluates the featured screening formulas of the library on the stock.
  std::unique_ptr<CPickEvalReport> report;
  // The document keeps a raw pointer to the report, which is owned here.
  if (panel == 6) {
    SerializeFormularLibrary(&doc, FORMULAR_CONDITION, true);
    report = std::make_unique<CPickEvalReport>(&doc);
    doc.m_pPickEvalReport = report.get();
  }
  // The stock data file is opened only when cfg\stockdat.dat exists under the store path.
  if (zv::FileExists(zv::StorePath("cfg\\stockdat.dat"))) doc.m_stockData.Open("");
  // The context becomes the document's period source before anything draws, so the chart's stock
  // lookups pass through its FindStock override.
  HistoryDayContext ctx(doc);
  doc.SetPeriods(&ctx);
  doc.KlineFiles().Open();

  // Tab 6 shows the document's featured-formula report as the terminal's view does.
  struct MinuteRenderView : CKlineViewBase {
    using CKlineViewBase::CKlineViewBase;
    void DrawPickEvalPanel(QPainter& p, const QRect& r) override { PaintPickEvalReport(p, r, *this, textLog); }
    std::vector<std::string>* textLog = nullptr;
  } view(&doc);
  view.m_stockCode = code;
  view.m_stockKind = kind;
  view.m_period = PERIOD_MINUTE_CHART;
  view.m_layout.minuteWindowCount = windows;
  // Each of the five window slots gets a kind. The call with false uses kinds and the call with
  // true uses indexKinds, and --windows decides how many slots are shown.
  const int32_t kinds[5] = {MWK_PRICE, MWK_VOLUME, MWK_VOLUME_RATIO, MWK_TREND, MWK_BREADTH};
  const int32_t indexKinds[5] = {MWK_PRICE, MWK_VOLUME, MWK_BREADTH, MWK_TREND, MWK_VOLUME_RATIO};
  for (int w = 0; w < 5; ++w) {
    SetMinuteWindowKind(view.m_layout, false, w, kinds[w]);
    SetMinuteWindowKind(view.m_layout, true, w, indexKinds[w]);
  }
  if (panel >= 0) {
    // The side panel's tab right of the chart, under its quote rows.
    view.m_panelShown = 1;
    // Tabs 4 and 5 start with kinds 0 and 2. --kind overrides tab 5 when --panel is 5, and tab 4
    // otherwise.
    SetPanelTabKind(view.m_layout, 4, 0);
    SetPanelTabKind(view.m_layout, 5, 2);
    if (panelKind >= 0) SetPanelTabKind(view.m_layout, panel == 5 ? 5 : 4, panelKind);
    // With --kind, panels 0..3 move to tab 4, whose kind was just set. Panels 5 and 6 stay as they
    // are.
    if (panelKind >= 0 && panel < 4) panel = 4;
    view.m_panelTab = panel;
    // The chart gets the width left of the side panel, while m_clientWidth keeps the full width.
    // With --size 1200x800 and a panel width of 200, the chart is 1000 wide.
    view.SetClientSize(width - view.m_panelWidth, height);
    view.m_clientWidth = width;
  } else {
    view.SetClientSize(width, height);
  }
  view.SetMinuteLayout();
  const bool shanghai = GetMarketOfKind(kind) == MARKET_SH;
  // The kind's market chooses Shanghai's tick file or the other one. Without --day the live file
  // is requested; with a day, that day's file is requested, which may be null.
  std::unique_ptr<CTickDataFile> ticks(OpenTickFile(day, shanghai, day.empty()));
  CVekKlineMin1 chart(&view, &doc);
  view.m_pMin1 = &chart;
  chart.SetTickFile(ticks.get());
  // A history day needs both its tick file and this stock's ticks in it; if either is missing, the
  // command exits with code 1.
  if (!day.empty()) {
    if (!ticks) {
      std::cerr << "zorvan-tool render minute: no tick file for " << day << "\n";
      return 1;
    }
    ticks->ReadTicks(code, view.m_tickList, true);
    if (view.m_tickList.empty()) {
      std::cerr << "zorvan-tool render minute: no ticks of " << code << " on " << day << "\n";
      return 1;
    }
    ctx.code = code;
    ctx.kind = kind;
    // The qualified call skips the override to copy the live record. For a stock not in the table,
    // only the code is copied, truncated so that the last byte stays zero.
    if (StockRecord* live = ctx.CStorePeriodContext::FindStock(code, kind)) ctx.record = *live;
    else std::strncpy(ctx.record.code, code.c_str(), sizeof ctx.record.code - 1);
    ctx.record.kind = static_cast<uint8_t>(kind);
    LocalCal cal;
    // Midnight of the first tick's time is the cutoff for choosing the previous close.
    BuildHistoryRecord(ctx, view.m_tickList, static_cast<int32_t>(cal.Midnight(view.m_tickList.front().time)));
  }

  // With --labels, the chart, the tab-6 panel and the cost distribution all append their drawn
  // texts here in draw order.
  std::vector<std::string> texts;
  if (labels) chart.SetTextLog(&texts);
  if (labels) view.textLog = &texts;
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  chart.CalcMinuteData();
  // This is checked through the override, so a history-day stock that is missing from the table
  // still counts as found.
  const bool found = ctx.FindStock(code, kind) != nullptr;
  chart.DrawMinuteChart(painter);
  if (panel >= 0) {
    // The cost distribution of the side panel reads the day bars of a K-line chart.
    CVekKlineMoveChenben chenben(&chart, &view, &doc);
    view.m_pChenben = &chenben;
    if (labels) chenben.SetTextLog(&texts);
    const int right = view.PanelRight();
    // The panel strip, from its left edge to PanelRight, is filled with background before the side
    // panel paints onto it.
    view.FillBackground(painter, QRect(QPoint(right - view.m_panelWidth + 1, 0), QPoint(right, height - 1)));
    CSidePanelPainter(view, chart).DrawSidePanel(painter, panel, false);
    view.m_pChenben = nullptr;
  }
  painter.end();
  view.m_pMin1 = nullptr;
  doc.KlineFiles().Close();
  doc.m_pPickEvalReport = nullptr;
  doc.m_stockData.Close();
  if (report) ClearFormularLists(&doc);
  // A stock missing from the table only produces a warning; the picture or texts are still
  // written.
  if (!found) std::cerr << "zorvan-tool render minute: " << code << " is not in the stock table\n";
  return zvtool::FinishRender("minute", image, texts, labels, o.Get("out"));
}

// Registers minute as a render subcommand with its usage line.
ZORVAN_RENDER_SUBCOMMAND("minute", kUsage, RenderMinute);

}  // namespace
