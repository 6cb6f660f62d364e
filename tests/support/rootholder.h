#pragma once
// Another process that holds the current data root's lock until it is killed with SIGKILL, as a
// writer that dies without a word would be. Set the data root before making one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/rootlock.h"

namespace zvtest {

class RootHolder {
 public:
  explicit RootHolder(const std::string& name) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(ready[0]);
      zv::RootLock lock;
      const char taken = lock.TryTake(name) == zv::RootLock::Outcome::kTaken ? '1' : '0';
      [[maybe_unused]] auto n = ::write(ready[1], &taken, 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char taken = '0';
    if (m_pid > 0 && ::read(ready[0], &taken, 1) == 1) m_holding = taken == '1';
    ::close(ready[0]);
  }
  ~RootHolder() { Kill(); }
  RootHolder(const RootHolder&) = delete;
  RootHolder& operator=(const RootHolder&) = delete;

  bool Holding() const { return m_holding; }
  pid_t Pid() const { return m_pid; }
  // SIGKILL, and waits until the process is gone.
  void Kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    m_holding = false;
  }

 private:
  pid_t m_pid = -1;
  bool m_holding = false;
};

}  // namespace zvtest
