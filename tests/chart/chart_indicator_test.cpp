// Indicator computation for the windows: lines, second formulas, ranges and titles.
#include <algorithm>
#include <functional>

#include "chart_fixture.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"

namespace {

using charttest::ChartTest;
using charttest::Ramp;

class ChartIndicator : public ChartTest {
 protected:
  // A user formula in the document's indicator list.
  CFormularContent* Add(const std::string& name, const std::string& source, std::vector<float> levels = {}) {
    auto f = std::make_unique<CFormularContent>();
    f->m_name = name;
    f->m_source = source;
    for (int i = 0; i < FORMULAR_MAX_LINES; ++i) f->m_block.lines[i] = i < static_cast<int>(levels.size()) ? levels[static_cast<size_t>(i)] : -1e21f;
    doc.m_formulaLists[0].push_back(f.get());
    list.push_back(std::move(f));
    return list.back().get();
  }
};

TEST_F(ChartIndicator, SecondFormulaLinesFollowTheFirst) {
  view->SetBars(Ramp(120));
  chart->m_curWindow = 2;
  chart->m_secondFormula[2] = "MTM";
  chart->CalcIndicator("MACD");
  const SubWindowLines& ls = chart->m_lines[2];
  ASSERT_EQ(ls.m_count, 5);
  EXPECT_EQ(chart->m_firstFormulaLines[2], 3);
  EXPECT_EQ(chart->m_lineNames[2][2], "macd");
  EXPECT_EQ(ls.m_line[2].m_drawType, DRAW_COLORSTICK);
  EXPECT_EQ(chart->m_lineNames[2][3], "mtm");
  EXPECT_EQ(chart->m_lineNames[2][4], "mtmma");
  EXPECT_EQ(ls.m_line[3].m_drawType, DRAW_LINE);
  // MTM over a ramp of 0.01 a bar: 12 bars back is 0.12.
  EXPECT_NEAR(ls.m_line[3].m_values[100], 0.12f, 1e-4);
  EXPECT_EQ(ls.m_line[3].m_first, 12);

  // A second formula that is not in the library leaves no lines at all.
  chart->m_secondFormula[2] = "NOSUCH";
  chart->CalcIndicator("MACD");
  EXPECT_EQ(chart->m_lines[2].m_count, 0);
  EXPECT_EQ(chart->m_firstFormulaLines[2], 3);
  EXPECT_EQ(chart->m_lines[2].m_line[63].m_storage.size(), 120u);  // arrays renewed all the same
}

TEST_F(ChartIndicator, PeriodFlagsAndMissingFormula) {
  view->SetBars(Ramp(50));
  CFormularContent* f = Add("DAYONLY", "X:CLOSE;");
  f->m_block.periodFlags[PeriodToIndex(PERIOD_WEEK)] = 0;
  view->m_period = PERIOD_WEEK;
  chart->m_curWindow = 1;
  chart->CalcIndicator("DAYONLY");
  EXPECT_EQ(chart->m_periodAllowed[1], 0);
  EXPECT_EQ(chart->m_lines[1].m_count, 1);  // it still runs
  chart->CalcIndicator("NOSUCH");
  EXPECT_EQ(chart->m_lines[1].m_count, 0);
}

TEST_F(ChartIndicator, UpdateRangeRules) {
  view->SetBars(Ramp(40));
  Add("STK", "A:CLOSE,STICK;\nB:CLOSE>0,BUYCASE;");
  chart->m_curWindow = 1;
  chart->CalcIndicator("STK");
  ASSERT_EQ(chart->m_lines[1].m_count, 2);
  ASSERT_EQ(chart->m_lines[1].m_line[0].m_drawType, DRAW_STICK);
  ASSERT_EQ(chart->m_lines[1].m_line[1].m_drawType, DRAW_BUYCASE);
  chart->m_firstBar = 0;
  chart->m_lastBar = 39;
  chart->m_maxValue[1] = -1e20f;
  chart->m_minValue[1] = 1e20f;
  chart->UpdateRange(chart->m_lines[1].m_line[0].m_values, 0, 0);
  EXPECT_EQ(chart->m_minValue[1], 0.0f);  // sticks reach down to 0
  EXPECT_NEAR(chart->m_maxValue[1], 10.39f, 1e-4);
  // A buycase line as line 1 leaves the range alone; as line 0 (no line index) it widens it.
  std::vector<float> big(40, 500.0f);
  chart->m_lines[1].m_line[1].m_values = big.data();
  chart->UpdateRange(big.data(), 0, 1);
  EXPECT_NEAR(chart->m_maxValue[1], 10.39f, 1e-4);
  chart->m_lines[1].m_line[0].m_drawType = DRAW_BUYCASE;
  chart->UpdateRange(big.data(), 0, 0);
  EXPECT_EQ(chart->m_maxValue[1], 500.0f);
}

TEST_F(ChartIndicator, ParameterText) {
  EXPECT_EQ(chart->FormatIndicatorParams("MACD"), "(12,26,9)");
  EXPECT_EQ(chart->FormatIndicatorParams("MA"), "(5,10,20,60)");
  CFormularContent* f = Add("HALF", "X:CLOSE*P;");
  f->m_block.paramCount = 2;
  f->m_paramNames[0] = "P";
  f->m_block.defaultValue[0] = 0.5f;
  f->m_paramNames[1] = "Q";
  f->m_block.defaultValue[1] = 3;
  f->ResetPeriodParams();
  EXPECT_EQ(chart->FormatIndicatorParams("HALF"), "(0.5,3)");
  Add("NOPARAM", "X:CLOSE;");
  EXPECT_EQ(chart->FormatIndicatorParams("NOPARAM"), "()");
  EXPECT_EQ(chart->FormatIndicatorParams("NOSUCH"), "");
}

TEST_F(ChartIndicator, ConstantLineIsDrawnAcrossTheMiddle) {
  view->SetBars(Ramp(60));
  Add("FIVE", "X:5;");
  Slot(1, "FIVE", 0.25f);
  view->SetClientSize(650, 400);
  QImage img = Draw();
  // The window range became 5 +- 0.001: the line lies across the window's middle.
  chart->m_curWindow = 1;
  chart->SetSubWindowRect(1);
  const QRect r = chart->m_rcWindow;
  const int mid = (r.top() + r.bottom()) / 2;
  int found = -1;
  for (int y = r.top(); y <= r.bottom(); ++y)
    if (img.pixelColor(300, y) == QColor(255, 255, 255)) found = y;  // line colour 1: white
  EXPECT_NEAR(found, mid, 1);
  EXPECT_TRUE(Drew("X 5"));
}

TEST_F(ChartIndicator, TitleShowsLastOrCursorValues) {
  KlineArray bars = Ramp(100);
  view->SetBars(bars);
  Draw();
  EXPECT_TRUE(Drew("600000"));
  EXPECT_TRUE(Drew("MA(5,10,20,60)  "));
  EXPECT_TRUE(Drew("MA1 10.97 "));  // mean of closes 10.95 .. 10.99
  view->m_crossHairOn = 1;
  chart->m_cursorBar = 50;
  chart->m_recalcRange = 1;
  Draw();
  EXPECT_TRUE(Drew("MA1 10.48 "));
}

TEST_F(ChartIndicator, WindowMessagesForPeriodAndIndexOnly) {
  view->SetBars(Ramp(60));
  CFormularContent* f = Add("DAYONLY", "X:CLOSE;");
  f->m_block.periodFlags[PeriodToIndex(PERIOD_DAY)] = 0;
  Slot(1, "DAYONLY", 0.25f);
  Draw();
  EXPECT_TRUE(Drew("此指标不能在本时间周期显示！"));
  Add("BREADTH", "X:ADVANCE;");
  Slot(2, "BREADTH", 0.25f);
  chart->m_dataChanged = 1;
  Draw();
  EXPECT_EQ(chart->m_indexOnly[1], 1);
  EXPECT_TRUE(Drew("BREADTH指标只能用于大盘指数"));
  // On a main index the same window draws its lines.
  view->m_stockCode = doc.IndexSymbol(0);
  view->m_stockKind = 0;
  Draw();
  EXPECT_FALSE(Drew("BREADTH指标只能用于大盘指数"));
}

}  // namespace

namespace {

// The windows' lines are computed again whenever what they are computed from changed, with no
// flag set by whoever changed it; the bars the user looks at stay.
TEST_F(ChartIndicator, LinesFollowTheirInputsWithoutAFlag) {
  view->SetBars(Ramp(120));
  view->stored = view->m_pBars;
  CFormularContent* x = Add("MYX", "X:CLOSE*N;");
  x->m_block.paramCount = 1;
  x->m_paramNames[0] = "n";
  x->m_block.minValue[0] = 1;
  x->m_block.maxValue[0] = 100;
  x->m_block.defaultValue[0] = 2;
  x->ResetPeriodParams();
  x->m_periodParams[0][static_cast<size_t>(PeriodToIndex(PERIOD_DAY))] = 3;
  Add("MYY", "Y:CLOSE*7;");
  Slot(1, "MYX", 0.25f);
  Draw();
  chart->Scroll(-20);
  Draw();
  const int first = chart->m_firstBar, last = chart->m_lastBar;
  // Window 1's line over the close at the last bar; -1 without a line.
  const auto factor = [&] {
    const SubWindowLines& ls = chart->m_lines[1];
    return ls.m_count == 1 ? ls.m_line[0].m_values[119] / view->m_pBars[119].close : -1.0f;
  };
  ASSERT_FLOAT_EQ(factor(), 2);
  const struct {
    const char* what;
    std::function<void()> change;
    float factor;
  } cases[] = {
      {"the formula's text", [&] { x->m_source = "X:CLOSE*N*2;", doc.FormulasChanged(); }, 4},
      {"the per-period switch", [&] { doc.m_sysCfg.params.autoSaveParams = 1; }, 6},
      {"a bar's values", [&] { view->m_pBars[119].close += 1, view->stored = view->m_pBars; }, 6},
      {"the window's formula", [&] { Slot(1, "MYY", 0.25f); }, 7},
      {"the formula deleted",
       [&] {
         auto& l = doc.m_formulaLists[0];
         l.erase(std::find(l.begin(), l.end(), FindFormula(&doc, 0, "MYY")));
         doc.FormulasChanged();
       },
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    Draw();
    EXPECT_FLOAT_EQ(factor(), c.factor);
    EXPECT_EQ(chart->m_firstBar, first);
    EXPECT_EQ(chart->m_lastBar, last);
  }
}

}  // namespace
