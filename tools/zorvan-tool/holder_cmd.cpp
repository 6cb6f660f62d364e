// zorvan-tool holder: who writes the data root now ("PID NAME", the line a refused writer is told
// of), status 0; nothing and status 1 when nobody does. scripts/run asks it before it touches a
// root, so that a second start beside a running terminal leaves that terminal's files alone.
#include <iostream>

#include "command.h"
#include "platform/rootlock.h"

namespace {

int Holder(const zvtool::Args& args) {
  if (!args.empty()) return zvtool::Usage("holder");
  zv::RootLock lock;
  if (!lock.Probe()) return 1;
  std::cout << lock.HolderPid() << " " << (lock.HolderName().empty() ? std::string("?") : lock.HolderName()) << "\n";
  return 0;
}

}  // namespace

ZORVAN_TOOL_COMMAND("holder", "holder (who writes the data root: PID NAME; status 1 when nobody does)", Holder);
