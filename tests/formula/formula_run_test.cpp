// Interpreter and operators: ranges, truth values, zero divisors, precedence, the unary
// minus, assignments, run errors and the engine's queries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "formula/formularcontent.h"
#include "formula/formularengine.h"
#include "formula/pricevector.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

// Builds one record per close price, each a day after the one before from a fixed local midnight.
// Open defaults to close, high and low sit one above the larger and one below the smaller of open
// and close, and volume grows by 100 a bar (100, 200, …). For example, close 2 with no open gives
// open 2, high 3 and low 1. A non-empty open must be at least as long as close, since it is
// indexed by close's index.
std::vector<KlineRecord> Bars(const std::vector<float>& close, const std::vector<float>& open = {}) {
  std::vector<KlineRecord> v(close.size());
  for (size_t i = 0; i < close.size(); ++i) {
    // Clearing the record first leaves every field not set below at zero, which later tests on
    // words such as the buy volume rely on.
    v[i] = {};
    v[i].time = int32_t(zv::MakeLocalTime(2024, 3, 1) + int64_t(i) * 86400);
    v[i].close = close[i];
    v[i].open = open.empty() ? close[i] : open[i];
    v[i].high = std::max(v[i].open, v[i].close) + 1;
    v[i].low = std::min(v[i].open, v[i].close) - 1;
    v[i].volume = 100.0f * float(i + 1);
  }
  return v;
}

// rc starts at -1 and the range at first 0, last -1 (empty), so a line GetLine never filled cannot
// pass for a result.
struct Line {
  int rc = -1;
  int first = 0, last = -1;
  std::vector<float> v;
};

// Runs text over bars and returns output line `index`.
Line RunLine(const std::string& text, const std::vector<KlineRecord>& bars, int index = 0,
             int* calcResult = nullptr, std::string* error = nullptr) {
  // The engine covers bars 0 to size-1 and Calculate runs exactly once, since a second call on the
  // same engine is refused.
  CFormularEngine e(0, int(bars.size()) - 1, bars.data(), text);
  int rc = e.Calculate();
  if (calcResult) *calcResult = rc;
  if (error) *error = zv::GbkToUtf8(e.m_errorText);
  Line l;
  // Bars the engine leaves unwritten stay NaN, so values before the line's first bar cannot pass
  // for results.
  l.v.assign(bars.size(), NAN);
  CFormularLine out;
  out.m_values = l.v.data();
  std::string name;
  // A return of 0 means the line was found and copied into out; the other tests show 1 for an
  // index past the last line or a line with no valid bar.
  l.rc = e.GetLine(index, out, name);
  l.first = out.m_first;
  l.last = out.m_last;
  return l;
}

struct OpCase {
  std::string formula;
  std::vector<float> close;
  int first;
  std::vector<float> want;  // values from `first` on
};

// Each case runs one formula and checks that the first valid bar matches, that the line reaches
// the final bar, and that the values from first onward match.
TEST(FormulaOperators, Table) {
  const std::vector<float> c3 = {2, 0, 4};
  const std::vector<float> c5 = {1, 2, 3, 4, 5};
  // Zero-divisor rows traced: for 1/c over {2,0,4}, bar 0 gives 0.5, bar 1 repeats 0.5 because its
  // divisor is 0, and bar 2 gives 0.25. For ref(c,1)/(c-2) over 1..5, bar 1 is the first valid bar
  // and has divisor 0, so it gives 0. Bar 2 then gives 2/1.
  std::vector<OpCase> cases = {
      // precedence and associativity
      {"10-4-3", c3, 0, {3, 3, 3}},
      {"2*3+4", c3, 0, {10, 10, 10}},
      {"2+3*4", c3, 0, {14, 14, 14}},
      {"(2+3)*4", c3, 0, {20, 20, 20}},
      {"12/2/3", c3, 0, {2, 2, 2}},
      {"1+2>2", c3, 0, {1, 1, 1}},
      {"1 or 0 and 0", c3, 0, {1, 1, 1}},
      {"3>2=1", c3, 0, {1, 1, 1}},
      {"((c))", c3, 0, {2, 0, 4}},
      // unary minus after an operator, "(", "," and at the start
      {"-c", c3, 0, {-2, 0, -4}},
      {"+c", c3, 0, {2, 0, 4}},
      {"2*-3", c3, 0, {-6, -6, -6}},
      {"8/-2", c3, 0, {-4, -4, -4}},
      {"c*-c", c3, 0, {-4, 0, -16}},
      {"c>-1", c3, 0, {1, 1, 1}},
      {"(-c)+1", c3, 0, {-1, 1, -3}},
      {"max(-c,-3)", c3, 0, {-2, 0, -3}},
      {"1-2-3", c3, 0, {-4, -4, -4}},
      // truth values: any non-zero value is true
      {"0.5 and 1", c3, 0, {1, 1, 1}},
      {"0.5 or 0", c3, 0, {1, 1, 1}},
      {"0 or 0", c3, 0, {0, 0, 0}},
      {"c and 1", c3, 0, {1, 0, 1}},
      {"-0.1 and c", c3, 0, {1, 0, 1}},
      // comparisons
      {"c>2", c3, 0, {0, 0, 1}},
      {"c<2", c3, 0, {0, 1, 0}},
      {"c>=2", c3, 0, {1, 0, 1}},
      {"c<=2", c3, 0, {1, 1, 0}},
      {"c=2", c3, 0, {1, 0, 0}},
      {"c<>2", c3, 0, {0, 1, 1}},
      {"c><2", c3, 0, {0, 1, 1}},
      {"c!=2", c3, 0, {0, 1, 1}},
      // zero divisors: 0 at the first valid bar, then the previous result
      {"1/c", c3, 0, {0.5f, 0.5f, 0.25f}},
      {"c/0", c3, 0, {0, 0, 0}},
      {"1/-c", c3, 0, {-0.5f, -0.5f, -0.25f}},
      {"ref(c,1)/(c-2)", c5, 1, {0, 2.0f / 1, 3.0f / 2, 4.0f / 3}},
      // ranges: the later first valid bar wins
      {"c>ref(c,1)", c3, 1, {0, 1}},
      {"ref(c,1)+ref(c,2)", c5, 2, {3, 5, 7}},
  };
  // ASSERT_EQ returns from the whole test, so a case whose line is missing ends the table there
  // rather than checking a buffer that was never filled.
  for (const auto& k : cases) {
    auto bars = Bars(k.close);
    Line l = RunLine(k.formula, bars);
    ASSERT_EQ(l.rc, 0) << k.formula;
    EXPECT_EQ(l.first, k.first) << k.formula;
    EXPECT_EQ(l.last, int(bars.size()) - 1) << k.formula;
    // want may be shorter than the bars after first; "c>ref(c,1)" on three bars starts at bar 1
    // and checks two values.
    for (size_t i = 0; i < k.want.size(); ++i)
      EXPECT_FLOAT_EQ(l.v[size_t(k.first) + i], k.want[i]) << k.formula << " bar " << k.first + int(i);
  }
}

// A constant expression covers every bar of the range: "3+4" gives 7 at all 100 bars.
TEST(FormulaOperators, ConstantsCoverEveryBarFromTheStartBar) {
  std::vector<float> c(100, 1.0f);
  auto bars = Bars(c);
  CFormularEngine e(0, 99, bars.data(), "3+4");
  ASSERT_EQ(e.Calculate(), FORMULAR_OK);
  std::vector<float> v(100);
  CFormularLine out;
  out.m_values = v.data();
  std::string name;
  int i = 0;
  ASSERT_EQ(e.GetLine(i, out, name), 0);
  EXPECT_EQ(out.m_first, 0);
  EXPECT_EQ(out.m_last, 99);
  for (float x : v) EXPECT_EQ(x, 7.0f);

  // A start bar of 10 moves the line's first bar to 10 even for a constant. The name comes back as
  // written, "x".
  CFormularEngine s(10, 99, bars.data(), "x:5");
  ASSERT_EQ(s.Calculate(), FORMULAR_OK);
  ASSERT_EQ(s.GetLine(i, out, name), 0);
  EXPECT_EQ(name, "x");
  EXPECT_EQ(out.m_first, 10);
  EXPECT_EQ(out.m_last, 99);
}

// ref(c,200) over 100 bars has no valid bar. Calculate still returns OK and sets the run-error
// text, that line's GetLine returns 1, and the next line is still computed: c+1 = 3 at bar 99.
TEST(FormulaRun, EmptyRangeGoesOnWithRunError) {
  auto bars = Bars(std::vector<float>(100, 2.0f));
  CFormularEngine e(0, 99, bars.data(), "x:ref(c,200);y:c+1");
  EXPECT_EQ(e.Calculate(), FORMULAR_OK);
  EXPECT_EQ(zv::GbkToUtf8(e.m_errorText), "运行错误");
  std::vector<float> v(100);
  CFormularLine out;
  out.m_values = v.data();
  std::string name;
  int i = 0;
  EXPECT_EQ(e.GetLine(i, out, name), 1);
  EXPECT_EQ(name, "x");
  i = 1;
  EXPECT_EQ(e.GetLine(i, out, name), 0);
  EXPECT_EQ(v[99], 3.0f);
}

// ma with period 0 fails in its handler: Calculate returns 40 and the run stops there. Line a,
// already stored, keeps its last close of 6, while line index 2 is never produced.
TEST(FormulaRun, HandlerErrorStopsTheRun) {
  auto bars = Bars({1, 2, 3, 4, 5, 6});
  CFormularEngine e(0, 5, bars.data(), "a:c;b:ma(c,0);d:c");
  EXPECT_EQ(e.Calculate(), 40);
  EXPECT_EQ(zv::GbkToUtf8(e.m_errorText), "运行错误");
  float last = 0;
  int i = 0;
  EXPECT_EQ(e.GetLineLastValue(i, last), 0);  // stored before the failure
  EXPECT_EQ(last, 6.0f);
  i = 2;
  EXPECT_EQ(e.GetLineLastValue(i, last), 1);  // never reached

  // mod by a divisor that truncates to 0 ends the run as an exception does
  CFormularEngine m(0, 5, bars.data(), "x:mod(7,0.5)");
  EXPECT_EQ(m.Calculate(), FORMULAR_ERR_COMPILE);
}

// The second call returns the compile-error code and sets a message instead of running again.
TEST(FormulaRun, SecondCalculateIsRefused) {
  auto bars = Bars({1, 2, 3});
  CFormularEngine e(0, 2, bars.data(), "x:c");
  EXPECT_EQ(e.Calculate(), FORMULAR_OK);
  EXPECT_EQ(e.Calculate(), FORMULAR_ERR_COMPILE);
  EXPECT_EQ(zv::GbkToUtf8(e.m_errorText), "公式重新调用必须初始化--SETNEW");
}

// Position 3 is the offset of the dangling '+' in the four-character text "x:c+".
TEST(FormulaRun, CompileErrorGivesMinus100) {
  auto bars = Bars({1, 2, 3});
  CFormularEngine e(0, 2, bars.data(), "x:c+");
  EXPECT_EQ(e.Calculate(), FORMULAR_ERR_COMPILE);
  EXPECT_EQ(e.m_errorPos, 3);
}

// Assignments with ":=" give no output line. In the second formula at bar 2 (c=3), a is 6, b is 7
// and x is 7*6 = 42.
TEST(FormulaRun, IntermediatesAreNotOutputs) {
  auto bars = Bars({1, 2, 3});
  CFormularEngine e(0, 2, bars.data(), "a:=c*2;");
  EXPECT_EQ(e.Calculate(), FORMULAR_OK);
  EXPECT_EQ(e.GetLineCount(), 0);

  Line l = RunLine("a:=c*2;b:=a+1;x:b*a", bars);
  ASSERT_EQ(l.rc, 0);
  EXPECT_FLOAT_EQ(l.v[2], (3 * 2 + 1) * 6.0f);
}

// Words read from time and price fields. date is year minus 1900, then month and day as digits, so
// 1999-12-31 gives 991231 and 2000-01-01 gives 1000101. time is hhmmss, so 9:35:07 gives 93507.
// weekday counts Sunday as 0. activesellvol is volume minus buy volume, 500 - 200 = 300.
TEST(FormulaRun, DataWords) {
  std::vector<KlineRecord> bars(3);
  for (auto& b : bars) b = {};
  bars[0].time = int32_t(zv::MakeLocalTime(1999, 12, 31, 15, 0));
  bars[1].time = int32_t(zv::MakeLocalTime(2000, 1, 1, 9, 35, 7));
  bars[2].time = int32_t(zv::MakeLocalTime(2005, 1, 2));
  bars[0].open = 10, bars[0].close = 10;
  bars[1].open = 10, bars[1].close = 11;
  bars[2].open = 10, bars[2].close = 9;
  bars[1].volume = 500, bars[1].buyVolume = 200;
  struct W {
    std::string word;
    std::vector<float> want;
  };
  // 1999-12-31 was a Friday, 2000-01-01 a Saturday, 2005-01-02 a Sunday.
  std::vector<W> words = {
      {"date", {991231, 1000101, 1050102}},
      {"time", {150000, 93507, 0}},
      {"weekday", {5, 6, 0}},
      {"year", {1999, 2000, 2005}},
      {"month", {12, 1, 1}},
      {"day", {31, 1, 2}},
      {"hour", {15, 9, 0}},
      {"minute", {0, 35, 0}},
      {"isequal", {1, 0, 0}},
      {"isup", {0, 1, 0}},
      {"isdown", {0, 0, 1}},
      {"volunit", {100, 100, 100}},
      {"activesellvol", {0, 300, 0}},
      {"volume-activebuyvol", {0, 300, 0}},
  };
  // Exact equality holds because every expected value is a whole number a float stores exactly.
  for (auto& w : words) {
    Line l = RunLine("x:" + w.word, bars);
    ASSERT_EQ(l.rc, 0) << w.word;
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(l.v[i], w.want[i]) << w.word << " bar " << i;
  }
  // advance and decline share the last field of the bar with the buy volume
  KlineRecord b{};
  b.breadth.advancing = 7;
  b.breadth.declining = 9;
  std::vector<KlineRecord> one(1, b);
  EXPECT_EQ(RunLine("advance", one).v[0], 7.0f);
  EXPECT_EQ(RunLine("decline", one).v[0], 9.0f);
}

// A string literal gives a line of string kind whose m_name carries the text. Looking up "X" finds
// "x", so name lookup ignores case.
TEST(FormulaRun, StringsGiveStringLines) {
  auto bars = Bars({1, 2, 3});
  CFormularEngine e(0, 2, bars.data(), "x:'abc'");
  ASSERT_EQ(e.Calculate(), FORMULAR_OK);
  std::vector<float> v(3);
  CFormularLine out;
  out.m_values = v.data();
  ASSERT_EQ(e.GetLineByName("X", out), 0);
  EXPECT_EQ(out.m_kind, LINE_KIND_STRING);
  EXPECT_EQ(out.m_name, "abc");
}

// With two lines, index 2 is out of range and returns 1. Mid starts at bar 1 because of ref, and
// its bar 4 holds bar 3's close, 4. Hi's last value is 5+1 = 6. After a clean run GetError gives "
// " and position -1.
TEST(FormulaRun, Queries) {
  auto bars = Bars({1, 2, 3, 4, 5});
  CFormularEngine e(0, 4, bars.data(), "Mid:ref(c,1);Hi:c+1");
  ASSERT_EQ(e.Calculate(), FORMULAR_OK);
  ASSERT_EQ(e.GetLineCount(), 2);
  std::vector<float> v(5, -1);
  CFormularLine out;
  out.m_values = v.data();
  std::string name;
  int i = 2;
  EXPECT_EQ(e.GetLine(i, out, name), 1);
  EXPECT_EQ(e.GetLineByName("mid", out), 0);
  EXPECT_EQ(out.m_first, 1);
  EXPECT_EQ(v[4], 4.0f);
  EXPECT_EQ(e.GetLineByName("nothing", out), 1);
  float last = 0;
  i = 1;
  EXPECT_EQ(e.GetLineLastValue(i, last), 0);
  EXPECT_EQ(last, 6.0f);
  std::string text;
  int pos = 0;
  e.GetError(text, pos);
  EXPECT_EQ(text, " ");
  EXPECT_EQ(pos, -1);
}

// CreateFormularEngine builds the engine and runs the formula. N1 and N2 take their defaults 2 and
// 3, so MA2 first has a value at bar 2 and at bar 5 is (4+5+6)/3 = 5. MA1 at bar 5 is (5+6)/2 =
// 5.5. Case is ignored both in the source's names and in the lookups.
TEST(FormulaRun, FactoryRunsAFormulaWithItsParameters) {
  CFormularContent f;
  f.m_source = "{moving average} MA1:MA(CLOSE,N1);\nMA2:MA(CLOSE,N2)";
  f.m_block.paramCount = 2;
  f.m_paramNames[0] = "N1";
  f.m_paramNames[1] = "N2";
  f.m_block.defaultValue[0] = 2;
  f.m_block.defaultValue[1] = 3;
  auto bars = Bars({1, 2, 3, 4, 5, 6});
  FormularCalcInput in;
  in.lastBar = 5;
  in.klines = bars.data();
  in.formula = &f;
  in.code = "600000";
  in.period = 5;
  in.stockKind = 1;
  CFormularEngine* raw = nullptr;
  int rc = CreateFormularEngine(&raw, &in);
  // The unique_ptr owns the engine from here, so it is freed even if an ASSERT below ends the test
  // early.
  std::unique_ptr<CFormularEngine> e(raw);
  ASSERT_EQ(rc, FORMULAR_OK) << zv::GbkToUtf8(e->m_errorText);
  EXPECT_EQ(f.m_paramNames[0], "n1");  // the stored formula keeps the lower-case names
  EXPECT_EQ(f.m_paramNames[1], "n2");
  std::vector<float> v(6);
  CFormularLine out;
  out.m_values = v.data();
  ASSERT_EQ(e->GetLineByName("MA2", out), 0);
  EXPECT_EQ(out.m_first, 2);
  EXPECT_FLOAT_EQ(v[5], 5.0f);
  ASSERT_EQ(e->GetLineByName("ma1", out), 0);
  EXPECT_FLOAT_EQ(v[5], 5.5f);
}

// The derived engine's sin2 needs m_stock set; over the last close 2 it gives sin(2). Without a
// stock record it returns FORMULAR_ERR_NOSTOCK, and so does zig on the base engine, while
// finance(1) returns the code 852.
TEST(FormulaRun, UserFunctionOfTheDerivedEngine) {
  auto bars = Bars({0.5f, 1.0f, 2.0f});
  StockRecord stock;
  std::memset(&stock, 0, sizeof stock);
  CFormularEngineExt e(0, 2, bars.data(), "x:sin2(c)");
  e.m_stock = &stock;
  ASSERT_EQ(e.Calculate(), FORMULAR_OK);
  float v = 0;
  int i = 0;
  ASSERT_EQ(e.GetLineLastValue(i, v), 0);
  EXPECT_FLOAT_EQ(v, std::sin(2.0f));
  // Without a stock record the extended functions stop the run cleanly.
  CFormularEngineExt n(0, 2, bars.data(), "x:sin2(c)");
  EXPECT_EQ(n.Calculate(), FORMULAR_ERR_NOSTOCK);
  CFormularEngine z(0, 2, bars.data(), "x:zig(3,5)");
  EXPECT_EQ(z.Calculate(), FORMULAR_ERR_NOSTOCK);
  CFormularEngine f(0, 2, bars.data(), "x:finance(1)");
  EXPECT_EQ(f.Calculate(), 852);
}

// Lower-casing the source leaves the trail byte of a double-byte character alone.
TEST(FormulaRun, LowerCasingKeepsDoubleByteNames) {
  // The name is two bytes; lower-casing must keep them as they are for the output name and the
  // lookup to match. CLOSE*2 at bar 1 is 4.
  CFormularContent f;
  f.m_source = "\x81\x41:CLOSE*2";  // trail byte "A"
  auto bars = Bars({1, 2});
  CFormularEngine e(0, 1, bars.data(), &f, "600000", 1, nullptr, 5, 0, nullptr);
  ASSERT_EQ(e.Calculate(), FORMULAR_OK) << zv::GbkToUtf8(e.m_errorText);
  EXPECT_EQ(e.GetLineName(0), "\x81\x41");
  CFormularLine out;
  std::vector<float> v(2);
  out.m_values = v.data();
  EXPECT_EQ(e.GetLineByName("\x81\x41", out), 0);
  EXPECT_EQ(v[1], 4.0f);
}

// Without a grid the start bar stays 0. The grid's date falls at 14:00 on the third bar's day.
// With period 5 (by day) the start is bar 2, and with period 1 (by time) it is bar 3, whose
// midnight time is the first one after 14:00 on that day.
TEST(FormulaRun, PriceGridStartBar) {
  auto bars = Bars({1, 2, 3, 4});  // one day apart from 2024-03-01
  CFormularEngine unset(0, 3, bars.data(), "x:c");
  ASSERT_EQ(unset.Calculate(), FORMULAR_OK);
  EXPECT_EQ(unset.m_priceGridStartBar, 0);
  PriceBucketGrid grid;
  grid.SetRange(5, 1);
  grid.date = zv::MakeLocalTime(2024, 3, 3, 14, 0);  // by day: bar 2
  CFormularContent f;
  f.m_source = "x:c";
  CFormularEngine day(0, 3, bars.data(), &f, "600000", 1, nullptr, 5, 0, nullptr);
  day.m_priceGrid = grid;
  ASSERT_EQ(day.Calculate(), FORMULAR_OK);
  EXPECT_EQ(day.m_priceGridStartBar, 2);
  CFormularEngine minutes(0, 3, bars.data(), &f, "600000", 1, nullptr, 1, 0, nullptr);  // by time
  minutes.m_priceGrid = grid;
  ASSERT_EQ(minutes.Calculate(), FORMULAR_OK);
  EXPECT_EQ(minutes.m_priceGridStartBar, 3);
}

// With no k-line array, the bar count comes from the tick list: three ticks make three bars even
// though the last bar asked for is 999. Without a tick list there are no bars.
TEST(FormulaRun, TickChartHasOneBarPerTick) {
  TickList ticks;
  for (int i = 0; i < 3; ++i) {
    TickRecord t;
    std::memset(&t, 0, sizeof t);
    ticks.push_front(t);
  }
  CFormularContent f;
  f.m_source = "X:5+CAPITAL";
  CFormularEngine e(0, 999, nullptr, &f, "600000", 1, &ticks, 25, 0, nullptr);
  ASSERT_EQ(e.Calculate(), FORMULAR_OK);
  EXPECT_EQ(e.m_barCount, 3);
  float v = 0;
  int i = 0;
  ASSERT_EQ(e.GetLineLastValue(i, v), 0);
  EXPECT_EQ(v, 5.0f);  // no stock record: capital is 0
  CFormularEngine none(0, 999, nullptr, &f, "600000", 1, nullptr, 25, 0, nullptr);
  EXPECT_EQ(none.m_barCount, 0);
}

// Divide repeats the previous result where the divisor is 0: 4/2, then 6/0 repeats 2, then 8/4. A
// zero at the first bar gives 0. Add takes the second operand's name when both have one, otherwise
// the named one. Dividing by the scalar 0 gives 0 at every bar.
TEST(FormulaLine, ArithmeticOfLines) {
  float a[3] = {4, 6, 8}, b[3] = {2, 0, 4}, z[3] = {0, 0, 4}, r[3] = {};
  CFormularLine la, lb, lz, lr;
  la.m_values = a, lb.m_values = b, lz.m_values = z, lr.m_values = r;
  la.m_first = lb.m_first = lz.m_first = 0;
  la.m_last = lb.m_last = lz.m_last = 2;
  lr.Divide(la, lb);
  EXPECT_EQ(r[0], 2);
  EXPECT_EQ(r[1], 2);
  EXPECT_EQ(r[2], 2);
  lr.Divide(la, lz);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 0);
  EXPECT_EQ(r[2], 2);
  la.m_name = "a";
  lr.m_name.clear();
  lr.Add(la, lb);
  EXPECT_EQ(lr.m_name, "a");
  lb.m_name = "b";
  lr.Add(la, lb);
  EXPECT_EQ(lr.m_name, "b");
  lr.DivideByScalar(la, 0);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[2], 0);
}

// Quotients four at a time: a zero divisor of either sign anywhere in a block (the first bar,
// runs of them, the tail) repeats the bar before; NaN and infinities divide as they are.
TEST(FormulaLine, DivisionByZeroRepeatsTheBarBeforeInEveryLane) {
  // Zeros sit at the first bar (2), in a run (7-9), at 14, at the tail (26), with -0 at 20. A NaN
  // divisor at 11 and an infinite dividend at 17 must divide through unchanged.
  const int bars = 27, first = 2;
  std::vector<float> a(bars), b(bars), r(bars, -1.0f);
  for (int i = 0; i < bars; ++i) a[size_t(i)] = float(i * 7 % 11) - 3.0f, b[size_t(i)] = float(i % 5) + 0.5f;
  for (int i : {2, 7, 8, 9, 14, 26}) b[size_t(i)] = 0.0f;
  b[20] = -0.0f;
  b[11] = std::numeric_limits<float>::quiet_NaN();
  a[17] = std::numeric_limits<float>::infinity();
  CFormularLine la, lb, lr;
  la.m_values = a.data(), lb.m_values = b.data(), lr.m_values = r.data();
  la.m_first = lb.m_first = first;
  la.m_last = lb.m_last = bars - 1;
  lr.Divide(la, lb);
  EXPECT_EQ(lr.m_first, first);
  EXPECT_EQ(lr.m_last, bars - 1);
  float want = 0.0f;
  for (int i = first; i < bars; ++i) {
    // -0.0f == 0.0f, so a negative zero counts as a zero divisor, while NaN != 0 holds, so a NaN
    // divisor divides and gives NaN.
    want = b[size_t(i)] != 0.0f ? a[size_t(i)] / b[size_t(i)] : (i == first ? 0.0f : want);
    uint32_t got, expected;
    // Comparing bit patterns lets NaN results and signed zeros match exactly, which float equality
    // would not.
    std::memcpy(&got, &r[size_t(i)], sizeof got);
    std::memcpy(&expected, &want, sizeof expected);
    EXPECT_EQ(got, expected) << "bar " << i;
  }
  // Bars before the first valid bar keep their -1 fill, showing Divide writes only from m_first to
  // m_last.
  EXPECT_EQ(r[0], -1.0f);
  EXPECT_EQ(r[1], -1.0f);
}

}  // namespace
