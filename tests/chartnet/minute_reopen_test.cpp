// A minute chart closed and opened again while the market trades: the stock stays subscribed
// after its chart closes, the pushes go on into the tick file, and the reopened chart asks for
// the day's minutes again. Its minutes reach the newest trade's minute, with that trade's price.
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
#include "datastore/files/tickdatafile.h"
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

// The frame as the session sees it: one chart of 600000 while `open`.
struct ChartUi : ISessionUi {
  bool open = false;
  int tickAnswers = 0;
  KlineViewInfo FirstKlineView() override {
    KlineViewInfo v;
    v.open = open;
    v.code = "600000";
    return v;
  }
  void KlineShowStock(const std::string&) override { ++tickAnswers; }
};

struct Drawn {
  int lastBar = -1;
  float lastPrice = 0;
};

// What a newly opened chart computes from the stores.
Drawn OpenChart(CPlimoDoc& doc) {
  CKlineViewBase view(&doc);
  view.m_stockCode = "600000";
  view.m_stockKind = KIND_SH_A;
  view.m_period = PERIOD_MINUTE_CHART;
  view.m_layout.minuteWindowCount = 2;
  view.SetClientSize(800, 400);
  view.SetMinuteLayout();
  CVekKlineMin1 chart(&view, &doc);
  view.m_pMin1 = &chart;
  chart.CalcMinuteData();
  Drawn d;
  d.lastBar = chart.m_lastBar;
  if (d.lastBar >= 0) d.lastPrice = chart.m_lines[0].m_line[0].m_values[d.lastBar];
  view.m_pMin1 = nullptr;
  return d;
}

TEST(MinuteReopen, AReopenedChartDrawsUpToTheNewestTrade) {
  chartnet::TestApp app;
  zvtest::TempRoot root;
  const std::time_t start = zv::MakeLocalTime(2026, 12, 14, 10, 0, 0);
  zv::ManualClock clock(start);
  zv::SetClock(&clock);
  zvtest::TestServer server(
      {"--tick-ms", "0", "--speed", "0", "--market-time", "2026-12-14 10:00:00", "--always-move", "600000"});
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
    CTickDataFile* ticks = GetTickFile(doc.TickFiles(), "600000", KIND_SH_A);
    ASSERT_NE(ticks, nullptr);
    auto newestTickSlot = [&] {
      std::vector<TickRecord> day;
      return ticks->ReadTicksOldestFirst("600000", day) > 0 ? MinuteSlotOfTime(day.back().time, 240) : -1;
    };

    // The chart opens: the stock's pushes and the day's ticks, then its minutes.
    ui.open = true;
    StockCodeEntry entry{};
    std::memcpy(entry.text, "SH600000", 8);
    // The answer of the minutes is the one thing that fills the day's first minute again.
    auto askMinutes = [&] {
      rec->minutes[0] = StockMinuteEntry{};
      session.RequestMinuteData("600000", KIND_SH_A);
      return zvtest::WaitFor([&] { return rec->minutes[0].price > 0; });
    };
    session.SubscribeStock(entry, 0);
    ASSERT_TRUE(askMinutes());
    ASSERT_TRUE(zvtest::WaitFor([&] { return ui.tickAnswers == 1; }));
    const Drawn first = OpenChart(doc);
    EXPECT_EQ(first.lastBar, 29);  // the trades up to 10:00
    EXPECT_EQ(first.lastBar, newestTickSlot());

    // Closed; the stock stays subscribed while the market trades on for twenty-five minutes.
    ui.open = false;
    for (int step = 0; step < 25; ++step) {
      clock.Set(clock.Now() + 60);
      const int applied = session.Counters().quotesApplied;
      std::istringstream answer(server.Command("market-step 60"));
      std::string ok;
      long long marketTime = 0;
      int pushed = 0;
      answer >> ok >> marketTime >> pushed;
      ASSERT_EQ(ok, "ok");
      ASSERT_GE(pushed, 1);
      ASSERT_TRUE(zvtest::WaitFor([&] { return session.Counters().quotesApplied >= applied + pushed; }));
      doc.DoTimerWork();
    }

    // Opened again: it asks for the minutes once more (the subscription is still held).
    ui.open = true;
    ASSERT_TRUE(askMinutes());
    const Drawn again = OpenChart(doc);
    EXPECT_EQ(again.lastBar, 55);  // 10:25
    EXPECT_EQ(again.lastBar, newestTickSlot());
    EXPECT_EQ(again.lastBar, MinuteSlotOfTime(rec->quoteTime, 240));
    EXPECT_FLOAT_EQ(again.lastPrice, rec->price);
    timer.Stop();
    session.CloseConnection();
  }
  zv::SetClock(nullptr);
  SetDefaultTransportFactory(nullptr);
}

}  // namespace
