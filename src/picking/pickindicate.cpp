/*
 * Keeps a chart's buy and sell conditions in a file and back-tests them on the chart's own bars.
 * CalcSignals drops conditions that cannot run on the bars at hand, folds the rest into buy and
 * sell series with BuildConditionSignals, and hands those series to SimulateTrades. The test mode
 * follows from which sides have conditions. Save and Load go through the conditions file;
 * SwitchOff clears the results and deletes that file.
 */
#include "picking/pickindicate.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "datastore/stockkind.h"
#include "platform/paths.h"

std::string CPickIndication::FilePath() { return zv::StorePath("cfg\\SaveTjxg.dat"); }

bool CPickIndication::CalcSignals(const std::string& code, int kind, int period, int barCount, KlineRecord* bars,
                                  TickList* ticks) {
  ClearTestResults();
  m_on = true;
  // Results are cleared and m_on set before this check, so a call without bars leaves the
  // indication on with no result.
  if (barCount < 1 || !bars) return false;
  int periodIndex = PeriodToIndex(period);
  if (periodIndex < 0) periodIndex = PeriodToIndex(PERIOD_DAY);
  // A condition whose look-back exceeds the chart would only give a partial series.
  std::vector<ConditionItem> usable;
  // Values below -1 are dropped, such as the -2 a scheme condition gets when its formula is not
  // found; -1 passes for any chart length.
  for (const ConditionItem& c : m_conditions)
    if (c.barsNeeded >= -1 && c.barsNeeded <= barCount) usable.push_back(c);
  KlineRecord* p = bars;
  const ConditionSignals s = BuildConditionSignals(m_marketDoc, usable, m_andOr, periodIndex, code, kind, barCount, &p, ticks);
  if (s.firstBar < 0) return false;
  // Both sides present gives buy-and-sell; only buy conditions gives buy only; anything else is
  // treated as sell only.
  const int mode = s.buyConditions && s.sellConditions ? TEST_BUY_SELL
                   : s.buyConditions                   ? TEST_BUY_ONLY
                                                       : TEST_SELL_ONLY;
  // The profit target is kept in per cent and passed as a fraction: 10 becomes 0.1.
  return SimulateTrades(code, kind, s.buy.data(), s.sell.data(), s.firstBar, barCount, bars, m_targetPeriod,
                        m_targetProfit / 100.0f, mode, nullptr, nullptr);
}

bool CPickIndication::Save() { return SaveConditions(FilePath(), m_andOr, 0, m_targetPeriod, m_targetProfit); }

bool CPickIndication::Load() {
  int32_t period = m_targetPeriod;
  float profit = m_targetProfit;
  if (!LoadConditions(FilePath(), 0, &period, &profit)) return false;
  // The file's tail takes what the dialog can enter; other values keep the ones already set.
  if (period >= 1 && period <= PICK_MAX_TARGET_PERIOD) m_targetPeriod = period;
  if (std::isfinite(profit) && profit >= 0) m_targetProfit = profit;
  // A file that reads without error but holds no conditions still counts as nothing to show.
  return !m_conditions.empty();
}

void CPickIndication::SwitchOff() {
  m_on = false;
  ClearTestResults();
  // The result of removing the file is ignored; a missing file leaves the indication off all the
  // same.
  std::remove(FilePath().c_str());
}
