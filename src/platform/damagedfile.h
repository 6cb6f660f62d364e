#pragma once
// The one policy of every store that finds its file damaged.
#include <functional>
#include <string>

namespace zv {

// Keeps a damaged store file aside ("<file>.bad.<stamp>"), tells the user through the notifier
// and logs it. When the file cannot be kept aside the store must refuse to open rather than
// overwrite it: the user is told that instead. startAfresh, when given, is the store's start
// afresh once the file is aside (a new empty file in its place): the user is told whether it
// was made, and a store without one must refuse as well. `what` names the file for the user
// ("cfg/stockdat.dat"). Returns the path the file was kept as, or "" when the store must refuse.
// In a process that only reads the data root (zv::ReadsRootOnly) it is LeaveDamagedFile: "".
std::string SetDamagedFileAside(const std::string& path, const std::string& what,
                                const std::function<bool()>& startAfresh = {});

// A reader's answer to a damaged file: the file stays where it is, for a writer beside the reader
// may have it open or have just saved it, and the next writer sets it aside. Only the user is
// told (nothing is logged: the log lies in the root); the store refuses or the caller keeps what
// it could read.
void LeaveDamagedFile(const std::string& what);

}  // namespace zv
