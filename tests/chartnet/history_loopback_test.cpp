// The chart asks the test quote server for older bars through the session's send path; the
// session stores the answer, the view reloads, and the next draw puts the range back.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "chart/chartshared.h"
#include "chart/vekklineshowkline.h"
#include "chartnet_app.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/stockkind.h"
#include "net/qt/quotesessiontimer.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "support/qtwait.h"
#include "support/tempdir.h"
#include "support/testserver.h"

using namespace zv::net;

namespace {

// The terminal's side: the session's answers reach the pending slot and reload the view.
struct ChartUi : ISessionUi {
  CKlineViewBase* view = nullptr;
  CVekKlineShowKline* chart = nullptr;
  int reloads = 0;
  KlineViewInfo FirstKlineView() override {
    KlineViewInfo v;
    v.open = true;
    v.code = view->m_stockCode;
    return v;
  }
  void KlineAnswered(const std::string& code) override { view->Shared().history.OnAnswer(code); }
  void KlineShowStock(const std::string& code) override {
    if (code != view->m_stockCode) return;
    ++reloads;
    chart->LoadKline(code, view->m_stockKind, view->m_pBars, -1, -1);
  }
};

TEST(HistoryLoopback, OlderBarsArriveAndTheRangeIsRestored) {
  chartnet::TestApp app;
  zvtest::TempRoot root;
  zv::ManualClock clock(zv::MakeLocalTime(2026, 12, 14, 10, 30, 0));
  zv::SetClock(&clock);
  zvtest::TestServer server({"--tick-ms", "0", "--market-time", "2026-12-14 10:30:00"});
  ASSERT_TRUE(server.Running());
  {
    CSessionStores stores;
    ASSERT_TRUE(stores.Open());
    CKlineViewBase view(&stores.Doc());
    view.m_stockCode = "600000";
    view.m_stockKind = KIND_SH_A;
    view.m_period = PERIOD_DAY;
    view.m_chuquanOn = 0;
    view.m_layout.klineWindowCount = 1;
    view.SetClientSize(800, 400);
    CVekKlineShowKline chart(&view, &stores.Doc());
    ChartUi ui;
    ui.view = &view;
    ui.chart = &chart;
    CQuoteSession session(stores.Doc(), stores.Compute(), &ui);
    QuoteSessionTimer timer(session, 10);
    ASSERT_TRUE(session.ConnectServer("127.0.0.1", server.Port(), "demo", "demo"));
    ASSERT_TRUE(zvtest::WaitFor([&] { return session.Counters().initPackages == 1; }));
    // Only the stored bars: no live bar of today joins the series.
    stores.Doc().m_bTradingDay = 0;

    // The server's whole day history, of which the local files keep only the newest 50 bars.
    session.RequestKline("600000", KIND_SH_A, 0, 0, 0, 0);
    CKlineFileSet& klines = stores.Doc().KlineFiles();
    ASSERT_TRUE(zvtest::WaitFor([&] { return GetKlineCount(klines, "600000", KIND_SH_A, true) == 500; }));
    KlineRecord* all = nullptr;
    ASSERT_EQ(ReadKline(klines, "600000", KIND_SH_A, &all, -1, 0, true), 500);
    ClearKlines(klines, "600000", KIND_SH_A, true);
    ASSERT_TRUE(WriteKline(klines, "600000", KIND_SH_A, all + 450, 50, true));
    const int32_t oldest = all[450].time;
    FreeKlines(all);
    chart.LoadKline("600000", KIND_SH_A, view.m_pBars, -1, -1);
    ASSERT_EQ(view.m_barCount, 50);

    QImage image(800, 400, QImage::Format_RGB32);
    {
      QPainter p(&image);
      chart.DrawChart(p);
    }
    ASSERT_EQ(chart.m_firstBar, 0);
    ASSERT_EQ(chart.m_lastBar, 49);

    // All bars are shown: zooming out asks for older ones, one whole frame on the socket.
    view.Shared().history.Clear();
    view.Shared().history.send = [&](const void* f, int n) { return session.SendFrame(f, n); };
    const int reloads = ui.reloads;
    EXPECT_EQ(chart.ZoomOut(), 0);
    ASSERT_EQ(view.Shared().history.m_histCode, "600000");
    ASSERT_TRUE(zvtest::WaitFor([&] { return ui.reloads > reloads && view.m_barCount > 50; }));
    const int count = view.m_barCount;
    // 100 days before the oldest bar: about 70 weekdays arrived.
    EXPECT_GT(count, 100);
    EXPECT_LT(count, 130);
    EXPECT_GE(view.m_pBars[0].time, oldest - 100 * 86400);
    {
      QPainter p(&image);
      chart.m_resetRange = 0;
      chart.DrawChart(p);
    }
    EXPECT_EQ(chart.m_visibleBars, count + 5);
    EXPECT_EQ(chart.m_lastBar - chart.m_firstBar + 1, count);
    EXPECT_EQ(chart.m_firstBar, 0);
    EXPECT_TRUE(view.Shared().history.m_histCode.empty());
    view.Shared().history.send = nullptr;
    view.Shared().history.Clear();
  }
  zv::SetClock(nullptr);
  SetDefaultTransportFactory(nullptr);
}

}  // namespace
