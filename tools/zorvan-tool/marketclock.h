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
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
    if (y < 1990 || y > 2037 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
        s < 0 || s > 59)
      return false;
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
