// Golden series of the built-in function kernels. Expected values are worked out by hand
// (exact binary fractions) or by independent loops in double precision here.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "formula/funclib.h"

using namespace zv;

namespace {

// A series over `bars` bars holding `vals` from bar `first`; other bars hold a poison value
// that must never leak into a result.
struct Line {
  std::vector<float> buf;
  int first = 0, last = -1;
  Line(int bars, int first_, std::vector<float> vals) : buf(bars, -7777.0f), first(first_) {
    for (size_t k = 0; k < vals.size(); ++k) buf[first + k] = vals[k];
    last = first + int(vals.size()) - 1;
  }
  SeriesView view() const { return {buf.data(), first, last}; }
};

Line Const(int bars, float value) { return Line(bars, 0, std::vector<float>(bars, value)); }

}  // namespace

TEST(FuncTable, NamesCodesAndArgCounts) {
  struct { int code; const char* name; int args; } rows[] = {
      {8001, "max", 2}, {8007, "if", 3},   {8013, "sqrt", 1},  {8030, "avedev", 2},
      {8037, "sar", 3}, {8046, "sma", 3},  {8047, "sumbars", 2}, {8053, "dynainfo", 1},
  };
  for (auto& r : rows) {
    const FuncInfo* f = FindFuncInfo(r.code);
    ASSERT_NE(f, nullptr) << r.code;
    EXPECT_STREQ(f->name, r.name);
    EXPECT_EQ(f->argCount, r.args);
  }
  EXPECT_EQ(kFuncTableSize, 13 + 24);
  for (int code = 8014; code <= 8029; ++code) EXPECT_EQ(FindFuncInfo(code), nullptr) << code;
}

TEST(FuncTable, TruncToIntSaturatesAndDropsNan) {
  EXPECT_EQ(TruncToInt(7.9f), 7);
  EXPECT_EQ(TruncToInt(-7.9f), -7);
  EXPECT_EQ(TruncToInt(-0.7f), 0);
  EXPECT_EQ(TruncToInt(3e9f), INT_MAX);
  EXPECT_EQ(TruncToInt(-3e9f), INT_MIN);
  EXPECT_EQ(TruncToInt(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(TruncToInt(std::numeric_limits<float>::infinity()), INT_MAX);
}

TEST(FuncTable, MaxPeriodRules) {
  const int bars = 6;
  EXPECT_EQ(MaxPeriod(bars, Const(bars, 5).view()), 5);
  EXPECT_EQ(MaxPeriod(bars, Const(bars, 0).view()), 0);
  EXPECT_EQ(MaxPeriod(bars, Const(bars, -3).view()), -3);
  EXPECT_EQ(MaxPeriod(bars, Line(bars, 1, {2, 7.9f, 3}).view()), 7);
  // Largest not positive and not the first value: 1.
  EXPECT_EQ(MaxPeriod(bars, Line(bars, 0, {-3, -1, -2}).view()), 1);
  EXPECT_EQ(MaxPeriod(bars, Line(bars, 0, {0, -1}).view()), 0);
  // Empty series.
  EXPECT_EQ(MaxPeriod(bars, Line(bars, 3, {}).view()), -1);
}
