#pragma once
// Parameter optimisation without a window: a formula's buy or sell signal line back-tested over
// a list of stocks while its marked parameters are varied one at a time, round after round in
// narrowing windows around the best value so far. The best values become the formula's trial
// values; every improvement is logged. The reads and writes of "data\ParamSetting.par" live
// here too; the copy a run keeps is the document's.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datastore/document/pickingstate.h"  // ParamSettingRecord
#include "datastore/files/ticklist.h"
#include "datastore/records.h"
#include "picking/conditionengine.h"

constexpr int kDefaultOptimizeRounds = 5;
constexpr int kDefaultOptimizeHold = 20;
constexpr int kMaxOptimizeHold = 100000;  // the most the dialog's holding period takes

// Reads the file into the copy; false when it is missing or short (the copy stays).
bool LoadParamSettings(ParamSettingRecord& settings);
// Writes the copy whole; false when the file could not be written.
bool SaveParamSettings(const ParamSettingRecord& settings);
// The rounds and holding period a copy gives: a stored value the dialog could not have
// entered (rounds outside 2..1000, a period below 1) keeps the default.
int SettingsRounds(const ParamSettingRecord& settings);
int SettingsHoldPeriod(const ParamSettingRecord& settings);

// Why a target or a run was refused.
enum OptimizeStatus {
  OPT_OK = 0,
  OPT_BAD_KIND,        // "此类指标不能进行参数优化！"
  OPT_NO_FORMULA,      // "系统找不到此指标！"
  OPT_NO_SIGNAL_LINE,  // "此指标没有买入条件，请加入买入条件方可优选参数！"
  OPT_NOT_ALLOWED,     // "此指标不允许优化参数！"
  OPT_NO_PARAMETER,    // "没有需要优化的参数！"
  OPT_NO_STOCKS,       // "没有要优化参数的股票，请先加入股票！"
  OPT_DECLINED,        // more than 10 stocks and the user said No
  OPT_STOPPED,         // the running flag was cleared
};
// The message of a status (UTF-8); "" for OK, declined and stopped.
const char* OptimizeStatusText(OptimizeStatus status);

// The parameter windows of a run, without back-tests: what round r scans of parameter f.
struct OptimizeWindow {
  double lo, hi;  // v = lo, lo + step, ... while v < hi
};
// Whole steps of a count, 0 for none, at most INT_MAX.
int StepCount(double value);
OptimizeWindow OptimizeScanWindow(float current, float minimum, float maximum, float step, int round, int rounds);

class CParamOptimizer {
 public:
  explicit CParamOptimizer(IMarketDoc* doc);

  // Exactly one of condition and formula. bars/count: preloaded bars of the one stock (the
  // chart's), or null to load each stock's bars of the period.
  OptimizeStatus SetTarget(const ConditionItem* condition, const KlineRecord* bars, int count,
                           CFormularContent* formula, int period, TickList* ticks,
                           const std::vector<StockListItem>& stocks);

  struct Callbacks {
    std::function<void(int position, int total)> progress;  // candidates of the round
    std::function<void()> logged;                           // m_log grew
    std::function<void()> stockDone;                        // after each back-tested stock
    std::function<bool(int stocks)> confirmMany;            // more than 10 stocks: go on?
  };
  // 1 completed, 0 stopped or refused (m_status says why). Sets m_running while it runs;
  // clearing it (Stop) ends the run at its next check.
  int Run(const Callbacks& callbacks);
  void Stop() { m_running = 0; }

  // "优化后的参数为：..." for check value 1 and a formula, else the invitation to run.
  std::string SummaryText(int checkValue);

  // Back-test score of the condition as it stands: average return, winning share and average
  // trade count over the stocks. False when stopped.
  bool Score(float* averageReturn, float* winPct, int* averageTrades);

  ConditionItem m_condition{};
  CFormularContent* m_formula = nullptr;
  int m_period = 5;
  std::vector<StockListItem> m_stocks;
  int m_rounds = kDefaultOptimizeRounds;
  int m_holdPeriod = kDefaultOptimizeHold;
  uint8_t m_running = 0;
  OptimizeStatus m_status = OPT_OK;
  std::string m_log;  // GBK, "\r\n" line ends

 private:
  IMarketDoc* m_doc;
  const KlineRecord* m_bars = nullptr;
  int m_barCount = 0;
  TickList* m_ticks = nullptr;
  Callbacks m_cb;
};
