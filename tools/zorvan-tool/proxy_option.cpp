/*
 * Parses a --proxy value into a ProxyConfig. The text before "://" chooses the proxy type,
 * optional USER:PASSWORD credentials end at the last '@', and the host and port are split at the
 * last ':'. out is reset first, so a failed parse leaves it reset and returns false with the
 * reason in why.
 */
#include "proxy_option.h"

#include <charconv>
#include <cstring>

#include "net/proxylayer.h"

namespace zvtool {

bool ParseProxyOption(const std::string& text, ProxyConfig& out, std::string& why) {
  out = ProxyConfig{};
  const size_t sep = text.find("://");
  if (sep == std::string::npos) {
    why = "--proxy needs SCHEME://[USER:PASSWORD@]HOST:PORT";
    return false;
  }
  const std::string scheme = text.substr(0, sep);
  if (scheme == "socks4") out.type = zv::net::PROXY_SOCKS4;
  else if (scheme == "socks4a") out.type = zv::net::PROXY_SOCKS4A;
  else if (scheme == "socks5") out.type = zv::net::PROXY_SOCKS5;
  else if (scheme == "http") out.type = zv::net::PROXY_HTTP11;
  else {
    why = "--proxy scheme must be socks4, socks4a, socks5 or http";
    return false;
  }
  std::string rest = text.substr(sep + 3);
  // The last '@' ends the credentials, so an '@' inside the password stays part of it. The user
  // name ends at the first ':'.
  const size_t at = rest.rfind('@');
  if (at != std::string::npos) {
    const std::string cred = rest.substr(0, at);
    const size_t colon = cred.find(':');
    const std::string user = cred.substr(0, colon);
    const std::string pw = colon == std::string::npos ? std::string() : cred.substr(colon + 1);
    // Both fields are limited to 63 bytes, and the user name must not be empty.
    if (user.empty() || user.size() > 63 || pw.size() > 63) {
      why = "--proxy user name must be 1 to 63 characters, the password at most 63";
      return false;
    }
    out.auth = 1;
    std::memcpy(out.user, user.data(), user.size());
    std::memcpy(out.password, pw.data(), pw.size());
    rest = rest.substr(at + 1);
  }
  const size_t colon = rest.rfind(':');
  int port = 0;
  const char* end = rest.data() + rest.size();
  // The host must have 1 to 63 bytes. from_chars must consume everything after the last colon, so
  // "host:80x" is refused, as is any port outside 1 to 65535.
  if (colon == std::string::npos || colon == 0 || colon > 63 ||
      std::from_chars(rest.data() + colon + 1, end, port).ptr != end || port <= 0 || port > 65535) {
    why = "--proxy needs HOST:PORT with a port from 1 to 65535";
    return false;
  }
  std::memcpy(out.host, rest.data(), colon);
  out.port = port;
  out.useProxy = 1;
  return true;
}

}  // namespace zvtool
