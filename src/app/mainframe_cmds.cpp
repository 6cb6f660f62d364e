// The main frame's menu bar and command map, the risk tip (timer 102), the nine-pane ranking
// window and the information pages.
#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>
#include <ctime>
#include <filesystem>

#include "app/aboutinfo.h"
#include "app/captionnewsmark.h"
#include "app/framecommands.h"
#include "app/infopages.h"
#include "app/mainframe.h"
#include "app/mainmenu.h"
#include "app/risktipdlg.h"
#include "app/skin.h"
#include "app/skinhost.h"
#include "app/webhost.h"
#include "controls/grid/gridctrl.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "datastore/stockkind.h"
#include "net/cipherlib.h"
#include "net/webrequest.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "quoteboard/nineshowview.h"
#include "quoteboard/reportview.h"
#include "settings/timeintervaldlg.h"
#include "taview/klineshowview.h"
#include "taview/klinesplitwnd.h"
#include "webview/myieview.h"

namespace {

void Tell(const char* textUtf8, const char* titleUtf8, int icon) {
  zv::Prompt().Ask(zv::Utf8ToGbk(textUtf8), zv::Utf8ToGbk(titleUtf8), zv::PB_OK, icon);
}

// The board's focus-row stock.
bool BoardFocusStock(CPlimoReportView* board, std::string& code, int& kind) {
  // Fails at once when there is no board; otherwise the result, and whatever lands in code and
  // kind, comes from GetRowStock for the grid's focus row.
  return board && board->GetRowStock(board->Grid()->GetFocusRow(), &code, &kind);
}

// The kind of a code the stock table holds, searched over the real kinds.
int KindOfListedCode(CPlimoDoc& doc, const std::string& code) {
  // Tries each kind from KIND_SH_INDEX up to KIND_SECTOR in order and returns the first under
  // which the stock table finds the code with a non-null record, so a code listed under two kinds
  // yields the lower one.
  for (int kind = KIND_SH_INDEX; kind <= KIND_SECTOR; ++kind) {
    StockRecord* rec = nullptr;
    if (doc.m_stockData.IsOpen() && doc.m_stockData.FindStock(code.c_str(), rec, kind) > 0 && rec) return kind;
  }
  // A closed stock table fails every pass of the loop and also ends here.
  return KIND_UNKNOWN;
}

// The desktop's calculator: the first one installed.
QString CalculatorProgram() {
  // The names are searched on the executable path in this fixed order and the first hit wins; an
  // empty result both greys ID_CALCULATOR and stops its launch.
  for (const char* name : {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!path.isEmpty()) return path;
  }
  return {};
}

}  // namespace

// Builds the menu bar inside the given strip, wires the active-view tracking, the news mark and
// the risk-tip timer, and sets up how nine-pane views are made and found.
void CMainFrame::CreateMainMenu(QWidget* strip) {
  m_menuBar = new QMenuBar(strip);
  // Kept non-native so the bar stays inside the strip's row instead of moving to a platform-wide
  // menu.
  m_menuBar->setNativeMenuBar(false);
  // Both menu builders get the same two callbacks: OnCommand for a chosen command id and
  // UpdateMenu to set a menu's enabled and checked states.
  BuildMainMenu(
      m_menuBar, [this](int id) { OnCommand(id); }, [this](QMenu* menu) { UpdateMenu(menu); });
  m_klineHost->InstallChartMenus(
      m_menuBar, [this](int id) { OnCommand(id); }, [this](QMenu* menu) { UpdateMenu(menu); });
  if (m_mdi) {
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] { OnActiveViewChanged(); });
    // A pane of a split window becomes the active view with the focus, its window staying active.
    connect(qApp, &QApplication::focusChanged, this, [this] {
      // Acts only when the sub-window is the one recorded by the last OnActiveViewChanged but the
      // focused pane differs; a change of sub-window is left to subWindowActivated.
      if (m_mdi->activeSubWindow() == m_seenSubWindow && ActiveView() != m_seenView) OnActiveViewChanged();
    });
  }
  // Inserted at index 0 so the menu bar leads the strip; a strip whose layout is not a horizontal
  // box never receives it.
  if (auto* row = qobject_cast<QHBoxLayout*>(strip->layout())) row->insertWidget(0, m_menuBar);
  SkinShowMenuBar(static_cast<QWidget*>(m_menuBar));
  if (m_newsMark) connect(m_newsMark, &CCaptionNewsMark::areaClicked, this, &CMainFrame::OnNewsMarkClicked);
  // Single-shot, so each start of the timer gives one risk-tip check.
  m_riskTipTimer.setSingleShot(true);
  connect(&m_riskTipTimer, &QTimer::timeout, this, &CMainFrame::OnRiskTipTimer);

  // Each nine-pane view gets hooks back into the frame: charts open through OnShowStockChart,
  // short codes run on the board (dropped when there is none), and interval questions go to
  // AskRankingInterval with the frame as parent.
  m_nineTemplate.makeView = [this](CPlimoDoc& doc) -> QWidget* {
    auto* view = new CNineShowView(&doc);
    CNinePaneWindow::Hooks hooks;
    hooks.showChart = [this](const std::string& code, int lParam) { OnShowStockChart(code, lParam); };
    hooks.runShortCode = [this](int n) {
      if (CPlimoReportView* board = Board()) board->RunShortCode(std::to_string(n));
    };
    hooks.askInterval = [this](int preset) { return AskRankingInterval(preset, this); };
    view->SetHooks(std::move(hooks));
    // The market is set before the first rerank, so the initial ranking already uses it.
    view->OnSetMarket(81);
    view->OnRerank(true);
    return view;
  };
  if (m_ranking)
    m_ranking->SetNineShowViews([this] {
      std::vector<std::pair<CNineShowView*, bool>> views;
      if (m_mdi)
        for (QMdiSubWindow* w : m_mdi->subWindowList())
          if (auto* v = qobject_cast<CNineShowView*>(w->widget())) views.emplace_back(v, w == m_mdi->activeSubWindow());
      return views;
    });
}

// The pane is looked up inside the active sub-window's widget; the result is null with no MDI area
// or no active sub-window.
QWidget* CMainFrame::ActiveView() {
  QMdiSubWindow* w = m_mdi ? m_mdi->activeSubWindow() : nullptr;
  return w ? CVekKlineSplitWnd::ActiveViewIn(w->widget()) : nullptr;
}

void CMainFrame::OnActiveViewChanged() {
  // Recording the sub-window and view here is what lets the focusChanged handler tell a real pane
  // switch from a repeat.
  m_seenSubWindow = m_mdi ? m_mdi->activeSubWindow() : nullptr;
  m_seenView = ActiveView();
  // Only a view that belongs to a split window lends its title to the sub-window.
  if (m_seenSubWindow && CVekKlineSplitWnd::OwnerOf(m_seenView)) m_seenSubWindow->setWindowTitle(m_seenView->windowTitle());
  m_klineHost->ActiveViewChanged();
  // Sub bar 2 for a K-line chart and 1 for any other view; with no active view the sub bar is left
  // as it was.
  if (m_seenView) ShowSubBar(qobject_cast<CPlimoKlineShowView*>(m_seenView) ? 2 : 1);
  SyncLeftBar(true);
}

// Linear search of the sub-windows; a null view or missing MDI area gives null.
QMdiSubWindow* CMainFrame::SubWindowOf(QWidget* view) {
  if (m_mdi && view)
    for (QMdiSubWindow* w : m_mdi->subWindowList())
      if (w->widget() == view) return w;
  return nullptr;
}

CNineShowView* CMainFrame::FirstNineShowView() {
  if (m_mdi)
    for (QMdiSubWindow* w : m_mdi->subWindowList())
      if (auto* v = qobject_cast<CNineShowView*>(w->widget())) return v;
  return nullptr;
}

void CMainFrame::UpdateMenu(QMenu* menu) {
  for (QAction* a : menu->actions()) {
    // Submenus and actions without a command id in their data are left alone.
    if (a->menu() || !a->data().isValid()) continue;
    bool checked = false;
    const int id = a->data().toInt();
    a->setEnabled(CommandEnabled(id, &checked));
    // Four toggles are always checkable; any other command becomes checkable only while its state
    // reports checked. For example, ID_GRID_LINES with grid lines on is checkable and checked, and
    // with them off it turns plain again.
    const bool checkable =
        id == ID_VIEW_STATUS_BAR || id == ID_TOGGLE_FULLSCREEN || id == ID_WIZARD_RETURN_BOARD || id == ID_AUTO_PAGE || checked;
    a->setCheckable(checkable);
    if (checkable) a->setChecked(checked);
  }
}

void CMainFrame::CommandStatesChanged() {
  if (m_subBarStates) m_subBarStates->Refresh();
  // A chart that changed between minute, K-line and several stocks says so here.
  SyncLeftBar(false);
}

int CMainFrame::LeftBarOfActiveView() {
  QWidget* view = ActiveView();
  if (auto* chart = qobject_cast<CPlimoKlineShowView*>(view))
    return chart->m_bMultiStock ? -1 : chart->m_nPeriod == PERIOD_MINUTE_CHART ? 1 : 2;
  if (qobject_cast<CPlimoReportView*>(view)) return 0;
  if (qobject_cast<CMyIEView*>(view)) return 4;
  return -1;
}

void CMainFrame::SyncLeftBar(bool always) {
  const int bar = LeftBarOfActiveView();
  // A board page's own button stands for the board.
  if (!always && bar == 0 && m_boardButtonMark >= 0 && SkinLeftDefaultBar() == m_boardButtonMark) return;
  // The bar is redrawn only when forced or when it differs from the one shown, so repeated calls
  // do not flicker.
  if (always || bar != SkinLeftDefaultBar()) SkinShowLeftDefaultBar(bar, 0);
}

// Bringing the board forward marked 行情报价 (the activation); the page's own button is what the
// user chose.
void CMainFrame::MarkBoardButton(int id) {
  const SkinBar left = ReadSkinSideBar("LeftBar", true);
  // Finds the first left-bar position holding the id, bounded by both the count and the ids
  // vector; an id that is absent leaves the mark and the bar unchanged.
  for (int i = 0; i < left.count && i < static_cast<int>(left.ids.size()); ++i)
    if (left.ids[static_cast<size_t>(i)] == id) {
      m_boardButtonMark = i;
      SkinShowLeftDefaultBar(i, 0);
      return;
    }
}

bool CMainFrame::CommandEnabled(int id, bool* checked) {
  QWidget* active = ActiveView();
  auto* chart = qobject_cast<CPlimoKlineShowView*>(active);
  bool mark = false;
  bool enabled = false;
  // OwnerOf is told whether a chart is active; the Chart branch reads the state from that chart.
  switch (OwnerOf(id, chart != nullptr)) {
    case CommandOwner::Chart: {
      const KlineCommandState state = chart->CommandState(id);
      enabled = state.enabled;
      mark = state.checked;
      break;
    }
    case CommandOwner::Button: enabled = BarButtonEnabled(id); break;
    case CommandOwner::Skin: enabled = true; break;
    case CommandOwner::Edit: enabled = EditCommand(id, false); break;
    case CommandOwner::Board: enabled = BoardCommandState(id, &mark); break;
    case CommandOwner::Web: enabled = m_webHost && m_webHost->OnCommand(id, false); break;
    case CommandOwner::Frame: enabled = FrameCommandState(id, active, &mark); break;
  }
  // checked is optional here; the owner handlers below receive a local instead.
  if (checked) *checked = mark;
  return enabled;
}

// With no board every board command is greyed. checked must be non-null; only auto page and grid
// lines set it, and only the formula column can be disabled while a board exists.
bool CMainFrame::BoardCommandState(int id, bool* checked) {
  CPlimoReportView* board = Board();
  if (!board) return false;
  if (id == ID_AUTO_PAGE) *checked = board->m_bAutoPageTurn;
  if (id == ID_GRID_LINES) *checked = board->GridLines();
  return id != ID_FORMULA_COLUMN || board->CanEditFormulaColumn();
}

bool CMainFrame::OnBoardCommand(int id) {
  CPlimoReportView* board = Board();
  // Handled before the board check, so the formula column reports handled even without a board.
  if (id == ID_FORMULA_COLUMN) {
    if (board) board->EditFormulaColumn();
    return true;
  }
  if (!board) return false;
  switch (id) {
    case ID_WATCH_PAGE:
    // Both watch-page ids run short code 6 on the board, as if it were typed there.
    case ID_WATCH_PAGE_F6: board->RunShortCode("6"); break;
    case ID_GRID_LINES: board->SetGridLines(!board->GridLines()); break;
    default: board->OnCommand(id);
  }
  return true;
}

// checked must be non-null and is always written; ids not listed stay disabled.
bool CMainFrame::FrameCommandState(int id, QWidget* active, bool* checked) {
  CPlimoReportView* board = Board();
  bool mark = false;
  bool enabled = false;
  switch (id) {
    case ID_VIEW_STATUS_BAR: enabled = statusBar() != nullptr, mark = statusBar() && statusBar()->isVisible(); break;
    case ID_TOGGLE_FULLSCREEN: enabled = true, mark = m_bFullScreen; break;
    case ID_WIZARD_RETURN_BOARD: enabled = true, mark = WizardReturnsToBoard(); break;
    case ID_ADD_WATCH_ALL:
      enabled = qobject_cast<CPlimoKlineShowView*>(active) || qobject_cast<CPlimoReportView*>(active);
      break;
    case ID_SHOW_BOARD: enabled = board && !qobject_cast<CPlimoReportView*>(active); break;
    case ID_NEW_CHART_WINDOW:
      // With five chart views open the command stays enabled; with six it greys.
      enabled = m_storesOpen && m_klineTemplate.CanOpen() && m_views.klineViews.size() <= 5;
      break;
    case ID_NINE_SHOW_VIEW: enabled = m_storesOpen && m_nineTemplate.CanOpen(); break;
    case ID_SETTINGS_SHEET: enabled = m_storesOpen; break;
    case ID_INVEST_ACCOUNTS: enabled = true; break;
    case ID_CLEAR_TODAY:
    case ID_DATA_MANAGE:
    case ID_DATA_DOWNLOAD: enabled = m_storesOpen; break;
    case ID_SECTOR_MANAGE:
    case ID_WATCH_TYPES: enabled = m_storesOpen && m_sectorHost->CanOpen(); break;
    // The executable path is searched again on every state query.
    case ID_CALCULATOR: enabled = !CalculatorProgram().isEmpty(); break;
    case ID_FORMULA_MANAGER: enabled = m_formulaHost->CanOpenManager(); break;
    case ID_CONDITION_PICK:
    case ID_PICK_TEST: enabled = m_pickingHost->CanPick(); break;
    case ID_ALARM_SYSTEM: enabled = m_storesOpen; break;
    case ID_STOCK_PICKER:
    case ID_SCHEME_DOVREL:
    case ID_SCHEME_ULMARO:
    case ID_SCHEME_PYRRIN:
    case ID_SCHEME_SASKEL:
    case ID_SCHEME_TOVENAR: enabled = m_pickingHost->CanPick(); break;
    case ID_APP_EXIT:
    case ID_APP_ABOUT:
    case ID_RELOGIN:
    case ID_RISK_TIP:
    case ID_BIG_BILL:
    case ID_TECH_ANALYSIS:
    case ID_CHART_MINUTE:
    case ID_COMPANY_INFO:
    case ID_TRADE: enabled = true; break;
    case ID_TEST_QUOTE: enabled = m_session != nullptr; break;
    case ID_CLOSE_CHILD: {
      // The board's window does not close.
      QMdiSubWindow* w = m_mdi ? m_mdi->activeSubWindow() : nullptr;
      // Any active sub-window may close except the board's; with no board any active one may.
      enabled = w && (!board || w != SubWindowOf(board));
      break;
    }
    case ID_PERIOD_MENU: {
      int x = 0, y = 0;
      // Only whether the skin's background style has a period-menu place matters; the offsets are
      // discarded.
      enabled = PeriodMenuOffset(m_skinColors.bgStyle, &x, &y);  // the skins without one have no place for it
      break;
    }
    case ID_CLOSE_FRAME:
    case ID_REFRESH_PAGE: enabled = true; break;
    default: enabled = false;
  }
  *checked = mark;
  return enabled;
}

// Uses the same owner routing as CommandEnabled, so each command runs where its state was read.
bool CMainFrame::OnCommand(int id) {
  QWidget* active = ActiveView();
  auto* chart = qobject_cast<CPlimoKlineShowView*>(active);
  switch (OwnerOf(id, chart != nullptr)) {
    // The view answers its own commands; greyed ones end here.
    case CommandOwner::Chart: return chart->CommandState(id).enabled && chart->DoCommand(id, 0, KlineRoute::Frame);
    case CommandOwner::Button: return OnBarButton(id);
    case CommandOwner::Skin: return OnSkinCommand(id);
    case CommandOwner::Edit: return EditCommand(id, true);
    case CommandOwner::Board: return OnBoardCommand(id);
    case CommandOwner::Web: return m_webHost && m_webHost->OnCommand(id, true);
    case CommandOwner::Frame: return OnFrameCommand(id, active);
  }
  return false;
}

// Returns false for unknown ids, a refused new chart window and a missing wizard action; every
// other listed id reports handled.
bool CMainFrame::OnFrameCommand(int id, QWidget* active) {
  auto* chart = qobject_cast<CPlimoKlineShowView*>(active);
  CPlimoReportView* board = Board();
  switch (id) {
    case ID_APP_EXIT: close(); return true;
    case ID_VIEW_STATUS_BAR: statusBar()->setVisible(!statusBar()->isVisible()); return true;
    case ID_APP_ABOUT: {
      // The about title falls back from nameAll to title and then to a fixed name.
      std::string text = m_config.nameAll.empty() ? m_config.title : m_config.nameAll;
      if (text.empty()) text = "Zorvan";
      zv::Prompt().Ask(AboutText(text), zv::Utf8ToGbk("关于"), zv::PB_OK, zv::PI_INFO);
      return true;
    }
    case ID_TOGGLE_FULLSCREEN: ToggleFullScreen(); return true;
    case ID_TECH_ANALYSIS: ChartEntry(2); return true;
    case ID_CHART_MINUTE: ChartEntry(1); return true;
    case ID_RELOGIN:
      ShowLoginDlg();
      // The login dialog may still be absent after ShowLoginDlg; it is raised only when it exists.
      if (m_login) {
        m_login->raise();
        m_login->activateWindow();
      }
      return true;
    case ID_ADD_WATCH_ALL:
      if (chart) chart->DoCommand(ID_ADD_WATCH_ALL, 0, KlineRoute::Frame);
      else if (board && active == board) board->OnCommand(ID_ADD_WATCH);
      return true;
    case ID_COMPANY_INFO:
      // The base information the terminal has (F10): of the board's focus row on the board,
      // else of the document's current stock.
      SkinShowLeftDefaultBar(3, 0);
      if (board && active == board) board->OnCommand(ID_COMPANY_INFO);
      else OnCompanyInfo();
      return true;
    case ID_BIG_BILL:
      if (m_ranking) m_ranking->OnBigBillCommand();
      return true;
    case ID_SHOW_BOARD:
      // SubWindowOf returns null for a missing board, which makes the command a no-op.
      if (QMdiSubWindow* w = SubWindowOf(board)) {
        w->showMaximized();
        m_mdi->setActiveSubWindow(w);
      }
      return true;
    case ID_NEW_CHART_WINDOW:
      // Re-checks enabling so the open-stores and chart-count limits hold however the command
      // arrives.
      if (!CommandEnabled(id)) return false;
      if (CChildFrame* frame = OpenView(m_klineTemplate)) m_mdi->setActiveSubWindow(frame);
      return true;
    case ID_NINE_SHOW_VIEW:
      // An open nine-pane view is brought forward rather than opening a second one.
      if (QMdiSubWindow* w = SubWindowOf(FirstNineShowView())) m_mdi->setActiveSubWindow(w);
      else if (CChildFrame* frame = OpenView(m_nineTemplate)) m_mdi->setActiveSubWindow(frame);
      return true;
    case ID_DATA_DOWNLOAD: OnDataDownload(); return true;
    case ID_DATA_MANAGE: m_dataHost->OpenDataManagement(m_stores.Doc()); return true;
    case ID_SETTINGS_SHEET: m_settingsHost->RunOptionsSheet(); return true;
    case ID_INVEST_ACCOUNTS: m_settingsHost->RunInvestBook(); return true;
    case ID_SECTOR_MANAGE: m_sectorHost->OnSectorManage(); return true;
    case ID_WATCH_TYPES: m_sectorHost->OnWatchTypes(); return true;
    case ID_FORMULA_MANAGER: m_formulaHost->OpenManager(); return true;
    case ID_CONDITION_PICK: m_pickingHost->OnConditionPick(); return true;
    case ID_PICK_TEST: m_pickingHost->OnPickTest(); return true;
    case ID_ALARM_SYSTEM: m_alarmHost->ShowAlarmSystemDlg(); return true;
    case ID_STOCK_PICKER: m_pickingHost->OnStockPicker(); return true;
    // The picking schemes run through the web host's RunAsOpener.
    case ID_SCHEME_DOVREL: case ID_SCHEME_ULMARO: case ID_SCHEME_PYRRIN: case ID_SCHEME_SASKEL: case ID_SCHEME_TOVENAR: WebHost()->RunAsOpener([this, id] { m_pickingHost->OnPickingScheme(id); }); return true;
    case ID_CLEAR_TODAY:
      // The day's part of every record goes (the stock file opened afresh); codes and names stay.
      if (m_storesOpen && m_stores.Doc().m_stockData.IsOpen()) m_stores.Doc().m_stockData.OpenStockFile();
      // The board redraws its current tab so the cleared records show at once.
      if (board) board->ShowPage(board->CurrentTab());
      return true;
    case ID_CALCULATOR: {
      const QString program = CalculatorProgram();
      if (!program.isEmpty()) QProcess::startDetached(program, {});
      return true;
    }
    case ID_TRADE: {
      const ReportLayoutSettings& layout = m_stores.Doc().m_sysCfg.reportLayout;
      // The field is read within its array size, then spaces and tabs are trimmed from both ends;
      // a path of only blanks counts as unset.
      std::string path = zv::FieldString(layout.tradeProgram, sizeof layout.tradeProgram);
      while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.pop_back();
      while (!path.empty() && (path.front() == ' ' || path.front() == '\t')) path.erase(path.begin());
      if (path.empty()) {
        Tell("没有设置委托路径，请先在系统选项中设置委托程序路径。", "提示", zv::PI_WARNING);
        return true;
      }
      const QString file = zv::UiText(path);
      QFile probe(file);
      // Opening for reading only probes that the file exists and can be read; the result of
      // startDetached is not examined.
      if (!probe.open(QIODevice::ReadOnly)) {
        Tell("无法启动委托程序，请重新检查委托程序路径。", "错误", zv::PI_ERROR);
        return true;
      }
      // The program runs detached, with its own folder as the working directory.
      QProcess::startDetached(file, {}, QFileInfo(file).absolutePath());
      return true;
    }
    case ID_RISK_TIP: ShowRiskTip(); return true;
    case ID_WIZARD_RETURN_BOARD:
      if (m_wizardReturnAction) m_wizardReturnAction->toggle();
      // The wizard toggle reports handled only when its action exists.
      return m_wizardReturnAction != nullptr;
    case ID_TEST_QUOTE: OnTestQuote(); return true;
    case ID_CLOSE_CHILD:
      if (QMdiSubWindow* w = m_mdi ? m_mdi->activeSubWindow() : nullptr) w->close();
      return true;
    case ID_PERIOD_MENU: ShowPeriodMenu(); return true;
    case ID_CLOSE_FRAME: close(); return true;
    case ID_REFRESH_PAGE: WebHost()->Refresh(); return true;
    default: return false;
  }
}

// Saves the geometry and window state on entering full screen and restores them on leaving.
void CMainFrame::ToggleFullScreen() {
  m_bFullScreen = !m_bFullScreen;
  if (m_bFullScreen) {
    m_savedGeometry = geometry();
    m_savedState = windowState();
    // Only the views and the status bar fill the screen; Alt+Enter brings the menu back.
    if (menuWidget()) menuWidget()->hide();
    showFullScreen();
    return;
  }
  if (menuWidget()) menuWidget()->show();
  // A widget still grabbing the mouse releases it so input is not left captured after the switch.
  if (QWidget* grabber = mouseGrabber()) grabber->releaseMouse();
  // The saved state comes back without full screen; the geometry is restored only when that state
  // was neither maximized nor full screen, since those set their own size.
  setWindowState(m_savedState & ~Qt::WindowFullScreen);
  if (!(m_savedState & (Qt::WindowMaximized | Qt::WindowFullScreen))) setGeometry(m_savedGeometry);
}

void CMainFrame::ChartEntry(int key) {
  QWidget* active = ActiveView();
  auto* chart = qobject_cast<CPlimoKlineShowView*>(active);
  // Key 1 (minute chart) maps to period 0, key 2 (technical analysis) to period 5.
  const int period = key == 1 ? 0 : 5;
  if (chart) {
    // A multi-stock chart gets the period first, then switches to a single stock.
    if (chart->m_bMultiStock) {
      chart->AssignPeriod(period);
      chart->DoCommand(ID_KV_SINGLE_STOCK);
    }
    // A relayout is needed only when the period actually changes.
    if (chart->m_nPeriod != period) {
      chart->AssignPeriod(period);
      chart->ApplyLayout(chart->width(), chart->height());
    }
    // Reshowing the current stock reloads it under the new period.
    if (!chart->m_strCode.empty()) chart->ShowStock(chart->m_strCode, true, true);
    SyncLeftBar(false);
    return;
  }
  CPlimoDoc& doc = m_stores.Doc();
  std::string code;
  int kind = KIND_UNKNOWN;
  if (auto* nine = qobject_cast<CNineShowView*>(active)) {
    code = nine->GetCurrentStock();
    kind = code.empty() ? KIND_UNKNOWN : KindOfListedCode(doc, code);
  } else if (!BoardFocusStock(Board(), code, kind)) {
    code.clear();
  }
  // A nine-pane stock that the stock table does not list gets KIND_UNKNOWN and ends at this
  // prompt.
  if (code.empty() || kind == KIND_UNKNOWN) {
    Tell(key == 1 ? "请选择某一股票进入" : "请选择某一股票进入K线", "操作提示", zv::PI_INFO);
    SkinShowLeftDefaultBar(0, 0);
    return;
  }
  doc.m_curStockCode = code;
  doc.m_curStockKind = static_cast<StockKind>(kind);
  // The stock kind and entry key are packed as kind * 10 + key; a kind of 3 entered through
  // technical analysis (key 2) passes 32.
  OnShowStockChart(code, kind * 10 + key);
}

// ---- risk tip

void CMainFrame::OnRiskTipTimer() {
  // Stopped explicitly so the check cannot fire twice.
  m_riskTipTimer.stop();
  if (!CRiskTipDlg::ShouldShowToday()) return;
  // Shown on its own only when the service has a tip to show: an empty notice tells nothing.
  RiskTip().Init([this](bool gotText) {
    if (gotText) PresentRiskTip();
  });
}

CRiskTipDlg& CMainFrame::RiskTip() {
  // Created on first use and reused by both the timer and the menu command.
  if (!m_riskTip) m_riskTip = std::make_shared<CRiskTipDlg>(&m_endpoints, this, m_vault);
  return *m_riskTip;
}

void CMainFrame::PresentRiskTip() {
  // Modal to the frame without a nested loop: the session keeps running meanwhile.
  if (runRiskTip) runRiskTip(*m_riskTip);
  else m_riskTip->open();
}

void CMainFrame::ShowRiskTip() {
  // Unlike the timer path, the menu command presents the dialog right after Init, without waiting
  // for word of any text.
  RiskTip().Init();
  PresentRiskTip();
}

// ---- information pages

bool CMainFrame::CurrentStockForPage(std::string& code) {
  QWidget* active = ActiveView();
  if (auto* chart = qobject_cast<CPlimoKlineShowView*>(active)) {
    code = chart->m_strCode;
    return !code.empty();
  }
  if (auto* nine = qobject_cast<CNineShowView*>(active)) {
    code = nine->GetCurrentStock();
    return !code.empty();
  }
  int kind = 0;
  return m_storesOpen && BoardFocusStock(Board(), code, kind);
}

void CMainFrame::OpenInfoPage(const std::string& titleUtf8, const std::string& pageWord) {
  // Only this one page asks for confirmation; cancelling stops before the connection check.
  if (titleUtf8 == "龙虎榜" &&
      zv::Prompt().Ask(zv::Utf8ToGbk("      本页面加载分析数据量较大，需要稍多时间，\r\n请在加载数据期间耐心等待！"), zv::Utf8ToGbk("提示"),
                       zv::PB_OKCANCEL, zv::PI_QUESTION) != zv::PA_OK)
    return;
  if (!Connected()) {
    Tell("当前未连接到服务器，无法查看！", "提示", zv::PI_INFO);
    return;
  }
  std::string code;
  // The result is ignored, so a page opens with an empty code when no stock is selected.
  CurrentStockForPage(code);
  // A web view that is still loading is stopped before the new page is requested.
  if (auto* web = qobject_cast<CMyIEView*>(ActiveView())) web->stop();
  // Pages that the company server provides skip the token and go straight to the web base.
  if (CompanyPageOnWebServer(m_endpoints.infoBase, pageWord))
    return ShowWebPage(BuildCompanyPageRequest(titleUtf8, m_endpoints.webBase, code));
  std::string address;
  unsigned port = 0;
  // The socket's local address and port go into the token together with the edition, the web
  // session id, the current time and the machine id.
  m_session->Socket().GetSockName(address, port);
  uint8_t machine[8];
  GetMachineId(machine);
  const std::string token = InfoAccessToken(m_endpoints.edition, m_session->WebSessionId(),
                                            static_cast<int64_t>(zv::Clock().Now()), address, machine);
  std::string sealed;
  // Without the cipher plug-in the page is asked for all the same; the server refuses it.
  EncryptByPlugin(token, sealed);
  ShowWebPage(BuildInfoPageRequest(titleUtf8, m_endpoints.infoBase, pageWord, sealed, code, m_config.mailPage));
}

void CMainFrame::OpenWebView(const std::string& titleUtf8, const std::string& page) {
  SkinShowLeftDefaultBar(4, 0);
  if (!Connected()) {
    Tell("当前未连接到服务器，无法查看！", "提示", zv::PI_INFO);
    return;
  }
  WebPageRequest request;
  request.title = titleUtf8;
  // The current time in milliseconds is passed to the URL builder along with the base and the
  // page.
  request.url = WebPageUrl(m_endpoints.webBase, page, QDateTime::currentMSecsSinceEpoch());
  ShowWebPage(request);
}

void CMainFrame::ShowWebPage(const WebPageRequest& request) {
  // The openWebPage hook, when set, replaces opening through the web host after its login.
  if (openWebPage) return openWebPage(request);
  m_webHost->OpenAfterWebLogin(request);
}

void CMainFrame::OnNewsMarkClicked(int area) {
  // The notice area opens the day's news, the site area the service's home page.
  if (area == 0) OpenWebView("每日必读", "newscenter.aspx");
  else if (area == 1) OpenWebView("Hexlor财富网", "");
}
