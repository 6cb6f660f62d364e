#pragma once
// Deterministic random walks of day bars for the benchmarks.
#include <algorithm>
#include <cstdint>

#include "datastore/files/klinetransfer.h"
#include "platform/services.h"

namespace zvbench {

// A linear congruential walk: each bar opens at the last close and moves up to ±3 %.
class BarWalk {
 public:
  explicit BarWalk(uint32_t seed) : m_s(seed) {}
  float Next() {  // 0..1
    m_s = m_s * 1664525u + 1013904223u;
    return float(m_s >> 8) / float(1 << 24);
  }
  KlineRecord Bar(int32_t time, float& price) {
    KlineRecord k{};
    k.time = time;
    k.open = price;
    price *= 1.0f + (Next() - 0.5f) * 0.06f;
    k.close = price;
    k.high = std::max(k.open, k.close) * (1.0f + 0.02f * Next());
    k.low = std::min(k.open, k.close) * (1.0f - 0.02f * Next());
    k.volume = 1e5f + 1e6f * Next();
    k.amount = k.volume * price;
    return k;
  }

 private:
  uint32_t m_s;
};

// One bar per weekday from 2000-01-03 at the close (local time: the caller has set the
// program's time zone), from 12.
inline KlineArray WeekdayWalk(int count, uint32_t seed) {
  KlineArray v(static_cast<size_t>(count));
  BarWalk walk(seed);
  float price = 12;
  int32_t t = static_cast<int32_t>(zv::MakeLocalTime(2000, 1, 3, 15, 0, 0));
  for (int i = 0; i < count; ++i) {
    v[size_t(i)] = walk.Bar(t, price);
    t += (i % 5 == 4) ? 3 * 86400 : 86400;
  }
  return v;
}

}  // namespace zvbench
