#pragma once
// The quote role: welcome, login against an account list, the initialisation package,
// pushed quotes, history replies, heartbeats, and injected faults.
#include <QTcpServer>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "market.h"

class QTcpSocket;

namespace zvserver {

struct Account {
  std::string password;
  int32_t status = 0;  // the LoginReply status given for the right password
};

// Faults a new connection is given (the control channel changes them for later connections).
enum class Fault {
  None,
  Drop,            // the login request is answered by closing the connection
  ByteByByte,      // every frame goes out one byte per write
  BadMark,         // the login reply's first mark is wrong
  Oversize,        // the login reply announces a body above the limit
  NegativeLength,  // the login reply announces a negative body length
  DropAfterInit,   // the initialisation package is sent, then the connection closed
};
bool ParseFault(const std::string& name, Fault& out);

class QuoteServer;
// Control lines about the session's replies and requests (sessioncommands.cpp); "" when the
// command is not one of them.
std::string SessionCommand(QuoteServer& server, const std::string& line);

struct ServerOptions {
  std::map<std::string, Account> accounts;
  Fault fault = Fault::None;
  int slowWelcomeMs = 0;
  int tickMs = 3000;
  size_t compressAbove = 4096;  // bodies larger than this go out compressed
  std::string watchListDir;      // where each user's uploaded watch lists are kept; empty: memory only
};

class QuoteConnection;

class QuoteServer {
 public:
  QuoteServer(SyntheticMarket& market, MarketClock& clock, ServerOptions options);
  ~QuoteServer();
  bool Listen(const QString& address, quint16 port);
  quint16 Port() const { return m_server.serverPort(); }

  // One line of the control channel; the answer starts with "ok" or "error".
  std::string Command(const std::string& line);

  SyntheticMarket& Market() { return m_market; }
  const ServerOptions& Options() const { return m_options; }
  int32_t NextSessionId() { return ++m_sessionId; }
  void Forget(QuoteConnection* c);

  // What the clients asked, one item per request (see sessioncommands.cpp), kept for the
  // control channel; and a reply sent on demand to every logged-in client.
  void NoteRequest(int32_t type, const std::string& body);
  std::vector<std::string> TakeRequests();
  // Whether a ranking request is answered from the market (on by default).
  void SetNineShowAnswers(bool on) { m_nineShowAnswers = on; }
  bool NineShowAnswers() const { return m_nineShowAnswers; }
  // RT_DATA_NOTICE body sent right after every successful login (empty: none).
  void SetLoginDataNotice(std::string body) { m_loginDataNotice = std::move(body); }
  const std::string& LoginDataNotice() const { return m_loginDataNotice; }
  int Broadcast(int32_t type, const std::string& body);
  // The server's copy of a user's watch lists: the last upload, answered after every initial
  // package as a real server does, so the lists survive the client's and this server's restart.
  void KeepWatchLists(const std::string& user, const std::string& xml);
  std::string WatchListsOf(const std::string& user) const;

 private:
  void OnNewConnection();
  // Moves the market one step and pushes what changed; the number of quotes pushed.
  size_t OnMarketTick();

  SyntheticMarket& m_market;
  MarketClock& m_clock;
  ServerOptions m_options;
  bool m_nineShowAnswers = true;
  std::string m_loginDataNotice;
  std::map<std::string, std::string> m_watchLists;  // by user
  QTcpServer m_server;
  QTimer m_tick;
  std::vector<std::unique_ptr<QuoteConnection>> m_conns;
  std::vector<std::string> m_requests;
  int32_t m_sessionId = 1000;
};

}  // namespace zvserver
