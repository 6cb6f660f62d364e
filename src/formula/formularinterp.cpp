// The stack interpreter: the run loop, operands, operators and the function dispatch.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "datastore/document/marketdoc.h"
#include "datastore/stockkind.h"
#include "formula/formularengine.h"
#include "formula/formularmsg.h"
#include "platform/services.h"

using namespace fcode;

namespace {
// Thrown where the run must end as on an exception (full tables, a broken program).
struct RunAbort : std::runtime_error {
  RunAbort() : std::runtime_error("formula run aborted") {}
};

// True only for a nonempty range inside the bars: with 10 bars, 0..9 passes, while 3..2, -1..4 and
// 4..10 all fail; the empty output range 0..-1 that the zv calls start from also fails.
bool ValidRange(int first, int last, int bars) { return first >= 0 && first <= last && last < bars; }
}  // namespace

// The line an operand reads through src, which is owned by held only when the code was a
// temporary; for every other code src points into a line the engine keeps, and held stays null.
struct CFormularEngine::Operand {
  const CFormularLine* src = nullptr;
  // A temporary's line, taken with its buffer (which may have been handed on: null then);
  // it goes back to the spare lines at the release.
  std::unique_ptr<CFormularLine> held;
  bool literal = false;  // a number of the program: one value on every bar
};

// Looks the code up first in the fixed slot array (codes with SeriesSlot >= 0) or else in the map,
// and builds a line only on a miss, so each code's series is made at most once until those lookups
// are cleared.
const CFormularLine& CFormularEngine::SeriesLine(int code, bool fill) {
  const int slot = SeriesSlot(code);
  if (slot >= 0) {
    if (m_seriesSlot[slot]) return *m_seriesSlot[slot];
  } else {
    auto it = m_seriesCache.find(code);
    if (it != m_seriesCache.end()) return *it->second;
  }
  const float* v = MakeSeries(code, fill);
  // The pool grows by one line only when every pooled line is in use; m_seriesUsed counts the
  // lines handed out.
  if (size_t(m_seriesUsed) == m_seriesLines.size()) m_seriesLines.emplace_back(new CFormularLine);
  CFormularLine& line = *m_seriesLines[size_t(m_seriesUsed++)];
  line.m_values = const_cast<float*>(v);
  line.m_first = m_startBar;
  line.m_last = m_barCount - 1;
  // A code in the string range takes its name from m_strings, e.g. STRING_BASE + 2 takes
  // m_strings[2], and the string kind; every other series is a plain, unnamed line.
  if (code >= STRING_BASE && code < STRING_BASE + int(m_strings.size())) {
    line.m_kind = LINE_KIND_STRING;
    line.m_name = m_strings[size_t(code - STRING_BASE)];
  } else {
    line.m_kind = LINE_KIND_PLAIN;
    line.m_name.clear();
  }
  // As a new line has it (the grid may have changed since the line was made).
  FreshPriceVector(line);
  // A slotted code is also listed in m_seriesTouched; other codes go into the map under their
  // code.
  if (slot >= 0) {
    m_seriesSlot[slot] = &line;
    m_seriesTouched.push_back(slot);
  } else {
    m_seriesCache.emplace(code, &line);
  }
  return line;
}

// Maps the six price words to the KlineRecord member they read, so one loop can read any of them;
// null when there are no bars or the code is another word.
float KlineRecord::*CFormularEngine::PriceWord(int code) const {
  if (!m_klines) return nullptr;
  switch (code) {
    case D_OPEN: return &KlineRecord::open;
    case D_CLOSE: return &KlineRecord::close;
    case D_HIGH: return &KlineRecord::high;
    case D_LOW: return &KlineRecord::low;
    case D_AMOUNT: return &KlineRecord::amount;
    case D_VOL: return &KlineRecord::volume;
    default: return nullptr;
  }
}

// Fills a buffer with the series of one code over from..to-1. With fill false, a price word's
// buffer gets only its zeroed prefix, and its caller reads the bars itself.
const float* CFormularEngine::MakeSeries(int code, bool fill) {
  // A start bar past the bars leaves the series empty (its fills must not run backwards).
  const int to = m_barCount, from = std::min(m_startBar, to);
  // Every literal has its own code: equal values share one series, kept across runs.
  if (code >= FLOAT_BASE && code < FLOAT_BASE + m_floatCount) return ConstantSeries(m_floatConsts[code - FLOAT_BASE]);
  if (code >= INT_BASE && code < INT_BASE + m_intCount) return ConstantSeries(float(m_intConsts[code - INT_BASE]));
  float* v = AllocBuffer();
  // Bars before the start bar lie outside every such series' range.
  std::fill(v, v + from, 0.0f);
  const float KlineRecord::*price = PriceWord(code);
  // Unfilled price word: its values past the start bar are left as they are in the buffer.
  if (price && !fill) return v;
  if (price) {
    // The words every pick reads: four bars a step.
    const KlineRecord* k = m_klines;
    int i = from;
    // Four bars per step, then the tail loop does the 0 to 3 left: from 0 to 10 does bars 0..7 in
    // two steps, then 8 and 9.
    for (; i + 4 <= to; i += 4) {
      v[i] = k[i].*price;
      v[i + 1] = k[i + 1].*price;
      v[i + 2] = k[i + 2].*price;
      v[i + 3] = k[i + 3].*price;
    }
    for (; i < to; ++i) v[i] = k[i].*price;
    return v;
  }
  // Zero for the words without a source; every other branch writes the whole range.
  if (!(m_klines && code >= D_OPEN && code <= D_VOLUNIT)) std::fill(v + from, v + to, 0.0f);
  if (m_klines && code >= D_OPEN && code <= D_VOLUNIT) {
    const KlineRecord* k = m_klines;
    // each writes one value per bar from the bar's record; eachTime writes a field of the bar's
    // local calendar time from zv::LocalTm.
    auto each = [&](auto f) {
      for (int i = from; i < to; ++i) v[i] = f(k[i]);
    };
    auto eachTime = [&](auto f) {
      for (int i = from; i < to; ++i) {
        std::tm tm = zv::LocalTm(k[i].time);
        v[i] = float(f(tm));
      }
    };
    switch (code) {
      case D_OPEN: each([](const KlineRecord& b) { return b.open; }); break;
      case D_CLOSE: each([](const KlineRecord& b) { return b.close; }); break;
      case D_HIGH: each([](const KlineRecord& b) { return b.high; }); break;
      case D_LOW: each([](const KlineRecord& b) { return b.low; }); break;
      case D_AMOUNT: each([](const KlineRecord& b) { return b.amount; }); break;
      case D_VOL: each([](const KlineRecord& b) { return b.volume; }); break;
      case D_ADVANCE: each([](const KlineRecord& b) { return float(b.breadth.advancing); }); break;
      case D_DECLINE: each([](const KlineRecord& b) { return float(b.breadth.declining); }); break;
      case D_ISUP: each([](const KlineRecord& b) { return b.close > b.open ? 1.0f : 0.0f; }); break;
      case D_ISDOWN: each([](const KlineRecord& b) { return b.close < b.open ? 1.0f : 0.0f; }); break;
      case D_ISEQUAL: each([](const KlineRecord& b) { return b.close == b.open ? 1.0f : 0.0f; }); break;
      case D_ACTIVEBUYVOL: each([](const KlineRecord& b) { return b.buyVolume; }); break;
      // The active sell volume is the bar's volume less its active buy volume.
      case D_ACTIVESELLVOL: each([](const KlineRecord& b) { return b.volume - b.buyVolume; }); break;
      case D_VOLUNIT: std::fill(v + from, v + to, 100.0f); break;
      case D_CAPITAL: std::fill(v + from, v + to, GetCapital(m_doc, m_stock)); break;
      case D_WEEKDAY: eachTime([](const std::tm& t) { return t.tm_wday; }); break;
      case D_DAY: eachTime([](const std::tm& t) { return t.tm_mday; }); break;
      case D_MONTH: eachTime([](const std::tm& t) { return t.tm_mon + 1; }); break;
      case D_YEAR: eachTime([](const std::tm& t) { return t.tm_year + 1900; }); break;
      case D_HOUR: eachTime([](const std::tm& t) { return t.tm_hour; }); break;
      case D_MINUTE: eachTime([](const std::tm& t) { return t.tm_min; }); break;
      case D_TIME:
        // The time of day as hhmmss: 14:30:05 gives 143005.
        eachTime([](const std::tm& t) { return t.tm_hour * 10000 + t.tm_min * 100 + t.tm_sec; });
        break;
      case D_DATE:
        // two-digit year, plus 100 from 2000 on
        eachTime([](const std::tm& t) {
          int year = t.tm_year + 1900;
          // Traced: 2023-07-04 gives yy = 23 + 100 = 123 and 1230704; 1999-12-31 gives yy = 99 and
          // 991231.
          int yy = year % 100 + (year >= 2000 ? 100 : 0);
          return yy * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
        });
        break;
      // Other words start at zero on every bar and MarketWordSeries may overwrite them; its result
      // is not checked here.
      default:
        std::fill(v + from, v + to, 0.0f);
        MarketWordSeries(code, v);
        break;
    }
  } else if (MarketWordSeries(code, v)) {
  } else if (code == D_VOLUNIT) {
    // Without bars these two words still get their constant values, as they do with bars.
    std::fill(v + from, v + to, 100.0f);
  } else if (code == D_CAPITAL) {
    std::fill(v + from, v + to, GetCapital(m_doc, m_stock));
  }
  return v;
}

// Pops one code and points op at its line. A reference code is evaluated first, and when
// EvalReference returns 0 the code it left on the stack is taken instead.
void CFormularEngine::TakeOperand(Operand& op) {
  int code = m_stack.Pop();
  op.literal = false;
  if (code >= REF_BASE && code <= 8899) {
    if (EvalReference(code) == 0) code = m_stack.Pop();
  }
  // A temporary's line moves out of m_temps into op.held; the count drops by one, so temporaries
  // must be taken in the reverse of the order they were pushed.
  if (code >= TEMP_BASE && code < TEMP_BASE + m_tempCount) {
    // The line object moves to the operand; the slot gets a spare one without a buffer.
    std::unique_ptr<CFormularLine>& slot = m_temps[size_t(code - TEMP_BASE)];
    op.held = std::move(slot);
    if (m_spareLines.empty()) {
      slot.reset(new CFormularLine);
    } else {
      slot = std::move(m_spareLines.back());
      m_spareLines.pop_back();
    }
    op.src = op.held.get();
    --m_tempCount;
    return;
  }
  // Every other code reads a line the engine keeps, which the operand never owns or frees.
  op.src = &CodeLine(code);
  op.literal = IsLiteral(code);
}

// Checks variables, then shared results, then output lines; any other code is read as a series
// line, made on first use.
const CFormularLine& CFormularEngine::CodeLine(int code) {
  if (code >= VAR_BASE && code < VAR_BASE + m_varCount) return *m_varLines[size_t(code - VAR_BASE)];
  if (code >= SHARED_BASE && code < SHARED_BASE + int(m_shareLines.size())) return *m_shareLines[size_t(code - SHARED_BASE)];
  if (code >= LINE_BASE && code < LINE_BASE + m_lineCount) return *m_lines[size_t(code - LINE_BASE)];
  return SeriesLine(code);
}

// Returns the buffer to the pool and leaves the line without one, ready for reuse as a spare.
void CFormularEngine::ReleaseLine(CFormularLine& line) {
  FreeBuffer(line.m_values);
  line.m_values = nullptr;
  // A new line's vector, as the one an operand line was built with had.
  FreshPriceVector(line);
}

// Only an operand holding a temporary frees anything: its buffer goes back and the line object
// joins m_spareLines for TakeOperand to hand to the next emptied slot.
void CFormularEngine::ReleaseOperand(Operand& op) {
  if (!op.held) return;
  ReleaseLine(*op.held);
  m_spareLines.push_back(std::move(op.held));
}

// Resolves a code as the run loop would, by pushing it and taking it as an operand, so references,
// temporaries and series are treated alike.
void CFormularEngine::GetOperandSeries(int code, CFormularLine& out) {
  out.m_first = m_startBar;
  out.m_last = m_barCount - 1;
  m_stack.Push(code);
  Operand op;
  TakeOperand(op);
  const CFormularLine& s = *op.src;
  // out's buffer is put aside across Copy and put back after; the values are then copied by
  // memcpy, only over the source's valid range.
  float* buf = out.m_values;
  out.m_values = nullptr;
  out.Copy(s);
  out.m_values = buf;
  // A source ranging 5..9 copies five floats into buf + 5; an invalid range copies nothing.
  if (buf && s.m_values && ValidRange(s.m_first, s.m_last, m_barCount))
    std::memcpy(buf + s.m_first, s.m_values + s.m_first,
                sizeof(float) * size_t(s.m_last - s.m_first + 1));
  ReleaseOperand(op);
}

// Prepares the next free temporary slot without counting it: m_tempCount is unchanged, so the slot
// counts as used only once it is pushed.
CFormularLine& CFormularEngine::NewTemp() {
  if (m_tempCount >= MAX_TEMPS) throw RunAbort();
  size_t k = size_t(m_tempCount);
  while (m_temps.size() <= k) m_temps.emplace_back(new CFormularLine);
  CFormularLine& t = *m_temps[k];
  ClearTemp(t);
  // Spare lines come without a buffer, so one is allocated here on first use.
  if (!t.m_values) t.m_values = AllocBuffer();
  return t;
}

// Writes 1 or 0 over the intersection of both ranges: x over 3..9 and y over 5..12 give 5..9. The
// range is set on r even when the call fails.
int CFormularEngine::CompareInto(int code, const CFormularLine& x, const CFormularLine& y, CFormularLine& r) {
  int first = std::max(x.m_first, y.m_first), last = std::min(x.m_last, y.m_last);
  r.m_first = first;
  r.m_last = last;
  if (!ValidRange(first, last, m_barCount) || !x.m_values || !y.m_values) return FORMULAR_ERR_EMPTY;
  const float* p = x.m_values;
  const float* q = y.m_values;
  float* o = r.m_values;
  switch (code) {
    // OR and AND read any nonzero value as true.
    case OR: for (int i = first; i <= last; ++i) o[i] = (p[i] != 0.0f || q[i] != 0.0f) ? 1.0f : 0.0f; break;
    case AND: for (int i = first; i <= last; ++i) o[i] = (p[i] != 0.0f && q[i] != 0.0f) ? 1.0f : 0.0f; break;
    case GT: for (int i = first; i <= last; ++i) o[i] = p[i] > q[i] ? 1.0f : 0.0f; break;
    case LT: for (int i = first; i <= last; ++i) o[i] = p[i] < q[i] ? 1.0f : 0.0f; break;
    case GE: for (int i = first; i <= last; ++i) o[i] = p[i] >= q[i] ? 1.0f : 0.0f; break;
    case LE: for (int i = first; i <= last; ++i) o[i] = p[i] <= q[i] ? 1.0f : 0.0f; break;
    case EQ: for (int i = first; i <= last; ++i) o[i] = p[i] == q[i] ? 1.0f : 0.0f; break;
    // NE, and any code not named above.
    default: for (int i = first; i <= last; ++i) o[i] = p[i] != q[i] ? 1.0f : 0.0f; break;
  }
  return FORMULAR_OK;
}

// Like CompareInto, an empty intersection sets r's range and fails; otherwise the line's own
// arithmetic methods compute the result.
int CFormularEngine::ArithmeticInto(int code, const CFormularLine& x, const CFormularLine& y, CFormularLine& r) {
  int first = std::max(x.m_first, y.m_first), last = std::min(x.m_last, y.m_last);
  if (!ValidRange(first, last, m_barCount)) {
    r.m_first = first;
    r.m_last = last;
    return FORMULAR_ERR_EMPTY;
  }
  switch (code) {
    case ADD: r.Add(x, y); break;
    case SUB: r.Subtract(x, y); break;
    case MUL: r.Multiply(x, y); break;
    case DIV: r.Divide(x, y); break;
    // The negated forms compute the plain result, then multiply it by -1 or divide it by -1.
    case MUL_NEG:
      r.Multiply(x, y);
      r.ScalarTimes(-1.0f, r);
      break;
    default:
      r.Divide(x, y);
      r.DivideByScalar(r, -1.0f);
      break;
  }
  return FORMULAR_OK;
}

// The first operand popped is the left side. The result is pushed whatever rc is, and the operands
// are released only after the compute, since a temporary's buffer is read up to then.
int CFormularEngine::OpBinary(int code) {
  Operand a, b;
  TakeOperand(a);
  TakeOperand(b);
  CFormularLine& r = NewTemp();
  // Relies on the comparison codes, OR..NE, being numbered below the arithmetic ones.
  const int rc = code <= NE ? CompareInto(code, *a.src, *b.src, r) : ArithmeticInto(code, *a.src, *b.src, r);
  PushTemp();
  ReleaseOperand(a);
  ReleaseOperand(b);
  return rc;
}

// With a valid source range and distinct lines, a temporary is taken by swapping and any other
// source is copied. Otherwise only the range is copied, which gives OK only when the target
// already is the source.
int CFormularEngine::AssignInto(CFormularLine& t, const CFormularLine& s, CFormularLine* held) {
  if (ValidRange(s.m_first, s.m_last, m_barCount) && &t != &s) {
    if (held) {
      // A temporary is the result as it stands: the target takes it whole, buffer included,
      // and its old members and buffer go back with the operand.
      t.Swap(*held);
      // After the swap, the extra array of an ITEMS3 line is grown with zeros to cover every bar
      // up to m_last.
      if (t.m_kind == LINE_KIND_ITEMS3) t.m_extra.resize(size_t(t.m_last) + 1, 0);
    } else {
      t.Copy(s);
    }
    return FORMULAR_OK;
  }
  t.m_first = s.m_first;
  t.m_last = s.m_last;
  return ValidRange(s.m_first, s.m_last, m_barCount) ? FORMULAR_OK : FORMULAR_ERR_EMPTY;
}

// Null when the assignment kind and the target's range do not match, or the target is out of
// range.
CFormularLine* CFormularEngine::AssignTarget(int code, int target) {
  if (code == ASSIGN_LINE && target >= LINE_BASE && target < LINE_BASE + m_lineCount)
    return m_lines[size_t(target - LINE_BASE)].get();
  if (code == ASSIGN_VAR && target >= VAR_BASE && target < VAR_BASE + m_varCount)
    return m_varLines[size_t(target - VAR_BASE)].get();
  return nullptr;
}

int CFormularEngine::OpAssign(int code) {
  // The target code lies on top of the stack and the value below it.
  int target = m_stack.Pop();
  Operand v;
  TakeOperand(v);
  CFormularLine* t = AssignTarget(code, target);
  if (!t) {
    // Only a malformed program gets here (an assignment to an expression).
    ReleaseOperand(v);
    throw RunAbort();
  }
  const int rc = AssignInto(*t, *v.src, v.held.get());
  ReleaseOperand(v);
  return rc;
}

// Without a stock the tables are filled empty. The current minute is asked for by market index, 0
// for SH, 1 for SZ and 2 for any other, and stays 0 without a document.
void CFormularEngine::FillMarketTables(zv::FnMarketTables& t) const {
  if (!m_stock) {
    zv::FillMarketTables(nullptr, nullptr, 0, t);
    return;
  }
  const BaseInfoRecord* info = StockBaseInfo();
  int minute = 0;
  if (m_doc) {
    const uint16_t market = GetMarketOfKind(m_stock->kind);
    minute = m_doc->CurMinute(market == MARKET_SH ? 0 : market == MARKET_SZ ? 1 : 2);
  }
  zv::FillMarketTables(m_stock, info, minute, t);
}

// Returns false and leaves the stack as it is when the top word is not an unread price word;
// otherwise it runs the ema itself and returns its code through rc.
bool CFormularEngine::EmaOfUnreadPrice(int& rc) {
  const int code = m_stack.Top();
  float KlineRecord::*price = EmaReadsPrice(code, m_stack.BelowTop());
  if (!price) return false;
  m_stack.Pop();
  Operand n;
  // The word's line is made without reading the bars (fill false), so that the ema's call has the
  // word's buffer and range.
  const CFormularLine& word = SeriesLine(code, false);
  TakeOperand(n);
  CFormularLine& r = NewTemp();
  rc = EmaOfPriceInto(price, &word, *n.src, n.literal, r);
  if (rc == FORMULAR_OK || rc == FORMULAR_ERR_EMPTY) PushTemp();
  ReleaseOperand(n);
  return true;
}

// Null when the period code is the word itself or the word's series is already made; then the ema
// reads the word's line as for any other series.
float KlineRecord::*CFormularEngine::EmaReadsPrice(int word, int period) {
  // ema(c,c): the period would read the word's line before the ema has filled it.
  if (period == word || SeriesMade(word)) return nullptr;
  return PriceWord(word);
}

int CFormularEngine::EmaOfPriceInto(float KlineRecord::*price, const CFormularLine* line, const CFormularLine& n,
                                    bool literal, CFormularLine& r) {
  // Without a line, the word's view has no buffer and spans from the start bar to the last bar;
  // the output starts empty, and the call sets its range.
  zv::SeriesOut word{nullptr, m_startBar, m_barCount - 1}, out{r.m_values, 0, -1};
  if (line) word = {line->m_values, line->m_first, line->m_last};
  const int rc = zv::FnEmaOfPrice(m_barCount, m_klines, price, word, {n.m_values, n.m_first, n.m_last, literal}, out);
  r.m_first = out.first;
  r.m_last = out.last;
  return rc;
}

int CFormularEngine::OpFunction(int code) {
  const zv::FuncInfo* info = zv::FindFuncInfo(code);
  // A code with no function info does nothing and reports success.
  if (!info) return FORMULAR_OK;
  // An ema over a price word not read yet reads it itself: one pass over the bars, not two.
  if (int rc; code == F_EMA && EmaOfUnreadPrice(rc)) return rc;
  // Without the stock's record these two stop the run before taking their argument.
  if (code == F_FINANCE && !m_stock) return 852;
  if (code == F_DYNAINFO && !m_stock) return 853;
  // The argument views hold three, so n is capped at 3.
  const int n = std::min(info->argCount, 3);
  Operand ops[3];
  for (int i = 0; i < n; ++i) TakeOperand(ops[i]);
  CFormularLine& r = NewTemp();
  int rc;
  if (code >= F_BIDPRICE && code <= F_DYNAINFO) {
    zv::SeriesView views[3];
    for (int i = 0; i < n; ++i)
      views[i] = {ops[i].src->m_values, ops[i].src->m_first, ops[i].src->m_last, ops[i].literal};
    zv::SeriesOut out{r.m_values, 0, -1};
    // At tick period, the queue functions up to F_ASKVOL read the tick queues; the others read
    // market tables filled for this stock.
    if (code <= F_ASKVOL && m_period == PERIOD_TICK) {
      rc = TickQueueFunction(code, views[0], out);
    } else {
      zv::FnMarketTables tables;  // half a kilobyte to clear: only for the functions that read it
      FillMarketTables(tables);
      rc = zv::RunFunction(code, m_barCount, m_klines, tables.View(), views, n, out);
    }
    r.m_first = out.first;
    r.m_last = out.last;
  } else {
    const CFormularLine* lines[3] = {};
    bool literal[3] = {};
    for (int i = 0; i < n; ++i) lines[i] = ops[i].src, literal[i] = ops[i].literal;
    rc = CallInto(code, lines, literal, n, r, false);
  }
  // These three functions also push their result for one return code each, though the run loop
  // still ends on that code.
  bool push = rc == FORMULAR_OK || rc == FORMULAR_ERR_EMPTY || (code == F_LN && rc == 8) ||
              (code == F_LOG && rc == 11) || (code == F_SQRT && rc == 12);
  if (push) PushTemp();
  for (int i = 0; i < n; ++i) ReleaseOperand(ops[i]);
  return rc;
}

int CFormularEngine::CallInto(int code, const CFormularLine* const* ops, const bool* literal, int n,
                              CFormularLine& r, bool known) {
  // REVERSE of a price vector is computed as 0 minus the line, with no call into zv.
  if (code == F_REVERSE && ops[0]->m_kind == LINE_KIND_PRICEVECTOR) {
    r.ScalarMinus(0.0f, *ops[0]);
    return ValidRange(r.m_first, r.m_last, m_barCount) ? FORMULAR_OK : FORMULAR_ERR_EMPTY;
  }
  zv::SeriesView views[3];
  for (int i = 0; i < n; ++i) views[i] = {ops[i]->m_values, ops[i]->m_first, ops[i]->m_last, literal[i]};
  zv::SeriesOut out{r.m_values, 0, -1};
  static constexpr zv::FnMarketData none{};
  // known calls RunKnownFunction, which takes no argument count; both run without market data.
  const int rc = known ? zv::RunKnownFunction(code, m_barCount, m_klines, none, views, out)
                       : zv::RunFunction(code, m_barCount, m_klines, none, views, n, out);
  r.m_first = out.first;
  r.m_last = out.last;
  return rc;
}

// Two emas in one loop. The first takes its operands from the stack; its result is pushed before
// the second's operands, the codes at pc + 1 and pc + 2, are pushed in turn, so c2 is taken as the
// second's series and c1 as its period.
int CFormularEngine::OpEmaPair(int pc) {
  const int c1 = m_program[pc + 1], c2 = m_program[pc + 2];
  // Fuses only when nothing is pending and pc + 9 holds the ema of the difference; the loop then
  // also makes the difference for pc + 4 and that ema's values for pc + 9.
  const bool fuse = m_pendingPc < 0 && pc + 9 <= m_programEnd && m_program[pc + 9] == F_FUSED_EMA_OF_DIFF;
  // Both of one price word not read yet in this run (neither period the word): the fused loop
  // reads the word from the bars as it goes, as a lone ema does (EmaOfUnreadPrice).
  float KlineRecord::*price = nullptr;
  if (fuse && m_stack.Top() == c2 && c1 != c2) price = EmaReadsPrice(c2, m_stack.BelowTop());
  Operand a[2], b[2];
  if (price) {
    m_stack.Pop();
    a[0].src = &SeriesLine(c2, false);
  } else {
    TakeOperand(a[0]);
  }
  TakeOperand(a[1]);
  CFormularLine& r1 = NewTemp();
  PushTemp();
  m_stack.Push(c1);
  m_stack.Push(c2);
  TakeOperand(b[0]);
  TakeOperand(b[1]);
  CFormularLine& r2 = NewTemp();
  auto view = [](const Operand& o) {
    return zv::SeriesView{o.src->m_values, o.src->m_first, o.src->m_last, o.literal};
  };
  const zv::SeriesView va[2] = {view(a[0]), view(a[1])}, vb[2] = {view(b[0]), view(b[1])};
  zv::SeriesOut o1{r1.m_values, 0, -1}, o2{r2.m_values, 0, -1};
  int rc1 = FORMULAR_OK, rc2 = FORMULAR_OK;
  bool done = false;
  if (fuse) {
    // The next statement's ema of the difference runs in the pair's loop and waits for its turn.
    const zv::SeriesView n3{CachedSeries(m_program[pc + 7]), m_startBar, m_barCount - 1, true};
    float* dif = AllocBuffer();
    float* third = AllocBuffer();
    zv::SeriesOut o3{third, 0, -1};
    // MACD's bar in the same loop, for the statement after.
    const int factorCode = BarFactorCode(pc);
    // -1 means no factor (1); codes below INT_BASE are float literals, the rest integer literals.
    const float factor = factorCode < 0          ? 1.0f
                         : factorCode < INT_BASE ? m_floatConsts[factorCode - FLOAT_BASE]
                                                 : float(m_intConsts[factorCode - INT_BASE]);
    // factor == factor is false only for NaN; no bar buffer is made either when the start bar
    // leaves no bars.
    float* bar = factorCode >= 0 && factor == factor && m_startBar < m_barCount ? AllocBuffer() : nullptr;
    done =
        zv::FnEmaPairDiffEma(m_barCount, va[0], va[1], o1, vb[0], vb[1], o2, n3, dif, o3, m_klines, price, bar, factor);
    if (done && bar) {
      m_barValues = bar;
      m_barOf[0] = dif;
      m_barOf[1] = third;
      m_barFirst = o3.first;
      m_barLast = o3.last;
      m_barDiffTaken = m_barEmaTaken = false;
    } else {
      FreeBuffer(bar);
    }
    if (done) {
      m_diffPc = pc + 4;
      m_diffValues = dif;
      // The subtraction takes the second ema's result first, since it was pushed last.
      m_diffOf[0] = r2.m_values;
      m_diffOf[1] = r1.m_values;
      m_diffFirst = std::max(o1.first, o2.first);
      m_diffLast = std::min(o1.last, o2.last);
    } else {
      FreeBuffer(dif);
    }
    if (done) {
      m_pendingPc = pc + 9;
      m_pendingValues = third;
      m_pendingFirst = o3.first;
      m_pendingLast = o3.last;
      m_pendingArgFirst = std::max(o1.first, o2.first);
      m_pendingArgLast = std::min(o1.last, o2.last);
    } else {
      FreeBuffer(third);
    }
  }
  // If the pair cannot fuse, each ema runs alone; the second runs only when the first returned OK
  // or EMPTY.
  if (!done && !zv::FnEmaPair(m_barCount, va[0], va[1], o1, vb[0], vb[1], o2)) {
    const zv::FnMarketData md;
    rc1 = zv::RunFunction(F_EMA, m_barCount, m_klines, md, va, 2, o1);
    if (rc1 == FORMULAR_OK || rc1 == FORMULAR_ERR_EMPTY)
      rc2 = zv::RunFunction(F_EMA, m_barCount, m_klines, md, vb, 2, o2);
  }
  r1.m_first = o1.first;
  r1.m_last = o1.last;
  r2.m_first = o2.first;
  r2.m_last = o2.last;
  const bool stop1 = rc1 != FORMULAR_OK && rc1 != FORMULAR_ERR_EMPTY;
  // Only the second result's push is conditional; the first was pushed before the compute.
  if (!stop1 && (rc2 == FORMULAR_OK || rc2 == FORMULAR_ERR_EMPTY)) PushTemp();
  for (Operand* o : {&a[0], &a[1], &b[0], &b[1]}) ReleaseOperand(*o);
  // A stopping code of the first ema wins, then any nonzero code of the second, then the first's
  // code.
  if (stop1) return rc1;
  if (rc2 != FORMULAR_OK) return rc2;
  return rc1;
}

// An sma of three operands into r, r's range set: the paths that could not fuse fall back to it.
int CFormularEngine::SmaInto(const zv::SeriesView* v, CFormularLine& r) {
  zv::SeriesOut out{r.m_values, 0, -1};
  const int rc = zv::RunFunction(F_SMA, m_barCount, m_klines, zv::FnMarketData(), v, 3, out);
  r.m_first = out.first;
  r.m_last = out.last;
  return rc;
}

// Makes the sma of the three operands and, in the same call, the next statement's sma of that
// result, with the periods at pc + 4 and pc + 3, whose values wait for pc + 6.
int CFormularEngine::OpSmaChain(int pc) {
  Operand ops[3];
  for (Operand& o : ops) TakeOperand(o);
  CFormularLine& r = NewTemp();
  zv::SeriesView v[3];
  for (int i = 0; i < 3; ++i) v[i] = {ops[i].src->m_values, ops[i].src->m_first, ops[i].src->m_last};
  // The next statement pushes m, n, then the line: n at pc + 4, m at pc + 3.
  const zv::SeriesView n2{CachedSeries(m_program[pc + 4]), m_startBar, m_barCount - 1};
  const zv::SeriesView m2{CachedSeries(m_program[pc + 3]), m_startBar, m_barCount - 1};
  float* second = AllocBuffer();
  zv::SeriesOut o1{r.m_values, 0, -1}, o2{second, 0, -1};
  int rc = FORMULAR_OK;
  // If the chain cannot run, the second buffer is freed and a plain sma is computed.
  if (zv::FnSmaChain(m_barCount, v[0], v[1], v[2], n2, m2, o1, o2)) {
    m_pendingPc = pc + 6;
    m_pendingValues = second;
    m_pendingFirst = o2.first;
    m_pendingLast = o2.last;
    m_pendingArgFirst = o1.first;
    m_pendingArgLast = o1.last;
    r.m_first = o1.first;
    r.m_last = o1.last;
  } else {
    FreeBuffer(second);
    rc = SmaInto(v, r);
  }
  if (rc == FORMULAR_OK || rc == FORMULAR_ERR_EMPTY) PushTemp();
  for (Operand& o : ops) ReleaseOperand(o);
  return rc;
}

// OpBinary's shape around a custom body: the result is pushed whatever the body returns.
template <class Body>
int CFormularEngine::FusedBinary(Body&& body) {
  Operand a, b;
  TakeOperand(a);
  TakeOperand(b);
  CFormularLine& r = NewTemp();
  const int rc = body(a, b, r);
  PushTemp();
  ReleaseOperand(a);
  ReleaseOperand(b);
  return rc;
}

int CFormularEngine::OpPendingDiff() {
  // Reset first so the waiting difference is offered to one statement only.
  m_diffPc = -1;
  float* values = m_diffValues;
  m_diffValues = nullptr;
  return FusedBinary([&](Operand& a, Operand& b, CFormularLine& r) {
    int rc = FORMULAR_OK;
    // The waiting values are used only when both operands are the two ema buffers the pair wrote
    // and their intersection is the range it stored.
    if (a.src->m_values == m_diffOf[0] && b.src->m_values == m_diffOf[1] &&
        std::max(a.src->m_first, b.src->m_first) == m_diffFirst &&
        std::min(a.src->m_last, b.src->m_last) == m_diffLast) {
      // After the swap, values holds r's old buffer, so exactly one buffer is freed below on
      // either path.
      std::swap(r.m_values, values);
      r.m_first = m_diffFirst;
      r.m_last = m_diffLast;
      m_barDiffTaken = true;
    } else {
      rc = ArithmeticInto(SUB, *a.src, *b.src, r);
    }
    FreeBuffer(values);
    return rc;
  });
}

// Finds MACD's bar factor in the program after an ema pair: pc + 16 must be the scale step. If pc
// + 15 is the difference the constant is at pc + 12, if pc + 14 it is at pc + 15; otherwise -1.
int CFormularEngine::BarFactorCode(int pairPc) const {
  const int mul = pairPc + 16;
  if (mul > m_programEnd || m_program[mul] != F_FUSED_BAR_SCALE) return -1;
  // The constant before the difference's words, or after its subtraction.
  if (m_program[pairPc + 15] == F_FUSED_BAR_DIFF) return m_program[pairPc + 12];
  if (m_program[pairPc + 14] == F_FUSED_BAR_DIFF) return m_program[pairPc + 15];
  return -1;
}

// The name and kind Binary gives a result of lines a and b.
namespace {
// When both lines have a name, b's wins; the kind is the larger of the two kind values.
void TakeBinaryShape(CFormularLine& r, const CFormularLine& a, const CFormularLine& b) {
  if (!a.m_name.empty()) r.m_name = a.m_name;
  if (!b.m_name.empty()) r.m_name = b.m_name;
  r.m_kind = std::max(a.m_kind, b.m_kind);
}
}  // namespace

// The bar made in the pair's loop is used only when both earlier waiting results were taken and
// both operands are those lines, with the stored ranges and not price vectors.
int CFormularEngine::OpBarDiff() {
  float* values = m_barValues;
  m_barValues = nullptr;
  return FusedBinary([&](Operand& a, Operand& b, CFormularLine& r) {
    int rc = FORMULAR_OK;
    const CFormularLine& x = *a.src;
    const CFormularLine& y = *b.src;
    // The loop's lines as their statements took them; the constant's line covers the bar's range.
    if (values && m_barDiffTaken && m_barEmaTaken && x.m_values == m_barOf[0] && y.m_values == m_barOf[1] &&
        x.m_first == m_diffFirst && x.m_last == m_diffLast && y.m_first == m_barFirst && y.m_last == m_barLast &&
        m_barFirst >= m_startBar && x.m_kind != LINE_KIND_PRICEVECTOR && y.m_kind != LINE_KIND_PRICEVECTOR) {
      std::swap(r.m_values, values);
      r.m_first = m_barFirst;
      r.m_last = m_barLast;
      TakeBinaryShape(r, x, y);
      // Records the bar's buffer so the scale step can recognize it in its operand.
      m_barScaled = r.m_values;
    } else {
      rc = ArithmeticInto(SUB, x, y, r);
    }
    // Cleared on both paths, so a later difference cannot match these flags.
    m_barDiffTaken = m_barEmaTaken = false;
    FreeBuffer(values);
    return rc;
  });
}

// When one operand holds the recorded bar, that bar already includes the factor, so no multiply is
// done.
int CFormularEngine::OpBarScale() {
  const float* scaled = m_barScaled;
  m_barScaled = nullptr;
  return FusedBinary([&](Operand& a, Operand& b, CFormularLine& r) {
    // The bar made for the subtraction is the product already: its line moves to the result.
    Operand* bar = scaled && a.held && a.src->m_values == scaled   ? &a
                   : scaled && b.held && b.src->m_values == scaled ? &b
                                                                   : nullptr;
    if (!bar) return ArithmeticInto(MUL, *a.src, *b.src, r);
    const CFormularLine& x = *a.src;
    const CFormularLine& y = *b.src;
    r.m_first = std::max(x.m_first, y.m_first);
    r.m_last = std::min(x.m_last, y.m_last);
    TakeBinaryShape(r, x, y);
    // The result takes the bar's buffer, and the operand's line takes r's, which ReleaseOperand
    // frees.
    std::swap(r.m_values, bar->held->m_values);
    return FORMULAR_OK;
  });
}

// Serves the waiting values of a fused sma or ema. An sma takes three operands and an ema two, and
// a match is decided by the first operand's range alone.
int CFormularEngine::OpPending(int code) {
  m_pendingPc = -1;
  float* values = m_pendingValues;
  m_pendingValues = nullptr;
  const int n = code == F_SMA ? 3 : 2;
  Operand ops[3];
  for (int i = 0; i < n; ++i) TakeOperand(ops[i]);
  CFormularLine& r = NewTemp();
  int rc = FORMULAR_OK;
  if (ops[0].src->m_first == m_pendingArgFirst && ops[0].src->m_last == m_pendingArgLast) {
    std::swap(r.m_values, values);
    r.m_first = m_pendingFirst;
    r.m_last = m_pendingLast;
    // Marks the ema of the difference as taken for OpBarDiff; an sma never sets it.
    m_barEmaTaken = code == F_EMA;
  } else {
    // Not the series the values were made from: compute as usual.
    zv::SeriesView v[3];
    for (int i = 0; i < n; ++i) v[i] = {ops[i].src->m_values, ops[i].src->m_first, ops[i].src->m_last};
    zv::SeriesOut out{r.m_values, 0, -1};
    rc = zv::RunFunction(code, m_barCount, m_klines, zv::FnMarketData(), v, n, out);
    r.m_first = out.first;
    r.m_last = out.last;
  }
  FreeBuffer(values);
  if (rc == FORMULAR_OK || rc == FORMULAR_ERR_EMPTY) PushTemp();
  for (int i = 0; i < n; ++i) ReleaseOperand(ops[i]);
  return rc;
}

// Saves the first sma's views and, when the periods are valid, pushes an uncomputed temporary for
// OpSmaPairSecond to fill.
int CFormularEngine::OpSmaPairFirst() {
  Operand ops[3];
  for (Operand& o : ops) TakeOperand(o);
  for (int i = 0; i < 3; ++i)
    m_pairArgs[i] = {ops[i].src->m_values, ops[i].src->m_first, ops[i].src->m_last, ops[i].literal};
  CFormularLine& r = NewTemp();
  int rc = FORMULAR_OK;
  if (zv::SmaPeriodsValid(m_barCount, m_pairArgs[1], m_pairArgs[2])) {
    // The result is made at the second's turn: its operand stays held until then.
    if (ops[0].held) {
      m_pairOwned = ops[0].held->m_values;
      ops[0].held->m_values = nullptr;
    }
    PushTemp();
    // The index of the slot just pushed, which OpSmaPairSecond writes into.
    m_pairTemp = m_tempCount - 1;
  } else {
    rc = SmaInto(m_pairArgs, r);
    if (rc == FORMULAR_OK || rc == FORMULAR_ERR_EMPTY) PushTemp();
  }
  for (Operand& o : ops) ReleaseOperand(o);
  return rc;
}

// Computes both smas, writing the first into the temporary pushed earlier and the second into a
// new one.
int CFormularEngine::OpSmaPairSecond() {
  Operand ops[3];
  for (Operand& o : ops) TakeOperand(o);
  zv::SeriesView v[3];
  for (int i = 0; i < 3; ++i) v[i] = {ops[i].src->m_values, ops[i].src->m_first, ops[i].src->m_last, ops[i].literal};
  CFormularLine& first = *m_temps[size_t(m_pairTemp)];
  CFormularLine& r = NewTemp();
  zv::SeriesOut o1{first.m_values, 0, -1}, o2{r.m_values, 0, -1};
  int rc1 = FORMULAR_OK, rc2 = FORMULAR_OK;
  const zv::SeriesView* a = m_pairArgs;
  if (!zv::FnSmaPair(m_barCount, a[0], a[1], a[2], o1, rc1, v[0], v[1], v[2], o2, rc2)) {
    // The second's periods are not valid: the first alone, then the second stops the run.
    rc1 = zv::FnSma(m_barCount, a[0], a[1], a[2], o1);
    o2 = {r.m_values, 0, -1};
    rc2 = zv::RunFunction(F_SMA, m_barCount, m_klines, zv::FnMarketData(), v, 3, o2);
  }
  first.m_first = o1.first;
  first.m_last = o1.last;
  r.m_first = o2.first;
  r.m_last = o2.last;
  if (rc2 == FORMULAR_OK || rc2 == FORMULAR_ERR_EMPTY) PushTemp();
  for (Operand& o : ops) ReleaseOperand(o);
  // The first sma's saved operand buffer is no longer read and is freed here.
  FreeBuffer(m_pairOwned);
  m_pairOwned = nullptr;
  m_pairTemp = -1;
  // The second's code wins when nonzero, else the first's.
  return rc2 != FORMULAR_OK ? rc2 : rc1;
}

int CFormularEngine::CallExtendedFunction(int opcode) {
  // Without a stock, no operand is taken.
  if (!m_stock) return FORMULAR_ERR_NOSTOCK;
  ExtendedFunctionArgs args;
  args.code = m_code.c_str();
  args.barCount = m_barCount;
  args.klines = m_klines;
  args.stock = m_stock;
  args.baseInfo = StockBaseInfo();
  args.tickQueues = m_period == PERIOD_TICK ? const_cast<float*>(TickQueues()) : nullptr;
  args.period = m_period;
  args.stockKind = m_stockKind;
  int n = 0;
  GetArgCount(opcode, n);
  // The count is held to 0..10 whatever GetArgCount gives.
  n = std::clamp(n, 0, 10);
  for (int i = 0; i < n; ++i) {
    Operand op;
    TakeOperand(op);
    // Each argument gets its own buffer and a copy of its line, so the operand can be released at
    // once.
    args.args[i].m_values = AllocBuffer();
    args.args[i].Copy(*op.src);
    ReleaseOperand(op);
  }
  args.result.m_values = AllocBuffer();
  // The result starts as zeros over every bar, with a first bar of 0.
  std::fill(args.result.m_values, args.result.m_values + m_barCount, 0.0f);
  args.result.m_first = 0;
  int rc = ExtendedFunction(args, opcode - EXT_FIRST);
  CFormularLine& r = NewTemp();
  r.Copy(args.result);
  // The result is pushed whatever the extended function returned.
  PushTemp();
  for (int i = 0; i < n; ++i) FreeBuffer(args.args[i].m_values);
  FreeBuffer(args.result.m_values);
  // Clears every argument's pointer, used or not, so no line in args keeps a freed buffer.
  for (auto& a : args.args) a.m_values = nullptr;
  args.result.m_values = nullptr;
  return rc;
}

// Dispatches one code by range, references first; codes in no range do nothing and report success.
int CFormularEngine::RunCode(int code) {
  if (code >= REF_BASE && code <= 8899) return EvalReference(code);
  if (code >= EXT_FIRST && code <= 8600) return CallExtendedFunction(code);
  if (code == ASSIGN_LINE || code == ASSIGN_VAR) return OpAssign(code);
  if ((code >= OR && code <= NE) || (code >= ADD && code <= DIV_NEG)) return OpBinary(code);
  if (code >= FUNC_FIRST && code <= FUNC_LAST) return OpFunction(code);
  return FORMULAR_OK;
}

// A literal's line as SeriesLine makes it, the line object kept from run to run.
void CFormularEngine::FillLiteral(FlatLiteral& k) {
  CFormularLine& line = *k.line;
  line.m_values = const_cast<float*>(ConstantSeries(k.value));
  line.m_first = m_startBar;
  line.m_last = m_barCount - 1;
  FreshPriceVector(line);
}

int CFormularEngine::RunFlat() {
  // Reset each run, so each literal's line is refilled once a run from the current start bar and
  // bar count.
  for (FlatLiteral& k : m_flatLiterals) k.filled = false;
  return RunFlatSteps(m_flat);
}

// EMPTY records the error text but lets the steps go on; any other failure ends the run with its
// code.
int CFormularEngine::RunFlatSteps(const std::vector<FlatStep>& steps) {
  for (const FlatStep& s : steps) {
    const int rc = s.group >= 0 ? RunFlatGroup(m_flatGroups[size_t(s.group)], s.out) : RunFlatStep(s);
    if (rc == FORMULAR_OK) continue;
    m_errorText = fmsg::kRunError;
    if (rc != FORMULAR_ERR_EMPTY) return rc;
  }
  return FORMULAR_OK;
}

// Tries a fused sma-ratio loop over one of four sources (two terms, a lagged line or price word, a
// difference, or a single line); when it cannot run, the group's own steps run instead.
int CFormularEngine::RunFlatGroup(const FlatGroup& g, int out) {
  zv::SmaRatioSource x;
  // The literals' lines (periods, floor, factor) cover the bars from the start bar: where x
  // begins before it, or nothing is left, their ranges would cut the steps' results.
  bool pass = m_startBar < m_barCount;
  if (pass && g.terms) {
    const CFormularLine& t = CodeLine(g.top);
    const CFormularLine& b = CodeLine(g.bottom);
    x.terms = true;
    x.top = {t.m_values, t.m_first, t.m_last};
    x.bottom = {b.m_values, b.m_first, b.m_last};
    x.first = std::min(t.m_first, b.m_first);
  } else if (pass && g.lag > 0) {
    x.lag = g.lag;
    x.last = m_barCount - 1;
    if (float KlineRecord::*price = SeriesMade(g.a) ? nullptr : PriceWord(g.a)) {
      // A price word not read yet is read from the bars: its line is not needed.
      x.klines = m_klines;
      x.price = price;
      // 64-bit sums, clamped to the bar count: start bar 10, lag 5 and 100 bars give 15; any lag
      // past the bars gives 100.
      x.first = int(std::min<int64_t>(int64_t(m_startBar) + g.lag, m_barCount));
    } else {
      const CFormularLine& a = CodeLine(g.a);
      x.a = a.m_values;
      x.first = int(std::min<int64_t>(int64_t(a.m_first) + g.lag, m_barCount));
      x.last = a.m_last;
      // Needs a line with values and a known first bar.
      pass = a.m_kind != LINE_KIND_PRICEVECTOR && a.m_first >= 0;
    }
  } else if (pass && g.a) {
    const CFormularLine& a = CodeLine(g.a);
    const CFormularLine& b = CodeLine(g.b);
    x.a = a.m_values;
    x.b = b.m_values;
    x.first = std::max(a.m_first, b.m_first);
    x.last = std::min(a.m_last, b.m_last);
    // A difference of price vectors has no values.
    pass = a.m_kind != LINE_KIND_PRICEVECTOR && b.m_kind != LINE_KIND_PRICEVECTOR && x.b;
  } else if (pass) {
    const CFormularLine& v = CodeLine(g.x);
    x.a = v.m_values;
    x.first = v.m_first;
    x.last = v.m_last;
  }
  CFormularLine& r = *m_flatSlots[size_t(out)];
  ClearTemp(r);
  if (!r.m_values) r.m_values = AllocBuffer();
  zv::SeriesOut o{r.m_values, 0, -1};
  // The loop also needs x to begin no earlier than the start bar.
  if (pass && x.first >= m_startBar && zv::FnSmaRatio(m_barCount, x, g.plan, o)) {
    r.m_first = o.first;
    r.m_last = o.last;
    return FORMULAR_OK;
  }
  return RunFlatSteps(g.steps);
}

// Runs one step of the flat plan: its arguments come from earlier steps' slots (released after
// use), from literal lines filled once per run, or from codes.
int CFormularEngine::RunFlatStep(const FlatStep& s) {
  const CFormularLine* lines[3] = {};
  bool literal[3] = {};
  CFormularLine* taken[3];
  int takenCount = 0;
  // An ema over a price word not read yet reads the word itself, as in the stack's run.
  // So do the sums of a fixed window (which applies to a word's line, made from the start bar).
  float KlineRecord::*price = nullptr;
  // A period given by a slot is passed as TEMP_BASE, which can never equal the word's code.
  if ((s.code == F_EMA || (s.window > 0 && m_startBar < m_barCount)) && s.arg[0].slot < 0)
    price = EmaReadsPrice(s.arg[0].code, s.arg[1].slot < 0 ? s.arg[1].code : TEMP_BASE);
  // The word's line is made only for the steps after that read it (an ema's: s.keepWord).
  if (price && (s.code != F_EMA || s.keepWord)) lines[0] = &SeriesLine(s.arg[0].code, false);
  for (int i = price ? 1 : 0; i < s.n; ++i) {
    const FlatArg& a = s.arg[i];
    if (a.slot >= 0) {
      lines[i] = taken[takenCount++] = m_flatSlots[size_t(a.slot)].get();
    } else if (a.literal >= 0) {
      FlatLiteral& k = m_flatLiterals[size_t(a.literal)];
      // A literal that is only a window's period is not filled, since the window sums take
      // s.window instead.
      if (!k.filled && !(s.PeriodOnly(i) && WindowApplies(s, *lines[0]))) {
        FillLiteral(k);
        k.filled = true;
      }
      lines[i] = k.line.get();
      literal[i] = true;
    } else {
      lines[i] = &CodeLine(a.code);
    }
  }
  int rc;
  if (s.code == ASSIGN_LINE || s.code == ASSIGN_VAR) {
    CFormularLine* t = AssignTarget(s.code, s.out);
    if (!t) throw RunAbort();
    // When the value comes from a slot, that line is swapped into the target rather than copied.
    rc = AssignInto(*t, *lines[0], s.arg[0].slot >= 0 ? taken[0] : nullptr);
  } else {
    CFormularLine& r = *m_flatSlots[size_t(s.out)];
    ClearTemp(r);
    if (!r.m_values) r.m_values = AllocBuffer();
    if (s.code >= OR && s.code <= NE) {
      rc = CompareInto(s.code, *lines[0], *lines[1], r);
    } else if (s.code >= ADD && s.code <= DIV_NEG) {
      rc = ArithmeticInto(s.code, *lines[0], *lines[1], r);
    } else if (price && s.code == F_EMA) {
      rc = EmaOfPriceInto(price, lines[0], *lines[1], literal[1], r);
    } else if (WindowApplies(s, *lines[0])) {
      const CFormularLine& x = *lines[0];
      zv::SeriesOut out{r.m_values, 0, -1};
      // MA averages the window sums, while other codes keep them as sums.
      rc = price ? zv::FnWindowSumsOfPrice(m_barCount, m_klines, price, {x.m_values, x.m_first, x.m_last}, s.window,
                                           s.code == F_MA, out)
                 : zv::FnWindowSums(m_barCount, x.m_values, x.m_first, x.m_last, s.window, s.code == F_MA, out);
      r.m_first = out.first;
      r.m_last = out.last;
    } else {
      rc = CallInto(s.code, lines, literal, s.n, r, true);
    }
  }
  // The slots read as arguments give their buffers back once the step is done.
  for (int k = 0; k < takenCount; ++k) ReleaseLine(*taken[k]);
  if (s.share >= 0) KeepShared(size_t(s.share), *m_flatSlots[size_t(s.out)], rc);
  return rc;
}

// Moves a result into its shared line; result gets the shared line's old members but no buffer, so
// its next use allocates one.
void CFormularEngine::KeepShared(size_t slot, CFormularLine& result, int rc) {
  m_shareLines[slot]->Swap(result);
  result.m_values = nullptr;
  m_shareDone[slot] = 1;
  m_shareRc[slot] = rc;
}

int CFormularEngine::RunShared(int pc, int code) {
  const size_t s = size_t(m_shareSlot[size_t(pc)]);
  // A result already kept: the call's operands are popped unevaluated and the shared code is
  // pushed with its stored code.
  if (m_shareDone[s]) {
    // The operands are leaves or taken results: nothing to evaluate or free.
    const int args = code < FUNC_FIRST ? 2 : zv::FindFuncInfo(code)->argCount;
    for (int a = args; a > 0; --a) m_stack.Pop();
    m_stack.Push(SHARED_BASE + int(s));
    return m_shareRc[s];
  }
  const int temps = m_tempCount;
  const int r = RunCode(code);
  // Moved only when the call pushed exactly one new temporary.
  if (m_tempCount == temps + 1) {
    // The result moves from the temporary to the slot; the temporary gets a fresh buffer.
    m_stack.Pop();
    --m_tempCount;
    KeepShared(s, *m_temps[size_t(m_tempCount)], r);
    m_stack.Push(SHARED_BASE + int(s));
  }
  return r;
}

// Compiles and runs once; a second call, a compile that throws or one that records an error
// position ends with the compile error.
int CFormularEngine::Calculate() {
  if (m_calculated == 1) {
    m_errorText = fmsg::kSecondRun;
    return FORMULAR_ERR_COMPILE;
  }
  m_calculated = 1;
  try {
    Compile();
  } catch (...) {
    m_stack.Clear();
    return FORMULAR_ERR_COMPILE;
  }
  if (m_errorPos != -1) return FORMULAR_ERR_COMPILE;
  return Execute();
}

// Compiles for repeated runs via RunOver; succeeds only without an error position, and an
// exception with no position records 0.
bool CFormularEngine::CompileOnce() {
  if (m_calculated == 1 || m_compiledOnce) {
    m_errorText = fmsg::kSecondRun;
    return false;
  }
  m_calculated = 1;
  try {
    CompileProgram();
  } catch (...) {
    m_stack.Clear();
    if (m_errorPos == -1) m_errorPos = 0;
    return false;
  }
  m_compiledOnce = m_errorPos == -1;
  return m_compiledOnce;
}

int CFormularEngine::RunOver(int lastBar, const KlineRecord* klines, std::string code, int stockKind,
                             TickList* ticks) {
  // RunOver needs a successful CompileOnce.
  if (!m_compiledOnce) {
    m_errorText = fmsg::kSecondRun;
    return FORMULAR_ERR_COMPILE;
  }
  // Without bars (a tick chart) there is one bar per tick.
  if (!klines) lastBar = ticks ? int(ticks->size()) - 1 : -1;
  // A pick runs over thousands of stocks whose bars are not in the cache: their first lines
  // are asked for now, so that they arrive while the run is set up.
  if (klines && lastBar >= 0) {
    const char* from = reinterpret_cast<const char*>(klines);
    // At most 4096 bytes, in 64-byte steps, so at most 64 prefetches.
    const size_t bytes = std::min<size_t>(size_t(lastBar + 1) * sizeof(KlineRecord), 4096);
    for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(from + at);
  }
  ResetRun(lastBar, klines);
  m_ticks = ticks;
  m_stockKind = stockKind;
  m_code = std::move(code);
  m_stock = nullptr;
  // Without a document the stock stays null, and the functions that need it fail or stop.
  if (m_doc) m_stock = m_doc->FindStock(m_code, stockKind);
  // With no bars nothing runs and the result is OK.
  if (m_barCount == 0) return FORMULAR_OK;
  return Execute();
}

int CFormularEngine::Execute() {
  try {
    // Sharing and the flat plan are built on the first Execute after compiling.
    if (m_sharePending) {
      m_sharePending = false;
      ShareCalls();
      BuildFlatPlan();
    }
    const PriceBucketGrid& grid = m_priceGrid;
    if (grid.count > 0 && m_klines) {
      bool byDay = m_period >= 5 && m_period != 25 && m_period != 35;
      // For a by-day period, time is shifted 28800 seconds and divided into days: t = 57599 gives
      // 0 and t = 57600 gives 1.
      auto unit = [byDay](int64_t t) { return byDay ? (t + 28800) / 86400 : t; };
      int64_t d = unit(int64_t(grid.date));
      for (int i = 0; i < m_barCount; ++i) {
        // The grid starts at the first bar on or after its date; if none is, m_priceGridStartBar
        // is not set here.
        if (unit(m_klines[i].time) >= d) {
          m_priceGridStartBar = i;
          break;
        }
      }
    }

    // A flat plan replaces the stack loop entirely.
    if (!m_flat.empty()) {
      const int r = RunFlat();
      m_stack.Clear();
      return r;
    }
    for (int pc = 0; pc <= m_programEnd; ++pc) {
      const int code = m_program[pc];
      // Codes at or above ZERO are operands and are only pushed.
      if (code >= ZERO) {
        m_stack.Push(code);
        continue;
      }
      int r;
      switch (code) {
        case F_FUSED_EMA_PAIR:
          r = OpEmaPair(pc);
          // Skips the codes read by the pair, so the loop's increment lands on pc + 4, the
          // difference.
          pc += 3;
          break;
        case F_FUSED_EMA_OF_DIFF: r = pc == m_pendingPc ? OpPending(F_EMA) : RunCode(F_EMA); break;
        case F_FUSED_BAR_DIFF: r = OpBarDiff(); break;
        case F_FUSED_BAR_SCALE: r = OpBarScale(); break;
        // A chain fuses only when no other result is waiting.
        case F_FUSED_SMA_CHAIN: r = m_pendingPc < 0 ? OpSmaChain(pc) : RunCode(F_SMA); break;
        case F_FUSED_SMA_SECOND: r = pc == m_pendingPc ? OpPending(F_SMA) : RunCode(F_SMA); break;
        case F_FUSED_SMA_PAIR_FIRST: r = OpSmaPairFirst(); break;
        case F_FUSED_SMA_PAIR_SECOND: r = m_pairTemp >= 0 ? OpSmaPairSecond() : RunCode(F_SMA); break;
        default:
          // A waiting difference is served before any sharing.
          if (pc == m_diffPc) r = OpPendingDiff();
          else r = m_shareSlot.empty() || m_shareSlot[size_t(pc)] < 0 ? RunCode(code) : RunShared(pc, code);
          break;
      }
      if (r == FORMULAR_OK) continue;
      m_errorText = fmsg::kRunError;
      // EMPTY lets the run go on after setting the error text; any other code ends it.
      if (r != FORMULAR_ERR_EMPTY) return r;
    }

    // Operands left on the stack become unnamed output lines.
    while (!m_stack.IsEmpty() && m_lineCount < MAX_LINES) {
      int code = m_stack.Pop();
      int n = m_lineCount++;
      if (int(m_lines.size()) <= n) m_lines.emplace_back(new CFormularLine);
      if (int(m_lineNames.size()) <= n) m_lineNames.emplace_back();
      m_lineNames[size_t(n)].clear();
      CFormularLine& line = *m_lines[size_t(n)];
      line.Reset();
      // A temporary's buffer moves to the line, leaving the temporary without one.
      if (code >= TEMP_BASE && code < TEMP_BASE + m_tempCount) {
        // The temporary's buffer becomes the line's; only its range and values are the line's.
        CFormularLine& t = *m_temps[size_t(code - TEMP_BASE)];
        line.m_values = t.m_values;
        line.m_first = t.m_first;
        line.m_last = t.m_last;
        t.m_values = nullptr;
        --m_tempCount;
        continue;
      }
      // Any other operand is copied out through a scratch line, over its valid range only.
      line.m_values = AllocBuffer();
      CFormularLine series;
      series.m_values = AllocBuffer();
      GetOperandSeries(code, series);
      line.m_first = series.m_first;
      line.m_last = series.m_last;
      if (ValidRange(line.m_first, line.m_last, m_barCount))
        std::memcpy(line.m_values + line.m_first, series.m_values + line.m_first,
                    sizeof(float) * size_t(line.m_last - line.m_first + 1));
      FreeBuffer(series.m_values);
    }
    m_stack.Clear();
  } catch (...) {
    m_stack.Clear();
    return FORMULAR_ERR_COMPILE;
  }
  return FORMULAR_OK;
}
