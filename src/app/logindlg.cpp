/*
 * Runs the login dialog. Init fills the user and saved password from the connection record, then
 * loads the server list on a detached thread. When the list arrives on the GUI thread, the saved
 * server is selected and automatic server selection starts on a timer. Login checks the input,
 * saves user and server, disables the login button and hands the connection to ILoginHost, which
 * calls ShowAgain to re-enable the dialog. Offline, Exit, Esc and closing either hide the dialog
 * or quit, depending on whether the frame is shown and connected.
 */
#include "app/logindlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPointer>
#include <thread>

#include "app/changepassworddlg.h"
#include "app/netsetdlg.h"
#include "app/selserver.h"
#include "controls/uitext.h"
#include "net/qt/qtwebget.h"
#include "net/serverlist.h"
#include "net/webrequest.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

// Turns the widget's text into GBK bytes by way of UTF-8.
std::string G(const QString& text) { return zv::Utf8ToGbk(text.toStdString()); }

void Warn(const char* textUtf8, const char* captionUtf8, int icon) {
  zv::Prompt().Ask(zv::Utf8ToGbk(textUtf8), zv::Utf8ToGbk(captionUtf8), zv::PB_OK, icon);
}

}  // namespace

// Returns an empty string when the input passes, otherwise a UTF-8 message. The address must be
// longer than 6 bytes, the user under 20 bytes and the password under 50. A 20-byte user is
// refused.
std::string CheckLoginInput(const std::string& user, const std::string& password, const ServerEntry* server) {
  if (user.empty() || password.empty()) return "用户名和密码不能为空。";
  if (!server) return "请正确选择服务器！";
  if (server->address.size() <= 6 || user.size() >= 20 || password.size() >= 50) return "登录信息有误！";
  return {};
}

CLoginDlg::CLoginDlg(ILoginHost& host, WebEndpoints& web, IPasswordVault* vault, QWidget* parent)
    : QDialog(parent), m_host(host), m_web(web), m_vault(vault) {
  setWindowTitle(QString::fromUtf8("登录Zorvan"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QString::fromUtf8("请选择要连接的服务器")), 0, 0, 1, 2);
  m_serverBox = new QComboBox;
  grid->addWidget(m_serverBox, 1, 0, 1, 2);
  grid->addWidget(new QLabel(QString::fromUtf8("用户名：")), 2, 0);
  m_user = new QLineEdit;
  grid->addWidget(m_user, 2, 1);
  grid->addWidget(new QLabel(QString::fromUtf8("密码：")), 3, 0);
  m_password = new QLineEdit;
  m_password->setEchoMode(QLineEdit::Password);
  grid->addWidget(m_password, 3, 1);
  m_savePassword = new QCheckBox(QString::fromUtf8("保存密码(&S)"));
  grid->addWidget(m_savePassword, 4, 0);
  m_passwordNote = new QLabel;
  grid->addWidget(m_passwordNote, 4, 1);
  m_login = new QPushButton(QString::fromUtf8("登录(&L)"));
  m_login->setDefault(true);
  m_offline = new QPushButton(QString::fromUtf8("脱机(&O)"));
  m_exit = new QPushButton(QString::fromUtf8("退出(&X)"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_login);
  buttons->addWidget(m_offline);
  buttons->addWidget(m_exit);
  grid->addLayout(buttons, 5, 0, 1, 2);
  m_netButton = new QPushButton(QString::fromUtf8("网络(&N)"));
  m_passwordButton = new QPushButton(QString::fromUtf8("改密码(&P)"));
  m_selectButton = new QPushButton(QString::fromUtf8("优选服务器"));
  auto* more = new QHBoxLayout;
  more->addWidget(m_netButton);
  more->addWidget(m_passwordButton);
  more->addWidget(m_selectButton);
  // Grid row 8 keeps these buttons below the status (row 6) and progress bar (row 7) added after
  // them.
  grid->addLayout(more, 8, 0, 1, 2);
  m_status = new QLabel(QString::fromUtf8("欢迎使用Zorvan证券版本系列软件"));
  m_status->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
  m_status->setWordWrap(true);
  grid->addWidget(m_status, 6, 0, 1, 2);
  m_progress = new QProgressBar;
  m_progress->setValue(0);
  grid->addWidget(m_progress, 7, 0, 1, 2);
  connect(m_login, &QPushButton::clicked, this, &CLoginDlg::OnLogin);
  // Return means 登录 wherever the focus is: a button that took the focus (登录 passes it on to
  // 脱机 while it is disabled) must not become the default.
  for (QPushButton* b : {m_offline, m_exit, m_netButton, m_passwordButton, m_selectButton}) b->setAutoDefault(false);
  connect(m_offline, &QPushButton::clicked, this, &CLoginDlg::OnOffline);
  connect(m_exit, &QPushButton::clicked, this, &CLoginDlg::OnExit);
  connect(m_netButton, &QPushButton::clicked, this, &CLoginDlg::OnNetSettings);
  connect(m_passwordButton, &QPushButton::clicked, this, &CLoginDlg::OnChangePassword);
  connect(m_selectButton, &QPushButton::clicked, this, &CLoginDlg::OnSelectServer);
  // One-shot timer that SetServers and OnReloginTimer restart with 100 ms.
  m_autoSelectTimer.setSingleShot(true);
  connect(&m_autoSelectTimer, &QTimer::timeout, this, &CLoginDlg::OnAutoSelectTimer);
}

CLoginDlg::~CLoginDlg() {
  // The worker keeps its own state and hands its result back only while this dialog lives.
  if (m_stop) m_stop->store(true);
  m_selServer.reset();
}

void CLoginDlg::Init() {
  ConnConfig record;
  if (ReadConnConfig(record)) {
    m_user->setText(zv::UiText(zv::FieldString(record.user, sizeof record.user)));
    const std::string saved = LoadSavedPassword(record, m_vault);
    m_password->setText(zv::UiText(saved));
    // The box is checked only when the record asks for saving and a password was actually loaded.
    m_savePassword->setChecked(record.savePassword != 0 && !saved.empty());
  }
  StartLoad();
}

void CLoginDlg::StartLoad() {
  m_serverBox->clear();
  m_servers.clear();
  m_listLoaded = false;
  m_serverBox->addItem(QString::fromUtf8("正在加载服务器列表..."));
  // A fresh flag for each load. The destructor sets the current one so the worker returns without
  // posting its result.
  m_stop = std::make_shared<std::atomic<bool>>(false);
  const ServerBases bases = ServerBases::Of(m_web);
  const int edition = m_web.edition;
  QPointer<CLoginDlg> self(this);
  std::thread([self, bases, edition, stop = m_stop, vault = m_vault] {
    CQtWebGet web(vault);
    ServerListLoad load = LoadServerList(web, bases, edition, stop.get());
    if (stop->load()) return;
    // qApp as context runs the result on the GUI thread. The QPointer is checked there because the
    // dialog may be gone by then.
    QMetaObject::invokeMethod(qApp, [self, load = std::move(load)] {
      if (!self) return;
      self->m_web.webBase = load.webBase;
      self->m_web.infoBase = load.infoBase;
      self->SetServers(load.servers);
    });
  }).detach();
}

void CLoginDlg::SetServers(const std::vector<ServerEntry>& servers) {
  m_servers = servers;
  m_serverBox->clear();
  for (const ServerEntry& s : servers) m_serverBox->addItem(zv::UiText(s.name));
  ConnConfig record;
  ReadConnConfig(record);
  // A negative pick leaves the first server current, as clearing and refilling the box makes it.
  const int pick = SelectSavedServer(servers, zv::FieldString(record.server, sizeof record.server), record.port);
  if (pick >= 0) m_serverBox->setCurrentIndex(pick);
  m_listLoaded = true;
  m_relogin = false;
  m_autoSelectTimer.start(100);
}

void CLoginDlg::OnAutoSelectTimer() {
  if (!m_selServer) m_selServer = std::make_unique<CSelServer>(m_vault);
  m_selServer->SetLoginDialog(this, true, m_relogin);
  m_selServer->Open(false);
}

void CLoginDlg::OnReloginTimer() {
  m_relogin = true;
  // Before the list has loaded, the timer is left for SetServers to start.
  if (m_listLoaded) m_autoSelectTimer.start(100);
  if (!isVisible()) ShowAgain({});
}

void CLoginDlg::OnNetSettings() {
  CNetSetDlg dlg(this, m_vault);
  dlg.exec();
}

void CLoginDlg::OnChangePassword() {
  // Each click replaces any earlier change-password dialog, destroying it. The new one stays on
  // top, centred on this dialog.
  m_changePassword = std::make_unique<CChangePasswordDlg>(m_web, this);
  m_changePassword->setWindowFlag(Qt::WindowStaysOnTopHint);
  m_changePassword->show();
  m_changePassword->move(geometry().center() - m_changePassword->rect().center());
}

void CLoginDlg::OnSelectServer() {
  if (!m_selServer) m_selServer = std::make_unique<CSelServer>(m_vault);
  // A click while the selection window is visible does nothing.
  if (m_selServer->isVisible()) return;
  m_selServer->SetLoginDialog(this, false, false);
  m_selServer->Open(true);
}

int CLoginDlg::CurrentServer() const {
  // -1 while the box still shows the loading placeholder, so that item is never taken as a server.
  if (!m_listLoaded) return -1;
  const int i = m_serverBox->currentIndex();
  return i >= 0 && i < static_cast<int>(m_servers.size()) ? i : -1;
}

void CLoginDlg::SetStatusText(const std::string& gbk) { m_status->setText(zv::UiText(gbk)); }

void CLoginDlg::SavePasswordByCheck() {
  bool remembered = false;
  // Unchecked, an empty password is saved. The note appears only when a non-empty password could
  // not be remembered.
  const std::string password = m_savePassword->isChecked() ? G(m_password->text()) : std::string();
  SavePassword(password, &remembered, m_vault);
  m_passwordNote->setText(!password.empty() && !remembered ? QString::fromUtf8("没有可用的密钥环，密码未保存。")
                                                            : QString());
}

std::string CLoginDlg::TypedUser() const { return zv::Utf8ToGbk(m_user->text().trimmed().toStdString()); }

// Unlike the user, the password is not trimmed, so its spaces are kept.
std::string CLoginDlg::TypedPassword() const { return zv::Utf8ToGbk(m_password->text().toStdString()); }

void CLoginDlg::SelectServerByName(const std::string& name) {
  // Ignored while m_busy is set by OnLogin, until ShowAgain clears it.
  if (m_busy) return;
  for (size_t i = 0; i < m_servers.size(); ++i)
    if (m_servers[i].name == name) {
      m_serverBox->setCurrentIndex(static_cast<int>(i));
      return;
    }
}

void CLoginDlg::SetProgressRange(int total) {
  // At least 1, because a 0..0 range would make the bar a busy indicator instead of showing
  // progress.
  m_progress->setRange(0, std::max(total, 1));
  m_progress->setValue(0);
}

void CLoginDlg::StepProgress() { m_progress->setValue(std::min(m_progress->value() + 1, m_progress->maximum())); }

void CLoginDlg::ShowAgain(const std::string& welcomeGbk) {
  m_busy = false;
  m_progress->setValue(0);
  m_status->setText(welcomeGbk.empty() ? QString::fromUtf8("欢迎使用Zorvan证券版本系列软件") : zv::UiText(welcomeGbk));
  m_login->setEnabled(true);
  m_login->setDefault(true);
  // The button reads 取消 when the frame is shown and connected, because OnExit then only hides the
  // dialog.
  m_exit->setText(QString::fromUtf8(m_host.FrameShown() && m_host.Connected() ? "取消" : "退出"));
  // Esc at the last login again minimised it: shown alone it would stay so, out of sight.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  // The login again: the focus where the user types, not on a button the last login left it on.
  if (m_host.FrameShown()) (m_user->text().isEmpty() ? m_user : m_password)->setFocus(Qt::OtherFocusReason);
}

void CLoginDlg::OnLogin() {
  m_busy = true;
  const std::string user = G(m_user->text().trimmed());
  const std::string password = G(m_password->text());
  const int index = CurrentServer();
  // With no valid server, index -1 passes null, so the check reports the server message.
  const std::string problem = CheckLoginInput(user, password, index >= 0 ? &m_servers[index] : nullptr);
  if (!problem.empty()) {
    // Refused input leaves a running session as it is.
    const bool empty = problem == "用户名和密码不能为空。";
    Warn(problem.c_str(), empty ? "提示" : "错误", empty ? zv::PI_INFO : zv::PI_WARNING);
    return;
  }
  // A running session is closed only once the input has passed.
  if (m_host.FrameShown() && m_host.Connected()) m_host.CloseConnection();
  const ServerEntry server = m_servers[index];
  SaveUser(user, m_vault);
  SaveServer(server.address, server.port, m_vault);
  // The button stays disabled until the host calls ShowAgain.
  m_login->setEnabled(false);
  m_status->setText(QString::fromUtf8("正在验证用户名和密码,请稍候..."));
  m_host.ConnectServer(server, user, password);
}

void CLoginDlg::OnOffline() {
  // With the frame already shown, offline only hides the dialog and leaves the connection as it
  // is.
  if (!m_host.FrameShown()) {
    if (m_host.Connected()) m_host.CloseConnection();
    m_host.StartOffline();
  }
  hide();
}

void CLoginDlg::OnExit() {
  // The change-password dialog is destroyed whether the dialog then hides or quits.
  m_changePassword.reset();
  if (m_host.FrameShown() && m_host.Connected()) {
    hide();
    return;
  }
  m_host.QuitNow();
}

void CLoginDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Without a frame, Esc quits. With one, it minimises the dialog, and ShowAgain restores it.
    if (!m_host.FrameShown()) m_host.QuitNow();
    else showMinimized();
    return;
  }
  QDialog::keyPressEvent(e);
}

void CLoginDlg::closeEvent(QCloseEvent* e) {
  // The close is ignored so that OnExit alone decides between hiding and quitting.
  e->ignore();
  OnExit();
}
