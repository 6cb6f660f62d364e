// zorvan-tool web get|login, update-check and servers: the terminal's web requests, headless.
// Bases come from the client configuration (its "server" keys) unless --base names one.
#include <QCoreApplication>
#include <iostream>

#include "command.h"
#include "net/connconfig.h"
#include "net/encryptedlinefile.h"
#include "net/qt/qtwebget.h"
#include "net/serverlist.h"
#include "net/updatecheck.h"
#include "platform/gbk.h"

namespace {

// QCoreApplication needs argc and argv valid for its whole life; members initialise in declaration
// order, so name, argv and argc exist before app. name holds the 11 characters plus the
// terminating zero.
struct QtApp {
  int argc = 1;
  char name[12] = "zorvan-tool";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
};

// The configuration's server bases and edition into web; false when it cannot be read.
bool LoadBases(WebEndpoints& web) {
  CCipherLibrary cipher;
  ClientConfig cfg;
  // On a failed read, web is left as it was and the caller falls back on its own values.
  if (!ReadClientConfig(CEncryptedLineFile::DefaultPath(), cipher, cfg)) return false;
  web.server = cfg.server;
  web.bakServer = cfg.bakServer;
  web.infoServer = cfg.infoServer;
  web.bakInfoServer = cfg.bakInfoServer;
  web.edition = cfg.edition;
  return true;
}

// The base is chosen in order: --base, then the configured server when it was read and is
// non-empty, else web.webBase of a fresh WebEndpoints.
std::string WebBase(const zvtool::Options& o) {
  if (o.Has("base")) return o.Get("base");
  WebEndpoints web;
  if (LoadBases(web) && !web.server.empty()) return web.server;
  return web.webBase;
}

// The whole string must be a positive int; stoi throws on non-numeric or out-of-range text, and
// that becomes false. It also parses --room, a byte count.
bool ParseMs(const std::string& s, int& out) {
  try {
    size_t used = 0;
    out = std::stoi(s, &used);
    return used == s.size() && out > 0;
  } catch (...) {
    return false;
  }
}

int Web(const zvtool::Args& args) {
  const char* usage = "web get URL [--room BYTES] | web login USER PASSWORD [--base URL]";
  zvtool::Options o = zvtool::ParseOptions(args, {"room", "base"});
  if (o.words.empty()) return zvtool::Usage(usage);
  QtApp qt;
  CQtWebGet web;
  if (o.words[0] == "get" && o.words.size() == 2) {
    // The default limit is 10 * 1024 * 1024 = 10485760 bytes, passed to HttpGet as the body size
    // limit.
    int room = 10 * 1024 * 1024;
    if (o.Has("room") && !ParseMs(o.Get("room"), room)) return zvtool::Usage(usage);
    std::string body;
    // A negative HttpGet result means the request failed.
    if (web.HttpGet(o.words[1], body, static_cast<size_t>(room)) < 0) {
      std::cerr << "web get: the request failed (see log.txt)\n";
      return 1;
    }
    std::cout << body;
    return 0;
  }
  if (o.words[0] == "login" && o.words.size() == 3) {
    // The user and password are converted from UTF-8 to GBK before login; a nonzero result means
    // success.
    int ok = LoginToWeb(web, WebBase(o), zv::Utf8ToGbk(o.words[1]), zv::Utf8ToGbk(o.words[2]));
    std::cout << (ok ? "login ok" : "login failed") << "\n";
    return ok ? 0 : 1;
  }
  return zvtool::Usage(usage);
}

int UpdateCheck(const zvtool::Args& args) {
  const char* usage = "update-check [--base URL] [--timeout-ms MS]";
  zvtool::Options o = zvtool::ParseOptions(args, {"base", "timeout-ms"});
  // The timeout defaults to the checker's kTimeoutMs; positional words are not allowed.
  int timeout = CUpdateChecker::kTimeoutMs;
  if (!o.words.empty() || (o.Has("timeout-ms") && !ParseMs(o.Get("timeout-ms"), timeout)))
    return zvtool::Usage(usage);
  QtApp qt;
  CQtWebGet web;
  CUpdateChecker checker(web, WebBase(o));
  checker.SetTimeoutMs(timeout);
  int result = checker.CheckUpdate();
  // Prints the check result and the server's version; the exit code is 0 whatever the result.
  std::cout << result << " " << checker.ServerVersion() << "\n";
  return 0;
}

int Servers(const zvtool::Args& args) {
  const char* usage = "servers [--base URL] [--bak-base URL]";
  zvtool::Options o = zvtool::ParseOptions(args, {"base", "bak-base"});
  if (!o.words.empty()) return zvtool::Usage(usage);
  QtApp qt;
  WebEndpoints web;
  // LoadBases' result is ignored: on failure the bases come from web's defaults, and --base or
  // --bak-base then override them.
  LoadBases(web);
  ServerBases bases = ServerBases::Of(web);
  if (o.Has("base")) bases.server = o.Get("base");
  if (o.Has("bak-base")) bases.bakServer = o.Get("bak-base");
  CQtWebGet get;
  ServerListLoad load = LoadServerList(get, bases, web.edition);
  // When the fetch fails the list can still come from the cache, so this is only a notice.
  if (!load.fetched) std::cerr << "servers: no list from the web servers; the cache serves\n";
  for (const ServerEntry& e : load.servers)
    std::cout << zv::GbkToUtf8(e.name) << "," << e.address << "," << e.port << "\n";
  // Exit 1 only when neither the fetch nor the cache produced any server.
  return load.servers.empty() ? 1 : 0;
}

ZORVAN_TOOL_COMMAND("web", "web get URL [--room BYTES] | web login USER PASSWORD [--base URL]", Web);
ZORVAN_TOOL_COMMAND("update-check", "update-check [--base URL] [--timeout-ms MS]", UpdateCheck);
ZORVAN_TOOL_COMMAND("servers", "servers [--base URL] [--bak-base URL]", Servers);

}  // namespace
