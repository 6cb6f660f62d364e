#pragma once
// Day bars of a random walk for the formula tests.
#include <cstdint>
#include <vector>

#include "datastore/records.h"

namespace zvtest {

// Day bars from 2000-01-01 of a walk from 15 that moves up to ±3 % a bar (a linear congruential
// generator from `seed`), high and low 1 % off the close. The open lies a few thousandths above
// the close and the volume follows the generator; with `openAtClose` the open is the close and
// the volume repeats every 17 bars.
inline std::vector<KlineRecord> WalkBars(int count, uint32_t seed, bool openAtClose = false) {
  std::vector<KlineRecord> v(static_cast<size_t>(count));
  uint32_t s = seed;
  float price = 15.0f;
  for (int i = 0; i < count; ++i) {
    s = s * 1664525u + 1013904223u;
    price *= 1.0f + (float(s >> 8) / float(1 << 24) - 0.5f) * 0.06f;
    KlineRecord& k = v[size_t(i)];
    k = {};
    k.time = 946684800 + i * 86400;
    k.open = openAtClose ? price : price * (1.0f + float(s % 7) * 0.002f);
    k.close = price;
    k.high = price * 1.01f;
    k.low = price * 0.99f;
    k.volume = openAtClose ? 1000.0f + float(i % 17) : 1000.0f + float((s >> 4) % 977);
  }
  return v;
}

}  // namespace zvtest
