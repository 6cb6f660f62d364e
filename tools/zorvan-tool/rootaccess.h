#pragma once
// Which uses of zorvan-tool write the data root. A writing use takes the root's lock
// (platform/rootlock.h) before its command runs, and is refused while another writer (the
// terminal, another writing command) holds it; a reading use takes no lock and runs beside them.
#include <string>

#include "command.h"
#include "platform/rootlock.h"

namespace zvtool {

// True when the command, given these arguments, may write into the data root. A command the
// table does not know writes.
bool WritesRoot(const std::string& command, const Args& args);

// Takes the root for a writing command; false, after saying why on stderr, when it cannot.
bool TakeRoot(zv::RootLock& lock, const std::string& command, const Args& args);

}  // namespace zvtool
