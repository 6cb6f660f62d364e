// zorvan-tool taview export CODE --period N [--window W] [--bars N] --out FILE: the chart data
// export of the technical-analysis view (the main chart's visible bars and its indicator lines,
// or sub-chart W's lines) written as the export dialog writes it.
#include <QGuiApplication>
#include <cstdlib>
#include <iostream>

#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "datastore/document/storeperiodcontext.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/stockkind.h"
#include "formula/formulalib.h"
#include "platform/paths.h"
#include "readonly_stores.h"
#include "render_cmd.h"
#include "taview/chartdialoglogic.h"
#include "taview/klineviewlogic.h"
#include "taview/outputgrid.h"

namespace {

const char* kTaviewUsage =
    "taview export CODE|MARKET:CODE [--period 1..8|15|25|35] [--window 0..4] [--bars N] --out FILE";

// The whole string must be a base-10 integer within [low, high]; an empty string or trailing
// characters such as "12a" fail, and *v is left unchanged on failure.
bool TaviewInt(const std::string& s, int low, int high, int* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long n = std::strtol(s.c_str(), &end, 10);
  if (*end || n < low || n > high) return false;
  *v = static_cast<int>(n);
  return true;
}

int TaviewExport(const zvtool::Args& args) {
  // Four options take values, and the loop below rejects any other option name.
  const zvtool::Options o = zvtool::ParseOptions(args, {"period", "window", "bars", "out"});
  for (const auto& opt : o.options)
    if (opt.first != "period" && opt.first != "window" && opt.first != "bars" && opt.first != "out")
      return zvtool::Usage(kTaviewUsage);
  int period = PERIOD_DAY, window = 0, bars = 0;
  // The period is checked in two steps: TaviewInt limits it to 1..35, then only 1 to 8, 15, 25 and
  // 35 pass, so 10 passes the first step and fails the second. period defaults to PERIOD_DAY when
  // absent, and --bars must be at least 10.
  if (o.words.size() != 2 || o.words[0] != "export" || o.Get("out").empty() ||
      (o.Has("period") && !TaviewInt(o.Get("period"), 1, 35, &period)) ||
      !((period >= 1 && period <= 8) || period == 15 || period == 25 || period == 35) ||
      (o.Has("window") && !TaviewInt(o.Get("window"), 0, 4, &window)) ||
      (o.Has("bars") && !TaviewInt(o.Get("bars"), 10, 100000, &bars)))
    return zvtool::Usage(kTaviewUsage);
  // An offscreen GUI application lets the QImage and QPainter drawing below run without a display;
  // it lives until the function returns.
  const auto app = zvtool::MakeOffscreenApp<QGuiApplication>();
  CPlimoDoc doc;
  zvtool::OpenStoresReadOnly(doc);
  doc.ReadSettings();
  SerializeFormularLibrary(&doc, 0, true);
  // The stock table is opened only when its file exists; without it a plain code cannot be
  // resolved and needs MARKET:CODE.
  if (zv::FileExists(zv::StorePath("cfg\\stockdat.dat"))) doc.m_stockData.Open("");
  CStorePeriodContext ctx(doc);
  doc.SetPeriods(&ctx);
  doc.KlineFiles().Open();

  std::string code;
  int kind = -1;
  // ParseStock handles the MARKET:CODE form and yields both the code and the kind.
  if (!zvtool::ParseStock(o.words[1], &code, &kind)) {
    // A plain code: its kind from the stock table.
    code = o.words[1];
    StockRecord* rec = nullptr;
    // A kind is taken only when the table is open, FindStock returns a positive result and the
    // record pointer is set.
    if (doc.m_stockData.IsOpen() && doc.m_stockData.FindStock(code.c_str(), rec, -1) > 0 && rec) kind = rec->kind;
  }
  int rc = 0;
  if (kind < 0) {
    std::cerr << "zorvan-tool taview export: " << o.words[1] << " is not in the stock table (use SH:CODE or SZ:CODE)\n";
    rc = 1;
  } else {
    CKlineViewBase view(&doc);
    view.m_stockCode = code;
    view.m_stockKind = kind;
    view.m_period = period;
    view.m_layout = DefaultKlineLayout();
    // The layout gets at least window + 1 chart windows, so the requested sub-chart exists; for
    // example, --window 3 needs 4.
    view.m_layout.klineWindowCount = std::max(view.m_layout.klineWindowCount, window + 1);
    // The client size matches the 1000x600 image that the chart is drawn into.
    view.SetClientSize(1000, 600);
    CVekKlineShowKline chart(&view, &doc);
    // With no --bars (0), the chart keeps its own visible bar count.
    if (bars > 0) chart.m_visibleBars = bars;
    chart.LoadKline(code, kind, view.m_pBars, -1, -1);
    // The lines are computed by a draw, as the view computes them.
    QImage image(1000, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    // The image is never saved; the draw is done only for its computation of the lines.
    chart.DrawChart(painter);
    painter.end();
    // The row count printed below is grid.size() - 1, so the first row is not counted, and grid[0]
    // gives the column count.
    const OutputGrid grid = FillOutputGrid(view, chart, nullptr, window);
    if (grid.empty()) {
      std::cerr << "zorvan-tool taview export: no bars for " << code << "\n";
      rc = 1;
    } else if (!WriteExportFile(o.Get("out"), BuildExportText(grid))) {
      std::cerr << "zorvan-tool taview export: cannot write " << o.Get("out") << "\n";
      rc = 1;
    } else {
      std::cout << grid.size() - 1 << " rows, " << grid[0].size() << " columns\n";
    }
  }
  // Stores and formula lists are closed on both the failure and the success paths.
  doc.KlineFiles().Close();
  doc.m_stockData.Close();
  ClearFormularLists(&doc);
  return rc;
}

ZORVAN_TOOL_COMMAND("taview", kTaviewUsage, TaviewExport);

}  // namespace
