#pragma once
// What the terminal's test files share: the one QApplication of the program (with the Qt
// socket transport installed) and a prompt that records what the user was asked, answering
// "No" to yes/no questions and OK to the rest, unless answers holds the next answers.
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/mainframe.h"
#include "datastore/files/klineaccess.h"
#include "net/qt/qtsockettransport.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "support/pendingquit.h"
#include "support/runcommand.h"

namespace apptest {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    zv::net::InstallQtSocketTransport();
    zvtest::ClearPendingQuitAfterEachTest();
    return a;
  }();
  return *app;
}

// A data root a frame can start from: the cipher plug-in beside it and a written
// configuration. The tool's output on failure; empty when the root is ready.
inline std::string PrepareFrameRoot(const std::string& root) {
  std::filesystem::create_directories(root + "/plugin");
  std::filesystem::create_symlink(ZORVAN_BINARY_DIR "/plugin/libEncrypt.so", root + "/plugin/libEncrypt.so");
  return zvtest::RunCommand(ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool --root " + root +
                            " config write version=2 2>&1");
}

// A frame created over a root PrepareFrameRoot made, with no web service (nothing is fetched);
// null when it could not be created.
inline std::unique_ptr<CMainFrame> CreateOfflineFrame() {
  auto frame = std::make_unique<CMainFrame>();
  frame->Endpoints().webBase.clear();
  if (!frame->Create()) return nullptr;
  return frame;
}

// The offline start as the user meets it: the frame up and active. What the start-up told (a
// fresh root's notes on the sector files it made) shows once the frame's window is mapped, after
// StartOffline returned: settled here, so that a test's first keys and windows do not race it.
// False when the frame's window did not come up or stayed inactive.
inline bool StartOffline(CMainFrame& frame) {
  frame.StartOffline();
  if (!QTest::qWaitForWindowExposed(&frame)) return false;
  QCoreApplication::processEvents();
  return QTest::qWaitForWindowActive(&frame);
}

// n day bars of code, one a day at the close from the given day on, moving up and down so
// that charts have a range to draw; false when the day file refuses them.
inline bool WriteMovingDays(CKlineFileSet& klines, const std::string& code, int kind, int n, int year, int month,
                            int day) {
  std::vector<KlineRecord> bars(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    KlineRecord& b = bars[static_cast<size_t>(i)];
    const float base = 10 + static_cast<float>((i * 37) % 23) / 5;
    b.time = static_cast<int32_t>(zv::MakeLocalTime(year, month, day, 15) + int64_t{i} * 86400);
    b.open = base;
    b.close = base + static_cast<float>((i % 3) - 1) * 0.2f;
    b.high = base + 0.5f;
    b.low = base - 0.5f;
    b.volume = 1000.0f + static_cast<float>(i * 7 % 50);
    b.amount = b.volume * base * 100;
  }
  return WriteKline(klines, code, kind, bars.data(), n, true);
}

class Recorder : public zv::IPrompt {
 public:
  Recorder() { zv::SetPrompt(this); }
  ~Recorder() override { zv::SetPrompt(nullptr); }
  int Ask(const std::string& text, const std::string&, int buttons, int) override {
    asked.push_back(zv::GbkToUtf8(text));
    if (!answers.empty()) {
      const int answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    }
    return buttons == zv::PB_YESNO ? zv::PA_NO : zv::PA_OK;
  }
  std::vector<std::string> asked;
  std::vector<int> answers;
};

}  // namespace apptest
