#pragma once
// Series kernels of the built-in functions 8001..8053 of the formula language.
//
// A kernel is the arithmetic of one function handler: the interpreter pops the operands
// (first pop = first argument), materialises each as a line of `bars` floats and calls the
// kernel with views of those lines; the kernel fills the result buffer and its valid range
// and returns the handler's result code. Kernels never allocate and keep no state.
//
// Series views index the whole bar array: v[i] is bar i, valid for first <= i <= last.
// A view with first < 0, last < first or last >= bars is empty.
#include <cstdint>

#include "datastore/records.h"
#include "formula/funccodes.h"

namespace zv {

// Result codes shared by the engine and its handlers.
constexpr int FORMULAR_OK = 0;
constexpr int FORMULAR_ERR_COMPILE = -100;  // also: a run-stopping exception (mod by 0)
constexpr int FORMULAR_ERR_REFERENCE = 1;
constexpr int FORMULAR_ERR_EXTRANGE = 800;
constexpr int FORMULAR_ERR_NOSTOCK = 8500;
constexpr int FORMULAR_ERR_EMPTY = 999;
// FORMULAR_ERR_PERIOD is opcode - 8000 (8, 11, 12, 30..46): each kernel returns its own.

struct SeriesView {
  const float* v = nullptr;
  int first = 0;
  int last = -1;
  // Set by the caller when every bar of the range holds the same value (a literal): the
  // kernels then skip scanning it for a fixed period.
  bool constant = false;
};

struct SeriesOut {
  float* v = nullptr;  // room for `bars` floats
  int first = 0;
  int last = -1;
};

// One row of the function table: the language name, opcode and argument count.
struct FuncInfo {
  int code;
  const char* name;
  int argCount;
};
// Functions 8001..8013 and 8030..8053 in opcode order; 8014..8029 are unused.
extern const FuncInfo kFuncTable[];
extern const int kFuncTableSize;
const FuncInfo* FindFuncInfo(int code);  // nullptr for an unknown code

// Truncation towards zero to a 32-bit int, saturating; NaN gives 0. Inline: the kernels
// call it per bar.
inline int TruncToInt(float x) {
  if (x != x) return 0;
  // Compare in double: INT_MAX is not representable as a float.
  double d = x;
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return -2147483647 - 1;
  return int(d);
}

// True when v[from..to] (from <= to) all have the bits of v[from]: then every per-bar
// period read from them is the same. Compares bits so that it vectorises.
inline bool SameBitsOver(const float* v, int from, int to) {
  uint32_t c, diff = 0;
  __builtin_memcpy(&c, v + from, sizeof c);
  for (int i = from + 1; i <= to; ++i) {
    uint32_t b;
    __builtin_memcpy(&b, v + i, sizeof b);
    diff |= b ^ c;
  }
  return diff == 0;
}

// Largest period of a period series: -1 for an empty series; else the largest truncated
// value over the valid range, except 1 when that is not positive and differs from the
// value at the first valid bar. A constant N gives N itself, and sets *constant when given
// (callers then skip a second scan of the series).
int MaxPeriod(int bars, SeriesView n, bool* constant = nullptr);

// Inputs needed by the market-data functions 8048..8053, filled by the engine (see
// FillMarketTables).
struct FnMarketData {
  const float* quoteTable = nullptr;    // 53 quote entries of the current stock, or null
  int quoteCount = 0;
  const float* financeTable = nullptr;  // 51 base-information entries, or null
  int financeCount = 0;
  // Five queue levels: bid prices, bid volumes, ask prices, ask volumes (20 floats), or
  // null to take levels 1-3 from the quote table.
  const float* queue = nullptr;
};

constexpr int QUOTE_TABLE_SIZE = 53;
constexpr int FINANCE_TABLE_SIZE = 51;

// The tables of one stock, built at each call of a market-data function.
struct FnMarketTables {
  float quote[QUOTE_TABLE_SIZE] = {};
  float finance[FINANCE_TABLE_SIZE] = {};
  float queue[20] = {};
  bool hasStock = false;
  bool hasFinance = false;
  FnMarketData View() const;
};

// Quote table from the stock's record (null: no stock), finance table from its base
// information (null: none); currentMinute is the document's current trading minute.
void FillMarketTables(const StockRecord* stock, const BaseInfoRecord* info, int currentMinute,
                      FnMarketTables& t);

// ---- element-wise: range = intersection of the arguments' ranges ----
int FnMax(int bars, SeriesView a, SeriesView b, SeriesOut& out);      // 8001 "max"
int FnAbs(int bars, SeriesView x, SeriesOut& out);                    // 8002 "abs"
int FnExp(int bars, SeriesView x, SeriesOut& out);                    // 8003 "exp"
int FnMin(int bars, SeriesView a, SeriesView b, SeriesOut& out);      // 8004 "min"
// 8005 "mod": remainder of the truncated values (sign of the dividend); a divisor that
// truncates to 0 returns FORMULAR_ERR_COMPILE (the run ends as on an exception).
int FnMod(int bars, SeriesView a, SeriesView b, SeriesOut& out);
int FnReverse(int bars, SeriesView x, SeriesOut& out);                // 8006 "reverse"
int FnIf(int bars, SeriesView c, SeriesView a, SeriesView b, SeriesOut& out);  // 8007 "if"
int FnLn(int bars, SeriesView x, SeriesOut& out);                     // 8008 "ln" (8)
int FnNot(int bars, SeriesView x, SeriesOut& out);                    // 8009 "not"
int FnSgn(int bars, SeriesView x, SeriesOut& out);                    // 8010 "sgn"
int FnLog(int bars, SeriesView x, SeriesOut& out);                    // 8011 "log" (11)
int FnPow(int bars, SeriesView a, SeriesView b, SeriesOut& out);      // 8012 "pow"
int FnSqrt(int bars, SeriesView x, SeriesOut& out);                   // 8013 "sqrt" (12)
// "ln", "log", "sqrt" on a domain error: out holds the bars computed so far
// (out.last = the failing bar - 1) and the error code is returned.

// ---- window statistics, period N = truncated value of n at its first valid bar ----
int FnAvedev(int bars, SeriesView x, SeriesView n, SeriesOut& out);   // 8030 "avedev" (30)
int FnCount(int bars, SeriesView x, SeriesView n, SeriesOut& out);    // 8031 "count" (31)
int FnCross(int bars, SeriesView a, SeriesView b, SeriesOut& out);    // 8032 "cross"
int FnDevsq(int bars, SeriesView x, SeriesView n, SeriesOut& out);    // 8033 "devsq" (33)
int FnEma(int bars, SeriesView x, SeriesView n, SeriesOut& out);      // 8034 "ema" (34)
// N·S2 − S1² of the windows of a fixed period N ending at bars from..to (N - 1 <= from <=
// to), each rounded to a float into o[i]: what "std", "stdp", "var" and "varp" finish. The
// running error bound is taken per block of bars, long series in vector lanes (AVX2 where the
// processor has it); the portable lanes give the same bits. kEachBar takes the bound bar by
// bar in one stretch: slower, the reference the others are held to.
enum class SpreadPath { kFastest, kPortable, kEachBar };
void WindowSpreads(const float* x, int N, int from, int to, float* o, SpreadPath path);
// "ema" of a price word of the bars (a float member: open, high, low, close, volume, amount)
// that is not read yet: x's buffer gets the word's values over x.first..x.last as the ema runs
// over them, so the word needs no pass of its own (the ema's chain leaves the loads free). The
// result, its range and code, and x's values are those of filling x and then FnEma. Without a
// buffer in x (no step reads the word after the ema) the word's values are not kept, but for a
// period that changes over the bars, read into a buffer of the call's own.
int FnEmaOfPrice(int bars, const KlineRecord* klines, float KlineRecord::*price, SeriesOut& x, SeriesView n,
                 SeriesOut& out);
// ---- largest-period functions: M = MaxPeriod(n), per bar Ni = max(1, trunc n[i]) ----
// Two independent "ema" in one pass, each with exactly FnEma's arithmetic: the running
// values' chains interleave, so one's latency hides the other's. Only when both have a
// constant period and a valid result (then both return FORMULAR_OK); else false with nothing
// written, and the caller runs FnEma twice.
bool FnEmaPair(int bars, SeriesView x1, SeriesView n1, SeriesOut& out1, SeriesView x2, SeriesView n2,
               SeriesOut& out2);
// FnEmaPair, the difference of its results (second − first, in float, over both ranges) into
// dif, and the "ema" with period n3 of that difference into out3, in one pass: the third
// chain's latency hides behind the pair's. Each
// result, range and value is what FnEmaPair, a subtraction and FnEma give, except that out1's
// and out2's values are written only up to out3's first bar (the caller reads their difference,
// never the pair's lines); only when all three have a constant period and a valid result, else
// false with nothing written. With a price
// word (a float member of the bars), x1 and x2 are one line of that word not filled yet: its
// values over its range are read from klines as the loop runs (filled in every case, the
// result false or not). With `bar`, (difference − third) · factor over the third's range goes
// there too (MACD's bar; factor not NaN, so that factor · d is the same).
bool FnEmaPairDiffEma(int bars, SeriesView x1, SeriesView n1, SeriesOut& out1, SeriesView x2, SeriesView n2,
                      SeriesOut& out2, SeriesView n3, float* dif, SeriesOut& out3, const KlineRecord* klines = nullptr,
                      float KlineRecord::*price = nullptr, float* bar = nullptr, float factor = 1.0f);
int FnHhv(int bars, SeriesView x, SeriesView n, SeriesOut& out);      // 8035 "hhv" (35)
int FnLlv(int bars, SeriesView x, SeriesView n, SeriesOut& out);      // 8036 "llv" (36)
// 8037 "sar" (37), 8038 "sarturn" (38): parameters from n, s, m; values from the bars'
// high, low and close (klines holds `bars` records; null gives an empty result).
int FnSar(int bars, const KlineRecord* klines, SeriesView n, SeriesView s, SeriesView m, SeriesOut& out);
int FnSarturn(int bars, const KlineRecord* klines, SeriesView n, SeriesView s, SeriesView m, SeriesOut& out);
int FnRef(int bars, SeriesView x, SeriesView n, SeriesOut& out);      // 8039 "ref" (39)
int FnMa(int bars, SeriesView x, SeriesView n, SeriesOut& out);       // 8040 "ma" (40)
int FnStd(int bars, SeriesView x, SeriesView n, SeriesOut& out);      // 8041 "std" (41)
int FnStdp(int bars, SeriesView x, SeriesView n, SeriesOut& out);     // 8042 "stdp" (42)
int FnSum(int bars, SeriesView x, SeriesView n, SeriesOut& out);      // 8043 "sum" (43)
// "ma" (mean) or "sum" of a period N >= 1 that is one value over every bar (a literal): what
// FnMa and FnSum compute then, for callers that know the period before the run. x by its
// buffer and range: a view passed by value, its members just stored, stalls the call longer
// than the sums of a short run take.
int FnWindowSums(int bars, const float* x, int first, int last, int N, bool mean, SeriesOut& out);
// The same of a price word of the bars not read yet: x's buffer gets the word's values over
// x.first..x.last as the sums run (the sums read the bars, not the values just stored). The
// result, its range and code, and x's values are those of filling x and then FnWindowSums.
int FnWindowSumsOfPrice(int bars, const KlineRecord* klines, float KlineRecord::*price, const SeriesOut& x, int N,
                        bool mean, SeriesOut& out);
int FnVarp(int bars, SeriesView x, SeriesView n, SeriesOut& out);     // 8044 "varp" (44)
int FnVar(int bars, SeriesView x, SeriesView n, SeriesOut& out);      // 8045 "var" (45)
int FnSma(int bars, SeriesView x, SeriesView n, SeriesView m, SeriesOut& out);  // 8046 "sma" (46)

// "sma" of x, then "sma" of that result, in one pass (the second's running value follows the
// first's bar by bar), each with exactly FnSma's arithmetic. Only when both results are
// valid (then both would return FORMULAR_OK); else false with nothing written.
bool FnSmaChain(int bars, SeriesView x, SeriesView n1, SeriesView m1, SeriesView n2, SeriesView m2,
                SeriesOut& out1, SeriesOut& out2);

// The ratio of two "sma" of one series x, each of abs(x) or max(x, floor), times a constant
// (RSI's smoothed gains over smoothed moves, ×100) in one pass: per bar x, both terms, both
// running values, the quotient and its product. Every value is what abs or max, two FnSma, the
// division (a zero divisor repeats the quotient before, 0 at the first bar) and the product
// give one pass at a time.
struct SmaRatioPlan {
  bool absTop = false, absBottom = true;  // each term abs(x), else max(x, its floor)
  float floorTop = 0.0f, floorBottom = 0.0f;
  int n1 = 0, m1 = 0, n2 = 0, m2 = 0;  // the two "sma" periods, truncated
  bool scaled = false;                 // the quotient times k (k * q when kLeft, else q * k)
  bool kLeft = false;
  float k = 1.0f;
};
// Where x comes from: a line (x = a[i]), the difference of two (a[i] − b[i]), or a line's change
// over `lag` bars (a[i] − a[i − lag]); with a price word (a float member of klines) a is read
// from the bars. first..last: x's range.
struct SmaRatioSource {
  const float* a = nullptr;
  const float* b = nullptr;
  int lag = 0;
  const KlineRecord* klines = nullptr;
  float KlineRecord::*price = nullptr;
  int first = 0, last = -1;
  // Or the two terms given as lines (the plan's abs and floors unused).
  bool terms = false;
  SeriesView top, bottom;
};
// False with nothing written unless both periods are valid and the result is not empty.
bool FnSmaRatio(int bars, const SmaRatioSource& x, const SmaRatioPlan& plan, SeriesOut& out);

// Whether "sma" takes these periods (else it stops the run with 46).
bool SmaPeriodsValid(int bars, SeriesView n, SeriesView m);
// Two independent "sma" in one pass, their running values interleaved, each with exactly
// FnSma's arithmetic, range and code (rc1, rc2). False with nothing written when either's
// periods are not valid.
bool FnSmaPair(int bars, SeriesView x1, SeriesView n1, SeriesView m1, SeriesOut& out1, int& rc1, SeriesView x2,
               SeriesView n2, SeriesView m2, SeriesOut& out2, int& rc2);

// ---- market-data functions ----
int FnSumbars(int bars, SeriesView x, SeriesView a, SeriesOut& out);  // 8047 "sumbars"
// 8048 "bidprice", 8049 "bidvol", 8050 "askprice", 8051 "askvol" outside a tick chart:
// the current quote's value of queue level trunc(n) (limited to 1..5) on n's range; 0
// without a quote or for a level the data does not hold.
int FnQueueLevel(int code, int bars, const FnMarketData& md, SeriesView n, SeriesOut& out);
int FnFinance(int bars, const FnMarketData& md, SeriesView n, SeriesOut& out);   // 8052 "finance"
int FnDynainfo(int bars, const FnMarketData& md, SeriesView n, SeriesOut& out);  // 8053 "dynainfo"

// Calls the kernel of `code` with args[0..argCount-1] in argument order. Returns
// FORMULAR_ERR_COMPILE for a code without a kernel here.
int RunFunction(int code, int bars, const KlineRecord* klines, const FnMarketData& md,
                const SeriesView* args, int argCount, SeriesOut& out);
// RunFunction for a caller that has checked the code and the operand count.
int RunKnownFunction(int code, int bars, const KlineRecord* klines, const FnMarketData& md, const SeriesView* a,
                     SeriesOut& out);

}  // namespace zv
