#pragma once
// The pixel-free arithmetic of the K-line chart: value-axis steps and labels, the percent and
// logarithmic axes, the time-axis classes, marks and texts, and bar time texts. The drawing
// code places what these return; tests check them as tables.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datastore/records.h"

// A raw step rounded up along 0.01t, 0.02t, 0.05t for t = 1, 10, 100, ...; the number of minor
// ticks between major ones (3 after a 0.02t step, else 4). ok false when t passed 1e21 and the
// limit applies.
struct AxisStep {
  double step = 0;
  int minor = 4;
  bool ok = false;
};
AxisStep RoundAxisStep(double raw, bool limit);

// The ordinary value axis of one window.
enum ValueLabelMode { LABEL_NONE = -1, LABEL_DECIMALS = 0, LABEL_INTEGERS = 1, LABEL_DIVIDED = 2 };
struct ValueAxis {
  int mode = LABEL_NONE;  // LABEL_NONE: no axis at all
  int divisor = 0;        // LABEL_DIVIDED: the power of ten the labels are divided by (0: none)
  double step = 0;
  int minor = 4;
  std::vector<double> values;  // major values, ascending
};
ValueAxis ComputeValueAxis(float min, float max, int height, int rowHeight);
// The label of a major value; negative two-decimal values lose their sign and are green.
std::string ValueAxisLabel(const ValueAxis& axis, double value, bool* green);

// The percent and logarithmic axes of the main window: levels from the lowest up with their
// labels.
struct ScaledAxis {
  std::vector<double> levels;
  std::vector<std::string> labels;
  int minor = 4;
  double stepPercent = 0;  // percent axis
  double ratio = 0;        // logarithmic axis
  bool integers = false;
};
// False when the ordinary axis is to be drawn instead.
bool ComputePercentAxis(float min, float max, float base, int height, int rowHeight, ScaledAxis* out);
bool ComputeLogAxis(float min, float max, int height, int rowHeight, ScaledAxis* out);

// Time axis.
enum TimeAxisClass { TIME_DAY, TIME_WEEK, TIME_MONTH, TIME_QUARTER, TIME_YEAR, TIME_INTRADAY, TIME_NONE };
// TIME_NONE when nothing is to be drawn (year period, span beyond 10680 days, no slots).
TimeAxisClass ClassifyTimeAxis(int spanDays, double labelSlots, int period, int multiDay);
struct TimeAxisMark {
  int x = 0;          // tick x in plotting pixels (the first label's text x for the first)
  bool label = true;  // false: a boundary whose label would overlap (grid line only)
  std::string text;
};
// Marks of the visible bars first..last: the first label, then every boundary. width gives
// the pixel width of a label text.
std::vector<TimeAxisMark> BuildTimeAxisMarks(const KlineRecord* bars, int first, int last, int visibleBars,
                                             int plotWidth, int labelWidth, int period, int multiDay,
                                             const std::function<int(const std::string&)>& width,
                                             TimeAxisClass* cls = nullptr);
// The time text of a bar for the cursor, the data window and the tips.
std::string FormatBarTimeText(int32_t time, int period, int multiDay);
// Seconds of the local time 1970-01-01 09:30:00: date labels show bar time + this.
int64_t DateLabelBase();

// The look-back span in days of an older-bars request of a period, 0 for periods without one.
int HistorySpanDays(int period);
