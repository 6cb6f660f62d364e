// Golden series of the built-in function kernels. Expected values are worked out by hand
// (exact binary fractions) or by independent loops in double precision here.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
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
  for (int code : {0, -8001, 8000, 8054, 8400, 9001}) EXPECT_EQ(FindFuncInfo(code), nullptr) << code;
  // Every row is found under its own code.
  for (int i = 0; i < kFuncTableSize; ++i) EXPECT_EQ(FindFuncInfo(kFuncTable[i].code), &kFuncTable[i]);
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

namespace {

// Result buffer pre-filled with a poison value.
struct Out {
  std::vector<float> buf;
  SeriesOut s;
  explicit Out(int bars) : buf(bars, -9999.0f) { s.v = buf.data(); }
  float operator[](int i) const { return buf[i]; }
};

void ExpectSeries(const Out& o, int first, const std::vector<double>& want, double tol = 0) {
  ASSERT_EQ(o.s.first, first);
  ASSERT_EQ(o.s.last, first + int(want.size()) - 1);
  for (size_t k = 0; k < want.size(); ++k) {
    if (tol == 0)
      EXPECT_FLOAT_EQ(o[first + int(k)], float(want[k])) << "bar " << first + k;
    else
      EXPECT_NEAR(o[first + int(k)], want[k], tol) << "bar " << first + k;
  }
}

bool Empty(const Out& o) { return o.s.first > o.s.last; }

}  // namespace

// ---------------------------------------------------------------- element-wise

TEST(FuncElementwise, RangesAreTheIntersection) {
  const int bars = 8;
  Line a(bars, 1, {1, 5, -2, 3, 3});   // bars 1..5
  Line b(bars, 2, {4, 4, 3, 3, 9});    // bars 2..6
  Out mx(bars), mn(bars);
  EXPECT_EQ(FnMax(bars, a.view(), b.view(), mx.s), FORMULAR_OK);
  ExpectSeries(mx, 2, {5, 4, 3, 3});
  EXPECT_EQ(FnMin(bars, a.view(), b.view(), mn.s), FORMULAR_OK);
  ExpectSeries(mn, 2, {4, -2, 3, 3});
  EXPECT_EQ(mx[1], -9999.0f);  // outside the range nothing is written
  EXPECT_EQ(mx[6], -9999.0f);

  Line c(bars, 0, {1, 0.5f, -0.7f, 2, 0, 1, 0, 1});
  Out r(bars);
  EXPECT_EQ(FnIf(bars, c.view(), a.view(), b.view(), r.s), FORMULAR_OK);
  // c truncated: -0.7 -> 0 chooses b at bar 2, 0 at bar 4.
  ExpectSeries(r, 2, {4, -2, 3, 3});

  Line disjoint(bars, 6, {1, 2});
  Out e(bars);
  EXPECT_EQ(FnMax(bars, a.view(), disjoint.view(), e.s), FORMULAR_ERR_EMPTY);
  EXPECT_TRUE(Empty(e));
}

TEST(FuncElementwise, OneArgumentValues) {
  const int bars = 6;
  Line x(bars, 0, {-2.5f, -0.7f, 0, 0.5f, 0.7f, 3.9f});
  struct { int (*fn)(int, SeriesView, SeriesOut&); std::vector<double> want; const char* name; } rows[] = {
      {FnAbs, {2.5, 0.7, 0, 0.5, 0.7, 3.9}, "abs"},
      {FnReverse, {2.5, 0.7, 0, -0.5, -0.7, -3.9}, "reverse"},
      {FnNot, {0, 1, 1, 1, 1, 0}, "not"},
      {FnSgn, {-1, 0, 0, 0, 0, 1}, "sgn"},
      {FnExp, {std::exp(-2.5), std::exp(-0.7), 1, std::exp(0.5), std::exp(0.7), std::exp(3.9)}, "exp"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.name);
    Out o(bars);
    EXPECT_EQ(row.fn(bars, x.view(), o.s), FORMULAR_OK);
    ExpectSeries(o, 0, row.want, 1e-5);
  }
  Out o(bars);
  FnReverse(bars, x.view(), o.s);
  EXPECT_FALSE(std::signbit(o[2]));  // 0 - 0 is +0
}

TEST(FuncElementwise, ModIsTheRemainderOfTruncatedValues) {
  const int bars = 6;
  Line a(bars, 0, {7.9f, -7, 7, -7, 9, -2147483648.0f});
  Line b(bars, 0, {2.5f, 2, -2, -2, 3, -1});
  Out o(bars);
  EXPECT_EQ(FnMod(bars, a.view(), b.view(), o.s), FORMULAR_OK);
  ExpectSeries(o, 0, {1, -1, 1, -1, 0, 0});

  // A divisor that truncates to 0 ends the run.
  Line z(bars, 0, {2, 2, 0.9f, 2, 2, 2});
  Out e(bars);
  EXPECT_EQ(FnMod(bars, a.view(), z.view(), e.s), FORMULAR_ERR_COMPILE);
}

TEST(FuncElementwise, LnAndLogStopAtTheFirstValueNotAboveZero) {
  const int bars = 8;
  Line x(bars, 0, {1, 10, 100, 0.5f, 1000, 0, 5, 6});
  Out ln(bars), lg(bars);
  EXPECT_EQ(FnLn(bars, x.view(), ln.s), 8);
  ExpectSeries(ln, 0, {0, std::log(10.0), std::log(100.0), std::log(0.5), std::log(1000.0)}, 1e-5);
  EXPECT_EQ(FnLog(bars, x.view(), lg.s), 11);
  ExpectSeries(lg, 0, {0, 1, 2, std::log10(0.5), 3}, 1e-6);

  Line neg(bars, 2, {-1, 4});
  Out e(bars);
  EXPECT_EQ(FnLn(bars, neg.view(), e.s), 8);
  EXPECT_TRUE(Empty(e));
  Line ok(bars, 3, {1, 100});
  Out g(bars);
  EXPECT_EQ(FnLog(bars, ok.view(), g.s), FORMULAR_OK);
  ExpectSeries(g, 3, {0, 2});
}

TEST(FuncElementwise, SqrtRepeatsOnLaterNegativesAndFailsOnTheFirst) {
  const int bars = 5;
  Line x(bars, 0, {4, 9, -1, 2.25f, -4});
  Out o(bars);
  EXPECT_EQ(FnSqrt(bars, x.view(), o.s), FORMULAR_OK);
  ExpectSeries(o, 0, {2, 3, 3, 1.5, 1.5});

  Line first(bars, 1, {-4, 9});
  Out e(bars);
  EXPECT_EQ(FnSqrt(bars, first.view(), e.s), 12);
  EXPECT_TRUE(Empty(e));
}

TEST(FuncElementwise, PowRepeatsThePreviousResultOnAFault) {
  const int bars = 6;
  Line a(bars, 0, {-2, 2, -2, 0, 3, 1e30f});
  Line b(bars, 0, {0.5f, 3, 0.5f, -1, -2, 5});
  Out o(bars);
  EXPECT_EQ(FnPow(bars, a.view(), b.view(), o.s), FORMULAR_OK);
  // Bar 0 faults (domain) and keeps 0; bar 2 (domain), bar 3 (pole), bar 5 (overflow) repeat.
  ExpectSeries(o, 0, {0, 8, 8, 8, 1.0 / 9, 1.0 / 9});
}

// ---------------------------------------------------------------- moving averages and sums

namespace {
// Ten closes with halves only: every window sum is exact in float.
const std::vector<float> kCloses = {10, 11, 12.5f, 11, 13, 14.5f, 14, 15, 13.5f, 16};
}  // namespace

TEST(FuncAverages, MaFromTheFullWindowOn) {
  const int bars = 10;
  Line c(bars, 0, kCloses);
  Out o(bars);
  EXPECT_EQ(FnMa(bars, c.view(), Const(bars, 5).view(), o.s), FORMULAR_OK);
  ExpectSeries(o, 4, {57.5 / 5, 62.0 / 5, 65.0 / 5, 67.5 / 5, 70.0 / 5, 73.0 / 5});

  Out z(bars);
  EXPECT_EQ(FnMa(bars, c.view(), Const(bars, 0).view(), z.s), 40);
  EXPECT_EQ(FnMa(bars, c.view(), Const(bars, -2).view(), z.s), 40);

  // A series starting later moves the first valid bar; a period beyond the data is empty.
  Line late(bars, 3, {2, 4, 6, 8});
  Out l(bars);
  EXPECT_EQ(FnMa(bars, late.view(), Const(bars, 2).view(), l.s), FORMULAR_OK);
  ExpectSeries(l, 4, {3, 5, 7});
  Out big(bars);
  EXPECT_EQ(FnMa(bars, c.view(), Const(bars, 2e9f).view(), big.s), FORMULAR_ERR_EMPTY);
  EXPECT_TRUE(Empty(big));
}

TEST(FuncAverages, MaWithAVariablePeriod) {
  const int bars = 6;
  Line x(bars, 0, {2, 4, 6, 8, 10, 12});
  Line n(bars, 0, {1, 2, 3, 2, 0.5f, 3});  // largest 3; 0.5 counts as 1
  Out o(bars);
  EXPECT_EQ(FnMa(bars, x.view(), n.view(), o.s), FORMULAR_OK);
  ExpectSeries(o, 2, {4, 7, 10, 10});

  // A period that changes only before the first result: the results start after the largest
  // window but every one of them sums the period it has there.
  const int more = 8;
  Line y(more, 0, {2, 4, 6, 8, 10, 12, 14, 16});
  Line early(more, 0, {3, 3, 2, 2, 2, 2, 2, 2});
  Out ma(more), sum(more);
  EXPECT_EQ(FnMa(more, y.view(), early.view(), ma.s), FORMULAR_OK);
  ExpectSeries(ma, 2, {5, 7, 9, 11, 13, 15});
  EXPECT_EQ(FnSum(more, y.view(), early.view(), sum.s), FORMULAR_OK);
  ExpectSeries(sum, 2, {10, 14, 18, 22, 26, 30});
}

TEST(FuncAverages, RefLooksBackNBars) {
  const int bars = 10;
  Line c(bars, 0, kCloses);
  Out o(bars);
  EXPECT_EQ(FnRef(bars, c.view(), Const(bars, 1).view(), o.s), FORMULAR_OK);
  ExpectSeries(o, 1, {10, 11, 12.5, 11, 13, 14.5, 14, 15, 13.5});
  Out z(bars);
  EXPECT_EQ(FnRef(bars, c.view(), Const(bars, 0).view(), z.s), 39);

  Line n(bars, 0, {1, 1, 3, 1, 2, 1, 1, 1, 1, 1});
  Out v(bars);
  EXPECT_EQ(FnRef(bars, c.view(), n.view(), v.s), FORMULAR_OK);
  ExpectSeries(v, 3, {12.5, 12.5, 13, 14.5, 14, 15, 13.5});
  Out far(bars);
  EXPECT_EQ(FnRef(bars, c.view(), Const(bars, 200).view(), far.s), FORMULAR_ERR_EMPTY);
}

TEST(FuncAverages, SumWindowAndRunningTotal) {
  const int bars = 6;
  Line v(bars, 1, {100, 200, 300, 400, 500});
  Out run(bars), win(bars);
  EXPECT_EQ(FnSum(bars, v.view(), Const(bars, 0).view(), run.s), FORMULAR_OK);
  ExpectSeries(run, 1, {100, 300, 600, 1000, 1500});
  EXPECT_EQ(FnSum(bars, v.view(), Const(bars, 3).view(), win.s), FORMULAR_OK);
  ExpectSeries(win, 3, {600, 900, 1200});

  Out e(bars);
  EXPECT_EQ(FnSum(bars, v.view(), Const(bars, -1).view(), e.s), 43);
  // An empty sum is not reported as an error.
  EXPECT_EQ(FnSum(bars, v.view(), Const(bars, 7).view(), e.s), FORMULAR_OK);
  EXPECT_TRUE(Empty(e));
}

TEST(FuncAverages, HhvAndLlvUseShorterWindowsAtTheStart) {
  const int bars = 8;
  Line h(bars, 0, {5, 3, 8, 2, 1, 4, 0, 6});
  Out hi(bars), lo(bars), hr(bars), lr(bars);
  EXPECT_EQ(FnHhv(bars, h.view(), Const(bars, 3).view(), hi.s), FORMULAR_OK);
  ExpectSeries(hi, 0, {5, 5, 8, 8, 8, 4, 4, 6});
  EXPECT_EQ(FnLlv(bars, h.view(), Const(bars, 3).view(), lo.s), FORMULAR_OK);
  ExpectSeries(lo, 0, {5, 3, 3, 2, 1, 1, 0, 0});
  EXPECT_EQ(FnHhv(bars, h.view(), Const(bars, 0).view(), hr.s), FORMULAR_OK);
  ExpectSeries(hr, 0, {5, 5, 8, 8, 8, 8, 8, 8});
  EXPECT_EQ(FnLlv(bars, h.view(), Const(bars, 0).view(), lr.s), FORMULAR_OK);
  ExpectSeries(lr, 0, {5, 3, 3, 2, 1, 1, 0, 0});

  // The shorter window never reaches before the series' own first bar.
  Line late(bars, 4, {1, 4, 0, 6});
  Out l(bars);
  EXPECT_EQ(FnHhv(bars, late.view(), Const(bars, 5).view(), l.s), FORMULAR_OK);
  ExpectSeries(l, 4, {1, 4, 4, 6});

  Out e(bars);
  EXPECT_EQ(FnHhv(bars, h.view(), Const(bars, -1).view(), e.s), 35);
  EXPECT_EQ(FnLlv(bars, h.view(), Const(bars, -1).view(), e.s), 36);
}

TEST(FuncAverages, EmaSeedsWithTheValueAtTheFirstFullWindow) {
  const int bars = 5;
  Line x(bars, 0, {2, 4, 8, 6, 10});
  Out o(bars);
  EXPECT_EQ(FnEma(bars, x.view(), Const(bars, 3).view(), o.s), FORMULAR_OK);
  ExpectSeries(o, 2, {8, 7, 8.5});  // smoothing 2/4

  Out one(bars);
  EXPECT_EQ(FnEma(bars, x.view(), Const(bars, 1).view(), one.s), FORMULAR_OK);
  ExpectSeries(one, 0, {2, 4, 8, 6, 10});

  // The smoothing is re-read on every bar: period 1 at bar 3 takes the value itself.
  Line n(bars, 0, {3, 3, 3, 1, 3});
  Out v(bars);
  EXPECT_EQ(FnEma(bars, x.view(), n.view(), v.s), FORMULAR_OK);
  ExpectSeries(v, 2, {8, 6, 8});

  Out e(bars);
  EXPECT_EQ(FnEma(bars, x.view(), Const(bars, 0).view(), e.s), 34);
}

TEST(FuncAverages, EmaTwelveKeepsADoubleBetweenBars) {
  const int bars = 40;
  std::vector<float> c(bars);
  for (int i = 0; i < bars; ++i) c[i] = 10.0f + 0.37f * float((i * 7) % 11) - 0.13f * float(i % 5);
  Line x(bars, 0, c);
  Out o(bars);
  EXPECT_EQ(FnEma(bars, x.view(), Const(bars, 12).view(), o.s), FORMULAR_OK);
  ASSERT_EQ(o.s.first, 11);
  ASSERT_EQ(o.s.last, bars - 1);
  EXPECT_EQ(o[11], c[11]);
  long double y = c[11];
  for (int i = 12; i < bars; ++i) {
    y = y * 11 / 13 + (long double)c[i] * 2 / 13;
    EXPECT_NEAR(o[i], double(y), 1e-5) << i;
  }
}

TEST(FuncAverages, SmaSeedsWithTheMeanAndRefusesMAtLeastN) {
  const int bars = 5;
  Line x(bars, 0, {3, 6, 9, 12, 3});
  Out o(bars);
  EXPECT_EQ(FnSma(bars, x.view(), Const(bars, 3).view(), Const(bars, 1).view(), o.s), FORMULAR_OK);
  ExpectSeries(o, 2, {6, 8, 19.0 / 3});
  Out e(bars);
  EXPECT_EQ(FnSma(bars, x.view(), Const(bars, 3).view(), Const(bars, 3).view(), e.s), 46);
  EXPECT_EQ(FnSma(bars, x.view(), Const(bars, 3).view(), Const(bars, 0).view(), e.s), 46);
  EXPECT_EQ(FnSma(bars, x.view(), Const(bars, 0).view(), Const(bars, 1).view(), e.s), 46);
  Out t(bars);
  EXPECT_EQ(FnSma(bars, x.view(), Const(bars, 6).view(), Const(bars, 1).view(), t.s), FORMULAR_ERR_EMPTY);
}

// ---------------------------------------------------------------- counting and crossing

TEST(FuncCounting, CountWindowAndPositionForZero) {
  const int bars = 10;
  Line cond(bars, 0, {1, 0, 1, 1, 0, 0, 0, 1, 0.5f, 0});
  Out o(bars), all(bars);
  EXPECT_EQ(FnCount(bars, cond.view(), Const(bars, 3).view(), o.s), FORMULAR_OK);
  ExpectSeries(o, 2, {2, 2, 2, 1, 0, 1, 2, 2});
  EXPECT_EQ(FnCount(bars, Const(bars, 0).view(), Const(bars, 0).view(), all.s), FORMULAR_OK);
  EXPECT_EQ(all[9], 10.0f);  // whatever the condition held

  Line late(bars, 4, {0, 0, 0});
  Out l(bars);
  EXPECT_EQ(FnCount(bars, late.view(), Const(bars, 0).view(), l.s), FORMULAR_OK);
  ExpectSeries(l, 4, {5, 6, 7});  // positions from bar 0 of the data
  EXPECT_EQ(FnCount(bars, cond.view(), Const(bars, -1).view(), l.s), 31);
}

TEST(FuncCounting, CrossIsStrictOnBothBars) {
  const int bars = 8;
  Line a(bars, 0, {1, 2, 3, 4, 2, 2, 5, 6});
  Line b(bars, 1, {3, 3, 3, 3, 2, 4, 4});
  Out o(bars);
  EXPECT_EQ(FnCross(bars, a.view(), b.view(), o.s), FORMULAR_OK);
  // bar 3: 3<3 fails (equal before); bar 4 falls; bar 5 equal; bar 6: 2<2 fails; bar 7 already above.
  ExpectSeries(o, 2, {0, 0, 0, 0, 0, 0});
  Line c(bars, 1, {3, 2.5f, 3.5f, 5, 1, 1, 7});
  Out p(bars);
  EXPECT_EQ(FnCross(bars, a.view(), c.view(), p.s), FORMULAR_OK);
  ExpectSeries(p, 2, {1, 0, 0, 1, 0, 0});
}

TEST(FuncCounting, SumbarsCountsBackUntilTheThreshold) {
  const int bars = 5;
  Line x(bars, 1, {1, 2, 3, 4});
  Out o(bars), p(bars);
  EXPECT_EQ(FnSumbars(bars, x.view(), Const(bars, 5).view(), o.s), FORMULAR_OK);
  ExpectSeries(o, 1, {0, 1, 1, 1});  // bars 1 and 2 never reach 5: counted to the first bar
  EXPECT_EQ(FnSumbars(bars, x.view(), Const(bars, 4).view(), p.s), FORMULAR_OK);
  ExpectSeries(p, 1, {0, 1, 1, 0});
}

// ---------------------------------------------------------------- window statistics

TEST(FuncStatistics, AgainstATwoPassCalculation) {
  const int bars = 10, N = 4;
  Line c(bars, 0, kCloses);
  Out sd(bars), sdp(bars), va(bars), vap(bars), ad(bars), dq(bars);
  EXPECT_EQ(FnStd(bars, c.view(), Const(bars, N).view(), sd.s), FORMULAR_OK);
  EXPECT_EQ(FnStdp(bars, c.view(), Const(bars, N).view(), sdp.s), FORMULAR_OK);
  EXPECT_EQ(FnVar(bars, c.view(), Const(bars, N).view(), va.s), FORMULAR_OK);
  EXPECT_EQ(FnVarp(bars, c.view(), Const(bars, N).view(), vap.s), FORMULAR_OK);
  EXPECT_EQ(FnAvedev(bars, c.view(), Const(bars, N).view(), ad.s), FORMULAR_OK);
  EXPECT_EQ(FnDevsq(bars, c.view(), Const(bars, N).view(), dq.s), FORMULAR_OK);
  std::vector<double> wsd, wsdp, wva, wvap, wad, wdq;
  for (int i = N - 1; i < bars; ++i) {
    double mean = 0;
    for (int k = i - N + 1; k <= i; ++k) mean += kCloses[k];
    mean /= N;
    double sq = 0, ab = 0;
    for (int k = i - N + 1; k <= i; ++k) {
      sq += (kCloses[k] - mean) * (kCloses[k] - mean);
      ab += std::fabs(kCloses[k] - mean);
    }
    wdq.push_back(sq);
    wad.push_back(ab / N);
    wva.push_back(sq / (N - 1));
    wvap.push_back(sq / N);
    wsd.push_back(std::sqrt(sq / (N - 1)));
    wsdp.push_back(std::sqrt(sq / N));
  }
  ExpectSeries(sd, N - 1, wsd, 1e-5);
  ExpectSeries(sdp, N - 1, wsdp, 1e-5);
  ExpectSeries(va, N - 1, wva, 1e-5);
  ExpectSeries(vap, N - 1, wvap, 1e-5);
  ExpectSeries(ad, N - 1, wad, 1e-5);
  ExpectSeries(dq, N - 1, wdq, 1e-5);
  // One window by hand: bars 0..3 = 10, 11, 12.5, 11, mean 11.125.
  EXPECT_FLOAT_EQ(dq[3], 1.265625f + 0.015625f + 1.890625f + 0.015625f);
  EXPECT_FLOAT_EQ(ad[3], (1.125f + 0.125f + 1.375f + 0.125f) / 4);
}

// A price that barely moves: N·S2 and S1² nearly cancel, which float sums cannot resolve.
TEST(FuncStatistics, NearlyFlatWindowsKeepTheirDigits) {
  const int bars = 200, N = 20;
  std::vector<float> v;
  for (int i = 0; i < bars; ++i) v.push_back(300.0f + 0.01f * float(i % 7));
  Line c(bars, 0, v);
  using Fn = int (*)(int, SeriesView, SeriesView, SeriesOut&);
  struct Case {
    const char* name;
    Fn fn;
    int divisor;  // N or N - 1
    bool root;
  } cases[] = {{"std", FnStd, N - 1, true}, {"stdp", FnStdp, N, true}, {"var", FnVar, N - 1, false},
               {"varp", FnVarp, N, false}};
  for (const Case& k : cases) {
    Out o(bars);
    ASSERT_EQ(k.fn(bars, c.view(), Const(bars, N).view(), o.s), FORMULAR_OK) << k.name;
    for (int i = N - 1; i < bars; ++i) {
      double mean = 0, sq = 0;
      for (int j = i - N + 1; j <= i; ++j) mean += v[j];
      mean /= N;
      for (int j = i - N + 1; j <= i; ++j) sq += (v[j] - mean) * (v[j] - mean);
      double want = k.root ? std::sqrt(sq / k.divisor) : sq / k.divisor;
      ASSERT_NEAR(o[i], want, want * 1e-5) << k.name << " bar " << i;
    }
  }
}

TEST(FuncStatistics, PeriodChecks) {
  const int bars = 4;
  Line c(bars, 0, {1, 2, 3, 4});
  auto run = [&](int (*fn)(int, SeriesView, SeriesView, SeriesOut&), float n) {
    Out o(bars);
    return fn(bars, c.view(), Const(bars, n).view(), o.s);
  };
  EXPECT_EQ(run(FnStd, 1), 41);
  EXPECT_EQ(run(FnStd, 2), FORMULAR_OK);
  EXPECT_EQ(run(FnStdp, 0), 42);
  EXPECT_EQ(run(FnStdp, 1), FORMULAR_OK);
  // Sample variance needs two values, population variance one.
  EXPECT_EQ(run(FnVar, 1), 45);
  EXPECT_EQ(run(FnVar, 2), FORMULAR_OK);
  EXPECT_EQ(run(FnVarp, 0), 44);
  EXPECT_EQ(run(FnVarp, 1), FORMULAR_OK);
  EXPECT_EQ(run(FnAvedev, 0), 30);
  EXPECT_EQ(run(FnDevsq, 0), 33);
  EXPECT_EQ(run(FnAvedev, 5), FORMULAR_ERR_EMPTY);
  // The first value of N decides, not the values of x.
  Line n(bars, 1, {1.9f, 5, 5});
  Out o(bars);
  EXPECT_EQ(FnVar(bars, c.view(), n.view(), o.s), 45);
}

TEST(FuncStatistics, PopulationOfOneIsZeroAndNeverNan) {
  const int bars = 6;
  Line c(bars, 0, {1, 2, 3, 4, 5, 6});
  Out vp(bars), sp(bars);
  EXPECT_EQ(FnVarp(bars, c.view(), Const(bars, 1).view(), vp.s), FORMULAR_OK);
  ExpectSeries(vp, 0, {0, 0, 0, 0, 0, 0});
  EXPECT_EQ(FnStdp(bars, c.view(), Const(bars, 1).view(), sp.s), FORMULAR_OK);
  ExpectSeries(sp, 0, {0, 0, 0, 0, 0, 0});
  // A constant window of an inexact value: float rounding must not give a NaN.
  Out flat(bars);
  EXPECT_EQ(FnStdp(bars, Const(bars, 0.1f).view(), Const(bars, 3).view(), flat.s), FORMULAR_OK);
  for (int i = 2; i < bars; ++i) EXPECT_NEAR(flat[i], 0.0, 1e-3) << i;
}

// ---------------------------------------------------------------- stop and reverse

namespace {

std::vector<KlineRecord> SarBars() {
  // high, low, close: a rise to bar 3, a break at bar 4, a fall, and a turn up at bar 9.
  const float hlc[][3] = {{10, 8, 9},     {11, 9, 10.5f}, {12, 10, 11.5f}, {13, 11, 12},
                          {12.5f, 8.2f, 8.4f}, {11, 9, 9.5f}, {10, 8, 8.5f}, {10.5f, 9, 9.2f},
                          {10, 8.5f, 8.8f}, {13, 10, 12.4f}, {14, 12, 13.5f}};
  std::vector<KlineRecord> k(sizeof(hlc) / sizeof(hlc[0]));
  for (size_t i = 0; i < k.size(); ++i) {
    std::memset(&k[i], 0, sizeof(KlineRecord));
    k[i].high = hlc[i][0];
    k[i].low = hlc[i][1];
    k[i].close = hlc[i][2];
  }
  return k;
}

}  // namespace

TEST(FuncSar, GoldenSeries) {
  auto k = SarBars();
  const int bars = int(k.size());
  Out o(bars);
  // Period 2, step 5 %, limit 20 %: AF 0.05, 0.10, 0.15, 0.20 on the bars of a trend.
  EXPECT_EQ(FnSar(bars, k.data(), Const(bars, 2).view(), Const(bars, 5).view(), Const(bars, 20).view(), o.s),
            FORMULAR_OK);
  // 1 up-start: lowest low of bars 0-1. 2: 8 + (11 - 8) * .05. 3: 8.15 + (12 - 8.15) * .1.
  // 4: no higher high, keeps; close 8.4 <= 8.535 reverses. 5 down-start: highest high of 4-5.
  // 6: 12.5 + (9 - 12.5) * .05. 7: no lower low. 8: 12.325 + (9 - 12.325) * .15.
  // 9: keeps; close 12.4 >= 11.82625 reverses. 10 up-start: lowest low of 9-10.
  ExpectSeries(o, 1, {8, 8.15, 8.535, 8.535, 12.5, 12.325, 12.325, 11.82625, 11.82625, 10}, 1e-4);
}

TEST(FuncSar, SarturnAcceleratesOnNewExtremesOnly) {
  auto k = SarBars();
  const int bars = int(k.size());
  Out o(bars);
  EXPECT_EQ(
      FnSarturn(bars, k.data(), Const(bars, 2).view(), Const(bars, 5).view(), Const(bars, 20).view(), o.s),
      FORMULAR_OK);
  // Up: new highs at bars 2 and 3 give AF .05, .10 (as "sar"). Down from bar 5 with the
  // extreme at the lowest low 8.2: bar 6 makes a new low 8 (AF .05); bar 8's lower low 8.5
  // is no new extreme, so AF stays .05: 12.325 + (9 - 12.325) * .05.
  ExpectSeries(o, 1, {8, 8.15, 8.535, 8.535, 12.5, 12.325, 12.325, 12.15875, 12.15875, 10}, 1e-4);
}

// sar and sarturn over a long walk of many turns (NaN bars, a stretch of signed zeros) and a
// steady rise and fall (runs long enough for the smallest step to reach the largest limit) give
// the bits of the state machine written bar by bar: a start bar takes the window's extremes, a
// trend bar moves or keeps the value and may turn.
TEST(FuncSar, LongWalksAreTheBarByBarStateMachineBitForBit) {
  const int walk = 900, bars = walk + 2000;
  std::vector<KlineRecord> k(bars);
  uint32_t seed = 77;
  float price = 20.0f;
  for (int i = 0; i < walk; ++i) {
    seed = seed * 1664525u + 1013904223u;
    price *= 1.0f + (float(seed >> 8) / float(1 << 24) - 0.5f) * 0.08f;
    std::memset(&k[size_t(i)], 0, sizeof(KlineRecord));
    k[size_t(i)].close = price;
    k[size_t(i)].high = price * (1.0f + float(seed % 13) * 0.002f);
    k[size_t(i)].low = price * (1.0f - float(seed % 7) * 0.002f);
  }
  for (int i = walk; i < bars; ++i) {
    price *= i < walk + 1000 ? 1.01f : 0.99f;
    std::memset(&k[size_t(i)], 0, sizeof(KlineRecord));
    k[size_t(i)].close = price;
    k[size_t(i)].high = price * 1.001f;
    k[size_t(i)].low = price * 0.999f;
  }
  k[300].high = std::numeric_limits<float>::quiet_NaN();
  k[500].close = std::numeric_limits<float>::quiet_NaN();
  k[700].low = std::numeric_limits<float>::quiet_NaN();
  for (int i = 401; i < 420; i += 3) k[size_t(i)].low = k[size_t(i + 1)].high = std::numeric_limits<float>::quiet_NaN();
  // A stretch that turns every bar, whose windows' extremes tie between -0 and +0 (the first of
  // equal ones counts), after a number or not.
  const float lows[4] = {1.0f, -0.0f, 0.0f, 1.0f}, highs[4] = {-1.0f, 0.0f, -0.0f, -1.0f};
  for (int i = 600; i < 660; ++i) {
    k[size_t(i)].close = i % 2 ? 1.5f : -1.5f;
    k[size_t(i)].high = highs[i % 4];
    k[size_t(i)].low = lows[i % 4];
  }
  auto bits = [](float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
  };
  struct Params {
    int H;
    float S, M;
  };
  for (const bool turn : {false, true})
    for (const Params p : {Params{10, 2, 20}, Params{4, 5, 80}, Params{1, 1, 10}, Params{30, 3, 30}, Params{10, 0.1f, 80}}) {
      if (turn && p.S < 1) continue;  // a step "sarturn" refuses
      SCOPED_TRACE(std::string(turn ? "sarturn " : "sar ") + std::to_string(p.H) + " " + std::to_string(p.S));
      Out o(bars);
      const Line n = Const(bars, float(p.H)), st = Const(bars, p.S), mx = Const(bars, p.M);
      ASSERT_EQ(turn ? FnSarturn(bars, k.data(), n.view(), st.view(), mx.view(), o.s)
                     : FnSar(bars, k.data(), n.view(), st.view(), mx.view(), o.s),
                FORMULAR_OK);
      ASSERT_EQ(o.s.first, p.H - 1);
      ASSERT_EQ(o.s.last, bars - 1);
      const float step = p.S / 100.0f, limit = p.M / 100.0f;
      auto lowest = [&](int i) {
        float e = k[size_t(i - p.H + 1)].low;
        for (int j = i - p.H + 2; j <= i; ++j) e = std::min(e, k[size_t(j)].low);
        return e;
      };
      auto highest = [&](int i) {
        float e = k[size_t(i - p.H + 1)].high;
        for (int j = i - p.H + 2; j <= i; ++j) e = std::max(e, k[size_t(j)].high);
        return e;
      };
      enum { kUpStart, kDownStart, kUp, kDown } state =
          k[size_t(p.H - 1)].close > k[0].close ? kUpStart : kDownStart;
      float af = 0, extreme = 0;
      std::vector<float> want(bars);
      int turns = 0, run = 0, longest = 0;
      for (int i = p.H - 1; i < bars; ++i) {
        const KlineRecord& b = k[size_t(i)];
        if (state == kUpStart || state == kDownStart) {
          const bool up = state == kUpStart;
          want[size_t(i)] = up ? lowest(i) : highest(i);
          extreme = up ? highest(i) : lowest(i);
          af = 0;
          state = up ? kUp : kDown;
          ++turns;
          run = 0;
          continue;
        }
        longest = std::max(longest, ++run);
        const bool up = state == kUp;
        const float now = up ? b.high : b.low, before = up ? k[size_t(i - 1)].high : k[size_t(i - 1)].low;
        if (!turn || (up ? now > extreme : now < extreme)) {
          if (turn) extreme = now;
          af = std::min(af + step, limit);
        }
        const float prev = want[size_t(i - 1)];
        want[size_t(i)] = (up ? now > before : now < before) ? prev + (before - prev) * af : prev;
        if (up ? b.close <= prev : b.close >= prev) state = up ? kDownStart : kUpStart;
      }
      EXPECT_GT(turns, 10);
      // The smallest step reaches the largest limit in about 800 bars.
      if (p.S < 1) {
        EXPECT_GT(longest, 900);
      }
      for (int i = p.H - 1; i < bars; ++i) ASSERT_EQ(bits(o.s.v[i]), bits(want[size_t(i)])) << "bar " << i;
    }
}

TEST(FuncSar, ParameterChecksAndShortHistory) {
  auto k = SarBars();
  const int bars = int(k.size());
  struct { float n, s, m; int sar, turn; } rows[] = {
      {2, 2, 20, FORMULAR_OK, FORMULAR_OK},
      {0, 2, 20, 37, 38},
      {2, 0.05f, 20, 37, 38},     // step 0.0005
      {2, 0.1f, 20, FORMULAR_OK, 38},  // step 0.001: "sar" only
      {2, 5, 80, FORMULAR_OK, FORMULAR_OK},
      {2, 5.5f, 20, 37, 38},
      {2, 2, 5, FORMULAR_OK, 38},  // limit 0.05: "sar" only
      {2, 2, 0.5f, 37, 38},
      {2, 2, 81, 37, 38},
      {20, 2, 20, FORMULAR_ERR_EMPTY, FORMULAR_ERR_EMPTY},  // fewer bars than the period
  };
  for (auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.n << " " << r.s << " " << r.m);
    Out a(bars), b(bars);
    auto n = Const(bars, r.n), s = Const(bars, r.s), m = Const(bars, r.m);
    EXPECT_EQ(FnSar(bars, k.data(), n.view(), s.view(), m.view(), a.s), r.sar);
    EXPECT_EQ(FnSarturn(bars, k.data(), n.view(), s.view(), m.view(), b.s), r.turn);
  }
}

// ---------------------------------------------------------------- market data and dispatch

TEST(FuncMarket, TablesByEntryNumber) {
  const int bars = 4;
  std::vector<float> quote(53), finance(51);
  for (int i = 0; i < 53; ++i) quote[i] = 100.0f + float(i);
  for (int i = 0; i < 51; ++i) finance[i] = 1000.0f + float(i);
  FnMarketData md{quote.data(), 53, finance.data(), 51};
  Line n7(bars, 1, {7, 7, 7});
  auto run = [&](int code, float n) {
    Out o(bars);
    auto line = Line(bars, 1, {n, n, n});
    SeriesView a = line.view();
    int rc = RunFunction(code, bars, nullptr, md, &a, 1, o.s);
    EXPECT_EQ(rc, FORMULAR_OK);
    EXPECT_EQ(o.s.first, 1);
    EXPECT_EQ(o.s.last, 3);
    EXPECT_EQ(o[1], o[3]);
    return o[2];
  };
  EXPECT_EQ(run(fcode::F_DYNAINFO, 7), 107);    // last price
  EXPECT_EQ(run(fcode::F_DYNAINFO, 0), 101);    // entry 1
  EXPECT_EQ(run(fcode::F_DYNAINFO, 60), 0);     // beyond the table
  EXPECT_EQ(run(fcode::F_FINANCE, 0), 1001);   // total shares
  EXPECT_EQ(run(fcode::F_FINANCE, 500), 1001);
  EXPECT_EQ(run(fcode::F_FINANCE, 34), 1034);
  EXPECT_EQ(run(fcode::F_BIDPRICE, 1), 128);    // best bid price
  EXPECT_EQ(run(fcode::F_BIDVOL, 2), 126);    // bid volume, level 2
  EXPECT_EQ(run(fcode::F_ASKPRICE, 3), 136);    // ask price, level 3
  EXPECT_EQ(run(fcode::F_ASKVOL, 0), 131);    // level below 1 is 1
  EXPECT_EQ(run(fcode::F_BIDPRICE, 9), 0);      // level 5: the quote holds three levels

  FnMarketData none;
  Out o(bars);
  EXPECT_EQ(FnFinance(bars, none, n7.view(), o.s), FORMULAR_ERR_EMPTY);
  EXPECT_GT(o.s.first, o.s.last);  // no result: no bar of the buffer is the line's
  EXPECT_EQ(FnDynainfo(bars, none, n7.view(), o.s), 853);
}

TEST(FuncDispatch, ArgumentsInOrder) {
  const int bars = 6;
  Line x(bars, 0, {1, 2, 3, 4, 5, 6});
  auto n = Const(bars, 2);
  SeriesView args[3] = {x.view(), n.view(), Const(bars, 1).view()};
  Out o(bars);
  EXPECT_EQ(RunFunction(fcode::F_REF, bars, nullptr, {}, args, 2, o.s), FORMULAR_OK);  // ref(x, 2)
  ExpectSeries(o, 2, {1, 2, 3, 4});
  EXPECT_EQ(RunFunction(fcode::F_SUM, bars, nullptr, {}, args, 2, o.s), FORMULAR_OK);  // sum(x, 2)
  ExpectSeries(o, 1, {3, 5, 7, 9, 11});
  EXPECT_EQ(RunFunction(fcode::F_MA, bars, nullptr, {}, args, 3, o.s), FORMULAR_ERR_COMPILE);
  EXPECT_EQ(RunFunction(8020, bars, nullptr, {}, args, 2, o.s), FORMULAR_ERR_COMPILE);
  // Every function of the table is dispatched.
  std::vector<KlineRecord> k = SarBars();
  const int kb = int(k.size());
  for (int i = 0; i < kFuncTableSize; ++i) {
    auto one = Const(kb, 2);
    SeriesView a3[3] = {one.view(), one.view(), one.view()};
    Out r(kb);
    float q[53] = {};
    FnMarketData md{q, 53, q, 51};
    int rc = RunFunction(kFuncTable[i].code, kb, k.data(), md, a3, kFuncTable[i].argCount, r.s);
    EXPECT_NE(rc, FORMULAR_ERR_COMPILE) << kFuncTable[i].name;
  }
}

TEST(FuncAverages, LongSeriesConstantAndVaryingPeriodAgree) {
  // 61 bars of quarter values (every float sum exact) starting at bar 3; the period is 7,
  // once given as a constant and once as a series whose values differ but truncate to 7.
  const int bars = 64, first = 3, N = 7;
  std::vector<float> vals;
  for (int i = first; i < bars; ++i) vals.push_back(float((i * 37) % 23) * 0.25f - 2.0f);
  Line x(bars, first, vals);
  std::vector<float> wobble(bars);
  for (int i = 0; i < bars; ++i) wobble[i] = i % 3 ? 7.0f : 7.5f;
  Line varying(bars, 0, wobble);
  std::vector<double> ma, sum, hhv, llv;
  for (int i = first; i < bars; ++i) {
    double s = 0, hi = -1e9, lo = 1e9;
    for (int k = std::max(first, i - N + 1); k <= i; ++k) {
      s += x.buf[k];
      hi = std::max<double>(hi, x.buf[k]);
      lo = std::min<double>(lo, x.buf[k]);
    }
    hhv.push_back(hi);
    llv.push_back(lo);
    if (i >= first + N - 1) {
      sum.push_back(s);
      ma.push_back(s / N);
    }
  }
  const Line* periods[] = {nullptr, &varying};
  for (const Line* n : periods) {
    Line constant = Const(bars, float(N));
    SeriesView nv = n ? n->view() : constant.view();
    SCOPED_TRACE(n ? "varying" : "constant");
    Out m(bars), s(bars), h(bars), l(bars);
    EXPECT_EQ(FnMa(bars, x.view(), nv, m.s), FORMULAR_OK);
    ExpectSeries(m, first + N - 1, ma);
    EXPECT_EQ(FnSum(bars, x.view(), nv, s.s), FORMULAR_OK);
    ExpectSeries(s, first + N - 1, sum);
    EXPECT_EQ(FnHhv(bars, x.view(), nv, h.s), FORMULAR_OK);
    ExpectSeries(h, first, hhv);
    EXPECT_EQ(FnLlv(bars, x.view(), nv, l.s), FORMULAR_OK);
    ExpectSeries(l, first, llv);
  }
}

// hhv, llv and ref of a literal period give the bits of their per-bar loops: windows of the
// vector blocks, their remainders and the shortened start; NaN bars and equal values of either
// sign (the first of equal values is kept), a series that starts late.
TEST(FuncAverages, FixedPeriodExtremesAndShiftsAreThePerBarLoopsBitForBit) {
  const int bars = 157, first = 5;
  std::vector<float> vals;
  for (int i = first; i < bars; ++i) vals.push_back(float((i * 53) % 29) - 14.0f);
  for (int k : {3, 40, 41, 90}) vals[size_t(k)] = std::numeric_limits<float>::quiet_NaN();
  for (int k : {60, 62, 64, 100}) vals[size_t(k)] = -0.0f;
  for (int k : {61, 63, 101}) vals[size_t(k)] = 0.0f;
  for (int k = 110; k < 130; ++k) vals[size_t(k)] = (k % 2) ? 0.0f : -0.0f;
  const Line x(bars, first, vals);
  auto bits = [](float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
  };
  for (int N : {1, 2, 3, 9, 16, 20, 33, 200}) {
    SCOPED_TRACE("N " + std::to_string(N));
    const Line n = Const(bars, float(N));
    Out h(bars), l(bars), r(bars);
    ASSERT_EQ(FnHhv(bars, x.view(), n.view(), h.s), FORMULAR_OK);
    ASSERT_EQ(FnLlv(bars, x.view(), n.view(), l.s), FORMULAR_OK);
    EXPECT_EQ(h.s.first, first);
    EXPECT_EQ(l.s.first, first);
    for (int i = first; i < bars; ++i) {
      float hi = x.buf[size_t(std::max(first, i - N + 1))], lo = hi;
      for (int k = std::max(first, i - N + 1) + 1; k <= i; ++k) {
        const float c = x.buf[size_t(k)];
        if (c > hi) hi = c;
        if (c < lo) lo = c;
      }
      EXPECT_EQ(bits(h.s.v[i]), bits(hi)) << "hhv bar " << i;
      EXPECT_EQ(bits(l.s.v[i]), bits(lo)) << "llv bar " << i;
    }
    const int rc = FnRef(bars, x.view(), n.view(), r.s);
    if (first + N >= bars) {
      EXPECT_EQ(rc, FORMULAR_ERR_EMPTY);
      continue;
    }
    ASSERT_EQ(rc, FORMULAR_OK);
    EXPECT_EQ(r.s.first, first + N);
    EXPECT_EQ(r.s.last, bars - 1);
    for (int i = first + N; i < bars; ++i) EXPECT_EQ(bits(r.s.v[i]), bits(x.buf[size_t(i - N)])) << "ref bar " << i;
  }
}

TEST(FuncMarket, TablesFromTheStockAndItsBaseInformation) {
  StockRecord s;
  std::memset(&s, 0, sizeof s);
  s.kind = 1;  // Shanghai A share
  s.prevClose = 10;
  s.open = 10.5f;
  s.high = 11;
  s.low = 9.5f;
  s.price = 10.8f;
  s.curVolume = 20;
  s.volume = 4000;
  s.amount = 4200000;
  s.totalBidVolume = 300;
  s.totalAskVolume = 100;
  s.avgVolume5 = 50;
  s.innerVolume = 1500;
  s.outerVolume = 2500;
  for (int i = 0; i < 3; ++i) {
    s.bid[i] = {10.7f - 0.1f * float(i), 10.0f + float(i)};
    s.ask[i] = {10.8f + 0.1f * float(i), 20.0f + float(i)};
  }
  s.bid45[0] = {10.4f, 13};
  s.bid45[1] = {10.3f, 14};
  s.ask45[0] = {11.1f, 23};
  s.ask45[1] = {11.2f, 24};
  BaseInfoRecord info;
  std::memset(&info, 0, sizeof info);
  info.fin.totalShares = 5000;
  info.fin.bShares = 7;
  info.fin.tradableAShares = 2000;
  info.fin.totalAssets = 123;
  info.fin.capitalReserve = 45;
  info.fin.mainProfit = 6;
  info.fin.netProfit = 8;
  info.fin.earningsPerShare = 0.5f;
  info.fin.netAssetsPerShareImported = 3.25f;
  info.fin.returnOnEquity = 12.5f;

  FnMarketTables t;
  FillMarketTables(&s, &info, 80, t);
  const float* q = t.quote;
  EXPECT_EQ(q[1], 200000.0f);  // tradable A shares x 100
  EXPECT_EQ(q[7], 10.8f);
  EXPECT_EQ(q[8], 4000.0f);
  EXPECT_FLOAT_EQ(q[11], 4200000.0f / 4000 * 100);
  EXPECT_FLOAT_EQ(q[12], 0.8f);
  EXPECT_FLOAT_EQ(q[13], 0.15f);
  EXPECT_FLOAT_EQ(q[14], 0.08f);
  EXPECT_FLOAT_EQ(q[15], 50.0f);  // (300 - 100) / 400 x 100
  EXPECT_EQ(q[16], 200.0f);
  EXPECT_FLOAT_EQ(q[17], 1.0f);   // 4000 / (80 x 50)
  EXPECT_EQ(q[20], s.bid[0].price);
  EXPECT_EQ(q[23], 2500.0f);
  EXPECT_EQ(q[27], 12.0f);
  EXPECT_EQ(q[36], s.ask[2].price);
  EXPECT_FLOAT_EQ(q[37], 4000.0f / 200000);
  EXPECT_FLOAT_EQ(q[39], 20.0f);  // 10 / 0.5
  const float* f = t.finance;
  EXPECT_EQ(f[1], 5000.0f);
  EXPECT_EQ(f[5], 7.0f);
  EXPECT_EQ(f[7], 2000.0f);
  EXPECT_EQ(f[10], 1230.0f);
  EXPECT_EQ(f[17], 450.0f);
  EXPECT_EQ(f[21], 60.0f);
  EXPECT_EQ(f[23], 60.0f);
  EXPECT_EQ(f[30], 80.0f);
  EXPECT_EQ(f[33], 0.5f);
  EXPECT_EQ(f[34], 3.25f);
  EXPECT_EQ(f[37], 12.5f);
  EXPECT_EQ(f[24], 0.0f);

  // Through the kernels: the five queue levels of the record.
  const int bars = 3;
  FnMarketData md = t.View();
  auto level = [&](int code, float n) {
    Line arg = Const(bars, n);
    Out o(bars);
    EXPECT_EQ(FnQueueLevel(code, bars, md, arg.view(), o.s), FORMULAR_OK);
    return o[2];
  };
  EXPECT_EQ(level(fcode::F_BIDPRICE, 1), s.bid[0].price);
  EXPECT_EQ(level(fcode::F_BIDPRICE, 5), 10.3f);
  EXPECT_EQ(level(fcode::F_BIDVOL, 4), 13.0f);
  EXPECT_EQ(level(fcode::F_ASKPRICE, 4.9f), 11.1f);
  EXPECT_EQ(level(fcode::F_ASKVOL, 7), 24.0f);
  Line seven = Const(bars, 7);
  Out d(bars);
  EXPECT_EQ(FnDynainfo(bars, md, seven.view(), d.s), FORMULAR_OK);
  EXPECT_EQ(d[0], 10.8f);

  // No base information: no capital, no finance table; no stock: no quote.
  FillMarketTables(&s, nullptr, 80, t);
  EXPECT_EQ(t.quote[1], 0.0f);
  EXPECT_EQ(t.quote[39], 0.0f);
  EXPECT_EQ(t.View().financeTable, nullptr);
  FillMarketTables(nullptr, &info, 80, t);
  EXPECT_EQ(t.View().quoteTable, nullptr);
  EXPECT_NE(t.View().financeTable, nullptr);
}

TEST(FuncDispatch, OddOperandsNeverReachOutsideTheBars) {
  // Every function against empty, out-of-range, NaN, huge and negative operands: the result
  // is either an error or a range inside the bars (the sanitizer build checks the reads).
  auto k = SarBars();
  const int bars = int(k.size());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Line> lines = {Const(bars, 3),      Const(bars, nan),     Const(bars, 3e9f),
                             Const(bars, -3e9f),  Const(bars, 0),       Line(bars, 4, {}),
                             Line(bars, 9, {1, 2}), Line(bars, 0, {-1, 7, -2, 5})};
  std::vector<SeriesView> views;
  for (auto& l : lines) views.push_back(l.view());
  views.push_back({lines[0].buf.data(), -3, 2});      // negative first
  views.push_back({lines[0].buf.data(), 2, bars});    // last beyond the bars
  views.push_back({nullptr, 0, bars - 1});            // no buffer
  std::vector<float> q(QUOTE_TABLE_SIZE, 1.0f);
  FnMarketData md{q.data(), QUOTE_TABLE_SIZE, q.data(), FINANCE_TABLE_SIZE};
  const int nv = int(views.size());
  for (int f = 0; f < kFuncTableSize; ++f) {
    const FuncInfo& fi = kFuncTable[f];
    int combos = 1;
    for (int a = 0; a < fi.argCount; ++a) combos *= nv;
    for (int c = 0; c < combos; ++c) {
      SeriesView args[3];
      for (int a = 0, r = c; a < fi.argCount; ++a, r /= nv) args[a] = views[r % nv];
      std::vector<float> buf(bars, 0.0f);
      SeriesOut out{buf.data(), 0, -1};
      int rc = RunFunction(fi.code, bars, k.data(), md, args, fi.argCount, out);
      // "sum" and "sumbars" report an empty result as success; its range is then invalid.
      bool emptyOk = fi.code == fcode::F_SUM || fi.code == fcode::F_SUMBARS;
      if (rc == FORMULAR_OK && !emptyOk) {
        EXPECT_GE(out.first, 0) << fi.name << " combo " << c;
        EXPECT_LT(out.last, bars) << fi.name << " combo " << c;
      }
    }
  }
}
