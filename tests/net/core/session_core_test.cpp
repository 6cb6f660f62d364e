// The quote session over a scripted transport with a manual clock: request bookkeeping,
// restoring, the heartbeat's lost-connection path and the reconnect waiter, and the
// dispatcher's rules and size checks on hand-built replies.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/prompt_recorder.h"
#include "datastore/stockkind.h"
#include "net/protocol.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "support/tempdir.h"

using namespace zv::net;

namespace {

struct Wire {
  int connects = 0;
  bool connected = true;
  std::string sent;
  std::deque<std::function<void()>> posted;
  ISocketTransportSink* sink = nullptr;
};

class ScriptedTransport : public ISocketTransport {
 public:
  ScriptedTransport(Wire& w, ISocketTransportSink& s) : m_w(w) { m_w.sink = &s; }
  ~ScriptedTransport() override { m_w.sink = nullptr; }
  int Connect(const std::string&, uint16_t) override {
    ++m_w.connects;
    return 0;
  }
  int Send(const void* data, int length) override {
    if (!m_w.connected) {
      SetLastSocketError(WSAENOTCONN);
      return -1;
    }
    m_w.sent.append(static_cast<const char*>(data), static_cast<size_t>(length));
    return length;
  }
  int Receive(void*, int) override {
    SetLastSocketError(WSAEWOULDBLOCK);
    return -1;
  }
  int64_t Pending() override { return 0; }
  bool LocalAddress(std::string&, unsigned&) override { return false; }
  bool PeerAddress(std::string&, unsigned&) override { return false; }
  bool ShutDown() override { return true; }
  void Post(std::function<void()> fn) override { m_w.posted.push_back(std::move(fn)); }

 private:
  Wire& m_w;
};

struct Ui : ISessionUi {
  std::vector<std::string> calls;
  KlineViewInfo view;
  void SetStatusText(const std::string& gbk) override { calls.push_back("status " + zv::GbkToUtf8(gbk)); }
  void EnableLoginButton() override { calls.push_back("enable-login"); }
  void ShowLoginAgain() override { calls.push_back("show-login"); }
  void AddToWatchListQuiet(const std::string& code, int kind) override {
    calls.push_back("watch " + code + " " + std::to_string(kind));
  }
  void WatchListsArrived() override { calls.push_back("watch-lists"); }
  KlineViewInfo FirstKlineView() override { return view; }
  std::vector<KlineViewInfo> others;  // the chart windows after the first
  std::vector<KlineViewInfo> KlineViews() override {
    std::vector<KlineViewInfo> all{view};
    all.insert(all.end(), others.begin(), others.end());
    return all;
  }
  void KlineShowStock(const std::string& c) override { calls.push_back("show-stock " + c); }
  void KlineRedraw() override { calls.push_back("redraw"); }
  bool HasHisMinuteDialog() override { return true; }
  void SetHisMinuteData(HisMinuteData d) override { hist.push_back(std::move(d)); }
  void QuitProgram() override { calls.push_back("quit"); }
  void TellUser(const zv::Notice& n) override { calls.push_back("tell " + n.text); }
  std::vector<HisMinuteData> hist;
};

struct Sent {
  int32_t type;
  std::string body;
};

// Client packets as the peer reads them: a 10-byte header (0xEE type 0xDD length), then the body.
std::vector<Sent> Decode(const std::string& bytes) {
  std::vector<Sent> out;
  size_t off = 0;
  while (bytes.size() - off >= 10) {
    EXPECT_EQ(static_cast<uint8_t>(bytes[off]), 0xEE);
    EXPECT_EQ(static_cast<uint8_t>(bytes[off + 5]), 0xDD);
    int32_t type, len;
    std::memcpy(&type, bytes.data() + off + 1, 4);
    std::memcpy(&len, bytes.data() + off + 6, 4);
    out.push_back({type, bytes.substr(off + 10, static_cast<size_t>(len))});
    off += 10 + static_cast<size_t>(len);
  }
  EXPECT_EQ(off, bytes.size());
  return out;
}

std::string Types(const std::vector<Sent>& s) {
  std::string out;
  for (auto& p : s) out += (out.empty() ? "" : " ") + std::to_string(p.type);
  return out;
}

template <class T>
std::string Raw(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

class SessionCore : public ::testing::Test {
 protected:
  void SetUp() override {
    zv::SetupTimeZone();
    clock.Set(zv::MakeLocalTime(2026, 12, 14, 10, 0, 0));
    zv::SetClock(&clock);
    ASSERT_TRUE(stores.Open());
    session = std::make_unique<CQuoteSession>(stores.Doc(), stores.Compute(), &ui);
    session->Socket().SetTransportFactory(
        [this](ISocketTransportSink& s) { return std::make_unique<ScriptedTransport>(wire, s); });
  }
  void TearDown() override {
    session.reset();
    stores.Close();
    zv::SetClock(nullptr);
  }
  void Connect() {
    ASSERT_TRUE(session->ConnectServer("quotes.test", 7709, "u", "secret-pw"));
    wire.sink->OnTransportEvent(FD_CONNECT, 0);
    ASSERT_TRUE(session->IsConnected());
  }
  std::vector<Sent> TakeSent() {
    auto s = Decode(wire.sent);
    wire.sent.clear();
    return s;
  }
  int Deal(int32_t type, const std::string& body) {
    return session->DealServerResponse(type, reinterpret_cast<const uint8_t*>(body.data()),
                                       static_cast<int32_t>(body.size()));
  }
  std::string Quote(const char* code, uint16_t market, int32_t time, float price) {
    QuoteRecord q{};
    q.time = time;
    q.market = market;
    std::memcpy(q.code, code, std::strlen(code));
    q.prevClose = 10;
    q.open = q.high = q.low = q.price = price;
    q.volume = 100;
    return Raw(q);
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
  CSessionStores stores;
  Ui ui;
  Wire wire;
  std::unique_ptr<CQuoteSession> session;
};

int32_t At(int h, int m, int s = 0) { return static_cast<int32_t>(zv::MakeLocalTime(2026, 12, 14, h, m, s)); }

}  // namespace

TEST_F(SessionCore, KlineRequestsFollowTheirListAndNeedAConnection) {
  session->RequestKline("600000", KIND_SH_A, 0, 0, 0, 0);
  EXPECT_TRUE(session->DayKlineList().empty());  // not connected: nothing
  Connect();
  session->RequestKline("600000", KIND_SH_A, 0, 1, 2, 0);
  session->RequestKline("600000", KIND_SH_A, 0, 1, 2, 0);  // before the reply: again, no new entry
  session->RequestKline("600000", KIND_SH_A, 1, 1, 2, 1);  // alternative: its own type, no list
  session->RequestKline("1A0001", 11, 0, 0, 0, 1);         // a kind without a market
  auto s = TakeSent();
  EXPECT_EQ(Types(s), "4 4 16 8");
  ASSERT_EQ(session->DayKlineList().size(), 1u);
  EXPECT_EQ(session->Min5KlineList().size(), 1u);
  StockRequest r;
  ASSERT_TRUE(ReadBody(s[0].body.data(), s[0].body.size(), r));
  EXPECT_EQ(r.market, MARKET_SH);
  EXPECT_EQ(r.start, 1);
  EXPECT_EQ(r.end, 2);
  ASSERT_TRUE(ReadBody(s[3].body.data(), s[3].body.size(), r));
  EXPECT_EQ(r.market, 0xFFFF);

  // The reply for the shown stock: written, marked received; a third request sends nothing.
  ui.view.open = true;
  ui.view.code = "600000";
  std::string reply = Raw(MakeStockHead<32>(MARKET_SH, "600000"));
  for (int i = 0; i < 3; ++i) {
    KlineRecord b{};
    b.time = At(15, 0) - (3 - i) * 86400;
    b.open = b.high = b.low = b.close = 10.0f + static_cast<float>(i);
    b.volume = 1000;
    reply += Raw(b);
  }
  Deal(RT_DAY_KLINE, reply);
  EXPECT_EQ(GetKlineCount(stores.Doc().KlineFiles(), "600000", KIND_SH_A, true), 3);
  EXPECT_TRUE(session->DayKlineList()[0].received);
  session->RequestKline("600000", KIND_SH_A, 0, 0, 0, 0);
  EXPECT_TRUE(TakeSent().empty());
}

TEST_F(SessionCore, KlineRepliesThatWriteNothing) {
  Connect();
  ui.view.open = true;
  ui.view.code = "600000";
  ui.calls.clear();
  // The header record alone: nothing written, no refresh.
  Deal(RT_DAY_KLINE, Raw(MakeStockHead<32>(MARKET_SH, "600000")));
  EXPECT_EQ(GetKlineCount(stores.Doc().KlineFiles(), "600000", KIND_SH_A, true), 0);
  EXPECT_TRUE(ui.calls.empty());
  // A stock the view neither shows nor overlays: not written, not marked received.
  session->RequestKline("600001", KIND_SH_A, 0, 0, 0, 0);
  KlineRecord b{};
  b.time = At(15, 0) - 86400;
  b.close = 5;
  Deal(RT_DAY_KLINE, Raw(MakeStockHead<32>(MARKET_SH, "600001")) + Raw(b));
  EXPECT_EQ(GetKlineCount(stores.Doc().KlineFiles(), "600001", KIND_SH_A, true), 0);
  EXPECT_FALSE(session->DayKlineList()[0].received);
  // A code that is no code never becomes a file key.
  ui.view.code = "../x";
  Deal(RT_DAY_KLINE, Raw(MakeStockHead<32>(MARKET_SH, "../x")) + Raw(b));
  EXPECT_EQ(GetKlineCount(stores.Doc().KlineFiles(), "../x", KIND_SH_A, true), 0);
}

// The grid's cells draw from the store: their bars are written while the grid shows them, and
// the grid is redrawn; a cell code of a view that left the grid is not.
TEST_F(SessionCore, GridCellBarsAreWrittenWhileTheGridShowsThem) {
  Connect();
  ui.view.open = true;
  ui.view.code = "600000";
  ui.view.gridCodes = {"600000", "600001", "000002"};
  KlineRecord b{};
  b.time = At(15, 0) - 86400;
  b.open = b.high = b.low = b.close = 5;
  const struct {
    bool multiStock;
    const char* code;
    uint16_t market;
    int kind;
    int written;
    const char* call;
  } cases[] = {
      {false, "600001", MARKET_SH, KIND_SH_A, 0, ""},
      {true, "600001", MARKET_SH, KIND_SH_A, 1, "redraw"},
      {true, "000002", MARKET_SZ, KIND_SZ_A, 1, "redraw"},
      {true, "600004", MARKET_SH, KIND_SH_A, 0, "redraw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + (c.multiStock ? " in the grid" : " single"));
    ui.view.multiStock = c.multiStock;
    ui.calls.clear();
    Deal(RT_DAY_KLINE, Raw(MakeStockHead<32>(c.market, c.code)) + Raw(b));
    EXPECT_EQ(GetKlineCount(stores.Doc().KlineFiles(), c.code, c.kind, true), c.written);
    EXPECT_EQ(ui.calls.empty() ? std::string() : ui.calls.back(), c.call);
  }
}

// A chart window after the first asks for its own stock's bars and its grid's: the reply is
// written and that window reads it, whatever the first window shows.
TEST_F(SessionCore, KlineRepliesReachEveryChartWindow) {
  Connect();
  ui.view.open = true;
  ui.view.code = "600000";
  KlineViewInfo single, grid;
  single.open = grid.open = true;
  single.code = "600001";
  single.indicators = {"600004"};
  grid.multiStock = true;
  grid.code = "600000";
  grid.gridCodes = {"600000", "000002"};
  ui.others = {single, grid};
  KlineRecord b{};
  b.time = At(15, 0) - 86400;
  b.open = b.high = b.low = b.close = 5;
  const struct {
    const char* code;
    uint16_t market;
    int kind;
    std::vector<std::string> calls;
  } cases[] = {
      {"600001", MARKET_SH, KIND_SH_A, {"show-stock 600001", "redraw"}},
      {"600004", MARKET_SH, KIND_SH_A, {"show-stock 600001", "redraw"}},  // an overlay of the second
      {"000002", MARKET_SZ, KIND_SZ_A, {"redraw"}},
      {"600000", MARKET_SH, KIND_SH_A, {"show-stock 600000", "redraw"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ui.calls.clear();
    Deal(RT_DAY_KLINE, Raw(MakeStockHead<32>(c.market, c.code)) + Raw(b));
    EXPECT_EQ(GetKlineCount(stores.Doc().KlineFiles(), c.code, c.kind, true), 1);
    EXPECT_EQ(ui.calls, c.calls);
  }
}

TEST_F(SessionCore, PushListAndRestoreOrder) {
  Connect();
  const StockCodeEntry a = MakeStockCodeEntry("SH600000"), b = MakeStockCodeEntry("SZ000001");
  session->SubscribeStock(a, 0);
  session->SubscribeStock(b, 0);
  session->SubscribeStock(a, 0);                                    // already there: list unchanged
  session->SubscribeStock(MakeStockCodeEntry("SZ000002"), 1);   // not there: unchanged
  EXPECT_EQ(Types(TakeSent()), "24 24 24 25");
  ASSERT_EQ(session->PushList().size(), 2u);
  session->SubscribeStock(a, 1);
  ASSERT_EQ(session->PushList().size(), 1u);
  EXPECT_EQ(std::memcmp(session->PushList()[0].text, b.text, 10), 0);
  TakeSent();

  // Page kind 3 with its picked list; no nine-pane ranking shown.
  session->SendPickedStocks({a});
  session->SendReportPage({3, 0, -1, -1, 0, 30});
  TakeSent();
  session->RestoreSubscriptions();
  auto s = TakeSent();
  EXPECT_EQ(Types(s), "22 52 24 5");
  EXPECT_EQ(s[2].body, Raw(b));
  EXPECT_EQ(s[3].body.substr(0, 6), "000001");

  // An empty push list: only the page request.
  session->SubscribeStock(b, 1);
  session->SendReportPage({2, 0, -1, -1, 0, 30});
  TakeSent();
  session->RestoreSubscriptions();
  EXPECT_EQ(Types(TakeSent()), "22");

  // Cloud stock: a sector index goes as "SZ"; a kind without a market sends nothing.
  session->SendCloudStock("8K0001", KIND_SECTOR, 1);
  session->SendCloudStock("123456", 11, 1);
  s = TakeSent();
  ASSERT_EQ(Types(s), "51");
  EXPECT_EQ(s[0].body, std::string("\0SZ8K0001\0", 10));
}

// Login late in a wall-clock second: the first heartbeat still waits five whole seconds, and
// so does the reconnect after its loss.
TEST_F(SessionCore, HeartbeatAndReconnectWaitFiveSecondsToTheMillisecond) {
  clock.AdvanceMs(900);
  Connect();
  Deal(RT_LOGIN, Raw(MakeLoginReply(0, 77)));
  TakeSent();
  clock.AdvanceMs(4100);  // the wall clock's seconds moved by five
  session->OnTimer();
  EXPECT_TRUE(TakeSent().empty());
  clock.AdvanceMs(900);
  session->OnTimer();
  EXPECT_EQ(Types(TakeSent()), "7");

  wire.connected = false;
  clock.AdvanceMs(5000);
  session->OnTimer();
  ASSERT_TRUE(session->Socket().ReconnectWaiting());
  const int connects = wire.connects;
  clock.AdvanceMs(4999);
  session->OnTimer();
  EXPECT_EQ(wire.connects, connects);
  clock.AdvanceMs(1);
  session->OnTimer();
  EXPECT_EQ(wire.connects, connects + 1);
}

TEST_F(SessionCore, HeartbeatLossThenOneReconnectAfterFiveSeconds) {
  Connect();
  Deal(RT_LOGIN, Raw(MakeLoginReply(0, 77)));
  EXPECT_EQ(session->WebSessionId(), 77);
  EXPECT_EQ(Types(TakeSent()), "3");  // the init request
  clock.Advance(4);
  session->OnTimer();
  EXPECT_TRUE(TakeSent().empty());
  clock.Advance(1);
  session->OnTimer();
  EXPECT_EQ(Types(TakeSent()), "7");

  ui.calls.clear();
  wire.connected = false;  // the connection is gone: the next heartbeat comes out short
  clock.Advance(5);
  session->OnTimer();
  EXPECT_FALSE(session->IsConnected());
  EXPECT_FALSE(session->HeartbeatRunning());
  EXPECT_TRUE(session->Socket().ReconnectWaiting());
  EXPECT_EQ(session->Socket().ReconnectState(), CQuoteSocket::kReconnecting);
  const int connects = wire.connects;
  clock.Advance(4);
  session->OnTimer();
  EXPECT_EQ(wire.connects, connects);
  clock.Advance(1);
  session->OnTimer();
  EXPECT_EQ(wire.connects, connects + 1);
  EXPECT_EQ(session->Counters().reconnects, 1);
  EXPECT_TRUE(ui.calls.empty());  // a reconnect shows no connecting text

  // The reconnect fails: back to the login dialog, no further attempt.
  wire.sink->OnTransportEvent(FD_CONNECT, WSAECONNREFUSED);
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"show-login", "status 与服务器的连接被断开，请重新登录。。。"}));
  clock.Advance(60);
  session->OnTimer();
  EXPECT_EQ(wire.connects, connects + 1);
  EXPECT_EQ(LogText().find("secret-pw"), std::string::npos);
}

TEST_F(SessionCore, FirstConnectFailureShowsTheErrorAndEnablesLogin) {
  ASSERT_TRUE(session->ConnectServer("quotes.test", 7709, "u", "p"));
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"status 正在连接服务器，请稍候..."}));
  wire.sink->OnTransportEvent(FD_CONNECT, WSAECONNREFUSED);
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"status 正在连接服务器，请稍候...",
                                                "status 连接服务器失败，错误代码:10061", "enable-login"}));
  EXPECT_FALSE(session->IsConnected());
}

TEST_F(SessionCore, QuotesTicksAndHistoryMinutesByTheirTimeRules) {
  // Before the initial package the frame was never shown: a push changes nothing.
  Deal(RT_REPORT, Quote("600000", MARKET_SH, At(10, 0), 10.5f));
  EXPECT_EQ(Find("600000", KIND_SH_A), nullptr);
  Deal(RT_INIT, Quote("600000", MARKET_SH, At(9, 0), 10.0f));
  ASSERT_NE(Find("600000", KIND_SH_A), nullptr);
  EXPECT_EQ(session->LastQuoteTime(), At(9, 0));
  Deal(RT_REPORT, Quote("600000", MARKET_SH, At(10, 0), 10.5f));
  EXPECT_FLOAT_EQ(Find("600000", KIND_SH_A)->price, 10.5f);
  EXPECT_EQ(session->DayStart(), At(0, 0));
  // After 15:00 every market's current minute is the last one.
  Deal(RT_REPORT, Quote("600000", MARKET_SH, At(15, 1), 10.6f));
  for (int m = 0; m < 3; ++m) EXPECT_EQ(stores.Doc().m_tradeTime.curMinute[m], 239);

  // Ticks all before the day start: nothing changes.
  std::string ticks = Raw(MakeStockHead<24>(MARKET_SH, "600000"));
  TickListItem t{};
  t.time = At(0, 0) - 60;
  t.price = 99;
  t.volume = 5;
  ticks += Raw(t);
  Deal(RT_TICK, ticks);
  EXPECT_FLOAT_EQ(Find("600000", KIND_SH_A)->price, 10.6f);
  t.time = At(9, 31);
  Deal(RT_TICK, ticks + Raw(t));
  EXPECT_FLOAT_EQ(Find("600000", KIND_SH_A)->price, 99.0f);

  // History minutes: those before 09:30 are skipped, minute volumes from the day totals.
  std::string hist = Raw(MakeStockHead<16>(MARKET_SH, "600000"));
  const int32_t y = At(0, 0) - 86400;
  for (auto [time, price, total] : {std::tuple{y + 9 * 3600 + 29 * 60, 1.0f, 50.0f},
                                    std::tuple{y + 9 * 3600 + 31 * 60, 2.0f, 80.0f},
                                    std::tuple{y + 9 * 3600 + 32 * 60, 3.0f, 130.0f}}) {
    WireHistMinuteItem it{time, price, 0, total};
    hist += Raw(it);
  }
  Deal(RT_HIST_MINUTE, hist);
  ASSERT_EQ(ui.hist.size(), 1u);
  EXPECT_EQ(ui.hist[0].code, "600000");
  EXPECT_EQ(ui.hist[0].date, y + 9 * 3600 + 29 * 60);
  ASSERT_EQ(ui.hist[0].points.size(), 2u);
  EXPECT_FLOAT_EQ(ui.hist[0].points[0].volume, 80.0f);
  EXPECT_FLOAT_EQ(ui.hist[0].points[1].volume, 50.0f);
  EXPECT_FLOAT_EQ(ui.hist[0].points[1].totalVolume, 130.0f);
}

TEST_F(SessionCore, RepliesShorterThanTheirTypeAreDroppedWithALogLine) {
  Connect();
  struct Case {
    int32_t type;
    size_t bytes;
  } cases[] = {{RT_LOGIN, 11},       {RT_NOTIFY, 3},         {RT_MARKET_STATS, 127}, {RT_DAY_KLINE, 31},
               {RT_MIN5_KLINE, 1},   {RT_TICK, 23},          {RT_TICK_SUB, 0},       {RT_MINUTE, 15},
               {RT_CHUQUAN, 19},     {RT_HIST_MINUTE, 15},   {RT_SERVER_ADDRESS, 799},
               {RT_NINESHOW_DATA, 723}, {RT_DATA_NOTICE, 259}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Deal(c.type, std::string(c.bytes, '\x01'));
    EXPECT_EQ(session->Counters().dropped, ++n);
    char line[80];
    std::snprintf(line, sizeof line, "reply %d of %zu bytes dropped", c.type, c.bytes);
    EXPECT_NE(LogText().find(line), std::string::npos);
  }
  EXPECT_TRUE(session->IsConnected());
  EXPECT_EQ(session->Counters().lastLoginStatus, 0x7fffffff);
  EXPECT_EQ(session->NoticeValue(), -1);
}

// Only the answer to the ranking last asked for is kept: a late one for an earlier id is dropped.
TEST_F(SessionCore, NineShowAnswerForAnotherIdIsDropped) {
  Connect();
  session->RequestNineShow(4);
  std::string body(sizeof(NineShowData), '\x05');
  for (int32_t id : {3, 4}) {
    std::memcpy(body.data(), &id, 4);
    Deal(RT_NINESHOW_DATA, body);
    EXPECT_EQ(session->NineShowBytes().size(), id == 4 ? 720u : 0u) << id;
  }
  EXPECT_EQ(session->NineShowBytes()[0], 5);
}

TEST_F(SessionCore, ShortRefusalIsUsedAsFarAsItGoes) {
  struct Case {
    std::string body;
    const char* shown;
  } cases[] = {
      {std::string(4, '\0') + "busy", "busy"},
      {std::string(4, '\0') + "\xC8\xCB\xCA\xFD" + std::string(3, '\0'), "\xC8\xCB\xCA\xFD"},  // 人数
      {std::string(2, '\0'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    zvtest::PromptRecorder prompts;
    Connect();
    ui.calls.clear();
    Deal(RT_REFUSE, c.body);
    EXPECT_FALSE(session->IsConnected());
    EXPECT_TRUE(prompts.asked.empty()) << "the session tells the frame, which tells the user";
    EXPECT_EQ(ui.calls, (std::vector<std::string>{std::string("tell ") + c.shown, "quit"}));
  }
}

TEST_F(SessionCore, WatchListRepliesFromTheServer) {
  std::string entries;
  for (const char* e : {"sh600000", "SZ000001", "BL000001", "SH../x", "SZ"}) {
    StockCodeEntry x{};
    std::memcpy(x.text, e, std::strlen(e));
    entries += Raw(x);
  }
  Deal(RT_CLOUD_STOCK, entries + "abc");  // a partial entry at the end is ignored
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"watch 600000 1", "watch 000001 4"}));

  ui.calls.clear();
  const std::string lists = "<root><CHOOSE name=\"a\"><STOCK kind=\"1\">600000</STOCK></CHOOSE></root>";
  Deal(RT_CHOOSE_XML, lists + "trailing");
  std::string text;
  ASSERT_TRUE(zv::ReadWholeFile(zv::StorePath("cfg\\CHOOSE.xml"), text));
  EXPECT_EQ(text, lists);
  Deal(RT_CHOOSE_XML, "<root/>");                     // shorter than 10 bytes: ignored
  Deal(RT_CHOOSE_XML, "<root><a/></root>trailing");  // not watch lists: refused
  ASSERT_TRUE(zv::ReadWholeFile(zv::StorePath("cfg\\CHOOSE.xml"), text));
  EXPECT_EQ(text, lists);
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"watch 600000 1", "watch-lists"}));
}

// Views read the load-time settings (base font, board columns) from the document the stores
// opened; without them the board's text had no size and drew nothing.
TEST_F(SessionCore, StoresOpenWithTheSettingsEveryLoadLeaves) {
  const SysSettings& s = stores.Doc().m_sysCfg;
  EXPECT_EQ(s.baseFont.lfHeight, 16);
  EXPECT_EQ(s.reportLayout.marker, REPORT_LAYOUT_MARKER);
}
