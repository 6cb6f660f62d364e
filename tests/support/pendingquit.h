#pragma once
// A frame that closes stops the application (QCoreApplication::exit). With no loop running the
// stop stays pending, and every modal dialog a later test of the same program runs would return
// at once; after each test, one round of the application's own loop clears it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace zvtest {

class PendingQuitReset : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (!QCoreApplication::instance() || !QuitPending()) return;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }

  static bool QuitPending() {
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
    return probe.exec() == -1;  // a loop refuses to start while a stop is pending
  }
};

// Once per program, after its QApplication exists.
inline void ClearPendingQuitAfterEachTest() {
  static const bool appended = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new PendingQuitReset);
    return true;
  }();
  (void)appended;
}

}  // namespace zvtest
