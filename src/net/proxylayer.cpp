/*
 * Implements the Base64 encoder and the proxy socket layer. A connect records the target, resolves
 * a name through the lower layer when needed, and then connects to the proxy instead of the
 * target. While m_operation is 1, Send and Receive report would-block, and OnConnect, OnReceive
 * and OnClose drive the handshake through m_step instead of reaching the owner. OnConnect sends
 * the first message, and the Handle functions collect and check each reply in m_reply or
 * m_httpReply. Succeed or Fail ends the operation with posted events, and Close together with the
 * lookup generation makes late callbacks do nothing.
 */
#include "net/proxylayer.h"

#include <cstring>

#include "platform/secret.h"

using namespace zv::net;
using zv::WipeSecret;

// ---------------------------------------------------------------- CBase64Encoder

bool CBase64Encoder::Encode(const void* data, size_t length, char* out, size_t outSize) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Four characters for each started group of three bytes, plus the terminator: 5 bytes need (5 +
  // 2) / 3 * 4 + 1 = 9.
  const size_t need = (length + 2) / 3 * 4 + 1;
  if (!out || outSize < need) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t o = 0;
  for (size_t i = 0; i < length; i += 3) {
    const size_t rest = length - i;
    // A short last group is filled with zero bits: for the two bytes "Ma", v is 0x4D6100, which
    // gives "TWE" and one "=".
    const uint32_t v = (uint32_t{p[i]} << 16) | (rest > 1 ? uint32_t{p[i + 1]} << 8 : 0) | (rest > 2 ? p[i + 2] : 0);
    out[o++] = kAlphabet[(v >> 18) & 63];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = rest > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    out[o++] = rest > 2 ? kAlphabet[v & 63] : '=';
  }
  out[o] = 0;
  return true;
}

std::string CBase64Encoder::Encode(const std::string& bytes) {
  // This is the exact encoded size plus room for the terminator that the raw Encode writes;
  // popping it leaves only the text, and an empty input gives an empty string.
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  Encode(bytes.data(), bytes.size(), out.data(), out.size());
  out.pop_back();
  return out;
}

// ---------------------------------------------------------------- CProxySocketLayer

namespace {

// Big-endian (network order), which is how the SOCKS messages carry ports: port 1080 becomes the
// bytes 0x04 0x38.
void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v & 255));
}

void Put32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 255));
}

}  // namespace

CProxySocketLayer::~CProxySocketLayer() {
  // The password does not linger in freed memory.
  WipeSecret(m_password);
}

void CProxySocketLayer::SetProxy(int type, const std::string& host, int port) {
  m_type = type;
  m_proxyHost = host;
  m_proxyPort = port;
  m_useAuth = false;
  m_user.clear();
  m_password.clear();
}

void CProxySocketLayer::SetProxy(int type, const std::string& host, int port, const std::string& user,
                                 const std::string& password) {
  // The three-argument form clears the credentials, so it has to run before they are set.
  SetProxy(type, host, port);
  m_user = user;
  m_password = password;
  m_useAuth = true;
}

bool CProxySocketLayer::ConnectToProxy() {
  // From here the handshake owns the socket: Send and Receive report would-block, and the socket's
  // events go to the handshake.
  m_operation = 1;
  m_step = 0;
  // A closed layer has no proxy host left: it never falls back to a direct connection.
  const bool known = m_type >= PROXY_SOCKS4 && m_type <= PROXY_HTTP11 && !m_proxyHost.empty();
  // On a non-blocking socket, PassConnect returns false with WSAEWOULDBLOCK while the connect is
  // pending, and that counts as started.
  if (!known || m_proxyPort <= 0 || m_proxyPort > 65535 ||
      (!PassConnect(m_proxyHost.c_str(), static_cast<unsigned>(m_proxyPort)) &&
       GetLastSocketError() != WSAEWOULDBLOCK)) {
    const int error = known ? GetLastSocketError() : WSAEINVAL;
    EndOperation();
    NotifyOwner(1, PROXY_ERR_CONNECT, 0);
    // The error is set last, after the notice, and is never left at zero.
    SetLastSocketError(error ? error : WSAEINVAL);
    return false;
  }
  // This behaves like a non-blocking connect: it returns true with WSAEWOULDBLOCK, and the outcome
  // arrives later as FD_CONNECT.
  SetLastSocketError(WSAEWOULDBLOCK);
  return true;
}

bool CProxySocketLayer::Connect(const char* host, unsigned port) {
  if (m_type == PROXY_NONE) return PassConnect(host, port);
  const std::string name = host ? host : "";
  m_targetPort = static_cast<uint16_t>(port);
  uint32_t address = 0;
  if (ParseDottedAddress(name, address)) {
    // ConnectAddr clears the name, so the name is stored again afterwards; an HTTP proxy then gets
    // the dotted text in its CONNECT line.
    if (!ConnectAddr(address, port)) return false;
    m_targetName = name;
    return true;
  }
  // A name is resolved without blocking the event loop; the proxy is contacted afterwards.
  m_targetName = name;
  m_targetAddress = 0;
  m_operation = 1;
  m_step = 0;
  // Each lookup gets a new generation, and a callback whose generation is no longer current (after
  // a later Connect or a Close) is ignored.
  const uint64_t generation = ++m_lookupGeneration;
  if (!LookupName(name, [this, generation](int error, uint32_t addr) {
        if (generation == m_lookupGeneration) OnTargetLookup(error, addr);
      })) {
    EndOperation();
    return false;
  }
  SetLastSocketError(WSAEWOULDBLOCK);
  return true;
}

void CProxySocketLayer::OnTargetLookup(int error, uint32_t address) {
  // Only the lookup of the pending connect, before the proxy connection starts, is acted on.
  if (m_operation != 1 || m_step != 0) return;
  // SOCKS4 can carry only an IPv4 address; the other types fall back to sending the name, which a
  // zero address marks.
  if (error && m_type == PROXY_SOCKS4) {
    Fail(PROXY_ERR_RESOLVE, WSAEINVAL);
    return;
  }
  m_targetAddress = error ? 0 : address;
  if (!ConnectToProxy()) {
    const int e = GetLastSocketError();
    // Connect has already returned true, so this failure has to reach the socket as a failed
    // FD_CONNECT; ConnectToProxy has already sent the notice.
    PostEvent(FD_CONNECT, e ? e : WSAECONNABORTED, true);
  }
}

bool CProxySocketLayer::ConnectAddr(uint32_t address, unsigned port) {
  if (m_type == PROXY_NONE) return PassConnectAddr(address, port);
  m_targetAddress = address;
  m_targetPort = static_cast<uint16_t>(port);
  m_targetName.clear();
  return ConnectToProxy();
}

int CProxySocketLayer::Send(const void* data, int length, int flags) {
  // While the handshake runs, the owner sees a socket that is not ready yet; Succeed later posts
  // FD_READ and FD_WRITE.
  if (m_operation) {
    SetLastSocketError(WSAEWOULDBLOCK);
    return -1;
  }
  return PassSend(data, length, flags);
}

int CProxySocketLayer::Receive(void* buffer, int size, int flags) {
  if (m_operation) {
    SetLastSocketError(WSAEWOULDBLOCK);
    return -1;
  }
  return PassReceive(buffer, size, flags);
}

bool CProxySocketLayer::Close() {
  // The password is wiped before the clear, so its characters are overwritten rather than only
  // released.
  WipeSecret(m_password);
  m_proxyHost.clear();
  m_user.clear();
  m_password.clear();
  m_useAuth = false;
  m_targetName.clear();
  m_targetAddress = 0;
  // Drops any lookup still running.
  ++m_lookupGeneration;
  EndOperation();
  return PassClose();
}

bool CProxySocketLayer::GetPeerName(std::string& address, unsigned& port) {
  // Once a proxied connection is up and the target address is known, the target is reported; a
  // target reached by name falls through to the base layer.
  if (m_type != PROXY_NONE && m_targetAddress && m_nLayerState == Connected && !m_operation) {
    address = DottedAddress(m_targetAddress);
    port = m_targetPort;
    return true;
  }
  return CSocketLayer::GetPeerName(address, port);
}

void CProxySocketLayer::EndOperation() {
  m_operation = 0;
  m_step = 0;
  m_replyCount = 0;
  m_reply.fill(0);
  m_httpReply.clear();
}

void CProxySocketLayer::Fail(int code, int socketError, const char* text) {
  EndOperation();
  NotifyOwner(1, code, reinterpret_cast<intptr_t>(text));
  PostEvent(FD_CONNECT, socketError, true);
}

void CProxySocketLayer::Succeed() {
  EndOperation();
  // FD_READ and FD_WRITE follow the connect, so the owner reads whatever the server sent right
  // after the proxy's reply and starts writing.
  PostEvent(FD_CONNECT, 0, true);
  PostEvent(FD_READ, 0, true);
  PostEvent(FD_WRITE, 0, true);
}

bool CProxySocketLayer::SendAll(const std::string& bytes) {
  const int n = PassSend(bytes.data(), static_cast<int>(bytes.size()), 0);
  if (n < 0) {
    const int e = GetLastSocketError();
    // A would-block or zero code is turned into WSAECONNABORTED, so the failed connect carries a
    // real error.
    Fail(PROXY_ERR_REQUEST, e == WSAEWOULDBLOCK || e == 0 ? WSAECONNABORTED : e);
    return false;
  }
  // A partial write counts as a failure, because the handshake keeps no state for sending the rest
  // later.
  if (n != static_cast<int>(bytes.size())) {
    Fail(PROXY_ERR_REQUEST, WSAECONNABORTED);
    return false;
  }
  return true;
}

void CProxySocketLayer::OnConnect(int error) {
  if (!m_operation) {
    CSocketLayer::OnConnect(error);
    return;
  }
  if (error) {
    Fail(PROXY_ERR_CONNECT, error);
    return;
  }
  // A second connect event after the request went out is ignored.
  if (m_step != 0) return;
  m_replyCount = 0;
  m_httpReply.clear();
  std::string request;
  switch (m_type) {
    case PROXY_SOCKS4:
    case PROXY_SOCKS4A: {
      // SOCKS4 connect request: version 4, command 1, the port, the IPv4 address, then a
      // zero-terminated user id.
      request.push_back(4);
      request.push_back(1);
      Put16(request, m_targetPort);
      const bool byName = m_targetAddress == 0 && m_type == PROXY_SOCKS4A;
      Put32(request, byName ? 1u : m_targetAddress);
      request.push_back(0);  // empty user id
      if (byName) request.append(m_targetName).push_back(0);
      break;
    }
    case PROXY_SOCKS5:
      // With credentials set, the greeting offers user/password (method 2) as well as no
      // authentication (method 0); without them it offers only method 0.
      if (m_useAuth)
        request.assign("\x05\x02\x02\x00", 4);
      else
        request.assign("\x05\x01\x00", 3);
      break;
    case PROXY_HTTP11: {
      const std::string target = !m_targetName.empty() ? m_targetName : DottedAddress(m_targetAddress);
      const std::string hostPort = target + ":" + std::to_string(m_targetPort);
      // For a target host on port 443 this gives "CONNECT host:443 HTTP/1.1" and a Host line with
      // the same value, then any credential lines and the closing empty line.
      request = "CONNECT " + hostPort + " HTTP/1.1\r\nHost: " + hostPort + "\r\n";
      if (m_useAuth) {
        std::string credentials = m_user + ":" + m_password;
        std::string b64 = CBase64Encoder::Encode(credentials);
        WipeSecret(credentials);
        // Room first: a growing request would leave copies of the secret in freed memory.
        request.reserve(request.size() + 64 + 2 * b64.size());
        for (const char* field : {"Authorization: Basic ", "Proxy-Authorization: Basic "})
          request.append(field).append(b64).append("\r\n");
        WipeSecret(b64);
      }
      request += "\r\n";
      break;
    }
    default: Fail(PROXY_ERR_CONNECT, WSAEINVAL); return;
  }
  const bool sent = SendAll(request);
  // The request may hold credentials, so it is wiped whether or not it was sent; m_step 1 then
  // means waiting for the first reply.
  WipeSecret(request);
  if (sent) m_step = 1;
}

void CProxySocketLayer::OnClose(int error) {
  if (!m_operation) {
    CSocketLayer::OnClose(error);
    return;
  }
  // The proxy hung up before its reply was complete.
  Fail(PROXY_ERR_REQUEST, error ? error : WSAECONNABORTED);
}

void CProxySocketLayer::OnReceive(int error) {
  if (!m_operation) {
    CSocketLayer::OnReceive(error);
    return;
  }
  // Step 0 means the request has not gone out yet, and data arriving then stays in the socket.
  if (m_step == 0) return;
  if (error) {
    Fail(PROXY_ERR_REQUEST, error);
    return;
  }
  switch (m_type) {
    case PROXY_SOCKS4:
    case PROXY_SOCKS4A: HandleSocks4(); break;
    case PROXY_SOCKS5: HandleSocks5(); break;
    case PROXY_HTTP11: HandleHttp(); break;
    default: break;
  }
}

bool CProxySocketLayer::Collect(size_t want) {
  while (m_replyCount < want) {
    // Only the missing bytes are asked for, so no byte past the expected reply is taken;
    // m_replyCount carries the progress across read events.
    const int n = PassReceive(m_reply.data() + m_replyCount, static_cast<int>(want - m_replyCount), 0);
    if (n > 0) {
      m_replyCount += static_cast<size_t>(n);
      continue;
    }
    // n == 0 means the proxy closed; a would-block just waits for the next read event without
    // failing.
    const int e = n == 0 ? WSAECONNABORTED : GetLastSocketError();
    if (e != WSAEWOULDBLOCK) Fail(PROXY_ERR_REQUEST, e ? e : WSAECONNABORTED);
    return false;
  }
  return true;
}

void CProxySocketLayer::HandleSocks4() {
  if (!Collect(8)) return;
  // The 8-byte SOCKS4 reply has version 0, and status 90 when the request was granted.
  if (m_reply[0] != 0 || m_reply[1] != 90) {
    Fail(PROXY_ERR_REQUEST, WSAECONNABORTED);
    return;
  }
  Succeed();
}

std::string CProxySocketLayer::Socks5ConnectRequest() const {
  // Version 5, command 1 (connect) and reserved 0, then either type 1 with four address bytes or
  // type 3 with a length byte and the name.
  std::string r("\x05\x01\x00", 3);
  if (m_targetAddress) {
    r.push_back(1);
    Put32(r, m_targetAddress);
  } else {
    r.push_back(3);
    // The length is a single byte, so the name is cut to 255 characters.
    const std::string name = m_targetName.substr(0, 255);
    r.push_back(static_cast<char>(name.size()));
    r += name;
  }
  Put16(r, m_targetPort);
  return r;
}

void CProxySocketLayer::HandleSocks5() {
  // The loop lets one read event take several steps when the proxy's replies are already waiting.
  for (;;) {
    if (m_step == 1) {  // method choice
      if (!Collect(2)) return;
      if (m_reply[0] != 5) {
        Fail(PROXY_ERR_REQUEST, WSAECONNABORTED);
        return;
      }
      const uint8_t method = m_reply[1];
      // Reset before the next message goes out, so that its reply is collected from the start of
      // the buffer.
      m_replyCount = 0;
      if (method == 0) {
        if (!SendAll(Socks5ConnectRequest())) return;
        m_step = 3;
      } else if (method == 2) {
        if (!m_useAuth) {
          Fail(PROXY_ERR_AUTH_NEEDED, WSAECONNABORTED);
          return;
        }
        // RFC 1929 request: version 1, then the user and the password, each preceded by a one-byte
        // length, which is why both are cut to 255.
        const std::string user = m_user.substr(0, 255), pw = m_password.substr(0, 255);
        std::string sub(1, '\x01');
        sub.push_back(static_cast<char>(user.size()));
        sub += user;
        sub.push_back(static_cast<char>(pw.size()));
        sub += pw;
        const bool sent = SendAll(sub);
        WipeSecret(sub);
        if (!sent) return;
        m_step = 2;
      } else {
        Fail(PROXY_ERR_AUTH_METHOD, WSAECONNABORTED);
        return;
      }
    } else if (m_step == 2) {  // user and password answer
      if (!Collect(2)) return;
      // Byte 1 is the status; any nonzero value means the credentials were refused.
      if (m_reply[1] != 0) {
        Fail(PROXY_ERR_AUTH_FAILED, WSAECONNABORTED);
        return;
      }
      m_replyCount = 0;
      if (!SendAll(Socks5ConnectRequest())) return;
      m_step = 3;
    } else {  // connect reply: 4 bytes, the address, 2 bytes of port
      // Five bytes hold the fixed header plus the first address byte, which for a name is its
      // length.
      if (!Collect(5)) return;
      if (m_reply[0] != 5 || m_reply[1] != 0) {
        Fail(PROXY_ERR_REQUEST, WSAECONNABORTED);
        return;
      }
      size_t full;
      // Full size by address type: IPv4 gives 4 + 4 + 2 = 10, IPv6 gives 4 + 16 + 2 = 22, and a
      // name gives 4 + 1 + length + 2, so 18 for an 11-character name; the most is 262, which fits
      // in m_reply.
      switch (m_reply[3]) {
        case 1: full = 10; break;
        case 3: full = 7 + m_reply[4]; break;
        case 4: full = 22; break;
        default: Fail(PROXY_ERR_REQUEST, WSAECONNABORTED); return;
      }
      if (!Collect(full)) return;
      Succeed();
      return;
    }
  }
}

void CProxySocketLayer::HandleHttp() {
  static const char kNoReply[] = "No valid HTTP reponse";
  for (;;) {
    // Eight bytes first, then one at a time: nothing after the header is taken.
    char buf[8];
    const int want = m_httpReply.empty() ? 8 : 1;
    const int n = PassReceive(buf, want, 0);
    if (n <= 0) {
      const int e = n == 0 ? WSAECONNABORTED : GetLastSocketError();
      if (e != WSAEWOULDBLOCK) Fail(PROXY_ERR_REQUEST, e ? e : WSAECONNABORTED);
      return;
    }
    m_httpReply.append(buf, static_cast<size_t>(n));
    // Only what has arrived is compared, so a bad reply is rejected from its first bytes: after
    // eight bytes, "HTTP/1.1" matches on "HTTP/".
    const size_t cmp = m_httpReply.size() < 5 ? m_httpReply.size() : 5;
    if (m_httpReply.compare(0, cmp, "HTTP/", cmp) != 0) {
      Fail(PROXY_ERR_REQUEST, WSAECONNABORTED, kNoReply);
      return;
    }
    const size_t eol = m_httpReply.find("\r\n");
    if (eol != std::string::npos) {
      // The status code starts after the first space and must begin with '2': "HTTP/1.1 200
      // Connection established" passes, while "HTTP/1.1 407 ..." fails with its status line as the
      // notice text.
      const size_t space = m_httpReply.find(' ');
      if (space == std::string::npos || space > eol || space + 1 >= m_httpReply.size() ||
          m_httpReply[space + 1] != '2') {
        const std::string line = m_httpReply.substr(0, eol);
        Fail(PROXY_ERR_REQUEST, WSAECONNABORTED, line.c_str());
        return;
      }
    } else if (m_httpReply.size() > 512) {
      Fail(PROXY_ERR_REQUEST, WSAECONNABORTED, kNoReply);  // a status line without an end
      return;
    }
    // The header ends at the first empty line, and the byte-at-a-time reads make that line's end
    // the last byte received.
    if (m_httpReply.size() >= 4 && m_httpReply.compare(m_httpReply.size() - 4, 4, "\r\n\r\n") == 0) {
      Succeed();
      return;
    }
    if (m_httpReply.size() >= kMaxHttpReply) {
      // A reply this long has passed the 512-byte check, so its status line ended and eol is set
      // here.
      const std::string line = m_httpReply.substr(0, eol);
      Fail(PROXY_ERR_REQUEST, WSAECONNABORTED, line.c_str());
      return;
    }
  }
}
