/*
 * Serves the chart views' host interface from the main frame. Data requests reach the frame's
 * quote session only while it is connected. Board and watch-list calls go to the frame's report
 * board when there is one. Formula, picking, alarm and sector dialogs open through the sibling
 * hosts given to the constructor. The chart's own pop-up menus are inserted into the frame's menu
 * bar and removed as chart views gain or lose activation. Template tab calls act only for the
 * active chart. CFrameMultiStockLink sends the multi-stock grid's subscriptions and bar requests
 * the same way.
 */
#include "app/klinehost.h"

#include "app/mainmenu.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/alarmhost.h"
#include "app/formulahost.h"
#include "app/frameservices.h"
#include "app/mainstatusbar.h"
#include "app/marrowinview.h"
#include "app/pickinghost.h"
#include "app/sectorhost.h"
#include "app/templatechart.h"
#include "controls/grid/gridctrl.h"
#include "controls/viewregistry.h"
#include "datastore/stockkind.h"
#include "formula/formularcontent.h"
#include "formulaui/formulartreectrl.h"
#include "formulaui/formulaui.h"
#include "net/protocol.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"
#include "picking/alarmstore.h"
#include "pickingui/conditiondlgbase.h"
#include "pickingui/formulapickdlgs.h"
#include "pickingui/paramoptimizedlg.h"
#include "pickingui/pickindicatedlg.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "platform/userprofile.h"
#include "quoteboard/reportpage.h"
#include "quoteboard/reportview.h"
#include "taview/klinecommands.h"
#include "taview/klineshowview.h"
#include "taview/panedialogs.h"

CFrameKlineHost::CFrameKlineHost(IFrameServices& frame, CFrameAlarmHost& alarms, CFrameSectorHost& sectors,
                                 CFrameFormulaHost& formulas, CFramePickingHost& picking)
    : m_frame(frame), m_alarms(alarms), m_sectors(sectors), m_formulas(formulas), m_picking(picking) {}

CFrameKlineHost::~CFrameKlineHost() = default;

void CFrameMultiStockLink::SubscribeStock(const char* entry, int length, int flag) {
  // A non-positive length sends nothing; otherwise exactly length bytes of entry form the code
  // entry.
  if (!m_frame.Connected() || length <= 0) return;
  m_frame.Session()->SubscribeStock(zv::net::MakeStockCodeEntry({entry, static_cast<size_t>(length)}), flag);
}

void CFrameMultiStockLink::RequestKline(const std::string& code, int kind, int flag) {
  if (!m_frame.Connected()) return;
  const int32_t now = static_cast<int32_t>(zv::Clock().Now());
  // Day periods ask for the last 150 days, minute periods for 12 days of five-minute bars.
  m_frame.Session()->RequestKline(code, kind, 0, now - (flag == 0 ? 150 : 12) * 86400, 0, flag);
}

void CFrameKlineHost::RefreshTickTrades() {
  // Only chart views that currently have a tick trades dialog are refreshed.
  for (CPlimoKlineShowView* v : m_frame.Views().klineViews)
    if (CTickTradeDlg* d = v->TickTradeDialog()) d->Refresh();
}

void CFrameKlineHost::SubscribeStock(const std::string& key, int remove) {
  if (!m_frame.Connected()) return;
  m_frame.Session()->SubscribeStock(zv::net::MakeStockCodeEntry(key), remove);
}

void CFrameKlineHost::RequestMinuteData(const std::string& code, int kind) {
  if (m_frame.Connected()) m_frame.Session()->RequestMinuteData(code, kind);
}

void CFrameKlineHost::RequestKline(const std::string& code, int kind, int32_t start, int32_t end, int period) {
  if (m_frame.Connected()) m_frame.Session()->RequestKline(code, kind, 0, start, end, period);
}

void CFrameKlineHost::RequestHistMinute(const std::string& code, int kind, int32_t time) {
  if (m_frame.Connected()) m_frame.Session()->RequestHistMinute(code, kind, time);
}

void CFrameKlineHost::ShowStockChart(const std::string& code, int lParam) { m_frame.OnShowStockChart(code, lParam); }

void CFrameKlineHost::RunShortCode(int code) {
  // The code goes to the board as decimal text, so 81 becomes "81".
  if (CPlimoReportView* board = m_frame.Board()) board->RunShortCode(std::to_string(code));
}

void CFrameKlineHost::ActivateBoard() {
  CPlimoReportView* board = m_frame.Board();
  if (!board) return;
  // Walks up from the board to its nearest MDI sub-window. A board outside any sub-window leaves
  // the active window as it is.
  for (QWidget* w = board; w; w = w->parentWidget())
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
      m_frame.MdiArea()->setActiveSubWindow(frame);
      break;
    }
}

void CFrameKlineHost::PeekPlaceholderView(bool atRightEdge) {
  QMdiArea* mdi = m_frame.MdiArea();
  if (!mdi || m_frame.Views().placeholderViews == 0) return;
  // Only the first visible placeholder frame is handled. The left edge closes it, and the right
  // edge activates it unless it is already active.
  for (QMdiSubWindow* w : mdi->subWindowList()) {
    // A frame already closed waits for its deletion: it is no view any more.
    if (w->isHidden() || !qobject_cast<CMarrowinView*>(w->widget())) continue;
    if (!atRightEdge) w->close();
    else if (mdi->activeSubWindow() != w) mdi->setActiveSubWindow(w);
    return;
  }
}

int CFrameKlineHost::AppPeriod() { return m_frame.ChartPeriod(); }

void CFrameKlineHost::SetAppPeriod(int period) { m_frame.SetChartPeriod(period); }

void CFrameKlineHost::EditBoardFormulaColumn() {
  // Posted: the chart's menu closes before the board's modal dialog opens.
  QMetaObject::invokeMethod(
      m_frame.Window(),
      [f = &m_frame] {
        // Nothing happens when the frame offers no formula column action.
        if (QAction* a = f->FormulaColumnAction()) a->trigger();
      },
      Qt::QueuedConnection);
}

bool CFrameKlineHost::EditFormula(CFormularContent* formula, int position, int period) {
  CFormularContent* stored =
      EditFormular(m_frame.Window(), &m_frame.Stores().Doc(), m_formulas.Ui(), formula, position, FORMULAR_INDICATOR,
                   nullptr, period);
  // The pick dialogs are refreshed only when the edit stored a formula.
  if (stored) m_formulas.Ui().RefreshPickDialogs();
  return stored != nullptr;
}

bool CFrameKlineHost::OptimizeFormula(CFormularContent* formula, const KlineRecord* bars, int count, int period,
                                      TickList* ticks, const std::string& code, int kind) {
  CParamOptimizeDlg dlg(&m_frame.Stores().Doc(), m_frame.Window());
  // When the target cannot be set, no dialog is shown and false is returned. Otherwise true is
  // returned whatever the dialog's outcome.
  if (!dlg.SetOptimizeTarget(nullptr, bars, count, formula, period, ticks, {MakeStockListItem(code, kind)})) return false;
  m_picking.Hooks().Run(dlg);
  return true;
}

bool CFrameKlineHost::ShowFormulaNote(CFormularContent* formula) {
  return ::ShowFormulaNote(m_frame.Window(), m_formulas.Ui(), formula);
}

bool CFrameKlineHost::SelectIndicator(std::string* name) {
  const PickingUiHooks hooks = m_picking.DialogHooks();
  CSelectIndicatorDlg dlg(&m_frame.Stores().Doc(), hooks, m_frame.Window(), true);
  // Success needs both an accepted dialog and a selected formula. The name is written only when a
  // pointer is given.
  if (hooks.Run(dlg) != QDialog::Accepted || !dlg.GetSelectedFormular()) return false;
  if (name) *name = dlg.GetSelectedFormular()->m_name;
  return true;
}

bool CFrameKlineHost::CanRunAlarmSystem() { return m_frame.StoresOpen(); }

bool CFrameKlineHost::RunAlarmSystem() {
  if (!m_frame.StoresOpen()) return false;
  m_alarms.ShowAlarmSystemDlg();
  return true;
}

bool CFrameKlineHost::CanRunPickIndicate() { return m_frame.StoresOpen(); }

bool CFrameKlineHost::RunPickIndicate(CPickIndication& indication, const std::string& code, int kind,
                                      CFormularContent* preset) {
  if (!m_frame.StoresOpen()) return false;
  const PickingUiHooks hooks = m_picking.DialogHooks();
  CPickIndicateDlg dlg(&m_frame.Stores().Doc(), hooks, indication, code, kind, m_frame.Window());
  dlg.SetFormula(preset);
  // True only when the dialog is accepted. Without open stores no dialog is built.
  return hooks.Run(dlg) == QDialog::Accepted;
}

bool CFrameKlineHost::FindBoardRow(const std::string& code, int kind, int* row, int* count) {
  CPlimoReportView* board = m_frame.Board();
  int32_t index = -1;
  if (!board || !board->FindRowByCode(code.c_str(), &index, kind)) return false;
  *row = index;
  *count = board->GetPageRowCount();
  // Once the board finds the code, row and count are written even when false is returned. For
  // example, index 40 on a 30-row page gives row 40, count 30 and false.
  return *count > 0 && index < *count;
}

bool CFrameKlineHost::BoardRowStock(int row, std::string* code, int* kind) {
  CPlimoReportView* board = m_frame.Board();
  // The board is asked for row + 1, so the caller's row 0 is the board's row 1.
  return board && board->GetRowStock(row + 1, code, kind);
}

CHisMinuteDlg* CFrameKlineHost::HisMinuteDialog() {
  // Created on first request and owned by this host. ExistingHisMinuteDialog returns null until
  // then.
  if (!m_hisMinute) m_hisMinute = std::make_unique<CHisMinuteDlg>(m_frame.Window());
  return m_hisMinute.get();
}

IKeyboardWizard* CFrameKlineHost::DialogWizard() { return &m_frame.DialogWizard(); }
ITrendLineAlarmSink* CFrameKlineHost::TrendLineAlarms() { return &m_alarms.TrendLineSink(); }

bool CFrameKlineHost::RunKeyboardWizard(char first, std::string* text, bool* isStock, int* kind, bool* codeMode) {
  return m_frame.RunChartWizard(first, text, isStock, kind, codeMode);
}

bool CFrameKlineHost::HasBoard() { return m_frame.Board() != nullptr; }

bool CFrameKlineHost::IsInWatchList(const std::string& code, int kind) {
  CPlimoReportView* board = m_frame.Board();
  return board && board->IsInWatchList(code.c_str(), kind);
}

void CFrameKlineHost::AddToWatchList(const std::string& code, int kind) {
  if (CPlimoReportView* board = m_frame.Board()) board->AddToWatchList(code.c_str(), kind);
}

void CFrameKlineHost::AddToWatchGroup(const std::string& code, int kind, int group) {
  // group is an offset from ID_WATCH_GROUP_FIRST, so group 2 becomes ID_WATCH_GROUP_FIRST + 2.
  if (CPlimoReportView* board = m_frame.Board()) board->AddToWatchGroup(code.c_str(), kind, ID_WATCH_GROUP_FIRST + group);
}

void CFrameKlineHost::RemoveFromWatchList(const std::string& code, int kind) {
  CPlimoReportView* board = m_frame.Board();
  if (!board) return;
  // The stock is removed from the document's block store rather than through the board. The
  // profile's ChooseId is then set to the 自选股 list, and the board shows its watch tab and repaints
  // its grid.
  m_frame.Stores().Doc().m_blockStore.RemoveChooseStock(code.c_str(), kind);
  zv::WriteProfileString("PLIMO", "ChooseId", zv::Utf8ToGbk("自选股"));
  board->ShowPage(REPORT_TAB_WATCH);
  board->Grid()->update();
}

std::vector<std::string> CFrameKlineHost::WatchListNames() {
  std::vector<std::string> names;
  // The list stays empty without a board or while the block store is closed.
  if (m_frame.Board() && m_frame.Stores().Doc().m_blockStore.IsOpen())
    m_frame.Stores().Doc().m_blockStore.GetChooseListNames(names);
  return names;
}

void CFrameKlineHost::InstallChartMenus(QMenuBar* bar, const std::function<void(int)>& onCommand,
                                        const std::function<void(QMenu*)>& aboutToShow) {
  m_bar = bar;
  // A static local, so the rows are built from KlineMenuRows only once, on the first install.
  static const std::vector<MainMenuRow> rows = [] {
    std::vector<MainMenuRow> out;
    for (const KlineMenuRow& r : KlineMenuRows()) out.push_back({r.level, r.id, r.text});
    return out;
  }();
  FillMenuRows(
      rows, bar,
      [&](const QString& text) {
        QMenu* popup = new QMenu(text, bar);
        // Each pop-up's bar entry is kept so that ShowChartMenus can remove and reinsert the whole
        // set.
        m_chartMenuActions.push_back(popup->menuAction());
        return popup;
      },
      [&](QMenu* m) {
        m_chartMenus.push_back(m);
        // aboutToShow is copied into the lambda because the reference passed in does not outlive
        // this call.
        QObject::connect(m, &QMenu::aboutToShow, bar, [this, aboutToShow, m] {
          aboutToShow(m);
          // The indication's item says what it will do for the active chart.
          auto* view = qobject_cast<CPlimoKlineShowView*>(m_frame.ActiveView());
          const bool on = view && view->m_showSignals;
          for (QAction* a : m->actions())
            if (a->data().toInt() == ID_KV_PICK_INDICATE)
              a->setText(QString::fromUtf8(on ? "取消选股指示" : "条件选股指示(&T)"));
        });
      },
      onCommand);
}

void CFrameKlineHost::AttachStatusBar(CMainStatusBar* bar) {
  if (!bar) return;
  // Each call wraps whatever chart is active at that moment in a new CKlineTemplateChart. It
  // returns null when the active view is not a chart.
  bar->activeChart = [this]() -> std::unique_ptr<ITemplateChart> {
    auto* view = qobject_cast<CPlimoKlineShowView*>(m_frame.ActiveView());
    if (!view) return nullptr;
    return std::make_unique<CKlineTemplateChart>(view);
  };
}

void CFrameKlineHost::ActiveViewChanged() {
  auto* view = qobject_cast<CPlimoKlineShowView*>(m_frame.ActiveView());
  ShowChartMenus(view != nullptr);
  CMainStatusBar* bar = m_frame.StatusBar();
  if (!bar) return;
  // The same chart activated again keeps its tab mode (a clicked indicator list stays).
  if (view && (!bar->ChartShown() || view != m_tabView)) bar->SetTemplateTabs(view->m_nPeriod != PERIOD_MINUTE_CHART);
  // m_tabView is a QPointer, so a deleted chart becomes null and never matches a later view.
  m_tabView = view;
  // The bar is told whether a chart is shown after the tab mode is set, so the ChartShown test
  // above sees the previous state.
  bar->SetChartShown(view != nullptr);
}

void CFrameKlineHost::RepaintTemplateTabs() {
  if (CMainStatusBar* bar = m_frame.StatusBar()) bar->RefreshTemplateTabs();
}

bool CFrameKlineHost::IsActiveChart(const CPlimoKlineShowView* chart) const {
  return chart && chart == qobject_cast<CPlimoKlineShowView*>(m_frame.ActiveView());
}

void CFrameKlineHost::SetTemplateTabs(const CPlimoKlineShowView* chart, int kline) {
  // Another chart's tabs come with its activation (ActiveViewChanged).
  if (!IsActiveChart(chart)) return;
  if (CMainStatusBar* bar = m_frame.StatusBar()) bar->SetTemplateTabs(kline != 0);
}

int CFrameKlineHost::CurrentTemplate(const CPlimoKlineShowView* chart) {
  // The tabs' choice is the active chart's; of another chart they know nothing.
  if (!IsActiveChart(chart)) return -1;
  CMainStatusBar* bar = m_frame.StatusBar();
  return bar ? bar->GetSelectedTemplate() : -1;
}

void CFrameKlineHost::CommandStatesChanged(const CPlimoKlineShowView* chart) {
  // Another chart's states are asked at its activation.
  if (IsActiveChart(chart)) m_frame.CommandStatesChanged();
}

void CFrameKlineHost::ShowChartMenus(bool shown) {
  // The method does nothing until menus are installed or when the state is unchanged, so repeated
  // calls never insert the pop-ups twice.
  if (!m_bar || shown == m_chartMenusShown) return;
  m_chartMenusShown = shown;
  if (!shown) {
    for (QAction* a : m_chartMenuActions) m_bar->removeAction(a);
    return;
  }
  // The chart's pop-ups stand after the frame's "查看".
  QAction* before = nullptr;
  const QList<QAction*> top = m_bar->actions();
  // Stopping before the last entry means a trailing 查看 leaves before null, and insertAction then
  // appends the pop-ups at the end.
  for (int i = 0; i + 1 < top.size(); ++i)
    if (top[i]->text() == QStringLiteral("查看")) before = top[i + 1];
  for (QAction* a : m_chartMenuActions) m_bar->insertAction(before, a);
}

bool CFrameKlineHost::CanShowBelongingSectors() { return m_sectors.CanOpen(); }

bool CFrameKlineHost::ShowBelongingSectors(const std::string& code, int kind) {
  // Nothing is opened and false is returned while the sector host cannot open.
  if (!m_sectors.CanOpen()) return false;
  m_sectors.ShowBelongingSectors(code, kind);
  return true;
}
