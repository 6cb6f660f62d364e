/*
 * Plays the HTTP side of the test server: server lists, status, web login and logout, the update
 * check, service pages, news, tips, and the binary ex-rights and finance blocks, each chosen by
 * the last path component and sometimes by the query. Every request target is logged for the
 * control channel before it is routed. Replies can be held back by a delay or turned into 404 for
 * chosen names. Command changes these settings. The quote port given at construction makes each
 * server list point at the quote role on 127.0.0.1.
 */
#include "webrole.h"

#include "finance.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <cstring>
#include <memory>
#include <sstream>

#include "net/protocol.h"
#include "platform/gbk.h"

namespace zvserver {

using namespace zv::net;

namespace {

// Stored GBK-encoded, the encoding the client reads for these lists and the news.
const std::string kMain = zv::Utf8ToGbk("主站");
const std::string kBackup = zv::Utf8ToGbk("备用");
const std::string kNewsTitle = zv::Utf8ToGbk("新闻");

// Trailing slashes are dropped first: "/a/b/" gives "b", and a path without a slash is returned
// whole.
std::string LastComponent(const QString& path) {
  QString p = path;
  while (p.endsWith('/')) p.chop(1);
  return p.mid(p.lastIndexOf('/') + 1).toStdString();
}

// The values are inserted without escaping, so "update-raw" and "update" produce exactly what they
// are given.
std::string UpdateXml(const std::string& version, const std::string& required) {
  return "<?xml version=\"1.0\"?>\n<update product=\"zorvan\" version=\"" + version + "\" required=\"" +
         required + "\"/>\n";
}

// Appends the raw bytes of a record as they lie in memory.
template <class T>
void Append(QByteArray& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

WebRole::WebRole(const SyntheticMarket& market, std::map<std::string, Account> accounts, quint16 quotePort)
    : m_market(market), m_accounts(std::move(accounts)), m_quotePort(quotePort) {
  std::string port = std::to_string(quotePort);
  m_servers = std::string(kMain) + "#127.0.0.1#" + port + ";" + kBackup + "#127.0.0.1#" + port + ";";
  m_downloadServers = m_servers;
  m_update = UpdateXml("", "FALSE");
}

bool WebRole::Start(const QString& address, quint16 port) {
  // listen returns the bound port, or 0 on failure, which Start reports as false.
  m_port = listen(QHostAddress(address), port);
  return m_port != 0;
}

// Always returns true, so a request counts as handled even when answered with 404. The responder
// is shared so that a delayed lambda can own it.
bool WebRole::Answer(const QHttpServerRequest& request, QTcpSocket* socket, const QByteArray& body, bool found,
                     const char* mime) {
  auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
  QPointer<QTcpSocket> alive(socket);
  // A held-back reply goes nowhere when the client has given up meanwhile.
  const QByteArray type(mime);
  // The body and type are captured by value, so a delayed send does not depend on the caller's
  // buffers.
  auto send = [responder, alive, body, found, type] {
    // A client that closed while the reply was held back gets nothing written.
    if (!alive) return;
    if (found)
      responder->write(body, type);
    else
      responder->write(QHttpServerResponder::StatusCode::NotFound);
  };
  if (m_delayMs > 0)
    QTimer::singleShot(m_delayMs, this, send);
  else
    send();
  return true;
}

bool WebRole::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  const QUrl url = request.url();
  std::string target = url.path(QUrl::FullyEncoded).toStdString();
  if (url.hasQuery()) target += "?" + url.query(QUrl::FullyEncoded).toStdString();
  // A form post is kept with its body: the information page's token is looked for in it.
  if (request.method() == QHttpServerRequest::Method::Post) target += "|post|" + request.body().toStdString();
  m_requests.push_back(target);
  const std::string name = LastComponent(url.path());
  const QUrlQuery query = request.query();
  // Values are the bytes the client percent-encoded (GBK), not UTF-8 text.
  auto value = [&](const char* key) {
    QString encoded = query.queryItemValue(QString::fromLatin1(key), QUrl::FullyEncoded);
    return QByteArray::fromPercentEncoding(encoded.toLatin1()).toStdString();
  };
  // Names set with "fail" get 404 even when a route below would match them, but they are still
  // logged above.
  if (m_failing.count(name)) return Answer(request, socket, {}, false);
  if (name == "ClientServerList.asp") {
    // Only "type=download" picks the download list; any other or missing type gets the main list.
    const std::string& list = value("type") == "download" ? m_downloadServers : m_servers;
    return Answer(request, socket, QByteArray::fromStdString(list));
  }
  // A POST returns a page echoing the posted body; a GET returns the status text set with
  // "status".
  if (name == "status.php" && request.method() == QHttpServerRequest::Method::Post)
    return Answer(request, socket, WebPage(name, request.body().toStdString()), true, "text/html; charset=utf-8");
  if (name == "status.php") return Answer(request, socket, QByteArray::fromStdString(m_status));
  if (name == "Login.aspx") {
    auto it = m_accounts.find(value("LoginName"));
    // The whole password is compared here, with no truncation.
    bool ok = it != m_accounts.end() && it->second.password == value("Password");
    return Answer(request, socket, ok ? "login ok" : "login failed");
  }
  if (name == "LoginList.ashx") {
    // Refused unless the action is DELETE and SessionID is present and not "0".
    bool bad = value("action") != "DELETE" || value("SessionID") == "0" || value("SessionID").empty();
    return Answer(request, socket, bad ? "error" : QByteArray::fromStdString(m_logoutReply));
  }
  // The update check's path is the installation's [update] URL: it is known by its query.
  if (name.rfind("update", 0) == 0 || name.rfind("Update", 0) == 0 ||
      (query.hasQueryItem(QStringLiteral("product")) && query.hasQueryItem(QStringLiteral("version"))))
    return Answer(request, socket, QByteArray::fromStdString(m_update));
  // Pages first: "newscenter.aspx" is a page, not the news strip's XML.
  if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".asp") == 0 || name.compare(name.size() - 5, 5, ".aspx") == 0))
    return Answer(request, socket, WebPage(name, url.query(QUrl::FullyEncoded).toStdString()), true,
                  "text/html; charset=utf-8");
  // A fixed three-item news strip in GBK.
  if (name.rfind("news", 0) == 0) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<news>\n";
    for (int i = 1; i <= 3; ++i)
      xml += "<item><title>" + std::string(kNewsTitle) + std::to_string(i) + "</title><content>" + kNewsTitle +
             " " + std::to_string(i) + "</content><date>2026-12-1" + std::to_string(i) + "</date></item>\n";
    return Answer(request, socket, QByteArray::fromStdString(xml + "</news>\n"));
  }
  // The body holds literal backslash-r-backslash-n sequences, not control characters.
  if (name == "tips.tip") return Answer(request, socket, "Risk notice.\\r\\nInvest with care.\\r\\n");
  if (name == "power.dat") return Answer(request, socket, PowerBlock());
  if (name == "cwsj.fin") return Answer(request, socket, CaiwuBlock());
  // Any other name gets 404.
  return Answer(request, socket, {}, false);
}

// A page of the service: its name and what it was asked with, then a link of every kind a page
// can hold, each with an id the tests click by.
QByteArray WebRole::WebPage(const std::string& name, const std::string& asked) const {
  // Built from m_port, so links point at this server only after Start has succeeded.
  const std::string self = "http://127.0.0.1:" + std::to_string(m_port) + "/qernwalz/";
  auto escape = [](const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
  };
  // The password page asks for everything itself: nothing of the login comes with it.
  if (name == "ClientChangepassword.asp")
    return QByteArray::fromStdString(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + name + "</title></head><body>\n"
        "<h3 id=\"name\">" + name + "</h3>\n<form method=\"post\" action=\"" + self + name + "\">"
        "<p>user <input name=\"user\"></p><p>old <input type=\"password\" name=\"old\"></p>"
        "<p>new <input type=\"password\" name=\"new\"></p><input type=\"submit\" value=\"OK\"></form>\n</body></html>\n");
  // Name and query are HTML-escaped because both come from the request.
  std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + escape(name) +
                     "</title></head>\n<body>\n<h3 id=\"name\">" + escape(name) + "</h3>\n<p id=\"asked\">" +
                     escape(asked) + "</p>\n<ul>\n";
  // Each id is what a test clicks by; "blank" is the only link given target="_blank".
  const std::pair<const char*, std::string> links[] = {
      {"zst", "http://btreeid/ZST_SH600000"},
      {"fxt60", "http://btreeid/FXT_SH600000_60"},
      {"fxtday", "http://btreeid/FXT_SZ000001"},
      {"shag", "http://btreeid/SHAG"},
      {"unknown", "http://btreeid/FORMAT_ALL"},
      {"scheme", "zorvan-run:calc"},
      {"file", "file:///etc/hostname"},
      {"in", "http://btreeid/in" + self + "newscenter.aspx?from=in"},
      {"out", "http://btreeid/outhttp://foreign.invalid/out.html"},
      {"ietitle", "http://btreeid/ietitle/%E5%85%AC%E5%91%8A" + self + "XWInformation.aspx?id=1"},
      {"foreign", "http://foreign.invalid/page.html"},
      {"plain", self + "TopicCenter.aspx?from=plain"},
      {"blank", self + "StockSummary.aspx?from=blank"},
  };
  for (const auto& [id, href] : links)
    html += std::string("<li><a id=\"") + id + "\" href=\"" + escape(href) + "\"" +
            (std::string(id) == "blank" ? " target=\"_blank\"" : "") + ">" + id + "</a></li>\n";
  // A form without a method, so submitting it issues a GET to TopicCenter.aspx carrying field q.
  html += "</ul>\n<form action=\"" + self + "TopicCenter.aspx\"><input id=\"field\" name=\"q\"></form>\n";
  // As the service's pages do: the terminal's automation object first, then the page's own work.
  html += "<p id=\"scripted\">no</p>\n<script>\nvar told = window.external.SetText(1, 2);\n"
          "document.getElementById('scripted').textContent = 'ran ' + told;\n</script>\n";
  html += "</body></html>\n";
  return QByteArray::fromStdString(html);
}

// Answers 404 at once, without the configured delay.
void WebRole::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

// 8 bytes, then per stock a head item and two ex-rights items (a bonus and a dividend).
QByteArray WebRole::PowerBlock() const {
  // After 8 zero bytes, at most four stocks follow. Values cycle by n: n = 0 gives bonus 0.1 and
  // dividend 0.05, and n = 6 gives bonus 0.2 (6 % 5 + 1 = 2) and dividend 0.35. The dividend is
  // dated 180 days after the bonus.
  QByteArray out(8, '\0');
  int n = 0;
  for (const Security& s : m_market.Securities()) {
    if (s.kind != 1 && s.kind != 4) continue;  // A shares
    ChuquanPacketItem head{};
    head.head.marker = -1;
    head.head.market = s.market;
    // At most size - 1 bytes are copied, so the zero-filled field keeps a terminator.
    std::strncpy(head.head.code, s.code.c_str(), sizeof head.head.code - 1);
    Append(out, head);
    ChuquanPacketItem a{}, b{};
    a.data.date = 1700000000 + 86400 * n;
    a.data.bonusShares = 0.1f * static_cast<float>(n % 5 + 1);
    b.data.date = a.data.date + 180 * 86400;
    b.data.dividend = 0.05f * static_cast<float>(n % 7 + 1);
    Append(out, a);
    Append(out, b);
    if (++n == 4) break;
  }
  return out;
}

// 8 bytes, then 166-byte records (market, code, 37 values) for every share of the market:
// share capital in 10000 shares, amounts in 1000 yuan (the reader takes a tenth), per-share
// values and ratios, all steady for a code.
QByteArray WebRole::CaiwuBlock() const {
  // Only securities with HasFinance get a record. Byte 0 holds the market letters, byte 4 up to
  // six code bytes, and byte 18 the 37 floats: 148 bytes, ending exactly at 166.
  QByteArray out(8, '\0');
  for (const Security& s : m_market.Securities()) {
    if (!HasFinance(s)) continue;
    float f[37];
    FinanceFigures(s, f);
    QByteArray rec(166, '\0');
    std::memcpy(rec.data(), s.market == MARKET_SH ? "SH" : "SZ", 2);
    std::memcpy(rec.data() + 4, s.code.data(), std::min<size_t>(6, s.code.size()));
    std::memcpy(rec.data() + 18, f, sizeof f);
    out.append(rec);
  }
  return out;
}

// The first word (the role) is skipped, the second is the command, and the rest of the line is its
// argument. "requests" returns the log and clears it.
std::string WebRole::Command(const std::string& line) {
  std::istringstream in(line);
  std::string web, cmd, rest;
  in >> web >> cmd;
  std::getline(in >> std::ws, rest);
  if (cmd == "requests") {
    std::string out = "ok";
    for (const std::string& r : m_requests) out += " " + r;
    m_requests.clear();
    return out;
  }
  if (cmd == "servers" || cmd == "download-servers") {
    (cmd == "servers" ? m_servers : m_downloadServers) = rest == "-" ? "" : rest;
  } else if (cmd == "long-servers" || cmd == "long-download-servers") {
    // A valid list of at least BYTES bytes, every entry naming this quote role.
    const size_t bytes = static_cast<size_t>(std::max(0, std::atoi(rest.c_str())));
    std::string list;
    // Entries are added until the size reaches BYTES: with port 7709 each entry has 18 characters,
    // so 50 gives three entries and 54 bytes, while 0 gives an empty list.
    for (int i = 1; list.size() < bytes; ++i) list += "S" + std::to_string(i) + "#127.0.0.1#" + std::to_string(m_quotePort) + ";";
    (cmd == "long-servers" ? m_servers : m_downloadServers) = list;
  } else if (cmd == "status") {
    m_status = rest;
  } else if (cmd == "update") {
    std::istringstream r(rest);
    std::string version, required;
    r >> version >> required;
    // A missing second word makes the update not required ("FALSE").
    m_update = UpdateXml(version, required.empty() ? "FALSE" : required);
  } else if (cmd == "update-raw") {
    m_update = rest;
  } else if (cmd == "delay") {
    // A negative or non-numeric value gives 0; the delay applies to replies started after the
    // change.
    m_delayMs = std::max(0, std::atoi(rest.c_str()));
  } else if (cmd == "fail") {
    // "-" clears every failing name; any other text adds one name, matched against the last path
    // component.
    if (rest == "-") m_failing.clear();
    else m_failing.insert(rest);
  } else if (cmd == "logout-reply") {
    m_logoutReply = rest;
  } else {
    return "error unknown web command " + cmd;
  }
  return "ok web " + cmd;
}

}  // namespace zvserver
