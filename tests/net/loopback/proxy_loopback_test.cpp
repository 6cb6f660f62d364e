// Sessions and downloads through real proxy servers on 127.0.0.1: microsocks (SOCKS5, with and
// without user and password), danted (SOCKS4, SOCKS4A, SOCKS5) and tinyproxy (HTTP CONNECT
// with Basic authentication). A test is skipped, with the reason, only when its server is not
// installed.
#include "downloadrig.h"

#include "datastore/document/plimodoc.h"
#include "net/proxylayer.h"
#include "net/qt/quotesessiontimer.h"
#include "net/quotesession.h"
#include "support/proxyservers.h"

using namespace zvtest;
using namespace zv::net;

namespace {

struct SessionUiLog : ISessionUi {
  std::vector<std::string> status;  // UTF-8
  bool loginEnabled = false;
  void SetStatusText(const std::string& gbk) override { status.push_back(zv::GbkToUtf8(gbk)); }
  void EnableLoginButton() override { loginEnabled = true; }
  bool Saw(const std::string& utf8) const { return std::find(status.begin(), status.end(), utf8) != status.end(); }
};

ProxyConfig Proxy(int type, int port, const std::string& user = "", const std::string& password = "") {
  ProxyConfig c{};
  c.useProxy = 1;
  std::strcpy(c.host, "127.0.0.1");
  c.port = port;
  c.type = type;
  if (!user.empty()) {
    c.auth = 1;
    std::strncpy(c.user, user.c_str(), 63);
    std::strncpy(c.password, password.c_str(), 63);
  }
  return c;
}

int32_t Day(int y, int m, int d) { return static_cast<int32_t>(zv::MakeLocalTime(y, m, d)); }

class ProxyLoopback : public DownloadLoopback {
 protected:
  // Logs in through the proxy and waits for the initial package; false when it never came.
  bool SessionThrough(TestServer& server, const ProxyConfig& proxy, SessionUiLog& log) {
    CProxyConfig::SetOverride(&proxy);
    CQuoteSession session(stores.Doc(), stores.Compute(), &log);
    QuoteSessionTimer t(session, 10);
    if (!session.ConnectServer("127.0.0.1", server.Port(), "demo", "demo")) return false;
    const bool in = WaitFor([&] { return session.Counters().initPackages == 1 || log.loginEnabled; });
    const bool ok = in && session.Counters().logins == 1 && session.Counters().stocksReceived > 2000;
    session.CloseConnection();
    return ok;
  }
  // Day bars of two days through the proxy; the files must hold what the server served.
  void DownloadThrough(TestServer& server, const ProxyConfig& proxy) {
    CProxyConfig::SetOverride(&proxy);
    ui = DownloadUiLog{};
    Start(server, Day(2026, 12, 10), Day(2026, 12, 11) + 86399, true, false);
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(ui.endCode, CKlineDownload::kEndDone);
    const Digest d = FileDigest(stores.Doc().KlineFiles(), true);
    EXPECT_GT(d.stocks, 2000);
    EXPECT_EQ(d.Text(), ServedDigest(server, true));
    timer.reset();
    download.reset();
  }
  void Through(ProxyServer& proxy, int type, const std::string& user = "", const std::string& password = "") {
    SCOPED_TRACE("proxy type " + std::to_string(type));
    TestServer server(DownloadServerArgs());
    ASSERT_TRUE(server.Running());
    SessionUiLog log;
    EXPECT_TRUE(SessionThrough(server, Proxy(type, proxy.Port(), user, password), log));
    DownloadThrough(server, Proxy(type, proxy.Port(), user, password));
  }
};

#define START_PROXY(var, ...)                     \
  ProxyServer var(__VA_ARGS__);                   \
  if (!var.Installed()) GTEST_SKIP() << var.Why(); \
  ASSERT_TRUE(var.Running()) << var.Why()

}  // namespace

TEST_F(ProxyLoopback, MicrosocksWithAndWithoutPassword) {
  START_PROXY(open, ProxyKind::Microsocks);
  Through(open, PROXY_SOCKS5);
  START_PROXY(guarded, ProxyKind::Microsocks, "alice", "s3cret");
  Through(guarded, PROXY_SOCKS5, "alice", "s3cret");

  // A wrong password is refused with the proxy's own error, at once.
  TestServer server(DownloadServerArgs());
  SessionUiLog log;
  EXPECT_FALSE(SessionThrough(server, Proxy(PROXY_SOCKS5, guarded.Port(), "alice", "wrong"), log));
  EXPECT_TRUE(log.Saw("代理服务器用户名或者密码错"));
  EXPECT_TRUE(log.Saw("连接服务器失败，错误代码:10053"));
  EXPECT_TRUE(log.loginEnabled);
  // No credentials at all for a proxy that wants them.
  SessionUiLog none;
  EXPECT_FALSE(SessionThrough(server, Proxy(PROXY_SOCKS5, guarded.Port()), none));
  EXPECT_TRUE(none.Saw("无法确定代理服务器的认证类型"));
}

TEST_F(ProxyLoopback, DanteSocks4Socks4aAndSocks5) {
  START_PROXY(dante, ProxyKind::Dante);
  Through(dante, PROXY_SOCKS4);
  Through(dante, PROXY_SOCKS4A);
  Through(dante, PROXY_SOCKS5);
}

TEST_F(ProxyLoopback, TinyproxyHttpConnectWithBasicAuthentication) {
  START_PROXY(tiny, ProxyKind::Tinyproxy, "alice", "s3cret");
  Through(tiny, PROXY_HTTP11, "alice", "s3cret");

  TestServer server(DownloadServerArgs());
  SessionUiLog log;
  EXPECT_FALSE(SessionThrough(server, Proxy(PROXY_HTTP11, tiny.Port(), "alice", "wrong"), log));
  EXPECT_TRUE(log.Saw("请求失败，代理服务器无法连接目标服务器"));
  EXPECT_TRUE(log.Saw("连接服务器失败，错误代码:10053"));

  // A download through a refusing proxy ends the attempt without a restart.
  CProxyConfig::SetOverride(nullptr);
  const ProxyConfig wrong = Proxy(PROXY_HTTP11, tiny.Port(), "alice", "wrong");
  CProxyConfig::SetOverride(&wrong);
  Start(server, Day(2026, 12, 10), Day(2026, 12, 11), true, false);
  ASSERT_TRUE(WaitFor([&] { return ui.Saw("无法连接服务器"); }));
  EXPECT_EQ(download->Socket(), nullptr);
  EXPECT_FALSE(download->RetryPending());
  EXPECT_FALSE(download->IsRunning());
}
