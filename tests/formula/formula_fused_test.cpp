// Statements the run computes together in one pass over the bars give the bits, ranges, codes
// and error text of the reference run, which computes every call and operator where it stands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "formula/formularengine.h"
#include "formula_line_run.h"
#include "formula_walk.h"

namespace {

using zvtest::WalkBars;

// Long and short stocks, NaN and infinite prices, a stretch without change (a zero divisor where
// the smoothing starts and later), signed zeros, blank bars.
std::vector<std::vector<KlineRecord>> Stocks() {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  auto gaps = WalkBars(120, 6);
  gaps[50].close = nan;
  gaps[51].open = nan;
  gaps[90].close = inf;
  auto flat = WalkBars(200, 7);
  for (int i = 0; i < 40; ++i) flat[size_t(i)].close = flat[size_t(i)].open = 12.5f;
  for (int i = 120; i < 160; ++i) flat[size_t(i)].close = flat[size_t(i)].open = 9.0f;
  auto zeros = WalkBars(80, 8);
  for (int i = 10; i < 30; i += 2) zeros[size_t(i)].close = -0.0f, zeros[size_t(i)].open = 0.0f;
  auto lateNan = WalkBars(300, 9);
  lateNan[280].close = nan;
  // Volumes whose sma(v-1000,2,1) comes back to exactly 0 every few bars.
  auto back = WalkBars(60, 10);
  const float steps[4] = {2.0f, 2.0f, -2.0f, 4.0f};
  for (int i = 0; i < 60; ++i) back[size_t(i)].volume = 1000.0f + steps[i % 4];
  // Blank bars (a suspension: every price and the volume 0), at the start and inside.
  auto blank = WalkBars(90, 11);
  for (int i : {0, 1, 40, 41, 42, 43, 44, 45})
    blank[size_t(i)] = KlineRecord{blank[size_t(i)].time, 0, 0, 0, 0, 0, 0, {0}};
  return {WalkBars(600, 1), WalkBars(1, 2), WalkBars(3, 3), WalkBars(15, 4), WalkBars(16, 5), gaps, flat, zeros,
          lateNan,          back,           blank};
}

struct Case {
  const char* text;
  int groups;      // FlatGroups after a run
  int fused = -1;  // FusedWords beyond the reference's, where it is checked
};

void ExpectReferenceBits(const Case* cases, size_t count) {
  const auto stocks = Stocks();
  for (const int start : {0, 7}) {
    for (size_t c = 0; c < count; ++c) {
      const Case& k = cases[c];
      CFormularEngine many(start, -1, nullptr, k.text);
      ASSERT_TRUE(many.CompileOnce()) << k.text;
      for (size_t s = 0; s < stocks.size(); ++s) {
        const auto& bars = stocks[s];
        const int n = int(bars.size());
        const int rc = many.RunOver(n - 1, bars.data(), "600000", 0);
        CFormularEngine one(start, n - 1, bars.data(), k.text);
        const int rcOne = one.Calculate();
        CFormularEngine ref(start, n - 1, bars.data(), k.text);
        ref.SetShareCalls(false);
        const int rcRef = ref.Calculate();
        EXPECT_EQ(one.FlatGroups(), k.groups) << k.text;
        EXPECT_EQ(ref.FlatGroups(), 0) << k.text;
        if (k.fused >= 0) {
          EXPECT_EQ(one.FusedWords() - ref.FusedWords(), k.fused) << k.text;
        }
        const std::string what =
            std::string(k.text) + " start " + std::to_string(start) + " stock " + std::to_string(s);
        const auto expected = zvtest::CollectLines(ref, rcRef, bars.size());
        zvtest::ExpectSameLines(zvtest::CollectLines(many, rc, bars.size()), expected, what + " (compiled once)");
        zvtest::ExpectSameLines(zvtest::CollectLines(one, rcOne, bars.size()), expected, what);
        EXPECT_EQ(many.m_errorText, ref.m_errorText) << what;
        EXPECT_EQ(one.m_errorText, ref.m_errorText) << what;
      }
    }
  }
}

// The ratio of two smoothed terms of one series (RSI) runs as one pass where its steps allow;
// programs that differ from that shape run their steps, and a run whose periods or bars do not
// allow the pass runs the steps too.
TEST(FormulaFused, RatioOfSmoothedTermsGivesTheReferenceBits) {
  const Case cases[] = {
      // The close's change made in the pass, its lagged line and the difference never kept.
      {"lc:=ref(c,1);rsi:sma(max(c-lc,0),14,1)/sma(abs(c-lc),14,1)*100;", 1},
      {"x:=c-o;r:sma(max(x,0),6,2)/sma(abs(x),9,1)", 1},                       // periods apart, no factor
      {"r:sma(abs(c-o),5,1)/sma(max(c-o,0.25),5,1)*2", 1},                     // abs above, a difference of words
      {"r:2*(sma(max(c-o,0),5,1)/sma(abs(c-o),5,1))", 1},                      // the factor first
      {"r:sma(max(c-o,0),5,1)/sma(abs(c-o),5,1);e:c-o", 1},                    // the difference read again
      {"lc:=ref(c,1);r:sma(max(c-lc,0),14,1)/sma(abs(c-lc),14,1)*100;lc", 1},  // the lagged line too
      {"lc:=ref(c,3);r:sma(max(c-lc,0),4,1)/sma(abs(c-lc),4,1)*100;", 1},
      {"lc:=ref(ma(c,3),1);r:sma(max(ma(c,3)-lc,0),4,1)/sma(abs(ma(c,3)-lc),4,1)", 1},  // a line's change
      {"r:sma(max(c-ref(c,1),0),3,1)/sma(max(c-ref(c,1),0.5),4,1)", 1},                 // no abs: the exact loop
      {"e:ema(c,5);lc:=ref(c,1);r:sma(max(c-lc,0),6,1)/sma(abs(c-lc),6,1)", 1},         // the word read before
      // The pass does not apply in the run: periods the sma refuses, a window longer than the
      // bars, a lag of 0.
      {"lc:=ref(c,1);r:sma(max(c-lc,0),14,14)/sma(abs(c-lc),14,1)", 1},
      {"lc:=ref(c,1);r:sma(max(c-lc,0),14,1)/sma(abs(c-lc),14,0)", 1},
      {"lc:=ref(c,1);r:sma(max(c-lc,0),500,1)/sma(abs(c-lc),14,1)*100", 1},
      {"lc:=ref(c,0);r:sma(max(c-lc,0),5,1)/sma(abs(c-lc),5,1)", 1},
      // Not the shape: the factor divides first, two series, the floor first, a floor that is
      // not a number of the program, a term shared with another line.
      {"r:100*sma(max(c-o,0),5,1)/sma(abs(c-o),5,1)", 0},
      {"r:sma(max(c-o,0),5,1)/sma(max(o-c,0),5,1)", 0},
      {"r:sma(max(0,c-o),5,1)/sma(abs(c-o),5,1)", 0},
      {"r:sma(max(c-o,v),5,1)/sma(abs(c-o),5,1)", 0},
      {"r:sma(max(c-o,0),5,1)/sma(abs(c-o),5,1);e:max(c-o,0)", 0},
      {"r:sma(max(c-o,-1),5,1)/sma(abs(c-o),5,1)", 0},  // -1 is 0 - 1 in the program
      // The shipped indicator: its terms are shared by the three ratios, each made once; each
      // ratio smooths the two shared lines in one pass.
      {"lc:=ref(close,1);rsi1:sma(max(close-lc,0),6,1)/sma(abs(close-lc),6,1)*100;"
       "rsi2:sma(max(close-lc,0),12,1)/sma(abs(close-lc),12,1)*100;"
       "rsi3:sma(max(close-lc,0),24,1)/sma(abs(close-lc),24,1)*100;",
       3},
      // Two smoothed lines of any kind: consecutive, or with a step between; periods refused.
      {"r:sma(c,5,1)/sma(o,7,2)", 1},
      {"r:sma(v,3,1)/sma(c-o,4,1)*100;e:c-o", 1},
      {"x:=c*2;r:sma(x,5,1)/sma(x,5,5)", 1},
      {"r:sma(c,5,1)/sma(o,5,1)+1", 1},
      {"x:=v-1000;r:sma(c,5,1)/sma(x,2,1)*3", 1},  // a divisor back at 0
  };
  ExpectReferenceBits(cases, std::size(cases));
}

// MACD's bar, (dif - dea) times a constant, made in the loop of its two emas and the signal line;
// other shapes, and runs where the loop does not apply, compute it where it stands.
TEST(FormulaFused, MacdBarGivesTheReferenceBits) {
  const Case cases[] = {
      {"dif:ema(c,12)-ema(c,26);dea:ema(dif,9);macd:(dif-dea)*2;", 0, 2},
      {"dif:ema(c,12)-ema(c,26);dea:ema(dif,9);macd:2*(dif-dea)", 0, 2},
      {"dif:=ema(h,5)-ema(l,7);dea:=ema(dif,3);(dif-dea)*2.5;dif;dea", 0, 2},
      {"dif:ema(c,12)-ema(c,26);dea:ema(dif,9);macd:(dif-dea)*2;e:c+macd", 0, 2},
      // The loop does not apply: periods that stop the run or outrun the bars, a varying one.
      {"dif:ema(c,12)-ema(c,26);dea:ema(dif,0);macd:(dif-dea)*2", 0, 2},
      {"dif:ema(c,12)-ema(c,26);dea:ema(dif,200);macd:(dif-dea)*2", 0, 2},
      {"dif:ema(c,12)-ema(c,if(c>15,3,7));dea:ema(dif,9);macd:(dif-dea)*2", 0, 2},
      // Not the shape: the operands swapped, another operator, a factor that is no constant.
      {"dif:ema(c,12)-ema(c,26);dea:ema(dif,9);macd:(dea-dif)*2", 0, 0},
      {"dif:ema(c,12)-ema(c,26);dea:ema(dif,9);macd:(dif-dea)/2", 0, 0},
      {"dif:ema(c,12)-ema(c,26);dea:ema(dif,9);macd:(dif-dea)*v", 0, 0},
      {"dif:ema(c,12)-ema(c,26);dea:ema(dif,9);macd:(dif-dea)*-2", 0, 0},
      {"dif:ema(ref(c,5),3)-ema(c,4);dea:ema(dif,2);macd:(dif-dea)*2", 0, 0},  // no pair of emas
  };
  ExpectReferenceBits(cases, std::size(cases));
}

// A program whose "sma" run as a pair outside such a group keeps the stack's run.
TEST(FormulaFused, PairedSmaOutsideAGroupKeepTheStack) {
  const auto bars = WalkBars(100, 3);
  CFormularEngine e(0, int(bars.size()) - 1, bars.data(), "a:sma(c,5,1)+sma(o,5,1)");
  ASSERT_EQ(e.Calculate(), FORMULAR_OK);
  EXPECT_FALSE(e.RunsFlat());
  EXPECT_EQ(e.FlatGroups(), 0);
}

}  // namespace
