#pragma once
// Drives a quote session's timers from the Qt event loop: the heartbeat and the reconnect
// waiter both read the session's clock, so a short poll is all the loop has to provide.
#include <QTimer>

class CQuoteSession;

namespace zv::net {

class QuoteSessionTimer {
 public:
  explicit QuoteSessionTimer(CQuoteSession& session, int pollMs = 200);
  void Stop() { m_timer.stop(); }

 private:
  QTimer m_timer;
};

}  // namespace zv::net
