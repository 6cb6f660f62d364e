// Two "ema" in a row run together: every result, range and code must be what the same
// functions give one statement at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "formula/formularengine.h"
#include "formula/funclib.h"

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

struct Run {
  int rc = -1;
  std::vector<int> first, last;
  std::vector<std::vector<float>> v;
};

Run RunText(const std::string& text, const std::vector<KlineRecord>& bars) {
  CFormularEngine e(0, int(bars.size()) - 1, bars.data(), text);
  Run r;
  r.rc = e.Calculate();
  for (int i = 0; i < e.GetLineCount(); ++i) {
    std::vector<float> v(bars.size(), 0.0f);
    CFormularLine out;
    out.m_values = v.data();
    std::string name;
    int k = i;
    if (e.GetLine(k, out, name) != 0) out.m_first = 0, out.m_last = -1;
    r.first.push_back(out.m_first);
    r.last.push_back(out.m_last);
    r.v.push_back(v);
  }
  return r;
}

void ExpectSame(const Run& a, const Run& b, const std::string& what) {
  ASSERT_EQ(a.rc, b.rc) << what;
  ASSERT_EQ(a.first, b.first) << what;
  ASSERT_EQ(a.last, b.last) << what;
  for (size_t l = 0; l < a.v.size(); ++l)
    for (int i = a.first[l]; i <= a.last[l]; ++i)
      ASSERT_EQ(std::memcmp(&a.v[l][size_t(i)], &b.v[l][size_t(i)], sizeof(float)), 0)
          << what << " line " << l << " bar " << i;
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
  for (const Case& c : cases) ExpectSame(RunText(c.together, bars), RunText(c.apart, bars), c.together);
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

}  // namespace
