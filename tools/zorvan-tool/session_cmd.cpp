// zorvan-tool session --server HOST:PORT --user U --password P --seconds S [--until-quotes N]
// [--web BASE] [--proxy URL]: a headless quote session for S seconds into the root's stores (or
// until the initial package and N pushed quotes were applied, if sooner), then one summary
// line per event class. With --web, data files the server announces are fetched from BASE's
// origin and applied; with --proxy the session connects through that proxy. --market-time
// runs the session's clock from that local time (the test server's --market-time), so the
// document's periodic work sees the server's day; the stores close through the document.
#include <QCoreApplication>
#include <QTimer>
#include <charconv>
#include <iostream>
#include <string>

#include "command.h"
#include "marketclock.h"
#include "net/datanotice.h"
#include "net/qt/qtwebget.h"
#include "net/qt/quotesessiontimer.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"
#include "platform/gbk.h"
#include "netloop.h"
#include "platform/notice.h"
#include "proxy_option.h"

namespace {

// Status texts go to stderr; leaving the program ends the event loop.
class ToolUi : public ISessionUi {
 public:
  void SetStatusText(const std::string& gbk) override { std::cerr << "status: " << zv::GbkToUtf8(gbk) << "\n"; }
  void QuitProgram() override { QCoreApplication::quit(); }
  void TellUser(const zv::Notice& n) override { std::cerr << "server: " << zv::GbkToUtf8(n.text) << "\n"; }
};

bool ParseInt(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

int Session(const zvtool::Args& args) {
  const char* usage =
      "session --server HOST:PORT --user U --password P --seconds S [--until-quotes N] [--web BASE] "
      "[--proxy socks4|socks4a|socks5|http://[USER:PASSWORD@]HOST:PORT] [--market-time \"YYYY-MM-DD HH:MM:SS\"]";
  auto opts = zvtool::ParseOptions(
      args, {"server", "user", "password", "seconds", "until-quotes", "web", "proxy", "market-time"});
  for (auto& [name, value] : opts.options)
    if (name != "server" && name != "user" && name != "password" && name != "seconds" &&
        name != "until-quotes" && name != "web" && name != "proxy" && name != "market-time")
      return zvtool::Usage(usage);
  zvtool::MarketClock clock;
  if (opts.Has("market-time") && !clock.Start(opts.Get("market-time"))) {
    std::cerr << "session: --market-time wants \"YYYY-MM-DD HH:MM:SS\"\n";
    return 2;
  }
  ProxyConfig proxy{};
  std::string why;
  if (opts.Has("proxy") && !zvtool::ParseProxyOption(opts.Get("proxy"), proxy, why)) {
    std::cerr << "session: " << why << "\n";
    return 2;
  }
  const std::string server = opts.Get("server");
  const size_t colon = server.rfind(':');
  int port = 0, seconds = 0, untilQuotes = -1;
  if (!opts.words.empty() || colon == std::string::npos || colon == 0 || !ParseInt(server.substr(colon + 1), port) ||
      port <= 0 || port > 65535 || !ParseInt(opts.Get("seconds", "10"), seconds) || seconds < 0 || seconds > 604800 ||
      !opts.Has("user") ||
      (opts.Has("until-quotes") && (!ParseInt(opts.Get("until-quotes"), untilQuotes) || untilQuotes < 0)))
    return zvtool::Usage(usage);

  zvtool::NetCommandLoop loop(opts.Has("proxy") ? &proxy : nullptr);

  if (opts.Has("market-time")) zv::SetClock(&clock);
  int rc = 0;
  {
    CSessionStores stores;
    if (!stores.Open()) {
      std::cerr << "session: the stock table does not open\n";
      return 1;
    }
    ToolUi ui;
    CQuoteSession session(stores.Doc(), stores.Compute(), &ui);
    zv::net::QuoteSessionTimer timer(session);
    CQtWebGet web;
    CDataNoticeHandler notices(web, stores.Compute());
    if (opts.Has("web")) {
      notices.SetWebBase(opts.Get("web"));
      session.SetDataNoticeHandler(&notices);
    }
    // User name and password arrive in the local code page of the terminal.
    if (!session.ConnectServer(server.substr(0, colon), port, zv::Utf8ToGbk(opts.Get("user")),
                               zv::Utf8ToGbk(opts.Get("password")))) {
      std::cerr << "session: cannot connect to " << server << "\n";
      rc = 1;
    } else {
      QTimer::singleShot(seconds * 1000, &loop.App(), [] { QCoreApplication::quit(); });
      // The document's periodic work, every five seconds as the quote board drives it.
      QTimer periodic;
      QObject::connect(&periodic, &QTimer::timeout, [&stores] { stores.Doc().DoTimerWork(); });
      periodic.start(5000);
      // A caller that waits for its own pushes need not guess how long a slow machine takes.
      QTimer until;
      if (untilQuotes >= 0) {
        QObject::connect(&until, &QTimer::timeout, [&session, untilQuotes] {
          const SessionCounters& c = session.Counters();
          if (c.initPackages > 0 && c.quotesApplied >= untilQuotes) QCoreApplication::quit();
        });
        until.start(20);
      }
      loop.App().exec();
    }
    timer.Stop();
    session.CloseConnection();
    const SessionCounters& c = session.Counters();
    std::cout << "login: ";
    if (c.lastLoginStatus == 0x7fffffff) std::cout << "no reply";
    else std::cout << "status " << c.lastLoginStatus << (c.logins ? " accepted" : " refused");
    std::cout << ", logins " << c.logins << ", refused " << c.refusedLogins << "\n";
    std::cout << "stocks received: " << c.stocksReceived << " in " << c.initPackages << " initial package(s)\n";
    std::cout << "quotes applied: " << c.quotesApplied << "\n";
    std::cout << "reconnects: " << c.reconnects << "\n";
    std::cout << "heartbeats: " << c.heartbeats << "\n";
    if (c.dropped) std::cout << "replies dropped: " << c.dropped << "\n";
    if (!c.logins) rc = 1;
  }  // the session closes before the stores
  zv::SetClock(nullptr);
  return rc;
}

ZORVAN_TOOL_COMMAND("session",
                    "session --server HOST:PORT --user U --password P --seconds S [--until-quotes N] [--web BASE] "
                    "[--proxy socks4|socks4a|socks5|http://[USER:PASSWORD@]HOST:PORT] "
                    "[--market-time \"YYYY-MM-DD HH:MM:SS\"]",
                    Session);

}  // namespace
