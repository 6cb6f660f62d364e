// zorvan-tool render frame: the skinned main frame with an empty client, in one background
// style, drawn headless.
#include <QApplication>
#include <QImage>
#include <iostream>
#include <string>

#include "render_cmd.h"
#include "render_output.h"
#include "skin/skinexports.h"
#include "skin/skinpreview.h"

namespace {

const char* kUsage = "frame [--style N] [--caption-left X] [--caption-height H] [--size WxH] --out FILE.png";

int RenderFrame(const zvtool::Args& args) {
  auto opts = zvtool::ParseOptions(args, {"style", "caption-left", "caption-height", "size", "out"});
  SkinPreviewOptions o;
  int w = 1600, h = 1000;
  if (!opts.words.empty() || opts.Get("out").empty() || (opts.Has("size") && !zvtool::ParseSize(opts.Get("size"), w, h)))
    return zvtool::Usage("render " + std::string(kUsage));
  if (opts.Has("style")) o.bgStyle = std::atoi(opts.Get("style").c_str());
  if (opts.Has("caption-left")) o.capLeft = std::atoi(opts.Get("caption-left").c_str());
  if (opts.Has("caption-height")) o.cyCaption = std::atoi(opts.Get("caption-height").c_str());
  o.size = QSize(w, h);
  const auto app = zvtool::MakeOffscreenApp<QApplication>();
  QImage image;
  {
    auto win = MakeSkinPreviewFrame(o);
    QApplication::processEvents();
    image = win->grab().toImage();
    UninstallFerralSkin();
  }
  return zvtool::FinishRender("frame", image, {}, false, opts.Get("out"));
}

}  // namespace

ZORVAN_RENDER_SUBCOMMAND("frame", kUsage, RenderFrame);
