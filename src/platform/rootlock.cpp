#include "platform/rootlock.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"

namespace zv {

namespace {
std::atomic<bool> g_readsRootOnly{false};
}  // namespace

void SetReadsRootOnly(bool on) { g_readsRootOnly = on; }
bool ReadsRootOnly() { return g_readsRootOnly; }

std::string RootLock::Path() { return StorePath("zorvan.lock"); }

RootLock::Outcome RootLock::TryTake(const std::string& name) {
  Release();
  m_holderName.clear();
  m_holderPid = 0;
  m_error.clear();
  const std::string path = Path();
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  MakeDirs(folder);
  // No link is followed: the holder's line is written into the file, never into what a link names.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  // Another user's file still locks (flock wants no write access); it only goes without the line.
  bool writable = fd >= 0;
  if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    m_error = path + ": " + std::strerror(errno);
    return Outcome::kError;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    m_error = path + ": not a regular file";
    return Outcome::kError;
  }
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    const int error = errno;
    if (error == EWOULDBLOCK) ReadHolder(fd);
    else m_error = path + ": " + std::strerror(error);
    ::close(fd);
    return error == EWOULDBLOCK ? Outcome::kHeld : Outcome::kError;
  }
  m_fd = fd;
  if (writable) {
    const std::string line = std::to_string(::getpid()) + " " + name + "\n";
    if (::ftruncate(fd, 0) == 0) WriteAllAt(fd, line.data(), line.size(), 0);
  }
  return Outcome::kTaken;
}

bool RootLock::Probe() {
  m_holderName.clear();
  m_holderPid = 0;
  m_error.clear();
  const int fd = ::open(Path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  int rc;
  do rc = ::flock(fd, LOCK_SH | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  const bool held = rc != 0 && errno == EWOULDBLOCK;
  if (held) ReadHolder(fd);
  ::close(fd);  // lets go of the shared lock, when it was had
  return held;
}

void RootLock::Release() {
  if (m_fd < 0) return;
  // Emptied while still held: no one reads a holder that has gone.
  [[maybe_unused]] const int cut = ::ftruncate(m_fd, 0);
  ::close(m_fd);
  m_fd = -1;
}

void RootLock::ReadHolder(int fd) {
  char buf[256];
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return;
  std::string line(buf, static_cast<size_t>(n));
  line = line.substr(0, line.find('\n'));
  const size_t blank = line.find(' ');
  if (blank == std::string::npos || blank == 0 || blank > 9 ||
      line.find_first_not_of("0123456789") != blank)
    return;
  m_holderPid = std::stoi(line.substr(0, blank));
  m_holderName = line.substr(blank + 1);
  for (char& c : m_holderName)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
}

}  // namespace zv
