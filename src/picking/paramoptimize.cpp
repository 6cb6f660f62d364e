/*
 * Searches for a formula's parameter values by back-test, and reads and writes the settings file
 * that supplies rounds and holding period. SetTarget turns a stored condition or a bare formula
 * into one condition on the formula's signal line, and records the bars, period and stocks. Run
 * then scans each marked parameter over a window, calling Score for every candidate; Score
 * back-tests the condition on every stock in a fresh CConditionSet. The caller must set m_running
 * before Run. Run clears it on every exit, and Stop ends Score or Run at their next check.
 */
#include "picking/paramoptimize.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "datastore/document/marketdoc.h"
#include "datastore/files/klinetransfer.h"
#include "datastore/stockkind.h"
#include "formula/formularcontent.h"
#include "formula/formularengine.h"
#include "picking/conditionset.h"
#include "platform/gbk.h"
#include "platform/paths.h"

namespace {

const char* const kParamSettingFile = "data\\ParamSetting.par";

constexpr int kSignalBuy = 107;
constexpr int kSignalSell = 108;

}  // namespace

bool LoadParamSettings(ParamSettingRecord& settings) {
  const std::string path = zv::StorePath(kParamSettingFile);
  std::string bytes;
  // A missing file is not made here: opening the dialog writes nothing, OK writes it whole.
  if (!zv::ReadWholeFile(path, bytes)) return false;
  // A file shorter than the record leaves settings untouched, and bytes past the record are
  // ignored.
  if (bytes.size() < sizeof(ParamSettingRecord)) return false;
  std::memcpy(&settings, bytes.data(), sizeof(ParamSettingRecord));
  return true;
}

bool SaveParamSettings(const ParamSettingRecord& settings) {
  zv::MakeDirs(zv::StorePath("data\\"));
  return zv::WriteFileAtomic(zv::StorePath(kParamSettingFile), &settings, sizeof(ParamSettingRecord));
}

int SettingsRounds(const ParamSettingRecord& settings) {
  const int r = settings.rounds;
  // A stored 0 or 1, for example, gives kDefaultOptimizeRounds (5).
  return r >= 2 && r <= 1000 ? r : kDefaultOptimizeRounds;
}

int SettingsHoldPeriod(const ParamSettingRecord& settings) {
  const int n = settings.holdPeriod;
  return n >= 1 && n <= kMaxOptimizeHold ? n : kDefaultOptimizeHold;
}

const char* OptimizeStatusText(OptimizeStatus status) {
  switch (status) {
    case OPT_BAD_KIND: return "此类指标不能进行参数优化！";
    case OPT_NO_FORMULA: return "系统找不到此指标！";
    case OPT_NO_SIGNAL_LINE: return "此指标没有买入条件，请加入买入条件方可优选参数！";
    case OPT_NOT_ALLOWED: return "此指标不允许优化参数！";
    case OPT_NO_PARAMETER: return "没有需要优化的参数！";
    case OPT_NO_STOCKS: return "没有要优化参数的股票，请先加入股票！";
    default: return "";
  }
}

// A count of steps as an int: a step tiny against its range must not overflow the conversion.
int StepCount(double value) {
  // The negated test also turns a NaN count into 0 steps.
  if (!(value > 0)) return 0;
  return value >= 2147483647.0 ? 2147483647 : static_cast<int>(value);
}

OptimizeWindow OptimizeScanWindow(float current, float minimum, float maximum, float step, int round, int rounds) {
  double lo = minimum, hi = maximum;
  if (round > 0 && rounds > 0) {
    // From round 1 on, the window is centred on the current value. w is the number of whole steps
    // across the range, and h is the half-width in steps, which shrinks each round. E.g. range
    // 0..100, step 1, 5 rounds: round 1 gives h = int((4/15 + 0.1) x 100) = 36, and round 4 gives
    // int((1/15 + 0.1) x 100) = 16. Round 0 keeps the whole range.
    const int w = StepCount((static_cast<double>(maximum) - minimum) / step);
    const int h = StepCount((static_cast<double>(rounds - round) / (3.0 * rounds) + 0.1) * w);
    hi = current + static_cast<double>(h) * step;
    // A top beyond the range falls back to maximum: current 90 with h 36 gives 126, so hi becomes
    // 100. Scans stop below hi, so hi itself is not tried.
    if (hi > maximum || hi < minimum) hi = maximum;
    lo = current - static_cast<double>(h) * step;
    if (lo < minimum) lo = minimum;
    if (lo > maximum) lo = maximum;
  }
  if (lo < minimum) lo = minimum;
  return {lo, hi};
}

CParamOptimizer::CParamOptimizer(IMarketDoc* doc) : m_doc(doc) {}

OptimizeStatus CParamOptimizer::SetTarget(const ConditionItem* condition, const KlineRecord* bars, int count,
                                          CFormularContent* formula, int period, TickList* ticks,
                                          const std::vector<StockListItem>& stocks) {
  // Without a condition, the target starts from a zeroed item marked as an indicator, so the kind
  // check passes and the formula branch fills in the rest.
  m_condition = condition ? *condition : ConditionItem{};
  if (!condition) m_condition.kind = COND_INDICATOR;
  m_bars = bars;
  m_barCount = bars ? count : 0;
  m_formula = formula;
  m_period = period;
  m_ticks = ticks;
  m_stocks = stocks;
  if (m_condition.kind < -4 || m_condition.kind > COND_INDICATOR) return m_status = OPT_BAD_KIND;
  if (formula) {
    // The formula is compiled over 20 blank bars only to learn its lines' draw types. The default
    // values are registered under lowercase names before Compile.
    std::vector<KlineRecord> blank(20);
    CFormularEngineExt e(0, 19, blank.data(), formula, IndexSymbolOf(m_doc, 0), 0, nullptr, PERIOD_DAY, 1, m_doc);
    for (int i = 0; i < formula->ParamCount(); ++i) {
      std::string name = formula->m_paramNames[i];
      zv::GbkAsciiLower(name);
      e.AddParameter(name, formula->m_block.defaultValue[i]);
    }
    e.Compile();
    int line = -1, side = 0;
    // The first line drawn as kSignalBuy or kSignalSell becomes the condition's line; side is 1
    // for sell and 0 for buy.
    for (int i = 0; i < e.GetLineCount() && i < fcode::MAX_LINES; ++i)
      if (e.m_drawType[i] == kSignalBuy || e.m_drawType[i] == kSignalSell) {
        line = i;
        side = e.m_drawType[i] == kSignalSell ? 1 : 0;
        break;
      }
    if (line < 0) return m_status = OPT_NO_SIGNAL_LINE;
    m_condition.line = line;
    m_condition.periodIndex = PeriodToIndex(period);
    // A period missing from the condition table falls back to the day index, while m_period keeps
    // the given period for loading bars.
    if (m_condition.periodIndex < 0) m_condition.periodIndex = CONDITION_DAY_INDEX;
    m_condition.side = side;
    m_condition.barsNeeded = 1500;
    m_condition.relation = REL_ABOVE;
    m_condition.value1 = m_condition.value2 = 0.0f;
    m_condition.value1Line = m_condition.value2Line = -1;
    zv::CopyGbkField(m_condition.name, sizeof m_condition.name, formula->m_name);
    for (int i = 0; i < formula->ParamCount(); ++i) m_condition.params[i] = formula->m_block.defaultValue[i];
  } else {
    // A stored condition finds its formula by kind and name. Its own period index (day when out of
    // range) replaces the period argument.
    m_formula = CConditionEngine::FindFormula(m_condition.kind, zv::FieldString(m_condition.name, sizeof m_condition.name), m_doc);
    if (!m_formula) return m_status = OPT_NO_FORMULA;
    const int pi = m_condition.periodIndex >= 0 && m_condition.periodIndex < CONDITION_PERIOD_COUNT
                       ? m_condition.periodIndex
                       : CONDITION_DAY_INDEX;
    m_period = ConditionPeriods()[pi].code;
  }
  return m_status = OPT_OK;
}

bool CParamOptimizer::Score(float* averageReturn, float* winPct, int* averageTrades) {
  CConditionSet work(m_doc);
  // A fresh set per call keeps earlier candidates' results out of this score. The formula's own
  // buy/sell extras, when present, replace the set's.
  if (m_formula && m_formula->m_pAdditional) work.m_buySellAdditional = *m_formula->m_pAdditional;
  work.m_conditions.push_back(m_condition);
  KlineArray loaded;
  for (const StockListItem& s : m_stocks) {
    if (!m_running) return false;
    const std::string code = zv::FieldString(s.code, sizeof s.code);
    // With preloaded bars, every listed stock is tested on those same bars. Otherwise each stock's
    // bars of m_period are loaded into one reused array.
    int n = m_barCount;
    KlineRecord* p = const_cast<KlineRecord*>(m_bars);
    if (!m_bars) {
      n = CConditionEngine::LoadConditionKline(m_doc, code, s.kind, loaded, 1500, m_period, m_ticks, true, nullptr);
      p = loaded.data();
    }
    // m_holdPeriod is each test's target period, and 0.1 its target profit.
    work.TestStock(code, s.kind, n, &p, m_holdPeriod, 0.1f, m_ticks, nullptr, nullptr);
    if (m_cb.stockDone) m_cb.stockDone();
  }
  if (!m_running) return false;
  *averageReturn = work.CalcAverageReturn(winPct, averageTrades);
  return true;
}

int CParamOptimizer::Run(const Callbacks& callbacks) {
  m_cb = callbacks;
  m_log.clear();
  auto refuse = [&](OptimizeStatus s) {
    m_status = s;
    m_running = 0;
    return 0;
  };
  if (!m_running) return refuse(OPT_STOPPED);
  if (!m_formula) return refuse(OPT_NO_FORMULA);
  CFormularContent& f = *m_formula;
  if (!f.m_block.trialFlag) return refuse(OPT_NOT_ALLOWED);
  if (m_condition.kind < -4 || m_condition.kind > COND_INDICATOR) return refuse(OPT_BAD_KIND);
  const int count = f.ParamCount();
  bool marked = false;
  for (int i = 0; i < count; ++i) marked = marked || f.m_block.optimize[i];
  if (!marked) return refuse(OPT_NO_PARAMETER);
  if (m_stocks.empty()) return refuse(OPT_NO_STOCKS);
  // More than 10 stocks need a yes from confirmMany; a missing callback counts as no.
  if (m_stocks.size() > 10 && !(m_cb.confirmMany && m_cb.confirmMany(static_cast<int>(m_stocks.size()))))
    return refuse(OPT_DECLINED);

  // The trial values start as the condition does, so a parameter that never improves keeps a
  // value inside its range rather than an old trial value outside it.
  for (int i = 0; i < count; ++i) {
    const float t = f.m_trialValues[i];
    const float v = t >= f.m_block.minValue[i] && t <= f.m_block.maxValue[i] ? t : f.m_block.defaultValue[i];
    m_condition.params[i] = v;
    f.m_trialValues[i] = v;
  }
  double total = 0;
  for (int i = 0; i < count; ++i) {
    // A step of zero or less is set to 1 in the formula itself, before the total and the scans use
    // it.
    if (f.m_block.step[i] <= 0.0f) f.m_block.step[i] = 1.0f;
    if (!f.m_block.optimize[i]) continue;
    // total sums the full-range step counts of the marked parameters, clamped at each addition.
    // Every round reports progress against it, even though later rounds scan narrower windows.
    total = StepCount(total + (static_cast<double>(f.m_block.maxValue[i]) - f.m_block.minValue[i]) / f.m_block.step[i]);
  }
  const int rounds = m_rounds;
  // best carries across rounds and parameters, so a candidate must beat every earlier score;
  // starting at 0, only a positive score qualifies.
  float best = 0.0f;
  char line[160];
  for (int r = 0; r < rounds; ++r) {
    int position = 0;
    if (m_cb.progress) m_cb.progress(0, static_cast<int>(total));
    for (int p = 0; p < count; ++p) {
      const float step = f.m_block.step[p];
      if (!f.m_block.optimize[p] || step == 0.0f) continue;
      const float minimum = f.m_block.minValue[p], maximum = f.m_block.maxValue[p];
      const OptimizeWindow win = OptimizeScanWindow(m_condition.params[p], minimum, maximum, step, r, rounds);
      for (int k = 0;; ++k) {
        const double dv = win.lo + static_cast<double>(k) * step;
        // Values run from lo in whole steps while below hi: lo 0, step 5, hi 23 tries 0, 5, 10, 15
        // and 20.
        if (!(dv < win.hi && dv >= minimum)) break;
        const float v = static_cast<float>(dv);
        m_condition.params[p] = v;
        if (m_cb.progress) m_cb.progress(++position, static_cast<int>(total));
        float average = 0.0f, winPct = 0.0f;
        int trades = 0;
        if (!Score(&average, &winPct, &trades)) return refuse(OPT_STOPPED);
        // The score is average return times winning share. An improvement must exceed best by more
        // than 0.1% and come with more than 2 average trades: best 10.0 needs a score above 10.01.
        const float score = average * winPct;
        if (score > best * 1.001f && trades > 2) {
          best = score;
          f.m_trialValues[p] = v;
          m_log += zv::Utf8ToGbk("参数：");
          for (int i = 0; i < count; ++i) m_log += FormatConditionNumber(m_condition.params[i]) + " ";
          m_log += "\r\n";
          std::snprintf(line, sizeof line, "%.2f", static_cast<double>(average));
          m_log += zv::Utf8ToGbk("平均收益：") + line;
          std::snprintf(line, sizeof line, " %s%d %s%d\r\n", zv::Utf8ToGbk("盈亏系数：").c_str(),
                        static_cast<int>(winPct), zv::Utf8ToGbk("交易次数：").c_str(), trades);
          m_log += line;
          if (m_cb.logged) m_cb.logged();
          if (!m_running) return refuse(OPT_STOPPED);
        }
      }
      // The parameter returns to its best (or starting) value, so later parameters are scanned
      // with it fixed.
      m_condition.params[p] = f.m_trialValues[p];
    }
  }
  m_running = 0;
  m_status = OPT_OK;
  return 1;
}

std::string CParamOptimizer::SummaryText(int checkValue) {
  if (!m_formula || checkValue != 1)
    return zv::Utf8ToGbk("请设置好各项参数后，点击“执行优化计算”按钮进行优化参数。");
  CFormularContent& f = *m_formula;
  std::string s = zv::Utf8ToGbk("优化后的参数为：\r\n");
  for (int i = 0; i < f.ParamCount(); ++i) {
    float& t = f.m_trialValues[i];
    // An out-of-range trial value is reset to the default in the formula itself, not only in the
    // text.
    if (t < f.m_block.minValue[i] || t > f.m_block.maxValue[i]) t = f.m_block.defaultValue[i];
    s += f.m_paramNames[i] + ":" + FormatConditionNumber(t) + "  ";
  }
  return s + "\r\n";
}
