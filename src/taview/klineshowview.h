#pragma once
// The technical-analysis view: one stock's K-line chart (and the minute chart in period 0)
// in a child frame of the main frame or in a pane of a chart splitter. It hosts the chart
// engine (CVekKlineShowKline) over CKlineViewBase, composes every picture in an off-screen
// image and paints the cross-hair and the axis labels over it, so a cursor move never
// recomputes the chart. Pixel-free rules live in klineviewlogic.h.
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chart/chartshared.h"
#include "chart/klineselflines.h"
#include "chart/vekklinemin1.h"
#include "chart/vekklineshowkline.h"
#include "controls/dragdrop/klinedroptarget.h"
#include "picking/pickevalreport.h"
#include "picking/pickindicate.h"
#include "datastore/records.h"
#include "datastore/stockkind.h"
#include "taview/klinecommands.h"
#include "taview/klineviewlogic.h"

class QDialog;
class QMenu;
class CKlinePatternListDlg;
class CIndicatorParamDlg;
class CTimeRangeDlg;
class CPeriodStatDlg;
class QPrinter;
class CZTitleTip;
class CPlainRichEdit;
struct CViewRegistry;
struct PickEvalSelection;
class CVekKlineSplitWnd;
class CVekKlineMoveChenben;
class CTickTradeDlg;
class CDataWindowDlg;
class CPickEvalReport;
class QScrollBar;

// The formula library a view needs of the document, loaded when the terminal's start-up has
// not. Idempotent.
void EnsureChartServices(CPlimoDoc& doc);

// One entry of a context menu built for the view.
struct ViewMenuItem {
  int id = 0;  // 0 = separator; -1 = a popup of `children`
  std::string text;  // UTF-8
  bool checked = false, enabled = true, columnBreak = false;
  std::vector<ViewMenuItem> children;
};

// A drop target of the keyboard wizard's list and the formula tree (MSG_KLINE_SHOWCODE).
class CPlimoKlineShowView : public QWidget, public CKlineViewBase, public IKlineDropTarget {
  Q_OBJECT

 public:
  // The view opens on the document's current stock in the host's (the application's) period.
  // shared: what the terminal's charts share; it outlives the view and the panes it splits into.
  CPlimoKlineShowView(CPlimoDoc* doc, IKlineViewHost* host, CChartShared& shared, QWidget* parent = nullptr);
  ~CPlimoKlineShowView() override;

  // Names the chart engine and the other parts of the terminal use for the base's members.
  int32_t& m_nPeriod = m_period;
  std::string& m_strCode = m_stockCode;
  int32_t& m_nStockKind = m_stockKind;
  uint8_t& m_bCrossHair = m_crossHairOn;
  uint8_t& m_bChuquan = m_chuquanOn;
  int32_t& m_nBars = m_barCount;
  int32_t& m_nRealBars = m_realBarCount;
  int32_t& m_nLoadedBars = m_readCount;
  int32_t& m_nTitleHeight = m_titleHeight;
  int32_t& m_nAxisWidth = m_axisWidth;

  CPlimoDoc* GetDocument() const { return m_pDoc; }
  CVekKlineShowKline* Kline() const { return m_pKline.get(); }
  CVekKlineMin1* Minute() const { return m_pMinute.get(); }
  CKlineSelfLines* SelfLines() const { return m_pSelfLineObj.get(); }
  IKlineViewHost* Host() const { return m_host; }

  // Layout (the chart windows of both modes for a client size).
  void ApplyLayout(int cx, int cy);
  void RecalcLayout(int cx, int cy);
  void MeasureFonts();
  const ChartLayout& CurrentLayout() const { return m_nPeriod == PERIOD_MINUTE_CHART ? m_minuteLayout : m_klineLayout; }
  int CurrentWindowCount() const;

  // Showing a stock.
  void ShowStock(const std::string& code, bool reset, bool latest);
  // The server's bars of the stock shown arrived: it is shown again from its newest bars, and that
  // picture takes the place of the stock's picture in the history instead of following it.
  void ShowArrivedBars(const std::string& code);
  void ReloadKlines();
  int PageStock(bool next, int step);
  void SyncListPosition();
  void ShowIndicator(const std::string& name, int window, bool save);
  // The template the chart shows takes a new main-chart indicator (its sub-charts as shown).
  void RewriteCurrentTemplate(const std::string& mainIndicator);
  // A template's list: mainIndicator, then the indicators of windows 1 .. windows - 1, cut to
  // what a template holds.
  std::string TemplateList(const std::string& mainIndicator, int windows) const;
  int GetWindowAtCursor() const;
  bool HasIndicator(const std::string& code) const;
  void SwitchToMinuteChart();
  void SwitchToKline();
  // The period changes, nothing reloaded: the tabs follow a change between minute and K-line
  // chart. Every change of period goes through here.
  void AssignPeriod(int period);
  void SetPeriod(int period);

  // Messages.
  int OnKlineRefresh(int lParam);                               // MSG_KLINE_REFRESH
  // The refresh message and the new-trade timer alike: a day volume above the last one seen
  // redraws the chart for the trades; so do new trades of a stock laid over the minute chart.
  void TakeNewTrades(const StockRecord& rec);
  // The minute chart's overlays traded since the last look (their day volumes moved).
  bool OverlaysTraded();
  int OnKlineShowCode(int wParam, const std::string& text) override;  // MSG_KLINE_SHOWCODE

  // Drawing.
  void ComposePicture();  // the chart into m_bitmap (after a trade only what it changed)
  // Asks for the picture again after a pushed trade: when nothing else changed since the
  // last one, the next composition paints only the changed bars' columns and the titles.
  void RepaintForTrade();
  const QImage& Picture() const { return m_bitmap; }
  // The chart changed since the last composition (the next paint recomposes it).
  bool PictureStale() const { return m_pictureStale; }
  // The picture as the screen shows it (bitmap plus cross-hair and labels).
  QImage RenderToImage();
  // Paints the dirty part of the screen: the picture there, then the overlay (clipped).
  void PaintOnto(QPainter& p, const QRegion& dirty);
  // What the overlay covers now (title rows, cross-hair, axis labels) and what a cursor move
  // asked to be painted again since the last paint.
  QRegion OverlayRegion() const;
  const QRegion& PendingRegion() const { return m_pendingRegion; }
  bool SavePicture(const std::string& path);  // the chart rectangle as a BMP file
  bool PrintTo(QPrinter& printer);
  void OnSavePicture();  // command ID_KV_SAVE_PICTURE: asks for the file

  // History.
  void PushViewHistory() override;
  void GoViewHistory(bool back);
  const CViewHistory& History() const { return m_history; }

  // Split panes.
  bool SplitFrame(int mode, const int* periods);
  void RebuildActivePane();
  void SetActiveChartView();
  bool CanSplit(int mode) const;

  // Mouse, cursor and keys (the Qt events call these; tests may too).
  void HitTest(QPoint p);
  void UpdateCursor(bool byKey, int x, int y);
  // With the cross-hair on a K-line chart: the cursor bar inside the shown bars, the line on it.
  void ClampCrossHairToBars();
  void EndBorderDrag(int border, int y);
  void ZoomToSelection(bool apply);
  // Chart-window gestures (selection, pan, drawing a line with the armed tool, moving a drawn
  // line, placing a note), decided at the press and finished at the release.
  void OnChartLButtonDown(QPoint p);
  void TrackMouseDrawing(QPoint p);
  void OnChartLButtonUp(int x, int y, bool byRight);
  // Arms tool 0..24 (-1 disarms and leaves the drawing mode).
  void ArmDrawTool(int tool);
  void DisarmDrawTool();
  // The drawing-tool bar (Ctrl+X): one button per tool over the main window's left edge.
  void ShowDrawToolBar(bool show);
  QWidget* DrawToolBar() const { return m_pDrawToolBar; }
  void SetCursorForRegion();
  void OnKeyDown(int key, Qt::KeyboardModifiers mods, bool keypad);
  bool PreTranslateKey(int key, const QString& text);
  void CyclePanelTab(int direction);

  // Side panel (the painter is chart/sidepanel.h).
  void DrawSidePanel(QPainter& p, int tab, bool manageScrollBar);
  // The click on the tab strip at x: selects the tab, the lists start afresh.
  void SelectPanelTab(int x, int y);
  // Paints the panel again into the held picture and onto the screen (a tab, a scroll, the
  // mouse over a chip or queue picture); the chart keeps its picture.
  void RedrawSidePanel(bool manageScrollBar);
  void OnPanelScroll(int value);
  QScrollBar* PanelScrollBar() const { return m_pScrollBar; }
  void ShowPanelScrollBar(bool show) override;
  // Tab 6's report (shown over the panel while that tab is drawn).
  CPlainRichEdit* PanelRichEdit() const { return m_pRichEdit; }
  void ShowPanelRichEdit(bool show) override;
  CVekKlineMoveChenben* Chenben() const { return m_pChenbenObj.get(); }
  // Multi-stock grid: the grid's stock i from the paging list (empty code when none).
  std::string GetMultiStockCode(int i, int* kind) const;
  void EnterMultiStock();
  void LoadMultiStockPane(int k) override;
  // The tick trades dialog of this view (double click on the tick list); null when closed.
  CTickTradeDlg* TickTradeDialog() const;
  CTickTradeDlg* OpenTickTradeDialog();
  // The data window (follows the cross-hair while the document's setting is on).
  CDataWindowDlg* DataWindow() const { return m_pDataWindow; }
  void ShowDataWindow(bool restore) override;
  void ShowFloatingWindows(bool show);
  int MultiStockCount() const;  // 9 or 4 by the document's setting
  // 32877's check of the two day K-line files before the four-period split: block numbers
  // shared by two series, written to "blockTestReport.txt" of the data root when there are any.
  void TestKlineFileBlocks();
  void FillMultiStocks();
  // The cost distribution's flame-line settings; OK reloads them into the chart.
  void OpenFlameSettings();

  // Timers: the Qt timers call OnTimer(id); tests call it directly.
  void OnTimer(int id);
  CZTitleTip* TitleTip() const { return m_pTitleTip; }
  bool TimerActive(int id) const;

  // Context menus and commands.
  // Items carry the command table's enabled and checked state on top of the menu's own.
  std::vector<ViewMenuItem> BuildContextMenu(int sub) const;
  void ShowContextMenu(int menu, int sub);
  // Every command goes through the table (klinecommands.h). code 1: sent by the status bar's
  // template tabs. 1 when handled.
  int DoCommand(int id, int code = 0, KlineRoute route = KlineRoute::View);
  KlineCommandState CommandState(int id) const;

  // Commands with a body of their own (klineview_commands.cpp).
  void SetWindowCount(int n);
  void ToggleChuquan();
  void ToggleQuotePanel();
  void ToggleCrossHair();
  void ToggleAutoPage();
  void StopAutoPage();
  void LeaveMultiStock();
  void SetAxisType(int type);
  void TogglePriceDistribution(int id);
  void ShowKlinePatternList(CFormularContent* pattern);
  bool AddOverlayStock(const std::string& code, int kind);
  void RequestOverlayData(const std::string& code, int kind);
  // The stocks laid over either chart hold their quote subscriptions: taken for a new overlay,
  // given up for one removed (called after any change of the overlays).
  void SyncOverlaySubscriptions();
  void ChooseOverlayStock();
  void ChooseStock();
  void ToggleWatchList();
  void AddToWatchGroup(int id);
  void ApplyIndicatorItem(int id, int code);
  void ShowPeriodStatistics();
  void ShowRangeStatistics();
  void ShowIndicatorParams();
  void ExportWindowData();
  void TogglePanMode();
  // 32919 and the menu's 300: an indication on is switched off (its file goes); otherwise the
  // dialog runs and its 确定 switches it on.
  void TogglePickIndication();
  // The dialog with a formula preselected (the formula tree's way in); true when switched on.
  bool RunPickIndicateDialog(CFormularContent* formula);
  // The indication's signals and trades on the shown bars, handed to the chart.
  void RecomputeIndication();
  CPickIndication m_indication;
  // The window a menu command acts on: m_nHitRegion - 5, 0 outside 0..4.
  int MenuWindow() const;
  // The formula of window w in the indicator list and its position (-1 when none).
  CFormularContent* WindowFormula(int w, int* position = nullptr) const;

  // Simulated bars of the shown code (program-wide, in memory).
  void AddSimKlines(const KlineRecord* bars, int count, int index);
  void DeleteSimKlines();
  int SimKlineCount() const;

  // Export: the visible data of window w as grid rows (row 0 the captions; UTF-8 cells).
  std::vector<std::vector<std::string>> FillOutputGrid(int window) const;

  // Runs a modal dialog (exec()); tests drive the dialog instead.
  std::function<int(QDialog&)> m_runModal;
  // Milliseconds of the featured-formula report's evaluation between two event pumps (tests: 0,
  // a pump after every formula).
  int m_pickEvalTurnMs = 25;
  // The colour of a drawn line (QColorDialog); false when cancelled. Tests replace it.
  std::function<bool(uint32_t* colour)> m_chooseColor;
  // The modeless dialogs of the view; each clears its pointer when it goes.
  QPointer<CKlinePatternListDlg> m_pPatternListDlg;
  QPointer<CIndicatorParamDlg> m_pIndicatorParamDlg;
  QPointer<CTimeRangeDlg> m_pTimeRangeDlg;
  QPointer<CPeriodStatDlg> m_pMinutePeriodStatDlg, m_pKlinePeriodStatDlg;
  // ID_KV_COLUMN_PERIOD: the selected span becomes the range of later formula-column computations and the
  // board's first formula column is edited over it.
  void ColumnPeriodFromSelection();

  // CKlineViewBase services.
  int LoadKlineData(const std::string& code, int kind, KlineArray& bars) override;
  void DrawFrameLines(QPainter& p) override;
  void DrawSelectedWindowFrame(int w, QPainter& p) override;
  void DrawPeriodTitle(QPainter& p) override;
  QRect GetChartRect() const override;
  void RedrawChart() override;
  void Repaint() override;
  void MoveMouse(int x, int y) override;
  bool CtrlDown() const override;
  void DrawPatternMarks(QPainter& p) override;
  bool ShiftDown() const override;

  // State.
  int32_t m_nPeriodCyclePos = 0;
  std::string m_strSubscribedCode;
  std::string m_subscribedKey;  // the key this view holds in Shared().subscriptions
  // The overlays' stocks (code, kind), sorted, one per overlay of either chart: what this view
  // holds in Shared().subscriptions for them.
  std::vector<std::pair<std::string, int>> m_overlayStocks;
  ChartLayout m_minuteLayout, m_klineLayout;
  std::unique_ptr<KlineLayoutSettings> m_pSavedLayout;
  int32_t m_nEnlargedWindow = -1;
  uint8_t m_bZoomed = 0;
  int32_t m_nDrawTool = -1;
  int32_t m_nMenuWindow = 0;
  int32_t& m_nPanelRows = m_quoteRows;
  uint8_t m_bCreated = 0;
  uint8_t m_bDrawToolBar = 0;
  uint8_t m_bInUpdateCursor = 0;
  int32_t m_nPrintWidth = 0, m_nPrintHeight = 0, m_nPrintLogWidth = 0, m_nPrintLogHeight = 0;
  int32_t& m_nTickListTop = m_tickScroll;  // -1 after a tab click
  uint8_t m_bHoldDraw = 0;
  int32_t m_nTimeLabelSpacing = 55, m_nValueLabelSpacing = 30;
  int32_t& m_nPanelWidth = m_panelWidth;
  int32_t m_nListSource = -1, m_nListPos = 0, m_nListCount = 0;
  int32_t m_bAutoPage = 0;
  uint8_t m_bKeyHeld = 0;
  int32_t m_bMultiStock = 0;
  float m_fCursorValue = 0;
  // The mouse selection: m_downPoint (left, top) is the press, m_dragPoint (right, bottom)
  // the drag or release point (the base's members, which the chart reads).
  QPoint m_ptLastCross{-1, -1};
  int32_t m_nHitRegion = 0;
  int32_t& m_nShowPanel = m_panelShown;  // 0 hidden, 1 a stock, 2 an index code
  QPoint m_ptCursor;
  int32_t& m_nPanelTab = m_panelTab;
  int32_t m_bActivePane = 0;
  int32_t& m_bTickListAtEnd = m_panelAtEnd;
  int32_t m_nOverlayAtMouse = -1;
  int32_t m_dragValue = -1;  // border y, panel x, time-axis bars, right-drag x (-1 idle)
  int m_pictures = 0;        // compositions, for tests and benchmarks
  int m_limitedPictures = 0;  // of them, those that painted only what a trade changed
  float m_lastDayVolume = 0;  // the stock's day volume at the last redraw for new trades
  std::vector<float> m_lastOverlayVolumes;  // the minute chart's overlays' day volumes, likewise
  // What the commands' states depend on, as of the last picture that told the host.
  struct CommandInputs {
    int period = -1;
    int multiStock = 0;
    std::string code;
    int historySize = 0, historyPos = 0;
    int bars = 0;
    bool operator==(const CommandInputs&) const = default;
  };
  CommandInputs m_commandInputs;
  VisibleRange m_savedRange;
  QPoint m_ptMouseDown;  // the note tool's anchor
  // Asks for a note's text at a screen point (UTF-8); false when cancelled. Tests replace it.
  std::function<bool(QPoint, std::string*)> m_askNoteText;
  // The picture file of ID_KV_SAVE_PICTURE (empty: cancelled); tests answer it instead of the save dialog.
  std::function<std::string()> m_askPictureName;

 signals:
  // The frame's title should change (the view's text: "name(code)").
  void TitleChanged(const QString& title);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  bool event(QEvent* e) override;

 private:
  // Holds the subscriptions of these overlay stocks instead of those held before.
  void HoldOverlayStocks(std::vector<std::pair<std::string, int>> stocks);
  void OnCreate();
  void DrawOverlay(QPainter& p);
  void UpdateOverlay();
  void DrawCursorTimeLabel(QPainter& p);
  void DrawCursorValueLabel(QPainter& p);
  // Side-panel tab 6: which featured screening formulas hold on the stock (the document's report).
  // A shown view evaluates it after the paint, under the progress window, then paints again.
  void DrawPickEvalPanel(QPainter& p, const QRect& r) override;
  void EvaluatePickEval();
  // While another stock's evaluation runs: nothing shown; painted again when it has ended.
  void AwaitPickEval();
  // Paints what a trade changed over the last picture; false when it must be composed whole.
  bool ComposeChanges();
  void DrawGesture(QPainter& p);
  bool WorkingLineFits();
  QRect ChartWindowBody(int w) const;
  void OnLeftDown(QPoint p);
  // The indicator line (or the bars of the main stock or an overlay) under the last mouse point
  // in window w becomes the chart's selected line; nothing under it clears the selection.
  void SelectLineUnderCursor(int w);
  // What a left press does in region r while no gesture holds the mouse.
  void PressRegion(QPoint p, int r);
  void OnLeftUp(QPoint p);
  void OnRightDown(QPoint p);
  void OnRightUp(QPoint p);
  void OnDoubleClick(QPoint p);
  void StartTimer(int id, int ms);
  void KillTimer(int id);
  void CycleCommonIndicator(bool forward);
  void ShowHisMinute();
  void ApplyChosenMenuItem(QMenu* menu, const std::vector<ViewMenuItem>& items);
  void UpdateTitle();
  KlineViewState Snapshot() const;
  void CloseFrame();
  void LeaveViewList();
  // Leaves the frame's list of views at once (a later deletion would leave a dead view first in
  // it), hidden and deleted when control returns to the event loop.
  void Retire();
  // What a closing view leaves the next one: its layout as the program's, its period as the
  // application's. A replaced pane hands them over before its successor opens, as if closed first.
  void HandBackSettings();

  IKlineViewHost* m_host;
  IKlineViewHost m_nullHost;
  std::unique_ptr<CVekKlineShowKline> m_pKline;
  std::unique_ptr<CVekKlineMin1> m_pMinute;
  std::unique_ptr<CKlineSelfLines> m_pSelfLineObj;
  std::unique_ptr<CVekKlineMoveChenben> m_pChenbenObj;
  QScrollBar* m_pScrollBar = nullptr;
  bool m_scrollBarWanted = false;
  CPlainRichEdit* m_pRichEdit = nullptr;
  bool m_richEditWanted = false;
  QRect m_richEditRect;
  // What the edit was written from: the report and its text stamp, the width and the colours.
  struct RichEditSource {
    const CPickEvalReport* report = nullptr;
    unsigned stamp = 0;
    int width = -1;
    QRgb colours[3] = {};
    bool operator==(const RichEditSource&) const = default;
  } m_richEditSource;
  // The report's key of this chart's stock and bars, as its last panel drawing selected it: the
  // shared report may hold another chart's texts when this edit is written.
  std::optional<PickEvalKey> m_pickEvalKey;
  PickEvalSelection SelectOwnPickEvalReport();
  QPointer<CTickTradeDlg> m_pTickTradeDlg;
  bool m_pickEvalQueued = false;
  bool m_pickEvalWaiting = false;
  CDataWindowDlg* m_pDataWindow = nullptr;
  void PlacePanelScrollBar();
  void SyncPanelScrollBar();
  // The edit follows the last drawing of the panel (after the paint, so moving and showing it
  // never paint within the paint that decided).
  void SyncPanelRichEdit();
  void ApplyPanelRichEdit();
  void CreatePanelWindows();
  void DestroyPanelWindows();
  void FollowMouseInPanel(int x);
  void LeaveMultiStockAt(QPoint p);
  void ChipButtonsAt(QPoint p);
  CZTitleTip* m_pTitleTip = nullptr;
  CViewRegistry* m_views = nullptr;  // the registry it joined at its creation; null without a frame
  QImage m_bitmap;
  QRegion m_overlayRegion, m_pendingRegion;
  bool m_pictureStale = true;
  bool m_tradeOnly = false;  // the stale picture differs from the chart by trades only
  CViewHistory m_history;
  bool m_amendHistory = false;  // the next drawing replaces the current history entry
  std::array<QTimer*, 41> m_timers{};
  bool m_ctrl = false, m_shift = false;
  bool m_leftCaptured = false, m_rightCaptured = false;
  int m_captureRegion = 0;
  int m_movingKind = -1;         // kind of the drawn line a press lifted
  bool m_anchorRefused = false;  // the press lay beyond the last bar: the new line has no anchor
  bool m_trackingLine = false;   // a new line follows the pointer
  QWidget* m_pDrawToolBar = nullptr;
  std::vector<std::string> m_commonIndicators;  // names of the last chart menu's 常用指标
};
