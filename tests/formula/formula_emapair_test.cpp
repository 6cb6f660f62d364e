// Two "ema" in a row, and an "sma" of the line an "sma" was just assigned to, run together:
// every result, range and code must be what the same functions give one at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "formula/formularengine.h"
#include "formula/funclib.h"
#include "formula_line_run.h"
#include "formula_walk.h"

namespace {

std::vector<KlineRecord> Walk(int count) { return zvtest::WalkBars(count, 12345, true); }

zvtest::AllLines RunText(const std::string& text, const std::vector<KlineRecord>& bars, int startBar = 0) {
  CFormularEngine e(startBar, int(bars.size()) - 1, bars.data(), text);
  const int rc = e.Calculate();
  return zvtest::CollectLines(e, rc, bars.size());
}

TEST(FormulaEmaPair, SameAsOneStatementAtATime) {
  auto bars = Walk(400);
  struct Case {
    const char* together;
    const char* apart;  // the second ema kept from following the first
  } cases[] = {
      {"a:ema(c,12)-ema(c,26)", "x:=ema(c,12);y:=ema(c,26);a:x-y"},
      {"a:ema(c,3)+ema(h,40)", "x:=ema(c,3);y:=ema(h,40);a:x+y"},
      {"a:ema(ref(c,30),5)/ema(c,9)", "x:=ema(ref(c,30),5);y:=ema(c,9);a:x/y"},
      {"a:ema(c,1)*ema(l,1)", "x:=ema(c,1);y:=ema(l,1);a:x*y"},
      {"a:ema(c,400)-ema(c,2)", "x:=ema(c,400);y:=ema(c,2);a:x-y"},   // one bar only
      {"a:ema(c,500)-ema(c,2)", "x:=ema(c,500);y:=ema(c,2);a:x-y"},   // empty first
      {"a:ema(c,2)-ema(c,500)", "x:=ema(c,2);y:=ema(c,500);a:x-y"},   // empty second
      {"a:ema(c,0)-ema(c,2)", "x:=ema(c,0);y:=ema(c,2);a:x-y"},       // the run stops
      {"a:ema(c,2)-ema(c,0)", "x:=ema(c,2);y:=ema(c,0);a:x-y"},
      {"a:ema(c,if(c>15,3,7))+ema(c,4)", "x:=ema(c,if(c>15,3,7));y:=ema(c,4);a:x+y"},  // varying period
      {"a:ema(c,5);b:ema(c,6)", "a:ema(c,5);x:=1;b:ema(c,6)"},
  };
  for (const Case& c : cases) zvtest::ExpectSameLines(RunText(c.together, bars), RunText(c.apart, bars), c.together);
}

TEST(FormulaEmaPair, KernelPairEqualsTwoSingleKernels) {
  auto bars = Walk(300);
  const int n = int(bars.size());
  std::vector<float> x(bars.size()), y(bars.size()), n1(bars.size(), 12.0f), n2(bars.size(), 26.0f);
  for (int i = 0; i < n; ++i) x[size_t(i)] = bars[size_t(i)].close, y[size_t(i)] = bars[size_t(i)].high;
  std::vector<float> p(bars.size(), -1), q(bars.size(), -1), r(bars.size(), -2), s(bars.size(), -2);
  zv::SeriesOut op{p.data(), 0, -1}, oq{q.data(), 0, -1}, orr{r.data(), 0, -1}, os{s.data(), 0, -1};
  ASSERT_TRUE(zv::FnEmaPair(n, {x.data(), 0, n - 1}, {n1.data(), 0, n - 1}, op, {y.data(), 40, n - 1},
                            {n2.data(), 0, n - 1}, oq));
  ASSERT_EQ(zv::FnEma(n, {x.data(), 0, n - 1}, {n1.data(), 0, n - 1}, orr), FORMULAR_OK);
  ASSERT_EQ(zv::FnEma(n, {y.data(), 40, n - 1}, {n2.data(), 0, n - 1}, os), FORMULAR_OK);
  EXPECT_EQ(op.first, 11);
  EXPECT_EQ(oq.first, 65);
  EXPECT_EQ(op.first, orr.first);
  EXPECT_EQ(op.last, orr.last);
  EXPECT_EQ(oq.first, os.first);
  EXPECT_EQ(oq.last, os.last);
  for (int i = 11; i < n; ++i) ASSERT_EQ(std::memcmp(&p[size_t(i)], &r[size_t(i)], 4), 0) << i;
  for (int i = 65; i < n; ++i) ASSERT_EQ(std::memcmp(&q[size_t(i)], &s[size_t(i)], 4), 0) << i;
  // Not taken (nothing written) when either period varies or is not valid.
  std::vector<float> vary(bars.size(), 5.0f);
  vary[100] = 6.0f;
  std::vector<float> t(bars.size(), -7.0f);
  zv::SeriesOut ot{t.data(), 0, -1}, ou{q.data(), 0, -1};
  EXPECT_FALSE(zv::FnEmaPair(n, {x.data(), 0, n - 1}, {vary.data(), 0, n - 1}, ot, {y.data(), 0, n - 1},
                             {n2.data(), 0, n - 1}, ou));
  std::vector<float> zero(bars.size(), 0.0f);
  EXPECT_FALSE(zv::FnEmaPair(n, {x.data(), 0, n - 1}, {n1.data(), 0, n - 1}, ot, {y.data(), 0, n - 1},
                             {zero.data(), 0, n - 1}, ou));
  for (float f : t) ASSERT_EQ(f, -7.0f);
}

// The ema of a line assigned the pair's difference, in the next statement (MACD's signal line),
// runs in the pair's loop: every line, range and code is what the statements give apart (the
// pair's results read from variables), over NaN bars, short stocks and a later start bar.
TEST(FormulaEmaOfDiff, SameAsTheStatementsApart) {
  auto nan = Walk(300);
  nan[120].close = std::numeric_limits<float>::quiet_NaN();
  nan[250].high = std::numeric_limits<float>::infinity();
  const std::vector<std::vector<KlineRecord>> stocks = {Walk(400), nan, Walk(30), Walk(12), Walk(1)};
  struct Case {
    const char* together;
    const char* apart;
  } cases[] = {
      {"dif:ema(c,12)-ema(c,26);dea:ema(dif,9);macd:(dif-dea)*2",
       "y:=ema(c,26);x:=ema(c,12);dif:x-y;dea:ema(dif,9);macd:(dif-dea)*2"},
      {"dif:=ema(h,30)-ema(l,5);dea:ema(dif,1);dif", "y:=ema(l,5);x:=ema(h,30);dif:=x-y;dea:ema(dif,1);dif"},
      {"dif:ema(ref(c,20),3)-ema(c,7);dea:ema(dif,4)", "y:=ema(c,7);x:=ema(ref(c,20),3);dif:x-y;dea:ema(dif,4)"},
      {"dif:ema(c,12)-ema(c,26);dea:ema(dif,390)", "y:=ema(c,26);x:=ema(c,12);dif:x-y;dea:ema(dif,390)"},
      {"dif:ema(c,12)-ema(c,26);dea:ema(dif,500)", "y:=ema(c,26);x:=ema(c,12);dif:x-y;dea:ema(dif,500)"},
      {"dif:ema(c,12)-ema(c,26);dea:ema(dif,0)", "y:=ema(c,26);x:=ema(c,12);dif:x-y;dea:ema(dif,0)"},
      {"dif:ema(c,12)-ema(c,0);dea:ema(dif,9)", "y:=ema(c,0);x:=ema(c,12);dif:x-y;dea:ema(dif,9)"},
      {"dif:ema(c,if(c>15,3,7))-ema(c,4);dea:ema(dif,9)",
       "y:=ema(c,4);x:=ema(c,if(c>15,3,7));dif:x-y;dea:ema(dif,9)"},
      {"dif:ema(c,12)-ema(c,26);dea:ema(dif,9);e:ema(dif,9)",
       "y:=ema(c,26);x:=ema(c,12);dif:x-y;dea:ema(dif,9);e:ema(dif,9)"},
      // The price word read by the loop, then by others; read before; its period the word; a
      // plan that fails (the word filled all the same).
      {"dif:ema(c,12)-ema(c,26);dea:ema(dif,9);e:c+dif", "y:=ema(c,26);x:=ema(c,12);dif:x-y;dea:ema(dif,9);e:c+dif"},
      {"a:=c*1;dif:ema(c,12)-ema(c,26);dea:ema(dif,9)", "a:=c*1;y:=ema(c,26);x:=ema(c,12);dif:x-y;dea:ema(dif,9)"},
      {"dif:ema(v,3)-ema(v,5);dea:ema(dif,2);v", "y:=ema(v,5);x:=ema(v,3);dif:x-y;dea:ema(dif,2);v"},
      {"dif:ema(c,12)-ema(c,c);dea:ema(dif,9);c", "y:=ema(c,c);x:=ema(c,12);dif:x-y;dea:ema(dif,9);c"},
      {"dif:ema(c,c)-ema(c,26);dea:ema(dif,9);c", "y:=ema(c,26);x:=ema(c,c);dif:x-y;dea:ema(dif,9);c"},
      {"dif:ema(c,500)-ema(c,26);dea:ema(dif,9);c", "y:=ema(c,26);x:=ema(c,500);dif:x-y;dea:ema(dif,9);c"},
      {"dif:ema(c,12)-ema(c,26);dea:ema(dif,600);c", "y:=ema(c,26);x:=ema(c,12);dif:x-y;dea:ema(dif,600);c"},
  };
  for (const Case& c : cases)
    for (size_t s = 0; s < stocks.size(); ++s)
      for (int start : {0, 7}) {
        const std::string what = std::string(c.together) + " stock " + std::to_string(s) + " start " +
                                 std::to_string(start);
        zvtest::ExpectSameLines(RunText(c.together, stocks[s], start), RunText(c.apart, stocks[s], start), what);
      }
  // Compiled once and run over stocks of every length in turn.
  CFormularEngine many(0, -1, nullptr, cases[0].together);
  ASSERT_TRUE(many.CompileOnce());
  for (size_t s = 0; s < stocks.size(); ++s) {
    const int rc = many.RunOver(int(stocks[s].size()) - 1, stocks[s].data(), "600000", 0);
    zvtest::ExpectSameLines(zvtest::CollectLines(many, rc, stocks[s].size()), RunText(cases[0].apart, stocks[s]),
                            "compiled once, stock " + std::to_string(s));
  }
}

// An ema over a price word the run has not read yet reads the word from the bars itself; the
// reference reads the word first (r:=...), so its ema takes the word's line as any other.
TEST(FormulaEmaOfPrice, SameAsTheWordReadFirst) {
  auto bars = Walk(400);
  bars[200].close = std::numeric_limits<float>::quiet_NaN();
  bars[300].volume = std::numeric_limits<float>::infinity();
  struct Case {
    const char* fused;
    const char* apart;
  } cases[] = {
      {"a:ema(c,12)", "r:=c;a:ema(c,12)"},
      {"a:ema(c,12);b:c", "r:=c;a:ema(c,12);b:c"},  // the word's line is whole after the ema
      {"a:ema(o,1);b:o*2", "r:=o;a:ema(o,1);b:o*2"},
      {"a:ema(vol,5);b:ema(vol,5);d:vol", "r:=vol;a:ema(vol,5);b:ema(vol,5);d:vol"},
      {"a:ema(amount,3)+ema(h,9)", "r:=amount+h;a:ema(amount,3)+ema(h,9)"},
      {"a:ema(l,if(o>15,3,7));b:l", "r:=l;a:ema(l,if(o>15,3,7));b:l"},  // varying period
      {"a:ema(c,400);b:c", "r:=c;a:ema(c,400);b:c"},                      // one bar
      {"a:ema(c,401);b:c", "r:=c;a:ema(c,401);b:c"},                      // empty
      {"a:ema(c,0);b:c", "r:=c;a:ema(c,0);b:c"},                          // the run stops
      {"a:ema(c,c);b:c", "r:=c;a:ema(c,c);b:c"},  // the period is the word itself
      {"a:ema(o,o/2);b:o", "r:=o;a:ema(o,o/2);b:o"},
  };
  // Each case has prices of its own and runs fused first: a buffer the run reuses never holds
  // the values a word left unread would need.
  float scale = 1.0f;
  for (int start : {0, 37})
    for (const Case& c : cases) {
      scale += 0.25f;
      std::vector<KlineRecord> own = bars;
      for (KlineRecord& k : own) k.open *= scale, k.high *= scale, k.low *= scale, k.close *= scale, k.volume *= scale;
      const zvtest::AllLines fused = RunText(c.fused, own, start);
      const zvtest::AllLines apart = RunText(c.apart, own, start);
      zvtest::ExpectSameLines(fused, apart, std::string(c.fused) + " from " + std::to_string(start));
    }
}

// The kernel against filling the word's line first and FnEma over it: code, range, every
// result and every value of the line, bit for bit.
TEST(FormulaEmaOfPrice, KernelEqualsFillingThenEma) {
  auto bars = Walk(500);
  bars[120].close = std::numeric_limits<float>::quiet_NaN();
  bars[121].close = std::numeric_limits<float>::infinity();
  for (int i = 300; i < 360; ++i) bars[size_t(i)].close = 9.5f;
  const int count = int(bars.size());
  std::vector<float> vary(bars.size(), 5.0f);
  vary[250] = 9.0f;
  struct Case {
    const char* name;
    int first, last;  // the word's line
    std::vector<float> n;
    int nFirst;
  } cases[] = {
      {"whole", 0, count - 1, std::vector<float>(bars.size(), 12.0f), 0},
      {"late", 77, count - 1, std::vector<float>(bars.size(), 26.0f), 0},
      {"period 1", 0, count - 1, std::vector<float>(bars.size(), 1.0f), 0},
      {"one bar", 0, count - 1, std::vector<float>(bars.size(), float(count)), 0},
      {"too long", 0, count - 1, std::vector<float>(bars.size(), float(count + 1)), 0},
      {"period 0", 0, count - 1, std::vector<float>(bars.size(), 0.0f), 0},
      {"varying", 0, count - 1, vary, 0},
      {"late period", 0, count - 1, std::vector<float>(bars.size(), 4.0f), 90},
      {"empty line", 10, 5, std::vector<float>(bars.size(), 4.0f), 0},
  };
  for (const Case& c : cases) {
    std::vector<float> word(bars.size() + 1, -3.0f), ref = word, out(bars.size() + 1, -5.0f), want = out;
    for (int i = c.first; i <= c.last; ++i) ref[size_t(i)] = bars[size_t(i)].close;
    const zv::SeriesView n{c.n.data(), c.nFirst, count - 1};
    zv::SeriesOut w{word.data(), c.first, c.last}, o{out.data(), 0, -1}, wo{want.data(), 0, -1};
    const int rc = zv::FnEmaOfPrice(count, bars.data(), &KlineRecord::close, w, n, o);
    const int wantRc = zv::FnEma(count, {ref.data(), c.first, c.last}, n, wo);
    EXPECT_EQ(rc, wantRc) << c.name;
    EXPECT_EQ(o.first, wo.first) << c.name;
    EXPECT_EQ(o.last, wo.last) << c.name;
    for (size_t i = 0; i < word.size(); ++i) {
      ASSERT_EQ(std::memcmp(&word[i], &ref[i], 4), 0) << c.name << " word " << i;
      ASSERT_EQ(std::memcmp(&out[i], &want[i], 4), 0) << c.name << " ema " << i;
    }
    // The word not kept: the same results.
    std::vector<float> alone(bars.size() + 1, -5.0f);
    zv::SeriesOut none{nullptr, c.first, c.last}, ao{alone.data(), 0, -1};
    EXPECT_EQ(zv::FnEmaOfPrice(count, bars.data(), &KlineRecord::close, none, n, ao), wantRc) << c.name;
    EXPECT_EQ(ao.first, wo.first) << c.name;
    EXPECT_EQ(ao.last, wo.last) << c.name;
    EXPECT_EQ(std::memcmp(alone.data(), want.data(), 4 * want.size()), 0) << c.name << " ema, word not kept";
  }
}

TEST(FormulaSmaChain, SameAsOneStatementAtATime) {
  auto bars = Walk(400);
  struct Case {
    const char* together;
    const char* apart;  // a statement between keeps the second from following the first
  } cases[] = {
      {"k:sma(c,3,1);d:sma(k,3,1)", "k:sma(c,3,1);x:=1;d:sma(k,3,1)"},
      {"k:=sma(c,5,2);d:sma(k,6,1);j:3*k-2*d", "k:=sma(c,5,2);x:=1;d:sma(k,6,1);j:3*k-2*d"},
      {"k:sma(ref(c,20),9,1);d:sma(k,12,5)", "k:sma(ref(c,20),9,1);x:=1;d:sma(k,12,5)"},
      {"k:sma(c,3,1);d:sma(k,2,1);e:sma(d,3,1)", "k:sma(c,3,1);x:=1;d:sma(k,2,1);y:=1;e:sma(d,3,1)"},
      {"k:sma(c,500,1);d:sma(k,3,1)", "k:sma(c,500,1);x:=1;d:sma(k,3,1)"},  // first empty
      {"k:sma(c,300,1);d:sma(k,200,1)", "k:sma(c,300,1);x:=1;d:sma(k,200,1)"},  // second empty
      {"k:sma(c,3,1);d:sma(k,3,3)", "k:sma(c,3,1);x:=1;d:sma(k,3,3)"},  // the run stops
      {"k:sma(c,3,0);d:sma(k,3,1)", "k:sma(c,3,0);x:=1;d:sma(k,3,1)"},
      {"k:sma(c,3,1);d:sma(k,c,1)", "k:sma(c,3,1);x:=1;d:sma(k,c,1)"},
  };
  for (const Case& c : cases) zvtest::ExpectSameLines(RunText(c.together, bars), RunText(c.apart, bars), c.together);
}

TEST(FormulaSmaChain, KernelChainEqualsTwoSingleKernels) {
  // A walk, then a long run of zeros that takes the running values towards the subnormal range.
  auto bars = Walk(300);
  std::vector<float> x(3300, 0.0f);
  for (size_t i = 0; i < bars.size(); ++i) x[i] = bars[i].close * 1e36f;
  const int n = int(x.size());
  const int cases[][4] = {{3, 1, 3, 1}, {5, 1, 9, 2}, {2, 1, 6, 2}, {7, 3, 3, 1}};
  for (auto& c : cases) {
    std::vector<float> N1(x.size(), float(c[0])), M1(x.size(), float(c[1]));
    std::vector<float> N2(x.size(), float(c[2])), M2(x.size(), float(c[3]));
    std::vector<float> p(x.size(), -1), q(x.size(), -1), r(x.size(), -2), s(x.size(), -2);
    zv::SeriesOut op{p.data(), 0, -1}, oq{q.data(), 0, -1}, orr{r.data(), 0, -1}, os{s.data(), 0, -1};
    ASSERT_TRUE(zv::FnSmaChain(n, {x.data(), 0, n - 1}, {N1.data(), 0, n - 1}, {M1.data(), 0, n - 1},
                               {N2.data(), 0, n - 1}, {M2.data(), 0, n - 1}, op, oq));
    ASSERT_EQ(zv::FnSma(n, {x.data(), 0, n - 1}, {N1.data(), 0, n - 1}, {M1.data(), 0, n - 1}, orr), FORMULAR_OK);
    ASSERT_EQ(zv::FnSma(n, {r.data(), orr.first, orr.last}, {N2.data(), 0, n - 1}, {M2.data(), 0, n - 1}, os),
              FORMULAR_OK);
    ASSERT_EQ(op.first, c[0] - 1);
    ASSERT_EQ(oq.first, c[0] + c[2] - 2);
    ASSERT_EQ(op.first, orr.first);
    ASSERT_EQ(op.last, orr.last);
    ASSERT_EQ(oq.first, os.first);
    ASSERT_EQ(oq.last, os.last);
    for (int i = op.first; i < n; ++i) ASSERT_EQ(std::memcmp(&p[size_t(i)], &r[size_t(i)], 4), 0) << i;
    for (int i = oq.first; i < n; ++i) ASSERT_EQ(std::memcmp(&q[size_t(i)], &s[size_t(i)], 4), 0) << i;
  }
  // Refused, nothing written, when either result would not be valid.
  std::vector<float> t(x.size(), -7.0f), u(x.size(), -7.0f);
  std::vector<float> three(x.size(), 3.0f), one(x.size(), 1.0f), big(x.size(), 4000.0f);
  zv::SeriesOut ot{t.data(), 0, -1}, ou{u.data(), 0, -1};
  EXPECT_FALSE(zv::FnSmaChain(n, {x.data(), 0, n - 1}, {three.data(), 0, n - 1}, {one.data(), 0, n - 1},
                              {big.data(), 0, n - 1}, {one.data(), 0, n - 1}, ot, ou));
  EXPECT_FALSE(zv::FnSmaChain(n, {x.data(), 0, n - 1}, {three.data(), 0, n - 1}, {three.data(), 0, n - 1},
                              {three.data(), 0, n - 1}, {one.data(), 0, n - 1}, ot, ou));
  for (size_t i = 0; i < t.size(); ++i) ASSERT_TRUE(t[i] == -7.0f && u[i] == -7.0f) << i;
}

// Two "sma" in one expression: the first waits for the second and both run in one pass.
TEST(FormulaSmaPair, SameAsEachInItsOwnStatement) {
  auto bars = Walk(400);
  struct Case {
    const char* together;
    const char* apart;  // each "sma" assigned on its own, in the order the run meets them
  } cases[] = {
      {"lc:=ref(c,1);r:sma(max(c-lc,0),14,1)/sma(abs(c-lc),14,1)*100",
       "lc:=ref(c,1);y:=sma(abs(c-lc),14,1);x:=sma(max(c-lc,0),14,1);r:x/y*100"},
      {"a:sma(c,5,1)-sma(ref(o,30),9,2)", "y:=sma(ref(o,30),9,2);x:=sma(c,5,1);a:x-y"},
      {"a:sma(c,500,1)+sma(o,3,1)", "y:=sma(o,3,1);x:=sma(c,500,1);a:x+y"},  // one empty
      {"a:sma(c,3,1)+sma(o,500,1)", "y:=sma(o,500,1);x:=sma(c,3,1);a:x+y"},
      {"a:sma(c,3,0)+sma(o,3,1)", "y:=sma(o,3,1);x:=sma(c,3,0);a:x+y"},  // the second stops the run
      {"a:sma(c,3,1)+sma(o,3,3)", "y:=sma(o,3,3);x:=sma(c,3,1);a:x+y"},  // the first stops it
      {"a:sma(ema(o,0),3,1)+sma(c,3,1)", "y:=sma(c,3,1);x:=sma(ema(o,0),3,1);a:x+y"},  // stopped between
      {"a:sma(sma(c,3,1)+1,5,1)/sma(o,4,1)", "x:=sma(o,4,1);y:=sma(c,3,1);z:=sma(y+1,5,1);a:z/x"},
      {"a:sma(c,3,1)+sma(o,4,1)+sma(h,5,1)", "x:=sma(h,5,1);y:=sma(o,4,1);z:=sma(c,3,1);a:z+y+x"},
      {"a:sma(o,3,1)+sma(c,3,1)*2", "x:=sma(c,3,1)*2;y:=sma(o,3,1);a:y+x"},  // the first taken before the second
      {"a:sma(5,3,1)*sma(c,3,1)", "y:=sma(c,3,1);x:=sma(5,3,1);a:x*y"},
      {"a:sma(c,if(c>15,3,7),1)+sma(o,3,1)", "y:=sma(o,3,1);x:=sma(c,if(c>15,3,7),1);a:x+y"},
  };
  for (const Case& c : cases) {
    zvtest::ExpectSameLines(RunText(c.together, bars), RunText(c.apart, bars), c.together);
    // Compiled once over stocks of other lengths: nothing of a run waits into the next.
    CFormularEngine many(0, -1, nullptr, c.together);
    ASSERT_TRUE(many.CompileOnce()) << c.together;
    for (int count : {400, 8, 1, 120}) {
      const std::vector<KlineRecord> part(bars.begin(), bars.begin() + count);
      const int rc = many.RunOver(count - 1, part.data(), "600000", 0);
      zvtest::ExpectSameLines(zvtest::CollectLines(many, rc, part.size()), RunText(c.apart, part),
                              std::string(c.together) + " over " + std::to_string(count));
    }
  }
}

TEST(FormulaSmaPair, KernelPairEqualsTwoSingleKernels) {
  auto bars = Walk(300);
  const int n = int(bars.size());
  std::vector<float> x(bars.size()), y(bars.size());
  for (int i = 0; i < n; ++i) x[size_t(i)] = bars[size_t(i)].close, y[size_t(i)] = bars[size_t(i)].high * 1e30f;
  auto constant = [&](float v) { return std::vector<float>(bars.size(), v); };
  const auto n14 = constant(14), n5 = constant(5), m1 = constant(1), m2 = constant(2), n400 = constant(400);
  struct Case {
    int xFirst, yFirst;
    const std::vector<float>*N1, *M1, *N2, *M2;
  } cases[] = {{0, 0, &n14, &m1, &n14, &m1}, {0, 40, &n5, &m2, &n14, &m1}, {250, 3, &n14, &m1, &n5, &m1},
               {0, 0, &n400, &m1, &n5, &m2}, {0, 0, &n5, &m1, &n400, &m1}};
  for (const Case& c : cases) {
    const zv::SeriesView xv{x.data(), c.xFirst, n - 1}, yv{y.data(), c.yFirst, n - 1};
    auto view = [n](const std::vector<float>* v) { return zv::SeriesView{v->data(), 0, n - 1}; };
    // Every bar compared: the pair writes nothing a single kernel leaves alone.
    std::vector<float> p(bars.size(), -1), q(bars.size(), -1), r(bars.size(), -1), s(bars.size(), -1);
    zv::SeriesOut op{p.data(), 0, -1}, oq{q.data(), 0, -1}, orr{r.data(), 0, -1}, os{s.data(), 0, -1};
    int rc1 = -1, rc2 = -1;
    ASSERT_TRUE(zv::FnSmaPair(n, xv, view(c.N1), view(c.M1), op, rc1, yv, view(c.N2), view(c.M2), oq, rc2));
    EXPECT_EQ(rc1, zv::FnSma(n, xv, view(c.N1), view(c.M1), orr));
    EXPECT_EQ(rc2, zv::FnSma(n, yv, view(c.N2), view(c.M2), os));
    ASSERT_EQ(op.first, orr.first);
    ASSERT_EQ(op.last, orr.last);
    ASSERT_EQ(oq.first, os.first);
    ASSERT_EQ(oq.last, os.last);
    for (size_t i = 0; i < p.size(); ++i) ASSERT_EQ(std::memcmp(&p[i], &r[i], 4), 0) << c.xFirst << " bar " << i;
    for (size_t i = 0; i < q.size(); ++i) ASSERT_EQ(std::memcmp(&q[i], &s[i], 4), 0) << c.yFirst << " bar " << i;
  }
  // Refused, nothing written, when either's periods are not valid.
  std::vector<float> t(bars.size(), -7.0f), u(bars.size(), -7.0f);
  const auto m3 = constant(3), n3 = constant(3);
  zv::SeriesOut ot{t.data(), 0, -1}, ou{u.data(), 0, -1};
  int rc1 = -1, rc2 = -1;
  const zv::SeriesView xv{x.data(), 0, n - 1};
  EXPECT_FALSE(zv::FnSmaPair(n, xv, {n3.data(), 0, n - 1}, {m3.data(), 0, n - 1}, ot, rc1, xv,
                             {n14.data(), 0, n - 1}, {m1.data(), 0, n - 1}, ou, rc2));
  EXPECT_FALSE(zv::FnSmaPair(n, xv, {n14.data(), 0, n - 1}, {m1.data(), 0, n - 1}, ot, rc1, xv,
                             {n3.data(), 0, n - 1}, {m3.data(), 0, n - 1}, ou, rc2));
  for (size_t i = 0; i < t.size(); ++i) ASSERT_TRUE(t[i] == -7.0f && u[i] == -7.0f) << i;
}

}  // namespace
