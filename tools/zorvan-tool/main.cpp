/*
 * Runs the tool: main consumes leading "--root DIR" pairs, picks the registered command whose name
 * equals the next word, and hands that command the remaining words. A command that WritesRoot
 * reports as writing must first take the root lock, which lives in the loop's scope until run
 * returns; every other command runs in reads-root-only mode with notices collected on stderr. The
 * Options helpers and the number parsers here give all commands one way to split words from
 * "--name" options and to check numeric values.
 */
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#include "command.h"
#include "platform/paths.h"
#include "platform/rootlock.h"
#include "platform/services.h"
#include "rootaccess.h"
#include "stderr_notices.h"

namespace zvtool {

// Built on first call, so registrations from any file's static initializer find it ready.
std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}
bool RegisterCommand(Command c) {
  Registry().push_back(std::move(c));
  return true;
}
const std::vector<Command>& Commands() { return Registry(); }

bool Options::Has(const std::string& name) const {
  for (auto& [k, v] : options)
    if (k == name) return true;
  return false;
}
// Searches from the end, so the last occurrence wins: "--period 5 --period 7" gives "7".
std::string Options::Get(const std::string& name, const std::string& def) const {
  for (auto it = options.rbegin(); it != options.rend(); ++it)
    if (it->first == name) return it->second;
  return def;
}
// Values come back in the order given, duplicates included.
std::vector<std::string> Options::GetAll(const std::string& name) const {
  std::vector<std::string> out;
  for (auto& [k, v] : options)
    if (k == name) out.push_back(v);
  return out;
}
// A word of more than two characters starting with "--" is an option; "--" alone and "-x" are
// words. A name listed in withValue takes the next word even if it starts with "--", gets "" when
// it is last, and other options get "1". Unknown names are kept, so callers must reject them.
Options ParseOptions(const Args& args, const std::vector<std::string>& withValue) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 2 && a.rfind("--", 0) == 0) {
      std::string name = a.substr(2);
      bool takes = false;
      for (auto& w : withValue) takes |= (w == name);
      if (takes && i + 1 < args.size()) {
        o.options.emplace_back(name, args[++i]);
      } else {
        o.options.emplace_back(name, takes ? std::string() : std::string("1"));
      }
    } else {
      o.words.push_back(a);
    }
  }
  return o;
}
int Usage(const std::string& usage) {
  std::cerr << "usage: zorvan-tool [--root DIR] " << usage << "\n";
  return 2;
}

// Wraps a field in quotes only when it holds a comma, quote, CR or LF, doubling each quote: a"b
// becomes "a""b".
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// to_chars gives the shortest text that reads back as the same float, so 0.1f prints as "0.1".
std::string FloatText(float v) {
  char buf[32];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, p) : std::string("0");
}

bool ParseRealOption(const std::string& text, double lo, double hi, double& out) {
  // from_chars takes no sign '+' and no blanks, and reads "nan" and "inf" as numbers: both fail
  // the range test below, which a NaN fails too.
  const char* end = text.data() + text.size();
  double v = 0;
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || p != end || !std::isfinite(v) || !(v >= lo && v <= hi)) return false;
  out = v;
  return true;
}

// The range test is done on the double before narrowing; with bounds of plus or minus FLT_MAX the
// float is always finite.
bool ParseRealOption(const std::string& text, double lo, double hi, float& out) {
  double v = 0;
  if (!ParseRealOption(text, lo, hi, v)) return false;
  out = static_cast<float>(v);
  return true;
}

// Bounds outside int are refused up front; "5.0" and "1e3" pass as 5 and 1000, while "5.5" fails
// the whole-number test.
bool ParseWholeOption(const std::string& text, long long lo, long long hi, int& out) {
  double v = 0;
  if (lo < INT_MIN || hi > INT_MAX) return false;
  if (!ParseRealOption(text, static_cast<double>(lo), static_cast<double>(hi), v) || v != std::floor(v)) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace zvtool

int main(int argc, char** argv) {
  zv::SetupTimeZone();
  int i = 1;
  // Repeated --root pairs are all applied and the last one stands; a trailing "--root" with no
  // value becomes the command name and is reported as unknown.
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
      zv::SetDataRoot(argv[++i]);
    } else {
      break;
    }
  }
  if (i >= argc) {
    std::cerr << "usage: zorvan-tool [--root DIR] COMMAND ...\ncommands:\n";
    for (auto& c : zvtool::Commands()) std::cerr << "  " << c.usage << "\n";
    return 2;
  }
  std::string name = argv[i++];
  if (name == "--help" || name == "-h") name = "help";
  zvtool::Args args(argv + i, argv + argc);
  for (auto& c : zvtool::Commands()) {
    if (c.name != name) continue;
    // Held until the command has closed its stores; the kernel lets go should it die.
    zv::RootLock lock;
    // The lock is taken before run and stays held until this return, after the command has closed
    // its stores.
    const bool writes = zvtool::WritesRoot(name, args);
    if (writes && !zvtool::TakeRoot(lock, name, args)) return 1;
    // A reader runs beside the root's writer: a damaged file it meets stays where it is, and
    // the user hears of it here.
    std::optional<zvtool::StderrNotices> told;
    // told lives until run returns, so a reader's notices stay routed to stderr for the whole
    // command.
    if (!writes) {
      zv::SetReadsRootOnly(true);
      told.emplace();
    }
    return c.run(args);
  }
  std::cerr << "zorvan-tool: unknown command '" << name << "'\n";
  return 2;
}
