// Drawn lines: the pixel geometry (extend, clip, regression fit), record <-> anchors, the hit
// tests of every tool kind, adding, deleting and restyling, and the trend-line alert calls.
#include <QPainter>
#include <cstring>
#include <memory>

#include "../support/tempdir.h"
#include "chart/klineselflines.h"
#include "chart_fixture.h"

namespace {

using charttest::ChartTest;
using charttest::Ramp;

const SelfLineArea kArea{10, 600, 200};

TEST(SelfLineGeometry, ExtendLineTable) {
  struct Case {
    QPoint P, Q;
    int mode;
    bool found;
    QPoint S, E;
  } cases[] = {
      {{100, 50}, {200, 50}, 0, true, {0, 50}, {600, 50}},        // horizontal: the whole width
      {{100, 10}, {200, 10}, 0, false, {-1, -1}, {-1, -1}},       // on the top edge: none
      {{300, 50}, {300, 80}, 0, true, {300, 10}, {300, 200}},     // vertical: the whole height
      {{0, 50}, {0, 80}, 0, false, {-1, -1}, {-1, -1}},           // on the left edge: none
      {{100, 110}, {200, 100}, 0, true, {600, 60}, {0, 120}},     // right edge first, then left
      {{0, 10}, {190, 200}, 0, true, {0, 10}, {190, 200}},        // the corner is found once
      {{100, 110}, {200, 100}, 1, true, {100, 110}, {600, 60}},   // ray: from P to the right
      {{100, 110}, {50, 100}, 1, true, {100, 110}, {600, 210 - 10}},
      {{100, 110}, {100, 50}, 1, false, {-1, -1}, {-1, -1}},      // a vertical ray has none
      {{700, 110}, {800, 100}, 1, true, {600, 120}, {0, 180}},    // P outside: the full line
  };
  for (const Case& c : cases) {
    QPoint S, E;
    EXPECT_EQ(ExtendLine(c.P, c.Q, c.mode, kArea, &S, &E), c.found) << c.P.x() << "," << c.P.y() << " mode " << c.mode;
    if (c.found && c.mode == 1 && c.Q.x() < c.P.x()) {
      // A ray pointing left still ends at the larger x.
      EXPECT_EQ(S, c.P);
      EXPECT_GE(E.x(), c.P.x());
      continue;
    }
    EXPECT_EQ(S, c.S) << c.P.x() << "," << c.P.y();
    EXPECT_EQ(E, c.E) << c.P.x() << "," << c.P.y();
  }
}

TEST(SelfLineGeometry, ClipSegmentTable) {
  struct Case {
    QPoint P, Q;
    bool found;
    QPoint S, E;
  } cases[] = {
      {{100, 50}, {200, 150}, true, {100, 50}, {200, 150}},    // inside
      {{100, 50}, {700, 50}, true, {100, 50}, {600, 50}},      // right end outside
      {{-100, 100}, {700, 100}, true, {0, 100}, {600, 100}},   // both outside, crossing
      {{-100, 100}, {-10, 150}, false, {-1, -1}, {-1, -1}},    // wholly left
      {{650, 0}, {700, 300}, false, {-1, -1}, {-1, -1}},       // crossing outside the area
  };
  for (const Case& c : cases) {
    QPoint S, E;
    ASSERT_EQ(ClipSegment(c.P, c.Q, kArea, &S, &E), c.found) << c.P.x();
    if (!c.found) continue;
    // Either order of the two ends is one segment.
    EXPECT_TRUE((S == c.S && E == c.E) || (S == c.E && E == c.S)) << S.x() << "," << S.y() << " " << E.x() << "," << E.y();
  }
}

TEST(SelfLineGeometry, RegressionFitAndFibonacciSteps) {
  float slope = 0, intercept = 0;
  // Closes 2i + 1 over bars 2..6: the exact line.
  std::vector<float> closes = {0, 0, 5, 7, 9, 11, 13};
  ASSERT_TRUE(FitRegressionLine(closes, 2, 6, &slope, &intercept));
  EXPECT_FLOAT_EQ(slope, 2.0f);
  EXPECT_FLOAT_EQ(intercept, 1.0f);
  // Noise around a flat line fits flat through its mean.
  closes = {10, 12, 8, 8, 12};
  ASSERT_TRUE(FitRegressionLine(closes, 0, 4, &slope, &intercept));
  EXPECT_NEAR(slope, 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(intercept, 10.0f);
  EXPECT_FALSE(FitRegressionLine(closes, 3, 3, &slope, &intercept));
  EXPECT_FALSE(FitRegressionLine(closes, 0, 5, &slope, &intercept));
  EXPECT_EQ(FibonacciOffsets(60), (std::vector<int>{1, 2, 4, 7, 12, 20, 33, 54}));
}

class RecordingSink : public ITrendLineAlarmSink {
 public:
  void AddTrendLineAlarm(const SelfLineRecord& line, const std::string& code, int, uint8_t direction) override {
    added.push_back(line);
    codes.push_back(code);
    directions.push_back(direction);
  }
  void RemoveTrendLineAlarm(const SelfLineRecord& line, const std::string&) override { removed.push_back(line); }
  std::vector<SelfLineRecord> added, removed;
  std::vector<std::string> codes;
  std::vector<uint8_t> directions;
};

class SelfLines : public ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    store.Open(root.path() + "/sh.dat", root.path() + "/sz.dat");
    view->SetBars(Ramp(100, 10, 0.1f));  // closes 10.0 .. 19.9
    chart->m_visibleBars = 100;
    chart->m_firstBar = 0;
    chart->m_lastBar = 99;
    chart->m_curWindow = 0;
    chart->m_maxValue[0] = 20;
    chart->m_minValue[0] = 10;
    chart->SetSubWindowRect(0);
    lines = std::make_unique<CKlineSelfLines>(view.get(), &doc, chart.get(), &store, &sink);
    lines->UpdateDrawingArea();
  }
  // Anchors at bar centres (bar width 6) and values.
  QPoint At(int bar, float value) { return QPoint(static_cast<int>((bar + 0.5) * 6), chart->ValueToY(value)); }
  void Place(int kind, QPoint a1, QPoint a2, QPoint a3 = {}) {
    lines->m_toolKind = kind;
    lines->m_anchor[0] = a1;
    lines->m_anchor[1] = a2;
    lines->m_anchor[2] = a3;
  }
  int Hit(int x, int y) {
    QPoint p(x, y);
    return lines->HitTest(&p);
  }

  zvtest::TempDir root;
  CSelfLineStore store;
  RecordingSink sink;
  std::unique_ptr<CKlineSelfLines> lines;
};

TEST_F(SelfLines, AnchorsRoundTripThroughTheRecord) {
  ASSERT_FLOAT_EQ(lines->m_barWidth, 6.0f);
  Place(SLT_TREND, At(40, 14), At(60, 16));
  lines->AddLine();
  ASSERT_EQ(lines->m_lines.size(), 1u);
  const SelfLineRecord r = lines->m_lines[0];
  EXPECT_EQ(r.tool, SLT_TREND);
  EXPECT_EQ(r.period, 5);
  EXPECT_EQ(r.time1, view->m_pBars[40].time);
  EXPECT_EQ(r.offset2, 20);
  EXPECT_NEAR(r.value1, 14.0f, 0.05f);
  EXPECT_NEAR(r.value2, 16.0f, 0.05f);
  EXPECT_EQ(r.color, DocColor(&doc, 6));
  // Scrolled by ten bars: anchor 1 stays on its bar.
  chart->m_firstBar = 10;
  EXPECT_EQ(lines->ConvertLine(0, 0, 0), 2);
  EXPECT_EQ(lines->m_anchor[0].x(), static_cast<int>((30 + 0.5) * 6));
  EXPECT_EQ(lines->m_anchor[1].x(), lines->m_anchor[0].x() + 120);
  // Offsets are rounded half away from zero: 2.5 bars left is -3.
  chart->m_firstBar = 0;
  lines->m_anchor[0] = QPoint(60, 50);
  lines->m_anchor[1] = QPoint(45, 50);
  lines->m_toolKind = SLT_SEGMENT;
  EXPECT_EQ(lines->ConvertLine(0, 1, 0), 2);
  EXPECT_EQ(lines->m_lines[0].offset2, -3);
  // Another period does not show the line.
  view->m_period = 6;
  EXPECT_EQ(lines->ConvertLine(0, 0, 0), -1);
}

TEST_F(SelfLines, TextNotesAreCutAtThirtyBytes) {
  Place(SLT_TEXT, At(10, 12), {});
  lines->m_text = std::string(31, 'a');
  lines->AddLine();
  EXPECT_EQ(lines->m_lines[0].Text(), std::string(31, 'a'));
  // 32 or more bytes keep the first 30; a double-byte character is never split.
  lines->m_text = std::string(29, 'b') + "\xc2\xf2" + "cc";
  lines->AddLine();
  EXPECT_EQ(lines->m_lines[0].Text(), std::string(29, 'b'));
  EXPECT_EQ(lines->m_text, std::string(29, 'b'));
  // Saved and read back by another view of the same stock.
  CKlineSelfLines other(view.get(), &doc, chart.get(), &store);
  ASSERT_EQ(other.m_lines.size(), 2u);
  EXPECT_EQ(other.m_lines[1].Text(), std::string(31, 'a'));
}

TEST_F(SelfLines, SnapsToTheNearestPriceOfTheBar) {
  lines->m_toolKind = SLT_SEGMENT;
  lines->m_anchorIndex = 0;
  const KlineRecord& bar = view->m_pBars[20];
  QPoint near(20 * 6 + 2, chart->ValueToY(bar.close) + 2);
  EXPECT_EQ(lines->SetAnchorPoint(&near), 0);
  EXPECT_EQ(lines->m_anchor[0], QPoint(123, chart->ValueToY(bar.close)));
  QPoint far(20 * 6 + 2, chart->ValueToY(bar.high) - 3);
  lines->SetAnchorPoint(&far);
  EXPECT_EQ(lines->m_anchor[0].y(), far.y());
  // Right of the last bar: refused.
  chart->m_lastBar = 50;
  QPoint right(60 * 6, 100);
  EXPECT_EQ(lines->SetAnchorPoint(&right), -1);
}

TEST_F(SelfLines, RegressionToolFitsTheCloses) {
  lines->m_toolKind = SLT_REGRESSION;
  lines->m_anchorIndex = 0;
  QPoint a(10 * 6 + 1, 100);
  lines->SetAnchorPoint(&a);
  lines->m_anchorIndex = 1;
  QPoint b(30 * 6 + 1, 40);
  lines->SetAnchorPoint(&b);
  // The closes lie on a line: the fit passes through the closes of its end bars.
  EXPECT_EQ(lines->m_anchor[0], QPoint(63, chart->ValueToY(view->m_pBars[10].close)));
  EXPECT_EQ(lines->m_anchor[1], QPoint(183, chart->ValueToY(view->m_pBars[30].close)));
}

TEST_F(SelfLines, EveryKindIsHitOnItsShapeAndMissedAway) {
  const int T = lines->m_rcDraw.top();
  struct Case {
    int kind;
    QPoint a1, a2, a3;
    QPoint hit;
    int expect;
    QPoint miss;
  } cases[] = {
      {SLT_SEGMENT, {100, 100}, {200, 150}, {}, {150, 125}, 3, {250, 175}},
      {SLT_SEGMENT, {100, 100}, {200, 150}, {}, {100, 101}, 0, {150, 140}},
      {SLT_SEGMENT, {100, 100}, {200, 150}, {}, {201, 150}, 1, {150, 110}},
      {SLT_HORIZONTAL, {100, 100}, {}, {}, {500, 102}, 3, {500, 104}},
      {SLT_TREND, {100, 100}, {200, 150}, {}, {300, 200}, 3, {300, 190}},
      {SLT_TREND, {100, 60}, {100, 150}, {}, {101, T + 2}, 3, {103, 100}},
      {SLT_PARALLEL, {100, 100}, {200, 150}, {}, {150, 125}, 3, {300, 200}},
      {SLT_SPEED, {100, 150}, {200, 90}, {}, {150, 140}, 3, {150, 135}},
      {SLT_FIB_FAN, {100, 150}, {200, 90}, {}, {150, 135}, 3, {150, 145}},
      {SLT_GANN_UP, {100, 150}, {200, 90}, {}, {150, 135}, 3, {160, 150}},
      {SLT_GANN_UP, {100, 150}, {200, 90}, {}, {150, 90}, 1, {160, 150}},  // a ray's end grabs A2
      {SLT_GANN_DOWN, {100, 90}, {200, 150}, {}, {150, 105}, 3, {160, 90}},
      {SLT_GOLDEN, {100, 150}, {200, 100}, {}, {400, 131}, 3, {400, 140}},
      {SLT_BAND, {100, 150}, {200, 100}, {}, {400, 100}, 3, {400, 144}},
      {SLT_PERCENT, {100, 150}, {200, 100}, {}, {400, 144}, 3, {400, 140}},
      {SLT_REGRESSION, {100, 100}, {200, 150}, {}, {150, 125}, 3, {250, 175}},
      {SLT_REGRESSION_BAND1, {100, 100}, {200, 150}, {}, {150, 125}, 3, {250, 100}},
      {SLT_REGRESSION_BAND2, {100, 100}, {200, 150}, {}, {300, 200}, 3, {50, 75}},
      {SLT_CYCLE, {100, 100}, {130, 100}, {}, {190, 60}, 3, {175, 60}},
      {SLT_FIB_TIME, {100, 100}, {130, 100}, {}, {142, 60}, 3, {136, 60}},
      {SLT_PITCHFORK, {100, 100}, {100, 140}, {40, 120}, {300, 120}, 3, {300, 130}},
      {SLT_PITCHFORK, {100, 100}, {100, 140}, {40, 120}, {41, 121}, 2, {300, 130}},
      {SLT_FIB_ARC, {100, 100}, {200, 150}, {}, {150, 125}, 3, {150, 100}},
      {SLT_BUY_ARROW, {100, 100}, {}, {}, {129, 129}, 3, {99, 110}},
      {SLT_SELL_ARROW, {100, 100}, {}, {}, {100, 100}, 3, {130, 110}},
      {SLT_RECTANGLE, {100, 100}, {200, 150}, {}, {150, 150}, 3, {150, 125}},
      {SLT_STOCK_BOX, {100, 100}, {200, 150}, {160, 100}, {160, 100}, 2, {130, 100}},
      {SLT_STOCK_BOX, {100, 100}, {200, 150}, {160, 100}, {220, 130}, 3, {190, 100}},
      {SLT_SPIRAL, {100, 100}, {200, 150}, {}, {150, 125}, 3, {250, 175}},
  };
  for (const Case& c : cases) {
    Place(c.kind, c.a1, c.a2, c.a3);
    EXPECT_EQ(Hit(c.hit.x(), c.hit.y()), c.expect) << SelfLineToolName(c.kind) << " hit";
    Place(c.kind, c.a1, c.a2, c.a3);
    EXPECT_LT(Hit(c.miss.x(), c.miss.y()), 0) << SelfLineToolName(c.kind) << " miss";
  }
  // The text note's box is as wide as its drawn text.
  Place(SLT_TEXT, {100, 100}, {}, {});
  lines->m_textWidth = 40;
  EXPECT_EQ(Hit(140, 117), 3);
  EXPECT_LT(Hit(142, 110), 0);
  EXPECT_LT(Hit(120, 118), 0);
  // The delete command is no line at all.
  Place(SLT_DELETE, {100, 100}, {200, 100}, {});
  EXPECT_LT(Hit(150, 100), 0);
  // A pitchfork waiting for its third anchor cannot be grabbed.
  Place(SLT_PITCHFORK, {100, 100}, {100, 140}, {40, 120});
  lines->m_placementDone = 0;
  EXPECT_LT(Hit(300, 120), 0);
}

TEST_F(SelfLines, SelectingPicksTheNewestLineOfThePeriod) {
  Place(SLT_HORIZONTAL, At(10, 15), {});
  lines->AddLine();
  Place(SLT_SEGMENT, At(5, 15), At(30, 15));
  lines->AddLine();
  QPoint p = At(20, 15);
  EXPECT_EQ(lines->SelectLineAt(&p), 3);
  EXPECT_EQ(lines->m_current, 0);
  EXPECT_EQ(lines->m_hitKind, SLT_SEGMENT);
  // Off the segment the older horizontal line is still hit.
  p = At(60, 15);
  EXPECT_EQ(lines->SelectLineAt(&p), 3);
  EXPECT_EQ(lines->m_current, 1);
  EXPECT_EQ(lines->m_hitKind, SLT_HORIZONTAL);
  // Lines of another period are not hit.
  view->m_period = 1;
  EXPECT_LT(lines->SelectLineAt(&p), 0);
}

TEST_F(SelfLines, ParallelToolCopiesTheLastSegmentOrTrendLine) {
  lines->m_toolKind = SLT_PARALLEL;
  EXPECT_FALSE(lines->PlaceOneClick(QPoint(300, 100)));  // no reference yet
  Place(SLT_TREND, QPoint(100, 150), QPoint(160, 120));
  lines->AddLine();
  lines->m_toolKind = SLT_PARALLEL;
  ASSERT_TRUE(lines->PlaceOneClick(QPoint(300, 100)));
  EXPECT_EQ(lines->m_toolKind, SLT_TREND);
  EXPECT_EQ(lines->m_anchor[0], QPoint(270, 115));
  EXPECT_EQ(lines->m_anchor[1], QPoint(330, 85));
  // Another kind placed in between makes the tool unavailable; a note does not.
  Place(SLT_TEXT, QPoint(50, 50), {});
  lines->AddLine();
  lines->m_toolKind = SLT_PARALLEL;
  EXPECT_TRUE(lines->PlaceOneClick(QPoint(300, 100)));
  Place(SLT_HORIZONTAL, QPoint(50, 60), {});
  lines->AddLine();
  lines->m_toolKind = SLT_PARALLEL;
  EXPECT_FALSE(lines->PlaceOneClick(QPoint(300, 100)));
  // The Gann fans take their second anchor ten slots away (6 pixels each here).
  lines->m_toolKind = SLT_GANN_DOWN;
  lines->PlaceOneClick(QPoint(100, 100));
  EXPECT_EQ(lines->m_anchor[1], QPoint(160, 160));
}

TEST_F(SelfLines, AtMostFortyEightLinesTheOldestGoes) {
  for (int i = 0; i < 48; ++i) {
    Place(SLT_HORIZONTAL, At(i, 12), {});
    lines->AddLine();
  }
  const int32_t oldest = lines->m_lines.back().time1, second = lines->m_lines[46].time1;
  ASSERT_EQ(oldest, view->m_pBars[0].time);
  Place(SLT_HORIZONTAL, At(70, 12), {});
  lines->AddLine();
  ASSERT_EQ(lines->m_lines.size(), 48u);
  EXPECT_EQ(lines->m_lines.front().time1, view->m_pBars[70].time);
  EXPECT_EQ(lines->m_lines.back().time1, second);
  CKlineSelfLines again(view.get(), &doc, chart.get(), &store);
  EXPECT_EQ(again.m_lines.size(), 48u);
}

TEST_F(SelfLines, TrendLineAlertIsRegisteredAndAMoveCancelsIt) {
  Place(SLT_TREND, At(90, 18), At(95, 18.5f));
  lines->AddLine();
  lines->m_hasSelection = 1;
  lines->m_selected = 0;
  EXPECT_TRUE(lines->IsTrendLineSelected());
  lines->SetLineStyle(0, 0, 0, 1, 3);
  ASSERT_EQ(sink.added.size(), 1u);
  EXPECT_EQ(sink.codes[0], "600000");
  // At the bar after the last (10 bars on from anchor 1) the line stands near 19.0, under the
  // last close 19.9: direction 0.
  EXPECT_EQ(sink.directions[0], 0);
  EXPECT_EQ(lines->m_lines[0].alert, 1);
  CKlineSelfLines reread(view.get(), &doc, chart.get(), &store);
  EXPECT_EQ(reread.m_lines[0].alert, 1);

  // The view's release after a move: anchors back into the record, alert cancelled, saved.
  lines->ConvertLine(0, 0, 0);
  ASSERT_EQ(lines->m_anchor[0].x(), 543);
  std::copy(std::begin(lines->m_anchor), std::end(lines->m_anchor), lines->m_baseAnchor);
  ASSERT_EQ(lines->MoveLine(-12, -10), 1);
  EXPECT_EQ(lines->m_anchor[0].x(), 532);
  lines->ConvertLine(0, 1, 0);
  lines->SetLineAlert(0, 0);
  lines->SaveLines();
  // The registration made with the old anchors is the one cancelled.
  ASSERT_GE(sink.removed.size(), 1u);
  EXPECT_EQ(sink.removed[0].time1, view->m_pBars[90].time);
  EXPECT_EQ(lines->m_lines[0].alert, 0);
  EXPECT_EQ(lines->m_lines[0].time1, view->m_pBars[88].time);
  // A move that would take anchor 1 off the bars is refused.
  EXPECT_EQ(lines->MoveLine(6 * 20, 0), -1);
}

TEST_F(SelfLines, StylesAndDeletion) {
  Place(SLT_SEGMENT, At(10, 12), At(20, 13));
  lines->AddLine();
  Place(SLT_SEGMENT, At(30, 12), At(40, 13));
  lines->AddLine();
  lines->m_hasSelection = 1;
  lines->m_selected = 1;
  lines->SetLineStyle(0x123456, 0, 0, 0, 0);
  lines->SetLineStyle(0, 2, 0, 0, 1);
  lines->SetLineStyle(0, 0, 1, 0, 2);
  int colour = 0, style = 0, width = 0;
  uint8_t alert = 9;
  ASSERT_TRUE(lines->GetLineStyle(&colour, &style, &width, &alert));
  EXPECT_EQ(colour, 0x123456);
  EXPECT_EQ(style, 2);
  EXPECT_EQ(width, 1);
  EXPECT_EQ(alert, 0);
  lines->m_lines[1].penStyle = 3;  // damaged
  EXPECT_FALSE(lines->GetLineStyle(&colour, &style, &width, &alert));
  EXPECT_EQ(lines->DeleteSelectedLine(), 1);
  EXPECT_EQ(lines->m_selected, -1);
  EXPECT_EQ(lines->m_hasSelection, 0);
  // Delete all asks first; the headless answer is No and nothing changes.
  lines->DeleteAllLines();
  EXPECT_EQ(lines->m_lines.size(), 1u);
  EXPECT_EQ(lines->m_refKind, -1);
}

TEST_F(SelfLines, DrawsStoredLinesWithLabelsOnlyInTheirPeriod) {
  Place(SLT_GOLDEN, At(20, 10), At(40, 20));
  lines->AddLine();
  QImage img(650, 400, QImage::Format_RGB32);
  img.fill(Qt::black);
  std::vector<std::string> texts;
  lines->SetTextLog(&texts);
  {
    QPainter p(&img);
    lines->Draw(p);
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), "38.2%(13.82)"), texts.end());
  // Level 0 (A1.y) is drawn across the area in the line's colour.
  const QColor c = img.pixelColor(300, lines->m_anchor[0].y());
  const uint32_t want = DocColor(&doc, 6);
  EXPECT_EQ(c, QColor(want & 0xFF, (want >> 8) & 0xFF, (want >> 16) & 0xFF));
  texts.clear();
  view->m_period = 6;
  img.fill(Qt::black);
  {
    QPainter p(&img);
    lines->Draw(p);
  }
  EXPECT_TRUE(texts.empty());
  EXPECT_EQ(img.pixelColor(300, lines->m_anchor[0].y()), QColor(Qt::black));
}

}  // namespace
