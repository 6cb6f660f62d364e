// The profile reader: any text, then every key of every section read as text and integer.
#include <string>

#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zv::ProfileFile p;
  p.SetText(std::string(reinterpret_cast<const char*>(data), size));
  for (const std::string& section : p.Sections())
    for (const std::string& key : p.Keys(section)) {
      (void)p.GetString(section, key);
      (void)p.GetInt(section, key, 0);
    }
  return 0;
}
