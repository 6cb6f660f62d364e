// The socket, its layer chain and the packet socket over a scripted transport: events are
// injected by the test, posted notices run only when the test drains the queue.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <vector>

#include "net/packetsocket.h"
#include "platform/log.h"
#include "support/hexbytes.h"
#include "support/scriptedtransport.h"
#include "support/tempdir.h"

using namespace zv::net;
using zvtest::Hex;
using zvtest::Zeros;

namespace {

using zvtest::FactoryFor;
using zvtest::Wire;

struct Calls {
  std::vector<std::pair<int, int>> events;  // (event, error) in handler order
  std::vector<std::vector<int>> layerNotices;
};

// Records every event handler and layer notice into the shared Calls, so tests can check both the
// order and the error codes the socket passed on. Returning 1 from the layer callback counts as
// handled.
class TestSocket : public CAsyncSocketEx {
 public:
  explicit TestSocket(Calls& c) : m_c(c) {}
  void OnConnect(int e) override { m_c.events.push_back({FD_CONNECT, e}); }
  void OnReceive(int e) override { m_c.events.push_back({FD_READ, e}); }
  void OnSend(int e) override { m_c.events.push_back({FD_WRITE, e}); }
  void OnClose(int e) override { m_c.events.push_back({FD_CLOSE, e}); }
  // Each notice is kept as {type, code, param}. In the chain test's expectation, each entry's
  // param repeats the code of the entry before it.
  int OnLayerCallback(CSocketLayer*, int type, int code, intptr_t param) override {
    m_c.layerNotices.push_back({type, code, static_cast<int>(param)});
    return 1;
  }

 private:
  Calls& m_c;
};

// A layer that can post events, as the proxy layer does after its handshake.
class PostingLayer : public CSocketLayer {
 public:
  using CSocketLayer::PostEvent;
};

}  // namespace

// Create only succeeds with a transport factory and only once per handle. Close destroys the
// transport and clears the handle.
TEST(AsyncSocket, CreateNeedsATransportAndHappensOnce) {
  Calls c;
  Wire w;
  TestSocket s(c);
  // Clears the process-wide default so the first Create cannot fall back to it and must fail with
  // WSANOTINITIALISED.
  SetDefaultTransportFactory(nullptr);
  EXPECT_FALSE(s.Create());
  EXPECT_EQ(GetLastSocketError(), WSANOTINITIALISED);
  s.SetTransportFactory(FactoryFor(w));
  ASSERT_TRUE(s.Create());
  SOCKET h = s.GetSocketHandle();
  EXPECT_NE(h, INVALID_SOCKET);
  // A second Create is refused with WSAEALREADY and keeps the first handle, so the transport is
  // not replaced; destroyed stays 0 until Close.
  EXPECT_FALSE(s.Create());
  EXPECT_EQ(GetLastSocketError(), WSAEALREADY);
  EXPECT_EQ(s.GetSocketHandle(), h);
  EXPECT_EQ(w.destroyed, 0);
  s.Close();
  EXPECT_EQ(w.destroyed, 1);
  EXPECT_EQ(s.GetSocketHandle(), INVALID_SOCKET);
}

// Connect reports a pending connection in two ways. A dotted address returns FALSE and a host name
// returns TRUE, both with WSAEWOULDBLOCK.
TEST(AsyncSocket, ConnectResultsAndEvents) {
  Calls c;
  Wire w;
  TestSocket s(c);
  s.SetTransportFactory(FactoryFor(w));
  ASSERT_TRUE(s.Create());
  // A dotted address connects at once (not finished yet): FALSE with WSAEWOULDBLOCK.
  EXPECT_FALSE(s.Connect("127.0.0.1", 7709));
  EXPECT_EQ(GetLastSocketError(), WSAEWOULDBLOCK);
  EXPECT_EQ(w.host, "127.0.0.1");
  EXPECT_EQ(w.port, 7709);
  s.Close();
  ASSERT_TRUE(s.Create());
  // A name is looked up first: TRUE with WSAEWOULDBLOCK.
  EXPECT_TRUE(s.Connect("quote.example", 7709));
  EXPECT_EQ(GetLastSocketError(), WSAEWOULDBLOCK);
  // The wire must count as connected before FD_CONNECT, or the connect event would describe a link
  // that cannot send.
  w.connected = true;
  w.Event(FD_CONNECT);
  // A read event with nothing waiting never reaches the handler.
  w.Event(FD_READ);
  w.inbox = "x";
  w.Event(FD_READ);
  ASSERT_EQ(c.events, (std::vector<std::pair<int, int>>{{FD_CONNECT, 0}, {FD_READ, 0}}));
  EXPECT_EQ(s.Send("abc", 3), 3);
  EXPECT_EQ(w.sent, "abc");
  s.Close();
  // After Close there is no handle, so Send fails with WSAENOTSOCK rather than a connection error.
  EXPECT_EQ(s.Send("abc", 3), -1);
  EXPECT_EQ(GetLastSocketError(), WSAENOTSOCK);
}

// An attached layer sees the connect, events and sends before the socket does. Its state goes
// Unconnected, Connecting, Connected, Closed, and NoSocket after Close.
TEST(AsyncSocket, LayerChainCarriesCallsAndEvents) {
  Calls c;
  Wire w;
  CSocketLayer layer;
  TestSocket s(c);
  s.SetTransportFactory(FactoryFor(w));
  // Layers may only be attached while the socket has no handle, so attaching comes before Create.
  ASSERT_TRUE(s.AttachLayer(&layer));
  ASSERT_TRUE(s.Create());
  EXPECT_FALSE(s.AttachLayer(&layer));  // refused while the socket has a handle
  EXPECT_EQ(layer.GetLayerState(), CSocketLayer::Unconnected);
  EXPECT_FALSE(s.Connect("127.0.0.1", 1));
  EXPECT_EQ(GetLastSocketError(), WSAEWOULDBLOCK);
  EXPECT_EQ(layer.GetLayerState(), CSocketLayer::Connecting);
  // Before the connection stands, sends are refused by the layer.
  EXPECT_EQ(s.Send("a", 1), -1);
  EXPECT_EQ(GetLastSocketError(), WSAENOTCONN);
  // Events before their state are dropped by the layer.
  w.inbox = "zz";
  w.Event(FD_READ);
  EXPECT_TRUE(c.events.empty());
  w.connected = true;
  w.Event(FD_CONNECT);
  EXPECT_EQ(layer.GetLayerState(), CSocketLayer::Connected);
  w.Event(FD_READ);
  char buf[8];
  EXPECT_EQ(s.Receive(buf, 8), 2);
  EXPECT_EQ(s.Send("hi", 2), 2);
  EXPECT_EQ(w.sent, "hi");
  w.Event(FD_CLOSE);
  EXPECT_EQ(layer.GetLayerState(), CSocketLayer::Closed);
  EXPECT_EQ(c.events, (std::vector<std::pair<int, int>>{{FD_CONNECT, 0}, {FD_READ, 0}, {FD_CLOSE, 0}}));
  // State changes were told to the socket: created, connecting, connected, closed.
  std::vector<std::vector<int>> want = {{0, 1, 0}, {0, 2, 1}, {0, 4, 2}, {0, 5, 4}};
  EXPECT_EQ(c.layerNotices, want);
  s.Close();
  EXPECT_EQ(layer.GetLayerState(), CSocketLayer::NoSocket);
  // Close forgets the chain: the next connection goes without the layer until attached again.
  EXPECT_TRUE(s.AttachLayer(&layer));
}

// A failed connect puts the layer in Aborted and keeps the error. Later read and close events are
// swallowed, and Receive returns that same error.
TEST(AsyncSocket, ErrorsAbortTheLayer) {
  Calls c;
  Wire w;
  CSocketLayer layer;
  TestSocket s(c);
  s.SetTransportFactory(FactoryFor(w));
  s.AttachLayer(&layer);
  ASSERT_TRUE(s.Create());
  s.Connect("127.0.0.1", 1);
  w.Event(FD_CONNECT, WSAECONNREFUSED);
  EXPECT_EQ(layer.GetLayerState(), CSocketLayer::Aborted);
  EXPECT_EQ(layer.GetCriticalError(), WSAECONNREFUSED);
  w.inbox = "x";
  w.Event(FD_READ);
  w.Event(FD_CLOSE);
  EXPECT_EQ(c.events, (std::vector<std::pair<int, int>>{{FD_CONNECT, WSAECONNREFUSED}}));
  char buf[1];
  EXPECT_EQ(s.Receive(buf, 1), -1);
  EXPECT_EQ(GetLastSocketError(), WSAECONNREFUSED);
}

// Posted events run only when the test drains the wire's queue. FD_FORCEREAD reaches the handler
// as FD_READ.
TEST(AsyncSocket, PostedNoticesRunLaterAndNeverAfterClose) {
  Calls c;
  Wire w;
  PostingLayer layer;
  TestSocket s(c);
  s.SetTransportFactory(FactoryFor(w));
  s.AttachLayer(&layer);
  ASSERT_TRUE(s.Create());
  s.Connect("127.0.0.1", 1);
  w.connected = true;
  w.Event(FD_CONNECT);
  c.events.clear();
  ASSERT_TRUE(layer.PostEvent(FD_FORCEREAD, 0, true));
  ASSERT_TRUE(layer.PostEvent(FD_WRITE, 0, true));
  EXPECT_TRUE(c.events.empty());  // never within the call
  w.Drain();
  EXPECT_EQ(c.events, (std::vector<std::pair<int, int>>{{FD_READ, 0}, {FD_WRITE, 0}}));

  // A notice queued for a connection that has since been closed (and a new one made in its
  // place) is dropped.
  c.events.clear();
  ASSERT_TRUE(layer.PostEvent(FD_FORCEREAD, 0, true));
  // Moving the queue aside keeps the notice unrun across Close and a new Create, so it fires
  // against a newer connection than the one it was posted for.
  auto stale = std::move(w.posted);
  w.posted.clear();
  s.Close();
  s.AttachLayer(&layer);
  ASSERT_TRUE(s.Create());
  for (auto& fn : stale) fn();
  EXPECT_TRUE(c.events.empty());
  s.Close();
  // Once closed, PostEvent has no handle to post for and returns false.
  EXPECT_FALSE(layer.PostEvent(FD_READ, 0, true));  // no handle: refused
}

// ------------------------------------------------------------------ CPacketSocket

namespace {

// Wraps a body in the server's framing so the tests feed the socket the same bytes a peer would
// send.
std::string Frame(int32_t type, const std::string& body) { return EncodeServerFrame(type, body.data(), body.size()); }

// Records each delivered packet and each close error. onPacket lets a test act in the middle of a
// delivery, as the closing-handler test does.
class TestPacketSocket : public CPacketSocket {
 public:
  std::vector<std::pair<int32_t, std::string>> packets;
  std::vector<int> closes;
  std::function<void(int32_t)> onPacket;
  void OnPacket(int32_t type, const uint8_t* body, int32_t len) override {
    packets.push_back({type, std::string(reinterpret_cast<const char*>(body), len)});
    if (onPacket) onPacket(type);
  }
  void OnClose(int error) override {
    // The base close runs before the error is recorded, so by the time closes grows the socket has
    // already torn down.
    CPacketSocket::OnClose(error);
    closes.push_back(error);
  }
};

// Every packet test starts from a socket that is created, connected and past FD_CONNECT. The temp
// root also holds the log file that Log reads.
struct PacketFixture : ::testing::Test {
  zvtest::TempRoot root;
  Wire w;
  TestPacketSocket s;
  void SetUp() override {
    s.SetTransportFactory(FactoryFor(w));
    ASSERT_TRUE(s.Create());
    s.Connect("127.0.0.1", 7709);
    w.connected = true;
    w.Event(FD_CONNECT);
  }
  std::string Log() {
    std::ifstream f(root.file("log.txt"));
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
};

}  // namespace

// Two frames arriving in one read are both delivered, in order, and the connection stays open.
TEST_F(PacketFixture, DeliversFramesFromReads) {
  w.inbox = Frame(RT_WELCOME, Hex("01000000")) + Frame(RT_LOGIN, Hex("00000000 00000000 07000000"));
  w.Event(FD_READ);
  ASSERT_EQ(s.packets.size(), 2u);
  EXPECT_EQ(s.packets[0].first, RT_WELCOME);
  EXPECT_EQ(s.packets[1].second, Hex("00000000 00000000 07000000"));
  EXPECT_NE(s.GetSocketHandle(), INVALID_SOCKET);
  EXPECT_TRUE(s.closes.empty());
}

// peerClosed makes the first read deliver the frame and the following read return 0. That zero is
// what ends the connection.
TEST_F(PacketFixture, PeerCloseEndsTheConnectionOnce) {
  w.inbox = Frame(RT_WELCOME, Hex("01000000"));
  w.peerClosed = true;
  w.Event(FD_READ);
  EXPECT_EQ(s.packets.size(), 1u);
  // The next read returns 0: the connection ends, is reported, and is not read again.
  w.Event(FD_READ);
  EXPECT_EQ(s.GetSocketHandle(), INVALID_SOCKET);
  EXPECT_EQ(s.closes, std::vector<int>{0});
  EXPECT_NE(Log().find("closed by the server"), std::string::npos);
  EXPECT_EQ(w.sink, nullptr);  // the transport is gone: no further events can arrive
}

// A close event first reads and delivers whatever frames are still waiting. The bound on receives
// shows it stops once the peer's data is exhausted instead of looping.
TEST_F(PacketFixture, CloseEventDeliversWhatIsLeftFirst) {
  w.inbox = Frame(RT_WELCOME, Hex("01000000")) + Frame(RT_NOTIFY, Hex("02000000"));
  w.peerClosed = true;
  w.Event(FD_CLOSE);
  EXPECT_EQ(s.packets.size(), 2u);
  EXPECT_EQ(s.closes, std::vector<int>{0});
  EXPECT_EQ(s.GetSocketHandle(), INVALID_SOCKET);
  EXPECT_LT(w.receives, 10);
}

// Setting peerClosed lets the read event through. The receive then fails with the set error, and
// that error is the one reported on close.
TEST_F(PacketFixture, ReceiveErrorEndsTheConnection) {
  w.receiveError = WSAECONNRESET;
  w.peerClosed = true;  // makes the read event pass the pending test
  w.Event(FD_READ);
  EXPECT_EQ(s.GetSocketHandle(), INVALID_SOCKET);
  EXPECT_EQ(s.closes, std::vector<int>{WSAECONNRESET});
}

// Each case puts one good frame before a broken header and one after. Only the first is delivered,
// the connection closes with WSAECONNABORTED, and the log names the reason. The broken headers are
// a wrong first mark (ef instead of ee) and lengths outside the accepted range.
TEST_F(PacketFixture, BrokenStreamsCloseWithALogLine) {
  struct Case {
    std::string bytes;
    const char* log;
  } cases[] = {
      {Hex("ef 14000000 dd 04000000 00000000 00000000 01000000"), "marks wrong"},
      {Hex("ee 14000000 dd ffffffff 00000000 00000000"), "length out of range"},
      {Hex("ee 14000000 dd efff9f00 00000000 00000000"), "length out of range"},  // 10485743
  };
  for (const Case& c : cases) {
    // A previous case closed the socket, so the fixture setup runs again to reconnect before the
    // next case.
    if (s.GetSocketHandle() == INVALID_SOCKET) SetUp();
    s.packets.clear();
    s.closes.clear();
    w.inbox = Frame(RT_WELCOME, Hex("01000000")) + c.bytes + Frame(RT_WELCOME, Hex("01000000"));
    w.Event(FD_READ);
    EXPECT_EQ(s.packets.size(), 1u) << c.log;
    EXPECT_EQ(s.GetSocketHandle(), INVALID_SOCKET) << c.log;
    EXPECT_EQ(s.closes, std::vector<int>{WSAECONNABORTED}) << c.log;
    EXPECT_NE(Log().find(c.log), std::string::npos) << c.log;
  }
}

// When a handler closes the socket during delivery, the RT_INIT frame that follows in the same
// read is never handed out.
TEST_F(PacketFixture, AHandlerThatClosesStopsDelivery) {
  s.onPacket = [&](int32_t t) {
    if (t == RT_LOGIN) s.Close();
  };
  w.inbox = Frame(RT_LOGIN, Zeros(12)) + Frame(RT_INIT, Zeros(190));
  w.Event(FD_READ);
  ASSERT_EQ(s.packets.size(), 1u);
  EXPECT_EQ(s.packets[0].first, RT_LOGIN);
}

// Seven bytes of a frame stay buffered when the socket closes. If the reconnect kept them, they
// would sit in front of the new full frame and corrupt it; the single clean packet shows the
// buffer was emptied.
TEST_F(PacketFixture, AReconnectStartsWithAnEmptyBuffer) {
  const std::string f = Frame(RT_WELCOME, Hex("01000000"));
  w.inbox = f.substr(0, 7);
  w.Event(FD_READ);
  EXPECT_EQ(s.Framer().Buffered(), 7u);
  s.Close();
  ASSERT_TRUE(s.Create());
  s.Connect("127.0.0.1", 7709);
  w.connected = true;
  w.Event(FD_CONNECT);
  w.inbox = f;
  w.Event(FD_READ);
  ASSERT_EQ(s.packets.size(), 1u);
  EXPECT_EQ(s.packets[0].second, Hex("01000000"));
}

// The frame is the 20000-byte body plus a 10-byte header, 20010 bytes in all. Each event reads at
// most 8192: one event buffers 8192, two would hold 16384, and three (24576) are enough for one
// whole packet.
TEST_F(PacketFixture, ReadsAtMost8192BytesPerEvent) {
  std::string body(20000, 'k');
  w.inbox = Frame(RT_INIT, body);
  w.Event(FD_READ);
  EXPECT_EQ(s.Framer().Buffered(), 8192u);
  w.Event(FD_READ);
  w.Event(FD_READ);
  ASSERT_EQ(s.packets.size(), 1u);
  EXPECT_EQ(s.packets[0].second, body);
}

// AdoptLayer takes ownership of the layer, so a raw pointer is kept to read its state. Adopting is
// refused once the socket has a handle, and framed reads still pass through the layer after it
// connects.
TEST_F(PacketFixture, AnAdoptedLayerSitsBetweenSocketAndFraming) {
  s.Close();
  auto layer = std::make_unique<CSocketLayer>();
  CSocketLayer* raw = layer.get();
  ASSERT_TRUE(s.AdoptLayer(std::move(layer)));
  ASSERT_TRUE(s.Create());
  EXPECT_FALSE(s.AdoptLayer(std::make_unique<CSocketLayer>()));
  s.Connect("127.0.0.1", 7709);
  EXPECT_EQ(raw->GetLayerState(), CSocketLayer::Connecting);
  w.connected = true;
  w.Event(FD_CONNECT);
  w.inbox = Frame(RT_WELCOME, Hex("05000000"));
  w.Event(FD_READ);
  ASSERT_EQ(s.packets.size(), 1u);
  EXPECT_EQ(raw->GetLayerState(), CSocketLayer::Connected);
}
