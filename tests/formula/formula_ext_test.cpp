// The extended functions 8400..8463 through the engine, on small bar series.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "formula/formularcontent.h"
#include "formula/formularengine.h"
#include "formula/formularlang.h"
#include "formula_line_run.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

// Bars on consecutive days from `start`, with the closes (and opens when given).
std::vector<KlineRecord> Bars(const std::vector<float>& closes, const std::vector<float>& opens = {},
                              int64_t start = 0) {
  // Zero picks the default first day. Each later bar is 86400 seconds after the one before, so bar
  // i is i days after start; the date case 20240302 reads bar 1.
  if (start == 0) start = zv::MakeLocalTime(2024, 3, 1);
  std::vector<KlineRecord> v(closes.size());
  for (size_t i = 0; i < closes.size(); ++i) {
    KlineRecord& k = v[i];
    k = {};
    // Bar times are stored as 32-bit seconds, so the sum is narrowed after it is computed in 64
    // bits.
    k.time = int32_t(start + int64_t(i) * 86400);
    k.close = closes[i];
    // A shorter opens list only sets the first bars, and the rest open at their close. The
    // towervalue cases pass {9.5}, so only bar 0 opens apart from its close.
    k.open = i < opens.size() ? opens[i] : closes[i];
    // High and low sit one above and one below the body. For open 2 and close 3 at bar 1 of the
    // drawing test, the low is min(2,3)-1 = 1, which is the value drawtext places there.
    k.high = std::max(k.open, k.close) + 1;
    k.low = std::min(k.open, k.close) - 1;
    // Every bar has the same volume, so no case depends on volume.
    k.volume = 100;
  }
  return v;
}

// Each test gets its own temporary root and document with stock 600000 already added, so runs do
// not share stored data.
class FormulaExtTest : public ::testing::Test {
 protected:
  // SetUp runs before the test body, so the time zone is in place before Bars calls MakeLocalTime.
  void SetUp() override {
    zv::SetupTimeZone();
    doc.CreateFolders();
    // Open and FindOrAddStock report success as 1. A run for any other code, such as 699999 below,
    // ends with FORMULAR_ERR_NOSTOCK.
    ASSERT_EQ(doc.m_stockData.Open(root.path()), 1);
    StockRecord* s = nullptr;
    ASSERT_EQ(doc.m_stockData.FindOrAddStock("600000", s, 1), 1);
  }

  using Result = zvtest::LineRun;
  // This runs the text over the bars for the given stock and returns only the first line's result:
  // its codes, range, values, kind, name, items and extra words.
  Result Run(const std::string& text, const std::vector<KlineRecord>& bars, const char* code = "600000") {
    return zvtest::RunFirstLine(&doc, text, bars, code, 1);
  }

  // root is declared before doc, so doc is destroyed first, while the folder it opened still
  // exists.
  zvtest::TempRoot root;
  CPlimoDoc doc;
};

// Each case lists its closes, the first bar with a value and the expected values from there
// through the last bar.
TEST_F(FormulaExtTest, SeriesFunctionsTable) {
  struct Case {
    const char* text;
    std::vector<float> closes;
    int first;
    std::vector<float> want;  // from the first valid bar on
    std::vector<float> opens = {};
  } cases[] = {
      {"x:barscount(c)", {5, 6, 7, 8}, 0, {0, 1, 2, 3}},
      // Where the condition holds: the distance to the previous one; the count restarts.
      {"x:barslast(c>=12)", {10, 12, 11, 13, 11, 11}, 1, {1, 1, 2, 1, 2}},
      {"x:barssince(c>=12)", {10, 12, 11, 13, 11, 11}, 1, {1, 1, 2, 3, 4}},
      // Equal highs on bars 3 and 5: the current bar wins ties, else the older bar.
      {"x:hhvbars(c,5)", {1, 2, 3, 10, 5, 10, 4, 4}, 4, {1, 0, 3, 4}},
      {"x:llvbars(c,0)", {5, 4, 6, 3, 7}, 0, {0, 0, 1, 0, 1}},
      // Never a 10 % move: only the first and the last bar are points.
      {"x:zig(3,10)", {10, 10.5f, 10.2f, 10.8f, 10.4f}, 0, {10, 10.1f, 10.2f, 10.3f, 10.4f}},
      {"x:zig2(c,10)", {10, 12, 15, 13, 11, 14, 16}, 0, {10, 12.5f, 15, 13, 11, 13.5f, 16}},
      {"x:peak2(c,10,1)", {10, 12, 15, 13, 11, 14, 16}, 3, {15, 15, 15, 15}},
      {"x:peakbars2(c,10,1)", {10, 12, 15, 13, 11, 14, 16}, 3, {1, 2, 3, 4}},
      {"x:trough2(c,10,1)", {10, 12, 15, 13, 11, 14, 16}, 1, {10, 10, 10, 10, 11, 11}},
      {"x:trough2(c,10,2)", {10, 12, 15, 13, 11, 14, 16}, 5, {10, 10}},
      {"x:troughbars(3,10,1)", {10, 12, 15, 13, 11, 14, 16}, 1, {1, 2, 3, 4, 1, 2}},
      {"x:slope(c,3)", {1, 2, 3, 5}, 2, {1, 1.5f}},
      {"x:forcast(c,3)", {1, 2, 3, 5}, 2, {3, 1.5f * 3 + (10.0f / 3 - 1.5f * 2)}},
      {"x:upward(c,2)", {1, 2, 2, 1, 3, 4}, 2, {1, 0, 0, 1}},
      {"x:downward(c,2)", {1, 2, 2, 1, 3, 4}, 2, {0, 1, 0, 0}},
      {"x:longcross(c,3,2)", {1, 2, 3, 2, 1, 5}, 2, {0, 0, 0, 1}},
      {"x:slowupcross(2,c,3)", {1, 2, 3, 2, 1, 5}, 2, {1, 0, 0, 1}},
      {"x:slowdowncross(1,c,3)", {4, 3, 5, 2}, 1, {1, 0, 1}},
      {"x:filter(c>0,2)", {1, 1, 1, 1}, 0, {1, 0, 0, 1}},
      {"x:between(c,4,2)", {1, 2, 3, 4, 5}, 0, {0, 1, 1, 1, 0}},
      {"x:range(c,2,4)", {1, 2, 3, 4, 5}, 0, {0, 0, 1, 0, 0}},
      {"x:intpart(c)", {1.7f, -1.7f}, 0, {1, -1}},
      {"x:ceiling(c)", {1.7f, -1.7f}, 0, {2, -1}},
      {"x:floor(c)", {1.7f, -1.7f}, 0, {1, -2}},
      {"x:reflast(c,1)", {1, 2, 3, 4}, 0, {3, 3, 3, 3}},
      {"x:refbegin(c,1)", {1, 2, 3, 4}, 0, {2, 2, 2, 2}},
      {"x:refbegin(c,100)", {1, 2, 3, 4}, 0, {4, 4, 4, 4}},
      {"x:backset(c>=3,1)", {1, 2, 3, 1, 2, 5}, 1, {1, 1, 0, 1, 1}},
      {"x:backset2(c,1)", {1, 2, 3, 4}, 2, {4, 4}},
      {"x:dma(c,0.5)", {2, 4, 6}, 1, {4, 5}},
      {"x:selfadd(c,1,1)", {1, 2}, 0, {101, 103}},
      {"x:selfadd(c,1,2)", {1, 2}, 0, {100, 102}},
      {"x:sin(c)", {0, 1}, 0, {0, float(std::sin(1.0))}},
      {"x:asin(c)", {2, -0.5f}, 0, {float(std::asin(1.0)), float(std::asin(-0.5))}},
      {"x:atan(c)", {1}, 0, {float(std::atan(1.0))}},
      // Closes 10, 11, 10.5, 9, 12 with the first open 9.5: the four outputs by mode.
      {"x:towervalue(1)", {10, 11, 10.5f, 9, 12}, 1, {11, 10.5f, 11, 12}, {9.5f}},
      {"x:towervalue(2)", {10, 11, 10.5f, 9, 12}, 1, {10, 11, 9, 9}, {9.5f}},
      {"x:towervalue(3)", {10, 11, 10.5f, 9, 12}, 1, {11, 10.5f, 10.5f, 11}, {9.5f}},
      {"x:towervalue(4)", {10, 11, 10.5f, 9, 12}, 1, {1, 1, 3, 3}, {9.5f}},
      {"x:valueaverage(c,1,0.5)", {5, 1, 4, 2, 3}, 0, {3, 3, 3, 3, 3}},
      {"x:polylinevalue(c>=3,c,1)", {1, 3, 2, 4, 1}, 2, {3, 3, 4}},
      {"x:polylinetime(c>=3,c,1)", {1, 3, 2, 4, 1}, 2, {1, 2, 1}},
      // Dates are float constants: an even date, which a float holds exactly.
      {"x:valueday(20240302,0,c)", {1, 2, 3, 4, 5}, 0, {2, 2, 2, 2, 2}},
      {"x:valueday(20250101,0,c)", {1, 2, 3}, 0, {3, 3, 3}},  // none: the last bar's
      {"x:extdata(1)", {1, 2}, 0, {0, 0}},
  };
  // The hhvbars row is a worked case. At bar 6 the window is bars 2..6 and holds the 10s at bars 3
  // and 5, and the older one wins, giving 6-3 = 3. At bar 5 the current 10 ties bar 3, and the
  // current bar wins with 0.
  for (const Case& c : cases) {
    Result r = Run(c.text, Bars(c.closes, c.opens));
    ASSERT_EQ(r.rc, FORMULAR_OK) << c.text;
    ASSERT_EQ(r.lineRc, 0) << c.text;
    EXPECT_EQ(r.first, c.first) << c.text;
    // The line always ends at the last bar, so only its first bar varies from case to case.
    EXPECT_EQ(r.last, int(c.closes.size()) - 1) << c.text;
    // The length is asserted before the loop so that a short line stops the case instead of
    // reading past it.
    ASSERT_EQ(size_t(r.last - r.first + 1), c.want.size()) << c.text;
    // The tolerance grows with the value: for a want of 101 it is 1e-5 × 101, about 0.001. For
    // values under 1 it stays at 1e-5.
    for (size_t i = 0; i < c.want.size(); ++i)
      EXPECT_NEAR(r.v[size_t(r.first) + i], c.want[i], 1e-5 * std::max(1.0f, std::fabs(c.want[i])))
          << c.text << " bar " << r.first + int(i);
  }
}

// A function that finds no result leaves an empty line with lineRc 1, and the run still reaches
// the next statement.
TEST_F(FormulaExtTest, NoResultIsAnEmptyLineAndTheRunGoesOn) {
  const char* texts[] = {
      "x:peak2(c,10,3);y:c",        // two peaks only
      "x:valueaverage(c,1,2);y:c",  // the share is never reached
      "x:backset(c,-1);y:c",
      "x:hhvbars(c,-1);y:c",
      "x:slope(c,1);y:c",
      "x:filter(c,-1);y:c",
      "x:longcross(c,2,0);y:c",
      "x:polylinevalue(c>100,c,1);y:c",
      "x:polylinetime(c>=3,c,0);y:c",
      "x:extdata(-1);y:c",
  };
  // These are seven bars, which is why the engine below ends at bar 6 and y gets seven values.
  const auto bars = Bars({10, 12, 15, 13, 11, 14, 16});
  for (const char* text : texts) {
    Result r = Run(text, bars);
    EXPECT_EQ(r.rc, FORMULAR_OK) << text;
    EXPECT_EQ(r.lineRc, 1) << text;
    EXPECT_GT(r.first, r.last) << text;  // nothing for the chart to draw
    // A second engine runs the same text so that line y, not only the first line, can be fetched
    // by name.
    CFormularContent f;
    f.m_source = text;
    CFormularEngine e(0, 6, bars.data(), &f, "600000", 1, nullptr, 5, 0, &doc);
    ASSERT_EQ(e.Calculate(), FORMULAR_OK) << text;
    CFormularLine y;
    std::vector<float> yv(7);
    y.m_values = yv.data();
    // GetLineByName gives 0 only when a line named y exists, which shows that the statement after
    // the empty one ran.
    EXPECT_EQ(e.GetLineByName("y", y), 0) << text;  // the next statement ran
  }
}

// Unlike an empty result, these stop the run with an error code.
TEST_F(FormulaExtTest, RangeErrorsAndAMissingStockStopTheRun) {
  const auto bars = Bars({10, 11, 10.5f, 9, 12});
  EXPECT_EQ(Run("x:towervalue(5)", bars).rc, FORMULAR_ERR_EXTRANGE);
  // A single bar leaves towervalue no bar after the first.
  EXPECT_EQ(Run("x:towervalue(1)", Bars({10})).rc, FORMULAR_ERR_EXTRANGE);  // no bar after the first
  EXPECT_EQ(Run("x:hhvbars(c,50)", bars).rc, FORMULAR_ERR_EXTRANGE);       // past the data
  // ref(c,10) on five bars has no values, so barscount gets an empty argument.
  EXPECT_EQ(Run("x:barscount(ref(c,10))", bars).rc, FORMULAR_ERR_EXTRANGE);  // argument empty
  Result r = Run("x:barscount(c)", bars, "699999");
  EXPECT_EQ(r.rc, FORMULAR_ERR_NOSTOCK);
}

// There are forty flat bars, so the drawn line alone decides the values checked.
TEST_F(FormulaExtTest, LinesThroughTwoChosenPoints) {
  // Daily bars from 16 December 2005: 5 January 2006 is bar 20.
  const auto bars = Bars(std::vector<float>(40, 1.0f), {}, zv::MakeLocalTime(2005, 12, 16));
  struct Case {
    const char* text;
    int first;
    std::vector<std::pair<int, float>> at;
  } cases[] = {
      {"x:beeline(200601,51000,10,5,12)", 0, {{20, 10}, {25, 12}, {30, 14}, {0, 2}}},
      {"x:radial(200601,51000,10,5,12)", 0, {{20, 10}, {30, 14}}},
      {"x:wirebar(200601,51000,10,5,12)", 20, {{20, 10}, {30, 14}}},
      // Before the data's era the first point is bar -1, the line still drawn from it.
      {"x:beeline(197912,51000,10,5,12)", 0, {{4, 12}, {9, 14}}},
      {"x:beeline(200601,51000,10,0,12)", 0, {{3, 12}, {39, 12}}},  // one point: flat
  };
  // Only the listed bars are checked, along with where the line starts. The start is 0 for beeline
  // and radial, but wirebar starts at its first point's bar.
  for (const Case& c : cases) {
    Result r = Run(c.text, bars);
    ASSERT_EQ(r.rc, FORMULAR_OK) << c.text;
    EXPECT_EQ(r.first, c.first) << c.text;
    for (auto [bar, want] : c.at) EXPECT_FLOAT_EQ(r.v[size_t(bar)], want) << c.text << " bar " << bar;
  }
}

// Bars close at {1,3,2,4,1} and all open at 2, so the c>2 cases mark bars 1 and 3.
TEST_F(FormulaExtTest, DrawingFunctionsCarryTheirItems) {
  const auto bars = Bars({1, 3, 2, 4, 1}, {2, 2, 2, 2, 2});
  struct Case {
    const char* text;
    int kind;
    const char* name;
    std::vector<FormularPointItem> items;
    std::vector<float> values;
  } cases[] = {
      {"x:drawicon(c>2,c,7)", 4, "7", {{1, 3}, {3, 4}}, {1, 3, 2, 4, 1}},
      {"x:drawtext(c>2,l,'up')", 5, "up", {{1, 1}, {3, 1}}, {0, 1, 1, 1, 0}},
      {"x:polyline(c>2,c)", 2, "", {{1, 3}, {3, 4}}, {1, 3, 2, 4, 1}},
      {"x:drawline(c>=3,c,c<=1,o,2)", 1, "2", {{1, 3}, {4, 2}}, {2, 3, 2, 4, 2}},
      {"x:stickline(c>2,c,o,0.5,13)", 3, "0.50 3", {{1, 3}, {3, 4}}, {2, 2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    Result r = Run(c.text, bars);
    ASSERT_EQ(r.rc, FORMULAR_OK) << c.text;
    EXPECT_EQ(r.kind, c.kind) << c.text;
    // An empty expected name skips the name check, as for polyline.
    if (*c.name) {
      EXPECT_EQ(r.name, c.name) << c.text;
    }
    // The item count is asserted first so the loop never indexes past the items.
    ASSERT_EQ(r.items.size(), c.items.size()) << c.text;
    for (size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(r.items[i].bar, c.items[i].bar) << c.text;
      EXPECT_FLOAT_EQ(r.items[i].value, c.items[i].value) << c.text;
    }
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_FLOAT_EQ(r.v[i], c.values[i]) << c.text << " bar " << i;
  }
  Result s = Run("x:stickline(c>2,c,o,0.5,13)", bars);
  ASSERT_EQ(s.extra.size(), 5u);
  float w;
  // The third extra word holds the width's float bits. memcpy reads them as a float without a
  // pointer cast.
  std::memcpy(&w, &s.extra[2], sizeof w);
  EXPECT_EQ(w, 0.5f);  // each bar's width as the float's bits
}

}  // namespace

namespace {

// Every extended function the lexer knows runs; none is left to fail at run time.
TEST_F(FormulaExtTest, EveryExtendedFunctionRuns) {
  // The names are in code order: names[i] must have code 8400+i, and the loop relies on all 64
  // entries being filled.
  const char* names[64] = {
      "beeline", "radial", "wirebar", "backset", "barscount", "barslast", "barssince", "dma",
      "hhvbars", "llvbars", "zig2", "peak2", "peakbars2", "trough2", "troughbars2", "forcast",
      "slope", "upward", "downward", "slowupcross", "slowdowncross", "floatpercent", "floattype",
      "valueday", "selfadd", "sin", "cos", "tan", "asin", "acos", "atan", "backset2",
      "towervalue", "intpart", "floatcommerce", "reflast", "refbegin", "valueaverage",
      "floatcommercetype", "zig", "peak", "peakbars", "trough", "troughbars", "winner", "cost",
      "drawicon", "drawline", "drawtext", "extdata", "deployref", "deploysum", "deploywin",
      "polyline", "stickline", "setlinewidth", "polylinevalue", "polylinetime", "between",
      "ceiling", "filter", "floor", "longcross", "range"};
  const auto bars = Bars({10, 12, 15, 13, 11, 14, 16, 12, 10, 11});
  for (int i = 0; i < 64; ++i) {
    int code = 0, args = 0;
    ASSERT_TRUE(LookupKeyword(names[i], code)) << names[i];
    EXPECT_EQ(code, 8400 + i) << names[i];
    ASSERT_TRUE(LookupKeywordArgCount(code, args)) << names[i];
    std::string text = std::string("x:") + names[i] + "(";
    // The peak functions need a series with turns: a flat one has no peak before its end.
    const bool turns = text.find("peak") != std::string::npos || text.find("trough") != std::string::npos;
    // The first argument is c for the peak and trough functions and 1 otherwise, and each later
    // argument is 1. A three-argument peak2 becomes x:peak2(c,1,1).
    for (int a = 0; a < args; ++a) text += a ? ",1" : turns ? "c" : "1";
    text += ")";
    Result r = Run(text, bars);
    // Only the return code is checked, because these runs test that every function runs, not what
    // it returns.
    EXPECT_EQ(r.rc, FORMULAR_OK) << text;
  }
}

}  // namespace
