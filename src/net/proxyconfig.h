#pragma once
// The user's proxy setting: the ProxyConfig part of the connection record "cfg/conCfg.dat"
// (bytes 200 to 407), which every server connection reads before it connects.
#include <cstdint>
#include <string>

#pragma pack(push, 1)
struct ProxyConfig {
  int32_t useProxy;
  char host[64];
  int32_t port;
  int32_t type;  // 1 SOCKS4, 2 SOCKS4A, 3 SOCKS5, 4 HTTP/1.1
  int32_t useAuth;
  char user[64];
  char password[64];  // empty on disk: the password is kept in protected form elsewhere
};
#pragma pack(pop)
static_assert(sizeof(ProxyConfig) == 208);

constexpr int CONNCONFIG_SIZE = 408;
constexpr int CONNCONFIG_PROXY_OFFSET = 200;

// Where a remembered proxy password lives (the desktop keyring in the terminal). Without one
// installed a password is not remembered.
class IProxyPasswordStore {
 public:
  virtual ~IProxyPasswordStore() = default;
  virtual bool Put(const std::string& password) = 0;
  virtual bool Get(std::string& password) = 0;
};

class CProxyConfig {
 public:
  // 1 with the stored setting in out, 0 when the file cannot be read (out untouched). A
  // password written in the clear by an older version is still used; otherwise it comes from
  // the password store.
  int Load(ProxyConfig& out);
  // Read-modify-write of the proxy part. The password never reaches the file: it goes to the
  // password store; false when the file could not be written or the password not kept.
  bool Save(const ProxyConfig& config);

  static void SetPasswordStore(IProxyPasswordStore* store);
  // A setting for this run only (zorvan-tool --proxy) that Load gives in place of the stored
  // one; null goes back to the file.
  static void SetOverride(const ProxyConfig* config);
};

namespace zv::net {
// A text field of the record: up to its first zero byte and at most 63 characters.
std::string ProxyField(const char (&field)[64]);
}  // namespace zv::net
