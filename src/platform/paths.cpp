/*
 * Turns the stores' relative paths into real ones under a single data root, and provides the file
 * operations built on those paths. The root is chosen lazily, once, under a mutex, and SetDataRoot
 * may replace it later; every StorePath call reads it. Writers retry interrupted and short calls.
 * Replacements go through a temporary file, fsync and rename, so a crash leaves either the old
 * file or the whole new one. Damaged files are renamed or copied aside under a timestamped name
 * that no other file has.
 */
#include "platform/paths.h"
#include "platform/privatefile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace zv {
namespace {
std::string g_root;
// Read and written only under g_rootMutex; this flag separates a root not yet chosen from one that
// has been set.
bool g_rootSet = false;
std::mutex g_rootMutex;

std::string ExecutableFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  auto slash = p.rfind('/');
  // "/opt/zv/bin/zv" gives "/opt/zv/bin"; "/zv" has its slash at 0 and gives "/" rather than an
  // empty string.
  return slash == std::string::npos ? "." : p.substr(0, slash ? slash : 1);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

const std::string& DataRoot() {
  std::lock_guard lock(g_rootMutex);
  if (!g_rootSet) {
    const char* home = std::getenv("ZORVAN_HOME");
    // An empty ZORVAN_HOME counts as unset. Trailing slashes are trimmed below, but a lone "/" is
    // kept.
    g_root = (home && *home) ? home : ExecutableFolder();
    while (g_root.size() > 1 && g_root.back() == '/') g_root.pop_back();
    g_rootSet = true;
  }
  return g_root;
}

void SetDataRoot(std::string root) {
  std::lock_guard lock(g_rootMutex);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  g_root = std::move(root);
  g_rootSet = true;
}

std::string NormalizeRelative(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  // Lower-case every component but the last (ASCII only: folder names are ASCII).
  size_t last = out.rfind('/');
  // "Cfg\Data\A.dat" becomes "cfg/data/A.dat"; a name with no slash is left as it is apart from
  // backslash conversion.
  if (last != std::string::npos)
    for (size_t i = 0; i < last; ++i) out[i] = AsciiLower(out[i]);
  return out;
}

std::string StorePath(std::string_view path) {
  std::string rel = NormalizeRelative(path);
  if (!rel.empty() && rel[0] == '/') return rel;
  while (rel.rfind("./", 0) == 0) rel.erase(0, 2);
  return DataRoot() + "/" + rel;
}

bool IsSafeFileName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // A GBK character's trail byte may be 0x5C: half of a character, not a separator.
    if (c >= 0x81 && c <= 0xFE && i + 1 < name.size()) {
      const auto t = static_cast<unsigned char>(name[i + 1]);
      // A trail byte is 0x40–0xFE but not 0x7F. For example, 0x95 0x5C passes as one character. A
      // lead byte that is last in the name falls through to the single-byte checks, which accept
      // it.
      if (t >= 0x40 && t <= 0xFE && t != 0x7F) {
        ++i;
        continue;
      }
    }
    if (c < 0x20 || c == '/' || c == '\\' || c == 0x7f || c == ':') return false;
  }
  return true;
}

bool MakeDirs(const std::string& dir) {
  if (dir.empty()) return false;
  std::string cur;
  size_t pos = 0;
  while (pos <= dir.size()) {
    size_t next = dir.find('/', pos);
    if (next == std::string::npos) next = dir.size();
    cur = dir.substr(0, next);
    // Each prefix is created in turn: for "/a/b" the empty prefix before the first slash is
    // skipped, then "/a", then "/a/b". EEXIST is accepted even when the entry is not a folder; the
    // stat below rejects that case.
    if (!cur.empty() && ::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    pos = next + 1;
  }
  struct stat st{};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

long long FileSize(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

namespace {
std::string AsideName(const std::string& path) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
  std::string target = path + ".bad." + stamp;
  // When the timestamped name is taken, "-1", "-2" and so on are appended until a free name is
  // found.
  for (int i = 1; FileExists(target); ++i) target = path + ".bad." + stamp + "-" + std::to_string(i);
  return target;
}
}  // namespace

std::string KeepAside(const std::string& path) {
  const std::string target = AsideName(path);
  if (std::rename(path.c_str(), target.c_str()) != 0) return {};
  return target;
}

bool WriteAllAt(int fd, const void* data, size_t size, long long offset) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as a failure so the loop cannot spin forever.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

bool CopyFileBytes(int from, int to, long long length) {
  off_t in = 0, out = 0;
  while (in < length) {
    // The kernel advances in and out together, so they stay equal and the fallback below can read
    // and write at in.
    const ssize_t n = ::copy_file_range(from, &in, to, &out, static_cast<size_t>(length - in), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  // Where the kernel cannot (another file system, a pipe) or stopped short: the rest by hand.
  std::vector<char> buf(in < length ? size_t{1} << 20 : 0);
  while (in < length) {
    const ssize_t n = ::pread(from, buf.data(), std::min(buf.size(), static_cast<size_t>(length - in)), in);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !WriteAllAt(to, buf.data(), static_cast<size_t>(n), in)) return false;
    in += n;
  }
  return true;
}

std::string KeepAsideCopy(const std::string& path) {
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return {};
  struct stat st{};
  const std::string target = AsideName(path);
  // O_EXCL makes the copy fail, rather than overwrite, if that name was created after AsideName
  // checked it.
  const int out = ::fstat(in, &st) == 0 ? ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644) : -1;
  // The copy must be on disk before the original is changed.
  bool ok = out >= 0 && CopyFileBytes(in, out, st.st_size) && ::fsync(out) == 0;
  if (out >= 0 && ::close(out) != 0) ok = false;
  ::close(in);
  // A partial or unsynced copy is removed, so "" never leaves a file behind.
  if (!ok && out >= 0) ::unlink(target.c_str());
  return ok ? target : std::string();
}

bool SyncToDisk(const std::string& path) {
  // Opening read-only also works for a folder, which is how a folder's entries are flushed after a
  // rename.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

namespace {

bool WriteThroughTemporary(const std::string& path, const void* data, size_t size, bool own) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, own ? 0600 : 0644);
  if (fd < 0) return false;
  // A temporary left over from a killed write keeps its old mode through O_TRUNC.
  if (own && ::fchmod(fd, 0600) != 0) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  bool ok = WriteAllAt(fd, data, size, 0);
  // The fsync comes before the rename; otherwise a crash could leave the final name on a file
  // whose data never reached the disk.
  if (ok && ::fsync(fd) != 0) ok = false;
  // A failed close can report a lost write, so it fails the call as well.
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  return WriteThroughTemporary(path, data, size, false);
}

bool WriteFileAtomicPrivate(const std::string& path, const void* data, size_t size) {
  return WriteThroughTemporary(path, data, size, true);
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  // out is cleared first; after a read error it still holds the bytes read before the error.
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace zv
