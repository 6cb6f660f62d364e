// zorvan-tool render board: the quote board widget over the root's stock table, drawn headless.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <charconv>
#include <iostream>
#include <string>

#include "controls/board/reportview.h"
#include "controls/grid/gridctrl.h"
#include "datastore/plimodoc.h"
#include "render_cmd.h"

namespace {

const char* kUsage = "board [--tab N] --size WxH --out FILE.png";

int RenderBoard(const zvtool::Args& args) {
  auto opts = zvtool::ParseOptions(args, {"tab", "size", "out"});
  int tab = 0, width = 0, height = 0;
  if (opts.Has("tab")) {
    const std::string& t = opts.Get("tab");
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), tab);
    if (ec != std::errc() || p != t.data() + t.size() || tab < 0 || tab >= REPORT_TAB_COUNT)
      return zvtool::Usage("render " + std::string(kUsage));
  }
  if (!opts.words.empty() || !zvtool::ParseSize(opts.Get("size"), width, height) || opts.Get("out").empty())
    return zvtool::Usage("render " + std::string(kUsage));

  zvtool::UseOffscreenPlatform();
  static int argc = 1;
  static char name[] = "zorvan-tool";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

  CPlimoDoc doc;
  g_pMainDoc = &doc;
  doc.ReadSettings();
  doc.ApplySettingsDefaults();
  doc.m_stockData.Open("");
  if (!doc.m_stockData.IsOpen()) {
    std::cerr << "render board: the stock table cannot be opened\n";
    return 1;
  }
  int rc = 0;
  {
    CPlimoReportView view;
    view.resize(width, height);
    view.InitReport(&doc);
    view.ShowPage(tab);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    view.render(&image);
    if (!image.save(QString::fromStdString(opts.Get("out")), "PNG")) {
      std::cerr << "render board: cannot write " << opts.Get("out") << "\n";
      rc = 1;
    }
  }
  doc.m_stockData.Close();
  g_pMainDoc = nullptr;
  return rc;
}

}  // namespace

ZORVAN_RENDER_SUBCOMMAND("board", kUsage, RenderBoard);
