#pragma once
// The web role: what the terminal asks of the service's web servers, on Qt HTTP Server.
// Requests are matched by their last path component, so any base path serves:
//   ClientServerList.asp?id=N          quote-server list ("name#address#port;...")
//   ClientServerList.asp?type=download download-server list
//   status.php                         "Ok"; posted to (an information page): a page as below
//   *.asp, *.aspx                      a page naming itself and what it was asked, with a link of
//                                      every kind (pseudo-links for a stock, a chart, a board page,
//                                      an unknown command, other schemes, a foreign host, a title
//                                      link, a new window), each with an id, and a form field
//   Login.aspx?LoginName=U&Password=P  "login ok" for an account of the quote role, else
//                                      "login failed"
//   LoginList.ashx?action=DELETE&SessionID=N   "ok", or "error" for a session id of 0
//   update*?product=P&version=V        <update version=".." required=".."/>; any other path with
//                                      both query keys too (the [update] URL is the installation's)
//   news*                              the news XML (GBK)
//   tips.tip                           the risk tips (GBK, "\r\n" written as backslash pairs)
//   power.dat / cwsj.fin               ex-rights and financial data blocks
// Control lines (answered "ok ..." or "error ..."):
//   web requests                  every request target seen since the last call, oldest first;
//                                 a POST's form body follows its target after "|post|"
//   web servers TEXT|-            the quote-server list ("-": an empty reply)
//   web download-servers TEXT|-   the download-server list
//   web long-servers BYTES        a quote-server list of at least BYTES bytes (all entries this
//                                 quote role); web long-download-servers BYTES: the same list
//   web status TEXT               the answer of status.php
//   web update VERSION [REQUIRED] the update reply; web update-raw TEXT: a reply as given
//   web delay MS                  replies held back MS milliseconds (0: at once)
//   web fail NAME|-               NAME (a last path component) answers 404; "-" clears
//   web logout-reply TEXT         the answer of LoginList.ashx
#include <QAbstractHttpServer>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "market.h"
#include "quoteserver.h"

namespace zvserver {

class WebRole : public QAbstractHttpServer {
 public:
  WebRole(const SyntheticMarket& market, std::map<std::string, Account> accounts, quint16 quotePort);
  bool Start(const QString& address, quint16 port);
  quint16 Port() const { return m_port; }

  std::string Command(const std::string& line);

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  // Status 200 and the body, or 404 when the body is null.
  bool Answer(const QHttpServerRequest& request, QTcpSocket* socket, const QByteArray& body,
              bool found = true, const char* mime = "text/plain");
  QByteArray WebPage(const std::string& name, const std::string& asked) const;
  QByteArray PowerBlock() const;
  QByteArray CaiwuBlock() const;

  const SyntheticMarket& m_market;
  std::map<std::string, Account> m_accounts;
  quint16 m_port = 0;
  quint16 m_quotePort = 0;
  std::vector<std::string> m_requests;
  std::string m_servers;
  std::string m_downloadServers;
  std::string m_status = "Ok";
  std::string m_update;
  std::string m_logoutReply = "ok";
  std::set<std::string> m_failing;
  int m_delayMs = 0;
};

}  // namespace zvserver
