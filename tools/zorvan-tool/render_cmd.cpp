// zorvan-tool render SUBCOMMAND ...: pictures of the terminal's drawings, made headless.
#include "render_cmd.h"

#include <charconv>
#include <cstdlib>
#include <iostream>

#include "datastore/files/klinedatafile.h"
#include "datastore/stockkind.h"

namespace zvtool {

namespace {
// A function-local static, so the list exists on first use; ZORVAN_RENDER_SUBCOMMAND initialisers
// in other files can then register during static initialisation, whatever order the files
// initialise in.
std::vector<RenderSubcommand>& RenderRegistry() {
  static std::vector<RenderSubcommand> subs;
  return subs;
}
}  // namespace

// Returns true only so the macro has a value for its static bool. Names are not checked for
// duplicates, and Render runs the first one registered.
bool RegisterRenderSubcommand(RenderSubcommand c) {
  RenderRegistry().push_back(std::move(c));
  return true;
}
const std::vector<RenderSubcommand>& RenderSubcommands() { return RenderRegistry(); }

// An empty or unset QT_QPA_PLATFORM becomes "offscreen", and any other value is left alone. This
// only has an effect before the Qt application is constructed, which is why MakeOffscreenApp calls
// it first.
void UseOffscreenPlatform() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (!chosen || !*chosen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Example: "800x600" gives 800 and 600. "800x", "x600", "0x600" and "800x600x2" fail, because each
// part must be fully consumed and lie in 1..16384. Width can already be written when the height
// then fails.
bool ParseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  auto num = [](const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= 1 && out <= 16384;
  };
  return num(text.substr(0, x), width) && num(text.substr(x + 1), height);
}

// Example: "SH:600000" gives market SH and code "600000"; lower-case "sh" is rejected. The code is
// written before validation, so on false it still holds the text after the colon.
bool ParseStock(const std::string& s, std::string* code, int* kind) {
  const size_t colon = s.find(':');
  if (colon == std::string::npos) return false;
  const std::string market = s.substr(0, colon);
  *code = s.substr(colon + 1);
  if ((market != "SH" && market != "SZ") || NormalizeSymbol(*code).empty()) return false;
  const uint16_t m = market == "SH" ? MARKET_SH : MARKET_SZ;
  *kind = GetStockKind(m, *code);
  // A negative kind, or a kind that belongs to another market, falls back to the A-share kind of
  // the market that was named.
  if (*kind < 0 || GetMarketOfKind(*kind) != m) *kind = market == "SH" ? KIND_SH_A : KIND_SZ_A;
  return true;
}

}  // namespace zvtool

namespace {

int RenderUsage() {
  std::cerr << "usage: zorvan-tool [--root DIR] render SUBCOMMAND ...\n";
  for (auto& s : zvtool::RenderSubcommands()) std::cerr << "  render " << s.usage << "\n";
  return 2;
}

// Runs the first registered subcommand whose name equals the first word and passes it the rest. No
// word, or an unknown one, prints every usage line and exits 2.
int Render(const zvtool::Args& args) {
  if (args.empty()) return RenderUsage();
  for (auto& s : zvtool::RenderSubcommands())
    if (s.name == args[0]) return s.run(zvtool::Args(args.begin() + 1, args.end()));
  std::cerr << "zorvan-tool render: unknown subcommand '" << args[0] << "'\n";
  return RenderUsage();
}

}  // namespace

ZORVAN_TOOL_COMMAND("render", "render SUBCOMMAND ... (render with no arguments lists them)", Render);
