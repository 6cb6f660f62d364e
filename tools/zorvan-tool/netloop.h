#pragma once
// The Qt event loop and socket transport of a network command, and the proxy it was given for
// this run (else the stored setting holds); all undone when the command ends.
#include <QCoreApplication>

#include "net/connconfig.h"
#include "net/qt/qtsockettransport.h"

namespace zvtool {

class NetCommandLoop {
 public:
  explicit NetCommandLoop(const ProxyConfig* proxy) {
    zv::net::InstallQtSocketTransport();
    if (proxy) CProxyConfig::SetOverride(proxy);
  }
  ~NetCommandLoop() {
    CProxyConfig::SetOverride(nullptr);
    zv::net::SetDefaultTransportFactory(nullptr);
  }
  NetCommandLoop(const NetCommandLoop&) = delete;
  NetCommandLoop& operator=(const NetCommandLoop&) = delete;
  QCoreApplication& App() { return m_app; }

 private:
  int m_argc = 1;
  char m_name[12] = "zorvan-tool";
  char* m_argv[2] = {m_name, nullptr};
  QCoreApplication m_app{m_argc, m_argv};
};

}  // namespace zvtool
