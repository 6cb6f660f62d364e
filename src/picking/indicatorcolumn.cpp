#include "picking/indicatorcolumn.h"

#include <cmath>

#include "datastore/plimodoc.h"
#include "picking/conditionengine.h"
#include "platform/gbk.h"

int CalcIndicatorColumn(CPlimoDoc& doc, const ConditionItem& item, int columnId, int lastKind,
                        const std::function<void(int, int)>& progress) {
  if (columnId < 9000 || columnId > 9009 || !doc.m_stockData.IsOpen()) return -1;
  const int slot = columnId - 9000;
  const int needed = CConditionEngine::CalcBarsNeeded(item, &doc, 10);
  CCompiledCondition compiled;
  const bool computable = needed >= -1 && compiled.Compile(item, false);
  const int pi = item.periodIndex >= 0 && item.periodIndex < CONDITION_PERIOD_COUNT ? item.periodIndex : CONDITION_DAY_INDEX;
  const int period = g_ConditionPeriods[pi].code;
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
        const int got = CConditionEngine::LoadConditionKline(code, rec->kind, bars, needed, period, &ticks, true, nullptr);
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
