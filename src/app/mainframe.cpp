/*
 * Builds and runs the terminal's main window. Create loads the client configuration, opens the
 * data stores, and then builds the quote session, the view templates, the hosts and the login
 * dialog, in that order, because each later part takes references to the earlier ones. The login
 * dialog reaches the frame through the ILoginHost calls, and the session reaches it through the
 * ISessionUi calls, which mostly forward to the login dialog while it exists. The frame stays
 * hidden until StartOffline or ShowMainFrame runs. CloseNow and the destructor both tear things
 * down in a fixed order: views, then the download dialog, ranking and session, and the stores
 * last.
 */
#include "app/mainframe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QStatusBar>
#include <algorithm>
#include <cstdio>

#include "app/alertsound.h"
#include "app/downloaddlg.h"
#include "app/messages.h"
#include "app/reporthost.h"
#include "app/selserver.h"
#include "app/skin.h"
#include "app/skinhost.h"
#include "app/webhost.h"
#include "webview/myieview.h"
#include "chart/vekklineshowkline.h"
#include "quoteboard/reportview.h"
#include "controls/edits/progressdlg.h"
#include "controls/uitext.h"
#include "net/encryptedlinefile.h"
#include "net/qt/quotesessiontimer.h"
#include "net/webrequest.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/services.h"
#include "taview/klineshowview.h"

CMainFrame::CMainFrame(IPasswordVault* vault) : m_vault(vault), m_cipher(CCipherLibrary::DefaultPath()) {
  m_docShell.AttachAlarmHost(m_alarmHost.get());
}

CMainFrame::~CMainFrame() {
  // Only clears the global progress window if it is still this frame's, so another installed
  // window is left in place.
  if (m_progress && &zv::Progress() == m_progress) zv::SetProgress(nullptr);
  m_notifier.SetClosing();
  // The frame's members go before its widgets: no focus change or window event reaches it on the way.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  qApp->removeEventFilter(this);
  // The views read the document's stores to their end: they go before the stores close, those of
  // windows closed but not yet deleted (Esc on a chart, the event loop not run since) too.
  if (m_mdi)
    for (QMdiSubWindow* w : m_mdi->findChildren<QMdiSubWindow*>()) delete w;
  // The history sender captures this frame and the session, so it is dropped before the session
  // goes.
  m_chartShared.history.send = nullptr;
  m_ranking.reset();
  ReleaseDownloadDialog();  // it writes K-line files: gone before the stores close
  m_login.reset();
  m_sessionTimer.reset();
  if (m_session) m_session->CloseConnection();
  m_session.reset();
  m_stores.Close();
}

bool CMainFrame::Create() {
  ClientConfig config;
  zv::Notices told;
  // On failure the collected notices are shown here, which is the "user was told" that Create's
  // false result promises.
  if (!LoadClientConfig(m_cipher, config, told)) {
    zv::ShowNotices(told);
    return false;
  }
  m_config = ApplyClientConfig(config, 1);
  ReadDeployHomePages(m_config, zv::StorePath("cfg\\system.ini"));
  m_endpoints.edition = m_config.edition;
  m_endpoints.server = config.server;
  m_endpoints.bakServer = config.bakServer;
  m_endpoints.infoServer = config.infoServer;
  m_endpoints.bakInfoServer = config.bakInfoServer;
  m_skinColors = ReadSkinColors();
  if (m_config.skinStyle >= 0) m_skinColors.bgStyle = m_config.skinStyle;
  zv::MakeDirs(zv::StorePath("plugin\\"));
  WriteSubBarSections(m_config, SkinIniPath());
  char style[16];
  // The style is written as six hex digits, e.g. bgStyle 255 becomes "0x0000ff".
  std::snprintf(style, sizeof style, "0x%06x", static_cast<unsigned>(m_skinColors.bgStyle));
  zv::WritePrivateProfileString("Skin", "bgStyle", style, SkinIniPath());
  setWindowTitle(m_config.title.empty() ? QStringLiteral("Zorvan") : zv::UiText(m_config.title));

  // Long work of the stores (the close-of-day job, a sector's day lines) shows its progress here.
  m_progress = new CDataRecvDlg(this);
  zv::SetProgress(m_progress);

  m_mdi = new QMdiArea;
  m_mdi->setBackground(QColor(0x20, 0x20, 0x20));
  setCentralWidget(m_mdi);
  m_statusBar = new CMainStatusBar(&m_skinColors, &m_endpoints, &m_formulaHost->Ui(), m_vault);
  m_statusBar->onAlarmIcon = [this] { m_alarmHost->ShowAlarmSystemDlg(); };
  m_klineHost->AttachStatusBar(m_statusBar);
  auto* bar = new QStatusBar;
  bar->setSizeGripEnabled(false);
  bar->addWidget(m_statusBar, 1);
  setStatusBar(bar);

  // The session below takes the document and compute stores, so they must be open before it is
  // built.
  if (!OpenStores()) return false;
  m_session = std::make_unique<CQuoteSession>(m_stores.Doc(), m_stores.Compute(), this, m_vault);
  m_session->SetClientTag(m_config.clientTag);
  m_sessionTimer = std::make_unique<zv::net::QuoteSessionTimer>(*m_session);
  m_reportTemplate.makeView = [this](CPlimoDoc& doc) -> QWidget* {
    auto* view = new CPlimoReportView;
    view->SetPageRequestSender([this](const ReportPageRequest& request) {
      // Page requests made while offline are silently dropped.
      if (Connected()) m_session->SendReportPage(request);
    });
    view->InitReport(&doc, &m_boardState);
    AttachReportHost(view);
    if (m_ranking) m_ranking->AttachBoard(view);
    return view;
  };
  m_klineTemplate.makeView = [this](CPlimoDoc& doc) { return MakeKlineView(doc); };
  m_webHost = std::make_unique<CFrameWebHost>(*this, m_endpoints);
  m_webTemplate.makeView = [this](CPlimoDoc&) -> QWidget* { return m_webHost->MakeView(); };
  connect(m_statusBar, &CMainStatusBar::newsClicked, this, [this](int index) { m_webHost->OnNewsClicked(index); });
  // The charts' older-history requests go out as whole frames on the quote connection.
  m_chartShared.history.send = [this](const void* frame, int length) {
    // Returns 0 without a connection, so a chart asking for older history gets nothing sent.
    return Connected() ? m_session->SendFrame(frame, length) : 0;
  };
  CRankingHost::Services ranking;
  ranking.doc = &m_stores.Doc();
  ranking.compute = &m_stores.Compute();
  ranking.session = m_session.get();
  ranking.statusBar = m_statusBar;
  ranking.frame = this;
  ranking.showChart = [this](const std::string& code, int lParam) { OnShowStockChart(code, lParam); };
  ranking.connected = [this] { return Connected(); };
  m_ranking = std::make_unique<CRankingHost>(std::move(ranking));
  m_bigBillAction = new QAction(QStringLiteral("大单提取(&F)"), this);
  connect(m_bigBillAction, &QAction::triggered, this, [this] { m_ranking->OnBigBillCommand(); });
  addAction(m_bigBillAction);

  new CSkinCommandHost(this, [this](int id) { OnCommand(id); });
  SkinSaveColors(this, m_mdi, -1, -1, -1, -1, m_skinColors);
  SkinSetBkImg(0, m_skinColors);
  SkinShowNavigationBar(1);
  ShowSubBar(1);
  SkinShowLeftBar(1);
  SkinShowRightBar(1);

  connect(&m_summaryTimer, &QTimer::timeout, this, &CMainFrame::RefreshConnectionState);
  connect(&m_docTimer, &QTimer::timeout, this, [this] {
    if (m_storesOpen) m_stores.Doc().DoTimerWork();
  });
  m_summaryTimer.start(1000);
  // The login dialog comes after the session and endpoints it drives; ShowLoginDlg does nothing
  // before this line.
  m_login = std::make_unique<CLoginDlg>(*this, m_endpoints, m_vault);
  CreateFrameExtras();
  CreateReportActions();
  CreateAccelerators();
  return true;
}

bool CMainFrame::OpenStores() {
  // Idempotent: a second call after a successful open does no work.
  if (m_storesOpen) return true;
  m_stores.Doc().SetShell(&m_docShell);
  m_storesOpen = m_stores.Open(false);
  // Command states are refreshed on both outcomes, so the bars follow whether the stores opened.
  CommandStatesChanged();
  if (!m_storesOpen) {
    zv::Prompt().Ask(zv::Utf8ToGbk("行情数据文件无法打开。"), zv::Utf8ToGbk("提示"), zv::PB_OK, zv::PI_ERROR);
    return false;
  }
  // Base-information links and condition blocks load while the user logs in.
  m_idleLoader.Start([this](int count) { return m_storesOpen && m_stores.Doc().StartupStep(count) != 0; });
  return true;
}

void CMainFrame::ShowLoginDlg() {
  if (!m_login) return;
  m_login->Init();
  m_login->ShowAgain(m_config.welcome);
}

bool CMainFrame::Connected() const { return m_session && m_session->IsConnected(); }

void CMainFrame::CloseConnection() {
  if (m_session) m_session->CloseConnection();
  m_statusBar->SetConnected(false);
}

void CMainFrame::ConnectServer(const ServerEntry& server, const std::string& user, const std::string& password) {
  m_statusBar->SetServerName(server.name);
  // On a failed connect the login stays usable: the reason is shown and the login button enabled
  // again.
  if (!m_session->ConnectServer(server.address, server.port, user, password)) {
    m_login->SetStatusText(zv::Utf8ToGbk("无法连接服务器，请稍后再试。"));
    m_login->EnableLogin(true);
  }
}

void CMainFrame::StartOffline() {
  ProcessCommandLine();
  OnWizardIndexTimer();
  ShowMainFrame();
}

void CMainFrame::QuitNow() {
  SkinUninstall();
  CloseNow();
}

void CMainFrame::CloseNow() {
  // Guards against re-entry, since both closeEvent and QuitNow arrive here, and
  // QCoreApplication::exit may be followed by further close events.
  if (m_closing) return;
  m_closing = true;
  m_summaryTimer.stop();
  m_idleLoader.Stop();
  m_wizardIndexTimer.stop();
  m_noticeTimer.stop();
  m_docTimer.stop();
  if (m_sessionTimer) m_sessionTimer->Stop();
  if (m_session) m_session->CloseConnection();
  if (m_login) m_login->hide();
  ReleaseDownloadDialog();
  // Timers and the loader stop before the stores close, so no tick touches a closed store.
  m_ranking.reset();  // the big-order store closes before the stores it is bound to
  m_notifier.SetClosing();
  m_stores.Close();
  m_storesOpen = false;
  hide();
  QCoreApplication::exit(0);
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  // Only a close that CloseNow started is accepted; any other first asks the user and then
  // finishes through CloseNow.
  if (m_closing) {
    e->accept();
    return;
  }
  e->ignore();
  const std::string title = m_config.simName.empty() ? zv::Utf8ToGbk("Zorvan") : m_config.simName;
  if (zv::Prompt().Ask(zv::Utf8ToGbk("提示：是否要退出系统？"), title, zv::PB_YESNO, zv::PI_QUESTION) != zv::PA_YES)
    return;
  // The user may still cancel here by keeping a running download.
  if (!CompleteDataAtExit()) return;
  SkinUninstall();
  CloseNow();
}

void CMainFrame::NineShowArrived() {
  if (m_ranking) m_ranking->OnNineShowData();
}

int CMainFrame::OnShowStockChart(const std::string& code, int lParam) {
  // lParam packs kind and period key; e.g. 23 gives kind 2 and key 3.
  const int kind = lParam / 10;
  CPlimoDoc& doc = m_stores.Doc();
  doc.m_curStockCode = code;
  doc.m_curStockKind = static_cast<StockKind>(kind);
  // An existing chart view is reused, with its own period as the fallback; otherwise the
  // remembered period is updated and a new chart frame is opened.
  if (CPlimoKlineShowView* view = FirstChartView()) {
    ShowInChartView(code, kind, ChartPeriodFromKey(lParam % 10, view->m_nPeriod));
    return 0;
  }
  m_chartPeriod = ChartPeriodFromKey(lParam % 10, m_chartPeriod);
  if (CChildFrame* frame = OpenView(m_klineTemplate)) m_mdi->setActiveSubWindow(frame);
  return 0;
}

CChildFrame* CMainFrame::OpenView(CMultiDocTemplate& t) {
  if (!t.CanOpen()) return nullptr;
  QWidget* view = t.makeView(m_stores.Doc());
  if (!view) return nullptr;
  auto* frame = new CChildFrame(view, t.resource);
  // The size the frame returns to when restored (unsized, it is its caption alone); before the
  // main frame is first shown the area is not at its final size, so the screen counts too.
  QSize area = m_mdi->viewport()->size();
  // e.g. a 800×600 viewport with a 1920×1080 available screen expands to 1440×810, so the frame is
  // resized to 1080×607; the 640×400 minimum applies only to small areas.
  if (QScreen* screen = QGuiApplication::primaryScreen()) area = area.expandedTo(screen->availableGeometry().size() * 3 / 4);
  frame->resize(std::max(area.width() * 3 / 4, 640), std::max(area.height() * 3 / 4, 400));
  // Sized before it joins the area, which places it beside the others by that size; what still
  // sticks out of a shown area (the frame larger than the room left) is moved back into it.
  m_mdi->addSubWindow(frame);
  const QRect room = m_mdi->viewport()->rect();
  if (m_mdi->isVisible() && !room.isEmpty()) {
    // The size is bounded to the room first, so the clamp's upper limits are never below 0.
    const QSize size = frame->size().boundedTo(room.size());
    frame->setGeometry(std::clamp(frame->x(), 0, room.width() - size.width()),
                       std::clamp(frame->y(), 0, room.height() - size.height()), size.width(), size.height());
  }
  frame->showMaximized();
  if (frame->IsBoard()) view->setFocus();
  return frame;
}

void CMainFrame::InvalidateStatusBar(const float (&v)[15]) {
  // Volumes and the third index are not drawn; the ratio bars repaint the strip.
  m_statusBar->SetShIndex(v[0]);
  m_statusBar->SetShChange(v[1]);
  m_statusBar->SetShAmount(v[3]);
  m_statusBar->SetSzIndex(v[4]);
  m_statusBar->SetSzChange(v[5]);
  m_statusBar->SetSzAmount(v[7]);
  m_statusBar->SetShRiseRatio(v[12], true);
  m_statusBar->SetSzRiseRatio(v[13], true);
}

void CMainFrame::RefreshConnectionState() { m_statusBar->SetConnected(Connected()); }

// ---- the session's requests

void CMainFrame::SetStatusText(const std::string& gbk) {
  if (m_login) m_login->SetStatusText(gbk);
}
void CMainFrame::EnableLoginButton() {
  if (m_login) m_login->EnableLogin(true);
}
void CMainFrame::ShowLoginAgain() {
  if (!m_login) return;
  // Shows the dialog only if it is hidden, then always restarts the re-login selection.
  if (!m_login->isVisible()) m_login->ShowAgain(m_config.welcome);
  m_login->OnReloginTimer();
}
void CMainFrame::HideLoginDialog() {
  if (m_login) m_login->hide();
}
void CMainFrame::SavePasswordChoice() {
  if (m_login) m_login->SavePasswordByCheck();
}
void CMainFrame::ShowSubBar(int bar) {
  // The first call always builds the button states; later calls rebuild them only when the bar
  // changes, and the old states object is deleted first.
  if (m_subBarStates && bar == m_subBar) return;
  m_subBar = bar;
  SkinShowSubBar(1, bar);
  const SkinBar shown = ReadSkinSubBar(bar, true);
  delete m_subBarStates;
  m_subBarStates = new CSkinBarStates(this, {shown.ids.begin(), shown.ids.begin() + shown.count},
                                      [this](int id) { return CommandEnabled(id); });
}

void CMainFrame::SetProgressRange(int total) {
  if (m_login) m_login->SetProgressRange(total);
}
void CMainFrame::StepProgress() {
  if (m_login) m_login->StepProgress();
}

void CMainFrame::ProcessCommandLine() {
  // Runs once: later calls (another offline start, a second login) do not open another board.
  if (m_documentOpen) return;
  m_documentOpen = true;
  OpenView(m_reportTemplate);
  m_docTimer.start(5000);  // the document's periodic work
}

void CMainFrame::ShowMainFrame() {
  // Runs once, so a reconnect does not re-maximise or re-raise the frame.
  if (m_bShownOnce) return;
  m_bShownOnce = true;
  if (m_session) m_session->SetShownOnce(true);
  // Without a window manager "maximised" alone leaves the frame at its natural size.
  if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  showMaximized();
  activateWindow();
  raise();
}

void CMainFrame::UpdateScrollNews() { m_statusBar->UpdateScrollNews(0); }

void CMainFrame::QuitProgram() { CloseNow(); }

void CMainFrame::TellUser(const zv::Notice& notice) { zv::ShowNotice(notice); }

void CMainFrame::ServerAddressesOffered(const ServerAddresses& a) {
  const std::string text = zv::Utf8ToGbk("服务器提供了新的服务器地址：\n") + a.server + "\n" + a.bakServer + "\n" +
                           a.infoServer + "\n" + a.bakInfoServer + zv::Utf8ToGbk("\n是否保存？");
  if (zv::Prompt().Ask(text, zv::Utf8ToGbk("提示"), zv::PB_YESNO, zv::PI_QUESTION) == zv::PA_YES)
    StoreServerBases(m_cipher, a.server, a.bakServer, a.infoServer, a.bakInfoServer);
}
