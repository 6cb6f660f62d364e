/*
 * Builds the export grid for one chart window: a caption row, then one row per visible bar or
 * minute, each cell GBK text. FillOutputGrid handles two cases. For the minute chart, rows are
 * minute slots timed from a 9:30 open; for other periods, rows are the view's bars from the first
 * visible to the last. It adds the time column, the price and volume columns for window 0, and
 * then AddLineColumns appends one column per line of the chosen window. Rows are sized once with
 * assign, and each later step pushes exactly one cell onto every row so the columns stay aligned.
 */
#include "taview/outputgrid.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "chart/vekklinemin1.h"
#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/localcal.h"
#include "datastore/stockkind.h"
#include "platform/format.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

// A time formatted and read back as a number ("0605" -> 605).
std::string GridTime(int64_t t, const char* format) {
  // The text goes through atoi, so leading zeros drop: "%H%M" at 09:05 gives "0905", then 905,
  // then "905". The formats used here yield digits only.
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tmv{};
  localtime_r(&tt, &tmv);
  char text[32];
  std::strftime(text, sizeof text, format, &tmv);
  return zv::Format("%d", std::atoi(text));
}

void AddLineColumns(OutputGrid& grid, const SubWindowLines& lines, const std::string* names, int first, int n) {
  for (int l = 0; l < lines.m_count; ++l) {
    const SubWindowLine& line = lines.m_line[l];
    grid[0].push_back(names[l]);
    const int size = static_cast<int>(line.m_storage.size());
    // The line's first row relative to the first visible bar.
    const int start = line.m_first < 0 ? -1 : std::max(0, line.m_first - first);
    for (int i = 0; i < n; ++i) {
      const int bar = first + i;
      std::string cell = " ";
      // A value is written only when the line has started (m_first not negative and i at or past
      // start), has values, and the bar lies inside m_storage. With m_first 30 and first 20, start
      // is 10, so rows for i 0..9 stay blank.
      if (start >= 0 && i >= start && line.m_values && bar < size) cell = zv::FormatFloat(line.m_values[bar]);
      grid[static_cast<size_t>(i + 1)].push_back(cell);
    }
  }
}

}  // namespace

OutputGrid FillOutputGrid(const CKlineViewBase& v, const CVekKlineShowKline& k, const CVekKlineMin1* minute,
                          int window) {
  // Windows outside 0..4 fall back to 0.
  if (window < 0 || window > 4) window = 0;
  OutputGrid grid;
  const std::string time = zv::Utf8ToGbk("时间");
  if (v.m_period == PERIOD_MINUTE_CHART) {
    if (!minute) return grid;
    // With m_lastBar at -1, n is 0 and the grid is returned empty, without even a caption row.
    const int n = std::min(minute->m_lastBar + 1, MINUTE_SLOTS);
    if (n <= 0) return grid;
    grid.assign(static_cast<size_t>(n + 1), {});
    grid[0].push_back(time);
    LocalCal cal;
    // The times take today's date from the clock, not the chart's day: midnight plus 9:30.
    const int64_t open = cal.Midnight(zv::Clock().Now()) + (9 * 60 + 30) * 60;
    // Slot i is i minutes after the open; from slot 120 on, 90 minutes more are added. So slot 119
    // reads 11:29 and slot 120 reads 13:00.
    for (int i = 0; i < n; ++i)
      grid[static_cast<size_t>(i + 1)].push_back(GridTime(open + int64_t{i} * 60 + (i >= 120 ? 90 * 60 : 0), "%m%d%H%M"));
    AddLineColumns(grid, minute->m_lines[window], minute->m_lineNames[window], 0, n);
    return grid;
  }
  // last is capped by the view's bar count so no row reads past m_pBars.
  const int first = k.m_firstBar, last = std::min(k.m_lastBar, v.m_barCount - 1);
  const int n = last - first + 1;
  if (n <= 0 || first < 0) return grid;
  // Without a document, the multi-day default counts as 0.
  const int multiDay = v.m_pDoc ? v.m_pDoc->m_sysCfg.params.multiDayDefault : 0;
  const char* format = "%Y%m%d";
  // Periods below a day, and the multi-day period when its default is negative, show month, day,
  // hour and minute; other periods show the date.
  if (v.m_period < PERIOD_DAY || (v.m_period == PERIOD_MULTIDAY && multiDay < 0)) format = "%m%d%H%M";
  // Checked last, so ticks and one-minute bars always show only hour and minute.
  if (v.m_period == PERIOD_TICK || v.m_period == PERIOD_MIN1) format = "%H%M";
  grid.assign(static_cast<size_t>(n + 1), {});
  grid[0].push_back(time);
  // The six price columns appear only in window 0, with their captions converted to GBK like the
  // time caption.
  if (window == 0)
    for (const char* c : {"开盘", "最高", "最低", "收盘", "成交量", "成交金额"}) grid[0].push_back(zv::Utf8ToGbk(c));
  for (int i = 0; i < n; ++i) {
    const KlineRecord& b = v.m_pBars[static_cast<size_t>(first + i)];
    auto& row = grid[static_cast<size_t>(i + 1)];
    row.push_back(GridTime(b.time, format));
    // The amount is divided by 10000 before it is formatted.
    if (window == 0)
      for (float x : {b.open, b.high, b.low, b.close, b.volume, b.amount / 10000}) row.push_back(zv::FormatFloat(x));
  }
  // The line columns are indexed from first, so each value lands on the row of its own bar.
  AddLineColumns(grid, k.m_lines[window], k.m_lineNames[window], first, n);
  return grid;
}
