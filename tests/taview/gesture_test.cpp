// Chart gestures: every drawing tool's press, drag and release stores the expected line;
// three-anchor tools, notes, moving lines by body and anchor, refusals and the cursor; a click
// selecting an indicator line or a drawn line; the tip of a line the pointer rests on; what a
// right click on the minute chart's lines and lower window offers.
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "chart/multistock.h"
#include "controls/stockselect/stockselectdlg.h"
#include "controls/titletip.h"
#include "platform/commandids.h"
#include "platform/format.h"
#include "platform/gbk.h"
#include "support/morningminutes.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"
#include "view_fixture.h"

namespace {

using taviewtest::ViewTest;

class GestureTest : public ViewTest {
 protected:
  CPlimoKlineShowView* OpenDrawing() {
    CPlimoKlineShowView* v = Open();
    v->SelfLines()->m_lines.clear();
    v->SelfLines()->UpdateDrawingArea();
    return v;
  }
  // A point at bar offset `slot` of the visible bars, `frac` down the main window's body.
  static QPoint At(CPlimoKlineShowView* v, int slot, double frac) {
    const float bw = v->SelfLines()->m_barWidth;
    const int top = v->m_nTitleHeight, bottom = v->m_klineLayout.nBottom[0] - 3;
    return QPoint(static_cast<int>((slot + 0.5) * bw), top + static_cast<int>(frac * (bottom - top)));
  }
  static void Press(CPlimoKlineShowView* v, QPoint p) { QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, p); }
  static void Release(CPlimoKlineShowView* v, QPoint p) { QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, p); }
  // The pointer comes to rest at p (the offscreen cursor ignores a move to where it already is).
  static void Hover(CPlimoKlineShowView* v, QPoint p) {
    QTest::mouseMove(v, p + QPoint(0, 1));
    QTest::mouseMove(v, p);
  }
  static void Drag(CPlimoKlineShowView* v, QPoint from, QPoint to) {
    Press(v, from);
    QTest::mouseMove(v, QPoint((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
    QTest::mouseMove(v, to);
    Release(v, to);
  }
  int32_t BarTime(CPlimoKlineShowView* v, int slot) const {
    return v->m_pBars[static_cast<size_t>(v->Kline()->m_firstBar + slot)].time;
  }
  // The price at a pixel row, and how much three rows are worth (anchors snap to prices
  // within two rows).
  static float ValueAt(CPlimoKlineShowView* v, int y) {
    v->Kline()->m_curWindow = 0;
    v->Kline()->SetSubWindowRect(0);
    return v->Kline()->YToValue(y);
  }
  static float ThreeRows(CPlimoKlineShowView* v, int y) { return std::abs(ValueAt(v, y) - ValueAt(v, y + 3)); }
  static CVekKlineShowKline* Chart(CPlimoKlineShowView* v) {
    if (v->m_nPeriod == PERIOD_MINUTE_CHART) return v->Minute();
    return v->Kline();
  }
  // A point on line j of the main window of the chart shown at bar b (-1: half-way along the bars
  // shown); the line's value there in *value.
  static QPoint OnMainLine(CPlimoKlineShowView* v, int j, float* value, int b = -1) {
    const bool minute = v->m_nPeriod == PERIOD_MINUTE_CHART;
    CVekKlineShowKline* chart = Chart(v);
    const SubWindowLine& line = chart->m_lines[0].m_line[j];
    if (b < 0) b = chart->m_firstBar + (chart->m_lastBar - chart->m_firstBar) / 2;
    const int s = b - chart->m_firstBar;
    EXPECT_NE(line.m_values, nullptr);
    EXPECT_GE(b, line.m_firstDrawnBar);
    if (!line.m_values) return {};
    *value = line.m_values[b];
    chart->m_curWindow = 0;
    if (minute) v->Minute()->SetSubWindowRect(0);
    else chart->SetSubWindowRect(0);
    const int y = chart->ValueToY(*value);
    // Where the line's vertex is drawn: minute slots from the chart's left edge, bars at their centres.
    if (minute) {
      const float slot = static_cast<float>(v->m_minRight - v->m_minLeft) / 240;
      return QPoint(static_cast<int>(v->m_minLeft + slot * b), y);
    }
    const double slot = static_cast<double>(v->m_plotWidth) / chart->m_visibleBars;
    return QPoint(static_cast<int>(s * slot + slot / 2), y);
  }
  // A point of the main window's body beside every line and bar, below `near`'s x.
  static QPoint BesideEveryLine(CPlimoKlineShowView* v, QPoint near) {
    const int bottom = (v->m_nPeriod == PERIOD_MINUTE_CHART ? v->m_minuteLayout : v->m_klineLayout).nBottom[0] - 3;
    int hw = 0, hl = 0;
    for (int y = v->m_nTitleHeight + 1; y < bottom; ++y)
      if (std::abs(y - near.y()) > 8 && !Chart(v)->HitTestLine(0, near.x(), y, &hw, &hl)) return QPoint(near.x(), y);
    ADD_FAILURE() << "no point beside the lines";
    return near;
  }
  // Tips show only while the program has the keyboard focus.
  static bool TakeFocus(CPlimoKlineShowView* v) {
    v->activateWindow();
    v->setFocus();
    return zvtest::WaitFor([&] { return QApplication::focusWidget() == v; });
  }
  // Minutes of the stock and of two overlay candidates apart from each other: 600004 mirrors the
  // stock's moves below the close, 600006 stays at 10.2; 600004 gets a name of its own.
  void GiveMinutes() {
    StockRecord* rec = nullptr;
    ASSERT_GT(doc.m_stockData.FindStock("600000", rec, KIND_SH_A), 0);
    zvtest::FillMorningMinutes(*rec, 10.9f);
    doc.m_stockData.AddOrRenameStock("600004", "OVL4", "", KIND_SH_A);
    ASSERT_GT(doc.m_stockData.FindStock("600004", rec, KIND_SH_A), 0);
    zvtest::FillMorningMinutes(*rec, 10.9f);
    for (int s = 0; s < 120; ++s) rec->minutes[s].price = 10 - static_cast<float>(s % 9) / 10;
    ASSERT_GT(doc.m_stockData.FindStock("600006", rec, KIND_SH_A), 0);
    zvtest::FillMorningMinutes(*rec, 10.9f);
    for (int s = 0; s < 120; ++s) rec->minutes[s].price = 10.2f;
  }
  void Overlay(CPlimoKlineShowView* v, std::initializer_list<const char*> codes) {
    v->Minute()->m_overlayCount = 0;
    for (const char* code : codes) ASSERT_TRUE(v->AddOverlayStock(code, KIND_SH_A)) << code;
    v->ComposePicture();
  }
  static std::vector<std::string> OverlayCodes(CPlimoKlineShowView* v) {
    const CVekKlineMin1& m = *v->Minute();
    return std::vector<std::string>(m.m_overlayCode, m.m_overlayCode + m.m_overlayCount);
  }
};

TEST_F(GestureTest, EveryDrawingToolStoresItsLine) {
  enum Gesture { DRAG, CLICK, THREE, NOTE };
  struct Case {
    int command;
    Gesture gesture;
    int storedTool;
    int anchors;     // anchors whose values are checked (regression lines fit their own)
    int offset2;     // bars from anchor 1 to anchor 2 (-1: not checked)
  } cases[] = {
      {700, DRAG, SLT_SEGMENT, 2, 12},          {701, CLICK, SLT_HORIZONTAL, 1, -1},
      {702, DRAG, SLT_TREND, 2, 12},            {704, DRAG, SLT_SPEED, 2, 12},
      {705, DRAG, SLT_FIB_FAN, 2, 12},          {706, CLICK, SLT_GANN_UP, 1, 10},
      {707, DRAG, SLT_GOLDEN, 2, 12},           {708, DRAG, SLT_BAND, 2, 12},
      {709, DRAG, SLT_PERCENT, 2, 12},          {710, DRAG, SLT_REGRESSION, 0, 12},
      {711, DRAG, SLT_REGRESSION_BAND1, 0, 12}, {712, DRAG, SLT_REGRESSION_BAND2, 0, 12},
      {713, DRAG, SLT_CYCLE, 2, 12},            {714, DRAG, SLT_FIB_TIME, 2, 12},
      {715, THREE, SLT_PITCHFORK, 3, 12},       {716, DRAG, SLT_FIB_ARC, 2, 12},
      {717, CLICK, SLT_GANN_DOWN, 1, 10},       {718, CLICK, SLT_BUY_ARROW, 1, -1},
      {719, CLICK, SLT_SELL_ARROW, 1, -1},      {720, DRAG, SLT_RECTANGLE, 2, 12},
      {721, NOTE, SLT_TEXT, 1, -1},             {723, THREE, SLT_STOCK_BOX, 3, 12},
      {724, DRAG, SLT_SPIRAL, 2, 12},
  };
  CPlimoKlineShowView* v = OpenDrawing();
  CKlineSelfLines* sl = v->SelfLines();
  std::string asked;
  v->m_askNoteText = [&](QPoint, std::string* text) {
    asked = "asked";
    *text = "支撑位";
    return true;
  };
  const QPoint a = At(v, 20, 0.7), b = At(v, 32, 0.3), c = At(v, 26, 0.8);
  for (const Case& k : cases) {
    SCOPED_TRACE(SelfLineToolName(k.storedTool));
    sl->m_lines.clear();
    v->DoCommand(k.command);
    ASSERT_EQ(v->m_nDrawTool, k.command - 700);
    switch (k.gesture) {
      case DRAG: Drag(v, a, b); break;
      case CLICK: Press(v, a); Release(v, a); break;
      case NOTE: Press(v, a); Release(v, a); break;
      case THREE:
        Drag(v, a, b);
        EXPECT_TRUE(sl->m_lines.empty()) << "stored before its third anchor";
        EXPECT_EQ(v->m_bHoldDraw, 1);
        Press(v, c);
        Release(v, c);
        break;
    }
    ASSERT_EQ(sl->m_lines.size(), 1u);
    const SelfLineRecord& r = sl->m_lines[0];
    EXPECT_EQ(r.tool, k.storedTool);
    EXPECT_EQ(r.period, 5);
    EXPECT_EQ(r.time1, BarTime(v, 20));
    EXPECT_EQ(v->m_nDrawTool, -1) << "the tool disarms once its line is stored";
    EXPECT_EQ(v->m_bHoldDraw, 0);
    if (k.anchors >= 1) { EXPECT_NEAR(r.value1, ValueAt(v, a.y()), ThreeRows(v, a.y())); }
    if (k.offset2 >= 0) { EXPECT_EQ(r.offset2, k.offset2); }
    if (k.anchors >= 2) { EXPECT_NEAR(r.value2, ValueAt(v, b.y()), ThreeRows(v, b.y())); }
    if (k.anchors == 3) {
      EXPECT_EQ(r.offset3, 6);
      EXPECT_NEAR(r.value3, ValueAt(v, c.y()), ThreeRows(v, c.y()));
    }
    if (k.storedTool == SLT_GANN_UP) { EXPECT_GT(r.value2, r.value1); }
    if (k.storedTool == SLT_GANN_DOWN) { EXPECT_LT(r.value2, r.value1); }
    if (k.storedTool == SLT_TEXT) {
      EXPECT_EQ(asked, "asked");
      EXPECT_EQ(r.Text(), zv::Utf8ToGbk("支撑位"));
    }
  }
  // What was stored is in the stock's file, not only in the view.
  std::vector<SelfLineRecord> saved;
  shared.SelfLines().LoadLines(true, "600000", saved);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].tool, SLT_SPIRAL);
}

TEST_F(GestureTest, ParallelLineCopiesTheLastTrendLineOrSegmentAtTheClick) {
  CPlimoKlineShowView* v = OpenDrawing();
  CKlineSelfLines* sl = v->SelfLines();
  for (int reference : {SLT_TREND, SLT_SEGMENT}) {
    v->DoCommand(700 + reference);
    Drag(v, At(v, 10, 0.6), At(v, 18, 0.4));
    ASSERT_EQ(sl->m_lines[0].tool, reference);
    const SelfLineRecord ref = sl->m_lines[0];
    v->DoCommand(703);
    // The click is the middle of the copy: 4 bars after its first anchor.
    const QPoint click = At(v, 40, 0.5);
    Press(v, click);
    Release(v, click);
    const SelfLineRecord& copy = sl->m_lines[0];
    EXPECT_EQ(copy.tool, reference) << "stored as the line it copies";
    EXPECT_EQ(copy.offset2, ref.offset2);
    EXPECT_EQ(copy.time1, BarTime(v, 36));
    EXPECT_NEAR(copy.value2 - copy.value1, ref.value2 - ref.value1, 2 * ThreeRows(v, click.y()));
    EXPECT_NEAR((copy.value1 + copy.value2) / 2, ValueAt(v, click.y()), ThreeRows(v, click.y()));
  }
}

TEST_F(GestureTest, GannLineAtOnePixelBarsUsesTenPixelsABar) {
  CPlimoKlineShowView* v = OpenDrawing();
  CKlineSelfLines* sl = v->SelfLines();
  v->resize(380, 600);  // 300 bars on a narrow chart: well under 2 pixels each
  v->Kline()->ShowLastBars(v->m_nBars);
  v->ComposePicture();
  sl->UpdateDrawingArea();
  ASSERT_LT(sl->m_barWidth, 2.0f);
  v->DoCommand(706);
  sl->m_toolKind = SLT_GANN_UP;
  const QPoint p = At(v, 100, 0.8);
  Press(v, p);
  const QPoint first = sl->m_anchor[0];
  Release(v, p);
  ASSERT_EQ(sl->m_lines.size(), 1u);
  // The working anchors after the release are the stored line's.
  EXPECT_EQ(sl->m_anchor[1], QPoint(first.x() + 100, first.y() - 100));
}

TEST_F(GestureTest, ClickWithATwoAnchorToolStoresNothingAndKeepsTheTool) {
  CPlimoKlineShowView* v = OpenDrawing();
  v->DoCommand(700);
  const QPoint p = At(v, 30, 0.5);
  Press(v, p);
  Release(v, p);
  EXPECT_TRUE(v->SelfLines()->m_lines.empty());
  EXPECT_EQ(v->m_nDrawTool, 0);
  // A press right of the last bar has no bar to anchor to.
  CVekKlineShowKline* k = v->Kline();
  k->m_visibleBars = 100;
  k->m_lastBar = v->m_nBars - 1;
  k->m_firstBar = v->m_nBars - 50;
  v->SelfLines()->UpdateDrawingArea();
  const int W = v->m_klineLayout.nWidth;
  Drag(v, QPoint(W - 2, 100), QPoint(W / 2, 140));
  EXPECT_TRUE(v->SelfLines()->m_lines.empty());
  EXPECT_EQ(v->m_nDrawTool, 0);
  // The minute chart draws no lines: the tools are not armed there.
  v->DoCommand(699);
  v->SwitchToMinuteChart();
  v->DoCommand(702);
  EXPECT_EQ(v->m_nDrawTool, -1);
}

TEST_F(GestureTest, PendingThreeAnchorLineHidesDrawnLinesFromTheHitTest) {
  CPlimoKlineShowView* v = OpenDrawing();
  CKlineSelfLines* sl = v->SelfLines();
  v->DoCommand(701);
  const QPoint level = At(v, 50, 0.5);
  Press(v, level);
  Release(v, level);
  ASSERT_EQ(sl->m_lines.size(), 1u);
  const QPoint onLine(At(v, 60, 0.5).x(), sl->m_anchor[0].y());
  Hover(v, onLine);
  EXPECT_EQ(v->m_nHitRegion, 61) << "the horizontal line's body";
  v->DoCommand(715);
  Drag(v, At(v, 10, 0.7), At(v, 20, 0.3));
  EXPECT_EQ(sl->m_placementDone, 0);
  Hover(v, onLine);
  EXPECT_EQ(v->m_nHitRegion, 5) << "a pending line keeps the pointer for its third anchor";
  Press(v, At(v, 15, 0.9));
  Release(v, At(v, 15, 0.9));
  EXPECT_EQ(sl->m_lines.size(), 2u);
  EXPECT_EQ(sl->m_placementDone, 1);
  Hover(v, onLine);
  EXPECT_EQ(v->m_nHitRegion, 61);
}

TEST_F(GestureTest, DraggingALineMovesItByBodyOrAnchorAndSavesIt) {
  CPlimoKlineShowView* v = OpenDrawing();
  CKlineSelfLines* sl = v->SelfLines();
  v->DoCommand(700);
  Drag(v, At(v, 20, 0.7), At(v, 40, 0.3));
  ASSERT_EQ(sl->m_lines.size(), 1u);
  const SelfLineRecord before = sl->m_lines[0];
  // The body: everything moves by whole bars of the pointer's offset, five here.
  const QPoint mid = (sl->m_anchor[0] + sl->m_anchor[1]) / 2;
  Hover(v, mid);
  ASSERT_EQ(v->m_nHitRegion, 61);
  const int dx = static_cast<int>(5.5 * sl->m_barWidth);
  Drag(v, mid, mid + QPoint(dx, 0));
  EXPECT_EQ(v->m_nHitRegion, 61);
  ASSERT_EQ(sl->m_lines.size(), 1u);
  EXPECT_EQ(sl->m_lines[0].time1, BarTime(v, 25));
  EXPECT_EQ(sl->m_lines[0].offset2, before.offset2);
  EXPECT_FLOAT_EQ(sl->m_lines[0].value1, before.value1);
  std::vector<SelfLineRecord> saved;
  shared.SelfLines().LoadLines(true, "600000", saved);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].time1, BarTime(v, 25));
  // The second anchor alone: the first stays where it is.
  sl->ConvertLine(0, 0, 0);
  const QPoint second = sl->m_anchor[1];
  Hover(v, second);
  ASSERT_EQ(v->m_nHitRegion, 59);
  Drag(v, second, At(v, 50, 0.2));
  EXPECT_EQ(sl->m_lines[0].time1, BarTime(v, 25));
  EXPECT_EQ(sl->m_lines[0].offset2, 25);
}

TEST_F(GestureTest, ArrowMovesWholeAndStaysOneLine) {
  CPlimoKlineShowView* v = OpenDrawing();
  CKlineSelfLines* sl = v->SelfLines();
  v->DoCommand(718);
  const QPoint p = At(v, 30, 0.4);
  Press(v, p);
  Release(v, p);
  ASSERT_EQ(sl->m_lines.size(), 1u);
  const QPoint inside = sl->m_anchor[0] + QPoint(3, 5);
  Hover(v, inside);
  ASSERT_EQ(v->m_nHitRegion, 61);
  Press(v, inside);
  EXPECT_TRUE(sl->m_lines.empty()) << "lifted out of the stored lines while it moves";
  QTest::mouseMove(v, At(v, 45, 0.6));
  Release(v, At(v, 45, 0.6));
  ASSERT_EQ(sl->m_lines.size(), 1u);
  EXPECT_EQ(sl->m_lines[0].tool, SLT_BUY_ARROW);
  EXPECT_EQ(sl->m_lines[0].time1, BarTime(v, 45));
}

TEST_F(GestureTest, CancelledNoteStoresNothingAndDisarms) {
  CPlimoKlineShowView* v = OpenDrawing();
  QPoint shownAt;
  v->m_askNoteText = [&](QPoint at, std::string*) {
    shownAt = at;
    return false;
  };
  v->DoCommand(721);
  const QPoint p = At(v, 30, 0.4);
  Press(v, p);
  Release(v, p);
  EXPECT_TRUE(v->SelfLines()->m_lines.empty());
  EXPECT_EQ(v->m_nDrawTool, -1);
  EXPECT_EQ(shownAt, v->mapToGlobal(v->SelfLines()->m_anchor[0]));
}

TEST_F(GestureTest, DrawingBarArmsToolsAndEscHidesIt) {
  CPlimoKlineShowView* v = OpenDrawing();
  v->setFocus();
  QTest::keyClick(v, Qt::Key_X, Qt::ControlModifier);
  ASSERT_NE(v->DrawToolBar(), nullptr);
  ASSERT_TRUE(v->DrawToolBar()->isVisible());
  // It floats on its own at (screen width - 400, screen height / 4).
  EXPECT_TRUE(v->DrawToolBar()->isWindow());
  const QRect screenRect = v->screen()->geometry();
  EXPECT_EQ(v->DrawToolBar()->pos(), QPoint(screenRect.width() - 400, screenRect.height() / 4));
  QToolButton* trend = nullptr;
  for (QToolButton* b : v->DrawToolBar()->findChildren<QToolButton*>())
    if (b->text() == QString::fromUtf8("趋势线")) trend = b;
  ASSERT_NE(trend, nullptr);
  QTest::mouseClick(trend, Qt::LeftButton);
  EXPECT_EQ(v->m_nDrawTool, SLT_TREND);
  QTest::keyClick(v, Qt::Key_Escape);
  EXPECT_FALSE(v->DrawToolBar()->isVisible());
  EXPECT_EQ(v->m_nDrawTool, -1);
}


TEST_F(GestureTest, DrawnLineMenuRestylesTheLineUnderThePointer) {
  CPlimoKlineShowView* v = OpenDrawing();
  CKlineSelfLines* sl = v->SelfLines();
  v->DoCommand(702);
  Drag(v, At(v, 10, 0.7), At(v, 30, 0.3));
  ASSERT_EQ(sl->m_lines.size(), 1u);
  EXPECT_TRUE(v->BuildContextMenu(5).empty()) << "no line selected: no menu";
  sl->m_selected = 0;
  sl->m_hasSelection = 1;
  auto checked = [&](int id) {
    for (const ViewMenuItem& m : v->BuildContextMenu(5))
      if (m.id == id) return m.checked;
    ADD_FAILURE() << id << " missing";
    return false;
  };
  EXPECT_TRUE(checked(ID_KV_LINE_SOLID));
  EXPECT_TRUE(checked(ID_KV_LINE_WIDTH1));
  v->DoCommand(ID_KV_LINE_DASH);
  v->DoCommand(ID_KV_LINE_WIDTH3);
  EXPECT_EQ(sl->m_lines[0].penStyle, 1);
  EXPECT_EQ(sl->m_lines[0].widthIndex, 2);
  EXPECT_TRUE(checked(ID_KV_LINE_DASH));
  EXPECT_TRUE(checked(ID_KV_LINE_WIDTH3));
  EXPECT_FALSE(checked(ID_KV_LINE_SOLID));
  v->DoCommand(ID_KV_TREND_ALERT);
  EXPECT_EQ(sl->m_lines[0].alert, 1);
  EXPECT_TRUE(checked(ID_KV_TREND_ALERT));
  std::vector<SelfLineRecord> saved;
  shared.SelfLines().LoadLines(true, "600000", saved);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].widthIndex, 2);
}

// Pure white pixels of the view's whole picture: the marks of a selected line are white squares.
int WhitePixels(CPlimoKlineShowView* v) {
  const QImage img = v->RenderToImage().convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == qRgb(255, 255, 255);
  return n;
}

// A click on an indicator line selects it and marks it; a click beside every line clears it.
// The chart's own lines answer in the K-line and in the minute chart alike.
TEST_F(GestureTest, ClickOnAnIndicatorLineSelectsAndMarksIt) {
  StockRecord* rec = nullptr;
  ASSERT_GT(doc.m_stockData.FindStock("600000", rec, KIND_SH_A), 0);
  zvtest::FillMorningMinutes(*rec, 10.9f);
  CPlimoKlineShowView* v = OpenDrawing();
  struct Case {
    const char* chart;
    int period;
  };
  for (const Case& c : {Case{"K-line", PERIOD_DAY}, Case{"minute", PERIOD_MINUTE_CHART}}) {
    SCOPED_TRACE(c.chart);
    v->SetPeriod(c.period);
    v->ComposePicture();
    const bool minute = c.period == PERIOD_MINUTE_CHART;
    CVekKlineShowKline* chart = minute ? static_cast<CVekKlineShowKline*>(v->Minute()) : v->Kline();
    const SubWindowLine& line = chart->m_lines[0].m_line[0];
    ASSERT_NE(line.m_values, nullptr);
    // A point on line 0 of the main window, half-way along the bars shown.
    const int s = (chart->m_lastBar - chart->m_firstBar) / 2, b = chart->m_firstBar + s;
    ASSERT_GE(b, line.m_firstDrawnBar);
    const int left = minute ? v->m_minLeft : 0, width = minute ? v->m_minRight - v->m_minLeft : v->m_plotWidth;
    const double slot = static_cast<double>(width) / chart->m_visibleBars;
    chart->m_curWindow = 0;
    if (minute) v->Minute()->SetSubWindowRect(0);
    else chart->SetSubWindowRect(0);
    const QPoint on(left + static_cast<int>(s * slot + slot / 2), chart->ValueToY(line.m_values[b]));
    const int plain = WhitePixels(v);
    QTest::mouseClick(v, Qt::LeftButton, Qt::NoModifier, on);
    EXPECT_EQ(v->m_nHitRegion, 5);
    EXPECT_EQ(std::make_pair(chart->m_selWindow, chart->m_selLine), std::make_pair(0, 0));
    EXPECT_GT(WhitePixels(v), plain) << "the selected line is marked";
    // Beside every line and bar: nothing is selected and the marks go.
    QPoint off = on;
    int hw = 0, hl = 0;
    const int bottom = (minute ? v->m_minuteLayout : v->m_klineLayout).nBottom[0] - 3;
    for (int y = v->m_nTitleHeight + 1; y < bottom && off == on; ++y)
      if (std::abs(y - on.y()) > 8 && !chart->HitTestLine(0, on.x(), y, &hw, &hl)) off = QPoint(on.x(), y);
    ASSERT_NE(off, on);
    QTest::mouseClick(v, Qt::LeftButton, Qt::NoModifier, off);
    EXPECT_EQ(std::make_pair(chart->m_selWindow, chart->m_selLine), std::make_pair(-100, -100));
    EXPECT_EQ(WhitePixels(v), plain);
  }
}

// Of two drawn lines, the one clicked is the one the drawn-line menu's 删除画线 deletes.
TEST_F(GestureTest, ClickedDrawnLineIsTheOneItsMenuDeletes) {
  CPlimoKlineShowView* v = OpenDrawing();
  CKlineSelfLines* sl = v->SelfLines();
  v->DoCommand(702);
  Drag(v, At(v, 10, 0.7), At(v, 30, 0.6));
  v->DoCommand(702);
  Drag(v, At(v, 40, 0.2), At(v, 60, 0.3));
  ASSERT_EQ(sl->m_lines.size(), 2u);
  const SelfLineRecord first = sl->m_lines[0];
  sl->ConvertLine(1, 0, 0);
  const QPoint mid = (sl->m_anchor[0] + sl->m_anchor[1]) / 2;
  Hover(v, mid);
  ASSERT_EQ(v->m_nHitRegion, 61);
  Press(v, mid);
  Release(v, mid);
  v->DoCommand(ID_KV_TOOL_DELETE, 0, KlineRoute::View);
  ASSERT_EQ(sl->m_lines.size(), 1u);
  EXPECT_EQ(sl->m_lines[0].time1, first.time1);
  EXPECT_EQ(sl->m_lines[0].offset2, first.offset2);
}

// White pixels of the shown picture in 7x7 boxes around the given points.
int WhiteAround(CPlimoKlineShowView* v, std::initializer_list<QPoint> points) {
  const QImage img = v->RenderToImage().convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (const QPoint& c : points)
    for (int y = c.y() - 3; y <= c.y() + 3; ++y)
      for (int x = c.x() - 3; x <= c.x() + 3; ++x)
        n += img.rect().contains(x, y) && img.pixel(x, y) == qRgb(255, 255, 255);
  return n;
}

// A click on a drawn line marks its anchors; a click beside every line and bar takes the marks
// away from the picture shown, also after the line was selected by a click of its own.
TEST_F(GestureTest, ClickBesideASelectedDrawnLineUnmarksIt) {
  CPlimoKlineShowView* v = OpenDrawing();
  CKlineSelfLines* sl = v->SelfLines();
  v->DoCommand(702);
  Drag(v, At(v, 10, 0.2), At(v, 30, 0.1));
  ASSERT_EQ(sl->m_lines.size(), 1u);
  sl->ConvertLine(0, 0, 0);
  const QPoint a = sl->m_anchor[0], b = sl->m_anchor[1], mid = (a + b) / 2;
  const int plain = WhiteAround(v, {a, b});
  // Beside the line, every indicator line and the bars of the main window.
  QPoint off;
  int hw = 0, hl = 0;
  const int bottom = v->m_klineLayout.nBottom[0] - 3;
  for (int y = bottom; y > v->m_nTitleHeight + 1 && off.isNull(); --y) {
    const QPoint p(At(v, 50, 0).x(), y);
    Hover(v, p);
    if (v->m_nHitRegion == 5 && !v->Kline()->HitTestLine(0, p.x(), p.y(), &hw, &hl)) off = p;
  }
  ASSERT_FALSE(off.isNull());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Hover(v, mid);
    ASSERT_EQ(v->m_nHitRegion, 61);
    Press(v, mid);
    Release(v, mid);
    ASSERT_EQ(sl->m_hasSelection, 1);
    EXPECT_GT(WhiteAround(v, {a, b}), plain) << "the selected line's anchors are marked";
    Hover(v, off);
    Press(v, off);
    Release(v, off);
    EXPECT_EQ(sl->m_hasSelection, 0);
    EXPECT_EQ(WhiteAround(v, {a, b}), plain) << "no marks once nothing is selected";
  }
}

// A pointer resting on a line of the main window shows the line's name and value in the tip once
// the tip timer runs; resting beside every line hides it. Over overlay stocks the minute chart's
// tip names the overlay as the title does.
TEST_F(GestureTest, PointerRestingOnALineShowsItsTip) {
  GiveMinutes();
  CPlimoKlineShowView* v = OpenDrawing();
  ASSERT_TRUE(TakeFocus(v));
  CZTitleTip* tip = v->TitleTip();
  ASSERT_NE(tip, nullptr);
  struct Case {
    const char* chart;
    int period;
    bool overlay;
    int line;
    std::string name;  // UTF-8; empty: the chart's own name of the line
    int bar = -1;  // the bar whose value the tip reads; -1 half-way
    QPoint offset = {};  // from that bar's point of the line
  };
  const Case cases[] = {
      {"K-line", PERIOD_DAY, false, 0, ""},
      {"minute", PERIOD_MINUTE_CHART, false, 0, "分时走势"},
      // Slot 62 is the stock's 10.8 before a fall to 10.0: just below the top, nearer slot 63 across.
      {"minute, the top of a steep fall", PERIOD_MINUTE_CHART, false, 0, "分时走势", 62, QPoint(2, 3)},
      {"minute, the stock under an overlay", PERIOD_MINUTE_CHART, true, 0, "A"},
      {"minute, the overlay", PERIOD_MINUTE_CHART, true, 1, "OVL4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chart);
    v->SetPeriod(c.period);
    if (c.overlay) Overlay(v, {"600004"});
    v->ComposePicture();
    float value = 0;
    const QPoint on = OnMainLine(v, c.line, &value, c.bar) + c.offset;
    const QPoint off = BesideEveryLine(v, on);
    std::string name = c.name.empty() ? zv::GbkToUtf8(Chart(v)->m_lineNames[0][c.line]) : c.name;
    for (char& ch : name) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    ASSERT_FALSE(name.empty());
    Hover(v, on);
    ASSERT_EQ(v->m_nHitRegion, 5);
    v->OnTimer(3);
    EXPECT_TRUE(tip->IsPending()) << "the tip is on its way";
    ASSERT_FALSE(tip->Lines().isEmpty());
    EXPECT_EQ(tip->Lines()[0].toStdString(), name + zv::Format(" %.3f", static_cast<double>(value)));
    tip->OnTimer();  // its own short delay is over
    EXPECT_TRUE(tip->isVisible());
    Hover(v, off);
    EXPECT_FALSE(tip->isVisible()) << "moving on takes the tip away at once";
    ASSERT_EQ(v->m_nHitRegion, 5);
    v->OnTimer(3);
    EXPECT_FALSE(tip->IsPending());
    EXPECT_FALSE(tip->isVisible());
    v->Minute()->m_overlayCount = 0;
  }
}

// A tip shown over the chart goes when the pointer leaves the view (and no tip is on its way) or
// presses a button: it would stand over the menu a right press opens, or outside the view.
TEST_F(GestureTest, TheTipGoesWhenThePointerLeavesOrPresses) {
  GiveMinutes();
  CPlimoKlineShowView* v = OpenDrawing();
  ASSERT_TRUE(TakeFocus(v));
  CZTitleTip* tip = v->TitleTip();
  struct Case {
    const char* what;
    std::function<void(QPoint)> act;
  };
  const Case cases[] = {
      {"leaving the view",
       [&](QPoint) {
         QEvent leave(QEvent::Leave);
         QApplication::sendEvent(v, &leave);
       }},
      {"a press", [&](QPoint p) { QTest::mouseClick(v, Qt::LeftButton, Qt::NoModifier, p); }},
  };
  for (int period : {PERIOD_DAY, PERIOD_MINUTE_CHART}) {
    v->SetPeriod(period);
    v->ComposePicture();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(period) + " " + c.what);
      float value = 0;
      const QPoint on = OnMainLine(v, 0, &value);
      Hover(v, on);
      v->OnTimer(3);
      tip->OnTimer();
      ASSERT_TRUE(tip->isVisible());
      c.act(on);
      EXPECT_FALSE(tip->isVisible());
      EXPECT_FALSE(tip->IsPending());
    }
    // A tip on its way from the last point in the view does not come after the pointer left.
    float value = 0;
    Hover(v, OnMainLine(v, 0, &value));
    ASSERT_TRUE(v->TimerActive(3));
    cases[0].act({});
    EXPECT_FALSE(v->TimerActive(3));
  }
}

// A right click on an overlay stock's line in the minute chart's price window makes that overlay
// the one 删除叠加内容 removes; on the stock's own line the item stays greyed.
TEST_F(GestureTest, RightClickOnAMinuteOverlayLineOffersToDeleteIt) {
  GiveMinutes();
  CPlimoKlineShowView* v = OpenDrawing();
  v->SetPeriod(PERIOD_MINUTE_CHART);
  struct Case {
    const char* where;
    int line;
    int atMouse;
    std::vector<std::string> left;  // the overlays after 删除叠加内容; empty: greyed
  };
  const Case cases[] = {
      {"the second overlay", 2, 1, {"600004"}},
      {"the first overlay", 1, 0, {"600006"}},
      {"the stock's own line", 0, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Overlay(v, {"600004", "600006"});
    float value = 0;
    const QPoint on = OnMainLine(v, c.line, &value);
    int hw = -5, hl = -5;
    ASSERT_TRUE(v->Minute()->HitTestLine(0, on.x(), on.y(), &hw, &hl));
    ASSERT_EQ(std::make_pair(hw, hl), std::make_pair(0, c.line)) << "the point is on that line alone";
    v->m_nOverlayAtMouse = 5;
    const std::map<std::string, bool> items = RightClick(v, on);
    ASSERT_TRUE(items.count("删除叠加内容")) << "the chart menu opened";
    EXPECT_EQ(v->m_nOverlayAtMouse, c.atMouse);
    EXPECT_EQ(items.at("删除叠加内容"), !c.left.empty());
    if (c.left.empty()) continue;
    EXPECT_EQ(v->DoCommand(ID_KV_OVERLAY_DELETE, 0, KlineRoute::View), 1);
    EXPECT_EQ(OverlayCodes(v), c.left);
  }
}

// A right click on the minute chart's lower window opens its window-kind menu, which ends in
// 取消主图叠加 while overlay stocks are shown; choosing it takes them all away.
TEST_F(GestureTest, MinuteWindowMenuTakesTheOverlaysAway) {
  GiveMinutes();
  CPlimoKlineShowView* v = OpenDrawing();
  v->SetPeriod(PERIOD_MINUTE_CHART);
  const QPoint lower((v->m_minLeft + v->m_minRight) / 2, v->m_minuteLayout.nBottom[0] + v->m_nTitleHeight + 10);
  const QString removeAll = QString::fromUtf8("取消主图叠加");
  struct Case {
    const char* what;
    std::vector<const char*> overlays;
  };
  const Case cases[] = {{"none", {}}, {"one", {"600004"}}, {"two", {"600004", "600006"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    v->Minute()->m_overlayCount = 0;
    for (const char* code : c.overlays) ASSERT_TRUE(v->AddOverlayStock(code, KIND_SH_A));
    v->ComposePicture();
    const std::map<std::string, bool> items = RightClick(v, lower, removeAll);
    EXPECT_EQ(v->m_nHitRegion, 6);
    ASSERT_TRUE(items.count("成交量")) << "the window-kind menu opened";
    EXPECT_EQ(items.count("取消主图叠加"), c.overlays.empty() ? 0u : 1u);
    EXPECT_EQ(v->Minute()->m_overlayCount, 0);
    v->ComposePicture();
    EXPECT_EQ(v->Minute()->m_lines[0].m_count, 2) << "the price window draws the stock and its average again";
  }
}

// A stock typed into the keyboard wizard with Ctrl held is laid over the chart shown, the minute
// chart too, under its name, and its data is asked for; without Ctrl the chart shows it.
TEST_F(GestureTest, StockChosenWithCtrlIsLaidOverTheChartShown) {
  GiveMinutes();
  CPlimoKlineShowView* v = OpenDrawing();
  host.chosenStock = "600004";
  host.chosenStockKind = KIND_SH_A;
  zvtest::ScriptedPrompt prompt;
  prompt.answers = {zv::PA_NO};  // the K-line chart's axis stays as it is
  for (int period : {PERIOD_DAY, PERIOD_MINUTE_CHART}) {
    SCOPED_TRACE(period);
    v->SetPeriod(period);
    v->Minute()->m_overlayCount = 0;
    v->Kline()->RemoveAllOverlays();
    host.calls.clear();
    QTest::keyClick(v, Qt::Key_6, Qt::ControlModifier);
    const bool minute = period == PERIOD_MINUTE_CHART;
    CVekKlineShowKline* chart = Chart(v);
    ASSERT_EQ(chart->m_overlayCount, 1);
    EXPECT_EQ((minute ? v->Kline() : static_cast<CVekKlineShowKline*>(v->Minute()))->m_overlayCount, 0)
        << "nothing laid over the chart not shown";
    EXPECT_EQ(chart->m_overlayCode[0], "600004");
    EXPECT_EQ(chart->m_overlayName[0], "OVL4");
    EXPECT_EQ(v->m_strCode, "600000");
    const std::string ask = minute ? "minute 600004 " : "kline 600004 ";
    auto asked = [&](const std::string& c) { return c.rfind(ask, 0) == 0; };
    EXPECT_TRUE(std::any_of(host.calls.begin(), host.calls.end(), asked)) << "the overlay's data is asked for";
  }
}

// Every way of laying a stock over the minute chart asks for its minutes and subscribes its
// pushes once; every way of taking it away ends them.
TEST_F(GestureTest, AStockLaidOverTheMinuteChartIsPushedUntilItIsTakenAway) {
  GiveMinutes();
  CPlimoKlineShowView* v = OpenDrawing();
  v->SetPeriod(PERIOD_MINUTE_CHART);
  struct Case {
    const char* what;
    std::function<void()> add, remove;
    const char* code;
    int kind;
    const char* key;
  };
  const Case cases[] = {
      {"叠加对应大盘 and 取消主图叠加", [&] { v->DoCommand(ID_KV_OVERLAY_INDEX); },
       [&] { v->DoCommand(ID_KV_REMOVE_OVERLAY); }, "1A0001", KIND_SH_INDEX, "SH1A0001"},
      {"Ctrl with a typed code and the window menu's 取消主图叠加",
       [&] {
         host.chosenStock = "600004";
         host.chosenStockKind = KIND_SH_A;
         QTest::keyClick(v, Qt::Key_6, Qt::ControlModifier);
       },
       [&] { v->DoCommand(ID_KV_MENU_REMOVE_OVERLAYS); }, "600004", KIND_SH_A, "SH600004"},
      {"叠加指定品种 and 删除叠加内容",
       [&] {
         v->m_runModal = [](QDialog& d) {
           auto& chooser = dynamic_cast<CStockSelectDlg&>(d);
           chooser.m_strResultCode = "600006";
           chooser.m_nResultKind = KIND_SH_A;
           return static_cast<int>(QDialog::Accepted);
         };
         v->DoCommand(ID_KV_OVERLAY_CHOSEN);
       },
       [&] {
         v->m_nOverlayAtMouse = 0;
         v->DoCommand(ID_KV_OVERLAY_DELETE);
       },
       "600006", KIND_SH_A, "SH600006"},
  };
  auto count = [&](const std::string& call) { return std::count(host.calls.begin(), host.calls.end(), call); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.calls.clear();
    c.add();
    ASSERT_EQ(v->Minute()->m_overlayCount, 1);
    EXPECT_EQ(v->Minute()->m_overlayCode[0], c.code);
    EXPECT_EQ(count("minute " + std::string(c.code) + " " + std::to_string(c.kind)), 1);
    EXPECT_EQ(count(std::string("subscribe ") + c.key), 1);
    EXPECT_EQ(count(std::string("unsubscribe ") + c.key), 0);
    host.calls.clear();
    c.remove();
    EXPECT_EQ(v->Minute()->m_overlayCount, 0);
    EXPECT_EQ(host.calls, std::vector<std::string>{std::string("unsubscribe ") + c.key});
  }
  // A chart that closes with a stock laid over it ends that stock's pushes too.
  Overlay(v, {"600004"});
  host.calls.clear();
  views.clear();
  EXPECT_EQ(count("unsubscribe SH600004"), 1);
}

// What another chart still shows, lays over its minutes or has in its grid stays pushed when an
// overlay of it is taken away.
TEST_F(GestureTest, AnOverlaysStockStaysPushedWhileAnotherChartNeedsIt) {
  GiveMinutes();
  char entry[10];
  MultiStockEntry("600004", KIND_SH_A, entry);
  struct Case {
    const char* what;
    std::function<void(CPlimoKlineShowView* other)> need, release;
  };
  const Case cases[] = {
      {"shows it", [](CPlimoKlineShowView* o) { o->ShowStock("600004", true, true); },
       [](CPlimoKlineShowView* o) { o->ShowStock("600006", true, true); }},
      {"lays it over its minutes",
       [](CPlimoKlineShowView* o) {
         o->SetPeriod(PERIOD_MINUTE_CHART);
         o->AddOverlayStock("600004", KIND_SH_A);
       },
       [](CPlimoKlineShowView* o) { o->DoCommand(ID_KV_REMOVE_OVERLAY); }},
      {"has it in its grid", [&](CPlimoKlineShowView*) { shared.multiStock.Add(entry); },
       [&](CPlimoKlineShowView*) { shared.multiStock.Remove(entry); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPlimoKlineShowView* v = OpenDrawing();
    CPlimoKlineShowView* other = Open();
    c.need(other);
    v->SetPeriod(PERIOD_MINUTE_CHART);
    Overlay(v, {"600004"});
    host.calls.clear();
    gridLink.ended.clear();
    v->DoCommand(ID_KV_REMOVE_OVERLAY);
    for (const std::string& call : host.calls) EXPECT_NE(call, "unsubscribe SH600004");
    // Once the other chart lets it go too, nothing pushes it for a chart any more.
    c.release(other);
    const bool ended = std::count(host.calls.begin(), host.calls.end(), "unsubscribe SH600004") +
                           std::count(gridLink.ended.begin(), gridLink.ended.end(), "SH600004") ==
                       1;
    EXPECT_TRUE(ended);
    views.clear();
  }
}

// The minute chart draws again when a stock laid over it trades, though the stock shown does not.
TEST_F(GestureTest, TradesOfAnOverlaidStockRedrawTheMinuteChart) {
  GiveMinutes();
  CPlimoKlineShowView* v = OpenDrawing();
  v->SetPeriod(PERIOD_MINUTE_CHART);
  Overlay(v, {"600004"});
  StockRecord* overlaid = nullptr;
  ASSERT_GT(doc.m_stockData.FindStock("600004", overlaid, KIND_SH_A), 0);
  v->OnTimer(0);
  v->ComposePicture();
  v->OnTimer(0);
  EXPECT_FALSE(v->PictureStale());
  overlaid->volume += 100;
  v->OnTimer(0);
  EXPECT_TRUE(v->PictureStale());
  v->ComposePicture();
  v->OnTimer(0);
  EXPECT_FALSE(v->PictureStale());
}

}  // namespace
