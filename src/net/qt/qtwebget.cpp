#include "net/qt/qtwebget.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QTcpSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <memory>

#include "net/connconfig.h"
#include "net/httpreply.h"
#include "net/proxylayer.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/secret.h"

namespace {

using zv::WipeSecret;

const std::string kConnectFailed = zv::Utf8ToGbk("Internet无法连接主机%s:%d,错误码:%d");
const std::string kOpenFailed = zv::Utf8ToGbk("Internet打开请求失败,请求路径:%s 错误码:%d");
const std::string kSendFailed = zv::Utf8ToGbk("Internet发送请求失败,主机:%s 端口:%d 路径:%s 错误码:%d");
const std::string kReadFailed = zv::Utf8ToGbk("Internet读取响应失败,错误码:%d");

// Error code of a body larger than the caller's room.
constexpr int kTooLarge = 1;

template <class... A>
void LogLine(const std::string& format, A... args) {
  char line[1024];
  std::snprintf(line, sizeof line, format.c_str(), args...);
  zv::WriteLog(line);
}

bool IsLoopback(const QString& host) {
  QHostAddress a;
  return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
         (a.setAddress(host) && a.isLoopback());
}

// The proxy of a request. An HTTP proxy's user and password are not the socket's: they go into
// credentials as "user:password" in the bytes the settings hold, for the request's own header
// (the caller wipes them).
QNetworkProxy ProxyFor(const QUrl& url, std::string& credentials, IPasswordVault* vault) {
  ProxyConfig p{};
  CProxyConfig().Load(p);
  // The stored password leaves memory on every way out, proxy or none.
  struct WipeOnExit {
    ProxyConfig& config;
    ~WipeOnExit() { WipeSecret(config.password, sizeof config.password); }
  } wipe{p};
  if (p.useProxy && p.host[0] && p.port > 0) {
    // QtNetwork speaks SOCKS5 and HTTP to a proxy; the SOCKS types all go as SOCKS5.
    const bool http = p.type == zv::net::PROXY_HTTP11;
    QNetworkProxy proxy(http ? QNetworkProxy::HttpProxy : QNetworkProxy::Socks5Proxy,
                        QString::fromLatin1(p.host, static_cast<int>(::strnlen(p.host, sizeof p.host))),
                        static_cast<quint16>(p.port));
    const std::string user = zv::FieldString(p.user, sizeof p.user);
    if (p.auth) {
      std::string password = LoadProxyPassword(p, vault);
      if (!http) {
        proxy.setUser(QString::fromLatin1(user.data(), static_cast<int>(user.size())));
        proxy.setPassword(QString::fromStdString(password));
      } else if (!user.empty()) {
        credentials.reserve(user.size() + 1 + password.size());
        credentials.append(user).append(1, ':').append(password);
      }
      WipeSecret(password);
    }
    return proxy;
  }
  if (IsLoopback(url.host())) return QNetworkProxy(QNetworkProxy::NoProxy);
  QList<QNetworkProxy> system = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
  if (system.isEmpty()) return QNetworkProxy(QNetworkProxy::NoProxy);
  const QNetworkProxy& proxy = system.first();
  if (proxy.type() == QNetworkProxy::HttpProxy && !proxy.user().isEmpty()) {
    // Each part is encoded on its own and wiped: a joined QString would be one more copy of the
    // password, and one out of reach once freed.
    QByteArray user = proxy.user().toUtf8();
    QByteArray password = proxy.password().toUtf8();
    credentials.reserve(static_cast<size_t>(user.size()) + 1 + static_cast<size_t>(password.size()));
    credentials.append(user.constData(), static_cast<size_t>(user.size())).append(1, ':');
    credentials.append(password.constData(), static_cast<size_t>(password.size()));
    WipeSecret(user.data(), static_cast<size_t>(user.size()));
    WipeSecret(password.data(), static_cast<size_t>(password.size()));
  }
  return proxy;
}

bool Unreachable(QAbstractSocket::SocketError e) {
  return e == QAbstractSocket::ConnectionRefusedError || e == QAbstractSocket::HostNotFoundError ||
         e == QAbstractSocket::ProxyConnectionRefusedError || e == QAbstractSocket::ProxyNotFoundError;
}

// The request target: the path as given with the bytes a request line cannot carry
// percent-encoded (a CR or LF never reaches the wire), without a fragment.
std::string RequestTarget(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path.substr(0, path.find('#'))) {
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// One attempt on the calling thread's event loop. The reply is read off a socket of our own so
// its framing is seen: a body cut short, by its length or in chunks, is a failure. retry is set
// when the host was unreachable.
int RunOnce(const HttpUrl& u, const QUrl& url, std::string& out, size_t room, const WebGetOptions& options,
            bool& retry) {
  const int timeoutMs = options.timeoutMs;
  retry = false;
  out.clear();
  std::string credentials;
  const QNetworkProxy proxy = ProxyFor(url, credentials, options.vault);
  // Through an HTTP proxy the request goes to the proxy in absolute form; SOCKS is the socket's.
  const bool httpProxy = proxy.type() == QNetworkProxy::HttpProxy;
  QTcpSocket socket;
  socket.setProxy(httpProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy);
  const std::string hostPort = u.host + (u.port == 80 ? "" : ":" + std::to_string(u.port));
  std::string request = "GET " + (httpProxy ? "http://" + hostPort : std::string()) + RequestTarget(u.path) +
                        " HTTP/1.1\r\nHost: " + hostPort + "\r\nUser-Agent: " + CQtWebGet::kAgent +
                        "\r\nAccept: */*\r\nConnection: close\r\n";
  if (httpProxy && !credentials.empty()) {
    std::string b64 = CBase64Encoder::Encode(credentials);
    // Room first: a growing request would leave copies of the secret in freed memory.
    request.reserve(request.size() + 64 + b64.size());
    request.append("Proxy-Authorization: Basic ").append(b64).append("\r\n");
    WipeSecret(b64);
  }
  WipeSecret(credentials);
  request += "\r\n";
  const std::string path = PathForLog(u.path);

  CHttpReplyReader reader(room);
  bool timedOut = false, connected = false, failed = false, done = false;
  QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  // A socket may report an error inside connectToHost, before the loop runs.
  auto finish = [&] {
    done = true;
    loop.quit();
  };
  auto feed = [&] {
    const QByteArray b = socket.readAll();
    if (!b.isEmpty()) reader.Feed(b.constData(), static_cast<size_t>(b.size()));
  };
  QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
    connected = true;
    socket.write(request.data(), static_cast<qint64>(request.size()));
    WipeSecret(request);
  });
  QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
    feed();
    if (reader.GetState() != CHttpReplyReader::State::Reading) finish();
  });
  QObject::connect(&socket, &QTcpSocket::disconnected, &loop, finish);
  QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
    // The peer closing ends a reply read until the close; disconnected follows.
    if (e == QAbstractSocket::RemoteHostClosedError) return;
    error = e;
    failed = true;
    finish();
  });
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    finish();
  });
  timer.start(timeoutMs > 0 ? timeoutMs : 30000);
  socket.connectToHost(httpProxy ? proxy.hostName() : QString::fromStdString(u.host),
                       httpProxy ? proxy.port() : static_cast<quint16>(u.port));
  if (!done) loop.exec();
  feed();  // bytes that came with the close
  if (reader.GetState() == CHttpReplyReader::State::Reading && !timedOut && !failed &&
      socket.state() != QAbstractSocket::ConnectedState)
    reader.Close();
  socket.abort();
  WipeSecret(request);  // never sent when the connection failed

  switch (reader.GetState()) {
    case CHttpReplyReader::State::Complete:
      if (reader.Status() >= 300) {
        LogLine(kReadFailed, reader.Status());
        return -1;
      }
      out = reader.Body();
      return static_cast<int>(out.size());
    case CHttpReplyReader::State::TooLarge:
      LogLine(kReadFailed, kTooLarge);
      return -1;
    case CHttpReplyReader::State::CutShort:
    case CHttpReplyReader::State::Malformed:
      LogLine(kReadFailed, reader.Status() ? reader.Status() : static_cast<int>(error));
      return -1;
    case CHttpReplyReader::State::Reading:
      break;
  }
  if (timedOut) {
    LogLine(kReadFailed, static_cast<int>(QAbstractSocket::SocketTimeoutError));
  } else if (!connected && Unreachable(error)) {
    LogLine(kConnectFailed, u.host.c_str(), u.port, static_cast<int>(error));
    retry = true;
  } else {
    LogLine(kSendFailed, u.host.c_str(), u.port, path.c_str(), static_cast<int>(error));
  }
  return -1;
}

int RunRequest(const std::string& text, std::string& out, size_t room, const WebGetOptions& options) {
  if (!QCoreApplication::instance()) return -1;  // no event loop can run without one
  HttpUrl u;
  if (!SplitHttpUrl(text, u)) {
    LogLine(kOpenFailed, PathForLog(text).c_str(), 0);
    return -1;
  }
  QByteArray encoded = QByteArray::fromStdString("http://" + u.host + ":" + std::to_string(u.port) + u.path);
  QUrl url = QUrl::fromEncoded(encoded, QUrl::TolerantMode);
  int result = -1;
  for (int attempt = 0; attempt <= options.connectRetries; ++attempt) {
    bool retry = false;
    result = RunOnce(u, url, out, room, options, retry);
    if (result >= 0 || !retry) break;
  }
  return result;
}

}  // namespace

int CQtWebGet::HttpGet(const std::string& url, std::string& out, size_t room, const WebGetOptions& options) {
  int result = -1;
  std::string body;
  WebGetOptions withVault = options;
  if (!withVault.vault) withVault.vault = m_vault;
  std::unique_ptr<QThread> worker(QThread::create([&] { result = RunRequest(url, body, room, withVault); }));
  worker->start();
  worker->wait();
  out = std::move(body);
  return result;
}

void CQtWebGet::HttpGetAsync(QObject* context, const std::string& url, size_t room,
                             const WebGetOptions& options, Done done) {
  auto result = std::make_shared<int>(-1);
  auto body = std::make_shared<std::string>();
  QThread* worker = QThread::create([=] { *result = RunRequest(url, *body, room, options); });
  QPointer<QObject> guard(context);
  QObject::connect(worker, &QThread::finished, context, [=] {
    if (guard) done(*result, std::move(*body));
  });
  QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  worker->start();
}
