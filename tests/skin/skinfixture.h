#pragma once
// A main window taken over by the skin, as the host does it: install, init with the window,
// then the bars. Uninstalled again when the fixture ends.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenuBar>
#include <memory>
#include <vector>

#include "skin/skinattach.h"
#include "skin/skinexports.h"
#include "skin/skinframe.h"
#include "skin/skinmessages.h"
#include "skin/skinstate.h"

// Records the commands the skin sends to a window.
class CommandRecorder : public QObject {
 public:
  std::vector<int> ids;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == kSkinCommandEvent) ids.push_back(static_cast<SkinCommandEvent*>(e)->Id());
    return false;
  }
};

struct SkinWindowFixture : ::testing::Test {
  std::unique_ptr<QMainWindow> win;
  CommandRecorder recorder;

  void Install(int bgStyle, int capLeft, int cyCaption = 40) {
    ResetSkinState();
    InstallFerralSkinEx(0x804020, 0x303030, 0x606060, bgStyle, cyCaption, 6, 6, capLeft, 0x88000000u);
    win = std::make_unique<QMainWindow>();
    win->setWindowTitle(QString());
    win->resize(1000, 700);
    win->installEventFilter(&recorder);
    InitFerralSkin(0x804020, 0x303030, 0x606060, bgStyle, win.get(), nullptr);
  }
  CSkinFrame* Frame() const { return MainFrameSkin(); }
  void TearDown() override {
    UninstallFerralSkin();
    win.reset();
    ResetSkinState();
  }
};

inline std::vector<const char16_t*> Ptrs(const std::vector<std::u16string>& v) {
  std::vector<const char16_t*> out;
  for (const auto& s : v) out.push_back(s.c_str());
  return out;
}
