// zorvan-testserver: the peer of the terminal's tests and of the README's run command.
//   --quote-port N        listen for the quote role (0: any free port; "quote-port=N" is printed)
//   --download-port N     also listen for the download role ("download-port=N" is printed)
//   --stocks N            grow the synthetic market to N securities
//   --listen ADDRESS      address to listen on (127.0.0.1)
//   --account USER:PASSWORD[:STATUS]   who may log in (repeatable; demo:demo when none);
//                         STATUS is the login status answered for the right password (0)
//   --seed N              the synthetic market (1)
//   --tick-ms N           period of the pushed quotes (3000; 0 = none)
//   --market-time "YYYY-MM-DD HH:MM:SS"  the market clock's start (now); --speed F its rate
//                         (0: the clock stands still; "market-step" moves it)
//   --always-move CODE[,CODE...]  securities that move on every tick instead of now and then
//   --fault NAME          none, drop, byte-by-byte, bad-mark, oversize, negative-length,
//                         drop-after-init
//   --slow-welcome MS     delay of the welcome frame
//   --web-port N          also serve the web role (0: any free port; "web-port=N" is printed)
//   --data-notice         with the web role: every login gets RT_DATA_NOTICE naming its
//                         ex-rights and financial files (power.dat, cwsj.fin)
//   --f10-root DIR        writes generated F10 texts of every share under DIR/data/s?/f10
//                         (the figures of cwsj.fin) before serving
//   --watch-lists DIR     keeps each user's uploaded watch lists in DIR/USER.xml (else in
//                         memory only); every initial package is followed by the user's copy
// Control lines on stdin (answered "ok ..." or "error ..." on stdout): fault NAME,
// slow-welcome MS, drop-all, connections, market-step SECONDS (the clock moves on, one step
// of quotes goes out; answered "ok TIME QUOTES"), quit; "web ..." lines go to the web role, the
// download role's "download-..." lines to it (downloadserver.h).
#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "downloadserver.h"
#include "finance.h"
#include "market.h"
#include "platform/services.h"
#include "quoteserver.h"
#include "webrole.h"

using namespace zvserver;

static int Usage(const char* why) {
  std::fprintf(stderr, "zorvan-testserver: %s\n", why);
  return 2;
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  zv::SetupTimeZone();
  ServerOptions opt;
  int port = 7709;
  int webPort = -1;
  bool dataNotice = false;
  int downloadPort = -1;
  size_t stocks = 0;
  uint64_t seed = 1;
  std::string listen = "127.0.0.1";
  std::time_t start = std::time(nullptr);
  double speed = 1.0;
  std::vector<std::string> alwaysMoving;
  std::string f10Root;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) return {};
      return argv[++i];
    };
    if (a == "--quote-port") {
      port = std::atoi(value().c_str());
    } else if (a == "--download-port") {
      downloadPort = std::atoi(value().c_str());
    } else if (a == "--stocks") {
      stocks = std::strtoull(value().c_str(), nullptr, 10);
    } else if (a == "--listen") {
      listen = value();
    } else if (a == "--account") {
      std::string v = value();
      size_t c1 = v.find(':');
      if (c1 == std::string::npos || c1 == 0) return Usage("--account needs USER:PASSWORD");
      Account acc;
      std::string rest = v.substr(c1 + 1);
      size_t c2 = rest.rfind(':');
      if (c2 != std::string::npos) {
        acc.status = std::atoi(rest.c_str() + c2 + 1);
        rest.resize(c2);
      }
      acc.password = rest;
      opt.accounts[v.substr(0, c1)] = acc;
    } else if (a == "--seed") {
      seed = std::strtoull(value().c_str(), nullptr, 10);
    } else if (a == "--tick-ms") {
      opt.tickMs = std::atoi(value().c_str());
    } else if (a == "--market-time") {
      int y, mo, d, h, mi, s;
      if (std::sscanf(value().c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6)
        return Usage("--market-time needs \"YYYY-MM-DD HH:MM:SS\"");
      start = zv::MakeLocalTime(y, mo, d, h, mi, s);
    } else if (a == "--always-move") {
      std::string list = value();
      for (size_t at = 0; at <= list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        if (comma > at) alwaysMoving.push_back(list.substr(at, comma - at));
        at = comma + 1;
      }
    } else if (a == "--speed") {
      speed = std::atof(value().c_str());
      if (!(speed >= 0)) return Usage("--speed needs a rate of 0 or more");
    } else if (a == "--fault") {
      if (!ParseFault(value(), opt.fault)) return Usage("unknown --fault");
    } else if (a == "--web-port") {
      webPort = std::atoi(value().c_str());
    } else if (a == "--data-notice") {
      dataNotice = true;
    } else if (a == "--f10-root") {
      f10Root = value();
      if (f10Root.empty()) return Usage("--f10-root needs a folder");
    } else if (a == "--watch-lists") {
      opt.watchListDir = value();
      if (opt.watchListDir.empty()) return Usage("--watch-lists needs a folder");
    } else if (a == "--slow-welcome") {
      opt.slowWelcomeMs = std::atoi(value().c_str());
    } else {
      return Usage(("unknown option " + a).c_str());
    }
  }
  if (port < 0 || port > 65535) return Usage("bad --quote-port");
  if (downloadPort > 65535) return Usage("bad --download-port");
  if (opt.accounts.empty()) opt.accounts["demo"] = Account{"demo", 0};

  MarketClock clock(start, speed);
  SyntheticMarket market(seed, clock);
  if (stocks) market.GrowTo(stocks);
  market.SetAlwaysMoving(std::move(alwaysMoving));
  if (!f10Root.empty() && WriteF10Texts(market, f10Root) < 0) {
    std::fprintf(stderr, "zorvan-testserver: cannot write the F10 texts under %s\n", f10Root.c_str());
    return 1;
  }
  QuoteServer server(market, clock, opt);
  if (!server.Listen(QString::fromStdString(listen), static_cast<quint16>(port))) {
    std::fprintf(stderr, "zorvan-testserver: cannot listen on %s:%d\n", listen.c_str(), port);
    return 1;
  }
  std::printf("quote-port=%u\n", server.Port());
  std::unique_ptr<WebRole> web;
  if (webPort >= 0) {
    web = std::make_unique<WebRole>(market, opt.accounts, server.Port());
    if (webPort > 65535 || !web->Start(QString::fromStdString(listen), static_cast<quint16>(webPort))) {
      std::fprintf(stderr, "zorvan-testserver: cannot listen on %s:%d\n", listen.c_str(), webPort);
      return 1;
    }
    std::printf("web-port=%u\n", web->Port());
    if (dataNotice) {
      // The versions name the market, so a root that applied these files fetches them again
      // only for another market.
      const std::string base = "http://" + listen + ":" + std::to_string(web->Port()) + "/data/";
      const std::string version = "zvtest-" + std::to_string(seed) + "-" + std::to_string(market.Securities().size());
      DataFileNotice n = zv::net::MakeDataFileNotice(version + "-p", base + "power.dat", version + "-f", base + "cwsj.fin");
      server.SetLoginDataNotice(std::string(reinterpret_cast<const char*>(&n), sizeof n));
    }
  }
  std::unique_ptr<DownloadServer> download;
  if (downloadPort >= 0) {
    download = std::make_unique<DownloadServer>(market, clock, opt.fault);
    if (!download->Listen(QString::fromStdString(listen), static_cast<quint16>(downloadPort))) {
      std::fprintf(stderr, "zorvan-testserver: cannot listen on %s:%d\n", listen.c_str(), downloadPort);
      return 1;
    }
    std::printf("download-port=%u\n", download->Port());
    // The web role's download list names this role, so a terminal can download from it.
    if (web) web->Command("web download-servers test#127.0.0.1#" + std::to_string(download->Port()) + ";");
  }
  std::fflush(stdout);

  // The control channel: one command per line on stdin.
  QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
  std::string pending;
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
    char buf[512];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      notifier.setEnabled(false);  // stdin closed: keep serving
      return;
    }
    pending.append(buf, static_cast<size_t>(n));
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (line == "quit") {
        app.quit();
        return;
      }
      std::string answer = download ? download->Command(line) : std::string();
      if (answer.empty()) answer = web && line.rfind("web ", 0) == 0 ? web->Command(line) : server.Command(line);
      std::printf("%s\n", answer.c_str());
      std::fflush(stdout);
    }
  });
  return app.exec();
}
