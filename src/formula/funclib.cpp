// Function table and the helpers the kernels share.
#include "formula/funclib.h"

#include <climits>
#include <cstdint>
#include <cmath>

namespace zv {

// Lookups go through kFuncIndex, which is built from each row's code, so every row's code must lie
// in F_MAX..F_DYNAINFO.
const FuncInfo kFuncTable[] = {
    {fcode::F_MAX, "max", 2},      {fcode::F_ABS, "abs", 1},      {fcode::F_EXP, "exp", 1},       {fcode::F_MIN, "min", 2},
    {fcode::F_MOD, "mod", 2},      {fcode::F_REVERSE, "reverse", 1},  {fcode::F_IF, "if", 3},        {fcode::F_LN, "ln", 1},
    {fcode::F_NOT, "not", 1},      {fcode::F_SGN, "sgn", 1},      {fcode::F_LOG, "log", 1},       {fcode::F_POW, "pow", 2},
    {fcode::F_SQRT, "sqrt", 1},     {fcode::F_AVEDEV, "avedev", 2},   {fcode::F_COUNT, "count", 2},     {fcode::F_CROSS, "cross", 2},
    {fcode::F_DEVSQ, "devsq", 2},    {fcode::F_EMA, "ema", 2},      {fcode::F_HHV, "hhv", 2},       {fcode::F_LLV, "llv", 2},
    {fcode::F_SAR, "sar", 3},      {fcode::F_SARTURN, "sarturn", 3},  {fcode::F_REF, "ref", 2},       {fcode::F_MA, "ma", 2},
    {fcode::F_STD, "std", 2},      {fcode::F_STDP, "stdp", 2},     {fcode::F_SUM, "sum", 2},       {fcode::F_VARP, "varp", 2},
    {fcode::F_VAR, "var", 2},      {fcode::F_SMA, "sma", 3},      {fcode::F_SUMBARS, "sumbars", 2},   {fcode::F_BIDPRICE, "bidprice", 1},
    {fcode::F_BIDVOL, "bidvol", 1},   {fcode::F_ASKPRICE, "askprice", 1}, {fcode::F_ASKVOL, "askvol", 1},    {fcode::F_FINANCE, "finance", 1},
    {fcode::F_DYNAINFO, "dynainfo", 1},
};
const int kFuncTableSize = int(sizeof(kFuncTable) / sizeof(kFuncTable[0]));

namespace {
// Row of each code from FUNC_FIRST on, -1 for a gap: the run looks a function up per call.
struct FuncIndex {
  // One slot per code from 8001 to 8053 (53 slots), so row numbers must fit an int8_t.
  int8_t row[fcode::F_DYNAINFO - fcode::F_MAX + 1];
  FuncIndex() {
    for (auto& r : row) r = -1;
    // If two rows share a code, the later row wins.
    for (int i = 0; i < kFuncTableSize; ++i) row[kFuncTable[i].code - fcode::F_MAX] = int8_t(i);
  }
};
const FuncIndex kFuncIndex;
}  // namespace

const FuncInfo* FindFuncInfo(int code) {
  // Unsigned subtraction wraps codes below F_MAX to huge values, so one comparison rejects both
  // sides: 8000 gives 4294967295 and 8054 gives 53, both out of range.
  const unsigned k = unsigned(code - fcode::F_MAX);
  if (k >= sizeof kFuncIndex.row) return nullptr;
  const int r = kFuncIndex.row[k];
  return r < 0 ? nullptr : &kFuncTable[r];
}

static bool Valid(int bars, const SeriesView& s) {
  return s.v && s.first >= 0 && s.first <= s.last && s.last < bars;
}

int MaxPeriod(int bars, SeriesView n, bool* constant) {
  if (constant) *constant = false;
  if (!Valid(bars, n)) return -1;
  // Non-empty is assured here, so the first valid bar can be read.
  int firstValue = TruncToInt(n.v[n.first]);
  // A constant period returns its own value, even when that is 0 or negative.
  if (n.constant || SameBitsOver(n.v, n.first, n.last)) {
    if (constant) *constant = true;
    return firstValue;
  }
  int largest = firstValue;
  for (int i = n.first + 1; i <= n.last; ++i) {
    // An equal neighbour truncates to the same period, so it cannot raise the maximum.
    if (n.v[i] == n.v[i - 1]) continue;  // periods are mostly one value repeated
    int k = TruncToInt(n.v[i]);
    if (k > largest) largest = k;
  }
  // For values -3 then -1, largest is -1 but first is -3, so the result is 1; for -1 then -5,
  // largest equals first and -1 is returned.
  if (largest <= 0 && largest != firstValue) return 1;
  return largest;
}

}  // namespace zv
