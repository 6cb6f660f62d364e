// Formula texts of conditions, the bars they need and their evaluation on one stock.
#include <gtest/gtest.h>

#include <cstring>

#include "formula/formularline.h"
#include "picking/conditionengine.h"
#include "picking_fixture.h"

namespace {

using zvtest::PickingTest;

TEST(ConditionNumber, ThreeDecimalsWithoutTrailingZeros) {
  const struct {
    float v;
    const char* text;
  } cases[] = {{5.0f, "5"}, {0.25f, "0.25"}, {-1.5f, "-1.5"}, {12.5f, "12.5"}, {0.0f, "0"},
               {100.0f, "100"}, {1.2344f, "1.234"}, {2.0004f, "2"}, {-0.0004f, "-0"}};
  // Values are rounded to three decimals, then trailing zeros and a bare point are dropped: 1.2344
  // gives "1.234" and 2.0004 gives "2". -0.0004 keeps its sign as "-0".
  for (const auto& c : cases) EXPECT_EQ(FormatConditionNumber(c.v), c.text) << c.v;
}

class ConditionText : public PickingTest {
 protected:
  void SetUp() override {
    PickingTest::SetUp();
    // MACD has three parameters, so its lines are written with (12,26,9). VOLX has none, so
    // ParametersFollowTheItem expects no brackets.
    macd = AddFormula(FORMULAR_INDICATOR, "MACD", "dif:ema(c,short)-ema(c,long);dea:ema(dif,mid);",
                      {{"short", 12}, {"long", 26}, {"mid", 9}});
    AddFormula(FORMULAR_INDICATOR, "VOLX", "v1:vol;v2:ma(vol,5);");
  }
  // A line index of -1 makes the operand the plain number; otherwise the index names a line of the
  // same formula, with 1 giving "MACD.DEA".
  ConditionItem Item(const char* name, int relation, float v1, float v2 = 0, int v1Line = -1, int v2Line = -1) {
    ConditionItem it = MakeConditionItem(doc.get(), COND_INDICATOR, name, 0);
    it.relation = relation;
    it.value1 = v1;
    it.value2 = v2;
    it.value1Line = v1Line;
    it.value2Line = v2Line;
    return it;
  }
  CFormularContent* macd = nullptr;
};

TEST_F(ConditionText, EveryRelationGivesItsTemplate) {
  const char* L = "\"MACD.DIF\"(12,26,9)";
  const struct {
    int relation;
    float v1, v2;
    int v1Line, v2Line;
    std::string want;
  } cases[] = {
      {REL_ABOVE, 5, 0, -1, -1, std::string(L) + ">5"},
      {REL_BELOW, 0.25f, 0, -1, -1, std::string(L) + "<0.25"},
      {REL_EQUAL, -1.5f, 0, -1, -1, std::string(L) + "=-1.5"},
      {REL_CROSS_UP, 0, 0, 1, -1, "cross(" + std::string(L) + ",\"MACD.DEA\")"},
      {REL_CROSS_DOWN, 0, 0, 1, -1, "cross(\"MACD.DEA\"," + std::string(L) + ")"},
      {REL_BETWEEN, 1, 2, -1, -1, std::string(L) + ">1 and " + L + "<2"},
      {REL_SLOW_UP, 3, 0, -1, 1, "slowupcross(3," + std::string(L) + ",\"MACD.DEA\")"},
      {REL_SLOW_DOWN, 3, 12.5f, -1, -1, "slowdowncross(3," + std::string(L) + ",12.5)"},
      {8, 1, 2, -1, -1, ""},
      {-1, 1, 2, -1, -1, ""},
  };
  // In the plain crosses the other line comes from value1Line: after L for an up cross, before it
  // for a down cross. The slow crosses write value1 first as a bar count, then take value2Line's
  // line if one is set, or value2 otherwise. Relations 8 and -1 give empty text.
  for (const auto& c : cases)
    EXPECT_EQ(CConditionEngine::ConditionToFormula(Item("MACD", c.relation, c.v1, c.v2, c.v1Line, c.v2Line), macd),
              c.want)
        << c.relation;
}

TEST_F(ConditionText, ParametersFollowTheItemAndAFormulaWithoutThemHasNoBrackets) {
  ConditionItem it = Item("MACD", REL_ABOVE, 0);
  it.params[0] = 5;
  it.params[1] = 34.5f;
  it.params[2] = 0.125f;
  it.params[3] = 99;  // beyond the formula's three parameters
  it.line = 1;
  // The item's parameters replace the defaults, formatted by FormatConditionNumber. Only as many
  // as the formula declares are written, so params[3] is dropped.
  EXPECT_EQ(CConditionEngine::ConditionToFormula(it, macd), "\"MACD.DEA\"(5,34.5,0.125)>0");

  ConditionItem v = Item("VOLX", REL_BELOW, 7, 0, 1);
  CFormularContent* volx = CConditionEngine::FindFormula(-1, "VOLX", doc.get());
  EXPECT_EQ(CConditionEngine::ConditionToFormula(v, volx), "\"VOLX.V1\"<\"VOLX.V2\"");
  volx->m_source = "w1:vol;w2:ma(vol,5);";  // an edited formula names its new lines
  // Line names are taken from m_source at call time and upper-cased, so renaming lines in the
  // source changes the text without any rebuild.
  EXPECT_EQ(CConditionEngine::ConditionToFormula(v, volx), "\"VOLX.W1\"<\"VOLX.W2\"");
}

TEST_F(ConditionText, FundamentalsUseOneTableForNameAndField) {
  ConditionItem it{};
  it.kind = COND_FUNDAMENTAL;
  it.relation = REL_BETWEEN;
  it.value1 = 100;
  it.value2 = 2000;
  it.value1Line = 3;  // ignored for fundamentals
  const struct {
    int line;
    const char* field;
    const char* nameUtf8;
  } cases[] = {{0, "1", "总股本(万股)"},   {3, "4", "法人股(万股)"}, {4, "5", "B股(万股)"},
               {6, "7", "流通A股(万股)"}, {23, "29", "利润总额(万元)"}, {30, "37", "净资产收益率(%)"},
               {31, "1", nullptr},        {-1, "1", nullptr}};
  for (const auto& c : cases) {
    it.line = c.line;
    const std::string f = std::string("finance(") + c.field + ")";
    EXPECT_EQ(CConditionEngine::ConditionToFormula(it, nullptr), f + ">100 and " + f + "<2000") << c.line;
    if (c.nameUtf8) {
      EXPECT_EQ(zv::GbkToUtf8(Fundamentals()[c.line].name), c.nameUtf8);
    }
  }
}

TEST_F(ConditionText, OtherKindsHaveNoText) {
  for (int kind : {int(COND_SCREEN), int(COND_KLINEMODE), int(COND_PRICE_ALARM), int(COND_RISE_ALARM), 0}) {
    ConditionItem it = Item("MACD", REL_ABOVE, 1);
    it.kind = kind;
    // Screens, patterns, both alarms and kind 0 all give an empty string, even with a formula and
    // a relation supplied.
    EXPECT_EQ(CConditionEngine::ConditionToFormula(it, macd), "") << kind;
  }
}

TEST_F(PickingTest, FindFormulaSearchesTheListOfTheKind) {
  CFormularContent* ind = AddFormula(FORMULAR_INDICATOR, "A1", "c;");
  CFormularContent* scr = AddFormula(FORMULAR_CONDITION, "A1", "c>1;");
  CFormularContent* pat = AddFormula(FORMULAR_KLINEMODE, "A1", "c>2;");
  // The same name exists in three lists, and the kind alone picks which list is searched. A
  // fundamental kind finds nothing.
  EXPECT_EQ(CConditionEngine::FindFormula(COND_INDICATOR, "A1", doc.get()), ind);
  EXPECT_EQ(CConditionEngine::FindFormula(COND_SCREEN, "A1", doc.get()), scr);
  EXPECT_EQ(CConditionEngine::FindFormula(COND_KLINEMODE, "A1", doc.get()), pat);
  EXPECT_EQ(CConditionEngine::FindFormula(COND_FUNDAMENTAL, "A1", doc.get()), nullptr);
  EXPECT_EQ(CConditionEngine::FindFormula(COND_INDICATOR, "A2", doc.get()), nullptr);
  // The alarm kinds ignore the name and the document and return the single instance that
  // BuildAlarmFormula keeps.
  EXPECT_EQ(CConditionEngine::FindFormula(COND_PRICE_ALARM, "", nullptr), BuildAlarmFormula(0));
  EXPECT_EQ(CConditionEngine::FindFormula(COND_RISE_ALARM, "", nullptr), BuildAlarmFormula(1));
}

TEST(AlarmFormulas, TwoDayOnlyFormulasWithTheirBounds) {
  CFormularContent* price = BuildAlarmFormula(0);
  CFormularContent* rise = BuildAlarmFormula(1);
  ASSERT_TRUE(price && rise);
  EXPECT_EQ(BuildAlarmFormula(0), price);  // made once
  EXPECT_EQ(BuildAlarmFormula(2), nullptr);
  EXPECT_EQ(zv::GbkToUtf8(price->m_name), "价格预警");
  EXPECT_EQ(zv::GbkToUtf8(rise->m_name), "涨跌幅预警");
  EXPECT_EQ(price->m_source, "(dynainfo(7))");
  EXPECT_EQ(rise->m_source, "(dynainfo(7)-dynainfo(3))*100/dynainfo(3)");
  EXPECT_EQ(zv::GbkToUtf8(price->m_paramNames[1]), "或价高于");
  EXPECT_EQ(zv::GbkToUtf8(rise->m_usage), "股票涨跌幅低于百分之 param#1\r\n 或高于百分之 param#2 ");
  // Each row holds max, min and default for parameter 0, then the same three for parameter 1.
  const float want[2][6] = {{9000, 0.1f, 10, 9000, 0.1f, 20}, {10000, -10000, -5, 10000, -10000, 5}};
  CFormularContent* fs[2] = {price, rise};
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(fs[k]->ParamCount(), 2);
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(fs[k]->m_block.maxValue[p], want[k][3 * p]);
      EXPECT_EQ(fs[k]->m_block.minValue[p], want[k][3 * p + 1]);
      EXPECT_EQ(fs[k]->m_block.defaultValue[p], want[k][3 * p + 2]);
    }
    // Of every period in the table, only code 5, which PeriodToName names the daily line, is
    // allowed for either alarm.
    for (int i = 0; i < CONDITION_PERIOD_COUNT; ++i)
      EXPECT_EQ(IsPeriodAllowed(ConditionPeriods()[i].code, fs[k]), ConditionPeriods()[i].code == 5 ? 1 : 0);
  }
}

TEST(ConditionPeriods, TableOrderAndNames) {
  EXPECT_EQ(PeriodToIndex(25), 0);
  EXPECT_EQ(PeriodToIndex(5), CONDITION_DAY_INDEX);
  EXPECT_EQ(PeriodToIndex(15), 10);
  // Codes are looked up by position in the table: 25 is first and 15 is at index 10. An unknown
  // code gives -1, and an unknown name gives an empty string.
  EXPECT_EQ(PeriodToIndex(0), -1);
  EXPECT_EQ(zv::GbkToUtf8(PeriodToName(5)), "日线");
  EXPECT_EQ(zv::GbkToUtf8(PeriodToName(2)), "15分钟线");
  EXPECT_EQ(PeriodToName(9), "");
  EXPECT_EQ(zv::GbkToUtf8(ConditionRelations()[REL_SLOW_DOWN]), "维持参数1周期后下破参数2");
}

class BarsNeeded : public PickingTest {};

TEST_F(BarsNeeded, FirstBarOfEveryLinePlusMarginOrAMarker) {
  AddFormula(FORMULAR_CONDITION, "XMA", "cross(ma(c,n),ma(c,m));", {{"n", 5}, {"m", 20}});
  AddFormula(FORMULAR_CONDITION, "LONG", "a:ma(c,3);b:ma(c,40);");
  AddFormula(FORMULAR_CONDITION, "EMA", "ema(c,12)>c;");
  AddFormula(FORMULAR_CONDITION, "BAD", "ma(c,;");
  auto item = [](int kind, const char* name, float p0 = 0, float p1 = 0) {
    ConditionItem it{};
    it.kind = kind;
    std::strcpy(it.name, name);
    it.params[0] = p0;
    it.params[1] = p1;
    return it;
  };
  const struct {
    ConditionItem item;
    int margin;
    int want;
  } cases[] = {
      // ma over n bars has its first value at bar n - 1; cross needs the bar before too.
      {item(COND_SCREEN, "XMA", 5, 20), 10, 30},
      {item(COND_SCREEN, "XMA", 5, 60), 10, 70},
      {item(COND_SCREEN, "XMA", 5, 20), 0, 20},
      {item(COND_SCREEN, "LONG"), 10, 49},
      {item(0, "ma(c,8)>c"), 10, 17},
      {item(COND_SCREEN, "EMA"), 10, -1},
      {item(0, "sma(c,5,1)"), 10, -1},
      {item(COND_SCREEN, "BAD"), 10, -2},
      {item(COND_SCREEN, "NONE"), 10, -2},
      {item(COND_FUNDAMENTAL, ""), 10, 1},
      {item(COND_PRICE_ALARM, ""), 10, 1},
      {item(COND_RISE_ALARM, ""), 10, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CConditionEngine::CalcBarsNeeded(c.item, doc.get(), c.margin), c.want) << c.item.name;
}

TEST_F(BarsNeeded, ReferenceStockWithFewBarsStillMeasures) {
  // 30 bars of the first reference stock: fewer than 500, so every symbol is tried and the
  // last one (without bars) leaves the formula measured on a series of its own.
  std::vector<float> closes(30, 10.0f);
  WriteCloses("600640", 1, closes);
  ConditionItem it{};
  it.kind = 0;
  std::strcpy(it.name, "ma(c,100)>c");
  // ma(c,100) first has a value at bar 99, so 99 + 10 = 109, even though only 30 bars are stored.
  EXPECT_EQ(CConditionEngine::CalcBarsNeeded(it, doc.get(), 10), 109);
}

class CalcCondition : public PickingTest {};

TEST_F(CalcCondition, ValueAtTheLastBarOrTheWholeLine) {
  AddFormula(FORMULAR_CONDITION, "UP", "c>ref(c,1);");
  AddFormula(FORMULAR_INDICATOR, "TWO", "a:c*2;b:c+n;", {{"n", 1}});
  KlineRecord* bars = AllocKlines(4);
  const float closes[] = {10, 12, 11, 13};
  for (int i = 0; i < 4; ++i) bars[i] = zvtest::CloseBar(zvtest::PickDay(i), closes[i]);

  ConditionItem up = MakeConditionItem(doc.get(), COND_SCREEN, "UP");
  EXPECT_EQ(CConditionEngine::CalcCondition(doc.get(), "600000", 1, 4, up, &bars, nullptr, true, nullptr), 1.0f);
  // The fourth argument is the bar count: with 3 bars the last close is 11, below 12, so UP gives
  // 0.
  EXPECT_EQ(CConditionEngine::CalcCondition(doc.get(), "600000", 1, 3, up, &bars, nullptr, true, nullptr), 0.0f);

  ConditionItem two = MakeConditionItem(doc.get(), COND_INDICATOR, "TWO", 1);
  two.params[0] = 100;
  EXPECT_EQ(CConditionEngine::CalcCondition(doc.get(), "600000", 1, 4, two, &bars, nullptr, false, nullptr), 113.0f);
  two.line = 0;
  EXPECT_EQ(CConditionEngine::CalcCondition(doc.get(), "600000", 1, 4, two, &bars, nullptr, false, nullptr), 26.0f);

  // An indicator line as its condition text: the line is read through a formula reference.
  ConditionItem cond = two;
  cond.line = 1;
  cond.relation = REL_ABOVE;
  cond.value1 = 112.5f;
  EXPECT_EQ(CConditionEngine::CalcCondition(doc.get(), "600000", 1, 4, cond, &bars, nullptr, true, nullptr), 1.0f);
  cond.value1 = 113.5f;
  EXPECT_EQ(CConditionEngine::CalcCondition(doc.get(), "600000", 1, 4, cond, &bars, nullptr, true, nullptr), 0.0f);
  cond.relation = REL_CROSS_UP;
  cond.value1Line = 0;  // "TWO.B" crossing "TWO.A"
  // Line B, at c + 100, stays above line A, at 2c, on every bar of these closes, so it never
  // crosses it.
  EXPECT_EQ(CConditionEngine::CalcCondition(doc.get(), "600000", 1, 4, cond, &bars, nullptr, true, nullptr), 0.0f);

  std::vector<float> values(4, -7.0f);
  CFormularLine line;
  line.m_values = values.data();
  // When a line is passed, the whole series is written into its buffer. Bar 0 has no previous
  // close, so the range starts at 1, and the function itself returns 0.
  EXPECT_EQ(CConditionEngine::CalcCondition(doc.get(), "600000", 1, 4, up, &bars, nullptr, true, &line), 0.0f);
  EXPECT_EQ(line.m_first, 1);
  EXPECT_EQ(line.m_last, 3);
  EXPECT_EQ(values[1], 1.0f);
  EXPECT_EQ(values[2], 0.0f);
  EXPECT_EQ(values[3], 1.0f);

  ConditionItem missing = MakeConditionItem(doc.get(), COND_SCREEN, "GONE");
  // Without a line buffer a missing formula gives 0; only the series form reports -1.
  EXPECT_EQ(CConditionEngine::CalcCondition(doc.get(), "600000", 1, 4, missing, &bars, nullptr, true, nullptr), 0.0f);
  // A missing or failing formula is never a readable series.
  EXPECT_EQ(CConditionEngine::CalcCondition(doc.get(), "600000", 1, 4, missing, &bars, nullptr, true, &line), -1.0f);
  AddFormula(FORMULAR_CONDITION, "BROKEN", "c>(;");
  ConditionItem broken = MakeConditionItem(doc.get(), COND_SCREEN, "BROKEN");
  EXPECT_EQ(CConditionEngine::CalcCondition(doc.get(), "600000", 1, 4, broken, &bars, nullptr, true, &line), -1.0f);
  ConditionItem beyond = two;
  beyond.line = 5;
  EXPECT_EQ(CConditionEngine::CalcCondition(doc.get(), "600000", 1, 4, beyond, &bars, nullptr, false, &line), -1.0f);
  FreeKlines(bars);
}

TEST_F(CalcCondition, LoadsTheBarsOfTheCondition) {
  WriteCloses("600001", 1, {1, 2, 3, 4, 5, 6});
  KlineRecord* bars = nullptr;
  // Asking for 4 bars out of 6 stored ones gives the last four, with closes 3 to 6.
  EXPECT_EQ(CConditionEngine::LoadConditionKline(doc.get(), "600001", 1, &bars, 4, PERIOD_DAY, nullptr, 0, true,
                                                 nullptr, nullptr),
            4);
  ASSERT_NE(bars, nullptr);
  EXPECT_EQ(bars[0].close, 3.0f);
  EXPECT_EQ(bars[3].close, 6.0f);
  // A past day of a tick period reads that day's snapshot, and no snapshot gives no bar.
  TickList ticks;
  const int32_t day = zvtest::PickDay(3);
  EXPECT_EQ(CConditionEngine::LoadConditionKline(doc.get(), "600001", 1, &bars, -1, PERIOD_MIN1, &ticks, 0, true, &day,
                                                 nullptr),
            0);
  // The call that returns no bar still leaves the earlier buffer in bars.
  EXPECT_NE(bars, nullptr);
  // The day period on a past date reads the stored bars up to that date.
  EXPECT_EQ(CConditionEngine::LoadConditionKline(doc.get(), "600001", 1, &bars, 10, PERIOD_DAY, nullptr, 0, true, &day,
                                                 nullptr),
            4);
  FreeKlines(bars);
}

}  // namespace
