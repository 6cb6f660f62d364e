#pragma once
// The connection record "cfg/conCfg.dat" (last server, user name, saved-password flag, proxy
// settings) and the quote-server list entries with their cache "cfg\servers.dat".
//
// API for the login dialog and the connections:
//   ReadConnConfig / WriteConnConfig      the whole 408-byte record (zero when missing)
//   SaveServer / SaveUser / SavePassword  read-modify-write of one field
//   LoadSavedPassword                     the remembered login password ("" when none)
//   CProxyConfig::Load / Save             the proxy part, as every connection reads it
//   ParseServerList / ReadServerCache     "name#address#port;..." entries
//
// Passwords never rest in the record: the writer leaves both password fields empty and hands
// the password to the IPasswordVault it is given (the desktop keyring main() owns in the
// terminal). Without a vault that answers the password is not remembered. A record written in clear by an older
// client is still read, and its clear text leaves the file at the next write.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ProxyConfig {
  int32_t useProxy;
  char host[64];
  int32_t port;
  int32_t type;  // 1 SOCKS4, 2 SOCKS4A, 3 SOCKS5, 4 HTTP 1.1
  int32_t auth;
  char user[64];
  char password[64];  // empty as written by this client; see LoadProxyPassword
};
static_assert(sizeof(ProxyConfig) == 208);

struct ConnConfig {
  char server[64];
  int32_t port;
  char user[64];
  char password[64];  // empty as written by this client; see LoadSavedPassword
  int32_t savePassword;
  ProxyConfig proxy;
};
static_assert(sizeof(ConnConfig) == 408);
static_assert(offsetof(ConnConfig, savePassword) == 196 && offsetof(ConnConfig, proxy) == 200);

// Where remembered passwords are kept. Store and Fetch return false when the store does not
// answer (no keyring); the caller then does without.
class IPasswordVault {
 public:
  virtual ~IPasswordVault() = default;
  virtual bool Store(const std::string& key, const std::string& password) = 0;
  virtual bool Fetch(const std::string& key, std::string& password) = 0;
  virtual void Erase(const std::string& key) = 0;
};
// Every vault argument below: nullptr (the default) means no vault, passwords are not
// remembered; the caller keeps ownership.

// Vault keys of the two passwords.
inline constexpr const char* kLoginPasswordKey = "login";
inline constexpr const char* kProxyPasswordKey = "proxy";

// 1 when all 408 bytes were read, else 0 (record zero-filled).
int ReadConnConfig(ConnConfig& record);
// 1 when the file was written whole. Clear-text passwords of the record move to the vault
// (or are dropped when none answers) before anything reaches the disk.
int WriteConnConfig(const ConnConfig& record, IPasswordVault* vault = nullptr);
int SaveServer(const std::string& address, int32_t port, IPasswordVault* vault = nullptr);
int SaveUser(const std::string& user, IPasswordVault* vault = nullptr);
// Remembers a non-empty password (flag 1) or forgets it (empty: flag 0). remembered tells
// whether a vault took it; when not, the flag stays 0 and the user should be told.
int SavePassword(const std::string& password, bool* remembered = nullptr, IPasswordVault* vault = nullptr);
// The remembered password of a record: a clear-text field of an older client, else the vault's.
std::string LoadSavedPassword(const ConnConfig& record, IPasswordVault* vault = nullptr);

class CProxyConfig {
 public:
  // vault: where Save puts the proxy password.
  explicit CProxyConfig(IPasswordVault* vault = nullptr) : m_vault(vault) {}
  // Bytes 200..407 of the record into out; 0 (out untouched) when the file cannot be read.
  int Load(ProxyConfig& out);
  // Read-modify-write of the proxy part; its password goes to the vault.
  int Save(const ProxyConfig& proxy);
  // A setting for this run only (zorvan-tool --proxy) that Load gives in place of the stored
  // one; null goes back to the file.
  static void SetOverride(const ProxyConfig* proxy);

 private:
  IPasswordVault* m_vault;
};
std::string LoadProxyPassword(const ProxyConfig& proxy, IPasswordVault* vault = nullptr);

struct ServerEntry {
  std::string name;     // at most 63 bytes
  std::string address;  // at most 63 bytes
  int32_t port = 0;
};

// Entries "name#address#port" separated by ";"; entries with fewer than three parts or a port
// that reads as 0 are skipped; names and addresses are cut to 63 bytes.
std::vector<ServerEntry> ParseServerList(std::string_view text);
// The first line of "cfg\servers.dat" parsed; empty when missing.
std::vector<ServerEntry> ReadServerCache();
// Index of the entry with that address and port, else 0 (the first); -1 for an empty list.
int SelectSavedServer(const std::vector<ServerEntry>& list, const std::string& address, int32_t port);
