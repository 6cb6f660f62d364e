#pragma once
// The stock-picking indication of a chart: buy and sell conditions evaluated on the chart's own
// stock, bars and period, folded into signals, and the back-test of those signals, whose one
// result the chart marks. The conditions live in "cfg\SaveTjxg.dat" between runs.
#include <cstdint>
#include <string>

#include "picking/conditionset.h"

class CPickIndication : public CConditionSet {
 public:
  // The conditions' formulas come from doc.
  explicit CPickIndication(IMarketDoc* doc = nullptr) : CConditionSet(doc) {}
  // "cfg\SaveTjxg.dat" under the data root.
  static std::string FilePath();

  // Replaces the results with this stock's back-test of the signals. Every condition is
  // computed on `period` (the day period when the table lacks it); conditions needing more bars
  // than there are, or whose formula fails, are left out. No usable condition: no result.
  // Sets m_on. False when nothing could be computed.
  bool CalcSignals(const std::string& code, int kind, int period, int barCount, KlineRecord* bars,
                   TickList* ticks);

  // The conditions, and/or, target period and profit to the file (written whole).
  bool Save();
  // Reads the file; true when it held conditions (then the indication is to be shown).
  bool Load();
  // Off, and the file removed so a new chart opens without indication.
  void SwitchOff();

  bool m_on = false;
  int32_t m_targetPeriod = 20;  // bars
  float m_targetProfit = 10;    // per cent
};
