/*
 * Builds and checks plain http URLs and runs the web login and logout over IWebGet. SplitHttpUrl
 * is the single parser: SameOrigin normalises both bases and compares what it returns. WebLoginUrl
 * and WebLoginResult are the two halves that LoginToWeb runs in sequence, so non-blocking callers
 * can place the request themselves.
 */
#include "net/webrequest.h"

#include <cstdio>

#include "platform/log.h"

namespace {
constexpr std::string_view kScheme = "http://";
}  // namespace

const WebEndpoints& DefaultWebEndpoints() {
  // This is one function-local static, built on the first call and shared by every caller.
  static const WebEndpoints defaults;
  return defaults;
}

bool SplitHttpUrl(std::string_view url, HttpUrl& out) {
  if (url.substr(0, kScheme.size()) != kScheme) return false;
  url.remove_prefix(kScheme.size());
  size_t slash = url.find('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  std::string_view host = url.substr(0, slash);
  out.path = std::string(url.substr(slash));
  out.port = 80;
  size_t colon = host.find(':');
  if (colon != std::string_view::npos) {
    std::string_view p = host.substr(colon + 1);
    // At most five digits keeps the sum within int. After that, 0 and values above 65535 are
    // refused, and so is "host:" with no digits.
    if (p.empty() || p.size() > 5) return false;
    int port = 0;
    for (char c : p) {
      if (c < '0' || c > '9') return false;
      port = port * 10 + (c - '0');
    }
    if (port <= 0 || port > 65535) return false;
    out.port = port;
    host = host.substr(0, colon);
  }
  if (host.empty()) return false;
  // A host name or an IPv4 address only: no user part ("a@b") or other URL syntax.
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '.' || c == '_';
    if (!ok) return false;
  }
  out.host = std::string(host);
  return true;
}

std::string UrlEncode(std::string_view value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high nibble comes first, then the low one: a space, 0x20, becomes "%20".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Every trailing slash of base and leading slash of relative is stripped, so "a/" with "/b" and
// "a" with "b" both give "a/b".
std::string JoinUrl(std::string_view base, std::string_view relative) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  return std::string(base) + "/" + std::string(relative);
}

std::string PathForLog(std::string_view path) { return std::string(path.substr(0, path.find('?'))); }

bool SameOrigin(std::string_view a, std::string_view b) {
  HttpUrl ua, ub;
  // A base may be given without a path.
  std::string sa(a), sb(b);
  if (sa.find('/', kScheme.size()) == std::string::npos) sa += '/';
  if (sb.find('/', kScheme.size()) == std::string::npos) sb += '/';
  if (!SplitHttpUrl(sa, ua) || !SplitHttpUrl(sb, ub)) return false;
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  // Hosts compare without regard to case. The scheme needs no check, because SplitHttpUrl accepts
  // only http.
  return lower(ua.host) == lower(ub.host) && ua.port == ub.port;
}

std::string WebLoginUrl(const std::string& base, const std::string& user, const std::string& password) {
  return JoinUrl(base, "Login.aspx") + "?LoginName=" + UrlEncode(user) + "&Password=" + UrlEncode(password);
}

int WebLoginResult(int read, const std::string& reply) {
  if (read <= 0) return 0;
  // Only the first eight bytes are tested, so a reply such as "login ok, more" also passes.
  if (reply.compare(0, 8, "login ok") == 0) return 1;
  zv::WriteLog("login to web faied,the server response:" + reply);
  // After the text, the reply is logged byte by byte as "%02X " hex, so unprintable bytes show up.
  std::string hex;
  char two[4];
  for (unsigned char c : reply) {
    std::snprintf(two, sizeof two, "%02X ", c);
    hex += two;
  }
  zv::WriteLog("response data:\r\n" + hex);
  return 0;
}

int LoginToWeb(IWebGet& web, const std::string& base, const std::string& user,
               const std::string& password) {
  std::string reply;
  const int read = web.HttpGet(WebLoginUrl(base, user, password), reply, kWebLoginRoom);
  return WebLoginResult(read, reply);
}

int LogoutWeb(IWebGet& web, const std::string& base, int32_t& sessionId) {
  std::string url = JoinUrl(base, "LoginList.ashx") + "?action=DELETE&SessionID=" + std::to_string(sessionId);
  std::string reply;
  // A failed request, or any "error" in the reply, returns 0 and leaves sessionId as it was.
  if (web.HttpGet(url, reply, kWebLoginRoom) < 0 || reply.find("error") != std::string::npos) return 0;
  sessionId = 0;
  return 1;
}
