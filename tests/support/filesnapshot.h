#pragma once
// Every regular file under a folder with its bytes, keyed by the path relative to it: two
// snapshots compare equal only when no file was added, removed or changed.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace zvtest {

inline std::map<std::string, std::string> FileSnapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().lexically_relative(dir).string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

}  // namespace zvtest
