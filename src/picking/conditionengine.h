#pragma once
// The condition engine: a stock-picking condition (ConditionItem) turned into formula text,
// the bars it needs, the loading of a stock's bars for its period and its evaluation on one
// stock. Stateless apart from the two built-in alert formulas; every dialog of picking, the
// alert scan and the back-test share it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "datastore/files/klinetransfer.h"  // KlineArray
#include "datastore/files/ticklist.h"
#include "datastore/records.h"

class CFormularContent;
class CFormularEngineExt;
class CFormularLine;
class IMarketDoc;

// ConditionItem::kind.
enum ConditionKind {
  COND_INDICATOR = -1,   // a line of an indicator formula
  COND_SCREEN = -2,      // a condition-screening formula
  COND_KLINEMODE = -3,   // a K-line pattern formula
  COND_FUNDAMENTAL = -6, // a fundamentals item
  COND_PRICE_ALARM = -7, // built-in price alert
  COND_RISE_ALARM = -8,  // built-in rise/fall alert
};

enum ConditionRelation {
  REL_ABOVE = 0,
  REL_BELOW = 1,
  REL_EQUAL = 2,
  REL_CROSS_UP = 3,
  REL_CROSS_DOWN = 4,
  REL_BETWEEN = 5,
  REL_SLOW_UP = 6,
  REL_SLOW_DOWN = 7,
  REL_COUNT = 8,
};

struct ConditionPeriod {
  int32_t code;      // KlinePeriod
  std::string name;  // GBK
};
constexpr int CONDITION_PERIOD_COUNT = 11;
constexpr int CONDITION_DAY_INDEX = 6;
const std::array<ConditionPeriod, CONDITION_PERIOD_COUNT>& ConditionPeriods();
// The relation box's texts (GBK), by ConditionRelation.
const std::array<std::string, REL_COUNT>& ConditionRelations();

// One fundamentals entry: the name the list shows and the finance() argument that reads it.
// One table serves both, so the name and the field of a list position always agree.
struct FundamentalItem {
  std::string name;  // GBK
  int32_t field;     // finance(field)
};
constexpr int FUNDAMENTAL_COUNT = 31;
const std::array<FundamentalItem, FUNDAMENTAL_COUNT>& Fundamentals();

// The cached built-in alert formula 0 (price) or 1 (rise/fall); null for another index.
CFormularContent* BuildAlarmFormula(int index);

// Display name of a period code, "" when it is not in the table.
std::string PeriodToName(int code);
// 1 when the formula may be used on the period.
int IsPeriodAllowed(int code, const CFormularContent* formula);
// "%.3f" without trailing zeros or point: 12.5, 5, -1.5.
std::string FormatConditionNumber(float value);

// A condition item of a formula with its parameter defaults (the document's formula), the
// day period and no values.
ConditionItem MakeConditionItem(IMarketDoc* doc, int kind, const std::string& name, int line = 0);

class CConditionEngine {
 public:
  // Kinds -1, -2, -3 search the document's lists, -7 and -8 give the alert formulas.
  static CFormularContent* FindFormula(int kind, const std::string& name, IMarketDoc* doc);
  // Upper-cased name of output line index of the formula compiled on a blank day series.
  // doc: the formulas its text refers to.
  static std::string FormulaLineName(CFormularContent* formula, int index, IMarketDoc* doc = nullptr);
  // Formula text of a condition of kind -1 or -6; "" otherwise.
  static std::string ConditionToFormula(const ConditionItem& item, CFormularContent* formula,
                                        IMarketDoc* doc = nullptr);
  // 1 for fundamentals and the built-in alerts; -2 missing formula or failed computation; -1 needs the whole history;
  // else the bars before every output line has a value, plus margin. A kind of 0 or more
  // means name holds the formula text.
  static int CalcBarsNeeded(const ConditionItem& item, IMarketDoc* doc, int margin);
  // Bars of a period into *bars (replaced; the caller frees it with FreeKlines). date: null
  // for the bars up to now, else a past day (tick periods read that day's snapshot file). The
  // periods are doc's (null: an empty market with a new document's settings).
  static int LoadConditionKline(IMarketDoc* doc, const std::string& code, int kind, KlineRecord** bars, int count,
                                int period, TickList* ticks, int extra, bool includeToday, const int32_t* date,
                                const int32_t* start);
  // The same into a growable array the caller keeps between stocks (no copy of its own); start
  // (with date) bounds the bars of the non-tick periods from below.
  static int LoadConditionKline(IMarketDoc* doc, const std::string& code, int kind, KlineArray& bars, int count,
                                int period, TickList* ticks, bool includeToday, const int32_t* date,
                                const int32_t* start = nullptr);
  // The condition's value at the last bar, or (outLine given, its m_values holding barCount
  // floats) the whole line and 0.0 / -1.0 when it cannot be read.
  static float CalcCondition(IMarketDoc* doc, const std::string& code, int kind, int barCount,
                             const ConditionItem& item, KlineRecord** bars, TickList* ticks,
                             bool asConditionText, CFormularLine* outLine);
};

// One condition compiled once and evaluated over many stocks, as CConditionEngine::CalcCondition
// evaluates it on one.
class CCompiledCondition {
 public:
  // doc: the formulas, stocks and bars the condition reaches; null: none.
  explicit CCompiledCondition(IMarketDoc* doc);
  ~CCompiledCondition();
  CCompiledCondition(CCompiledCondition&&) noexcept;
  CCompiledCondition& operator=(CCompiledCondition&&) noexcept;

  // False when the condition has no formula or its formula does not compile; Calc then fails.
  bool Compile(const ConditionItem& item, bool asConditionText);
  // CalcCondition's result for this stock's bars.
  float Calc(const std::string& code, int kind, int barCount, KlineRecord** bars, TickList* ticks,
             CFormularLine* outLine);

 private:
  IMarketDoc* m_doc = nullptr;
  std::unique_ptr<CFormularContent> m_temp;
  std::unique_ptr<CFormularEngineExt> m_engine;
  int m_line = 0;
  bool m_asConditionText = true;
};
