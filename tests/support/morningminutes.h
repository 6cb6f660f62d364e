#pragma once
// A stock's first two hours of minutes, moving between 10.0 and 10.8 over a close of 10, so that
// minute charts have lines to draw and hit.
#include "datastore/records.h"

namespace zvtest {

inline void FillMorningMinutes(StockRecord& rec, float high) {
  rec.prevClose = rec.open = 10;
  rec.high = high;
  rec.low = 9.6f;
  rec.price = 10.3f;
  for (int s = 0; s < 120; ++s) {
    rec.minutes[s].price = 10 + static_cast<float>(s % 9) / 10;
    rec.minutes[s].volume = static_cast<float>(100 + s);
    rec.volume += rec.minutes[s].volume;
  }
  rec.lastMinuteIndex = 119;
  rec.minutesReady = 1;
}

}  // namespace zvtest
