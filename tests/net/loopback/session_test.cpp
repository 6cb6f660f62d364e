// The quote session against zorvan-testserver on 127.0.0.1, with a manual clock driving the
// heartbeat and the reconnect waiter (the Qt timer polls every 10 ms; time moves only when a
// test advances the clock).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/stockkind.h"
#include "net/qt/qtsockettransport.h"
#include "net/qt/quotesessiontimer.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "net/protocol.h"
#include "support/qtwait.h"
#include "support/tempdir.h"
#include "support/testserver.h"

using namespace zv::net;

namespace {

using zvtest::WaitFor;

void Spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct RecordingUi : ISessionUi {
  std::vector<std::string> calls;
  KlineViewInfo view;
  void SetStatusText(const std::string& gbk) override { calls.push_back("status " + zv::GbkToUtf8(gbk)); }
  void EnableLoginButton() override { calls.push_back("enable-login"); }
  void ShowLoginAgain() override { calls.push_back("show-login"); }
  void HideLoginDialog() override { calls.push_back("hide-login"); }
  void ShowMainFrame() override { calls.push_back("show-frame"); }
  void StartFrameTimers() override { calls.push_back("frame-timers"); }
  void BoardSendPageRequest(int wide) override { calls.push_back("page " + std::to_string(wide)); }
  void QuitProgram() override { calls.push_back("quit"); }
  // As the frame does: through the installed prompt, which the tests record.
  void TellUser(const zv::Notice& n) override { zv::ShowNotice(n); }
  void PlayAlertSound() override { calls.push_back("sound"); }
  void StartNoticeFlash(int32_t v) override { calls.push_back("flash " + std::to_string(v)); }
  void NineShowArrived() override { calls.push_back("nineshow"); }
  void WatchListsArrived() override { calls.push_back("watch-lists"); }
  void ServerAddressesOffered(const ServerAddresses& a) override {
    calls.push_back("addresses " + a.server + "|" + a.bakServer + "|" + a.infoServer + "|" + a.bakInfoServer);
  }
  KlineViewInfo FirstKlineView() override { return view; }
  void KlineShowStock(const std::string& code) override { calls.push_back("show-stock " + code); }
  bool Has(const std::string& c) const { return std::find(calls.begin(), calls.end(), c) != calls.end(); }
};

struct PromptLog : zv::IPrompt {
  std::vector<std::string> texts;
  int Ask(const std::string& text, const std::string& caption, int, int) override {
    texts.push_back(zv::GbkToUtf8(caption) + ":" + zv::GbkToUtf8(text));
    return zv::PA_OK;
  }
};

const char* const kMarketTime = "2026-12-14 10:30:00";

class SessionLoopback : public ::testing::Test {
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
    clock.Set(zv::MakeLocalTime(2026, 12, 14, 10, 30, 0));
    zv::SetClock(&clock);
    zv::SetPrompt(&prompts);
    ASSERT_TRUE(stores.Open());
  }
  void TearDown() override {
    timer.reset();
    session.reset();
    stores.Close();
    zv::SetPrompt(nullptr);
    zv::SetClock(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void Start(zvtest::TestServer& server, const std::string& user = "demo", const std::string& pw = "demo") {
    session = std::make_unique<CQuoteSession>(stores.Doc(), stores.Compute(), &ui);
    timer = std::make_unique<QuoteSessionTimer>(*session, 10);
    ASSERT_TRUE(session->ConnectServer("127.0.0.1", server.Port(), user, pw));
  }
  // Logs in and waits for the initial package.
  void StartLoggedIn(zvtest::TestServer& server) {
    Start(server);
    ASSERT_TRUE(WaitFor([&] { return session->Counters().initPackages == 1; }));
  }
  // A server whose market clock stands at hh:mm:ss of 2026-12-14 and moves only by market-step,
  // 600000 trading at every step inside the sessions.
  static std::vector<std::string> SteppedMarketAt(const char* hhmmss) {
    return {"--tick-ms", "0", "--market-time", std::string("2026-12-14 ") + hhmmss, "--speed", "0",
            "--always-move", "600000"};
  }
  // Our clock at the server's market time, then logged in.
  void StartLoggedInAt(zvtest::TestServer& server, int hour, int minute, int second) {
    ASSERT_TRUE(server.Running());
    clock.Set(zv::MakeLocalTime(2026, 12, 14, hour, minute, second));
    StartLoggedIn(server);
  }
  // One step of the server's market clock, in seconds, to the given time of 2026-12-14: whether
  // it traded (pushed quotes, which the session applies) or pushed nothing.
  struct MarketStep {
    int seconds;
    int hour, minute, second;
    bool trades;
  };
  void StepMarket(zvtest::TestServer& server, const MarketStep& st) {
    SCOPED_TRACE(std::to_string(st.hour) + ":" + std::to_string(st.minute) + ":" + std::to_string(st.second));
    const int applied = session->Counters().quotesApplied;
    std::istringstream answer(server.Command("market-step " + std::to_string(st.seconds)));
    std::string ok;
    long long marketTime = 0;
    int pushed = -1;
    answer >> ok >> marketTime >> pushed;
    ASSERT_EQ(ok, "ok");
    ASSERT_EQ(marketTime, zv::MakeLocalTime(2026, 12, 14, st.hour, st.minute, st.second));
    if (st.trades) {
      EXPECT_GE(pushed, 1);
      ASSERT_TRUE(WaitFor([&] { return session->Counters().quotesApplied >= applied + pushed; }));
    } else {
      EXPECT_EQ(pushed, 0);
    }
  }
  std::vector<std::string> Requests(zvtest::TestServer& server) {
    std::string line = server.Command("requests");
    std::istringstream in(line);
    std::string w;
    in >> w;
    std::vector<std::string> out;
    while (in >> w) out.push_back(w);
    return out;
  }
  // Waits until the server has seen n more requests matching pred; returns all seen.
  std::vector<std::string> CollectRequests(zvtest::TestServer& server, size_t n, int ms = 20000) {
    std::vector<std::string> all;
    WaitFor([&] {
      for (auto& r : Requests(server)) all.push_back(r);
      return all.size() >= n;
    }, ms);
    return all;
  }
  StockRecord* Find(const char* code, int kind) {
    StockRecord* r = nullptr;
    stores.Doc().m_stockData.FindStock(code, r, kind);
    return r;
  }
  static std::string LogText() {
    std::string s;
    zv::ReadWholeFile(zv::StorePath("log.txt"), s);
    return s;
  }

  zvtest::TempRoot root;
  zv::ManualClock clock;
  PromptLog prompts;
  CSessionStores stores;
  RecordingUi ui;
  std::unique_ptr<CQuoteSession> session;
  std::unique_ptr<QuoteSessionTimer> timer;
  static QCoreApplication* s_app;
};
QCoreApplication* SessionLoopback::s_app = nullptr;

std::vector<std::string> ServerArgs(std::vector<std::string> extra = {}) {
  std::vector<std::string> a = {"--tick-ms", "0", "--market-time", kMarketTime};
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

}  // namespace

TEST_F(SessionLoopback, LoginReplyStatusesAndTheirTexts) {
  zvtest::TestServer server(ServerArgs({"--account", "zero:pw:0", "--account", "one:pw:1", "--account",
                                        "off:pw:3", "--account", "odd:pw:7"}));
  ASSERT_TRUE(server.Running());
  struct Case {
    const char* user;
    const char* pw;
    int32_t status;
    const char* text;  // UTF-8
    bool enableLogin;
  } cases[] = {
      {"zero", "pw", 0, "程序登录成功，发送行情初始化请求...", false},
      {"one", "pw", 1, "程序登录成功，发送行情初始化请求...", false},
      {"zero", "wrong", -1, "用户名/密码错误", true},
      {"off", "pw", 3, "您的帐户已被禁用，如有问题，请联系客服人员", false},
      {"odd", "pw", 7, "服务器返回了未知的帐户状态，无法为您登录，请联系客服人员", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + std::string("/") + c.pw);
    ui.calls.clear();
    Start(server, c.user, c.pw);
    ASSERT_TRUE(WaitFor([&] { return session->Counters().lastLoginStatus != 0x7fffffff; }));
    EXPECT_EQ(session->Counters().lastLoginStatus, c.status);
    EXPECT_TRUE(ui.Has(std::string("status ") + c.text));
    EXPECT_EQ(ui.Has("enable-login"), c.enableLogin);
    const bool accepted = c.status == 0 || c.status == 1;
    EXPECT_EQ(session->IsConnected(), accepted);
    EXPECT_EQ(session->HeartbeatRunning(), accepted);
    if (accepted) {
      EXPECT_TRUE(WaitFor([&] { return session->Counters().initPackages == 1; }));
    }
    timer.reset();
    session.reset();
  }
  const std::string log = LogText();
  EXPECT_NE(log.find("CMainFrame::DealServerResponse.RT_LOGIN: lt_close"), std::string::npos);
  // The password never reaches the log.
  EXPECT_EQ(log.find("wrong"), std::string::npos);
}

TEST_F(SessionLoopback, InitialPackageFillsTheTableAndFollowUpRequestsReachTheServer) {
  zvtest::TestServer server(ServerArgs());
  ASSERT_TRUE(server.Running());
  // The trading clock of the frame is not running here: 10:30 is minute 60.
  for (auto& m : stores.Doc().m_tradeTime.curMinute) m = 60;
  StartLoggedIn(server);
  // Welcome -> login -> init; after the package: init done and the two index minutes.
  std::vector<std::string> req = CollectRequests(server, 5);
  EXPECT_EQ(req, (std::vector<std::string>{"1", "3", "13", "5:1A0001", "5:399001"}));
  EXPECT_EQ(ui.calls.back(), "frame-timers");
  EXPECT_TRUE(ui.Has("show-frame"));
  EXPECT_TRUE(ui.Has("page 1"));
  EXPECT_TRUE(session->DataReceived());
  EXPECT_TRUE(session->ShownOnce());

  // Every security the server has, with its served price.
  const int received = session->Counters().stocksReceived;
  EXPECT_GT(received, 2000);
  EXPECT_EQ(stores.Doc().m_stockData.GetTotalStockCount(), received);
  for (const char* code : {"SH600000", "SZ000001", "SH1A0001", "SZ399001", "SZ300001"}) {
    SCOPED_TRACE(code);
    std::istringstream in(server.Command(std::string("quote ") + code));
    std::string ok;
    float price = 0;
    in >> ok >> price;
    ASSERT_EQ(ok, "ok");
    uint16_t market = code[1] == 'H' ? MARKET_SH : MARKET_SZ;
    StockRecord* r = Find(code + 2, GetStockKind(market, code + 2));
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->price, price);
  }
  // The index minutes were answered and applied.
  EXPECT_TRUE(WaitFor([&] { return Find("1A0001", KIND_SH_INDEX)->minutes[0].price > 0; }));
  EXPECT_TRUE(WaitFor([&] { return Find("399001", KIND_SZ_INDEX)->minutes[0].price > 0; }));
}

TEST_F(SessionLoopback, PushedQuotesFollowTheHistoryRuleAt0925) {
  zvtest::TestServer server(ServerArgs());
  ASSERT_TRUE(server.Running());
  StartLoggedIn(server);
  const int32_t t0924 = static_cast<int32_t>(zv::MakeLocalTime(2026, 12, 14, 9, 24, 59));
  const int32_t t0925 = static_cast<int32_t>(zv::MakeLocalTime(2026, 12, 14, 9, 25, 0));
  const int32_t t1000 = static_cast<int32_t>(zv::MakeLocalTime(2026, 12, 14, 10, 0, 0));
  struct Case {
    const char* kind;
    float price;
    int32_t time;
    bool tick;
  } cases[] = {
      {"report", 10.11f, t0924, false},
      {"report", 10.12f, t0925, true},
      {"report-sub", 10.13f, t1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.time));
    const int applied = session->Counters().quotesApplied;
    const int ticks = GetLiveTickCount(stores.Doc().TickFiles(), "600000", KIND_SH_A);
    char line[96];
    std::snprintf(line, sizeof line, "send %s SH600000 %.2f %d", c.kind, static_cast<double>(c.price), c.time);
    ASSERT_EQ(server.Command(line), "ok 1");
    ASSERT_TRUE(WaitFor([&] { return session->Counters().quotesApplied == applied + 1; }));
    StockRecord* r = Find("600000", KIND_SH_A);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->price, c.price);
    EXPECT_EQ(GetLiveTickCount(stores.Doc().TickFiles(), "600000", KIND_SH_A) > ticks, c.tick);
  }
  EXPECT_EQ(session->DayStart(), static_cast<int32_t>(zv::MakeLocalTime(2026, 12, 14)));
}

TEST_F(SessionLoopback, HistoryAnswersReachTheStores) {
  zvtest::TestServer server(ServerArgs());
  ASSERT_TRUE(server.Running());
  StartLoggedIn(server);
  ui.view.open = true;
  ui.view.code = "600000";

  session->RequestKline("600000", KIND_SH_A, 0, 0, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !session->DayKlineList().empty() && session->DayKlineList()[0].received; }));
  EXPECT_EQ(GetKlineCount(stores.Doc().KlineFiles(), "600000", KIND_SH_A, true), 500);
  // Received: a second request sends nothing.
  Requests(server);
  session->RequestKline("600000", KIND_SH_A, 0, 0, 0, 0);
  Spin(100);
  EXPECT_TRUE(Requests(server).empty());

  session->RequestKline("600000", KIND_SH_A, 0, 0, 0, 1);
  ASSERT_TRUE(WaitFor([&] { return GetKlineCount(stores.Doc().KlineFiles(), "600000", KIND_SH_A, false) == 480; }));
  EXPECT_TRUE(ui.Has("show-stock 600000"));

  // A stock the view does not show: nothing is written.
  session->RequestKline("000001", KIND_SZ_A, 0, 0, 0, 0);
  Spin(300);
  EXPECT_EQ(GetKlineCount(stores.Doc().KlineFiles(), "000001", KIND_SZ_A, true), 0);

  // Ticks after a subscription (three a minute up to 10:30) replayed into the record and
  // the live tick file: they are the trades the quote holds.
  const float quoted = Find("600000", KIND_SH_A)->volume;
  EXPECT_GT(quoted, 0.0f);
  session->SubscribeStock(MakeStockCodeEntry("SH600000"), 0);
  ASSERT_TRUE(WaitFor([&] { return GetLiveTickCount(stores.Doc().TickFiles(), "600000", KIND_SH_A) == 180; }));
  EXPECT_EQ(Find("600000", KIND_SH_A)->volume, quoted);

  ASSERT_EQ(server.Command("send chuquan SH600000"), "ok 1");
  ChuquanRecord* items = nullptr;
  ASSERT_TRUE(WaitFor([&] { return stores.Doc().m_stockData.GetChuquanList("600000", KIND_SH_A, items) == 2; }));
  EXPECT_FLOAT_EQ(items[0].bonusShares, 1.0f);
  EXPECT_FLOAT_EQ(items[1].dividend, 0.5f);
}

TEST_F(SessionLoopback, HeartbeatEveryFiveSecondsOfTheClock) {
  zvtest::TestServer server(ServerArgs());
  ASSERT_TRUE(server.Running());
  StartLoggedIn(server);
  CollectRequests(server, 5);
  auto heartbeats = [&] {
    int n = 0;
    for (auto& r : Requests(server)) n += r == "7";
    return n;
  };
  clock.Advance(4);
  Spin(150);
  EXPECT_EQ(heartbeats(), 0);
  clock.Advance(1);
  EXPECT_TRUE(WaitFor([&] { return session->Counters().heartbeats == 1; }));
  clock.Advance(5);
  EXPECT_TRUE(WaitFor([&] { return session->Counters().heartbeats == 2; }));
  Spin(100);
  EXPECT_EQ(heartbeats(), 2);
}

TEST_F(SessionLoopback, LostConnectionReconnectsOnceAfterFiveSecondsAndRestores) {
  zvtest::TestServer server(ServerArgs());
  ASSERT_TRUE(server.Running());
  StartLoggedIn(server);
  CollectRequests(server, 5);
  ReportPageRequest page{1, 0, -1, -1, 0, 20};
  session->SendReportPage(page);
  session->SendSelfStocks({MakeStockCodeEntry("SH600000"), MakeStockCodeEntry("SZ000001")});
  session->SubscribeStock(MakeStockCodeEntry("SH600003"), 0);
  session->SubscribeStock(MakeStockCodeEntry("SZ000004"), 0);
  session->SubscribeStock(MakeStockCodeEntry("SH600003"), 0);  // already there
  session->RequestNineShow(7);
  Spin(100);
  Requests(server);

  ASSERT_EQ(server.Command("drop-all"), "ok drop-all");
  ASSERT_TRUE(WaitFor([&] { return session->Socket().GetSocketHandle() == INVALID_SOCKET; }));
  EXPECT_TRUE(session->IsConnected());  // nothing notices the loss before the heartbeat
  clock.Advance(5);
  ASSERT_TRUE(WaitFor([&] { return session->Socket().ReconnectWaiting(); }));
  EXPECT_FALSE(session->IsConnected());
  EXPECT_EQ(session->Socket().ReconnectState(), CQuoteSocket::kReconnecting);
  clock.Advance(4);
  Spin(150);
  EXPECT_EQ(server.Command("connections"), "ok 0");
  clock.Advance(1);
  ASSERT_TRUE(WaitFor([&] { return session->Counters().logins == 2; }));
  std::vector<std::string> req = CollectRequests(server, 7);
  EXPECT_EQ(req, (std::vector<std::string>{"1", "22:1", "41:SH600000+SZ000001", "24:SH600003+SZ000004",
                                           "5:600003", "5:000004", "26:7"}));
  EXPECT_EQ(session->Counters().reconnects, 1);
  EXPECT_EQ(session->Counters().initPackages, 1);
  EXPECT_TRUE(ui.Has("hide-login"));
  EXPECT_NE(LogText().find("CMainFrame::OnTimer: lt_close"), std::string::npos);
}

TEST_F(SessionLoopback, QuoteTicksAndMinutesAreOneSetOfTrades) {
  zvtest::TestServer server(ServerArgs({"--speed", "0", "--always-move", "600000"}));
  ASSERT_TRUE(server.Running());
  StartLoggedIn(server);
  // Five steps of twenty market seconds after 10:30; 600000 trades on each.
  for (int i = 0; i < 5; ++i) {
    const int applied = session->Counters().quotesApplied;
    ASSERT_EQ(server.Command("market-step 20").rfind("ok ", 0), 0u);
    ASSERT_TRUE(WaitFor([&] { return session->Counters().quotesApplied > applied; }));
  }
  StockRecord* r = Find("600000", KIND_SH_A);
  ASSERT_NE(r, nullptr);
  const float volume = r->volume, high = r->high, low = r->low, price = r->price, open = r->open;
  const float riseSpeed = r->riseSpeed;
  const float turnover = r->turnoverRate, spanTurnover = r->spanTurnover;
  // The book has volumes of its own on both sides, and the volume ratio comes from the history.
  EXPECT_NE(r->totalBidVolume, r->totalAskVolume);
  EXPECT_GT(r->volumeRatio, 0.0f);

  // The day's ticks: three a minute up to 10:30 and the five since, ending where the quote stands.
  session->SubscribeStock(MakeStockCodeEntry("SH600000"), 0);
  ASSERT_TRUE(WaitFor([&] { return GetLiveTickCount(stores.Doc().TickFiles(), "600000", KIND_SH_A) == 185; }));
  std::vector<TickRecord> ticks;
  ASSERT_EQ(GetTickFile(stores.Doc().TickFiles(), "600000", KIND_SH_A)->ReadTicksOldestFirst("600000", ticks), 185);
  float hi = ticks[0].price, lo = ticks[0].price;
  for (const TickRecord& t : ticks) {
    hi = std::max(hi, t.price);
    lo = std::min(lo, t.price);
  }
  EXPECT_EQ(ticks.front().price, open);
  EXPECT_EQ(ticks.back().price, price);
  EXPECT_EQ(ticks.back().volume, volume);
  EXPECT_EQ(hi, high);
  EXPECT_EQ(lo, low);
  // The rise speed: against the end of the minute five back (10:26, its third tick).
  EXPECT_FLOAT_EQ(riseSpeed, (price - ticks[170].price) / ticks[170].price);
  // Turnover against the tradable capital: the day's as a ratio, the same five minutes' in percent.
  EXPECT_GT(turnover, 0.0f);
  EXPECT_LT(turnover, 1.0f);
  EXPECT_NEAR(spanTurnover / turnover, (volume - ticks[170].volume) * 100 / volume, 1e-3);

  // The minutes are the same trades: each ends at its last tick.
  session->RequestMinuteData("600000", KIND_SH_A);
  ASSERT_TRUE(WaitFor([&] { return r->minutes[59].volume > 0; }));
  EXPECT_EQ(r->minutes[59].volume, ticks[179].volume);
  EXPECT_EQ(r->minutes[59].price, ticks[179].price);
  EXPECT_EQ(r->minutes[0].volume, ticks[2].volume);
}

TEST_F(SessionLoopback, NothingTradesInTheLunchBreak) {
  zvtest::TestServer server(SteppedMarketAt("11:29:00"));
  ASSERT_TRUE(server.Running());
  StartLoggedIn(server);
  // The morning ends at 11:30:00 and the afternoon starts at 13:00:00; between them no step trades.
  const MarketStep steps[] = {{40, 11, 29, 40, true},  {20, 11, 30, 0, true},     {1, 11, 30, 1, false},
                              {900, 11, 45, 1, false}, {4498, 12, 59, 59, false}, {1, 13, 0, 0, true}};
  for (const MarketStep& st : steps) {
    StepMarket(server, st);
    if (HasFatalFailure()) return;
  }
  // The day's ticks: three a minute up to 11:29, then the three steps that traded; none in between.
  session->SubscribeStock(MakeStockCodeEntry("SH600000"), 0);
  ASSERT_TRUE(WaitFor([&] { return GetLiveTickCount(stores.Doc().TickFiles(), "600000", KIND_SH_A) == 119 * 3 + 3; }));
  std::vector<TickRecord> ticks;
  ASSERT_EQ(GetTickFile(stores.Doc().TickFiles(), "600000", KIND_SH_A)->ReadTicksOldestFirst("600000", ticks), 119 * 3 + 3);
  const int32_t noon = static_cast<int32_t>(zv::MakeLocalTime(2026, 12, 14, 11, 30, 0));
  const int32_t afternoon = static_cast<int32_t>(zv::MakeLocalTime(2026, 12, 14, 13, 0, 0));
  for (const TickRecord& t : ticks) {
    const int32_t time = t.time;  // packed field: by value
    EXPECT_TRUE(time <= noon || time >= afternoon) << time;
  }
  const int32_t last = ticks.back().time;
  EXPECT_EQ(last, afternoon);
}

// Trades only from 9:30:00 to 11:30:00 and from 13:00:00 to 15:00:00: a step before the open,
// in the break or after the close pushes nothing, and the day's ticks and minutes hold none.
TEST_F(SessionLoopback, TradesOnlyInTheSessions) {
  zvtest::TestServer server(SteppedMarketAt("09:29:00"));
  ASSERT_NO_FATAL_FAILURE(StartLoggedInAt(server, 9, 29, 0));
  const MarketStep steps[] = {{40, 9, 29, 40, false},   {19, 9, 29, 59, false},    {1, 9, 30, 0, true},
                              {3600, 10, 30, 0, true},  {3601, 11, 30, 1, false},  {5399, 13, 0, 0, true},
                              {7199, 14, 59, 59, true}, {1, 15, 0, 0, true},       {1, 15, 0, 1, false},
                              {17999, 20, 0, 0, false}, {14399, 23, 59, 59, false}};
  int traded = 0;
  for (const MarketStep& st : steps) {
    StepMarket(server, st);
    if (HasFatalFailure()) return;
    traded += st.trades;
  }
  clock.Set(zv::MakeLocalTime(2026, 12, 14, 23, 59, 59));
  // No trade before the start's open: the day's ticks are the steps that traded, one each.
  session->SubscribeStock(MakeStockCodeEntry("SH600000"), 0);
  ASSERT_TRUE(WaitFor([&] { return GetLiveTickCount(stores.Doc().TickFiles(), "600000", KIND_SH_A) >= traded; }));
  std::vector<TickRecord> ticks;
  ASSERT_EQ(GetTickFile(stores.Doc().TickFiles(), "600000", KIND_SH_A)->ReadTicksOldestFirst("600000", ticks), traded);
  const int32_t open = static_cast<int32_t>(zv::MakeLocalTime(2026, 12, 14, 9, 30, 0));
  const int32_t close = static_cast<int32_t>(zv::MakeLocalTime(2026, 12, 14, 15, 0, 0));
  for (const TickRecord& t : ticks) {
    const int32_t time = t.time;  // packed field: by value
    EXPECT_TRUE(time >= open && time <= close) << time;
  }
  StockRecord* r = Find("600000", KIND_SH_A);
  ASSERT_NE(r, nullptr);
  const float volume = r->volume;  // packed field: by value
  EXPECT_EQ(volume, ticks.back().volume);
  // The minutes as the answer gives them (the market no longer moves to fill any): each ends at
  // its last trade or keeps the one before; the last ends at the close's trade.
  for (StockMinuteEntry& m : r->minutes) m = StockMinuteEntry{};
  session->RequestMinuteData("600000", KIND_SH_A);
  ASSERT_TRUE(WaitFor([&] { return r->minutes[0].volume > 0 && r->minutes[239].volume > 0; }));
  const struct {
    int minute;
    size_t tick;
  } minutes[] = {{0, 0}, {59, 0}, {60, 1}, {119, 1}, {120, 2}, {200, 2}, {238, 2}, {239, 4}};
  for (const auto& m : minutes) {
    SCOPED_TRACE(m.minute);
    EXPECT_EQ(r->minutes[m.minute].volume, ticks[m.tick].volume);
    EXPECT_EQ(r->minutes[m.minute].price, ticks[m.tick].price);
  }
}

// A server started after the close serves the whole day at once, three trades a minute, and
// keeps it still: the 240 minutes end at the day's last trade and later steps push nothing.
TEST_F(SessionLoopback, AfterTheCloseTheDayIsWholeAndStill) {
  zvtest::TestServer server(SteppedMarketAt("20:00:00"));
  ASSERT_NO_FATAL_FAILURE(StartLoggedInAt(server, 20, 0, 0));
  for (const MarketStep& st : {MarketStep{60, 20, 1, 0, false}, MarketStep{3600, 21, 1, 0, false}}) {
    StepMarket(server, st);
    if (HasFatalFailure()) return;
  }
  session->SubscribeStock(MakeStockCodeEntry("SH600000"), 0);
  ASSERT_TRUE(WaitFor([&] { return GetLiveTickCount(stores.Doc().TickFiles(), "600000", KIND_SH_A) >= 240 * 3; }));
  std::vector<TickRecord> ticks;
  ASSERT_EQ(GetTickFile(stores.Doc().TickFiles(), "600000", KIND_SH_A)->ReadTicksOldestFirst("600000", ticks), 240 * 3);
  const int32_t last = ticks.back().time;
  EXPECT_LE(last, static_cast<int32_t>(zv::MakeLocalTime(2026, 12, 14, 15, 0, 0)));
  StockRecord* r = Find("600000", KIND_SH_A);
  ASSERT_NE(r, nullptr);
  const float volume = r->volume, price = r->price;  // packed fields: by value
  EXPECT_EQ(volume, ticks.back().volume);
  EXPECT_EQ(price, ticks.back().price);
  for (StockMinuteEntry& m : r->minutes) m = StockMinuteEntry{};
  session->RequestMinuteData("600000", KIND_SH_A);
  ASSERT_TRUE(WaitFor([&] { return r->minutes[0].volume > 0 && r->minutes[239].volume > 0; }));
  for (int m = 0; m < 240; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(r->minutes[m].volume, ticks[static_cast<size_t>(3 * m + 2)].volume);
    EXPECT_EQ(r->minutes[m].price, ticks[static_cast<size_t>(3 * m + 2)].price);
  }
}

TEST_F(SessionLoopback, TheBreadthCountsTheServedQuotes) {
  zvtest::TestServer server({"--tick-ms", "50", "--market-time", kMarketTime});
  ASSERT_TRUE(server.Running());
  StartLoggedIn(server);
  auto& b = stores.Doc().m_stockData.Breadth();
  // Every A share of each exchange is counted once, and the moving market has both sides.
  ASSERT_TRUE(WaitFor([&] { return b.rising[0][0] > 0 && b.falling[0][0] > 0 && b.rising[1][0] > 0; }));
  for (int m = 0; m < 2; ++m) {
    SCOPED_TRACE(m);
    const int kind = m ? KIND_SZ_A : KIND_SH_A;
    EXPECT_EQ(b.rising[m][0] + b.falling[m][0] + b.unchanged[m][0], stores.Doc().m_stockData.GetStockCount(kind));
    const float ratio = stores.Doc().GetRiseRatio(m);
    EXPECT_GT(ratio, 0.0f);
    EXPECT_LT(ratio, 100.0f);
  }
}

TEST_F(SessionLoopback, NoticesAndOrdersFromTheServer) {
  zvtest::TestServer server(ServerArgs());
  ASSERT_TRUE(server.Running());
  StartLoggedIn(server);

  ASSERT_EQ(server.Command("send market-stats"), "ok 1");
  auto& b = stores.Doc().m_stockData.Breadth();
  ASSERT_TRUE(WaitFor([&] { return b.rising[0][0] == 101; }));
  EXPECT_EQ(b.rising[0][0], 101);
  EXPECT_EQ(b.falling[0][0], 102);
  EXPECT_EQ(b.unchanged[0][0], 103);
  EXPECT_EQ(b.rising[1][3], 231);
  EXPECT_FLOAT_EQ(b.amount[1][3], 1000.5f * 8);

  ASSERT_EQ(server.Command("send notify 5"), "ok 1");
  ASSERT_EQ(server.Command("send notify 6"), "ok 1");
  ASSERT_TRUE(WaitFor([&] { return std::count(ui.calls.begin(), ui.calls.end(), "sound") == 2; }));
  EXPECT_EQ(session->NoticeValue(), 5);  // the first is kept while it flashes
  EXPECT_TRUE(ui.Has("flash 5"));

  ASSERT_EQ(server.Command("nineshow off"), "ok");  // only the answers sent below
  session->RequestNineShow(4);
  ASSERT_EQ(server.Command("send nineshow 3"), "ok 1");
  ASSERT_EQ(server.Command("send nineshow 4"), "ok 1");
  ASSERT_TRUE(WaitFor([&] { return ui.Has("nineshow"); }));
  EXPECT_EQ(std::count(ui.calls.begin(), ui.calls.end(), "nineshow"), 1);
  ASSERT_EQ(session->NineShowBytes().size(), 720u);
  EXPECT_EQ(session->NineShowBytes()[719], static_cast<uint8_t>(719 & 0xFF));

  // Short bodies are dropped with a log line.
  const int dropped = session->Counters().dropped;
  ASSERT_EQ(server.Command("send short 28 127"), "ok 1");
  ASSERT_EQ(server.Command("send short 4 31"), "ok 1");
  ASSERT_EQ(server.Command("send short 17 10"), "ok 1");
  ASSERT_EQ(server.Command("send ping"), "ok 1");
  ASSERT_TRUE(WaitFor([&] { return session->Counters().dropped == dropped + 3; }));
  EXPECT_NE(LogText().find("reply 28 of 127 bytes dropped"), std::string::npos);
  EXPECT_TRUE(session->IsConnected());
}

TEST_F(SessionLoopback, ServerAddressesAreKeptForTheSessionOnly) {
  zvtest::TestServer server(ServerArgs());
  ASSERT_TRUE(server.Running());
  StartLoggedIn(server);
  session->SetSessionAddresses({"a.example", "b.example", "c.example", "d.example"});
  ASSERT_EQ(server.Command("send server-address 10.0.0.1 - 10.0.0.3 10.0.0.4"), "ok 1");
  ASSERT_TRUE(WaitFor([&] { return ui.Has("addresses 10.0.0.1|b.example|10.0.0.3|10.0.0.4"); }));
  EXPECT_EQ(session->SessionAddresses().bakServer, "b.example");
  EXPECT_FALSE(zv::FileExists(zv::StorePath("cfg\\ZorvanMnE.ini")));
}

TEST_F(SessionLoopback, ClearDataRefuseAndPendingLogin) {
  zvtest::TestServer server(ServerArgs());
  ASSERT_TRUE(server.Running());
  StartLoggedIn(server);
  ASSERT_NE(Find("600000", KIND_SH_A), nullptr);
  ASSERT_GT(Find("600000", KIND_SH_A)->price, 0.0f);
  ASSERT_EQ(server.Command("send clear-data"), "ok 1");
  ASSERT_TRUE(WaitFor([&] { return Find("600000", KIND_SH_A)->price == 0.0f; }));
  EXPECT_NE(Find("600000", KIND_SH_A), nullptr);  // the stock stays, its day goes

  ASSERT_EQ(server.Command("send pending-login"), "ok 1");
  ASSERT_TRUE(WaitFor([&] { return !session->IsConnected(); }));
  ASSERT_EQ(prompts.texts.size(), 1u);
  EXPECT_EQ(prompts.texts[0], "提示:您的帐户在其他地方登录，服务器已断开您的连接！");
  EXPECT_FALSE(ui.Has("quit"));

  timer.reset();
  session.reset();
  Start(server);
  ASSERT_TRUE(WaitFor([&] { return session->Counters().initPackages == 1; }));
  ASSERT_EQ(server.Command("send refuse 用户太多 too many users"), "ok 1");
  ASSERT_TRUE(WaitFor([&] { return ui.Has("quit"); }));
  EXPECT_FALSE(session->IsConnected());
  ASSERT_EQ(prompts.texts.size(), 2u);
  EXPECT_EQ(prompts.texts[1], ":用户太多 too many users");
}

// The server keeps the last uploaded watch lists and answers them after the next login's initial
// package, also once the server itself was restarted over the same folder: the marks the package
// cleared come back.
TEST_F(SessionLoopback, WatchListsUploadedComeBackAfterTheNextLogin) {
  zvtest::TempDir kept;
  CBlockStore& store = stores.Doc().m_blockStore;
  {
    zvtest::TestServer server(ServerArgs({"--watch-lists", kept.path()}));
    ASSERT_TRUE(server.Running());
    StartLoggedIn(server);
    Requests(server);
    ASSERT_TRUE(store.AddChooseList("L"));
    ASSERT_TRUE(store.AddChooseStock("600000", KIND_SH_A, "L"));
    std::vector<std::string> seen;
    ASSERT_TRUE(WaitFor([&] {
      for (auto& r : Requests(server)) seen.push_back(r);
      return std::count(seen.begin(), seen.end(), "55") == 2;  // the new list, then its stock
    }));
    timer.reset();
    session.reset();
  }
  EXPECT_TRUE(std::filesystem::exists(kept.path() + "/demo.xml"));
  zvtest::TestServer again(ServerArgs({"--watch-lists", kept.path()}));
  ASSERT_TRUE(again.Running());
  StartLoggedIn(again);
  ASSERT_TRUE(WaitFor([&] { return ui.Has("watch-lists"); }));
  EXPECT_EQ(store.GetChooseMarkCount(), 1);
  BlockStockRecord* r = nullptr;
  ASSERT_TRUE(store.FindBlockStock("600000", KIND_SH_A, r));
  EXPECT_NE(r->watchMark, 0);
}

TEST_F(SessionLoopback, WatchListsGoToTheServerAndItsSoundCopyComesBack) {
  zvtest::TestServer server(ServerArgs());
  ASSERT_TRUE(server.Running());
  CBlockStore& store = stores.Doc().m_blockStore;
  ASSERT_TRUE(store.SetChooseMark("600001", KIND_SH_A));
  StartLoggedIn(server);
  EXPECT_EQ(store.GetChooseMarkCount(), 0);  // the initial package clears the marks
  auto file = [] {
    std::string s;
    zv::ReadWholeFile(zv::StorePath("cfg\\CHOOSE.xml"), s);
    return s;
  };
  Requests(server);
  ASSERT_TRUE(store.AddChooseList("X"));  // uploaded as the server's copy
  auto seen = CollectRequests(server, 1);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "55"), seen.end());
  const std::string uploaded = file();
  const std::string other = "<root><CHOOSE name=\"Y\"/></root>";
  ASSERT_TRUE(zv::WriteFileAtomic(zv::StorePath("cfg\\CHOOSE.xml"), other.data(), other.size()));

  ASSERT_EQ(server.Command("send choose-xml"), "ok 1");
  ASSERT_TRUE(WaitFor([&] { return ui.Has("watch-lists"); }));
  EXPECT_EQ(file(), uploaded.substr(0, uploaded.find("</root>") + 7));  // cut after its root

  const std::string lists = "<root><CHOOSE name=\"L\"><STOCK kind=\"1\">600000</STOCK></CHOOSE></root>";
  ASSERT_EQ(server.Command("send choose-xml " + lists), "ok 1");
  ASSERT_TRUE(WaitFor([&] { return file() == lists; }));
  BlockStockRecord* r = nullptr;
  ASSERT_TRUE(store.FindBlockStock("600000", KIND_SH_A, r));
  EXPECT_EQ(r->watchMark, 63);

  for (const char* bad : {"<!DOCTYPE root [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><root><CHOOSE name=\"&e;\"/></root>",
                          "<root><CHOOSE name=\"L\"><STOCK>60/000</STOCK></CHOOSE></root>",
                          "<root><CHOOSE name=\"L\"><STOCK>600000</STOCK></root>"}) {
    const int dropped = session->Counters().dropped;
    ASSERT_EQ(server.Command(std::string("send choose-xml ") + bad), "ok 1");
    ASSERT_TRUE(WaitFor([&] { return session->Counters().dropped == dropped + 1; })) << bad;
    EXPECT_EQ(file(), lists) << bad;
  }
}

// The terminal restarted alone on a trading day: a sector's high and low are the table's own (the
// server sends none), so the login's initial package, which clears the day's part of every
// record, keeps them; the shares get theirs from the server. The next day starts afresh.
TEST_F(SessionLoopback, ASectorsDayRangeOutlastsTheLoginAfterARestartButNotTheDay) {
  std::string code;
  float high = 0, low = 0;
  auto sector = [&](CPlimoDoc& doc) {
    StockRecord* r = nullptr;
    doc.m_stockData.FindStock(code.c_str(), r, KIND_SECTOR);
    return r;
  };
  {
    zvtest::TestServer server(ServerArgs({"--speed", "0"}));
    StartLoggedIn(server);
    CPlimoDoc& doc = stores.Doc();
    StockListItem a{}, b{};
    std::strcpy(a.code, "600000");
    std::strcpy(b.code, "600001");
    a.kind = b.kind = KIND_SH_A;
    // A member needs its base information (share counts) to join.
    for (const StockListItem& m : {a, b}) {
      BaseInfoRecord* info = nullptr;
      ASSERT_TRUE(doc.m_stockData.BaseInfo().FindOrCreate(m.code, m.kind, info));
    }
    ASSERT_TRUE(doc.m_blockStore.AddNewBlock("R", 2, {a, b}, &code));
    doc.DoTimerWork();
    doc.DoTimerWork();
    StockRecord* p = sector(doc);
    ASSERT_NE(p, nullptr);
    ASSERT_GT(p->price, 0.0f);
    // The live index went further both ways earlier in the day than it stands now.
    high = p->high = p->price * 1.03f;
    low = p->low = p->price * 0.97f;
    ASSERT_GT(p->prevClose, 0.0f);
    timer.reset();
    session.reset();
    stores.Close();
  }

  // Restart, same day: start-up, login, the timer's work.
  ASSERT_TRUE(stores.Open());
  CPlimoDoc& doc = stores.Doc();
  ASSERT_NE(sector(doc), nullptr);
  EXPECT_FLOAT_EQ(sector(doc)->high, high);
  {
    zvtest::TestServer server(ServerArgs({"--speed", "0"}));
    StartLoggedIn(server);
    StockRecord* p = sector(doc);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->high, high);
    EXPECT_FLOAT_EQ(p->low, low);
    StockRecord* share = Find("600000", KIND_SH_A);
    ASSERT_NE(share, nullptr);
    EXPECT_GT(share->high, 0.0f);  // from the server
    doc.DoTimerWork();
    EXPECT_FLOAT_EQ(p->high, high);
    EXPECT_FLOAT_EQ(p->low, low);
    EXPECT_GT(p->price, 0.0f);
    timer.reset();
    session.reset();
    stores.Close();
  }

  // The next trading day.
  clock.Set(zv::MakeLocalTime(2026, 12, 15, 10, 30, 0));
  ASSERT_TRUE(stores.Open());
  zvtest::TestServer server({"--tick-ms", "0", "--speed", "0", "--market-time", "2026-12-15 10:30:00"});
  StartLoggedIn(server);
  StockRecord* p = sector(doc);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->high, 0.0f);
  EXPECT_EQ(p->low, 0.0f);
}
