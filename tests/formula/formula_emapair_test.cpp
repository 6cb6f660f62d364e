// Two "ema" in a row, and an "sma" of the line an "sma" was just assigned to, run together:
// every result, range and code must be what the same functions give one at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "formula/formularengine.h"
#include "formula/funclib.h"
#include "formula_line_run.h"

namespace {

std::vector<KlineRecord> Walk(int count) {
  std::vector<KlineRecord> v(static_cast<size_t>(count));
  uint32_t s = 12345;
  float price = 15.0f;
  for (int i = 0; i < count; ++i) {
    s = s * 1664525u + 1013904223u;
    price *= 1.0f + (float(s >> 8) / float(1 << 24) - 0.5f) * 0.06f;
    KlineRecord& k = v[size_t(i)];
    k = {};
    k.time = 946684800 + i * 86400;
    k.open = k.close = price;
    k.high = price * 1.01f;
    k.low = price * 0.99f;
    k.volume = 1000.0f + float(i % 17);
  }
  return v;
}

zvtest::AllLines RunText(const std::string& text, const std::vector<KlineRecord>& bars) {
  CFormularEngine e(0, int(bars.size()) - 1, bars.data(), text);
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

}  // namespace
