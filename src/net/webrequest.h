#pragma once
// Plain HTTP GET requests to the service's web servers, the web login and logout, and the
// base addresses they use. The cores see the requests through IWebGet; the terminal's
// implementation is CQtWebGet (net/qt/qtwebget.h), tests may script one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The service's addresses for one session: the web service and the information server (the
// server list's choice), the four server bases and the edition of the client configuration.
// The frame owns one and hands it to whatever fetches from or trusts these servers.
struct WebEndpoints {
  std::string webBase = "http://127.0.0.1:8090/qernwalz/";
  std::string infoBase;
  std::string server, bakServer, infoServer, bakInfoServer;
  int edition = 2;  // the client configuration's "version"
};
// The built-in addresses, for what runs without a session (start-up, tools).
const WebEndpoints& DefaultWebEndpoints();

// "http://host[:port]/path...": host, port (80 without one) and the object path, query
// included. False for another scheme, a URL without a path, a bad port, or a host that is not
// a plain name or IPv4 address.
struct HttpUrl {
  std::string host;
  int port = 80;
  std::string path;
};
bool SplitHttpUrl(std::string_view url, HttpUrl& out);

// Every byte but the URL standard's unreserved ones (A-Z a-z 0-9 - . _ ~) as %XX.
std::string UrlEncode(std::string_view value);
// base and a relative path joined by exactly one "/".
std::string JoinUrl(std::string_view base, std::string_view relative);
// The path without its query, for log lines: no query (and so no password) reaches a log.
std::string PathForLog(std::string_view path);
// Same scheme, host and port.
bool SameOrigin(std::string_view a, std::string_view b);

class IPasswordVault;

struct WebGetOptions {
  int timeoutMs = 30000;   // the whole request, connection included
  int connectRetries = 0;  // further attempts when the host cannot be reached
  IPasswordVault* vault = nullptr;  // the proxy password's (none: a proxy asks without one)
};

class IWebGet {
 public:
  virtual ~IWebGet() = default;
  // Reads the whole body into out and returns its length, or -1 on failure (no connection,
  // time-out, HTTP error status, or a body larger than room bytes: never a silent cut).
  // Blocks the calling thread; safe from several threads at once.
  virtual int HttpGet(const std::string& url, std::string& out, size_t room,
                      const WebGetOptions& options = {}) = 0;
};

// The web login of the information pages: "Login.aspx?LoginName=..&Password=.." below the
// base, values percent-encoded. 1 when the reply begins with "login ok", else 0 (logged with
// the reply, never with the request).
int LoginToWeb(IWebGet& web, const std::string& base, const std::string& user,
               const std::string& password);
// The same in two halves, for callers that must not block: the address (it carries the
// password: never log it) and the verdict on what the request read (read < 0: failed).
std::string WebLoginUrl(const std::string& base, const std::string& user, const std::string& password);
int WebLoginResult(int read, const std::string& reply);
constexpr size_t kWebLoginRoom = 1024;
// "LoginList.ashx?action=DELETE&SessionID=N": 1 and the id cleared when the reply holds no
// "error", else 0 with the id kept.
int LogoutWeb(IWebGet& web, const std::string& base, int32_t& sessionId);
