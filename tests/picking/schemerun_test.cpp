// Picking schemes and the featured-formula report over a fixture market.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "picking/alarmstore.h"
#include "picking/pickevalreport.h"
#include "picking/schemerun.h"
#include "platform/commandids.h"
#include "picking_fixture.h"

namespace {

class SchemeRun : public zvtest::PickingTest {
 protected:
  void SetUp() override {
    PickingTest::SetUp();
    // Closes end at 30 (stock 0, 2, ...) or 10 (1, 3, ...); a B share and an index that end
    // high too must stay out of the scheme's range.
    for (int i = 0; i < 6; ++i) Add(Code(i), i % 3 == 2 ? KIND_SZ_A : KIND_SH_A, i % 2 == 0 ? 30.0f : 10.0f);
    Add("900901", KIND_SH_B, 30.0f);
    Add("000300", KIND_SH_INDEX, 30.0f);
    AddFormula(FORMULAR_CONDITION, "Dovrel", "c>ma(c,10)+x;", {{"x", 0}});
  }
  void Add(const std::string& code, int kind, float last) {
    AddStock(code, kind, last, last);
    std::vector<float> closes(24, 20.0f);
    closes.push_back(last);
    WriteCloses(code, kind, closes);
  }
  static std::string Code(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", i % 3 == 2 ? 1 + i : 600000 + i);
    return buf;
  }
  static std::set<std::string> Codes(const std::vector<StockListItem>& v) {
    std::set<std::string> s;
    for (const StockListItem& r : v) s.insert(r.code);
    return s;
  }
};

TEST_F(SchemeRun, PicksTheAShareStocksWhereTheFormulaHoldsToday) {
  const std::vector<StockListItem> stocks = SchemeStocks(doc.get());
  EXPECT_EQ(Codes(stocks), (std::set<std::string>{"600000", "600001", "000003", "600003", "600004", "000006"}));
  ConditionItem c = BuildSchemeCondition("Dovrel", doc.get());
  EXPECT_EQ(c.kind, COND_SCREEN);
  EXPECT_EQ(c.periodIndex, CONDITION_DAY_INDEX);
  EXPECT_EQ(c.side, 1);
  EXPECT_EQ(c.value1Line, -1);
  EXPECT_EQ(c.value2Line, -1);
  EXPECT_EQ(c.barsNeeded, 9 + 10);  // ma(c,10) has a value from bar 9, plus the margin

  CSchemeRun run(doc.get());
  std::vector<std::pair<int, int>> steps;
  run.Run(c, stocks, [&](int done, int picked) {
    steps.emplace_back(done, picked);
    return true;
  });
  EXPECT_EQ(Codes(run.m_results), (std::set<std::string>{"600000", "000003", "600004"}));
  ASSERT_EQ(steps.size(), stocks.size());
  EXPECT_EQ(steps.back(), std::make_pair(6, 3));
  EXPECT_FALSE(run.m_stopped);

  // The first parameter raises the bar: 30 is not above 21 + 10.
  c.params[0] = 10;
  run.Run(c, stocks, {});
  EXPECT_TRUE(run.m_results.empty());
}

TEST_F(SchemeRun, StopKeepsWhatWasPickedAndAMissingFormulaPicksNothing) {
  const std::vector<StockListItem> stocks = SchemeStocks(doc.get());
  CSchemeRun run(doc.get());
  run.Run(BuildSchemeCondition("Dovrel", doc.get()), stocks, [](int done, int) { return done < 3; });
  EXPECT_TRUE(run.m_stopped);
  EXPECT_EQ(run.m_done, 3);
  for (const StockListItem& s : run.m_results) EXPECT_TRUE(Codes(std::vector<StockListItem>(stocks.begin(), stocks.begin() + 3)).count(s.code));

  // "Ulmaro" is not in the library: every stock is visited, none picked.
  const ConditionItem missing = BuildSchemeCondition("Ulmaro", doc.get());
  EXPECT_EQ(missing.barsNeeded, -2);
  int last = 0;
  run.Run(missing, stocks, [&](int done, int) {
    last = done;
    return true;
  });
  EXPECT_EQ(last, 6);
  EXPECT_TRUE(run.m_results.empty());
  EXPECT_FALSE(run.m_stopped);
}

TEST_F(SchemeRun, EvaluatorKnowsOnlyTheLibrarysFormulas) {
  // 600000 trades at 30, below the alert's 40: the engine's alert formula would hold.
  ConditionItem alert{};
  alert.kind = COND_PRICE_ALARM;
  alert.periodIndex = CONDITION_DAY_INDEX;
  alert.value1Line = alert.value2Line = -1;
  alert.params[0] = 40;
  alert.params[1] = 50;
  KlineArray bars;
  const int n =
      CConditionEngine::LoadConditionKline(doc.get(), "600000", KIND_SH_A, bars, 1, PERIOD_DAY, nullptr, true, nullptr);
  ASSERT_GT(n, 0);
  KlineRecord* p = bars.data();
  EXPECT_NE(CConditionEngine::FindFormula(COND_PRICE_ALARM, "", doc.get()), nullptr);
  EXPECT_EQ(CSelectEvaluator::FindFormula(COND_PRICE_ALARM, "", doc.get()), nullptr);
  EXPECT_EQ(CSelectEvaluator::FindFormula(COND_RISE_ALARM, "", doc.get()), nullptr);
  EXPECT_NE(CSelectEvaluator::FindFormula(COND_SCREEN, "Dovrel", doc.get()), nullptr);
  EXPECT_EQ(CSelectEvaluator::CalcCondition(doc.get(), "600000", KIND_SH_A, n, alert, &p, nullptr, true, nullptr), 0.0f);

  ASSERT_NE(FindPickingScheme(33002), nullptr);
  EXPECT_STREQ(FindPickingScheme(33002)->formula, "Tovenar");
  EXPECT_EQ(FindPickingScheme(33002)->param1, 60.0f);
  EXPECT_EQ(FindPickingScheme(32999)->param1, 0.05f);
  EXPECT_EQ(FindPickingScheme(33003), nullptr);
}

// A new data root's library runs each fixed scheme: over a market of stocks each drawn for one
// scheme's idea (and one that shows none), a scheme picks its own stock only.
class ShippedSchemes : public zvtest::PickingTest {
 protected:
  static std::set<std::string> Codes(const std::vector<StockListItem>& v) {
    std::set<std::string> s;
    for (const StockListItem& r : v) s.insert(r.code);
    return s;
  }
  // Day bars of the closes (high = low = close) and volumes.
  void AddBars(const std::string& code, const std::vector<std::pair<float, float>>& closeVolumes) {
    AddStock(code, KIND_SH_A, closeVolumes.back().first, closeVolumes[closeVolumes.size() - 2].first);
    std::vector<KlineRecord> bars;
    for (size_t i = 0; i < closeVolumes.size(); ++i) {
      KlineRecord k = zvtest::CloseBar(zvtest::PickDay(static_cast<int>(i)), closeVolumes[i].first);
      k.volume = closeVolumes[i].second;
      bars.push_back(k);
    }
    ASSERT_TRUE(WriteKline(doc->KlineFiles(), code, KIND_SH_A, bars.data(), static_cast<int>(bars.size()), true));
  }
  // From 15 down 0.03 a day, at 1000 shares: no average, MACD or breakout signal of its own.
  static std::vector<std::pair<float, float>> Falling(int n) {
    std::vector<std::pair<float, float>> v;
    for (int i = 0; i < n; ++i) v.emplace_back(15.0f - 0.03f * static_cast<float>(i), 1000.0f);
    return v;
  }
};

TEST_F(ShippedSchemes, EachPicksTheStockDrawnForIt) {
  ASSERT_TRUE(SerializeFormularLibrary(doc.get(), FORMULAR_CONDITION, true));
  // Dovrel: the fall, then a rise of 1.0 on 1500 shares lifts the 5-day average over the 10-day one.
  auto bars = Falling(129);
  bars.emplace_back(bars.back().first + 1.0f, 1500.0f);
  AddBars("600001", bars);
  // Ulmaro: the fall, a step up of 0.5 eight days before (the averages crossed then), and a 6 %
  // rise on three times the volume.
  bars = Falling(122);
  for (int i = 0; i < 7; ++i) bars.emplace_back(Falling(122).back().first + 0.5f, 1000.0f);
  bars.emplace_back(bars.back().first * 1.06f, 3000.0f);
  AddBars("600002", bars);
  // Saskel: the fall, six days of 4 % losses, then an 8 % rebound.
  bars = Falling(123);
  for (int i = 0; i < 6; ++i) bars.emplace_back(bars.back().first * 0.96f, 1000.0f);
  bars.emplace_back(bars.back().first * 1.08f, 1000.0f);
  AddBars("600003", bars);
  // Pyrrin: 100 days up 0.05 to 15, eight flat days (DIF sinks under DEA above zero), then 1.0 up.
  bars.clear();
  for (int i = 0; i < 109; ++i) bars.emplace_back(std::min(10.0f + 0.05f * static_cast<float>(i), 15.0f), 1000.0f);
  bars.emplace_back(16.0f, 1000.0f);
  AddBars("600004", bars);
  // Tovenar: flat at 10, then 3 % above every high of the 60 days on 1500 shares.
  bars.assign(129, {10.0f, 1000.0f});
  bars.emplace_back(10.3f, 1500.0f);
  AddBars("600005", bars);
  // None: the fall alone.
  AddBars("600006", Falling(130));

  const std::vector<StockListItem> stocks = SchemeStocks(doc.get());
  ASSERT_EQ(stocks.size(), 6u);
  const struct {
    int command;
    const char* picked;
  } cases[] = {{ID_SCHEME_DOVREL, "600001"},
               {ID_SCHEME_ULMARO, "600002"},
               {ID_SCHEME_SASKEL, "600003"},
               {ID_SCHEME_PYRRIN, "600004"},
               {ID_SCHEME_TOVENAR, "600005"}};
  for (const auto& c : cases) {
    const PickingScheme* scheme = FindPickingScheme(c.command);
    ASSERT_NE(scheme, nullptr);
    SCOPED_TRACE(scheme->formula);
    const ConditionItem condition = BuildSchemeCondition(*scheme, doc.get());
    EXPECT_GE(condition.barsNeeded, -1);
    CSchemeRun run(doc.get());
    EXPECT_EQ(run.Run(condition, stocks, {}), 1);
    EXPECT_EQ(Codes(run.m_results), std::set<std::string>{c.picked});
  }
}

// ---- the featured-formula report ---------------------------------------------------------

class PickEvalReport : public SchemeRun {
 protected:
  CFormularContent* Featured(const char* group, const char* name, const char* text, const char* notes) {
    CFormularContent* f = AddFormula(FORMULAR_CONDITION, name, text);
    f->m_group = zv::Utf8ToGbk(group);
    f->m_notes = zv::Utf8ToGbk(notes);
    return f;
  }
  std::string Bars(const std::string& code, KlineArray& bars) {
    CConditionEngine::LoadConditionKline(doc.get(), code, KIND_SH_A, bars, -1, PERIOD_DAY, nullptr, true, nullptr);
    return code;
  }
};

TEST_F(PickEvalReport, ListsTheHoldingFormulasOfEachGroup) {
  Featured("01 指标选股", "UP", "c>25;", "收盘高于25");
  Featured("01 指标选股", "LOW", "c<15;", "收盘低于15");
  CFormularContent* nine = Featured("01 指标选股", "NINE", "c>0;", "九个参数");
  nine->m_block.paramCount = 9;
  Featured("02 特色选股公式", "FLAT", "c=20;", "");
  Featured("其它", "ANY", "c>0;", "不在两组");
  CPickEvalReport report(doc.get());
  report.CollectFormulas(PERIOD_DAY, false);
  ASSERT_EQ(report.m_group1.size(), 2u);  // nine parameters: never listed
  ASSERT_EQ(report.m_group2.size(), 1u);
  EXPECT_EQ(report.m_collected, 1);

  KlineArray bars;
  Bars("600000", bars);  // ends at 30
  report.Select("600000", KIND_SH_A, static_cast<int>(bars.size()), bars.data());
  report.Evaluate("600000", KIND_SH_A, static_cast<int>(bars.size()), bars.data(), nullptr, false);
  EXPECT_EQ(zv::GbkToUtf8(report.m_result1), "UP\n  收盘高于25\n");
  EXPECT_EQ(zv::GbkToUtf8(report.m_result2), "无\n");
  // The same stock again: nothing computed; a forced run computes.
  report.Select("600000", KIND_SH_A, static_cast<int>(bars.size()), bars.data());
  report.Evaluate("600000", KIND_SH_A, static_cast<int>(bars.size()), bars.data(), nullptr, false);
  EXPECT_EQ(report.m_evaluations, 1);

  // A stock at 10 meets LOW; with two entries a line break comes between them.
  Featured("01 指标选股", "TEN", "c=10;", "收盘等于10");
  report.CollectFormulas(PERIOD_DAY, false);  // collected once: TEN not seen yet
  EXPECT_EQ(report.m_group1.size(), 2u);
  report.CollectFormulas(PERIOD_DAY, true);
  Bars("600001", bars);
  report.Select("600001", KIND_SH_A, static_cast<int>(bars.size()), bars.data());
  report.Evaluate("600001", KIND_SH_A, static_cast<int>(bars.size()), bars.data(), nullptr, false);
  EXPECT_EQ(report.m_evaluations, 2);
  EXPECT_EQ(zv::GbkToUtf8(report.m_result1), "LOW\n  收盘低于15\n\nTEN\n  收盘等于10\n");
  EXPECT_EQ(zv::GbkToUtf8(report.ReportText(600)),
            "特色选股评测\r\nLOW\n  收盘低于15\n\nTEN\n  收盘等于10\n\r\n选股综合评测\r\n无\n");
}

// The step may pump events that reach the report again (another chart's paint). While it is
// evaluated, no request changes its stock or formulas or starts a run inside the run; the run
// ends with its own stock's texts, and afterwards requests work as before.
TEST_F(PickEvalReport, RequestsDuringAnEvaluationLeaveItAlone) {
  Featured("01 指标选股", "UP", "c>25;", "收盘高于25");
  Featured("01 指标选股", "LOW", "c<15;", "收盘低于15");
  Featured("02 特色选股公式", "FLAT", "c=20;", "");
  KlineArray a, b;
  Bars("600000", a);  // ends at 30
  Bars("600001", b);  // ends at 10
  const auto evaluate = [](CPickEvalReport& r, const std::string& code, KlineArray& bars, bool force,
                           const std::function<void(int, int)>& step = {}) {
    r.Evaluate(code, KIND_SH_A, static_cast<int>(bars.size()), bars.data(), nullptr, force, step);
  };
  const struct {
    const char* request;
    std::function<void(CPickEvalReport&)> run;
  } cases[] = {
      {"another stock selected",
       [&](CPickEvalReport& r) { r.Select("600001", KIND_SH_A, static_cast<int>(b.size()), b.data()); }},
      {"another stock evaluated",
       [&](CPickEvalReport& r) {
         r.Select("600001", KIND_SH_A, static_cast<int>(b.size()), b.data());
         evaluate(r, "600001", b, false);
       }},
      {"the same stock forced", [&](CPickEvalReport& r) { evaluate(r, "600000", a, true); }},
      // Last: the formula it adds stays in the document.
      {"the formulas collected again",
       [&](CPickEvalReport& r) {
         Featured("01 指标选股", "LATE", "c>0;", "");
         r.CollectFormulas(PERIOD_DAY, true);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    CPickEvalReport report(doc.get());
    report.CollectFormulas(PERIOD_DAY, false);
    report.Select("600000", KIND_SH_A, static_cast<int>(a.size()), a.data());
    std::vector<int> steps;
    evaluate(report, "600000", a, false, [&](int done, int total) {
      EXPECT_EQ(total, 3);
      steps.push_back(done);
      if (done == 1) c.run(report);
    });
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(report.m_evaluations, 1);
    EXPECT_EQ(report.m_code, "600000");
    EXPECT_EQ(report.m_stale, 0);
    EXPECT_EQ(report.m_group1.size(), 2u);
    EXPECT_EQ(zv::GbkToUtf8(report.m_result1), "UP\n  收盘高于25\n");
    EXPECT_EQ(zv::GbkToUtf8(report.m_result2), "无\n");
    EXPECT_FALSE(report.Evaluating());

    report.Select("600001", KIND_SH_A, static_cast<int>(b.size()), b.data());
    evaluate(report, "600001", b, false);
    EXPECT_EQ(report.m_evaluations, 2);
    EXPECT_EQ(zv::GbkToUtf8(report.m_result1), "LOW\n  收盘低于15\n");
  }
}

// Two charts of different stocks ask the one report in turn: each stock's finished texts come
// back without evaluating again, under the number they had, until what they were evaluated for
// changes. A trade moving the last date's bar is no such change.
TEST_F(PickEvalReport, KeepsEachStocksTextsUntilTheirDataOrFormulasChange) {
  CFormularContent* up = Featured("01 指标选股", "UP", "c>25;", "收盘高于25");
  Featured("01 指标选股", "LOW", "c<15;", "收盘低于15");
  Featured("02 特色选股公式", "FLAT", "c=20;", "");
  int period = PERIOD_DAY;
  const struct {
    const char* change;
    std::function<void(KlineArray& a)> run;
    bool aStale, bStale;
  } cases[] = {
      {"nothing", [](KlineArray&) {}, false, false},
      {"a trade moves the last bar",
       [](KlineArray& a) {
         a.back().close += 1;
         a.back().volume += 100;
       },
       false, false},
      {"a new date",
       [](KlineArray& a) {
         KlineRecord next = a.back();
         next.time += 86400;
         a.push_back(next);
       },
       true, false},
      {"an older bar corrected", [](KlineArray& a) { a[a.size() - 2].close += 1; }, true, false},
      {"a formula's notes", [&](KlineArray&) { up->m_notes = zv::Utf8ToGbk("收盘高于二十五"); }, true, true},
      {"a formula's text", [&](KlineArray&) { up->m_source = "c>26;"; }, true, true},
      {"the formulas collected for another period", [&](KlineArray&) { period = PERIOD_WEEK; }, true, true},
      // Last: the formula it adds stays in the document.
      {"the formulas collected again with another",
       [&](KlineArray&) { Featured("01 指标选股", "ANOTHER", "c>0;", ""); }, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    up->m_notes = zv::Utf8ToGbk("收盘高于25");
    up->m_source = "c>25;";
    period = PERIOD_DAY;
    KlineArray a, b;
    Bars("600000", a);  // ends at 30
    Bars("600001", b);  // ends at 10
    CPickEvalReport report(doc.get());
    const auto show = [&](const std::string& code, KlineArray& bars) {
      report.CollectFormulas(period, true);
      report.Select(code, KIND_SH_A, static_cast<int>(bars.size()), bars.data());
      const bool stale = report.m_stale;
      report.Evaluate(code, KIND_SH_A, static_cast<int>(bars.size()), bars.data(), nullptr, false);
      return stale;
    };
    EXPECT_TRUE(show("600000", a));
    const std::string textA = report.m_result1;
    const unsigned stampA = report.m_textStamp;
    EXPECT_EQ(zv::GbkToUtf8(textA), "UP\n  收盘高于25\n");
    EXPECT_TRUE(show("600001", b));
    const unsigned stampB = report.m_textStamp;
    EXPECT_NE(stampB, stampA);
    for (int turn = 0; turn < 3; ++turn) {
      EXPECT_FALSE(show("600000", a));
      EXPECT_EQ(report.m_result1, textA);
      EXPECT_EQ(report.m_textStamp, stampA);
      EXPECT_FALSE(show("600001", b));
      EXPECT_EQ(zv::GbkToUtf8(report.m_result1), "LOW\n  收盘低于15\n");
      EXPECT_EQ(report.m_textStamp, stampB);
    }
    EXPECT_EQ(report.m_evaluations, 2);

    c.run(a);
    EXPECT_EQ(show("600000", a), c.aStale);
    EXPECT_EQ(show("600001", b), c.bStale);
    EXPECT_EQ(report.m_evaluations, 2 + c.aStale + c.bStale);
    // Evaluated again, each is kept as it is now.
    EXPECT_FALSE(show("600000", a));
    EXPECT_FALSE(show("600001", b));
    EXPECT_EQ(report.m_evaluations, 2 + c.aStale + c.bStale);
  }
}

// Only what the report is made of counts: the two groups' formulas and any formula its words
// could be looked up from by name. Formulas are collected once, so a formula moving into or out
// of a group must count by itself.
TEST_F(PickEvalReport, KeptTextsOutliveEditsOfFormulasOutsideTheGroups) {
  CFormularContent* up = Featured("01 指标选股", "UP", "c>25;", "收盘高于25");
  CFormularContent* other = Featured("其它", "ANY", "c>0;", "不在两组");
  CFormularContent* namesake = Featured("其它", "UP", "c>0;", "同名");
  const std::string featured = zv::Utf8ToGbk("01 指标选股"), elsewhere = zv::Utf8ToGbk("其它");
  const struct {
    const char* change;
    std::function<void()> run;
    bool stale;
  } cases[] = {
      {"nothing", [] {}, false},
      {"another group's formula edited",
       [&] {
         other->m_source = "c>1;";
         other->m_notes = "x";
         other->m_description = "y";
       },
       false},
      {"another group's formula moved into a featured group", [&] { other->m_group = featured; }, true},
      {"a featured formula moved out", [&] { up->m_group = elsewhere; }, true},
      {"a featured formula's namesake elsewhere edited", [&] { namesake->m_notes = "z"; }, true},
  };
  KlineArray a;
  Bars("600000", a);
  const int n = static_cast<int>(a.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    up->m_group = featured;
    other->m_group = elsewhere;
    other->m_source = "c>0;";
    other->m_notes = namesake->m_notes = "";
    CPickEvalReport report(doc.get());
    report.CollectFormulas(PERIOD_DAY, false);
    report.Select("600000", KIND_SH_A, n, a.data());
    report.Evaluate("600000", KIND_SH_A, n, a.data(), nullptr, false);
    report.Select("700000", KIND_SH_A, n, a.data());
    ASSERT_EQ(report.m_stale, 1);
    c.run();
    report.CollectFormulas(PERIOD_DAY, false);
    report.Select("600000", KIND_SH_A, n, a.data());
    EXPECT_EQ(report.m_stale, c.stale ? 1 : 0);
    EXPECT_EQ(report.m_evaluations, 1);
  }
}

// The kept texts are bounded: the stock asked longest ago is evaluated again.
TEST_F(PickEvalReport, KeepsOnlyTheRecentStocksTexts) {
  Featured("01 指标选股", "UP", "c>25;", "收盘高于25");
  KlineArray a;
  Bars("600000", a);
  const int n = static_cast<int>(a.size());
  for (const size_t others : {CPickEvalReport::kKeptReports - 1, CPickEvalReport::kKeptReports}) {
    SCOPED_TRACE(others);
    CPickEvalReport report(doc.get());
    report.CollectFormulas(PERIOD_DAY, false);
    for (size_t i = 0; i <= others; ++i) {
      const std::string code = i == 0 ? "600000" : "7" + std::to_string(100000 + i);
      report.Select(code, KIND_SH_A, n, a.data());
      report.Evaluate(code, KIND_SH_A, n, a.data(), nullptr, false);
    }
    EXPECT_EQ(report.m_evaluations, static_cast<int>(others) + 1);
    report.Select("600000", KIND_SH_A, n, a.data());
    EXPECT_EQ(report.m_stale, others >= CPickEvalReport::kKeptReports ? 1 : 0);
  }
}

TEST(PickEvalWrap, LinesOfTheWidthWithoutCuttingACharacter) {
  // Width 60 px gives 7 bytes a line.
  struct Case {
    const char* text;
    const char* wrapped;
  } cases[] = {
      {"abcdefg", "abcdefg"},                          // fits exactly
      {"abcdefghij", "abcdefg\r\nhij"},                // plain cut
      {"abcd\xB0\xA1\xB0\xA1", "abcd\xB0\xA1\r\n\xB0\xA1"},  // the 7th byte leads a character: cut at 6
      {"abc\xB0\xA1\xB0\xA1x", "abc\xB0\xA1\xB0\xA1\r\nx"},  // two whole characters end the piece
      {"ab\ncdefghij", "ab\ncdefghi\r\nj"},            // break inside: the piece ends after it
      {"ab\r\ncdefghij", "ab\r\ncdefghi\r\nj"},        // \r\n is one break
      {"abcdef\nghijk", "abcdef\nghijk"},              // break at the last byte: the piece whole
  };
  for (const Case& c : cases) EXPECT_EQ(WrapReportText(c.text, 60), c.wrapped) << c.text;
}

}  // namespace
