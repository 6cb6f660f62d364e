// A login again while a minute chart stays open: the login's initial package clears the day's
// ticks and minutes of every stock, so the chart's stock must get its day back from the server.
// Otherwise the first trade pushed after the login stands alone, and its cumulative volume (the
// day's whole volume) becomes the first tick's volume and one minute's bar.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "chart/klineviewbase.h"
#include "chart/vekklinemin1.h"
#include "chartnet_app.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/ticklist.h"
#include "datastore/stockkind.h"
#include "net/qt/quotesessiontimer.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"
#include "platform/services.h"
#include "support/qtwait.h"
#include "support/tempdir.h"
#include "support/testserver.h"

using namespace zv::net;

namespace {

struct ChartUi : ISessionUi {
  int tickAnswers = 0;
  KlineViewInfo FirstKlineView() override {
    KlineViewInfo v;
    v.open = true;
    v.code = "600000";
    return v;
  }
  void KlineShowStock(const std::string&) override { ++tickAnswers; }
};

TEST(MinuteRelogin, TheChartsStockGetsItsDayBackAfterALoginAgain) {
  chartnet::TestApp app;
  zvtest::TempRoot root;
  zv::ManualClock clock(zv::MakeLocalTime(2026, 12, 14, 10, 30, 0));
  zv::SetClock(&clock);
  zvtest::TestServer server(
      {"--tick-ms", "0", "--speed", "0", "--market-time", "2026-12-14 10:30:00", "--always-move", "600000"});
  ASSERT_TRUE(server.Running());
  {
    CSessionStores stores;
    ASSERT_TRUE(stores.Open());
    CPlimoDoc& doc = stores.Doc();
    ChartUi ui;
    CQuoteSession session(doc, stores.Compute(), &ui);
    QuoteSessionTimer timer(session, 10);
    ASSERT_TRUE(session.ConnectServer("127.0.0.1", server.Port(), "demo", "demo"));
    ASSERT_TRUE(zvtest::WaitFor([&] { return session.Counters().initPackages == 1; }));
    doc.DoTimerWork();
    StockRecord* rec = nullptr;
    ASSERT_TRUE(doc.m_stockData.FindStock("600000", rec, KIND_SH_A) && rec);

    // The chart stays open through the login again, as the terminal's does.
    CKlineViewBase view(&doc);
    view.m_stockCode = "600000";
    view.m_stockKind = KIND_SH_A;
    view.m_period = PERIOD_MINUTE_CHART;
    view.m_layout.minuteWindowCount = 2;
    view.SetClientSize(800, 400);
    view.SetMinuteLayout();
    CVekKlineMin1 chart(&view, &doc);
    view.m_pMin1 = &chart;

    StockCodeEntry entry{};
    std::memcpy(entry.text, "SH600000", 8);
    session.SubscribeStock(entry, 0);
    session.RequestMinuteData("600000", KIND_SH_A);
    ASSERT_TRUE(zvtest::WaitFor([&] { return ui.tickAnswers == 1 && rec->minutes[0].price > 0; }));
    chart.CalcMinuteData();
    ASSERT_EQ(chart.m_lastBar, 59);  // the trades up to 10:30
    const TickRecord firstTick = GetTickAt(view.m_tickList, 0, static_cast<int>(view.m_tickList.size()));
    const std::vector<float> before(chart.m_minuteVolume, chart.m_minuteVolume + 60);

    // 系统 → 重新登录: the same session connects and logs in again; then a trade is pushed.
    ASSERT_TRUE(session.ConnectServer("127.0.0.1", server.Port(), "demo", "demo"));
    ASSERT_TRUE(zvtest::WaitFor([&] { return session.Counters().initPackages == 2; }));
    clock.Set(clock.Now() + 30);
    const int applied = session.Counters().quotesApplied;
    std::istringstream answer(server.Command("market-step 30"));
    std::string ok;
    answer >> ok;
    ASSERT_EQ(ok, "ok");
    ASSERT_TRUE(zvtest::WaitFor([&] { return session.Counters().quotesApplied > applied; }));
    doc.DoTimerWork();
    // Not asserted: without the answers the checks below show what the chart then draws.
    zvtest::WaitFor([&] { return ui.tickAnswers == 2 && rec->minutes[0].price > 0; });
    chart.CalcMinuteData();

    ASSERT_FALSE(view.m_tickList.empty());
    const TickRecord& oldest = GetTickAt(view.m_tickList, 0, static_cast<int>(view.m_tickList.size()));
    EXPECT_EQ(oldest.time, firstTick.time) << "the day's ticks start at its first trade";
    EXPECT_EQ(oldest.volume, firstTick.volume);
    EXPECT_LT(oldest.volume, rec->volume / 10) << "the first tick is no trade of the day's whole volume";
    EXPECT_EQ(chart.m_lastBar, 60);
    EXPECT_EQ(std::vector<float>(chart.m_minuteVolume, chart.m_minuteVolume + 60), before)
        << "the minutes before the login keep their volumes";
    EXPECT_LT(chart.m_minuteVolume[60], rec->volume / 10) << "the minute after the login is no whole day";
    view.m_pMin1 = nullptr;
    timer.Stop();
    session.CloseConnection();
  }
  zv::SetClock(nullptr);
  SetDefaultTransportFactory(nullptr);
}

}  // namespace
