#pragma once
// The start-up's update hand-off. A newer version on the web service ends this start and runs
// the updater "Update.exe" of the data root with "update BASE". Downloaded code is never run
// unchecked: the updater must be a regular executable file owned by this user (or root) that
// nobody else may write, and a waiting "Update.exe.upg" becomes the updater only when its
// SHA-256 equals [update] "sha256" of "cfg\system.ini", which the installation writes.
#include <string>

class IWebGet;

// 0 nothing newer (also without an update URL), 1 newer, 2 newer and required.
int CheckForUpdate(IWebGet& web, const std::string& webBase, int timeoutMs);
// Starts the updater detached; false when it is missing, unsafe or cannot start.
bool StartUpdater(const std::string& webBase);
// Whether a file may be run as the updater (see above); why not in *why.
bool IsTrustedProgram(const std::string& path, std::string* why = nullptr);
// "Update.exe.upg" to "Update.exe" when no updater exists and the digest matches.
// True when it was installed.
bool InstallPendingUpdater();
