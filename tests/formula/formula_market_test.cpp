// The market-data functions reading the live quote and base information of the engine's
// stock from the document's stock table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "formula/formularcontent.h"
#include "formula/formularengine.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

// Builds n daily bars from 1 March 2024, one day apart, with open and close 10 + i and high and
// low one either side; `{}` zeroes every other field, such as the volume.
std::vector<KlineRecord> Bars(int n) {
  std::vector<KlineRecord> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    v[size_t(i)] = {};
    v[size_t(i)].time = int32_t(zv::MakeLocalTime(2024, 3, 1) + int64_t(i) * 86400);
    v[size_t(i)].open = v[size_t(i)].close = 10.0f + float(i);
    v[size_t(i)].high = v[size_t(i)].close + 1;
    v[size_t(i)].low = v[size_t(i)].close - 1;
  }
  return v;
}

// SetUp opens a stock table under a temporary root and fills it with two stocks: 600000 (kind 1),
// with a full quote and base information, and 000001 (kind 4), with only a volume and a five-day
// average volume and no base information.
class FormulaMarketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zv::SetupTimeZone();
    // The clock is fixed so that reads of the time give the same result each run; TearDown clears
    // the pointer before the fixture's clock is destroyed.
    zv::SetClock(&clock);
    doc.CreateFolders();
    ASSERT_EQ(doc.m_stockData.Open(root.path()), 1);
    // The current minute is kept per market, and the volume ratio divides by it. For 600000: 4800
    // / (120 × 8) = 5.
    doc.m_tradeTime.curMinute[0] = 120;  // Shanghai
    doc.m_tradeTime.curMinute[1] = 30;   // Shenzhen

    StockRecord* s = nullptr;
    // The returned pointer refers to the table's own record, so the writes below are what the
    // engine later reads.
    ASSERT_EQ(doc.m_stockData.FindOrAddStock("600000", s, 1), 1);
    s->prevClose = 9.5f;
    s->open = 9.6f;
    s->high = 10.4f;
    s->low = 9.4f;
    s->price = 10.2f;
    s->curVolume = 12.0f;
    s->volume = 4800.0f;
    s->amount = 4.9e6f;
    s->avgVolume5 = 8.0f;
    s->totalBidVolume = 300.0f;
    s->totalAskVolume = 100.0f;
    // Levels 1 to 3: bids 10.1, 10.0, 9.9 with volumes 11 to 13; asks 10.2, 10.3, 10.4 with
    // volumes 21 to 23.
    for (int i = 0; i < 3; ++i) {
      s->bid[i] = {10.1f - 0.1f * float(i), 11.0f + float(i)};
      s->ask[i] = {10.2f + 0.1f * float(i), 21.0f + float(i)};
    }
    // Levels 4 and 5 are held apart: bids 9.8 and 9.7 with volumes 14 and 15; asks 10.5 and 10.6
    // with volumes 24 and 25.
    for (int i = 0; i < 2; ++i) {
      s->bid45[i] = {9.8f - 0.1f * float(i), 14.0f + float(i)};
      s->ask45[i] = {10.5f + 0.1f * float(i), 24.0f + float(i)};
    }
    BaseInfoRecord* info = nullptr;
    ASSERT_EQ(doc.m_stockData.GetBaseInfo("600000", 1, info), 1);
    info->fin.totalShares = 5000.0f;
    info->fin.tradableAShares = 40.0f;
    info->fin.totalAssets = 123.5f;
    info->fin.earningsPerShare = 0.25f;

    // 000001 is given no base information; the finance test relies on that.
    StockRecord* z = nullptr;
    ASSERT_EQ(doc.m_stockData.FindOrAddStock("000001", z, 4), 1);
    z->volume = 900.0f;
    z->avgVolume5 = 6.0f;
  }
  void TearDown() override {
    zv::SetClock(nullptr);
  }

  // Runs text as a library formula of code/kind over `n` bars; returns line 0.
  struct Result {
    int rc = -1;
    int first = 0, last = -1;
    std::vector<float> v;
  };
  // The values are filled with NaN first, so bars outside the line's range stay NaN. The bars and
  // the engine live only in this call; GetLine writes the line into r.v through m_values before
  // the return.
  Result Run(const std::string& text, const char* code = "600000", int kind = 1, int n = 4, int line = 0) {
    auto bars = Bars(n);
    CFormularContent f;
    f.m_source = text;
    CFormularEngine e(0, n - 1, bars.data(), &f, code, kind, nullptr, 5, 0, &doc);
    Result r;
    r.rc = e.Calculate();
    r.v.assign(size_t(n), NAN);
    CFormularLine out;
    out.m_values = r.v.data();
    std::string name;
    int i = line;
    e.GetLine(i, out, name);
    r.first = out.m_first;
    r.last = out.m_last;
    return r;
  }

  zvtest::TempRoot root;
  zv::ManualClock clock{1781400000};
  CPlimoDoc doc;
};

// Every bar of the argument's range takes the same value.
void ExpectFlat(const std::vector<float>& v, int first, int last, float want, const std::string& what) {
  for (int i = first; i <= last; ++i) EXPECT_FLOAT_EQ(v[size_t(i)], want) << what << " bar " << i;
}

// The expected values follow from SetUp: 11 is 4.9e6 / 4800 × 100; 15 is (300 − 100) / (300 + 100)
// × 100 = 50; 37 is 4800 / 4000 = 1.2; 39 is 9.5 / 0.25 = 38.
TEST_F(FormulaMarketTest, DynainfoReadsTheQuoteOfTheEnginesStock) {
  struct Case {
    const char* text;
    float want;
  } cases[] = {
      {"x:dynainfo(7)", 10.2f},                          // last price
      {"x:dynainfo(3)", 9.5f},                           // previous close
      {"x:dynainfo(0)", 4000.0f},                        // 0 reads entry 1: capital 40 x 100
      {"x:dynainfo(500)", 4000.0f},
      {"x:dynainfo(1)", 4000.0f},
      {"x:dynainfo(8)", 4800.0f},
      {"x:dynainfo(11)", 4.9e6f / 4800.0f * 100.0f},     // average price
      {"x:dynainfo(15)", 200.0f / 400.0f * 100.0f},      // bid/ask balance
      {"x:dynainfo(17)", 4800.0f / (120.0f * 8.0f)},     // volume ratio at Shanghai's minute 120
      {"x:dynainfo(20)", 10.1f},                         // best bid
      {"x:dynainfo(27)", 13.0f},                         // bid volume of level 3
      {"x:dynainfo(36)", 10.4f},                         // ask price of level 3
      {"x:dynainfo(37)", 4800.0f / 4000.0f},             // turnover of the capital
      {"x:dynainfo(39)", 9.5f / 0.25f},                  // price-earnings ratio
      {"x:dynainfo(60)", 0.0f},                          // past the table
  };
  // The quote is constant, so each case must cover all four bars with one value.
  for (const Case& c : cases) {
    Result r = Run(c.text);
    ASSERT_EQ(r.rc, FORMULAR_OK) << c.text;
    EXPECT_EQ(r.first, 0) << c.text;
    EXPECT_EQ(r.last, 3) << c.text;
    ExpectFlat(r.v, 0, 3, c.want, c.text);
  }
}

TEST_F(FormulaMarketTest, VolumeRatioUsesTheCurrentMinuteOfTheStocksMarket) {
  // 000001 is Shenzhen and so reads curMinute[1] = 30: 900 / (30 × 6) = 5.
  Result r = Run("x:dynainfo(17)", "000001", 4);
  ASSERT_EQ(r.rc, FORMULAR_OK);
  ExpectFlat(r.v, 0, 3, 900.0f / (30.0f * 6.0f), "Shenzhen");
  // With minute 0 the ratio comes out as 0 rather than as a division by zero.
  doc.m_tradeTime.curMinute[1] = 0;  // before the open: no ratio
  r = Run("x:dynainfo(17)", "000001", 4);
  ExpectFlat(r.v, 0, 3, 0.0f, "minute 0");
}

TEST_F(FormulaMarketTest, DynainfoKeepsTheArgumentsRange) {
  // ref(7,2) leaves its first two bars invalid, so the result keeps the range 2..3.
  Result r = Run("x:dynainfo(ref(7,2))");
  ASSERT_EQ(r.rc, FORMULAR_OK);
  EXPECT_EQ(r.first, 2);
  EXPECT_EQ(r.last, 3);
  ExpectFlat(r.v, 2, 3, 10.2f, "ref");
}

// Arguments 0 and 500 read the same entry as 1; entry 10 is 123.5 × 10 = 1235.
TEST_F(FormulaMarketTest, FinanceReadsTheLinkedBaseInformation) {
  struct Case {
    const char* text;
    float want;
  } cases[] = {
      {"x:finance(1)", 5000.0f},   // total shares
      {"x:finance(0)", 5000.0f},
      {"x:finance(500)", 5000.0f},
      {"x:finance(7)", 40.0f},     // tradable A shares
      {"x:finance(10)", 1235.0f},  // total assets x 10
      {"x:finance(33)", 0.25f},    // earnings per share
      {"x:finance(70)", 0.0f},     // past the table
  };
  for (const Case& c : cases) {
    Result r = Run(c.text);
    ASSERT_EQ(r.rc, FORMULAR_OK) << c.text;
    EXPECT_EQ(r.first, 0) << c.text;
    EXPECT_EQ(r.last, 3) << c.text;
    ExpectFlat(r.v, 0, 3, c.want, c.text);
  }
}

// rc stays FORMULAR_OK and the line's range is empty (first > last).
TEST_F(FormulaMarketTest, FinanceWithoutBaseInformationGivesAnEmptyResultAndTheRunGoesOn) {
  // 000001 has no base information: finance has no valid bar and the run goes on.
  Result r = Run("x:finance(1);y:dynainfo(8)", "000001", 4);
  EXPECT_EQ(r.rc, FORMULAR_OK);
  EXPECT_GT(r.first, r.last);
  // Not the values of a line computed before it in a reused buffer either.
  const struct { const char* text; int line; } after[] = {{"a:c*3;x:finance(7)", 1}, {"a:c*3;b:a+1;x:finance(7)", 2}};
  for (const auto& c : after) {
    SCOPED_TRACE(c.text);
    Result x = Run(c.text, "000001", 4, 4, c.line);
    EXPECT_EQ(x.rc, FORMULAR_OK);
    EXPECT_GT(x.first, x.last);
  }
  auto bars = Bars(4);
  CFormularContent f;
  f.m_source = "x:finance(1);y:dynainfo(8)";
  CFormularEngine e(0, 3, bars.data(), &f, "000001", 4, nullptr, 5, 0, &doc);
  ASSERT_EQ(e.Calculate(), FORMULAR_OK);
  float v = 0;
  int i = 1;
  ASSERT_EQ(e.GetLineLastValue(i, v), 0);
  EXPECT_FLOAT_EQ(v, 900.0f);
}

// bidprice(9) gives level 5 and bidprice(0) gives level 1. Volumes and asks come from the same
// layout: askvol(5) is ask45[1]'s 25.
TEST_F(FormulaMarketTest, QueueFunctionsReadAllFiveLevels) {
  struct Case {
    const char* text;
    float want;
  } cases[] = {
      {"x:bidprice(1)", 10.1f}, {"x:bidprice(3)", 9.9f},  {"x:bidprice(4)", 9.8f},
      {"x:bidprice(5)", 9.7f},  {"x:bidprice(9)", 9.7f},  {"x:bidprice(0)", 10.1f},
      {"x:bidvol(2)", 12.0f},   {"x:bidvol(5)", 15.0f},   {"x:askprice(1)", 10.2f},
      {"x:askprice(4)", 10.5f}, {"x:askvol(3)", 23.0f},   {"x:askvol(5)", 25.0f},
  };
  for (const Case& c : cases) {
    Result r = Run(c.text);
    ASSERT_EQ(r.rc, FORMULAR_OK) << c.text;
    EXPECT_EQ(r.first, 0) << c.text;
    EXPECT_EQ(r.last, 3) << c.text;
    ExpectFlat(r.v, 0, 3, c.want, c.text);
  }
}

// 600999 is not in the table. dynainfo stops the run with 853 and finance with 852, while the
// queue functions return 0 and the run succeeds.
TEST_F(FormulaMarketTest, CodesMissingFromTheTableStopTheRun) {
  EXPECT_EQ(Run("x:dynainfo(7)", "600999", 1).rc, 853);
  EXPECT_EQ(Run("x:finance(1)", "600999", 1).rc, 852);
  // The queue functions give 0 without a quote.
  Result r = Run("x:bidprice(1)", "600999", 1);
  EXPECT_EQ(r.rc, FORMULAR_OK);
  ExpectFlat(r.v, 0, 3, 0.0f, "no stock");
}

TEST_F(FormulaMarketTest, QuoteChangesReachTheNextRun) {
  // The record is changed in place, and the next engine reads the new price of 11.
  StockRecord* s = nullptr;
  ASSERT_EQ(doc.m_stockData.FindStock("600000", s, 1), 1);
  s->price = 11.0f;
  ExpectFlat(Run("x:dynainfo(7)").v, 0, 3, 11.0f, "new price");
}

}  // namespace
