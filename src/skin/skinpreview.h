#pragma once
// A main window under the skin with a full set of bars and an empty client, as the host would
// set it up; for pictures of the frame and for benchmarks.
#include <QMainWindow>
#include <memory>

struct SkinPreviewOptions {
  int bgStyle = 0;
  int capLeft = 0;
  int cyCaption = 72;
  QSize size{1600, 1000};
  bool maximized = false;
};

// Installs the skin (UninstallFerralSkin undoes it) and returns the shown window.
std::unique_ptr<QMainWindow> MakeSkinPreviewFrame(const SkinPreviewOptions& options);
