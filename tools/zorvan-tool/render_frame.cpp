// zorvan-tool render frame: the skinned main frame with the shipped bars and an empty
// maximised child, in one background style, drawn headless.
#include <QApplication>
#include <QImage>
#include <iostream>
#include <string>

#include "render_cmd.h"
#include "render_output.h"
#include "skin/skinexports.h"
#include "skin/skinpreview.h"

namespace {

const char* kUsage =
    "frame [--style N] [--chart] [--maximized] [--title T] [--caption-left X] [--caption-height H] [--size WxH] "
    "--out FILE.png";

int RenderFrame(const zvtool::Args& args) {
  auto opts = zvtool::ParseOptions(args, {"style", "caption-left", "caption-height", "size", "title", "out"});
  SkinPreviewOptions o;
  // Caption offset and height start from the shipped skin layout; --caption-left and
  // --caption-height override them.
  o.capLeft = ShippedSkinLayout().capLeft;
  o.cyCaption = ShippedSkinLayout().cyCaption;
  o.chart = opts.Has("chart");
  o.maximized = opts.Has("maximized");
  if (opts.Has("title")) o.title = QString::fromStdString(opts.Get("title"));
  // The default size is 1600x1000 when --size is not given.
  int w = 1600, h = 1000;
  // A positional word, a missing --out, or a value outside its range gives the usage text. The
  // ranges are style 0..100, caption-left 0..10000 and caption-height 0..1000.
  if (!opts.words.empty() || opts.Get("out").empty() ||
      (opts.Has("size") && !zvtool::ParseSize(opts.Get("size"), w, h)) ||
      (opts.Has("style") && !zvtool::ParseWholeOption(opts.Get("style"), 0, 100, o.bgStyle)) ||
      (opts.Has("caption-left") && !zvtool::ParseWholeOption(opts.Get("caption-left"), 0, 10000, o.capLeft)) ||
      (opts.Has("caption-height") && !zvtool::ParseWholeOption(opts.Get("caption-height"), 0, 1000, o.cyCaption)))
    return zvtool::Usage("render " + std::string(kUsage));
  o.size = QSize(w, h);
  const auto app = zvtool::MakeOffscreenApp<QApplication>();
  QImage image;
  {
    // The frame is grabbed and the skin uninstalled inside this scope, so the window is destroyed
    // before the image is written.
    auto win = MakeSkinPreviewFrame(o);
    QApplication::processEvents();
    image = win->grab().toImage();
    UninstallFerralSkin();
  }
  // Passes no label texts and asks for the PNG, never labels.
  return zvtool::FinishRender("frame", image, {}, false, opts.Get("out"));
}

}  // namespace

ZORVAN_RENDER_SUBCOMMAND("frame", kUsage, RenderFrame);
