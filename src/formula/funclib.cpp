// Function table and the helpers the kernels share.
#include "formula/funclib.h"

#include <climits>
#include <cmath>

namespace zv {

const FuncInfo kFuncTable[] = {
    {8001, "max", 2},      {8002, "abs", 1},      {8003, "exp", 1},       {8004, "min", 2},
    {8005, "mod", 2},      {8006, "reverse", 1},  {8007, "if", 3},        {8008, "ln", 1},
    {8009, "not", 1},      {8010, "sgn", 1},      {8011, "log", 1},       {8012, "pow", 2},
    {8013, "sqrt", 1},     {8030, "avedev", 2},   {8031, "count", 2},     {8032, "cross", 2},
    {8033, "devsq", 2},    {8034, "ema", 2},      {8035, "hhv", 2},       {8036, "llv", 2},
    {8037, "sar", 3},      {8038, "sarturn", 3},  {8039, "ref", 2},       {8040, "ma", 2},
    {8041, "std", 2},      {8042, "stdp", 2},     {8043, "sum", 2},       {8044, "varp", 2},
    {8045, "var", 2},      {8046, "sma", 3},      {8047, "sumbars", 2},   {8048, "bidprice", 1},
    {8049, "bidvol", 1},   {8050, "askprice", 1}, {8051, "askvol", 1},    {8052, "finance", 1},
    {8053, "dynainfo", 1},
};
const int kFuncTableSize = int(sizeof(kFuncTable) / sizeof(kFuncTable[0]));

const FuncInfo* FindFuncInfo(int code) {
  for (int i = 0; i < kFuncTableSize; ++i)
    if (kFuncTable[i].code == code) return &kFuncTable[i];
  return nullptr;
}

static bool Valid(int bars, const SeriesView& s) {
  return s.v && s.first >= 0 && s.first <= s.last && s.last < bars;
}

int MaxPeriod(int bars, SeriesView n) {
  if (!Valid(bars, n)) return -1;
  int firstValue = TruncToInt(n.v[n.first]);
  if (SameBitsOver(n.v, n.first, n.last)) return firstValue;
  int largest = firstValue;
  for (int i = n.first + 1; i <= n.last; ++i) {
    if (n.v[i] == n.v[i - 1]) continue;  // periods are mostly one value repeated
    int k = TruncToInt(n.v[i]);
    if (k > largest) largest = k;
  }
  if (largest <= 0 && largest != firstValue) return 1;
  return largest;
}

}  // namespace zv
