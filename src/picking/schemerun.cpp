/*
 * Defines the fixed picking schemes and the helpers that turn a formula name and parameters into a
 * day-bar screening condition, plus the run that evaluates one such condition on each stock.
 * CSelectEvaluator narrows the engine's formula lookup and calculation to kinds between
 * COND_KLINEMODE and COND_INDICATOR. BuildSchemeCondition measures the bars the condition needs,
 * marking an unknown formula with -2. CSchemeRun::Run then skips evaluation for such a condition
 * but still counts each stock and reports it through step.
 */
#include "picking/schemerun.h"

#include <iterator>

#include "datastore/files/klinetransfer.h"
#include "datastore/files/ticklist.h"
#include "datastore/stockkind.h"
#include "picking/alarmstore.h"
#include "platform/commandids.h"
#include "platform/gbk.h"

// FindPickingScheme searches this table in order and returns the first entry whose command
// matches.
const PickingScheme g_PickingSchemes[PICKING_SCHEME_COUNT] = {
    {ID_SCHEME_DOVREL, "Dovrel", 0.0f, 0.0f}, {ID_SCHEME_ULMARO, "Ulmaro", 0.05f, 0.0f},
    {ID_SCHEME_SASKEL, "Saskel", 0.1f, 0.0f}, {ID_SCHEME_PYRRIN, "Pyrrin", 0.0f, 0.0f},
    {ID_SCHEME_TOVENAR, "Tovenar", 60.0f, 0.1f},
};

const PickingScheme* FindPickingScheme(int command) {
  for (const PickingScheme& s : g_PickingSchemes)
    if (s.command == command) return &s;
  return nullptr;
}

CFormularContent* CSelectEvaluator::FindFormula(int kind, const std::string& name, IMarketDoc* doc) {
  if (kind < COND_KLINEMODE || kind > COND_INDICATOR) return nullptr;
  return CConditionEngine::FindFormula(kind, name, doc);
}

float CSelectEvaluator::CalcCondition(IMarketDoc* doc, const std::string& code, int kind, int barCount, const ConditionItem& item,
                                      KlineRecord** bars, TickList* ticks, bool asConditionText,
                                      CFormularLine* outLine) {
  // Kinds outside the range never reach the engine: the result is -1 when an output line was asked
  // for and 0 otherwise.
  if (item.kind < COND_KLINEMODE || item.kind > COND_INDICATOR) return outLine ? -1.0f : 0.0f;
  return CConditionEngine::CalcCondition(doc, code, kind, barCount, item, bars, ticks, asConditionText, outLine);
}

ConditionItem BuildSchemeCondition(const std::string& formulaName, IMarketDoc* doc, std::span<const float> params) {
  ConditionItem c{};
  // Set before the bars are measured: a period parameter of 0 measures another formula.
  for (size_t i = 0; i < params.size() && i < std::size(c.params); ++i) c.params[i] = params[i];
  c.kind = COND_SCREEN;
  zv::CopyGbkField(c.name, sizeof c.name, formulaName);
  c.periodIndex = CONDITION_DAY_INDEX;
  c.side = 1;
  c.value1Line = -1;
  c.value2Line = -1;
  // -2 marks a formula that is not found, and the runs skip any barsNeeded below -1. Otherwise the
  // count is measured with a margin of 10.
  c.barsNeeded = CSelectEvaluator::FindFormula(c.kind, formulaName, doc)
                     ? CSelectEvaluator::CalcBarsNeeded(c, doc, 10)
                     : -2;
  return c;
}

ConditionItem BuildSchemeCondition(const PickingScheme& scheme, IMarketDoc* doc) {
  // A scheme carries only two parameters; the others stay 0.
  const float params[2] = {scheme.param1, scheme.param2};
  return BuildSchemeCondition(scheme.formula, doc, params);
}

std::vector<StockListItem> SchemeStocks(IMarketDoc* doc) {
  // Each range entry pairs a name converted to GBK with a stock kind code, and ExpandStockRange
  // turns the two into the list of stocks.
  std::vector<StockRangeItem> ranges(2);
  zv::CopyGbkField(ranges[0].name, sizeof ranges[0].name, zv::Utf8ToGbk("上证Ａ股"));
  ranges[0].code = KIND_SH_A;
  zv::CopyGbkField(ranges[1].name, sizeof ranges[1].name, zv::Utf8ToGbk("深证Ａ股"));
  ranges[1].code = KIND_SZ_A;
  std::vector<StockListItem> stocks;
  ExpandStockRange(doc, ranges, stocks);
  return stocks;
}

int CSchemeRun::Run(const ConditionItem& condition, const std::vector<StockListItem>& stocks, const StepFn& step) {
  m_results.clear();
  m_done = 0;
  m_stopped = false;
  // Compiled once; a formula the evaluator does not know picks nothing, yet the run goes over
  // every stock so its end reads as any other.
  CCompiledCondition compiled(m_doc);
  const bool usable = CSelectEvaluator::FindFormula(condition.kind, zv::FieldString(condition.name, sizeof condition.name),
                                                    m_doc) &&
                      compiled.Compile(condition, true);
  // An out-of-range period index falls back to the day period, as in the other runs.
  const int pi = condition.periodIndex >= 0 && condition.periodIndex < CONDITION_PERIOD_COUNT ? condition.periodIndex
                                                                                             : CONDITION_DAY_INDEX;
  const int period = ConditionPeriods()[pi].code;
  KlineArray bars;
  TickList ticks;
  for (const StockListItem& s : stocks) {
    const std::string code = zv::FieldString(s.code, sizeof s.code);
    if (usable && condition.barsNeeded >= -1) {
      const int n = CSelectEvaluator::LoadConditionKline(m_doc, code, s.kind, bars, condition.barsNeeded, period,
                                                         &ticks, true, nullptr);
      // Fewer loaded bars than the condition needs leaves the stock unpicked, as does an empty
      // load.
      if (n > 0 && n >= condition.barsNeeded) {
        KlineRecord* p = bars.data();
        if (compiled.Calc(code, s.kind, n, &p, &ticks, nullptr) == 1.0f) m_results.push_back(s);
      }
    }
    ++m_done;
    // A false from step ends the run, but m_stopped is set only when stocks remain. With 100
    // stocks and false returned after the 100th, m_done is 100 and m_stopped stays false.
    if (step && !step(m_done, static_cast<int>(m_results.size()))) {
      m_stopped = m_done < static_cast<int>(stocks.size());
      break;
    }
  }
  return static_cast<int>(m_results.size());
}
