/*
 * Runs condition stock picking over m_stocks and keeps the stocks that pass in m_results. Run
 * compiles the conditions once, then handles each stock in one of two ways. In today mode,
 * TodayHits evaluates each condition at its own period and joins the outcomes by and/or. In
 * history mode, the whole history of the last condition's period is loaded, and SignalInWindow
 * looks for any buy or sell signal between the two dates. The stop flag and the progress's
 * Cancelled are checked before each stock, and every run starts by resetting results, count and
 * stopped flag.
 */
#include "picking/pickrun.h"

#include "picking/conditionengine.h"
#include "picking/conditionset.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

int PeriodCode(const ConditionItem& c) {
  // An out-of-range period index falls back to the day period.
  const int i = c.periodIndex >= 0 && c.periodIndex < CONDITION_PERIOD_COUNT ? c.periodIndex : CONDITION_DAY_INDEX;
  return ConditionPeriods()[i].code;
}

}  // namespace

bool CStockPickRun::TodayHits(const std::string& code, int kind, KlineArray& bars, TickList& ticks,
                              std::vector<CCompiledCondition>& compiled) const {
  int hits = 0;
  // The last load is reused while period and count stay the same.
  int loadedPeriod = -1, loadedCount = -3, n = 0;
  for (size_t k = 0; k < m_conditions.size(); ++k) {
    const ConditionItem& c = m_conditions[k];
    if (c.barsNeeded < -1) continue;  // cannot be computed: skipped
    const int period = PeriodCode(c);
    if (period != loadedPeriod || c.barsNeeded != loadedCount) {
      n = CConditionEngine::LoadConditionKline(m_pDoc, code, kind, bars, c.barsNeeded, period, &ticks, true, nullptr);
      loadedPeriod = period;
      loadedCount = c.barsNeeded;
    }
    bool hit = false;
    // A condition needs at least barsNeeded bars and at least one bar; -1 is satisfied by any
    // nonempty load.
    if (n >= c.barsNeeded && n > 0) {
      KlineRecord* p = bars.data();
      // Only an exact 1.0 from the formula counts as holding.
      hit = compiled[k].Calc(code, kind, n, &p, &ticks, nullptr) == 1.0f;
    }
    // These branches stop early: "any" ends at the first hit, "all" ends at the first miss.
    if (hit) {
      ++hits;
      if (m_andOr == 1) break;
    } else if (m_andOr == 0) {
      break;
    }
  }
  // In "all" mode every condition must hit, and skipped conditions never count. With three
  // conditions and one skipped, at most 2 hits are possible, 2 is not 3, and the stock is not
  // picked.
  return m_andOr == 1 ? hits > 0 : hits == static_cast<int>(m_conditions.size());
}

bool CStockPickRun::CalcSignalSeries(const std::string& code, int kind, int barCount, KlineRecord** bars,
                                     int32_t startDate, int32_t endDate, TickList* ticks) const {
  if (m_conditions.empty()) return false;
  // Every condition is compiled against the last condition's period.
  std::vector<CCompiledCondition> compiled = CompileConditions(m_pDoc, m_conditions, m_conditions.back().periodIndex);
  return SignalInWindow(code, kind, barCount, bars, startDate, endDate, ticks, compiled);
}

bool CStockPickRun::SignalInWindow(const std::string& code, int kind, int barCount, KlineRecord** bars,
                                   int32_t startDate, int32_t endDate, TickList* ticks,
                                   std::vector<CCompiledCondition>& compiled) const {
  if (barCount < 1 || !bars || !*bars || m_conditions.empty()) return false;
  const ConditionSignals s = BuildConditionSignals(m_conditions, compiled, m_andOr, code, kind, barCount, bars, ticks);
  if (s.firstBar < 0) return false;
  const KlineRecord* b = *bars;
  // The window runs from the start day's first second to the end day's last second.
  const int32_t from = DayBoundary(startDate, false), to = DayBoundary(endDate, true);
  int open = -1;
  for (int i = 0; i < barCount; ++i)
    if (b[i].time >= from) {
      open = i;
      break;
    }
  // When no bar lies past the window, the window runs to the last bar. When the first bar is
  // already past it, close becomes -1 and nothing is found.
  int close = barCount - 1;
  for (int i = 0; i < barCount; ++i)
    if (b[i].time > to) {
      close = i - 1;
      break;
    }
  if (open < 0 || close < 0 || open > close) return false;
  for (int i = open; i <= close; ++i)
    if (s.buy[static_cast<size_t>(i)] + s.sell[static_cast<size_t>(i)] > 0) return true;
  return false;
}

int CStockPickRun::Run(zv::IProgress* progress) {
  m_results.clear();
  m_doneCount = 0;
  m_stopped = false;
  if (m_conditions.empty()) return 0;
  m_running = 1;
  TickList ticks;
  KlineArray bars;
  const int total = static_cast<int>(m_stocks.size());
  if (progress) progress->Begin("", total);
  const int historyPeriod = PeriodCode(m_conditions.back());
  // Each condition compiles once for the whole run.
  std::vector<CCompiledCondition> compiled;
  // Both branches yield one compiled entry per condition, in the same order, because TodayHits
  // indexes compiled by condition position.
  if (m_historyMode) {
    compiled = CompileConditions(m_pDoc, m_conditions, m_conditions.back().periodIndex);
  } else {
    for (const ConditionItem& c : m_conditions) compiled.emplace_back(m_pDoc).Compile(c, true);
  }
  for (const StockListItem& s : m_stocks) {
    // Results picked before a stop are kept and returned.
    if (!m_running || (progress && progress->Cancelled())) {
      m_stopped = true;
      break;
    }
    const std::string code = zv::FieldString(s.code, sizeof s.code);
    bool picked;
    if (m_historyMode) {
      // History mode loads with count -1 at the last condition's period, the same period
      // CompileConditions was given.
      const int n =
          CConditionEngine::LoadConditionKline(m_pDoc, code, s.kind, bars, -1, historyPeriod, &ticks, true, nullptr);
      KlineRecord* p = bars.data();
      picked = SignalInWindow(code, s.kind, n, &p, m_startDate, m_endDate, &ticks, compiled);
    } else {
      picked = TodayHits(code, s.kind, bars, ticks, compiled);
    }
    if (picked) m_results.push_back(s);
    ++m_doneCount;
    if (progress) progress->Step(m_doneCount, "");
  }
  if (progress) progress->End();
  // Cleared so a later Stop has nothing to end and a new Run starts from its own flag.
  m_running = 0;
  return static_cast<int>(m_results.size());
}
