#pragma once
// Subcommands of "zorvan-tool render": each drawing registers its own with
// ZORVAN_RENDER_SUBCOMMAND in its own file (render_grid.cpp "grid", ...); render_cmd.cpp
// dispatches on the first word. Subcommands draw headless: MakeOffscreenApp makes their Qt
// application object.
#include <memory>
#include <string>
#include <vector>

#include "command.h"

namespace zvtool {

struct RenderSubcommand {
  std::string name;
  std::string usage;  // after "render "
  CommandFn run;      // gets the words after the subcommand's name
};

bool RegisterRenderSubcommand(RenderSubcommand c);
const std::vector<RenderSubcommand>& RenderSubcommands();

// QT_QPA_PLATFORM=offscreen unless the caller chose a platform.
void UseOffscreenPlatform();

// The subcommand's Qt application (QGuiApplication or QApplication) on the offscreen platform;
// keep it for as long as anything is drawn.
template <class App>
std::unique_ptr<App> MakeOffscreenApp() {
  UseOffscreenPlatform();
  static int argc = 1;
  static char name[] = "zorvan-tool";
  static char* argv[] = {name, nullptr};
  return std::make_unique<App>(argc, argv);
}

// "WxH" with both parts 1..16384.
bool ParseSize(const std::string& text, int& width, int& height);

// "SH:600000" / "SZ:000001" -> code and stock kind; false for anything else.
bool ParseStock(const std::string& text, std::string* code, int* kind);

}  // namespace zvtool

#define ZORVAN_RENDER_SUBCOMMAND(NAME, USAGE, FN)        \
  static const bool ZV_CAT(zv_render_sub_, __LINE__) = \
      ::zvtool::RegisterRenderSubcommand({NAME, USAGE, FN})
