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
std::string SetDamagedFileAside(const std::string& path, const std::string& what,
                                const std::function<bool()>& startAfresh = {});

}  // namespace zv
