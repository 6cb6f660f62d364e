// Every system formula compiles and runs with the engine over a real day series, and the
// common ones give the textbook values (computed here in double precision).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "datastore/document/plimodoc.h"
#include "formula/formularengine.h"
#include "formula/formularline.h"
#include "formula/systemformulas.h"
#include "formula_line_run.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

std::vector<KlineRecord> LoadBars(const std::string& path) {
  std::vector<KlineRecord> bars;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    int y, m, d;
    double o, h, l, c, v, a;
    if (std::sscanf(line.c_str(), "%d-%d-%d,%lf,%lf,%lf,%lf,%lf,%lf", &y, &m, &d, &o, &h, &l, &c, &v, &a) != 9) continue;
    KlineRecord k{};
    k.time = static_cast<int32_t>(zv::MakeLocalTime(y, m, d, 15));
    k.open = static_cast<float>(o);
    k.high = static_cast<float>(h);
    k.low = static_cast<float>(l);
    k.close = static_cast<float>(c);
    k.volume = static_cast<float>(v);
    k.amount = static_cast<float>(a);
    bars.push_back(k);
  }
  return bars;
}

struct FormulaRun {
  int rc = -1;
  std::vector<std::string> names;
  std::vector<std::vector<float>> lines;
  std::vector<int> first, last;
};

FormulaRun RunFormula(CFormularContent& f, const std::vector<KlineRecord>& bars) {
  FormularCalcInput in;
  in.lastBar = static_cast<int32_t>(bars.size()) - 1;
  in.klines = bars.data();
  in.formula = &f;
  in.code = "600000";
  in.period = 5;
  in.stockKind = 1;
  CFormularEngine* e = nullptr;
  FormulaRun r;
  r.rc = CreateFormularEngine(&e, &in);
  std::unique_ptr<CFormularEngine> owner(e);
  if (r.rc != 0 || !e) return r;
  for (int i = 0; i < e->GetLineCount(); ++i) {
    std::vector<float> v(bars.size(), NAN);
    CFormularLine out;
    out.m_values = v.data();
    std::string name;
    int idx = i;
    e->GetLine(idx, out, name);
    r.names.push_back(name);
    r.lines.push_back(v);
    r.first.push_back(out.m_first);
    r.last.push_back(out.m_last);
  }
  return r;
}

std::unique_ptr<CFormularContent> System(const std::string& name, int kind = FORMULAR_INDICATOR) {
  FormularList list;
  AppendSystemFormulas(kind, list);
  for (auto& f : list)
    if (f->m_name == name) return std::move(f);
  return nullptr;
}

const std::vector<KlineRecord>& Bars() {
  static const std::vector<KlineRecord> bars = LoadBars(ZORVAN_TEST_DATA "/SH600000-day.csv");
  return bars;
}

// Textbook recursions in double precision.
std::vector<double> Ema(const std::vector<double>& x, int n) {
  std::vector<double> y(x.size());
  for (size_t i = 0; i < x.size(); ++i) y[i] = i == 0 ? x[0] : (2 * x[i] + (n - 1) * y[i - 1]) / (n + 1);
  return y;
}
std::vector<double> Sma(const std::vector<double>& x, int n, int m) {
  std::vector<double> y(x.size());
  for (size_t i = 0; i < x.size(); ++i) y[i] = i == 0 ? x[0] : (m * x[i] + (n - m) * y[i - 1]) / n;
  return y;
}
std::vector<double> Closes() {
  std::vector<double> c;
  for (auto& k : Bars()) c.push_back(k.close);
  return c;
}

void ExpectNear(float got, double want, double rel, const std::string& what) {
  EXPECT_NEAR(got, want, std::max(1e-3, std::fabs(want) * rel)) << what;
}

}  // namespace

TEST(SystemFormulas, EveryOneCompilesAndRuns) {
  const auto& bars = Bars();
  ASSERT_GT(bars.size(), 5000u);
  FormularList list;
  AppendSystemFormulas(FORMULAR_INDICATOR, list);
  ASSERT_EQ(static_cast<int>(list.size()), SystemFormulaCount(FORMULAR_INDICATOR));
  for (auto& f : list) {
    if (f->m_block.costFlag) continue;  // price profiles: below
    FormulaRun r = RunFormula(*f, bars);
    ASSERT_EQ(r.rc, 0) << f->m_name;
    // One line per output statement (a ':' not followed by '=').
    int outputs = 0;
    for (size_t i = 0; i + 1 < f->m_source.size(); ++i)
      if (f->m_source[i] == ':' && f->m_source[i + 1] != '=') ++outputs;
    EXPECT_EQ(static_cast<int>(r.lines.size()), outputs) << f->m_name;
    for (size_t l = 0; l < r.lines.size(); ++l) {
      EXPECT_EQ(r.last[l], static_cast<int>(bars.size()) - 1) << f->m_name << " " << r.names[l];
      EXPECT_LT(r.first[l], 200) << f->m_name << " " << r.names[l];
      EXPECT_TRUE(std::isfinite(r.lines[l].back())) << f->m_name << " " << r.names[l];
    }
  }
}

// Calls and operators shared within a run, "sma" run in pairs and programs run as flat steps
// give every system formula the bits of the stack's run that computes each where it stands:
// over real bars and over a walk with gaps (NaN) and a stretch of zero volume.
TEST(SystemFormulas, SharedRunsGiveTheBitsOfUnsharedRuns) {
  std::vector<KlineRecord> walk(Bars().end() - 700, Bars().end());
  for (size_t i = 100; i < 700; i += 97) walk[i].close = NAN;
  for (size_t i = 300; i < 340; ++i) walk[i].volume = 0.0f;
  FormularList list;
  AppendSystemFormulas(FORMULAR_INDICATOR, list);
  const std::vector<KlineRecord>* sets[] = {&Bars(), &walk};
  int flat = 0;
  for (const std::vector<KlineRecord>* bars : sets) {
    const int n = static_cast<int>(bars->size());
    for (auto& f : list) {
      auto run = [&](bool share) {
        CFormularEngine e(0, n - 1, bars->data(), f.get(), "600000", 1, nullptr, 5, 0, nullptr);
        e.SetShareCalls(share);
        for (int i = 0; i < std::clamp<int>(f->m_block.paramCount, 0, FORMULAR_MAX_PARAMS); ++i) {
          std::string name = f->m_paramNames[i];
          zv::GbkAsciiLower(name);
          EXPECT_EQ(e.AddParameter(name, GetFormularParamValue(i, 5, f.get(), false)), 0) << f->m_name;
        }
        const int rc = e.Calculate();
        EXPECT_TRUE(share || !e.RunsFlat());
        flat += e.RunsFlat() && bars == &Bars();  // each formula counted once
        return zvtest::CollectLines(e, rc, bars->size());
      };
      zvtest::ExpectSameLines(run(true), run(false), f->m_name + (bars == &walk ? " (walk)" : ""));
    }
  }
  // Most run flat (calls, operators and assignments only); the fused ones keep the stack.
  EXPECT_GT(2 * flat, int(list.size()));
}

// A price profile's lines are vectors over the price buckets of the bars' range, dated at a
// cursor bar: each holds the volume of its periods up to that bar, spread over their prices.
TEST(SystemFormulas, PriceProfilesHoldTheVolumeOfTheirPeriodsUpToTheCursor) {
  const std::vector<KlineRecord> bars(Bars().end() - 400, Bars().end());
  const struct {
    const char* name;
    std::vector<int> periods;  // of each line
  } cases[] = {{"VPROFILE", {60, 10}}};
  FormularList list;
  AppendSystemFormulas(FORMULAR_INDICATOR, list);
  size_t profiles = 0;
  for (auto& f : list) profiles += f->m_block.costFlag != 0;
  ASSERT_EQ(profiles, std::size(cases));  // each shipped profile is checked here
  // The price functions run for a stock of the document's table.
  zvtest::TempRoot root;
  CPlimoDoc doc;
  ASSERT_EQ(doc.m_stockData.Open(root.path()), 1);
  StockRecord* stock = nullptr;
  ASSERT_EQ(doc.m_stockData.FindOrAddStock("600000", stock, 1), 1);
  for (const auto& c : cases) {
    auto f = System(c.name);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_NE(f->m_block.costFlag, 0) << c.name;
    float high = bars[0].high, low = bars[0].low;
    for (const KlineRecord& k : bars) high = std::max(high, k.high), low = std::min(low, k.low);
    for (const int cursor : {399, 250}) {
      FormularCalcInput in;
      in.lastBar = static_cast<int32_t>(bars.size()) - 1;
      in.klines = bars.data();
      in.formula = f.get();
      in.code = "600000";
      in.period = 5;
      in.stockKind = 1;
      in.doc = &doc;
      // A whole price range: the grid's buckets reach to its top.
      in.priceGrid.SetRange(low + std::ceil(high - low), low);
      in.priceGrid.date = bars[static_cast<size_t>(cursor)].time;
      CFormularEngine* raw = nullptr;
      ASSERT_EQ(CreateFormularEngine(&raw, &in), 0) << c.name;
      std::unique_ptr<CFormularEngine> e(raw);
      ASSERT_EQ(e->GetLineCount(), static_cast<int>(c.periods.size())) << c.name;
      for (int i = 0; i < e->GetLineCount(); ++i) {
        std::vector<float> values(bars.size());
        CFormularLine line;
        line.m_values = values.data();
        std::string name;
        int idx = i;
        ASSERT_EQ(e->GetLine(idx, line, name), 0) << c.name << " " << i;
        const CPriceVector& v = line.m_priceVector;
        ASSERT_EQ(v.m_count, in.priceGrid.count) << name;
        double sum = 0, want = 0;
        for (int b = 0; b < v.m_count; ++b) sum += v.m_buckets[b];
        for (int b = cursor - c.periods[size_t(i)] + 1; b <= cursor; ++b) want += bars[size_t(b)].volume;
        EXPECT_NEAR(sum, want, want * 1e-4) << c.name << " " << name << " at " << cursor;
      }
    }
  }
}

TEST(SystemFormulas, TextbookValuesAtTheLastBar) {
  const auto& bars = Bars();
  const std::vector<double> c = Closes();
  const size_t n = c.size(), last = n - 1;
  auto mean = [&](size_t k) {
    double s = 0;
    for (size_t i = n - k; i < n; ++i) s += c[i];
    return s / static_cast<double>(k);
  };
  {
    auto f = System("MA");
    FormulaRun r = RunFormula(*f, bars);
    ASSERT_EQ(r.lines.size(), 4u);
    const int periods[4] = {5, 10, 20, 60};
    for (int i = 0; i < 4; ++i) ExpectNear(r.lines[i][last], mean(periods[i]), 1e-5, "MA");
  }
  {
    auto f = System("BOLL");
    FormulaRun r = RunFormula(*f, bars);
    ASSERT_EQ(r.lines.size(), 3u);
    double m = mean(20), ss = 0;
    for (size_t i = n - 20; i < n; ++i) ss += (c[i] - m) * (c[i] - m);
    double sd = std::sqrt(ss / 19);
    ExpectNear(r.lines[0][last], m, 1e-5, "BOLL");
    ExpectNear(r.lines[1][last], m + 2 * sd, 1e-4, "UB");
    ExpectNear(r.lines[2][last], m - 2 * sd, 1e-4, "LB");
  }
  {
    auto f = System("MACD");
    FormulaRun r = RunFormula(*f, bars);
    ASSERT_EQ(r.lines.size(), 3u);
    auto e12 = Ema(c, 12), e26 = Ema(c, 26);
    std::vector<double> dif(n);
    for (size_t i = 0; i < n; ++i) dif[i] = e12[i] - e26[i];
    auto dea = Ema(dif, 9);
    ExpectNear(r.lines[0][last], dif[last], 1e-3, "DIF");
    ExpectNear(r.lines[1][last], dea[last], 1e-3, "DEA");
    ExpectNear(r.lines[2][last], 2 * (dif[last] - dea[last]), 1e-3, "MACD");
  }
  {
    auto f = System("KDJ");
    FormulaRun r = RunFormula(*f, bars);
    ASSERT_EQ(r.lines.size(), 3u);
    std::vector<double> rsv(n);
    for (size_t i = 0; i < n; ++i) {
      double hh = -1e30, ll = 1e30;
      for (size_t j = (i >= 8 ? i - 8 : 0); j <= i; ++j) {
        hh = std::max(hh, double(bars[j].high));
        ll = std::min(ll, double(bars[j].low));
      }
      rsv[i] = hh > ll ? (c[i] - ll) / (hh - ll) * 100 : 0;
    }
    auto k = Sma(rsv, 3, 1), d = Sma(k, 3, 1);
    ExpectNear(r.lines[0][last], k[last], 1e-3, "K");
    ExpectNear(r.lines[1][last], d[last], 1e-3, "D");
    ExpectNear(r.lines[2][last], 3 * k[last] - 2 * d[last], 1e-3, "J");
  }
  {
    auto f = System("RSI");
    FormulaRun r = RunFormula(*f, bars);
    ASSERT_EQ(r.lines.size(), 3u);
    std::vector<double> up(n, 0), ab(n, 0);
    for (size_t i = 1; i < n; ++i) {
      up[i] = std::max(c[i] - c[i - 1], 0.0);
      ab[i] = std::fabs(c[i] - c[i - 1]);
    }
    const int periods[3] = {6, 12, 24};
    for (int p = 0; p < 3; ++p) {
      double want = Sma(up, periods[p], 1)[last] / Sma(ab, periods[p], 1)[last] * 100;
      ExpectNear(r.lines[p][last], want, 1e-3, "RSI");
    }
  }
  {
    auto f = System("WR");
    FormulaRun r = RunFormula(*f, bars);
    double hh = -1e30, ll = 1e30;
    for (size_t j = n - 10; j < n; ++j) {
      hh = std::max(hh, double(bars[j].high));
      ll = std::min(ll, double(bars[j].low));
    }
    ExpectNear(r.lines[0][last], 100 * (hh - c[last]) / (hh - ll), 1e-4, "WR1");
  }
  {
    auto f = System("ROC");
    FormulaRun r = RunFormula(*f, bars);
    ExpectNear(r.lines[0][last], 100 * (c[last] - c[last - 12]) / c[last - 12], 1e-4, "ROC");
  }
  {
    auto f = System("OBV");
    FormulaRun r = RunFormula(*f, bars);
    double obv = 0;
    for (size_t i = 1; i < n; ++i) obv += c[i] > c[i - 1] ? bars[i].volume : (c[i] < c[i - 1] ? -double(bars[i].volume) : 0);
    // The first bar counts 0 or its volume depending on where the series starts.
    double alt = obv + bars[0].volume;
    float got = r.lines[0][last];
    EXPECT_TRUE(std::fabs(got - obv) <= std::fabs(obv) * 1e-3 || std::fabs(got - alt) <= std::fabs(alt) * 1e-3)
        << got << " vs " << obv;
  }
}

// Screening formulas and K-line patterns give one line of 0 and 1 over real bars.
TEST(SystemFormulas, ScreeningAndPatternFormulasGiveOneLineOfTruths) {
  const auto& bars = Bars();
  for (int kind : {FORMULAR_CONDITION, FORMULAR_KLINEMODE}) {
    FormularList list;
    AppendSystemFormulas(kind, list);
    ASSERT_EQ(static_cast<int>(list.size()), SystemFormulaCount(kind));
    ASSERT_GT(list.size(), 3u);
    for (auto& f : list) {
      const std::string name = zv::GbkToUtf8(f->m_name);
      EXPECT_NE(f->m_block.systemFlag, 0) << name;
      EXPECT_FALSE(f->m_description.empty()) << name;
      FormulaRun r = RunFormula(*f, bars);
      ASSERT_EQ(r.rc, 0) << name;
      ASSERT_EQ(r.lines.size(), 1u) << name;
      EXPECT_EQ(r.last[0], static_cast<int>(bars.size()) - 1) << name;
      int truths = 0;
      for (int i = r.first[0]; i <= r.last[0]; ++i) {
        const float v = r.lines[0][static_cast<size_t>(i)];
        ASSERT_TRUE(v == 0.0f || v == 1.0f) << name << " bar " << i << ": " << v;
        truths += v == 1.0f;
      }
      // Over twenty years of days each holds now and then, never always.
      EXPECT_GT(truths, 0) << name;
      EXPECT_LT(truths, static_cast<int>(bars.size()) / 2) << name;
    }
  }
}

// Candles drawn for each pattern: a fall of twelve days, a hammer, a doji, a black day and the
// white one that engulfs it, a long black day, a small body below it and a white day closing
// past its middle (a morning star), a rise of five days, and a black day engulfing the last.
TEST(SystemFormulas, PatternsAndCrossesMarkTheBarsDrawnForThem) {
  std::vector<KlineRecord> bars;
  auto add = [&](float o, float h, float l, float c) {
    KlineRecord k{};
    k.time = static_cast<int32_t>(zv::MakeLocalTime(2026, 1, 5, 15)) + 86400 * static_cast<int32_t>(bars.size());
    k.open = o, k.high = h, k.low = l, k.close = c;
    k.volume = 100000, k.amount = c * 100000;
    bars.push_back(k);
  };
  for (int i = 0; i < 12; ++i) {
    const float c = 20.0f - 0.5f * static_cast<float>(i), o = c + 0.4f;
    add(o, o + 0.1f, c - 0.1f, c);
  }
  add(14.15f, 14.32f, 13.3f, 14.3f);  // 12 hammer
  add(14.3f, 14.6f, 14.0f, 14.3f);    // 13 doji
  add(14.4f, 14.45f, 13.75f, 13.8f);  // 14 black
  add(13.7f, 14.7f, 13.65f, 14.6f);   // 15 white, engulfing 14
  add(14.6f, 14.65f, 13.55f, 13.6f);  // 16 long black, engulfing 15
  add(13.4f, 13.5f, 13.3f, 13.45f);   // 17 small body below 16
  add(13.5f, 14.35f, 13.45f, 14.3f);  // 18 white past the middle of 16: morning star
  for (float c : {14.8f, 15.3f, 15.8f, 16.3f, 16.8f}) add(c - 0.4f, c + 0.1f, c - 0.5f, c);
  add(16.9f, 16.95f, 16.25f, 16.3f);  // 24 black, engulfing 23
  const struct {
    int kind;
    const char* name;
    std::vector<int> marked;
  } cases[] = {
      {FORMULAR_KLINEMODE, "锤头", {12}},         {FORMULAR_KLINEMODE, "十字星", {13}},
      {FORMULAR_KLINEMODE, "看涨吞没", {15}},     {FORMULAR_KLINEMODE, "看跌吞没", {16, 24}},
      {FORMULAR_KLINEMODE, "早晨之星", {18}},     {FORMULAR_CONDITION, "MA金叉", {21}},
      {FORMULAR_CONDITION, "KDJ金叉", {12, 18}},
  };
  for (const auto& c : cases) {
    auto f = System(zv::Utf8ToGbk(c.name), c.kind);
    ASSERT_NE(f, nullptr) << c.name;
    FormulaRun r = RunFormula(*f, bars);
    ASSERT_EQ(r.rc, 0) << c.name;
    ASSERT_EQ(r.lines.size(), 1u) << c.name;
    std::vector<int> marked;
    for (int i = std::max(r.first[0], 0); i <= r.last[0]; ++i)
      if (r.lines[0][static_cast<size_t>(i)] >= 0.1f) marked.push_back(i);
    EXPECT_EQ(marked, c.marked) << c.name;
  }
}
