// After the close-of-day job: the terminal quits and starts again the same evening and logs in
// again. The day it closed is kept (its history ticks, day and five-minute bars), the job run
// again writes nothing new; the next day's login starts a fresh day. Through the real session
// against the test server (marketday.h), and through the tool (session, close-day, a second
// session after the close, close-day again).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"
#include "marketday.h"
#include "net/qt/qtsockettransport.h"
#include "net/qt/quotesessiontimer.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "support/qtwait.h"
#include "support/runcommand.h"
#include "support/tempdir.h"
#include "support/testserver.h"

namespace {

using namespace zv::net;

const char kDate[] = "20261214";  // a Monday

// What the close job leaves of a day: per stock ("SH600000") the date's history ticks, the day
// bars and the five-minute bars as bytes; and the sizes of the K-line and history files.
struct DayRecord {
  std::map<std::string, std::string> ticks, dayBars, min5Bars;
  std::map<std::string, long long> sizes;
};

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

DayRecord RecordTheDay(CPlimoDoc& doc) {
  DayRecord r;
  for (bool sh : {true, false}) {
    const std::string market = sh ? "SH" : "SZ";
    std::unique_ptr<CTickDataFile> h(OpenTickFile(kDate, sh, false));
    if (h) {
      std::vector<TickRecord> ticks;
      for (const std::string& code : h->Symbols()) {
        h->ReadTicksOldestFirst(code, ticks);
        r.ticks[market + code] = Bytes(ticks.data(), ticks.size() * sizeof(TickRecord));
      }
    }
    const std::string folder = sh ? "data\\sh\\" : "data\\sz\\";
    for (const char* f : {"day_kline.dat", "minute_kline.dat"})
      r.sizes[folder + f] = zv::FileSize(zv::StorePath(folder + f));
    r.sizes[market + " history"] =
        zv::FileSize(zv::StorePath(std::string(sh ? "data\\historysh\\" : "data\\historysz\\") + kDate + ".hst"));
  }
  for (int kind = 0; kind < STOCK_KIND_COUNT; ++kind)
    for (StockRecord* s : doc.StocksOfKind(kind)) {
      const std::string key = (GetMarketOfKind(s->kind) == MARKET_SZ ? "SZ" : "SH") + std::string(s->code);
      for (bool day : {true, false}) {
        KlineRecord* bars = nullptr;
        const int n = ReadKline(doc.KlineFiles(), s->code, s->kind, &bars, -1, 0, day);
        (day ? r.dayBars : r.min5Bars)[key] = Bytes(bars, static_cast<size_t>(n > 0 ? n : 0) * sizeof(KlineRecord));
        FreeKlines(bars);
      }
    }
  return r;
}

// The second record keeps every stock's ticks and bars of the first, and no file grew.
void ExpectTheSameDay(const DayRecord& first, const DayRecord& again) {
  EXPECT_EQ(again.ticks.size(), first.ticks.size());
  int ticksChanged = 0, dayChanged = 0, min5Changed = 0;
  for (const auto& [code, bytes] : first.ticks)
    ticksChanged += again.ticks.count(code) == 0 || again.ticks.at(code) != bytes;
  for (const auto& [code, bytes] : first.dayBars)
    dayChanged += again.dayBars.count(code) == 0 || again.dayBars.at(code) != bytes;
  for (const auto& [code, bytes] : first.min5Bars)
    min5Changed += again.min5Bars.count(code) == 0 || again.min5Bars.at(code) != bytes;
  EXPECT_EQ(ticksChanged, 0) << "stocks whose history ticks changed";
  EXPECT_EQ(dayChanged, 0) << "stocks whose day bars changed";
  EXPECT_EQ(min5Changed, 0) << "stocks whose five-minute bars changed";
  for (const auto& [file, size] : first.sizes) {
    if (file.find("history") != std::string::npos) EXPECT_EQ(again.sizes.at(file), size) << file;
    else EXPECT_LE(again.sizes.at(file), size) << file;
  }
}

class DayClose : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "net_tests";
    static char* argv[] = {name, nullptr};
    s_app = new QCoreApplication(argc, argv);
    zv::SetupTimeZone();
    InstallQtSocketTransport();
  }
  static void TearDownTestSuite() {
    SetDefaultTransportFactory(nullptr);
    delete s_app;
    s_app = nullptr;
  }
  void SetUp() override {
    zv::SetPrompt(&prompt);
    zv::SetClock(&clock);
  }
  void TearDown() override {
    timer.reset();
    session.reset();
    stores.reset();
    zv::SetClock(nullptr);
    zv::SetPrompt(nullptr);
    // Sockets closed inside their own signals are deleted from the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The terminal started (a new document over the root) and logged in at the clock's time; the
  // initial package applied.
  void StartAndLogIn() {
    timer.reset();
    session.reset();
    stores = std::make_unique<CSessionStores>();
    ASSERT_TRUE(stores->Open());
    session = std::make_unique<CQuoteSession>(stores->Doc(), stores->Compute(), &ui);
    timer = std::make_unique<QuoteSessionTimer>(*session, 10);
    ASSERT_TRUE(session->ConnectServer("127.0.0.1", server->Port(), "demo", "demo"));
    ASSERT_TRUE(zvtest::WaitFor([&] { return session->Counters().initPackages == 1; }));
  }
  // Quit: the session ends, the document closes.
  void Quit() {
    timer.reset();
    session->CloseConnection();
    session.reset();
    stores.reset();
  }
  // Market and clock `seconds` on (nothing trades), with the periodic work every five seconds
  // while the terminal runs.
  void After(std::time_t seconds) {
    ASSERT_EQ(server->Command("market-step " + std::to_string(seconds)).rfind("ok ", 0), 0u);
    const std::time_t end = clock.Now() + seconds;
    for (std::time_t t = clock.Now() + 5; stores && t <= end; t += 5) {
      clock.Set(t);
      Doc().DoTimerWork();
    }
    clock.Set(end);
  }
  CPlimoDoc& Doc() { return stores->Doc(); }

  static QCoreApplication* s_app;
  zvtest::TempRoot root;
  zvtest::QuietPrompt prompt;
  zvtest::MarketDayClock clock;
  std::unique_ptr<zvtest::TestServer> server;
  ISessionUi ui;
  std::unique_ptr<CSessionStores> stores;
  std::unique_ptr<CQuoteSession> session;
  std::unique_ptr<QuoteSessionTimer> timer;
};

QCoreApplication* DayClose::s_app = nullptr;

TEST_F(DayClose, ALoginAfterTheCloseKeepsTheDayAndTheNextDayStartsAfresh) {
  const std::time_t open = zv::MakeLocalTime(2026, 12, 14, 9, 20);
  server = std::make_unique<zvtest::TestServer>(std::vector<std::string>{
      "--tick-ms", "0", "--market-time", "2026-12-14 09:20:00", "--speed", "0", "--always-move", "1A0001,600000"});
  ASSERT_TRUE(server->Running());
  clock.Set(open);
  StartAndLogIn();
  if (HasFatalFailure()) return;
  // "收市后20分钟自动收盘": the periodic work runs the job at 15:20.
  Doc().m_sysCfg.setupFlags.autoCloseAfterMarket = 1;
  zvtest::MarketDayRun run;
  zvtest::RunMarketDay(Doc(), *session, *server, clock, open, zv::MakeLocalTime(2026, 12, 14, 15, 25), run);
  if (HasFatalFailure()) return;
  ASSERT_EQ(Doc().m_bCloseDone, 1);
  const DayRecord closed = RecordTheDay(Doc());
  ASSERT_GT(closed.ticks.size(), 1000u);
  ASSERT_GT(closed.ticks.at("SH600000").size(), 150 * sizeof(TickRecord));  // one a step
  ASSERT_EQ(closed.min5Bars.at("SH600000").size(), 48 * sizeof(KlineRecord));
  ASSERT_EQ(closed.dayBars.at("SH600000").size(), sizeof(KlineRecord));

  // Quit, start again the same evening and log in; the periodic work goes on for a while.
  Quit();
  After(15 * 60);
  StartAndLogIn();
  if (HasFatalFailure()) return;
  EXPECT_EQ(Doc().m_bCloseDone, 1);
  EXPECT_EQ(Doc().m_stockData.GetHeader()->closeDone, 1);
  After(5 * 60);
  if (HasFatalFailure()) return;
  ExpectTheSameDay(closed, RecordTheDay(Doc()));
  // The job run again by hand.
  CloseJobCounts counts;
  Doc().DoCloseJob(&counts);
  EXPECT_EQ(counts.dayBars, 0) << "day bars written again";
  EXPECT_GT(counts.dayBarsKept, 1000);
  ExpectTheSameDay(closed, RecordTheDay(Doc()));

  // The next trading day's login starts a fresh day: no close job, no live ticks, no minutes.
  Quit();
  After(18 * 3600);  // Tuesday 9:45
  StartAndLogIn();
  if (HasFatalFailure()) return;
  EXPECT_EQ(Doc().m_today, 20261215);
  EXPECT_EQ(Doc().m_bCloseDone, 0);
  EXPECT_EQ(Doc().m_stockData.GetHeader()->closeDone, 0);
  EXPECT_EQ(Doc().m_stockData.GetHeader()->tradeDate, 20261215);
  EXPECT_EQ(GetLiveTickCount(Doc().TickFiles(), "600000", KIND_SH_A), 0);
  int minuteCounts = 0;
  for (const auto& market : Doc().m_stockData.GetHeader()->minuteCounts)
    for (const MarketMinuteCount& m : market) minuteCounts += m.rising + m.falling;
  EXPECT_EQ(minuteCounts, 0);
  // Monday's history stays where the job put it.
  std::unique_ptr<CTickDataFile> monday(OpenTickFile(kDate, true, false));
  ASSERT_NE(monday, nullptr);
  EXPECT_EQ(monday->GetSymbolTickCount("600000") * sizeof(TickRecord), closed.ticks.at("SH600000").size());
}

// The same through the tool: a session at 14:50 while a few trades go out, close-day, a second
// session after the close (its initial package), close-day again.
TEST_F(DayClose, TheToolsSessionAndCloseDayTwiceKeepTheDay) {
  const std::vector<std::string> args = {"--tick-ms", "0", "--market-time", "2026-12-14 14:50:00",
                                         "--speed",   "0", "--always-move", "1A0001,600000"};
  constexpr int kSteps = 6, kStep = 30;
  // The market is the same on every run: a server of its own counts the quotes the steps push,
  // so the first session ends once it has applied all of them.
  int pushes = 0;
  {
    zvtest::TestServer count(args);
    ASSERT_TRUE(count.Running());
    for (int i = 0; i < kSteps; ++i) {
      std::istringstream answer(count.Command("market-step " + std::to_string(kStep)));
      std::string ok;
      long long time = 0;
      int n = 0;
      answer >> ok >> time >> n;
      ASSERT_EQ(ok, "ok");
      pushes += n;
    }
    ASSERT_GE(pushes, 2 * kSteps);
  }
  server = std::make_unique<zvtest::TestServer>(args);
  ASSERT_TRUE(server->Running());
  const std::string tool = "--root " + root.path() + " ";
  const std::string login = " --server 127.0.0.1:" + std::to_string(server->Port()) + " --user demo --password demo";

  zvtest::ToolRun first;
  std::thread session([&] {
    first = zvtest::RunTool(tool + "session" + login + " --seconds 300 --until-quotes " + std::to_string(pushes) +
                            " --market-time \"2026-12-14 14:50:00\"");
  });
  // The steps go out once the session has taken the initial package.
  std::string seen;
  ASSERT_TRUE(zvtest::WaitFor(
      [&] {
        seen += server->Command("requests") + " ";
        return seen.find(" 13") != std::string::npos;
      },
      100000));
  for (int i = 0; i < kSteps; ++i) server->Command("market-step " + std::to_string(kStep));
  session.join();
  ASSERT_NE(first.out.find("quotes applied: " + std::to_string(pushes) + "\n"), std::string::npos) << first.out;

  auto closeDay = [&](const char* at) {
    const zvtest::ToolRun r = zvtest::RunTool(tool + "close-day --market-time \"2026-12-14 " + at + "\"");
    EXPECT_EQ(r.rc, 0) << r.err;
    return r.out;
  };
  auto record = [&](const char* at) {
    clock.Set(zv::MakeLocalTime(2026, 12, 14, std::atoi(at), std::atoi(at + 3)));
    CSessionStores stores;  // as the tool opens them: the day the table holds is kept
    stores.Doc().m_bKeepDayAtOpen = true;
    EXPECT_TRUE(stores.Open());
    return RecordTheDay(stores.Doc());
  };
  closeDay("15:20:00");
  const DayRecord closed = record("15:20");
  ASSERT_GT(closed.ticks.size(), 100u);
  ASSERT_GE(closed.ticks.at("SH600000").size(), kSteps * sizeof(TickRecord));

  ASSERT_EQ(server->Command("market-step 1800").rfind("ok ", 0), 0u);  // 15:23
  const zvtest::ToolRun second = zvtest::RunTool(
      tool + "session" + login + " --seconds 300 --until-quotes 0 --market-time \"2026-12-14 15:25:00\"");
  ASSERT_NE(second.out.find("in 1 initial package(s)"), std::string::npos) << second.out;
  const std::string again = closeDay("15:30:00");
  EXPECT_EQ(again.rfind("day bars: 0 (", 0), 0u) << again;
  ExpectTheSameDay(closed, record("15:30"));
}

}  // namespace
