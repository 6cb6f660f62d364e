/*
 * Turns chart ranges into axis data without drawing anything. RoundAxisStep rounds a raw step up
 * along a 1-2-5 series and serves both ComputeValueAxis and ComputePercentAxis; ComputeLogAxis
 * steps by a rounded ratio instead. For the time axis, ClassifyTimeAxis picks a calendar class for
 * the visible span, and BuildTimeAxisMarks walks the bars, turning calendar changes into marks and
 * hiding labels that would overlap. Bar times are offsets that gain a local base time before
 * strftime formats them: 09:30 of the first epoch day for date labels, 08:00 for bar texts.
 */
#include "chart/chartscale.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "datastore/stockkind.h"
#include "platform/format.h"
#include "platform/services.h"

namespace {

// A result longer than the 64-byte buffer makes strftime return 0, and the text comes back empty.
std::string Strftime(const char* fmt, int64_t t) {
  std::tm tm = zv::LocalTm(static_cast<std::time_t>(t));
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, fmt, &tm);
  return std::string(buf, n);
}

}  // namespace

// Walks t = 1, 10, 100, ... and takes the first of 0.01t, 0.02t, 0.05t that is strictly above raw.
// raw 0.3 gives 0.5 with 4 minor ticks; raw 0.15 and raw 0.1 both give 0.2 with 3. A raw of zero
// or below gives 0.01. A raw past the cap, or NaN, returns ok false.
AxisStep RoundAxisStep(double raw, bool limit) {
  AxisStep r;
  for (double t = 1;; t *= 10) {
    if (limit && t > 1e21) return r;
    if (!limit && t > 1e30) return r;
    if (0.01 * t > raw) {
      r.step = 0.01 * t;
      break;
    }
    if (raw < 0.02 * t) {
      r.step = 0.02 * t;
      r.minor = 3;
      break;
    }
    if (raw < 0.05 * t) {
      r.step = 0.05 * t;
      break;
    }
  }
  r.ok = true;
  return r;
}

ValueAxis ComputeValueAxis(float min, float max, int height, int rowHeight) {
  ValueAxis a;
  // Equal ends, a window under 2 pixels high, or no row height all give LABEL_NONE with no values.
  if (max == min || height < 2 || rowHeight <= 0) return a;
  const double big = std::max(std::fabs(static_cast<double>(max)), std::fabs(static_cast<double>(min)));
  if (big > 999999995904.0) return a;
  // Below 100 the labels have two decimals, and below 100000 they are integers. Above that, they
  // are divided by the smallest power of ten that exceeds big/100000: big 3,500,000 gives 35, so
  // the divisor is 100.
  if (big < 100) {
    a.mode = LABEL_DECIMALS;
  } else if (big < 100000) {
    a.mode = LABEL_INTEGERS;
  } else {
    a.mode = LABEL_DIVIDED;
    for (int i = 0; i <= 10; ++i) {
      const int d = static_cast<int>(std::pow(10.0, i) + 0.5);
      if (d > big / 100000) {
        a.divisor = d;
        break;
      }
    }
  }
  // One row per rowHeight pixels, plus one. Height 200 with rowHeight 30 gives 7 rows, and the
  // step is the range divided by 7, rounded up.
  const int rows = height / rowHeight + 1;
  AxisStep s = RoundAxisStep((static_cast<double>(max) - min) / rows, true);
  if (!s.ok) {
    a.mode = LABEL_NONE;
    return a;
  }
  a.step = s.step;
  a.minor = s.minor;
  // Majors are the multiples of step above floor(min/step), up to the truncation of max/step,
  // capped at 5000. For min 3.2, max 4.9 and step 0.5: first is 7 and count is 9-7+1 = 3, giving
  // 3.5, 4.0 and 4.5.
  const long long first = static_cast<long long>(std::floor(min / a.step)) + 1;
  const long long count = static_cast<long long>(max / a.step) - first + 1;
  for (long long j = 0; j < count && j < 5000; ++j) a.values.push_back(static_cast<double>(first + j) * a.step);
  return a;
}

// green is reset first. Only LABEL_DECIMALS marks negatives: -1.25 gives "1.25" with green true.
// The integer modes truncate toward zero.
std::string ValueAxisLabel(const ValueAxis& a, double v, bool* green) {
  if (green) *green = false;
  switch (a.mode) {
    case LABEL_DECIMALS:
      if (v < 0) {
        if (green) *green = true;
        return zv::Format("%.2f", -v);
      }
      return zv::Format("%.2f", v);
    case LABEL_INTEGERS:
      return zv::Format("%d", static_cast<int>(v));
    case LABEL_DIVIDED:
      if (a.divisor == 0) return {};
      return zv::Format("%d", static_cast<int>(v / a.divisor));
    default:
      return {};
  }
}

// Levels are price lines step percent of base apart. They start from base and step down while the
// next line is still above min, so base stays on the grid. For base 10, min 9.3, max 11 and step
// 5%: the levels are 9.5, 10, 10.5 and 11, labelled -5%, 0%, 5% and 10%.
bool ComputePercentAxis(float min, float max, float base, int height, int rowHeight, ScaledAxis* out) {
  *out = ScaledAxis{};
  if (base <= 0 || max <= min || rowHeight <= 0) return false;
  const double big = std::max(std::fabs(max * 100.0 / base - 100), std::fabs(min * 100.0 / base - 100));
  // Both label formats have no decimals, but %d truncates while %.0f rounds. The integer form is
  // used once either end swings 100% or more from base.
  out->integers = big >= 100;
  const int rows = height / rowHeight + 1;
  AxisStep s = RoundAxisStep((static_cast<double>(max) - min) * 100 / base / rows, false);
  if (!s.ok) return false;
  out->stepPercent = s.step;
  out->minor = s.minor;
  const double priceStep = s.step * base / 100;
  double l0 = base;
  // Both loops are capped at 5001 steps, so a tiny step cannot spin for long.
  for (int k = 0; k < 5001 && l0 - priceStep > min; ++k) l0 -= priceStep;
  for (int i = 0; i < 5001; ++i) {
    const double level = l0 + i * priceStep;
    if (level > max) break;
    out->levels.push_back(level);
    const double pct = s.step * i - 100 + l0 * 100 / base;
    out->labels.push_back((out->integers ? zv::Format("%d", static_cast<int>(pct)) : zv::Format("%.0f", pct)) + "%");
  }
  return true;
}

// ratio is the exact per-row factor truncated to two decimals and then raised by 0.01, so it never
// falls below that factor: 1.234 gives 1.24. Levels start at max and divide down while they are
// above min, then are reversed to run upward, so max is always the top level.
bool ComputeLogAxis(float min, float max, int height, int rowHeight, ScaledAxis* out) {
  *out = ScaledAxis{};
  if (min <= 0 || max <= 0 || rowHeight <= 0) return false;
  const double big = std::max(std::fabs(static_cast<double>(max)), std::fabs(static_cast<double>(min)));
  out->integers = big >= 100;
  const int rows = height / rowHeight + 1;
  double ratio = std::pow(10.0, (std::log10(static_cast<double>(max)) - std::log10(static_cast<double>(min))) / rows);
  // The negated comparisons also reject NaN, and a factor that rounds to 1 or below.
  if (!(ratio > 1)) return false;
  ratio = std::trunc(ratio * 100) / 100 + 0.01;
  if (!(ratio > 1)) return false;
  out->ratio = ratio;
  std::vector<double> down;
  double level = max;
  for (int k = 0; k < 5001 && level > min; ++k) {
    down.push_back(level);
    level /= ratio;
  }
  for (auto it = down.rbegin(); it != down.rend(); ++it) {
    out->levels.push_back(*it);
    out->labels.push_back(out->integers ? zv::Format("%d", static_cast<int>(*it)) : zv::Format("%.2f", *it));
  }
  return true;
}

int64_t DateLabelBase() { return static_cast<int64_t>(zv::MakeLocalTime(1970, 1, 1, 9, 30, 0)); }

// perSlot is the days per label slot, plus one, truncated: 100 days over 10 slots gives 11, which
// is TIME_MONTH. Tick and 1-minute periods, and a multi-day period with negative multiDay, become
// intraday whatever the span.
TimeAxisClass ClassifyTimeAxis(int spanDays, double labelSlots, int period, int multiDay) {
  if (period == PERIOD_YEAR || spanDays > 10680 || labelSlots <= 0) return TIME_NONE;
  const int perSlot = static_cast<int>(spanDays / labelSlots + 1);
  if (perSlot <= 0) return TIME_NONE;
  TimeAxisClass c = perSlot <= 2 ? TIME_DAY : perSlot <= 7 ? TIME_WEEK : perSlot <= 30 ? TIME_MONTH
                                                                       : perSlot <= 90 ? TIME_QUARTER : TIME_YEAR;
  if (period == PERIOD_TICK || period == PERIOD_MIN1 || (period == PERIOD_MULTIDAY && multiDay < 0))
    c = TIME_INTRADAY;
  return c;
}

std::vector<TimeAxisMark> BuildTimeAxisMarks(const KlineRecord* bars, int first, int last, int visibleBars,
                                             int plotWidth, int labelWidth, int period, int multiDay,
                                             const std::function<int(const std::string&)>& width,
                                             TimeAxisClass* clsOut) {
  std::vector<TimeAxisMark> marks;
  if (clsOut) *clsOut = TIME_NONE;
  // No bars, an empty or reversed range, no visible bars, or a zero label width give no marks and
  // TIME_NONE.
  if (!bars || first < 0 || last < first || visibleBars <= 0 || labelWidth <= 0) return marks;
  const int64_t base = DateLabelBase();
  auto dateTime = [&](int i) { return base + bars[i].time; };
  const int spanDays = static_cast<int>((dateTime(last) - dateTime(first)) / 86400);
  const TimeAxisClass cls =
      ClassifyTimeAxis(spanDays, static_cast<double>(plotWidth) / labelWidth, period, multiDay);
  if (clsOut) *clsOut = cls;
  if (cls == TIME_NONE) return marks;
  const bool intraday = cls == TIME_INTRADAY;
  // Intraday labels show the bar's own clock; the others the date-label conversion.
  auto when = [&](int i) -> int64_t { return intraday ? bars[i].time : dateTime(i); };
  const double w = static_cast<double>(plotWidth) / visibleBars;

  // Indexed by class, in enum order from TIME_DAY to TIME_INTRADAY. TIME_NONE has already
  // returned, so the index stays within the six entries.
  static const char* firstFmt[] = {"%Y/%m/%d", "%Y/%m/%d", "%Y/%m", "%Y/%m", "%Y", "%m/%d-%H:%M"};
  TimeAxisMark m0;
  // The first label sits half a bar plus 2 pixels in. rightLimit blocks later labels until 2
  // pixels past its text.
  m0.x = static_cast<int>(w / 2) + 2;
  m0.text = Strftime(firstFmt[cls], when(first));
  int rightLimit = m0.x + width(m0.text) + 2;
  marks.push_back(m0);

  const std::tm firstTm = zv::LocalTm(static_cast<std::time_t>(when(first)));
  int prevBoundary = first;
  // Each bar's local time is needed twice (as b, then as the next a): convert it once.
  std::tm b = firstTm;
  for (int i = first + 1; i <= last; ++i) {
    const std::tm a = b;
    b = zv::LocalTm(static_cast<std::time_t>(when(i)));
    bool boundary = false;
    std::string text;
    const bool yearDiff = a.tm_year != b.tm_year;
    switch (cls) {
      case TIME_DAY:
      case TIME_WEEK: {
        if (cls == TIME_DAY) {
          boundary = yearDiff || a.tm_mon != b.tm_mon || a.tm_mday != b.tm_mday;
        } else {
          auto week = [&](int k) {
            // Weeks are counted from the first bar's weekday, with Sunday as 0. If the first bar
            // is a Wednesday (3), a bar 4 days later gives (4+3)/7 = 1 and one 3 days later gives
            // 0, so a boundary falls between them.
            return static_cast<int>(((when(k) - when(first)) / 86400 + firstTm.tm_wday) / 7);
          };
          boundary = week(i) != week(i - 1);
        }
        // A year change shows the full date, a month change shows month and day, and otherwise
        // only the day is shown.
        text = Strftime(yearDiff ? "%Y/%m/%d" : a.tm_mon != b.tm_mon ? "%m/%d" : "%d", when(i));
        break;
      }
      case TIME_MONTH:
        boundary = yearDiff || a.tm_mon != b.tm_mon;
        text = Strftime(yearDiff ? "%Y/%m" : "%m", when(i));
        break;
      case TIME_QUARTER:
        boundary = yearDiff || a.tm_mon / 3 != b.tm_mon / 3;
        text = Strftime(yearDiff ? "%Y/%m" : "%m", when(i));
        break;
      case TIME_YEAR:
        boundary = yearDiff;
        text = Strftime("%Y", when(i));
        break;
      case TIME_INTRADAY:
        // A new hour is a boundary, as is a half hour reached more than 20 bars after the previous
        // boundary.
        boundary = a.tm_hour != b.tm_hour || (b.tm_min == 30 && i - prevBoundary > 20);
        text = Strftime("%H:%M", when(i));
        break;
      default:
        break;
    }
    if (!boundary) continue;
    prevBoundary = i;
    TimeAxisMark m;
    m.x = static_cast<int>((i - first) * w + w / 2);
    m.text = text;
    // A boundary whose x does not clear rightLimit keeps its grid line but loses its label. Only
    // labelled marks move the limit.
    m.label = m.x > rightLimit;
    if (m.label) rightLimit = m.x + 2 + width(text);
    marks.push_back(m);
  }
  return marks;
}

// Periods below PERIOD_DAY show month, day and clock. Periods up to multi-day, and multi-day with
// positive multiDay, show the date with a weekday digit (%w). The rest keep %H:%M.
std::string FormatBarTimeText(int32_t time, int period, int multiDay) {
  const char* fmt = "%H:%M";
  if (period < PERIOD_DAY)
    fmt = "%m/%d/ %H:%M";
  else if (period < PERIOD_MULTIDAY || (period == PERIOD_MULTIDAY && multiDay > 0))
    fmt = "%Y/%m/%d,%w";
  return Strftime(fmt, static_cast<int64_t>(zv::MakeLocalTime(1970, 1, 1, 8, 0, 0)) + time);
}

int HistorySpanDays(int period) {
  // The table is indexed by the period value itself, so it has to cover every value from
  // PERIOD_MIN5 to PERIOD_YEAR.
  static const int span[] = {0, 3, 3, 5, 8, 100, 300, 800, 1000};
  return period >= PERIOD_MIN5 && period <= PERIOD_YEAR ? span[period] : 0;
}
