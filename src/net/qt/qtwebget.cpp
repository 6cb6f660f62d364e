#include "net/qt/qtwebget.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <memory>

#include "net/connconfig.h"
#include "platform/gbk.h"
#include "platform/log.h"

namespace {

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

QNetworkProxy ProxyFor(const QUrl& url) {
  ProxyConfig p{};
  CProxyConfig().Load(p);
  if (p.useProxy && p.host[0] && p.port > 0) {
    // QtNetwork speaks SOCKS5 and HTTP to a proxy; the SOCKS types all go as SOCKS5.
    QNetworkProxy proxy(p.type == 4 ? QNetworkProxy::HttpProxy : QNetworkProxy::Socks5Proxy,
                        QString::fromLatin1(p.host, static_cast<int>(::strnlen(p.host, sizeof p.host))),
                        static_cast<quint16>(p.port));
    if (p.auth) {
      proxy.setUser(QString::fromLatin1(p.user, static_cast<int>(::strnlen(p.user, sizeof p.user))));
      proxy.setPassword(QString::fromStdString(LoadProxyPassword(p)));
    }
    return proxy;
  }
  if (IsLoopback(url.host())) return QNetworkProxy(QNetworkProxy::NoProxy);
  QList<QNetworkProxy> system = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
  return system.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : system.first();
}

bool Unreachable(QNetworkReply::NetworkError e) {
  return e == QNetworkReply::ConnectionRefusedError || e == QNetworkReply::HostNotFoundError ||
         e == QNetworkReply::ProxyConnectionRefusedError || e == QNetworkReply::ProxyNotFoundError;
}

// One attempt on the calling thread's event loop. retry is set when the host was unreachable.
int RunOnce(QNetworkAccessManager& nam, const HttpUrl& u, const QUrl& url, std::string& out, size_t room,
            int timeoutMs, bool& retry) {
  retry = false;
  out.clear();
  QNetworkRequest req(url);
  req.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(CQtWebGet::kAgent));
  req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  nam.setProxy(ProxyFor(url));
  std::string path = PathForLog(u.path);
  QNetworkReply* reply = nam.get(req);
  if (!reply) {
    LogLine(kOpenFailed, path.c_str(), 0);
    return -1;
  }
  std::unique_ptr<QNetworkReply> owner(reply);
  bool tooLarge = false, timedOut = false;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  auto take = [&] {
    QByteArray b = reply->readAll();
    if (out.size() + static_cast<size_t>(b.size()) > room) {
      tooLarge = true;
      reply->abort();
      return;
    }
    out.append(b.constData(), static_cast<size_t>(b.size()));
  };
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  timer.start(timeoutMs > 0 ? timeoutMs : 30000);
  if (!reply->isFinished()) loop.exec();
  if (!tooLarge && !timedOut && reply->error() == QNetworkReply::NoError) take();
  QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (tooLarge) {
    LogLine(kReadFailed, kTooLarge);
    out.clear();
    return -1;
  }
  if (timedOut || reply->error() != QNetworkReply::NoError) {
    int code = timedOut ? static_cast<int>(QNetworkReply::TimeoutError) : static_cast<int>(reply->error());
    if (status.isValid() || timedOut)
      LogLine(kReadFailed, status.isValid() ? status.toInt() : code);
    else if (Unreachable(reply->error()))
      LogLine(kConnectFailed, u.host.c_str(), u.port, code);
    else
      LogLine(kSendFailed, u.host.c_str(), u.port, path.c_str(), code);
    retry = !timedOut && Unreachable(reply->error());
    out.clear();
    return -1;
  }
  if (status.toInt() >= 300) {
    LogLine(kReadFailed, status.toInt());
    out.clear();
    return -1;
  }
  return static_cast<int>(out.size());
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
  QNetworkAccessManager nam;
  int result = -1;
  for (int attempt = 0; attempt <= options.connectRetries; ++attempt) {
    bool retry = false;
    result = RunOnce(nam, u, url, out, room, options.timeoutMs, retry);
    if (result >= 0 || !retry) break;
  }
  return result;
}

}  // namespace

int CQtWebGet::HttpGet(const std::string& url, std::string& out, size_t room, const WebGetOptions& options) {
  int result = -1;
  std::string body;
  std::unique_ptr<QThread> worker(QThread::create([&] { result = RunRequest(url, body, room, options); }));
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
