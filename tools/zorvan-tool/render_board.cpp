// zorvan-tool render board: the quote board widget over the root's stores, drawn headless, as a
// PNG or as the texts of its visible cells.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <charconv>
#include <iostream>
#include <string>

#include "controls/grid/gridctrl.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/conditionblock.h"
#include "platform/gbk.h"
#include "quoteboard/reportview.h"
#include "render_cmd.h"
#include "render_gridcells.h"
#include "render_output.h"

namespace {

// Either --out or --cells is needed, as checked in RenderBoard.
const char* kUsage =
    "board [--tab N] [--page sector:NAME|watch:NAME|condition:NAME] [--sort COLUMN_ID] [--columns SET] "
    "--size WxH (--out FILE.png | --cells)";

// Succeeds only if the whole string is a decimal int, so "12x" and "" fail.
bool ParseInt(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Shows the list page a --page value names; false with the reason on stderr.
bool ShowNamedPage(CPlimoReportView& view, CPlimoDoc& doc, const std::string& page) {
  // Without a colon the name is empty. A bare "sector" shows the sector page with an empty code,
  // and a bare "watch" shows the watch tab only.
  const size_t colon = page.find(':');
  const std::string kind = page.substr(0, colon);
  const std::string name = colon == std::string::npos ? std::string() : zv::Utf8ToGbk(page.substr(colon + 1));
  if (kind == "sector") {
    BlockRecord* block = nullptr;
    // A named sector needs the sector store to be open and to hold that name.
    if (!name.empty() && !(doc.m_blockStore.IsOpen() && doc.m_blockStore.FindBlockByName(block, name.c_str()))) {
      std::cerr << "render board: no sector " << page.substr(colon + 1) << "\n";
      return false;
    }
    view.ShowSectorPage(&doc, block ? zv::FieldString(block->code, sizeof block->code) : std::string(), 1);
    return true;
  }
  if (kind == "watch") {
    view.ShowPage(REPORT_TAB_WATCH);
    if (!name.empty()) view.ShowWatchListPage(name);
    return true;
  }
  if (kind == "condition") {
    if (!view.ShowConditionPage(name)) {
      std::cerr << "render board: no condition list " << page.substr(colon + 1) << "\n";
      return false;
    }
    return true;
  }
  std::cerr << "render board: --page takes sector:NAME, watch:NAME or condition:NAME\n";
  return false;
}

int RenderBoard(const zvtool::Args& args) {
  static const char* const kOptions[] = {"tab", "page", "sort", "columns", "size", "out", "cells"};
  auto opts = zvtool::ParseOptions(args, {"tab", "page", "sort", "columns", "size", "out"});
  // Any option outside the list, including a stray value, prints the usage.
  for (auto& [name, value] : opts.options)
    if (std::find(std::begin(kOptions), std::end(kOptions), name) == std::end(kOptions))
      return zvtool::Usage("render " + std::string(kUsage));
  int tab = 0, sortId = -1, set = 0, width = 0, height = 0;
  const bool cells = opts.Has("cells");
  // No positional words are allowed and --size is required. --tab must fall within the report tabs
  // and --columns within 0 to 3.
  if (!opts.words.empty() || !zvtool::ParseSize(opts.Get("size"), width, height) || (!cells && opts.Get("out").empty()) ||
      (opts.Has("tab") && (!ParseInt(opts.Get("tab"), tab) || tab < 0 || tab >= REPORT_TAB_COUNT)) ||
      (opts.Has("sort") && !ParseInt(opts.Get("sort"), sortId)) ||
      (opts.Has("columns") && (!ParseInt(opts.Get("columns"), set) || set < 0 || set > 3)))
    return zvtool::Usage("render " + std::string(kUsage));

  // Kept alive for the whole function, so the widgets below have their application.
  const auto app = zvtool::MakeOffscreenApp<QApplication>();

  CPlimoDoc doc;
  doc.ReadSettings();
  doc.ApplySettingsDefaults();
  // A drawing writes nothing: the stores are private copies, as the other renders' are.
  doc.m_blockStore.SetReadOnly(true);
  doc.m_stockData.SetReadOnly(true);
  // The sector store first: the stock table's sector pseudo-stocks follow it.
  doc.m_blockStore.Open("");
  doc.m_stockData.Open("");
  // The stock table is required. The sector store is optional, and sector linking happens only
  // when it opened.
  if (!doc.m_stockData.IsOpen()) {
    std::cerr << "render board: the stock table cannot be opened\n";
    return 1;
  }
  if (doc.m_blockStore.IsOpen()) {
    doc.m_blockStore.LinkStocksToQuotes();
    doc.m_blockStore.SyncBlocksToQuotes();
  }
  ReadConditionBlocks(doc.m_conditionBlocks);
  int rc = 0;
  {
    CPlimoReportView view;
    view.resize(width, height);
    view.InitReport(&doc);
    view.ShowColumnSet(set);
    view.ShowPage(tab);
    if (opts.Has("page") && !ShowNamedPage(view, doc, opts.Get("page"))) rc = 2;
    CGridCtrl& grid = *view.Grid();
    if (rc == 0 && opts.Has("sort")) {
      // The column id is mapped to its grid index. An id the current board lacks gives an index
      // outside the grid and exit code 2.
      const int col = view.ColumnIndexOfId(sortId);
      if (col < 0 || col >= grid.GetColumnCount()) {
        std::cerr << "render board: column " << sortId << " is not on the board\n";
        rc = 2;
      } else {
        // As a first header click asks: largest first.
        grid.SetSortColumn(col, false);
        grid.SortColumn(col, false);
      }
    }
    if (rc == 0 && cells) {
      // In --cells mode the grid gets the view's height minus the page bar, so its visible cells
      // match the drawn board.
      grid.SetClientSize(width, height - CPageWnd::kHeight);
      PrintGridCells(grid);
    } else if (rc == 0) {
      // The image is filled black before the widget paints into it.
      QImage image(width, height, QImage::Format_RGB32);
      image.fill(Qt::black);
      view.render(&image);
      rc = zvtool::FinishRender("board", image, {}, false, opts.Get("out"));
    }
  }
  doc.m_blockStore.Close();
  doc.m_stockData.Close();
  return rc;
}

}  // namespace

ZORVAN_RENDER_SUBCOMMAND("board", kUsage, RenderBoard);
