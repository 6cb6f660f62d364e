// A trading day headless: the document opens before the open on a Monday, the test server's
// market runs the day in steps the test gives it (marketday.h), the close-of-day job writes the
// bars; a reopen finds them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "marketday.h"
#include "net/qt/qtsockettransport.h"
#include "net/qt/quotesessiontimer.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "support/qtwait.h"
#include "support/tempdir.h"
#include "support/testserver.h"

namespace {

using namespace zv::net;
using zvtest::MarketDayClock;

int CountInLog(const std::string& utf8) {
  std::string log;
  zv::ReadWholeFile(zv::StorePath("log.txt"), log);
  const std::string needle = zv::Utf8ToGbk(utf8);
  int n = 0;
  for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
  return n;
}

// Friday night to Monday's close: one new-day reset (at 9:26), the day's quotes, the close job.
TEST(DayInTheLife, QuotesThroughTheDayBecomeBarsThatAReopenFinds) {
  static int argc = 1;
  static char name[] = "net_tests";
  static char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  zv::SetupTimeZone();
  InstallQtSocketTransport();
  zvtest::TempRoot root;
  zvtest::QuietPrompt prompt;
  zv::SetPrompt(&prompt);

  MarketDayClock clock;
  zv::SetClock(&clock);
  clock.Set(zv::MakeLocalTime(2026, 12, 11, 23, 50));  // Friday night

  std::string sector;
  {
    CSessionStores stores;
    ASSERT_TRUE(stores.Open());
    CPlimoDoc& doc = stores.Doc();
    EXPECT_EQ(doc.m_today, 20261211);
    const struct {
      int day, hour, minute;
      int tradingDay;
      int32_t today;
    } night[] = {{12, 10, 0, 1, 20261211}, {13, 23, 0, 1, 20261211}, {14, 0, 5, 0, 20261211}, {14, 9, 20, 0, 20261211}};
    for (const auto& n : night) {
      clock.Set(zv::MakeLocalTime(2026, 12, n.day, n.hour, n.minute));
      doc.DoTimerWork();
      EXPECT_EQ(doc.m_bTradingDay, n.tradingDay);
      EXPECT_EQ(doc.m_today, n.today);
    }

    // Most securities leave some five minutes without a tick and keep no five-minute bars; two
    // move on every step.
    const std::time_t open = zv::MakeLocalTime(2026, 12, 14, 9, 20);
    zvtest::TestServer server({"--tick-ms", "0", "--market-time", "2026-12-14 09:20:00", "--speed", "0",
                               "--always-move", "1A0001,600000"});
    ASSERT_TRUE(server.Running());
    clock.Set(open);
    ISessionUi ui;
    CQuoteSession session(doc, stores.Compute(), &ui);
    QuoteSessionTimer timer(session, 10);
    ASSERT_TRUE(session.ConnectServer("127.0.0.1", server.Port(), "demo", "demo"));
    ASSERT_TRUE(zvtest::WaitFor([&] { return session.Counters().initPackages == 1; }));

    // A sector of the first two Shanghai A shares, whose index the periodic work keeps.
    std::vector<StockListItem> members;
    for (int i = 0; i < 2; ++i) {
      StockRecord* r = nullptr;
      ASSERT_TRUE(doc.m_stockData.GetStockByIndex(KIND_SH_A, i, r) && r);
      BaseInfoRecord* info = nullptr;
      doc.m_stockData.BaseInfo().FindOrCreate(r->code, KIND_SH_A, info);
      info->fin.tradableAShares = 1000;
      doc.m_stockData.SetBaseInfoLink(r, info);
      StockListItem it{};
      std::snprintf(it.code, sizeof it.code, "%s", r->code);
      it.kind = KIND_SH_A;
      members.push_back(it);
    }
    ASSERT_TRUE(doc.m_blockStore.AddNewBlock("DayTest", 2, members, &sector));

    // The day: the periodic work every five seconds of market time, a market step every 80.
    const std::time_t close = zv::MakeLocalTime(2026, 12, 14, 15, 5);
    zvtest::MarketDayRun run;
    zvtest::RunMarketDay(doc, session, server, clock, open, close, run);
    if (HasFatalFailure()) return;
    EXPECT_EQ(run.steps, (close - open) / 80);
    EXPECT_EQ(run.works, (close - open) / 5);
    EXPECT_GT(session.Counters().quotesApplied, 1000);
    EXPECT_EQ(doc.m_bTradingDay, 1);
    EXPECT_EQ(doc.m_today, 20261214);
    EXPECT_EQ(CountInLog("new trading day"), 1);
    timer.Stop();
    session.CloseConnection();

    CloseJobCounts counts;
    doc.DoCloseJob(&counts);
    EXPECT_GT(counts.dayBars, 100);
    EXPECT_EQ(counts.min5Stocks, 2);  // only the two that move on every step
    EXPECT_EQ(counts.min5Bars, counts.min5Stocks * 48);
    EXPECT_TRUE(counts.stockIds);
  }

  CSessionStores again;
  again.Doc().m_bKeepDayAtOpen = true;
  ASSERT_TRUE(again.Open());
  CPlimoDoc& doc = again.Doc();
  EXPECT_EQ(doc.m_bCloseDone, 1);
  StockRecord* first = nullptr;
  ASSERT_TRUE(doc.m_stockData.GetStockByIndex(KIND_SH_A, 0, first) && first);
  EXPECT_EQ(GetKlineCount(doc.KlineFiles(), first->code, KIND_SH_A, true), 1);
  EXPECT_GE(GetKlineCount(doc.KlineFiles(), sector, KIND_SECTOR, true), 1);
  // The day's five-minute bars end at 9:35 .. 11:30 and 13:05 .. 15:00.
  for (auto [code, kind] : {std::pair<const char*, int>{"1A0001", KIND_SH_INDEX}, {"600000", KIND_SH_A}}) {
    SCOPED_TRACE(code);
    KlineRecord* bars = nullptr;
    ASSERT_EQ(ReadKline(doc.KlineFiles(), code, kind, &bars, 48, 0, false), 48);
    EXPECT_EQ(bars[0].time, zv::MakeLocalTime(2026, 12, 14, 9, 35));
    EXPECT_EQ(bars[23].time, zv::MakeLocalTime(2026, 12, 14, 11, 30));
    EXPECT_EQ(bars[24].time, zv::MakeLocalTime(2026, 12, 14, 13, 5));
    EXPECT_EQ(bars[47].time, zv::MakeLocalTime(2026, 12, 14, 15, 0));
    for (int k = 0; k < 48; ++k) EXPECT_GT(bars[k].close, 0) << k;
    FreeKlines(bars);
  }
  EXPECT_GT(zv::FileSize(zv::StorePath("cfg\\stockID.dat")), 52);
  again.Close();
  zv::SetClock(nullptr);
  zv::SetPrompt(nullptr);
  SetDefaultTransportFactory(nullptr);
}

}  // namespace
