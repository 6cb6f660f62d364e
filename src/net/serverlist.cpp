/*
 * Fetches the login dialog's quote-server list: LoadServerList asks the main web base, then the
 * back-up, through FetchList, which checks a reply and caches it. It then probes the information
 * server's status to pick the information base. The servers are always read back from the cache,
 * whether or not a fetch worked.
 */
#include "net/serverlist.h"

#include "platform/paths.h"

ServerBases ServerBases::Of(const WebEndpoints& web) {
  return {web.server, web.bakServer, web.infoServer, web.bakInfoServer};
}

namespace {

bool Stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

// A list answer holds both separators; it is cached up to its first NUL.
bool FetchList(IWebGet& web, const std::string& base, int edition) {
  if (base.empty()) return false;
  std::string text;
  std::string url = JoinUrl(base, "ClientServerList.asp") + "?id=" + std::to_string(edition);
  if (web.HttpGet(url, text, kServerListRoom) < 0) return false;
  // The body is cut at its first NUL. A reply lacking either '#' or ';' counts as no list and
  // leaves the cache as it was.
  text = text.substr(0, text.find('\0'));
  if (text.find('#') == std::string::npos || text.find(';') == std::string::npos) return false;
  zv::MakeDirs(zv::StorePath("cfg/"));
  return zv::WriteFileAtomic(zv::StorePath("cfg\\servers.dat"), text.data(), text.size());
}

}  // namespace

ServerListLoad LoadServerList(IWebGet& web, const ServerBases& bases, int edition,
                              const std::atomic<bool>* stop) {
  ServerListLoad out;
  out.webBase = bases.server;
  // If stop is already set, fetched stays false and the back-up base is reported, although neither
  // base was asked.
  if (!Stopped(stop)) out.fetched = FetchList(web, bases.server, edition);
  if (!out.fetched) {
    out.webBase = bases.bakServer;
    if (!Stopped(stop)) out.fetched = FetchList(web, bases.bakServer, edition);
  }
  out.infoBase = bases.infoServer;
  std::string status;
  // A stop, an empty base, a failed request or any reply other than exactly "Ok" all choose the
  // back-up information base.
  if (Stopped(stop) || bases.infoServer.empty() ||
      web.HttpGet(JoinUrl(bases.infoServer, "status.php"), status, 64) < 0 || status != "Ok")
    out.infoBase = bases.bakInfoServer;
  out.servers = ReadServerCache();
  return out;
}
