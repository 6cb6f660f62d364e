// zorvan-tool settings dump | init, and zorvan-tool kind MARKET CODE.
#include <iostream>

#include "command.h"
#include "datastore/document/syscfg.h"
#include "datastore/stockkind.h"
#include "platform/paths.h"

namespace {

int Settings(const zvtool::Args& args) {
  const char* usage = "settings dump [--as-loaded] | settings init [--force]";
  zvtool::Options o = zvtool::ParseOptions(args, {});
  // ParseOptions is given no value-taking options here, so --as-loaded and --force are plain flags
  // tested with Has, and exactly one word (dump or init) must remain.
  if (o.words.size() != 1) return zvtool::Usage(usage);
  const std::string path = zv::StorePath("cfg\\sysCfg.dat");
  if (o.words[0] == "dump") {
    SysSettings s;
    const bool loaded = o.Has("as-loaded");
    // A missing file still exits 0 with the defaults, while a bad magic or an I/O error prints the
    // defaults but sets the exit code to 1.
    SysCfgRead r = ReadSysCfg(s, path, loaded);
    int rc = 0;
    if (r == SYSCFG_READ_MISSING) {
      std::cerr << "zorvan-tool: " << path << " missing; showing the defaults\n";
    } else if (r == SYSCFG_READ_BAD_MAGIC) {
      std::cerr << "zorvan-tool: " << path << " is not a settings file; showing the defaults\n";
      rc = 1;
    } else if (r == SYSCFG_READ_IO_ERROR) {
      std::cerr << "zorvan-tool: cannot read " << path << "; showing the defaults\n";
      rc = 1;
    }
    // With --as-loaded the report layout defaults are applied after the read; init applies the
    // same call before writing.
    if (loaded) ApplyReportLayoutDefaults(s);
    VisitSettings(s, [](const std::string& name, const std::string& value) {
      std::cout << name << '=' << value << '\n';
    });
    return rc;
  }
  if (o.words[0] == "init") {
    // init never overwrites an existing settings file unless --force is given.
    if (zv::FileExists(path) && !o.Has("force")) {
      std::cerr << "zorvan-tool: " << path << " exists (use --force)\n";
      return 1;
    }
    SysSettings s;
    ApplyReportLayoutDefaults(s);
    // The cfg directory is made first so that init works on a fresh store root; MakeDirs' result
    // is not checked, so a failure there shows up as the write error below.
    zv::MakeDirs(zv::StorePath("cfg"));
    if (!WriteSysCfg(s, path)) {
      std::cerr << "zorvan-tool: cannot write " << path << "\n";
      return 1;
    }
    return 0;
  }
  return zvtool::Usage(usage);
}
ZORVAN_TOOL_COMMAND("settings", "settings dump [--as-loaded] | settings init [--force]", Settings);

int Kind(const zvtool::Args& args) {
  // Exactly a market word and a code; only SH, SZ and EB map to a market constant, and anything
  // else is a usage error.
  if (args.size() != 2) return zvtool::Usage("kind SH|SZ|EB CODE");
  uint16_t market;
  if (args[0] == "SH") market = MARKET_SH;
  else if (args[0] == "SZ") market = MARKET_SZ;
  else if (args[0] == "EB") market = MARKET_EB;
  else return zvtool::Usage("kind SH|SZ|EB CODE");
  const StockKind kind = GetStockKind(market, args[1]);
  // A negative kind means GetStockKind placed the code in no kind; the command prints -1 and still
  // exits 0.
  if (kind < 0) {
    std::cout << "-1\n";
    return 0;
  }
  std::cout << kind << ' ' << KindToPrefix(kind) << '\n';
  return 0;
}
ZORVAN_TOOL_COMMAND("kind", "kind SH|SZ|EB CODE", Kind);

}  // namespace
