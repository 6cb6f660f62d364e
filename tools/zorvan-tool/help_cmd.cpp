/*
 * Prints every registered command's usage line to stdout with status 0; main also sends "--help"
 * and "-h" here.
 */
#include <iostream>

#include "command.h"

namespace {
int Help(const zvtool::Args&) {
  std::cout << "zorvan-tool [--root DIR] COMMAND ...\n";
  for (auto& c : zvtool::Commands()) std::cout << "  " << c.usage << "\n";
  return 0;
}
ZORVAN_TOOL_COMMAND("help", "help", Help);
}  // namespace
