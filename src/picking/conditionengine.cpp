/*
 * Builds the condition pickers' tables and turns a condition item into something the formula
 * engine can run. An item's formula comes from FindFormula: one of two built-in alert formulas, a
 * document formula, or the item's name text used as source. CalcBarsNeeded measures how many bars
 * a condition needs by running it over reference day bars. CCompiledCondition is split into
 * Compile and Calc so that one compiled item can run over many stocks' bars. ConditionToFormula
 * and FormulaLineName produce the text used when an indicator or finance field is judged as
 * condition text, and LoadConditionKline supplies the bars.
 */
#include "picking/conditionengine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "datastore/document/marketdoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/klinetransfer.h"
#include "datastore/files/periodcontext.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/stockkind.h"
#include "formula/formularcontent.h"
#include "formula/formularengine.h"
#include "platform/gbk.h"
#include "platform/services.h"

// Built once on first call as a function-local static, with the names converted to GBK; each entry
// pairs a period code with its name.
const std::array<ConditionPeriod, CONDITION_PERIOD_COUNT>& ConditionPeriods() {
  static const std::array<ConditionPeriod, CONDITION_PERIOD_COUNT> periods = [] {
    const std::pair<int32_t, const char*> rows[CONDITION_PERIOD_COUNT] = {
        {25, "换手"},    {35, "1分钟线"}, {1, "5分钟线"}, {2, "15分钟线"}, {3, "30分钟线"}, {4, "60分钟线"},
        {5, "日线"},     {6, "周线"},     {7, "月线"},    {8, "年线"},     {15, "多日线"},
    };
    std::array<ConditionPeriod, CONDITION_PERIOD_COUNT> out;
    for (int i = 0; i < CONDITION_PERIOD_COUNT; ++i) out[i] = {rows[i].first, zv::Utf8ToGbk(rows[i].second)};
    return out;
  }();
  return periods;
}

// Built once and converted to GBK in the same way as the period table, and indexed by relation.
const std::array<std::string, REL_COUNT>& ConditionRelations() {
  static const std::array<std::string, REL_COUNT> relations = [] {
    const char* const rows[REL_COUNT] = {
        "大于参数1", "小于参数1", "等于参数1", "上穿参数1", "下破参数1", "大于参数1小于参数2",
        "维持参数1周期后上穿参数2", "维持参数1周期后下破参数2",
    };
    std::array<std::string, REL_COUNT> out;
    for (int i = 0; i < REL_COUNT; ++i) out[i] = zv::Utf8ToGbk(rows[i]);
    return out;
  }();
  return relations;
}

// The entries of the 37 finance fields that the list offers, in field order.
const std::array<FundamentalItem, FUNDAMENTAL_COUNT>& Fundamentals() {
  // Each entry pairs the offered name with the field number passed to finance();
  // ConditionToFormula picks an entry by the item's line.
  static const std::array<FundamentalItem, FUNDAMENTAL_COUNT> items = [] {
    const std::pair<const char*, int32_t> rows[FUNDAMENTAL_COUNT] = {
        {"总股本(万股)", 1},       {"国家股(万股)", 2},     {"发起法人股(万股)", 3},   {"法人股(万股)", 4},
        {"B股(万股)", 5},          {"Ｈ股(万股)", 6},       {"流通A股(万股)", 7},      {"职工股(万股)", 8},
        {"转配股(万股)", 9},       {"总资产(万元)", 10},    {"流动资产(万元)", 11},    {"固定资产(万元)", 12},
        {"无形资产(万元)", 13},    {"长期投资(万元)", 14},  {"流动负债(万元)", 15},    {"长期负债(万元)", 16},
        {"资本公积金(万元)", 17},  {"每股公积金(元)", 18},  {"股东权益(万元)", 19},    {"主营业务(万元)", 20},
        {"主营利润(万元)", 21},    {"其它利润(万元)", 22},  {"利润总额(万元)", 23},    {"利润总额(万元)", 29},
        {"净利润(万元)", 31},      {"未分配利润(万元)", 32}, {"每股未分配利润(元)", 33}, {"每股收益(元)", 34},
        {"每股净资产(元)", 35},    {"股东权益比率(%)", 36}, {"净资产收益率(%)", 37},
    };
    std::array<FundamentalItem, FUNDAMENTAL_COUNT> out;
    for (int i = 0; i < FUNDAMENTAL_COUNT; ++i) out[i] = {zv::Utf8ToGbk(rows[i].first), rows[i].second};
    return out;
  }();
  return items;
}

namespace {

// Index 0 builds the price alert and 1 the rise-or-fall alert. Each has two parameters, a low
// bound and a high bound, with their ranges and defaults (10 and 20, or -5 and 5), and allows only
// the day period.
std::unique_ptr<CFormularContent> MakeAlarmFormula(int index) {
  auto f = std::make_unique<CFormularContent>();
  const bool price = index == 0;
  f->m_name = zv::Utf8ToGbk(price ? "价格预警" : "涨跌幅预警");
  f->m_source = price ? "(dynainfo(7))" : "(dynainfo(7)-dynainfo(3))*100/dynainfo(3)";
  f->m_paramNames[0] = zv::Utf8ToGbk(price ? "价低于" : "涨跌幅低于百分之");
  f->m_paramNames[1] = zv::Utf8ToGbk(price ? "或价高于" : "或涨跌幅高于百分之");
  f->m_usage = zv::Utf8ToGbk(price ? "股票最新价低于 param#1 \r\n或高于 param#2 "
                                   : "股票涨跌幅低于百分之 param#1\r\n 或高于百分之 param#2 ");
  f->m_block.paramCount = 2;
  const float maxv = price ? 9000.0f : 10000.0f, minv = price ? 0.1f : -10000.0f;
  f->m_block.maxValue[0] = f->m_block.maxValue[1] = maxv;
  f->m_block.minValue[0] = f->m_block.minValue[1] = minv;
  f->m_block.defaultValue[0] = price ? 10.0f : -5.0f;
  f->m_block.defaultValue[1] = price ? 20.0f : 5.0f;
  std::memset(f->m_block.periodFlags, 0, sizeof f->m_block.periodFlags);
  f->m_block.periodFlags[CONDITION_DAY_INDEX] = 1;
  f->ResetPeriodParams();
  return f;
}

// The day series a formula is measured on when no reference stock has bars: flat enough for
// any function to produce values, so the first valid bars depend on the formula alone.
std::vector<KlineRecord> SyntheticDayBars(int n) {
  // Closes cycle through 10.0..10.6 with period 7 and volumes through 1000..1004 with period 5,
  // one bar per day: bar 8 closes at 10.1. Highs and lows stay 0.1 from the close.
  std::vector<KlineRecord> v(static_cast<size_t>(n));
  const int32_t t0 = static_cast<int32_t>(zv::MakeLocalTime(2000, 1, 4, 15));
  for (int i = 0; i < n; ++i) {
    KlineRecord& r = v[static_cast<size_t>(i)];
    const float c = 10.0f + 0.1f * static_cast<float>(i % 7);
    r.time = t0 + i * 86400;
    r.open = c - 0.05f;
    r.high = c + 0.1f;
    r.low = c - 0.1f;
    r.close = c;
    r.volume = 1000.0f + static_cast<float>(i % 5);
    r.amount = r.volume * c;
  }
  return v;
}

// Up to 2000 day bars of the first reference symbol with at least 500; shIndex stands for the
// Shanghai index.
std::vector<KlineRecord> ReferenceBars(IPeriodContext& periods, const std::string& shIndex) {
  static const struct {
    const char* code;
    int kind;
  } kRefs[] = {{"600640", 1}, {"600639", 1}, {"600811", 1}, {"600638", 1},
               {"600642", 1}, {"600641", 1}, {nullptr, 0},  {"1A0002", 0}};
  KlineArray bars;
  // References are tried in order, with the null entry reading shIndex, and the first with at
  // least 500 bars ends the search. If none reaches 500, whatever the last read left in bars is
  // used; the synthetic series is used only when there are no bars at all.
  for (const auto& r : kRefs) {
    const std::string code = r.code ? r.code : shIndex;
    ReadKlineByPeriod(periods, code, r.kind, bars, 2000, PERIOD_DAY, nullptr, 0, false);
    if (bars.size() >= 500) break;
  }
  // Only the newest 2000 bars are kept.
  if (bars.size() > 2000) bars.erase(bars.begin(), bars.end() - 2000);
  if (bars.empty()) return SyntheticDayBars(2000);
  return std::vector<KlineRecord>(bars.begin(), bars.end());
}

void AddItemParams(CFormularEngine& e, const CFormularContent& f, const ConditionItem& item) {
  const int n = f.ParamCount();
  for (int i = 0; i < n; ++i) {
    // Parameter names are bound in ASCII lower case, by position, to the item's values.
    std::string name = f.m_paramNames[i];
    zv::GbkAsciiLower(name);
    e.AddParameter(name, item.params[i]);
  }
}

std::string LineRef(const std::string& formulaName, CFormularContent* f, int line, IMarketDoc* doc) {
  return "\"" + formulaName + "." + CConditionEngine::FormulaLineName(f, line, doc) + "\"";
}

}  // namespace

CFormularContent* BuildAlarmFormula(int index) {
  // Each formula is built on first request and kept for the life of the program; callers get a
  // pointer they do not own. Any index other than 0 or 1 gives null.
  static std::unique_ptr<CFormularContent> formulas[2];
  if (index < 0 || index > 1) return nullptr;
  if (!formulas[index]) formulas[index] = MakeAlarmFormula(index);
  return formulas[index].get();
}

std::string PeriodToName(int code) {
  const int i = PeriodToIndex(code);
  return i < 0 ? std::string() : std::string(ConditionPeriods()[i].name);
}

int IsPeriodAllowed(int code, const CFormularContent* formula) {
  const int i = PeriodToIndex(code);
  return formula && i >= 0 && formula->m_block.periodFlags[i] ? 1 : 0;
}

std::string FormatConditionNumber(float value) {
  char buf[64];
  // Formats with three decimals, then strips trailing zeros and a bare point: 2.0 gives "2", 1.5
  // gives "1.5", and 0.125 stays as it is.
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(value));
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

ConditionItem MakeConditionItem(IMarketDoc* doc, int kind, const std::string& name, int line) {
  // Zero-filled, then set to the day period with constant operands (line -1). params take the
  // formula's defaults when the formula is found and stay 0 otherwise.
  ConditionItem item{};
  item.kind = kind;
  zv::CopyGbkField(item.name, sizeof item.name, name);
  item.line = line;
  item.periodIndex = CONDITION_DAY_INDEX;
  item.value1Line = -1;
  item.value2Line = -1;
  if (CFormularContent* f = CConditionEngine::FindFormula(kind, name, doc))
    for (int i = 0; i < f->ParamCount(); ++i) item.params[i] = f->m_block.defaultValue[i];
  return item;
}

CFormularContent* CConditionEngine::FindFormula(int kind, const std::string& name, IMarketDoc* doc) {
  // Kinds from COND_KLINEMODE to COND_INDICATOR index the document's formula groups as -kind - 1,
  // so kind -1 reads group 0. Any other kind, or a call without a document, gives no formula.
  if (kind == COND_PRICE_ALARM) return BuildAlarmFormula(0);
  if (kind == COND_RISE_ALARM) return BuildAlarmFormula(1);
  if (kind > COND_INDICATOR || kind < COND_KLINEMODE || !doc) return nullptr;
  for (CFormularContent* f : doc->Formulas(-kind - 1))
    if (f && f->m_name == name) return f;
  return nullptr;
}

std::string CConditionEngine::FormulaLineName(CFormularContent* formula, int index, IMarketDoc* doc) {
  if (!formula) return std::string();
  // A condition's text names its lines on every stock of a run: the names are kept per formula
  // and compiled again only when its text or parameters changed.
  struct Names {
    std::string source;
    std::vector<std::string> names;
  };
  // Kept per thread, keyed by the formula's address and checked against its source and parameter
  // names, so an edited formula is compiled again.
  thread_local std::unordered_map<const CFormularContent*, Names> cache;
  std::string key = formula->m_source;
  for (int i = 0; i < formula->ParamCount(); ++i) key += '\n' + formula->m_paramNames[i];
  Names& entry = cache[formula];
  if (entry.names.empty() || entry.source != key) {
    // Line names need only a compile, so 20 blank bars, the main index and the default parameters
    // are enough.
    std::vector<KlineRecord> blank(20);
    CFormularEngineExt e(0, 19, blank.data(), formula, IndexSymbolOf(doc, 0), 0, nullptr, PERIOD_DAY, 1, doc);
    for (int i = 0; i < formula->ParamCount(); ++i) {
      std::string name = formula->m_paramNames[i];
      zv::GbkAsciiLower(name);
      e.AddParameter(name, formula->m_block.defaultValue[i]);
    }
    e.Compile();
    entry.source = key;
    entry.names.clear();
    for (int i = 0; i < e.GetLineCount(); ++i) {
      std::string name = e.GetLineName(i);
      zv::GbkAsciiUpper(name);
      entry.names.push_back(name);
    }
    // A single empty name stops the entry from looking unfilled; an empty list would be compiled
    // again on every call.
    if (entry.names.empty()) entry.names.emplace_back();  // none: "" for every index
  }
  return index >= 0 && index < static_cast<int>(entry.names.size()) ? entry.names[static_cast<size_t>(index)]
                                                                      : std::string();
}

std::string CConditionEngine::ConditionToFormula(const ConditionItem& item, CFormularContent* formula, IMarketDoc* doc) {
  if (item.kind != COND_INDICATOR && item.kind != COND_FUNDAMENTAL) return std::string();
  // Without a formula, the item's stored name is used in the line references.
  const std::string fname = formula ? formula->m_name : zv::FieldString(item.name, sizeof item.name);
  std::string L;
  if (item.kind == COND_FUNDAMENTAL) {
    const int pos = item.line >= 0 && item.line < FUNDAMENTAL_COUNT ? item.line : 0;
    L = "finance(" + std::to_string(Fundamentals()[pos].field) + ")";
  } else {
    // The reference is the quoted "name.LINE" followed by the parameters when the formula has any:
    // formula F, line A, params 5 and 10 give "F.A"(5,10).
    L = LineRef(fname, formula, item.line, doc);
    const int n = formula ? formula->ParamCount() : 0;
    if (n > 0) {
      L += "(";
      for (int i = 0; i < n; ++i) {
        if (i) L += ",";
        L += FormatConditionNumber(item.params[i]);
      }
      L += ")";
    }
  }
  auto operand = [&](float value, int line) {
    // The operand is a number for finance fields or for line -1; otherwise it refers to another
    // line of the same formula.
    if (item.kind == COND_FUNDAMENTAL || line == -1) return FormatConditionNumber(value);
    return LineRef(fname, formula, line, doc);
  };
  const std::string A = operand(item.value1, item.value1Line);
  const std::string B = operand(item.value2, item.value2Line);
  // With L as "F.A"(5,10) and value 20, REL_CROSS_UP gives cross("F.A"(5,10),20). Cross down swaps
  // the two operands, and the between relation uses both values.
  switch (item.relation) {
    case REL_ABOVE: return L + ">" + A;
    case REL_BELOW: return L + "<" + A;
    case REL_EQUAL: return L + "=" + A;
    case REL_CROSS_UP: return "cross(" + L + "," + A + ")";
    case REL_CROSS_DOWN: return "cross(" + A + "," + L + ")";
    case REL_BETWEEN: return L + ">" + A + " and " + L + "<" + B;
    case REL_SLOW_UP: return "slowupcross(" + A + "," + L + "," + B + ")";
    case REL_SLOW_DOWN: return "slowdowncross(" + A + "," + L + "," + B + ")";
    default: return std::string();
  }
}

int CConditionEngine::CalcBarsNeeded(const ConditionItem& item, IMarketDoc* doc, int margin) {
  // The built-in alerts read the latest quote only; measured on the main index they would fail
  // wherever its quote is missing, and the scan would pass them over for good.
  if (item.kind == COND_FUNDAMENTAL || item.kind == COND_PRICE_ALARM || item.kind == COND_RISE_ALARM) return 1;
  CFormularContent* f = nullptr;
  std::unique_ptr<CFormularContent> temp;
  // Negative kinds name a formula. Any other kind keeps the formula's source text in its name
  // field, which is compiled as a temporary content.
  if (item.kind < 0) {
    f = FindFormula(item.kind, zv::FieldString(item.name, sizeof item.name), doc);
    if (!f) return -2;
  } else {
    temp = std::make_unique<CFormularContent>();
    temp->m_source = zv::FieldString(item.name, sizeof item.name);
    f = temp.get();
  }
  const std::string shIndex = IndexSymbolOf(doc, 0);
  const std::vector<KlineRecord> bars = ReferenceBars(PeriodsOf(doc), shIndex);
  const int n = static_cast<int>(bars.size());
  CFormularEngineExt e(0, n - 1, bars.data(), f, shIndex, 0, nullptr, PERIOD_DAY, 1, doc);
  if (item.kind < 0) AddItemParams(e, *f, item);
  // -2 means there is no formula or the calculation or a line failed. -1 means the engine reports
  // that it needs history, so the need cannot be measured on these bars.
  if (e.Calculate() != FORMULAR_OK) return -2;
  if (e.m_needsHistory) return -1;
  const int lines = e.GetLineCount();
  if (lines < 1) return -2;
  std::vector<float> buffer(static_cast<size_t>(n));
  int first = 0;
  // The need is the latest first-valid bar over all lines, plus margin when margin is not
  // negative: first bars 11 and 25 with margin 5 give 30.
  for (int i = 0; i < lines; ++i) {
    CFormularLine line;
    line.m_values = buffer.data();
    std::string name;
    int idx = i;
    if (e.GetLine(idx, line, name) != 0) return -2;
    first = std::max(first, line.m_first);
  }
  return margin >= 0 ? first + margin : first;
}

int CConditionEngine::LoadConditionKline(IMarketDoc* doc, const std::string& code, int kind, KlineArray& bars,
                                         int count, int period, TickList* ticks, bool includeToday, const int32_t* date,
                                         const int32_t* start) {
  IPeriodContext& periods = PeriodsOf(doc);
  // Only a past day (date given) of a tick period goes through the tick file; every other request
  // reads stored bars.
  if (!date || !IsTickPeriod(periods, period))
    return ReadKlineByPeriod(periods, code, kind, bars, count, period, ticks, 0, includeToday, date, start);
  // A past day of a tick period: that day's snapshot; none gives no bar.
  std::tm tm = zv::LocalTm(*date);
  char day[16];
  std::strftime(day, sizeof day, "%Y%m%d", &tm);
  TickList local;
  TickList* list = ticks ? ticks : &local;
  // When ticks is given it receives the day's ticks. Both outputs are emptied first, so a missing
  // file leaves no bars.
  list->clear();
  bars.clear();
  // The tick file of that yyyymmdd day, for the Shanghai market or not, according to the kind's
  // market.
  std::unique_ptr<CTickDataFile> file(OpenTickFile(day, GetMarketOfKind(kind) == MARKET_SH, false));
  if (file) {
    file->ReadTicks(code, *list, true);
    CVekKlineTransferKline conv(periods, list);
    conv.ConvertPeriod(code, kind, bars, period, true, false);
  }
  return static_cast<int>(bars.size());
}

int CConditionEngine::LoadConditionKline(IMarketDoc* doc, const std::string& code, int kind, KlineRecord** bars,
                                         int count, int period, TickList* ticks, int extra, bool includeToday,
                                         const int32_t* date, const int32_t* start) {
  if (!bars) return 0;
  IPeriodContext& periods = PeriodsOf(doc);
  if (!date || !IsTickPeriod(periods, period))
    return ReadKlineByPeriod(periods, code, kind, bars, count, period, ticks, extra, includeToday, date, start);
  KlineArray out;
  const int n = LoadConditionKline(doc, code, kind, out, count, period, ticks, includeToday, date);
  // The old buffer is freed and a new one allocated with at least one record plus extra, so the
  // caller always gets a buffer: no bars and extra 3 give room for 4.
  FreeKlines(*bars);
  *bars = AllocKlines(std::max(n, 1) + std::max(extra, 0));
  if (n > 0) std::memcpy(*bars, out.data(), sizeof(KlineRecord) * static_cast<size_t>(n));
  return n;
}

float CConditionEngine::CalcCondition(IMarketDoc* doc, const std::string& code, int kind, int barCount, const ConditionItem& item,
                                      KlineRecord** bars, TickList* ticks, bool asConditionText,
                                      CFormularLine* outLine) {
  // Compiles afresh on every call.
  CCompiledCondition c(doc);
  c.Compile(item, asConditionText);
  return c.Calc(code, kind, barCount, bars, ticks, outLine);
}

CCompiledCondition::CCompiledCondition(IMarketDoc* doc) : m_doc(doc) {}
CCompiledCondition::~CCompiledCondition() = default;
CCompiledCondition::CCompiledCondition(CCompiledCondition&&) noexcept = default;
CCompiledCondition& CCompiledCondition::operator=(CCompiledCondition&&) noexcept = default;

bool CCompiledCondition::Compile(const ConditionItem& item, bool asConditionText) {
  m_engine.reset();
  m_temp.reset();
  m_asConditionText = asConditionText;
  m_line = item.line;
  CFormularContent* f = CConditionEngine::FindFormula(item.kind, zv::FieldString(item.name, sizeof item.name), m_doc);
  // Only the finance kind may lack a formula, and it can then be judged only as condition text.
  if (!f && item.kind != COND_FUNDAMENTAL) return false;
  if (item.kind == COND_INDICATOR || item.kind == COND_FUNDAMENTAL) {
    if (!asConditionText && item.kind == COND_FUNDAMENTAL) return false;
    // As condition text, the item becomes a one-line formula named temp, built by
    // ConditionToFormula. Its parameters are already written into that text, so AddItemParams is
    // skipped for it.
    if (asConditionText) {
      m_temp = std::make_unique<CFormularContent>();
      m_temp->m_name = "temp";
      m_temp->m_source = CConditionEngine::ConditionToFormula(item, f, m_doc);
      f = m_temp.get();
    }
  }
  // An out-of-range period index falls back to the day period.
  const int pi = item.periodIndex >= 0 && item.periodIndex < CONDITION_PERIOD_COUNT ? item.periodIndex
                                                                                    : CONDITION_DAY_INDEX;
  auto e = std::make_unique<CFormularEngineExt>(0, -1, nullptr, f, std::string(), 0, nullptr,
                                                ConditionPeriods()[pi].code, 1, m_doc);
  if (!m_temp) AddItemParams(*e, *f, item);
  // The engine is kept only after CompileOnce succeeds, so a failed Compile leaves m_engine empty
  // and every Calc fails.
  if (!e->CompileOnce()) return false;
  m_engine = std::move(e);
  return true;
}

float CCompiledCondition::Calc(const std::string& code, int kind, int barCount, KlineRecord** bars, TickList* ticks,
                               CFormularLine* outLine) {
  // With outLine the result is a status (0 ok, -1 failed); without it the result is the line's
  // last value, and a failure reads as 0.
  const float failed = outLine ? -1.0f : 0.0f;
  if (!m_engine || barCount < 1 || !bars || !*bars) return failed;
  CFormularEngineExt& e = *m_engine;
  if (e.RunOver(barCount - 1, *bars, code, kind, ticks) != FORMULAR_OK) return failed;
  // Condition text has a single line at index 0; otherwise the item's chosen line is used.
  int idx = m_asConditionText ? 0 : m_line;
  if (!m_asConditionText && idx > e.GetLineCount()) return failed;
  if (!outLine) {
    float value = 0.0f;
    return e.GetLineLastValue(idx, value) == 0 ? value : 0.0f;
  }
  std::string name;
  return e.GetLine(idx, *outLine, name) == 0 ? 0.0f : -1.0f;
}
