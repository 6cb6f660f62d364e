#include "platform/trustedfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace zv {

namespace {

bool Refuse(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsTrustedFolder(const std::string& dir, std::string* why) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return Refuse(why, "folder missing");
  if (!S_ISDIR(st.st_mode)) return Refuse(why, "not a folder");
  std::string reason;
  if (!IsOwnedAndClosed(st.st_uid, st.st_mode, &reason)) return Refuse(why, "folder " + reason);
  return true;
}

}  // namespace

bool IsOwnedAndClosed(unsigned ownerUid, unsigned mode, std::string* why) {
  if (ownerUid != ::getuid() && ownerUid != 0) return Refuse(why, "owned by another user");
  if (mode & (S_IWGRP | S_IWOTH)) return Refuse(why, "writable by others");
  return true;
}

bool IsTrustedLibrary(const std::string& path, std::string* why) {
  if (!IsTrustedFolder(FolderOf(path), why)) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Refuse(why, "missing");
  if (!S_ISREG(st.st_mode)) return Refuse(why, "not a regular file");
  if (!IsOwnedAndClosed(st.st_uid, st.st_mode, why)) return false;
  char real[PATH_MAX];
  if (!::realpath(path.c_str(), real)) return Refuse(why, "missing");
  return IsTrustedFolder(FolderOf(real), why);
}

}  // namespace zv
