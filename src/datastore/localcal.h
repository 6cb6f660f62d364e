#pragma once
// Local calendar fields of many nearby times without a libc call per time: the zone offset is
// cached over a span in which it is known not to change (both ends agree and the span is
// shorter than any real daylight-saving period).
#include <cstdint>
#include <ctime>

#include "platform/services.h"

class LocalCal {
 public:
  struct Date {
    int year, month, day;  // month 1..12
    int weekday;           // Sunday 0 .. Saturday 6
    int secOfDay;          // seconds since local midnight
    int64_t dayNumber;     // local days since 1970-01-01
  };

  long Offset(int64_t t) {
    if (t >= m_lo && t <= m_hi) return m_off;
    std::tm a = zv::LocalTm(static_cast<std::time_t>(t));
    std::tm b = zv::LocalTm(static_cast<std::time_t>(t + kSpan));
    m_off = a.tm_gmtoff;
    m_lo = t;
    m_hi = (a.tm_gmtoff == b.tm_gmtoff) ? t + kSpan : t;
    return m_off;
  }

  Date At(int64_t t) {
    int64_t local = t + Offset(t);
    int64_t days = FloorDiv(local, 86400);
    Date d{};
    d.dayNumber = days;
    d.secOfDay = static_cast<int>(local - days * 86400);
    d.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    CivilFromDays(days, d.year, d.month, d.day);
    return d;
  }

  // Local midnight of the day holding t.
  int64_t Midnight(int64_t t) {
    Date d = At(t);
    return t - d.secOfDay;
  }

  static int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
  }

  // Howard Hinnant's days-to-civil.
  static void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
  }

 private:
  static constexpr int64_t kSpan = 40LL * 86400;
  int64_t m_lo = 1, m_hi = 0;
  long m_off = 0;
};
