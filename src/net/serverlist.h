#pragma once
// The quote-server list of the login dialog: fetched from "ClientServerList.asp" on the main
// web server, then on the back-up one, cached in "cfg\servers.dat" and read back from the
// cache (which also serves when both servers fail); then the information server's
// "status.php" check chooses the information base.
//
// LoadServerList blocks (run it on a worker thread) and touches no shared state: the caller
// sets its WebEndpoints' webBase and infoBase from the result on the GUI thread, and fills the
// combo box from result.servers, selecting SelectSavedServer(servers, saved address, saved port).
#include <atomic>
#include <string>
#include <vector>

#include "net/connconfig.h"
#include "net/webrequest.h"

struct ServerBases {
  std::string server, bakServer, infoServer, bakInfoServer;
  static ServerBases Of(const WebEndpoints& web);  // server ... bakInfoServer
};

struct ServerListLoad {
  std::string webBase;   // the base whose list was taken; the back-up one when both failed
  std::string infoBase;  // the information server when its status is "Ok", else its back-up
  bool fetched = false;  // a fresh list came from the web and was cached
  std::vector<ServerEntry> servers;  // from "cfg\servers.dat"
};

inline constexpr size_t kServerListRoom = 5120;

// stop, when given and set, ends the load before its next request (the list is then read
// from the cache as it is).
ServerListLoad LoadServerList(IWebGet& web, const ServerBases& bases, int edition,
                              const std::atomic<bool>* stop = nullptr);
