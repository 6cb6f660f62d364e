#pragma once
// "zorvan-tool render dialog NAME": every dialog, page and sheet of the terminal drawn headless
// with fixture data. Each area registers its own in dialogs_AREA.cpp (built only where its
// library is, see CMakeLists.txt) with ZORVAN_RENDER_DIALOG.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command.h"

namespace zvtool {

// What a dialog needs beside it while it is drawn: a fresh data root (the process's data root
// while the factory and the drawing run, removed afterwards) and the objects the dialog reads
// (a document, stores), kept alive until the widget is gone.
struct DialogFixture {
  std::string root;  // ends without a separator
  std::vector<std::shared_ptr<void>> keep;
  template <class T, class... A>
  T& Make(A&&... a) {
    auto p = std::make_shared<T>(std::forward<A>(a)...);
    keep.push_back(p);
    return *p;
  }
};

using DialogFactory = std::function<std::unique_ptr<QWidget>(DialogFixture&)>;

struct RenderDialog {
  std::string name;  // "formula-manager", lower case words joined by '-'
  std::string what;  // one line for --list
  DialogFactory make;
};

bool RegisterRenderDialog(RenderDialog d);
const std::vector<RenderDialog>& RenderDialogs();

}  // namespace zvtool

#define ZORVAN_RENDER_DIALOG(NAME, WHAT, FN) \
  static const bool ZV_CAT(zv_render_dlg_, __LINE__) = ::zvtool::RegisterRenderDialog({NAME, WHAT, FN})
