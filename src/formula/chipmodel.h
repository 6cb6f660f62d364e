#pragma once
// The moving cost (chip) distribution: a caller-owned float grid over prices that each bar
// first decays by its turnover and then adds its volume to, evenly over its own price range.
// The formula engine's chip-share functions and the chart's chip panels share these steps.
//
// All arithmetic is 32-bit float in the written order: results must match across callers
// bit for bit, so this file is built without contraction (see the CMake options).
#include <cstdint>
#include <vector>

#include "datastore/records.h"

// Widens the caller's seed (formula engine: high 0, low 90000000; panels: high 0.01) to the
// bars' extremes, then caps high at 200000 and floors low at 0.001. Null bars: no change.
void GetKlineHighLow(const KlineRecord* bars, int count, float* high, float* low);

// Stores the cells per price unit in *scale and returns the cell count (the range's cells
// plus 10 of headroom); a count below 1 means there is no grid.
int GetChipGridScale(float high, float low, float* scale);

// One bar into a grid made by GetChipGridScale(gridHigh, gridLow): turnover decay, the bar's
// volume (the whole capital on bar 0) spread over its range, then the cells rescaled to sum
// to capital. Bars without volume, above gridHigh or under half a cell wide change nothing.
void AddBarToChips(const KlineRecord* bar, float* cells, float capital, float gridHigh,
                   float gridLow, int barIndex, float volumeFactor);
// The same step on a grid of the caller's count and scale, without the rescaling.
void AddBarToChipsFixedGrid(const KlineRecord* bar, float* cells, float capital, float gridHigh,
                            float gridLow, int barIndex, float volumeFactor, int count,
                            float scale);

// One flame-mountain line of the cost panel: the chips of the last `days` bars in a colour.
struct CFlameLine {
  int32_t days = 0;
  uint32_t colour = 0;  // 0x00BBGGRR
};

// The two flame-mountain line sets kept in "chengben.che" under the data root. The chart's
// CVekKlineMoveChenben derives from this; the settings dialog uses one on its own.
class CChipSettings {
 public:
  // Replaces the lists from the file. A missing file changes nothing; a short one keeps
  // what was read whole (a list cut inside an entry keeps its complete entries, and the
  // second list stays as it was when the first is cut).
  void LoadSettings();
  // Writes both lists (replacing the file only once written whole); false on failure.
  bool SaveSettings() const;

  std::vector<CFlameLine> m_flameLines1;
  std::vector<CFlameLine> m_flameLines2;
};
