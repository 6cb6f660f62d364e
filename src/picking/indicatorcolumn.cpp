/*
 * Fills one custom column of every stock record with the last value of a condition's formula line.
 * The condition is compiled once; then each stock of kinds 0..lastKind has its bars of the
 * condition's period loaded, and the compiled condition is evaluated on them. A stock that cannot
 * be computed still has its slot written with 0, and it still counts toward done and progress.
 */
#include "picking/indicatorcolumn.h"

#include <cmath>

#include "datastore/document/plimodoc.h"
#include "picking/conditionengine.h"
#include "platform/gbk.h"

int CalcIndicatorColumn(CPlimoDoc& doc, const ConditionItem& item, int columnId, int lastKind,
                        const std::function<void(int, int)>& progress, const IndicatorColumnPeriod* range) {
  if (columnId < CUSTOM_COLUMN_FIRST_ID || columnId >= CUSTOM_COLUMN_FIRST_ID + CUSTOM_COLUMN_COUNT ||
      !doc.m_stockData.IsOpen())
    return -1;
  const int mode = range ? range->mode : 0;
  // Mode 1 bounds both ends, mode 2 only the end, and any other mode reads up to now. The check
  // comes before any slot is touched, so -2 leaves the column as it was.
  if (mode == 1 && range->start > range->end) return -2;
  const int32_t* start = mode == 1 ? &range->start : nullptr;
  const int32_t* end = mode == 1 || mode == 2 ? &range->end : nullptr;
  const int slot = columnId - CUSTOM_COLUMN_FIRST_ID;
  const int needed = CConditionEngine::CalcBarsNeeded(item, &doc, 10);
  CCompiledCondition compiled(&doc);
  // A bars-needed count below -1 makes the condition not computable; then every stock gets 0
  // without any bars being loaded.
  const bool computable = needed >= -1 && compiled.Compile(item, false);
  const int pi = item.periodIndex >= 0 && item.periodIndex < CONDITION_PERIOD_COUNT ? item.periodIndex : CONDITION_DAY_INDEX;
  const int period = ConditionPeriods()[pi].code;
  const int total = doc.m_stockData.GetTotalStockCount();
  KlineArray bars;
  TickList ticks;
  int done = 0;
  for (int kind = 0; kind <= lastKind && kind < STOCK_KIND_COUNT; ++kind) {
    const int n = doc.m_stockData.GetStockCount(kind);
    for (int i = 0; i < n; ++i) {
      StockRecord* rec = nullptr;
      if (doc.m_stockData.GetStockByIndex(kind, i, rec) <= 0 || !rec) continue;
      float value = 0;
      if (computable) {
        const std::string code = zv::FieldString(rec->code, sizeof rec->code);
        const int got =
            CConditionEngine::LoadConditionKline(&doc, code, rec->kind, bars, needed, period, &ticks, true, end, start);
        if (got > 0) {
          KlineRecord* p = bars.data();
          value = compiled.Calc(code, rec->kind, got, &p, &ticks, nullptr);
          if (!std::isfinite(value)) value = 0;
        }
      }
      rec->customValues[slot] = value;
      ++done;
      if (progress) progress(done, total);
    }
  }
  return done;
}
