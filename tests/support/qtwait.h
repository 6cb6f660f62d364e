#pragma once
// Runs the Qt event loop until pred holds or the time is up. The bound only decides how long a
// failing test takes; a slow or loaded machine (the sanitizer build on two cores) must not fail
// a test that would pass.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace zvtest {

inline bool WaitFor(const std::function<bool()>& pred, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace zvtest
