/*
 * Finds the current user's settings files in cfg/users/<name>/ under the store and reads or writes
 * WIN.INI-style keys there. The folder name comes from USER or the password entry, with "default"
 * as the fallback.
 */
#include "platform/userprofile.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/paths.h"
#include "platform/profile.h"

namespace zv {

std::string UserFolderName() {
  std::string name;
  // A non-empty USER wins; otherwise the password entry of the effective uid supplies the name,
  // and a missing entry leaves it empty.
  if (const char* u = std::getenv("USER"); u && *u) name = u;
  if (name.empty()) {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) name = pw->pw_name;
  }
  // The name is a folder inside a store path, where every 0x5C byte becomes a separator.
  if (!IsSafeFileName(name) || name.find('\\') != std::string::npos) name = "default";
  return name;
}

std::string UserProfileIniPath() { return StorePath("cfg\\users\\" + UserFolderName() + "\\win.ini"); }
std::string UserRegistryIniPath() { return StorePath("cfg\\users\\" + UserFolderName() + "\\registry.ini"); }

std::string GetProfileString(const std::string& section, const std::string& key, const std::string& def) {
  return GetPrivateProfileString(section, key, def, UserProfileIniPath());
}

// Reading creates nothing, but writing first creates the folder before the last '/' of the
// resolved path. MakeDirs' result is not checked; the returned value is the write's.
bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value) {
  const std::string path = UserProfileIniPath();
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) MakeDirs(path.substr(0, slash));
  return WritePrivateProfileString(section, key, value, path);
}

}  // namespace zv
