/*
 * Keeps the 408-byte connection record in one file, with every read and write of it serialised by
 * one process-wide mutex. The field savers go through Modify, which reads the record, applies one
 * edit and writes the whole record back under that lock, so two dialogs saving different fields
 * keep each other's change. On each write any clear-text password goes to the vault and is zeroed
 * before the bytes reach disk, and the loaders try the clear field before the vault. The proxy
 * part can be replaced in memory for the run, and a separate text format lists quote servers.
 */
#include "net/connconfig.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <mutex>

#include "platform/gbk.h"
#include "platform/paths.h"

namespace {

// One writer at a time: the login dialog and the proxy dialog may save at once.
std::mutex g_fileMutex;

std::string RecordPath() { return zv::StorePath("cfg/conCfg.dat"); }

// Zeroing first makes a missing or short file (under 408 bytes) yield an all-zero record; bytes
// past 408 are ignored.
int ReadLocked(ConnConfig& r) {
  std::memset(&r, 0, sizeof r);
  std::string bytes;
  if (!zv::ReadWholeFile(RecordPath(), bytes) || bytes.size() < sizeof r) return 0;
  std::memcpy(&r, bytes.data(), sizeof r);
  return 1;
}

// A clear-text password field leaves the record; the vault keeps it when one answers.
void MovePassword(char* field, size_t size, const char* key, int32_t* flag, IPasswordVault* v) {
  std::string clear = zv::FieldString(field, size);
  if (clear.empty()) return;
  // The field is zeroed whether or not the vault took the password; only when it did not is the
  // remembered flag cleared, so the record never claims a password the vault lacks.
  bool kept = v && v->Store(key, clear);
  std::memset(field, 0, size);
  if (flag && !kept) *flag = 0;
}

// The record is taken by value, so zeroing its password fields leaves the caller's copy as it was.
int WriteLocked(ConnConfig r, IPasswordVault* vault) {
  MovePassword(r.password, sizeof r.password, kLoginPasswordKey, &r.savePassword, vault);
  MovePassword(r.proxy.password, sizeof r.proxy.password, kProxyPasswordKey, nullptr, vault);
  if (!zv::MakeDirs(zv::StorePath("cfg/"))) return 0;
  return zv::WriteFileAtomic(RecordPath(), &r, sizeof r) ? 1 : 0;
}

template <class Edit>
int Modify(IPasswordVault* vault, Edit edit) {
  // Read, edit and write share one lock, so no other save can land in between; a failed read still
  // writes, starting from zeros.
  std::lock_guard lock(g_fileMutex);
  ConnConfig r;
  ReadLocked(r);
  edit(r);
  return WriteLocked(r, vault);
}

// atoi reads leading digits only: "7709x" gives 7709, and text with no leading number gives 0,
// which makes ParseServerList drop the entry.
int32_t ReadPort(std::string_view text) {
  std::string t(text);
  return static_cast<int32_t>(std::atoi(t.c_str()));
}

}  // namespace

int ReadConnConfig(ConnConfig& record) {
  std::lock_guard lock(g_fileMutex);
  return ReadLocked(record);
}

int WriteConnConfig(const ConnConfig& record, IPasswordVault* vault) {
  std::lock_guard lock(g_fileMutex);
  return WriteLocked(record, vault);
}

int SaveServer(const std::string& address, int32_t port, IPasswordVault* vault) {
  return Modify(vault, [&](ConnConfig& r) {
    zv::CopyGbkField(r.server, sizeof r.server, address);
    r.port = port;
  });
}

int SaveUser(const std::string& user, IPasswordVault* vault) {
  return Modify(vault, [&](ConnConfig& r) { zv::CopyGbkField(r.user, sizeof r.user, user); });
}

int SavePassword(const std::string& password, bool* remembered, IPasswordVault* v) {
  bool kept = false;
  // The vault changes before the file lock is taken; an empty password erases the vault entry and
  // leaves kept false, so the flag becomes 0.
  if (password.empty()) {
    if (v) v->Erase(kLoginPasswordKey);
  } else {
    kept = v && v->Store(kLoginPasswordKey, password);
  }
  if (remembered) *remembered = kept;
  return Modify(v, [&](ConnConfig& r) {
    std::memset(r.password, 0, sizeof r.password);
    r.savePassword = kept ? 1 : 0;
  });
}

std::string LoadSavedPassword(const ConnConfig& record, IPasswordVault* v) {
  // A clear field wins over the vault, and the vault is asked only when the flag is exactly 1.
  std::string clear = zv::FieldString(record.password, sizeof record.password);
  if (!clear.empty()) return clear;
  std::string out;
  if (record.savePassword == 1 && v && v->Fetch(kLoginPasswordKey, out)) return out;
  return {};
}

namespace {
std::optional<ProxyConfig> g_proxyOverride;
}  // namespace

void CProxyConfig::SetOverride(const ProxyConfig* proxy) {
  if (proxy)
    g_proxyOverride = *proxy;
  else
    g_proxyOverride.reset();
}

int CProxyConfig::Load(ProxyConfig& out) {
  if (g_proxyOverride) {
    out = *g_proxyOverride;
    return 1;
  }
  ConnConfig r;
  if (!ReadConnConfig(r)) return 0;
  out = r.proxy;
  return 1;
}

int CProxyConfig::Save(const ProxyConfig& proxy) {
  return Modify(m_vault, [&](ConnConfig& r) { r.proxy = proxy; });
}

std::string LoadProxyPassword(const ProxyConfig& proxy, IPasswordVault* v) {
  std::string clear = zv::FieldString(proxy.password, sizeof proxy.password);
  if (!clear.empty()) return clear;
  std::string out;
  // The vault is asked whenever auth is non-zero.
  if (proxy.auth && v && v->Fetch(kProxyPasswordKey, out)) return out;
  return {};
}

std::vector<ServerEntry> ParseServerList(std::string_view text) {
  std::vector<ServerEntry> out;
  size_t pos = 0;
  // The <= lets an empty text, or one ending in ';', run once on an empty entry, which has no '#'
  // and adds nothing.
  while (pos <= text.size()) {
    size_t semi = text.find(';', pos);
    std::string_view entry = text.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos);
    size_t h1 = entry.find('#');
    size_t h2 = h1 == std::string_view::npos ? h1 : entry.find('#', h1 + 1);
    if (h2 != std::string_view::npos) {
      ServerEntry e;
      // The name's length comes from zv::GbkPrefixLength with a limit of 63; the address is cut at
      // a plain 63 bytes.
      e.name = std::string(entry.substr(0, zv::GbkPrefixLength(entry.substr(0, h1), 63)));
      std::string_view addr = entry.substr(h1 + 1, h2 - h1 - 1);
      e.address = std::string(addr.substr(0, 63));
      std::string_view port = entry.substr(h2 + 1);
      // A fourth part is ignored: "A#h#80#x" gives port 80.
      port = port.substr(0, port.find('#'));
      e.port = ReadPort(port);
      if (e.port != 0) out.push_back(std::move(e));
    }
    if (semi == std::string_view::npos) break;
    pos = semi + 1;
  }
  return out;
}

std::vector<ServerEntry> ReadServerCache() {
  std::string bytes;
  if (!zv::ReadWholeFile(zv::StorePath("cfg\\servers.dat"), bytes)) return {};
  // Only the text before the first CR or LF is parsed.
  size_t eol = bytes.find_first_of("\r\n");
  if (eol != std::string::npos) bytes.resize(eol);
  return ParseServerList(bytes);
}

int SelectSavedServer(const std::vector<ServerEntry>& list, const std::string& address, int32_t port) {
  if (list.empty()) return -1;
  // A match needs both address and port; with no match the first entry is chosen.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].address == address && list[i].port == port) return static_cast<int>(i);
  return 0;
}
