/*
 * Builds, resets and queries the formula engine around its compile and run, which live elsewhere.
 * Constructors set the bar range, the lower-cased source and the drawing defaults, then build the
 * keyword tables. Value buffers come from a per-thread cache or the heap. They are owned in
 * m_buffers, reused through m_freeBuffers, and handed back to the cache by the destructor.
 * ResetRun readies a compiled program for other bars. Lines, variables and parameters get codes
 * offset from fcode bases, which LookupName resolves. CFormularEngineExt adds the user function
 * "sin2", and CreateFormularEngine builds, parameterises and calculates one engine.
 */
#include "formula/formularengine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "datastore/document/marketdoc.h"
#include "formula/formularcontent.h"
#include "platform/gbk.h"

// Every line starts undrawn (type 0), with colour -1 and width 1; there are no bars, no source and
// no document.
CFormularEngine::CFormularEngine() {
  for (int i = 0; i < fcode::MAX_LINES; ++i) {
    m_drawType[i] = 0;
    m_colour[i] = -1;
    m_width[i] = 1;
  }
  BuildKeywordTables();
}

CFormularEngine::CFormularEngine(int startBar, int lastBar, const KlineRecord* klines,
                                 std::string source, IMarketDoc* doc)
    : m_doc(doc) {
  Initialize(startBar, lastBar, klines, std::move(source));
}

CFormularEngine::CFormularEngine(int startBar, int lastBar, const KlineRecord* klines,
                                 CFormularContent* formula, std::string code, int stockKind,
                                 TickList* ticks, int period, uint8_t /*flag*/, IMarketDoc* doc,
                                 IFormularReferenceHook* references)
    : m_referenceHook(references), m_doc(doc) {
  // A null formula compiles an empty text; lowering covers only ASCII letters of the GBK text.
  std::string text = formula ? formula->m_source : std::string();
  zv::GbkAsciiLower(text);
  // Without bars (a tick chart) there is one bar per tick.
  if (!klines) {
    startBar = 0;
    // Without ticks either, lastBar -1 gives Initialize a bar count of 0.
    lastBar = ticks ? int(ticks->size()) - 1 : -1;
  }
  Initialize(startBar, lastBar, klines, std::move(text));
  m_stockKind = stockKind;
  m_formula = formula;
  m_code = std::move(code);
  m_ticks = ticks;
  m_period = period;
  // m_stock stays null when there is no document or the code is not found.
  if (m_doc) m_stock = m_doc->FindStock(m_code, stockKind);
}

void CFormularEngine::Initialize(int startBar, int lastBar, const KlineRecord* klines,
                                 std::string source) {
  for (int i = 0; i < fcode::MAX_LINES; ++i) {
    m_drawType[i] = 0;
    m_colour[i] = -1;
    m_width[i] = 1;
  }
  m_klines = klines;
  // Comments are blanked before the text is kept, so positions in m_source still match the
  // caller's text.
  BlankFormularComments(source);
  m_source = std::move(source);
  // Negative inputs clamp to zero: lastBar -1 gives 0 bars, and startBar -5 gives start bar 0.
  m_barCount = lastBar + 1 > 0 ? lastBar + 1 : 0;
  m_startBar = startBar < 0 ? 0 : startBar;
  BuildKeywordTables();
}

namespace {

// Engines are short-lived (one per stock in a screening pass) and their buffers are tens of
// kilobytes: handing freed buffers straight back to the allocator makes every engine fault
// fresh pages in. Freed buffers wait here for the next engine of the same thread instead.
struct BufferCache {
  static constexpr size_t kMaxFloats = size_t(16) << 20;  // 64 MiB
  std::vector<std::pair<float*, size_t>> free;
  size_t floats = 0;
  ~BufferCache() {
    for (auto& b : free) delete[] b.first;
  }
  // Searches newest first. A buffer fits when it holds at least `need` floats but no more than
  // 2*need+1024. For need 500 that is 500..2024 floats, so a big buffer is not spent on a short
  // series. It is removed by swapping with the last entry, so the list's order is not kept.
  float* Take(size_t need, size_t& capacity) {
    for (size_t i = free.size(); i-- > 0;) {
      auto b = free[i];
      if (b.second >= need && b.second <= 2 * need + 1024) {
        free[i] = free.back();
        free.pop_back();
        floats -= b.second;
        capacity = b.second;
        return b.first;
      }
    }
    return nullptr;
  }
  // A buffer that would push the cache past kMaxFloats is deleted instead of kept.
  void Give(float* p, size_t capacity) {
    if (floats + capacity > kMaxFloats) {
      delete[] p;
      return;
    }
    free.emplace_back(p, capacity);
    floats += capacity;
  }
};

BufferCache& Cache() {
  // One cache per thread needs no locking; its destructor deletes what it still holds when the
  // thread ends.
  thread_local BufferCache cache;
  return cache;
}

}  // namespace

CFormularEngine::~CFormularEngine() {
  BufferCache& cache = Cache();
  // m_freeBuffers only points into m_buffers, so each buffer goes back exactly once.
  for (auto& b : m_buffers) cache.Give(b.first, b.second);
  for (auto& c : m_constSeries) cache.Give(c.values, c.capacity);
}

// SeriesSlot's indices must fit kSeriesSlots (720): 100 data words, then the zero operand at 100,
// then floats, ints and strings.
static_assert(101 + fcode::MAX_FLOATS + fcode::MAX_INTS + fcode::MAX_STRINGS <= 720);

// Series are matched by bit pattern, so 0.0 and -0.0 get separate series.
const float* CFormularEngine::ConstantSeries(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  ConstSeries* c = nullptr;
  for (ConstSeries& e : m_constSeries)
    if (e.bits == bits) c = &e;
  if (!c) {
    const size_t n = m_barCount > 0 ? size_t(m_barCount) : 1;
    size_t capacity = 0;
    float* p = Cache().Take(n, capacity);
    if (!p) {
      // Rounds up to a multiple of 1024 floats: 1500 bars give 2048.
      capacity = (n + 1023) & ~size_t(1023);
      p = new float[capacity];
    }
    // Bars before the start bar lie outside every such series' range.
    std::fill(p, p + std::min(size_t(m_startBar), capacity), 0.0f);
    // filledTo starts at the start bar, so the fill below writes the constant only from there on.
    m_constSeries.push_back({bits, p, capacity, m_startBar});
    c = &m_constSeries.back();
  }
  // A later run over more bars fills only from the old filledTo to the new bar count.
  if (c->filledTo < m_barCount) {
    std::fill(c->values + c->filledTo, c->values + m_barCount, value);
    c->filledTo = m_barCount;
  }
  return c->values;
}

// m_startBar is left unchanged; only the bars, the buffers and the run's state are replaced.
void CFormularEngine::ResetRun(int lastBar, const KlineRecord* klines) {
  m_klines = klines;
  m_barCount = lastBar + 1 > 0 ? lastBar + 1 : 0;
  // Every buffer of the last run goes back; those too short for these bars to the thread's
  // cache, the others to the free list.
  const size_t need = m_barCount > 0 ? size_t(m_barCount) : 1;
  // The free list is rebuilt before `fresh` below allocates, so lines and variables reuse the kept
  // buffers.
  m_freeBuffers.clear();
  size_t kept = 0;
  for (auto& b : m_buffers) {
    if (b.second >= need) {
      m_buffers[kept++] = b;
      m_freeBuffers.push_back(b.first);
    } else {
      Cache().Give(b.first, b.second);
    }
  }
  m_buffers.resize(kept);
  // Only slots touched in the last run are cleared, which avoids sweeping all 720.
  for (int slot : m_seriesTouched) m_seriesSlot[slot] = nullptr;
  m_seriesTouched.clear();
  if (!m_seriesCache.empty()) m_seriesCache.clear();
  m_seriesUsed = 0;
  kept = 0;
  // A kept constant series keeps its filledTo, so ConstantSeries extends it rather than refilling
  // it.
  for (ConstSeries& c : m_constSeries) {
    if (c.capacity >= need) m_constSeries[kept++] = c;
    else Cache().Give(c.values, c.capacity);
  }
  m_constSeries.resize(kept);
  // Temporaries and flat slots lose their buffers here because every buffer is back on the free
  // list.
  for (auto& t : m_temps) t->m_values = nullptr;
  for (auto& l : m_flatSlots) l->m_values = nullptr;
  for (auto& l : m_shareLines) l->m_values = nullptr;
  std::fill(m_shareDone.begin(), m_shareDone.end(), uint8_t(0));
  m_tempCount = 0;
  m_stack.Clear();
  // Lines that the last run added from the stack beyond the compiled ones are dropped.
  m_lineCount = m_compiledLines;
  auto fresh = [this](CFormularLine& line) {
    line.Reset();
    line.m_values = AllocBuffer();
    line.m_first = 0;
    line.m_last = -1;
  };
  for (int i = 0; i < m_lineCount; ++i) fresh(*m_lines[size_t(i)]);
  for (int i = 0; i < m_varCount; ++i) fresh(*m_varLines[size_t(i)]);
  m_pendingPc = -1;
  m_pendingValues = nullptr;
  m_diffPc = -1;
  m_diffValues = nullptr;
  m_barValues = nullptr;
  m_barScaled = nullptr;
  m_barDiffTaken = m_barEmaTaken = false;
  m_pairOwned = nullptr;
  m_pairTemp = -1;
  m_indexKlines.clear();
  m_indexLoaded = false;
  m_tickQueues.clear();
  m_tickQueuesMade = false;
  m_priceGridStartBar = 0;
  m_errorText.assign(1, ' ');
}

// The base engine knows no user functions and reports 0 for every index.
int CFormularEngine::CallUserFunction(ExtendedFunctionArgs&, int) { return 0; }

float* CFormularEngine::NewBuffer() {
  // Zero bars still get a one-float buffer.
  size_t n = m_barCount > 0 ? size_t(m_barCount) : 1;
  size_t capacity = 0;
  float* p = Cache().Take(n, capacity);
  if (!p) {
    capacity = (n + 1023) & ~size_t(1023);
    p = new float[capacity];
  }
  m_buffers.emplace_back(p, capacity);
  return p;
}

// Line objects and names grow only past their old size, so after ResetRun lowers m_lineCount the
// objects are reused. A repeated name's code is overwritten in m_names.
int CFormularEngine::RegisterLine(const std::string& name) {
  int n = m_lineCount++;
  if (int(m_lines.size()) <= n) m_lines.emplace_back(new CFormularLine);
  if (int(m_lineNames.size()) <= n) m_lineNames.emplace_back();
  m_lines[n]->m_values = AllocBuffer();
  // Empty until assigned: a run that stops before the line's statement leaves it invalid.
  m_lines[n]->m_first = 0;
  m_lines[n]->m_last = -1;
  m_lineNames[n] = name;
  m_names[name] = fcode::LINE_BASE + n;
  return fcode::LINE_BASE + n;
}

int CFormularEngine::RegisterVar(const std::string& name) {
  int n = m_varCount++;
  if (int(m_varLines.size()) <= n) m_varLines.emplace_back(new CFormularLine);
  if (int(m_varNames.size()) <= n) m_varNames.emplace_back();
  m_varLines[n]->m_values = AllocBuffer();
  m_varLines[n]->m_first = 0;
  m_varLines[n]->m_last = -1;
  m_varNames[n] = name;
  m_names[name] = fcode::VAR_BASE + n;
  return fcode::VAR_BASE + n;
}

// Each parameter also takes a float constant slot, and its name maps to that constant's code.
// Returns 1 when the parameters or the float slots are full, and 2 when LookupName already knows
// the name.
int CFormularEngine::AddParameter(std::string name, float value) {
  if (m_paramCount >= fcode::MAX_PARAMS || m_floatCount >= fcode::MAX_FLOATS) return 1;
  int code;
  if (LookupName(name, code)) return 2;
  m_names[name] = fcode::FLOAT_BASE + m_floatCount;
  m_floatConsts[m_floatCount++] = value;
  m_paramNames[m_paramCount++] = std::move(name);
  return 0;
}

int CFormularEngine::AddParameterInt(std::string name, int value) {
  if (m_paramCount >= fcode::MAX_PARAMS || m_intCount >= fcode::MAX_INTS) return 1;
  int code;
  if (LookupName(name, code)) return 2;
  m_names[name] = fcode::INT_BASE + m_intCount;
  m_intConsts[m_intCount++] = value;
  m_paramNames[m_paramCount++] = std::move(name);
  return 0;
}

// The range is always copied. Values are copied only when the source has a buffer and its range is
// non-empty and inside this engine's bars; otherwise the new variable's values are left as
// allocated.
int CFormularEngine::AddSeries(std::string name, const CFormularLine& series) {
  if (m_varCount >= fcode::MAX_VARS) return 1;
  RegisterVar(name);
  CFormularLine& v = *m_varLines[m_varCount - 1];
  v.m_first = series.m_first;
  v.m_last = series.m_last;
  if (series.m_values && series.m_first >= 0 && series.m_first <= series.m_last &&
      series.m_last < m_barCount)
    std::memcpy(v.m_values + series.m_first, series.m_values + series.m_first,
                sizeof(float) * size_t(series.m_last - series.m_first + 1));
  m_calculated = 0;
  return 0;
}

int CFormularEngine::LookupName(const std::string& name, int& code) const {
  // Keywords win over defined names of the same spelling.
  if (LookupKeyword(name, code)) return 1;
  auto it = m_names.find(name);
  if (it == m_names.end()) return 0;
  code = it->second;
  return 1;
}

int CFormularEngine::GetArgCount(int code, int& count) const {
  if (LookupKeywordArgCount(code, count)) return 1;
  auto it = m_argCounts.find(code);
  if (it == m_argCounts.end()) return 0;
  count = it->second;
  return 1;
}

std::string CFormularEngine::GetLineName(int i) const {
  if (i < 0 || i >= m_lineCount) return std::string();
  return m_lineNames[i];
}

// The range and name are filled even when the line is invalid; then 1 is returned and the values
// are not copied.
int CFormularEngine::GetLine(int& i, CFormularLine& out, std::string& name) const {
  if (i < 0 || i >= m_lineCount) return 1;
  const CFormularLine& line = *m_lines[i];
  out.m_first = line.m_first;
  out.m_last = line.m_last;
  name = m_lineNames[i];
  if (!line.IsValid(m_barCount)) return 1;
  out.Copy(line);
  return 0;
}

int CFormularEngine::GetLineLastValue(int& i, float& value) const {
  if (i < 0 || i >= m_lineCount) return 1;
  const CFormularLine& line = *m_lines[i];
  if (!line.IsValid(m_barCount)) return 1;
  value = line.m_values[line.m_last];
  return 0;
}

// Names are compared case-insensitively. The first match decides, so an invalid first match
// returns 1 even when a later line has the same name.
int CFormularEngine::GetLineByName(std::string name, CFormularLine& out) const {
  zv::GbkAsciiLower(name);
  for (int i = 0; i < m_lineCount; ++i) {
    std::string n = m_lineNames[i];
    zv::GbkAsciiLower(n);
    if (n != name) continue;
    const CFormularLine& line = *m_lines[i];
    if (!line.IsValid(m_barCount)) return 1;
    out.Copy(line);
    return 0;
  }
  return 1;
}

void CFormularEngine::GetError(std::string& text, int& pos) const {
  // An empty error text is reported as a single space.
  text = m_errorText.empty() ? std::string(" ") : m_errorText;
  pos = m_errorPos;
}

// ---- CFormularEngineExt ----

namespace {
// Registers "sin2" under fcode::USER_FIRST with one argument; each Ext constructor calls it.
void EnterSin2() { AddUserFunction("sin2", fcode::USER_FIRST, 1); }
}  // namespace

CFormularEngineExt::CFormularEngineExt() = default;

CFormularEngineExt::CFormularEngineExt(int startBar, int lastBar, const KlineRecord* klines,
                                       std::string source, IMarketDoc* doc)
    : CFormularEngine(startBar, lastBar, klines, std::move(source), doc) {
  EnterSin2();
}

CFormularEngineExt::CFormularEngineExt(int startBar, int lastBar, const KlineRecord* klines,
                                       CFormularContent* formula, std::string code,
                                       int stockKind, TickList* ticks, int period,
                                       uint8_t flag, IMarketDoc* doc)
    : CFormularEngine(startBar, lastBar, klines, formula, std::move(code), stockKind, ticks,
                      period, flag, doc) {
  EnterSin2();
}

// Only index 64 is handled. The result is written from the argument's first bar up to barCount-1,
// and 0 is returned in every case, even when a buffer is missing.
int CFormularEngineExt::CallUserFunction(ExtendedFunctionArgs& args, int index) {
  if (index != 64) return 0;
  const CFormularLine& x = args.args[0];
  CFormularLine& r = args.result;
  if (!x.m_values || !r.m_values || x.m_first < 0) return 0;
  for (int i = x.m_first; i < args.barCount; ++i) r.m_values[i] = std::sin(x.m_values[i]);
  r.m_first = x.m_first;
  return 0;
}

int CreateFormularEngine(CFormularEngine** engine, const FormularCalcInput* input) {
  // The run always starts at bar 0, whatever range the input's bars have.
  auto* e = new CFormularEngineExt(0, input->lastBar, input->klines, input->formula,
                                   input->code, input->stockKind, input->ticks, input->period,
                                   input->flag, input->doc);
  e->m_priceGrid = input->priceGrid;
  *engine = e;
  if (CFormularContent* f = input->formula) {
    const bool perPeriod = FormularParamsPerPeriod(input->doc);
    // The stored count is clamped to 0..FORMULAR_MAX_PARAMS. The names are lower-cased in the
    // formula itself, and AddParameter's refusals (a full table, a known name) are ignored.
    int count = std::clamp<int>(f->m_block.paramCount, 0, FORMULAR_MAX_PARAMS);
    for (int i = 0; i < count; ++i) {
      zv::GbkAsciiLower(f->m_paramNames[i]);
      float value = GetFormularParamValue(i, input->period, f, perPeriod);
      e->AddParameter(f->m_paramNames[i], value);
    }
  }
  return e->Calculate();
}
