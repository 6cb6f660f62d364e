/*
 * Helpers with no window behind the chart dialogs. SimKlineDefaults turns the last bar into dialog
 * fields, and BuildSimKlines checks edited fields and turns them back into bars. The amount is
 * shown divided by 10 000 and multiplied back when bars are built. The other functions format
 * parameter values, compute range statistics, and build and write the export bytes, with no state
 * shared between calls.
 */
#include "taview/chartdialoglogic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/paths.h"

SimKlineFields SimKlineDefaults(const KlineRecord* last, bool indexCode, int64_t now) {
  SimKlineFields f;
  f.start = now + 172800;
  if (!last) return f;
  f.close = last->close;
  f.high = last->high;
  f.low = last->low;
  f.open = last->open;
  // A stored bar can be inconsistent. For example, with high 9 and close 10, high becomes
  // max(close, low, open) = 10, so the defaults pass BuildSimKlines's price check.
  if (f.high < f.close || f.high < f.low || f.high < f.open) f.high = std::max({f.close, f.low, f.open});
  if (f.low > f.close || f.low > f.high || f.low > f.open) f.low = std::min({f.close, f.high, f.open});
  // The clamp keeps the float volume inside int32 range before the cast.
  f.volume = static_cast<int32_t>(std::clamp(last->volume, -2.0e9f, 2.0e9f));
  char text[64];
  // An amount of 123456 is shown as "12.3".
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(last->amount) / 10000);
  f.amount = text;
  if (!indexCode) {
    const float ask = last->buyVolume;
    const float vol = static_cast<float>(f.volume);
    // The negated test also catches NaN. With volume 1000 and buyVolume 1200, bid and ask both
    // become 500.
    if (!(ask <= vol && ask >= 0)) {
      f.bid = f.ask = vol / 2;
    } else {
      f.ask = ask;
      f.bid = vol - ask;
    }
    // Tiny values become 0, including the negative halves of a negative volume.
    if (f.bid < 0.00001f) f.bid = 0;
    if (f.ask < 0.00001f) f.ask = 0;
  }
  return f;
}

bool BuildSimKlines(const SimKlineFields& f, bool indexCode, std::vector<KlineRecord>* out) {
  out->clear();
  // Asking for no bars is not an error, and out stays empty.
  if (f.count < 1) return true;
  // Text that is not a number reads as 0.
  const double amount = std::atof(f.amount.c_str());
  const bool prices = f.high >= f.close && f.high >= f.low && f.high >= f.open && f.low <= f.close &&
                      f.low <= f.high && f.low <= f.open && f.volume >= 0 && amount >= 0;
  const bool sides = indexCode || (f.bid >= 0 && f.ask >= 0 && f.ask <= static_cast<float>(f.volume) &&
                                   f.bid <= static_cast<float>(f.volume));
  if (!prices || !sides) return false;
  KlineRecord bar{};
  bar.open = f.open;
  bar.high = f.high;
  bar.low = f.low;
  bar.close = f.close;
  bar.volume = static_cast<float>(f.volume);
  bar.amount = static_cast<float>(amount * 10000);
  if (indexCode) {
    // For an index, bid goes to advancing and ask to declining, each held as a 16-bit count.
    const uint32_t bid = static_cast<uint16_t>(static_cast<int32_t>(f.bid));
    const uint32_t ask = static_cast<uint16_t>(static_cast<int32_t>(f.ask));
    bar.breadth.advancing = static_cast<uint16_t>(bid);
    bar.breadth.declining = static_cast<uint16_t>(ask);
  } else {
    bar.buyVolume = f.ask;
  }
  for (int i = 0; i < f.count; ++i) {
    // Each bar is one day (86400 s) after the previous one, starting at f.start.
    bar.time = static_cast<int32_t>(f.start + int64_t{i} * 86400);
    out->push_back(bar);
  }
  return true;
}

std::string FormatParamValue(float value) {
  char text[64];
  // "%f" gives six decimals, so 2.5 becomes "2.5" and 3 becomes "3".
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  std::string s = text;
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

float RoundAverage(double average) {
  // Halves go away from zero on both sides (a plain cast would round -4.245 up to -4.24).
  return static_cast<float>(std::round(average * 100) / 100);
}

bool ComputeRangeStats(const float* values, int size, int first, int last, RangeStats* out) {
  *out = RangeStats{};
  if (!values || first < 0 || last < first || last >= size) return false;
  double sum = 0;
  float hi = values[first], lo = values[first];
  for (int i = first; i <= last; ++i) {
    sum += values[i];
    hi = std::max(hi, values[i]);
    lo = std::min(lo, values[i]);
  }
  out->count = static_cast<uint32_t>(last - first + 1);
  out->sum = static_cast<float>(sum);
  // Values 1, 2 and 4 give count 3, sum 7 and average 2.33.
  out->average = RoundAverage(sum / (last - first + 1));
  out->maximum = hi;
  out->minimum = lo;
  return true;
}

std::string BuildExportText(const std::vector<std::vector<std::string>>& rows) {
  std::string text;
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) {
      text += row[c];
      // Rows {"a","b"} and {"c"} give "a\tb\r\nc\r\n". A row with no cells adds nothing.
      text += c + 1 < row.size() ? "\t" : "\r\n";
    }
  }
  text.push_back('\0');
  return text;
}

bool WriteExportFile(const std::string& path, const std::string& bytes) {
  return !path.empty() && zv::WriteFileAtomic(path, bytes.data(), bytes.size());
}
