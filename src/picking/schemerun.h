#pragma once
// Picking schemes: one condition-screening formula of the library run over the Shanghai and
// Shenzhen A shares, a stock picked when the formula holds at its last day bar. The frame's
// fixed schemes and 选股器 start it; the quick-select dialog shows it.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "datastore/records.h"
#include "picking/conditionengine.h"

// The condition engine as the schemes use it: only the library's formulas (kinds -1, -2, -3)
// are found, so an alert condition gives nothing here.
class CSelectEvaluator : public CConditionEngine {
 public:
  static CFormularContent* FindFormula(int kind, const std::string& name, IMarketDoc* doc);
  static float CalcCondition(IMarketDoc* doc, const std::string& code, int kind, int barCount, const ConditionItem& item,
                             KlineRecord** bars, TickList* ticks, bool asConditionText, CFormularLine* outLine);
};

// A fixed scheme: its command, the formula's name and the first two parameters (the rest 0).
struct PickingScheme {
  int command;
  const char* formula;
  float param1, param2;
};
constexpr int PICKING_SCHEME_COUNT = 5;
extern const PickingScheme g_PickingSchemes[PICKING_SCHEME_COUNT];
// Null when the command is no scheme.
const PickingScheme* FindPickingScheme(int command);

// A day-bar screening condition of the formula with the parameters (the rest 0), with the bars
// it needs measured for those parameters against the document's formulas.
ConditionItem BuildSchemeCondition(const std::string& formulaName, IMarketDoc* doc, std::span<const float> params = {});
// A fixed scheme's condition.
ConditionItem BuildSchemeCondition(const PickingScheme& scheme, IMarketDoc* doc);

// The stocks a scheme runs over: 上证Ａ股 and 深证Ａ股.
std::vector<StockListItem> SchemeStocks(IMarketDoc* doc);

class CSchemeRun {
 public:
  explicit CSchemeRun(IMarketDoc* doc) : m_doc(doc) {}
  // After each stock: done so far and picked so far; false ends the run there.
  using StepFn = std::function<bool(int done, int picked)>;
  // The number picked (m_results).
  int Run(const ConditionItem& condition, const std::vector<StockListItem>& stocks, const StepFn& step);

  std::vector<StockListItem> m_results;
  int m_done = 0;
  bool m_stopped = false;  // ended before its last stock

 private:
  IMarketDoc* m_doc;
};
