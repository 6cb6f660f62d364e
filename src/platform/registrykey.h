#pragma once
// Values kept under a key path, as the registry kept them: here in the user's own profile file
// under cfg/ (one [section] per key path), never in a machine-wide store. No Qt.
#include <cstdint>
#include <string>

// Result codes as the registry calls return them.
constexpr long ERROR_SUCCESS_CODE = 0;
constexpr long ERROR_FILE_NOT_FOUND_CODE = 2;
constexpr long ERROR_ACCESS_DENIED_CODE = 5;
constexpr long ERROR_MORE_DATA_CODE = 234;

// Value types.
constexpr uint32_t REG_SZ_TYPE = 1;
constexpr uint32_t REG_BINARY_TYPE = 3;
constexpr uint32_t REG_DWORD_TYPE = 4;

class CRegistryKey {
 public:
  // Creates or opens subKey and sets the value; 0 or the first failing code.
  long SetValue(const std::string& subKey, const std::string& valueName, uint32_t type, const uint8_t* data,
                uint32_t size);
  // Reads the value into the caller's buffer (size in: room, out: the value's size). A missing
  // key or value leaves the buffer untouched; a buffer too small gives ERROR_MORE_DATA.
  long GetValue(const std::string& subKey, const std::string& valueName, uint32_t* type, uint8_t* data,
                uint32_t* size);
};
