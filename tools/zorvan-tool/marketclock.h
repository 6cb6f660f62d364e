#pragma once
// --market-time "YYYY-MM-DD HH:MM:SS": a clock that starts at that local time and runs on
// with the real one, so a tool sees the same day and minute as a test server started with it.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/services.h"

namespace zvtool {

class MarketClock : public zv::IClock {
 public:
  // False for a text that is not a date and time.
  bool Start(const std::string& text) {
    // Every field is checked as digits in its range before it is converted.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    struct Field {
      int* out;
      int lo, hi;
      char after;
    } fields[] = {{&y, 1990, 2037, '-'}, {&mo, 1, 12, '-'}, {&d, 1, 31, ' '},
                  {&h, 0, 23, ':'},      {&mi, 0, 59, ':'}, {&s, 0, 59, '\0'}};
    size_t at = 0;
    for (const Field& f : fields) {
      size_t end = at;
      long long v = 0;
      while (end < text.size() && end - at < 4 && text[end] >= '0' && text[end] <= '9')
        v = v * 10 + (text[end++] - '0');
      if (end == at || v < f.lo || v > f.hi) return false;
      if (f.after ? end >= text.size() || text[end] != f.after : end != text.size()) return false;
      *f.out = static_cast<int>(v);
      at = end + 1;
    }
    m_start = zv::MakeLocalTime(y, mo, d, h, mi, s);
    m_realStart = RealMs();
    return true;
  }
  std::time_t Now() override { return m_start + static_cast<std::time_t>((RealMs() - m_realStart) / 1000); }
  int64_t SteadyMs() override { return RealMs(); }

 private:
  static int64_t RealMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  std::time_t m_start = 0;
  int64_t m_realStart = 0;
};

}  // namespace zvtool
