#pragma once
// The terminal's main window: an MDI area for the views, the status bar, the login dialog,
// the quote session with its stores, and the frame's timers. It stays hidden until a login
// is accepted or the user starts offline.
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/alarmhost.h"
#include "app/childframe.h"
#include "app/datahost.h"
#include "app/formulahost.h"
#include "app/frameconfig.h"
#include "app/frameservices.h"
#include "app/frameshell.h"
#include "app/idleloader.h"
#include "app/keywizard.h"
#include "app/klinehost.h"
#include "app/logindlg.h"
#include "app/mainstatusbar.h"
#include "app/marrowinview.h"
#include "app/pickinghost.h"
#include "app/rankinghost.h"
#include "app/sectorhost.h"
#include "app/settingshost.h"
#include "app/skin.h"
#include "chart/chartshared.h"
#include "controls/viewregistry.h"
#include "net/cipherlib.h"
#include "net/klinedownload.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"
#include "net/webrequest.h"
#include "platform/commandids.h"
#include "quoteboard/boardstate.h"

class CDataRecvDlg;
class QKeyEvent;
namespace zv::net {
class QuoteSessionTimer;
}
class CPlimoKlineShowView;
class CPlimoReportView;
class CAlertSound;
class CCompanyInfoDlg;
class CFrameReportHost;
class CCaptionNewsMark;
class CDownloadDlg;
class CSelServer;
class CNineShowView;
class CRiskTipDlg;
class CSkinBarStates;
class QMenu;
class QMenuBar;
class QTemporaryDir;
struct StockListItem;
struct WebPageRequest;
class CFrameWebHost;

class CMainFrame : public QMainWindow,
                   public IFrameServices,
                   public ISessionUi,
                   public ILoginHost,
                   public IDownloadHost {
  Q_OBJECT
 public:
  // vault: the remembered passwords' (login, proxy) for the login dialog and the connections;
  // none: passwords are not remembered.
  explicit CMainFrame(IPasswordVault* vault = nullptr);
  ~CMainFrame() override;

  // Reads the client configuration and builds the frame; false (the user was told) when the
  // terminal cannot run.
  bool Create();
  void ShowLoginDlg();
  // Closes without asking: the close command's clean-up (stores flushed and closed).
  void CloseNow();

  CLoginDlg* LoginDlg() { return m_login.get(); }
  QWidget* Window() override { return this; }
  CMainStatusBar* StatusBar() override { return m_statusBar; }
  IPasswordVault* Vault() override { return m_vault; }
  // The sub-bar's button states (the frame's child).
  CSkinBarStates* SubBarStates() { return m_subBarStates; }
  // The skin's sub bar of the active view: 2 with a chart, 1 with any other view; its buttons'
  // states follow the frame's commands.
  void ShowSubBar(int bar);
  int ShownSubBar() const { return m_subBar; }
  // The skin's left-bar button that stands for the active view (0 the board, 1 the minute
  // chart, 2 the K-line chart, 4 an information page; -1 none, as for a chart of several
  // stocks), and showing it: at every activation, else only when it changed.
  int LeftBarOfActiveView();
  void OnActiveViewChanged();
  void SyncLeftBar(bool always);
  // Marks the left bar's button of a board page command; the board in front keeps that mark.
  void MarkBoardButton(int id);
  QMdiArea* MdiArea() override { return m_mdi; }
  CQuoteSession* Session() override { return m_session.get(); }
  CSessionStores& Stores() override { return m_stores; }
  CViewRegistry& Views() override { return m_views; }
  CChartShared& ChartShared() { return m_chartShared; }
  SkinColors& SkinColours() { return m_skinColors; }
  WebEndpoints& Endpoints() { return m_endpoints; }
  const FrameConfig& Config() const override { return m_config; }
  CMultiDocTemplate& ReportTemplate() { return m_reportTemplate; }
  CMultiDocTemplate& KlineTemplate() { return m_klineTemplate; }
  int ChartPeriod() const override { return m_chartPeriod; }
  void SetChartPeriod(int period) override { m_chartPeriod = period; }

  // MSG_SHOW_STOCK_CHART: code, lParam = kind * 10 + period key. Returns 0.
  int OnShowStockChart(const std::string& code, int lParam) override;
  // The document's index strip: price, change, volume and amount (亿) of the first, second and
  // third index, then the three rise ratios as fractions.
  void InvalidateStatusBar(const float (&values)[15]) override;
  // The server name's colour follows the connection.
  void RefreshConnectionState();
  // The document's staged loading, one step per idle turn once the stores are open.
  CIdleLoader& StartupLoader() { return m_idleLoader; }

  // ILoginHost
  bool FrameShown() const override { return m_bShownOnce; }
  bool Connected() const override;
  void CloseConnection() override;
  void ConnectServer(const ServerEntry& server, const std::string& user, const std::string& password) override;
  void StartOffline() override;
  void QuitNow() override;

  // ISessionUi
  void SetStatusText(const std::string& gbk) override;
  void EnableLoginButton() override;
  void ShowLoginAgain() override;
  void HideLoginDialog() override;
  void SavePasswordChoice() override;
  void SetProgressRange(int total) override;
  void StepProgress() override;
  void ProcessCommandLine() override;
  void ShowMainFrame() override;
  void UpdateScrollNews() override;
  void QuitProgram() override;
  void TellUser(const zv::Notice& notice) override;
  void ServerAddressesOffered(const ServerAddresses& addresses) override;
  void StartFrameTimers() override;
  void PlayAlertSound() override;
  void StartNoticeFlash(int32_t value) override;
  bool BoardWidePage() override;
  void BoardSendPageRequest(int wide) override;
  void BoardInvalidate() override;
  void BoardApplyServerOrder() override;

  // ---- timers, messages and typed keys (mainframe_msgs.cpp)
  // Timer 101: the keyboard-wizard index is rebuilt once.
  void OnWizardIndexTimer();
  // Timer 6123: the caption's news mark flashes.
  void OnNoticeFlashTimer();
  CCaptionNewsMark* NewsMark() { return m_newsMark; }
  CAlertSound* AlertSound() override { return m_alertSound.get(); }
  bool WizardIndexTimerRunning() const { return m_wizardIndexTimer.isActive(); }
  bool NoticeFlashRunning() const { return m_noticeTimer.isActive(); }
  // A character typed anywhere in the frame: the quote board's typed-key handling. 1 when used.
  int OnTypedKey(char c);
  // The keyboard wizard the board runs for a typed character; false when nothing was chosen.
  bool RunBoardWizard(char first, std::string& text, int& stockKind) override;
  // The wizard's run; tests replace it to answer without a modal window.
  std::function<WizardChoice(char first)> runKeyboardWizard;
  // The wizard the frame hands to the dialogs it opens (stock choosers, sector, watch-list,
  // picking and investment dialogs): it opens over the active modal window.
  IKeyboardWizard& DialogWizard() override { return m_dialogWizard; }
  // The wizard of a technical-analysis view (its host asks): the view with the focus owns it and
  // takes entries dragged onto it. False when nothing was chosen.
  bool RunChartWizard(char first, std::string* text, bool* isStock, int* kind, bool* codeMode) override;
  // MSG_SET_PICKED_STOCKS: the document's picked stocks, the boards on the condition page, the
  // page sent. Returns 0.
  int OnSetPickedStocks(const std::vector<StockListItem>& list) override;
  // The quick-select dialog's "查看": the message, then the list sent once more.
  void SetPickedStocks(const std::vector<StockListItem>& list) override;

  // Technical-analysis views (mainframe_kline.cpp).
  CPlimoKlineShowView* FirstChartView();
  CPlimoReportView* Board() override;
  KlineViewInfo FirstKlineView() override;
  std::vector<KlineViewInfo> KlineViews() override;
  void KlineShowStock(const std::string& code) override;
  void KlineRedraw() override;
  void RefreshTickTrade() override;
  void KlineAnswered(const std::string& code) override;
  bool HasHisMinuteDialog() override;
  void SetHisMinuteData(HisMinuteData data) override;
  void NineShowArrived() override;
  void DataFileNoticeArrived(const DataFileNotice& n) override { m_dataHost->OnDataNotice(m_stores.Doc(), n); }
  CFrameDataHost* DataHost() { return m_dataHost.get(); }

  // The quote board's side (mainframe_report.cpp): F10 shows the base information of the
  // document's current stock; Ctrl+F6 (FormulaColumnAction) edits the board's formula column.
  void OnCompanyInfo() override;
  CCompanyInfoDlg* CompanyInfoWindow() const { return m_companyInfo; }
  QAction* FormulaColumnAction() override { return m_formulaColumnAction; }
  // Command 1022 "键盘精灵返回报价牌" (checkable WizardReturnAction): a stock chosen in the
  // keyboard wizard is shown on the board instead of in a chart. Off at start, kept for the run.
  QAction* WizardReturnAction() { return m_wizardReturnAction; }
  bool WizardReturnsToBoard() const override;

  // The nine-pane ranking and the big-order monitor (command ID_BIG_BILL, action BigBillAction).
  CRankingHost* Ranking() override { return m_ranking.get(); }
  // The options sheet and the investment book (commands ID_SETTINGS_SHEET, ID_INVEST_ACCOUNTS).
  CFrameSettingsHost& SettingsHost() { return *m_settingsHost; }
  bool StoresOpen() const override { return m_storesOpen; }
  CFrameSectorHost& SectorHost() { return *m_sectorHost; }  // 板块管理, 自选管理, 所属板块
  CFrameAlarmHost& AlarmHost() { return *m_alarmHost; }  // 预警系统, the scan timer, the alert icon
  CFramePickingHost& PickingHost() { return *m_pickingHost; }  // 条件选股, 条件选股评测
  CFrameFormulaHost& FormulaHost() { return *m_formulaHost; }  // 公式管理 and the formula dialogs' services
  QAction* BigBillAction() { return m_bigBillAction; }

  // ---- menu commands, the risk tip and the information pages (mainframe_cmds.cpp)
  QMenuBar* MainMenu() { return m_menuBar; }
  // A command of the menu, an accelerator or a bar button; false when nothing handles it.
  bool OnCommand(int id) override;
  // Whether the command can run now, and its check mark.
  bool CommandEnabled(int id, bool* checked = nullptr);
  // Commands may have changed their state with no input (a reply, a timer, a new chart
  // picture): the sub-bar asks again once the event loop runs.
  void CommandStatesChanged() override;
  // The view of the active MDI child, or nullptr.
  QWidget* ActiveView() override;
  // The MDI child that holds view, or nullptr.
  QMdiSubWindow* SubWindowOf(QWidget* view);
  CNineShowView* FirstNineShowView();
  bool IsFullScreen() const { return m_bFullScreen; }
  // Timer 102: once after the initial data, the risk tip when it is due today.
  void OnRiskTipTimer();
  bool RiskTipTimerRunning() const { return m_riskTipTimer.isActive(); }
  // The risk tip dialog as command ID_RISK_TIP shows it; tests replace the modal run.
  std::function<void(CRiskTipDlg&)> runRiskTip;
  CRiskTipDlg* RiskTipDlg() { return m_riskTip.get(); }
  // An information page (title UTF-8, page word "zx_%03d") of the current stock.
  void OpenInfoPage(const std::string& titleUtf8, const std::string& pageWord) override;
  // A page of the web server.
  void OpenWebView(const std::string& titleUtf8, const std::string& page) override;
  // Where a page goes; by default the web view (tests may take the request instead).
  std::function<void(const WebPageRequest&)> openWebPage;
  // The web views' frame side; a new frame of the web view template (nullptr: none).
  CFrameWebHost* WebHost() { return m_webHost.get(); }
  CChildFrame* OpenWebFrame() override { return OpenView(m_webTemplate); }
  // A new frame with the placeholder view of template IDR_MARROWIN_TEMPLATE.
  CChildFrame* OpenPlaceholderFrame() { return OpenView(m_marrowinTemplate); }
  // A click on the caption's news mark (0 the notice area, 1 the site area).
  void OnNewsMarkClicked(int area);

  // ---- history download (mainframe_download.cpp)
  // Command ID_DATA_DOWNLOAD: a new modeless download dialog; a running one is cancelled only if the user
  // agrees. The time-out (timer 100) is the download's own deadline, polled by the dialog.
  void OnDataDownload();
  CDownloadDlg* DownloadDialog() const { return m_downloadDlg.get(); }
  bool DownloadTimeoutRunning() const;
  // Before a condition-picking run: the offer to complete the K-lines first; false when the
  // picking is abandoned.
  bool CompleteDataBeforePicking() override;
  // The modal runs of the download dialog; tests replace them.
  std::function<int(CDownloadDlg&)> runDownloadModal;
  // IDownloadHost
  void RequestServerList(CKlineDownload& download, int request) override;
  void ChooseServer(CKlineDownload& download, const std::vector<ServerEntry>& servers) override;
  void DayBarsDownloaded() override;

  // ---- accelerators, bar buttons, skin commands and the test quote (mainframe_ranges.cpp)
  // The pop-up of tool button 101 and the K-line template's menu with its "显示周期(&T)" pop-up
  // (command ID_PERIOD_MENU opens it where the skin style puts it).
  QMenu* ToolMenu();
  QMenu* KlineTemplateMenu();
  QMenu* PeriodMenu();
  // Command ID_TEST_QUOTE: "ReportData.txt" of the data root handed to the session as a quote.
  void OnTestQuote();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool RunMissedAccelerator(QObject* watched, QKeyEvent* key);
  void ReturnKeyboardFrom(QWidget* closing);
  bool OpenStores();
  void CreateFrameExtras();
  CChildFrame* OpenView(CMultiDocTemplate& t);
  void CreateMainMenu(QWidget* strip);
  void UpdateMenu(QMenu* menu);
  void ToggleFullScreen();
  void ChartEntry(int key);
  bool CurrentStockForPage(std::string& code);
  void ShowRiskTip();
  CRiskTipDlg& RiskTip();
  void PresentRiskTip();
  void ShowWebPage(const WebPageRequest& request);
  QWidget* MakeKlineView(CPlimoDoc& doc);
  bool ShowInChartView(const std::string& code, int kind, int period);
  void AttachReportHost(CPlimoReportView* view);
  void CreateReportActions();
  void CreateWizardReturnAction();
  // The keyboard wizard over parent (or the test's runKeyboardWizard); entries may be dragged
  // onto dropTarget.
  WizardChoice AskKeyboardWizard(char first, QWidget* parent, QWidget* dropTarget);
  WizardChoice AskDialogWizard(char first);
  // Removes the download dialog; false when the user keeps its running download.
  bool DropDownloadDialog();
  // Removes it at once, cancelling what runs (the close, a finished modal run).
  void ReleaseDownloadDialog();
  // A new download dialog, preset to range when one is given.
  CDownloadDlg& NewDownloadDialog(const DownloadRange* range = nullptr);
  int RunDownloadModal(CDownloadDlg& dlg);
  // The exit's offer to complete the K-lines; false when the user keeps a running download.
  bool CompleteDataAtExit();
  void CreateAccelerators();
  // The owners' sides of CommandEnabled and OnCommand (OwnerOf): the frame's own commands, the
  // board's, the bar buttons, the focus widget's edit commands and the skin's.
  bool FrameCommandState(int id, QWidget* active, bool* checked);
  bool OnFrameCommand(int id, QWidget* active);
  bool BoardCommandState(int id, bool* checked);
  bool OnBoardCommand(int id);
  bool BarButtonEnabled(int id);
  bool OnBarButton(int id);
  bool EditCommand(int id, bool run);
  bool OnSkinCommand(int id);
  void BringBoardForward();
  void ShowToolMenu();
  void ShowPeriodMenu();

  IPasswordVault* m_vault;
  CCipherLibrary m_cipher;
  FrameConfig m_config;
  QMdiArea* m_mdi = nullptr;
  // The active view the frame last followed, and its window: another pane of that window taking
  // the focus is a change of the active view.
  QPointer<QMdiSubWindow> m_seenSubWindow;
  QPointer<QWidget> m_seenView;
  CMainStatusBar* m_statusBar = nullptr;
  CSkinBarStates* m_subBarStates = nullptr;
  int m_subBar = 1;
  int m_boardButtonMark = -1;  // the left bar's index MarkBoardButton marked last
  std::unique_ptr<CLoginDlg> m_login;
  CDataRecvDlg* m_progress = nullptr;  // the installed progress window; the frame's child
  CViewRegistry m_views;  // the windows reaching each other; outlives them and the document
  SkinColors m_skinColors;  // the status bar paints in them
  WebEndpoints m_endpoints;  // the session's web addresses; the login sets the bases
  // The multi-stock grid's pushes and bar requests go to the quote session through it.
  CFrameMultiStockLink m_multiStockLink{*this};
  CChartShared m_chartShared{&m_multiStockLink};  // what the chart views share; outlives them too
  CFrameDocumentShell m_docShell{*this};  // outlives the document's close (declared before it)
  CFrameNotifier m_notifier{this};        // so does the notifier: a failed save at close is told
  CIdleLoader m_idleLoader;
  CSessionStores m_stores;
  CBoardState m_boardState;  // the board's rows, page and column sets: they outlive its windows
  bool m_storesOpen = false;
  std::unique_ptr<CQuoteSession> m_session;
  std::unique_ptr<zv::net::QuoteSessionTimer> m_sessionTimer;
  QTimer m_summaryTimer;
  std::unique_ptr<CRankingHost> m_ranking;
  QAction* m_bigBillAction = nullptr;
  QTimer m_docTimer;  // the document's five-second work
  CMultiDocTemplate m_reportTemplate{IDR_REPORT_TEMPLATE, {}}, m_klineTemplate{IDR_KLINE_TEMPLATE, {}},
      m_webTemplate{IDR_WEB_TEMPLATE, {}};
  QTimer m_wizardIndexTimer;  // 101
  QTimer m_noticeTimer;       // 6123
  QTimer m_riskTipTimer;      // 102
  QMenuBar* m_menuBar = nullptr;
  CMultiDocTemplate m_nineTemplate{IDR_NINE_SHOW_TEMPLATE, {}};
  CMultiDocTemplate m_marrowinTemplate{IDR_MARROWIN_TEMPLATE,
                                       [this](CPlimoDoc&) -> QWidget* { return new CMarrowinView(&m_views); }};
  std::shared_ptr<CRiskTipDlg> m_riskTip;
  std::unique_ptr<CFrameWebHost> m_webHost;
  bool m_bFullScreen = false;
  QRect m_savedGeometry;
  Qt::WindowStates m_savedState;
  CCaptionNewsMark* m_newsMark = nullptr;
  std::unique_ptr<CAlertSound> m_alertSound;
  bool m_inTypedKey = false;
  int m_chartPeriod = 5;
  // The hosts a sibling uses come first.
  std::unique_ptr<CFrameFormulaHost> m_formulaHost = std::make_unique<CFrameFormulaHost>(*this);
  std::unique_ptr<CFramePickingHost> m_pickingHost = std::make_unique<CFramePickingHost>(*this, *m_formulaHost);
  std::unique_ptr<CFrameSectorHost> m_sectorHost = std::make_unique<CFrameSectorHost>(*this, m_boardState);
  std::unique_ptr<CFrameAlarmHost> m_alarmHost = std::make_unique<CFrameAlarmHost>(*this, *m_pickingHost);
  std::unique_ptr<CFrameKlineHost> m_klineHost =
      std::make_unique<CFrameKlineHost>(*this, *m_alarmHost, *m_sectorHost, *m_formulaHost, *m_pickingHost);
  std::unique_ptr<CFrameDataHost> m_dataHost = std::make_unique<CFrameDataHost>(*this, *m_sectorHost, m_endpoints);
  std::unique_ptr<CFrameReportHost> m_reportHost;
  std::unique_ptr<CFrameSettingsHost> m_settingsHost = std::make_unique<CFrameSettingsHost>(*this);
  CCompanyInfoDlg* m_companyInfo = nullptr;
  QAction* m_formulaColumnAction = nullptr;
  QAction* m_wizardReturnAction = nullptr;
  CDialogKeyboardWizard m_dialogWizard{[this](char first) { return AskDialogWizard(first); }};
  std::vector<QAction*> m_accelerators;
  QMenu* m_toolMenu = nullptr;
  QAction* m_gridLineAction = nullptr;
  QMenu* m_klineMenu = nullptr;
  bool m_bShownOnce = false;
  bool m_documentOpen = false;
  bool m_closing = false;
  QPointer<QWidget> m_keyboardWindow;  // the window of the terminal that had the keyboard last
  std::unique_ptr<CDownloadDlg> m_downloadDlg;
  std::unique_ptr<CSelServer> m_downloadSel;
};
