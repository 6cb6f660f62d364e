#pragma once
// The server selection: five fresh connections to each server, each timed until the server's
// first packet; the sums, with a penalty for every missing answer, rank the servers. The login
// dialog runs it for the quote servers, the frame for the download servers.
#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/connconfig.h"

class CQuoteSocket;
class QTreeWidget;

struct ServerProbe {
  ServerEntry server;
  uint32_t startTick = 0;  // ms
  uint32_t total = 0;      // ms, penalties added by the ranking
  int32_t replies = 0;     // 0..5
};

struct SpeedLabels {
  const char* speed;  // UTF-8, may hold one %d for the total
  const char* load;
};
// Columns 2 and 3 for a total; "ranked" chooses "未知" over "空闲" for the slowest band.
SpeedLabels SpeedLabel(uint32_t total, bool ranked);
std::string FormatSpeed(uint32_t total, bool ranked);
// (5 - replies) x 500 added to each total, then a stable ascending order by total.
void SortServers(std::vector<ServerProbe>& rows);

// The login dialog as the selection in its mode sees it: its servers, what is typed into it, the
// winner chosen in its list, the login started.
class IServerChoiceLogin {
 public:
  virtual ~IServerChoiceLogin() = default;
  virtual const std::vector<ServerEntry>& Servers() const = 0;
  // The user name (trimmed) and password typed, GBK.
  virtual std::string TypedUser() const = 0;
  virtual std::string TypedPassword() const = 0;
  virtual void SelectServerByName(const std::string& name) = 0;
  virtual void OnLogin() = 0;
};

class CSelServer : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kProbes = 5;
  static constexpr int kPenaltyMs = 500;
  static constexpr int kRankAfterMs = 2000;

  // vault: the proxy password of the probes' connections (null: none).
  explicit CSelServer(IPasswordVault* vault = nullptr, QWidget* parent = nullptr);
  ~CSelServer() override;

  // Login-dialog mode: the rows are the dialog's servers when the window is made (Open).
  void SetLoginDialog(IServerChoiceLogin* dlg, bool closeWhenDone, bool loginWhenDone);
  // Main-frame mode: the rows now; the winner's name goes to onRanked.
  void SetServerList(const std::vector<ServerEntry>& servers, const std::string& user,
                     const std::string& password, std::function<void(const std::string&)> onRanked);
  // The window's creation: rows, list, and the first measurement; shown or kept hidden.
  void Open(bool show);
  bool Opened() const { return m_opened; }

  void OnTest();
  // A packet of the probe socket of a row.
  void OnProbeReply(int row, int32_t type);
  // Timer 0: ranks, hands on the winner, refills the list.
  void OnTimer();

  const std::vector<ServerProbe>& Rows() const { return m_rows; }
  bool Measuring() const { return m_rankTimer.isActive(); }
  QTreeWidget* List() const { return m_list; }
  // The text of a list cell (row, column).
  QString CellText(int row, int column) const;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void ProbeConnect(int row);
  void CloseProbes();
  void FillList(bool ranked);
  void SetCells(int row, const QString& speed, const QString& load);
  uint32_t Tick() const;

  QTreeWidget* m_list = nullptr;
  IPasswordVault* m_vault;
  std::vector<std::unique_ptr<CQuoteSocket>> m_sockets;
  std::vector<ServerProbe> m_rows;
  IServerChoiceLogin* m_login = nullptr;
  bool m_loginMode = false;
  bool m_closeWhenDone = false;
  bool m_loginWhenDone = false;
  bool m_opened = false;
  int m_generation = 0;  // a queued re-probe of an earlier measurement is dropped
  std::string m_user, m_password;
  std::function<void(const std::string&)> m_onRanked;
  QTimer m_rankTimer;
};
