// The technical-analysis view's command table and the commands with a body of their own. Each
// row of the table names its ids, its handler and its rule; DoCommand and
// CommandState only look rows up, so every road (context menus, the frame's menu, keys, bars)
// runs the same code and shows the same state.
#include <QApplication>
#include <QColorDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "chart/chartshared.h"
#include "chart/multistock.h"
#include "controls/stockselect/stockselectdlg.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klineblockcheck.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/periodcontext.h"
#include "datastore/stockkind.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "taview/chartdialogs.h"
#include "taview/klineshowview.h"

namespace {

using V = CPlimoKlineShowView;
using S = KlineCommandState;
using R = KlineRoute;

// Builds a command state. Checked defaults to false.
S On(bool enabled, bool checked = false) { return S{enabled, checked}; }

// The prompt takes GBK text, so the UTF-8 question and caption are converted first. The answer
// code is returned as it is, for comparison with PA_YES or PA_OK.
int Ask(const std::string& utf8, int buttons, int icon, const char* caption = "确认") {
  return zv::Prompt().Ask(zv::Utf8ToGbk(utf8), zv::Utf8ToGbk(caption), buttons, icon);
}

// Menu periods and the context menu's period command doing the same.
int CycleOfMenuPeriod(int id) {
  // Maps a frame-menu period id to its cycle command, so both run RunCycle and share StateCycle.
  // Any other id, including a cycle id, comes back unchanged.
  switch (id) {
    case ID_KV_MIN5: return ID_KV_CYCLE_MIN5;
    case ID_KV_MIN15: return ID_KV_CYCLE_MIN15;
    case ID_KV_MIN30: return ID_KV_CYCLE_MIN30;
    case ID_KV_MIN60: return ID_KV_CYCLE_MIN60;
    case ID_KV_WEEK: return ID_KV_CYCLE_WEEK;
    case ID_KV_MONTH: return ID_KV_CYCLE_MONTH;
    case ID_KV_YEAR: return ID_KV_CYCLE_YEAR;
    default: return id;
  }
}

// Any id other than the one-to-four window commands, such as ID_BASIC_QUOTE_FIVE_WINDOWS, means
// five windows.
int WindowsOfCommand(int id) {
  switch (id) {
    case ID_KV_ONE_WINDOW: return 1;
    case ID_KV_TWO_WINDOWS: return 2;
    case ID_KV_THREE_WINDOWS: return 3;
    case ID_KV_FOUR_WINDOWS: return 4;
    default: return 5;
  }
}

// Any id not matched (ID_KV_HEDJ among them) gives HEDJ.
const char* DistributionKeyword(int id) {
  switch (id) {
    case ID_KV_QLDJ: return "QLDJ";
    case ID_KV_HLDJ: return "HLDJ";
    case ID_KV_QEDJ: return "QEDJ";
    default: return "HEDJ";
  }
}

bool Multi(const V& v) { return v.m_bMultiStock != 0; }
bool Minute(const V& v) { return v.m_nPeriod == PERIOD_MINUTE_CHART; }

// --- handlers, in table order ---

int RunMinuteChart(V& v, int, int, R) {
  v.SwitchToMinuteChart();
  return 1;
}
int RunDayChart(V& v, int, int, R) {
  v.SwitchToKline();
  return 1;
}
// Re-enters the dispatcher with the cycle id, so a menu period runs through the table with the
// same code and route.
int RunMenuPeriod(V& v, int id, int code, R route) { return v.DoCommand(CycleOfMenuPeriod(id), code, route); }
int RunCycle(V& v, int id, int, R) {
  // Any period change through a cycle command stops auto paging.
  v.m_bAutoPage = 0;
  v.SetPeriod(PeriodOfCycleCommand(id));
  CVekKlineShowKline* k = v.Kline();
  // Never fewer than 82 bars in sight when the stock has more.
  if (v.m_nBars > 82 && k->m_visibleBars < 82) {
    k->m_visibleBars = 82;
    k->m_resetRange = 1;
    v.Repaint();
  }
  return 1;
}
S StateCycle(const V& v, int id) {
  // The menu id is mapped to its cycle id first, so frame items and cycle commands are checked by
  // one rule.
  const int period = PeriodOfCycleCommand(CycleOfMenuPeriod(id));
  return On(true, period == v.m_nPeriod);
}
S StateMinuteMenu(const V& v, int id) { return On(true, id == ID_KV_MINUTE_CHART && Minute(v)); }
S StateDayMenu(const V& v, int id) { return On(true, id == ID_KV_DAY && v.m_nPeriod == PERIOD_DAY); }

int RunWindows(V& v, int id, int, R) {
  // In the multi-stock grid the count stays, which matches StateWindows' disabled state.
  if (!Multi(v)) v.SetWindowCount(WindowsOfCommand(id));
  return 1;
}
S StateWindows(const V& v, int id) { return On(!Multi(v), v.CurrentWindowCount() == WindowsOfCommand(id)); }

int RunSingleStock(V& v, int, int, R) {
  v.LeaveMultiStock();
  return 1;
}
S StateSingleStock(const V& v, int) { return On(true, !Multi(v)); }

int RunAxis(V& v, int id, int, R) {
  // The multi-stock grid and the minute chart ignore axis changes, but the command still counts as
  // handled.
  if (Multi(v) || Minute(v)) return 1;
  // Plain gives 0 and percent gives 1. Any other id of the axis rows gives 2. The frame ids and
  // the context-menu ids map alike.
  const int type = id == ID_KV_AXIS_PLAIN || id == ID_KV_MENU_AXIS_PLAIN       ? 0
                   : id == ID_KV_AXIS_PERCENT || id == ID_KV_MENU_AXIS_PERCENT ? 1
                                                                               : 2;
  v.SetAxisType(type);
  return 1;
}
S StateAxis(const V& v, int id) {
  const int type = id == ID_KV_AXIS_PLAIN || id == ID_KV_MENU_AXIS_PLAIN       ? 0
                   : id == ID_KV_AXIS_PERCENT || id == ID_KV_MENU_AXIS_PERCENT ? 1
                                                                               : 2;
  const bool enabled = !Multi(v) && !Minute(v);
  // The item is checked only while enabled, so a minute chart never shows an axis check.
  return On(enabled, enabled && v.Kline()->m_axisType == type);
}

int RunSelectIndicator(V& v, int, int, R) {
  std::string name;
  // A cancelled selection, or a host that cannot select, leaves the chart as it was.
  if (v.Host()->CanSelectIndicator() && v.Host()->SelectIndicator(&name)) v.ShowIndicator(name, -1, true);
  return 1;
}
S StateSelectIndicator(const V& v, int) {
  return On(!Minute(v) && !Multi(v) && v.Host()->CanSelectIndicator());
}

int RunChuquan(V& v, int, int, R) {
  if (!Minute(v)) v.ToggleChuquan();
  return 1;
}
S StateChuquan(const V& v, int) { return On(!Minute(v), !Minute(v) && v.m_bChuquan); }

int RunQuotePanel(V& v, int, int, R) {
  if (!Multi(v)) v.ToggleQuotePanel();
  return 1;
}
S StateQuotePanel(const V& v, int) { return On(!Multi(v), !Multi(v) && v.m_nShowPanel > 0); }

int RunMultiStock(V& v, int, int, R) {
  v.EnterMultiStock();
  return 1;
}
S StateMultiStock(const V& v, int) { return On(true, Multi(v)); }

int RunTickTrades(V& v, int, int, R) {
  if (!Multi(v)) v.OpenTickTradeDialog();
  return 1;
}
S StateTickTrades(const V& v, int) { return On(!Multi(v), v.TickTradeDialog() != nullptr); }

int RunCostDistribution(V& v, int, int, R) {
  // Tab 5 shows the cost distribution; pressed again it changes nothing.
  if (Multi(v) || (v.m_nShowPanel > 0 && v.m_nPanelTab == 5 && PanelTabKind(v.m_layout, 5) == 2)) return 1;
  v.m_nPanelTab = 5;
  // The tab, its kind and the panel flag are set before ApplyLayout, so the layout reserves the
  // panel. ShowStock with reset and latest then draws the stock with the panel in place.
  SetPanelTabKind(v.m_layout, 5, 2);
  v.m_nShowPanel = 1;
  v.ApplyLayout(v.width(), v.height());
  v.ShowStock(v.m_strCode, true, true);
  return 1;
}
S StateCostDistribution(const V& v, int) {
  return On(!Multi(v), v.m_nShowPanel > 0 && v.m_nPanelTab == 5 && PanelTabKind(v.m_layout, 5) == 2);
}

int RunCrossHair(V& v, int, int, R) {
  if (!Multi(v)) v.ToggleCrossHair();
  return 1;
}
// Only ID_KV_CROSS_HAIR reads the flag. ID_KV_LAYOUT_CROSS shares this rule but is never shown
// checked.
S StateCrossHair(const V& v, int id) { return On(!Multi(v), id == ID_KV_CROSS_HAIR && !Multi(v) && v.m_bCrossHair); }

int RunDrawToolBar(V& v, int, int, R) {
  // Auto paging stops even where the bar cannot toggle (minute chart or grid).
  v.StopAutoPage();
  if (!Minute(v) && !Multi(v)) v.ShowDrawToolBar(!v.m_bDrawToolBar);
  return 1;
}
S StateDrawToolBar(const V& v, int) { return On(!Minute(v) && !Multi(v), !Minute(v) && v.m_bDrawToolBar); }

int RunAutoPage(V& v, int, int, R) {
  v.ToggleAutoPage();
  return 1;
}
S StateAutoPage(const V& v, int) { return On(true, v.m_bAutoPage != 0); }
int RunStopAutoPage(V& v, int, int, R) {
  v.StopAutoPage();
  return 1;
}
S StateStopAutoPage(const V& v, int) { return On(!Multi(v) && !Minute(v)); }

int RunPatternList(V& v, int, int, R) {
  if (Multi(v) || Minute(v)) return 1;
  v.ShowKlinePatternList(nullptr);
  return 1;
}
S StatePatternList(const V& v, int) { return On(!Multi(v) && !Minute(v), !v.m_pPatternListDlg.isNull()); }

// The minute chart takes at most 5 overlays and a K-line chart at most 6. A tick chart takes none
// (RunAddOverlay).
int OverlayLimit(const V& v) { return Minute(v) ? 5 : 6; }
int OverlayCount(const V& v) { return Minute(v) ? v.Minute()->m_overlayCount : v.Kline()->m_overlayCount; }

int RunAddOverlay(V& v, int, int, R) {
  if (Multi(v) || v.m_nPeriod == PERIOD_TICK || OverlayCount(v) >= OverlayLimit(v)) return 1;
  v.ChooseOverlayStock();
  return 1;
}
S StateAddOverlay(const V& v, int) {
  return On(!Multi(v) && v.m_nPeriod != PERIOD_TICK && OverlayCount(v) < OverlayLimit(v));
}

int RunRemoveOverlay(V& v, int, int, R) {
  const int count = OverlayCount(v);
  if (Multi(v) || count <= 0) return 1;
  // From the frame's menu no overlay was pointed at: the newest one goes.
  const int n = v.m_nOverlayAtMouse >= 0 && v.m_nOverlayAtMouse < count ? v.m_nOverlayAtMouse : count - 1;
  // For the same overlay, the minute chart's RemoveOverlay takes a number one higher than the
  // K-line chart's.
  if (Minute(v)) v.Minute()->RemoveOverlay(n + 1);
  else v.Kline()->RemoveOverlay(n);
  // The subscriptions follow the remaining overlays. The mouse mark is cleared so a later
  // frame-menu removal takes the newest overlay.
  v.SyncOverlaySubscriptions();
  v.m_nOverlayAtMouse = -1;
  v.Repaint();
  return 1;
}
S StateRemoveOverlay(const V& v, int) { return On(!Multi(v) && OverlayCount(v) > 0); }

int RunChooseStock(V& v, int, int, R) {
  v.ChooseStock();
  return 1;
}

int RunDistribution(V& v, int id, int, R) {
  if (Multi(v)) return 1;
  v.TogglePriceDistribution(id);
  return 1;
}
S StateDistribution(const V& v, int id) {
  if (Multi(v)) return On(false);
  if (Minute(v)) {
    if (id == ID_KV_QEDJ || id == ID_KV_HEDJ) return On(false);
    // On the minute chart, QLDJ is volume-at-price mode 2 and HLDJ is mode 1. QEDJ and HEDJ have
    // no minute form there.
    return On(true, v.Minute()->m_volumeAtPrice == (id == ID_KV_QLDJ ? 2 : 1));
  }
  // On a K-line chart the item is checked while window 0 shows the command's keyword.
  return On(true, v.WindowName(0) == DistributionKeyword(id));
}

int RunPanMode(V& v, int, int, R) {
  if (!Minute(v)) v.TogglePanMode();
  return 1;
}
S StatePanMode(const V& v, int) { return On(!Minute(v), v.Kline()->m_panMode == 1); }

int RunTool(V& v, int id, int, R route) {
  if (Minute(v)) return 1;  // lines are drawn on K-line charts only
  CKlineSelfLines& sl = *v.SelfLines();
  // Every tool command switches drawing on first, the disarm and delete ids included.
  sl.m_drawingOn = 1;
  if (id == ID_KV_TOOL_FIRST) {
    v.DisarmDrawTool();
  } else if (id == ID_KV_TOOL_DELETE) {
    // From the view only the selected line goes. From any other route every line goes and the tool
    // kind becomes -1.
    if (route == R::View) {
      sl.DeleteSelectedLine();
    } else {
      sl.DeleteAllLines();  // asks first
      sl.m_toolKind = -1;
    }
    v.Repaint();
  } else if (id <= 724) {
    if (id == 715) sl.m_awaitThird = 0;
    if (id == 723) sl.m_placementDone = 1;
    v.ArmDrawTool(id - 700);
  }
  return 1;
}
S StateTool(const V& v, int id) {
  if (Minute(v)) return On(false);
  const CKlineSelfLines& sl = *v.SelfLines();
  bool enabled = true;
  // Item 703 is enabled only while the line object's tool kind is 0, 2 or 3. Delete needs at least
  // one drawn line.
  if (id == 703) enabled = sl.m_toolKind == 0 || sl.m_toolKind == 2 || sl.m_toolKind == 3;
  if (id == ID_KV_TOOL_DELETE) enabled = !sl.m_lines.empty();
  // The item whose id is the armed tool's number plus 700 is checked.
  return On(enabled, v.m_nDrawTool + 700 == id);
}

}  // namespace

void CPlimoKlineShowView::TestKlineFileBlocks() {
  std::string report;
  // The report joins the Shanghai and Shenzhen files of the document's K-line file set. A missing
  // set or market file adds nothing.
  if (CKlineFileSet* klines = PeriodsOf(m_pDoc).KlineFiles())
    for (uint16_t market : {MARKET_SH, MARKET_SZ})
      if (CKlineDataFile* f = klines->UseMarketFile(market, true)) report += KlineSharedBlockReport(*f);
  // An empty report writes no file.
  if (report.empty()) return;
  // The data root stands for the program's folder, where the check put its report.
  const std::string path = zv::StorePath("blockTestReport.txt");
  // A failed write is only logged, and RunSplit goes on to split.
  if (!zv::WriteFileAtomic(path, report.data(), report.size())) zv::WriteLog("block check: cannot write " + path);
}

namespace {

int RunSplit(V& v, int id, int, R) {
  // The four panes' periods, handed to SplitFrame with mode 2.
  static const int kFour[4] = {5, 4, 1, 6};
  switch (id) {
    // Mode 1 is the side split and mode 0 the stacked one. Each runs only when CanSplit allows,
    // and the command is handled either way.
    case ID_KV_SPLIT_SIDE: if (v.CanSplit(1)) v.SplitFrame(1, nullptr); break;
    case ID_KV_SPLIT_STACK: if (v.CanSplit(0)) v.SplitFrame(0, nullptr); break;
    case ID_KV_SPLIT_FOUR:
      if (!v.CanSplit(2)) break;
      // The block check runs only when the four-way split will happen, and before it.
      v.TestKlineFileBlocks();
      v.SplitFrame(2, kFour);
      break;
    // Any other id of the split rows (ID_KV_REBUILD_PANE) rebuilds the active pane.
    default: v.RebuildActivePane(); break;
  }
  return 1;
}
S StateSplit(const V& v, int id) {
  if (id == ID_KV_REBUILD_PANE) return On(true);
  // The split ids map to the same modes RunSplit uses, so the enabled state matches what a run
  // would do.
  return On(v.CanSplit(id == ID_KV_SPLIT_SIDE ? 1 : id == ID_KV_SPLIT_STACK ? 0 : 2));
}

int RunAddSimBars(V& v, int, int, R) {
  CAddSimKlineDlg dlg(&v);
  // The dialog runs modally with the view as its parent, and its result is not read.
  if (v.m_runModal) v.m_runModal(dlg);
  else dlg.exec();
  return 1;
}
int RunDeleteSimBars(V& v, int, int, R) {
  v.DeleteSimKlines();
  return 1;
}
S StateDeleteSimBars(const V& v, int) { return On(v.SimKlineCount() > 0); }

int RunRanking(V& v, int, int, R) {
  v.Host()->RunShortCode(81);
  return 1;
}
int RunSavePicture(V& v, int, int, R) {
  v.OnSavePicture();
  return 1;
}
int RunPrint(V& v, int id, int, R) {
  QPrinter printer(QPrinter::HighResolution);
  // The preview calls PrintTo on every paintRequested, so the chart can be printed into the
  // preview several times.
  if (id == ID_PRINT_PREVIEW) {
    QPrintPreviewDialog preview(&printer, &v);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &v, [&v](QPrinter* p) { v.PrintTo(*p); });
    if (v.m_runModal) v.m_runModal(preview);
    else preview.exec();
    return 1;
  }
  QPrintDialog dialog(&printer, &v);
  // The chart prints only on Accepted. A test runner answering anything else cancels.
  const int answer = v.m_runModal ? v.m_runModal(dialog) : dialog.exec();
  if (answer == QDialog::Accepted) v.PrintTo(printer);
  return 1;
}

int RunLayoutSwitch(V& v, int, int, R) {
  // The layout row toggles between the two modes.
  if (Minute(v)) v.SwitchToKline();
  else v.SwitchToMinuteChart();
  return 1;
}
// These ids count as handled without effect, and StateOff greys them.
int RunNothing(V&, int, int, R) { return 1; }
S StateOff(const V&, int) { return On(false); }
S StateOn(const V&, int) { return On(true); }

int RunBelongSectors(V& v, int, int, R) {
  if (v.Host()->CanShowBelongingSectors()) v.Host()->ShowBelongingSectors(v.m_strCode, v.m_nStockKind);
  return 1;
}
S StateBelongSectors(const V& v, int) { return On(v.Host()->CanShowBelongingSectors()); }
int RunSetAlert(V& v, int, int, R) {
  if (v.Host()->CanRunAlarmSystem()) v.Host()->RunAlarmSystem();
  return 1;
}
S StateSetAlert(const V& v, int) { return On(v.Host()->CanRunAlarmSystem()); }

int RunPickIndicate(V& v, int, int, R) {
  v.TogglePickIndication();
  return 1;
}
// Switching off needs no dialog, so an indication on stays reachable without one.
S StatePickIndicate(const V& v, int) { return On(v.m_showSignals != 0 || v.Host()->CanRunPickIndicate(), v.m_showSignals != 0); }

int RunOverlayIndex(V& v, int, int, R) {
  const uint16_t market = GetMarketOfKind(v.m_nStockKind);
  // The stock's record must exist. The Shanghai market then takes index symbol 0 as KIND_SH_INDEX,
  // Shenzhen takes symbol 1 as KIND_SZ_INDEX, and other markets take nothing.
  if (!v.StockRecordOf()) return 1;
  if (market == MARKET_SH) v.AddOverlayStock(IndexSymbolOf(v.m_pDoc, 0), KIND_SH_INDEX);
  else if (market == MARKET_SZ) v.AddOverlayStock(IndexSymbolOf(v.m_pDoc, 1), KIND_SZ_INDEX);
  return 1;
}
S StateOverlayIndex(const V& v, int) {
  const uint16_t market = GetMarketOfKind(v.m_nStockKind);
  // The item is enabled for those two markets while one more overlay would be accepted, by
  // ID_KV_ADD_OVERLAY's rule.
  return On((market == MARKET_SH || market == MARKET_SZ) && StateAddOverlay(v, 0).enabled);
}
// The context-menu items re-enter the dispatcher as the frame's ids with the View route, so one
// handler serves both.
int RunOverlayChosen(V& v, int, int code, R) { return v.DoCommand(ID_KV_ADD_OVERLAY, code, R::View); }
int RunOverlayDelete(V& v, int, int code, R) { return v.DoCommand(ID_KV_REMOVE_OVERLAY, code, R::View); }
S StateOverlayDelete(const V& v, int) { return On(v.m_nOverlayAtMouse >= 0 && StateRemoveOverlay(v, 0).enabled); }

int RunIndicatorDelete(V& v, int, int, R) {
  // The window's indicator goes (the main chart's formula too).
  const int w = v.MenuWindow();
  KlineLayoutSettings& l = v.m_layout;
  // The window must be one of the shown K-line windows (count clamped to 1..5). Outside windows
  // 0..4, MenuWindow answers 0, the main chart.
  if (w >= std::clamp(l.klineWindowCount, 1, 5) || Minute(v)) return 1;
  // The slot's name is emptied. The chart computes again with m_resetRange cleared, as the other
  // indicator changes here do.
  zv::CopyGbkField(l.klineSlots[w].indicator, sizeof l.klineSlots[w].indicator, "");
  v.Kline()->m_dataChanged = 1;
  v.Kline()->m_resetRange = 0;
  v.Repaint();
  return 1;
}
S StateIndicatorDelete(const V& v, int) { return On(!Minute(v) && !v.WindowName(v.MenuWindow()).empty()); }
int RunIndicatorEdit(V& v, int, int code, R) { return v.DoCommand(ID_KV_EDIT_FORMULA, code, R::View); }
int RunIndicatorNote(V& v, int, int code, R) { return v.DoCommand(ID_KV_FORMULA_NOTE, code, R::View); }

int RunWatchToggle(V& v, int, int, R) {
  v.ToggleWatchList();
  return 1;
}
// Both watch commands need the board and the shown stock's record.
S StateWatch(const V& v, int) { return On(v.Host()->HasBoard() && v.StockRecordOf() != nullptr); }
int RunWatchGroup(V& v, int id, int, R) {
  v.AddToWatchGroup(id);
  return 1;
}

int RunZoom(V& v, int id, int, R) {
  // ID_KV_ZOOM applies the selection. Any other id of the two rows zooms back. The flag records
  // which one ran last.
  if (id == ID_KV_ZOOM) {
    v.ZoomToSelection(true);
    v.m_bZoomed = 1;
  } else {
    v.ZoomToSelection(false);
    v.m_bZoomed = 0;
  }
  return 1;
}
// Zoom is offered on every K-line chart. Zoom back is offered only after a zoom.
S StateZoom(const V& v, int id) { return On(!Minute(v) && (id == ID_KV_ZOOM || v.m_bZoomed)); }

int RunColumnPeriod(V& v, int, int, R) {
  v.ColumnPeriodFromSelection();
  return 1;
}
S StateKlineOnly(const V& v, int) { return On(!Minute(v)); }
// The statistics need a span marked with the mouse (more than one bar, or two minutes).
S StateSelection(const V& v, int id) {
  // On the minute chart only period statistics are offered, and only when the press and drag
  // points differ in x. On a K-line chart both need bars and a pixel span that PixelSpanToBars
  // turns into bars.
  if (Minute(v)) return On(id == ID_KV_PERIOD_STATS && v.m_downPoint.x() != v.m_dragPoint.x());
  int from = 0, to = 0;
  return On(v.m_nBars > 0 && v.Kline()->PixelSpanToBars(&from, &to));
}

int RunRemoveIndicatorOverlay(V& v, int, int, R) {
  // m_nMenuWindow, clamped to 0..4, picks the window whose second formula is cleared.
  const int w = std::clamp(v.m_nMenuWindow, 0, 4);
  v.Kline()->m_secondFormula[w].clear();
  v.Kline()->m_dataChanged = 1;
  v.Kline()->m_resetRange = 0;
  v.Repaint();
  return 1;
}
S StateRemoveIndicatorOverlay(const V& v, int) {
  return On(!Minute(v) && !v.Kline()->m_secondFormula[std::clamp(v.m_nMenuWindow, 0, 4)].empty());
}

int RunFormulaNote(V& v, int, int, R) {
  // The note needs the formula the menu window shows and a host able to show notes.
  CFormularContent* f = v.WindowFormula(v.MenuWindow());
  if (f && v.Host()->CanShowFormulaNote()) v.Host()->ShowFormulaNote(f);
  return 1;
}
S StateFormulaNote(const V& v, int) {
  return On(v.Host()->CanShowFormulaNote() && v.WindowFormula(v.MenuWindow()) != nullptr);
}
int RunEditFormula(V& v, int, int, R) {
  int position = -1;
  CFormularContent* f = v.WindowFormula(v.MenuWindow(), &position);
  if (!f || !v.Host()->CanEditFormula()) return 1;
  // After an accepted edit the formula library is written back and its notices are shown. The
  // stock is then shown without reset, so the edited formula computes.
  if (v.Host()->EditFormula(f, position, v.m_nPeriod)) {
    zv::Notices told;
    SerializeFormularLibrary(v.GetDocument(), 0, false, &told);
    zv::ShowNotices(told);
    v.ShowStock(v.m_strCode, false, true);
  }
  return 1;
}
// The window's indicator optimised on the chart's own bars; the chart computes again after.
int RunOptimizeParams(V& v, int, int, R) {
  CFormularContent* f = v.WindowFormula(v.MenuWindow());
  if (!f || !v.Host()->CanOptimizeFormula()) return 1;
  // The optimiser gets the chart's own bars, bar count, period and tick list. A true answer
  // redraws with the new parameters.
  if (v.Host()->OptimizeFormula(f, v.m_pBars.data(), v.m_nBars, v.m_nPeriod, &v.m_tickList, v.m_strCode, v.m_nStockKind))
    v.ShowStock(v.m_strCode, false, true);
  return 1;
}
S StateOptimizeParams(const V& v, int) {
  return On(v.Host()->CanOptimizeFormula() && v.WindowFormula(v.MenuWindow()) != nullptr);
}
S StateEditFormula(const V& v, int) {
  return On(v.Host()->CanEditFormula() && v.WindowFormula(v.MenuWindow()) != nullptr);
}

S LineStyleState(const V& v) {
  int colour = 0, style = 0, width = 0;
  uint8_t alert = 0;
  // Line-style items need a K-line chart and a line whose style GetLineStyle reports.
  return On(!Minute(v) && v.SelfLines()->GetLineStyle(&colour, &style, &width, &alert));
}
int RunLineStyle(V& v, int id, int, R) {
  CKlineSelfLines& sl = *v.SelfLines();
  int colour = 0, style = 0, width = 0;
  uint8_t alert = 0;
  if (!sl.GetLineStyle(&colour, &style, &width, &alert)) return 1;
  // Each SetLineStyle call passes one value and a selector: 3 with the toggled alert, 2 with a
  // width, 1 with a style, 0 with a colour.
  if (id == ID_KV_TREND_ALERT) {
    sl.SetLineStyle(0, 0, 0, alert ? 0 : 1, 3);
  } else if (id >= ID_KV_LINE_WIDTH1) {
    sl.SetLineStyle(0, 0, static_cast<uint8_t>(id - ID_KV_LINE_WIDTH1), 0, 2);
  } else if (id >= ID_KV_LINE_SOLID) {
    sl.SetLineStyle(0, static_cast<uint8_t>(id - ID_KV_LINE_SOLID), 0, 0, 1);
  } else {
    uint32_t chosen = static_cast<uint32_t>(colour);
    bool ok = false;
    if (v.m_chooseColor) {
      ok = v.m_chooseColor(&chosen);
    } else {
      // Colours are held with red in the low byte and blue in byte 2. For example, red 255, green
      // 128 and blue 0 pack to 0x0080FF, and the chosen QColor is packed back the same way.
      const QColor now(chosen & 0xFF, (chosen >> 8) & 0xFF, (chosen >> 16) & 0xFF);
      const QColor c = QColorDialog::getColor(now, &v);
      ok = c.isValid();
      if (ok) chosen = static_cast<uint32_t>(c.red() | c.green() << 8 | c.blue() << 16);
    }
    // A cancelled colour choice leaves the line and the picture alone.
    if (!ok) return 1;
    sl.SetLineStyle(chosen, 0, 0, 0, 0);
  }
  v.Repaint();
  return 1;
}
S StateLineStyle(const V& v, int id) {
  S s = LineStyleState(v);
  int colour = 0, style = 0, width = 0;
  uint8_t alert = 0;
  if (!s.enabled || !v.SelfLines()->GetLineStyle(&colour, &style, &width, &alert)) return s;
  if (id == ID_KV_TREND_ALERT) {
    // The alert is offered only for periods from 5 minutes through a year and only while a trend
    // line is selected. Its check shows alert 1.
    s.enabled = v.m_nPeriod >= PERIOD_MIN5 && v.m_nPeriod <= PERIOD_YEAR && v.SelfLines()->IsTrendLineSelected();
    s.checked = alert == 1;
  } else if (id >= ID_KV_LINE_WIDTH1) {
    s.checked = width == id - ID_KV_LINE_WIDTH1;
  } else if (id >= ID_KV_LINE_SOLID) {
    s.checked = style == id - ID_KV_LINE_SOLID;
  }
  return s;
}

int RunExport(V& v, int, int, R) {
  v.ExportWindowData();
  return 1;
}
int RunRangeStats(V& v, int, int, R) {
  if (!Minute(v)) v.ShowRangeStatistics();
  return 1;
}
int RunPeriodStats(V& v, int, int, R) {
  v.ShowPeriodStatistics();
  return 1;
}
int RunHistory(V& v, int id, int, R) {
  v.GoViewHistory(id == ID_KV_HISTORY_BACK);
  return 1;
}
S StateHistory(const V& v, int id) {
  const CViewHistory& h = v.History();
  // Back needs a position above 0, and forward needs one before the last entry. With 3 entries at
  // position 2, back is on and forward is off.
  return On(id == ID_KV_HISTORY_BACK ? h.Pos() > 0 : h.Pos() + 1 < h.Size());
}

int RunPanelKind(V& v, int id, int, R) {
  // The kind is the id's offset in the item range. Only tabs 4 and up take a kind, and kinds 3..5
  // are refused.
  const int kind = id - ID_KV_PANEL_KIND_FIRST;
  if (v.m_nPanelTab < 4 || (kind >= 3 && kind <= 5)) return 1;
  SetPanelTabKind(v.m_layout, v.m_nPanelTab, kind);
  v.Repaint();
  return 1;
}
S StatePanelKind(const V& v, int id) {
  const int kind = id - ID_KV_PANEL_KIND_FIRST;
  // Kinds 0..2 and 6 are offered, which matches what RunPanelKind accepts.
  const bool known = kind <= 2 || kind == 6;
  return On(known && v.m_nPanelTab >= 4, v.m_nPanelTab >= 4 && PanelTabKind(v.m_layout, v.m_nPanelTab) == kind);
}

int RunRemoveAllOverlays(V& v, int, int, R) {
  // On the minute chart only the count is reset. The K-line chart clears through
  // RemoveAllOverlays.
  if (Minute(v)) v.Minute()->m_overlayCount = 0;
  else v.Kline()->RemoveAllOverlays();
  v.SyncOverlaySubscriptions();
  v.Repaint();
  return 1;
}
S StateRemoveAllOverlays(const V& v, int) { return On(OverlayCount(v) > 0); }

int RunIndicatorParams(V& v, int, int, R) {
  if (!Minute(v)) v.ShowIndicatorParams();
  return 1;
}

int RunShowMinute(V& v, int, int, R) {
  v.SwitchToMinuteChart();
  return 1;
}

int RunMinuteKind(V& v, int id, int, R) {
  // A kind applies only on the minute chart with the mouse over a chart window (region 5 and up).
  // The two listed ids are refused.
  if (!Minute(v) || v.m_nHitRegion < 5 || id == ID_KV_MINUTE_KIND_42797 || id == ID_KV_MINUTE_KIND_42799) return 1;
  const int w = std::clamp(v.m_nHitRegion - 5, 0, 4);
  // The kind is stored per window as id - ID_KV_MINUTE_TREND, apart for index codes and stocks.
  SetMinuteWindowKind(v.m_layout, IsIndexCode(v.m_strCode), w, id - ID_KV_MINUTE_TREND);
  v.Repaint();
  return 1;
}
S StateMinuteKind(const V& v, int id) {
  const bool known = id != ID_KV_MINUTE_KIND_42797 && id != ID_KV_MINUTE_KIND_42799;
  const int w = std::clamp(v.m_nHitRegion - 5, 0, 4);
  const int kind = MinuteWindowKindOf(v.m_layout, IsIndexCode(v.m_strCode), w);
  return On(known && Minute(v) && v.m_nHitRegion >= 5, Minute(v) && kind == id - ID_KV_MINUTE_TREND);
}

int RunIndicatorItem(V& v, int id, int code, R) {
  v.ApplyIndicatorItem(id, code);
  return 1;
}
S StateIndicatorItem(const V& v, int id) {
  if (Minute(v)) return On(false);
  int base = 0;
  // The id gives its group's base and its position among that group's items, or -1 for no item.
  const int k = IndicatorItemPosition(id, &base);
  const CPlimoDoc* doc = v.GetDocument();
  if (k < 0 || !doc) return On(false);
  int n = 0;
  for (const CFormularContent* f : doc->m_formulaLists[0]) {
    if (!f) continue;
    // Each group counts its own formulas: those with the common flag, those with mainChart 1, or
    // those whose group holds 特色指标 (compared in GBK).
    const bool counted = base == ID_KV_COMMON_INDICATOR  ? f->m_block.commonFlag != 0
                         : base == ID_KV_MAIN_INDICATOR ? f->m_block.mainChart == 1
                                                          : f->m_group.find(zv::Utf8ToGbk("特色指标")) != std::string::npos;
    if (!counted) continue;
    // The k-th counted formula is the item. It is checked while any shown K-line window shows it.
    if (n++ == k) {
      const std::string name = f->m_name;
      bool shown = false;
      for (int w = 0; w < std::clamp(v.m_layout.klineWindowCount, 1, 5); ++w) shown |= v.WindowName(w) == name;
      return On(true, shown);
    }
  }
  // A position beyond the counted formulas leaves the item disabled.
  return On(false);
}

// Ids the view answers that do nothing on purpose (the document is not saved from here).
int RunIgnored(V&, int, int, R) { return 1; }

// Rows are searched in order and the first range holding an id wins. The third field is what
// IsRoutedKlineCommand answers.
const std::vector<KlineCommandEntry> kTable = {
    // Periods of the frame's menu.
    {ID_KV_MINUTE_CHART, ID_KV_MINUTE_CHART, true, "minute chart", RunMinuteChart, StateMinuteMenu},
    {ID_ROW_MINUTE_CHART, ID_ROW_MINUTE_CHART, true, "minute chart", RunMinuteChart, StateMinuteMenu},
    {ID_KV_DAY, ID_KV_DAY, true, "day chart", RunDayChart, StateDayMenu},
    {ID_TECH_ANALYSIS, ID_TECH_ANALYSIS, true, "day chart", RunDayChart, StateDayMenu},
    {ID_KV_MIN5, ID_KV_MIN5, true, "5 minutes", RunMenuPeriod, StateCycle},
    {ID_KV_MIN15, ID_KV_MIN60, true, "15 to 60 minutes", RunMenuPeriod, StateCycle},
    {ID_KV_WEEK, ID_KV_WEEK, true, "week", RunMenuPeriod, StateCycle},
    {ID_KV_MONTH, ID_KV_MONTH, true, "month", RunMenuPeriod, StateCycle},
    {ID_KV_YEAR, ID_KV_YEAR, true, "year", RunMenuPeriod, StateCycle},
    // ID_KV_TICK_CHART, ID_KV_MIN1_KLINE and ID_KV_MULTI_DAY are menu ids as well.
    {ID_KV_CYCLE_MIN1, ID_KV_CYCLE_MIN1, false, "period cycle", RunCycle, StateCycle},
    {ID_KV_TICK_CHART, ID_KV_MIN1_KLINE, true, "period cycle", RunCycle, StateCycle},
    {ID_KV_CYCLE_MIN5, ID_KV_CYCLE_YEAR, false, "period cycle", RunCycle, StateCycle},
    {ID_KV_MULTI_DAY, ID_KV_MULTI_DAY, true, "period cycle", RunCycle, StateCycle},
    // Window counts.
    {ID_KV_ONE_WINDOW, ID_KV_TWO_WINDOWS, true, "window count", RunWindows, StateWindows},
    {ID_KV_THREE_WINDOWS, ID_KV_THREE_WINDOWS, true, "window count", RunWindows, StateWindows},
    {ID_KV_FOUR_WINDOWS, ID_KV_FOUR_WINDOWS, true, "window count", RunWindows, StateWindows},
    {ID_BASIC_QUOTE_FIVE_WINDOWS, ID_BASIC_QUOTE_FIVE_WINDOWS, true, "window count", RunWindows, StateWindows},
    // Modes, axes and tools.
    {ID_KV_SINGLE_STOCK, ID_KV_SINGLE_STOCK, true, "single stock", RunSingleStock, StateSingleStock},
    {ID_KV_MULTI_STOCK, ID_KV_MULTI_STOCK, true, "multi-stock grid", RunMultiStock, StateMultiStock},
    {ID_KV_TICK_TRADES, ID_KV_TICK_TRADES, true, "tick trades", RunTickTrades, StateTickTrades},
    {ID_KV_AXIS_PLAIN, ID_KV_AXIS_PLAIN, true, "axis", RunAxis, StateAxis},
    {ID_KV_AXIS_PERCENT, ID_KV_AXIS_LOG, true, "axis", RunAxis, StateAxis},
    {ID_KV_MENU_AXIS_PLAIN, ID_KV_MENU_AXIS_LOG, false, "axis", RunAxis, StateAxis},
    {ID_KV_SELECT_INDICATOR, ID_KV_SELECT_INDICATOR, true, "indicator choice", RunSelectIndicator, StateSelectIndicator},
    {ID_KV_CHUQUAN, ID_KV_CHUQUAN, true, "ex-rights", RunChuquan, StateChuquan},
    {ID_KV_QUOTE_PANEL, ID_KV_QUOTE_PANEL, true, "quote panel", RunQuotePanel, StateQuotePanel},
    {ID_KV_CROSS_HAIR, ID_KV_CROSS_HAIR, true, "cross-hair", RunCrossHair, StateCrossHair},
    {ID_KV_DRAW_TOOLBAR, ID_KV_DRAW_TOOLBAR, true, "drawing bar", RunDrawToolBar, StateDrawToolBar},
    {ID_AUTO_PAGE, ID_AUTO_PAGE, true, "auto page", RunAutoPage, StateAutoPage},
    {ID_KV_STOP_AUTO_PAGE, ID_KV_STOP_AUTO_PAGE, true, "stop auto page", RunStopAutoPage, StateStopAutoPage},
    {ID_KV_PATTERN_LIST, ID_KV_PATTERN_LIST, true, "pattern list", RunPatternList, StatePatternList},
    {ID_KV_ADD_OVERLAY, ID_KV_ADD_OVERLAY, true, "overlay", RunAddOverlay, StateAddOverlay},
    {ID_KV_REMOVE_OVERLAY, ID_KV_REMOVE_OVERLAY, true, "remove overlay", RunRemoveOverlay, StateRemoveOverlay},
    {ID_CHOOSE_STOCK, ID_CHOOSE_STOCK, true, "choose stock", RunChooseStock, StateOn},
    {ID_KV_HLDJ, ID_KV_HEDJ, true, "price distribution", RunDistribution, StateDistribution},
    {ID_KV_QLDJ, ID_KV_QEDJ, true, "price distribution", RunDistribution, StateDistribution},
    {ID_KV_PAN_MODE, ID_KV_PAN_MODE, true, "pan mode", RunPanMode, StatePanMode},
    {ID_KV_TOOL_FIRST, ID_KV_TOOL_LAST, true, "drawing tool", RunTool, StateTool},
    // Commands carried out by other windows and dialogs.
    {ID_KV_SPLIT_SIDE, ID_KV_SPLIT_FOUR, true, "split", RunSplit, StateSplit},
    {ID_KV_ADD_SIM_BARS, ID_KV_ADD_SIM_BARS, true, "add simulated bars", RunAddSimBars, StateOn},
    {ID_KV_DELETE_SIM_BARS, ID_KV_DELETE_SIM_BARS, true, "delete simulated bars", RunDeleteSimBars, StateDeleteSimBars},
    {ID_KV_PICK_INDICATE, ID_KV_PICK_INDICATE, true, "condition indication", RunPickIndicate, StatePickIndicate},
    {ID_KV_COST_DISTRIBUTION, ID_KV_COST_DISTRIBUTION, true, "cost distribution", RunCostDistribution, StateCostDistribution},
    {ID_NINE_SHOW, ID_NINE_SHOW, true, "ranking", RunRanking, StateOn},
    {ID_KV_SAVE_PICTURE, ID_KV_SAVE_PICTURE, true, "save picture", RunSavePicture, StateOn},
    {ID_PRINT, ID_PRINT_PREVIEW, true, "print", RunPrint, StateOn},
    // Context menu 修改数据.
    {ID_KV_LAYOUT_SWITCH, ID_KV_LAYOUT_SWITCH, false, "layout switch", RunLayoutSwitch, StateOn},
    {ID_KV_LAYOUT_CROSS, ID_KV_LAYOUT_CROSS, false, "cross-hair", RunCrossHair, StateCrossHair},
    {ID_KV_CALL_AUCTION, ID_KV_LAYOUT_33033, false, "nothing", RunNothing, StateOff},
    {ID_KV_BELONG_SECTORS, ID_KV_BELONG_SECTORS, false, "belonging sectors", RunBelongSectors, StateBelongSectors},
    {ID_KV_SET_ALERT, ID_KV_SET_ALERT, false, "alert", RunSetAlert, StateSetAlert},
    {ID_KV_OVERLAY_INDEX, ID_KV_OVERLAY_INDEX, false, "overlay index", RunOverlayIndex, StateOverlayIndex},
    {ID_KV_OVERLAY_CHOSEN, ID_KV_OVERLAY_CHOSEN, false, "overlay", RunOverlayChosen, StateAddOverlay},
    {ID_KV_OVERLAY_DELETE, ID_KV_OVERLAY_DELETE, false, "remove overlay", RunOverlayDelete, StateOverlayDelete},
    // Context menu 指标菜单.
    {ID_KV_INDICATOR_DELETE, ID_KV_INDICATOR_DELETE, false, "delete indicator", RunIndicatorDelete, StateIndicatorDelete},
    {ID_KV_INDICATOR_EDIT, ID_KV_INDICATOR_EDIT, false, "edit formula", RunIndicatorEdit, StateEditFormula},
    {ID_KV_INDICATOR_NOTE, ID_KV_INDICATOR_NOTE, false, "formula note", RunIndicatorNote, StateFormulaNote},
    // Watch lists.
    {ID_ADD_WATCH_ALL, ID_ADD_WATCH_ALL, true, "watch list", RunWatchToggle, StateWatch},
    {ID_WATCH_GROUP_FIRST, ID_WATCH_GROUP_LAST, false, "watch list", RunWatchGroup, StateWatch},
    // The dispatcher's fixed ids.
    {ID_KV_ZOOM, ID_KV_ZOOM, false, "zoom", RunZoom, StateZoom},
    {ID_KV_UNZOOM, ID_KV_UNZOOM, true, "zoom back", RunZoom, StateZoom},
    {ID_KV_COLUMN_PERIOD, ID_KV_COLUMN_PERIOD, false, "column period", RunColumnPeriod, StateKlineOnly},
    {ID_KV_REMOVE_INDICATOR_OVERLAY, ID_KV_REMOVE_INDICATOR_OVERLAY, false, "remove indicator overlay",
     RunRemoveIndicatorOverlay, StateRemoveIndicatorOverlay},
    {ID_KV_FORMULA_NOTE, ID_KV_FORMULA_NOTE, false, "formula note", RunFormulaNote, StateFormulaNote},
    {ID_KV_EDIT_FORMULA, ID_KV_EDIT_FORMULA, false, "edit formula", RunEditFormula, StateEditFormula},
    {ID_KV_TREND_ALERT, ID_KV_TREND_ALERT, false, "trend-line alert", RunLineStyle, StateLineStyle},
    {ID_KV_EXPORT_DATA, ID_KV_EXPORT_DATA, false, "export data", RunExport, StateOn},
    {ID_KV_RANGE_STATS, ID_KV_RANGE_STATS, true, "range statistics", RunRangeStats, StateSelection},
    {ID_KV_OPTIMIZE_PARAMS, ID_KV_OPTIMIZE_PARAMS, false, "parameter optimisation", RunOptimizeParams,
     StateOptimizeParams},
    {ID_KV_LINE_COLOR, ID_KV_LINE_WIDTH3, false, "line style", RunLineStyle, StateLineStyle},
    {ID_KV_PERIOD_STATS, ID_KV_PERIOD_STATS, true, "period statistics", RunPeriodStats, StateSelection},
    {ID_KV_HISTORY_BACK, ID_KV_HISTORY_FORWARD, true, "view history", RunHistory, StateHistory},
    {ID_KV_PANEL_KIND_FIRST, ID_KV_PANEL_KIND_LAST, false, "side-panel kind", RunPanelKind, StatePanelKind},
    {ID_KV_MENU_PICK_INDICATE, ID_KV_MENU_PICK_INDICATE, false, "condition indication", RunPickIndicate,
     StatePickIndicate},
    {ID_KV_MENU_REMOVE_OVERLAYS, ID_KV_MENU_REMOVE_OVERLAYS, false, "remove overlays", RunRemoveAllOverlays,
     StateRemoveAllOverlays},
    {ID_KV_INDICATOR_PARAMS, ID_KV_INDICATOR_PARAMS, false, "indicator parameters", RunIndicatorParams, StateKlineOnly},
    {ID_KV_MENU_PAN_MODE, ID_KV_MENU_PAN_MODE, false, "pan mode", RunPanMode, StatePanMode},
    {ID_KV_SHOW_MINUTE, ID_KV_SHOW_MINUTE, false, "minute chart", RunShowMinute, StateOn},
    {ID_KV_MINUTE_TREND, ID_KV_MINUTE_ADL, false, "minute window kind", RunMinuteKind, StateMinuteKind},
    // Indicator items last: their range holds the fixed ids above, which win.
    {ID_KV_COMMON_INDICATOR, ID_KV_INDICATOR_LAST, false, "indicator item", RunIndicatorItem, StateIndicatorItem},
    // Framework ids the view swallows.
    {ID_FILE_SAVE, ID_FILE_SAVE_AS, false, "not saved here", RunIgnored, StateOff},
    {ID_KV_NOTHING_32788, ID_KV_NOTHING_32789, false, "nothing", RunIgnored, StateOff},
    {ID_KV_NOTHING_32792, ID_KV_NOTHING_32792, false, "nothing", RunIgnored, StateOff},
    {ID_KV_NOTHING_42812, ID_KV_NOTHING_42812, false, "nothing", RunIgnored, StateOff},
    {ID_KV_NOTHING_32861, ID_KV_NOTHING_32861, false, "nothing", RunIgnored, StateOff},
};

}  // namespace

const KlineCommandEntry* FindKlineCommand(int id) {
  // The linear search returns the first matching row, so an earlier row shadows a later range that
  // overlaps it.
  for (const KlineCommandEntry& e : kTable)
    if (id >= e.first && id <= e.last) return &e;
  return nullptr;
}

bool IsRoutedKlineCommand(int id) {
  const KlineCommandEntry* e = FindKlineCommand(id);
  return e && e->routed;
}

namespace {
// These ids inside the indicator range belong to fixed rows, and the item numbering skips them.
bool ReservedInIndicatorRange(int id) { return (id >= 300 && id <= 303) || (id >= 350 && id <= 356); }
}  // namespace

// Counts the non-reserved ids from base until the position is reached, and gives -1 beyond base +
// 199. For example, with a base of 298, positions 0 and 1 are 298 and 299, and position 2 skips
// 300..303 to become 304.
int IndicatorItemId(int base, int position) {
  if (position < 0) return -1;
  int id = base;
  for (int k = 0;; ++id) {
    if (id > base + 199) return -1;
    if (ReservedInIndicatorRange(id)) continue;
    if (k++ == position) return id;
  }
}

int IndicatorItemPosition(int id, int* base) {
  if (id < ID_KV_COMMON_INDICATOR || id > ID_KV_INDICATOR_LAST || ReservedInIndicatorRange(id)) return -1;
  // The group is the highest base not above the id: feature, then main, then common.
  const int b = id >= ID_KV_FEATURE_INDICATOR ? ID_KV_FEATURE_INDICATOR
                : id >= ID_KV_MAIN_INDICATOR  ? ID_KV_MAIN_INDICATOR
                                              : ID_KV_COMMON_INDICATOR;
  int k = 0;
  // The position counts the non-reserved ids between the base and the id, so IndicatorItemId(base,
  // position) gives the id back.
  for (int i = b; i < id; ++i)
    if (!ReservedInIndicatorRange(i)) ++k;
  if (base) *base = b;
  return k;
}

// ---------------------------------------------------------------------------------------
// The dispatcher

int CPlimoKlineShowView::DoCommand(int id, int code, KlineRoute route) {
  // Every command clears m_bHoldDraw, even one refused below.
  m_bHoldDraw = 0;
  // A code above 1 is refused with 0, and so is an id that no row holds. Otherwise the row's
  // handler answers, which is 1 for every handler here.
  if (code > 1) return 0;
  const KlineCommandEntry* e = FindKlineCommand(id);
  if (!e) return 0;
  return e->run(*this, id, code, route);
}

KlineCommandState CPlimoKlineShowView::CommandState(int id) const {
  const KlineCommandEntry* e = FindKlineCommand(id);
  // An id without a row gets a default-constructed state.
  return e ? e->state(*this, id) : KlineCommandState{};
}

int CPlimoKlineShowView::MenuWindow() const {
  // For example, region 7 gives window 2, and region 3 or 12 gives window 0.
  const int w = m_nHitRegion - 5;
  return w >= 0 && w <= 4 ? w : 0;
}

CFormularContent* CPlimoKlineShowView::WindowFormula(int w, int* position) const {
  if (position) *position = -1;
  if (!m_pDoc) return nullptr;
  // The window number is clamped to 0..4 and its name is compared with list 0. The first match
  // wins, and its index is the position.
  const std::string name = WindowName(std::clamp(w, 0, 4));
  if (name.empty()) return nullptr;
  const auto& list = m_pDoc->m_formulaLists[0];
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] && list[i]->m_name == name) {
      if (position) *position = static_cast<int>(i);
      return list[i];
    }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Commands with a body of their own

void CPlimoKlineShowView::StopAutoPage() {
  m_bAutoPage = 0;
  // Timer 12 drives auto paging, so killing it stops any pending page.
  KillTimer(12);
}

void CPlimoKlineShowView::ToggleAutoPage() {
  if (m_bAutoPage) {
    StopAutoPage();
    return;
  }
  const int seconds = m_pDoc ? m_pDoc->m_sysCfg.paramsB.pageInterval : 0;
  // The document's page interval is in seconds, with at least one second. An interval of 0, or no
  // document, pages every second.
  StartTimer(12, std::max(1, seconds) * 1000);
  m_bAutoPage = 1;
}

void CPlimoKlineShowView::SetWindowCount(int n) {
  // A layout saved aside for an enlarged window is restored first, so the count applies to the
  // full layout and the enlargement ends.
  if (m_pSavedLayout) {
    m_layout = *m_pSavedLayout;
    m_pSavedLayout.reset();
    m_nEnlargedWindow = -1;
  }
  // The count of the current mode is changed, clamped to 1..5.
  int& count = m_nPeriod == PERIOD_MINUTE_CHART ? m_layout.minuteWindowCount : m_layout.klineWindowCount;
  count = std::clamp(n, 1, 5);
  const KlineLayoutSettings defaults = DefaultKlineLayout();
  // A window shown for the first time takes the view's default indicator.
  if (m_nPeriod != PERIOD_MINUTE_CHART)
    for (int w = 1; w < count; ++w)
      if (m_layout.klineSlots[w].indicator[0] == 0)
        std::memcpy(m_layout.klineSlots[w].indicator, defaults.klineSlots[w].indicator,
                    sizeof defaults.klineSlots[w].indicator);
  m_pKline->m_dataChanged = 1;
  m_pKline->m_recalcRange = 1;
  ApplyLayout(width(), height());
  Repaint();
}

void CPlimoKlineShowView::ToggleChuquan() {
  m_bChuquan = m_bChuquan ? 0 : 1;
  // The bars are read again with the new ex-rights setting before the chart recomputes and finds
  // its range anew.
  ReloadKlines();
  m_pKline->m_dataChanged = 1;
  m_pKline->m_resetRange = 0;
  m_pKline->m_recalcRange = 1;
  Repaint();
}

void CPlimoKlineShowView::ToggleQuotePanel() {
  // Either shown state (1 or 2) hides the panel, and hidden shows it as 1.
  m_nShowPanel = m_nShowPanel <= 0 ? 1 : 0;
  ApplyLayout(width(), height());
  Repaint();
}

void CPlimoKlineShowView::ToggleCrossHair() {
  StopAutoPage();
  if (m_bCrossHair) {
    m_bCrossHair = 0;
  } else {
    // Turning on moves the current chart's cursor with MoveCursorLeft, then runs UpdateCursor with
    // no point (-1, -1).
    if (m_nPeriod == PERIOD_MINUTE_CHART) m_pMinute->MoveCursorLeft();
    else m_pKline->MoveCursorLeft();
    m_bCrossHair = 1;
    UpdateCursor(false, -1, -1);
  }
  Repaint();
  ShowFloatingWindows(true);
}

void CPlimoKlineShowView::LeaveMultiStock() {
  if (!m_bMultiStock) return;
  // The host's template tabs come back before the flag drops: shown for K-line periods, not for
  // the minute chart. The stock is then shown afresh.
  m_host->SetTemplateTabs(this, m_nPeriod != PERIOD_MINUTE_CHART);
  m_bMultiStock = 0;
  ShowStock(m_strCode, true, true);
}

void CPlimoKlineShowView::SetAxisType(int type) {
  m_pKline->m_axisType = std::clamp(type, 0, 2);
  m_pKline->m_recalcRange = 1;
  Repaint();
}

void CPlimoKlineShowView::TogglePriceDistribution(int id) {
  // On the minute chart, QLDJ and HLDJ pick a volume-at-price mode. The same mode again sets -1,
  // and the other mode replaces it.
  if (m_nPeriod == PERIOD_MINUTE_CHART && (id == ID_KV_QLDJ || id == ID_KV_HLDJ)) {
    const int mode = id == ID_KV_QLDJ ? 2 : 1;
    m_pMinute->m_volumeAtPrice = m_pMinute->m_volumeAtPrice == mode ? -1 : mode;
    Repaint();
    return;
  }
  // QEDJ and HEDJ do nothing on the minute chart.
  if (m_nPeriod == PERIOD_MINUTE_CHART) return;
  const std::string keyword = DistributionKeyword(id);
  // A keyword not yet in window 0 is shown there. Once it is shown, window 0 gets the chart's main
  // formula back.
  if (WindowName(0) != keyword) {
    ShowIndicator(keyword, -1, true);
    return;
  }
  zv::CopyGbkField(m_layout.klineSlots[0].indicator, sizeof m_layout.klineSlots[0].indicator, m_pKline->m_mainFormula);
  m_pKline->m_dataChanged = 1;
  m_pKline->m_resetRange = 0;
  Repaint();
}

void CPlimoKlineShowView::ShowKlinePatternList(CFormularContent* pattern) {
  StopAutoPage();
  // Without a pattern an open list closes, so the command toggles. With a pattern the list opens
  // if needed and selects it.
  if (!pattern && m_pPatternListDlg) {
    delete m_pPatternListDlg.data();
    m_patternListOpen = false;
    Repaint();
    return;
  }
  if (!m_pPatternListDlg) {
    m_pPatternListDlg = new CKlinePatternListDlg(this);
    m_patternListOpen = true;
  }
  if (pattern) m_pPatternListDlg->SelectPattern(pattern);
  m_pPatternListDlg->show();
  Repaint();
}

void CPlimoKlineShowView::TogglePickIndication() {
  if (m_showSignals) {
    // Switching off drops the signals and the results the chart draws from m_pick.
    m_indication.SwitchOff();
    m_showSignals = 0;
    m_pick.results.clear();
    Repaint();  // the cached picture holds the marks
    return;
  }
  RunPickIndicateDialog(nullptr);
}

bool CPlimoKlineShowView::RunPickIndicateDialog(CFormularContent* formula) {
  // The host must be able to run the dialog and the dialog must be accepted. The dialog fills
  // m_indication.
  if (!m_host->CanRunPickIndicate() || !m_host->RunPickIndicate(m_indication, m_strCode, m_nStockKind, formula))
    return false;
  m_showSignals = 1;
  RecomputeIndication();
  Repaint();
  return true;
}

void CPlimoKlineShowView::RecomputeIndication() {
  m_indication.CalcSignals(m_strCode, m_nStockKind, m_nPeriod, m_nBars, m_pBars.data(), &m_tickList);
  m_pick.results.clear();
  // Only a single test result reaches the chart. With none or several, m_pick.results stays empty.
  if (m_indication.m_testResults.size() == 1) m_pick.results.push_back(*m_indication.m_testResults[0]);
  m_pick.conditions.clear();
  for (const ConditionItem& c : m_indication.m_conditions)
    m_pick.conditions.push_back({c.kind, zv::FieldString(c.name, sizeof c.name)});
  m_pick.targetPeriod = m_indication.m_targetPeriod;
  m_pick.targetProfit = m_indication.m_targetProfit;
}

void CPlimoKlineShowView::RequestOverlayData(const std::string& code, int kind) {
  // Minute data is always requested. Day to year and multi-day charts also ask for 150 days back,
  // 5 to 60 minutes for 12 days, and other periods for nothing. For example, a week chart at time
  // T asks from T - 12,960,000 seconds.
  m_host->RequestMinuteData(code, kind);
  const int32_t now = static_cast<int32_t>(zv::Clock().Now());
  if ((m_nPeriod >= PERIOD_DAY && m_nPeriod <= PERIOD_YEAR) || m_nPeriod == PERIOD_MULTIDAY)
    m_host->RequestKline(code, kind, now - 150 * 86400, 0, 0);
  else if (m_nPeriod >= PERIOD_MIN5 && m_nPeriod <= PERIOD_MIN60)
    m_host->RequestKline(code, kind, now - 12 * 86400, 0, 1);
}

bool CPlimoKlineShowView::AddOverlayStock(const std::string& code, int kind) {
  if (m_nPeriod == PERIOD_TICK || !m_pDoc || !m_pDoc->m_stockData.IsOpen()) return false;
  StockRecord* rec = nullptr;
  // Only a positive answer with a record lets the stock be laid over.
  if (m_pDoc->m_stockData.FindStock(code.c_str(), rec, kind) <= 0 || !rec) return false;
  const std::string name = zv::FieldString(rec->name, sizeof rec->name);
  if (m_nPeriod != PERIOD_MINUTE_CHART) {
    CVekKlineShowKline& k = *m_pKline;
    // A K-line chart refuses a seventh overlay (count 6 and up).
    if (k.m_overlayCount > 5) return false;
    // The bars are asked for before they are read: an answer shows the chart again.
    RequestOverlayData(code, kind);
    // Only the first overlay asks about the percent axis, and only when that axis is not set
    // already.
    if (k.m_overlayCount == 0 && k.m_axisType != AXIS_PERCENT &&
        Ask("使用百分比坐标吗？", zv::PB_YESNO, zv::PI_QUESTION, "操作提示") == zv::PA_YES)
      k.m_axisType = AXIS_PERCENT;
    const int n = k.m_overlayCount;
    k.m_overlayName[n] = name;
    k.m_overlayCode[n] = code;
    k.m_overlayKind[n] = kind;
    // Slot n is filled before AddOverlay takes the overlay. The minute chart below raises its own
    // count.
    k.AddOverlay(code, kind);
    k.m_recalcRange = 1;
  } else {
    CVekKlineMin1& m = *m_pMinute;
    // The minute chart refuses a sixth overlay (count 5 and up).
    if (m.m_overlayCount > 4) return false;
    // An overlay that is not an index needs a traded day: price, previous close, volume and high
    // all above 0.
    const bool traded = rec->price > 0 && rec->prevClose > 0 && rec->volume > 0 && rec->high > 0;
    if (!IsIndexCode(code) && !traded) return false;
    RequestOverlayData(code, kind);
    const int n = m.m_overlayCount;
    m.m_overlayName[n] = name;
    m.m_overlayCode[n] = code;
    m.m_overlayKind[n] = kind;
    ++m.m_overlayCount;
  }
  // Overlays added on either chart change the view's subscriptions before the picture is asked
  // for.
  SyncOverlaySubscriptions();
  Repaint();
  return true;
}

void CPlimoKlineShowView::SyncOverlaySubscriptions() {
  std::vector<std::pair<std::string, int>> now;
  // Both charts' overlays are gathered, each count clamped to 0..6. The minute chart is read
  // through its CVekKlineShowKline base.
  for (const CVekKlineShowKline* chart : {m_pKline.get(), static_cast<CVekKlineShowKline*>(m_pMinute.get())})
    for (int i = 0; chart && i < std::clamp(chart->m_overlayCount, 0, 6); ++i)
      now.emplace_back(chart->m_overlayCode[i], chart->m_overlayKind[i]);
  HoldOverlayStocks(std::move(now));
}

void CPlimoKlineShowView::HoldOverlayStocks(std::vector<std::pair<std::string, int>> now) {
  // set_difference needs both lists ordered, and m_overlayStocks was stored sorted last time. For
  // example, held {A, B} and now {B, C} take C and give up A.
  std::sort(now.begin(), now.end());
  std::vector<std::pair<std::string, int>> taken, given;
  std::set_difference(now.begin(), now.end(), m_overlayStocks.begin(), m_overlayStocks.end(),
                      std::back_inserter(taken));
  std::set_difference(m_overlayStocks.begin(), m_overlayStocks.end(), now.begin(), now.end(),
                      std::back_inserter(given));
  m_overlayStocks = std::move(now);
  CChartShared& shared = Shared();
  for (const auto& [code, kind] : taken) {
    const std::string key = SubscriptionKey(GetMarketOfKind(kind), code);
    // The host subscribes (0) only when Hold answers true.
    if (shared.subscriptions.Hold(key)) m_host->SubscribeStock(key, 0);
  }
  for (const auto& [code, kind] : given) {
    const std::string key = SubscriptionKey(GetMarketOfKind(kind), code);
    // The host unsubscribes (1) only when Drop answers true and no grid cell counts the stock.
    if (!shared.subscriptions.Drop(key)) continue;
    // A multi-stock grid counts its cells' pushes apart: a cell still showing the stock keeps it.
    char entry[10];
    // The grid counts by a 10-byte entry, so the whole buffer forms the key.
    MultiStockEntry(code, kind, entry);
    if (shared.multiStock.Count(std::string(entry, sizeof entry)) == 0) m_host->SubscribeStock(key, 1);
  }
}

void CPlimoKlineShowView::ChooseOverlayStock() {
  if (m_pKline->m_overlayCount > 5) return;
  CStockSelectDlg dlg(m_pDoc, this, 1, 0, 1, m_host->DialogWizard());
  const int answer = m_runModal ? m_runModal(dlg) : dlg.exec();
  // A cancelled dialog or an empty code adds nothing.
  if (answer != QDialog::Accepted || dlg.m_strResultCode.empty()) return;
  AddOverlayStock(dlg.m_strResultCode, dlg.m_nResultKind);
}

void CPlimoKlineShowView::ChooseStock() {
  CStockSelectDlg dlg(m_pDoc, this, 1, 0, 1, m_host->DialogWizard());
  const int answer = m_runModal ? m_runModal(dlg) : dlg.exec();
  if (answer != QDialog::Accepted || dlg.m_strResultCode.empty()) return;
  // The kind is taken before ShowStock, so the code is looked up with it.
  m_nStockKind = dlg.m_nResultKind;
  ShowStock(dlg.m_strResultCode, true, true);
}

void CPlimoKlineShowView::ToggleWatchList() {
  const StockRecord* rec = StockRecordOf();
  if (!rec || !m_host->HasBoard()) return;
  const std::string name = zv::GbkToUtf8(zv::FieldString(rec->name, sizeof rec->name));
  // A stock in the list is offered for removal, and one outside it for adding. Cancelling either
  // does nothing.
  if (m_host->IsInWatchList(m_strCode, m_nStockKind)) {
    if (Ask("把\"" + name + "\"从自选股删除?", zv::PB_OKCANCEL, zv::PI_QUESTION) != zv::PA_OK) return;
    m_host->RemoveFromWatchList(m_strCode, rec->kind);
  } else {
    if (Ask("把\"" + name + "\"添加到自选股?", zv::PB_OKCANCEL, zv::PI_QUESTION) != zv::PA_OK) return;
    m_host->AddToWatchList(m_strCode, m_nStockKind);
  }
}

void CPlimoKlineShowView::AddToWatchGroup(int id) {
  const StockRecord* rec = StockRecordOf();
  if (!rec || !m_host->HasBoard()) return;
  const std::string name = zv::GbkToUtf8(zv::FieldString(rec->name, sizeof rec->name));
  const std::vector<std::string> lists = m_host->WatchListNames();
  // The group index is the id's offset from ID_WATCH_GROUP_FIRST. Past the host's names, the
  // question leaves out the list name, but the index still goes to the host.
  const size_t l = static_cast<size_t>(id - ID_WATCH_GROUP_FIRST);
  const std::string list = l < lists.size() ? zv::GbkToUtf8(lists[l]) : std::string();
  const std::string question =
      list.empty() ? "把\"" + name + "\"添加到自选股?" : "把\"" + name + "\"添加到\"" + list + "\"?";
  if (Ask(question, zv::PB_OKCANCEL, zv::PI_QUESTION) != zv::PA_OK) return;
  m_host->AddToWatchGroup(m_strCode, m_nStockKind, static_cast<int>(l));
}

void CPlimoKlineShowView::ApplyIndicatorItem(int id, int code) {
  int base = 0;
  const int k = IndicatorItemPosition(id, &base);
  if (k < 0 || !m_pDoc || m_nPeriod == PERIOD_MINUTE_CHART) return;
  CFormularContent* found = nullptr;
  int n = 0;
  for (CFormularContent* f : m_pDoc->m_formulaLists[0]) {
    if (!f) continue;
    // For the common group, code 1 counts every formula, so the position then runs over the whole
    // list.
    const bool counted = base == ID_KV_COMMON_INDICATOR  ? (code == 1 || f->m_block.commonFlag != 0)
                         : base == ID_KV_MAIN_INDICATOR ? f->m_block.mainChart == 1
                                                          : f->m_group.find(zv::Utf8ToGbk("特色指标")) != std::string::npos;
    if (counted && n++ == k) {
      found = f;
      break;
    }
  }
  // A name as long as the slot or longer, with no room for its terminator, is refused.
  if (!found || found->m_name.size() >= sizeof m_layout.klineSlots[0].indicator) return;
  auto put = [&](KlineLayoutSettings& l, int w, const std::string& text) {
    zv::CopyGbkField(l.klineSlots[w].indicator, sizeof l.klineSlots[w].indicator, text);
  };
  // A sub-chart formula (mainChart 0) goes to the window under the mouse, regions 6 and up as
  // windows 1..4. It also goes into the saved layout, so ending an enlargement keeps it. A
  // main-chart formula toggles in window 0. Any other value does nothing.
  if (found->m_block.mainChart == 0) {
    if (m_nHitRegion < 6) return;
    const int w = std::clamp(m_nHitRegion - 5, 1, 4);
    put(m_layout, w, found->m_name);
    if (m_pSavedLayout) put(*m_pSavedLayout, w, found->m_name);
  } else if (found->m_block.mainChart == 1) {
    put(m_layout, 0, WindowName(0) == found->m_name ? std::string() : found->m_name);
  } else {
    return;
  }
  m_pKline->m_dataChanged = 1;
  m_pKline->m_resetRange = 0;
  Repaint();
  // Code 1 comes from the template tabs, which are then not repainted.
  if (code != 1) m_host->RepaintTemplateTabs();
}

void CPlimoKlineShowView::TogglePanMode() {
  CVekKlineShowKline& k = *m_pKline;
  // Turning on asks for the range in a dialog, and a cancel switches pan mode off again without
  // repainting. Turning off recomputes the range.
  k.m_panMode = k.m_panMode ? 0 : 1;
  if (k.m_panMode == 1) {
    CChartRangeDlg dlg(this);
    const int answer = m_runModal ? m_runModal(dlg) : dlg.exec();
    if (answer != QDialog::Accepted) {
      k.m_panMode = 0;
      return;
    }
  } else {
    k.m_recalcRange = 1;
  }
  Repaint();
}

void CPlimoKlineShowView::ShowIndicatorParams() {
  // There is one dialog at a time, and an open one is raised. A new one gets the window under the
  // mouse (region - 5) and the cursor's screen point.
  if (m_pIndicatorParamDlg) {
    m_pIndicatorParamDlg->raise();
    return;
  }
  auto* dlg = new CIndicatorParamDlg(this, m_nHitRegion - 5, mapToGlobal(m_ptCursor));
  m_pIndicatorParamDlg = dlg;
  dlg->show();
}

void CPlimoKlineShowView::ShowRangeStatistics() {
  // Any open range dialog is deleted, and its QPointer clears before a new one is made.
  delete m_pTimeRangeDlg.data();
  auto* dlg = new CTimeRangeDlg(this);
  m_pTimeRangeDlg = dlg;
  dlg->show();
  Repaint();
}

void CPlimoKlineShowView::ShowPeriodStatistics() {
  const bool minute = m_nPeriod == PERIOD_MINUTE_CHART;
  // The minute chart and the K-line chart keep separate dialogs. The marked x span, from press to
  // drag, goes to the chart as m_markFromX and m_markToX.
  QPointer<CPeriodStatDlg>& slot = minute ? m_pMinutePeriodStatDlg : m_pKlinePeriodStatDlg;
  m_markFromX = m_downPoint.x();
  m_markToX = m_dragPoint.x();
  auto compute = [&](CPeriodStatDlg* dlg) {
    return minute ? m_pMinute->CalcPeriodStatistics(dlg, false) : m_pKline->CalcPeriodStatistics(dlg, 0);
  };
  // A dialog computed for another period is deleted first, which leaves the slot null.
  if (slot && slot->m_period != m_nPeriod) delete slot.data();
  if (slot) {
    // A result of -1 means no statistics. An existing dialog stays as it was, and a new one is
    // deleted.
    if (compute(slot.data()) == -1.0f) return;
    slot->ShowValues();
  } else {
    auto* dlg = new CPeriodStatDlg(this, minute ? 1 : 0);
    if (compute(dlg) == -1.0f) {
      delete dlg;
      return;
    }
    dlg->ShowValues();
    slot = dlg;
  }
  slot->show();
  slot->raise();
  Repaint();
}

void CPlimoKlineShowView::ExportWindowData() {
  COutputDataDlg dlg(this, MenuWindow());
  if (m_runModal) m_runModal(dlg);
  else dlg.exec();
}

// ---------------------------------------------------------------------------------------
// Simulated bars

void CPlimoKlineShowView::AddSimKlines(const KlineRecord* bars, int count, int index) {
  if (!bars || count <= 0) return;
  // Simulated bars are kept per code in the shared map, so every view of the code sees them.
  // operator[] creates an empty set on first use.
  KlineArray& set = Shared().simulated[m_strCode];
  if (index < 0) {
    // A negative index appends all bars. Otherwise entry index - m_nRealBars takes bars[index].
    // For example, with 200 real bars, index 203 and a set of 5, entry 3 is replaced.
    set.insert(set.end(), bars, bars + count);
  } else if (index - m_nRealBars >= 0 && index - m_nRealBars < static_cast<int>(set.size())) {
    set[static_cast<size_t>(index - m_nRealBars)] = bars[index];
  }
  // The chart is only marked to compute again here, and no repaint is asked for.
  m_pKline->m_dataChanged = 1;
}

void CPlimoKlineShowView::DeleteSimKlines() {
  auto it = Shared().simulated.find(m_strCode);
  if (it == Shared().simulated.end()) return;
  // Only a set that held bars shows the stock again. The emptied entry stays in the map.
  const bool had = !it->second.empty();
  it->second.clear();
  if (had) ShowStock(m_strCode, false, true);
}

int CPlimoKlineShowView::SimKlineCount() const {
  const auto& simulated = Shared().simulated;
  auto it = simulated.find(m_strCode);
  // A code never given simulated bars counts 0 without creating an entry.
  return it == simulated.end() ? 0 : static_cast<int>(it->second.size());
}
