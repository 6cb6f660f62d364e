/*
 * Times each server by opening repeated fresh connections, then ranks the servers. Open builds one
 * probe socket per row, and OnTest starts a measurement. Each reply adds its delay to the row and
 * queues the next connection until five replies arrive, while a single-shot two-second timer
 * bounds the whole run. OnTimer then sorts the rows with SortServers, refills the list and hands
 * the winner to the login dialog or to the onRanked callback. m_generation counts measurements so
 * that queued work from an earlier run is dropped.
 */
#include "app/selserver.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "net/protocol.h"
#include "net/quotesocket.h"
#include "controls/uitext.h"
#include "platform/gbk.h"
#include "platform/services.h"

SpeedLabels SpeedLabel(uint32_t total, bool ranked) {
  // The bands are under 500, under 1000 and under 2000. A total of 2000 or more shows 未知 as its
  // speed, and its load column reads 空闲 before ranking and 未知 after.
  if (total < 500) return {"快(%d)", "空闲"};
  if (total < 1000) return {"一般(%d)", "空闲"};
  if (total < 2000) return {"慢(%d)", "空闲"};
  return {"未知", ranked ? "未知" : "空闲"};
}

std::string FormatSpeed(uint32_t total, bool ranked) {
  std::string text = SpeedLabel(total, ranked).speed;
  const size_t at = text.find("%d");
  // Only the first %d is replaced: a total of 320 gives 快(320), while 2500 gives 未知 with nothing
  // to fill in.
  if (at != std::string::npos) text.replace(at, 2, std::to_string(total));
  return text;
}

void SortServers(std::vector<ServerProbe>& rows) {
  // The penalty is added in place, so the totals kept in the rows include it. Three replies
  // summing 400 ms become 400 + 2 × 500 = 1400, and a server that never answered reaches 2500.
  for (ServerProbe& r : rows) r.total += static_cast<uint32_t>((CSelServer::kProbes - r.replies) * CSelServer::kPenaltyMs);
  // Neighbours swap only when the later one is strictly faster: equal totals keep list order.
  for (size_t pass = 0; pass + 1 < rows.size(); ++pass)
    for (size_t i = 0; i + 1 < rows.size() - pass; ++i)
      if (rows[i + 1].total < rows[i].total) std::swap(rows[i], rows[i + 1]);
}

CSelServer::CSelServer(IPasswordVault* vault, QWidget* parent) : QDialog(parent), m_vault(vault) {
  setWindowTitle(QString::fromUtf8("优选服务器"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  m_list = new QTreeWidget;
  m_list->setRootIsDecorated(false);
  m_list->setAllColumnsShowFocus(true);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setHeaderLabels({QString::fromUtf8("序号 "), QString::fromUtf8("服务器名称 "), QString::fromUtf8("网络速度 "),
                           QString::fromUtf8("拥挤程度 ")});
  const int widths[4] = {50, 250, 100, 100};
  for (int c = 0; c < 4; ++c) m_list->setColumnWidth(c, widths[c]);
  m_list->headerItem()->setTextAlignment(0, Qt::AlignCenter);
  layout->addWidget(m_list);
  auto* buttons = new QHBoxLayout;
  auto* test = new QPushButton(QString::fromUtf8("测试"));
  auto* back = new QPushButton(QString::fromUtf8("返回"));
  buttons->addStretch();
  buttons->addWidget(test);
  buttons->addWidget(back);
  layout->addLayout(buttons);
  resize(540, 260);
  connect(test, &QPushButton::clicked, this, &CSelServer::OnTest);
  connect(back, &QPushButton::clicked, this, &QDialog::close);
  m_rankTimer.setSingleShot(true);
  connect(&m_rankTimer, &QTimer::timeout, this, &CSelServer::OnTimer);
}

CSelServer::~CSelServer() { CloseProbes(); }

void CSelServer::SetLoginDialog(IServerChoiceLogin* dlg, bool closeWhenDone, bool loginWhenDone) {
  m_login = dlg;
  m_loginMode = true;
  m_closeWhenDone = closeWhenDone;
  m_loginWhenDone = loginWhenDone;
}

void CSelServer::SetServerList(const std::vector<ServerEntry>& servers, const std::string& user,
                               const std::string& password, std::function<void(const std::string&)> onRanked) {
  m_loginMode = false;
  m_login = nullptr;
  m_closeWhenDone = false;
  m_loginWhenDone = false;
  m_user = user;
  m_password = password;
  m_onRanked = std::move(onRanked);
  CloseProbes();
  m_rows.clear();
  for (const ServerEntry& s : servers) m_rows.push_back({s, 0, 0, 0});
}

void CSelServer::Open(bool show) {
  if (m_loginMode && m_login) {
    CloseProbes();
    m_rows.clear();
    // In login mode the rows are rebuilt from the dialog's current servers on every Open, which
    // drops any earlier measurement.
    for (const ServerEntry& s : m_login->Servers()) m_rows.push_back({s, 0, 0, 0});
  }
  // Each socket's handler keeps its row index. ProbeConnect reads that row's server at every
  // connection, so socket and row still match after the rows are sorted.
  m_sockets.clear();
  for (size_t i = 0; i < m_rows.size(); ++i) {
    auto socket = std::make_unique<CQuoteSocket>(m_vault);
    const int row = static_cast<int>(i);
    socket->SetProbeHandler([this, row](int32_t type, const uint8_t*, int32_t) { OnProbeReply(row, type); });
    m_sockets.push_back(std::move(socket));
  }
  m_opened = true;
  FillList(false);
  if (show) {
    this->show();
    raise();
  }
  OnTest();
}

// Steady milliseconds are cut to 32 bits; differences taken in unsigned arithmetic stay correct
// across a wrap.
uint32_t CSelServer::Tick() const { return static_cast<uint32_t>(zv::Clock().SteadyMs()); }

void CSelServer::OnTest() {
  // A new generation makes any re-probe still queued from the previous run do nothing before the
  // rows are reset.
  ++m_generation;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    m_rows[i].startTick = Tick();
    m_rows[i].replies = 0;
    m_rows[i].total = 0;
    SetCells(static_cast<int>(i), QString::fromUtf8("正在连接..."), QString::fromUtf8("正在连接..."));
    ProbeConnect(static_cast<int>(i));
  }
  // Starting the timer makes Measuring() true; replies that arrive once it has stopped are
  // ignored.
  m_rankTimer.start(kRankAfterMs);
}

void CSelServer::ProbeConnect(int row) {
  if (row < 0 || row >= static_cast<int>(m_sockets.size())) return;
  CQuoteSocket& socket = *m_sockets[row];
  // Closing first makes every probe a fresh connection, so each timed delay includes the
  // connection set-up.
  socket.Close();
  const ServerEntry& s = m_rows[row].server;
  std::string user = m_user, password = m_password;
  // In login mode the credentials are read from the dialog at each probe, so edits made during a
  // run apply from the next connection.
  if (m_loginMode && m_login) {
    user = m_login->TypedUser();
    password = m_login->TypedPassword();
  }
  // A failed start leaves the row showing 正在连接...; a row without replies takes the full penalty at
  // ranking.
  if (!socket.Connect(MakeConnectInfo(nullptr, s.address, s.port, user, password)))
    SetCells(row, QString::fromUtf8("正在连接..."), QString::fromUtf8("正在连接..."));
}

void CSelServer::OnProbeReply(int row, int32_t type) {
  if (type != RT_WELCOME && type != RT_PING) return;
  if (!Measuring() || row < 0 || row >= static_cast<int>(m_rows.size())) return;
  ServerProbe& r = m_rows[row];
  // Replies after the fifth are ignored, so a total sums at most five delays.
  if (r.replies >= kProbes) return;
  const uint32_t now = Tick();
  // Each delay runs from the previous reply, or from the start, to this one: replies at 80, 170
  // and 250 ms after the start add 80, 90 and 80.
  r.total += now - r.startTick;
  r.replies += 1;
  r.startTick = now;
  const int generation = m_generation;
  // The socket is inside its own callback: its next connection starts from the event loop.
  if (r.replies < kProbes) {
    QMetaObject::invokeMethod(
        this, [this, row, generation] {
          // The queued call checks both the generation and the timer, so a run that was ranked,
          // restarted or closed in the meantime does not reconnect.
          if (generation == m_generation && Measuring()) ProbeConnect(row);
        },
        Qt::QueuedConnection);
    return;
  }
  // After the fifth reply the row shows its measured total with the pre-ranking labels, and its
  // socket is closed from the event loop rather than inside its own callback.
  SetCells(row, QString::fromStdString(FormatSpeed(r.total, false)), QString::fromUtf8(SpeedLabel(r.total, false).load));
  QMetaObject::invokeMethod(
      this, [this, row, generation] {
        if (generation == m_generation && row < static_cast<int>(m_sockets.size())) m_sockets[row]->Close();
      },
      Qt::QueuedConnection);
}

void CSelServer::OnTimer() {
  // Stopping the timer also ends Measuring(), and the generation step makes any re-probe still
  // queued do nothing.
  m_rankTimer.stop();
  ++m_generation;
  SortServers(m_rows);
  CloseProbes();
  FillList(true);
  if (!m_rows.empty()) {
    // The winner is the first row after sorting; equal totals keep list order, so the server
    // listed earlier wins a tie.
    const std::string winner = m_rows.front().server.name;
    if (m_loginMode) {
      if (m_login) m_login->SelectServerByName(winner);
    } else if (m_onRanked) {
      m_onRanked(winner);
    }
  }
  // Hiding and logging in come after the winner is handed on; SetServerList clears both flags for
  // main-frame mode.
  if (m_closeWhenDone) hide();
  if (m_loginMode && m_loginWhenDone && m_login) m_login->OnLogin();
}

void CSelServer::CloseProbes() {
  for (auto& s : m_sockets)
    if (s) s->Close();
}

void CSelServer::FillList(bool ranked) {
  // Clearing and refilling renumbers the rows, so after ranking the numbers follow the sorted
  // order.
  m_list->clear();
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const ServerProbe& r = m_rows[i];
    auto* item = new QTreeWidgetItem(m_list);
    item->setText(0, QString::number(i + 1));
    item->setTextAlignment(0, Qt::AlignCenter);
    item->setText(1, zv::UiText(r.server.name) + "(" + zv::UiText(r.server.address) + ")");
    if (ranked) {
      item->setText(2, QString::fromStdString(FormatSpeed(r.total, true)));
      item->setText(3, QString::fromUtf8(SpeedLabel(r.total, true).load));
    } else {
      item->setText(2, QString::fromUtf8("正在连接..."));
      item->setText(3, QString::fromUtf8("正在连接..."));
    }
  }
}

void CSelServer::SetCells(int row, const QString& speed, const QString& load) {
  // A row past the end of the list is ignored.
  if (QTreeWidgetItem* item = m_list->topLevelItem(row)) {
    item->setText(2, speed);
    item->setText(3, load);
  }
}

QString CSelServer::CellText(int row, int column) const {
  QTreeWidgetItem* item = m_list->topLevelItem(row);
  return item ? item->text(column) : QString();
}

void CSelServer::closeEvent(QCloseEvent* e) {
  // Closing before the timer fires ends the measurement without ranking, so no winner is handed
  // on.
  m_rankTimer.stop();
  ++m_generation;
  CloseProbes();
  QDialog::closeEvent(e);
}
