#pragma once
// IWebGet on QtNetwork. Each request runs on a short-lived thread of its own with its own
// socket, read by our own HTTP/1.1 reader so a reply cut short is seen whatever its framing
// (net/httpreply.h); HttpGet blocks only its caller and may be called from any
// thread; HttpGetAsync hands the result to a QObject's thread and blocks nobody, which is
// what the GUI thread uses. Proxy settings come from "cfg/conCfg.dat" at every request.
// Needs a QCoreApplication (requests fail without one).
#include <QObject>
#include <functional>
#include <string>

#include "net/webrequest.h"

class CQtWebGet : public IWebGet {
 public:
  static constexpr const char* kAgent = "Hexlor Stock";

  // vault: the proxy password's for requests whose options name none.
  explicit CQtWebGet(IPasswordVault* vault = nullptr) : m_vault(vault) {}

  int HttpGet(const std::string& url, std::string& out, size_t room,
              const WebGetOptions& options = {}) override;

  // done(result, body) runs on context's thread; nothing runs when context is gone first.
  using Done = std::function<void(int result, std::string body)>;
  static void HttpGetAsync(QObject* context, const std::string& url, size_t room,
                           const WebGetOptions& options, Done done);

 private:
  IPasswordVault* m_vault;
};
