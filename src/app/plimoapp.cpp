/*
 * Starts the terminal in this order: the update check, the data root's lock, the local-socket
 * guard against a second start, the skin, and the main frame with its login dialog. Termination
 * signals become a byte written to a socket pair, and a QSocketNotifier watches its read end. The
 * closing therefore runs in the event loop, not in the signal handler. FormatFloat and CTextBuffer
 * are small text helpers.
 */
#include "app/plimoapp.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLocalSocket>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "app/mainframe.h"
#include "app/skin.h"
#include "app/updatehandoff.h"
#include "net/qt/qtwebget.h"
#include "net/updatecheck.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace {

int g_signalPipe[2] = {-1, -1};

// The handler only writes one byte, since it may run at any point; the notifier's slot does the
// real work.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] auto n = ::write(g_signalPipe[1], &byte, 1);
}

}  // namespace

CPlimoApp::CPlimoApp(IPasswordVault* vault) : m_vault(vault) {}

CPlimoApp::~CPlimoApp() {
  m_frame.reset();
  // The default handlers are restored only when CatchTerminationSignals managed to create the
  // pair.
  if (g_signalPipe[0] >= 0) {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
  }
}

QString CPlimoApp::InstanceName() {
  // One terminal per data root and user: two roots may run side by side.
  const QByteArray root = QByteArray::fromStdString(zv::DataRoot());
  // For example, uid 1000 gives "zorvan-1000-" followed by the first 16 hex digits of the root
  // path's SHA-1.
  return QStringLiteral("zorvan-%1-%2")
      .arg(::getuid())
      .arg(QString::fromLatin1(QCryptographicHash::hash(root, QCryptographicHash::Sha1).toHex().left(16)));
}

bool CPlimoApp::ActivateRunningInstance() {
  QLocalSocket socket;
  socket.connectToServer(InstanceName());
  // If nobody accepts within 500 ms, no instance is running on this root.
  if (!socket.waitForConnected(500)) return false;
  socket.write("activate\n");
  socket.waitForBytesWritten(500);
  socket.disconnectFromServer();
  return true;
}

void CPlimoApp::BringToFront() {
  if (!m_frame) return;
  // Before login the frame is hidden, so the login dialog is raised instead.
  QWidget* w = m_frame->isVisible() ? static_cast<QWidget*>(m_frame.get()) : m_frame->LoginDlg();
  if (!w) return;
  if (w->isMinimized()) w->showNormal();
  w->show();
  w->raise();
  w->activateWindow();
}

void CPlimoApp::CatchTerminationSignals() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
  m_signalNotifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
  connect(m_signalNotifier.get(), &QSocketNotifier::activated, this, [this] {
    char byte;
    [[maybe_unused]] auto n = ::read(g_signalPipe[0], &byte, 1);
    if (m_frame) {
      // With a frame, closing follows its close path; before the frame exists, the event loop
      // simply ends.
      SkinUninstall();
      m_frame->CloseNow();
    } else {
      QCoreApplication::exit(0);
    }
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART keeps system calls interrupted by the signal from failing with EINTR.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

bool CPlimoApp::InitInstance() {
  {
    CQtWebGet web(m_vault);
    const std::string& base = DefaultWebEndpoints().webBase;  // the login has not chosen one yet
    const int update = CheckForUpdate(web, base, CUpdateChecker::kTimeoutMs);
    // Results 1 and 2 hand over to the updater and end this start before the root is claimed or
    // written.
    if (update == 1 || update == 2) {
      StartUpdater(base);
      return false;
    }
  }
  // The lock comes before the plugin directory, the skin and the frame write anything under the
  // root.
  if (ClaimDataRoot() != RootClaim::kOwn) return false;
  InstallPendingUpdater();
  zv::MakeDirs(zv::StorePath("plugin\\"));
  SkinInstall();
  SkinColors start = ReadSkinColors();  // the frame reads its own when it is made
  SkinSetBkImg(0, start);
  m_frame = std::make_unique<CMainFrame>(m_vault);
  if (!m_frame->Create()) {
    m_frame.reset();
    return false;
  }
  m_frame->ShowLoginDlg();
  return true;
}

void CPlimoApp::ListenForSecondStarts() {
  // A guard left by a crashed instance answers nobody; it is taken over.
  QLocalServer::removeServer(InstanceName());
  m_guard.setSocketOptions(QLocalServer::UserAccessOption);
  if (m_guard.listen(InstanceName())) {
    connect(&m_guard, &QLocalServer::newConnection, this, [this] {
      // Each connection only brings the window forward; what it sends is never read.
      while (QLocalSocket* s = m_guard.nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        BringToFront();
      }
    });
  }
}

CPlimoApp::RootClaim CPlimoApp::ClaimDataRoot() {
  // The loop repeats for as long as the user answers OK to wait for the other writer.
  for (;;) {
    const zv::RootLock::Outcome taken = m_rootLock.TryTake("zorvan");
    if (taken == zv::RootLock::Outcome::kTaken) {
      ListenForSecondStarts();
      return RootClaim::kOwn;
    }
    if (taken == zv::RootLock::Outcome::kError) {
      // A root that takes no lock (a file system without them) still runs the terminal: the
      // tool's writers refuse such a root, and the local socket keeps it to one terminal.
      zv::WriteLog("the data root is not locked: " + m_rootLock.Error());
      if (ActivateRunningInstance()) return RootClaim::kOtherTerminal;
      ListenForSecondStarts();
      return RootClaim::kOwn;
    }
    // When the lock is held, a terminal on the same root answers the socket. Otherwise the holder
    // is another writer, and it is named to the user.
    if (ActivateRunningInstance()) return RootClaim::kOtherTerminal;
    std::string holder = m_rootLock.HolderName().empty() ? zv::Utf8ToGbk("另一个程序") : m_rootLock.HolderName();
    if (m_rootLock.HolderPid() > 0)
      holder += zv::Utf8ToGbk("（进程 ") + std::to_string(m_rootLock.HolderPid()) + zv::Utf8ToGbk("）");
    const std::string text = zv::Utf8ToGbk("数据目录 ") + zv::Utf8ToGbk(zv::DataRoot()) + zv::Utf8ToGbk(" 正由 ") + holder +
                             zv::Utf8ToGbk(" 写入，它结束前终端不能启动。\n\n它结束后按“确定”继续启动，按“取消”退出。");
    if (zv::Prompt().Ask(text, "Zorvan", zv::PB_OKCANCEL, zv::PI_WARNING) != zv::PA_OK)
      return RootClaim::kGivenUp;
  }
}

std::string FormatFloat(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string s = text;
  // Zeros are stripped only after a point. For example, 2.500 becomes 2.5, 3.000 becomes 3 once
  // the bare point is dropped, and -0.0001 prints as -0.000, becomes -0 and then 0.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

void CTextBuffer::Append(const std::string& text) {
  if (m_length + text.size() >= m_text.size()) {
    // The >= test leaves room for the terminator. For example, length 4000 plus 200 gives
    // (4200/4096+1)*4096 = 8192 bytes.
    const size_t capacity = ((m_length + text.size()) / kStep + 1) * kStep;
    m_text.resize(capacity, '\0');
  }
  std::copy(text.begin(), text.end(), m_text.begin() + m_length);
  m_length += text.size();
  // The terminator after the text keeps Text() usable as a C string.
  m_text[m_length] = '\0';
}
