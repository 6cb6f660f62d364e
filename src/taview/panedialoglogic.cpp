/*
 * Pixel-free helpers behind the tick table and the data window: paging arithmetic for a table of
 * rows × cols cells, colour slots and texts for values, and the row lists for a minute and for a
 * bar. The tick dialog calls TickTableOffset at each paint and TickTableUp or TickTableDown on
 * keys, keeping the result as its requested offset. MinuteDataRows and KlineDataRows turn a filled
 * input struct into rows whose byChange and change fields feed DataWindowColourSlot.
 */
#include "taview/panedialoglogic.h"

#include <algorithm>

#include "platform/format.h"

// Any requested offset other than -1 is returned as it is, unchecked. When following, with count
// 50, rows 10 and cols 3: cells is 30 and the offset is (50 - 30 + 9) / 10 * 10 = 20, which shows
// ticks 20..49.
int TickTableOffset(int count, int rows, int cols, int requested) {
  if (requested != -1) return requested;
  if (rows <= 0 || cols <= 0) return 0;
  const int cells = rows * cols;
  if (count <= cells) return 0;
  // The smallest multiple of rows from which the newest ticks fit.
  return (count - cells + rows - 1) / rows * rows;
}

bool TickTableAtEnd(int offset, int count, int rows, int cols) {
  if (rows <= 0) return true;
  // Compares whole columns by integer division. With offset 20, count 50, rows 10 and cols 3, the
  // test is 2 >= 5 - 3, so it is at the end; with count 55 it still is. No rows counts as at the
  // end.
  return offset / rows >= count / rows - cols;
}

int TickTableUp(int offset, int rows) { return std::max(0, offset - rows); }

int TickTableDown(int offset, int count, int rows, int cols) {
  // Returning -1 at the end makes the next paint follow the newest ticks again.
  return TickTableAtEnd(offset, count, rows, cols) ? -1 : offset + rows;
}

int DataWindowColourSlot(const DataWindowRow& row) {
  if (!row.byChange) return 1;
  if (row.change > 0.0000001f) return 13;
  if (row.change >= -0.0000001f) return 14;
  return 15;
}

std::string DataWindowVolumeText(float v) {
  // From 100000 on, the volume is shown in units of ten thousand with one decimal: 123456 becomes
  // "12.3万".
  return v >= 100000 ? zv::Format("%.1f万", static_cast<double>(v / 10000)) : zv::Format("%.0f", static_cast<double>(v));
}

std::string DataWindowAmountText(float amount) {
  // The amount is first taken in ten-thousands; from 10000 of those it is shown in
  // hundred-millions. 250000000 becomes "2.5亿", and 5000000 becomes "500万".
  const float a = amount / 10000;
  return a >= 10000 ? zv::Format("%.1f亿", static_cast<double>(a / 10000)) : zv::Format("%.0f万", static_cast<double>(a));
}

std::string DataWindowMouseText(bool present, float value) {
  if (!present) return {};
  // From 1,000,000 on, the value is truncated to an integer.
  if (value >= 1000000) return zv::Format("%d", static_cast<int>(value));
  return zv::Format("%.3f", static_cast<double>(value));
}

namespace {
std::string F3(float v) { return zv::Format("%.3f", static_cast<double>(v)); }
}  // namespace

std::vector<DataWindowRow> MinuteDataRows(const MinuteDataInput& in) {
  // d, the change against the previous close, colours the price, change, percentage, cost and
  // order-volume rows alike.
  const float d = in.price - in.prevClose;
  std::vector<DataWindowRow> r;
  r.push_back({"时间", in.time});
  r.push_back({"数值", DataWindowMouseText(in.mousePresent, in.mouseValue)});
  r.push_back({"成交价", F3(in.price), true, d});
  r.push_back({"成交量", DataWindowVolumeText(in.volume)});
  r.push_back({"成交额", DataWindowAmountText(in.amount)});
  r.push_back({"涨跌值", F3(d), true, d});
  // The percentage is left empty when the previous close is not positive, so nothing divides by
  // zero.
  r.push_back({"涨跌幅", in.prevClose > 0 ? F3(d * 100 / in.prevClose) + "%" : std::string(), true, d});
  r.push_back({"成本价", in.hasAverage ? F3(in.average) : std::string(), true, d});
  r.push_back({"委买量", zv::Format("%d", static_cast<int>(in.bidVolume)), true, d});
  r.push_back({"委卖量", zv::Format("%d", static_cast<int>(in.askVolume)), true, d});
  // Turnover is volume / capital * 100, left empty when there is no positive capital.
  r.push_back({"换手率", in.capital > 0 ? F3(in.volume / in.capital * 100) : std::string()});
  return r;
}

std::vector<DataWindowRow> KlineDataRows(const KlineDataInput& in) {
  const KlineRecord& b = in.bar;
  // The first bar has nothing to compare with: flat, and no change or range.
  const bool compare = in.hasPrevious && in.prevClose > 0;
  // Without a previous bar, diff gives 0, so those rows colour as flat.
  const float prev = in.hasPrevious ? in.prevClose : 0;
  auto diff = [&](float v) { return in.hasPrevious ? v - prev : 0.0f; };
  std::vector<DataWindowRow> r;
  r.push_back({"时间", in.time});
  r.push_back({"数值", DataWindowMouseText(in.mousePresent, in.mouseValue)});
  r.push_back({"开盘", F3(b.open), true, diff(b.open)});
  r.push_back({"最高", F3(b.high), true, diff(b.high)});
  r.push_back({"最低", F3(b.low), true, diff(b.low)});
  r.push_back({"收盘", F3(b.close), true, diff(b.close)});
  r.push_back({"成交量", DataWindowVolumeText(b.volume)});
  r.push_back({"成交额", DataWindowAmountText(b.amount)});
  // Uses compare, not hasPrevious, because the percentage divides by prev.
  r.push_back({"涨跌幅", compare ? zv::Format("%.2f%%", static_cast<double>((b.close - prev) * 100 / prev)) : std::string(),
               true, diff(b.close)});
  // Amplitude is the bar's high-low range against the previous close: high 11, low 10 and prev 10
  // give "10.00%".
  r.push_back({"振幅", compare ? zv::Format("%.2f%%", static_cast<double>((b.high - b.low) * 100 / prev)) : std::string()});
  r.push_back({"成本价", in.hasAverage ? F3(in.average) : std::string()});
  r.push_back({"换手率", in.capital > 0 ? F3(b.volume / in.capital * 100) : std::string()});
  return r;
}
