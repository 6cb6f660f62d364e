#pragma once
// The one login dialog: the quote-server list (fetched on a worker, cached), the connection
// record's user name and remembered password, login, offline start, and the status line the
// session writes into. What it asks of the frame goes through ILoginHost.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>

#include "app/selserver.h"
#include "net/connconfig.h"
#include "net/webrequest.h"

class ILoginHost {
 public:
  virtual ~ILoginHost() = default;
  virtual bool FrameShown() const = 0;
  virtual bool Connected() const = 0;
  virtual void CloseConnection() = 0;
  virtual void ConnectServer(const ServerEntry& server, const std::string& user, const std::string& password) = 0;
  virtual void StartOffline() = 0;
  virtual void QuitNow() = 0;
};

// The message (UTF-8) that keeps a login from going out, or "" when it may go.
std::string CheckLoginInput(const std::string& user, const std::string& password, const ServerEntry* server);

class CLoginDlg : public QDialog, public IServerChoiceLogin {
  Q_OBJECT
 public:
  // web: the session's addresses; the loaded server list sets its web and information bases.
  // vault: the remembered passwords' (login, proxy); null: passwords are not remembered.
  CLoginDlg(ILoginHost& host, WebEndpoints& web, IPasswordVault* vault = nullptr, QWidget* parent = nullptr);
  ~CLoginDlg() override;

  // Fills the edits from the connection record and starts the server-list load.
  void Init();
  void SetStatusText(const std::string& gbk);
  QString StatusText() const { return m_status->text(); }
  void EnableLogin(bool on) { m_login->setEnabled(on); }
  void SavePasswordByCheck();
  void SelectServerByName(const std::string& name) override;
  // The list as the worker's load gives it (tests call it directly).
  void SetServers(const std::vector<ServerEntry>& servers);
  const std::vector<ServerEntry>& Servers() const override { return m_servers; }
  std::string TypedUser() const override;
  std::string TypedPassword() const override;
  int CurrentServer() const;
  void SetProgressRange(int total);
  void StepProgress();
  // As shown by the frame: busy and re-login flags cleared, progress 0, welcome text.
  void ShowAgain(const std::string& welcomeGbk);
  bool ListLoaded() const { return m_listLoaded; }

  void OnLogin() override;
  void OnOffline();
  void OnExit();
  // "网络(&N)": the proxy settings, modal.
  void OnNetSettings();
  // "改密码(&P)": the web service's password page; one such dialog at a time.
  void OnChangePassword();
  // "优选服务器": the server selection shown, probing the listed servers.
  void OnSelectServer();
  // Timer 100: the hidden automatic selection once the list is there.
  void OnAutoSelectTimer();
  // Timer 101: a lost session could not be restored: shown again, selection again.
  void OnReloginTimer();
  CSelServer* ServerSelection() { return m_selServer.get(); }
  QDialog* ChangePasswordDialog() { return m_changePassword.get(); }
  bool Busy() const { return m_busy; }

  QComboBox* m_serverBox;
  QLineEdit* m_user;
  QLineEdit* m_password;
  QCheckBox* m_savePassword;
  QPushButton* m_login;
  QPushButton* m_offline;
  QPushButton* m_exit;
  QLabel* m_status;
  QLabel* m_passwordNote;  // why a password was not remembered
  QProgressBar* m_progress;
  QPushButton* m_netButton;
  QPushButton* m_passwordButton;
  QPushButton* m_selectButton;
  QTimer m_autoSelectTimer;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void StartLoad();

  ILoginHost& m_host;
  WebEndpoints& m_web;
  IPasswordVault* m_vault;
  std::vector<ServerEntry> m_servers;
  bool m_busy = false;
  bool m_relogin = false;
  std::unique_ptr<CSelServer> m_selServer;
  std::unique_ptr<QDialog> m_changePassword;
  bool m_listLoaded = false;
  std::shared_ptr<std::atomic<bool>> m_stop;
};
