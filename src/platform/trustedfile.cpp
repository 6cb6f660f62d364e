/*
 * Decides whether a path names a file that no other user can swap, by resolving the path by hand
 * from "/". Its components go onto a deque, and a link pushes its target's components back onto
 * the front. Each component is lstat'ed and checked against the folder that holds it.
 * IsOwnedAndClosed is the owner and mode test used both for folders and for the final file, and
 * OpenTrustedLibrary runs the whole walk before it calls dlopen.
 */
#include "platform/trustedfile.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <deque>
#include <vector>

namespace zv {

namespace {

bool Refuse(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

// Empty pieces are dropped, so "a//b/" gives a, b. They go in ahead of the names already waiting,
// so a link's target is walked before whatever followed the link.
void PushFront(std::deque<std::string>& names, const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  names.insert(names.begin(), parts.begin(), parts.end());
}

// "/usr/lib" gives "/usr", "/usr" gives "/" (its slash is at 0), and "/" stays "/".
std::string Parent(const std::string& folder) {
  const size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// When the working folder cannot be read, the result is empty, which IsTrustedFile reports as
// missing.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return {};
  return std::string(cwd) + "/" + path;
}

// Whether the entry (already lstat'ed) can be renamed or replaced by nobody but this user or root.
bool FolderGuards(const std::string& folder, const struct stat& entry, std::string* why) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return Refuse(why, "folder missing: " + folder);
  if (!S_ISDIR(st.st_mode)) return Refuse(why, "not a folder: " + folder);
  std::string reason;
  // A folder that passes the owner test guards every entry in it. Otherwise a sticky folder still
  // passes when both it and the entry belong to this user or root, because the sticky bit keeps
  // other users from renaming or removing that entry. The refusal reuses the owner test's wording.
  if (IsOwnedAndClosed(st.st_uid, st.st_mode, &reason)) return true;
  const bool entryOurs = entry.st_uid == ::getuid() || entry.st_uid == 0;
  const bool ownerOurs = st.st_uid == ::getuid() || st.st_uid == 0;
  if ((st.st_mode & S_ISVTX) && entryOurs && ownerOurs) return true;
  return Refuse(why, "folder " + reason + ": " + folder);
}

}  // namespace

// Root's files pass as well as this user's. Either group or other write permission refuses, so
// mode 0775 fails and 0755 passes.
bool IsOwnedAndClosed(unsigned ownerUid, unsigned mode, std::string* why) {
  if (ownerUid != ::getuid() && ownerUid != 0) return Refuse(why, "owned by another user");
  if (mode & (S_IWGRP | S_IWOTH)) return Refuse(why, "writable by others");
  return true;
}

bool IsTrustedFile(const std::string& path, std::string* why) {
  const std::string absolute = Absolute(path);
  if (absolute.empty() || path.empty()) return Refuse(why, "missing");
  std::deque<std::string> names;
  PushFront(names, absolute);
  std::string folder = "/";
  int links = 0;
  while (!names.empty()) {
    const std::string name = names.front();
    names.pop_front();
    // ".." moves to the parent of the folder actually reached, with links already resolved, rather
    // than trimming the path text.
    if (name == ".") continue;
    if (name == "..") {
      folder = Parent(folder);
      continue;
    }
    const std::string entry = folder == "/" ? "/" + name : folder + "/" + name;
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0) return Refuse(why, "missing");
    // The folder check gets the entry's own stat so the sticky rule can look at the entry's owner.
    if (!FolderGuards(folder, st, why)) return false;
    if (S_ISLNK(st.st_mode)) {
      // More than 40 links in one walk is refused, which also ends loops between links.
      if (++links > 40) return Refuse(why, "too many links");
      // For a link, lstat's size is the target's length; when it reports none, PATH_MAX is used.
      // The spare byte lets a full buffer show that the target was longer than expected, and such
      // a link is refused.
      std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
      const ssize_t n = ::readlink(entry.c_str(), target.data(), target.size());
      if (n <= 0 || static_cast<size_t>(n) >= target.size()) return Refuse(why, "unreadable link");
      const std::string to(target.data(), static_cast<size_t>(n));
      // An absolute target restarts from "/"; a relative one is read from the folder that holds
      // the link.
      if (to[0] == '/') folder = "/";
      PushFront(names, to);
    } else if (S_ISDIR(st.st_mode)) {
      folder = entry;
      // A folder as the last name is not a file.
      if (names.empty()) return Refuse(why, "not a regular file");
    } else if (!S_ISREG(st.st_mode)) {
      return Refuse(why, "not a regular file");
    } else if (!names.empty()) {
      return Refuse(why, "missing");
    } else {
      return IsOwnedAndClosed(st.st_uid, st.st_mode, why);
    }
  }
  // Reached when the names run out on "." or "..", or when there are none, as with "/" or
  // "/usr/..", so no file was named.
  return Refuse(why, "not a regular file");
}

void* OpenTrustedLibrary(const std::string& path, int dlopenFlags, std::string* why) {
  if (!IsTrustedFile(path, why)) return nullptr;
  // dlopen gets the absolute but unresolved name. On failure dlerror's text goes to *why and
  // nullptr is returned.
  void* handle = ::dlopen(Absolute(path).c_str(), dlopenFlags);
  if (!handle) {
    const char* err = ::dlerror();
    Refuse(why, err ? err : "not loadable");
  }
  return handle;
}

}  // namespace zv
