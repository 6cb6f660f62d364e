#pragma once
// A fresh data root per test, removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/paths.h"

namespace zvtest {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zorvan-test-XXXXXX").string();
    char* p = ::mkdtemp(tmpl.data());
    m_path = p ? p : "";
  }
  ~TempDir() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }
  std::string file(const std::string& rel) const { return m_path + "/" + rel; }

 private:
  std::string m_path;
};

// A TempDir that is also the data root while it lives.
class TempRoot : public TempDir {
 public:
  TempRoot() { zv::SetDataRoot(path()); }
};

}  // namespace zvtest
