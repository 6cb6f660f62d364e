/*
 * Connects a repeating Qt timer to the session's OnTimer so it fires every pollMs milliseconds.
 */
#include "net/qt/quotesessiontimer.h"

#include "net/quotesession.h"

namespace zv::net {

QuoteSessionTimer::QuoteSessionTimer(CQuoteSession& session, int pollMs) {
  QObject::connect(&m_timer, &QTimer::timeout, [&session] { session.OnTimer(); });
  m_timer.start(pollMs);
}

}  // namespace zv::net
