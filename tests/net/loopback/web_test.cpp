// The terminal's web requests against the test server's web role on 127.0.0.1: the server
// list and its cache, web login, the update check, data notices, and the request bounds.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "datastore/maintenance/caiwufile.h"
#include "datastore/stockkind.h"
#include "net/connconfig.h"
#include "net/datanotice.h"
#include "net/encryptedlinefile.h"
#include "net/proxylayer.h"
#include "net/qt/datanoticetask.h"
#include "net/qt/qtwebget.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"
#include "net/updatecheck.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/services.h"
#include "support/proxyservers.h"
#include "support/qtwait.h"
#include "support/runcommand.h"
#include "support/tempdir.h"
#include "support/testserver.h"

using namespace zv::net;

namespace {

const std::string kTool = ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool";

class Web : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "net_tests";
    static char* argv[] = {name, nullptr};
    s_app = new QCoreApplication(argc, argv);
    zv::SetupTimeZone();
  }
  static void TearDownTestSuite() {
    delete s_app;
    s_app = nullptr;
  }
  void SetUp() override {
    std::filesystem::create_directories(root.file("plugin"));
    std::filesystem::create_symlink(ZORVAN_BINARY_DIR "/plugin/libEncrypt.so", root.file("plugin/libEncrypt.so"));
    zv::MakeDirs(root.file("cfg"));
  }
  std::string Base(const zvtest::TestServer& s) const {
    return "http://127.0.0.1:" + std::to_string(s.WebPort()) + "/qernwalz/";
  }
  std::string Tool(const std::string& args) const {
    return zvtest::RunCommand(kTool + " --root " + root.path() + " " + args + " 2>/dev/null");
  }

  zvtest::TempRoot root;
  CQtWebGet web;
  static QCoreApplication* s_app;
};
QCoreApplication* Web::s_app = nullptr;

TEST_F(Web, ServerListIsFetchedCachedAndThenServedFromTheCache) {
  std::string expected;
  {
    zvtest::TestServer server({"--web-port", "0", "--tick-ms", "0"});
    ASSERT_GT(server.WebPort(), 0);
    const std::string q = std::to_string(server.Port());
    const std::string base = "http://127.0.0.1:" + std::to_string(server.WebPort()) + "/qernwalz";
    ASSERT_EQ(server.Command("web servers one#127.0.0.1#" + q + ";two#localhost#7710;skipped#h#0;"),
              "ok web servers");
    // The configuration names a back-up that refuses connections; the main one answers.
    EXPECT_EQ(Tool("config write version=5 server=" + base + " bakserver=http://127.0.0.1:1/x"), "");
    expected = "one,127.0.0.1," + q + "\ntwo,localhost,7710\n";
    EXPECT_EQ(Tool("servers"), expected);
    EXPECT_EQ(server.Command("web requests"), "ok /qernwalz/ClientServerList.asp?id=5");
    std::string cache;
    ASSERT_TRUE(zv::ReadWholeFile(root.file("cfg/servers.dat"), cache));
    EXPECT_EQ(cache, "one#127.0.0.1#" + q + ";two#localhost#7710;skipped#h#0;");
  }
  // The web role is gone: the same list comes from the cache.
  EXPECT_EQ(Tool("servers"), expected);
}

// A list longer than the client's 5120 bytes is no list: the cache of the last good one serves,
// untouched; one that fits is taken whole.
TEST_F(Web, ServerListLongerThanTheRoomLeavesTheCachedList) {
  zvtest::TestServer server({"--web-port", "0", "--tick-ms", "0"});
  ASSERT_GT(server.WebPort(), 0);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.WebPort()) + "/qernwalz";
  EXPECT_EQ(Tool("config write version=5 server=" + base + " bakserver=http://127.0.0.1:1/x"), "");
  auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };

  ASSERT_EQ(server.Command("web long-servers 5000"), "ok web long-servers");
  std::string listed = Tool("servers");
  EXPECT_GT(lines(listed), 200);
  EXPECT_EQ(listed.rfind("S1,127.0.0.1,", 0), 0u) << listed.substr(0, 80);
  std::string cache;
  ASSERT_TRUE(zv::ReadWholeFile(root.file("cfg/servers.dat"), cache));
  EXPECT_LE(cache.size(), 5120u);
  EXPECT_GE(cache.size(), 5000u);

  ASSERT_EQ(server.Command("web long-servers 5200"), "ok web long-servers");
  server.Command("web requests");
  EXPECT_EQ(Tool("servers"), listed);
  EXPECT_EQ(server.Command("web requests"), "ok /qernwalz/ClientServerList.asp?id=5");  // it was asked
  std::string after;
  ASSERT_TRUE(zv::ReadWholeFile(root.file("cfg/servers.dat"), after));
  EXPECT_EQ(after, cache);
}

TEST_F(Web, PasswordWithQuerySeparatorsArrivesIntact) {
  zvtest::TestServer server({"--web-port", "0", "--tick-ms", "0", "--account", "bob:a&b=c d%"});
  ASSERT_GT(server.WebPort(), 0);
  EXPECT_EQ(LoginToWeb(web, Base(server), "bob", "a&b=c d%"), 1);
  EXPECT_EQ(LoginToWeb(web, Base(server), "bob", "a&b"), 0);
  EXPECT_EQ(server.Command("web requests"),
            "ok /qernwalz/Login.aspx?LoginName=bob&Password=a%26b%3Dc%20d%25 "
            "/qernwalz/Login.aspx?LoginName=bob&Password=a%26b");
  std::string log;
  zv::ReadWholeFile(root.file("log.txt"), log);
  EXPECT_NE(log.find("login to web faied,the server response:login failed"), std::string::npos);
  EXPECT_EQ(log.find("a%26b"), std::string::npos);
  EXPECT_EQ(log.find("Password"), std::string::npos);
  int32_t session = 4711;
  EXPECT_EQ(LogoutWeb(web, Base(server), session), 1);
  EXPECT_EQ(session, 0);
}

TEST_F(Web, UpdateCheckAnswersNothingNewerRequiredAndTimeOut) {
  zvtest::TestServer server({"--web-port", "0", "--tick-ms", "0"});
  ASSERT_GT(server.WebPort(), 0);
  const std::string ini = zv::StorePath("cfg\\system.ini");
  zv::WritePrivateProfileString("update", "URL", "update.asp", ini);
  zv::WritePrivateProfileString("update", "product", "zorvan", ini);
  zv::WritePrivateProfileString("update", "version", "2.9", ini);
  struct Case {
    const char* reply;
    const char* printed;
  } cases[] = {
      {"web update 2.9 TRUE", "0 2.9\n"},
      {"web update 2.10 FALSE", "1 2.10\n"},
      {"web update 2.10 TRUE", "2 2.10\n"},
      {"web update-raw <unclosed", "0 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    ASSERT_EQ(server.Command(c.reply).rfind("ok", 0), 0u);
    EXPECT_EQ(Tool("update-check --base " + Base(server)), c.printed);
  }
  EXPECT_EQ(server.Command("web requests").find("/qernwalz/update.asp?product=zorvan&version=2.9"), 3u);
  // The service's path is the installation's choice: the check is known by its query.
  for (const char* path : {"cgi/CheckVersion.aspx", "v"}) {
    SCOPED_TRACE(path);
    zv::WritePrivateProfileString("update", "URL", path, ini);
    server.Command("web update 2.10 FALSE");
    EXPECT_EQ(Tool("update-check --base " + Base(server)), "1 2.10\n");
  }
  zv::WritePrivateProfileString("update", "URL", "update.asp", ini);
  // A server that does not answer in time: nothing newer, and the terminal goes on.
  server.Command("web update 3.0 TRUE");
  server.Command("web delay 3000");
  CUpdateChecker checker(web, Base(server));
  checker.SetTimeoutMs(300);
  EXPECT_EQ(checker.CheckUpdate(), 0);
  // Nobody listening at all.
  EXPECT_EQ(Tool("update-check --base http://127.0.0.1:1/q/"), "0 \n");
}

TEST_F(Web, BodiesLargerThanTheRoomAreFailuresAndErrorsAreNotBodies) {
  zvtest::TestServer server({"--web-port", "0", "--tick-ms", "0"});
  ASSERT_GT(server.WebPort(), 0);
  std::string out;
  const std::string url = Base(server) + "power.dat";
  int full = web.HttpGet(url, out, kDataFileRoom);
  ASSERT_GT(full, 8);
  EXPECT_EQ(web.HttpGet(url, out, static_cast<size_t>(full)), full);
  EXPECT_EQ(web.HttpGet(url, out, static_cast<size_t>(full - 1)), -1);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(web.HttpGet(Base(server) + "nothing.here", out, 1024), -1);
  EXPECT_EQ(web.HttpGet("ftp://127.0.0.1/x", out, 1024), -1);
  // A query never reaches the log.
  EXPECT_EQ(web.HttpGet("http://127.0.0.1:1/q/a.asp?Password=hunter2", out, 1024), -1);
  std::string log;
  zv::ReadWholeFile(root.file("log.txt"), log);
  EXPECT_NE(log.find("127.0.0.1:1,"), std::string::npos);
  EXPECT_EQ(log.find("hunter2"), std::string::npos);
}

TEST_F(Web, DataNoticeOfTheSessionFetchesAppliesAndRefusesOtherHosts) {
  zvtest::TestServer server({"--web-port", "0", "--tick-ms", "0"});
  ASSERT_GT(server.WebPort(), 0);
  CSessionStores stores;
  ASSERT_TRUE(stores.Open());
  // The stocks the web role's ex-rights block names.
  std::string block;
  ASSERT_GT(web.HttpGet(Base(server) + "power.dat", block, kDataFileRoom), 0);
  std::vector<std::pair<std::string, int>> stocks;
  for (size_t off = 8; off + 20 <= block.size(); off += 20) {
    ChuquanPacketItem it;
    std::memcpy(&it, block.data() + off, sizeof it);
    if (it.head.marker != -1) continue;
    stocks.emplace_back(it.head.code, it.head.market == MARKET_SH ? 1 : 4);
    stores.Doc().m_stockData.AddOrRenameStock(it.head.code, "x", "x", stocks.back().second);
  }
  ASSERT_FALSE(stocks.empty());
  server.Command("web requests");

  CDataNoticeHandler handler(web, stores.Compute());
  handler.SetWebBase(Base(server));
  CQuoteSession session(stores.Doc(), stores.Compute());
  session.SetDataNoticeHandler(&handler);
  auto deal = [&](const DataFileNotice& n) {
    session.DealServerResponse(RT_DATA_NOTICE, reinterpret_cast<const uint8_t*>(&n), sizeof n);
  };
  const std::string version = "2026121400001";
  // Another host (by name) with the same port: refused before any request.
  deal(MakeDataFileNotice(version, "http://localhost:" + std::to_string(server.WebPort()) + "/qernwalz/power.dat", "", ""));
  EXPECT_EQ(server.Command("web requests"), "ok");
  EXPECT_EQ(zv::GetPrivateProfileString("PLIMO", "power", "", zv::StorePath("cfg\\system.ini")), "");

  deal(MakeDataFileNotice(version, Base(server) + "power.dat", "", ""));
  EXPECT_EQ(server.Command("web requests"), "ok /qernwalz/power.dat");
  EXPECT_EQ(zv::GetPrivateProfileString("PLIMO", "power", "", zv::StorePath("cfg\\system.ini")), version);
  for (const auto& [code, kind] : stocks) {
    SCOPED_TRACE(code);
    ChuquanRecord* items = nullptr;
    EXPECT_EQ(stores.Doc().m_stockData.GetChuquanList(code.c_str(), kind, items), 2);
  }
}

TEST_F(Web, DataNoticeOnTheGuiThreadFetchesOnAWorkerAndAppliesBack) {
  zvtest::TestServer server({"--web-port", "0", "--tick-ms", "0"});
  ASSERT_GT(server.WebPort(), 0);
  CSessionStores stores;
  ASSERT_TRUE(stores.Open());
  CDataNoticeHandler handler(web, stores.Compute());
  handler.SetWebBase(Base(server));
  std::string imported;
  Qt::HANDLE importThread = nullptr;
  handler.SetCaiwuImport([&](const std::string& path) {
    importThread = QThread::currentThreadId();
    return zv::ReadWholeFile(path, imported);
  });
  QObject gui;
  bool finished = false;
  std::vector<CDataNoticeHandler::Job> jobs;
  HandleDataNoticeAsync(&gui, handler, MakeDataFileNotice("", "", "2026121400002", Base(server) + "cwsj.fin"),
                        [&](const std::vector<CDataNoticeHandler::Job>& j) {
                          jobs = j;
                          finished = true;
                        });
  ASSERT_TRUE(zvtest::WaitFor([&] { return finished; }));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].result, CDataNoticeHandler::kApplied);
  EXPECT_EQ(importThread, QThread::currentThreadId());
  EXPECT_EQ(imported.size() % 166, 8u);
  EXPECT_EQ(zv::GetPrivateProfileString("PLIMO", "fin", "", zv::StorePath("cfg\\system.ini")), "2026121400002");
}

}  // namespace

namespace {

// A server on 127.0.0.1 that answers one request with canned bytes and hangs up.
class OneReplyServer {
 public:
  explicit OneReplyServer(std::string reply) : m_reply(std::move(reply)) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(m_fd, 1) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] {
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, 10000) != 1) return;
      const int c = ::accept(m_fd, nullptr, nullptr);
      if (c < 0) return;
      std::string& request = m_request;
      char buf[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 10000) != 1) break;
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      (void)!::write(c, m_reply.data(), m_reply.size());
      ::close(c);
    });
  }
  ~OneReplyServer() {
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
  }
  int Port() const { return m_port; }
  // The request head it read; waits for the one connection to end.
  const std::string& Request() {
    if (m_thread.joinable()) m_thread.join();
    return m_request;
  }

 private:
  std::string m_reply;
  std::string m_request;
  int m_fd = -1;
  int m_port = 0;
  std::thread m_thread;
};

}  // namespace

// A reply that ends before its body does is a failure, never an empty or partial success.
TEST_F(Web, AReplyCutShortIsAFailure) {
  struct Case {
    const char* name;
    std::string reply;
    int expected;
  } cases[] = {
      {"whole", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", 5},
      {"fewer bytes than Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nhello", -1},
      {"Content-Length and no body", "HTTP/1.1 200 OK\r\nContent-Length: 40\r\nConnection: close\r\n\r\n", -1},
      {"chunked and whole",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n2\r\nhe\r\n3\r\nllo\r\n0\r\n\r\n", 5},
      {"chunked without its last chunk",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n5\r\nwor", -1},
      {"chunked without the closing chunk",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneReplyServer server(c.reply);
    ASSERT_GT(server.Port(), 0);
    std::string out = "stale";
    EXPECT_EQ(web.HttpGet("http://127.0.0.1:" + std::to_string(server.Port()) + "/power.dat", out, 1024), c.expected);
    EXPECT_EQ(out, c.expected > 0 ? "hello" : "");
  }
}

// The same body through a SOCKS5 and an HTTP proxy, each asking for a user and password; a wrong
// password is a failure, not a body.
TEST_F(Web, RequestsGoThroughTheConfiguredProxy) {
  zvtest::TestServer server({"--web-port", "0", "--tick-ms", "0"});
  ASSERT_GT(server.WebPort(), 0);
  const std::string url = Base(server) + "cwsj.fin";
  std::string direct;
  ASSERT_GT(web.HttpGet(url, direct, kDataFileRoom), 8);
  struct Case {
    const char* name;
    zvtest::ProxyKind kind;
    int type;
  } cases[] = {{"SOCKS5", zvtest::ProxyKind::Microsocks, 3}, {"HTTP", zvtest::ProxyKind::Tinyproxy, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zvtest::ProxyServer proxy(c.kind, "alice", "s3cret");
    if (!proxy.Installed()) {
      ADD_FAILURE() << proxy.Why();
      continue;
    }
    ASSERT_TRUE(proxy.Running()) << proxy.Why();
    for (const char* password : {"s3cret", "wrong"}) {
      ProxyConfig p{};
      p.useProxy = 1;
      std::strcpy(p.host, "127.0.0.1");
      p.port = proxy.Port();
      p.type = c.type;
      p.auth = 1;
      std::strcpy(p.user, "alice");
      std::strcpy(p.password, password);
      CProxyConfig::SetOverride(&p);
      std::string body = "stale";
      const int n = web.HttpGet(url, body, kDataFileRoom, WebGetOptions{5000, 0});
      CProxyConfig::SetOverride(nullptr);
      if (std::strcmp(password, "s3cret") == 0) {
        EXPECT_EQ(n, static_cast<int>(direct.size()));
        EXPECT_EQ(body, direct);
      } else {
        EXPECT_EQ(n, -1);
        EXPECT_EQ(body, "");
      }
    }
  }
}

// The user and password go to an HTTP proxy as the settings hold their bytes (GBK), in Basic
// credentials the proxy can decode back to them.
TEST_F(Web, AnHttpProxyGetsTheCredentialsBytesAsStored) {
  struct Case {
    std::string user, password, basic;
  } cases[] = {
      {"alice", "s3cret", "YWxpY2U6czNjcmV0"},
      {zv::Utf8ToGbk("张三"), zv::Utf8ToGbk("密码") + '\xff' + '1', "1cXI/TrD3MLr/zE="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.basic);
    OneReplyServer proxy("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    ASSERT_GT(proxy.Port(), 0);
    ProxyConfig p{};
    p.useProxy = 1;
    std::strcpy(p.host, "127.0.0.1");
    p.port = proxy.Port();
    p.type = PROXY_HTTP11;
    p.auth = 1;
    std::strcpy(p.user, c.user.c_str());
    std::strcpy(p.password, c.password.c_str());
    CProxyConfig::SetOverride(&p);
    std::string body;
    const int n = web.HttpGet("http://example.invalid:8080/power.dat", body, 1024, WebGetOptions{5000, 0});
    CProxyConfig::SetOverride(nullptr);
    EXPECT_EQ(n, 5);
    const std::string& request = proxy.Request();
    EXPECT_EQ(request.rfind("GET http://example.invalid:8080/power.dat HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nProxy-Authorization: Basic " + c.basic + "\r\n"), std::string::npos) << request;
  }
}

// Without a configured proxy the system's HTTP proxy takes the request, with its user and
// password (UTF-8) in Basic credentials; a refusal is logged without the password or the header.
TEST_F(Web, TheSystemHttpProxyGetsItsCredentialsAndTheLogNeither) {
  struct Case {
    const char* name;
    std::string reply;
    int expected;
  } cases[] = {
      {"served", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", 5},
      {"refused", "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", -1},
  };
  const std::string basic = "Ym9iOnBAc3M6d8O2cmQ=";  // "bob:p@ss:wörd"
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneReplyServer proxy(c.reply);
    ASSERT_GT(proxy.Port(), 0);
    const std::string system = "http://bob:p%40ss%3Aw%C3%B6rd@127.0.0.1:" + std::to_string(proxy.Port());
    ::setenv("http_proxy", system.c_str(), 1);
    ::unsetenv("no_proxy");
    std::string body;
    const int n = web.HttpGet("http://example.invalid:8080/power.dat", body, 1024, WebGetOptions{5000, 0});
    ::unsetenv("http_proxy");
    EXPECT_EQ(n, c.expected);
    const std::string& request = proxy.Request();
    EXPECT_EQ(request.rfind("GET http://example.invalid:8080/power.dat HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nProxy-Authorization: Basic " + basic + "\r\n"), std::string::npos) << request;
  }
  std::string log;
  zv::ReadWholeFile(root.file("log.txt"), log);
  EXPECT_NE(log.find(zv::Utf8ToGbk("Internet读取响应失败,错误码:407")), std::string::npos) << log;
  for (const char* secret : {"p@ss", "w\xC3\xB6rd", "Ym9iOnBAc3M6d8O2cmQ", "Proxy-Authorization"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// The F10 texts the server writes into a demo root read back as the figures its financial block
// serves: F10 shows a page, and the figures reach the base information either way.
TEST_F(Web, GeneratedF10TextsCarryTheFinancialBlocksFigures) {
  zvtest::TestServer server({"--web-port", "0", "--tick-ms", "0", "--f10-root", root.path()});
  ASSERT_GT(server.WebPort(), 0);
  std::string block;
  ASSERT_GT(web.HttpGet(Base(server) + "cwsj.fin", block, kDataFileRoom), 8);
  CSessionStores stores;
  ASSERT_TRUE(stores.Open());
  CRealTimeData& table = stores.Doc().m_stockData;
  std::vector<std::pair<std::string, int>> stocks;
  for (size_t off = 8; off + FXJ_CAIWU_RECORD_BYTES <= block.size(); off += FXJ_CAIWU_RECORD_BYTES) {
    const std::string code(block.data() + off + 4, 6);
    const int kind = GetStockKind(block[off + 1] == 'H' ? MARKET_SH : MARKET_SZ, code);
    stocks.emplace_back(code, kind);
    table.AddOrRenameStock(code.c_str(), "x", "x", kind);
  }
  ASSERT_GE(stocks.size(), 4u);
  std::vector<BaseInfoFinance> fromText;
  for (const auto& [code, kind] : stocks) {
    StockRecord* r = nullptr;
    ASSERT_GT(table.FindStock(code.c_str(), r, kind), 0);
    std::string text;
    ASSERT_TRUE(zv::ReadWholeFile(root.file(std::string("data/") + (code[0] == '6' || code[0] == '9' ? "sh" : "sz") +
                                            "/f10/" + code + ".TXT"),
                                  text))
        << code;
    table.ImportStockF10(r);
    const BaseInfoRecord* b = table.LinkedBaseInfo(r);
    ASSERT_NE(b, nullptr);
    fromText.push_back(b->fin);
  }
  ASSERT_GT(ImportFxjCaiwuBytes(table, block), 0);
  for (size_t i = 0; i < stocks.size(); ++i) {
    SCOPED_TRACE(stocks[i].first);
    StockRecord* r = nullptr;
    table.FindStock(stocks[i].first.c_str(), r, stocks[i].second);
    const BaseInfoFinance& served = table.LinkedBaseInfo(r)->fin;
    const BaseInfoFinance& text = fromText[i];
    EXPECT_GT(text.totalShares, 0.0f);
    EXPECT_NEAR(text.totalShares, served.totalShares, 0.01);
    EXPECT_NEAR(text.tradableAShares, served.tradableAShares, 0.01);
    EXPECT_NEAR(text.totalAssets, served.totalAssets, served.totalAssets * 1e-6 + 0.01);
    EXPECT_NEAR(text.netProfit, served.netProfit, served.netProfit * 1e-6 + 0.01);
    EXPECT_NEAR(text.earningsPerShare, served.earningsPerShare, 0.001);
    EXPECT_NEAR(text.netAssetsPerShareImported, served.netAssetsPerShareImported, 0.01);
    EXPECT_GT(text.netAssetsPerShareImported, 0.0f);
  }
}
