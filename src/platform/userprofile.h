#pragma once
// Per-user profile files under cfg/: the user's profile sections and keyed settings live in
// "cfg/users/<login>/win.ini" and ".../registry.ini".
// Nothing goes to a machine-wide store.
#include <string>

namespace zv {

// The login name of the process's user as a safe file-name component ("default" otherwise).
std::string UserFolderName();
std::string UserProfileIniPath();   // the sections of the user's WIN.INI
std::string UserRegistryIniPath();  // the registry keys, one [section] per key path

// WIN.INI forms, read-modify-write on the user's file; values are GBK.
std::string GetProfileString(const std::string& section, const std::string& key, const std::string& def);
bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value);

}  // namespace zv
