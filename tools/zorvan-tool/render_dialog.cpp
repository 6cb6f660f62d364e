// zorvan-tool render dialog: the registered dialogs drawn headless into PNG files.
#include "render_dialog.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "platform/paths.h"
#include "render_cmd.h"

namespace zvtool {

namespace {
// Created lazily like the subcommand registry, so ZORVAN_RENDER_DIALOG registrations work from
// static initialisers in any file.
std::vector<RenderDialog>& DialogRegistry() {
  static std::vector<RenderDialog> dialogs;
  return dialogs;
}

const char* kUsage = "dialog --list | dialog NAME --out FILE.png [--size WxH]";

// A fresh folder under the system's temporary folder, removed when the render ends.
struct TempFolder {
  std::filesystem::path path;
  // mkdtemp replaces the XXXXXX in place and creates the folder. On failure the path stays empty,
  // which both the caller and the destructor check.
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zorvan-dialog-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  // The error_code overload makes the cleanup report failures through ec instead of throwing from
  // a destructor.
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

int RenderDialogCommand(const Args& args) {
  auto opts = ParseOptions(args, {"out", "size"});
  // --list is handled before anything else is checked. Pointers are sorted by name, so the
  // registry's own order is untouched.
  if (opts.Has("list")) {
    std::vector<const RenderDialog*> sorted;
    for (auto& d : RenderDialogs()) sorted.push_back(&d);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
    for (auto* d : sorted) std::cout << d->name << "\t" << d->what << "\n";
    return 0;
  }
  if (opts.words.size() != 1 || opts.Get("out").empty()) return Usage("render " + std::string(kUsage));
  int width = 0, height = 0;
  if (opts.Has("size") && !ParseSize(opts.Get("size"), width, height)) return Usage("render " + std::string(kUsage));
  const RenderDialog* found = nullptr;
  // The loop does not stop at a match, so with duplicate names the last one registered is drawn.
  for (auto& d : RenderDialogs())
    if (d.name == opts.words[0]) found = &d;
  if (!found) {
    std::cerr << "zorvan-tool render dialog: unknown dialog '" << opts.words[0] << "' (--list names them)\n";
    return 2;
  }
  // Declared before temp, so the application outlives the temporary folder and every widget made
  // below.
  const auto app = MakeOffscreenApp<QApplication>();
  TempFolder temp;
  if (temp.path.empty()) {
    std::cerr << "zorvan-tool render dialog: cannot make a temporary data root\n";
    return 1;
  }
  // From here the process's data root is the temporary folder, so the factory and the drawing read
  // and write there. Every path past this point restores the old root at the end.
  const std::string oldRoot = zv::DataRoot();
  zv::SetDataRoot(temp.path.string());
  int rc = 0;
  {
    DialogFixture fixture;
    fixture.root = temp.path.string();
    std::unique_ptr<QWidget> w = found->make(fixture);
    if (!w) {
      std::cerr << "zorvan-tool render dialog: " << found->name << " could not be made\n";
      rc = 1;
    } else {
      // --size wins. Without it, a widget the factory has already resized keeps that size, and any
      // other widget takes its size hint.
      if (width > 0) w->resize(width, height);
      else if (!w->testAttribute(Qt::WA_Resized)) w->adjustSize();
      w->show();
      // Lets the events that show() queued, such as layout and polish, run before the grab.
      QApplication::processEvents();
      const QImage image = w->grab().toImage();
      // A null grab and a failed save give the same message and exit 1.
      if (image.isNull() || !image.save(QString::fromStdString(opts.Get("out")), "PNG")) {
        std::cerr << "zorvan-tool render dialog: cannot write " << opts.Get("out") << "\n";
        rc = 1;
      }
      // Destroys the widget while the fixture it reads from is still in scope.
      w.reset();
    }
  }
  zv::SetDataRoot(oldRoot);
  return rc;
}

}  // namespace

bool RegisterRenderDialog(RenderDialog d) {
  DialogRegistry().push_back(std::move(d));
  return true;
}
const std::vector<RenderDialog>& RenderDialogs() { return DialogRegistry(); }

}  // namespace zvtool

ZORVAN_RENDER_SUBCOMMAND("dialog", zvtool::kUsage, zvtool::RenderDialogCommand);
