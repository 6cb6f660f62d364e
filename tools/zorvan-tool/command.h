#pragma once
// A command of zorvan-tool: "zorvan-tool --root DIR NAME ARGS...". Each command file
// registers itself with ZORVAN_TOOL_COMMAND; main dispatches on the first word.
#include <functional>
#include <string>
#include <vector>

namespace zvtool {

using Args = std::vector<std::string>;
// Returns the process exit code. Output to stdout; errors to stderr.
using CommandFn = std::function<int(const Args& args)>;

struct Command {
  std::string name;
  std::string usage;
  CommandFn run;
};

bool RegisterCommand(Command c);
const std::vector<Command>& Commands();

// "--name VALUE" pairs and bare words of args; unknown options are errors of the caller.
struct Options {
  std::vector<std::string> words;
  std::vector<std::pair<std::string, std::string>> options;  // repeated options keep order
  bool Has(const std::string& name) const;
  std::string Get(const std::string& name, const std::string& def = {}) const;
  std::vector<std::string> GetAll(const std::string& name) const;
};
// Options named in withValue take the next word; other "--x" are flags with value "1".
Options ParseOptions(const Args& args, const std::vector<std::string>& withValue);

int Usage(const std::string& usage);  // prints "usage: zorvan-tool ..." to stderr, returns 2

// A CSV field: quoted (inner quotes doubled) when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& s);

// The shortest text that reads back to the same float (22.95, not 22.9500008).
std::string FloatText(float v);

// A number given on the command line, checked before it is converted: the whole text is a
// decimal number, finite and within [lo, hi]; a whole number where an int is wanted. False, and
// out untouched, otherwise.
bool ParseWholeOption(const std::string& text, long long lo, long long hi, int& out);
bool ParseRealOption(const std::string& text, double lo, double hi, double& out);
bool ParseRealOption(const std::string& text, double lo, double hi, float& out);

}  // namespace zvtool

#define ZV_CAT2(a, b) a##b
#define ZV_CAT(a, b) ZV_CAT2(a, b)
#define ZORVAN_TOOL_COMMAND(NAME, USAGE, FN) \
  static const bool ZV_CAT(zv_cmd_, __LINE__) = ::zvtool::RegisterCommand({NAME, USAGE, FN})
