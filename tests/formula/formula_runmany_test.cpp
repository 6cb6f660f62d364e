// A formula compiled once and run over many stocks gives every stock what an engine of its
// own gives; window sums kept running stay as exact as windows summed afresh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "formula/formularengine.h"
#include "formula/funclib.h"
#include "formula_line_run.h"
#include "formula_walk.h"

namespace {

using zvtest::WalkBars;

using zvtest::CollectLines;
using zvtest::ExpectSameLines;

TEST(FormulaRunMany, EveryStockGetsWhatItsOwnEngineGives) {
  // Stocks longer and shorter than the one before (buffers grow and are reused), one shorter
  // than most windows, one of a single bar, one with NaN prices between two that have none.
  auto withNan = WalkBars(70, 8);
  withNan[30].close = std::numeric_limits<float>::quiet_NaN();
  withNan[31].high = std::numeric_limits<float>::quiet_NaN();
  withNan[69].close = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<KlineRecord>> stocks = {WalkBars(300, 1), WalkBars(900, 2), WalkBars(40, 3),
                                                        WalkBars(1, 4),   WalkBars(600, 5), withNan,
                                                        WalkBars(50, 9),  WalkBars(300, 1)};
  const char* formulas[] = {
      "cross(ma(c,5),ma(c,20))",
      "dif:ema(c,12)-ema(c,26);dea:ema(dif,9);macd:2*(dif-dea)",
      "rsv:=(c-llv(l,9))/(hhv(h,9)-llv(l,9))*100;k:sma(rsv,3,1);d:sma(k,3,1);j:3*k-2*d",
      "mid:ma(c,20);up:mid+2*std(c,20);dn:mid-2*std(c,20);var(c,10);varp(c,5);stdp(c,7)",
      "a:=sum(v,0);b:sum(v,10)/a;count(c>o,10);ref(c,3);if(c>ref(c,1),1,-1)",
      "x:=c;y:=x*2;y-x>0 and v>1200",
      "avedev(c,14);devsq(c,5);sumbars(v,5000);sar(10,2,20)",
      "m:ma(c,if(c>15,5,10))",  // a period that changes per bar
      "ema(c,0)",               // the run stops on the argument
      // Results assigned to lines and variables, read again, and left unnamed.
      "a:=ma(c,5);b:ma(c,20);d:a-b;cross(a,b);a>b and c>o;e:=d;e*2",
  };
  for (const char* text : formulas) {
    CFormularEngine many(0, -1, nullptr, text);
    ASSERT_TRUE(many.CompileOnce()) << text;
    for (size_t s = 0; s < stocks.size(); ++s) {
      const auto& bars = stocks[s];
      const int rc = many.RunOver(int(bars.size()) - 1, bars.data(), "600000", 0);
      CFormularEngine one(0, int(bars.size()) - 1, bars.data(), text);
      const int rcOne = one.Calculate();
      ExpectSameLines(CollectLines(many, rc, bars.size()), CollectLines(one, rcOne, bars.size()),
                 std::string(text) + " stock " + std::to_string(s));
    }
  }
}

// A call repeated with the same operands gives what the call written once into a variable
// gives, in a compiled-once run over many stocks and in an engine of its own; calls that
// differ in a parameter, the order of their operands or an operand keep their own results.
TEST(FormulaRunMany, RepeatedCallsGiveWhatOneCallInAVariableGives) {
  auto withNan = WalkBars(120, 6);
  withNan[50].close = std::numeric_limits<float>::quiet_NaN();
  withNan[51].low = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<KlineRecord>> stocks = {WalkBars(300, 1), WalkBars(40, 3), WalkBars(1, 4),
                                                        withNan,          WalkBars(12, 7), WalkBars(600, 5)};
  const std::pair<const char*, const char*> pairs[] = {
      {"mid:ma(c,20);up:mid+2*std(c,20);dn:mid-2*std(c,20)",
       "mid:ma(c,20);s:=std(c,20);up:mid+2*s;dn:mid-2*s"},
      {"rsv:=(c-llv(l,9))/(hhv(h,9)-llv(l,9))*100;k:sma(rsv,3,1);d:sma(k,3,1)",
       "lo:=llv(l,9);rsv:=(c-lo)/(hhv(h,9)-lo)*100;k:sma(rsv,3,1);d:sma(k,3,1)"},
      {"a:ma(c,5);b:ma(c,6);e:ma(c,5)+ma(o,5)", "t:=ma(c,5);a:t;b:ma(c,6);e:t+ma(o,5)"},
      {"a:pow(c,2);b:pow(2,c);d:pow(c,2)", "t:=pow(c,2);a:t;b:pow(2,c);d:t"},
      {"x:=c*2;a:ma(x,3);b:ma(x,3)-ma(c,3)", "x:=c*2;t:=ma(x,3);a:t;b:t-ma(c,3)"},
      {"a:sma(c,5,1)+sma(c,5,1);b:sma(c,5,2)", "t:=sma(c,5,1);a:t+t;b:sma(c,5,2)"},
      {"a:ref(c,1);b:c-ref(c,1);d:ref(c,2)", "t:=ref(c,1);a:t;b:c-t;d:ref(c,2)"},
      {"std(c,5);std(c,5)", "t:=std(c,5);t;t"},
      {"a:ma(c,20);b:ma(c,20)>0", "t:=ma(c,20);a:t;b:t>0"},  // empty on short stocks
      {"a:ema(c,0);b:ema(c,0)", "t:=ema(c,0);a:t;b:t"},      // the first call stops the run
      // Operators, and calls over operators' results.
      {"a:(c-ref(c,1))*2;b:abs(c-ref(c,1))", "t:=c-ref(c,1);a:t*2;b:abs(t)"},
      {"lc:=ref(c,1);a:max(c-lc,0);b:abs(c-lc);d:lc-c", "lc:=ref(c,1);t:=c-lc;a:max(t,0);b:abs(t);d:lc-c"},
      {"a:ma(c-o,5)+ma(c-o,5)*2;b:ma(c-o,6)", "t:=ma(c-o,5);a:t+t*2;b:ma(c-o,6)"},
      {"a:c>o and h>l;b:c>o or c>=o", "t:=c>o;a:t and h>l;b:t or c>=o"},
      {"a:c/o*100;b:c/o-1;d:c/h;e:o/c", "t:=c/o;a:t*100;b:t-1;d:c/h;e:o/c"},
      {"a:c-2;b:c-2.0;d:c-3", "t:=c-2;a:t;b:t;d:c-3"},
      {"a:ma(c,5)-ma(c,20);b:cross(ma(c,5)-ma(c,20),0)", "t:=ma(c,5)-ma(c,20);a:t;b:cross(t,0)"},
      {"a:ref(c-o,200);b:ref(c-o,200)+1", "t:=ref(c-o,200);a:t;b:t+1"},  // empty on short stocks
  };
  for (const auto& [repeated, once] : pairs) {
    CFormularEngine many(0, -1, nullptr, repeated);
    ASSERT_TRUE(many.CompileOnce()) << repeated;
    for (size_t s = 0; s < stocks.size(); ++s) {
      const auto& bars = stocks[s];
      const int rc = many.RunOver(int(bars.size()) - 1, bars.data(), "600000", 0);
      CFormularEngine one(0, int(bars.size()) - 1, bars.data(), repeated);
      const int rcOne = one.Calculate();
      CFormularEngine ref(0, int(bars.size()) - 1, bars.data(), once);
      const int rcRef = ref.Calculate();
      const auto expected = CollectLines(ref, rcRef, bars.size());
      const std::string what = std::string(repeated) + " stock " + std::to_string(s);
      ExpectSameLines(CollectLines(many, rc, bars.size()), expected, what + " (compiled once)");
      ExpectSameLines(CollectLines(one, rcOne, bars.size()), expected, what);
      CFormularEngine unshared(0, int(bars.size()) - 1, bars.data(), repeated);
      unshared.SetShareCalls(false);
      const int rcUnshared = unshared.Calculate();
      ExpectSameLines(CollectLines(unshared, rcUnshared, bars.size()), expected, what + " (not shared)");
    }
  }
}

// Programs of calls, operators and assignments run as flat steps: over stocks of every length,
// with periods that stop the run or outrun the bars, NaN bars, words the stock lacks, a
// variable used before its assignment and a start bar past the first (or past every bar),
// they give the bits, codes and error text of the stack's run (the unshared engine), compiled
// once and in engines of their own.
TEST(FormulaRunMany, FlatRunsGiveTheStackRunsBits) {
  auto withNan = WalkBars(60, 13);
  withNan[0].close = std::numeric_limits<float>::quiet_NaN();
  withNan[25].close = std::numeric_limits<float>::quiet_NaN();
  withNan[26].volume = std::numeric_limits<float>::quiet_NaN();
  // Signed zeros, and huge values whose leaving a window fails the running sums' bound.
  auto extremes = WalkBars(150, 21);
  extremes[2].close = extremes[3].open = -0.0f;
  extremes[3].close = extremes[4].open = 0.0f;
  extremes[70].close = extremes[71].high = 3e38f;
  extremes[71].close = extremes[80].high = -3e38f;
  const std::vector<std::vector<KlineRecord>> stocks = {WalkBars(300, 1), WalkBars(3, 2),  WalkBars(1, 4),  withNan,
                                                        WalkBars(50, 9),  WalkBars(20, 3), WalkBars(300, 1), extremes};
  struct Case {
    const char* text;
    bool flat;
  };
  const Case cases[] = {
      {"cross(ma(c,5),ma(c,20))", true},
      {"ma(c,0)", true},
      {"a:ma(c,-3)", true},
      {"ma(c,2.5);sum(v,-1)", true},
      {"ema(c,0)+1", true},
      {"e:ema(c,12);f:ema(c,c);g:ema(h,ma(l,3))", true},
      {"hhv(h,500);llv(l,1);count(1,5)", true},
      {"sma(c,5,6)", true},
      {"if(1,c,o);max(c,o);pow(c,2);abs(o)", true},
      {"ln(0);log(0);sqrt(0);c", true},
      {"ln(c-c);c", true},
      {"ma(capital,5);sum(advance,3);ma(indexo,2)", true},  // words without a stock or an index
      {"x:ma(c,5);y:ma(x,3);z:=std(v,10);z>0 and c>ma(h,3)", true},
      {"a:=c*2;b:=a+1;b/a;-c;c*-2;c/-o", true},
      {"m:=ref(c,1);(c-m)/m*100>5 or not(c>o);reverse(c)", true},
      {"a:=ma(c,5);b:=ma(c,5);b-a;ma(o,5)", true},  // shared calls
      {"c>ma(c,5) and ma(c,5)>ma(c,10) and ma(c,10)>ma(c,5)*0.9", true},
      {"x:=ln(c-c);y:=ln(c-c);x+y", true},
      {"ma(c,100)+ma(c,100);hhv(h,5)-hhv(h,5)", true},
      // Literal periods summed directly: a cumulative sum, a sum with no room, a period that is
      // also an operand, a literal series, one beyond every stock.
      {"sum(c,0);sum(c,3)", true},
      {"ma(5,5);sum(o,99999);ma(v,2)*2+2", true},
      // Sums of a word no step has read yet, which read the bars and fill the word's line for
      // the steps after: window 1, one longer than some stocks' bars, two windows of one word.
      {"ma(c,5);c;sum(o,1);o", true},
      {"sum(h,140);h;ma(l,2)+l", true},
      {"ma(c,3);ma(c,20);c-1", true},
      // Literals filled on a step's first read in each run: one a window's period before it is
      // read as a line, one the plan of a grouped ratio takes that its fallback and a later
      // step read.
      {"ma(c,5);c*5;sum(o,5)+5", true},
      {"lc:=ref(c,1);sma(max(c-lc,0),14,1)/sma(abs(c-lc),14,1)*100;c+14;c*100", true},
      // An ema of a word no step reads after it keeps no line of the word; one read after it,
      // by a step, an assignment or a grouped ratio, does.
      {"ema(c,12)", true},
      {"ema(c,12);ema(c,26)+c;ema(h,3)", true},
      {"a:ema(o,5);b:o", true},
      {"e:=ema(c,3);lc:=ref(c,1);sma(max(c-lc,0),14,1)/sma(abs(c-lc),14,1)*100;e", true},
      {"dif:ema(c,12)-ema(c,26);ema(c,9)", false},   // a fused pair
      {"bidprice(1)+c", false},
  };
  // A start bar past the first makes every line begin later.
  for (const int start : {0, 7}) {
    for (const Case& k : cases) {
      CFormularEngine many(start, -1, nullptr, k.text);
      ASSERT_TRUE(many.CompileOnce()) << k.text;
      for (size_t s = 0; s < stocks.size(); ++s) {
        const auto& bars = stocks[s];
        const int rc = many.RunOver(int(bars.size()) - 1, bars.data(), "600000", 0);
        EXPECT_EQ(many.RunsFlat(), k.flat) << k.text;
        CFormularEngine one(start, int(bars.size()) - 1, bars.data(), k.text);
        const int rcOne = one.Calculate();
        CFormularEngine stack(start, int(bars.size()) - 1, bars.data(), k.text);
        stack.SetShareCalls(false);
        const int rcStack = stack.Calculate();
        EXPECT_FALSE(stack.RunsFlat());
        const std::string what = std::string(k.text) + " start " + std::to_string(start) + " stock " + std::to_string(s);
        const auto expected = CollectLines(stack, rcStack, bars.size());
        ExpectSameLines(CollectLines(many, rc, bars.size()), expected, what + " (compiled once)");
        ExpectSameLines(CollectLines(one, rcOne, bars.size()), expected, what);
        EXPECT_EQ(many.m_errorText, stack.m_errorText) << what;
        EXPECT_EQ(one.m_errorText, stack.m_errorText) << what;
      }
    }
  }
}

TEST(FormulaRunMany, CompileErrorsAndRunsWithoutAProgramAreRefused) {
  const auto bars = WalkBars(50, 9);
  CFormularEngine bad(0, -1, nullptr, "a:ma(c,5");
  EXPECT_FALSE(bad.CompileOnce());
  std::string text;
  int pos = -1;
  bad.GetError(text, pos);
  EXPECT_GE(pos, 0);
  EXPECT_EQ(bad.RunOver(int(bars.size()) - 1, bars.data(), "600000", 0), FORMULAR_ERR_COMPILE);

  CFormularEngine never(0, -1, nullptr, "ma(c,5)");
  EXPECT_EQ(never.RunOver(int(bars.size()) - 1, bars.data(), "600000", 0), FORMULAR_ERR_COMPILE);

  // Compiled once: a second compile is refused, the program still runs.
  CFormularEngine twice(0, -1, nullptr, "ma(c,5)");
  ASSERT_TRUE(twice.CompileOnce());
  EXPECT_FALSE(twice.CompileOnce());
  EXPECT_EQ(twice.RunOver(int(bars.size()) - 1, bars.data(), "600000", 0), FORMULAR_OK);
  float last = 0;
  int line = 0;
  ASSERT_EQ(twice.GetLineLastValue(line, last), 0);
  const float want = (bars[45].close + bars[46].close + bars[47].close + bars[48].close + bars[49].close) / 5.0f;
  EXPECT_NEAR(last, want, 1e-5f * want);
}

TEST(FormulaRunMany, ParametersAddedBeforeTheCompileHoldForEveryRun) {
  CFormularEngine e(0, -1, nullptr, "ma(c,n)");
  ASSERT_EQ(e.AddParameter("n", 3.0f), 0);
  ASSERT_TRUE(e.CompileOnce());
  for (uint32_t seed : {11u, 12u}) {
    const auto bars = WalkBars(10, seed);
    ASSERT_EQ(e.RunOver(9, bars.data(), "000001", 0), FORMULAR_OK);
    float last = 0;
    int line = 0;
    ASSERT_EQ(e.GetLineLastValue(line, last), 0);
    EXPECT_NEAR(last, (bars[7].close + bars[8].close + bars[9].close) / 3.0f, 1e-5f);
  }
}

// ---- running window sums against windows summed afresh in double ----

std::vector<float> Prices(int n, uint32_t seed) {
  std::vector<float> v;
  for (const KlineRecord& k : WalkBars(n, seed)) v.push_back(k.close);
  return v;
}

// Within one float step of the reference, relative to the window's magnitude (ma and sum) or
// to the spread's own value; non-finite where the reference is.
void ExpectClose(float got, double want, double scale, const std::string& what) {
  if (!std::isfinite(want)) {
    EXPECT_FALSE(std::isfinite(got)) << what;
    return;
  }
  EXPECT_LE(std::fabs(double(got) - want), scale * 0x1p-22 + 1e-30) << what << ": " << got << " vs " << want;
}

TEST(FuncWindows, RunningSumsStayAsExactAsFreshWindows) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Input {
    const char* name;
    std::vector<float> x;
  };
  std::vector<Input> inputs;
  inputs.push_back({"walk", Prices(3000, 21)});
  {
    // A huge value enters and leaves: a running sum that only subtracts it loses the rest.
    std::vector<float> x = Prices(400, 22);
    x[100] = 1e30f;
    inputs.push_back({"spike", x});
  }
  {
    std::vector<float> x = Prices(400, 23);
    x[50] = inf;
    x[200] = std::numeric_limits<float>::quiet_NaN();
    x[300] = -inf;
    inputs.push_back({"non-finite", x});
  }
  {
    // Terms that cancel: price changes around zero.
    std::vector<float> p = Prices(2001, 24), x;
    for (size_t i = 1; i < p.size(); ++i) x.push_back(p[i] - p[i - 1]);
    inputs.push_back({"changes", x});
  }
  {
    std::vector<float> x(500, 12.34f);
    for (size_t i = 250; i < 500; ++i) x[i] = 12.34f + float(i % 2) * 0.01f;  // nearly flat
    inputs.push_back({"flat", x});
  }
  for (const Input& in : inputs) {
    const int bars = int(in.x.size());
    for (int N : {1, 2, 5, 20, 60}) {
      const size_t count = in.x.size();
      std::vector<float> nv(count, float(N));
      const zv::SeriesView x{in.x.data(), 0, bars - 1}, n{nv.data(), 0, bars - 1};
      std::vector<float> ma(count), sum(count), var(count), stdp(count);
      zv::SeriesOut oMa{ma.data()}, oSum{sum.data()}, oVar{var.data()}, oStdp{stdp.data()};
      ASSERT_EQ(zv::FnMa(bars, x, n, oMa), FORMULAR_OK);
      ASSERT_EQ(zv::FnSum(bars, x, n, oSum), FORMULAR_OK);
      ASSERT_EQ(zv::FnStdp(bars, x, n, oStdp), FORMULAR_OK);
      const bool hasVar = N >= 2;
      if (hasVar) {
        ASSERT_EQ(zv::FnVar(bars, x, n, oVar), FORMULAR_OK);
      }
      ASSERT_EQ(oMa.first, N - 1);
      ASSERT_EQ(oSum.first, N - 1);
      for (int i = N - 1; i < bars; ++i) {
        double s = 0, mag = 0;
        for (int k = i - N + 1; k <= i; ++k) {
          s += in.x[size_t(k)];
          mag += std::fabs(double(in.x[size_t(k)]));
        }
        const double mean = s / N;
        double m2 = 0;
        for (int k = i - N + 1; k <= i; ++k) m2 += (in.x[size_t(k)] - mean) * (in.x[size_t(k)] - mean);
        const std::string what = std::string(in.name) + " N=" + std::to_string(N) + " bar " + std::to_string(i);
        // The window's own float rounding is the reference's too: float(s) / N.
        ExpectClose(sum[size_t(i)], double(float(s)), mag, "sum " + what);
        ExpectClose(ma[size_t(i)], double(float(s) / float(N)), mag / N, "ma " + what);
        if (!std::isfinite(mag)) continue;
        // N·S2 − S1² = N·m2, rounded to a float once, then the float steps of each function.
        const float spread = float(N * m2);
        const float wantStdp = std::sqrt(spread / float(N) / float(N));
        ExpectClose(stdp[size_t(i)], wantStdp, wantStdp, "stdp " + what);
        const float wantVar = hasVar ? spread / float(N) / float(N - 1) : 0.0f;
        if (hasVar) ExpectClose(var[size_t(i)], wantVar, 4 * wantVar, "var " + what);
      }
    }
  }
}

}  // namespace
