// Visible range bookkeeping and navigation: reset, validation, zoom, scroll, cursor keys and
// drags, and the older-bars requests they make at the edge of the loaded bars.
#include "chart_fixture.h"

namespace {

using charttest::ChartTest;
using charttest::Ramp;

class ChartNav : public ChartTest {
 protected:
  void Bars(int n) { view->SetBars(Ramp(n)); }
  void Range(int visible, int first, int last) {
    chart->m_visibleBars = visible;
    chart->m_firstBar = first;
    chart->m_lastBar = last;
  }
  // Records each frame sent on the quote socket; answers with `result` bytes sent.
  void Connect(int result = 30) {
    shared.history.send = [this, result](const void* f, int n) {
      frames.emplace_back(static_cast<const char*>(f), static_cast<size_t>(n));
      return result;
    };
  }
  std::vector<std::string> frames;
};

TEST_F(ChartNav, ResetRangeLeavesFiveEmptySlots) {
  Bars(10);
  EXPECT_TRUE(chart->ResetRange());
  EXPECT_EQ(chart->m_firstBar, 0);
  EXPECT_EQ(chart->m_lastBar, 9);
  Bars(100);
  EXPECT_TRUE(chart->ResetRange());
  EXPECT_EQ(chart->m_firstBar, 23);
  EXPECT_EQ(chart->m_lastBar, 99);
  EXPECT_EQ(chart->m_cursorBar, 99);
  Bars(0);
  EXPECT_FALSE(chart->ResetRange());
  EXPECT_EQ(chart->m_visibleBars, 82);
}

TEST_F(ChartNav, ValidateRangeChecksAndRepairs) {
  Bars(50);
  Range(82, 10, 50);  // last equals the bar count
  chart->m_cursorBar = 70;
  EXPECT_FALSE(chart->ValidateRange(false));
  EXPECT_EQ(chart->m_lastBar, 50);
  EXPECT_EQ(chart->m_cursorBar, 0);
  EXPECT_TRUE(chart->ValidateRange(true));
  EXPECT_EQ(chart->m_lastBar, 0);
  EXPECT_EQ(chart->m_firstBar, 10);
  Bars(0);
  EXPECT_FALSE(chart->ValidateRange(true));
}

TEST_F(ChartNav, ZoomInSequenceStopsAtTen) {
  Bars(1000);
  chart->ResetRange();
  std::vector<int> seen;
  while (chart->ZoomIn()) seen.push_back(chart->m_visibleBars);
  EXPECT_EQ(seen, (std::vector<int>{50, 30, 18, 11, 10}));
  EXPECT_EQ(chart->m_lastBar, 999);  // the last bar stays
  EXPECT_EQ(chart->m_firstBar, 994);  // five empty slots kept down to 11 slots
}

TEST_F(ChartNav, ZoomOut) {
  Bars(1000);
  Range(50, 950, 999);
  EXPECT_EQ(chart->ZoomOut(), 1);
  EXPECT_EQ(chart->m_visibleBars, 80);
  EXPECT_EQ(chart->m_lastBar, 999);
  // Ctrl: 100 slots become 123 and the first bar stays.
  view->m_ctrlDown = true;
  Range(100, 200, 299);
  EXPECT_EQ(chart->ZoomOut(), 1);
  EXPECT_EQ(chart->m_visibleBars, 123);
  EXPECT_EQ(chart->m_firstBar, 200);
  EXPECT_EQ(chart->m_lastBar, 322);
  Bars(10000);
  while (chart->ZoomOut()) {}
  EXPECT_EQ(chart->m_visibleBars, 6400);
}

TEST_F(ChartNav, ZoomOutPastAllBarsAsksForOlderBarsOnce) {
  Connect();
  Bars(100);
  Range(50, 50, 99);
  while (chart->ZoomOut()) {}
  EXPECT_EQ(chart->m_visibleBars, 105);  // never beyond bar count + 5
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(static_cast<uint8_t>(frames[0][1]), 4);  // day history
  EXPECT_EQ(shared.history.m_histMode, 1);
  EXPECT_EQ(shared.history.m_histCode, "600000");
  EXPECT_EQ(chart->ZoomOut(), 0);  // pending: nothing more goes out
  EXPECT_EQ(frames.size(), 1u);
}

TEST_F(ChartNav, ScrollAtTheEnds) {
  Connect();
  Bars(200);
  Range(82, 118, 199);
  EXPECT_EQ(chart->Scroll(5), 1);
  EXPECT_EQ(chart->m_lastBar, 199);
  EXPECT_EQ(chart->m_firstBar, 123);
  EXPECT_EQ(chart->Scroll(-10), 1);
  EXPECT_EQ(chart->m_firstBar, 113);
  EXPECT_EQ(chart->m_lastBar, 194);  // the empty slots filled first
  Range(82, 0, 81);
  EXPECT_EQ(chart->Scroll(-1), 0);
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_EQ(shared.history.m_histMode, -1);
  EXPECT_EQ(shared.history.m_histShown, 82);
  EXPECT_EQ(chart->m_firstBar, 0);
  for (int period : {15, 25, 35}) {
    shared.history.Clear();
    view->m_period = period;
    EXPECT_EQ(chart->Scroll(-1), 0);
  }
  EXPECT_EQ(frames.size(), 1u);
}

TEST_F(ChartNav, ShortSendRecordsNothing) {
  Connect(10);
  Bars(100);
  Range(82, 0, 81);
  EXPECT_EQ(chart->Scroll(-1), 0);
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_TRUE(shared.history.m_histCode.empty());
  EXPECT_EQ(chart->Scroll(-1), 0);  // so the next one tries again
  EXPECT_EQ(frames.size(), 2u);
}

TEST_F(ChartNav, PendingRequestClearsOnAnswerOrTimeOut) {
  zv::ManualClock clock(1000000);
  zv::SetClock(&clock);
  Connect();
  Bars(100);
  Range(82, 0, 81);
  chart->Scroll(-1);
  ASSERT_EQ(frames.size(), 1u);
  clock.Advance(14);
  chart->Scroll(-1);
  EXPECT_EQ(frames.size(), 1u);  // still pending
  clock.Advance(1);
  chart->Scroll(-1);
  EXPECT_EQ(frames.size(), 2u);  // the lost answer no longer blocks
  shared.history.OnAnswer("600001");
  chart->Scroll(-1);
  EXPECT_EQ(frames.size(), 2u);  // an answer for another code changes nothing
  shared.history.OnAnswer("600000");
  chart->Scroll(-1);
  EXPECT_EQ(frames.size(), 3u);
  zv::SetClock(nullptr);
}

TEST_F(ChartNav, ShowLastBars) {
  Bars(200);
  Range(82, 18, 99);
  EXPECT_EQ(chart->ShowLastBars(20), 1);
  EXPECT_EQ(chart->m_firstBar, 79);
  EXPECT_EQ(chart->m_visibleBars, 21);
  Range(82, 4, 10);
  EXPECT_EQ(chart->ShowLastBars(20), 1);
  EXPECT_EQ(chart->m_firstBar, 0);
  EXPECT_EQ(chart->m_visibleBars, 82);
  Range(82, 0, 10);
  EXPECT_EQ(chart->ShowLastBars(20), 0);
}

TEST_F(ChartNav, CursorKeysWrapInsideTheRange) {
  Bars(200);
  chart->ResetRange();  // 123..199 and five empty slots
  ASSERT_EQ(chart->m_firstBar, 123);
  EXPECT_EQ(chart->MoveCursorLeft(), 1);  // first press: cross-hair on the last bar
  EXPECT_EQ(view->m_crossHairOn, 1);
  EXPECT_EQ(chart->m_cursorBar, 199);
  chart->m_cursorBar = 123;
  chart->MoveCursorLeft();
  EXPECT_EQ(chart->m_cursorBar, 199);  // wraps to the last
  chart->MoveCursorRight();
  EXPECT_EQ(chart->m_cursorBar, 123);  // and back to the first
  view->m_shiftDown = true;
  chart->m_cursorBar = 190;
  chart->MoveCursorLeft();
  EXPECT_EQ(chart->m_cursorBar, 190 - 1 - (199 - 123) / 10);
  view->m_shiftDown = false;
  // The cross-hair sits on the cursor bar's close.
  EXPECT_FLOAT_EQ(chart->m_cursorClose, view->m_pBars[182].close);
  EXPECT_EQ(view->m_crossX, static_cast<int>((182 - 123 + 0.5) * 600 / 82));
  EXPECT_EQ(view->m_crossY, chart->ValueToY(view->m_pBars[182].close));
  // Ctrl scrolls instead: Ctrl+Right brings earlier bars.
  view->m_ctrlDown = true;
  chart->MoveCursorRight();
  EXPECT_EQ(chart->m_firstBar, 122);
}

TEST_F(ChartNav, DragPansBarsAndValues) {
  Bars(500);
  Range(60, 300, 359);
  chart->m_curWindow = 1;
  chart->SetSubWindowRect(1);
  chart->m_minValue[1] = 0;
  chart->m_maxValue[1] = 100;
  const QRect r = chart->m_rcWindow;
  const float perPixel = 100.0f / (r.bottom() - r.top());
  chart->DragChart(QPoint(100, 100), QPoint(130, 110));
  EXPECT_EQ(chart->m_firstBar, 297);
  EXPECT_EQ(chart->m_lastBar, 356);
  EXPECT_NEAR(chart->m_minValue[1], 10 * perPixel, 1e-3);
  EXPECT_NEAR(chart->m_maxValue[1], 100 + 10 * perPixel, 1e-3);
  Range(60, 2, 61);
  chart->DragChart(QPoint(100, 100), QPoint(200, 100));
  EXPECT_EQ(chart->m_firstBar, 0);
}

}  // namespace
