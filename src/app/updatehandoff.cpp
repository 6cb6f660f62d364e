/*
 * Start-up's update steps: asking the service, starting the updater and installing a waiting one.
 * The update URL and the expected digest are read from system.ini on each call, so edits take
 * effect without a restart. StartUpdater runs the program only after IsTrustedProgram accepts it,
 * and logs the refusal otherwise. InstallPendingUpdater renames the waiting file only when no
 * updater exists and the file's SHA-256 matches.
 */
#include "app/updatehandoff.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "datastore/document/plimodoc.h"
#include "net/updatecheck.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/trustedfile.h"

namespace {

std::string SystemIni() { return zv::StorePath("cfg\\system.ini"); }

// Streams the file through SHA-256 and gives lower-case hex, or an empty string when the file
// cannot be opened or read, so a failed read cannot match a non-empty digest.
std::string Sha256Hex(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&f)) return {};
  return hash.result().toHex().toStdString();
}

// ASCII-only lower-casing, so a digest written in capitals in system.ini still equals toHex's
// lower-case output.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

}  // namespace

int CheckForUpdate(IWebGet& web, const std::string& webBase, int timeoutMs) {
  // Without an update service configured there is nothing to ask.
  if (zv::ProfileFile(SystemIni()).GetString("update", "URL").empty()) return 0;
  CUpdateChecker checker(web, webBase);
  checker.SetTimeoutMs(timeoutMs);
  // Otherwise the result is the checker's, bounded by the given timeout.
  return checker.CheckUpdate();
}

bool IsTrustedProgram(const std::string& path, std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  // Started by its name after this check: the name itself must not be a link, and nothing on its
  // way may be changeable by another user.
  struct stat st {};
  // lstat reports a symbolic link as itself rather than its target, so the S_ISREG test below
  // refuses a link.
  if (::lstat(path.c_str(), &st) != 0) return refuse("missing");
  if (!S_ISREG(st.st_mode)) return refuse("not a regular file");
  // why is passed on here, not set by this function.
  if (!zv::IsTrustedFile(path, why)) return false;
  // access tests execute permission for the process's real user.
  if (::access(path.c_str(), X_OK) != 0) return refuse("not executable");
  return true;
}

bool StartUpdater(const std::string& webBase) {
  const std::string program = zv::StorePath("Update.exe");
  std::string why;
  if (!IsTrustedProgram(program, &why)) {
    CPlimoDoc::WriteLog("updater not started (" + why + "): " + program);
    return false;
  }
  // Arguments go to the program as they are: no shell sees the web base.
  return QProcess::startDetached(QString::fromStdString(program),
                                 {QStringLiteral("update"), QString::fromStdString(webBase)},
                                 QString::fromStdString(zv::DataRoot()));
}

bool InstallPendingUpdater() {
  const std::string pending = zv::StorePath("Update.exe.upg");
  const std::string updater = zv::StorePath("Update.exe");
  struct stat st {};
  // Refused when there is no waiting file, or when anything, a link included, already sits at the
  // updater's name.
  if (::lstat(pending.c_str(), &st) != 0 || ::lstat(updater.c_str(), &st) == 0) return false;
  const std::string expected = Lower(zv::ProfileFile(SystemIni()).GetString("update", "sha256"));
  const std::string actual = Sha256Hex(pending);
  // An empty sha256 entry refuses every file, so an unset digest never lets a file through.
  if (expected.empty() || actual != expected) {
    CPlimoDoc::WriteLog("Update.exe.upg kept aside: its SHA-256 does not match [update] sha256");
    return false;
  }
  // On a failed rename the waiting file stays in place and false is returned.
  return std::rename(pending.c_str(), updater.c_str()) == 0;
}
