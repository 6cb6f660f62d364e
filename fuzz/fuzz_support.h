#pragma once
// Shared set-up of the harnesses: a private data root, headless services, no prompts.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/paths.h"
#include "platform/services.h"

namespace zvfuzz {

// A fresh data root under $TMPDIR, made once per process.
inline const std::string& DataRoot() {
  static const std::string root = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/zorvan-fuzz-XXXXXX";
    std::string dir = mkdtemp(t.data()) ? t : std::string("/tmp");
    zv::SetDataRoot(dir);
    zv::SetupTimeZone();
    return dir;
  }();
  return root;
}

// A plain write: an fsync per input would make the run disk-bound (about 100 inputs a second).
inline void WriteFile(const std::string& rel, const uint8_t* data, size_t size) {
  std::string path = zv::StorePath(rel);
  zv::MakeDirs(path.substr(0, path.rfind('/')));
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
}

// Removes every file a run left under the root (kept-aside copies included).
inline void ClearRoot() {
  std::filesystem::remove_all(DataRoot() + "/cfg");
  std::filesystem::remove_all(DataRoot() + "/data");
}

}  // namespace zvfuzz
