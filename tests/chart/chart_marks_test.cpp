// Formula drawing items as the formula engine produces them, signal marks, ex-rights marks,
// pick signals, and the price decimals of the high and low labels.
#include <algorithm>

#include "chart_fixture.h"
#include "formula/formularcontent.h"
#include "support/tempdir.h"

namespace {

using charttest::ChartTest;
using charttest::MakeBars;

QColor Ref(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

class ChartMarks : public ChartTest {
 protected:
  // The engine's drawing functions read the stock's record from the document's table.
  void SetUp() override {
    ChartTest::SetUp();
    doc.m_stockData.Open("");
    doc.m_stockData.AddOrRenameStock("600000", "A", "", KIND_SH_A);
  }
  void TearDown() override {
    doc.m_stockData.Close();
    ChartTest::TearDown();
  }
  zvtest::TempRoot root;
  CFormularContent* Add(const std::string& name, const std::string& source) {
    auto f = std::make_unique<CFormularContent>();
    f->m_name = name;
    f->m_source = source;
    for (float& level : f->m_block.lines) level = -1e21f;
    doc.m_formulaLists[0].push_back(f.get());
    list.push_back(std::move(f));
    return list.back().get();
  }
  // Bars alternating up and down around 10.5, 40 of them.
  void ZigZagBars() {
    std::vector<float> c;
    for (int i = 0; i < 40; ++i) c.push_back(i % 2 ? 10.8f : 10.2f);
    view->SetBars(MakeBars(c));
    chart->m_visibleBars = 40;
  }
  int X(int bar) const {
    const QRect& r = chart->m_rcWindow;
    const float slot = static_cast<float>(r.right() - r.left()) / chart->m_visibleBars;
    return static_cast<int>(r.left() + (slot + 1) / 2 + (bar - chart->m_firstBar) * slot);
  }
  int Y(float v) const { return chart->ValueToY(v); }
  void Window(int w) {
    chart->m_curWindow = w;
    chart->SetSubWindowRect(w);
  }
  QColor Background() const { return Ref(doc.m_sysCfg.colors.colors[0]); }
  // Any pixel of a (2r+1)-square around (x, y) of the given colour, or (`other`) of another.
  static bool Near(const QImage& img, int x, int y, const QColor& c, int r = 1, bool other = false) {
    for (int dx = -r; dx <= r; ++dx)
      for (int dy = -r; dy <= r; ++dy)
        if (img.rect().contains(x + dx, y + dy) && (img.pixelColor(x + dx, y + dy) == c) != other) return true;
    return false;
  }
};

// A line without any valid value shows its name alone; before a line's first valid bar it shows
// "-"; the formula's drawing items are lines of the title too.
TEST_F(ChartMarks, TitleOfLinesWithoutValuesAndOfDrawingItems) {
  view->SetBars(charttest::Ramp(30));  // too few bars for MA4's 60
  Add("MIXED", "M:MA(C,5);T:DRAWTEXT(C>0,C,'UP');");
  Slot(1, "MIXED", 0.25f);
  Draw();
  EXPECT_TRUE(Drew("MA4")) << "no valid value: the name alone";
  EXPECT_FALSE(Drew("MA4 0"));
  EXPECT_TRUE(Drew("M 10.27 "));
  EXPECT_TRUE(Drew("T 10.29"));  // the drawing item's value at the last bar
  view->m_crossHairOn = 1;
  chart->m_cursorBar = 2;
  chart->m_recalcRange = 1;
  Draw();
  EXPECT_TRUE(Drew("M - "));  // before its first valid bar (4)
  EXPECT_TRUE(Drew("MA1 - "));
}

TEST_F(ChartMarks, EngineDrawingItemsReachTheirWindow) {
  ZigZagBars();
  Add("ITEMS", "t:drawtext(c>10.5,h,'UP');i:drawicon(c<10.5,l,1);s:stickline(c>o,o,c,8,0);p:polyline(c>10.5,c);");
  Slot(1, "ITEMS", 0.25f);
  const QImage img = Draw();
  const SubWindowLines& ls = chart->m_lines[1];
  ASSERT_EQ(ls.m_count, 4);
  EXPECT_EQ(ls.m_line[0].m_kind, 5);
  EXPECT_EQ(ls.m_line[1].m_kind, 4);
  EXPECT_EQ(ls.m_line[2].m_kind, 3);
  EXPECT_EQ(ls.m_line[3].m_kind, 2);
  ASSERT_EQ(ls.m_line[0].m_items.size(), 20u);  // the twenty rising bars
  ASSERT_EQ(ls.m_line[1].m_items.size(), 20u);
  ASSERT_EQ(ls.m_line[2].m_items.size(), 20u);
  ASSERT_EQ(ls.m_line[3].m_items.size(), 20u);
  EXPECT_EQ(ls.m_line[0].m_name, "up");  // the engine keeps formula text in lower case
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "up"), 20);

  Window(1);
  const QColor bg = Background();
  // Up arrows (red) stand at the falling bars' lows.
  const FormularPointItem icon = ls.m_line[1].m_items[3];
  EXPECT_TRUE(Near(img, X(icon.bar), Y(icon.value) + 7, QColor(255, 0, 0), 7)) << "icon at bar " << icon.bar;

  // A stick of width 8 covers four fifths of its slot, filled, from open to close.
  const FormularPointItem stick = ls.m_line[2].m_items[5];
  const KlineRecord& bar = view->m_pBars[static_cast<size_t>(stick.bar)];
  const int mid = (Y(bar.open) + Y(bar.close)) / 2;
  const float slot = static_cast<float>(chart->m_rcWindow.width() - 1) / chart->m_visibleBars;
  const int centre = static_cast<int>(chart->m_rcWindow.left() + (stick.bar - chart->m_firstBar + 0.5f) * slot);
  const QColor fill = img.pixelColor(centre, mid);
  EXPECT_NE(fill, bg);
  int left = centre, right = centre;
  while (left > 0 && img.pixelColor(left - 1, mid) == fill) --left;
  while (right + 1 < img.width() && img.pixelColor(right + 1, mid) == fill) ++right;
  EXPECT_LE(right - left + 1, static_cast<int>(slot * 0.8f) + 2);
  EXPECT_GE(right - left + 1, static_cast<int>(slot * 0.8f) - 2);

  // The polyline joins its points: the middle of a segment is drawn.
  const FormularPointItem a = ls.m_line[3].m_items[2], b = ls.m_line[3].m_items[3];
  EXPECT_TRUE(Near(img, (X(a.bar) + X(b.bar)) / 2, (Y(a.value) + Y(b.value)) / 2, bg, 1, true));
}

TEST_F(ChartMarks, HollowSticksKeepTheirInside) {
  ZigZagBars();
  Add("HOLLOW", "s:stickline(c>o,o,c,10,1);");
  Slot(1, "HOLLOW", 0.25f);
  const QImage img = Draw();
  Window(1);
  ASSERT_EQ(chart->m_lines[1].m_count, 1);
  ASSERT_GE(chart->m_lines[1].m_line[0].m_items.size(), 5u);
  const FormularPointItem stick = chart->m_lines[1].m_line[0].m_items[4];
  const KlineRecord& bar = view->m_pBars[static_cast<size_t>(stick.bar)];
  const int mid = (Y(bar.open) + Y(bar.close)) / 2;
  const float slot = static_cast<float>(chart->m_rcWindow.width() - 1) / chart->m_visibleBars;
  const int centre = static_cast<int>(chart->m_rcWindow.left() + (stick.bar - chart->m_firstBar + 0.5f) * slot);
  EXPECT_EQ(img.pixelColor(centre, mid), Background());
  const int half = static_cast<int>(slot / 2) + 1;
  EXPECT_TRUE(Near(img, centre - half + 1, mid, Background(), 1, true));  // the outline's sides
  EXPECT_TRUE(Near(img, centre + half - 1, mid, Background(), 1, true));
}

TEST_F(ChartMarks, LinePairsExtendOnlyWhenAsked) {
  view->SetBars(charttest::Ramp(40, 10, 0.01f));
  chart->m_visibleBars = 40;
  // One pair from bar 10 to bar 20 on a rising series; extended, it runs on to the top.
  Add("PAIR", "x:drawline(between(c,10.095,10.105),c,between(c,10.195,10.205),c,0);");
  Add("RAY", "x:drawline(between(c,10.095,10.105),c,between(c,10.195,10.205),c,1);");
  auto drawnRightOf = [&](const char* name, int* items) {
    Slot(1, name, 0.25f);
    chart->m_dataChanged = 1;
    const QImage img = Draw();
    Window(1);
    *items = static_cast<int>(chart->m_lines[1].m_line[0].m_items.size());
    int n = 0;
    for (int x = X(25); x < chart->m_rcWindow.right(); ++x)
      for (int y = chart->m_rcWindow.top() + 1; y < chart->m_rcWindow.bottom(); ++y) n += img.pixelColor(x, y) != Background();
    return n;
  };
  int items = 0;
  EXPECT_EQ(drawnRightOf("PAIR", &items), 0);
  EXPECT_EQ(items, 2);
  EXPECT_GT(drawnRightOf("RAY", &items), 10);
}

TEST_F(ChartMarks, SignalMarksByIdentifier) {
  QImage img(60, 60, QImage::Format_RGB32);
  img.fill(Qt::black);
  {
    QPainter p(&img);
    chart->DrawSignalMark(p, 153, QPoint(10, 20));
    chart->DrawSignalMark(p, 154, QPoint(30, 40));
  }
  EXPECT_TRUE(Near(img, 15, 30, QColor(255, 0, 0)));   // buy arrow's shaft below its tip
  EXPECT_TRUE(Near(img, 17, 20, QColor(255, 0, 0)));   // tip at (x + 7, y)
  EXPECT_TRUE(Near(img, 35, 30, QColor(0, 128, 0)));   // sell arrow's shaft above its tip
  EXPECT_FALSE(Near(img, 15, 10, QColor(255, 0, 0)));  // nothing of the buy mark above its tip
  QImage pattern(30, 30, QImage::Format_RGB32);
  pattern.fill(Qt::black);
  const QImage before = pattern.copy();
  {
    QPainter p(&pattern);
    chart->DrawSignalMark(p, 999, QPoint(5, 5));
  }
  EXPECT_EQ(pattern, before);  // an unknown mark draws nothing
  {
    QPainter p(&pattern);
    chart->DrawSignalMark(p, 175, QPoint(5, 5));
  }
  EXPECT_EQ(pattern.pixelColor(8, 12), QColor(255, 0, 255));
}

TEST_F(ChartMarks, ExRightsMarksOnlyForVisibleDates) {
  view->SetBars(charttest::Ramp(60));
  chart->m_visibleBars = 40;
  Draw();
  const int first = chart->m_firstBar;
  ASSERT_GE(first, 10);
  ChuquanRecord shown{}, hidden{};
  shown.date = view->m_pBars[static_cast<size_t>(first + 10)].time;
  hidden.date = view->m_pBars[static_cast<size_t>(first - 10)].time;
  chart->m_chuquanList = {hidden};
  QImage img(view->m_clientWidth, view->m_clientHeight, QImage::Format_RGB32);
  img.fill(Qt::black);
  const QImage blank = img.copy();
  {
    QPainter p(&img);
    chart->DrawChuquanMarks(p);
  }
  EXPECT_EQ(img, blank);
  chart->m_chuquanList = {shown};
  {
    QPainter p(&img);
    chart->DrawChuquanMarks(p);
  }
  const int x = static_cast<int>((10 + 0.5) * view->m_plotWidth / chart->m_visibleBars - 8);
  const int y = view->m_winBottom[0] - 18;
  EXPECT_TRUE(Near(img, x + 2, y + 7, QColor(255, 255, 0)));
}

TEST_F(ChartMarks, PickSignalsMarkBuysAndSellsAndHonourTheSelectedSide) {
  view->SetBars(charttest::Ramp(60, 10, 0.05f));
  chart->m_visibleBars = 60;
  Draw();
  PickTradeRecord t{};
  t.buyTime = view->m_pBars[10].time;
  t.barsHeld = 5;
  t.result = 0;
  CPickTestResult res;
  res.mode = 2;
  res.trades = {t};
  view->m_pick.results = {res};
  view->m_pick.buyColor = 0x0000FF;   // red
  view->m_pick.sellColor = 0x00FF00;  // green
  auto draw = [&] {
    QImage img(view->m_clientWidth, view->m_clientHeight, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    chart->DrawPickSignals(p);
    return img;
  };
  auto found = [&](const QImage& img, const QColor& c) {
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y) == c) return QPoint(x, y);
    return QPoint(-1, -1);
  };
  QImage img = draw();
  const double slot = static_cast<double>(view->m_plotWidth) / chart->m_visibleBars;
  const QPoint buy = found(img, QColor(255, 0, 0)), sell = found(img, QColor(0, 255, 0));
  ASSERT_NE(buy.x(), -1);
  ASSERT_NE(sell.x(), -1);
  const int first = chart->m_firstBar;
  EXPECT_NEAR(buy.x(), (10 - first + 0.5) * slot, 4);
  EXPECT_NEAR(sell.x(), (15 - first + 0.5) * slot, 4);
  EXPECT_LT(sell.y(), buy.y());  // the sell mark above the later, higher bar

  doc.m_indicateSelectedOnly = 1;
  view->m_pick.results[0].mode = 0;  // buy signals tested: sells are not marked
  img = draw();
  EXPECT_NE(found(img, QColor(255, 0, 0)).x(), -1);
  EXPECT_EQ(found(img, QColor(0, 255, 0)).x(), -1);
  view->m_pick.results.push_back(res);  // more than one result: nothing
  img = draw();
  EXPECT_EQ(found(img, QColor(255, 0, 0)).x(), -1);
}

// Candles label with three decimals below 10 and two from 10 on, whatever the stock; the OHLC
// bars and the tick dots with two.
TEST_F(ChartMarks, HighLowLabelsTheirDecimalsByBarStyle) {
  StockRecord b{};
  b.kind = KIND_SH_B;
  view->record = &b;
  view->m_stockKind = KIND_SH_B;
  const struct { const char* what; int style, period; const char* high; const char* low; } cases[] = {
      {"candles", 0, PERIOD_DAY, "14.80", "9.460"},
      {"OHLC bars", 1, PERIOD_DAY, "14.80", "9.46"},
      {"tick dots", 0, PERIOD_TICK, "14.80", "9.46"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view->SetBars(MakeBars({12.0f, 14.7f, 11.0f, 9.56f, 12.5f}));
    view->m_tickList.clear();
    if (c.period == PERIOD_TICK) {  // tick bars come from the ticks: one price each
      const float prices[5] = {12.0f, 14.8f, 11.0f, 9.46f, 12.5f};
      for (int i = 0; i < 5; ++i) {
        TickRecord t{};
        t.price = prices[i];
        t.volume = 100.0f * static_cast<float>(i + 1);
        t.time = 1797211800 + 60 * i;
        view->m_tickList.push_front(t);
      }
    }
    chart->m_visibleBars = 5;
    doc.m_barStyle = c.style;
    view->m_period = c.period;
    chart->m_dataChanged = 1;
    Draw();
    EXPECT_TRUE(Drew(c.high)) << "high 14.7 + 0.1";
    EXPECT_TRUE(Drew(c.low)) << "low 9.56 - 0.1";
    EXPECT_FALSE(Drew("14.800"));
  }
  doc.m_barStyle = 0;
  view->m_period = PERIOD_DAY;
}

}  // namespace
