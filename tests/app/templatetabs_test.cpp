// The status bar's tab row over a chart, clicked as a user clicks it: templates lay the chart
// out, common indicators go into the selected sub-chart, "另存模板" saves the chart's windows,
// the minute chart has its two indicators; and the row's rules against a recorded chart.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QLineEdit>
#include <QTest>

#include "app/formulahost.h"
#include "app/keywizard.h"
#include "app/mainframe.h"
#include "app/mainstatusbar.h"
#include "app/skin.h"
#include "app/templatetabs.h"
#include "app_support.h"
#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/stockkind.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "formula/indicatortemplates.h"
#include "formulaui/formulaui.h"
#include "formulaui/templatesavedlg.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "quoteboard/reportpage.h"
#include "quoteboard/reportview.h"
#include "support/tempdir.h"
#include "taview/klineshowview.h"

namespace {

std::string G(const char* utf8) { return zv::Utf8ToGbk(utf8); }

std::vector<std::string> Utf8(const std::vector<std::string>& gbk) {
  std::vector<std::string> out;
  for (const auto& s : gbk) out.push_back(zv::GbkToUtf8(s));
  return out;
}

class TemplateTabsFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    apptest::App();
    ASSERT_EQ(apptest::PrepareFrameRoot(root.path()), "");
    frame = apptest::CreateOfflineFrame();
    ASSERT_NE(frame, nullptr);
    frame->Stores().Doc().m_stockData.AddOrRenameStock("600000", "600000", "", KIND_SH_A);
    frame->runRiskTip = [](CRiskTipDlg&) {};
    ASSERT_TRUE(apptest::StartOffline(*frame));
    ASSERT_NE(frame->Board(), nullptr);
    frame->Board()->ShowPage(REPORT_TAB_SH);
    bar = frame->StatusBar();
  }
  void TearDown() override {
    frame.reset();
  }
  void ClickTab(int k) { QTest::mouseClick(bar, Qt::LeftButton, {}, CTemplateTabs::TabRect(k).center()); }
  std::vector<std::string> Windows(CPlimoKlineShowView* v) {
    std::vector<std::string> out;
    for (int w = 0; w < v->CurrentWindowCount(); ++w) out.push_back(v->WindowName(w));
    return out;
  }
  // Templates 趋势 (MA, MACD, KDJ) and 量能 (BOLL, VOL), and a chart opened over them.
  void OpenChartOverTwoTemplates() {
    WriteTemplateNames(G("模板,指标,趋势,量能"));
    WriteTemplateFormulars(1, "MA,MACD,KDJ");
    WriteTemplateFormulars(2, "BOLL,VOL");
    ASSERT_TRUE(frame->OnCommand(ID_TECH_ANALYSIS));
    QApplication::processEvents();
  }
  CFormularContent* Indicator(const char* name) { return FindFormula(&frame->Stores().Doc(), FORMULAR_INDICATOR, name); }
  // The chart over two templates and a second chart window beside it: both charts, or nulls.
  std::pair<CPlimoKlineShowView*, CPlimoKlineShowView*> OpenTwoCharts() {
    OpenChartOverTwoTemplates();
    CPlimoKlineShowView* first = frame->FirstChartView();
    EXPECT_TRUE(frame->OnCommand(ID_NEW_CHART_WINDOW));
    QApplication::processEvents();
    const auto& views = frame->Views().klineViews;
    EXPECT_EQ(views.size(), 2u);
    if (!first || views.size() != 2) return {nullptr, nullptr};
    return {first, views[0] == first ? views[1] : views[0]};
  }

  zvtest::TempRoot root;
  apptest::Recorder prompt;
  std::unique_ptr<CMainFrame> frame;
  CMainStatusBar* bar = nullptr;
};

TEST_F(TemplateTabsFrame, TabsOverTheChartApplyTemplatesIndicatorsAndSave) {
  for (const char* main : {"MA", "BOLL"}) ASSERT_EQ(Indicator(main)->m_block.mainChart, 1) << main;
  for (const char* sub : {"MACD", "KDJ", "VOL", "RSI", "OBV"}) ASSERT_EQ(Indicator(sub)->m_block.mainChart, 0) << sub;
  WriteTemplateNames(G("模板,指标,趋势,量能,太长"));
  WriteTemplateFormulars(1, "MA,MACD,KDJ");
  WriteTemplateFormulars(2, "BOLL,VOL");
  WriteTemplateFormulars(3, "MA,VOL,MACD,KDJ,RSI,OBV");

  EXPECT_FALSE(bar->ChartShown());
  EXPECT_EQ(bar->maximumHeight(), 44);
  ClickTab(2);  // no chart: the row is not there
  EXPECT_EQ(ReadTemplateId(), 0);

  ASSERT_TRUE(frame->OnCommand(ID_TECH_ANALYSIS));
  QApplication::processEvents();
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(bar->ChartShown());
  EXPECT_EQ(bar->maximumHeight(), 64);
  EXPECT_EQ(Utf8(bar->Tabs().Names()), (std::vector<std::string>{"模板", "指标", "趋势", "量能", "太长", "另存模板"}));

  ClickTab(2);
  EXPECT_EQ(Windows(chart), (std::vector<std::string>{"MA", "MACD", "KDJ"}));
  EXPECT_EQ(ReadTemplateId(), 1);
  EXPECT_EQ(bar->Tabs().HighlightedTab(), 2);
  ClickTab(3);
  EXPECT_EQ(Windows(chart), (std::vector<std::string>{"BOLL", "VOL"}));
  EXPECT_EQ(bar->GetSelectedTemplate(), 2);
  // Six names: the chart's five windows take the first five.
  ClickTab(4);
  EXPECT_EQ(Windows(chart), (std::vector<std::string>{"MA", "VOL", "MACD", "KDJ", "RSI"}));
  ClickTab(3);

  // A main-chart indicator put in with saving rewrites the template the chart shows.
  chart->ShowIndicator("MA", 0, true);
  EXPECT_EQ(ReadTemplateFormulars(2), (std::vector<std::string>{"MA", "VOL"}));
  EXPECT_EQ(ReadTemplateFormulars(1), (std::vector<std::string>{"MA", "MACD", "KDJ"}));

  // The common indicators, in library order and upper-cased; one goes into the selected sub-chart.
  for (CFormularContent* f : frame->Stores().Doc().m_formulaLists[FORMULAR_INDICATOR])
    f->m_block.commonFlag = f->m_name == "RSI" || f->m_name == "OBV";
  ClickTab(1);
  EXPECT_EQ(bar->Tabs().Mode(), CTemplateTabs::Indicators);
  EXPECT_EQ(Utf8(bar->Tabs().Names()), (std::vector<std::string>{"模板", "指标", "OBV", "RSI"}));
  chart->Kline()->m_activeSubWindow = 0;
  ClickTab(3);
  EXPECT_EQ(Windows(chart), (std::vector<std::string>{"MA", "RSI"}));
  EXPECT_EQ(bar->GetSelectedTemplate(), -1);
  // The chart shows no template now: a new main-chart indicator rewrites none.
  chart->ShowIndicator("BOLL", 0, true);
  EXPECT_EQ(ReadTemplateFormulars(2), (std::vector<std::string>{"MA", "VOL"}));

  // Back to the templates: "另存模板" is lit; saving adds the chart's windows as a template.
  ClickTab(0);
  EXPECT_EQ(bar->Tabs().HighlightedTab(), 5);
  int runs = 0;
  frame->FormulaHost().Ui().runDialog = [&](QDialog& d) {
    ++runs;
    auto& dlg = dynamic_cast<CTemplateSaveDlg&>(d);
    dlg.NameEdit()->setText(QString::fromUtf8("我的"));
    dlg.OnOK();
    return dlg.result();
  };
  ClickTab(5);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Utf8(bar->Tabs().Names()),
            (std::vector<std::string>{"模板", "指标", "趋势", "量能", "太长", "我的", "另存模板"}));
  EXPECT_EQ(ReadTemplateFormulars(4), (std::vector<std::string>{"BOLL", "RSI"}));
  EXPECT_EQ(bar->GetSelectedTemplate(), 4);
  EXPECT_EQ(ReadTemplateId(), 4);
  // Cancelled: nothing saved, the choice stays.
  frame->FormulaHost().Ui().runDialog = [&](QDialog&) { return int(QDialog::Rejected); };
  ClickTab(6);
  EXPECT_EQ(bar->Tabs().Names().size(), 7u);
  EXPECT_EQ(bar->GetSelectedTemplate(), 4);

  // The minute chart: its two indicators; 量比指标 goes into the third of three windows.
  ASSERT_EQ(chart->DoCommand(ID_KV_MINUTE_CHART), 1);
  EXPECT_EQ(Utf8(bar->Tabs().Names()), (std::vector<std::string>{"模板", "指标", "量比指标", "多空指标"}));
  ClickTab(2);
  EXPECT_EQ(chart->CurrentWindowCount(), 3);
  EXPECT_TRUE(chart->CommandState(ID_KV_MINUTE_RATIO).checked);
  ClickTab(3);
  EXPECT_TRUE(chart->CommandState(ID_KV_MINUTE_BULL_BEAR).checked);
  ClickTab(0);  // the mode tabs do nothing over a minute chart
  EXPECT_EQ(bar->Tabs().Names().size(), 4u);
  ASSERT_EQ(chart->DoCommand(ID_KV_DAY), 1);
  EXPECT_EQ(bar->Tabs().Mode(), CTemplateTabs::Templates);

  // The board active again: no row.
  for (QMdiSubWindow* w : frame->MdiArea()->subWindowList())
    if (qobject_cast<CPlimoReportView*>(w->widget())) frame->MdiArea()->setActiveSubWindow(w);
  QApplication::processEvents();
  EXPECT_FALSE(bar->ChartShown());
  EXPECT_EQ(bar->maximumHeight(), 44);
}

// Back from the minute chart the chart still shows its template's windows, and a main-chart
// indicator put in with saving rewrites that template again.
TEST_F(TemplateTabsFrame, TemplateRewrittenAfterTheMinuteChart) {
  OpenChartOverTwoTemplates();
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  ClickTab(2);
  ASSERT_EQ(Windows(chart), (std::vector<std::string>{"MA", "MACD", "KDJ"}));
  ASSERT_EQ(chart->DoCommand(ID_KV_MINUTE_CHART), 1);
  ClickTab(3);  // 多空指标, on the tab that is the second template's over the K-line chart
  ASSERT_EQ(chart->DoCommand(ID_KV_DAY), 1);
  EXPECT_EQ(Windows(chart), (std::vector<std::string>{"MA", "MACD", "KDJ"}));
  EXPECT_EQ(bar->Tabs().HighlightedTab(), 2);
  EXPECT_EQ(bar->GetSelectedTemplate(), 1);
  chart->ShowIndicator("BOLL", 0, true);
  EXPECT_EQ(ReadTemplateFormulars(1), (std::vector<std::string>{"BOLL", "MACD", "KDJ"}));
  EXPECT_EQ(ReadTemplateFormulars(2), (std::vector<std::string>{"BOLL", "VOL"}));
}

// Two charts: one that is not active changing between minute and K-line chart leaves the tabs
// alone; its activation brings its own tabs, and the active chart's return brings its own back.
TEST_F(TemplateTabsFrame, OnlyTheActiveChartSetsTheTabs) {
  const auto [first, second] = OpenTwoCharts();
  ASSERT_NE(second, nullptr);
  QMdiSubWindow* firstWindow = frame->SubWindowOf(first);
  QMdiSubWindow* secondWindow = frame->SubWindowOf(second);
  ASSERT_TRUE(firstWindow && secondWindow);
  frame->MdiArea()->setActiveSubWindow(firstWindow);
  QApplication::processEvents();
  ASSERT_EQ(frame->ActiveView(), first);
  ClickTab(3);
  ASSERT_EQ(bar->GetSelectedTemplate(), 2);
  const std::vector<std::string> templates{"模板", "指标", "趋势", "量能", "另存模板"};

  ASSERT_EQ(second->DoCommand(ID_KV_MINUTE_CHART), 1);
  EXPECT_EQ(Utf8(bar->Tabs().Names()), templates);
  EXPECT_TRUE(bar->Tabs().Kline());
  EXPECT_EQ(bar->GetSelectedTemplate(), 2);
  ASSERT_EQ(second->DoCommand(ID_KV_DAY), 1);
  EXPECT_EQ(bar->Tabs().HighlightedTab(), 3);
  ASSERT_EQ(second->DoCommand(ID_KV_MINUTE_CHART), 1);

  frame->MdiArea()->setActiveSubWindow(secondWindow);
  QApplication::processEvents();
  EXPECT_EQ(Utf8(bar->Tabs().Names()), (std::vector<std::string>{"模板", "指标", "量比指标", "多空指标"}));
  EXPECT_FALSE(bar->Tabs().Kline());
  // The first chart, not active, to the minute chart and back: the minute tabs stay.
  ASSERT_EQ(first->DoCommand(ID_KV_MINUTE_CHART), 1);
  ASSERT_EQ(first->DoCommand(ID_KV_DAY), 1);
  EXPECT_FALSE(bar->Tabs().Kline());
  EXPECT_EQ(bar->Tabs().Names().size(), 4u);
  frame->MdiArea()->setActiveSubWindow(firstWindow);
  QApplication::processEvents();
  EXPECT_EQ(Utf8(bar->Tabs().Names()), templates);
  EXPECT_EQ(bar->GetSelectedTemplate(), 2);
}

// The chart reaching or leaving the minute chart other than through a period command takes
// the tabs along too: F3, F4 and the wizard's "03" open an index's minute chart, a step back
// in the view history returns to the week.
TEST_F(TemplateTabsFrame, TabsFollowPeriodChangesBesideThePeriodCommands) {
  OpenChartOverTwoTemplates();
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(frame->ActiveView(), chart);
  frame->runKeyboardWizard = [](char) {
    WizardChoice w;
    w.chosen = true;
    w.text = "03";
    return w;
  };
  const std::vector<std::string> minuteTabs{"模板", "指标", "量比指标", "多空指标"};
  const struct {
    const char* what;
    Qt::Key key;
  } cases[] = {{"F3", Qt::Key_F3}, {"F4", Qt::Key_F4}, {"wizard 03", Qt::Key_0}};
  for (const auto& c : cases) {
    ASSERT_EQ(chart->DoCommand(ID_KV_WEEK), 1) << c.what;
    ASSERT_TRUE(bar->Tabs().Kline()) << c.what;
    QTest::keyClick(chart, c.key);
    QApplication::processEvents();
    EXPECT_EQ(chart->m_nPeriod, PERIOD_MINUTE_CHART) << c.what;
    EXPECT_FALSE(bar->Tabs().Kline()) << c.what;
    EXPECT_EQ(Utf8(bar->Tabs().Names()), minuteTabs) << c.what;
  }

  // A K-line picture enters the history only over bars.
  ASSERT_TRUE(apptest::WriteMovingDays(frame->Stores().Doc().KlineFiles(), "600000", KIND_SH_A, 30, 2024, 1, 2));
  chart->m_nStockKind = KIND_SH_A;
  chart->ShowStock("600000", true, true);
  ASSERT_EQ(chart->DoCommand(ID_KV_WEEK), 1);
  chart->ComposePicture();
  ASSERT_EQ(chart->DoCommand(ID_KV_MINUTE_CHART), 1);
  chart->ComposePicture();
  ASSERT_FALSE(bar->Tabs().Kline());
  ASSERT_EQ(chart->DoCommand(ID_KV_HISTORY_BACK), 1);
  EXPECT_EQ(chart->m_nPeriod, PERIOD_WEEK);
  EXPECT_TRUE(bar->Tabs().Kline());
  EXPECT_EQ(Utf8(bar->Tabs().Names()), (std::vector<std::string>{"模板", "指标", "趋势", "量能", "另存模板"}));
  ASSERT_EQ(chart->DoCommand(ID_KV_HISTORY_FORWARD), 1);
  EXPECT_EQ(chart->m_nPeriod, PERIOD_MINUTE_CHART);
  EXPECT_FALSE(bar->Tabs().Kline());
}

// The frame's 分时 and 技术分析 commands turn the active chart itself between minute and K-line
// chart: the tabs go along.
TEST_F(TemplateTabsFrame, TabsFollowTheFramesChartCommandsOnTheActiveChart) {
  OpenChartOverTwoTemplates();
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(frame->ActiveView(), chart);
  ASSERT_TRUE(bar->Tabs().Kline());
  const std::vector<std::string> minuteTabs{"模板", "指标", "量比指标", "多空指标"};
  const std::vector<std::string> klineTabs{"模板", "指标", "趋势", "量能", "另存模板"};
  const struct {
    int id;
    bool kline;
  } steps[] = {{ID_CHART_MINUTE, false}, {ID_TECH_ANALYSIS, true}, {ID_CHART_MINUTE, false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.id);
    ASSERT_TRUE(frame->OnCommand(s.id));
    QApplication::processEvents();
    ASSERT_EQ(frame->ActiveView(), chart) << "the same chart turns";
    EXPECT_EQ(chart->m_nPeriod != PERIOD_MINUTE_CHART, s.kline);
    EXPECT_EQ(bar->Tabs().Kline(), s.kline);
    EXPECT_EQ(Utf8(bar->Tabs().Names()), s.kline ? klineTabs : minuteTabs);
  }
}

// The tabs' chosen template is the active chart's: another chart putting in a main-chart
// indicator with saving rewrites no template, the active chart still does.
TEST_F(TemplateTabsFrame, OnlyTheActiveChartRewritesTheChosenTemplate) {
  const auto [first, second] = OpenTwoCharts();
  ASSERT_NE(second, nullptr);
  frame->MdiArea()->setActiveSubWindow(frame->SubWindowOf(first));
  QApplication::processEvents();
  ASSERT_EQ(frame->ActiveView(), first);
  ClickTab(3);
  ASSERT_EQ(bar->GetSelectedTemplate(), 2);
  ASSERT_EQ(Windows(first), (std::vector<std::string>{"BOLL", "VOL"}));

  second->ShowIndicator("MA", 0, true);
  EXPECT_EQ(ReadTemplateFormulars(2), (std::vector<std::string>{"BOLL", "VOL"}));
  EXPECT_EQ(ReadTemplateFormulars(1), (std::vector<std::string>{"MA", "MACD", "KDJ"}));
  EXPECT_EQ(bar->GetSelectedTemplate(), 2);

  first->ShowIndicator("MA", 0, true);
  EXPECT_EQ(ReadTemplateFormulars(2), (std::vector<std::string>{"MA", "VOL"}));
}

// A chart that records what the tabs asked of it.
struct RecordedChart : ITemplateChart {
  bool minute = false;
  std::vector<std::string> common;
  std::vector<std::string> calls;
  bool IsMinuteChart() const override { return minute; }
  std::vector<std::string> CommonIndicators() const override { return common; }
  void ShowCommonIndicator(int n) override { calls.push_back("common " + std::to_string(n)); }
  void ShowMinuteIndicator(bool ratio) override { calls.push_back(ratio ? "ratio" : "bull-bear"); }
  void ApplyTemplate(const std::vector<std::string>& names) override {
    std::string s = "template";
    for (const auto& n : names) s += " " + n;
    calls.push_back(s);
  }
  std::string LayoutList() const override { return "MA,VOL"; }
};

class TemplateTabsRules : public ::testing::Test {
 protected:
  void SetUp() override { apptest::App(); }
  zvtest::TempRoot root;
};

TEST_F(TemplateTabsRules, LabelsLayoutAndCommonIndicatorTabs) {
  // A settings file without the mode labels still has both mode tabs.
  CTemplateTabs bare;
  EXPECT_EQ(Utf8(bare.Names()), (std::vector<std::string>{"模板", "指标", "另存模板"}));
  EXPECT_EQ(bare.SelectedTemplate(), -1);

  WriteTemplateNames(G("模板,指标,A,B"));
  WriteTemplateFormulars(1, "MA");
  WriteTemplateFormulars(2, "BOLL,KDJ");
  WriteTemplateId(2);
  CTemplateTabs tabs;
  EXPECT_EQ(tabs.SelectedTemplate(), 2);
  EXPECT_EQ(tabs.HighlightedTab(), 3);
  EXPECT_EQ(CTemplateTabs::TabRect(2), QRect(95, -1, 65, 21));
  EXPECT_EQ(CTemplateTabs::TabRect(4).left(), 225);
  EXPECT_EQ(tabs.TabAt(QPoint(50, 10)), 1);
  EXPECT_EQ(tabs.TabAt(QPoint(90, 10)), -1);  // the gap before the template tabs
  EXPECT_EQ(tabs.TabAt(QPoint(230, 10)), 4);  // "另存模板"
  EXPECT_EQ(tabs.TabAt(QPoint(300, 10)), -1);

  // Twenty-one common indicators: names upper-cased (a GBK trail byte left alone), only the
  // first 18 laid out as tabs.
  RecordedChart chart;
  chart.common = {"kdj", G("指标a")};
  for (int i = 0; i < 19; ++i) chart.common.push_back("x" + std::to_string(i));
  tabs.Click(1, chart);
  ASSERT_EQ(tabs.Names().size(), 23u);
  EXPECT_EQ(tabs.Names()[2], "KDJ");
  EXPECT_EQ(tabs.Names()[3], G("指标A"));
  EXPECT_EQ(tabs.TabAt(CTemplateTabs::TabRect(19).center()), 19);
  EXPECT_TRUE(CTemplateTabs::TabRect(20).isEmpty());
  tabs.Click(20, chart);
  EXPECT_TRUE(chart.calls.empty());
  tabs.Click(19, chart);
  EXPECT_EQ(chart.calls, std::vector<std::string>{"common 17"});
  EXPECT_TRUE(tabs.IndicatorChosen());
  EXPECT_EQ(tabs.SelectedTemplate(), -1);

  // Back to the templates, then a template: read anew, applied, stored as the choice.
  tabs.Click(0, chart);
  EXPECT_EQ(tabs.HighlightedTab(), 4);
  chart.calls.clear();
  tabs.Click(2, chart);
  EXPECT_EQ(chart.calls, std::vector<std::string>{"template MA"});
  EXPECT_FALSE(tabs.IndicatorChosen());
  EXPECT_EQ(ReadTemplateId(), 1);
  EXPECT_EQ(tabs.SelectedTemplate(), 1);

  // "另存模板" hands the chart's list to the dialog.
  std::string offered;
  tabs.runSaveDialog = [&](const std::string& list) {
    offered = list;
    return SaveTemplateAs("C", list) == TemplateEditStatus::Done;
  };
  tabs.Click(4, chart);
  EXPECT_EQ(offered, "MA,VOL");
  EXPECT_EQ(tabs.SelectedTemplate(), 3);
  EXPECT_EQ(ReadTemplateFormulars(3), (std::vector<std::string>{"MA", "VOL"}));

  // Minute chart.
  tabs.SetTemplateTabs(false);
  chart.minute = true;
  chart.calls.clear();
  tabs.Click(1, chart);
  tabs.Click(3, chart);
  tabs.Click(2, chart);
  EXPECT_EQ(chart.calls, (std::vector<std::string>{"bull-bear", "ratio"}));
}

// Back from the minute chart the K-line chart's templates come with the stored choice, unless
// a common indicator replaced the template in the chart; the minute chart's own indicators do
// not touch the K-line chart's windows.
TEST_F(TemplateTabsRules, BackFromMinuteChartChoosesTheStoredTemplate) {
  WriteTemplateNames(G("模板,指标,A,B"));
  WriteTemplateFormulars(1, "MA");
  WriteTemplateFormulars(2, "BOLL,KDJ");
  struct Case {
    const char* name;
    std::vector<int> klineClicks, minuteClicks;
    int highlighted, selected;
  };
  const Case cases[] = {
      {"stored choice", {}, {}, 3, 2},
      {"template clicked", {2}, {}, 2, 1},
      {"minute indicator clicked", {3}, {2, 3}, 3, 2},
      {"common indicator shown", {3, 1, 2}, {}, 4, -1},
      {"common indicator, then the templates", {3, 1, 2, 0}, {2}, 4, -1},
      {"common indicator, then a template", {1, 2, 0, 2}, {3}, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteTemplateId(2);
    CTemplateTabs tabs;
    RecordedChart chart;
    chart.common = {"RSI"};
    for (int k : c.klineClicks) tabs.Click(k, chart);
    tabs.SetTemplateTabs(false);
    EXPECT_FALSE(tabs.Kline());
    EXPECT_EQ(tabs.SelectedTemplate(), -1);
    chart.minute = true;
    for (int k : c.minuteClicks) tabs.Click(k, chart);
    tabs.SetTemplateTabs(true);
    EXPECT_TRUE(tabs.Kline());
    EXPECT_EQ(tabs.Mode(), CTemplateTabs::Templates);
    EXPECT_EQ(Utf8(tabs.Names()), (std::vector<std::string>{"模板", "指标", "A", "B", "另存模板"}));
    EXPECT_EQ(tabs.HighlightedTab(), c.highlighted);
    EXPECT_EQ(tabs.SelectedTemplate(), c.selected);
  }
}

// The drawn row: the chosen template's tab is lit orange, the others in the bar's colour.
TEST_F(TemplateTabsRules, ChosenTabIsDrawnLit) {
  WriteTemplateNames(G("模板,指标,A,B"));
  WriteTemplateFormulars(1, "MA");
  WriteTemplateFormulars(2, "BOLL");
  WriteTemplateId(2);
  CMainStatusBar bar;
  bar.SetChartShown(true);
  bar.SetTemplateTabs(true);
  QImage image = bar.Render(800, 64);
  // Orange on average over the tab (its text and rounded corners aside): red well above blue.
  auto orange = [&](int tab) {
    const QRect r = CTemplateTabs::TabRect(tab).intersected(image.rect());
    long redOverBlue = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        redOverBlue += c.red() - c.blue();
      }
    return redOverBlue > 80L * r.width() * r.height();
  };
  EXPECT_TRUE(orange(3));
  EXPECT_FALSE(orange(2));
  EXPECT_TRUE(orange(0)) << "the template mode tab";
  EXPECT_FALSE(orange(1));

  // Over the minute chart nothing is lit; back on the K-line chart the choice is lit again.
  bar.SetTemplateTabs(false);
  image = bar.Render(800, 64);
  for (int tab : {0, 1, 2, 3}) EXPECT_FALSE(orange(tab)) << tab;
  bar.SetTemplateTabs(true);
  image = bar.Render(800, 64);
  EXPECT_TRUE(orange(3));
  EXPECT_TRUE(orange(0));
  EXPECT_FALSE(orange(2));
}

// The strip is painted in the colours the frame hands the bar, as they are at each paint.
TEST_F(TemplateTabsRules, StripTakesTheSkinColoursHandedIn) {
  SkinColors skin;
  skin.bk = 0x0000C0;  // COLORREF: red
  CMainStatusBar bar(&skin);
  bar.SetChartShown(true);
  bar.SetTemplateTabs(true);
  const QPoint strip(1500, CTemplateTabs::kStripHeight / 2);  // beyond every tab
  QColor c = bar.Render(1600, 64).pixelColor(strip);
  EXPECT_GT(c.red(), c.blue() + 64) << c.name().toStdString();
  skin.bk = 0xC00000;  // blue
  c = bar.Render(1600, 64).pixelColor(strip);
  EXPECT_GT(c.blue(), c.red() + 64) << c.name().toStdString();
}

}  // namespace
