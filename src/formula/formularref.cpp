// References to other formulas, periods and stocks.
#include "formula/formularref.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "datastore/document/marketdoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/klinetransfer.h"
#include "datastore/files/periodcontext.h"
#include "datastore/stockkind.h"
#include "formula/formularcontent.h"
#include "formula/formularengine.h"
#include "platform/gbk.h"

namespace {

// Formulas being compiled or run for a reference on this thread, outermost first. A formula
// met again is a cycle; the depth bound also stops chains that never repeat a formula.
thread_local std::vector<const CFormularContent*> t_refChain;
// LoadReference clears this flag before a probe compile and reads it afterwards. That way a cycle
// found at any depth inside the probe is reported as a cycle, not as a formula that failed to
// compile.
thread_local bool t_cycleSeen = false;

// Pushes on construction and pops on destruction, so the chain unwinds on every return path,
// including the early returns inside the probe block.
struct ChainEntry {
  explicit ChainEntry(const CFormularContent* f) { t_refChain.push_back(f); }
  ~ChainEntry() { t_refChain.pop_back(); }
  ChainEntry(const ChainEntry&) = delete;
  ChainEntry& operator=(const ChainEntry&) = delete;
};

// True for a reference to the formula itself, for a chain already at kMaxReferenceDepth, or for a
// formula already on the chain.
bool ClosesCycle(const CFormularContent* f, const CFormularContent* self) {
  if (f == self || int(t_refChain.size()) >= kMaxReferenceDepth) return true;
  return std::find(t_refChain.begin(), t_refChain.end(), f) != t_refChain.end();
}

// Index i of this table becomes reference kind 10 + i in LoadReference and selects the record
// field in KlineField.
const char* const kFieldWords[10] = {"OPEN", "HIGH", "LOW", "CLOSE", "VOL",
                                     "AMOUNT", "ADVANCE", "DECLINE", "BUYVOL", "SELLVOL"};
int FieldNumber(const std::string& word) {
  for (int i = 0; i < 10; ++i)
    if (word == kFieldWords[i]) return i;
  return -1;
}

// Skips both bytes of a GBK pair, so a trail byte that falls in the 'a'..'z' range is left as it
// is.
std::string Upper(std::string s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsGbkPairAt(s, i)) {
      ++i;
      continue;
    }
    if (s[i] >= 'a' && s[i] <= 'z') s[i] = char(s[i] - 'a' + 'A');
  }
  return s;
}

std::string Lower(std::string s) {
  zv::GbkAsciiLower(s);
  return s;
}

// A string of blanks only yields an empty string, which LoadReference treats as a missing part.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A code counts as a stock only if GetStockKind accepts it for one of the two markets and the
// document holds it under that kind.
bool IsTableStock(IMarketDoc* doc, const std::string& code) {
  if (!doc) return false;
  for (uint16_t market : {MARKET_SH, MARKET_SZ}) {
    StockKind kind = GetStockKind(market, code);
    if (kind >= 0 && doc->FindStock(code, kind)) return true;
  }
  return false;
}

float KlineField(const KlineRecord& k, int field) {
  switch (field) {
    case 0: return k.open;
    case 1: return k.high;
    case 2: return k.low;
    case 3: return k.close;
    case 4: return k.volume;
    case 5: return k.amount;
    case 6: return float(k.breadth.advancing);
    case 7: return float(k.breadth.declining);
    case 8: return k.buyVolume;
    // Field 9 is derived: with volume 1000 and buyVolume 600 it gives 400.
    default: return std::fabs(std::fabs(k.volume) - k.buyVolume);
  }
}

bool IsMinutePeriod(int p) { return p >= 1 && p <= 4; }
bool IsDayFamily(int p) { return p >= 5 && p <= 8; }

// Whether a reference to period `want` from an engine of period `have` converts the bars.
// Minute bars also make the longer day periods (a day is the minute bars of one date).
bool Converts(int have, int want) {
  // want 0 means the reference named no period. Conversion only goes to longer bars: have 1 and
  // want 3 converts, have 3 and want 1 does not. Minute periods also convert to every day-family
  // period.
  if (want == 0 || have <= 0 || have == 50) return false;
  if (have == PERIOD_TICK && want == PERIOD_MIN1) return true;
  if (IsMinutePeriod(have) && IsMinutePeriod(want)) return want > have;
  if (IsMinutePeriod(have) && IsDayFamily(want)) return true;
  if (IsDayFamily(have) && IsDayFamily(want)) return want > have;
  return false;
}

// Minute bars folded into one bar per local date, stamped with the date's last bar time so
// that every minute bar of the date lies at or before it.
void GroupIntoDays(std::vector<KlineRecord>& bars) {
  // Compacts in place: o never passes i, and b is copied out before bars[o++] may overwrite its
  // slot.
  size_t o = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    const KlineRecord b = bars[i];
    if (o > 0 && GetDayNumber(bars[o - 1].time, true) == GetDayNumber(b.time, true)) {
      AbsorbBar(bars[o - 1], b, false);
      bars[o - 1].time = b.time;
    } else {
      bars[o++] = b;
    }
  }
  bars.resize(o);
}

// AlignBarsByUnit matches bars whose time divided by this unit is equal.
int TimeUnitOf(int period) { return IsDayFamily(period) ? 86400 : 1440; }

}  // namespace

// Prefers the first market's kind when the document holds the code there. Otherwise it returns the
// second market's kind unchecked, which may be negative.
int FindStockKindByCode(IMarketDoc* doc, const char* code) {
  const std::string c = code ? code : "";
  StockKind sh = GetStockKind(MARKET_SH, c);
  if (sh >= 0 && doc && doc->FindStock(c, sh)) return sh;
  return GetStockKind(MARKET_SZ, c);
}

// Looks for an exact name first, then compares with ASCII letters lowered, so an exact match wins
// over a case-insensitive one.
CFormularContent* FindReferencedFormula(IMarketDoc* doc, const std::string& name, int kind) {
  if (!doc || kind < 0 || kind > 3) return nullptr;
  const auto& list = doc->Formulas(kind);
  for (CFormularContent* f : list)
    if (f && f->m_name == name) return f;
  const std::string lower = Lower(name);
  for (CFormularContent* f : list)
    if (f && Lower(f->m_name) == lower) return f;
  return nullptr;
}

// For tick-based periods nothing is read from a file, and the bars come from ConvertPeriod alone.
// Otherwise a day or minute file is chosen by the period.
void LoadKlinesFor(IMarketDoc* doc, const std::string& code, int kind, int period,
                   std::vector<KlineRecord>& bars) {
  bars.clear();
  if (period < 0 || kind < 0) return;
  IPeriodContext& periods = PeriodsOf(doc);
  const bool fromTicks = IsTickPeriod(periods, period);
  if (!fromTicks) {
    CKlineDataFile* file = doc ? doc->KlineFile(code, kind, !IsMinutePeriod(period)) : nullptr;
    if (!file) return;
    KlineRecord* raw = nullptr;
    const int n = file->ReadKlines(code, &raw, -1, 48);
    if (n > 0 && raw) bars.assign(raw, raw + n);
    FreeKlines(raw);
  }
  CVekKlineTransferKline converter(periods);
  converter.ConvertPeriod(code, kind, bars, period, true, false);
}

// Gives one record per engine bar, matched by time unit, and returns the first bar that has data,
// or start when skipLeading is false. For engine units 1, 2, 3, 4 and other units 2, 4: bar 0
// stays empty, bars 1 and 3 match, bar 2 takes the unit-2 record with its own time, and the result
// is 1.
int AlignBarsByUnit(const KlineRecord* engine, int count, int start, const KlineRecord* other,
                    int otherCount, int unit, bool skipLeading, bool fillTail,
                    std::vector<KlineRecord>& out) {
  out.assign(size_t(std::max(count, 0)), KlineRecord{});
  // With either series empty, every record stays default and count is returned as the first bar.
  if (!engine || !other || otherCount < 1 || count < 1) return count;
  auto unitOf = [unit](int32_t t) { return t / unit; };
  int h = std::max(start, 0);
  const int firstUnit = unitOf(other[0].time);
  while (h < count && unitOf(engine[h].time) < firstUnit) ++h;
  const int first = skipLeading ? h : std::max(start, 0);
  int j = 0, lastFilled = -1;
  while (h < count && j < otherCount) {
    const int eu = unitOf(engine[h].time), ou = unitOf(other[j].time);
    if (ou == eu) {
      out[size_t(h)] = other[j];
      lastFilled = j;
      ++h, ++j;
    } else if (ou < eu) {
      ++j;
    } else {
      // The other series has no bar here: its latest before (j > 0, as h passed other[0]).
      out[size_t(h)] = other[j - 1];
      out[size_t(h)].time = engine[h].time;
      lastFilled = j - 1;
      ++h;
    }
  }
  // Engine bars past the other series' end repeat the last record used, keeping that record's own
  // time.
  if (fillTail && h < count) {
    const KlineRecord tail = other[lastFilled >= 0 ? lastFilled : otherCount - 1];
    for (; h < count; ++h) out[size_t(h)] = tail;
  }
  return first;
}

// Returns 0 only when the host serves the request and the result's range lies within this engine's
// bars.
int CFormularEngine::ReferenceHook(const FormularReferenceRequest& req, CFormularLine& out) {
  if (!m_referenceHook || !out.m_values) return 1;
  if (!m_referenceHook->ServeReference(req, out)) return 1;
  return out.IsValid(m_barCount) ? 0 : 1;
}

// Parses "[stock.][type.]name[.line][.period]" and returns 0 on success, 1 for a missing or
// uncompilable formula, 2 for a missing line or period, and 3 for a cycle. text is changed in
// place, so EvalReference later finds its first '.' even where '$' or '#' was written.
int CFormularEngine::LoadReference(std::string& text, std::string& name, std::string& line,
                                   int& argCount, int& kind, int& period) {
  for (char& c : text)
    if (c == '$' || c == '#') c = '.';
  name.clear();
  line.clear();
  argCount = 0;
  kind = 0;
  period = 0;
  if (text.empty()) return 1;
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    size_t dot = text.find('.', at);
    parts.push_back(Upper(Trim(text.substr(at, dot == std::string::npos ? std::string::npos : dot - at))));
    if (parts.back().empty()) return 1;
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  size_t i = 0;
  // After a stock code, a single field word gives kind 10 plus the field number. Any other form
  // gives kind 100 plus the formula type, and parsing goes on from the next part.
  if (IsTableStock(m_doc, parts[0])) {
    if (parts.size() == 1) return 2;
    const int field = parts.size() == 2 ? FieldNumber(parts[1]) : -1;
    if (field >= 0) {
      name = parts[1];
      kind = 10 + field;
      return 0;
    }
    kind = 100;
    i = 1;
  }
  int formulaKind = 0;
  if (parts[i] == "STOCKFILTER") formulaKind = 1;
  if (parts[i] == "STOCKMODEKLINE") formulaKind = 2;
  if (parts[i] == "STOCKSYSTEM") formulaKind = 3;
  // A type word must be followed by a formula name.
  if (formulaKind && ++i >= parts.size()) return 1;
  kind += formulaKind;
  name = parts[i];
  CFormularContent* f = FindReferencedFormula(m_doc, name, formulaKind);
  if (!f) return 1;
  if (ClosesCycle(f, m_formula)) {
    t_cycleSeen = true;
    return 3;
  }

  // The referenced formula's output names, from a compile on one dummy bar.
  std::vector<std::string> lines;
  {
    // f stays on the chain during the probe compile, so a reference back to f inside its own
    // source closes a cycle.
    ChainEntry guard(f);
    KlineRecord dummy{};
    std::string source = f->m_source;
    zv::GbkAsciiLower(source);
    CFormularEngine probe(0, 0, &dummy, source, m_doc);
    // The parameters are added under lower-case names to match the lowered source, with a count
    // outside 0..FORMULAR_MAX_PARAMS clamped.
    const int params = std::clamp<int>(f->m_block.paramCount, 0, FORMULAR_MAX_PARAMS);
    for (int p = 0; p < params; ++p) probe.AddParameter(Lower(f->m_paramNames[p]), f->m_block.defaultValue[p]);
    t_cycleSeen = false;
    probe.Compile();
    if (t_cycleSeen) return 3;
    if (probe.m_errorPos != -1) return 1;
    if (probe.m_needsHistory) m_needsHistory = 1;
    for (int l = 0; l < probe.GetLineCount(); ++l) lines.push_back(probe.GetLineName(l));
    argCount = params;
  }
  auto findLine = [&lines](const std::string& want) {
    const std::string w = Lower(want);
    for (const std::string& l : lines)
      if (Lower(l) == w) return l;
    return std::string();
  };
  // At most a line and a period may follow the name. A single word is a period when
  // ParsePeriodName accepts it and a line name otherwise. With two words the second must be a
  // period.
  const size_t rest = parts.size() - i - 1;
  if (rest > 2) return 1;
  std::string lineWord;
  if (rest >= 1) {
    const int p = ParsePeriodName(parts[i + 1]);
    if (rest == 1 && p != 0) {
      period = p;
    } else {
      lineWord = parts[i + 1];
    }
  }
  if (rest == 2) {
    period = ParsePeriodName(parts[i + 2]);
    if (period == 0) return 2;
  }
  // Without a line word, the line named like the formula is used, or else the formula's first
  // output line.
  if (lineWord.empty()) {
    line = findLine(name);
    if (line.empty() && !lines.empty()) line = lines[0];
  } else {
    line = findLine(lineWord);
  }
  return line.empty() ? 2 : 0;
}

// Pushes the referenced series as a temporary over this engine's bars and returns FORMULAR_OK, or
// FORMULAR_ERR_REFERENCE on any failure.
int CFormularEngine::EvalReference(int code) {
  const size_t n = size_t(code - fcode::REF_BASE);
  if (code < fcode::REF_BASE || n >= m_refTexts.size()) return FORMULAR_ERR_REFERENCE;
  std::string text = m_refTexts[n], name, line;
  int argCount, kind, period;
  if (LoadReference(text, name, line, argCount, kind, period) != 0) return FORMULAR_ERR_REFERENCE;
  auto written = m_argCounts.find(code);
  if (written == m_argCounts.end()) return FORMULAR_ERR_REFERENCE;
  // Kinds 10..19 and 100 and up name another stock, whose code is the text before the first '.'.
  const bool otherStock = kind >= 100 || (kind >= 10 && kind < 20);
  std::string code2 = m_code;
  if (otherStock) {
    const size_t dot = text.find('.');
    if (dot == 0 || dot == std::string::npos) return FORMULAR_ERR_REFERENCE;
    code2 = Upper(Trim(text.substr(0, dot)));
  }

  // A field reference takes the other stock's bars in this engine's period and aligns them to this
  // engine's bars by time unit.
  if (kind >= 10 && kind < 20) {
    std::vector<KlineRecord> other, aligned;
    LoadKlinesFor(m_doc, code2, FindStockKindByCode(m_doc, code2.c_str()), m_period, other);
    if (other.empty() || !m_klines) return FORMULAR_ERR_REFERENCE;
    const int first = AlignBarsByUnit(m_klines, m_barCount, m_startBar, other.data(), int(other.size()),
                                      TimeUnitOf(m_period), true, true, aligned);
    CFormularLine& t = NewTemp();
    t.m_first = first;
    t.m_last = m_barCount - 1;
    for (int i = first; i < m_barCount; ++i) t.m_values[i] = KlineField(aligned[size_t(i)], kind - 10);
    PushTemp();
    return FORMULAR_OK;
  }

  CFormularContent* f = FindReferencedFormula(m_doc, name, kind % 100);
  if (!f) return FORMULAR_ERR_REFERENCE;
  int params = f->m_block.paramCount;
  if (params < 0 || params > FORMULAR_MAX_PARAMS) params = 0;

  // The call's arguments replace the parameters (first argument first).
  std::vector<float> values(size_t(params), 0.0f);
  // Arguments are popped only when the call wrote exactly as many as the formula has parameters.
  // Otherwise each parameter takes its stored value for this period.
  if (written->second == params && params > 0) {
    CFormularLine arg;
    arg.m_values = AllocBuffer();
    for (int j = 0; j < params; ++j) {
      std::fill(arg.m_values, arg.m_values + m_barCount, 0.0f);
      GetOperandSeries(m_stack.Pop(), arg);
      // Each argument series is reduced to its value at its own first valid bar, or 0 when it has
      // no valid range.
      values[size_t(j)] = arg.IsValid(m_barCount) ? arg.m_values[arg.m_first] : 0.0f;
    }
    FreeBuffer(arg.m_values);
  } else {
    const bool perPeriod = FormularParamsPerPeriod(m_doc);
    for (int j = 0; j < params; ++j) values[size_t(j)] = GetFormularParamValue(j, m_period, f, perPeriod);
  }

  const int otherKind = otherStock ? FindStockKindByCode(m_doc, code2.c_str()) : m_stockKind;
  std::vector<KlineRecord> bars;
  const KlineRecord* use = m_klines;
  int useCount = m_barCount;
  if (otherStock) {
    LoadKlinesFor(m_doc, code2, otherKind, m_period, bars);
    use = bars.data();
    useCount = int(bars.size());
  }
  // Converted bars come from this engine's bars or the other stock's. Minute bars bound for a
  // day-family period are first grouped into days, and are converted further only when the period
  // is not PERIOD_DAY.
  const bool convert = Converts(m_period, period);
  if (convert) {
    if (!otherStock && m_klines) bars.assign(m_klines, m_klines + m_barCount);
    CVekKlineTransferKline converter(PeriodsOf(m_doc), m_ticks);
    if (IsMinutePeriod(m_period) && IsDayFamily(period)) {
      GroupIntoDays(bars);
      if (period != PERIOD_DAY) converter.ConvertPeriod(code2, otherKind, bars, period, false, false);
    } else {
      converter.ConvertPeriod(code2, otherKind, bars, period, otherStock, false);
    }
    use = bars.data();
    useCount = int(bars.size());
  } else if (period != 0 && period != m_period) {
    // A period this engine has no bars for: only the host can serve it.
    FormularReferenceRequest req;
    req.formula = f;
    req.line = line;
    req.period = period;
    req.params = values;
    req.code = code2;
    req.stockKind = otherKind;
    req.klines = m_klines;
    req.barCount = m_barCount;
    req.enginePeriod = m_period;
    CFormularLine& t = NewTemp();
    if (ReferenceHook(req, t) != 0) return FORMULAR_ERR_REFERENCE;
    PushTemp();
    return FORMULAR_OK;
  }
  if (useCount < 1 || !use) return FORMULAR_ERR_REFERENCE;

  // Bars that are not this engine's own are computed from their bar 0 and mapped back by time.
  // Otherwise the nested run shares m_startBar and its values copy bar for bar.
  const bool aligned = otherStock || convert;
  // f stays on the chain while the nested engine runs, so any reference back to it inside is seen
  // as a cycle.
  ChainEntry guard(f);
  CFormularEngine nested(aligned ? 0 : m_startBar, useCount - 1, use, f, code2, otherKind, m_ticks,
                         convert ? period : m_period, 0, m_doc, m_referenceHook);
  nested.m_priceGrid = m_priceGrid;
  for (int j = 0; j < params; ++j) nested.AddParameter(Lower(f->m_paramNames[j]), values[size_t(j)]);
  if (nested.Calculate() != FORMULAR_OK) return FORMULAR_ERR_REFERENCE;
  if (nested.m_needsHistory) m_needsHistory = 1;

  // The nested line's values land in this vector, which holds useCount floats, one per bar of the
  // series used.
  std::vector<float> refValues(size_t(useCount), 0.0f);
  CFormularLine src;
  src.m_values = refValues.data();
  if (nested.GetLineByName(line, src) != 0) return FORMULAR_ERR_REFERENCE;
  CFormularLine& t = NewTemp();
  t.m_last = m_barCount - 1;
  if (!aligned) {
    t.Copy(src);
  } else {
    if (!m_klines || m_barCount < 1) return FORMULAR_ERR_REFERENCE;
    // Each engine bar takes the value of the first remaining reference bar stamped at or after its
    // time. With engine times 1..5 and reference times 3 and 5 holding A and B: bar 3 gets A, bars
    // 4 and 5 get B, and the range starts at bar 3.
    const int32_t t0 = use[src.m_first].time;
    int h = 0;
    while (h < m_barCount && m_klines[h].time < t0) ++h;
    // If every engine bar is earlier than the reference's first bar, the range starts at the last
    // engine bar.
    if (h == m_barCount) h = m_barCount - 1;
    t.m_first = h;
    int p = src.m_first, filled = -1;
    while (h < m_barCount && p <= src.m_last) {
      const int32_t th = m_klines[h].time, tp = use[p].time;
      if (th <= tp) {
        t.m_values[h] = refValues[size_t(p)];
        filled = h++;
        if (th == tp) ++p;
      } else {
        ++p;
      }
    }
    // Engine bars after the last reference bar repeat the last value written, or the reference's
    // last value when none was written.
    const float tail = filled >= 0 ? t.m_values[filled] : refValues[size_t(src.m_last)];
    for (; h < m_barCount; ++h) t.m_values[h] = tail;
  }
  PushTemp();
  return FORMULAR_OK;
}

// Compiles the text over 1000 default bars and appends each output line's name in upper case.
// names is not cleared first.
void GetFormularLineNames(const std::string& text, std::vector<std::string>& names, IMarketDoc* doc) {
  std::vector<KlineRecord> bars(1000);
  CFormularEngine e(0, 999, bars.data(), text, doc);
  e.Compile();
  for (int i = 0; i < e.GetLineCount(); ++i) names.push_back(Upper(e.GetLineName(i)));
}

// Compiles on one dummy bar only to learn whether any statement used a price-bucket function. The
// result is stored as costFlag and returned.
int CheckFormularFlags(CFormularContent& formula, IMarketDoc* doc) {
  KlineRecord dummy{};
  std::string source = formula.m_source;
  zv::GbkAsciiLower(source);
  CFormularEngine e(0, 0, &dummy, source, doc);
  // Unknown names end the compile before it reaches the function: the parameters are names.
  for (int i = 0; i < formula.ParamCount(); ++i) {
    std::string name = formula.m_paramNames[i];
    zv::GbkAsciiLower(name);
    e.AddParameter(name, formula.m_block.defaultValue[i]);
  }
  e.Compile();
  formula.m_block.costFlag = e.m_usesDeploy ? 1 : 0;
  return formula.m_block.costFlag;
}
