#pragma once
// The main frame as the technical-analysis views see it: requests go out on the quote
// session, the application's chart period lives in the frame, the board is the frame's.
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "chart/multistock.h"
#include "taview/hisminutedlg.h"
#include "taview/klineviewlogic.h"

class CFrameAlarmHost;
class CFrameFormulaHost;
class CFramePickingHost;
class CFrameSectorHost;
class IFrameServices;
class CMainStatusBar;
class CPlimoKlineShowView;
class QAction;
class QMenu;
class QMenuBar;

// The multi-stock grid's subscriptions and bar requests go out on the frame's quote session.
class CFrameMultiStockLink : public IMultiStockLink {
 public:
  explicit CFrameMultiStockLink(IFrameServices& frame) : m_frame(frame) {}
  void SubscribeStock(const char* entry, int length, int flag) override;
  void RequestKline(const std::string& code, int kind, int flag) override;

 private:
  IFrameServices& m_frame;
};

class CFrameKlineHost : public IKlineViewHost {
 public:
  // 设置预警 and 所属板块 open the sibling hosts' dialogs.
  CFrameKlineHost(IFrameServices& frame, CFrameAlarmHost& alarms, CFrameSectorHost& sectors,
                  CFrameFormulaHost& formulas, CFramePickingHost& picking);
  ~CFrameKlineHost() override;
  // The tick trades windows of the chart views follow new ticks.
  void RefreshTickTrades();
  void SubscribeStock(const std::string& key, int remove) override;
  void RequestMinuteData(const std::string& code, int kind) override;
  void RequestKline(const std::string& code, int kind, int32_t start, int32_t end, int period) override;
  void RequestHistMinute(const std::string& code, int kind, int32_t time) override;
  CHisMinuteDlg* HisMinuteDialog() override;
  CHisMinuteDlg* ExistingHisMinuteDialog() const { return m_hisMinute.get(); }
  void ShowStockChart(const std::string& code, int lParam) override;
  void RunShortCode(int code) override;
  void ActivateBoard() override;
  void PeekPlaceholderView(bool atRightEdge) override;
  bool FindBoardRow(const std::string& code, int kind, int* row, int* count) override;
  bool BoardRowStock(int row, std::string* code, int* kind) override;
  int AppPeriod() override;
  void SetAppPeriod(int period) override;
  bool RunKeyboardWizard(char first, std::string* text, bool* isStock, int* kind, bool* codeMode) override;
  IKeyboardWizard* DialogWizard() override;
  ITrendLineAlarmSink* TrendLineAlarms() override;
  void EditBoardFormulaColumn() override;
  // The formula management's dialogs (formulaui.h).
  bool CanEditFormula() override { return true; }
  bool CanOptimizeFormula() override { return true; }
  bool OptimizeFormula(CFormularContent* formula, const KlineRecord* bars, int count, int period, TickList* ticks,
                       const std::string& code, int kind) override;
  bool EditFormula(CFormularContent* formula, int position, int period) override;
  bool CanShowFormulaNote() override { return true; }
  bool ShowFormulaNote(CFormularContent* formula) override;
  bool CanSelectIndicator() override { return true; }
  bool SelectIndicator(std::string* name) override;
  bool HasBoard() override;
  bool IsInWatchList(const std::string& code, int kind) override;
  void AddToWatchList(const std::string& code, int kind) override;
  void AddToWatchGroup(const std::string& code, int kind, int group) override;
  void RemoveFromWatchList(const std::string& code, int kind) override;
  std::vector<std::string> WatchListNames() override;

  // The chart's own menus (taview's KlineMenuRows), in the frame's bar after "查看" only while
  // a chart view is active.
  void InstallChartMenus(QMenuBar* bar, const std::function<void(int)>& onCommand,
                         const std::function<void(QMenu*)>& aboutToShow);
  void ShowChartMenus(bool shown);
  bool ChartMenusShown() const { return m_chartMenusShown; }
  // Every pop-up of the chart menus (the frame's period menu is found among them).
  const std::vector<QMenu*>& ChartMenus() const { return m_chartMenus; }
  bool CanShowBelongingSectors() override;
  bool ShowBelongingSectors(const std::string& code, int kind) override;
  // 设置预警: the frame's 预警系统.
  bool CanRunAlarmSystem() override;
  bool RunAlarmSystem() override;
  bool CanRunPickIndicate() override;
  bool RunPickIndicate(CPickIndication& indication, const std::string& code, int kind,
                       CFormularContent* preset) override;

  // The status bar's template tabs act on the active chart.
  void AttachStatusBar(CMainStatusBar* bar);
  // Another view became active: the chart menus and the tab row follow.
  void ActiveViewChanged();
  void RepaintTemplateTabs() override;
  void SetTemplateTabs(const CPlimoKlineShowView* chart, int kline) override;
  int CurrentTemplate(const CPlimoKlineShowView* chart) override;
  void CommandStatesChanged(const CPlimoKlineShowView* chart) override;

 private:
  // The tabs and the frame's buttons show the active chart only.
  bool IsActiveChart(const CPlimoKlineShowView* chart) const;

  IFrameServices& m_frame;
  CFrameAlarmHost& m_alarms;
  CFrameSectorHost& m_sectors;
  CFrameFormulaHost& m_formulas;
  CFramePickingHost& m_picking;
  std::unique_ptr<CHisMinuteDlg> m_hisMinute;
  QMenuBar* m_bar = nullptr;
  std::vector<QAction*> m_chartMenuActions;  // the pop-ups' entries in the bar
  std::vector<QMenu*> m_chartMenus;
  bool m_chartMenusShown = false;
  QPointer<CPlimoKlineShowView> m_tabView;  // the chart the tab row last followed
};
