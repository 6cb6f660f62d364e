/*
 * Adapts a QTcpSocket to ISocketTransport: Qt signals become FD_CONNECT, FD_READ, FD_WRITE and
 * FD_CLOSE events for the sink, and Qt socket errors become WSA codes. The sink may destroy the
 * transport inside an event, so a shared alive flag and a nesting depth decide whether code after
 * a dispatch may touch members and whether the socket can be deleted at once. Read events are
 * re-posted while a handler leaves data behind. Post and these re-posts run queued on the socket's
 * thread and do nothing once the transport is gone.
 */
#include "net/qt/qtsockettransport.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QMetaObject>
#include <QTcpSocket>
#include <csignal>

namespace zv::net {
namespace {

// RemoteHostClosedError maps to 0 because a graceful close is not an error; anything not listed
// becomes WSAECONNRESET.
int MapError(QAbstractSocket::SocketError e) {
  switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return WSAECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError: return 0;
    case QAbstractSocket::HostNotFoundError: return WSAHOST_NOT_FOUND;
    case QAbstractSocket::SocketTimeoutError: return WSAETIMEDOUT;
    case QAbstractSocket::NetworkError: return WSAENETDOWN;
    case QAbstractSocket::SocketAccessError: return WSAEINVAL;
    default: return WSAECONNRESET;
  }
}

class QtSocketTransport final : public ISocketTransport {
 public:
  explicit QtSocketTransport(ISocketTransportSink& sink)
      : m_sink(sink), m_sock(new QTcpSocket), m_alive(std::make_shared<bool>(true)) {
    // Every connection uses m_sock as its context, so disconnecting the socket's signals in the
    // destructor detaches them all.
    QObject::connect(m_sock, &QTcpSocket::connected, m_sock, [this] {
      m_connected = true;
      // LowDelayOption turns off Nagle's delay for small writes.
      m_sock->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      Dispatch(FD_CONNECT, 0);
    });
    QObject::connect(m_sock, &QTcpSocket::readyRead, m_sock, [this] { DispatchRead(); });
    QObject::connect(m_sock, &QTcpSocket::bytesWritten, m_sock, [this](qint64) {
      // Qt buffers every write, so FD_WRITE is reported only once that buffer has drained.
      if (m_sock->bytesToWrite() == 0) Dispatch(FD_WRITE, 0);
    });
    QObject::connect(m_sock, &QTcpSocket::disconnected, m_sock, [this] { DispatchClose(m_error); });
    QObject::connect(m_sock, &QAbstractSocket::errorOccurred, m_sock,
                     [this](QAbstractSocket::SocketError e) { OnError(e); });
  }

  // The alive flag drops first, for queued calls and for any Dispatch still on the stack; the
  // signals are cut so that abort reports nothing, and a nonzero m_depth means this runs inside a
  // socket signal.
  ~QtSocketTransport() override {
    *m_alive = false;
    QObject::disconnect(m_sock, nullptr, nullptr, nullptr);
    m_sock->abort();
    // Never delete the QTcpSocket inside one of its own signals.
    if (m_depth)
      m_sock->deleteLater();
    else
      delete m_sock;
  }

  int Connect(const std::string& host, uint16_t port) override {
    // m_connected stays set after a disconnect, so a transport connects only once.
    if (m_sock->state() != QAbstractSocket::UnconnectedState || m_connected) return WSAEALREADY;
    m_sock->connectToHost(QString::fromUtf8(host.c_str()), port);
    return 0;
  }

  int Send(const void* data, int length) override {
    if (m_sock->state() != QAbstractSocket::ConnectedState) {
      // Before a connection the result is not-connected; after one it is the stored error, or a
      // reset.
      SetLastSocketError(m_connected ? (m_error ? m_error : WSAECONNRESET) : WSAENOTCONN);
      return -1;
    }
    if (length <= 0) return 0;
    qint64 n = m_sock->write(static_cast<const char*>(data), length);
    if (n < 0) {
      SetLastSocketError(WSAECONNRESET);
      return -1;
    }
    return static_cast<int>(n);
  }

  int Receive(void* buffer, int size) override {
    // This tells DispatchRead that the handler did read.
    m_receiveCalled = true;
    if (size <= 0) return 0;
    // Buffered data is handed out even after the peer closed; after that come would-block while
    // connected, not-connected, the stored error, or 0 for the end of the stream.
    if (m_sock->bytesAvailable() > 0) {
      qint64 n = m_sock->read(static_cast<char*>(buffer), size);
      if (n < 0) {
        SetLastSocketError(WSAECONNRESET);
        return -1;
      }
      return static_cast<int>(n);
    }
    if (m_sock->state() == QAbstractSocket::ConnectedState) {
      SetLastSocketError(WSAEWOULDBLOCK);
      return -1;
    }
    if (!m_connected) {
      SetLastSocketError(WSAENOTCONN);
      return -1;
    }
    if (m_error) {
      SetLastSocketError(m_error);
      return -1;
    }
    return 0;  // the peer closed and everything it sent has been read
  }

  int64_t Pending() override { return m_sock->bytesAvailable(); }

  bool LocalAddress(std::string& address, unsigned& port) override {
    if (m_sock->state() != QAbstractSocket::ConnectedState) return false;
    address = m_sock->localAddress().toString().toStdString();
    port = m_sock->localPort();
    return true;
  }

  bool PeerAddress(std::string& address, unsigned& port) override {
    if (m_sock->state() != QAbstractSocket::ConnectedState) return false;
    address = m_sock->peerAddress().toString().toStdString();
    port = m_sock->peerPort();
    return true;
  }

  bool ShutDown() override {
    m_sock->disconnectFromHost();
    return true;
  }

  void Lookup(const std::string& name, std::function<void(int, uint32_t)> done) override {
    // The socket is the context: a lookup still running when the transport goes is dropped.
    QHostInfo::lookupHost(QString::fromUtf8(name.c_str()), m_sock, [done = std::move(done)](const QHostInfo& info) {
      // The first IPv4 address wins, and a name with only IPv6 addresses is reported as not found.
      for (const QHostAddress& a : info.addresses()) {
        bool ok = false;
        const uint32_t v4 = a.toIPv4Address(&ok);
        if (ok) {
          done(0, v4);
          return;
        }
      }
      done(WSAHOST_NOT_FOUND, 0);
    });
  }

  void Post(std::function<void()> fn) override {
    std::shared_ptr<bool> alive = m_alive;
    // The alive flag is captured by value, so a call queued before destruction runs as a no-op.
    QMetaObject::invokeMethod(
        m_sock, [alive, fn = std::move(fn)] { if (*alive) fn(); }, Qt::QueuedConnection);
  }

 private:
  void Dispatch(int event, int error) {
    std::shared_ptr<bool> alive = m_alive;
    // The depth tells the destructor that a signal of the socket is on the stack, so it defers the
    // delete.
    ++m_depth;
    m_sink.OnTransportEvent(event, error);
    if (!*alive) return;  // the sink closed the socket: this object is gone
    --m_depth;
  }

  // A read that leaves data behind earns another read event, so a handler may read in pieces;
  // a handler that read nothing does not (no busy loop).
  void DispatchRead() {
    std::shared_ptr<bool> alive = m_alive;
    // Reset before the handler runs; Receive sets it.
    m_receiveCalled = false;
    Dispatch(FD_READ, 0);
    if (!*alive) return;
    // At most one re-post is queued at a time.
    if (m_receiveCalled && m_sock->bytesAvailable() > 0 && !m_repostPending) {
      m_repostPending = true;
      QMetaObject::invokeMethod(
          m_sock,
          [this, alive] {
            if (!*alive) return;
            m_repostPending = false;
            DispatchRead();
          },
          Qt::QueuedConnection);
    }
  }

  void DispatchClose(int error) {
    // Both the disconnected signal and an error on an unconnected socket lead here, and the sink
    // gets only one FD_CLOSE.
    if (m_closeSent) return;
    m_closeSent = true;
    Dispatch(FD_CLOSE, error);
  }

  void OnError(QAbstractSocket::SocketError e) {
    int code = MapError(e);
    // Before a connection, every error is a failed connect and is reported only once; a zero code
    // becomes WSAECONNREFUSED.
    if (!m_connected) {
      if (!m_connectFailed) {
        m_connectFailed = true;
        Dispatch(FD_CONNECT, code ? code : WSAECONNREFUSED);
      }
      return;
    }
    if (code == 0) return;  // a graceful close: disconnected follows
    // The code is kept for Send, Receive and the disconnected signal; the close is sent here only
    // when the socket is already unconnected, and otherwise disconnected delivers it with this
    // code.
    m_error = code;
    if (m_sock->state() == QAbstractSocket::UnconnectedState) DispatchClose(code);
  }

  ISocketTransportSink& m_sink;
  QTcpSocket* m_sock;
  std::shared_ptr<bool> m_alive;
  int m_depth = 0;
  int m_error = 0;
  bool m_connected = false;
  bool m_connectFailed = false;
  bool m_closeSent = false;
  bool m_receiveCalled = false;
  bool m_repostPending = false;
};

}  // namespace

std::unique_ptr<ISocketTransport> MakeQtSocketTransport(ISocketTransportSink& sink) {
  return std::make_unique<QtSocketTransport>(sink);
}

void InstallQtSocketTransport() {
  std::signal(SIGPIPE, SIG_IGN);
  SetDefaultTransportFactory(MakeQtSocketTransport);
}

}  // namespace zv::net
