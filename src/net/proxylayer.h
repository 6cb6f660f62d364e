#pragma once
// The proxy layer of the socket chain: connects to a proxy instead of the target, performs the
// SOCKS4, SOCKS4A, SOCKS5 (RFC 1928, user and password RFC 1929) or HTTP/1.1 CONNECT handshake
// and then reports an ordinary connect and passes the data through unchanged. Failures reach
// the socket as one layer notice (type 1, a ProxyError code) followed by one failed connect.
// Every reply is collected within a fixed bound and checked byte by byte; the layer never
// reads past the end of the proxy's reply, so what the server sends next reaches the socket.
#include <array>
#include <cstdint>
#include <string>

#include "net/asyncsocket.h"

namespace zv::net {

enum ProxyType { PROXY_NONE = 0, PROXY_SOCKS4 = 1, PROXY_SOCKS4A = 2, PROXY_SOCKS5 = 3, PROXY_HTTP11 = 4 };

// Codes of the type 1 notice (3 is never raised).
enum ProxyError {
  PROXY_ERR_CONNECT = 1,        // the proxy cannot be reached
  PROXY_ERR_REQUEST = 2,        // the request was refused or garbled, or the exchange failed
  PROXY_ERR_AUTH_METHOD = 4,    // a SOCKS5 method other than none or user/password
  PROXY_ERR_AUTH_FAILED = 5,    // user name and password refused
  PROXY_ERR_AUTH_NEEDED = 6,    // the proxy asks for credentials that were not given
  PROXY_ERR_RESOLVE = 7,        // a SOCKS4 target name that does not resolve locally
};

// The longest HTTP reply header the layer reads before it gives up on the proxy.
constexpr size_t kMaxHttpReply = 4096;

}  // namespace zv::net

class CBase64Encoder {
 public:
  // Base64 (standard alphabet, "=" padding, no line breaks) of the bytes into out, zero
  // terminated; false when out (outSize bytes) is too small.
  static bool Encode(const void* data, size_t length, char* out, size_t outSize);
  static std::string Encode(const std::string& bytes);
};

class CProxySocketLayer : public CSocketLayer {
 public:
  CProxySocketLayer() = default;
  ~CProxySocketLayer() override;

  void SetProxy(int type, const std::string& host, int port);
  void SetProxy(int type, const std::string& host, int port, const std::string& user,
                const std::string& password);

  bool Connect(const char* host, unsigned port) override;
  bool ConnectAddr(uint32_t address, unsigned port) override;
  int Send(const void* data, int length, int flags) override;
  int Receive(void* buffer, int size, int flags) override;
  bool Close() override;
  bool GetPeerName(std::string& address, unsigned& port) override;

  void OnConnect(int error) override;
  void OnReceive(int error) override;
  void OnClose(int error) override;

  int GetProxyType() const { return m_type; }
  bool InProgress() const { return m_operation != 0; }

 private:
  // Starts the connection to the proxy for the recorded target; false (with notice 1) when it
  // fails at once.
  bool ConnectToProxy();
  void OnTargetLookup(int error, uint32_t address);
  // Sends a whole handshake message; on failure reports code 2 and fails the connect.
  bool SendAll(const std::string& bytes);
  // Collects handshake bytes until the reply holds want bytes; false while more must come (or
  // after a failure, which it has reported).
  bool Collect(size_t want);
  void HandleSocks4();
  void HandleSocks5();
  void HandleHttp();
  std::string Socks5ConnectRequest() const;
  // One notice, the handshake ends, the socket's connect fails (posted).
  void Fail(int code, int socketError, const char* text = nullptr);
  void Succeed();
  void EndOperation();

  int m_type = zv::net::PROXY_NONE;
  std::string m_proxyHost;
  int m_proxyPort = 0;
  std::string m_user;
  std::string m_password;
  bool m_useAuth = false;

  int m_operation = 0;  // 0 none, 1 connect
  int m_step = 0;
  uint16_t m_targetPort = 0;
  uint32_t m_targetAddress = 0;  // host byte order; 0 when the name was not resolved locally
  std::string m_targetName;
  uint64_t m_lookupGeneration = 0;

  std::array<uint8_t, 512> m_reply{};
  size_t m_replyCount = 0;
  std::string m_httpReply;
};
