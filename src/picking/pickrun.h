#pragma once
// The run of condition stock picking over a range of stocks, without a window: today's signal
// or a signal within a date window, conditions joined by and/or, a stop flag read before each
// stock, progress per stock, and the stocks picked so far when stopped.
#include <cstdint>
#include <string>
#include <vector>

#include "datastore/files/klinetransfer.h"
#include "datastore/files/ticklist.h"
#include "datastore/records.h"
#include "picking/conditionengine.h"

namespace zv {
class IProgress;
}

class CStockPickRun {
 public:
  // doc: the stock table, formulas and bars of the run; null: nothing is picked.
  explicit CStockPickRun(IMarketDoc* doc = nullptr) : m_pDoc(doc) {}

  // The number of stocks picked (m_results). Progress gets one step per stock; its
  // Cancelled(), like Stop(), ends the run after the current stock.
  int Run(zv::IProgress* progress = nullptr);
  void Stop() { m_running = 0; }

  // The history test of one stock: on some bar between the start day 00:00:00 and the end
  // day 23:59:59 the conditions give a signal.
  bool CalcSignalSeries(const std::string& code, int kind, int barCount, KlineRecord** bars, int32_t startDate,
                        int32_t endDate, TickList* ticks) const;

  std::vector<ConditionItem> m_conditions;  // barsNeeded filled (CalcBarsNeeded, margin 10)
  int m_andOr = 0;                          // 0 all, 1 any
  std::vector<StockListItem> m_stocks;
  int m_historyMode = 0;                    // 0 today's bar, 1 within the dates
  int32_t m_startDate = 0, m_endDate = 0;

  std::vector<StockListItem> m_results;
  int m_doneCount = 0;
  uint8_t m_running = 0;
  bool m_stopped = false;  // the last run ended before its last stock

 private:
  IMarketDoc* m_pDoc = nullptr;  // not owned
  // The conditions compiled once per run (one per condition).
  bool TodayHits(const std::string& code, int kind, KlineArray& bars, TickList& ticks,
                 std::vector<CCompiledCondition>& compiled) const;
  bool SignalInWindow(const std::string& code, int kind, int barCount, KlineRecord** bars, int32_t startDate,
                      int32_t endDate, TickList* ticks, std::vector<CCompiledCondition>& compiled) const;
};
