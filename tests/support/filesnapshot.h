#pragma once
// Every regular file under a folder with its bytes, keyed by the path relative to it: two
// snapshots compare equal only when no file was added, removed or changed.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

namespace zvtest {

inline std::map<std::string, std::string> FileSnapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    // One read per file: a character iterator takes seconds over a stock table in a test build.
    std::ifstream in(e.path(), std::ios::binary);
    std::string bytes(static_cast<size_t>(e.file_size()), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    files[e.path().lexically_relative(dir).string()] = std::move(bytes);
  }
  return files;
}

}  // namespace zvtest
