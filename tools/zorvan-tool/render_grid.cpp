// zorvan-tool render grid: the quote board of a stock kind of the root's stock table, drawn
// headless with the board's default columns, as a PNG or as the texts of its visible cells.
#include <QApplication>
#include <QImage>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "controls/grid/gridctrl.h"
#include "controls/uifont.h"
#include "datastore/document/plimodoc.h"
#include "datastore/document/syscfg.h"
#include "datastore/quotes/colouritems.h"
#include "platform/gbk.h"
#include "quoteboard/boardcells.h"
#include "quoteboard/boardstate.h"
#include "render_cmd.h"
#include "render_gridcells.h"
#include "render_output.h"

namespace {

const char* kUsage =
    "grid --kind N [--sort COLUMN_ID] [--rows R] --size WxH (--out FILE.png | --cells)";

// The whole string must be a number: "", "12a" and "+5" fail, and "-3" parses.
bool ParseInt(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

int RenderGrid(const zvtool::Args& args) {
  auto opts = zvtool::ParseOptions(args, {"kind", "sort", "rows", "size", "out"});
  // ParseOptions is only given the names that take values, so any other name, apart from the flag
  // --cells, is rejected here.
  for (auto& [name, value] : opts.options)
    if (name != "kind" && name != "sort" && name != "rows" && name != "size" && name != "out" && name != "cells")
      return zvtool::Usage("render " + std::string(kUsage));
  int kind = -1, sortId = -1, rowLimit = -1, width = 0, height = 0;
  const bool cells = opts.Has("cells");
  // --kind (0..KIND_PSEUDO_LAST) and --size are required, and --out is required unless --cells is
  // given. --rows must be 0 or more.
  if (!opts.words.empty() || !ParseInt(opts.Get("kind"), kind) || kind < 0 || kind > KIND_PSEUDO_LAST ||
      !zvtool::ParseSize(opts.Get("size"), width, height) || (!cells && opts.Get("out").empty()) ||
      (opts.Has("sort") && !ParseInt(opts.Get("sort"), sortId)) ||
      (opts.Has("rows") && (!ParseInt(opts.Get("rows"), rowLimit) || rowLimit < 0)))
    return zvtool::Usage("render " + std::string(kUsage));

  const auto app = zvtool::MakeOffscreenApp<QApplication>();

  CPlimoDoc doc;
  doc.ReadSettings();
  doc.ApplySettingsDefaults();
  doc.LoadTradeTimes();
  // Trading sessions 1..3 fill curMinute[0..2], and a negative minute becomes 0.
  for (int m = 0; m < 3; ++m) {
    const int minute = doc.GetTradeMinute(m + 1);
    doc.m_tradeTime.curMinute[m] = static_cast<int16_t>(minute < 0 ? 0 : minute);
  }
  // Read-only is set before Open, so opening writes nothing.
  doc.m_stockData.SetReadOnly(true);  // a drawing writes nothing
  doc.m_stockData.Open("");
  if (!doc.m_stockData.IsOpen()) {
    std::cerr << "render grid: the stock table cannot be opened\n";
    return 1;
  }
  // Sized from the kind's count, then filled. Example: 500 stocks with --rows 20 keeps the first
  // 20. --rows 0 leaves only the header row.
  std::vector<StockIndexEntry> list(static_cast<size_t>(doc.m_stockData.GetStockCount(kind)));
  if (!list.empty()) doc.m_stockData.GetKindStocks(list.data(), kind);
  if (rowLimit >= 0 && static_cast<size_t>(rowLimit) < list.size()) list.resize(static_cast<size_t>(rowLimit));
  const int n = static_cast<int>(list.size());
  CBoardState board;
  // Fails when the board cannot hold n rows; the message treats this as memory exhaustion.
  if (!board.EnsureRows(n)) {
    std::cerr << "render grid: out of memory for the rows\n";
    return 1;
  }
  for (int i = 0; i < n; ++i) {
    ReportRowRecord& row = board.m_hReportRows[i];
    row.stock = doc.m_stockData.RecordOf(list[static_cast<size_t>(i)]);
    zv::CopyGbkField(row.code, sizeof row.code, list[static_cast<size_t>(i)].code);
  }

  // Negative entries in the default column list are skipped, so grid column c is the c-th
  // non-negative id.
  std::vector<int> ids;
  for (int id : kDefaultReportColumnIds)
    if (id >= 0) ids.push_back(id);
  CGridCtrl grid;
  // Font slot 1 is used only when its height is nonzero; otherwise the grid keeps its own font.
  const LogFontRecord& font = doc.m_sysCfg.fonts.fonts[1];
  if (font.lfHeight != 0) grid.SetGridFont(zv::UiFont(font));
  // Counts after the font, so that rows and columns take its sizes.
  grid.SetRowCount(n + 1);
  grid.SetColumnCount(static_cast<int>(ids.size()));
  grid.SetFixedRowCount(1);
  // The first three columns are fixed, and PrintGridCells always lists them.
  grid.SetFixedColumnCount(3);
  grid.SetDataSource(&doc, &BoardCells(), &board);
  grid.SetListMode(true);
  grid.SetDataRowCount(n + 1);
  grid.SetFixedTextColour(doc.m_sysCfg.colors.colors[CI_CHART_TEXT]);
  grid.SetOutsideColour(doc.m_sysCfg.colors.colors[CI_BOARD_BACKGROUND]);
  grid.SetBkColor(doc.m_sysCfg.colors.colors[CI_BOARD_BACKGROUND]);
  grid.SetFixedBkColor(doc.m_sysCfg.colors.colors[CI_BOARD_BACKGROUND]);
  // Becomes the grid column whose id equals --sort. With no --sort, sortId stays -1, which no kept
  // id matches.
  int sortColumn = -1;
  for (int c = 0; c < static_cast<int>(ids.size()); ++c) {
    grid.SetColumnInfo(c, DT_SINGLELINE | DT_VCENTER, BoardColumnCaption(doc, ids[static_cast<size_t>(c)]),
                       ids[static_cast<size_t>(c)], 0);
    const int w = doc.m_sysCfg.reportLayout.columnWidths[c];
    // Widths come from the saved layout by grid column position. A value outside 10..1200 (for
    // example 0 when unset) becomes 60.
    grid.SetColumnWidth(c, w >= 10 && w <= 1200 ? w : 60);
    if (ids[static_cast<size_t>(c)] == sortId) sortColumn = c;
  }
  // A --sort id that is not among the board's columns exits 2 before anything is drawn.
  if (opts.Has("sort")) {
    if (sortColumn < 0) {
      std::cerr << "render grid: column " << sortId << " is not on the board\n";
      return 2;
    }
    // As a first header click asks: largest first.
    grid.SetSortColumn(sortColumn, false);
    grid.SortColumn(sortColumn, false);
  }
  // Client size is set last, after fonts, counts and widths, so the visible range is computed from
  // them.
  grid.SetClientSize(width, height);

  int rc = 0;
  if (cells) {
    PrintGridCells(grid);
  } else {
    // The image has exactly the --size dimensions and is passed to the grid to draw into.
    QImage image(width, height, QImage::Format_RGB32);
    grid.RenderToImage(image);
    rc = zvtool::FinishRender("grid", image, {}, false, opts.Get("out"));
  }
  doc.m_stockData.Close();
  return rc;
}

}  // namespace

// Row 0, the header, is always printed, and the other rows only from minRow to maxRow. Fixed
// columns are always printed, and the others only from minCol to maxCol.
void PrintGridCells(CGridCtrl& grid) {
  const CGridCellSpan vis = grid.GetVisibleCellRange();
  std::cout << "row,column_id,text,colour\n";
  for (int r = 0; r <= vis.maxRow; ++r) {
    if (r > 0 && r < vis.minRow) continue;
    for (int c = 0; c <= vis.maxCol; ++c) {
      if (c >= grid.GetFixedColumnCount() && c < vis.minCol) continue;
      const COLORREF colour = grid.GetItemTextColour(r, c);
      char hex[16];
      // The low byte is written first, so 0x00A5FF prints as "#ffa500" and 0x0000FF as "#ff0000".
      std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
      // Cell text is converted from GBK to UTF-8 and passed through CsvField, so commas or quotes
      // in a text do not break the line.
      std::cout << r << "," << grid.GetColumnId(c) << "," << zvtool::CsvField(zv::GbkToUtf8(grid.GetItemText(r, c)))
                << "," << hex << "\n";
    }
  }
}

ZORVAN_RENDER_SUBCOMMAND("grid", kUsage, RenderGrid);
