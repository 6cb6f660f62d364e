// References to other formulas, periods and stocks, and the words that read the main index,
// the live quote and the day's ticks.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinecsv.h"
#include "datastore/files/klinedatafile.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "formula/formularengine.h"
#include "formula/formularmsg.h"
#include "formula/formularref.h"
#include "formula/systemformulas.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

// Trading days (Monday to Friday) from Monday 4 March 2024, close 10 + i.
std::vector<KlineRecord> Days(int n, int64_t from = 0) {
  std::vector<KlineRecord> v;
  int64_t t = from ? from : zv::MakeLocalTime(2024, 3, 4);
  for (int i = 0; static_cast<int>(v.size()) < n; t += 86400) {
    int wd = zv::LocalTm(t).tm_wday;
    if (wd == 0 || wd == 6) continue;
    KlineRecord k{};
    k.time = int32_t(t);
    k.open = k.close = 10.0f + float(i++);
    k.high = k.close + 1;
    k.low = k.close - 1;
    k.volume = 100;
    v.push_back(k);
  }
  return v;
}

class FormulaRefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zv::SetupTimeZone();
    doc.CreateFolders();
    ASSERT_EQ(doc.m_stockData.Open(root.path()), 1);
    ASSERT_TRUE(doc.KlineFiles().Open());
    for (auto [code, kind] : {std::pair<const char*, int>{"600000", 1}, {"000002", 4}}) {
      StockRecord* s = nullptr;
      ASSERT_EQ(doc.m_stockData.FindOrAddStock(code, s, kind), 1);
    }
    FormularList system;
    AppendSystemFormulas(FORMULAR_INDICATOR, system);
    for (auto& f : system) doc.m_formulaLists[0].push_back(f.release());
    Add("WK", "cv:close;cw:close*2;");
  }
  void TearDown() override {
    ClearFormularLists(&doc);
    doc.KlineFiles().Close();
  }
  void Add(const std::string& name, const std::string& source, int kind = 0) {
    auto* f = new CFormularContent;
    f->m_name = name;
    f->m_source = source;
    doc.m_formulaLists[kind].push_back(f);
  }

  struct Result {
    int rc = -1;
    std::string error;
    int errorPos = -1;
    std::map<std::string, std::vector<float>> lines;
    std::map<std::string, int> first;
  };
  Result Run(const std::string& text, const std::vector<KlineRecord>& bars, int period = 5,
             const char* code = "600000", int kind = 1) {
    CFormularContent f;
    f.m_source = text;
    const int n = int(bars.size());
    CFormularEngine e(0, n - 1, bars.data(), &f, code, kind, nullptr, period, 0, &doc, references);
    Result r;
    r.rc = e.Calculate();
    r.error = e.m_errorText;
    r.errorPos = e.m_errorPos;
    for (int i = 0; i < e.GetLineCount(); ++i) {
      std::vector<float> v(size_t(n), NAN);
      CFormularLine out;
      out.m_values = v.data();
      std::string name;
      int idx = i;
      if (e.GetLine(idx, out, name) != 0) continue;
      r.lines[name] = v;
      r.first[name] = out.m_first;
    }
    return r;
  }

  zvtest::TempRoot root;
  CPlimoDoc doc;
  IFormularReferenceHook* references = nullptr;  // handed to the engines Run builds
};

std::vector<KlineRecord> RealBars() {
  std::string text;
  std::vector<KlineRecord> bars;
  if (zv::ReadWholeFile(ZORVAN_TEST_DATA "/SH600000-day.csv", text)) zv::ParseKlineCsv(text, false, &bars, nullptr);
  return bars;
}

TEST_F(FormulaRefTest, MacdDifEqualsTheEmaDifferenceBarForBar) {
  const auto bars = RealBars();
  ASSERT_GT(bars.size(), 6000u);
  Result r = Run("x:\"MACD.DIF\";y:ema(close,12)-ema(close,26);z:\"macd$dif\"(5,10,3);w:ema(c,5)-ema(c,10);",
                 bars);
  ASSERT_EQ(r.rc, FORMULAR_OK) << zv::GbkToUtf8(r.error);
  ASSERT_EQ(r.first["x"], r.first["y"]);
  for (size_t i = size_t(r.first["x"]); i < bars.size(); ++i) {
    ASSERT_EQ(r.lines["x"][i], r.lines["y"][i]) << "bar " << i;
    ASSERT_EQ(r.lines["z"][i], r.lines["w"][i]) << "bar " << i;  // arguments replace the parameters
  }
}

TEST_F(FormulaRefTest, ReferenceForms) {
  const auto bars = Days(10);
  struct Case {
    const char* text;
    float want;  // on the last bar
  } cases[] = {
      {"x:\"WK.CW\"", 38.0f},
      {"x:\"wk$cw\"", 38.0f},
      {"x:\"WK#CW\"", 38.0f},
      {"x:\"WK\"", 19.0f},         // no line named WK: the first line
      {"x:\"WK.CW.DAY\"", 38.0f},   // the chart's own period: no conversion
      {"x:\"000002.WK.CV\"", 13.0f},  // another stock: its bars from the K-line file
      {"x:\"000002.CLOSE\"", 13.0f},
      {"x:\"000002$high\"", 14.0f},
  };
  // The other stock traded from the sixth day on, its closes 10, 11, ...
  auto other = Days(4, bars[6].time);
  ASSERT_TRUE(WriteKline(doc.KlineFiles(), "000002", 4, other.data(), int(other.size()), true));
  for (const Case& c : cases) {
    Result r = Run(c.text, bars);
    ASSERT_EQ(r.rc, FORMULAR_OK) << c.text << " " << zv::GbkToUtf8(r.error);
    ASSERT_EQ(r.lines.count("x"), 1u) << c.text;
    EXPECT_FLOAT_EQ(r.lines["x"][9], c.want) << c.text;
  }
  // The line named like the formula, not its first line (DIF).
  const auto more = Days(60);
  Result m = Run("x:\"MACD\";y:(ema(c,12)-ema(c,26)-ema(ema(c,12)-ema(c,26),9))*2", more);
  ASSERT_EQ(m.rc, FORMULAR_OK);
  EXPECT_EQ(m.lines["x"][59], m.lines["y"][59]);
  EXPECT_NE(m.lines["x"][59], 0.0f);
  // A referenced line with an empty range (ema of 26 over 10 bars) fails the reference.
  EXPECT_EQ(Run("x:\"MACD\"", bars).rc, FORMULAR_ERR_REFERENCE);
  // A stock whose history starts later leaves the earlier bars out of the range.
  Result f = Run("x:\"000002.CLOSE\"", bars);
  EXPECT_EQ(f.first["x"], 6);
  EXPECT_FLOAT_EQ(f.lines["x"][6], 10.0f);
}

TEST_F(FormulaRefTest, AnotherStocksMissingDayTakesItsPreviousBarNeverTheNext) {
  const auto bars = Days(6);
  auto other = Days(6);
  other.erase(other.begin() + 3);  // suspended on the fourth day
  ASSERT_TRUE(WriteKline(doc.KlineFiles(), "000002", 4, other.data(), int(other.size()), true));
  Result r = Run("x:\"000002.CLOSE\"", bars);
  ASSERT_EQ(r.rc, FORMULAR_OK);
  EXPECT_FLOAT_EQ(r.lines["x"][3], 12.0f);
  EXPECT_FLOAT_EQ(r.lines["x"][4], 14.0f);
}

TEST_F(FormulaRefTest, DayChartReferringToWeeksTakesEachDaysWeek) {
  const auto bars = Days(12);  // Monday 4 March .. Tuesday 19 March
  Result r = Run("x:\"WK.CV#WEEK\"", bars);
  ASSERT_EQ(r.rc, FORMULAR_OK) << zv::GbkToUtf8(r.error);
  // A week bar carries its last day's time: the first week's earlier days come before it.
  EXPECT_EQ(r.first["x"], 4);
  const float want[12] = {0, 0, 0, 0, 14, 19, 19, 19, 19, 19, 21, 21};
  for (int i = 4; i < 12; ++i) EXPECT_FLOAT_EQ(r.lines["x"][size_t(i)], want[i]) << "day " << i;
}

TEST_F(FormulaRefTest, FiveMinuteChartReferringToDaysConverts) {
  std::vector<KlineRecord> bars;
  for (int day = 0; day < 2; ++day)
    for (int i = 0; i < 48; ++i) {
      KlineRecord k{};
      const int minutes = i < 24 ? 9 * 60 + 35 + 5 * i : 13 * 60 + 5 + 5 * (i - 24);
      k.time = int32_t(zv::MakeLocalTime(2024, 3, 4 + day, minutes / 60, minutes % 60));
      k.open = k.close = float(100 * (day + 1) + i);
      k.high = k.close + 1;
      k.low = k.close - 1;
      k.volume = 10;
      bars.push_back(k);
    }
  Result r = Run("x:\"WK.CV#DAY\";y:\"WK.CV#MIN15\"", bars, 1);
  ASSERT_EQ(r.rc, FORMULAR_OK) << zv::GbkToUtf8(r.error);
  // A longer bar carries the time of its last part: the values start there.
  EXPECT_EQ(r.first["x"], 47);
  EXPECT_FLOAT_EQ(r.lines["x"][47], 147.0f);
  EXPECT_FLOAT_EQ(r.lines["x"][48], 247.0f);  // every bar of the second day: its close
  EXPECT_FLOAT_EQ(r.lines["x"][95], 247.0f);
  EXPECT_EQ(r.first["y"], 2);                   // the first quarter hour ends with bar 2
  EXPECT_FLOAT_EQ(r.lines["y"][2], 102.0f);
  EXPECT_FLOAT_EQ(r.lines["y"][3], 105.0f);
  EXPECT_FLOAT_EQ(r.lines["y"][5], 105.0f);
}

TEST_F(FormulaRefTest, CompileErrorsOfReferences) {
  Add("SELF", "x:\"SELF\";");
  Add("PING", "x:\"PONG\";");
  Add("PONG", "y:\"PING\"+1;");
  // A chain deeper than the guard: F0 -> F1 -> ... -> F9.
  for (int i = 0; i < 10; ++i) Add("F" + std::to_string(i), i < 9 ? "x:\"F" + std::to_string(i + 1) + "\";" : "x:c;");
  struct Case {
    const char* text;
    std::string error;
  } cases[] = {
      {"x:\"NOSUCH\"", fmsg::kRefMissing},
      {"x:\"699999.CLOSE\"", fmsg::kRefMissing},  // not a stock: read as a formula name
      {"x:\"WK.NOLINE\"", fmsg::kRefLineMissing},
      {"x:\"WK.CV.NOTAPERIOD\"", fmsg::kRefLineMissing},
      {"x:\"WK.CV.DAY.MORE\"", fmsg::kRefMissing},
      {"x:\"600000\"", fmsg::kRefLineMissing},  // a stock and nothing after it
      {"x:\"\"", fmsg::kRefMissing},
      {"x:\"SELF\"", fmsg::kRefCycle},
      {"x:\"PING\"", fmsg::kRefCycle},
      {"x:\"F0\"", fmsg::kRefCycle},
      {"x:\"WK.CV\"(3)", fmsg::kArgCount},  // WK has no parameters
  };
  const auto bars = Days(5);
  for (const Case& c : cases) {
    Result r = Run(c.text, bars);
    EXPECT_EQ(r.rc, FORMULAR_ERR_COMPILE) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text << ": " << zv::GbkToUtf8(r.error);
    EXPECT_NE(r.errorPos, -1) << c.text;
  }
  EXPECT_EQ(Run("x:\"F2\"", bars).rc, FORMULAR_OK);  // a chain within the guard
}

class MinuteHook : public IFormularReferenceHook {
 public:
  bool ServeReference(const FormularReferenceRequest& req, CFormularLine& out) override {
    last = req;
    if (!serve) return false;
    for (int i = 0; i < req.barCount; ++i) out.m_values[i] = 7.0f;
    out.m_first = 1;
    out.m_last = req.barCount - 1;
    return true;
  }
  bool serve = false;
  FormularReferenceRequest last;
};

TEST_F(FormulaRefTest, APeriodTheChartCannotServeIsAReferenceError) {
  const auto bars = Days(5);
  Result r = Run("x:\"WK.CV#MIN5\";y:c", bars);
  EXPECT_EQ(r.rc, FORMULAR_ERR_REFERENCE);
  EXPECT_EQ(r.lines.count("y"), 0u);  // the run stopped there

  MinuteHook hook;
  references = &hook;
  EXPECT_EQ(Run("x:\"WK.CV#MIN5\"", bars).rc, FORMULAR_ERR_REFERENCE);
  hook.serve = true;
  Result s = Run("x:\"MACD.DEA#MIN5\"(3,4,5)+1", bars);
  ASSERT_EQ(s.rc, FORMULAR_OK);
  EXPECT_EQ(s.first["x"], 1);
  EXPECT_EQ(s.lines["x"][4], 8.0f);
  EXPECT_EQ(hook.last.period, 1);
  EXPECT_EQ(hook.last.line, "dea");
  EXPECT_EQ(hook.last.params, (std::vector<float>{3, 4, 5}));
  EXPECT_EQ(hook.last.barCount, 5);
}

TEST_F(FormulaRefTest, IndexWordsFollowTheStocksMarket) {
  const auto bars = Days(5);
  auto sh = Days(5), sz = Days(5);
  for (auto& k : sh) k.close += 1000, k.breadth = {300, 200};
  for (auto& k : sz) k.close += 2000;
  ASSERT_TRUE(WriteKline(doc.KlineFiles(), doc.IndexSymbol(0), 0, sh.data(), 5, true));
  ASSERT_TRUE(WriteKline(doc.KlineFiles(), doc.IndexSymbol(1), 3, sz.data(), 5, true));
  Result a = Run("x:indexc;y:indexadv;z:indexdec", bars);
  ASSERT_EQ(a.rc, FORMULAR_OK);
  EXPECT_FLOAT_EQ(a.lines["x"][2], 1012.0f);
  EXPECT_FLOAT_EQ(a.lines["y"][2], 300.0f);
  EXPECT_FLOAT_EQ(a.lines["z"][2], 200.0f);
  Result b = Run("x:indexc", bars, 5, "000002", 4);
  EXPECT_FLOAT_EQ(b.lines["x"][4], 2014.0f);
}

// The main index symbols follow the stock table, asked once per entry while its lists stand: the
// index words of a Shenzhen stock ask for the first kind (which names the index) once, for the
// symbol, the index file's read and its conversion together; a reference to another stock's bars
// then asks only for the second kind, never asked before; a changed table is asked once more.
TEST_F(FormulaRefTest, IndexWordsAskTheTableForTheMainIndexOnlyOnceItChanged) {
  StockRecord* index = nullptr;
  ASSERT_EQ(doc.m_stockData.FindOrAddStock("399106", index, KIND_SZ_INDEX), 1);
  const auto bars = Days(5);
  auto sz = Days(5), other = Days(5);
  for (auto& k : sz) k.close += 2000;
  for (auto& k : other) k.close += 500;
  ASSERT_TRUE(WriteKline(doc.KlineFiles(), "399106", KIND_SZ_INDEX, sz.data(), 5, true));
  ASSERT_TRUE(WriteKline(doc.KlineFiles(), "600000", KIND_SH_A, other.data(), 5, true));
  for (auto& k : sz) k.close += 1000;
  ASSERT_TRUE(WriteKline(doc.KlineFiles(), "399001", KIND_SZ_INDEX, sz.data(), 5, true));  // not in the table yet
  int asks = 0;
  const IndexSymbols own = doc.m_indexSymbols;
  doc.m_indexSymbols = IndexSymbols(
      [&](int kind) -> std::string {
        ++asks;
        StockRecord* rec = nullptr;
        if (!doc.m_stockData.GetStockByIndex(kind, 0, rec) || !rec) return {};
        return zv::FieldString(rec->code, sizeof rec->code);
      },
      [&] { return doc.m_stockData.ChangeStamp(); });
  struct Case {
    const char* text;
    float want;  // line x on the last bar
    int asks;
  } cases[] = {
      {"x:indexc", 2014.0f, 1},
      {"x:indexc+indexo;y:indexh", 2028.0f, 0},
      {"x:\"600000.CLOSE\"", 514.0f, 1},
      {"x:indexc+\"600000.CLOSE\"", 2528.0f, 0},
  };
  for (const Case& c : cases) {
    asks = 0;
    Result r = Run(c.text, bars, 5, "000002", KIND_SZ_A);
    ASSERT_EQ(r.rc, FORMULAR_OK) << c.text << " " << zv::GbkToUtf8(r.error);
    EXPECT_FLOAT_EQ(r.lines["x"][4], c.want) << c.text;
    EXPECT_EQ(asks, c.asks) << c.text;
  }
  // A new lowest code is the index read at the next run.
  StockRecord* lower = nullptr;
  ASSERT_EQ(doc.m_stockData.FindOrAddStock("399001", lower, KIND_SZ_INDEX), 1);
  asks = 0;
  EXPECT_FLOAT_EQ(Run("x:indexc", bars, 5, "000002", KIND_SZ_A).lines["x"][4], 3014.0f);
  EXPECT_EQ(asks, 1);
  doc.m_indexSymbols = own;
}

TEST_F(FormulaRefTest, DealWordsReadTheLiveQuote) {
  StockRecord* s = nullptr;
  ASSERT_EQ(doc.m_stockData.FindStock("600000", s, 1), 1);
  s->curVolume = 12;
  s->bid[0].price = 10.0f;
  s->ask[0].price = 10.1f;
  struct Case {
    float price, buy, sell, isBuy;
  } cases[] = {{10.0f, 12, 0, 1}, {10.1f, 0, 12, 0}, {10.05f, 0, 0, 1}};
  const auto bars = Days(3);
  for (const Case& c : cases) {
    s->price = c.price;
    Result r = Run("a:buyvol;b:sellvol;d:isbuyorder", bars);
    ASSERT_EQ(r.rc, FORMULAR_OK);
    EXPECT_EQ(r.lines["a"][2], c.buy) << c.price;
    EXPECT_EQ(r.lines["b"][2], c.sell) << c.price;
    EXPECT_EQ(r.lines["d"][2], c.isBuy) << c.price;
  }
}

TEST_F(FormulaRefTest, TickChartPricesAndQueues) {
  TickList ticks;
  for (int i = 0; i < 3; ++i) {
    TickRecord t{};
    t.time = int32_t(zv::MakeLocalTime(2024, 3, 4, 9, 31 + i));
    t.price = 10.0f + float(i);
    t.volume = 100.0f * float(i + 1);
    t.maxPriceDistance = 1.25f;
    t.maxQueueVolume = 255.0f;
    for (int l = 0; l < 3; ++l) {
      t.priceCodes[l] = int8_t(10 * (l + 1));       // bid l+1: price - 0.1 (l + 1)
      t.priceCodes[3 + l] = int8_t(-10 * (l + 1));  // ask l+1: price + 0.1 (l + 1)
      t.volumeCodes[l] = uint8_t(l + 1);
      t.volumeCodes[3 + l] = uint8_t(20 + l);
    }
    ticks.push_front(t);  // newest at the head
  }
  CFormularContent f;
  f.m_source = "p:c;q:bidprice(2);r:askvol(1);s:bidprice(9);";
  CFormularEngine e(0, 0, nullptr, &f, "600000", 1, &ticks, 25, 0, &doc);
  ASSERT_EQ(e.Calculate(), FORMULAR_OK) << zv::GbkToUtf8(e.m_errorText);
  std::map<std::string, std::vector<float>> v;
  for (int i = 0; i < e.GetLineCount(); ++i) {
    std::vector<float> buf(3, NAN);
    CFormularLine out;
    out.m_values = buf.data();
    std::string name;
    int idx = i;
    ASSERT_EQ(e.GetLine(idx, out, name), 0) << name;
    v[name] = buf;
  }
  EXPECT_FLOAT_EQ(v["p"][2], 12.0f);
  EXPECT_NEAR(v["q"][1], 11.0f - 0.2f, 1e-5);
  EXPECT_NEAR(v["r"][0], 20.0f, 1e-4);
  EXPECT_NEAR(v["s"][0], 10.0f - 0.3f, 1e-5);  // level 9 reads the deepest level kept

  // Ticks that do not match the bars: the queue functions give an empty line.
  TickList few;
  few.push_front(ticks[0]);
  CFormularContent g;
  g.m_source = "q:bidprice(1);";
  const auto two = Days(2);
  CFormularEngine e2(0, 1, two.data(), &g, "600000", 1, &few, 25, 0, &doc);
  EXPECT_EQ(e2.Calculate(), FORMULAR_OK);
  EXPECT_EQ(e2.m_errorText, fmsg::kRunError);
}

}  // namespace

namespace {

TEST(FormulaFlags, CostDistributionFlagAndLineNames) {
  struct Case {
    const char* source;
    int flag;
  } cases[] = {{"x:deploysum(v,10);", 1}, {"a:=deployref(v,l,h,1);x:a;", 1}, {"x:winner(c);", 0}, {"x:ma(c,5);", 0},
               // The formula's own parameters are known names, upper case too.
               {"X:DEPLOYSUM(VOL,N);", 1}, {"y:ma(c,n);x:deploysum(v,M);", 1}};
  for (const Case& c : cases) {
    CFormularContent f;
    f.m_source = c.source;
    f.m_block.paramCount = 2;
    f.m_paramNames[0] = "N";
    f.m_paramNames[1] = "m";
    f.m_block.costFlag = uint8_t(1 - c.flag);
    EXPECT_EQ(CheckFormularFlags(f), c.flag) << c.source;
    EXPECT_EQ(f.m_block.costFlag, c.flag) << c.source;
  }
  std::vector<std::string> names = {"KEEP"};
  GetFormularLineNames("dif:ema(c,12);a:=c;dea:ema(dif,9);c*2;", names);
  EXPECT_EQ(names, (std::vector<std::string>{"KEEP", "DIF", "DEA", "L2"}));
}

}  // namespace
