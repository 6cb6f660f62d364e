#pragma once
// What the terminal's test files share: the one QApplication of the program (with the Qt
// socket transport installed) and a prompt that records what the user was asked, answering
// "No" to yes/no questions and OK to the rest, unless answers holds the next answers.
#include <QApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "net/qt/qtsockettransport.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "support/runcommand.h"

namespace apptest {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    zv::net::InstallQtSocketTransport();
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
