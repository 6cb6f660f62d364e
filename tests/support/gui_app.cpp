// One QApplication for a whole GUI test program (linked into it by its CMakeLists), offscreen
// (the test environment sets the platform; the default here covers a run by hand).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/pendingquit.h"

namespace {

class GuiApp : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "zorvan_gui_tests";
    static char* argv[] = {name, nullptr};
    m_app = new QApplication(argc, argv);
    zvtest::ClearPendingQuitAfterEachTest();
  }
  void TearDown() override {
    delete m_app;
    m_app = nullptr;
  }

 private:
  QApplication* m_app = nullptr;
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new GuiApp);

}  // namespace
