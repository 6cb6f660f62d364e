// The proxy layer against a fake proxy: the request bytes of every proxy type, the replies
// real servers seldom give (refusals, garbled or short replies, odd address types), and how
// the outcome reaches the packet socket.
#include <gtest/gtest.h>

#include "net/packetsocket.h"
#include "net/connconfig.h"
#include "net/proxylayer.h"
#include "platform/paths.h"
#include "support/hexbytes.h"
#include "support/scriptedtransport.h"
#include "support/tempdir.h"

using namespace zv::net;
using zvtest::FactoryFor;
using zvtest::Hex;
using zvtest::Wire;

namespace {

ProxyConfig MakeProxy(int type, const std::string& user = "", const std::string& password = "") {
  ProxyConfig c{};
  c.useProxy = 1;
  std::strcpy(c.host, "127.0.0.5");
  c.port = 1080;
  c.type = type;
  if (!user.empty() || !password.empty()) {
    c.auth = 1;
    std::strncpy(c.user, user.c_str(), 63);
    std::strncpy(c.password, password.c_str(), 63);
  }
  return c;
}

// Records each callback as a string, so a test can compare the whole sequence of connect results,
// sends, layer notices and received packets.
class ProxiedSocket : public CPacketSocket {
 public:
  explicit ProxiedSocket(IPasswordVault* vault = nullptr) : CPacketSocket(vault) {}
  std::vector<std::string> events;
  void OnConnect(int e) override { events.push_back("connect " + std::to_string(e)); }
  void OnSend(int) override { events.push_back("send"); }
  // Only type 1 callbacks are recorded, as "notice <code>" plus the text that param points to when
  // it is non-null; every call returns 1.
  int OnLayerCallback(CSocketLayer*, int type, int code, intptr_t param) override {
    if (type == 1)
      events.push_back("notice " + std::to_string(code) +
                       (param ? std::string(" ") + reinterpret_cast<const char*>(param) : std::string()));
    return 1;
  }
  // Records the packet type and the body as text, for example "packet 20 wxyz" for an RT_WELCOME
  // frame.
  void OnPacket(int32_t type, const uint8_t* body, int32_t n) override {
    events.push_back("packet " + std::to_string(type) + " " + std::string(reinterpret_cast<const char*>(body), n));
  }
};

// A socket through a proxy to target:7709, with the connection to the proxy made.
struct Rig {
  Wire w;
  ProxiedSocket s;
  // w is declared before s, so it exists when s gets the transport factory built on it.
  // connectResult keeps what Connect returned, because later failures arrive only as events.
  explicit Rig(const ProxyConfig& c, const std::string& target = "127.0.0.9", IPasswordVault* vault = nullptr)
      : s(vault) {
    s.SetTransportFactory(FactoryFor(w));
    EXPECT_TRUE(s.SetConnectSettings(c));
    EXPECT_TRUE(s.Create());
    connectResult = s.Connect(target.c_str(), 7709);
  }
  // Runs the queued work from Connect, then reports the TCP connection to the proxy as made, which
  // makes the layer send its first request.
  void ProxyAccepts() {
    w.Drain();  // a target lookup
    w.connected = true;
    w.Event(FD_CONNECT);
  }
  // The proxy sends bytes; what the layer posted runs.
  void Reply(const std::string& bytes) {
    w.inbox += bytes;
    w.Event(FD_READ);
    w.Drain();
  }
  // Returns what has been sent so far and empties the record, so the next check sees only new
  // bytes.
  std::string TakeSent() { return std::exchange(w.sent, {}); }
  bool connectResult = false;
};

}  // namespace

TEST(Base64, EncodesWithPaddingAndNoLineBreaks) {
  // 300 bytes are 100 groups of three, so the output is exactly 400 characters, with no padding
  // and no line breaks allowed.
  const std::string longText(300, 'x');
  struct Case {
    std::string in, out;
  } cases[] = {{"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"user:pass", "dXNlcjpwYXNz"},
               {std::string("\xff\x00\x10", 3), "/wAQ"}};
  for (auto& c : cases) EXPECT_EQ(CBase64Encoder::Encode(c.in), c.out) << c.in;
  const std::string b = CBase64Encoder::Encode(longText);
  EXPECT_EQ(b.size(), 400u);
  EXPECT_EQ(b.find_first_of("\r\n="), std::string::npos);
  char small[4];
  EXPECT_FALSE(CBase64Encoder::Encode("abc", 3, small, sizeof small));  // no room for the zero
}

TEST(ProxyLayer, RequestBytesOfEveryProxyType) {
  struct Case {
    const char* what;
    ProxyConfig config;
    std::string target;
    std::string request;  // what the proxy receives first
  } cases[] = {
      {"socks4 to an address", MakeProxy(PROXY_SOCKS4), "127.0.0.9", Hex("04 01 1E 1D 7F 00 00 09 00")},
      {"socks4a to a name that resolves", MakeProxy(PROXY_SOCKS4A), "quotes.local", Hex("04 01 1E 1D 7F 00 00 0A 00")},
      {"socks4a to a name that does not resolve", MakeProxy(PROXY_SOCKS4A), "far.away",
       Hex("04 01 1E 1D 00 00 00 01 00") + "far.away" + std::string(1, '\0')},
      {"socks5 without credentials", MakeProxy(PROXY_SOCKS5), "127.0.0.9", Hex("05 01 00")},
      {"socks5 with credentials", MakeProxy(PROXY_SOCKS5, "u", "p"), "127.0.0.9", Hex("05 02 02 00")},
      {"http to an address", MakeProxy(PROXY_HTTP11), "127.0.0.9",
       "CONNECT 127.0.0.9:7709 HTTP/1.1\r\nHost: 127.0.0.9:7709\r\n\r\n"},
      {"http with credentials to a name", MakeProxy(PROXY_HTTP11, "alice", "s3cret"), "quotes.local",
       "CONNECT quotes.local:7709 HTTP/1.1\r\nHost: quotes.local:7709\r\nAuthorization: Basic YWxpY2U6czNjcmV0\r\n"
       "Proxy-Authorization: Basic YWxpY2U6czNjcmV0\r\n\r\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Wire w;
    w.names["quotes.local"] = 0x7F00000A;
    ProxiedSocket s;
    s.SetTransportFactory(FactoryFor(w));
    ASSERT_TRUE(s.SetConnectSettings(c.config));
    ASSERT_TRUE(s.Create());
    EXPECT_TRUE(s.Connect(c.target.c_str(), 7709));
    // Connect reports success while still pending, and leaves WSAEWOULDBLOCK as the last error.
    EXPECT_EQ(GetLastSocketError(), WSAEWOULDBLOCK);
    w.Drain();
    EXPECT_EQ(w.host, "127.0.0.5");  // the proxy, never the target
    EXPECT_EQ(w.port, 1080);
    // Nothing passes while the handshake runs.
    EXPECT_EQ(s.Send("x", 1), -1);
    EXPECT_EQ(GetLastSocketError(), WSAEWOULDBLOCK);
    w.connected = true;
    w.Event(FD_CONNECT);
    // The first request goes out on the connect event, before any reply. For SOCKS5 it is only the
    // method offer: method 00, or methods 02 and 00 when credentials are set.
    EXPECT_EQ(w.sent, c.request);
    // OnConnect waits for the handshake to finish, so the socket has heard nothing yet.
    EXPECT_TRUE(s.events.empty());
  }
}

// SOCKS4 is granted by a 00 version byte followed by 5A; other replies end in notice 2 and
// OnConnect error 10053. For SOCKS5 the first reply picks a method: 00 leads straight to the
// connect request, 02 to the user/password exchange (01, length, user, length, password) and FF to
// notice 4.
TEST(ProxyLayer, HandshakeOutcomes) {
  const std::string socks5Ok = Hex("05 00 00 01 7F 00 00 09 1E 1D");
  // In the host-name case the connect reply is 4 + 1 + 20 + 2 = 27 bytes over three reads, and in
  // the IPv6 case 4 + 16 + 2 = 22 bytes in one read; both must be awaited in full.
  struct Case {
    const char* what;
    ProxyConfig config;
    std::vector<std::string> replies;  // one read event each
    std::vector<std::string> events;   // what the socket saw
    std::string sentAfterGreeting;     // the proxy's view after the first request
  } cases[] = {
      {"socks4 granted", MakeProxy(PROXY_SOCKS4), {Hex("00 5A 1E 1D 7F 00 00 09")}, {"connect 0", "send"}, ""},
      {"socks4 refused", MakeProxy(PROXY_SOCKS4), {Hex("00 5B 00 00 00 00 00 00")}, {"notice 2", "connect 10053"}, ""},
      {"socks4 reply of the wrong version", MakeProxy(PROXY_SOCKS4), {Hex("04 5A 00 00 00 00 00 00")},
       {"notice 2", "connect 10053"}, ""},
      {"socks4 reply in pieces", MakeProxy(PROXY_SOCKS4A), {Hex("00"), Hex("5A 1E"), Hex("1D 7F 00 00 09")},
       {"connect 0", "send"}, ""},
      {"socks5 without authentication", MakeProxy(PROXY_SOCKS5), {Hex("05 00"), socks5Ok}, {"connect 0", "send"},
       Hex("05 01 00 01 7F 00 00 09 1E 1D")},
      {"socks5 offered credentials, proxy wants none", MakeProxy(PROXY_SOCKS5, "u", "pw"), {Hex("05 00"), socks5Ok},
       {"connect 0", "send"}, Hex("05 01 00 01 7F 00 00 09 1E 1D")},
      {"socks5 user and password accepted", MakeProxy(PROXY_SOCKS5, "u", "pw"), {Hex("05 02"), Hex("01 00"), socks5Ok},
       {"connect 0", "send"}, Hex("01 01 75 02 70 77")},
      {"socks5 user and password refused", MakeProxy(PROXY_SOCKS5, "u", "pw"), {Hex("05 02"), Hex("01 01")},
       {"notice 5", "connect 10053"}, Hex("01 01 75 02 70 77")},
      {"socks5 wants credentials that were not given", MakeProxy(PROXY_SOCKS5), {Hex("05 02")},
       {"notice 6", "connect 10053"}, ""},
      {"socks5 no acceptable method", MakeProxy(PROXY_SOCKS5, "u", "pw"), {Hex("05 FF")}, {"notice 4", "connect 10053"},
       ""},
      {"socks5 method reply of the wrong version", MakeProxy(PROXY_SOCKS5), {Hex("04 00")},
       {"notice 2", "connect 10053"}, ""},
      {"socks5 connect refused", MakeProxy(PROXY_SOCKS5), {Hex("05 00"), Hex("05 05 00 01 00 00 00 00 00 00")},
       {"notice 2", "connect 10053"}, Hex("05 01 00 01 7F 00 00 09 1E 1D")},
      {"socks5 reply naming a 20-character host", MakeProxy(PROXY_SOCKS5),
       {Hex("05 00"), Hex("05 00 00 03 14") + std::string(20, 'h'), Hex("1E"), Hex("1D")}, {"connect 0", "send"},
       Hex("05 01 00 01 7F 00 00 09 1E 1D")},
      {"socks5 reply with an IPv6 address", MakeProxy(PROXY_SOCKS5),
       {Hex("05 00"), Hex("05 00 00 04") + std::string(16, '\1') + Hex("1E 1D")}, {"connect 0", "send"},
       Hex("05 01 00 01 7F 00 00 09 1E 1D")},
      {"http 200", MakeProxy(PROXY_HTTP11), {"HTTP/1.1 200 Connection established\r\n\r\n"}, {"connect 0", "send"}, ""},
      {"http 407", MakeProxy(PROXY_HTTP11, "a", "b"),
       {"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n"},
       {"notice 2 HTTP/1.1 407 Proxy Authentication Required", "connect 10053"}, ""},
      {"not http at all", MakeProxy(PROXY_HTTP11), {"SSH-2.0-OpenSSH\r\n"},
       {"notice 2 No valid HTTP reponse", "connect 10053"}, ""},
      {"http status line that never ends", MakeProxy(PROXY_HTTP11), {"HTTP/1.1 200 " + std::string(600, 'x')},
       {"notice 2 No valid HTTP reponse", "connect 10053"}, ""},
      {"http header that never ends", MakeProxy(PROXY_HTTP11),
       {"HTTP/1.1 200 OK\r\n" + std::string(kMaxHttpReply, 'x')},
       {"notice 2 HTTP/1.1 200 OK", "connect 10053"}, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r(c.config);
    r.ProxyAccepts();
    r.TakeSent();
    // Each reply is delivered as its own read event, so split replies check that the layer keeps
    // partial bytes between reads.
    for (size_t i = 0; i < c.replies.size(); ++i) {
      r.Reply(c.replies[i]);
      // Only the request sent after the first reply is checked, because TakeSent already dropped
      // the opening request made on connect.
      if (i == 0 && !c.sentAfterGreeting.empty()) {
        EXPECT_EQ(r.TakeSent(), c.sentAfterGreeting);
      }
    }
    EXPECT_EQ(r.s.events, c.events);
    // A failed handshake leaves nothing for the socket to read as data.
    const bool ok = !c.events.empty() && c.events[0] == "connect 0";
    EXPECT_EQ(r.s.Send("abc", 3), ok ? 3 : -1);
  }
}

// Bytes that follow the proxy's reply in the same read go on to the packet layer, so the frame is
// seen after "connect 0" and before "send".
TEST(ProxyLayer, BytesAfterTheReplyReachThePacketLayer) {
  // An 18-byte header plus the 4-byte body; RT_WELCOME appears as type 20 in the recorded event.
  const std::string frame = EncodeServerFrame(RT_WELCOME, "wxyz", 4);
  struct Case {
    const char* what;
    ProxyConfig config;
    std::vector<std::string> replies;
  } cases[] = {
      {"http", MakeProxy(PROXY_HTTP11), {"HTTP/1.0 200 OK\r\nVia: x\r\n\r\n" + frame}},
      {"socks4", MakeProxy(PROXY_SOCKS4), {Hex("00 5A 00 00 00 00 00 00") + frame}},
      {"socks5", MakeProxy(PROXY_SOCKS5), {Hex("05 00"), Hex("05 00 00 01 00 00 00 00 00 00") + frame}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r(c.config);
    r.ProxyAccepts();
    for (auto& reply : c.replies) r.Reply(reply);
    EXPECT_EQ(r.s.events, (std::vector<std::string>{"connect 0", "packet 20 wxyz", "send"}));
  }
}

TEST(ProxyLayer, ConnectionFailures) {
  {
    SCOPED_TRACE("the proxy refuses the connection");
    Rig r(MakeProxy(PROXY_SOCKS5));
    // The proxy refusing the TCP connection gives notice 1, then OnConnect with 10061, the
    // WSAECONNREFUSED value passed in.
    r.w.Event(FD_CONNECT, WSAECONNREFUSED);
    r.w.Drain();
    EXPECT_EQ(r.s.events, (std::vector<std::string>{"notice 1", "connect 10061"}));
  }
  {
    SCOPED_TRACE("socks4 and a target name that does not resolve");
    Rig r(MakeProxy(PROXY_SOCKS4), "far.away");
    // Connect still returns true; the failure comes out only when the queued work runs, as notice
    // 7 and error 10022.
    EXPECT_TRUE(r.connectResult);
    r.w.Drain();
    EXPECT_EQ(r.w.connects, 0);  // the proxy is never contacted
    EXPECT_EQ(r.s.events, (std::vector<std::string>{"notice 7", "connect 10022"}));
  }
  {
    SCOPED_TRACE("the proxy hangs up in the middle of its reply");
    Rig r(MakeProxy(PROXY_SOCKS5));
    r.ProxyAccepts();
    r.Reply(Hex("05"));
    // Only one byte of the method reply has arrived, so the close ends the handshake as a failure.
    r.w.peerClosed = true;
    r.w.Event(FD_CLOSE);
    r.w.Drain();
    EXPECT_EQ(r.s.events, (std::vector<std::string>{"notice 2", "connect 10053"}));
  }
  {
    SCOPED_TRACE("a proxy port out of range");
    Wire w;
    ProxiedSocket s;
    s.SetTransportFactory(FactoryFor(w));
    ProxyConfig c = MakeProxy(PROXY_HTTP11);
    // 70000 is beyond the 16-bit port range. Connect fails at once with notice 1, and no OnConnect
    // event follows.
    c.port = 70000;
    ASSERT_TRUE(s.SetConnectSettings(c));
    ASSERT_TRUE(s.Create());
    EXPECT_FALSE(s.Connect("127.0.0.9", 7709));
    EXPECT_EQ(s.events, (std::vector<std::string>{"notice 1"}));
    EXPECT_EQ(w.connects, 0);
  }
}

TEST(ProxyLayer, PeerNameIsTheTargetAndACloseForgetsTheSettings) {
  Rig r(MakeProxy(PROXY_SOCKS5, "u", "pw"));
  r.ProxyAccepts();
  r.Reply(Hex("05 00"));
  r.Reply(Hex("05 00 00 01 7F 00 00 01 04 00"));
  // While a proxy is set, ProxyLayer returns the current layer, which this cast takes to be a
  // CProxySocketLayer.
  auto* layer = static_cast<CProxySocketLayer*>(r.s.ProxyLayer());
  std::string address;
  unsigned port = 0;
  ASSERT_TRUE(layer->GetPeerName(address, port));
  EXPECT_EQ(address, "127.0.0.9");
  EXPECT_EQ(port, 7709u);
  r.s.Close();
  // A closed layer never connects again, and never directly: the next connection gets a new
  // layer from the setting.
  r.w.connects = 0;
  EXPECT_FALSE(layer->Connect("127.0.0.9", 7709));
  EXPECT_EQ(r.w.connects, 0);
}

TEST(ProxyLayer, ANewSettingReplacesTheLayerAndNoSettingConnectsDirectly) {
  Wire w;
  ProxiedSocket s;
  s.SetTransportFactory(FactoryFor(w));
  ASSERT_TRUE(s.SetConnectSettings(MakeProxy(PROXY_SOCKS5)));
  ASSERT_TRUE(s.SetConnectSettings(MakeProxy(PROXY_HTTP11)));  // never created: replaced at once
  ASSERT_TRUE(s.Create());
  // A setting cannot change once Create has made a handle, so the HTTP setting stays in force.
  EXPECT_FALSE(s.SetConnectSettings(ProxyConfig{}));  // refused while there is a handle
  s.Connect("127.0.0.9", 7709);
  w.connected = true;
  w.Event(FD_CONNECT);
  // rfind from position 0 matches only at the start, so this checks that the first bytes sent are
  // an HTTP CONNECT line.
  EXPECT_EQ(w.sent.rfind("CONNECT ", 0), 0u);
  s.Close();
  w.sent.clear();
  // After Close, an empty config is accepted and removes the layer.
  ASSERT_TRUE(s.SetConnectSettings(ProxyConfig{}));
  EXPECT_EQ(s.ProxyLayer(), nullptr);
  ASSERT_TRUE(s.Create());
  s.Connect("127.0.0.9", 7709);
  // Without a layer, the transport connects to the target itself.
  EXPECT_EQ(w.host, "127.0.0.9");
  EXPECT_EQ(w.port, 7709);
}

TEST(PacketSocket, BuffersAreMadeWhenTheFirstBytesArrive) {
  Wire w;
  ProxiedSocket s;
  s.SetTransportFactory(FactoryFor(w));
  ASSERT_TRUE(s.Create());
  s.Connect("127.0.0.9", 7709);
  w.connected = true;
  w.Event(FD_CONNECT);
  // Neither buffer exists right after connecting.
  EXPECT_FALSE(s.Framer().HasReceiveBuffer());
  EXPECT_FALSE(s.Framer().HasInflateBuffer());
  const std::string body(3000, 'z');
  // A compressed 3000-byte body needs the inflate buffer as well as the receive buffer.
  w.inbox = EncodeServerFrame(RT_WELCOME, body.data(), body.size(), true);
  w.Event(FD_READ);
  EXPECT_TRUE(s.Framer().HasReceiveBuffer());
  EXPECT_TRUE(s.Framer().HasInflateBuffer());
  // The packet event carries the decompressed body.
  EXPECT_EQ(s.events, (std::vector<std::string>{"connect 0", "packet 20 " + body}));
}

// ---------------------------------------------------------------- the stored setting

namespace {

// Store keeps one password whatever its key, Fetch answers only for kProxyPasswordKey and only
// when something is kept, and Erase forgets it.
struct MemoryVault : IPasswordVault {
  std::string kept;
  bool Store(const std::string&, const std::string& pw) override {
    kept = pw;
    return true;
  }
  bool Fetch(const std::string& key, std::string& pw) override {
    if (key != kProxyPasswordKey || kept.empty()) return false;
    pw = kept;
    return true;
  }
  void Erase(const std::string&) override { kept.clear(); }
};

}  // namespace

TEST(ProxyLayer, TheStoredPasswordComesFromTheVault) {
  zvtest::TempRoot root;
  MemoryVault vault;
  // Saving goes through the vault, so the password is held there rather than in the config file.
  ASSERT_TRUE(CProxyConfig(&vault).Save(MakeProxy(PROXY_HTTP11, "alice", "s3cret")));
  ProxyConfig stored{};
  // A config reader without a vault gets the stored settings back with an empty password.
  ASSERT_EQ(CProxyConfig().Load(stored), 1);
  EXPECT_EQ(stored.password[0], 0);  // not in the file
  // Given the vault, the socket fetches the password when it builds the request, so the Basic
  // credential for alice appears in the CONNECT headers.
  Rig r(stored, "127.0.0.9", &vault);
  r.ProxyAccepts();
  EXPECT_NE(r.w.sent.find("Proxy-Authorization: Basic YWxpY2U6czNjcmV0\r\n"), std::string::npos);
}
