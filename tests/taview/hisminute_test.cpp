// The history-minute window: where a minute falls on the time axis, the day's figures, and
// Enter on a day bar filling it.
#include <QScrollBar>
#include <QTest>

#include "view_fixture.h"

namespace {

using taviewtest::ViewTest;

int32_t At(int h, int m, int s) { return static_cast<int32_t>(zv::MakeLocalTime(2024, 6, 4, h, m, s)); }

TEST(HisMinuteAxis, LunchTakesNoRoom) {
  const int32_t day = At(0, 0, 0);
  const struct {
    int32_t time;
    double fraction;
  } cases[] = {{At(9, 30, 0), 0}, {At(11, 30, 0), 0.49590}, {At(11, 30, 59), 0.49997},
               {At(13, 0, 0), 0.49997}, {At(15, 0, 0), 0.99587}, {At(10, 0, 0), 1800 / 14519.0}};
  for (const auto& c : cases) EXPECT_NEAR(HisMinuteX(c.time, day, 100000), c.fraction * 100000, 1.0) << c.time;
}

TEST(HisMinuteInfo, FiguresOfTheDay) {
  KlineRecord d{};
  d.open = 10.1f, d.close = 10.5f, d.high = 10.8f, d.low = 9.9f;
  d.volume = 250000, d.amount = 2.6e8f;
  const std::vector<std::string> t = HisMinuteInfoTexts(d, 10.0f, 5e6f);
  ASSERT_EQ(t.size(), 10u);
  EXPECT_EQ(t[0], "10.10");
  EXPECT_EQ(t[3], "9.90");
  EXPECT_EQ(t[4], "25.0万");
  EXPECT_EQ(t[5], "2.6亿");
  EXPECT_EQ(t[6], "0.50(5.00%)");
  EXPECT_EQ(t[7], "9.00%");
  EXPECT_EQ(t[8], "换手率:5.00%");
  EXPECT_EQ(t[9], "流通股:5亿");  // 5e6 hands of 100 shares
  // Small figures, and no previous close: no change or amplitude.
  d.volume = 5000, d.amount = 5e7f;
  const std::vector<std::string> u = HisMinuteInfoTexts(d, 0.0f, 0.0f);
  EXPECT_EQ(u[4], "5000");
  EXPECT_EQ(u[5], "5000万");
  EXPECT_EQ(u[6], "");
  EXPECT_EQ(u[7], "");
}

TEST(HisMinuteWindow, OpensCentredOverItsFrameAndEscClosesIt) {
  QWidget frame;
  frame.setGeometry(200, 150, 1000, 700);
  frame.show();
  CHisMinuteDlg dlg(&frame);
  dlg.show();
  EXPECT_LE((dlg.frameGeometry().center() - frame.frameGeometry().center()).manhattanLength(), 2);
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  // Shown again where the user moved it.
  dlg.move(20, 30);
  dlg.show();
  EXPECT_EQ(dlg.pos(), QPoint(20, 30));
}

TEST_F(ViewTest, EnterOnADayBarOpensTheHistoryMinuteWindowForThatDay) {
  CPlimoKlineShowView* v = Open();
  v->setFocus();
  QTest::keyClick(v, Qt::Key_Left);  // the cross-hair on the last bar
  QTest::keyClick(v, Qt::Key_Left);
  ASSERT_EQ(v->m_bCrossHair, 1);
  const int bar = v->Kline()->m_cursorBar;
  host.calls.clear();
  QTest::keyClick(v, Qt::Key_Return);
  EXPECT_EQ(v->m_nPeriod, 5) << "the chart stays";
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0], "hisminute 600000 " + std::to_string(KIND_SH_A) + " " +
                               std::to_string(v->m_pBars[static_cast<size_t>(bar)].time));
  CHisMinuteDlg* dlg = host.hisMinute.get();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->DayBar().time, v->m_pBars[static_cast<size_t>(bar)].time);
  EXPECT_FLOAT_EQ(dlg->PrevClose(), v->m_pBars[static_cast<size_t>(bar - 1)].close);
  EXPECT_EQ(dlg->Data(), nullptr) << "the old day's minutes are gone until the answer comes";

  // The answer: a rising morning. The price line is drawn from left to right and the list scrolls.
  auto data = std::make_unique<HisMinuteData>();
  data->code = "600000";
  data->date = At(9, 30, 0);
  for (int i = 0; i < 120; ++i)
    data->points.push_back({At(9, 30, 0) + 60 * i, 10.0f + 0.01f * static_cast<float>(i), 100.0f + static_cast<float>(i), 0});
  dlg->resize(760, 480);
  dlg->SetData(std::move(data));
  const QImage img = dlg->Render(QPoint(-1, -1));
  auto whiteInColumn = [&](int x) {
    for (int y = 20; y < 300; ++y)
      if (img.pixelColor(x, y) == Qt::white) return y;
    return -1;
  };
  const int early = whiteInColumn(61), late = whiteInColumn(60 + HisMinuteX(At(11, 29, 0), At(0, 0, 0), 760 - 180 - 120));
  ASSERT_GT(early, 0);
  ASSERT_GT(late, 0);
  EXPECT_LT(late, early) << "a rising price climbs";
  dlg->show();
  {
    // The window shows the rendered picture (its scroll bar aside).
    QImage shown = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QScrollBar* bar = dlg->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    const int w = bar->geometry().left();
    EXPECT_TRUE(shown.copy(0, 0, w, shown.height()) == img.copy(0, 0, w, img.height()));
  }
  QTest::keyClick(dlg, Qt::Key_Down);
  QTest::keyClick(dlg, Qt::Key_Down);
  EXPECT_EQ(dlg->FirstRow(), 2);
  QTest::keyClick(dlg, Qt::Key_Up);
  EXPECT_EQ(dlg->FirstRow(), 1);

  // Enter on a week chart switches to the minute chart instead.
  v->SetPeriod(6);
  v->m_bCrossHair = 1;
  QTest::keyClick(v, Qt::Key_Return);
  EXPECT_EQ(v->m_nPeriod, 0);
}

}  // namespace
