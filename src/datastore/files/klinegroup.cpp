// Grouping of bars into longer periods, in place over the caller's array.
#include <cstdint>
#include <cstring>

#include "datastore/files/klinetransfer.h"
#include "datastore/files/localcal.h"

namespace {

enum : int {
  kMin5 = 1, kMin15 = 2, kMin30 = 3, kMin60 = 4, kDay = 5, kWeek = 6, kMonth = 7, kYear = 8,
  kMultiDay = 15, kTick = 25, kMin1 = 35,
};

// Output bar o takes source bar `src` as a new bar (its time already set by the caller) or
// absorbs it into bar o - 1.
inline void MergeBar(KlineRecord* out, int& o, const KlineRecord& src, bool newBar, bool mainIndex,
                     int32_t newTime) {
  if (newBar) {
    KlineRecord b = src;
    b.time = newTime;
    out[o++] = b;
    return;
  }
  AbsorbBar(out[o - 1], src, mainIndex);
}

// Group times near the 32-bit limits saturate instead of wrapping.
inline int32_t SatTime(int64_t t) {
  return static_cast<int32_t>(t < INT32_MIN ? INT32_MIN : t > INT32_MAX ? INT32_MAX : t);
}

constexpr int kAm930 = 9 * 3600 + 30 * 60;
constexpr int kAm1130 = 11 * 3600 + 30 * 60;
constexpr int kPm1300 = 13 * 3600;
constexpr int kPm1500 = 15 * 3600;

// Clamps a time into the trading sessions (before 09:30 -> 09:30:00, the noon break -> 11:29:59,
// 15:00 and later -> 14:59:00) and gives the whole minutes since the session's start.
inline int32_t ClampSession(LocalCal& cal, int32_t t, int& minutes) {
  LocalCal::Date d = cal.At(t);
  int s = d.secOfDay;
  int64_t mid = int64_t{t} - s;
  if (s < kAm930) s = kAm930;
  else if (s >= kAm1130 && s < kPm1300) s = kAm1130 - 1;
  else if (s >= kPm1500) s = kPm1500 - 60;
  minutes = s < kPm1300 ? (s - kAm930) / 60 : (s - kPm1300) / 60;
  return SatTime(mid + s);
}

int GroupMinutes(KlineRecord* b, int n, int k, bool mainIndex) {
  LocalCal cal;
  const int span = 5 * k;
  int o = 0;
  for (int i = 0; i < n; ++i) {
    int m = 0;
    int32_t t = ClampSession(cal, b[i].time, m);
    b[i].time = t;  // the clamped time is written back into the source
    int r = m % span;
    bool isNew = o == 0 || t > b[o - 1].time;
    MergeBar(b, o, b[i], isNew, mainIndex, SatTime(int64_t{t} + (span - r) * 60));
  }
  return o;
}

}  // namespace

int GroupTickBars(KlineRecord* b, int n, int minutes, bool mainIndex) {
  if (minutes < 1) return n;
  LocalCal cal;
  int o = 0;
  for (int i = 0; i < n; ++i) {
    int m = 0;
    int32_t t = ClampSession(cal, b[i].time, m);
    b[i].time = t;
    int r = minutes == 1 ? 0 : m % minutes;
    // A tick at a bar's end opens the next bar.
    bool isNew = o == 0 || t >= b[o - 1].time;
    int64_t minuteStart = int64_t{t} - cal.At(t).secOfDay % 60;
    MergeBar(b, o, b[i], isNew, mainIndex, SatTime(minuteStart + int64_t{minutes - r} * 60));
  }
  return o;
}

int GroupKlines(KlineRecord* b, int n, int period, int multiDay, bool mainIndex,
                KlineRecord* lastGroup) {
  if (n <= 0) return 0;
  int o = 0;
  const int32_t lastTime = b[n - 1].time;
  switch (period) {
    case kMin5: case kDay: case kTick: case kMin1:
      return n;
    case kMin15: return GroupMinutes(b, n, 3, mainIndex);
    case kMin30: return GroupMinutes(b, n, 6, mainIndex);
    case kMin60: return GroupMinutes(b, n, 12, mainIndex);
    case kWeek: {
      LocalCal cal;
      for (int i = 0; i < n; ++i) {
        int32_t t = b[i].time;
        bool isNew = o == 0 || int64_t{t} >= int64_t{b[o - 1].time} + 4320;
        int d = cal.At(t).weekday + 1;  // Sunday 1 .. Saturday 7
        MergeBar(b, o, b[i], isNew, mainIndex, SatTime(int64_t{t} + (6 - d) * 86400));
      }
      break;
    }
    case kMonth:
    case kYear: {
      LocalCal cal;
      int lastY = 0, lastM = 0;
      int64_t spanStart = 1, spanEnd = 0;  // local days of the month (year) of the last bar
      for (int i = 0; i < n; ++i) {
        const int32_t t = b[i].time;
        const int64_t day = cal.DayNumber(t);
        bool isNew;
        if (day >= spanStart && day < spanEnd) {
          isNew = false;
        } else {
          int y, m, d;
          LocalCal::CivilFromDays(day, y, m, d);
          isNew = o == 0 || y > lastY || (period == kMonth && m > lastM);
          lastY = y;
          lastM = m;
          if (period == kMonth) {
            spanStart = LocalCal::DaysFromCivil(y, m, 1);
            spanEnd = m == 12 ? LocalCal::DaysFromCivil(y + 1, 1, 1) : LocalCal::DaysFromCivil(y, m + 1, 1);
          } else {
            spanStart = LocalCal::DaysFromCivil(y, 1, 1);
            spanEnd = LocalCal::DaysFromCivil(y + 1, 1, 1);
          }
        }
        MergeBar(b, o, b[i], isNew, mainIndex, t);
        b[o - 1].time = t;
      }
      break;
    }
    case kMultiDay: {
      if (multiDay <= 0) return 0;
      for (int i = 0; i < n; ++i) {
        int32_t t = b[i].time;
        MergeBar(b, o, b[i], i % multiDay == 0, mainIndex, t);
        b[o - 1].time = t;
      }
      break;
    }
    default:
      return 0;
  }
  // The last group carries the time of the last source bar.
  b[o - 1].time = lastTime;
  if (lastGroup) *lastGroup = b[o - 1];
  return o;
}
