/*
 * Serves the download role. Each accepted socket gets a DownloadConnection that greets it, parses
 * RT_DOWNLOAD_KLINE requests and builds the matching securities and weekday bar times. It then
 * streams bars in RT_DOWNLOAD_DATA batches whenever the socket drains or the pace timer fires.
 * Each batch carries the running sent and total bar counts, and once sent reaches total the
 * connection hands its digest to DownloadServer::Served. The server owns the connections and
 * erases one only from a zero-delay timer after it disconnects. Its Command answers the download-
 * control lines and returns "" for any other line.
 */
#include "downloadserver.h"
#include "faultywriter.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <sstream>

#include "net/protocol.h"
#include "platform/services.h"

namespace zvserver {

using namespace zv::net;

namespace {

// Records of one batch: its body (8 bytes of counters and the records) inflates to 2 MB at most.
constexpr size_t kBatchRecords = (INFLATE_BUFFER_SIZE - sizeof(DownloadDataHead)) / 32;
// Five-minute bars cover the last 100 days of a range.
constexpr int32_t kMin5Days = 100;
// Without a pace, Pump keeps writing batches while fewer than 4 MB (4 << 20 bytes) wait in the
// socket's buffer. Each bytesWritten signal calls Pump again as that buffer drains.
constexpr int64_t kWriteAhead = 4 << 20;

}  // namespace

// Folds each byte of the code, then the bar's first 28 raw bytes, by xor followed by a multiply.
// The bar is read through its memory layout, so the digest follows KlineRecord's layout, and a
// zero-filled bar still adds a nonzero hash.
uint64_t BarDigest(const std::string& code, const KlineRecord& bar) {
  uint64_t h = 1469598103934665603ull;
  for (char c : code) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  const auto* p = reinterpret_cast<const uint8_t*>(&bar);
  for (size_t i = 0; i < 28; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// One client of the download role. It keeps the transfer's state between batches: the matched
// securities, the bar times, and the position reached in them.
class DownloadConnection {
 public:
  // Fault and pace are copied from the server when the socket is accepted, so download-fault and
  // download-pace only affect connections accepted later.
  DownloadConnection(DownloadServer& server, QTcpSocket* sock)
      : m_server(server), m_sock(sock), m_fault(server.CurrentFault()), m_paceMs(server.PaceMs()) {
    QObject::connect(m_sock, &QTcpSocket::readyRead, m_sock, [this] { OnRead(); });
    QObject::connect(m_sock, &QTcpSocket::disconnected, m_sock, [this] { m_server.Forget(this); });
    QObject::connect(m_sock, &QTcpSocket::bytesWritten, m_sock, [this](qint64) { Pump(); });
    // The pace timer is ours, not the socket's: the socket outlives us until its deferred delete.
    m_pace.setSingleShot(true);
    QObject::connect(&m_pace, &QTimer::timeout, m_sock, [this] {
      m_paused = false;
      Pump();
    });
    // A server greets every connection; the terminal's server selection times this frame.
    const int32_t unused = 0;
    // Written straight to the socket rather than through m_writer, so the welcome is never
    // trickled and its header is never broken.
    const std::string welcome = EncodeServerFrame(RT_WELCOME, &unused, sizeof unused, false);
    m_sock->write(welcome.data(), static_cast<qint64>(welcome.size()));
  }
  ~DownloadConnection() {
    // Cutting every signal from the socket first keeps the disconnected signal that abort can emit
    // from reaching Forget or this half-destroyed object.
    QObject::disconnect(m_sock, nullptr, nullptr, nullptr);
    m_pace.stop();
    m_sock->abort();
    m_sock->deleteLater();
  }
  void Drop() { m_sock->disconnectFromHost(); }

 private:
  // Consumes whole frames from offset off. A partial frame stays in m_in for the next readyRead;
  // for example, a header announcing 40 body bytes with only 10 arrived breaks out and keeps those
  // bytes.
  void OnRead() {
    m_in += m_sock->readAll().toStdString();
    size_t off = 0;
    while (m_in.size() - off >= sizeof(PacketHeader)) {
      PacketHeader h;
      // A header that does not decode, or a body length outside 0..4096, closes the connection
      // instead of waiting for the body.
      if (!DecodePacketHeader(m_in.data() + off, m_in.size() - off, h) || h.length < 0 || h.length > 4096) {
        m_sock->disconnectFromHost();
        m_in.clear();
        return;
      }
      if (m_in.size() - off < sizeof h + static_cast<size_t>(h.length)) break;
      const std::string body = m_in.substr(off + sizeof h, static_cast<size_t>(h.length));
      off += sizeof h + static_cast<size_t>(h.length);
      DownloadRequest r;
      // Other frame types and unreadable bodies are skipped. A valid request restarts the transfer
      // even while one is under way.
      if (h.type == RT_DOWNLOAD_KLINE && ReadBody(body.data(), body.size(), r)) {
        m_server.CountRequest();
        // Fault::Drop counts the request, then closes the connection without answering it.
        if (m_fault == Fault::Drop) {
          m_sock->disconnectFromHost();
          m_in.clear();
          return;
        }
        Start(r);
      }
    }
    m_in.erase(0, off);
  }

  // Picks the securities whose kind matches any requested kind, in the market's order and each
  // only once because of the break. It then lists one time per weekday from the start up to
  // endDate and before today.
  void Start(const DownloadRequest& r) {
    m_fiveMinute = r.fiveMinute == 1;
    m_stocks.clear();
    for (const Security& s : m_server.Market().Securities())
      for (int k : r.kinds)
        if (k == s.kind) {
          m_stocks.push_back(&s);
          break;
        }
    m_times.clear();
    // Bars end with the market's yesterday.
    const std::time_t today = [this] {
      std::tm tm = zv::LocalTm(m_server.Now());
      return zv::MakeLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    }();
    std::time_t from = std::max<std::time_t>(r.startDate, zv::MakeLocalTime(1990, 12, 19));
    // Five-minute requests keep at most the last 100 days before endDate; a 300-day range asking
    // for five-minute bars keeps only its last 100 days.
    if (m_fiveMinute) from = std::max<std::time_t>(from, r.endDate - kMin5Days * 86400);
    std::tm ft = zv::LocalTm(from);
    for (std::time_t d = zv::MakeLocalTime(ft.tm_year + 1900, ft.tm_mon + 1, ft.tm_mday);
         d <= r.endDate && d < today; d += 86400) {  // Beijing time has no daylight saving
      std::tm t = zv::LocalTm(d);
      if (t.tm_wday == 0 || t.tm_wday == 6) continue;
      if (m_fiveMinute) {
        // Each weekday gets 48 five-minute times, from SyntheticMarket::MinuteTime at offsets 4,
        // 9, ..., 239. Day bars are stamped 15 hours after local midnight.
        for (int k = 0; k < 48; ++k) m_times.push_back(static_cast<int32_t>(SyntheticMarket::MinuteTime(d, k * 5 + 4)));
      } else {
        m_times.push_back(static_cast<int32_t>(d + 15 * 3600));
      }
    }
    m_stock = 0;
    m_bar = 0;
    m_sent = 0;
    // Total is stocks times times. For example, 3 stocks over 20 weekdays of five-minute bars give
    // 3 × 960 = 2880. With no times the list is emptied, so one empty batch ends the transfer at 0
    // >= 0.
    m_total = static_cast<int64_t>(m_stocks.size()) * static_cast<int64_t>(m_times.size());
    if (m_times.empty()) m_stocks.clear();
    m_digest = ServedDigest{};
    m_digest.stocks = static_cast<int64_t>(m_stocks.size());
    m_batches = 0;
    m_active = true;
    Pump();
  }

  // With a pace, m_paused lets exactly one batch out per timer period, and calls from bytesWritten
  // are ignored until the timer clears it.
  void Pump() {
    if (m_paceMs > 0) {
      if (m_active && !m_paused && m_sock->state() == QAbstractSocket::ConnectedState) {
        SendBatch();
        m_paused = true;
        m_pace.start(m_paceMs);
      }
      return;
    }
    while (m_active && m_sock->state() == QAbstractSocket::ConnectedState && m_sock->bytesToWrite() < kWriteAhead) {
      SendBatch();
      // On the unpaced path this closes the connection right after the first batch.
      if (m_fault == Fault::DropAfterInit) {  // the connection breaks in the middle of the download
        m_active = false;
        m_sock->disconnectFromHost();
        return;
      }
    }
  }

  // The 8-byte head is a placeholder, overwritten once the counts are known. A stock is started
  // only with at least two free slots (its head plus one bar). A stock split over batches repeats
  // its head record in each of them.
  void SendBatch() {
    std::string body(sizeof(DownloadDataHead), '\0');
    body.reserve(sizeof(DownloadDataHead) + kBatchRecords * 32);
    size_t records = 0;
    int64_t bars = 0;
    while (m_stock < m_stocks.size() && kBatchRecords - records >= 2) {
      const Security& s = *m_stocks[m_stock];
      AppendRecord(body, MakeStockHead<32>(s.market, s.code));
      ++records;
      // The stock's bars are those its K-line answers serve.
      if (m_bar == 0) m_bars = m_server.Market().HistoryBars(s, m_times, !m_fiveMinute);
      // With B = kBatchRecords and a stock of B + 5 times, the first batch takes the head plus B −
      // 1 bars, and the next takes the head plus 6 bars.
      const size_t n = std::min(m_times.size() - m_bar, kBatchRecords - records);
      for (size_t i = 0; i < n; ++i) {
        KlineRecord b{};
        // Missing bars go out as zero records, so every stock still sends one record per time and
        // the counts stay exact.
        if (m_bar + i < m_bars.size()) b = m_bars[m_bar + i];
        AppendRecord(body, b);
        m_digest.sum += BarDigest(s.code, b);
      }
      records += n;
      bars += static_cast<int64_t>(n);
      m_bar += n;
      if (m_bar == m_times.size()) {
        ++m_stock;
        m_bar = 0;
      }
    }
    m_sent += bars;
    m_digest.bars += bars;
    const DownloadDataHead head{static_cast<int32_t>(m_sent), static_cast<int32_t>(m_total)};
    std::memcpy(body.data(), &head, sizeof head);
    std::string frame = EncodeServerFrame(RT_DOWNLOAD_DATA, body.data(), body.size(), true, 1);
    // Header faults touch only the first data frame.
    if (m_batches++ == 0) ApplyHeaderFault(frame, m_fault);
    Write(frame);
    // Only a transfer that sent every bar reports its digest, so an interrupted one leaves the
    // period's last served digest in place.
    if (m_sent >= m_total) {
      m_active = false;
      m_server.Served(m_fiveMinute, m_digest);
    }
  }

  // FaultyWriter may queue the bytes and trickle them one per millisecond.
  void Write(const std::string& bytes) { m_writer.Write(bytes); }

  DownloadServer& m_server;
  QTcpSocket* m_sock;
  Fault m_fault;
  int m_paceMs;
  bool m_paused = false;
  QTimer m_pace;
  // Declared after m_sock and m_fault so it is built from both; it keeps a reference to m_fault.
  FaultyWriter m_writer{m_sock, m_fault};
  std::string m_in;
  bool m_active = false;
  bool m_fiveMinute = false;
  std::vector<const Security*> m_stocks;
  std::vector<int32_t> m_times;
  std::vector<KlineRecord> m_bars;  // the current stock's
  // m_stock indexes m_stocks; m_bar is the next index into m_times for that stock.
  size_t m_stock = 0;
  size_t m_bar = 0;
  int64_t m_sent = 0;
  int64_t m_total = 0;
  int m_batches = 0;
  ServedDigest m_digest;
};

DownloadServer::DownloadServer(SyntheticMarket& market, const MarketClock& clock, Fault fault)
    : m_market(market), m_clock(clock), m_fault(fault) {
  QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
    while (QTcpSocket* s = m_server.nextPendingConnection())
      m_conns.push_back(std::make_unique<DownloadConnection>(*this, s));
  });
}

DownloadServer::~DownloadServer() { m_conns.clear(); }

bool DownloadServer::Listen(const QString& address, quint16 port) { return m_server.listen(QHostAddress(address), port); }

// If c was already erased, find_if finds nothing and the call does nothing; c is only compared,
// never dereferenced.
void DownloadServer::Forget(DownloadConnection* c) {
  // Deferred: the connection is inside its own signal.
  QTimer::singleShot(0, &m_server, [this, c] {
    auto it = std::find_if(m_conns.begin(), m_conns.end(), [c](auto& p) { return p.get() == c; });
    if (it != m_conns.end()) m_conns.erase(it);
  });
}

// Only the first two words are read. An unknown command returns an empty string, so main passes
// the line on to the other roles.
std::string DownloadServer::Command(const std::string& line) {
  std::istringstream in(line);
  std::string cmd, arg;
  in >> cmd >> arg;
  if (cmd == "download-fault") {
    Fault f;
    if (!ParseFault(arg, f)) return "error unknown fault " + arg;
    m_fault = f;
    return "ok " + cmd;
  }
  if (cmd == "download-pace") {
    // A negative or non-numeric pace becomes 0, which means unpaced.
    m_paceMs = std::max(0, std::atoi(arg.c_str()));
    return "ok " + cmd;
  }
  if (cmd == "download-connections") return "ok " + std::to_string(m_conns.size());
  if (cmd == "download-requests") return "ok " + std::to_string(m_requests);
  if (cmd == "download-drop-all") {
    for (auto& c : m_conns) c->Drop();
    return "ok " + cmd;
  }
  // Answers "ok day STOCKS BARS SUM min5 STOCKS BARS SUM", with the sums in hex and zeros for a
  // period not yet served whole.
  if (cmd == "download-served") {
    std::ostringstream out;
    out << "ok";
    for (int p = 0; p < 2; ++p)
      out << (p ? " min5 " : " day ") << m_served[p].stocks << " " << m_served[p].bars << " " << std::hex
          << m_served[p].sum << std::dec;
    return out.str();
  }
  return {};
}

}  // namespace zvserver
