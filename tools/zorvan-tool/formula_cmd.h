#pragma once
// Subcommands of "zorvan-tool formula": each file registers its own with
// ZORVAN_FORMULA_SUBCOMMAND; formula_cmd.cpp dispatches on the first word.
#include <string>
#include <vector>

#include "command.h"

namespace zvtool {

struct FormulaSubcommand {
  std::string name;
  std::string usage;  // after "formula "
  CommandFn run;      // gets the words after the subcommand's name
};

bool RegisterFormulaSubcommand(FormulaSubcommand c);
const std::vector<FormulaSubcommand>& FormulaSubcommands();

}  // namespace zvtool

#define ZORVAN_FORMULA_SUBCOMMAND(NAME, USAGE, FN)         \
  static const bool ZV_CAT(zv_formula_sub_, __LINE__) = \
      ::zvtool::RegisterFormulaSubcommand({NAME, USAGE, FN})
