#pragma once
// What each test here starts with: an offscreen application of its own, the market's time zone
// and the sockets the quote session talks through.
#include <QGuiApplication>
#include <cstdlib>

#include "net/qt/qtsockettransport.h"
#include "platform/services.h"

namespace chartnet {

inline int& AppArgc() {
  static int argc = 1;
  return argc;
}

inline char** AppArgv() {
  static char name[] = "chartnet_tests";
  static char* argv[] = {name, nullptr};
  return argv;
}

class TestApp {
 public:
  TestApp() : m_app((::setenv("QT_QPA_PLATFORM", "offscreen", 0), AppArgc()), AppArgv()) {
    zv::SetupTimeZone();
    zv::net::InstallQtSocketTransport();
  }

 private:
  QGuiApplication m_app;
};

}  // namespace chartnet
