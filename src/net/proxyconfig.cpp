/*
 * Loads and saves the proxy part of the connection config file. Load returns an in-process
 * override first, if one is set. The password is zeroed in the file on save and goes to a password
 * store instead. Load refills it from that store when authentication is on and the stored password
 * is empty. The override and the store are shared and guarded by g_lock.
 */
#include "net/proxyconfig.h"

#include <cstring>
#include <mutex>
#include <optional>

#include "platform/paths.h"

namespace {

std::mutex g_lock;
IProxyPasswordStore* g_store = nullptr;
std::optional<ProxyConfig> g_override;

const char* const kConnConfigPath = "cfg\\conCfg.dat";

bool ReadRecord(std::string& record) {
  if (!zv::ReadWholeFile(zv::StorePath(kConnConfigPath), record)) return false;
  // A file shorter than the full record counts as missing.
  return record.size() >= static_cast<size_t>(CONNCONFIG_SIZE);
}

}  // namespace

namespace zv::net {
std::string ProxyField(const char (&field)[64]) {
  size_t n = 0;
  while (n < 63 && field[n]) ++n;
  return std::string(field, n);
}
}  // namespace zv::net

int CProxyConfig::Load(ProxyConfig& out) {
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_override) {
      out = *g_override;
      return 1;
    }
  }
  std::string record;
  if (!ReadRecord(record)) return 0;
  std::memcpy(&out, record.data() + CONNCONFIG_PROXY_OFFSET, sizeof out);
  // A password already present in the record is kept.
  if (out.useAuth && out.password[0] == 0) {
    std::string pw;
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_store && g_store->Get(pw)) {
      std::memset(out.password, 0, sizeof out.password);
      // At most 63 bytes, leaving a NUL in the 64-byte field.
      std::memcpy(out.password, pw.data(), pw.size() < 63 ? pw.size() : 63);
    }
  }
  return 1;
}

bool CProxyConfig::Save(const ProxyConfig& config) {
  std::string record;
  // A missing or short file starts from zeros; otherwise the rest of the record is kept as read.
  if (!ReadRecord(record)) record.assign(CONNCONFIG_SIZE, '\0');
  record.resize(CONNCONFIG_SIZE);
  ProxyConfig onDisk = config;
  std::memset(onDisk.password, 0, sizeof onDisk.password);
  std::memcpy(&record[CONNCONFIG_PROXY_OFFSET], &onDisk, sizeof onDisk);
  const std::string path = zv::StorePath(kConnConfigPath);
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) zv::MakeDirs(path.substr(0, slash));
  bool ok = zv::WriteFileAtomic(path, record.data(), record.size());
  const std::string pw = zv::net::ProxyField(config.password);
  if (!pw.empty()) {
    std::lock_guard<std::mutex> lock(g_lock);
    // A missing or failing store makes Save return false even when the file was written; an empty
    // password leaves the store untouched.
    ok = g_store && g_store->Put(pw) && ok;
  }
  return ok;
}

void CProxyConfig::SetPasswordStore(IProxyPasswordStore* store) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_store = store;
}

void CProxyConfig::SetOverride(const ProxyConfig* config) {
  std::lock_guard<std::mutex> lock(g_lock);
  // A null pointer clears the override, so Load reads the file again.
  if (config)
    g_override = *config;
  else
    g_override.reset();
}
