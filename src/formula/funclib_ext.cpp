// The extended functions 8400..8463 (the cost-distribution members are in funclib_cost.cpp).
#include "formula/funclib_ext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <numeric>
#include <vector>

#include "datastore/document/marketdoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/periodcontext.h"
#include "formula/funccodes.h"
#include "platform/services.h"

namespace zv {
namespace {

// Evaluates the extended formula functions other than the cost ones, each as a routine that reads
// argument lines and writes the result's values and first valid bar.
// CFormularEngine::ExtendedFunction rejects an empty bar set and argument lines with a bad valid
// range, sends indexes above 63 to CallUserFunction, and otherwise calls RunExtendedFunction. That
// function hands cost indexes to RunCostFunction and switches on the rest. Routines read through
// Call, whose shorthands clamp last bars and take integer parameters from an argument's first
// valid value. An EXT_NO_RESULT return becomes an empty plain line; any other return gets m_last
// set and m_first checked.
struct Point {
  int bar;
  float value;
};

// The record's arguments and result, with the shorthands the functions are written in.
struct Call {
  ExtendedFunctionArgs& a;
  int bc;
  float* r;
  // Holds the argument record by reference, so SetFirst and writes through r change the caller's
  // result line directly.
  explicit Call(ExtendedFunctionArgs& args) : a(args), bc(args.barCount), r(args.result.m_values) {}
  const float* V(int k) const { return a.args[k].m_values; }
  int First(int k) const { return a.args[k].m_first; }
  // Clamps an argument's m_last so loops bounded by it never pass bc - 1.
  int Last(int k) const { return std::min(a.args[k].m_last, bc - 1); }
  float At1(int k) const { return V(k)[First(k)]; }
  // An integer parameter: argument k's first valid value, truncated through TruncToInt.
  int N(int k) const { return TruncToInt(At1(k)); }
  // The largest first valid bar of the arguments.
  int G() const {
    // Starts at 0 and skips lines without a value buffer, so the result is never negative.
    int g = 0;
    for (const CFormularLine& l : a.args)
      if (l.m_values) g = std::max(g, l.m_first);
    return g;
  }
  void SetFirst(int k) { a.result.m_first = k; }
  // Every bar from `from` on takes x's value.
  void CopyFrom(int from, const float* x) {
    for (int i = std::max(from, 0); i < bc; ++i) r[i] = x[i];
  }
};

// Bar of a date argument (year * 100 + month) and a time argument (day * 10000 + hour * 100
// + minute); -1 for values outside those forms.
int BarIndexOfDateTime(const Call& c, float dateArg, float timeArg) {
  const double d = std::floor(double(dateArg) + 0.5);
  if (!(d > 198000.0 && d < 203702.0)) return -1;
  const int date = int(d);
  const int t = TruncToInt(timeArg);
  // Example: timeArg 151030 splits into day 15, hour 10, minute 30. A negative time, a day above
  // 31, an hour above 24 or a minute of 60 or more gives -1.
  const int day = t / 10000, hour = t / 100 % 100, minute = t % 100;
  if (t < 0 || day > 31 || hour > 24 || minute >= 60) return -1;
  // Without bars, a valid date maps to bar 0, as does a negative position from FindKlinePos.
  if (!c.a.klines || c.bc < 1) return 0;
  const int64_t when = MakeLocalTime(date / 100, date % 100, day, hour, minute, 0);
  const int32_t t32 = int32_t(when);
  const int p = c.a.period;
  // Periods 5 to 8 and 15 set the byDay flag passed to FindKlinePos.
  const bool byDay = (p >= 5 && p <= 8) || p == 15;
  bool isNew = false;
  const int pos = FindKlinePos(&t32, c.a.klines, c.bc, &isNew, byDay);
  return pos < 0 ? 0 : pos;
}

// Draws the straight line through (v, p1) and (w, p2), where w is v shifted by the fourth
// argument, across every bar from k; w equal to v gives a flat line at p2. Example: v = 10, w =
// 15, p1 = 100, p2 = 110 gives 100 at bar 10 and 120 at bar 20. F_WIREBAR also starts the line no
// earlier than v.
int Line(Call& c, int code) {
  const int v = BarIndexOfDateTime(c, c.At1(0), c.At1(1));
  const float p1 = c.At1(2), p2 = c.At1(4);
  const int w = TruncToInt(float(v) + c.At1(3));
  int k = std::max(c.First(2), c.First(4));
  if (code == fcode::F_WIREBAR) k = std::max(k, v);
  c.SetFirst(k);
  for (int i = std::max(k, 0); i < c.bc; ++i)
    c.r[i] = w == v ? p2 : p2 + (p2 - p1) * float(i - w) / float(w - v);
  return FORMULAR_OK;
}

// Clears every bar, then for each nonzero x from bar k on marks that bar and the n bars before it
// with 1. Example: n = 2 and x[7] nonzero set bars 5 to 7. Since k is x's first valid bar plus n,
// a marked span never reaches before x's first valid bar.
int Backset(Call& c) {
  const int n = c.N(1);
  if (n < 0) return EXT_NO_RESULT;
  const int k = c.First(0) + n;
  c.SetFirst(k);
  std::fill(c.r, c.r + c.bc, 0.0f);
  const float* x = c.V(0);
  for (int i = k; i <= c.Last(0); ++i)
    if (x[i] != 0.0f)
      for (int j = std::max(i - n, 0); j <= i; ++j) c.r[j] = 1.0f;
  return FORMULAR_OK;
}

int BarsCount(Call& c) {
  const int f = c.First(0);
  c.SetFirst(f);
  // Counts from 0 at the first valid bar.
  for (int i = f; i < c.bc; ++i) c.r[i] = float(i - f);
  return FORMULAR_OK;
}

// Writes, for each bar up to x's last, its distance to a reference bar. The value is taken before
// a nonzero x moves the reference, so a bar where x holds shows the distance to the previous
// reference. With last set, every nonzero bar becomes the reference; otherwise the reference moves
// only while it still equals f. The result starts at the first nonzero bar, or at f if there is
// none.
int BarsLast(Call& c, bool last) {
  const int f = c.First(0);
  const float* x = c.V(0);
  int ref = f, start = f;
  for (int i = f; i <= c.Last(0); ++i) {
    c.r[i] = float(i - ref);
    if (x[i] == 0.0f) continue;
    if (last) {
      if (ref == f) start = i;
      ref = i;
    } else if (ref == f) {
      start = i;
      ref = i;
    }
  }
  c.SetFirst(start);
  return FORMULAR_OK;
}

// Smooths x with a per-bar weight from the second argument, capped at 1 but not floored. The bar
// before k is seeded with x[k] so the first step has a previous value. Example: weight 0.2, x = 10
// and a previous value of 5 give 6.
int Dma(Call& c) {
  const int k = std::max(c.First(0), c.First(1)) + 1;
  c.SetFirst(k);
  if (k >= c.bc) return FORMULAR_OK;  // the dispatcher reports the range
  const float* x = c.V(0);
  const float* w = c.V(1);
  c.r[k - 1] = x[k];
  for (int i = k; i < c.bc; ++i) {
    float a = w[i];
    if (a > 1.0f) a = 1.0f;
    c.r[i] = a * x[i] + (1.0f - a) * c.r[i - 1];
  }
  return FORMULAR_OK;
}

// Gives the bars since the highest (high) or lowest value. With n = 0 the extreme runs over all
// bars from f, and ties keep the earlier bar. With n > 0, each bar scans the n-bar window ending
// at it, starting from best = i. A tie with the current bar therefore gives 0; otherwise the
// earliest strictly better value wins. Example: window 5, 7, 7, 6 gives 2.
int ExtremeBars(Call& c, bool high) {
  const int n = c.N(1);
  if (n < 0) return EXT_NO_RESULT;
  const float* x = c.V(0);
  auto better = [high](float a, float b) { return high ? a > b : a < b; };
  const int f = c.First(0);
  if (n == 0) {
    c.SetFirst(f);
    int best = f;
    for (int i = f; i < c.bc; ++i) {
      if (better(x[i], x[best])) best = i;
      c.r[i] = float(i - best);
    }
    return FORMULAR_OK;
  }
  const int k = f + n - 1;
  c.SetFirst(k);
  for (int i = std::max(k, 0); i < c.bc; ++i) {
    int best = i;
    for (int j = i - n + 1; j <= i; ++j)
      if (better(x[j], x[best])) best = j;
    c.r[i] = float(i - best);
  }
  return FORMULAR_OK;
}

// Turning points of x from its first valid bar, turning on a move of p (a fraction).
std::vector<Point> ZigzagPoints(const Call& c, const float* x, int f, float p) {
  // The list starts at the first valid bar and ends at the last bar. hi and lo track the extremes
  // since the last turn. State 0 allows either turn, state 1 (after a high is recorded) allows
  // only a low, and state 2 allows only a high. A zero value at f skips the scan, leaving just the
  // two end points.
  std::vector<Point> pts{{f, x[f]}};
  Point hi{f, x[f]}, lo{f, x[f]};
  int state = 0;
  for (int j = f + 1; j < c.bc && x[f] != 0.0f; ++j) {
    const float v = x[j];
    // The move is measured against the current value v: with p = 0.05, hi = 110 and v = 100, (110
    // - 100) / 100 = 0.1 exceeds p and records the high. After a turn, both trackers restart at
    // bar j.
    if ((hi.value - v) / v > p && v < hi.value && (state == 0 || state == 2)) {
      pts.push_back(hi);
      hi = lo = {j, v};
      state = 1;
    }
    if ((v - lo.value) / v > p && v > lo.value && (state == 0 || state == 1)) {
      pts.push_back(lo);
      hi = lo = {j, v};
      state = 2;
    }
    if (v > hi.value) hi = {j, v};
    if (v < lo.value) lo = {j, v};
  }
  if (pts.back().bar < c.bc - 1) pts.push_back({c.bc - 1, x[c.bc - 1]});
  return pts;
}

// "zig" and its peak functions work on a bar price chosen by the first argument.
bool ZigSource(const Call& c, std::vector<float>& src) {
  if (!c.a.klines) return false;
  // Mode 0 picks open, 1 high, 2 low, and anything above 2 close; a negative mode counts as 0.
  // Bars before the first valid bar stay 0.
  const int mode = std::max(c.N(0), 0);
  src.assign(size_t(c.bc), 0.0f);
  for (int i = c.First(0); i < c.bc; ++i) {
    const KlineRecord& k = c.a.klines[i];
    src[size_t(i)] = mode == 0 ? k.open : mode == 1 ? k.high : mode == 2 ? k.low : k.close;
  }
  return true;
}

const float* ZigInput(const Call& c, bool klinePrice, std::vector<float>& src) {
  if (!klinePrice) return c.V(0);
  return ZigSource(c, src) ? src.data() : nullptr;
}

// Joins consecutive turning points with straight lines; the second argument is a percentage.
// Example: points (10, 100) and (20, 120) give 110 at bar 15.
int Zig(Call& c, bool klinePrice) {
  std::vector<float> src;
  const float* x = ZigInput(c, klinePrice, src);
  if (!x) return EXT_NO_RESULT;
  const int f = c.First(0);
  const std::vector<Point> pts = ZigzagPoints(c, x, f, c.At1(1) / 100.0f);
  for (size_t j = 0; j + 1 < pts.size(); ++j) {
    const Point a = pts[j], b = pts[j + 1];
    for (int i = a.bar; i <= b.bar; ++i)
      c.r[i] = b.bar == a.bar ? b.value : a.value + (b.value - a.value) * float(i - a.bar) / float(b.bar - a.bar);
  }
  c.SetFirst(f);
  return FORMULAR_OK;
}

// Marks are turning points followed by a lower point (peaks) or a higher one (troughs). The final
// point is appended as a closing mark when it is later than the last mark. Between mark j and mark
// j + 1, each bar takes the value of, or the bars since, the mark m - 1 places before j, so m = 1
// reports the latest mark and m = 2 the one before it. The result starts after the m-th mark.
int PeakTrough(Call& c, bool klinePrice, bool peak, bool bars) {
  std::vector<float> src;
  const float* x = ZigInput(c, klinePrice, src);
  if (!x) return EXT_NO_RESULT;
  const int f = c.First(0);
  const std::vector<Point> pts = ZigzagPoints(c, x, f, c.At1(1) / 100.0f);
  std::vector<Point> marks;
  for (size_t j = 0; j + 1 < pts.size(); ++j) {
    const bool lower = pts[j + 1].value < pts[j].value, higher = pts[j + 1].value > pts[j].value;
    if (peak ? lower : higher) marks.push_back(pts[j]);
  }
  if (marks.empty() || pts.back().bar > marks.back().bar) marks.push_back(pts.back());
  const int m = c.N(2);
  c.SetFirst(f);
  if (m < 1 || int(marks.size()) < m) return EXT_NO_RESULT;
  for (size_t j = size_t(m - 1); j + 1 < marks.size(); ++j) {
    const Point used = marks[j - size_t(m - 1)];
    for (int i = marks[j].bar + 1; i <= marks[j + 1].bar; ++i)
      c.r[i] = bars ? float(i - used.bar) : used.value;
  }
  c.SetFirst(marks[size_t(m - 1)].bar + 1);
  return FORMULAR_OK;
}

// Fits a least-squares line over the n bars ending at each bar, with the bar index as abscissa.
// F_SLOPE returns the slope and F_FORCAST the fitted value at the current bar. Example: values 1,
// 2, 3 at bars 0, 1, 2 give slope 1, intercept 1 and forecast 3.
int Regression(Call& c, bool slope) {
  const int n = c.N(1);
  if (n < 2) return EXT_NO_RESULT;
  const int k = c.First(0) + n - 1;
  c.SetFirst(k);
  const float* x = c.V(0);
  for (int i = std::max(k, 0); i < c.bc; ++i) {
    float st = 0.0f, sx = 0.0f;
    for (int t = i - n + 1; t <= i; ++t) {
      st += float(t);
      sx += x[t];
    }
    const float tm = st / float(n), xm = sx / float(n);
    float sxy = 0.0f, stt = 0.0f;
    for (int t = i - n + 1; t <= i; ++t) {
      const float d = float(t) - tm;
      sxy += d * x[t];
      stt += d * d;
    }
    // Because the offsets d sum to zero about tm, sxy / stt is the slope without subtracting xm
    // from x.
    const float b = stt == 0.0f ? 1.0f : sxy / stt;
    const float a = xm - b * tm;
    c.r[i] = slope ? b : b * float(i) + a;
  }
  return FORMULAR_OK;
}

// Gives 1 when each of the n steps ending at bar i is non-decreasing (up) or non-increasing; equal
// neighbours pass, and n = 0 gives 1 on every bar. The tests are negated comparisons, so a NaN
// step does not fail them.
int Monotone(Call& c, bool up) {
  const int n = c.N(1);
  const int k = std::max(c.First(1), c.First(0)) + n;
  c.SetFirst(k);
  const float* x = c.V(0);
  for (int i = std::max(k, 0); i < c.bc; ++i) {
    bool ok = true;
    for (int j = 0; j < n && ok; ++j)
      ok = up ? !(x[i - j] < x[i - j - 1]) : !(x[i - j] > x[i - j - 1]);
    c.r[i] = ok ? 1.0f : 0.0f;
  }
  return FORMULAR_OK;
}

// A below (above) B on each of the n bars before i, and the test `now` at i.
template <class Before, class Now>
void CrossAfter(Call& c, const float* a, const float* b, int n, int k, Before before, Now now) {
  for (int i = std::max(k, 0); i < c.bc; ++i) {
    bool ok = now(a[i], b[i]);
    // Stops at the first earlier bar that fails. Callers pass k at least n past every line's first
    // valid bar, so i - j stays in range.
    for (int j = 1; j <= n && ok; ++j) ok = before(a[i - j], b[i - j]);
    c.r[i] = ok ? 1.0f : 0.0f;
  }
}

// For the up-cross, the second line is strictly below the third on each of the n bars before, then
// at or above it at bar i; the down form mirrors this. k = G() + n keeps every bar looked at
// inside all arguments' valid ranges.
int SlowCross(Call& c, bool up) {
  const int n = c.N(0);
  const int k = c.G() + n;
  c.SetFirst(k);
  if (up)
    CrossAfter(c, c.V(1), c.V(2), n, k, [](float a, float b) { return a < b; },
               [](float a, float b) { return a >= b; });
  else
    CrossAfter(c, c.V(1), c.V(2), n, k, [](float a, float b) { return a > b; },
               [](float a, float b) { return a <= b; });
  return FORMULAR_OK;
}

// Unlike SlowCross, the lines are the first two arguments, n is the third and must be at least 1,
// and the current bar needs a strict cross.
int LongCross(Call& c) {
  const int n = c.N(2);
  if (n < 1) return EXT_NO_RESULT;
  const int k = c.G() + n;
  c.SetFirst(k);
  CrossAfter(c, c.V(0), c.V(1), n, k, [](float a, float b) { return a < b; },
             [](float a, float b) { return a > b; });
  return FORMULAR_OK;
}

// Finds the first bar whose local date (and, on non-day periods, time of day) reaches the
// requested moment, then repeats the third argument's value there on every bar from k. A date of
// 19700100 or more is read as year-month-day, with t as hour-minute. Otherwise the date is rebuilt
// from d and the day part of t, and the time is t's last four digits. When no bar reaches it, the
// last bar is used.
int ValueDay(Call& c, IPeriodContext& periods) {
  const int k = c.G();
  c.SetFirst(k);
  if (!c.a.klines || k >= c.bc) return FORMULAR_OK;
  const double d = c.At1(0), t = c.At1(1);
  const bool fullDate = d >= 19700100.0;
  const double dateMin = fullDate ? d : d * 100.0 + t / 10000.0;
  const double timeMin = fullDate ? t : double(TruncToInt(float(t)) % 10000);
  const bool checkTime = !IsDayPeriod(periods, c.a.period);
  int found = c.bc - 1;
  for (int i = k; i < c.bc; ++i) {
    const std::tm tm = LocalTm(c.a.klines[i].time);
    const double date = (tm.tm_year + 1900) * 10000.0 + (tm.tm_mon + 1) * 100.0 + tm.tm_mday;
    const double hhmm = tm.tm_hour * 100.0 + tm.tm_min;
    if (date >= dateMin && (!checkTime || hhmm >= timeMin)) {
      found = i;
      break;
    }
  }
  std::fill(c.r + k, c.r + c.bc, c.V(2)[found]);
  return FORMULAR_OK;
}

int SelfAdd(Call& c) {
  const int k = c.G();
  c.SetFirst(k);
  const float *x = c.V(0), *a = c.V(1), *cond = c.V(2);
  // Starts the running value at 100. On bars where cond is positive it becomes prev * a + x;
  // elsewhere it holds. Example: prev 100, a 1.01, x 0 gives 101. A cond of exactly 2 on the first
  // bar pins that bar to 100.
  float prev = 100.0f;
  for (int i = k; i < c.bc; ++i) {
    if (i == k && cond[k] == 2.0f)
      c.r[i] = 100.0f;
    else
      c.r[i] = cond[i] > 0.0f ? prev * a[i] + x[i] : prev;
    prev = c.r[i];
  }
  return FORMULAR_OK;
}

// Inputs are widened to double and results narrowed back. asin and acos clamp their input into
// [-1, 1], so out-of-range values give the end angles. A finite tan input with a non-finite result
// zeroes the whole line from f and stops.
int Trig(Call& c, int code) {
  const int f = c.First(0);
  c.SetFirst(f);
  const float* x = c.V(0);
  for (int i = f; i < c.bc; ++i) {
    const double v = x[i];
    double y;
    switch (code) {
      case fcode::F_SIN: y = std::sin(v); break;
      case fcode::F_COS: y = std::cos(v); break;
      case fcode::F_TAN: y = std::tan(v); break;
      case fcode::F_ASIN: y = std::asin(std::clamp(v, -1.0, 1.0)); break;
      case fcode::F_ACOS: y = std::acos(std::clamp(v, -1.0, 1.0)); break;
      default: y = std::atan(v); break;
    }
    if (code == fcode::F_TAN && !std::isfinite(y) && std::isfinite(v)) {
      std::fill(c.r + f, c.r + c.bc, 0.0f);
      return FORMULAR_OK;
    }
    c.r[i] = float(y);
  }
  return FORMULAR_OK;
}

int Backset2(Call& c) {
  const float* n = c.V(1);
  // v starts from the first count and is replaced by any later count that exceeds its own bar
  // index; the last such count wins.
  int v = std::max(c.N(1), 0);
  for (int j = c.First(1) + 1; j <= c.Last(1); ++j) {
    const int t = TruncToInt(n[j]);
    if (t > j) v = t;
  }
  const int k = std::max(c.First(0), c.First(1)) + v + 1;
  c.SetFirst(k);
  const float* x = c.V(0);
  // Each bar i from k copies x[i] onto itself and the m bars before it, and later bars overwrite
  // earlier spans. Example: n[20] = 3 writes x[20] to bars 17 to 20; bar 21 with n = 3 then
  // rewrites bars 18 to 21.
  for (int i = std::max(k, 0); i < c.bc; ++i) {
    const int m = std::max(TruncToInt(n[i]), 0);
    for (int j = std::max(i - m, 0); j <= i; ++j) c.r[j] = x[i];
  }
  return FORMULAR_OK;
}

// Walks a two-price state seeded from the previous bar's close p and open q. In the rising state
// (q <= p), a close at or above p moves both up with kind 1, a close between q and p lifts only q,
// and a close below q flips the state with kind 3. The falling state mirrors this with kind 2. The
// mode, read at the bar after the first valid one, picks o[0] to o[3]. A mode outside 1 to 4, too
// few bars or no bar records leave m_first at -1.
int TowerValue(Call& c) {
  int k = std::max(c.First(0) + 1, 0);
  const int mode = k < c.bc ? TruncToInt(c.V(0)[k]) : 0;
  if (k >= c.bc || mode < 1 || mode > 4 || !c.a.klines) {
    c.SetFirst(-1);
    return FORMULAR_OK;
  }
  c.SetFirst(k);
  float p = c.a.klines[k - 1].close, q = c.a.klines[k - 1].open;
  for (int i = k; i < c.bc; ++i) {
    const float cl = c.a.klines[i].close;
    float o[4];
    if (q <= p) {
      if (cl >= p) {
        o[0] = cl, o[1] = p, o[2] = cl, o[3] = 1;
        q = p, p = cl;
      } else if (cl >= q) {
        o[0] = cl, o[1] = p, o[2] = cl, o[3] = 1;
        q = cl;
      } else {
        o[0] = p, o[1] = cl, o[2] = q, o[3] = 3;
        q = p, p = cl;
      }
    } else {
      if (cl <= p) {
        o[0] = p, o[1] = cl, o[2] = cl, o[3] = 2;
        q = p, p = cl;
      } else if (cl <= q) {
        o[0] = cl, o[1] = p, o[2] = p, o[3] = 2;
        q = cl;
      } else {
        o[0] = cl, o[1] = p, o[2] = q, o[3] = 3;
        q = p, p = cl;
      }
    }
    c.r[i] = o[mode - 1];
  }
  return FORMULAR_OK;
}

int Rounding(Call& c, int code) {
  const int f = c.First(0);
  c.SetFirst(f);
  const float* x = c.V(0);
  for (int i = f; i < c.bc; ++i)
    c.r[i] = code == fcode::F_INTPART ? std::trunc(x[i]) : code == fcode::F_CEILING ? std::ceil(x[i]) : std::floor(x[i]);
  return FORMULAR_OK;
}

// Repeats one value of x on every bar from f: the bar n from the start, or n before the last, but
// never before f. Example: 100 bars and n = 3 from the last give bar 96.
int RefEnd(Call& c, bool fromLast) {
  if (c.First(1) >= c.bc) return EXT_NO_RESULT;
  const int n = std::clamp(c.N(1), 0, c.bc - 1);
  const int f = c.First(0);
  const int bar = std::max(fromLast ? c.bc - n - 1 : n, f);
  c.SetFirst(f);
  std::fill(c.r + f, c.r + c.bc, c.V(0)[bar]);
  return FORMULAR_OK;
}

int ValueAverage(Call& c) {
  const int k = c.G();
  if (k >= c.bc) return EXT_NO_RESULT;
  const float *x = c.V(0), *v = c.V(1);
  float sum = 0.0f;
  for (int i = k; i < c.bc; ++i) sum += v[i];
  const float total = sum * c.V(2)[k];
  // Stable: equal values keep their bar order, as an exchange sort of adjacent pairs does.
  std::vector<int> order(size_t(c.bc - k));
  std::iota(order.begin(), order.end(), k);
  std::stable_sort(order.begin(), order.end(), [x](int a, int b) { return x[a] < x[b]; });
  float run = 0.0f;
  for (int i : order) {
    run += v[i];
    if (run >= total) {
      c.SetFirst(k);
      std::fill(c.r + k, c.r + c.bc, x[i]);
      return FORMULAR_OK;
    }
  }
  return EXT_NO_RESULT;
}

std::string IntText(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d", TruncToInt(v));
  return buf;
}

// Point items where cond holds, values of y from k on.
void MarkPoints(Call& c, int k, const float* cond, const float* y) {
  for (int i = std::max(k, 0); i < c.bc; ++i)
    if (cond[i] > 0.0f) c.a.result.m_items.push_back({i, y[i]});
}

// Kind 5 draws text named by the third argument's line name; kind 4 draws an icon named by the
// third argument's number as integer text. The values follow y, and each bar where cond is
// positive adds a point item.
int DrawIcon(Call& c, bool text) {
  const int k = c.G();
  CFormularLine& res = c.a.result;
  c.SetFirst(k);
  if (k >= c.bc) return FORMULAR_OK;
  res.m_kind = text ? 5 : 4;
  res.m_name = text ? c.a.args[2].m_name : IntText(c.V(2)[k]);
  c.CopyFrom(k, c.V(1));
  MarkPoints(c, k, c.V(0), c.V(1));
  return FORMULAR_OK;
}

// Items come in pairs: a positive first condition opens a segment at p1, and the next positive
// second condition closes it at p2. Further opens are ignored while a close is awaited, and an
// unclosed open stays a single item. Each bar's value is the larger of the two prices, and the
// fifth argument becomes the name as integer text.
int DrawLine(Call& c) {
  const int k = c.G();
  CFormularLine& res = c.a.result;
  c.SetFirst(k);
  if (k >= c.bc) return FORMULAR_OK;
  res.m_kind = 1;
  res.m_name = IntText(c.V(4)[k]);
  const float *c1 = c.V(0), *p1 = c.V(1), *c2 = c.V(2), *p2 = c.V(3);
  bool waitingForEnd = false;
  for (int i = k; i < c.bc; ++i) {
    c.r[i] = std::max(p1[i], p2[i]);
    if (!waitingForEnd && c1[i] > 0.0f) {
      res.m_items.push_back({i, p1[i]});
      waitingForEnd = true;
    } else if (waitingForEnd && c2[i] > 0.0f) {
      res.m_items.push_back({i, p2[i]});
      waitingForEnd = false;
    }
  }
  return FORMULAR_OK;
}

int PolyLine(Call& c) {
  const int k = std::max(c.First(0), c.First(1));
  c.SetFirst(k);
  // Kind 2 joins the y values at the bars where cond is positive.
  c.a.result.m_kind = 2;
  c.CopyFrom(k, c.V(1));
  MarkPoints(c, k, c.V(0), c.V(1));
  return FORMULAR_OK;
}

int StickLine(Call& c) {
  const int k = c.G();
  CFormularLine& res = c.a.result;
  c.SetFirst(k);
  if (k >= c.bc) return FORMULAR_OK;
  res.m_kind = 3;
  char buf[64];
  // The name holds the width to two decimals and the last decimal digit of the fifth argument; for
  // example, width 0.8 with 12 gives "0.80 2".
  std::snprintf(buf, sizeof buf, "%.2f %d", double(c.V(3)[k]), TruncToInt(c.V(4)[k]) % 10);
  res.m_name = buf;
  c.CopyFrom(k, c.V(2));
  // The painter reads each bar's width back as the float's bits.
  res.m_extra.assign(size_t(c.bc), 0);
  for (int i = k; i < c.bc; ++i) std::memcpy(&res.m_extra[size_t(i)], &c.V(3)[i], sizeof(float));
  MarkPoints(c, k, c.V(0), c.V(1));
  return FORMULAR_OK;
}

// Each bar shows y at the most recent earlier bar where cond held; a cond bar shows the previous
// value before replacing the held one. n only delays the start: the result begins after the n-th
// cond bar, and fewer than n cond bars give no result. Example: n = 2 with cond at bars 3, 7 and 9
// makes bars 8 and 9 show y[7], and bars from 10 show y[9].
int PolyLineValue(Call& c) {
  const int n = c.N(2);
  if (n < 1) return EXT_NO_RESULT;
  const int g = c.G();
  const float *cond = c.V(0), *y = c.V(1);
  float held = 0.0f;
  int count = 0, k = -1;
  for (int i = g; i < c.bc; ++i) {
    c.r[i] = y[i];
    if (cond[i] > 0.0f) {
      if (++count < n) continue;
      if (count == n) k = i + 1;
      c.r[i] = held;
      held = y[i];
    } else {
      c.r[i] = held;
    }
  }
  if (count < n) return EXT_NO_RESULT;
  c.SetFirst(k);
  return FORMULAR_OK;
}

// Counts the bars since the n-th most recent bar where cond held; a cond bar shows the count from
// before its reset. Example: n = 2 with cond at bars 3 and 7 makes bar 8 show 5, the bars since
// bar 3. The result begins after the n-th cond bar.
int PolyLineTime(Call& c) {
  const int n = c.N(2);
  if (n < 1) return EXT_NO_RESULT;
  const int g = c.G();
  const float *cond = c.V(0), *y = c.V(1);
  std::vector<int> points;
  int held = 0, k = -1;
  for (int i = g; i < c.bc; ++i) {
    c.r[i] = y[i];
    ++held;
    if (!(cond[i] > 0.0f)) {
      c.r[i] = float(held);
      continue;
    }
    points.push_back(i);
    if (int(points.size()) < n) continue;
    if (int(points.size()) == n) k = i + 1;
    c.r[i] = float(held);
    held = i - points[points.size() - size_t(n)];
  }
  if (int(points.size()) < n) return EXT_NO_RESULT;
  c.SetFirst(k);
  return FORMULAR_OK;
}

// BETWEEN accepts either bound order and includes the ends. RANGE needs b < a < d strictly, so
// reversed bounds never match.
int Between(Call& c, bool range) {
  const int k = c.G();
  c.SetFirst(k);
  const float *a = c.V(0), *b = c.V(1), *d = c.V(2);
  for (int i = k; i < c.bc; ++i) {
    const bool in = range ? (a[i] > b[i] && a[i] < d[i])
                          : ((b[i] <= a[i] && a[i] <= d[i]) || (d[i] <= a[i] && a[i] <= b[i]));
    c.r[i] = in ? 1.0f : 0.0f;
  }
  return FORMULAR_OK;
}

// A value above 0.01 counts as a signal: it writes 1 and zeroes the next n bars, which are skipped
// rather than tested. Example: n = 3 with a signal at bar 10 zeroes bars 11 to 13, and testing
// resumes at bar 14.
int Filter(Call& c) {
  const int n = c.N(1);
  if (n < 0) return EXT_NO_RESULT;
  const int k = c.G();
  c.SetFirst(k);
  const float* x = c.V(0);
  for (int i = k; i < c.bc; ++i) {
    if (x[i] > 0.01f) {
      c.r[i] = 1.0f;
      for (int j = 1; j <= n && i + 1 < c.bc; ++j) c.r[++i] = 0.0f;
    } else {
      c.r[i] = 0.0f;
    }
  }
  return FORMULAR_OK;
}

}  // namespace

int RunExtendedFunction(ExtendedFunctionArgs& a, int index, const PriceBucketGrid& grid, int priceGridStartBar,
                        IPeriodContext& periods) {
  if (IsCostFunction(index)) return RunCostFunction(a, index, grid, priceGridStartBar);
  Call c(a);
  const int code = fcode::EXT_FIRST + index;
  switch (code) {
    case fcode::F_BEELINE:
    case fcode::F_RADIAL:
    case fcode::F_WIREBAR: return Line(c, code);
    case fcode::F_BACKSET: return Backset(c);
    case fcode::F_BARSCOUNT: return BarsCount(c);
    case fcode::F_BARSLAST: return BarsLast(c, true);
    case fcode::F_BARSSINCE: return BarsLast(c, false);
    case fcode::F_DMA: return Dma(c);
    case fcode::F_HHVBARS: return ExtremeBars(c, true);
    case fcode::F_LLVBARS: return ExtremeBars(c, false);
    case fcode::F_ZIG2: return Zig(c, false);
    case fcode::F_ZIG: return Zig(c, true);
    case fcode::F_PEAK2: return PeakTrough(c, false, true, false);
    case fcode::F_PEAKBARS2: return PeakTrough(c, false, true, true);
    case fcode::F_TROUGH2: return PeakTrough(c, false, false, false);
    case fcode::F_TROUGHBARS2: return PeakTrough(c, false, false, true);
    case fcode::F_PEAK: return PeakTrough(c, true, true, false);
    case fcode::F_PEAKBARS: return PeakTrough(c, true, true, true);
    case fcode::F_TROUGH: return PeakTrough(c, true, false, false);
    case fcode::F_TROUGHBARS: return PeakTrough(c, true, false, true);
    case fcode::F_FORCAST: return Regression(c, false);
    case fcode::F_SLOPE: return Regression(c, true);
    case fcode::F_UPWARD: return Monotone(c, true);
    case fcode::F_DOWNWARD: return Monotone(c, false);
    case fcode::F_SLOWUPCROSS: return SlowCross(c, true);
    case fcode::F_SLOWDOWNCROSS: return SlowCross(c, false);
    case fcode::F_LONGCROSS: return LongCross(c);
    case fcode::F_VALUEDAY: return ValueDay(c, periods);
    case fcode::F_SELFADD: return SelfAdd(c);
    case fcode::F_SIN:
    case fcode::F_COS:
    case fcode::F_TAN:
    case fcode::F_ASIN:
    case fcode::F_ACOS:
    case fcode::F_ATAN: return Trig(c, code);
    case fcode::F_BACKSET2: return Backset2(c);
    case fcode::F_TOWERVALUE: return TowerValue(c);
    case fcode::F_INTPART:
    case fcode::F_CEILING:
    case fcode::F_FLOOR: return Rounding(c, code);
    case fcode::F_REFLAST: return RefEnd(c, true);
    case fcode::F_REFBEGIN: return RefEnd(c, false);
    case fcode::F_VALUEAVERAGE: return ValueAverage(c);
    case fcode::F_DRAWICON: return DrawIcon(c, false);
    case fcode::F_DRAWTEXT: return DrawIcon(c, true);
    case fcode::F_DRAWLINE: return DrawLine(c);
    case fcode::F_POLYLINE: return PolyLine(c);
    case fcode::F_STICKLINE: return StickLine(c);
    case fcode::F_POLYLINEVALUE: return PolyLineValue(c);
    case fcode::F_POLYLINETIME: return PolyLineTime(c);
    case fcode::F_BETWEEN: return Between(c, false);
    case fcode::F_RANGE: return Between(c, true);
    case fcode::F_FILTER: return Filter(c);
    case fcode::F_EXTDATA:
      // No outside data source is attached: the series is valid but holds nothing.
      if (c.N(0) < 0) return EXT_NO_RESULT;
      c.SetFirst(c.First(0));
      return FORMULAR_OK;
    // F_SETLINEWIDTH and unknown codes leave the result untouched, and the caller still checks its
    // m_first.
    case fcode::F_SETLINEWIDTH:
    default: return FORMULAR_OK;
  }
}

}  // namespace zv

int CFormularEngine::ExtendedFunction(ExtendedFunctionArgs& args, int index) {
  if (args.barCount < 1) return FORMULAR_ERR_EXTRANGE;
  // Any argument with a value buffer must satisfy 0 <= m_first <= m_last; routines read each
  // argument from its first valid bar.
  for (auto& a : args.args)
    if (a.m_values && (a.m_first < 0 || a.m_last < a.m_first)) return FORMULAR_ERR_EXTRANGE;
  // A user function's result still gets the m_last setting and m_first check below.
  if (index > 63) {
    CallUserFunction(args, index);
  } else if (zv::RunExtendedFunction(args, index, m_priceGrid, m_priceGridStartBar,
                                     PeriodsOf(m_doc)) == zv::EXT_NO_RESULT) {
    // An empty line, never the untouched buffer: the chart draws nothing and the run goes on.
    args.result.m_kind = LINE_KIND_PLAIN;
    args.result.m_items.clear();
    // An m_first one past the final bar means no bar is valid.
    args.result.m_first = args.barCount;
    args.result.m_last = args.barCount - 1;
    return FORMULAR_ERR_EMPTY;
  }
  args.result.m_last = args.barCount - 1;
  if (args.result.m_first < 0 || args.result.m_first > args.barCount - 1)
    return FORMULAR_ERR_EXTRANGE;
  return FORMULAR_OK;
}
