#pragma once
// A main window under the skin with the bars the terminal ships and an empty client, as the
// host would set it up; for pictures of the frame, layout tests and benchmarks.
#include <QMainWindow>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The shipped bars: plugin Skin.ini and the deployment's sub-bar rows, compiled in from the
// files the build ships (the terminal reads its own copies, not these).
struct SkinShippedLayout {
  struct Bar {
    std::vector<std::u16string> titles, files;
    std::vector<int32_t> widths, ids, enabled, halfHeights;
    int Count() const { return static_cast<int>(titles.size()); }
  };
  int32_t cyCaption = 40, cxFrame = 6, cyFrame = 6, capLeft = 0;
  int32_t navLeft = 0, navTop = 0;
  Bar nav, left, right;
  Bar sub[2];  // sub bar 1 (any view) and 2 (a chart)
};
const SkinShippedLayout& ShippedSkinLayout();
// The menu bar's titles over the board, and over a chart (its three menus after 查看).
QStringList ShippedMenuTitles(bool chart);

struct SkinPreviewOptions {
  int bgStyle = 0;
  int capLeft = 0;
  int cyCaption = 40;
  QSize size{1600, 1000};
  bool maximized = false;
  bool chart = false;  // the bars and menus shown while a chart is the active view
  QString title = QStringLiteral("Zorvan");
};

// Installs the skin (UninstallFerralSkin undoes it) and returns the shown window; its MDI area
// holds one maximised child, as the terminal's board is.
std::unique_ptr<QMainWindow> MakeSkinPreviewFrame(const SkinPreviewOptions& options);
