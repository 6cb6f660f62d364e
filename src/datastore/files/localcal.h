#pragma once
// Local calendar fields of bar times without a libc call per time (localtime_r costs over a
// microsecond here). The zone offset is kept per window of 40 days in a program-wide table: a
// window whose two ends agree holds one offset, since no real daylight-saving period is that
// short. Windows that hold a change, and times outside the table, ask the C library.
// GUI thread only, like the stores that use it.
#include <cstdint>
#include <ctime>

class LocalCal {
 public:
  struct Date {
    int year, month, day;  // month 1..12
    int weekday;           // Sunday 0 .. Saturday 6
    int secOfDay;          // seconds since local midnight
    int64_t dayNumber;     // local days since 1970-01-01
  };

  LocalCal();

  long Offset(int64_t t);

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

  int64_t DayNumber(int64_t t) { return FloorDiv(t + Offset(t), 86400); }

  // Local midnight of the day holding t.
  int64_t Midnight(int64_t t) { return t - At(t).secOfDay; }

  static int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
  }

  static int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
  }

  // Days since 1970-01-01 to year, month (1..12), day (H. Hinnant's civil-from-days).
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
  int64_t m_lo = 1, m_hi = 0;  // the window found last
  long m_off = 0;
};
