#pragma once
// The chart dialogs' rules that need no window: simulated-bar fields and bars, a parameter's
// text, range statistics, the export file. Tested without a window; the dialogs
// (chartdialogs.h) only wire them to their controls.
#include <cstdint>
#include <string>
#include <vector>

#include "datastore/records.h"

// The fields of the simulated-bar dialog.
struct SimKlineFields {
  float open = 0, high = 0, low = 0, close = 0;
  int32_t volume = 0;
  std::string amount;  // in units of 10 000, as typed
  float bid = 0, ask = 0;  // volume traded at the bid and at the ask
  int32_t count = 1;
  int64_t start = 0;  // time of the first bar
};
// The fields a dialog opens with: from the last own bar (null: all 0), the first bar two days
// after now.
SimKlineFields SimKlineDefaults(const KlineRecord* last, bool indexCode, int64_t now);
// "K线数据有误！" cases: false when a price, volume, amount or (not for an index) bid/ask is
// inconsistent. A count below 1 gives no bars and true.
bool BuildSimKlines(const SimKlineFields& f, bool indexCode, std::vector<KlineRecord>* out);

// A parameter value as the parameter dialog shows it: "%f" without trailing zeros and point.
std::string FormatParamValue(float value);

// Sum, average (rounded to two decimals), maximum and minimum of values[first..last].
struct RangeStats {
  uint32_t count = 0;
  float sum = 0, average = 0, maximum = 0, minimum = 0;
};
// False when the range is empty or lies outside the values. Maximum and minimum start from
// the range's first value.
bool ComputeRangeStats(const float* values, int size, int first, int last, RangeStats* out);
float RoundAverage(double average);

// The export file's bytes: each row's cells joined by TAB, CR LF after the last, one zero
// byte after the last line. Cells are GBK.
std::string BuildExportText(const std::vector<std::vector<std::string>>& rows);
// Writes through a temporary file and a rename; false (and no file left behind) on failure.
bool WriteExportFile(const std::string& path, const std::string& bytes);
