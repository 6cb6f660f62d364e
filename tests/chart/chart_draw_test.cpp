// Drawing of the main window, probed by pixels and by the texts the chart wrote.
#include "chart/chartscale.h"
#include "chart_fixture.h"

namespace {

using charttest::ChartTest;
using charttest::MakeBars;
using charttest::Ramp;

QColor Doc(int i) {
  const uint32_t c = DocColor(nullptr, i);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

class ChartDraw : public ChartTest {
 protected:
  void MainOnly() {
    view->m_layout.klineWindowCount = 1;
    Slot(0, "", 1.0f);
    view->SetClientSize(650, 400);
  }
  // Pixels of a colour in column x of the main window.
  int Count(const QImage& img, int x, const QColor& c) {
    chart->m_curWindow = 0;
    chart->SetSubWindowRect(0);
    int n = 0;
    for (int y = chart->m_rcWindow.top(); y <= chart->m_rcWindow.bottom(); ++y) n += img.pixelColor(x, y) == c;
    return n;
  }
};

TEST_F(ChartDraw, FallingCandleBodyAndThinSlots) {
  MainOnly();
  // 60 slots of 10 pixels: half = 3. Bar 30 falls from 12 to 11.
  std::vector<float> closes(40, 11.5f);
  KlineArray bars = MakeBars(closes);
  bars[30].open = 12;
  bars[30].close = 11;
  bars[30].high = 12.2f;
  bars[30].low = 10.8f;
  view->SetBars(bars);
  chart->m_visibleBars = 60;
  chart->m_resetRange = 0;
  chart->m_firstBar = 0;
  chart->m_lastBar = 39;
  QImage img = Draw();
  const int x = static_cast<int>((30 + 0.5) * 10);
  chart->m_curWindow = 0;
  chart->SetSubWindowRect(0);
  const int yMid = chart->ValueToY(11.5f);
  for (int dx = -3; dx <= 3; ++dx) EXPECT_EQ(img.pixelColor(x + dx, yMid), Doc(4)) << dx;
  EXPECT_NE(img.pixelColor(x + 4, yMid), Doc(4));
  EXPECT_NE(img.pixelColor(x - 4, yMid), Doc(4));
  // Slots of 3 pixels: half 0, only the wick.
  chart->m_visibleBars = 200;
  chart->m_recalcRange = 1;
  img = Draw();
  const int x3 = static_cast<int>((30 + 0.5) * 3.0);
  EXPECT_EQ(img.pixelColor(x3, yMid), Doc(4));
  EXPECT_NE(img.pixelColor(x3 + 1, yMid), Doc(4));
  EXPECT_NE(img.pixelColor(x3 - 1, yMid), Doc(4));
}

TEST_F(ChartDraw, HighAndLowLabels) {
  MainOnly();
  view->SetBars(MakeBars({10, 12, 9.5f, 11}));
  Draw();
  EXPECT_EQ(chart->m_highBar, 1);
  EXPECT_EQ(chart->m_lowBar, 2);
  EXPECT_TRUE(Drew("12.10"));  // two decimals from 10 on, three below
  EXPECT_TRUE(Drew("9.400"));
  EXPECT_FALSE(Drew("9.40"));
}

TEST_F(ChartDraw, TowerLineBoxes) {
  MainOnly();
  doc.m_barStyle = 2;
  view->SetBars(MakeBars({10, 11, 10.5f, 9}));
  chart->m_visibleBars = 60;
  chart->m_resetRange = 0;
  chart->m_firstBar = 0;
  chart->m_lastBar = 3;
  QImage img = Draw();
  chart->m_curWindow = 0;
  chart->SetSubWindowRect(0);
  auto x = [](int b) { return static_cast<int>((b + 0.5) * 10); };
  auto y = [&](float v) { return chart->ValueToY(v); };
  const QColor back = Doc(0), rise = Doc(3), fall = Doc(4);
  // Bar 0 draws nothing; bar 1 a hollow box from 10 to 11 (outline rising, inside background).
  EXPECT_EQ(img.pixelColor(x(0), y(10.5f)), back);
  EXPECT_EQ(img.pixelColor(x(1) - 3, y(10.5f)), rise);
  EXPECT_EQ(img.pixelColor(x(1), y(10.5f)), back);
  // Bar 2: hollow box 10.5 .. 11, nothing below 10.5.
  EXPECT_EQ(img.pixelColor(x(2) - 3, y(10.75f)), rise);
  EXPECT_EQ(img.pixelColor(x(2) - 3, y(10.25f)), back);
  // Bar 3: hollow box 10.5 .. 11 and a falling box from 10.5 down to 9.
  EXPECT_EQ(img.pixelColor(x(3) - 3, y(10.75f)), rise);
  EXPECT_EQ(img.pixelColor(x(3), y(9.5f)), fall);
  EXPECT_EQ(img.pixelColor(x(3), y(10.2f)), fall);
}

TEST_F(ChartDraw, LogAxisFallsBackOnANonPositiveRange) {
  MainOnly();
  KlineArray bars = Ramp(30);
  bars[5].low = 0;
  view->SetBars(bars);
  chart->m_axisType = AXIS_LOG;
  Draw();
  EXPECT_EQ(chart->m_axisType, AXIS_LINEAR);
  bars[5].low = 9.9f;
  view->SetBars(bars);
  chart->m_axisType = AXIS_LOG;
  chart->m_dataChanged = 1;
  Draw();
  EXPECT_EQ(chart->m_axisType, AXIS_LOG);
  EXPECT_TRUE(Drew("格值"));
}

// The percent and log axes tick their minor steps below the lowest level too, as the plain axis
// does: the strip below the lowest major tick is not bare.
TEST_F(ChartDraw, ScaledAxesTickBelowTheirLowestLevel) {
  for (int n : {40, 80})  // sizes whose lowest level stands above the log axis's step box
  for (int type : {AXIS_LINEAR, AXIS_PERCENT, AXIS_LOG}) {
    SCOPED_TRACE(type);
    MainOnly();
    view->SetBars(Ramp(n));
    chart->m_axisType = type;
    chart->m_dataChanged = 1;
    chart->m_recalcRange = 1;
    QImage img = Draw();
    ASSERT_EQ(chart->m_axisType, type);
    chart->m_curWindow = 0;
    chart->SetSubWindowRect(0);
    const QRect& r = chart->m_rcWindow;
    const QColor axis = Doc(2);
    // The log axis's step box covers the strip's foot.
    const int foot = type == AXIS_LOG ? r.bottom() - 2 * view->m_titleHeight - 5 : r.bottom();
    int lowestMajor = -1;  // major ticks reach right + 6, minor ones right + 3
    for (int y = r.top(); y < foot; ++y)
      if (img.pixelColor(r.right() + 5, y) == axis && img.pixelColor(r.right() + 2, y) == axis) lowestMajor = y;
    ASSERT_GT(lowestMajor, r.top());
    int minorBelow = 0;
    for (int y = lowestMajor + 2; y < foot; ++y)
      minorBelow += img.pixelColor(r.right() + 2, y) == axis && img.pixelColor(r.right() + 5, y) != axis;
    EXPECT_GT(minorBelow, 0) << n << " lowest major tick at " << lowestMajor << ", bottom " << r.bottom();
  }
}

TEST_F(ChartDraw, DayBarRepeatingTheLastLeavesTheRange) {
  MainOnly();
  KlineArray bars = Ramp(30);
  bars[29].volume = bars[28].volume;
  bars[29].close = bars[28].close;
  view->SetBars(bars);
  Draw();
  EXPECT_EQ(chart->m_lastBar, 28);
}

TEST_F(ChartDraw, NoBarsShowsOnlyTheTitle) {
  view->SetBars({});
  Draw();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "(无K线数据)");
  EXPECT_EQ(chart->m_lastBar, -1);
}

TEST_F(ChartDraw, AmountAtPriceWithoutVolumeDrawsNothing) {
  MainOnly();
  KlineArray bars = Ramp(20);
  for (auto& b : bars) b.volume = 0;
  view->SetBars(bars);
  Draw();
  QImage img(650, 400, QImage::Format_RGB32);
  QPainter p(&img);
  EXPECT_EQ(chart->DrawAmountAtPrice(p, 0), 0.0f);
  bars = Ramp(20);
  view->SetBars(bars);
  float weighted = 0, volume = 0;
  for (int i = 0; i < 20; ++i) {
    weighted += view->GetTypicalPrice(i) * bars[static_cast<size_t>(i)].volume;
    volume += bars[static_cast<size_t>(i)].volume;
  }
  EXPECT_NEAR(chart->DrawAmountAtPrice(p, 0), weighted / volume, 1e-4);
}

TEST_F(ChartDraw, VolumeAtPriceLayout) {
  MainOnly();
  Slot(0, "QLDJ", 1.0f);
  view->SetBars(MakeBars({10, 10, 10, 10, 12}));
  QImage img = Draw();
  EXPECT_TRUE(Drew("QLDJ"));
  chart->m_curWindow = 0;
  chart->SetSubWindowRect(0);
  const QRect r = chart->m_rcWindow;
  // The row with the largest sum reaches from the right edge to the middle of the window.
  const int row = chart->ValueToY(view->GetTypicalPrice(0));
  EXPECT_EQ(img.pixelColor(r.right() - 1, row), Doc(2));
  EXPECT_EQ(img.pixelColor(r.right() / 2 + 2, row), Doc(2));
  EXPECT_NE(img.pixelColor(r.right() / 2 - 3, row), Doc(2));
}

TEST_F(ChartDraw, RangeRestoredAfterOlderBarsArrive) {
  shared.history.send = [](const void*, int n) { return n; };
  KlineArray all = Ramp(150);
  view->SetBars(KlineArray(all.begin() + 100, all.end()));
  chart->m_visibleBars = 82;
  chart->ResetRange();
  while (chart->ZoomOut()) {}
  ASSERT_EQ(shared.history.m_histCode, "600000");
  // The answer stored 100 older bars; the view reloaded.
  view->SetBars(all);
  chart->m_resetRange = 0;
  Draw();
  EXPECT_EQ(chart->m_visibleBars, 155);
  EXPECT_EQ(chart->m_lastBar - chart->m_firstBar + 1, 150);
  EXPECT_EQ(chart->m_firstBar, 0);
  EXPECT_TRUE(shared.history.m_histCode.empty());
}

TEST_F(ChartDraw, TipsOfBarsLinesAndStatistics) {
  MainOnly();
  view->SetBars(Ramp(100));
  chart->m_visibleBars = 60;
  chart->m_resetRange = 0;
  chart->m_firstBar = 40;
  chart->m_lastBar = 99;
  Draw();
  chart->m_curWindow = 0;
  chart->SetSubWindowRect(0);
  const int x = static_cast<int>((70 - 40 + 0.5) * 10);
  const KlineRecord& k = view->m_pBars[70];
  ASSERT_EQ(chart->GetTipText(0, x, chart->ValueToY((k.high + k.low) / 2)), 1);
  EXPECT_NE(chart->m_tipText.find("\n" + zv::Utf8ToGbk("开: ") + "10.69"), std::string::npos) << zv::GbkToUtf8(chart->m_tipText);
  // A Shanghai B share shows three decimals.
  StockRecord rec{};
  rec.kind = 2;
  view->record = &rec;
  view->m_stockKind = 2;
  ASSERT_EQ(chart->GetTipText(0, x, chart->ValueToY((k.high + k.low) / 2)), 1);
  EXPECT_NE(chart->m_tipText.find("\n" + zv::Utf8ToGbk("开: ") + "10.690"), std::string::npos);
  view->record = nullptr;

  // Period statistics over a single bar (the dialog's two times): the bar before is the base.
  PeriodStatFields dlg;
  dlg.m_start = dlg.m_end = static_cast<int32_t>(view->m_pBars[70].time + DateLabelBase());
  EXPECT_EQ(chart->CalcPeriodStatistics(&dlg, 1), 1.0f);
  EXPECT_EQ(dlg.m_count, "1");
  EXPECT_EQ(dlg.m_change, "0.010");
  EXPECT_EQ(dlg.m_close, "10.700");
  EXPECT_EQ(dlg.m_open, "10.690");
  EXPECT_EQ(chart->m_selFirstBar, 70);
  EXPECT_EQ(chart->m_selLastBar, 70);
  // A mouse span over two slots; one narrower than a slot gives none.
  view->m_downPoint = QPoint(x - 4, 0);
  view->m_dragPoint = QPoint(x + 10, 0);
  EXPECT_EQ(chart->CalcPeriodStatistics(&dlg, 0), 1.0f);
  EXPECT_EQ(dlg.m_count, "2");
  EXPECT_EQ(dlg.m_start, static_cast<int32_t>(view->m_pBars[70].time + DateLabelBase()));
  view->m_dragPoint = QPoint(x + 2, 0);
  EXPECT_EQ(chart->CalcPeriodStatistics(&dlg, 0), -1.0f);
}

TEST_F(ChartDraw, LineHitAndOverlays) {
  view->SetBars(Ramp(100));
  Draw();
  chart->m_curWindow = 0;
  chart->SetSubWindowRect(0);
  const SubWindowLine& ma1 = chart->m_lines[0].m_line[0];
  const int b = 90, s = b - chart->m_firstBar;
  const double slot = 600.0 / chart->m_visibleBars;
  const int x = static_cast<int>(s * slot + slot / 2);
  int w = 0, j = 0;
  ASSERT_TRUE(chart->HitTestLine(0, x, chart->ValueToY(ma1.m_values[b]), &w, &j));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(j, 0);
  EXPECT_TRUE(chart->SelectLine(w, j));
  EXPECT_FALSE(chart->SelectLine(w, j));
  // With an overlay shown the lines are not hit-tested, but the tip still finds them.
  view->stored = Ramp(100, 20);
  chart->AddOverlay("600001", 1);
  ASSERT_EQ(chart->m_overlayCount, 1);
  const int y = chart->ValueToY(ma1.m_values[b]);  // MA1 lies within bar 90's high and low
  ASSERT_TRUE(chart->HitTestLine(0, x, y, &w, &j));
  EXPECT_EQ(w, -1);
  EXPECT_EQ(j, -1);
  EXPECT_EQ(chart->GetTipText(0, x, y), 1);
  EXPECT_EQ(chart->m_tipText.substr(0, 4), "MA1 ");
}

TEST_F(ChartDraw, OverlayRemovalKeepsColoursAndPercentRange) {
  view->SetBars(Ramp(100));
  view->stored = Ramp(100, 5);
  for (int i = 0; i < 3; ++i) chart->AddOverlay("60000" + std::to_string(i + 1), 1);
  ASSERT_EQ(chart->m_overlayCount, 3);
  const uint32_t c1 = chart->m_overlayColor[1], c2 = chart->m_overlayColor[2], c0 = chart->m_overlayColor[0];
  chart->RemoveOverlay(0);
  EXPECT_EQ(chart->m_overlayCount, 2);
  EXPECT_EQ(chart->m_overlayColor[0], c1);
  EXPECT_EQ(chart->m_overlayColor[1], c2);
  EXPECT_EQ(chart->m_overlayColor[2], c0);  // the freed colour goes to the next overlay added
  chart->RemoveAllOverlays();
  // Percent axis: main rises 10 % over the visible range, the overlay 30 %: the top is base x 1.3.
  std::vector<float> main, other;
  for (int i = 0; i <= 10; ++i) {
    main.push_back(10 + 0.1f * i);
    other.push_back(5 + 0.15f * i);
  }
  KlineArray m = MakeBars(main), o = MakeBars(other);
  for (auto* a : {&m, &o})
    for (auto& k : *a) {
      k.high = std::max(k.open, k.close);
      k.low = std::min(k.open, k.close);
    }
  view->SetBars(m);
  view->stored = o;
  chart->AddOverlay("600009", 1);
  chart->m_axisType = AXIS_PERCENT;
  chart->m_firstBar = 0;
  chart->m_lastBar = 10;
  chart->CalcMainRange();
  EXPECT_NEAR(chart->m_maxValue[0], 13.0f, 1e-4);
  // An overlay without bars is not added.
  view->stored.clear();
  chart->AddOverlay("600010", 1);
  EXPECT_EQ(chart->m_overlayCount, 1);
}

}  // namespace

namespace {

// 显示横坐标 and 显示纵坐标 unticked: no date labels under the windows, no value labels beside
// them; the windows' lines are drawn all the same.
TEST_F(ChartDraw, ScalesFollowTheShowAxisSettings) {
  view->SetBars(Ramp(120));
  std::vector<QRect> boxes;
  chart->SetTextBoxLog(&boxes);
  for (int x : {1, 0})
    for (int y : {1, 0}) {
      SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
      doc.m_sysCfg.setupFlags.showXAxis = x;
      doc.m_sysCfg.setupFlags.showYAxis = y;
      boxes.clear();
      Draw();
      const int timeTop = view->m_winBottom[view->WindowCount() - 1];
      int time = 0, value = 0;
      for (const QRect& b : boxes) {
        if (b.top() >= timeTop) ++time;
        else if (b.left() >= view->m_plotWidth) ++value;
      }
      EXPECT_EQ(time > 0, x == 1) << time;
      EXPECT_EQ(value > 0, y == 1) << value;
      EXPECT_EQ(chart->m_lines[2].m_count, 3);
    }
  chart->SetTextBoxLog(nullptr);
}

}  // namespace
