/*
 * Keeps a stock-picking condition set, saves and reloads it as a .TJZ file, and back-tests it
 * stock by stock. A file holds one and/or byte, the ConditionItem records as raw memory and, when
 * written without the overwrite prompt, an 8-byte target period and profit. A back-test compiles
 * each condition, evaluates it over the stock's bars into per-bar buy and sell counts, folds them
 * into signals with the and/or rule, simulates trades and appends at most one result per tested
 * stock. CalcAverageReturn summarises the results gathered since the last ClearTestResults, and
 * the extra trade rules (fees, stops, maximum days) are read from disk at construction.
 */
#include "picking/conditionset.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "datastore/document/marketdoc.h"
#include "datastore/document/syscfg.h"
#include "formula/formularline.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace {

// GBK texts of the prompts and warnings; kNth is a printf format taking a condition's 1-based
// position.
const std::string kReplaceQuestion = zv::Utf8ToGbk("文件已存在，是否替换？");
const std::string kNotFound = zv::Utf8ToGbk("找不到文件");
const std::string kNoConditions = zv::Utf8ToGbk("没有可用的条件组合！");
const std::string kBadExtension = zv::Utf8ToGbk("文件扩展名不对，请重新输入！");
const std::string kNth = zv::Utf8ToGbk("第%d个");
const std::string kMissingFormula = zv::Utf8ToGbk("指标不存在，无法加入！");

}  // namespace

// Start (00:00:00) or end (23:59:59) of the local day holding t, in seconds, so that the whole
// start day and the whole end day fall inside the back-test's date window.
int32_t DayBoundary(int32_t t, bool end) {
  const std::tm tm = zv::LocalTm(t);
  return static_cast<int32_t>(end ? zv::MakeLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 23, 59, 59)
                                  : zv::MakeLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
}

// Defaults are set first, so a missing file or one of 71 bytes or fewer yields the default
// settings; a longer file's leading bytes replace the record.
BuySellAdditional LoadBuySellAdditional() {
  BuySellAdditional r{};
  r.SetDefaults();
  std::string bytes;
  if (zv::ReadWholeFile(zv::StorePath("cfg\\buySellAdditional.dat"), bytes) && bytes.size() > 71)
    std::memcpy(&r, bytes.data(), sizeof r);
  // Every back-test turns the maximum days into a bar count, the option on or off: a value the
  // settings dialog cannot give (0 to 10000; NaN, infinite, negative or huge) takes the default.
  const float days = r.maxDays;
  // Written as a negation so that a NaN, which fails both comparisons, is also replaced; the other
  // fields are used as read.
  if (!(days >= 0.0f && days <= 10000.0f)) {
    BuySellAdditional defaults{};
    defaults.SetDefaults();
    r.maxDays = defaults.maxDays;
    zv::WriteLog("cfg\\buySellAdditional.dat: maximum days " + std::to_string(days) + " out of range, " +
                        std::to_string(static_cast<int>(defaults.maxDays)) + " taken");
  }
  return r;
}

// The cfg directory is created first so that the first save on a new store can succeed; the record
// goes out as raw bytes, the layout LoadBuySellAdditional reads back.
bool SaveBuySellAdditional(const BuySellAdditional& record) {
  zv::MakeDirs(zv::StorePath("cfg\\"));
  return zv::WriteFileAtomic(zv::StorePath("cfg\\buySellAdditional.dat"), &record, sizeof record);
}

// Only '/' separates directories here. A last name without a point gets ".TJZ" appended, so
// "sets/a" becomes "sets/a.TJZ"; otherwise the last four characters must read ".TJZ" in any case,
// so "a.tjz" passes, "a.txt" is a bad extension and a name under five characters such as "x.ab" is
// too short.
ConditionSetPathCheck CheckConditionSetPath(std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  if (file.find('.') == std::string::npos) {
    path += ".TJZ";
    return TJZ_PATH_OK;
  }
  if (path.size() < 5) return TJZ_PATH_TOO_SHORT;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext == ".TJZ" ? TJZ_PATH_OK : TJZ_PATH_BAD_EXT;
}

// The back-test settings are read from disk here, once per set.
CConditionSet::CConditionSet(IMarketDoc* doc) : m_buySellAdditional(LoadBuySellAdditional()), m_marketDoc(doc) {}

CConditionSet::~CConditionSet() = default;

// andOr is stored in one byte, so only its low 8 bits survive. askOverwrite 1 asks before
// replacing an existing file (a refusal returns false with nothing written) and also leaves out
// the target fields; any other value appends targetPeriod and targetProfit as two 4-byte fields
// after the records.
bool CConditionSet::SaveConditions(const std::string& path, int andOr, int askOverwrite, int32_t targetPeriod,
                                   float targetProfit) {
  if (askOverwrite == 1 && zv::FileExists(path) && !zv::Ask(m_confirmReplace, path + kReplaceQuestion)) return false;
  std::string bytes(1, static_cast<char>(andOr));
  if (!m_conditions.empty())
    bytes.append(reinterpret_cast<const char*>(m_conditions.data()), m_conditions.size() * sizeof(ConditionItem));
  if (askOverwrite != 1) {
    bytes.append(reinterpret_cast<const char*>(&targetPeriod), 4);
    bytes.append(reinterpret_cast<const char*>(&targetProfit), 4);
  }
  if (!zv::WriteFileAtomic(path, bytes.data(), bytes.size())) {
    m_notices.Add(zv::PI_WARNING, kNotFound + path);
    return false;
  }
  return true;
}

// Returns 0 when the file cannot be read, and the list is left as it was; the warning appears only
// with withUi. Otherwise the list is replaced by every whole record after the first byte. The
// target fields are read only when exactly 8 bytes remain: with records of S bytes, a file of 1 +
// 2S + 8 bytes gives two conditions and both targets, while 1 + 2S + 5 gives two conditions and
// leaves the targets untouched.
int CConditionSet::LoadConditions(const std::string& path, int withUi, int32_t* targetPeriod,
                                  float* targetProfit) {
  std::string bytes;
  if (!zv::ReadWholeFile(path, bytes)) {
    if (withUi) m_notices.Add(zv::PI_WARNING, kNotFound + path);
    return 0;
  }
  m_conditions.clear();
  m_andOr = bytes.empty() ? 0 : static_cast<uint8_t>(bytes[0]);
  size_t pos = 1;
  while (bytes.size() >= pos + sizeof(ConditionItem)) {
    ConditionItem item;
    std::memcpy(&item, bytes.data() + pos, sizeof item);
    m_conditions.push_back(item);
    pos += sizeof item;
  }
  if (bytes.size() == pos + 8) {
    if (targetPeriod) std::memcpy(targetPeriod, bytes.data() + pos, 4);
    if (targetProfit) std::memcpy(targetProfit, bytes.data() + pos + 4, 4);
  }
  if (withUi) DropMissingConditions();
  return 1;
}

// The path is taken by value because the check may append the extension. The save asks before
// overwriting, so it stores no target fields.
bool CConditionSet::SaveConditionSet(std::string path) {
  if (m_conditions.empty()) {
    m_notices.Add(zv::PI_WARNING, kNoConditions);
    return false;
  }
  // A short name with a point is refused aloud rather than dropped without a word.
  if (CheckConditionSetPath(path) != TJZ_PATH_OK) {
    m_notices.Add(zv::PI_WARNING, kBadExtension);
    return false;
  }
  return SaveConditions(path, m_andOr, 1, 20, 10.0f);
}

// Fundamentals are always kept, since they need no formula; every other condition stays only when
// its formula is found, and the kept ones stay in their original order. Each dropped condition
// gets its own warning, numbered by its 1-based position in the list as loaded.
void CConditionSet::DropMissingConditions() {
  std::vector<ConditionItem> kept;
  for (size_t i = 0; i < m_conditions.size(); ++i) {
    const ConditionItem& c = m_conditions[i];
    if (c.kind != COND_FUNDAMENTAL && !FindFormula(c.kind, zv::FieldString(c.name, sizeof c.name), m_marketDoc)) {
      char nth[32];
      std::snprintf(nth, sizeof nth, kNth.c_str(), static_cast<int>(i + 1));
      m_notices.Add(zv::PI_WARNING, std::string(nth) + kMissingFormula);
      continue;
    }
    kept.push_back(c);
  }
  m_conditions.swap(kept);
}

// ---- back-test -----------------------------------------------------------------------------

float CConditionSet::GetBarPrice(const KlineRecord& b) const {
  // A negative m_priceMode defers to the document's middle-price setting, or to the default
  // formula when there is no document. Mode 1 is (H+L+C)/3, 2 is (H+L)/2, 3 is the mean of all
  // four prices, 4 is the close, and anything else is (H+L+2C)/4: H 11, L 9 and C 10.5 give 10.25.
  int mode = m_priceMode;
  if (mode < 0) mode = m_marketDoc ? m_marketDoc->Settings().paramsB.middlePriceMethod : 0;
  switch (mode) {
    case 1: return (b.high + b.low + b.close) / 3.0f;
    case 2: return (b.high + b.low) / 2.0f;
    case 3: return (b.open + b.high + b.low + b.close) / 4.0f;
    case 4: return b.close;
    default: return (b.high + b.low + 2.0f * b.close) / 4.0f;
  }
}

// Choices 0 to 4 price the signal bar and 5 to 9 price the bar after it, in the same order:
// typical price, open, high, low, close. So 7 reads bar[1].high and sets *next to 1, and any other
// value prices the signal bar's close. *next is set even when bar is null, and a next-bar choice
// needs bar[1] to exist.
float CConditionSet::GetEntryPrice(const KlineRecord* bar, int choice, int* next) const {
  const bool nextBar = choice > 4 && choice <= 9;
  if (next) *next = nextBar ? 1 : 0;
  if (!bar) return 0.0f;
  const KlineRecord& b = nextBar ? bar[1] : bar[0];
  switch (nextBar ? choice - 5 : choice) {
    case 0: return GetBarPrice(b);
    case 1: return b.open;
    case 2: return b.high;
    case 3: return b.low;
    default: return b.close;
  }
}

// The rate callback gives a fraction, so 0.0015 becomes 0.15 percent. No callback, or a result
// under 0.01 or over 100 percent, falls back to 0.75 percent.
float CConditionSet::FeePercent(const std::string& code, int kind) const {
  const float pct = (m_feeRate ? m_feeRate(code, kind) : 0.0f) * 100.0f;
  return pct < 0.01f || pct > 100.0f ? 0.75f : pct;
}

// Compiles the conditions for this call only; a caller testing many stocks can compile once with
// CompileConditions and reuse the other overload.
ConditionSignals BuildConditionSignals(IMarketDoc* doc, const std::vector<ConditionItem>& conditions, int andOr,
                                       int periodIndex,
                                       const std::string& code, int kind, int barCount, KlineRecord** bars,
                                       TickList* ticks) {
  std::vector<CCompiledCondition> compiled = CompileConditions(doc, conditions, periodIndex);
  return BuildConditionSignals(conditions, compiled, andOr, code, kind, barCount, bars, ticks);
}

// Makes one entry per condition, in order, whether or not it compiles, so index c always matches
// condition c; a failed one makes Calc fail and is skipped later. A periodIndex of 0 or more
// replaces every condition's own period.
std::vector<CCompiledCondition> CompileConditions(IMarketDoc* doc, const std::vector<ConditionItem>& conditions,
                                                  int periodIndex) {
  std::vector<CCompiledCondition> compiled;
  compiled.reserve(conditions.size());
  for (size_t i = 0; i < conditions.size(); ++i) {
    ConditionItem item = conditions[i];
    if (periodIndex >= 0) item.periodIndex = periodIndex;
    compiled.emplace_back(doc);
    compiled.back().Compile(item, true);
  }
  return compiled;
}

// A condition counts only when Calc returns 0.0, meaning its line was read. All lines share one
// value buffer, and each Calc overwrites it before its counts are added. firstBar becomes the
// largest m_first of the counted lines, so signals start where every counted condition has a
// value. Each bar's value is truncated to int before it is added, so 1.0 adds one and 0.7 adds
// nothing; side 1 counts toward sell and any other side toward buy.
ConditionSignals BuildConditionSignals(const std::vector<ConditionItem>& conditions,
                                       std::vector<CCompiledCondition>& compiled, int andOr,
                                       const std::string& code, int kind, int barCount, KlineRecord** bars,
                                       TickList* ticks) {
  ConditionSignals s;
  if (barCount < 1 || compiled.size() != conditions.size()) return s;
  std::vector<int> buy(static_cast<size_t>(barCount), 0), sell(static_cast<size_t>(barCount), 0);
  std::vector<float> values(static_cast<size_t>(barCount));
  int first = 0;
  bool any = false;
  for (size_t c = 0; c < conditions.size(); ++c) {
    const ConditionItem& item = conditions[c];
    CFormularLine line;
    line.m_values = values.data();
    if (compiled[c].Calc(code, kind, barCount, bars, ticks, &line) != 0.0f) continue;
    any = true;
    first = std::max(first, line.m_first);
    std::vector<int>& counter = item.side == 1 ? sell : buy;
    (item.side == 1 ? s.sellConditions : s.buyConditions) += 1;
    for (int b = first; b <= line.m_last && b < barCount; ++b) counter[static_cast<size_t>(b)] += static_cast<int>(values[static_cast<size_t>(b)]);
  }
  s.buy.assign(static_cast<size_t>(barCount), 0);
  s.sell.assign(static_cast<size_t>(barCount), 0);
  if (!any) return s;
  s.firstBar = first;
  for (int b = first; b < barCount; ++b) {
    // andOr 1 is OR: a bar signals when any condition of that side fired. Otherwise it is AND: all
    // of the side's conditions must fire, so with two buy conditions a count of 2 signals and 1
    // does not, and a side without conditions never signals.
    const auto fold = [&](int v, int n) { return andOr == 1 ? v > 0 : (n > 0 && v == n); };
    s.buy[static_cast<size_t>(b)] = fold(buy[static_cast<size_t>(b)], s.buyConditions) ? 1 : 0;
    s.sell[static_cast<size_t>(b)] = fold(sell[static_cast<size_t>(b)], s.sellConditions) ? 1 : 0;
  }
  return s;
}

// Returns 0 only when there are no bars; otherwise it returns 1 even when no result was added.
// Every condition is evaluated on the period of the last one.
int CConditionSet::TestStock(const std::string& code, int kind, int barCount, KlineRecord** bars, int targetPeriod,
                             float targetProfit, TickList* ticks, const int32_t* endDate,
                             const int32_t* startDate) {
  if (barCount < 1 || !bars || !*bars) return 0;
  const int periodIndex = m_conditions.empty() ? -1 : m_conditions.back().periodIndex;
  ConditionSignals s = BuildConditionSignals(m_marketDoc, m_conditions, m_andOr, periodIndex, code, kind, barCount, bars, ticks);
  if (s.firstBar < 0) return 1;  // no condition could be computed: no result
  const int mode = s.buyConditions && s.sellConditions ? TEST_BUY_SELL : s.buyConditions ? TEST_BUY_ONLY : TEST_SELL_ONLY;
  SimulateTrades(code, kind, s.buy.data(), s.sell.data(), s.firstBar, barCount, *bars, targetPeriod, targetProfit,
                 mode, endDate, startDate);
  return 1;
}

// Appends one result for each call that passes the checks, even one with no trades. Bars are read
// as a contiguous array of barCount records, and signals as one byte per bar.
bool CConditionSet::SimulateTrades(const std::string& code, int kind, const uint8_t* buySignals,
                                   const uint8_t* sellSignals, int firstBar, int barCount, const KlineRecord* bars,
                                   int targetPeriod, float targetProfit, int mode, const int32_t* endDate,
                                   const int32_t* startDate) {
  if (mode < TEST_BUY_ONLY || mode > TEST_BUY_SELL || barCount < 1 || !bars) return false;
  // From files, the optimisation settings and the command line alike: i + targetPeriod stays an int.
  targetPeriod = std::clamp(targetPeriod, 1, PICK_MAX_TARGET_PERIOD);
  const BuySellAdditional& a = m_buySellAdditional;
  const int last = barCount - 1;
  const float feePct = a.deductFees ? FeePercent(code, kind) : 0.0f;
  // The window filters trades only when startDate is given, dropping a trade whose entry time is
  // before the start day's midnight or after the end day's last second; endDate alone filters
  // nothing.
  const int32_t lo = startDate ? DayBoundary(*startDate, false) : 0;
  const int32_t hi = endDate ? DayBoundary(*endDate, true) : std::numeric_limits<int32_t>::max();
  auto typ = [&](int j) { return GetBarPrice(bars[j]); };
  // Fractional change; it is 0 when the starting price is 0, so nothing is divided by zero.
  auto change = [](float from, float to) { return from != 0.0f ? (to - from) / from : 0.0f; };
  // Success needs the change per bar held to reach targetProfit per targetPeriod bar: a change of
  // 0.3 over 3 bars (0.1) meets targetProfit 2 over targetPeriod 20 (0.1). A trade held 0 bars
  // never succeeds.
  auto target = [&](float rel, int held) {
    return held > 0 && rel / static_cast<float>(held) >= targetProfit / static_cast<float>(targetPeriod);
  };

  auto result = std::make_unique<CPickTestResult>();
  result->code = code;
  result->kind = kind;
  result->mode = mode;
  // returnPct is the percent change less the fee, so 10 to 11 with a 0.75 fee gives 9.25;
  // successCount counts only trades the date window keeps.
  auto record = [&](int entryBar, int exitBar, float buyPrice, float sellPrice, int verdict, int stop) {
    PickTradeRecord t{};
    t.buyTime = bars[entryBar].time;
    t.sellTime = bars[exitBar].time;
    t.buyPrice = buyPrice;
    t.sellPrice = sellPrice;
    t.barsHeld = exitBar - entryBar;
    t.returnPct = change(buyPrice, sellPrice) * 100.0f - feePct;
    t.result = verdict;
    t.stopExit = stop;
    if (startDate && (t.buyTime < lo || t.buyTime > hi)) return;
    result->trades.push_back(t);
    if (verdict == TRADE_SUCCESS) ++result->successCount;
  };
  // Entry price of a signal at bar i and the bars it is deferred by; a next-bar choice on the
  // last bar takes that bar's typical price.
  auto entryAt = [&](int i, int& next) {
    if (a.buyPrice > 4 && a.buyPrice <= 9 && i == last) {
      next = 0;
      return typ(i);
    }
    return GetEntryPrice(&bars[i], a.buyPrice, &next);
  };

  const int start = std::max(firstBar, 0);
  // Each buy signal is its own trade, even when trades overlap. The exit starts at the first bar
  // after the entry bar and moves to any later bar with a higher typical price before i + window:
  // with i 10, next 1 and targetPeriod 5, bars 12 to 14 are compared. A window that runs past the
  // data is cut short and the trade is marked unfinished; when no bar follows the entry bar, the
  // exit stays at i.
  if (mode == TEST_BUY_ONLY) {
    for (int i = start; i < barCount; ++i) {
      if (!buySignals[i]) continue;
      int next = 0;
      const float entry = entryAt(i, next);
      int window = targetPeriod;
      bool unfinished = false;
      if (barCount < i + targetPeriod) {
        window = barCount - i;
        unfinished = true;
      }
      int exit = i;
      if (i < barCount - next - 1) {
        exit = i + next + 1;
        for (int j = exit + 1; j < i + window && j <= last; ++j)
          if (typ(j) > typ(exit)) exit = j;
      }
      const float sell = typ(exit);
      // Bars held count from the signal bar i, not from the deferred entry.
      const int verdict = unfinished ? TRADE_UNFINISHED : target(change(entry, sell), exit - i) ? TRADE_SUCCESS : TRADE_FAILURE;
      record(std::min(i + next, last), std::min(exit, last), entry, sell, verdict, 0);
    }
  } else if (mode == TEST_SELL_ONLY) {
    // Each sell signal is priced against the lowest typical price among the targetPeriod bars
    // before it, searched from the bar just before the signal. With fewer earlier bars the search
    // starts at bar 0 and the trade is unfinished; a signal on bar 0 pairs with itself.
    for (int i = start; i < barCount; ++i) {
      if (!sellSignals[i]) continue;
      const float sell = typ(i);
      bool unfinished = false;
      int from = i - targetPeriod;
      if (from < 0) {
        from = 0;
        unfinished = true;
      }
      int entry = i == 0 ? 0 : i - 1;
      for (int j = from; j < i; ++j)
        if (typ(j) < typ(entry)) entry = j;
      const float buy = typ(entry);
      const int verdict = unfinished ? TRADE_UNFINISHED : target(change(buy, sell), i - entry) ? TRADE_SUCCESS : TRADE_FAILURE;
      record(entry, i, buy, sell, verdict, 0);
    }
  } else {
    // Trades never overlap. The first sell signal after the entry bar closes a trade, buy signals
    // in between are ignored, and scanning resumes after that sell signal. Without a later sell
    // signal the trade runs to the last bar, is unfinished and ends the scan.
    int i = start;
    while (i < barCount) {
      if (!buySignals[i]) {
        ++i;
        continue;
      }
      int next = 0;
      const float entry = entryAt(i, next);
      const int entryBar = std::min(i + next, last);
      int signal = -1;
      for (int j = i + next + 1; j <= last; ++j)
        if (sellSignals[j]) {
          signal = j;
          break;
        }
      const bool unfinished = signal < 0;
      const int exitSignal = unfinished ? last : signal;
      int exit = exitSignal, stop = 0;
      const int maxDays = static_cast<int>(a.maxDays);
      // Only bars strictly between the entry and the exit signal are checked, and the first one
      // breaching the stop loss or the take profit ends the trade there with stop set. The
      // maximum-days test does not depend on j, so it fires on the first bar that neither stop
      // catches: with i 10, next 0, a sell signal at 30 and maxDays 5, the exit becomes bar 15.
      for (int j = entryBar + 1; j < exitSignal; ++j) {
        const float pct = change(entry, typ(j)) * 100.0f;
        if (a.stopLossOn && pct < -a.stopLossRate) {
          exit = j;
        } else if (a.takeProfitOn && pct > a.takeProfitRate) {
          exit = j;
        } else if (a.maxDaysOn && exitSignal - i - next > maxDays) {
          exit = i + next + maxDays;
        } else {
          continue;
        }
        stop = 1;
        break;
      }
      // Keeps the exit at least one bar after entry and inside the data: maxDays 0 would give exit
      // i+next, so it moves to the next bar. An entry on the last bar exits on that same bar.
      exit = std::min(std::max(exit, entryBar + 1), last);
      const float sell = typ(exit);
      const int verdict = unfinished       ? TRADE_UNFINISHED
                          : exit == i      ? TRADE_FAILURE
                          : target(change(entry, sell), exit - i) ? TRADE_SUCCESS
                                                                  : TRADE_FAILURE;
      record(entryBar, exit, entry, sell, verdict, stop);
      i = unfinished ? barCount : signal + 1;
    }
  }
  // successRatio is a fraction from 0 to 1 of the kept trades.
  result->tradeCount = static_cast<int32_t>(result->trades.size());
  result->successRatio =
      result->tradeCount ? static_cast<float>(result->successCount) / static_cast<float>(result->tradeCount) : 0.0f;
  m_testResults.push_back(std::move(result));
  return true;
}

// Averages per stock, not per trade: each result adds its mean returnPct and its percentage of
// trades with a positive return, which is not the success verdict. Results whose stock is not
// found, or that have no trades, add nothing, yet they stay in the divisor, so means of 2 and 4
// with a third, empty result give 2. avgTrades is the total trade count, not-found stocks
// included, divided by the result count and rounded down.
float CConditionSet::CalcAverageReturn(float* winRatePct, int* avgTrades) const {
  if (winRatePct) *winRatePct = 0.0f;
  if (avgTrades) *avgTrades = 0;
  if (m_testResults.empty()) return 0.0f;
  double sumMean = 0, sumShare = 0;
  long long trades = 0;
  for (const auto& r : m_testResults) {
    trades += r->tradeCount;
    if (!m_marketDoc || !m_marketDoc->FindStock(r->code, r->kind) || r->trades.empty()) continue;
    double sum = 0;
    int wins = 0;
    for (const PickTradeRecord& t : r->trades) {
      sum += t.returnPct;
      wins += t.returnPct > 0.0f;
    }
    sumMean += sum / static_cast<double>(r->trades.size());
    sumShare += 100.0 * wins / static_cast<double>(r->trades.size());
  }
  const double n = static_cast<double>(m_testResults.size());
  if (winRatePct) *winRatePct = static_cast<float>(sumShare / n);
  if (avgTrades) *avgTrades = static_cast<int>(trades / static_cast<long long>(m_testResults.size()));
  return static_cast<float>(sumMean / n);
}

void CConditionSet::ClearTestResults() { m_testResults.clear(); }
