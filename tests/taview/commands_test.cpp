// The chart view's command table: every item of every context menu and every command of the
// chart's frame menu has a row, and each row's effect and enabled/checked rule hold.
#include <QApplication>
#include <QSpinBox>
#include <QTest>
#include <functional>

#include "chart/chartshared.h"
#include "controls/stockselect/stockselectdlg.h"
#include "formula/formularcontent.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "taview/chartdialogs.h"
#include "view_fixture.h"

namespace {

using taviewtest::ViewTest;
using V = CPlimoKlineShowView;

// Answers every question with `answer` and keeps the texts (UTF-8).
struct ScriptedPrompt : zv::IPrompt {
  int answer = zv::PA_OK;
  std::vector<std::string> texts;
  int Ask(const std::string& text, const std::string&, int, int) override {
    texts.push_back(zv::GbkToUtf8(text));
    return answer;
  }
};

// Each test opens day charts of SH 600000 with the prompt answering. The index 1A0001 gets 300 day
// bars, so overlaying the market index has data to show.
class CommandTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    zv::SetPrompt(&prompt);
    // shared.simulated is cleared on both ends, so simulated bars from one test never appear in
    // another's chart.
    shared.simulated.clear();
    WriteDays("1A0001", KIND_SH_INDEX, 300);
  }
  void TearDown() override {
    shared.simulated.clear();
    zv::SetPrompt(nullptr);
    ViewTest::TearDown();
  }
  // A mouse span over bars 10..30 of the visible ones in the main window.
  static void Select(V* v) {
    // x is the bar index scaled to the window width, plus one pixel. With W 800 and 80 visible
    // bars, the press lands at 101 and the drag at 301.
    const int W = v->m_klineLayout.nWidth, n = v->Kline()->m_visibleBars;
    v->m_downPoint = QPoint(10 * W / n + 1, v->m_nTitleHeight + 20);
    v->m_dragPoint = QPoint(30 * W / n + 1, v->m_nTitleHeight + 40);
  }
  // The bars the span covers, as the chart counts them.
  static std::string SpanCount(V* v) {
    int from = 0, to = 0;
    // The count is a string so it compares directly with the period statistics dialog's m_count
    // text.
    return v->Kline()->PixelSpanToBars(&from, &to) ? std::to_string(to - from + 1) : "none";
  }
  static bool HasOverlay(V* v) { return v->Kline()->m_overlayCount > 0; }
  // A trend line drawn and selected.
  static void DrawSelectedLine(V* v) {
    const int n = static_cast<int>(v->SelfLines()->m_lines.size());
    // Command 702 through the frame route arms a drawing tool before the drag.
    v->DoCommand(702, 0, KlineRoute::Frame);
    // With no line selected, the press starts a new line instead of picking one up.
    v->SelfLines()->m_hasSelection = 0;
    const float bw = v->SelfLines()->m_barWidth;
    const int top = v->m_nTitleHeight, bottom = v->m_klineLayout.nBottom[0] - 3;
    // Each line elsewhere, so a press never lifts an earlier one.
    const QPoint a(static_cast<int>((5.5 + 25 * n) * bw), top + (bottom - top) / 4);
    const QPoint b(static_cast<int>((20.5 + 25 * n) * bw), top + (bottom - top) / 2);
    // A press, two moves and a release draw the line as a mouse would.
    QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(v, (a + b) / 2);
    QTest::mouseMove(v, b);
    QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, b);
    v->SelfLines()->m_hasSelection = 1;
    v->SelfLines()->m_selected = 0;
  }
  // Chooses `code` in the stock chooser or accepts any other dialog a command runs.
  static void AnswerModal(V* v, const std::string& code, int answer = QDialog::Accepted) {
    // The dialog is never shown. m_runModal fills the chooser's result, accepts only when answer
    // is Accepted, and returns answer at once.
    v->m_runModal = [code, answer](QDialog& d) {
      if (auto* chooser = dynamic_cast<CStockSelectDlg*>(&d)) {
        chooser->m_strResultCode = code;
        chooser->m_nResultKind = KIND_SH_A;
      }
      if (answer == QDialog::Accepted) d.accept();
      return answer;
    };
  }
  CFormularContent* CommonSubChartFormula(int* position) {
    // k counts only the common main-chart formulas passed over, so position is the formula's place
    // among the common formulas of list 0.
    int k = 0;
    for (CFormularContent* f : doc.m_formulaLists[0]) {
      if (!f || !f->m_block.commonFlag) continue;
      if (f->m_block.mainChart == 0) {
        *position = k;
        return f;
      }
      ++k;
    }
    return nullptr;
  }
  // The stock's drawn lines are kept in the store: each case starts without.
  void ClearLines(V* v) {
    // DeleteAllLines asks first, so Yes is given for the call. The previous answer is put back and
    // the texts are cleared so the case starts clean.
    const int answer = std::exchange(prompt.answer, zv::PA_YES);
    v->SelfLines()->m_hasSelection = 0;
    v->SelfLines()->DeleteAllLines();
    prompt.answer = answer;
    prompt.texts.clear();
  }
  ScriptedPrompt prompt;
};

// One table row: the command, its route, an optional setup, the enabled and checked state expected
// before it runs, and a check of its effect.
struct Case {
  const char* what;
  int id;
  KlineRoute route;
  std::function<void(V*)> setup;  // null: the day chart as opened
  bool enabled, checked;          // the rule before the command runs
  std::function<bool(V*)> effect;  // null: the item is greyed and running it changes nothing
};

TEST_F(CommandTest, EveryMenuItemHasARowOfTheTable) {
  V* v = Open();
  host.board = true;
  host.watchLists = {zv::Utf8ToGbk("短线")};
  std::vector<int> ids;
  // Walks the menu tree: id -1 marks a submenu whose children are walked, and id 0 is skipped.
  std::function<void(const std::vector<ViewMenuItem>&)> collect = [&](const std::vector<ViewMenuItem>& items) {
    for (const ViewMenuItem& it : items) {
      if (it.id == -1) collect(it.children);
      else if (it.id != 0) ids.push_back(it.id);
    }
  };
  // Each region's menu, in the K-line chart (main window and a sub-chart) and the minute chart.
  for (int period : {5, 0}) {
    // Periods 5 (day) and 0 (minute), regions 5 and 6, and each listed BuildContextMenu argument,
    // so every variant of the menu is collected.
    v->SetPeriod(period);
    for (int region : {5, 6}) {
      v->m_nHitRegion = region;
      for (int sub : {0, 1, 2, 3, 4, 5, 6, 8, 9, 100}) collect(v->BuildContextMenu(sub));
    }
  }
  // With a line drawn and selected, the day chart's menu also holds the line items.
  DrawSelectedLine(v);
  v->SetPeriod(5);
  collect(v->BuildContextMenu(5));
  // The frame menu's rows join the ids, and each must be routed to the view.
  for (const KlineMenuRow& r : KlineMenuRows()) {
    if (!r.id) continue;
    ids.push_back(r.id);
    EXPECT_TRUE(IsRoutedKlineCommand(r.id)) << r.id << " " << r.text;
  }
  // More than 80 ids keeps an empty collection from passing the loop below.
  ASSERT_GT(ids.size(), 80u);
  for (int id : ids) EXPECT_NE(FindKlineCommand(id), nullptr) << id;
  // Unknown ids reach no handler and are not taken.
  EXPECT_EQ(v->DoCommand(12345), 0);
  // An unknown id is also reported disabled.
  EXPECT_FALSE(v->CommandState(12345).enabled);
  EXPECT_EQ(v->DoCommand(ID_KV_MINUTE_CHART, 2), 0) << "a notification code above 1 ends the call";
}

TEST_F(CommandTest, ContextMenuItemsDoTheirWork) {
  int position = -1;
  V* first = Open();
  // One sub-chart formula that no window shows is the only common one.
  bool marked = false;
  // Marks at most one formula of list 0 as common: the first sub-chart formula that none of the
  // five windows shows. Every other formula loses the flag, and the assertion below requires that
  // one was found.
  for (CFormularContent* f : doc.m_formulaLists[0]) {
    if (!f) continue;
    bool shown = false;
    for (int w = 0; w < 5; ++w) shown |= first->WindowName(w) == f->m_name;
    f->m_block.commonFlag = !marked && f->m_block.mainChart == 0 && !shown;
    marked |= f->m_block.commonFlag != 0;
  }
  CFormularContent* common = CommonSubChartFormula(&position);
  ASSERT_NE(common, nullptr);
  const std::string out = root.path() + "/out.xls";
  // position is -1 when no common formula exists, and the two 常用指标 rows then use id 117; the
  // assertion above makes that case unreachable here.
  const Case cases[] = {
      // 分析周期
      {"1分钟图", ID_KV_CYCLE_MIN1, KlineRoute::View, nullptr, true, false, [](V* v) { return v->m_nPeriod == 0; }},
      {"分笔明细图", ID_KV_TICK_CHART, KlineRoute::View, nullptr, true, false, [](V* v) { return v->m_nPeriod == 25; }},
      {"1分钟K线图", ID_KV_MIN1_KLINE, KlineRoute::View, nullptr, true, false, [](V* v) { return v->m_nPeriod == 35; }},
      {"5分钟K线图", ID_KV_CYCLE_MIN5, KlineRoute::View, nullptr, true, false, [](V* v) { return v->m_nPeriod == 1; }},
      {"60分钟K线图", ID_KV_CYCLE_MIN60, KlineRoute::View, nullptr, true, false, [](V* v) { return v->m_nPeriod == 4; }},
      {"日线图", ID_KV_CYCLE_DAY, KlineRoute::View, [](V* v) { v->SetPeriod(6); }, true, false,
       [](V* v) { return v->m_nPeriod == 5 && v->Kline()->m_visibleBars >= 82; }},
      {"日线图 ticked", ID_KV_CYCLE_DAY, KlineRoute::View, nullptr, true, true, [](V* v) { return v->m_nPeriod == 5; }},
      {"年K线图", ID_KV_CYCLE_YEAR, KlineRoute::View, nullptr, true, false, [](V* v) { return v->m_nPeriod == 8; }},
      {"多日线图", ID_KV_MULTI_DAY, KlineRoute::View, nullptr, true, false, [](V* v) { return v->m_nPeriod == 15; }},
      // 统计
      {"放大", ID_KV_ZOOM, KlineRoute::View, Select, true, false,
       [](V* v) { return v->m_bZoomed == 1 && v->Kline()->m_visibleBars < 82; }},
      {"时段统计", ID_KV_PERIOD_STATS, KlineRoute::View, Select, true, false,
       [](V* v) { return v->m_pKlinePeriodStatDlg && v->m_pKlinePeriodStatDlg->m_count == SpanCount(v); }},
      {"时段统计 without a span", ID_KV_PERIOD_STATS, KlineRoute::View, nullptr, false, false, nullptr},
      {"指标区间统计", ID_KV_RANGE_STATS, KlineRoute::View, Select, true, false,
       [](V* v) { return v->m_pTimeRangeDlg && std::to_string(v->m_pTimeRangeDlg->m_stats.count) == SpanCount(v); }},
      {"区间计算指标列", ID_KV_COLUMN_PERIOD, KlineRoute::View, Select, true, false,
       [this](V*) { return !host.calls.empty() && host.calls.back() == "board formula column"; }},
      // 修改数据
      {"加入到自选股 without a board", ID_ADD_WATCH_ALL, KlineRoute::View, nullptr, false, false, nullptr},
      {"总自选股", ID_ADD_WATCH_ALL, KlineRoute::View, [this](V*) { host.board = true; }, true, false,
       [this](V*) { return host.watch == std::vector<std::string>{"600000"}; }},
      {"从自选股删除", ID_ADD_WATCH_ALL, KlineRoute::View,
       [this](V*) {
         host.board = true;
         // The code is already in the watch list, so the same command removes it after asking.
         host.watch = {"600000"};
       },
       true, false, [this](V*) { return host.watch.empty() && prompt.texts.back() == "把\"A\"从自选股删除?"; }},
      {"加入到 list 0", ID_WATCH_GROUP_FIRST, KlineRoute::View,
       [this](V*) {
         host.board = true;
         // One named watch list; the first group id adds the code to it after asking.
         host.watchLists = {zv::Utf8ToGbk("短线")};
       },
       true, false,
       [this](V*) { return host.calls.back() == "watch group 0 600000" && prompt.texts.back() == "把\"A\"添加到\"短线\"?"; }},
      {"切换到分时走势", ID_KV_LAYOUT_SWITCH, KlineRoute::View, nullptr, true, false, [](V* v) { return v->m_nPeriod == 0; }},
      {"切换到K线", ID_KV_LAYOUT_SWITCH, KlineRoute::View, [](V* v) { v->SetPeriod(0); }, true, false,
       [](V* v) { return v->m_nPeriod == 5; }},
      {"显示十字光标", ID_KV_LAYOUT_CROSS, KlineRoute::View, nullptr, true, false, [](V* v) { return v->m_bCrossHair == 1; }},
      {"集合竞价", ID_KV_CALL_AUCTION, KlineRoute::View, nullptr, false, false, nullptr},
      {"叠加对应大盘", ID_KV_OVERLAY_INDEX, KlineRoute::View, nullptr, true, false,
       [](V* v) { return v->Kline()->m_overlayCode[0] == "1A0001" && HasOverlay(v); }},
      {"叠加指定品种", ID_KV_OVERLAY_CHOSEN, KlineRoute::View, [](V* v) { AnswerModal(v, "600004"); }, true, false,
       [](V* v) { return v->Kline()->m_overlayCode[0] == "600004"; }},
      {"删除叠加内容 without one", ID_KV_OVERLAY_DELETE, KlineRoute::View, nullptr, false, false, nullptr},
      {"删除叠加内容", ID_KV_OVERLAY_DELETE, KlineRoute::View,
       [](V* v) {
         v->AddOverlayStock("600004", KIND_SH_A);
         // Overlay 0 is the one under the mouse, which the delete command removes.
         v->m_nOverlayAtMouse = 0;
       },
       true, false, [](V* v) { return !HasOverlay(v); }},
      {"所属板块 without the sector dialogs", ID_KV_BELONG_SECTORS, KlineRoute::View, nullptr, false, false, nullptr},
      {"所属板块", ID_KV_BELONG_SECTORS, KlineRoute::View, [this](V*) { host.sectors = true; }, true, false,
       [this](V* v) {
         // The sector call must carry the chart's code and kind.
         const std::string call = "belonging sectors " + v->m_strCode + " " + std::to_string(v->m_nStockKind);
         return std::find(host.calls.begin(), host.calls.end(), call) != host.calls.end();
       }},
      {"设置预警 without the alert system", ID_KV_SET_ALERT, KlineRoute::View, nullptr, false, false, nullptr},
      {"设置预警", ID_KV_SET_ALERT, KlineRoute::View, [this](V*) { host.alarms = true; }, true, false,
       [this](V*) { return host.calls.back() == "alarm system"; }},
      {"输出数据到EXCEL", ID_KV_EXPORT_DATA, KlineRoute::View,
       [out](V* v) {
         v->m_runModal = [out](QDialog& d) {
           // The command's modal dialog must be the export dialog. It writes the file here without
           // being shown, and the cast throws on any other dialog.
           auto& dlg = dynamic_cast<COutputDataDlg&>(d);
           dlg.m_askFileName = [out] { return out; };
           dlg.OnCopyToExcel();
           return 0;
         };
       },
       true, false,
       [out](V* v) {
         std::string bytes;
         // The file must match BuildExportText of window 0's grid and exceed 1000 bytes, so an
         // empty grid cannot pass.
         return zv::ReadWholeFile(out, bytes) && bytes == BuildExportText(v->FillOutputGrid(0)) && bytes.size() > 1000;
       }},
      {"修改指标公式 (formula editor not in this terminal yet)", ID_KV_EDIT_FORMULA, KlineRoute::View,
       [](V* v) { v->m_nHitRegion = 6; }, false, false, nullptr},
      {"调整指标参数", 302, KlineRoute::View, [](V* v) { v->m_nHitRegion = 6; }, true, false,
       [](V* v) { return v->m_pIndicatorParamDlg && v->m_pIndicatorParamDlg->ParamCount() > 0; }},
      {"K线组合指示", ID_KV_PATTERN_LIST, KlineRoute::View, nullptr, true, false,
       [](V* v) { return v->m_pPatternListDlg && v->m_patternListOpen; }},
      {"取消K线组合指示", ID_KV_PATTERN_LIST, KlineRoute::View, [](V* v) { v->ShowKlinePatternList(nullptr); }, true, true,
       [](V* v) { return !v->m_pPatternListDlg && !v->m_patternListOpen; }},
      {"条件选股指示 without the dialog", 300, KlineRoute::View, nullptr, false, false, nullptr},
      {"条件选股指示 cancelled", 300, KlineRoute::View, [this](V*) { host.pickIndicate = [](CPickIndication&) { return false; }; },
       true, false, [this](V* v) {
         // The host's pick dialog is refused: the request is made for this code and kind, but no
         // signals are shown.
         const std::string call = "pick indicate " + v->m_strCode + " " + std::to_string(v->m_nStockKind);
         const bool asked = std::find(host.calls.begin(), host.calls.end(), call) != host.calls.end();
         return asked && v->m_showSignals == 0;
       }},
      {"取消主图叠加", 301, KlineRoute::View, [](V* v) { v->AddOverlayStock("600004", KIND_SH_A); }, true, false,
       [](V* v) { return !HasOverlay(v); }},
      {"取消指标叠加 without one", ID_KV_REMOVE_INDICATOR_OVERLAY, KlineRoute::View, nullptr, false, false, nullptr},
      {"取消指标叠加", ID_KV_REMOVE_INDICATOR_OVERLAY, KlineRoute::View,
       [](V* v) {
         v->m_nMenuWindow = 1;
         // Window 1 gets MACD as its overlaid indicator, which the command removes.
         v->Kline()->m_secondFormula[1] = "MACD";
       },
       true, false, [](V* v) { return v->Kline()->m_secondFormula[1].empty(); }},
      {"图形平移方式", 303, KlineRoute::View, [](V* v) { AnswerModal(v, ""); }, true, false,
       [](V* v) { return v->Kline()->m_panMode == 1; }},
      {"图形平移方式 cancelled", 303, KlineRoute::View, [](V* v) { AnswerModal(v, "", QDialog::Rejected); }, true,
       false, [](V* v) { return v->Kline()->m_panMode == 0; }},
      {"常用指标 in a sub-chart", position >= 0 ? IndicatorItemId(117, position) : 117, KlineRoute::View,
       [](V* v) { v->m_nHitRegion = 7; }, common != nullptr, false,
       [common](V* v) { return common && v->WindowName(2) == common->m_name; }},
      {"常用指标 over the main chart changes nothing", position >= 0 ? IndicatorItemId(117, position) : 117,
       KlineRoute::View, [](V* v) { v->m_nHitRegion = 5; }, common != nullptr, false,
       [common](V* v) { return common && v->WindowName(0) != common->m_name && v->WindowName(1) != common->m_name; }},
      // 坐标
      {"普通坐标 ticked", ID_KV_MENU_AXIS_PLAIN, KlineRoute::View, nullptr, true, true, [](V* v) { return v->Kline()->m_axisType == 0; }},
      {"百分比坐标", ID_KV_MENU_AXIS_PERCENT, KlineRoute::View, nullptr, true, false, [](V* v) { return v->Kline()->m_axisType == 1; }},
      {"对数坐标", ID_KV_MENU_AXIS_LOG, KlineRoute::View, nullptr, true, false, [](V* v) { return v->Kline()->m_axisType == 2; }},
      // 实时行情指标 (minute chart)
      {"成交量", ID_KV_MINUTE_VOLUME, KlineRoute::View,
       [](V* v) {
         // The minute chart with the hit on region 7; the command sets the third minute slot value
         // to 1.
         v->SetPeriod(0);
         v->m_nHitRegion = 7;
       },
       true, false, [](V* v) { return v->m_layout.minuteSlotValues[2] == 1; }},
      {"腾落指数 in the K-line chart", ID_KV_MINUTE_ADL, KlineRoute::View, nullptr, false, false, nullptr},
      // 画线
      {"趋势线预警", ID_KV_TREND_ALERT, KlineRoute::View, DrawSelectedLine, true, false,
       [](V* v) { return v->SelfLines()->m_lines[0].alert == 1; }},
      {"虚线", ID_KV_LINE_DASH, KlineRoute::View, DrawSelectedLine, true, false,
       [](V* v) { return v->SelfLines()->m_lines[0].penStyle == 1; }},
      {"宽3", ID_KV_LINE_WIDTH3, KlineRoute::View, DrawSelectedLine, true, false,
       [](V* v) { return v->SelfLines()->m_lines[0].widthIndex == 2; }},
      {"设置颜色...", ID_KV_LINE_COLOR, KlineRoute::View,
       [](V* v) {
         DrawSelectedLine(v);
         // The colour question is answered with 0x123456 and reported as accepted.
         v->m_chooseColor = [](uint32_t* c) {
           *c = 0x123456;
           return true;
         };
       },
       true, false, [](V* v) { return v->SelfLines()->m_lines[0].color == 0x123456; }},
      {"实线 without a line", ID_KV_LINE_SOLID, KlineRoute::View, nullptr, false, false, nullptr},
      {"删除画线 (the selected one)", 722, KlineRoute::View,
       [](V* v) {
         // Two lines: only the selected first one is deleted, so one remains.
         DrawSelectedLine(v);
         DrawSelectedLine(v);
       },
       true, false, [](V* v) { return v->SelfLines()->m_lines.size() == 1; }},
      // addStock, 分时统计 and 指标菜单
      {"删除指标", ID_KV_INDICATOR_DELETE, KlineRoute::View, [](V* v) { v->m_nHitRegion = 6; }, true, false,
       [](V* v) { return v->WindowName(1).empty(); }},
      {"修改指标 (formula editor)", ID_KV_INDICATOR_EDIT, KlineRoute::View, [](V* v) { v->m_nHitRegion = 6; }, false, false, nullptr},
      {"查看说明 (formula note)", ID_KV_INDICATOR_NOTE, KlineRoute::View, [](V* v) { v->m_nHitRegion = 6; }, false, false, nullptr},
      // side-panel kinds
      {"筹码分布", 352, KlineRoute::View, [](V* v) { v->m_nPanelTab = 4; }, true, false,
       [](V* v) { return PanelTabKind(v->m_layout, 4) == 2; }},
      {"财务 with a fixed tab", 350, KlineRoute::View, [](V* v) { v->m_nPanelTab = 1; }, false, false, nullptr},
  };
  // Every case restores this copy of the layout, along with app period 5.
  const KlineLayoutSettings layout = doc.m_sysCfg.klineLayout;
  for (const Case& c : cases) {
    // Closing every view first lets each case work on a single fresh chart.
    views.clear();
    // Each case starts from the same day chart: a closing view writes its period and layout back.
    host.appPeriod = 5;
    doc.m_sysCfg.klineLayout = layout;
    host.calls.clear();
    // The host's optional services stay off unless a case's setup turns them on.
    host.board = false;
    host.watch.clear();
    host.watchLists.clear();
    host.sectors = false;
    host.alarms = false;
    host.pickIndicate = nullptr;
    prompt.texts.clear();
    // Opens the day chart, because appPeriod is 5 and the layout copy is back in place.
    V* v = Open();
    ClearLines(v);
    // -1 means no overlay is under the mouse unless the setup picks one.
    v->m_nOverlayAtMouse = -1;
    if (c.setup) c.setup(v);
    // The state is read after the setup and before the command runs.
    const KlineCommandState before = v->CommandState(c.id);
    EXPECT_EQ(before.enabled, c.enabled) << c.what;
    EXPECT_EQ(before.checked, c.checked) << c.what;
    if (c.effect) {
      // DoCommand returns 1 when the command is taken.
      EXPECT_EQ(v->DoCommand(c.id, 0, c.route), 1) << c.what;
      EXPECT_TRUE(c.effect(v)) << c.what;
    }
  }
}

// A minute window's kind chosen by its command or by End/Home is the one the minute chart draws,
// for stocks and index codes (each in its own row of the layout), and the next chart draws it too.
TEST_F(CommandTest, MinuteWindowKindIsWhatTheMinuteChartDraws) {
  // A second index code that is not a main index, so the index row of the layout is checked with
  // an ordinary index.
  doc.m_stockData.AddOrRenameStock("1A0009", "IDX", "", KIND_SH_INDEX);
  ASSERT_FALSE(doc.IsMainIndex("1A0009"));
  // Renders the chart first, so the kinds read are those of the drawing.
  const auto drawn = [](V* v) {
    v->RenderToImage();
    const int32_t* k = v->Minute()->m_windowKind;
    return std::vector<int32_t>(k, k + 5);
  };
  struct Case {
    const char* code;
    int kind;
    int region;  // the window's hit region; 0: the key instead of a command
    int id;      // command, or key
    int window, kind2;
  } cases[] = {
      {"600000", KIND_SH_A, 7, ID_KV_MINUTE_VOLUME, 2, MWK_VOLUME},
      {"600000", KIND_SH_A, 6, ID_KV_MINUTE_ADL, 1, MWK_BREADTH},
      {"600000", KIND_SH_A, 5, ID_KV_MINUTE_BULL_BEAR, 0, MWK_TREND},
      {"1A0009", KIND_SH_INDEX, 7, ID_KV_MINUTE_RATIO, 2, MWK_VOLUME_RATIO},
      {"1A0009", KIND_SH_INDEX, 6, ID_KV_MINUTE_ADL, 1, MWK_BREADTH},
      {"600000", KIND_SH_A, 0, Qt::Key_End, 1, MWK_FORCE},
      {"600000", KIND_SH_A, 0, Qt::Key_Home, 1, MWK_PRICE},
      {"1A0009", KIND_SH_INDEX, 0, Qt::Key_Home, 1, MWK_PRICE},
  };
  const KlineLayoutSettings layout = doc.m_sysCfg.klineLayout;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.id));
    views.clear();
    doc.m_sysCfg.klineLayout = layout;
    // The document's current stock decides what Open shows.
    doc.m_curStockCode = c.code;
    doc.m_curStockKind = c.kind;
    V* v = Open();
    // Each case runs in the minute chart.
    v->SetPeriod(0);
    ASSERT_EQ(v->m_strCode, c.code);
    std::vector<int32_t> want = drawn(v);
    // The window must not already show the kind, or the case would pass without any change.
    ASSERT_NE(want[c.window], c.kind2);
    want[c.window] = c.kind2;
    // With a region set, the command runs through the view route and must then show as checked;
    // otherwise End or Home is pressed on the view.
    if (c.region) {
      v->m_nHitRegion = c.region;
      EXPECT_EQ(v->DoCommand(c.id, 0, KlineRoute::View), 1);
      EXPECT_TRUE(v->CommandState(c.id).checked);
    } else {
      QTest::keyClick(v, static_cast<Qt::Key>(c.id));
    }
    // Only the chosen window's kind changes; the other four stay as drawn before.
    EXPECT_EQ(drawn(v), want);
    views.clear();  // writes the layout back
    // A new view reads the written layout and must draw the same kinds.
    V* again = Open();
    again->SetPeriod(0);
    EXPECT_EQ(drawn(again), want);
  }
}

TEST_F(CommandTest, FrameMenuCommandsDoTheirWork) {
  // The name has no extension; the saved picture appears as chart.bmp.
  const std::string picture = root.path() + "/chart";
  const Case cases[] = {
      {"实时行情图", ID_KV_MINUTE_CHART, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->m_nPeriod == 0; }},
      {"实时行情图 ticked", ID_KV_MINUTE_CHART, KlineRoute::Frame, [](V* v) { v->SetPeriod(0); }, true, true,
       [](V* v) { return v->m_nPeriod == 0; }},
      {"5分钟图", ID_KV_MIN5, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->m_nPeriod == 1; }},
      {"15分钟图", ID_KV_MIN15, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->m_nPeriod == 2; }},
      {"30分钟图", ID_KV_MIN30, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->m_nPeriod == 3; }},
      {"60分钟图", ID_KV_MIN60, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->m_nPeriod == 4; }},
      {"日线图", ID_KV_DAY, KlineRoute::Frame, [](V* v) { v->SetPeriod(0); }, true, false,
       [](V* v) { return v->m_nPeriod == 5; }},
      {"周线图", ID_KV_WEEK, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->m_nPeriod == 6; }},
      {"月线图", ID_KV_MONTH, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->m_nPeriod == 7; }},
      {"年线图", ID_KV_YEAR, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->m_nPeriod == 8; }},
      {"多日线图", ID_KV_MULTI_DAY, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->m_nPeriod == 15; }},
      {"技术分析", ID_TECH_ANALYSIS, KlineRoute::Frame, [](V* v) { v->SetPeriod(0); }, true, false,
       [](V* v) { return v->m_nPeriod == 5; }},
      {"一图组合", ID_KV_ONE_WINDOW, KlineRoute::Frame, nullptr, true, false,
       [](V* v) { return v->m_layout.klineWindowCount == 1 && v->CommandState(ID_KV_ONE_WINDOW).checked; }},
      {"三图组合", ID_KV_THREE_WINDOWS, KlineRoute::Frame, nullptr, true, false,
       [](V* v) { return v->m_layout.klineWindowCount == 3 && !v->WindowName(2).empty(); }},
      {"五图组合", ID_BASIC_QUOTE_FIVE_WINDOWS, KlineRoute::Frame, nullptr, true, false,
       [](V* v) { return v->m_layout.klineWindowCount == 5; }},
      {"四图组合 in the minute chart", ID_KV_FOUR_WINDOWS, KlineRoute::Frame, [](V* v) { v->SetPeriod(0); }, true, false,
       [](V* v) { return v->m_layout.minuteWindowCount == 4; }},
      {"单股显示", ID_KV_SINGLE_STOCK, KlineRoute::Frame, nullptr, true, true, [](V* v) { return v->m_bMultiStock == 0; }},
      {"多股票组合", ID_KV_MULTI_STOCK, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->m_bMultiStock == 1; }},
      {"分笔成交", ID_KV_TICK_TRADES, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->TickTradeDialog() != nullptr; }},
      {"普通坐标 in the minute chart", ID_KV_AXIS_PLAIN, KlineRoute::Frame, [](V* v) { v->SetPeriod(0); }, false, false, nullptr},
      {"百分比坐标", ID_KV_AXIS_PERCENT, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->Kline()->m_axisType == 1; }},
      {"对数坐标", ID_KV_AXIS_LOG, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->Kline()->m_axisType == 2; }},
      {"指标选择 (indicator chooser not built)", ID_KV_SELECT_INDICATOR, KlineRoute::Frame, nullptr, false, false, nullptr},
      {"股票复权 off", ID_KV_CHUQUAN, KlineRoute::Frame, nullptr, true, true, [](V* v) { return v->m_bChuquan == 0; }},
      {"股票复权 in the minute chart", ID_KV_CHUQUAN, KlineRoute::Frame, [](V* v) { v->SetPeriod(0); }, false, false, nullptr},
      {"报价牌", ID_KV_QUOTE_PANEL, KlineRoute::Frame, nullptr, true, true, [](V* v) { return v->m_nShowPanel == 0; }},
      {"十字光标", ID_KV_CROSS_HAIR, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->m_bCrossHair == 1; }},
      {"画线工具", ID_KV_DRAW_TOOLBAR, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->m_bDrawToolBar == 1; }},
      {"自动翻页", ID_AUTO_PAGE, KlineRoute::Frame, nullptr, true, false,
       [](V* v) { return v->m_bAutoPage == 1 && v->TimerActive(12); }},
      {"自动翻页 stops", ID_AUTO_PAGE, KlineRoute::Frame, [](V* v) { v->ToggleAutoPage(); }, true, true,
       [](V* v) { return v->m_bAutoPage == 0 && !v->TimerActive(12); }},
      {"stop auto page", ID_KV_STOP_AUTO_PAGE, KlineRoute::Frame, [](V* v) { v->ToggleAutoPage(); }, true, false,
       [](V* v) { return !v->TimerActive(12); }},
      {"主图叠加", ID_KV_ADD_OVERLAY, KlineRoute::Frame, [](V* v) { AnswerModal(v, "600006"); }, true, false,
       [](V* v) { return v->Kline()->m_overlayCode[0] == "600006"; }},
      {"主图叠加 full", ID_KV_ADD_OVERLAY, KlineRoute::Frame,
       [](V* v) {
         // Six overlays of two codes, after which the add command is greyed.
         for (int i = 0; i < 6; ++i) v->AddOverlayStock(i % 2 ? "600004" : "600006", KIND_SH_A);
       },
       false, false, nullptr},
      {"取消主图叠加 (the newest)", ID_KV_REMOVE_OVERLAY, KlineRoute::Frame,
       [](V* v) {
         // Two overlays: the command removes the newest, 600006, leaving 600004 first.
         v->AddOverlayStock("600004", KIND_SH_A);
         v->AddOverlayStock("600006", KIND_SH_A);
       },
       true, false, [](V* v) { return v->Kline()->m_overlayCount == 1 && v->Kline()->m_overlayCode[0] == "600004"; }},
      {"选择股票", ID_CHOOSE_STOCK, KlineRoute::Frame, [](V* v) { AnswerModal(v, "600004"); }, true, false,
       [](V* v) { return v->m_strCode == "600004"; }},
      {"QLDJ", ID_KV_QLDJ, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->WindowName(0) == "QLDJ"; }},
      {"QLDJ twice restores", ID_KV_QLDJ, KlineRoute::Frame,
       [](V* v) {
         // QLDJ is applied once and shows as ticked; running it again brings MA back in window 0.
         v->ComposePicture();
         v->DoCommand(ID_KV_QLDJ, 0, KlineRoute::Frame);
       },
       true, true, [](V* v) { return v->WindowName(0) == "MA"; }},
      {"QEDJ replaces QLDJ", ID_KV_QEDJ, KlineRoute::Frame, [](V* v) { v->DoCommand(ID_KV_QLDJ, 0, KlineRoute::Frame); }, true,
       false, [](V* v) { return v->WindowName(0) == "QEDJ"; }},
      {"HLDJ in the minute chart", ID_KV_HLDJ, KlineRoute::Frame, [](V* v) { v->SetPeriod(0); }, true, false,
       [](V* v) { return v->Minute()->m_volumeAtPrice == 1; }},
      {"HEDJ in the minute chart", ID_KV_HEDJ, KlineRoute::Frame, [](V* v) { v->SetPeriod(0); }, false, false, nullptr},
      {"图形平移方式", ID_KV_PAN_MODE, KlineRoute::Frame, [](V* v) { AnswerModal(v, ""); }, true, false,
       [](V* v) { return v->Kline()->m_panMode == 1; }},
      {"线段", 700, KlineRoute::Frame, nullptr, true, false, [](V* v) { return v->m_nDrawTool == 0; }},
      {"平行线 without a segment", 703, KlineRoute::Frame, nullptr, false, false, nullptr},
      {"删除画线 (all, after the question)", 722, KlineRoute::Frame,
       [](V* v) {
         // Two lines with none selected: the command deletes every line after the question, which
         // the prompt answers Yes.
         DrawSelectedLine(v);
         DrawSelectedLine(v);
         v->SelfLines()->m_hasSelection = 0;
       },
       true, false, [](V* v) { return v->SelfLines()->m_lines.empty(); }},
      {"删除画线 without lines", 722, KlineRoute::Frame, nullptr, false, false, nullptr},
      {"drawing tools in the minute chart", 702, KlineRoute::Frame, [](V* v) { v->SetPeriod(0); }, false, false, nullptr},
      {"增加模拟K线", ID_KV_ADD_SIM_BARS, KlineRoute::Frame,
       [](V* v) {
         // Three simulated bars are added through the dialog without showing it, so the view then
         // counts 303 bars, 300 of them real.
         v->m_runModal = [](QDialog& d) {
           auto& dlg = dynamic_cast<CAddSimKlineDlg&>(d);
           dlg.m_count->setValue(3);
           dlg.OnAdd();
           return 0;
         };
       },
       true, false,
       [](V* v) {
         v->ComposePicture();
         return v->SimKlineCount() == 3 && v->m_nBars == 303 && v->m_nRealBars == 300;
       }},
      {"删除模拟K线 without bars", ID_KV_DELETE_SIM_BARS, KlineRoute::Frame, nullptr, false, false, nullptr},
      {"删除模拟K线", ID_KV_DELETE_SIM_BARS, KlineRoute::Frame,
       [](V* v) {
         // One simulated bar three days after the last real one. ShowStock on the same code and a
         // new picture then bring it into the chart.
         KlineRecord bar = v->m_pBars[299];
         bar.time += 86400 * 3;
         v->AddSimKlines(&bar, 1, -1);
         v->ShowStock(v->m_strCode, false, true);
         v->ComposePicture();
       },
       true, false,
       [](V* v) {
         v->ComposePicture();
         // Once the bars are deleted, the command greys itself.
         return v->SimKlineCount() == 0 && v->m_nBars == 300 && !v->CommandState(ID_KV_DELETE_SIM_BARS).enabled;
       }},
      {"取消选股指示", ID_KV_PICK_INDICATE, KlineRoute::Frame,
       [](V* v) {
         // One saved condition with signals shown; running the command hides them and removes the
         // saved file.
         v->m_indication.m_conditions = {ConditionItem{}};
         v->m_indication.Save();
         v->m_showSignals = 1;
       },
       true, true, [](V* v) { return v->m_showSignals == 0 && !zv::FileExists(CPickIndication::FilePath()); }},
      {"移动成本分布", ID_KV_COST_DISTRIBUTION, KlineRoute::Frame, nullptr, true, false,
       [](V* v) { return v->m_nPanelTab == 5 && PanelTabKind(v->m_layout, 5) == 2 && v->m_nShowPanel == 1; }},
      {"综合排名", ID_NINE_SHOW, KlineRoute::Frame, nullptr, true, false,
       [this](V*) { return !host.calls.empty() && host.calls.back() == "short code 81"; }},
      {"输出图片", ID_KV_SAVE_PICTURE, KlineRoute::Frame, [picture](V* v) { v->m_askPictureName = [picture] { return picture; }; },
       true, false, [picture](V*) { return zv::FileSize(picture + ".bmp") > 1000; }},
      {"打印图片 cancelled", ID_PRINT, KlineRoute::Frame,
       [](V* v) { v->m_runModal = [](QDialog&) { return int(QDialog::Rejected); }; }, true, false,
       [](V*) { return true; }},
      {"时段统计", ID_KV_PERIOD_STATS, KlineRoute::Frame, Select, true, false, [](V* v) { return v->m_pKlinePeriodStatDlg; }},
  };
  // One view opens before the layout is copied, and every case restores that copy.
  Open();
  const KlineLayoutSettings layout = doc.m_sysCfg.klineLayout;
  for (const Case& c : cases) {
    views.clear();
    host.appPeriod = 5;
    doc.m_sysCfg.klineLayout = layout;
    host.calls.clear();
    // Every question is answered Yes, as the delete-all-lines case needs.
    prompt.answer = zv::PA_YES;
    shared.simulated.clear();
    V* v = Open();
    ClearLines(v);
    if (c.setup) c.setup(v);
    const KlineCommandState before = v->CommandState(c.id);
    EXPECT_EQ(before.enabled, c.enabled) << c.what;
    EXPECT_EQ(before.checked, c.checked) << c.what;
    // Every frame-menu command must be routed to the view.
    EXPECT_TRUE(IsRoutedKlineCommand(c.id)) << c.what;
    if (c.effect) {
      EXPECT_EQ(v->DoCommand(c.id, 0, c.route), 1) << c.what;
      EXPECT_TRUE(c.effect(v)) << c.what;
    }
  }
}

// The indicator ranges step over the fixed ids that lie inside them.
TEST(CommandIds, IndicatorItemsSkipTheFixedIds) {
  // Positions run through each range's ids but step over fixed ids. 117 + 182 = 299; 300 to 303
  // are fixed, so position 183 is 304. Likewise 317 + 32 = 349, and 350 to 356 are passed over, so
  // 33 is 357.
  struct {
    int base, position, id;
  } cases[] = {{117, 0, 117}, {117, 182, 299}, {117, 183, 304}, {117, 186, 307}, {317, 32, 349},
               {317, 33, 357}, {517, 0, 517}, {517, 199, 716}, {517, 200, -1}};
  // The 517 range holds 200 positions: 199 is 716, and 200 gives -1.
  for (const auto& c : cases) {
    EXPECT_EQ(IndicatorItemId(c.base, c.position), c.id) << c.base << "+" << c.position;
    // An id of -1 has no position to map back.
    if (c.id < 0) continue;
    int base = 0;
    EXPECT_EQ(IndicatorItemPosition(c.id, &base), c.position) << c.id;
    EXPECT_EQ(base, c.base) << c.id;
  }
  // Fixed ids inside the ranges map to no position, and each has its own command rather than the
  // generic indicator item.
  for (int id : {300, 301, 302, 303, 350, 356}) {
    EXPECT_EQ(IndicatorItemPosition(id, nullptr), -1) << id;
    EXPECT_NE(std::string(FindKlineCommand(id)->name), "indicator item") << id;
  }
}

}  // namespace
