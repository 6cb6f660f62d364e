#include "platform/trustedfile.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <mutex>
#include <set>
#include <string>

namespace zv {

namespace {

bool Refuse(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

int NoFile(std::string* why, const std::string& reason) {
  Refuse(why, reason);
  return -1;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsTrustedFolder(const std::string& dir, std::string* why) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return Refuse(why, "folder missing");
  if (!S_ISDIR(st.st_mode)) return Refuse(why, "not a folder");
  std::string reason;
  if (!IsOwnedAndClosed(st.st_uid, st.st_mode, &reason)) return Refuse(why, "folder " + reason);
  return true;
}

// A folder a link leads through: no one else may put another entry in the place of the one taken.
// In a sticky folder of root's (/tmp) others cannot replace this user's entries.
bool IsTrustedWayFolder(const std::string& dir, std::string* why) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return Refuse(why, "folder missing");
  if (!S_ISDIR(st.st_mode)) return Refuse(why, "not a folder");
  if ((st.st_mode & S_ISVTX) && st.st_uid == 0) return true;
  std::string reason;
  if (!IsOwnedAndClosed(st.st_uid, st.st_mode, &reason)) return Refuse(why, "folder on the link's way " + reason);
  return true;
}

void PushFront(std::deque<std::string>& todo, const std::string& path) {
  std::deque<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    if (slash > pos) parts.push_back(path.substr(pos, slash - pos));
    pos = slash + 1;
  }
  todo.insert(todo.begin(), parts.begin(), parts.end());
}

// Resolves path one name at a time as the kernel would; once a link was met, every folder a
// name is looked up in must pass IsTrustedWayFolder, and every link must be this user's or
// root's. real gets the name with no link left.
bool ResolveOnTrustedWay(const std::string& path, std::string& real, std::string* why) {
  if (path.empty()) return Refuse(why, "missing");
  std::string done;  // absolute, without a trailing slash; "" is the root
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return Refuse(why, "missing");
    done = cwd;
    if (done == "/") done.clear();
  }
  std::deque<std::string> todo;
  PushFront(todo, path);
  bool onLink = false;
  int links = 0;
  while (!todo.empty()) {
    const std::string name = todo.front();
    todo.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      done = FolderOf(done.empty() ? "/" : done);
      if (done == "/") done.clear();
      continue;
    }
    const std::string dir = done.empty() ? "/" : done;
    const std::string next = done + "/" + name;
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) return Refuse(why, "missing");
    if (onLink || S_ISLNK(st.st_mode))
      if (!IsTrustedWayFolder(dir, why)) return false;
    if (!S_ISLNK(st.st_mode)) {
      done = next;
      continue;
    }
    if (++links > 40) return Refuse(why, "too many links");
    if (st.st_uid != ::getuid() && st.st_uid != 0) return Refuse(why, "a link of another user's");
    char target[PATH_MAX];
    const ssize_t n = ::readlink(next.c_str(), target, sizeof target - 1);
    if (n <= 0) return Refuse(why, "missing");
    const std::string to(target, static_cast<size_t>(n));
    if (to[0] == '/') done.clear();
    PushFront(todo, to);
    onLink = true;
  }
  real = done.empty() ? "/" : done;
  return true;
}

}  // namespace

bool IsOwnedAndClosed(unsigned ownerUid, unsigned mode, std::string* why) {
  if (ownerUid != ::getuid() && ownerUid != 0) return Refuse(why, "owned by another user");
  if (mode & (S_IWGRP | S_IWOTH)) return Refuse(why, "writable by others");
  return true;
}

int OpenTrustedLibraryFolder(const std::string& path, std::string* why) {
  if (!IsTrustedFolder(FolderOf(path), why)) return -1;
  std::string real;
  if (!ResolveOnTrustedWay(path, real, why) || !IsTrustedFolder(FolderOf(real), why)) return -1;
  // The folder is held open and checked as opened: one swapped in after the checks (the data root
  // being writable by another user) is never the one the loader reads.
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return NoFile(why, "folder missing");
  struct stat st {};
  std::string reason;
  if (::fstat(dir, &st) != 0 || !IsOwnedAndClosed(st.st_uid, st.st_mode, &reason)) {
    ::close(dir);
    return NoFile(why, "folder " + reason);
  }
  // The file as reached from there; past this folder every step was checked above and only this
  // user or root can change it.
  const int fd = ::openat(dir, NameOf(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  bool ok = fd >= 0 && ::fstat(fd, &st) == 0;
  if (fd >= 0) ::close(fd);
  if (!ok) {
    reason = "missing";
  } else if (!S_ISREG(st.st_mode)) {
    reason = "not a regular file";
    ok = false;
  } else {
    ok = IsOwnedAndClosed(st.st_uid, st.st_mode, &reason);
  }
  if (!ok) {
    ::close(dir);
    return NoFile(why, reason);
  }
  return dir;
}

std::string LibraryNameIn(int folder, const std::string& path) {
  return "/proc/self/fd/" + std::to_string(folder) + "/" + NameOf(path);
}

void* LoadTrustedLibrary(const std::string& path, int flags, std::string* why, int* keepFolder) {
  if (keepFolder) *keepFolder = -1;
  const int folder = OpenTrustedLibraryFolder(path, why);
  if (folder < 0) return nullptr;
  // The loader answers a name it was once given with the library it loaded then, and descriptor
  // numbers come again: every load gets a name never used before ("./" steps the kernel skips),
  // so the loader opens the checked file and shares a library only when it is the same file.
  static std::mutex mutex;
  static std::set<std::string> used;
  std::string name = LibraryNameIn(folder, path);
  {
    std::lock_guard lock(mutex);
    const std::string prefix = name.substr(0, name.rfind('/') + 1), file = NameOf(path);
    for (std::string steps; used.count(name) && steps.size() < 3000; steps += "./") name = prefix + steps + file;
    if (!used.insert(name).second) name.clear();
  }
  void* handle = name.empty() ? nullptr : ::dlopen(name.c_str(), flags);
  if (!handle) Refuse(why, "cannot be loaded");
  if (handle && keepFolder) *keepFolder = folder;
  else ::close(folder);
  return handle;
}

bool IsTrustedLibrary(const std::string& path, std::string* why) {
  const int folder = OpenTrustedLibraryFolder(path, why);
  if (folder < 0) return false;
  ::close(folder);
  return true;
}

}  // namespace zv
