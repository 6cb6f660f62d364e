// zorvan-tool render kline MARKET:CODE ...: the K-line chart of the data root's bars, drawn
// headless into a PNG, or with --labels the axis labels and titles it drew, one per line.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "chart/sidepanel.h"
#include "chart/vekklinemin1.h"
#include "chart/vekklinemovechenben.h"
#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "datastore/document/storeperiodcontext.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/stockkind.h"
#include "formula/formulalib.h"
#include "picking/pickevalreport.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "readonly_stores.h"
#include "render_cmd.h"
#include "render_output.h"
#include "taview/pickevalpanel.h"

namespace {

const char* kUsage =
    "kline MARKET:CODE [--period 1..8|15|25|35] [--main MA] [--sub VOL,MACD,KDJ] [--bars N] "
    "[--adjust none|back|forward] [--overlay MARKET:CODE ...] [--cursor BAR] [--chips 0|1|2 [--capital SHARES]] "
    "[--panel TAB 0..6 [--kind 0..6]] --size WxH (--out FILE.png | --labels)";

// strtol in base 10. The text must be non-empty with nothing after the number, and the value must
// lie within ±1e9. Leading spaces are accepted, as strtol skips them.
bool ParseInt(const std::string& s, int* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long n = std::strtol(s.c_str(), &end, 10);
  if (*end || n < -1000000000L || n > 1000000000L) return false;
  *v = static_cast<int>(n);
  return true;
}

// Empty parts are dropped: "VOL,,MACD," gives VOL and MACD, and "" gives nothing.
std::vector<std::string> SplitComma(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= s.size()) {
    const size_t c = s.find(',', start);
    const std::string part = s.substr(start, c == std::string::npos ? std::string::npos : c - start);
    if (!part.empty()) out.push_back(part);
    if (c == std::string::npos) break;
    start = c + 1;
  }
  return out;
}

// The indicator name is copied into the slot's fixed-size GBK field through CopyGbkField.
void SetSlot(ChartWindowSlot& slot, float ratio, const std::string& name) {
  slot.heightRatio = ratio;
  zv::CopyGbkField(slot.indicator, sizeof slot.indicator, name);
}

int RenderKline(const zvtool::Args& args) {
  zvtool::Options o = zvtool::ParseOptions(
      args, {"period", "main", "sub", "bars", "adjust", "overlay", "cursor", "chips", "capital", "panel", "kind", "size", "out"});
  std::string code;
  int kind = 0;
  // Exactly one positional word, the MARKET:CODE, is allowed.
  if (o.words.size() != 1 || !zvtool::ParseStock(o.words[0], &code, &kind)) return zvtool::Usage("render " + std::string(kUsage));
  // Every option name must be in this list. "labels" is here as a flag because ParseOptions is not
  // told it takes a value.
  for (const auto& opt : o.options) {
    static const char* known[] = {"period", "main", "sub", "bars", "adjust", "overlay", "cursor", "chips", "capital", "panel", "kind", "size", "out", "labels"};
    bool ok = false;
    for (const char* k : known) ok |= opt.first == k;
    if (!ok) return zvtool::Usage("render " + std::string(kUsage));
  }
  int period = PERIOD_DAY, bars = 0, width = 0, height = 0, cursor = 0;
  const bool labels = o.Has("labels");
  const std::string adjust = o.Get("adjust", "back");
  // Accepted periods are 1..8, 15, 25 and 35: 9 or 20 gives the usage text. Without --period,
  // PERIOD_DAY goes through the same test.
  if ((o.Has("period") && !ParseInt(o.Get("period"), &period)) ||
      (!(period >= 1 && period <= 8) && period != 15 && period != 25 && period != 35))
    return zvtool::Usage("render " + std::string(kUsage));
  // Narrower than ParseSize allows: width 200..10000 and height 150..10000. A bad size exits 2
  // with its own message.
  if (!zvtool::ParseSize(o.Get("size"), width, height) || width < 200 || height < 150 || width > 10000 ||
      height > 10000) {
    std::cerr << "zorvan-tool render kline: --size WxH (200x150 to 10000x10000)\n";
    return 2;
  }
  // --bars must be 10..6400, and --adjust defaults to "back". --out is required unless --labels is
  // given.
  if ((o.Has("bars") && (!ParseInt(o.Get("bars"), &bars) || bars < 10 || bars > 6400)) ||
      (o.Has("cursor") && !ParseInt(o.Get("cursor"), &cursor)) ||
      (adjust != "none" && adjust != "back" && adjust != "forward") || (!labels && o.Get("out").empty()))
    return zvtool::Usage("render " + std::string(kUsage));
  int panelTab = -1, panelKind = -1;
  // --kind is only accepted together with --panel. Both values must be 0..6.
  if ((o.Has("panel") && (!ParseInt(o.Get("panel"), &panelTab) || panelTab < 0 || panelTab > 6)) ||
      (o.Has("kind") && (!o.Has("panel") || !ParseInt(o.Get("kind"), &panelKind) || panelKind < 0 || panelKind > 6)))
    return zvtool::Usage("render " + std::string(kUsage));
  const std::string chips = o.Get("chips");
  float capital = 0;
  // --chips must be 0, 1 or 2 and cannot be combined with --panel. --capital must be 0..1e13.
  if ((o.Has("chips") && chips != "0" && chips != "1" && chips != "2") || (o.Has("chips") && o.Has("panel")) ||
      (o.Has("capital") && !zvtool::ParseRealOption(o.Get("capital"), 0, 1e13, capital)))
    return zvtool::Usage("render " + std::string(kUsage));
  std::vector<std::pair<std::string, int>> overlays;
  // Every overlay is validated, but only the first six are kept; later ones are silently dropped.
  for (const std::string& s : o.GetAll("overlay")) {
    std::string c;
    int k;
    if (!zvtool::ParseStock(s, &c, &k)) return zvtool::Usage("render " + std::string(kUsage));
    if (overlays.size() < 6) overlays.emplace_back(c, k);
  }

  // Tab 6 is the view's rich edit, a widget.
  const std::unique_ptr<QGuiApplication> app = panelTab == 6 ? std::unique_ptr<QGuiApplication>(zvtool::MakeOffscreenApp<QApplication>())
                                                             : zvtool::MakeOffscreenApp<QGuiApplication>();

  // The application above is a QApplication only for tab 6, whose rich edit is a widget; otherwise
  // a QGuiApplication is enough.
  CPlimoDoc doc;
  zvtool::OpenStoresReadOnly(doc);
  doc.ReadSettings();
  doc.LoadTradeTimes();
  // "forward" sets backwardChuquan to 1, and "back" and "none" set it to 0. "none" instead turns
  // adjustment off through m_chuquanOn below.
  doc.m_sysCfg.params.backwardChuquan = adjust == "forward" ? 1 : 0;
  SerializeFormularLibrary(&doc, 0, true);
  // The stock table is opened only when its file exists in the data root. Later lookups through
  // ctx report a stock that is missing.
  if (zv::FileExists(zv::StorePath("cfg\\stockdat.dat"))) doc.m_stockData.Open("");
  CStorePeriodContext ctx(doc);
  // The document holds a pointer to ctx, so ctx must stay alive as long as doc is in use in this
  // function.
  doc.SetPeriods(&ctx);
  doc.KlineFiles().Open();

  // Tab 6 shows the document's featured-formula report as the terminal's view does.
  struct RenderView : CKlineViewBase {
    using CKlineViewBase::CKlineViewBase;
    // Draws the pick-evaluation panel through PaintPickEvalReport, collecting texts when textLog
    // is set; it is null unless --labels is given.
    void DrawPickEvalPanel(QPainter& p, const QRect& r) override { PaintPickEvalReport(p, r, *this, textLog); }
    std::vector<std::string>* textLog = nullptr;
  } view(&doc);
  std::unique_ptr<CPickEvalReport> report;
  // The report is owned here, and the document only borrows it; that pointer is cleared before the
  // function returns and the report is destroyed.
  if (panelTab == 6) {
    SerializeFormularLibrary(&doc, FORMULAR_CONDITION, true);  // the featured screening formulas
    report = std::make_unique<CPickEvalReport>(&doc);
    doc.m_pPickEvalReport = report.get();
  }
  view.m_stockCode = code;
  view.m_stockKind = kind;
  view.m_period = period;
  view.m_chuquanOn = adjust != "none";
  // One main window plus one per sub-indicator, at most 5, so subs past the fourth are ignored.
  // Example: three subs give 4 windows, the main at 0.55 and each sub at 0.15. No subs give the
  // main 1.0.
  const std::vector<std::string> subs = SplitComma(o.Get("sub", "VOL,MACD"));
  const int windows = std::min<int>(5, 1 + static_cast<int>(subs.size()));
  view.m_layout.klineWindowCount = windows;
  const float subRatio = windows > 1 ? 0.45f / (windows - 1) : 0;
  SetSlot(view.m_layout.klineSlots[0], windows > 1 ? 0.55f : 1.0f, o.Get("main", "MA"));
  for (int w = 1; w < windows; ++w) SetSlot(view.m_layout.klineSlots[w], subRatio, subs[static_cast<size_t>(w - 1)]);
  if (panelTab >= 0) {
    // The view's side panel with the tab chosen (its kinds as a new view has them).
    SetPanelTabKind(view.m_layout, 4, 0);
    SetPanelTabKind(view.m_layout, 5, 2);
    if (panelKind >= 0) SetPanelTabKind(view.m_layout, panelTab == 5 ? 5 : 4, panelKind);
    if (panelKind >= 0 && panelTab < 4) panelTab = 4;
    view.m_panelTab = panelTab;
    view.m_tickScroll = -1;
  }
  // The side panel takes its saved width clamped to 50..600, and the chart gets the rest. Example:
  // --size 1200x800 with a saved 700 gives a 600-wide panel and a 600-wide chart.
  if (!chips.empty() || panelTab >= 0) {
    // The chip panel stands right of the chart.
    view.m_panelShown = 1;
    view.m_panelWidth = std::clamp(view.m_layout.sidePanelWidth, 50, 600);
    view.SetClientSize(width - view.m_panelWidth, height);
  } else {
    view.SetClientSize(width, height);
  }

  auto chart = std::make_unique<CVekKlineShowKline>(&view, &doc);
  // The side panel's first tabs and its quote come from the minute chart over the live ticks.
  std::unique_ptr<CTickDataFile> ticks;
  std::unique_ptr<CVekKlineMin1> minute;
  std::unique_ptr<CVekKlineMoveChenben> chenben;
  if (panelTab >= 0) {
    // The tick file is chosen by market: SH, or otherwise the other market.
    ticks.reset(OpenTickFile("", GetMarketOfKind(kind) == MARKET_SH, true));
    minute = std::make_unique<CVekKlineMin1>(&view, &doc);
    minute->SetTickFile(ticks.get());
    view.m_pMin1 = minute.get();
    chenben = std::make_unique<CVekKlineMoveChenben>(chart.get(), &view, &doc);
    // With no flame lines loaded, the 5/20/60 defaults below are used, the same as for the chip
    // panel.
    if (chenben->m_flameLines1.empty() && chenben->m_flameLines2.empty())
      chenben->m_flameLines1 = chenben->m_flameLines2 = {{5, 0x0000FF}, {20, 0x00A5FF}, {60, 0x00FFFF}};
    view.m_pChenben = chenben.get();
  }
  // Without --bars, the chart keeps its own visible-bar count.
  if (bars > 0) chart->m_visibleBars = bars;
  chart->LoadKline(code, kind, view.m_pBars, -1, -1);
  chart->LoadChuquanList(code, kind);
  // Each overlay is written into the slot at the current m_overlayCount before AddOverlay is
  // called.
  for (const auto& [c, k] : overlays) {
    const int n = chart->m_overlayCount;
    chart->m_overlayCode[n] = c;
    chart->m_overlayKind[n] = k;
    chart->m_overlayName[n] = c;
    chart->AddOverlay(c, k);
  }

  std::vector<std::string> texts;
  // With --labels, the chart, the minute chart, the chip calculator and the pick-evaluation panel
  // all append to the same list.
  if (labels) chart->SetTextLog(&texts);
  if (labels && minute) minute->SetTextLog(&texts);
  if (labels && chenben) chenben->SetTextLog(&texts);
  if (labels) view.textLog = &texts;
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  // This first draw computes the bar count and the first and last shown bars that the cursor code
  // uses.
  chart->DrawChart(painter);
  if (o.Has("cursor") && view.m_barCount > 0) {
    // The cursor bar counts from the first bar; a negative one from the newest.
    const int bar = std::clamp(cursor < 0 ? view.m_barCount + cursor : cursor, 0, view.m_barCount - 1);
    // A cursor outside the shown range re-centres the same number of bars on it. Example: showing
    // 200..299 (100 bars) with bar 20 gives 0..99.
    if (bar < chart->m_firstBar || bar > chart->m_lastBar) {
      const int shown = chart->m_lastBar - chart->m_firstBar + 1;
      chart->m_firstBar = std::max(0, bar - shown / 2);
      chart->m_lastBar = std::min(chart->m_firstBar + shown - 1, view.m_barCount - 1);
    }
    chart->m_cursorBar = bar;
    view.m_crossHairOn = 1;
    chart->m_recalcRange = 1;
    // Texts from the first draw are dropped, so --labels lists only the redraw with the
    // cross-hair.
    texts.clear();
    chart->DrawChart(painter);
    chart->m_curWindow = 0;
    chart->SetSubWindowRect(0);
    // The cross-hair x is the centre of the bar's slot: (bar - firstBar + 0.5) times plotWidth
    // divided by visibleBars.
    view.m_crossX = static_cast<int>((bar - chart->m_firstBar + 0.5) * view.m_plotWidth / chart->m_visibleBars);
    view.m_crossY = chart->ValueToY(view.m_pBars[static_cast<size_t>(bar)].close);
    chart->DrawCrossHair(painter);
  }
  if (!chips.empty()) {
    // Tradable capital from the stock's base information, or as given (a root without it).
    struct Panel : CVekKlineMoveChenben {
      using CVekKlineMoveChenben::CVekKlineMoveChenben;
      float given = 0;
      // Uses the stock's own capital when it is positive, and otherwise the --capital value; 0 if
      // neither is available.
      float Capital(const StockRecord* s) const override {
        const float c = CVekKlineMoveChenben::Capital(s);
        return c > 0 ? c : given;
      }
    } panel(chart.get(), &view, &doc);
    panel.given = capital;
    // Both checks only warn, and the panel is still drawn.
    if (!ctx.FindStock(view.m_stockCode, view.m_stockKind))
      std::cerr << "zorvan-tool render kline: " << code << " is not in the stock table: no chip panel\n";
    else if (panel.given <= 0 && panel.Capital(view.StockRecordOf()) <= 0)
      std::cerr << "zorvan-tool render kline: no base information for " << code << " (--capital SHARES)\n";
    // chips is already checked to be "0", "1" or "2", so atoi is exact here.
    panel.m_showMode = std::atoi(chips.c_str());
    if (panel.m_showMode != 0 && panel.m_flameLines1.empty() && panel.m_flameLines2.empty()) {
      // No settings file yet: the lines a new terminal would offer.
      panel.m_flameLines1 = {{5, 0x0000FF}, {20, 0x00A5FF}, {60, 0x00FFFF}};
      panel.m_flameLines2 = panel.m_flameLines1;
    }
    if (labels) panel.SetTextLog(&texts);
    chart->m_curWindow = 0;
    chart->SetSubWindowRect(0);
    // The mouse rests on the cursor bar's close.
    const int bar = std::clamp(chart->m_cursorBar, 0, std::max(0, view.m_barCount - 1));
    view.m_mousePoint = QPoint(view.m_plotWidth / 2,
                               view.m_barCount > 0 ? chart->ValueToY(view.m_pBars[static_cast<size_t>(bar)].close) : 0);
    const QRect r = view.GetChartRect();
    // Clears the panel strip at the right edge before the chip panel draws over it.
    view.FillBackground(painter, QRect(QPoint(r.right() - view.m_panelWidth + 1, 0), QPoint(r.right(), height - 1)));
    panel.DrawChenben(painter);
  }
  if (panelTab >= 0) {
    // Minute data is computed before the side panel draws, because its first tabs and quote come
    // from it.
    if (minute) minute->CalcMinuteData();
    chart->m_curWindow = 0;
    chart->SetSubWindowRect(0);
    const int bar = std::clamp(chart->m_cursorBar, 0, std::max(0, view.m_barCount - 1));
    view.m_mousePoint = QPoint(view.m_plotWidth / 2,
                               view.m_barCount > 0 ? chart->ValueToY(view.m_pBars[static_cast<size_t>(bar)].close) : 0);
    CSidePanelPainter(view, *chart).DrawSidePanel(painter, view.m_panelTab, false);
    if (!ctx.FindStock(view.m_stockCode, view.m_stockKind))
      std::cerr << "zorvan-tool render kline: " << code << " is not in the stock table: the quote table is empty\n";
  }
  // The painter is ended before the image is handed to FinishRender. The view's borrowed pointers
  // are then cleared before the objects they point to are destroyed.
  painter.end();
  view.m_pMin1 = nullptr;
  view.m_pChenben = nullptr;
  doc.KlineFiles().Close();
  doc.m_pPickEvalReport = nullptr;
  doc.m_stockData.Close();
  ClearFormularLists(&doc);

  // Having no bars is only a warning, and the image or labels are still written.
  if (view.m_barCount <= 0) std::cerr << "zorvan-tool render kline: no bars for " << code << "\n";
  return zvtool::FinishRender("kline", image, texts, labels, o.Get("out"));
}

ZORVAN_RENDER_SUBCOMMAND("kline", kUsage, RenderKline);

}  // namespace
