#pragma once
// The conditions a picking, back-test or alert dialog composes, with their and/or choice, the
// back-test settings and results, and the condition set files ("*.TJZ", "cfg\SaveTjxg.dat").
// The Qt dialog base derives from this, so the engine's and the set's operations keep their
// names under it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datastore/records.h"
#include "formula/formularcontent.h"  // BuySellAdditional
#include "picking/conditionengine.h"
#include "picking/picktrade.h"
#include "platform/notice.h"

// The longest target period in bars a dialog takes; a back-test bounds any period it is given to it.
constexpr int32_t PICK_MAX_TARGET_PERIOD = 10000000;

// "cfg\buySellAdditional.dat": the defaults unless the file holds a whole record.
BuySellAdditional LoadBuySellAdditional();
// false when the file could not be written.
bool SaveBuySellAdditional(const BuySellAdditional& record);

// Outcome of checking a name typed for a condition set file.
enum ConditionSetPathCheck {
  TJZ_PATH_OK = 0,        // the path, with ".TJZ" appended when it had no '.'
  TJZ_PATH_TOO_SHORT = 1, // a '.' and fewer than 5 characters
  TJZ_PATH_BAD_EXT = 2,   // not ending in ".TJZ"
};
ConditionSetPathCheck CheckConditionSetPath(std::string& path);

// 00:00:00 (end false) or 23:59:59 (end true) of the local day of t: date windows hold whole days.
int32_t DayBoundary(int32_t t, bool end);

class CConditionSet : public CConditionEngine {
 public:
  // doc: the formulas, stocks and settings the conditions and the back-test read; null: none.
  explicit CConditionSet(IMarketDoc* doc = nullptr);
  virtual ~CConditionSet();
  CConditionSet(const CConditionSet&) = delete;
  CConditionSet& operator=(const CConditionSet&) = delete;

  // ---- condition set files
  // Writes the and/or byte and the conditions; askOverwrite 1: an existing file is replaced
  // only when m_confirmReplace says yes and no tail follows; 0: replaced silently and the tail
  // follows. False when nothing was written (refused, or the file could not be written: a notice).
  bool SaveConditions(const std::string& path, int andOr, int askOverwrite, int32_t targetPeriod,
                      float targetProfit);
  // 1 loaded (m_conditions and m_andOr replaced), 0 file not found (withUi: a notice). The
  // tail of the indication file, when present, goes to the two outputs.
  int LoadConditions(const std::string& path, int withUi, int32_t* targetPeriod = nullptr,
                     float* targetProfit = nullptr);
  // The save button: an empty list, a short or a wrong name give a notice; else the named set
  // is written with askOverwrite 1. True when written.
  bool SaveConditionSet(std::string path);
  // Drops conditions whose formula no longer exists, with a notice for each.
  void DropMissingConditions();
  // What the calls above have to tell the user; the dialog shows them (zv::ShowNotices).
  zv::Notices TakeNotices() { return m_notices.Take(); }
  // The replace question of SaveConditions; unset answers no.
  zv::Confirm m_confirmReplace;

  // ---- back-test
  // Typical price of a bar by the document's price mode (m_priceMode when 0..4).
  float GetBarPrice(const KlineRecord& bar) const;
  // Entry price choice 0..9 (5..9 the next bar; *next set to 1).
  float GetEntryPrice(const KlineRecord* bar, int choice, int* next) const;
  // 1, or 0 for no bars; appends the stock's result to m_testResults.
  int TestStock(const std::string& code, int kind, int barCount, KlineRecord** bars, int targetPeriod,
                float targetProfit, TickList* ticks, const int32_t* endDate, const int32_t* startDate);
  bool SimulateTrades(const std::string& code, int kind, const uint8_t* buySignals, const uint8_t* sellSignals,
                      int firstBar, int barCount, const KlineRecord* bars, int targetPeriod,
                      float targetProfit, int mode, const int32_t* endDate, const int32_t* startDate);
  float CalcAverageReturn(float* winRatePct, int* avgTrades) const;
  void ClearTestResults();
  // Fee percentage of a stock: the fee rate x 100, 0.75 when outside 0.01..100.
  float FeePercent(const std::string& code, int kind) const;

  std::vector<ConditionItem> m_conditions;
  int m_andOr = 0;  // 0 all conditions, 1 any
  zv::Notices m_notices;
  BuySellAdditional m_buySellAdditional;
  std::vector<std::unique_ptr<CPickTestResult>> m_testResults;
  std::vector<StockListItem> m_stocks;
  // -1: the document's price mode.
  int m_priceMode = -1;
  // Fee rate (a fraction) of a stock's class; unset gives 0 (then the 0.75 % default).
  std::function<float(const std::string& code, int kind)> m_feeRate;

 protected:
  IMarketDoc* m_marketDoc = nullptr;  // not owned
};

// Per-bar signal counters of conditions over one stock's bars, as the back-test and the
// history pick build them. firstBar is -1 when no condition gave a series.
struct ConditionSignals {
  std::vector<uint8_t> buy, sell;
  int firstBar = -1;
  int buyConditions = 0, sellConditions = 0;
};
// Evaluates every condition (with period periodIndex when not negative) as its condition text
// over the bars and folds the series by andOr.
ConditionSignals BuildConditionSignals(IMarketDoc* doc, const std::vector<ConditionItem>& conditions, int andOr,
                                       int periodIndex, const std::string& code, int kind,
                                       int barCount, KlineRecord** bars, TickList* ticks);
// The conditions as condition texts (with period periodIndex when not negative), compiled once
// for a run over many stocks.
std::vector<CCompiledCondition> CompileConditions(IMarketDoc* doc, const std::vector<ConditionItem>& conditions,
                                                  int periodIndex);
// BuildConditionSignals on conditions compiled by CompileConditions.
ConditionSignals BuildConditionSignals(const std::vector<ConditionItem>& conditions,
                                       std::vector<CCompiledCondition>& compiled, int andOr,
                                       const std::string& code, int kind, int barCount, KlineRecord** bars,
                                       TickList* ticks);
