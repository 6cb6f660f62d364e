// The technical-analysis view offscreen: opening and closing, showing a stock, keys, mouse
// drags, picture and print output, history and split panes.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "picking/indicatorcolumn.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "controls/draw/dibsection.h"
#include "taview/klinesplitwnd.h"
#include "view_fixture.h"

namespace taviewtest {
namespace {

// A quote at ten in the morning of `today`: opened at 11.0, 1,000 shares traded at 11.1.
void QuoteAtTen(StockRecord& rec, int32_t today) {
  rec.quoteTime = today + 10 * 3600;
  rec.prevClose = rec.open = 11.0f;
  rec.high = 11.3f;
  rec.low = 10.8f;
  rec.price = 11.1f;
  rec.volume = 1000;
}

TEST_F(ViewTest, OpensOnTheDocumentStockInTheAppPeriodAndWritesItsLayoutBack) {
  host.appPeriod = 6;
  doc.m_sysCfg.klineLayout.sidePanelWidth = 700;
  doc.m_sysCfg.klineLayout.chuquanMarker = CHUQUAN_OFF_MARKER;
  doc.m_sysCfg.klineLayout.klineWindowCount = 3;
  doc.m_sysCfg.klineLayout.klineSlots[1].indicator[0] = 0;
  CPlimoKlineShowView* v = Open();
  EXPECT_EQ(v->m_strCode, "600000");
  EXPECT_EQ(v->m_nStockKind, KIND_SH_A);
  EXPECT_EQ(v->m_nPeriod, 6);
  EXPECT_EQ(v->m_nPanelWidth, 172);
  EXPECT_EQ(v->m_bChuquan, 0);
  EXPECT_EQ(v->m_nShowPanel, 1);
  EXPECT_GT(v->m_nBars, 40);  // 300 days as weeks
  EXPECT_EQ(v->WindowName(1), "KDJ");  // an empty sub-chart slot takes the view's default
  ASSERT_EQ(shell.views.klineViews.size(), 1u);

  CPlimoKlineShowView* second = Open();
  EXPECT_EQ(second->m_nShowPanel, 0);  // only the first view opens with the panel
  EXPECT_EQ(shell.views.klineViews.size(), 2u);

  // Enlarge sub-chart 1 by a double click on its body, then close: the layout from before the
  // enlargement goes back with this view's marker and panel width.
  const KlineLayoutSettings before = v->m_layout;
  const QPoint body(100, v->m_klineLayout.nBottom[0] + 30);
  QTest::mouseDClick(v, Qt::LeftButton, Qt::NoModifier, body);
  ASSERT_NE(v->m_pSavedLayout, nullptr);
  EXPECT_EQ(v->m_nEnlargedWindow, 1);
  EXPECT_FLOAT_EQ(v->m_layout.klineSlots[2].heightRatio, 0);
  v->m_bChuquan = 1;
  v->m_nPanelWidth = 200;
  views.erase(views.begin());
  EXPECT_EQ(shell.views.klineViews.size(), 1u);
  EXPECT_EQ(host.appPeriod, 6);
  const KlineLayoutSettings& written = doc.m_sysCfg.klineLayout;
  EXPECT_EQ(std::memcmp(&written, &before, 320), 0);
  EXPECT_EQ(written.sidePanelWidth, 200);
  EXPECT_EQ(written.chuquanMarker, 0);
}

TEST_F(ViewTest, ShowStockSubscribesOnceAndAsksForBarsByPeriod) {
  CPlimoKlineShowView* v = Open();
  const int32_t now = static_cast<int32_t>(clock.Now());
  const std::vector<std::string> first = {"subscribe SH600000", "minute 600000 1",
                                          "kline 600000 1 " + std::to_string(now - 150 * 86400) + " 0 0"};
  EXPECT_EQ(host.calls, first);
  EXPECT_TRUE(v->TimerActive(40));

  host.calls.clear();
  v->ShowStock("600000", true, true);
  EXPECT_EQ(host.calls, std::vector<std::string>{first[2]});  // no second subscription

  host.calls.clear();
  v->m_nPeriod = 2;
  v->m_nStockKind = KIND_SH_A;
  v->ShowStock("600004", true, true);
  const std::vector<std::string> second = {"unsubscribe SH600000", "subscribe SH600004", "minute 600004 1",
                                           "kline 600004 1 " + std::to_string(now - 12 * 86400) + " 0 1"};
  EXPECT_EQ(host.calls, second);

  // An unknown code falls back to the main index with the index's kind before subscribing.
  host.calls.clear();
  v->m_nPeriod = 0;
  v->ShowStock("699999", true, true);
  EXPECT_EQ(v->m_strCode, "1A0001");
  EXPECT_EQ(v->m_nStockKind, KIND_SH_INDEX);
  const std::vector<std::string> third = {"unsubscribe SH600004", "subscribe SH1A0001", "minute 1A0001 0"};
  EXPECT_EQ(host.calls, third);
}

TEST_F(ViewTest, ViewsShowingOneStockShareItsSubscription) {
  CPlimoKlineShowView* a = Open();
  CPlimoKlineShowView* b = Open();
  host.calls.clear();
  a->ShowStock("600004", true, true);
  for (const auto& c : host.calls) EXPECT_NE(c, "unsubscribe SH600000") << "b still shows 600000";
  host.calls.clear();
  b->ShowStock("600006", true, true);
  EXPECT_EQ(host.calls.front(), "unsubscribe SH600000");
}

// Views share what their frame hands them: a view over another CChartShared (another frame's)
// counts its own subscriptions and keeps its own simulated bars.
TEST_F(ViewTest, ViewsOverAnotherSharedStateKeepTheirOwn) {
  CPlimoKlineShowView* a = Open();
  CChartShared other;
  host.calls.clear();
  auto b = std::make_unique<CPlimoKlineShowView>(&doc, &host, other);
  ASSERT_EQ(b->m_strCode, "600000");
  EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "subscribe SH600000"), host.calls.end());
  EXPECT_EQ(other.subscriptions.Count("SH600000"), 1);
  EXPECT_EQ(shared.subscriptions.Count("SH600000"), 1);
  KlineRecord bar = a->m_pBars[static_cast<size_t>(a->m_nRealBars - 1)];
  bar.time += 86400;
  a->AddSimKlines(&bar, 1, -1);
  EXPECT_EQ(a->SimKlineCount(), 1);
  EXPECT_EQ(b->SimKlineCount(), 0);
  b.reset();
  EXPECT_EQ(shared.subscriptions.Count("SH600000"), 1);  // a still shows it
}

TEST_F(ViewTest, DayPeriodsDropTheKnownBadBarOfBothMarkets) {
  KlineRecord bad{};
  bad.time = static_cast<int32_t>(zv::MakeLocalTime(2012, 1, 23));
  bad.open = bad.high = bad.low = bad.close = 5;
  KlineRecord good = bad;
  good.time = static_cast<int32_t>(zv::MakeLocalTime(2012, 1, 20));
  KlineRecord both[2] = {good, bad};
  ASSERT_TRUE(WriteKline(doc.KlineFiles(), "600000", KIND_SH_A, both, 2, true));
  Open();
  KlineRecord* read = nullptr;
  const int n = ReadKline(doc.KlineFiles(), "600000", KIND_SH_A, &read, -1, 0, true);
  bool sawGood = false, sawBad = false;
  for (int i = 0; i < n; ++i) {
    sawGood = sawGood || read[i].time == good.time;
    sawBad = sawBad || read[i].time == bad.time;
  }
  FreeKlines(read);
  EXPECT_TRUE(sawGood);
  EXPECT_FALSE(sawBad);
}

TEST_F(ViewTest, TodaysStoredBarIsLeftToTheLiveQuoteBeforeTheClose) {
  // Trading day, before the close job, with a live price: the file's bar of today is dropped.
  clock.Set(zv::MakeLocalTime(2023, 1, 2) + 299 * 86400 + 10 * 3600);
  doc.m_bTradingDay = 1;
  doc.m_bCloseDone = 0;
  StockRecord* rec = nullptr;
  doc.m_stockData.FindStock("600000", rec, KIND_SH_A);
  ASSERT_NE(rec, nullptr);
  rec->price = 0;
  CPlimoKlineShowView* v = Open();
  v->m_nPeriod = 5;
  KlineArray bars;
  EXPECT_EQ(v->LoadKlineData("600000", KIND_SH_A, bars), 300);  // no live price: kept
  rec->price = 11;
  EXPECT_EQ(v->LoadKlineData("600000", KIND_SH_A, bars), 299);
  doc.m_bCloseDone = 1;
  EXPECT_EQ(v->LoadKlineData("600000", KIND_SH_A, bars), 300);
}

TEST_F(ViewTest, KeysSwitchChartsMoveTheCursorAndCloseInOrder) {
  CPlimoKlineShowView* v = Open(true);
  v->setFocus();
  ASSERT_EQ(v->m_nPeriod, 5);
  const int pictures = v->m_pictures;
  QTest::keyClick(v, Qt::Key_Left);
  ASSERT_EQ(v->m_bCrossHair, 1);
  const int bar = v->Kline()->m_cursorBar;
  EXPECT_EQ(bar, v->Kline()->m_lastBar);
  v->ComposePicture();
  const int composed = v->m_pictures;
  QTest::keyClick(v, Qt::Key_Left);
  QTest::keyClick(v, Qt::Key_Left);
  EXPECT_EQ(v->Kline()->m_cursorBar, bar - 2);
  EXPECT_EQ(v->m_ptCursor.x(), v->m_crossX);
  QImage shown = v->RenderToImage();
  EXPECT_EQ(v->m_pictures, composed) << "a cursor move repaints the overlay only";
  EXPECT_GT(composed, pictures);
  // The cross-hair's vertical line is on the image at the cursor x.
  const QColor bg = shown.pixelColor(v->m_crossX, v->m_nTitleHeight + 3);
  EXPECT_NE(bg, v->Picture().pixelColor(v->m_crossX, v->m_nTitleHeight + 3));

  // The value label reads the price where the cross-hair stands, whichever window the mouse
  // last passed over (here the volume window).
  v->m_nHitRegion = 6;
  v->RenderToImage();
  const KlineRecord& at = v->m_pBars[static_cast<size_t>(v->Kline()->m_cursorBar)];
  const float step = (v->Kline()->m_maxValue[0] - v->Kline()->m_minValue[0]) / 50;
  EXPECT_NEAR(v->m_fCursorValue, at.close, step) << "cursor y " << v->m_ptCursor.y();
  // Its box is centred on the line: its frame lies as far above the line as below it.
  const QImage labelled = v->RenderToImage();
  const int labelX = v->CurrentLayout().nWidth + v->m_nAxisWidth / 2, y = v->m_ptCursor.y();
  const QColor fill = labelled.pixelColor(labelX, y);
  int top = y, bottom = y;
  while (top > y - 3 * v->m_nTitleHeight && labelled.pixelColor(labelX, top - 1) == fill) --top;
  while (bottom < y + 3 * v->m_nTitleHeight && labelled.pixelColor(labelX, bottom + 1) == fill) ++bottom;
  EXPECT_LE(std::abs((y - top) - (bottom - y)), 1) << top << " " << y << " " << bottom;
  EXPECT_GT(bottom - top, v->m_nTitleHeight / 2);

  QTest::keyClick(v, Qt::Key_F5);
  EXPECT_EQ(v->m_nPeriod, 0);
  QTest::keyClick(v, Qt::Key_F5);
  EXPECT_EQ(v->m_nPeriod, 5);
  QTest::keyClick(v, Qt::Key_F8);
  EXPECT_EQ(v->m_nPeriod, 6);

  QTest::keyClick(v, Qt::Key_PageDown);
  EXPECT_EQ(v->m_strCode, "600004");
  QTest::keyClick(v, Qt::Key_PageUp);
  EXPECT_EQ(v->m_strCode, "600000");

  v->m_bCrossHair = 1;
  v->m_bDrawToolBar = 1;
  auto* frame = qobject_cast<QMdiSubWindow*>(v->parentWidget());
  ASSERT_NE(frame, nullptr);
  QTest::keyClick(v, Qt::Key_Escape);
  EXPECT_EQ(v->m_bCrossHair, 0);
  EXPECT_EQ(mdi->subWindowList().size(), 1);
  QTest::keyClick(v, Qt::Key_Escape);
  EXPECT_EQ(v->m_bDrawToolBar, 0);
  EXPECT_EQ(host.boardActivations, 0);
  QTest::keyClick(v, Qt::Key_Escape);
  EXPECT_EQ(host.boardActivations, 1);
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame->isHidden());
}

// The line, the time label and the data window show one bar: a pointer right of the bars and a
// period with fewer bars under the line both put the cursor and the line on the nearest bar.
TEST_F(ViewTest, TheCrossHairIsClampedToTheBarsAndDrawnOnItsBar) {
  CPlimoKlineShowView* v = Open(true);
  v->setFocus();
  ASSERT_EQ(v->m_nPeriod, PERIOD_DAY);
  CVekKlineShowKline& k = *v->Kline();
  auto lineBar = [&] { return k.PixelToBars(v->m_ptCursor.x()) + k.m_firstBar; };
  for (int i = 0; i < 3; ++i) QTest::keyClick(v, Qt::Key_Left);
  ASSERT_EQ(v->m_bCrossHair, 1);
  ASSERT_EQ(k.m_cursorBar, k.m_lastBar - 2);
  ASSERT_EQ(lineBar(), k.m_cursorBar);

  // The pointer over the empty slots right of the last bar (a menu closing over the chart).
  const int right = v->CurrentLayout().nWidth - 3;
  ASSERT_GT(k.PixelToBars(right) + k.m_firstBar, k.m_lastBar);
  QTest::mouseMove(v, QPoint(right, v->m_nTitleHeight + 40));
  EXPECT_EQ(k.m_cursorBar, k.m_lastBar);
  EXPECT_EQ(lineBar(), k.m_lastBar);
  EXPECT_LT(v->m_ptCursor.x(), right);

  // Month bars: far fewer than the day chart showed, all left of the line as it stood.
  QTest::keyClick(v, Qt::Key_Left);
  QTest::keyClick(v, Qt::Key_Left);
  const int before = v->m_ptCursor.x();
  QTest::keyClick(v, Qt::Key_F8);  // weeks
  QTest::keyClick(v, Qt::Key_F8);  // months
  v->RenderToImage();
  ASSERT_EQ(v->m_nPeriod, PERIOD_MONTH);
  ASSERT_EQ(v->m_bCrossHair, 1);
  ASSERT_GT(k.PixelToBars(before) + k.m_firstBar, k.m_lastBar);
  EXPECT_GE(k.m_cursorBar, k.m_firstBar);
  EXPECT_LE(k.m_cursorBar, k.m_lastBar);
  EXPECT_EQ(lineBar(), k.m_cursorBar);
  EXPECT_EQ(v->m_crossX, v->m_ptCursor.x());
}

// After the cursor keys chose a bar, trades redraw the chart: day bars keep the chosen bar,
// multi-day bars go back to the newest one; either way the line, the time label and the data
// window show one bar, and the cross stands on its close. The frame's menu switches the period
// the same way.
TEST_F(ViewTest, TradesAndTheMenusPeriodKeepTheCrossHairOnOneBar) {
  StockRecord* rec = nullptr;
  doc.m_stockData.FindStock("600000", rec, KIND_SH_A);
  ASSERT_NE(rec, nullptr);
  float volume = 1000;
  const struct {
    int period;
    bool keepsBar;
  } cases[] = {{PERIOD_DAY, true}, {PERIOD_WEEK, true}, {PERIOD_MULTIDAY, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.period);
    CPlimoKlineShowView* v = Open(true);
    v->setFocus();
    if (v->m_nPeriod != c.period) v->SetPeriod(c.period);
    v->RenderToImage();
    ASSERT_EQ(v->m_nPeriod, c.period);
    CVekKlineShowKline& k = *v->Kline();
    auto lineBar = [&] { return k.PixelToBars(v->m_ptCursor.x()) + k.m_firstBar; };
    for (int i = 0; i < 4; ++i) QTest::keyClick(v, Qt::Key_Left);
    ASSERT_EQ(v->m_bCrossHair, 1);
    const int chosen = k.m_cursorBar;
    ASSERT_EQ(chosen, k.m_lastBar - 3);
    for (int trade = 0; trade < 2; ++trade) {
      rec->volume = volume += 100;
      v->OnTimer(0);
      v->RenderToImage();
      EXPECT_EQ(k.m_cursorBar, c.keepsBar ? chosen : k.m_lastBar);
      EXPECT_EQ(lineBar(), k.m_cursorBar);
      EXPECT_EQ(v->m_ptCursor.y(), v->m_crossY);
    }
    v->parentWidget()->close();
  }

  // 分析 → 分析周期 → 月线图 with the cross-hair on a day bar right of every month bar's place.
  CPlimoKlineShowView* v = Open(true);
  v->setFocus();
  CVekKlineShowKline& k = *v->Kline();
  for (int i = 0; i < 3; ++i) QTest::keyClick(v, Qt::Key_Left);
  const int before = v->m_ptCursor.x();
  ASSERT_EQ(v->DoCommand(ID_KV_MONTH, 0, KlineRoute::Frame), 1);
  v->RenderToImage();
  ASSERT_EQ(v->m_nPeriod, PERIOD_MONTH);
  ASSERT_GT(k.PixelToBars(before) + k.m_firstBar, k.m_lastBar);
  EXPECT_EQ(k.m_cursorBar, k.m_lastBar);
  EXPECT_EQ(k.PixelToBars(v->m_ptCursor.x()) + k.m_firstBar, k.m_cursorBar);
  EXPECT_EQ(v->m_ptCursor.y(), v->m_crossY);
}

TEST_F(ViewTest, PageKeysWalkTheBoardsRowsWhenTheBoardShowsTheStock) {
  // The board's order (sorted by some column) differs from the stock table's.
  host.boardRows = {{"600006", KIND_SH_A}, {"600000", KIND_SH_A}, {"1A0001", KIND_SH_INDEX}, {"600004", KIND_SH_A}};
  CPlimoKlineShowView* v = Open();
  v->setFocus();
  EXPECT_EQ(v->m_nListSource, -1);
  EXPECT_EQ(v->m_nListPos, 1);
  const struct {
    int key;
    const char* code;
  } steps[] = {{Qt::Key_PageDown, "1A0001"}, {Qt::Key_PageDown, "600004"}, {Qt::Key_PageDown, "600006"},
               {Qt::Key_PageUp, "600004"}};
  for (const auto& s : steps) {
    QTest::keyClick(v, static_cast<Qt::Key>(s.key));
    EXPECT_EQ(v->m_strCode, s.code);
  }
  EXPECT_EQ(v->m_nStockKind, KIND_SH_A);
  // A stock the board does not show pages through its kind's list instead.
  host.boardRows.clear();
  v->ShowStock("600000", true, true);
  EXPECT_EQ(v->m_nListSource, KIND_SH_A);
  QTest::keyClick(v, Qt::Key_PageDown);
  EXPECT_EQ(v->m_strCode, "600004");
}

TEST_F(ViewTest, UpAndDownZoomThroughTheirOneShotTimers) {
  CPlimoKlineShowView* v = Open();
  ASSERT_EQ(v->Kline()->m_visibleBars, 82);
  QTest::keyClick(v, Qt::Key_Up);
  EXPECT_TRUE(v->TimerActive(17));
  v->OnTimer(17);
  EXPECT_FALSE(v->TimerActive(17));
  EXPECT_EQ(v->Kline()->m_visibleBars, 50);
  EXPECT_EQ(v->Kline()->m_savedVisibleBars, 82);
  EXPECT_EQ(v->m_bZoomed, 1);
  v->DoCommand(ID_KV_UNZOOM);
  EXPECT_EQ(v->Kline()->m_visibleBars, 82);
  QTest::keyClick(v, Qt::Key_Down);
  v->OnTimer(18);
  EXPECT_GT(v->Kline()->m_visibleBars, 82);
}

TEST_F(ViewTest, BorderPanelBorderAndSelectionDrags) {
  CPlimoKlineShowView* v = Open();
  v->ComposePicture();
  const ChartLayout& l = v->m_klineLayout;
  const float r0 = v->m_layout.klineSlots[0].heightRatio;
  const QPoint border(100, l.nBottom[0]);
  QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, border);
  EXPECT_EQ(v->m_nHitRegion, 1);
  QTest::mouseMove(v, QPoint(100, l.nBottom[0] - 60));
  QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, QPoint(100, l.nBottom[0] - 60));
  EXPECT_LT(v->m_layout.klineSlots[0].heightRatio, r0);
  EXPECT_LT(v->m_klineLayout.nBottom[0], border.y() - 40);

  const int axisRight = v->m_klineLayout.nWidth + v->m_nAxisWidth;
  QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, QPoint(axisRight, 100));
  EXPECT_EQ(v->m_nHitRegion, 70);
  QTest::mouseMove(v, QPoint(axisRight - 50, 100));
  QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, QPoint(axisRight - 50, 100));
  EXPECT_EQ(v->m_nPanelWidth, 1000 - (axisRight - 50));

  // A left drag over a third of the chart zooms to it.
  const int W = v->m_klineLayout.nWidth;
  const int visible = v->Kline()->m_visibleBars;
  QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, QPoint(W / 3, 100));
  QTest::mouseMove(v, QPoint(2 * W / 3, 120));
  QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, QPoint(2 * W / 3, 120));
  EXPECT_LT(v->Kline()->m_visibleBars, visible / 2 + 2);
  EXPECT_EQ(v->m_bZoomed, 1);
}

// ID_KV_COLUMN_PERIOD: the selected span's first and last bar times become the formula-column range and the
// board is asked to edit its formula column; without a span nothing changes.
TEST_F(ViewTest, SelectedSpanBecomesTheFormulaColumnRange) {
  CPlimoKlineShowView* v = Open();
  v->ComposePicture();
  IndicatorColumnPeriod& period = v->GetDocument()->m_columnPeriod;
  const int32_t zero = 0;
  period.Select(2, &zero, &zero);
  v->m_downPoint = v->m_dragPoint = QPoint(v->m_plotWidth / 4, 100);
  v->DoCommand(ID_KV_COLUMN_PERIOD);
  EXPECT_EQ(period.mode, 2);
  EXPECT_TRUE(std::find(host.calls.begin(), host.calls.end(), "board formula column") == host.calls.end());

  v->m_dragPoint = QPoint(v->m_plotWidth / 2, 100);
  int from = 0, to = 0;
  ASSERT_TRUE(v->Kline()->PixelSpanToBars(&from, &to));
  ASSERT_LT(from, to);
  v->DoCommand(ID_KV_COLUMN_PERIOD);
  const IndicatorColumnPeriod p = period;
  EXPECT_EQ(p.mode, 1);
  EXPECT_EQ(p.start, v->m_pBars[static_cast<size_t>(from)].time);
  EXPECT_EQ(p.end, v->m_pBars[static_cast<size_t>(to)].time);
  EXPECT_LT(p.start, p.end);
  EXPECT_EQ(host.calls.back(), "board formula column");
}

TEST_F(ViewTest, SavesTheChartAsBitmapAndPrintsOnePage) {
  CPlimoKlineShowView* v = Open();
  const std::string bmp = root.file("chart.bmp");
  ASSERT_TRUE(v->SavePicture(bmp));
  QImage img(QString::fromStdString(bmp));
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width(), v->GetChartRect().width());
  EXPECT_EQ(img.height(), v->GetChartRect().height());
  QFile f(QString::fromStdString(bmp));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.read(2), QByteArray("BM"));
  // Written as a device-independent bitmap of the picture's own 32-bit pixels.
  CDibSection dib;
  ASSERT_TRUE(dib.LoadBmpFile(bmp));
  EXPECT_EQ(dib.Header().biBitCount, 32);
  EXPECT_EQ(dib.ToImage().convertToFormat(QImage::Format_RGB32), img.convertToFormat(QImage::Format_RGB32));

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = QString::fromStdString(root.file("chart.pdf"));
  printer.setOutputFileName(pdf);
  ASSERT_TRUE(v->PrintTo(printer));
  EXPECT_EQ(v->m_nPrintLogHeight, 800);
  EXPECT_EQ(v->m_nPrintLogWidth, v->m_nPrintWidth * 800 / v->m_nPrintHeight);
  QFile out(pdf);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  const QByteArray bytes = out.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page>>") + bytes.count("/Type /Page "), 1);
  EXPECT_EQ(v->m_klineLayout.nWidth, 1000 - 172 - v->m_nAxisWidth);  // screen layout restored
}

TEST_F(ViewTest, HistoryGoesBackToTheEarlierPeriodAndStock) {
  CPlimoKlineShowView* v = Open();
  v->ComposePicture();
  v->DoCommand(ID_KV_CYCLE_WEEK);  // week
  v->ComposePicture();
  v->ShowStock("600004", true, true);
  v->ComposePicture();
  ASSERT_GE(v->History().Size(), 3);
  v->GoViewHistory(true);
  EXPECT_EQ(v->m_strCode, "600000");
  EXPECT_EQ(v->m_nPeriod, 6);
  v->ComposePicture();  // the restore is not recorded again
  v->GoViewHistory(true);
  EXPECT_EQ(v->m_nPeriod, 5);
  v->GoViewHistory(false);
  EXPECT_EQ(v->m_nPeriod, 6);
}

// A stock shown before the server's bars came is shown again when they arrive: back then goes to
// what was shown before the stock, not to its picture of the few bars it had.
TEST_F(ViewTest, HistoryBackPassesOverThePictureDrawnBeforeTheBarsArrived) {
  doc.m_stockData.AddOrRenameStock("600007", "A", "", KIND_SH_A);
  WriteDays("600007", KIND_SH_A, 1);
  CPlimoKlineShowView* v = Open();
  v->ShowStock("600007", true, true);
  v->ComposePicture();
  const int before = v->History().Size();
  ASSERT_EQ(v->Kline()->m_lastBar, 0);
  WriteDays("600007", KIND_SH_A, 300);
  v->ShowArrivedBars("600007");
  v->ComposePicture();
  ASSERT_EQ(v->Kline()->m_lastBar, 299);
  EXPECT_EQ(v->History().Size(), before);
  v->GoViewHistory(true);
  v->ComposePicture();
  EXPECT_EQ(v->m_strCode, "600000");
  v->GoViewHistory(false);
  v->ComposePicture();
  EXPECT_EQ(v->m_strCode, "600007");
  EXPECT_EQ(v->Kline()->m_lastBar, 299);
}

// The chart window's own menu offers 后退 and 前进, in the K-line and in the minute chart, greyed
// where there is no step to take.
TEST_F(ViewTest, ChartWindowMenuGoesBackAndForward) {
  CPlimoKlineShowView* v = Open();
  auto item = [&](int id) {
    v->m_nHitRegion = 5;
    for (const ViewMenuItem& it : v->BuildContextMenu(2))
      if (it.id == id) return it;
    return ViewMenuItem{-2, "missing"};
  };
  for (int period : {PERIOD_DAY, PERIOD_MINUTE_CHART}) {
    SCOPED_TRACE(period);
    v->SetPeriod(period);
    v->ShowStock("600000", true, true);
    v->ComposePicture();
    v->ShowStock("600004", true, true);
    v->ComposePicture();
    const ViewMenuItem back = item(ID_KV_HISTORY_BACK);
    ASSERT_EQ(back.id, ID_KV_HISTORY_BACK);
    EXPECT_EQ(back.text, "后退");
    ASSERT_TRUE(back.enabled);
    EXPECT_FALSE(item(ID_KV_HISTORY_FORWARD).enabled);
    v->DoCommand(ID_KV_HISTORY_BACK, 0, KlineRoute::View);
    v->ComposePicture();
    EXPECT_EQ(v->m_strCode, "600000");
    const ViewMenuItem forward = item(ID_KV_HISTORY_FORWARD);
    EXPECT_EQ(forward.text, "前进");
    ASSERT_TRUE(forward.enabled);
    v->DoCommand(ID_KV_HISTORY_FORWARD, 0, KlineRoute::View);
    v->ComposePicture();
    EXPECT_EQ(v->m_strCode, "600004");
  }
}

TEST_F(ViewTest, SplitTwoByTwoInFourPeriodsAndNestedSplits) {
  CPlimoKlineShowView* v = Open(true);
  auto* frame = qobject_cast<QMdiSubWindow*>(v->parentWidget());
  ASSERT_TRUE(v->CanSplit(2));
  const int periods[4] = {5, 4, 1, 6};
  ASSERT_TRUE(v->SplitFrame(2, periods));
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* split = qobject_cast<CVekKlineSplitWnd*>(frame->widget());
  ASSERT_NE(split, nullptr);
  ASSERT_EQ(shell.views.klineViews.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    auto* pane = qobject_cast<CPlimoKlineShowView*>(split->GetPane(i / 2, i % 2));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->m_nPeriod, periods[i]);
    EXPECT_EQ(pane->m_strCode, "600000");
    if (periods[i] >= 5) {
      EXPECT_GT(pane->m_nBars, 0);  // the store holds day bars only
    }
  }
  EXPECT_FALSE(static_cast<CPlimoKlineShowView*>(split->GetPane(0, 0))->CanSplit(2));  // more than 2 open

  auto* pane = static_cast<CPlimoKlineShowView*>(split->GetPane(0, 1));
  ASSERT_TRUE(pane->SplitFrame(1, nullptr));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* nested = qobject_cast<CVekKlineSplitWnd*>(split->GetPane(0, 1));
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->ColumnCount(), 2);
  EXPECT_EQ(shell.views.klineViews.size(), 5u);
  EXPECT_TRUE(static_cast<CPlimoKlineShowView*>(nested->GetPane(0, 0))->CanSplit(0));
  Open();  // six views open: splitting in two is disabled
  EXPECT_FALSE(static_cast<CPlimoKlineShowView*>(nested->GetPane(0, 0))->CanSplit(0));

  // Rebuilding a nested pane puts a fresh view in its place.
  auto* old = static_cast<CPlimoKlineShowView*>(nested->GetPane(0, 1));
  old->m_nPeriod = 7;
  old->RebuildActivePane();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* fresh = qobject_cast<CPlimoKlineShowView*>(nested->GetPane(0, 1));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->m_bActivePane, 1);
}

// The splitter's members go before its panes: from then on no focus change reaches it.
TEST(SplitWnd, LeavesTheFocusChangesBeforeItsPanesGo) {
  auto* split = new CVekKlineSplitWnd(1, 2);
  auto* pane = new QWidget;
  split->SetPane(0, 1, pane);
  bool stillConnected = false;
  QObject::connect(pane, &QObject::destroyed,
                   [&] { stillConnected = QObject::disconnect(qApp, &QApplication::focusChanged, split, nullptr); });
  delete split;
  EXPECT_FALSE(stillConnected);
}

TEST_F(ViewTest, RebuildingAnUnsplitViewClosesItsFrame) {
  CPlimoKlineShowView* v = Open(true);
  auto* frame = qobject_cast<QMdiSubWindow*>(v->parentWidget());
  v->RebuildActivePane();
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame->isHidden());
}

TEST_F(ViewTest, NewTradesRedrawOnlyWhenTheDayVolumeGrows) {
  CPlimoKlineShowView* v = Open();
  StockRecord* rec = nullptr;
  doc.m_stockData.FindStock("600000", rec, KIND_SH_A);
  ASSERT_NE(rec, nullptr);
  rec->volume = 500;
  v->OnTimer(0);
  EXPECT_TRUE(v->PictureStale());
  v->ComposePicture();
  v->OnTimer(0);  // the same volume
  EXPECT_FALSE(v->PictureStale());
  rec->volume = 600;
  v->OnTimer(0);
  EXPECT_TRUE(v->PictureStale());
  v->ComposePicture();
  v->hide();  // a hidden view does nothing on its timers
  rec->volume = 700;
  v->OnTimer(0);
  EXPECT_FALSE(v->PictureStale());
}

TEST_F(ViewTest, ShowCodeMessageAndIndicatorSlots) {
  CPlimoKlineShowView* v = Open();
  v->OnKlineShowCode(16, "01600004  ");
  EXPECT_EQ(v->m_strCode, "600004");
  v->OnKlineShowCode(16, "0160004");
  EXPECT_EQ(v->m_strCode, "600004");
  v->m_layout.klineWindowCount = 3;
  v->ShowIndicator("RSI", 2, true);
  EXPECT_EQ(v->WindowName(2), "RSI");
  v->ShowIndicator("NO_SUCH_INDICATOR", 2, true);
  EXPECT_EQ(v->WindowName(2), "RSI");
  v->ShowIndicator("QLDJ", 0, true);
  EXPECT_EQ(v->WindowName(0), "QLDJ");
  v->m_nPeriod = 0;
  v->ShowIndicator("HLDJ", 0, true);  // nothing in the minute chart
  EXPECT_EQ(v->WindowName(0), "QLDJ");
}

TEST_F(ViewTest, ChartMenuFollowsLayoutAndWindow) {
  CPlimoKlineShowView* v = Open();
  auto has = [](const std::vector<ViewMenuItem>& items, int id) {
    for (const auto& it : items)
      if (it.id == id) return &it;
    return static_cast<const ViewMenuItem*>(nullptr);
  };
  v->m_nHitRegion = 5;
  auto main = v->BuildContextMenu(2);
  ASSERT_NE(has(main, ID_KV_LAYOUT_SWITCH), nullptr);
  EXPECT_EQ(has(main, ID_KV_LAYOUT_SWITCH)->text, "切换到分时走势");
  EXPECT_EQ(has(main, ID_KV_CALL_AUCTION), nullptr);
  EXPECT_FALSE(has(main, ID_KV_EDIT_FORMULA)->enabled);
  EXPECT_EQ(has(main, 302), nullptr);
  EXPECT_EQ(has(main, 303), nullptr);
  v->m_nHitRegion = 6;
  auto sub = v->BuildContextMenu(2);
  EXPECT_NE(has(sub, 302), nullptr);
  EXPECT_NE(has(sub, 303), nullptr);
  const ViewMenuItem* common = nullptr;
  for (const auto& it : sub)
    if (it.text == "常用指标") common = &it;
  ASSERT_NE(common, nullptr);
  for (size_t k = 0; k < common->children.size(); ++k) EXPECT_EQ(common->children[k].columnBreak, k > 0 && k % 10 == 0);
  v->m_nPeriod = 0;
  auto minute = v->BuildContextMenu(2);
  EXPECT_EQ(has(minute, ID_KV_LAYOUT_SWITCH)->text, "切换到K线");
  EXPECT_EQ(has(minute, ID_KV_EXPORT_DATA), nullptr);
  EXPECT_EQ(has(minute, ID_KV_EDIT_FORMULA), nullptr);
  EXPECT_EQ(has(minute, ID_KV_CALL_AUCTION), nullptr);
  EXPECT_TRUE(v->BuildContextMenu(3).empty());
  v->m_nPeriod = 5;
  v->Kline()->m_axisType = AXIS_LOG;
  auto axis = v->BuildContextMenu(3);
  ASSERT_EQ(axis.size(), 3u);
  EXPECT_TRUE(axis[2].checked);
  EXPECT_FALSE(axis[0].checked);
  EXPECT_TRUE(v->BuildContextMenu(4).empty());  // minute indicators only in the minute chart
  auto periods = v->BuildContextMenu(0);
  EXPECT_TRUE(has(periods, ID_KV_CYCLE_DAY)->checked);
  EXPECT_FALSE(has(periods, ID_KV_CYCLE_WEEK)->checked);
}

// A right click on a window whose indicator has another laid over it (Ctrl with an indicator)
// offers 取消指标叠加, and choosing it takes the overlay off that window; a window without one
// does not offer it.
TEST_F(ViewTest, ChartMenuOffersToRemoveTheOverlaidIndicatorOfTheWindowClicked) {
  CPlimoKlineShowView* v = Open();
  v->DoCommand(ID_KV_THREE_WINDOWS);
  v->ComposePicture();
  v->Kline()->m_secondFormula[1] = "MACD";
  // A point of each window's body on none of its lines (a line opens the indicator menu).
  auto bodyPoint = [&](int w) {
    const int top = (w == 0 ? 0 : v->m_klineLayout.nBottom[w - 1]) + v->m_nTitleHeight + 2;
    int hw = 0, hl = 0;
    for (int y = v->m_klineLayout.nBottom[w] - 4; y > top; --y)
      if (!v->Kline()->HitTestLine(w, 200, y, &hw, &hl)) return QPoint(200, y);
    ADD_FAILURE() << "no free point in window " << w;
    return QPoint(200, top);
  };
  const QString remove = QString::fromUtf8("取消指标叠加");
  auto offered = [&](QPoint p, const QString& choose) { return RightClick(v, p, choose).count("取消指标叠加") > 0; };
  EXPECT_FALSE(offered(bodyPoint(2), QString())) << "window 2 has no overlaid indicator";
  ASSERT_EQ(v->Kline()->m_secondFormula[1], "MACD");
  EXPECT_TRUE(offered(bodyPoint(1), remove));
  EXPECT_EQ(v->Kline()->m_secondFormula[1], "");
  EXPECT_FALSE(offered(bodyPoint(1), QString()));
}

// A trade repaints only the changed bars' columns and the titles over the last picture; the
// result must equal a whole composition, tick after tick, and fall back to it when a scale
// moves or a bar is added.
TEST_F(ViewTest, TradeRedrawEqualsWholePicture) {
  const int32_t today = Day(299);
  clock.Set(today + 10 * 3600);
  doc.m_bTradingDay = 1;
  doc.m_bCloseDone = 0;
  KlineLayoutSettings& l = doc.m_sysCfg.klineLayout;
  const char* names[] = {"MA", "VOL", "MACD", "KDJ", "RSI"};
  l.klineWindowCount = 5;
  for (int w = 0; w < 5; ++w) {
    l.klineSlots[w].heightRatio = w == 0 ? 0.4f : 0.15f;
    zv::CopyGbkField(l.klineSlots[w].indicator, 20, names[w]);
  }
  StockRecord* rec = nullptr;
  doc.m_stockData.FindStock("600000", rec, KIND_SH_A);
  ASSERT_NE(rec, nullptr);
  struct Tick {
    float price, high, volume;
    int32_t quoteTime;
    bool limited;  // painted column by column
  };
  const Tick ticks[] = {
      {11.15f, 11.3f, 1010, today + 10 * 3600, true},
      {11.05f, 11.3f, 1020, today + 10 * 3600, true},
      {11.25f, 11.3f, 1030, today + 10 * 3600, true},
      {11.25f, 11.3f, 1030, today + 10 * 3600, false},  // no volume added: no trade
      {11.20f, 11.3f, 1040, today + 10 * 3600, true},
      {13.90f, 14.5f, 1050, today + 10 * 3600, false},  // a new high moves the price scale
      {13.80f, 14.5f, 1060, today + 10 * 3600, true},
      {12.00f, 12.1f, 1100, today + 86400 + 10 * 3600, false},  // the next day: one more bar
      {12.05f, 12.1f, 1110, today + 86400 + 10 * 3600, true},
      {12.10f, 12.1f, 9e6f, today + 86400 + 10 * 3600, false},  // the volume scale
  };
  for (int visible : {60, 280}) {
    SCOPED_TRACE(visible);
    QuoteAtTen(*rec, today);
    CPlimoKlineShowView* a = Open();  // mended after each trade
    CPlimoKlineShowView* b = Open();  // composed whole
    for (CPlimoKlineShowView* v : {a, b}) {
      v->m_nShowPanel = 1;  // a second view starts without the side panel
      v->RecalcLayout(v->width(), v->height());
      v->Kline()->m_visibleBars = visible;
      v->Kline()->ResetRange();
      v->Repaint();
      v->ComposePicture();
    }
    bool byMessage = false;  // trades come by the refresh message and by the timer
    for (const Tick& t : ticks) {
      SCOPED_TRACE(t.price);
      rec->price = t.price;
      rec->high = t.high;
      rec->volume = t.volume;
      rec->quoteTime = t.quoteTime;
      const int limitedBefore = a->m_limitedPictures;
      for (CPlimoKlineShowView* v : {a, b}) byMessage ? (void)v->OnKlineRefresh(0) : v->OnTimer(0);
      byMessage = !byMessage;
      a->ComposePicture();
      b->Repaint();
      b->ComposePicture();
      EXPECT_EQ(a->m_limitedPictures - limitedBefore, t.limited ? 1 : 0);
      ASSERT_EQ(a->Picture().size(), b->Picture().size());
      EXPECT_TRUE(a->Picture() == b->Picture());
    }
    EXPECT_EQ(b->m_limitedPictures, 0);
    views.clear();
  }
}

// A picture tells the host that the commands may answer differently only when it follows a
// change they depend on: a period, a stock, a step in the view history; not a plain repaint,
// a resize or a trade.
TEST_F(ViewTest, PictureTellsOfCommandStatesOnlyAfterTheirInputsChange) {
  const int32_t today = Day(299);
  clock.Set(today + 10 * 3600);
  doc.m_bTradingDay = 1;
  doc.m_bCloseDone = 0;
  StockRecord* rec = nullptr;
  doc.m_stockData.FindStock("600000", rec, KIND_SH_A);
  ASSERT_NE(rec, nullptr);
  QuoteAtTen(*rec, today);
  CPlimoKlineShowView* v = Open();
  v->ComposePicture();
  const auto trade = [&](float price, float volume, int32_t time) {
    rec->price = price;
    rec->volume = volume;
    rec->quoteTime = time;
    v->OnTimer(0);
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    int notices;
  };
  const Step steps[] = {
      {"a repaint", [&] { v->Repaint(); }, 0},
      {"a resize", [&] { v->resize(900, 500); }, 0},
      {"a trade", [&] { trade(11.15f, 1010, today + 10 * 3600); }, 0},
      {"the week", [&] { v->DoCommand(ID_KV_CYCLE_WEEK); }, 1},
      {"another stock", [&] { v->ShowStock("600004", true, true); }, 1},
      {"a repaint again", [&] { v->Repaint(); }, 0},
      {"back in the history", [&] { v->GoViewHistory(true); }, 1},
      {"the minute chart", [&] { v->SwitchToMinuteChart(); }, 1},
      {"the day chart", [&] { v->SwitchToKline(); }, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const int before = host.commandStateNotices, limited = v->m_limitedPictures;
    s.act();
    v->ComposePicture();
    EXPECT_EQ(host.commandStateNotices - before, s.notices);
    // The trade did reach the chart: it is painted over the last picture.
    EXPECT_EQ(v->m_limitedPictures - limited, s.what == steps[2].what ? 1 : 0);
  }
}

}  // namespace
}  // namespace taviewtest
