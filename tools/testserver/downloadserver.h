#pragma once
// The download role: answers RT_DOWNLOAD_KLINE with the day or five-minute history of the
// synthetic market in batches (RT_DOWNLOAD_DATA) that each inflate to at most 2 MB, written as
// the connection drains, with the quote role's faults. It keeps a digest of every period it
// served whole, so tests can compare what reached the K-line files.
#include <QTcpServer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "market.h"
#include "quoteserver.h"

namespace zvserver {

// Bars of a completed transfer: stocks, bars, and the sum of a 64-bit hash of each bar's code
// and first 28 bytes (order does not matter).
struct ServedDigest {
  int64_t stocks = 0;
  int64_t bars = 0;
  uint64_t sum = 0;
};
uint64_t BarDigest(const std::string& code, const KlineRecord& bar);

class DownloadConnection;

class DownloadServer {
 public:
  DownloadServer(SyntheticMarket& market, const MarketClock& clock, Fault fault);
  ~DownloadServer();
  bool Listen(const QString& address, quint16 port);
  quint16 Port() const { return m_server.serverPort(); }

  // Control lines starting with "download-": download-fault NAME, download-pace MS (a pause
  // after each batch, for later connections), download-served, download-connections,
  // download-requests, download-drop-all. "" for any other line.
  std::string Command(const std::string& line);

  SyntheticMarket& Market() { return m_market; }
  std::time_t Now() const { return m_clock.Now(); }
  Fault CurrentFault() const { return m_fault; }
  int PaceMs() const { return m_paceMs; }
  void Forget(DownloadConnection* c);
  void Served(bool fiveMinute, const ServedDigest& d) { m_served[fiveMinute ? 1 : 0] = d; }
  void CountRequest() { ++m_requests; }

 private:
  SyntheticMarket& m_market;
  const MarketClock& m_clock;
  Fault m_fault;
  QTcpServer m_server;
  std::vector<std::unique_ptr<DownloadConnection>> m_conns;
  ServedDigest m_served[2];
  int m_requests = 0;
  int m_paceMs = 0;
};

}  // namespace zvserver
