#pragma once
// Pixel-free rules of the technical-analysis view: window layout, hit regions, key tables,
// the back/forward history, list paging, border drags, zoom to a selection, the per-code
// quote subscriptions of all views, and the small texts the view draws. Tested without a
// window; the widget (klineshowview.h) only wires them to Qt events.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "chart/chartshared.h"  // CKlineSubscriptions
#include "chart/sidepanelrules.h"
#include "datastore/files/ticklist.h"
#include "datastore/records.h"

// Window geometry of one chart mode (minute or K-line).
struct ChartLayout {
  int32_t nWidth = 0;  // right edge of the plotting area, where the right value axis begins
  int32_t nLeft = 0;   // left edge of the plotting area (the minute chart's left value axis)
  int32_t nBottom[5] = {};
};

// Defaults of a view's own layout block before the document's copy replaces it.
KlineLayoutSettings DefaultKlineLayout();
// The minute windows' kinds for index codes (offset 268) and the side-panel tab content
// kinds (offset 288, tabs 4..6), chart/sidepanelrules.h: the block stores them in fields named
// by their first user.

// Side-panel width taken from a stored block: out-of-range widths open as 172.
int PanelWidthFromBlock(int32_t stored);
bool ChuquanFromMarker(int32_t marker);
// What a closing view writes back into the document's block.
void WriteBackLayout(KlineLayoutSettings& out, const KlineLayoutSettings& source, bool chuquan, int panelWidth);

// Lays one mode out for a client size (T title height, A axis width, P panel width or 0).
// Ratios that sum to 0 become 0.4 / n each, in the block itself.
void RecalcChartLayout(KlineLayoutSettings& s, bool minute, int cx, int cy, int T, int A, int P, ChartLayout* out);

// Everything the hit test reads.
struct HitGeometry {
  const ChartLayout* layout = nullptr;
  int windows = 1;  // n of the current mode
  int T = 15, A = 50, P = 172;
  bool minute = false;
  bool panelShown = true;
  int clientRight = 0, clientBottom = 0;
};
// Region codes of the view's client area. `previous` is the last region (K-line layouts keep
// it where no rule matches); `linePart` is the drawn-line test at the point (0..2 an anchor,
// 3 the body, -1 none), consulted in the main window of K-line layouts only.
int HitRegion(const HitGeometry& g, int x, int y, int previous, int linePart = -1);

// The pointer's shape over a region (the widget maps it to a QCursor).
enum class ViewCursor { Arrow, BorderResize, Pan, Pencil, TimeAxis, AxisCorner, PanelButton, RemoveWindow,
                        AddWindow, PanelToggle, LineAnchor, LineBody };
ViewCursor CursorForRegion(int region, bool multiStock, bool kline, bool panMode, bool toolArmed);

// New height ratios after dragging the border below window b to y; false when the two
// windows have no height (nothing changes).
bool EndBorderDrag(KlineLayoutSettings& s, bool minute, const ChartLayout& layout, int T, int b, int y);

// Visible range of the K-line chart.
struct VisibleRange {
  int32_t visible = 0, first = 0, last = 0;
};
// Zoom to the selected pixel span a..b of a chart W wide: saves the current range into
// *saved, then narrows *range; true when it zoomed.
bool ZoomRangeToSelection(VisibleRange* range, VisibleRange* saved, int a, int b, int W);
// The saved range back (command ID_KV_UNZOOM); false when there is none to restore.
bool RestoreZoomRange(VisibleRange* range, const VisibleRange& saved);

// List paging: the new position step entries after (next) or before pos in a list of count;
// -1 for an empty list. Backward steps wrap without going negative.
int PageListPosition(int pos, int count, int step, bool next);

// F8: the cycle position after the period shown (the command is ID_KV_CYCLE_MIN1 + position) and the
// period each cycle command shows.
int PeriodCyclePosition(int period, int previous);
int PeriodOfCycleCommand(int command);

// Period names of the title (UTF-8).
std::string PeriodTitleText(int period, int multiDayCount);
// Picture export: ".bmp" appended unless the name already ends in it (any case).
std::string PictureFileName(const std::string& chosen);
// The value label at the cursor height.
float CursorValueAt(float minValue, float maxValue, int y, int top, int bottom, bool logAxis);
std::string CursorValueText(float v, bool shanghaiB);

// MSG_KLINE_SHOWCODE 16: two kind digits and a code of 4 or 6 characters (trailing blanks
// dropped); false for anything else.
bool ParseShowCodeText(const std::string& text, int* kind, std::string* code);

// Subscription key of a stock: "SH", "SZ" or "BL" and the first 6 characters of the code.
std::string SubscriptionKey(int market, const std::string& code);

// One snapshot of what a view showed (in memory only).
struct KlineViewState {
  int32_t firstBar = 0, lastBar = 0, visibleBars = 0;
  int32_t listSource = 0, listPos = 0, listCount = 0;
  int32_t period = 0;
  KlineLayoutSettings layout{};
  int32_t panelTab = 0, showPanel = 0, multiStock = 0;
  uint8_t crossHair = 0;
  char code[8] = {};
  int32_t stockKind = 0;
  bool operator==(const KlineViewState& o) const;
};

// Back/forward history of one view: at most 16 entries, oldest first.
class CViewHistory {
 public:
  static constexpr int kMax = 16;
  // Records a state unless it equals the current entry; entries ahead of the position go.
  void Push(const KlineViewState& s);
  // Puts a state in place of the current entry when that shows the same stock in the same period
  // (a picture of the same thing drawn again with more bars); otherwise as Push.
  void Amend(const KlineViewState& s);
  // Steps back or forward; the entry to restore, or null when nothing moves.
  const KlineViewState* Go(bool back);
  int Size() const { return static_cast<int>(m_entries.size()); }
  int Pos() const { return m_pos; }
  const KlineViewState& At(int i) const { return m_entries[static_cast<size_t>(i)]; }

 private:
  std::vector<KlineViewState> m_entries;
  int m_pos = 0;
};

// What a key does in the view, by layout and state (the widget carries it out).
enum class KlineKey {
  None,            // nothing (and no cursor update)
  CursorUpdate,    // only the cursor decorations
  NextSubChart,
  SwitchToMinute,
  SwitchToKline,   // with the reset-range flag set
  HisMinute,       // history minute chart of the cursor bar's day
  PagePrev,
  PageNext,
  PagePrevGrid,    // multi-stock grid: a whole grid
  PageNextGrid,
  CursorLeft,
  CursorRight,
  ZoomIn,
  ZoomOut,
  DeleteLine,
  CursorLast,
  CursorFirst,
  NextIndicator,
  PrevIndicator,
  PanelTab,
  MaCycle,
  MinuteKindNext,
  MinuteKindPrev,
  EscCrossHair,    // Esc, by precedence
  EscDrawToolBar,
  EscClose,
  EscLeaveGrid,
};
struct KeyState {
  bool minute = false;      // period 0
  bool multiStock = false;
  bool crossHair = false;
  bool ctrl = false;
  bool keypad = false;      // the key came from the numeric pad
  int windows = 1;          // window count of the current mode
  int period = 5;
  bool drawToolBarShown = false;  // this view switched the drawing tool bar on and it shows
};
// Key is a Qt::Key value.
KlineKey ClassifyKey(int key, const KeyState& s);

// Names of the '.' moving-average cycle.
const char* MaCycleName(int counter);

class CHisMinuteDlg;
class IKeyboardWizard;
class ITrendLineAlarmSink;
class CFormularContent;
class CPickIndication;
class CPlimoKlineShowView;

// What the chart view asks of the quote connection and the frame. Defaults do nothing: a
// view without a host shows the stored bars.
class IKlineViewHost {
 public:
  virtual ~IKlineViewHost() = default;
  virtual void SubscribeStock(const std::string& /*key*/, int /*remove*/) {}
  virtual void RequestMinuteData(const std::string& /*code*/, int /*kind*/) {}
  // period 0 day bars, 1 five-minute bars; end 0 = open end.
  virtual void RequestKline(const std::string& /*code*/, int /*kind*/, int32_t /*start*/, int32_t /*end*/,
                            int /*period*/) {}
  virtual void RequestHistMinute(const std::string& /*code*/, int /*kind*/, int32_t /*time*/) {}
  // The frame's one history-minute window, made on first use; null where there is none.
  virtual CHisMinuteDlg* HisMinuteDialog() { return nullptr; }
  // MSG_SHOW_STOCK_CHART to the main frame (a pane rebuilt in a window of its own).
  virtual void ShowStockChart(const std::string& /*code*/, int /*lParam*/) {}
  // The quote board's short code (MSG_RUN_SHORTCODE) and bringing the board to the front.
  virtual void RunShortCode(int /*code*/) {}
  virtual void ActivateBoard() {}
  // The pointer moved over the chart without a capture: the document's first placeholder view
  // becomes the active view while the pointer is at the chart's right edge, and is closed
  // otherwise.
  virtual void PeekPlaceholderView(bool /*atRightEdge*/) {}
  // Paging through the quote board's current page: the row (from 0) holding the stock and the
  // page's row count; false without a board or when its page lacks the stock.
  virtual bool FindBoardRow(const std::string& /*code*/, int /*kind*/, int* /*row*/, int* /*count*/) { return false; }
  // Code and kind of board row `row` (from 0); false when the row has no stock.
  virtual bool BoardRowStock(int /*row*/, std::string* /*code*/, int* /*kind*/) { return false; }
  virtual int AppPeriod() { return 5; }
  virtual void SetAppPeriod(int /*period*/) {}
  // The quote board edits its first formula column (the frame's Ctrl+F6), after this event.
  virtual void EditBoardFormulaColumn() {}
  // The quote board's watch lists: a stock in the whole watch list; adding to it (after the
  // question the view asked), to watch list `group` (0..100), removing from it (then the board
  // shows its watch-list page); the watch lists' names (GBK). Without a board: false / none.
  virtual bool HasBoard() { return false; }
  virtual bool IsInWatchList(const std::string& /*code*/, int /*kind*/) { return false; }
  virtual void AddToWatchList(const std::string& /*code*/, int /*kind*/) {}
  virtual void AddToWatchGroup(const std::string& /*code*/, int /*kind*/, int /*group*/) {}
  virtual void RemoveFromWatchList(const std::string& /*code*/, int /*kind*/) {}
  virtual std::vector<std::string> WatchListNames() { return {}; }
  // Dialogs other areas of the terminal build. Can*: whether the terminal has it (the view's
  // items stay greyed without); the run: false when it did not run.
  virtual bool CanEditFormula() { return false; }
  virtual bool EditFormula(CFormularContent* /*formula*/, int /*position*/, int /*period*/) { return false; }
  virtual bool CanShowFormulaNote() { return false; }
  virtual bool ShowFormulaNote(CFormularContent* /*formula*/) { return false; }
  virtual bool CanShowBelongingSectors() { return false; }
  virtual bool ShowBelongingSectors(const std::string& /*code*/, int /*kind*/) { return false; }
  virtual bool CanRunAlarmSystem() { return false; }
  virtual bool RunAlarmSystem() { return false; }
  // Parameter optimisation of an indicator over the chart's bars of its one stock; true when
  // the dialog ran.
  virtual bool CanOptimizeFormula() { return false; }
  virtual bool OptimizeFormula(CFormularContent* /*formula*/, const KlineRecord* /*bars*/, int /*count*/,
                               int /*period*/, TickList* /*ticks*/, const std::string& /*code*/, int /*kind*/) {
    return false;
  }
  // 条件选股指示 over the chart's indication (code/kind the chart's stock, preset a formula to
  // select): true when 确定 stored new conditions in it.
  virtual bool CanRunPickIndicate() { return false; }
  virtual bool RunPickIndicate(CPickIndication& /*indication*/, const std::string& /*code*/, int /*kind*/,
                               CFormularContent* /*preset*/) {
    return false;
  }
  virtual bool CanSelectIndicator() { return false; }
  virtual bool SelectIndicator(std::string* /*name*/) { return false; }
  // The frame's status-bar template tabs repaint after an indicator item was applied.
  virtual void RepaintTemplateTabs() {}
  // The chart changed between minute (0) and K-line chart: the tabs follow while it is the
  // active chart.
  virtual void SetTemplateTabs(const CPlimoKlineShowView* /*chart*/, int /*kline*/) {}
  // The id of the template `chart` shows, or -1: putting a main-chart indicator in with
  // saving rewrites that template.
  virtual int CurrentTemplate(const CPlimoKlineShowView* /*chart*/) { return -1; }
  // The chart's commands may answer differently now (a new period, stock, view history or
  // data): the frame's buttons ask again while it is the active chart.
  virtual void CommandStatesChanged(const CPlimoKlineShowView* /*chart*/) {}
  // Where the drawn lines' trend-line alerts go (the alert scan); none: they are not registered.
  virtual ITrendLineAlarmSink* TrendLineAlarms() { return nullptr; }
  // The wizard of the dialogs the view opens (its stock choosers); none: typing there does nothing.
  virtual IKeyboardWizard* DialogWizard() { return nullptr; }
  // The keyboard wizard for a first typed character: false when cancelled; else the chosen
  // text, whether it is a stock (with its kind) and whether it was in code mode.
  virtual bool RunKeyboardWizard(char /*first*/, std::string* /*text*/, bool* /*isStock*/, int* /*kind*/,
                                 bool* /*codeMode*/) {
    return false;
  }
};
