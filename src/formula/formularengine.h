#pragma once
// The formula engine: compiles one formula and runs it over one stock's bars (Calculate), or
// compiles it once and runs it over many stocks' bars in turn (CompileOnce, RunOver); the
// results are up to 64 output lines with drawing attributes.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "datastore/files/ticklist.h"
#include "datastore/records.h"
#include "formula/formularlang.h"
#include "formula/formularline.h"
#include "formula/funclib.h"

class CFormularContent;
class IFormularReferenceHook;
class IMarketDoc;
struct FormularReferenceRequest;

// Result codes (see funclib.h for the shared values).
using zv::FORMULAR_OK;
using zv::FORMULAR_ERR_COMPILE;
using zv::FORMULAR_ERR_REFERENCE;
using zv::FORMULAR_ERR_EXTRANGE;
using zv::FORMULAR_ERR_NOSTOCK;
using zv::FORMULAR_ERR_EMPTY;

// The request of CreateFormularEngine.
struct FormularCalcInput {
  int32_t lastBar = -1;                   // bar count - 1
  const KlineRecord* klines = nullptr;    // in time order; not owned; null on a tick chart
  CFormularContent* formula = nullptr;
  std::string code;
  TickList* ticks = nullptr;              // the day's ticks, used by tick charts; not owned
  int32_t period = 5;                     // KlinePeriod of the bars
  uint8_t flag = 0;                       // ignored
  int32_t stockKind = 0;
  IMarketDoc* doc = nullptr;              // stocks, formulas and bars the formula may reach
  PriceBucketGrid priceGrid;              // of the cost distribution functions; unset: none
};

// A stack of integer codes; 0 is never a code and stands for "empty".
class CFormularStack {
 public:
  int Push(int code) {
    m_codes.push_back(code);
    return code;
  }
  int Pop() {
    if (m_codes.size() <= m_oldest) return 0;
    int c = m_codes.back();
    m_codes.pop_back();
    if (m_codes.size() == m_oldest) Clear();
    return c;
  }
  int Top() const { return m_codes.size() > m_oldest ? m_codes.back() : 0; }
  int BelowTop() const { return m_codes.size() > m_oldest + 1 ? m_codes[m_codes.size() - 2] : 0; }
  int PopOldest() {
    if (m_codes.size() <= m_oldest) return 0;
    int c = m_codes[m_oldest++];
    if (m_codes.size() == m_oldest) Clear();
    return c;
  }
  bool IsEmpty() const { return m_codes.size() <= m_oldest; }
  void Clear() {
    m_codes.clear();
    m_oldest = 0;
  }

 private:
  std::vector<int> m_codes;  // back = newest
  size_t m_oldest = 0;
};

// The argument record of the extended functions and user functions.
struct ExtendedFunctionArgs {
  const char* code = "";
  int barCount = 0;
  const KlineRecord* klines = nullptr;
  void* tickQueues = nullptr;
  CFormularLine args[10];
  CFormularLine result;
  const StockRecord* stock = nullptr;
  const void* baseInfo = nullptr;
  int period = 0;
  int stockKind = 0;
};

struct FormularTokenRecord {
  int32_t cls;  // 0 number, 1 operator, 2 defined name, 3 keyword, 4 reference/string/colour
  int32_t pos;  // absolute position in the source
};

class CFormularEngine {
 public:
  CFormularEngine();
  // A bare text, compiled as given (callers lower-case it). Without a document the text
  // reaches no other formula, stock or market table.
  CFormularEngine(int startBar, int lastBar, const KlineRecord* klines, std::string source,
                  IMarketDoc* doc = nullptr);
  // A formula of the library: its source is lower-cased. references: serves the references
  // the engine cannot compute from its own data (also for the engines it nests); none: they fail.
  CFormularEngine(int startBar, int lastBar, const KlineRecord* klines,
                  CFormularContent* formula, std::string code, int stockKind, TickList* ticks,
                  int period, uint8_t flag, IMarketDoc* doc, IFormularReferenceHook* references = nullptr);
  CFormularEngine(const CFormularEngine&) = delete;
  CFormularEngine& operator=(const CFormularEngine&) = delete;
  virtual ~CFormularEngine();

  virtual int CallUserFunction(ExtendedFunctionArgs& args, int index);

  // 0 added, 1 eight parameters exist, 2 a keyword or a name the engine has.
  int AddParameter(std::string name, float value);
  int AddParameterInt(std::string name, int value);
  // Registers an outside series as an intermediate variable; 1 when 99 exist.
  int AddSeries(std::string name, const CFormularLine& series);

  // Before the compile. Off: every call and operator computed where it stands and no two
  // "sma" run together (the tests' reference for the shared and paired runs).
  void SetShareCalls(bool on) { m_shareCalls = on; }

  // Success leaves m_errorPos at -1; else the error's position and m_errorText.
  void Compile();
  // FORMULAR_OK, FORMULAR_ERR_COMPILE, or the first failing handler's code.
  int Calculate();

  // Compiles for runs over many stocks, bars or none; false on a compile error (GetError
  // says where and why). Parameters must be added before.
  bool CompileOnce();
  // Runs the program of CompileOnce over another stock's bars (a tick chart: klines null and
  // one bar per tick). The lines, variables and caches of the previous run are dropped
  // (series of AddSeries included). FORMULAR_OK, FORMULAR_ERR_COMPILE when nothing is
  // compiled, or the first failing handler's code.
  int RunOver(int lastBar, const KlineRecord* klines, std::string code, int stockKind,
              TickList* ticks = nullptr);

  int GetLineCount() const { return m_lineCount; }
  std::string GetLineName(int i) const;
  int GetLine(int& i, CFormularLine& out, std::string& name) const;
  int GetLineLastValue(int& i, float& value) const;
  int GetLineByName(std::string name, CFormularLine& out) const;
  void GetError(std::string& text, int& pos) const;
  // True once a run has found the program flat: built-in calls, operators and assignments
  // over words, literals, variables and lines, run as a list of steps without the stack.
  bool RunsFlat() const { return !m_flat.empty(); }
  // Groups of those steps the run computes in one pass over the bars where it can.
  int FlatGroups() const { return int(m_flatGroups.size()); }
  // Words of the compiled program the run computes together with others (fused statements).
  int FusedWords() const {
    int n = 0;
    for (int pc = 0; pc <= m_programEnd; ++pc)
      n += m_program[pc] >= fcode::F_FUSED_EMA_PAIR && m_program[pc] <= fcode::F_FUSED_BAR_SCALE;
    return n;
  }

  int LookupName(const std::string& name, int& code) const;
  int GetArgCount(int code, int& count) const;
  // Fills out (whose buffer holds m_barCount floats) with the series of an operand code;
  // a temporary is consumed.
  void GetOperandSeries(int code, CFormularLine& out);

  // Reference resolution: 0 resolved, 1 formula missing or malformed, 2 line missing,
  // 3 the formula refers back to itself (directly or through others) or the chain is too deep.
  int LoadReference(std::string& text, std::string& name, std::string& line, int& argCount,
                    int& kind, int& period);
  // A reference to a period this engine has no bars for goes to the process-wide hook
  // (formularref.h); 0 when the hook filled `out` (a buffer of m_barCount floats), else 1.
  int ReferenceHook(const FormularReferenceRequest& req, CFormularLine& out);

  // Read by callers directly.
  int m_stockKind = 0;
  uint8_t m_usesDeploy = 0;
  uint8_t m_recordTokens = 0;
  int m_tokenRecordCount = 0;
  std::vector<FormularTokenRecord> m_tokenRecords;
  std::string m_source;
  std::string m_errorText = " ";
  int m_errorPos = -1;
  uint8_t m_needsHistory = 0;
  int m_usesAdvanceDecline = 0;
  int m_drawType[fcode::MAX_LINES];
  int m_colour[fcode::MAX_LINES];
  int m_width[fcode::MAX_LINES];
  // The cost distribution's price grid, from the one who draws it (unset: the cost
  // distribution functions give nothing); the engines a reference nests get it too.
  PriceBucketGrid m_priceGrid;
  int m_priceGridStartBar = 0;  // the first bar at or after the grid's date
  int m_barCount = 0;
  int m_startBar = 0;
  const StockRecord* m_stock = nullptr;
  IFormularReferenceHook* m_referenceHook = nullptr;  // not owned
  IMarketDoc* m_doc = nullptr;  // not owned; null: no stock table, formulas or bars beyond our own
  std::string m_code;
  int m_period = -1;
  CFormularContent* m_formula = nullptr;

 protected:
  void Initialize(int startBar, int lastBar, const KlineRecord* klines, std::string source);

  // Lexer and syntax check.
  int Lex(const std::string& statement);
  int FinishStatement();
  int CheckOperands(int start, int level);
  int CheckSyntax();
  void MarkAdvanceDecline();
  // Compiler.
  void CompileProgram();
  // Marks the statements the run computes together (two independent "ema", an "sma" of an
  // "sma") with the fused opcodes.
  void FuseStatements();
  // Marks the calls of a built-in function whose plain operands (data words, constants,
  // variables and lines already assigned) repeat an earlier call's: the run computes the
  // first and hands its result to the others. Once, before the first run of a compile.
  void ShareCalls();
  // The flat steps of a program that needs no stack (RunsFlat); none for any other. Once,
  // after ShareCalls: the unshared engine keeps the stack as the tests' reference.
  void BuildFlatPlan();
  // A reference whose argument count the lexer did not record is a compile error at its token.
  void ToPostfix(int first, int last);
  int GetReferenceArgCount(int code);  // -1 when unknown

  // Interpreter.
  // Runs the compiled program over the bars set; exceptions end it as a compile error.
  int Execute();
  // Drops what a run left so that the program can run over other bars.
  void ResetRun(int lastBar, const KlineRecord* klines);
  int RunCode(int code);
  // The call at pc of a slot of ShareCalls: computed at its first turn in the run, then taken.
  int RunShared(int pc, int code);
  int EvalReference(int code);
  int CallExtendedFunction(int opcode);
  int ExtendedFunction(ExtendedFunctionArgs& args, int index);

 private:
  struct Operand;
  int Fail(const std::string& text, int pos);
  int Emit(int code, int pos);
  void Record(int cls, int pos);
  int RegisterLine(const std::string& name);
  int RegisterVar(const std::string& name);
  // Inline: a run takes and frees a buffer per operator.
  float* AllocBuffer() {
    if (m_freeBuffers.empty()) return NewBuffer();
    float* p = m_freeBuffers.back();
    m_freeBuffers.pop_back();
    return p;
  }
  float* NewBuffer();
  void FreeBuffer(float* p) {
    if (p) m_freeBuffers.push_back(p);
  }
  // The line of a data word, literal, string or the zero operand: made once a run, read by
  // every operand of that code.
  // fill = false leaves a price word's values to the caller (the line is new: see PriceWord).
  const CFormularLine& SeriesLine(int code, bool fill = true);
  const float* CachedSeries(int code) { return SeriesLine(code).m_values; }
  // The values of SeriesLine, in a buffer of the run or a constant's kept series.
  const float* MakeSeries(int code, bool fill = true);
  // The bar member of a price word read from the bars, or null.
  float KlineRecord::*PriceWord(int code) const;
  // "ema" of a price word not read yet in this run: the kernel reads the word as it runs.
  bool EmaOfUnreadPrice(int& rc);
  // The price word an "ema" of `word` with period operand code `period` reads itself (word not
  // read yet in this run, period not the word), or null.
  float KlineRecord::*EmaReadsPrice(int word, int period);
  // word: the word's line the ema fills, or null where no step reads the word after it.
  int EmaOfPriceInto(float KlineRecord::*price, const CFormularLine* word, const CFormularLine& n, bool literal,
                     CFormularLine& r);
  // Whether this run has made the line of a data word, literal or string.
  bool SeriesMade(int code) const {
    const int slot = SeriesSlot(code);
    return slot >= 0 ? m_seriesSlot[slot] != nullptr : m_seriesCache.count(code) != 0;
  }
  // The line an operand code stands for (not a temporary): a variable, shared result, line
  // or SeriesLine.
  const CFormularLine& CodeLine(int code);
  bool IsLiteral(int code) const {
    return (code >= fcode::FLOAT_BASE && code < fcode::FLOAT_BASE + m_floatCount) ||
           (code >= fcode::INT_BASE && code < fcode::INT_BASE + m_intCount);
  }
  void TakeOperand(Operand& op);
  void ReleaseOperand(Operand& op);
  // A temporary's line given back: its buffer freed, its vector a new line's.
  void ReleaseLine(CFormularLine& line);
  // The line an assignment writes (code ASSIGN_LINE or ASSIGN_VAR), or null.
  CFormularLine* AssignTarget(int code, int target);
  // A shared call's result moved to its slot's line, with its code, for the run's other uses.
  void KeepShared(size_t slot, CFormularLine& result, int rc);
  CFormularLine& NewTemp();
  void PushTemp() { m_stack.Push(fcode::TEMP_BASE + m_tempCount++); }
  // A comparison, logic or arithmetic operator (OR..NE, ADD..DIV_NEG).
  int OpBinary(int code);
  int OpAssign(int code);
  // The operators' work on their operands' lines (x the first taken), into a new temporary's
  // line r; the assignment's into its target, taking `held` (the operand's temporary) whole.
  int CompareInto(int code, const CFormularLine& x, const CFormularLine& y, CFormularLine& r);
  int ArithmeticInto(int code, const CFormularLine& x, const CFormularLine& y, CFormularLine& r);
  int AssignInto(CFormularLine& t, const CFormularLine& s, CFormularLine* held);
  // A built-in function (not one of the market-data ones) of n operand lines into r; known:
  // the code has a kernel taking n operands.
  int CallInto(int code, const CFormularLine* const* ops, const bool* literal, int n, CFormularLine& r,
               bool known);
  static void ClearTemp(CFormularLine& t) {
    t.m_first = 0;
    t.m_last = -1;
    t.m_kind = LINE_KIND_PLAIN;
    t.m_short1 = 1;
    t.m_short2 = 0;
    t.m_name.clear();
    t.m_items.clear();
    t.m_extra.clear();
  }
  // The run of the flat steps: what Execute's loop does for such a program.
  int RunFlat();
  int OpFunction(int code);
  // Two consecutive "ema" (the pair word at pc), the second's arguments the plain operands at
  // pc + 1, pc + 2; with F_FUSED_EMA_OF_DIFF at pc + 9 that "ema" is computed too and kept.
  int OpEmaPair(int pc);
  // "sma" assigned to a line or variable whose next statement is an "sma" of it with
  // constant periods: both computed here, the second kept for its own turn at pc + 6.
  int OpSmaChain(int pc);
  // The kept result of the fused "sma" or "ema" (code) at its own turn, when its first operand
  // is the line it was made from; else computed as usual.
  int OpPending(int code);
  // The subtraction of that pair's results at m_diffPc: the difference its loop made.
  int OpPendingDiff();
  // F_FUSED_BAR_DIFF: the bar the loop made when its operands are the lines the loop's
  // difference and ema went to (the product pending for F_FUSED_BAR_SCALE); else the subtraction.
  int OpBarDiff();
  int OpBarScale();
  // The frame of those three: both operands taken and a temporary made, `body(a, b, r)` gives
  // the result code, then the temporary pushed and the operands released.
  template <class Body>
  int FusedBinary(Body&& body);
  // The constant of the bar's product (F_FUSED_BAR_SCALE at pc), or -1 for none.
  int BarFactorCode(int pairPc) const;
  int SmaInto(const zv::SeriesView* v, CFormularLine& r);
  // The two "sma" of a pair (ShareCalls): the first takes its operands and pushes the
  // temporary its result will fill; the second computes both.
  int OpSmaPairFirst();
  int OpSmaPairSecond();
  // Quote, finance and queue tables of m_stock for the market-data functions.
  void FillMarketTables(zv::FnMarketTables& t) const;
  // The base information of m_stock (linked, or looked up without creating); null if none.
  const BaseInfoRecord* StockBaseInfo() const;
  // Index, deal and tick-price words into v[m_startBar..m_barCount-1]; false when the code
  // is none of those.
  bool MarketWordSeries(int code, float* v);
  // The tick chart's unpacked queues (made once); null when the ticks do not match the bars.
  const float* TickQueues();
  // "bidprice".."askvol" on a tick chart: the queue level of each tick.
  int TickQueueFunction(int code, const zv::SeriesView& n, zv::SeriesOut& out);

  int m_statementStart = 0;
  int m_statementIndex = -1;
  int m_lineCount = 0;
  std::vector<std::unique_ptr<CFormularLine>> m_lines;
  std::vector<std::string> m_lineNames;
  int m_varCount = 0;
  std::vector<std::unique_ptr<CFormularLine>> m_varLines;
  std::vector<std::string> m_varNames;
  int m_floatCount = 0;
  float m_floatConsts[fcode::MAX_FLOATS];
  int m_intCount = 0;
  int m_intConsts[fcode::MAX_INTS];
  std::string m_paramNames[fcode::MAX_PARAMS];
  int m_paramCount = 0;
  std::vector<std::string> m_strings;
  std::vector<std::string> m_refTexts;
  std::vector<std::string> m_colourTexts;
  int m_tokens[fcode::MAX_TOKENS + 1];
  int m_tokenPos[fcode::MAX_TOKENS + 1];
  int m_lastToken = -1;
  int m_program[fcode::MAX_PROGRAM + 1];
  int m_programEnd = -1;
  int m_tempCount = 0;
  std::vector<std::unique_ptr<CFormularLine>> m_temps;
  const KlineRecord* m_klines = nullptr;
  CFormularStack m_stack;
  std::unordered_map<std::string, int> m_names;
  std::unordered_map<int, int> m_argCounts;
  int m_badReferenceToken = -1;  // ToPostfix's first reference without an argument count
  TickList* m_ticks = nullptr;
  int m_calculated = 0;
  bool m_compiledOnce = false;
  bool m_shareCalls = true;
  bool m_sharePending = false;  // ShareCalls still to run over the compiled program
  int m_compiledLines = 0;  // lines the program defines; more are added from the stack
  // The precomputed second "sma" of OpSmaChain or "ema" of OpEmaPair: its program position,
  // values and range, and the range its argument must have.
  int m_pendingPc = -1;
  float* m_pendingValues = nullptr;
  int m_pendingFirst = 0, m_pendingLast = -1, m_pendingArgFirst = 0, m_pendingArgLast = -1;
  // The difference of that pair made in its loop, for the subtraction at m_diffPc when it takes
  // the pair's two results (their buffers in m_diffOf).
  int m_diffPc = -1;
  float* m_diffValues = nullptr;
  const float* m_diffOf[2] = {};
  int m_diffFirst = 0, m_diffLast = -1;
  // The bar of F_FUSED_BAR_DIFF made in that loop: its values and range, the buffers of the
  // difference and of its ema it was made from, and whether both were taken at their turns.
  float* m_barValues = nullptr;
  const float* m_barOf[2] = {};
  int m_barFirst = 0, m_barLast = -1;
  bool m_barDiffTaken = false, m_barEmaTaken = false;
  // The temporary's buffer holding the product, between the subtraction and the product.
  const float* m_barScaled = nullptr;

  // The first "sma" of a pair while it waits: its operands, its operand's buffer when that
  // was a temporary, and its result's temporary (-1 when none waits).
  zv::SeriesView m_pairArgs[3];
  float* m_pairOwned = nullptr;
  int m_pairTemp = -1;

  // Calls sharing a result: the slot of each program position (-1 none), and per slot its
  // line, whether this run has computed it and with which result code.
  std::vector<int16_t> m_shareSlot;
  std::vector<std::unique_ptr<CFormularLine>> m_shareLines;
  std::vector<uint8_t> m_shareDone;
  std::vector<int> m_shareRc;

  // A step of the flat run: a call, operator or assignment (code) of up to three operands,
  // each a result of an earlier step (slot >= 0, freed once taken) or the line of a code; the
  // result goes to slot `out` (an assignment's: the target's code in `out`).
  struct FlatArg {
    int code = 0;
    int slot = -1;
    int literal = -1;  // a literal's index in m_flatLiterals
  };
  // The line of a literal: the object kept across runs, its values the constant's series.
  struct FlatLiteral {
    float value = 0.0f;
    std::unique_ptr<CFormularLine> line;
    // Filled in this run: a literal is filled when a step first reads it as a line, so that a run
    // whose grouped steps take their constants from the plan fills none.
    bool filled = false;
  };
  std::vector<FlatLiteral> m_flatLiterals;
  void FillLiteral(FlatLiteral& k);
  struct FlatStep {
    int code = 0;
    int out = -1;
    int share = -1;  // the first of calls sharing a result: its slot of ShareCalls
    int n = 0;
    // ma or sum whose period is a literal of at least 1: the windows are summed directly.
    int window = 0;
    FlatArg arg[3];
    // Operand i is such a period: its literal needs no line where the window applies.
    bool PeriodOnly(int i) const { return i == 1 && window > 0; }
    // One "sma" of a pair of the stack's run: flat only as part of a group.
    bool paired = false;
    // The steps of m_flatGroups[group] in one pass; its result goes to `out`.
    int group = -1;
    // An ema that reads a price word itself fills the word's line for the steps after it; false
    // where none of them reads the word (the period a literal).
    bool keepWord = true;
  };
  std::vector<FlatStep> m_flat;
  // Consecutive steps that make the ratio of two "sma" of one series (FnSmaRatio), run as one
  // pass over the bars; the steps themselves run where the pass does not apply. The series:
  // the code x, the difference of codes a and b, or a's change over `lag` bars (the steps that
  // made a variable of its lagged values and the difference kept no line another step reads).
  struct FlatGroup {
    std::vector<FlatStep> steps;
    int x = 0, a = 0, b = 0, lag = 0;
    // Or the two terms given: the "sma" read the codes top and bottom.
    bool terms = false;
    int top = 0, bottom = 0;
    zv::SmaRatioPlan plan;
  };
  std::vector<FlatGroup> m_flatGroups;
  // Replaces each such group of the plan's steps with one step of the group.
  void GroupFlatSteps(std::vector<FlatStep>& steps, const std::vector<FlatLiteral>& literals);
  // The quotient at steps[j] of two "sma" of lines (terms another statement made and shares):
  // grouped, j then the group's step; false when they are not that.
  bool GroupSmaTerms(std::vector<FlatStep>& steps, const std::vector<FlatLiteral>& literals, size_t& j);
  // The group's pass into the result's line, or its steps one at a time.
  int RunFlatGroup(const FlatGroup& g, int out);
  int RunFlatSteps(const std::vector<FlatStep>& steps);
  int RunFlatStep(const FlatStep& s);
  // The period's line (from the start bar) would be valid and cover every bar of the result:
  // FnMa's and FnSum's fixed-period case.
  bool WindowApplies(const FlatStep& s, const CFormularLine& x) const {
    return s.window > 0 && m_startBar < m_barCount && x.m_first >= m_startBar;
  }
  std::vector<std::unique_ptr<CFormularLine>> m_flatSlots;

  // The main index aligned to the bars and the unpacked tick queues, made on first need.
  std::vector<KlineRecord> m_indexKlines;
  bool m_indexLoaded = false;
  std::vector<float> m_tickQueues;
  bool m_tickQueuesMade = false;

  // Lexer scratch: the codes and positions of the statement being read.
  std::vector<int> m_lexCodes;
  std::vector<int> m_lexPos;
  // Value buffers of at least m_barCount floats: all owned here (with their capacity),
  // reused through the free list and handed to a per-thread cache when the engine goes.
  std::vector<std::pair<float*, size_t>> m_buffers;
  std::vector<float*> m_freeBuffers;
  // Data words, constants and the zero operand never change during a run: one line each,
  // found through a flat slot per code (SeriesSlot) and dropped slot by slot at the next run.
  // The line objects stay for the next run (m_seriesLines, the first m_seriesUsed in use).
  static constexpr int kSeriesSlots = 720;
  static int SeriesSlot(int code) {
    using namespace fcode;
    if (code >= 9500 && code < 9600) return code - 9500;  // data words
    if (code == ZERO) return 100;
    if (code >= FLOAT_BASE && code < FLOAT_BASE + MAX_FLOATS) return 101 + code - FLOAT_BASE;
    if (code >= INT_BASE && code < INT_BASE + MAX_INTS) return 101 + MAX_FLOATS + code - INT_BASE;
    if (code >= STRING_BASE && code < STRING_BASE + MAX_STRINGS) return 101 + MAX_FLOATS + MAX_INTS + code - STRING_BASE;
    return -1;
  }
  CFormularLine* m_seriesSlot[kSeriesSlots] = {};
  std::vector<int> m_seriesTouched;
  std::unordered_map<int, CFormularLine*> m_seriesCache;  // codes without a slot
  std::vector<std::unique_ptr<CFormularLine>> m_seriesLines;
  int m_seriesUsed = 0;
  // Line objects of temporaries taken by an operand, without a buffer: a taken temporary's
  // slot gets one of these instead of a line built for the operand.
  std::vector<std::unique_ptr<CFormularLine>> m_spareLines;
  void FreshPriceVector(CFormularLine& line) const { line.m_priceVector.ClearFor(m_priceGrid); }
  // The series of a constant is the same in every run: kept across runs (values from the
  // start bar up to filledTo), so a run over other bars fills only what it lacks.
  struct ConstSeries {
    uint32_t bits;
    float* values;
    size_t capacity;
    int filledTo;
  };
  std::vector<ConstSeries> m_constSeries;
  const float* ConstantSeries(float value);
};

// The engine every caller outside the engine creates: adds the user function "sin2".
class CFormularEngineExt : public CFormularEngine {
 public:
  CFormularEngineExt();
  CFormularEngineExt(int startBar, int lastBar, const KlineRecord* klines, std::string source,
                     IMarketDoc* doc = nullptr);
  CFormularEngineExt(int startBar, int lastBar, const KlineRecord* klines,
                     CFormularContent* formula, std::string code, int stockKind,
                     TickList* ticks, int period, uint8_t flag, IMarketDoc* doc);
  int CallUserFunction(ExtendedFunctionArgs& args, int index) override;
};

// Creates a CFormularEngineExt for the input (the caller deletes it), adds the formula's
// parameters and runs it; returns the result of Calculate.
int CreateFormularEngine(CFormularEngine** engine, const FormularCalcInput* input);
