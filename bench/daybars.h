#pragma once
// A deterministic random walk of day bars, one per weekday from 2000-01-03 at the close, for the
// chart and view benchmarks (local time: the caller has set the program's time zone).
#include <algorithm>
#include <cstdint>

#include "datastore/klinetransfer.h"
#include "platform/services.h"

namespace zvbench {

inline KlineArray WeekdayWalk(int count, uint32_t seed) {
  KlineArray v(static_cast<size_t>(count));
  uint32_t s = seed;
  auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) / float(1 << 24);
  };
  float price = 12;
  int32_t t = static_cast<int32_t>(zv::MakeLocalTime(2000, 1, 3, 15, 0, 0));
  for (int i = 0; i < count; ++i) {
    KlineRecord& k = v[size_t(i)];
    k = {};
    k.time = t;
    t += (i % 5 == 4) ? 3 * 86400 : 86400;
    k.open = price;
    price *= 1.0f + (next() - 0.5f) * 0.06f;
    k.close = price;
    k.high = std::max(k.open, k.close) * (1.0f + 0.02f * next());
    k.low = std::min(k.open, k.close) * (1.0f - 0.02f * next());
    k.volume = 1e5f + 1e6f * next();
    k.amount = k.volume * price;
  }
  return v;
}

}  // namespace zvbench
