// zorvan-tool render multi MARKET:CODE,...: the multi-stock grid (4 stocks, or 9 when more
// than four are named) of the data root's stocks, drawn headless.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>

#include "chart/vekklinemin1.h"
#include "datastore/document/plimodoc.h"
#include "datastore/document/storeperiodcontext.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/stockkind.h"
#include "formula/formulalib.h"
#include "platform/paths.h"
#include "readonly_stores.h"
#include "render_cmd.h"
#include "render_output.h"

namespace {

// The stock list is a single comma-separated word; each item must parse as MARKET:CODE.
const char* kUsage = "multi MARKET:CODE,... [--period 0..8] --size WxH (--out FILE.png | --labels)";

// Returns 2 for a bad size, the Usage code for other argument errors, and FinishRender's code
// otherwise.
int RenderMulti(const zvtool::Args& args) {
  zvtool::Options o = zvtool::ParseOptions(args, {"period", "size", "out"});
  if (o.words.size() != 1) return zvtool::Usage("render " + std::string(kUsage));
  for (const auto& opt : o.options)
    if (opt.first != "period" && opt.first != "size" && opt.first != "out" && opt.first != "labels")
      return zvtool::Usage("render " + std::string(kUsage));
  std::vector<std::pair<std::string, int>> stocks;
  std::stringstream list(o.words[0]);
  // Every item is parsed, even past the ninth, so a malformed tenth item still fails the command;
  // only the first nine are kept.
  for (std::string item; std::getline(list, item, ',');) {
    std::string code;
    int kind = 0;
    if (!zvtool::ParseStock(item, &code, &kind)) return zvtool::Usage("render " + std::string(kUsage));
    if (stocks.size() < 9) stocks.emplace_back(code, kind);
  }
  int period = 0;
  int width = 0, height = 0;
  const bool labels = o.Has("labels");
  // --period is bounded to 0..8 and defaults to 0. An empty list or a missing --out without
  // --labels is a usage error.
  if (stocks.empty() || (o.Has("period") && !zvtool::ParseWholeOption(o.Get("period"), 0, 8, period)) ||
      (!labels && o.Get("out").empty()))
    return zvtool::Usage("render " + std::string(kUsage));
  if (!zvtool::ParseSize(o.Get("size"), width, height) || width < 300 || height < 200 || width > 10000 ||
      height > 10000) {
    std::cerr << "zorvan-tool render multi: --size WxH (300x200 to 10000x10000)\n";
    return 2;
  }

  const auto app = zvtool::MakeOffscreenApp<QGuiApplication>();

  CPlimoDoc doc;
  zvtool::OpenStoresReadOnly(doc);
  doc.ReadSettings();
  doc.LoadTradeTimes();
  // More than four stocks select the nine-pane layout, so five stocks leave four panes empty.
  doc.m_sysCfg.setupFlags.multiChartLayout = stocks.size() > 4 ? 1 : 0;
  // The formula library is loaded before the panes draw, and its lists are cleared after painting.
  SerializeFormularLibrary(&doc, 0, true);
  if (zv::FileExists(zv::StorePath("cfg\\stockdat.dat"))) doc.m_stockData.Open("");
  CStorePeriodContext ctx(doc);
  doc.SetPeriods(&ctx);
  doc.KlineFiles().Open();
  // The live tick files of both markets are opened, Shanghai's first, and each pane reads the one
  // for its market.
  std::unique_ptr<CTickDataFile> sh(OpenTickFile("", true, true)), sz(OpenTickFile("", false, true));

  CKlineViewBase view(&doc);
  view.m_period = period;
  // The first stock becomes the view's current stock, while m_multiStocks holds the stocks for all
  // panes.
  view.m_stockCode = stocks[0].first;
  view.m_stockKind = stocks[0].second;
  view.m_multiStocks = stocks;
  view.SetClientSize(width, height);
  view.SetMinuteLayout();
  CVekKlineShowKline kline(&view, &doc);
  CVekKlineMin1 minute(&view, &doc);
  view.m_pMin1 = &minute;
  // Each pane reads the live ticks of its own market.
  minute.SetTickFiles(sh.get(), sz.get());
  std::vector<std::string> texts;
  if (labels) {
    kline.SetTextLog(&texts);
    minute.SetTextLog(&texts);
  }
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  // The minute-chart period draws every pane as a minute chart; any other period draws K-line
  // panes.
  if (period == PERIOD_MINUTE_CHART) {
    minute.DrawMultiStock(painter);
  } else {
    kline.DrawMultiStock(painter);
  }
  painter.end();
  view.m_pMin1 = nullptr;
  doc.KlineFiles().Close();
  doc.m_stockData.Close();
  ClearFormularLists(&doc);
  return zvtool::FinishRender("multi", image, texts, labels, o.Get("out"));
}

ZORVAN_RENDER_SUBCOMMAND("multi", kUsage, RenderMulti);

}  // namespace
