#pragma once
// What the quote and download roles share of their faults: frames written whole or one byte
// per millisecond, and the header faults that break a frame's marks or length.
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <cstring>
#include <deque>
#include <string>

#include "net/protocol.h"
#include "quoteserver.h"

namespace zvserver {

// Breaks the header of a frame as the fault says (bad-mark, oversize, negative-length); other
// faults leave it alone.
inline void ApplyHeaderFault(std::string& frame, Fault fault) {
  auto setLength = [&](int32_t n) { std::memcpy(&frame[6], &n, 4); };
  switch (fault) {
    case Fault::BadMark: frame[0] = static_cast<char>(0xEF); break;
    case Fault::Oversize: setLength(MAX_FRAME_BODY + 1); break;
    case Fault::NegativeLength: setLength(-1); break;
    default: break;
  }
}

class FaultyWriter {
 public:
  FaultyWriter(QTcpSocket* sock, const Fault& fault) : m_sock(sock), m_fault(fault) {
    QObject::connect(&m_trickle, &QTimer::timeout, sock, [this] { Trickle(); });
  }
  ~FaultyWriter() { m_trickle.stop(); }
  FaultyWriter(const FaultyWriter&) = delete;
  FaultyWriter& operator=(const FaultyWriter&) = delete;

  void Write(const std::string& bytes) {
    if (m_fault == Fault::ByteByByte) {
      m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
      if (!m_trickle.isActive()) m_trickle.start(1);
      return;
    }
    m_sock->write(bytes.data(), static_cast<qint64>(bytes.size()));
  }

 private:
  void Trickle() {
    if (m_pending.empty()) {
      m_trickle.stop();
      return;
    }
    char c = m_pending.front();
    m_pending.pop_front();
    m_sock->write(&c, 1);
    m_sock->flush();
  }

  QTcpSocket* m_sock;
  const Fault& m_fault;  // the connection's, which may change
  std::deque<char> m_pending;
  QTimer m_trickle;
};

}  // namespace zvserver
