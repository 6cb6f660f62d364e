// Frame cutting and inflation, each frame handed to the reply dispatch of a session whose
// stores live in a private data root.
#include <memory>

#include "fuzz_support.h"
#include "net/framing.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"

namespace {
struct QuietUi : ISessionUi {};

struct Session {
  CSessionStores stores;
  QuietUi ui;
  std::unique_ptr<CQuoteSession> session;
  Session() {
    zvfuzz::DataRoot();
    if (stores.Open()) session = std::make_unique<CQuoteSession>(stores.Doc(), stores.Compute(), &ui);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Session s;
  zv::net::PacketFramer framer(64 * 1024, 256 * 1024);
  while (size > 0) {
    size_t n = framer.Append(data, size);
    data += n;
    size -= n;
    auto st = framer.Parse([&](int32_t type, const uint8_t* body, int32_t length) {
      if (s.session) s.session->DealServerResponse(type, body, length);
    });
    if (st != zv::net::PacketFramer::Status::Ok || n == 0) break;
  }
  return 0;
}
