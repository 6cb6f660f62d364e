#include "rootaccess.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace zvtool {

namespace {

// A use of the root that profile makes: it writes the file it names, which is the root's when it
// lies under it (scripts/run installs the root's Skin.ini and system.ini this way).
bool ProfileWritesRoot(const Args& args) {
  std::string target;
  if (args.size() == 5 && args[0] == "set") target = args[1];
  else if (args.size() == 3 && args[0] == "add-missing") target = args[2];
  else return false;  // a usage error writes nothing
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::absolute(zv::DataRoot(), ec), ec);
  const fs::path file = fs::weakly_canonical(fs::absolute(target, ec), ec);
  const fs::path rel = file.lexically_relative(root);
  return ec || rel.empty() || *rel.begin() != "..";
}

struct RootUse {
  const char* command;
  std::vector<std::string> valueOptions;  // the options the command reads a value after
  // The leading words (one, or two joined by a blank) of the uses that only read; "*": every use.
  std::vector<std::string> readingVerbs;
  bool (*writes)(const Args&) = nullptr;  // decides instead of the verbs
  // Every verb of the command, the only words that may name a holder besides the command itself.
  std::vector<std::string> verbs = {};
};

// Every command of the tool. The reading ones open their stores read-only (a damaged file is
// repaired in memory only) or none at all. The others write: watch, sector, alarm, backtest and
// wizard open the stores for writing even to list, account show may create the fee rates,
// servers keeps the list it fetched, session and download are the session's own writers.
const RootUse kUses[] = {
    {"help", {}, {"*"}},
    {"holder", {}, {"*"}},
    {"kind", {}, {"*"}},
    {"shortcode", {}, {"*"}},
    {"stocks", {}, {"*"}},
    {"ticks", {}, {"*"}},
    {"pick", {}, {"*"}},
    {"taview", {}, {"*"}},
    {"render", {}, {"*"}},
    {"web", {}, {"*"}},
    {"update-check", {}, {"*"}},
    {"kline", {"adjust"}, {"get"}, nullptr, {"get", "put"}},
    {"data",
     {"kind", "out", "market", "days", "from", "to", "format", "tests"},
     {"export", "fin export", "chu export"},
     nullptr,
     {"export", "import", "cleanup", "fin", "chu"}},
    {"formula", {}, {"check", "run", "list", "export"}, nullptr, {"check", "run", "list", "export", "import"}},
    {"config", {"plugin"}, {"read"}, nullptr, {"read", "write", "set"}},
    {"settings", {}, {"dump"}, nullptr, {"dump", "init"}},
    {"template", {}, {"export"}, nullptr, {"export", "import"}},
    {"profile", {}, {}, ProfileWritesRoot, {"set", "add-missing"}},
    {"account", {}, {}, nullptr, {"new", "trade", "show"}},
    {"alarm", {}, {}, nullptr, {"list", "add", "remove", "scan"}},
    {"backtest", {}, {}},
    {"optimize", {}, {}},
    {"close-day", {}, {}},
    {"wizard", {}, {}},
    {"watch", {}, {}, nullptr, {"lists", "show", "add", "remove", "create", "delete"}},
    {"sector", {}, {}, nullptr, {"list", "create", "delete", "members", "index", "history"}},
    {"servers", {}, {}},
    {"session", {}, {}},
    {"download", {}, {}},
};

const RootUse* Find(const std::string& command) {
  for (const RootUse& u : kUses)
    if (command == u.command) return &u;
  return nullptr;
}

// The words of args as the command itself parses them: options and their values left out.
std::vector<std::string> Words(const RootUse* use, const Args& args) {
  return ParseOptions(args, use ? use->valueOptions : std::vector<std::string>{}).words;
}

// What the lock file and every refused writer are told of a use: "zorvan-tool data fin import".
std::string HolderName(const std::string& command, const Args& args) {
  // The lock file is readable by all and its line goes into other processes' messages: only
  // words of the tool's own, never one the user typed. Only the first argument can be the verb
  // (any later word may be an option's value: a password, a user, a path).
  std::string name = "zorvan-tool " + command;
  const RootUse* use = Find(command);
  if (!use || args.empty()) return name;
  if (std::find(use->verbs.begin(), use->verbs.end(), args[0]) == use->verbs.end()) return name;
  name += " " + args[0];
  if ((args[0] == "fin" || args[0] == "chu") && args.size() >= 2 && (args[1] == "import" || args[1] == "export"))
    name += " " + args[1];
  return name;
}

}  // namespace

bool WritesRoot(const std::string& command, const Args& args) {
  const RootUse* use = Find(command);
  if (!use) return true;
  if (use->writes) return use->writes(args);
  const std::vector<std::string> words = Words(use, args);
  for (const std::string& verb : use->readingVerbs) {
    if (verb == "*") return false;
    const size_t blank = verb.find(' ');
    if (blank == std::string::npos ? !words.empty() && words[0] == verb
                                   : words.size() >= 2 && words[0] == verb.substr(0, blank) &&
                                         words[1] == verb.substr(blank + 1))
      return false;
  }
  return true;
}

bool TakeRoot(zv::RootLock& lock, const std::string& command, const Args& args) {
  switch (lock.TryTake(HolderName(command, args))) {
    case zv::RootLock::Outcome::kTaken: return true;
    case zv::RootLock::Outcome::kError:
      std::cerr << "zorvan-tool " << command << ": the data root cannot be locked for writing (" << lock.Error()
                << "); nothing done\n";
      return false;
    case zv::RootLock::Outcome::kHeld: break;
  }
  std::cerr << "zorvan-tool " << command << ": the data root " << zv::DataRoot() << " is in use by ";
  if (lock.HolderName().empty()) std::cerr << "another writer";
  else std::cerr << lock.HolderName();
  if (lock.HolderPid() > 0) std::cerr << " (pid " << lock.HolderPid() << ")";
  std::cerr << ", which writes it; nothing done. Run this again once that has ended.\n";
  return false;
}

}  // namespace zvtool
