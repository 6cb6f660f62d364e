/*
 * Serves synthetic quotes over TCP to test clients, with one QuoteConnection per accepted socket,
 * owned by QuoteServer's m_conns. Each connection buffers incoming bytes, cuts them into requests
 * by header, records every request, and answers from the SyntheticMarket; only a login is answered
 * before a login succeeds. A timer, or the "market-step" control command, steps the market and
 * pushes quotes and breadth to connections that have had the initial package. The fault is copied
 * from the options when a connection is made and is applied through the writer and the login
 * reply. Command edits options or drops connections, and passes unknown lines to SessionCommand.
 */
#include "quoteserver.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>

#include "faultywriter.h"
#include "net/protocol.h"

namespace zvserver {

using namespace zv::net;

// Looks the name up in a fixed table; on no match out is left untouched and false is returned, so
// the caller keeps its previous fault.
bool ParseFault(const std::string& name, Fault& out) {
  static const std::pair<const char*, Fault> table[] = {
      {"none", Fault::None},           {"drop", Fault::Drop},         {"byte-by-byte", Fault::ByteByByte},
      {"bad-mark", Fault::BadMark},    {"oversize", Fault::Oversize}, {"negative-length", Fault::NegativeLength},
      {"drop-after-init", Fault::DropAfterInit},
  };
  for (auto& [n, f] : table)
    if (name == n) {
      out = f;
      return true;
    }
  return false;
}

// One client. Requests are cut by their 10-byte header; replies are server frames.
class QuoteConnection {
 public:
  // Fault and welcome delay are read from the options here, so a control-channel change reaches
  // only connections accepted afterwards.
  QuoteConnection(QuoteServer& server, QTcpSocket* sock)
      : m_server(server), m_sock(sock), m_fault(server.Options().fault) {
    m_sock->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The socket is the context object of both lambdas, so they stop firing once the socket is
    // deleted; disconnected only asks the server to remove this connection, and the server does
    // that later.
    QObject::connect(m_sock, &QTcpSocket::readyRead, m_sock, [this] { OnRead(); });
    QObject::connect(m_sock, &QTcpSocket::disconnected, m_sock, [this] { m_server.Forget(this); });
    // A positive delay holds the welcome frame back on a single-shot timer; zero or less writes it
    // during construction.
    int delay = server.Options().slowWelcomeMs;
    if (delay > 0) {
      m_welcome.setSingleShot(true);
      QObject::connect(&m_welcome, &QTimer::timeout, m_sock, [this] { SendWelcome(); });
      m_welcome.start(delay);
    } else {
      SendWelcome();
    }
  }
  // Signals are cut first so that abort(), which can emit disconnected, does not call back into
  // Forget for an object already being destroyed.
  ~QuoteConnection() {
    QObject::disconnect(m_sock, nullptr, nullptr, nullptr);
    m_welcome.stop();
    m_sock->abort();
    m_sock->deleteLater();
  }
  // Pushes start only once the client has asked for and received the initial package.
  bool WantsPushes() const { return m_initSent; }
  bool LoggedIn() const { return m_loggedIn; }
  void Drop() { m_sock->disconnectFromHost(); }

  // Only bodies strictly longer than compressAbove are flagged for compression: with the default
  // 4096, a 4097-byte body is compressed and a 4096-byte one is not.
  void Send(int32_t type, const std::string& body) {
    bool z = body.size() > m_server.Options().compressAbove;
    Write(EncodeServerFrame(type, body.data(), body.size(), z));
  }

 private:
  // The welcome body is four zero bytes.
  void SendWelcome() {
    int32_t v = 0;
    Send(RT_WELCOME, std::string(reinterpret_cast<const char*>(&v), 4));
  }

  void Write(const std::string& bytes) { m_writer.Write(bytes); }

  // Whole requests are consumed from offset off and the consumed prefix is erased once at the end.
  // A partial frame stays buffered for the next read: a header plus 6 of 10 body bytes breaks the
  // loop and keeps all 16 bytes.
  void OnRead() {
    m_in += m_sock->readAll().toStdString();
    size_t off = 0;
    while (m_in.size() - off >= sizeof(PacketHeader)) {
      PacketHeader h;
      // A header that does not decode, or that has a negative length or one above 1 << 20 (1048576
      // bytes), ends the connection.
      if (!DecodePacketHeader(m_in.data() + off, m_in.size() - off, h) || h.length < 0 ||
          h.length > (1 << 20)) {
        m_sock->disconnectFromHost();  // a client that breaks the framing is not served
        m_in.clear();
        return;
      }
      if (m_in.size() - off < sizeof h + static_cast<size_t>(h.length)) break;
      std::string body = m_in.substr(off + sizeof h, static_cast<size_t>(h.length));
      off += sizeof h + static_cast<size_t>(h.length);
      // When a handler drops the connection, any requests still buffered are thrown away and never
      // answered.
      if (!Handle(h.type, body)) {
        m_in.clear();
        return;
      }
    }
    m_in.erase(0, off);
  }

  // false when the connection is being dropped.
  bool Handle(int32_t type, const std::string& body) {
    // Every request is recorded for the control channel before dispatch, including those that
    // arrive before a login.
    m_server.NoteRequest(type, body);
    if (type == RT_LOGIN) return Login(body);
    if (!m_loggedIn) return true;  // nothing is answered before a login
    SyntheticMarket& market = m_server.Market();
    switch (type) {
      case RT_HEARTBEAT: break;
      case RT_INIT:
        // The order matters: quotes, then breadth, then m_initSent, so tick pushes begin only
        // after the full snapshot. Watch lists follow only when the user has some.
        Send(RT_INIT, market.AllQuotes());
        {
          const MarketStats st = market.Stats();
          Send(RT_MARKET_STATS, std::string(reinterpret_cast<const char*>(&st), sizeof st));
        }
        m_initSent = true;
        if (const std::string lists = m_server.WatchListsOf(m_user); !lists.empty()) Send(RT_CHOOSE_XML, lists);
        if (m_fault == Fault::DropAfterInit) {
          m_sock->disconnectFromHost();  // after what is written has gone out
          return false;
        }
        break;
      case RT_INIT_DONE: break;
      case RT_CHOOSE_XML: m_server.KeepWatchLists(m_user, body); break;
      case RT_DAY_KLINE:
      case RT_DAY_KLINE_ALT:
      case RT_MIN5_KLINE:
      case RT_MIN5_KLINE_ALT:
      case RT_MINUTE:
      case RT_HIST_MINUTE: {
        StockRequest r;
        // A body that does not read, or a stock the market does not know, gets no reply at all.
        if (!ReadBody(body.data(), body.size(), r)) break;
        const Security* s = market.Find(r.market, FieldText(r.code, sizeof r.code));
        if (!s) break;
        // Each alternate request type is answered with its base type.
        if (type == RT_DAY_KLINE || type == RT_DAY_KLINE_ALT)
          Send(RT_DAY_KLINE, market.DayKlines(*s, r.start, r.end));
        else if (type == RT_MIN5_KLINE || type == RT_MIN5_KLINE_ALT)
          Send(RT_MIN5_KLINE, market.Min5Klines(*s, r.start, r.end));
        else if (type == RT_MINUTE)
          Send(RT_MINUTE, market.Minutes(*s));
        else
          Send(RT_HIST_MINUTE, market.HistMinutes(*s, r.start));
        break;
      }
      case RT_NINESHOW: {
        // A ranking id is a stock kind; -1 stops the ranking and gets no answer.
        int32_t id = -1;
        // Answered only for a non-negative id, and only while the control channel has not turned
        // ranking answers off.
        if (ReadBody(body.data(), body.size(), id) && id >= 0 && m_server.NineShowAnswers()) Send(RT_NINESHOW_DATA, market.NineShowAnswer(id));
        break;
      }
      case RT_SUBSCRIBE:
        // A stock shown in a chart: its ticks of the day so far.
        for (size_t i = 0; i < RecordCount<StockCodeEntry>(body.size()); ++i) {
          StockCodeEntry e;
          ReadRecord(body.data(), body.size(), i, e);
          std::string t = FieldText(e.text, sizeof e.text);
          if (t.size() < 3) continue;
          // The first two characters pick the market: "SH600000" gives MARKET_SH and "600000",
          // while anything else, such as "SZ000001", is looked up under MARKET_SZ.
          uint16_t m = t.compare(0, 2, "SH") == 0 ? MARKET_SH : MARKET_SZ;
          if (const Security* s = market.Find(m, t.substr(2))) Send(RT_TICK, market.Ticks(*s));
        }
        break;
      case RT_REPORT_PAGE: {
        ReportPageRequest r;
        if (ReadBody(body.data(), body.size(), r)) Send(RT_REPORT_ORDER, ReportOrder(market, r));
        break;
      }
      default: break;
    }
    return true;
  }

  // The codes of a market page in the order asked for, up to the last row wanted: the board
  // puts them over its first rows. Columns other than price, volume, amount and rise sort by code.
  static std::string ReportOrder(const SyntheticMarket& market, const ReportPageRequest& r) {
    // Only page kind 0 is answered; any other kind gets an empty body.
    if (r.pageKind != 0) return {};
    // Page ids 13 to 18 take stocks of either kind in row pageId - 13; for example, 17 takes kinds
    // 8 or 9. Ids 15 and 16 also narrow by code prefix. Any other id matches one kind equal to
    // itself.
    static const int kAggregates[6][2] = {{1, 4}, {2, 5}, {4, -1}, {4, -1}, {8, 9}, {6, 7}};
    std::vector<const Security*> page;
    for (const Security& s : market.Securities()) {
      const bool aggregate = r.pageId >= 13 && r.pageId <= 18;
      const int* kinds = aggregate ? kAggregates[r.pageId - 13] : nullptr;
      bool in = aggregate ? s.kind == kinds[0] || s.kind == kinds[1] : s.kind == r.pageId;
      if (r.pageId == 15) in = in && s.code.compare(0, 3, "002") == 0;
      if (r.pageId == 16) in = in && s.code.compare(0, 3, "300") == 0;
      if (in) page.push_back(&s);
    }
    auto value = [&](const Security* s) -> float {
      const QuoteRecord& q = s->quote;
      switch (r.sortColumn) {
        case 5007: return q.price;
        case 5008: return q.volume;
        case 5010: return q.amount;
        // Relative rise; it is zero when either the price or the previous close is not positive.
        case 5014: return q.prevClose > 0 && q.price > 0 ? (q.price - q.prevClose) / q.prevClose : 0.0f;
        default: return 0.0f;
      }
    };
    // Equal values fall back to code order, so a page sorted by an unlisted column comes out in
    // plain code order. Only descending == 1 sorts high first.
    std::stable_sort(page.begin(), page.end(), [&](const Security* a, const Security* b) {
      const float va = value(a), vb = value(b);
      if (va != vb) return r.descending == 1 ? va > vb : va < vb;
      return a->code < b->code;
    });
    // Rows from the start up to the last one wanted are sent, not just the page. firstRow 20 and
    // rowCount 30 on 40 stocks give all 40 codes, and a negative sum gives none.
    const size_t end = std::min(page.size(), static_cast<size_t>(std::max(0, r.firstRow + r.rowCount)));
    std::string out;
    for (size_t i = 0; i < end; ++i) {
      ReportOrderCode c{};
      // The code is cut to the field width; the rest of the field stays zero from value
      // initialisation.
      std::memcpy(c.code, page[i]->code.data(), std::min(sizeof c.code, page[i]->code.size()));
      out.append(reinterpret_cast<const char*>(&c), sizeof c);
    }
    return out;
  }

  // An unreadable body is ignored: there is no reply and the connection stays open. The Drop fault
  // closes the connection before any account check.
  bool Login(const std::string& body) {
    LoginRequest r;
    if (!ReadBody(body.data(), body.size(), r)) return true;
    if (m_fault == Fault::Drop) {
      m_sock->disconnectFromHost();
      return false;
    }
    std::string user = FieldText(r.user, sizeof r.user);
    std::string password = FieldText(r.password, sizeof r.password);
    int32_t status = -1;
    auto it = m_server.Options().accounts.find(user);
    // The account password is cut to 20 characters, so a longer one matches on its first 20. An
    // unknown user or a wrong password leaves status -1.
    if (it != m_server.Options().accounts.end() && it->second.password.substr(0, 20) == password)
      status = it->second.status;
    // Only statuses 0 and 1 log in. Other statuses are still replied, with session id 0, and the
    // connection stays logged out.
    m_loggedIn = status == 0 || status == 1;
    if (m_loggedIn) m_user = user;
    LoginReply reply = MakeLoginReply(status, m_loggedIn ? m_server.NextSessionId() : 0);
    std::string frame = EncodeServerFrame(RT_LOGIN, &reply, sizeof reply);
    // Header faults touch only this login reply; ByteByByte is left to the writer, which applies
    // it to every write.
    ApplyHeaderFault(frame, m_fault);
    Write(frame);
    const std::string& notice = m_server.LoginDataNotice();
    // The notice goes out without the compression check that Send applies.
    if (m_loggedIn && !notice.empty()) Write(EncodeServerFrame(RT_DATA_NOTICE, notice.data(), notice.size()));
    return true;
  }

  QuoteServer& m_server;
  QTcpSocket* m_sock;
  Fault m_fault;
  // Built from m_sock and m_fault, so it must stay declared after both.
  FaultyWriter m_writer{m_sock, m_fault};
  std::string m_in;
  QTimer m_welcome;
  bool m_loggedIn = false;
  bool m_initSent = false;
  std::string m_user;
};

// A tickMs of zero or less starts no timer, and then only "market-step" moves and pushes the
// market.
QuoteServer::QuoteServer(SyntheticMarket& market, MarketClock& clock, ServerOptions options)
    : m_market(market), m_clock(clock), m_options(std::move(options)) {
  QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { OnNewConnection(); });
  QObject::connect(&m_tick, &QTimer::timeout, &m_server, [this] { OnMarketTick(); });
  if (m_options.tickMs > 0) m_tick.start(m_options.tickMs);
}

QuoteServer::~QuoteServer() { m_conns.clear(); }

bool QuoteServer::Listen(const QString& address, quint16 port) {
  return m_server.listen(QHostAddress(address), port);
}

void QuoteServer::OnNewConnection() {
  // Drains every pending socket, because one newConnection signal can stand for several.
  while (QTcpSocket* s = m_server.nextPendingConnection())
    m_conns.push_back(std::make_unique<QuoteConnection>(*this, s));
}

void QuoteServer::Forget(QuoteConnection* c) {
  // Deferred: the connection is inside its own signal.
  QTimer::singleShot(0, &m_server, [this, c] {
    // A connection already removed is simply not found, so a repeated Forget does nothing.
    auto it = std::find_if(m_conns.begin(), m_conns.end(), [c](auto& p) { return p.get() == c; });
    if (it != m_conns.end()) m_conns.erase(it);
  });
}

// An empty step sends nothing and returns 0; otherwise the count is the byte length over
// sizeof(QuoteRecord).
size_t QuoteServer::OnMarketTick() {
  std::string quotes = m_market.Step();
  if (quotes.empty()) return 0;
  // The breadth follows the quotes it counts.
  const MarketStats st = m_market.Stats();
  const std::string stats(reinterpret_cast<const char*>(&st), sizeof st);
  for (auto& c : m_conns)
    if (c->WantsPushes()) {
      c->Send(RT_REPORT, quotes);
      c->Send(RT_MARKET_STATS, stats);
    }
  return quotes.size() / sizeof(QuoteRecord);
}

// Only the first two words are read. Option commands answer "ok CMD", and any command not handled
// here goes to SessionCommand.
std::string QuoteServer::Command(const std::string& line) {
  std::istringstream in(line);
  std::string cmd, arg;
  in >> cmd >> arg;
  if (cmd == "fault") {
    Fault f;
    if (!ParseFault(arg, f)) return "error unknown fault " + arg;
    m_options.fault = f;
  } else if (cmd == "slow-welcome") {
    // A non-numeric or negative value gives 0, which means the welcome is sent at once.
    m_options.slowWelcomeMs = std::max(0, std::atoi(arg.c_str()));
  } else if (cmd == "drop-all") {
    for (auto& c : m_conns) c->Drop();
  } else if (cmd == "market-step") {
    // The market clock moves on by SECONDS (a stopped clock, "--speed 0", moves only so), then
    // one step of quotes goes out: "ok TIME QUOTES".
    const long long seconds = std::atoll(arg.c_str());
    // atoll gives 0 for text that is not a number, so the clock stays put but one step is still
    // pushed.
    if (seconds < 0 || seconds > 86400) return "error market-step SECONDS";
    m_clock.Advance(static_cast<std::time_t>(seconds));
    const size_t n = OnMarketTick();
    return "ok " + std::to_string(m_clock.Now()) + " " + std::to_string(n);
  } else if (cmd == "connections") {
    return "ok " + std::to_string(m_conns.size());
  } else {
    std::string answer = SessionCommand(*this, line);
    return answer.empty() ? "error unknown command " + cmd : answer;
  }
  return "ok " + cmd;
}

namespace {

// A user name as a file name of the watch-list folder; empty when it cannot be one.
std::string WatchListFile(const std::string& dir, const std::string& user) {
  // Only letters, digits, '_', '-' and '.' are allowed, with no leading dot, so the name cannot
  // leave the folder: "alice" gives DIR/alice.xml and "../x" gives an empty path.
  if (dir.empty() || user.empty() || user[0] == '.') return {};
  for (unsigned char ch : user)
    if (!std::isalnum(ch) && ch != '_' && ch != '-' && ch != '.') return {};
  return dir + "/" + user + ".xml";
}

}  // namespace

void QuoteServer::KeepWatchLists(const std::string& user, const std::string& xml) {
  // Memory is updated whatever happens to the file. The file is written under ".new" and renamed,
  // so a failed write leaves the previous file in place.
  m_watchLists[user] = xml;
  const std::string path = WatchListFile(m_options.watchListDir, user);
  if (path.empty()) return;
  const std::string temp = path + ".new";
  if (FILE* f = std::fopen(temp.c_str(), "wb")) {
    const bool written = std::fwrite(xml.data(), 1, xml.size(), f) == xml.size();
    if (std::fclose(f) == 0 && written && std::rename(temp.c_str(), path.c_str()) == 0) return;
  }
  std::fprintf(stderr, "zorvan-testserver: cannot keep the watch lists in %s\n", path.c_str());
  std::remove(temp.c_str());
}

std::string QuoteServer::WatchListsOf(const std::string& user) const {
  // The copy in memory wins. Otherwise the file is read in 64 KiB chunks, and a missing file gives
  // an empty string, which the init handler treats as no lists.
  if (auto it = m_watchLists.find(user); it != m_watchLists.end()) return it->second;
  std::string xml;
  const std::string path = WatchListFile(m_options.watchListDir, user);
  if (FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) xml.append(buf, n);
    std::fclose(f);
  }
  return xml;
}

// Returns the recorded requests and leaves the list empty.
std::vector<std::string> QuoteServer::TakeRequests() { return std::exchange(m_requests, {}); }

// Sends to every logged-in connection, whether or not it has had the initial package; returns how
// many were sent.
int QuoteServer::Broadcast(int32_t type, const std::string& body) {
  int n = 0;
  for (auto& c : m_conns)
    if (c->LoggedIn()) {
      c->Send(type, body);
      ++n;
    }
  return n;
}

}  // namespace zvserver
