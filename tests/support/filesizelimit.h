#pragma once
// While a FileSizeLimit lives, no file of the process may grow past the given bytes: a write
// beyond fails with EFBIG (SIGXFSZ ignored), as on a full disk or quota.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

namespace zvtest {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : m_oldSignal(std::signal(SIGXFSZ, SIG_IGN)) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &m_old), 0);
    rlimit small = m_old;
    small.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldSignal);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_old{};
  void (*m_oldSignal)(int);
};

}  // namespace zvtest
