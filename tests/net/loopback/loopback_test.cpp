// The Qt socket against zorvan-testserver on 127.0.0.1: welcome, login, the initialisation
// package, history replies, pushed quotes, and every injected fault ending in a clean close.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstring>
#include <functional>
#include <set>

#include "datastore/stockkind.h"
#include "net/packetsocket.h"
#include "net/qt/qtsockettransport.h"
#include "platform/services.h"
#include "net/protocol.h"
#include "support/tempdir.h"
#include "support/qtwait.h"
#include "support/testserver.h"

using namespace zv::net;

namespace {

class Client : public CPacketSocket {
 public:
  int connectError = -1;
  int connects = 0;
  std::vector<std::pair<int32_t, std::string>> packets;
  std::vector<int> closes;
  std::function<void(int32_t, const std::string&)> onPacket;

  void OnConnect(int error) override {
    connectError = error;
    ++connects;
  }
  void OnPacket(int32_t type, const uint8_t* body, int32_t len) override {
    packets.push_back({type, std::string(reinterpret_cast<const char*>(body), len)});
    if (onPacket) onPacket(type, packets.back().second);
  }
  void OnClose(int error) override {
    CPacketSocket::OnClose(error);
    closes.push_back(error);
  }
  int SendPacket(int32_t type, const void* body, size_t len) {
    PacketHeader h = MakePacketHeader(type, static_cast<int32_t>(len));
    int n = Send(&h, sizeof h);
    if (n == static_cast<int>(sizeof h) && len) n += Send(body, static_cast<int>(len));
    return n;
  }
  void Login(const std::string& user, const std::string& password) {
    LoginRequest r = MakeLoginRequest(user, password, "Zorvan|PC|100");
    SendPacket(RT_LOGIN, &r, sizeof r);
  }
  size_t Count(int32_t type) const {
    size_t n = 0;
    for (auto& p : packets) n += p.first == type;
    return n;
  }
  const std::string* Last(int32_t type) const {
    for (auto it = packets.rbegin(); it != packets.rend(); ++it)
      if (it->first == type) return &it->second;
    return nullptr;
  }
};

using zvtest::WaitFor;

class Loopback : public ::testing::Test {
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
  void TearDown() override {
    // Sockets closed inside their own signals are deleted from the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Connects and waits for the welcome frame.
  void Open(Client& c, int port) {
    ASSERT_TRUE(c.Create());
    c.Connect("127.0.0.1", static_cast<unsigned>(port));
    ASSERT_TRUE(WaitFor([&] { return c.connectError >= 0; }));
    ASSERT_EQ(c.connectError, 0);
    ASSERT_TRUE(WaitFor([&] { return c.Count(RT_WELCOME) > 0 || !c.closes.empty(); }));
  }

  int32_t LoginStatus(Client& c, const std::string& user, const std::string& pw) {
    size_t before = c.Count(RT_LOGIN);
    c.Login(user, pw);
    if (!WaitFor([&] { return c.Count(RT_LOGIN) > before; })) return -999;
    LoginReply r{};
    const std::string* b = c.Last(RT_LOGIN);
    EXPECT_TRUE(ReadBody(b->data(), b->size(), r));
    return r.status;
  }

  zvtest::TempRoot root;
  static QCoreApplication* s_app;
};
QCoreApplication* Loopback::s_app = nullptr;

}  // namespace

// The download role greets every connection as a server does: the server selection times it.
TEST_F(Loopback, DownloadRoleSendsTheWelcomeFirst) {
  zvtest::TestServer server({"--tick-ms", "0", "--download-port", "0"});
  ASSERT_GT(server.Port("download"), 0);
  for (int i = 0; i < 2; ++i) {
    Client c;
    Open(c, server.Port("download"));
    ASSERT_EQ(c.Count(RT_WELCOME), 1u);
    EXPECT_EQ(c.packets[0].first, RT_WELCOME);
    EXPECT_EQ(c.packets[0].second.size(), 4u);
  }
}

TEST_F(Loopback, WelcomeLoginInitAndHeartbeat) {
  // A trading morning: pushes stop in the lunch break, whatever the hour the test runs at.
  zvtest::TestServer server({"--tick-ms", "100", "--market-time", "2026-12-14 10:30:00"});
  ASSERT_TRUE(server.Running());
  Client c;
  Open(c, server.Port());
  ASSERT_EQ(c.Count(RT_WELCOME), 1u);
  EXPECT_EQ(c.packets[0].second.size(), 4u);
  EXPECT_EQ(LoginStatus(c, "demo", "demo"), 0);
  LoginReply r;
  ReadBody(c.Last(RT_LOGIN)->data(), 12, r);
  EXPECT_NE(+r.webSessionId, 0);

  // The initialisation package: every stock in one (compressed) frame.
  ASSERT_EQ(c.SendPacket(RT_INIT, nullptr, 0), 10);
  ASSERT_TRUE(WaitFor([&] { return c.Count(RT_INIT) > 0; }));
  const std::string& init = *c.Last(RT_INIT);
  ASSERT_EQ(init.size() % sizeof(QuoteRecord), 0u);
  size_t n = RecordCount<QuoteRecord>(init.size());
  EXPECT_GT(n, 2000u);
  std::set<int> kinds;
  std::set<std::string> codes;
  for (size_t i = 0; i < n; ++i) {
    QuoteRecord q{};
    ReadRecord(init.data(), init.size(), i, q);
    int kind = GetStockKind(q.market, FieldText(q.code, sizeof q.code));
    ASSERT_NE(kind, -1) << FieldText(q.code, sizeof q.code);
    kinds.insert(kind);
    codes.insert(FieldText(q.code, sizeof q.code));
    ASSERT_GT(+q.prevClose, 0.0f);
  }
  EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(codes.count("1A0001") && codes.count("399001"));

  // Heartbeats are taken without a reply, and quotes keep being pushed.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c.SendPacket(RT_HEARTBEAT, nullptr, 0), 10);
  ASSERT_TRUE(WaitFor([&] { return c.Count(RT_REPORT) >= 2; }));
  const std::string& push = *c.Last(RT_REPORT);
  EXPECT_EQ(push.size() % sizeof(QuoteRecord), 0u);
  EXPECT_GT(push.size(), 0u);
  EXPECT_NE(c.GetSocketHandle(), INVALID_SOCKET);
  EXPECT_TRUE(c.closes.empty());
}

TEST_F(Loopback, LoginStatusesFromTheAccountList) {
  zvtest::TestServer server({"--account", "ann:pw1", "--account", "bob:pw2:3", "--account", "cy:pw3:7",
                             "--account", "dee:pw4:1", "--tick-ms", "0"});
  ASSERT_TRUE(server.Running());
  struct Case {
    const char* user;
    const char* pw;
    int32_t status;
  } cases[] = {
      {"ann", "pw1", 0}, {"ann", "bad", -1}, {"zed", "pw1", -1}, {"bob", "pw2", 3},
      {"cy", "pw3", 7},  {"dee", "pw4", 1},  {"demo", "demo", -1},  // demo only when no account is given
  };
  for (const Case& k : cases) {
    Client c;
    Open(c, server.Port());
    EXPECT_EQ(LoginStatus(c, k.user, k.pw), +k.status) << k.user << ":" << k.pw;
  }
}

TEST_F(Loopback, HistoryReplies) {
  zvtest::TestServer server({"--tick-ms", "0", "--market-time", "2026-03-04 10:30:00"});
  ASSERT_TRUE(server.Running());
  Client c;
  Open(c, server.Port());
  ASSERT_EQ(LoginStatus(c, "demo", "demo"), 0);

  StockRequest day = MakeStockRequest("600000", MARKET_SH, 0, 0);
  c.SendPacket(RT_DAY_KLINE, &day, sizeof day);
  StockRequest m5 = MakeStockRequest("000001", MARKET_SZ, 0, 0);
  c.SendPacket(RT_MIN5_KLINE, &m5, sizeof m5);
  StockRequest minute = MakeStockRequest("1A0001", MARKET_SH, 0, 0);
  c.SendPacket(RT_MINUTE, &minute, sizeof minute);
  int32_t past = static_cast<int32_t>(zv::MakeLocalTime(2026, 3, 3));
  StockRequest hist = MakeStockRequest("399001", MARKET_SZ, past, past + 86399);
  c.SendPacket(RT_HIST_MINUTE, &hist, sizeof hist);
  StockCodeEntry e = MakeStockCodeEntry("SH600000");
  c.SendPacket(RT_SUBSCRIBE, &e, sizeof e);
  ASSERT_TRUE(WaitFor([&] {
    return c.Count(RT_DAY_KLINE) && c.Count(RT_MIN5_KLINE) && c.Count(RT_MINUTE) && c.Count(RT_HIST_MINUTE) &&
           c.Count(RT_TICK);
  }));

  // K-lines: a head record with market and code, then bars in time order before the market day.
  for (auto [type, market, code] : {std::tuple{RT_DAY_KLINE, MARKET_SH, "600000"}, std::tuple{RT_MIN5_KLINE, MARKET_SZ, "000001"}}) {
    const std::string& b = *c.Last(type);
    size_t n = RecordCount<KlineRecord>(b.size());
    ASSERT_GT(n, 10u);
    KlineReplyHead h{};
    ReadRecord(b.data(), b.size(), 0, h);
    EXPECT_EQ(+h.market, market);
    EXPECT_EQ(FieldText(h.code, sizeof h.code), code);
    int32_t prev = 0;
    for (size_t i = 1; i < n; ++i) {
      KlineRecord k{};
      ReadRecord(b.data(), b.size(), i, k);
      EXPECT_GT(+k.time, prev);
      EXPECT_LT(+k.time, zv::MakeLocalTime(2026, 3, 4));
      EXPECT_GE(+k.high, std::max(+k.open, +k.close));
      EXPECT_LE(+k.low, std::min(+k.open, +k.close));
      prev = k.time;
    }
  }
  // Minutes of today up to 10:30: one group of 60 entries.
  const std::string& mb = *c.Last(RT_MINUTE);
  auto groups = SplitStockGroups(mb.data(), mb.size(), 16);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].code, "1A0001");
  EXPECT_EQ(groups[0].count, 60u);
  // History minutes of the day before: 240 records from 09:31 to 15:00 with a rising volume.
  const std::string& hb = *c.Last(RT_HIST_MINUTE);
  ASSERT_EQ(RecordCount<WireHistMinuteItem>(hb.size()), 241u);
  WireHistMinuteItem first{}, last{};
  ReadRecord(hb.data(), hb.size(), 1, first);
  ReadRecord(hb.data(), hb.size(), 240, last);
  EXPECT_EQ(+first.time, zv::MakeLocalTime(2026, 3, 3, 9, 31));
  EXPECT_EQ(+last.time, zv::MakeLocalTime(2026, 3, 3, 15, 0));
  EXPECT_GT(+last.volume, +first.volume);
  // Ticks of today so far, all before the market time.
  const std::string& tb = *c.Last(RT_TICK);
  ASSERT_GT(RecordCount<TickListItem>(tb.size()), 1u);
  TickReplyHead th{};
  ReadRecord(tb.data(), tb.size(), 0, th);
  EXPECT_EQ(FieldText(th.code, sizeof th.code), "600000");
  TickListItem t{};
  ReadRecord(tb.data(), tb.size(), RecordCount<TickListItem>(tb.size()) - 1, t);
  EXPECT_LE(+t.time, zv::MakeLocalTime(2026, 3, 4, 10, 30));
}

TEST_F(Loopback, SameSeedSameMarket) {
  auto initOf = [&](const char* seed) {
    zvtest::TestServer server({"--tick-ms", "0", "--seed", seed});
    Client c;
    Open(c, server.Port());
    EXPECT_EQ(LoginStatus(c, "demo", "demo"), 0);
    c.SendPacket(RT_INIT, nullptr, 0);
    EXPECT_TRUE(WaitFor([&] { return c.Count(RT_INIT) > 0; }));
    std::string names;
    const std::string* b = c.Last(RT_INIT);
    for (size_t i = 0; b && i < RecordCount<QuoteRecord>(b->size()); ++i) {
      QuoteRecord q{};
      ReadRecord(b->data(), b->size(), i, q);
      names += FieldText(q.code, 10) + FieldText(q.name, 32) + std::to_string(q.prevClose) + ";";
    }
    return names;
  };
  std::string a = initOf("42"), b = initOf("42"), other = initOf("43");
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, other);
}

TEST_F(Loopback, InjectedFaultsEndInACleanClose) {
  zvtest::TestServer server({"--tick-ms", "0"});
  ASSERT_TRUE(server.Running());
  struct Case {
    const char* fault;
    const char* log;  // the client's log line, or null when the server closes
  } cases[] = {
      {"drop", "closed by the server"},
      {"bad-mark", "marks wrong"},
      {"oversize", "length out of range"},
      {"negative-length", "length out of range"},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(server.Command(std::string("fault ") + k.fault), "ok fault") << k.fault;
    Client c;
    Open(c, server.Port());
    ASSERT_EQ(c.Count(RT_WELCOME), 1u) << k.fault;
    c.Login("demo", "demo");
    ASSERT_TRUE(WaitFor([&] { return !c.closes.empty(); })) << k.fault;
    EXPECT_EQ(c.Count(RT_LOGIN), 0u) << k.fault;
    EXPECT_EQ(c.GetSocketHandle(), INVALID_SOCKET) << k.fault;
    EXPECT_EQ(c.closes.size(), 1u) << k.fault;
    // Writing to the ended connection fails quietly (no SIGPIPE), again and again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.SendPacket(RT_HEARTBEAT, nullptr, 0), -1);
    // The server sees the client go.
    EXPECT_TRUE(WaitFor([&] { return server.Command("connections") == "ok 0"; })) << k.fault;
  }
  std::string log;
  zv::ReadWholeFile(root.file("log.txt"), log);
  for (const Case& k : cases) EXPECT_NE(log.find(k.log), std::string::npos) << k.log;
}

TEST_F(Loopback, WhatThePeerSentBeforeClosingIsDelivered) {
  zvtest::TestServer server({"--tick-ms", "0", "--fault", "drop-after-init"});
  Client c;
  Open(c, server.Port());
  ASSERT_EQ(LoginStatus(c, "demo", "demo"), 0);
  c.SendPacket(RT_INIT, nullptr, 0);
  ASSERT_TRUE(WaitFor([&] { return !c.closes.empty(); }));
  ASSERT_EQ(c.Count(RT_INIT), 1u);
  EXPECT_GT(RecordCount<QuoteRecord>(c.Last(RT_INIT)->size()), 2000u);
  EXPECT_EQ(c.closes, std::vector<int>{0});
  EXPECT_EQ(c.GetSocketHandle(), INVALID_SOCKET);
}

TEST_F(Loopback, ByteByByteAndSlowWelcome) {
  zvtest::TestServer server({"--tick-ms", "0", "--fault", "byte-by-byte", "--slow-welcome", "300"});
  ASSERT_TRUE(server.Running());
  Client c;
  Open(c, server.Port());
  ASSERT_EQ(c.Count(RT_WELCOME), 1u);
  EXPECT_EQ(c.packets[0].second, std::string(4, '\0'));
  EXPECT_EQ(LoginStatus(c, "demo", "demo"), 0);
  EXPECT_EQ(c.packets.size(), 2u);
  EXPECT_TRUE(c.closes.empty());
}

TEST_F(Loopback, WritesAfterThePeerVanishedNeverRaiseSigpipe) {
  zvtest::TestServer server({"--tick-ms", "0"});
  Client c;
  Open(c, server.Port());
  ASSERT_EQ(LoginStatus(c, "demo", "demo"), 0);
  ASSERT_EQ(server.Command("drop-all"), "ok drop-all");
  // Keep writing while the close travels; a SIGPIPE would end this process.
  std::string big(64 * 1024, 'x');
  WaitFor([&] {
    c.SendPacket(RT_CHOOSE_XML, big.data(), big.size());
    return !c.closes.empty();
  });
  EXPECT_EQ(c.closes.size(), 1u);
  EXPECT_EQ(c.GetSocketHandle(), INVALID_SOCKET);
}

TEST_F(Loopback, APassThroughLayerCarriesTheSession) {
  zvtest::TestServer server({"--tick-ms", "0"});
  Client c;
  auto layer = std::make_unique<CSocketLayer>();
  CSocketLayer* raw = layer.get();
  ASSERT_TRUE(c.AdoptLayer(std::move(layer)));
  Open(c, server.Port());
  EXPECT_EQ(raw->GetLayerState(), CSocketLayer::Connected);
  ASSERT_EQ(c.Count(RT_WELCOME), 1u);
  EXPECT_EQ(LoginStatus(c, "demo", "demo"), 0);
}

TEST_F(Loopback, RefusedConnectionIsReported) {
  int port;
  {
    zvtest::TestServer server({"--tick-ms", "0"});
    port = server.Port();
  }
  Client c;
  ASSERT_TRUE(c.Create());
  c.Connect("127.0.0.1", static_cast<unsigned>(port));
  ASSERT_TRUE(WaitFor([&] { return c.connectError >= 0; }));
  EXPECT_EQ(c.connectError, WSAECONNREFUSED);
}

TEST_F(Loopback, ANameIsLookedUpWithoutBlocking) {
  zvtest::TestServer server({"--tick-ms", "0"});
  Client c;
  ASSERT_TRUE(c.Create());
  EXPECT_TRUE(c.Connect("localhost", static_cast<unsigned>(server.Port())));
  EXPECT_EQ(GetLastSocketError(), WSAEWOULDBLOCK);
  EXPECT_EQ(c.connectError, -1);  // the outcome comes later, from the event loop
  ASSERT_TRUE(WaitFor([&] { return c.connectError >= 0; }));
  // localhost may resolve to ::1 first, where the server does not listen; either way exactly
  // one connect outcome arrives.
  if (c.connectError == 0) {
    ASSERT_TRUE(WaitFor([&] { return c.Count(RT_WELCOME) > 0; }));
  } else {
    EXPECT_EQ(c.connectError, WSAECONNREFUSED);
  }
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(c.connects, 1);
}
