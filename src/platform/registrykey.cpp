/*
 * Stores registry-style values as lines of the user's profile file: each key path is a section,
 * each value name is a key, and the value is written as its type number and hex bytes. SetValue
 * encodes the value and rewrites the file; GetValue decodes it into the caller's buffer, following
 * the size-query conventions of the registry calls.
 */
#include "platform/registrykey.h"

#include <cstring>

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/userprofile.h"

namespace {

// A value is stored as "<type>:<hex bytes>".
std::string Encode(uint32_t type, const uint8_t* data, uint32_t size) {
  static const char* hex = "0123456789ABCDEF";
  // Type 4 with the bytes 0x01 0xAB is encoded as "4:01AB"; an empty value is encoded as "4:".
  std::string s = std::to_string(type) + ":";
  for (uint32_t i = 0; i < size; ++i) {
    s += hex[data[i] >> 4];
    s += hex[data[i] & 15];
  }
  return s;
}

bool Decode(const std::string& s, uint32_t& type, std::string& bytes) {
  const size_t colon = s.find(':');
  // Requires at least one digit before the colon and an even number of hex digits after it; "3:"
  // decodes to zero bytes.
  if (colon == std::string::npos || colon == 0 || (s.size() - colon - 1) % 2) return false;
  type = 0;
  for (size_t i = 0; i < colon; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    type = type * 10 + static_cast<uint32_t>(s[i] - '0');
  }
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  bytes.clear();
  for (size_t i = colon + 1; i + 1 < s.size(); i += 2) {
    const int hi = nibble(s[i]), lo = nibble(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

// Key paths become section names; names with brackets or line ends cannot be one.
bool UsableName(const std::string& s) { return !s.empty() && s.find_first_of("[]\r\n=") == std::string::npos; }

}  // namespace

long CRegistryKey::SetValue(const std::string& subKey, const std::string& valueName, uint32_t type,
                            const uint8_t* data, uint32_t size) {
  // A value name is allowed to be empty, but the key path is not. A size greater than zero with no
  // data is refused.
  if (!UsableName(subKey) || valueName.find_first_of("[]\r\n=") != std::string::npos || (size && !data))
    return ERROR_ACCESS_DENIED_CODE;
  const std::string path = zv::UserRegistryIniPath();
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) zv::MakeDirs(path.substr(0, slash));
  zv::ProfileFile f(path);
  // An empty value name is stored under "@".
  f.WriteString(subKey, valueName.empty() ? "@" : valueName, Encode(type, data, size));
  return f.Save() ? ERROR_SUCCESS_CODE : ERROR_ACCESS_DENIED_CODE;
}

long CRegistryKey::GetValue(const std::string& subKey, const std::string& valueName, uint32_t* type, uint8_t* data,
                            uint32_t* size) {
  if (!UsableName(subKey)) return ERROR_FILE_NOT_FOUND_CODE;
  zv::ProfileFile f(zv::UserRegistryIniPath());
  // A section with no keys is treated as a key that does not exist.
  if (f.Keys(subKey).empty()) return ERROR_FILE_NOT_FOUND_CODE;  // the key cannot be opened
  const std::string name = valueName.empty() ? "@" : valueName;
  if (!f.HasKey(subKey, name)) return ERROR_FILE_NOT_FOUND_CODE;
  uint32_t t = 0;
  std::string bytes;
  if (!Decode(f.GetString(subKey, name), t, bytes)) return ERROR_FILE_NOT_FOUND_CODE;
  if (type) *type = t;
  // With no size pointer, only the type is returned.
  if (!size) return ERROR_SUCCESS_CODE;
  const uint32_t room = *size;
  *size = static_cast<uint32_t>(bytes.size());
  // With no buffer, the call only reports the size. When the buffer is too small, *size holds the
  // needed size: a 6-byte value with room 4 sets *size to 6 and leaves data untouched.
  if (!data) return ERROR_SUCCESS_CODE;
  if (room < bytes.size()) return ERROR_MORE_DATA_CODE;
  std::memcpy(data, bytes.data(), bytes.size());
  return ERROR_SUCCESS_CODE;
}
