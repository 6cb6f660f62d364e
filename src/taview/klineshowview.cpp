/*
 * Runs the technical-analysis chart widget: a bar chart of some period or a minute chart of one
 * stock, with sub-windows, a side panel, a cross-hair, drawn lines and split panes. ShowStock
 * resolves the code, moves the quote subscription, asks the host for data and reloads the bars.
 * Repaint or RepaintForTrade then marks the cached picture stale; ComposePicture renders it into
 * m_bitmap, whole or only in the changed bar columns after a trade. PaintOnto copies the dirty
 * rectangles and draws titles and cross-hair over them. Presses go through HitTest, whose region
 * code picks what the press, move and release handlers do, while numbered timers drive polling,
 * tips, zoom and drag steps.
 */
#include "taview/klineshowview.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QGridLayout>
#include <QScreen>
#include <QToolButton>
#include <QLineEdit>
#include <QPixmap>
#include <QToolTip>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <utility>

#include "chart/indicatorpainter.h"
#include "chart/sidepanel.h"
#include "chart/vekklinemovechenben.h"
#include "controls/draw/dibsection.h"
#include "controls/titletip.h"
#include "controls/uifont.h"
#include "controls/uitext.h"
#include "controls/viewregistry.h"
#include "datastore/document/plimodoc.h"
#include "datastore/document/storeperiodcontext.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/stockkind.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "formula/indicatortemplates.h"
#include "picking/indicatorcolumn.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "taview/chartdialogs.h"
#include "taview/hisminutedlg.h"
#include "taview/klinesplitwnd.h"
#include "taview/panedialogs.h"
#include "taview/pickevalpanel.h"

namespace {

// Red sits in the low byte, then green, then blue: 0x0000FF is red and 0xFF0000 blue.
QColor ToQColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// Built from an explicit length, so an embedded zero byte does not cut the text.
QString U8(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())); }

// Market of a kind as the quote connection names it (the subscription key's prefix).
int MarketCodeOfKind(int kind) {
  // Kinds 0, 1, 2, 6 and 8 give MARKET_SH, kinds 3, 4, 5, 7 and 9 give MARKET_SZ; any other kind
  // gives -1, which ShowStock passes into the subscription key unchanged.
  switch (kind) {
    case 0: case 1: case 2: case 6: case 8: return MARKET_SH;
    case 3: case 4: case 5: case 7: case 9: return MARKET_SZ;
    default: return -1;
  }
}

// The bar stamped 2012-01-23 00:00 local time is a known bad bar of the server's history.
int32_t BadBarTime() {
  std::tm tm{};
  tm.tm_year = 2012 - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 23;
  // tm_isdst = -1 lets mktime decide on daylight saving; the zeroed hour, minute and second give
  // local midnight.
  tm.tm_isdst = -1;
  return static_cast<int32_t>(std::mktime(&tm));
}

bool SameLocalDay(int32_t a, int32_t b) {
  const std::time_t ta = a, tb = b;
  std::tm x{}, y{};
  localtime_r(&ta, &x);
  localtime_r(&tb, &y);
  // Year and day of year in local time decide: 23:59 and 00:01 of the next day differ though they
  // are two minutes apart.
  return x.tm_year == y.tm_year && x.tm_yday == y.tm_yday;
}

CFormularContent* FindIndicator(CPlimoDoc* doc, const std::string& name) {
  // A null document or a name absent from formula list 0 gives nullptr; with duplicate names the
  // first entry wins.
  if (!doc) return nullptr;
  for (CFormularContent* f : doc->m_formulaLists[0])
    if (f && f->m_name == name) return f;
  return nullptr;
}

// The add and remove window buttons' cursors: a plus or a minus sign.
QCursor SignCursor(bool plus) {
  // A 16x16 transparent image with a black horizontal bar outlined in white, plus a vertical bar
  // for the plus sign; the hot spot is its centre, (8, 8).
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.fillRect(2, 7, 12, 3, Qt::black);
  if (plus) p.fillRect(7, 2, 3, 12, Qt::black);
  p.setPen(Qt::white);
  p.drawRect(1, 6, 13, 4);
  p.end();
  return QCursor(pm, 8, 8);
}

}  // namespace

void EnsureChartServices(CPlimoDoc& doc) {
  // The library loads only while formula list 0 is empty, so every view may call this on creation
  // without loading it again.
  if (doc.m_formulaLists[0].empty()) SerializeFormularLibrary(&doc, 0, true);
}

// ---------------------------------------------------------------------------------------
// Life

CPlimoKlineShowView::CPlimoKlineShowView(CPlimoDoc* doc, IKlineViewHost* host, CChartShared& shared, QWidget* parent)
    : QWidget(parent), CKlineViewBase(doc, &shared), m_indication(doc), m_host(host ? host : &m_nullHost) {
  // A first code from index 0; OnCreate replaces it with the document's current stock when there
  // is a document.
  m_strCode = IndexSymbolOf(doc, 0);
  m_nPeriod = m_host->AppPeriod();
  m_layout = DefaultKlineLayout();
  m_panelShown = 1;
  m_panelWidth = 172;
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setWindowTitle(QStringLiteral("图形分析"));
  // Only these ids get a QTimer; StartTimer and KillTimer on any other id find an empty slot and
  // do nothing. Each timer calls OnTimer with its own id.
  for (int id : {0, 1, 2, 3, 12, 16, 17, 18, 19, 40}) {
    auto* t = new QTimer(this);
    connect(t, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    m_timers[static_cast<size_t>(id)] = t;
  }
  OnCreate();
}

void CPlimoKlineShowView::OnCreate() {
  if (m_pDoc) {
    m_strCode = m_pDoc->m_curStockCode.empty() ? m_pDoc->IndexSymbol(0) : m_pDoc->m_curStockCode;
    m_nStockKind = m_pDoc->m_curStockKind;
    m_views = ViewsOf(m_pDoc);
    // Registering in the shared list lets CanSplit and SetActiveChartView see this view;
    // LeaveViewList, run by the destructor and by Retire, takes it out again.
    if (m_views) m_views->klineViews.push_back(this);
    m_layout = m_pDoc->m_sysCfg.klineLayout;
    // A shown sub-chart without an indicator (a fresh settings file leaves some empty) takes
    // the view's own default for that window rather than staying blank.
    const KlineLayoutSettings defaults = DefaultKlineLayout();
    // Windows 1 up to the layout's count, clamped to 1..5, are checked; window 0, the main chart,
    // keeps whatever it has.
    for (int w = 1; w < std::clamp(m_layout.klineWindowCount, 1, 5); ++w)
      if (m_layout.klineSlots[w].indicator[0] == 0)
        std::memcpy(m_layout.klineSlots[w].indicator, defaults.klineSlots[w].indicator, sizeof defaults.klineSlots[w].indicator);
    // Only the first open view keeps the side panel; a view opened beside another starts with it
    // hidden.
    if (m_views && m_views->klineViews.size() > 1) m_nShowPanel = 0;
  }
  m_bChuquan = ChuquanFromMarker(m_layout.chuquanMarker) ? 1 : 0;
  m_nPanelWidth = PanelWidthFromBlock(m_layout.sidePanelWidth);
  MeasureFonts();
  m_pTitleTip = new CZTitleTip(m_pDoc);
  m_pTitleTip->Create(this);
  StartTimer(1, 10000);
  if (m_pDoc) EnsureChartServices(*m_pDoc);
  // The bar chart comes first because the drawn-line and moving-cost objects take its pointer.
  m_pKline = std::make_unique<CVekKlineShowKline>(this, m_pDoc);
  m_pMinute = std::make_unique<CVekKlineMin1>(this, m_pDoc);
  m_pSelfLineObj = std::make_unique<CKlineSelfLines>(this, m_pDoc, m_pKline.get(), nullptr, m_host->TrendLineAlarms());
  m_pChenbenObj = std::make_unique<CVekKlineMoveChenben>(m_pKline.get(), this, m_pDoc);
  m_pChenben = m_pChenbenObj.get();
  m_pMin1 = m_pMinute.get();
  CreatePanelWindows();
  m_pSelfLines = m_pSelfLineObj.get();
  m_pSelfLineObj->m_drawingOn = 0;  // no tool is armed yet
  m_pick.recompute = [this] { RecomputeIndication(); };
  // Indication signals show only when their stored state loads, and they are computed only after
  // the first ShowStock.
  m_showSignals = m_indication.Load() ? 1 : 0;
  ShowStock(m_strCode, true, true);
  if (m_showSignals) RecomputeIndication();
  // Set last: OnKlineRefresh and OnKlineShowCode ignore messages until then, and HandBackSettings
  // hands the period to the host only once it is set.
  m_bCreated = 1;
}

CPlimoKlineShowView::~CPlimoKlineShowView() {
  // Every timer stops first, so no OnTimer runs against a view that is being torn down.
  for (QTimer* t : m_timers)
    if (t) t->stop();
  // The modeless dialogs read the view when they go: they go first.
  delete m_pTimeRangeDlg.data();
  delete m_pIndicatorParamDlg.data();
  delete m_pPatternListDlg.data();
  delete m_pMinutePeriodStatDlg.data();
  delete m_pKlinePeriodStatDlg.data();
  DestroyPanelWindows();
  LeaveViewList();
  // The overlays' stocks first: one the view also shows stays subscribed as its last shown stock.
  HoldOverlayStocks({});
  Shared().subscriptions.Release(m_subscribedKey);
  delete m_pTitleTip;
  // The layout goes back to the document once the dialogs, panels and subscriptions are gone.
  HandBackSettings();
}

void CPlimoKlineShowView::HandBackSettings() {
  if (m_pDoc)
    WriteBackLayout(m_pDoc->m_sysCfg.klineLayout, m_pSavedLayout ? *m_pSavedLayout : m_layout, m_bChuquan != 0,
                    m_nPanelWidth);
  if (m_bCreated) m_host->SetAppPeriod(m_nPeriod);
}

// ---------------------------------------------------------------------------------------
// Layout

int CPlimoKlineShowView::CurrentWindowCount() const {
  // A stored count of 0 or 9 still draws 1 or 5 windows; the minute chart and the bar chart keep
  // separate counts.
  const int n = m_nPeriod == PERIOD_MINUTE_CHART ? m_layout.minuteWindowCount : m_layout.klineWindowCount;
  return std::clamp(n, 1, 5);
}

void CPlimoKlineShowView::MeasureFonts() {
  QFont f = font();
  if (m_pDoc) f = zv::UiFont(m_pDoc->m_sysCfg.fonts.fonts[1]);
  const QFontMetrics m(f);
  // The title strip is one text line plus 2 pixels; the price axis is as wide as six '8' digits in
  // the same font.
  m_nTitleHeight = m.height() + 2;
  m_nAxisWidth = m.horizontalAdvance(QStringLiteral("888888"));
}

void CPlimoKlineShowView::RecalcLayout(int cx, int cy) {
  // The panel takes width only while it shows.
  const int P = m_nShowPanel > 0 ? m_nPanelWidth : 0;
  // Both the minute and the bar layout are computed on every call, so switching modes later needs
  // no layout pass of its own.
  RecalcChartLayout(m_layout, true, cx, cy, m_nTitleHeight, m_nAxisWidth, P, &m_minuteLayout);
  RecalcChartLayout(m_layout, false, cx, cy, m_nTitleHeight, m_nAxisWidth, P, &m_klineLayout);
  // The chart engine reads the geometry of the mode it draws through the base's members.
  const ChartLayout& l = CurrentLayout();
  m_clientWidth = cx;
  m_clientHeight = cy;
  m_plotWidth = std::max(0, m_klineLayout.nWidth);
  for (int i = 0; i < 5; ++i) {
    m_winBottom[i] = m_klineLayout.nBottom[i];
    m_minBottom[i] = m_minuteLayout.nBottom[i];
  }
  m_minLeft = m_minuteLayout.nLeft;
  // The minute chart's right edge stays at least one pixel right of its left edge.
  m_minRight = std::max(m_minLeft + 1, m_minuteLayout.nWidth);
  (void)l;
}

void CPlimoKlineShowView::ApplyLayout(int cx, int cy) {
  // Layout first, then the panel's scroll bar placed in the new geometry, then a full picture.
  RecalcLayout(cx, cy);
  PlacePanelScrollBar();
  Repaint();
}

void CPlimoKlineShowView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A 0x0 resize recomputes nothing.
  if (width() || height()) ApplyLayout(width(), height());
}

// ---------------------------------------------------------------------------------------
// Showing a stock

void CPlimoKlineShowView::ShowStock(const std::string& requested, bool reset, bool latest) {
  std::string code = requested;
  // An unknown code becomes the main index, with the index's kind, before anything is asked.
  if (m_pDoc && m_pDoc->m_stockData.IsOpen()) {
    StockRecord* rec = nullptr;
    // A FindStock result of 0 or less, or no record, counts as unknown. With the stock store
    // closed the requested code is kept as it is.
    if (m_pDoc->m_stockData.FindStock(code.c_str(), rec, m_nStockKind) <= 0 || !rec) {
      code = m_pDoc->IndexSymbol(0);
      m_nStockKind = KIND_SH_INDEX;
    }
  }
  // A new code starts timer 40, which repaints once after 500 ms and stops itself, and empties the
  // shared history.
  if (code != m_strSubscribedCode) {
    m_strSubscribedCode = code;
    StartTimer(40, 500);
    Shared().history.Clear();
  }
  const std::string key = SubscriptionKey(MarketCodeOfKind(m_nStockKind), code);
  if (key != m_subscribedKey) {
    // Move hands back the keys to drop and whether the new key needs subscribing; the host gets 1
    // for each drop and 0 for the subscribe. Minute data is asked for only when the key changes.
    const CKlineSubscriptions::Change change = Shared().subscriptions.Move(m_subscribedKey, key);
    for (const std::string& old : change.unsubscribe) m_host->SubscribeStock(old, 1);
    if (change.subscribe) m_host->SubscribeStock(key, 0);
    m_host->RequestMinuteData(code, m_nStockKind);
    m_subscribedKey = key;
  }
  // Showing the code already shown, with panel tab 0 or 1 in front and not in the grid, sets
  // m_bTickListAtEnd.
  if (!m_bMultiStock && (m_nPanelTab == 0 || m_nPanelTab == 1) && code == m_strCode) m_bTickListAtEnd = 1;
  const int32_t now = static_cast<int32_t>(zv::Clock().Now());
  // Day to year and multi-day periods first delete the known bad bar from both markets' files,
  // then ask for 150 days of bars; minute periods ask for 12 days; any other period asks for
  // nothing.
  if ((m_nPeriod >= PERIOD_DAY && m_nPeriod <= PERIOD_YEAR) || m_nPeriod == PERIOD_MULTIDAY) {
    const int32_t bad = BadBarTime();
    if (CKlineFileSet* klines = PeriodsOf(m_pDoc).KlineFiles())
      for (uint16_t market : {MARKET_SH, MARKET_SZ})
        if (CKlineDataFile* f = klines->UseMarketFile(market, true)) f->DeleteKlineAtTime(code, bad);
    m_host->RequestKline(code, m_nStockKind, now - 150 * 86400, 0, 0);
  } else if (m_nPeriod >= PERIOD_MIN5 && m_nPeriod <= PERIOD_MIN60) {
    m_host->RequestKline(code, m_nStockKind, now - 12 * 86400, 0, 1);
  }
  m_strCode = code;
  UpdateTitle();
  if (m_bMultiStock) FillMultiStocks();
  // The minute chart has no bars to reload: it repaints, syncs the list position on reset and
  // returns.
  if (m_nPeriod == PERIOD_MINUTE_CHART) {
    Repaint();
    if (reset) SyncListPosition();
    return;
  }
  ReloadKlines();
  m_pKline->m_dataChanged = 1;
  m_pKline->m_resetRange = latest ? 1 : 0;
  // A reset shows 82 bars and recomputes the range; `latest` sets m_resetRange, which puts the
  // range back on the newest bars.
  if (reset) {
    m_pKline->m_visibleBars = 82;
    m_pKline->m_recalcRange = 1;
  }
  Repaint();
  if (reset) SyncListPosition();
}

void CPlimoKlineShowView::ShowArrivedBars(const std::string& code) {
  // The picture of the bars there were before is no step of the user's to go back to.
  m_amendHistory = true;
  ShowStock(code, true, true);
}

void CPlimoKlineShowView::UpdateTitle() {
  const std::string name = StockName();
  // The title reads "name(code)", or the bare code when the stock has no name.
  const std::string title = name.empty() ? m_strCode : name + "(" + m_strCode + ")";
  const QString t = zv::UiText(title);
  setWindowTitle(t);
  // A split window's caption names the stock of its active pane.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
      if (CVekKlineSplitWnd::ActiveViewIn(frame->widget()) == this) frame->setWindowTitle(t);
      break;
    }
  emit TitleChanged(t);
}

void CPlimoKlineShowView::ReloadKlines() {
  // Index -1 loads the main stock into m_pBars, 0 upwards load each overlay into its own array;
  // the drawn lines load last, against the new bars.
  m_pKline->LoadKline(m_strCode, m_nStockKind, m_pBars, -1, -1);
  m_pKline->LoadChuquanList(m_strCode, m_nStockKind);
  for (int i = 0; i < m_pKline->m_overlayCount; ++i)
    m_pKline->LoadKline(m_pKline->m_overlayCode[i], m_pKline->m_overlayKind[i], m_pKline->m_overlayBars[i], i, -1);
  m_pSelfLineObj->LoadLines();
}

int CPlimoKlineShowView::LoadKlineData(const std::string& code, int kind, KlineArray& bars) {
  // Periods from PERIOD_TICK up have no bars here: the array is emptied and 0 returned.
  if (m_nPeriod >= PERIOD_TICK) {
    bars.clear();
    return 0;
  }
  // Loading also makes this code the document's current stock.
  if (m_pDoc) m_pDoc->m_curStockCode = code;
  int n = CKlineViewBase::LoadKlineData(code, kind, bars);
  // Only day-type periods on an open trading day before the close. A dropped last bar shortens the
  // count by one: 200 bars loaded become 199 returned.
  if (n > 0 && !(m_nPeriod >= PERIOD_MIN5 && m_nPeriod <= PERIOD_MIN60) && m_pDoc && m_pDoc->m_bTradingDay &&
      !m_pDoc->m_bCloseDone && m_pDoc->m_stockData.IsOpen()) {
    StockRecord* rec = nullptr;
    // Today's bar of the file is rebuilt from the live quote; days compare by local calendar.
    if (m_pDoc->m_stockData.FindStock(code.c_str(), rec, kind) > 0 && rec && rec->price > 0 &&
        SameLocalDay(bars[static_cast<size_t>(n - 1)].time, static_cast<int32_t>(zv::Clock().Now()))) {
      --n;
      bars.resize(static_cast<size_t>(n));
    }
  }
  return n;
}

void CPlimoKlineShowView::SyncListPosition() {
  int row = 0, count = 0;
  // A board row found first sets source -1, which PageStock reads as paging through the board;
  // otherwise the stock store's list for the stock's kind is used.
  if (m_host->FindBoardRow(m_strCode, m_nStockKind, &row, &count)) {
    m_nListSource = -1;
    m_nListCount = count;
    m_nListPos = row;
    return;
  }
  m_nListSource = m_nStockKind;
  m_nListCount = 0;
  m_nListPos = 0;
  if (!m_pDoc || !m_pDoc->m_stockData.IsOpen()) return;
  m_nListCount = m_pDoc->m_stockData.GetStockCount(m_nStockKind);
  const int pos = m_pDoc->m_stockData.FindStockPos(m_nStockKind, m_strCode.c_str());
  // A code missing from that list leaves the position at 0.
  m_nListPos = pos < 0 ? 0 : pos;
}

int CPlimoKlineShowView::PageStock(bool next, int step) {
  m_pKline->m_recalcRange = 1;
  m_bZoomed = 0;
  const int p = PageListPosition(m_nListPos, m_nListCount, step, next);
  // A negative result of PageListPosition, or the new position when the stock there cannot be
  // read, is returned as it is; 0 means a new stock shows.
  if (p < 0) return p;
  std::string code;
  int kind = 0;
  if (m_nListSource == -1) {
    if (!m_host->BoardRowStock(p, &code, &kind) || code.empty()) return p;
  } else {
    StockRecord* rec = nullptr;
    if (!m_pDoc || !m_pDoc->m_stockData.IsOpen() || m_pDoc->m_stockData.GetStockByIndex(m_nListSource, p, rec) <= 0 ||
        !rec)
      return p;
    code = zv::FieldString(rec->code, sizeof rec->code);
    kind = rec->kind;
  }
  m_nListPos = p;
  m_strCode = code;
  m_nStockKind = kind;
  // With more than 82 bars loaded, a zoom narrower than 82 bars widens back to 82 for the new
  // stock.
  if (m_nBars > 82 && m_pKline->m_visibleBars < 82) m_pKline->m_visibleBars = 82;
  ShowStock(m_strCode, false, true);
  return 0;
}

int CPlimoKlineShowView::GetWindowAtCursor() const {
  const int n = std::clamp(m_layout.klineWindowCount, 1, 5);
  // The first window whose bottom lies below the cursor: bottoms 300, 400 and 500 with y = 350
  // give window 1, and y = 600 falls through to the last.
  for (int i = 0; i < n; ++i)
    if (m_klineLayout.nBottom[i] > m_ptCursor.y()) return i;
  return n - 1;
}

bool CPlimoKlineShowView::HasIndicator(const std::string& code) const {
  auto lower = [](std::string s) {
    // ASCII-only lower-casing; at most six overlay codes are compared.
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
  };
  for (int i = 0; i < std::min(m_pKline->m_overlayCount, 6); ++i)
    if (lower(m_pKline->m_overlayCode[i]) == lower(code)) return true;
  return false;
}

void CPlimoKlineShowView::ShowIndicator(const std::string& name, int window, bool save) {
  // The minute chart ignores indicator changes.
  if (m_nPeriod == PERIOD_MINUTE_CHART) return;
  auto setSlot = [&](int w, const std::string& text) {
    zv::CopyGbkField(m_layout.klineSlots[w].indicator, sizeof m_layout.klineSlots[w].indicator, text);
  };
  // These four names go straight into window 0's slot without a formula lookup.
  if (name == "QLDJ" || name == "HLDJ" || name == "QEDJ" || name == "HEDJ") {
    setSlot(0, name);
    Repaint();
    return;
  }
  // TWR, K and BAR set the document's bar style to 2, 0 and 1.
  if (name == "TWR" || name == "K" || name == "BAR") {
    if (m_pDoc) m_pDoc->m_barStyle = name == "TWR" ? 2 : name == "K" ? 0 : 1;
    Repaint();
    return;
  }
  CFormularContent* f = FindIndicator(m_pDoc, name);
  if (!f) return;
  // A price profile has no window of its own: it stands beside the main window's price scale.
  if (f->m_block.costFlag) {
    SetRightIndicatorName(*this, name);
    if (m_nPanelTab != 4 && m_nPanelTab != 5) m_nPanelTab = 4;
    DoCommand(ID_KV_PANEL_KIND_LAST);  // 扇形分布类指标
    return;
  }
  // Names longer than a window slot are refused rather than cut.
  if (name.size() >= sizeof m_layout.klineSlots[0].indicator) return;
  // -1 means the window after the active sub-window, -2 the window under the cursor; either way
  // the result stays within windows 0 to 4.
  if (window == -1) window = m_pKline->m_activeSubWindow + 1;
  else if (window == -2) window = GetWindowAtCursor();
  window = std::clamp(window, 0, 4);
  // Ctrl toggles the upper-cased name as the window's second formula: the same name again clears
  // it. Hit regions 5 and 24 aim it at the main window.
  if (CtrlDown()) {
    if (m_nHitRegion == 5 || m_nHitRegion == 24) window = 0;
    std::string upper = name;
    zv::GbkAsciiUpper(upper);
    m_pKline->m_secondFormula[window] = m_pKline->m_secondFormula[window] == upper ? std::string() : upper;
  } else if (f->m_block.mainChart == 0) {
    if (std::clamp(m_layout.klineWindowCount, 1, 5) == 1 || window == 0) return;
    setSlot(window, name);
    m_host->RepaintTemplateTabs();
  } else if (f->m_block.mainChart == 1) {
    // Main-chart indicators go to window 0; choosing the one already shown while saving takes it
    // off, and a save also rewrites the current template.
    if (WindowName(0) == name && save) setSlot(0, "");
    else setSlot(0, name);
    if (save) RewriteCurrentTemplate(name);
  } else {
    // Any other mainChart value changes nothing.
    return;
  }
  m_pKline->m_dataChanged = 1;
  m_pKline->m_resetRange = 0;
  Repaint();
}

std::string CPlimoKlineShowView::TemplateList(const std::string& mainIndicator, int windows) const {
  std::string list = mainIndicator;
  for (int w = 1; w < windows && w < 5; ++w) list += "," + WindowName(w);
  // Cut to the template limit on a GBK character boundary, so no double-byte character is split in
  // half.
  if (list.size() > kTemplateListMax) list.resize(zv::GbkPrefixLength(list, kTemplateListMax));
  return list;
}

void CPlimoKlineShowView::RewriteCurrentTemplate(const std::string& mainIndicator) {
  const int id = m_host->CurrentTemplate(this);
  // An id below 1 means there is no current template; the rewrite keeps the template's own window
  // count.
  if (id < 1) return;
  WriteTemplateFormulars(id, TemplateList(mainIndicator, ReadTemplateFormularCount(id)));
  m_host->RepaintTemplateTabs();
}

void CPlimoKlineShowView::AssignPeriod(int period) {
  // Template tabs switch only when the mode crosses between the minute chart and bars.
  if ((m_nPeriod == PERIOD_MINUTE_CHART) != (period == PERIOD_MINUTE_CHART))
    m_host->SetTemplateTabs(this, period != PERIOD_MINUTE_CHART);
  m_nPeriod = period;
}

void CPlimoKlineShowView::SetPeriod(int period) {
  if (period < 0) return;
  m_bHoldDraw = 0;
  const bool fromMinute = m_nPeriod == PERIOD_MINUTE_CHART;
  AssignPeriod(period);
  // Coming back from the minute chart puts the range back on the newest bars.
  if (fromMinute && period != PERIOD_MINUTE_CHART) m_pKline->m_resetRange = 1;
  ApplyLayout(width(), height());
  ShowStock(m_strCode, true, true);
}

void CPlimoKlineShowView::SwitchToMinuteChart() {
  AssignPeriod(PERIOD_MINUTE_CHART);
  ApplyLayout(width(), height());
}

void CPlimoKlineShowView::SwitchToKline() {
  AssignPeriod(PERIOD_DAY);
  m_bHoldDraw = 0;
  ApplyLayout(width(), height());
  ShowStock(m_strCode, true, true);
}

int CPlimoKlineShowView::OnKlineRefresh(int lParam) {
  if (!m_bCreated) return 0;
  // In the grid, any message but 999 and 200 only repaints; 999 remeasures fonts and layout, 999
  // and 200 reload the stock, anything else looks at the live quote.
  if (m_bMultiStock) {
    // The grid shows every cell's quote: new quotes draw it again.
    if (lParam != 999 && lParam != 200) Repaint();
    return 0;
  }
  if (lParam == 999) {
    MeasureFonts();
    ApplyLayout(width(), height());
  }
  if (lParam == 999 || lParam == 200) {
    ShowStock(m_strCode, true, true);
    return 0;
  }
  StockRecord* rec = nullptr;
  if (!m_pDoc || !m_pDoc->m_stockData.IsOpen() ||
      m_pDoc->m_stockData.FindStock(m_strCode.c_str(), rec, m_nStockKind) <= 0 || !rec)
    return 0;
  TakeNewTrades(*rec);
  return 0;
}

void CPlimoKlineShowView::TakeNewTrades(const StockRecord& rec) {
  // The day's volume has not grown, so there is no new trade: only the overlays' volumes are
  // looked at.
  if (rec.volume <= m_lastDayVolume) {
    if (OverlaysTraded()) RepaintForTrade();
    return;
  }
  // Called for its side effect: it records the overlays' current volumes so the next comparison
  // starts from them.
  OverlaysTraded();
  m_lastDayVolume = rec.volume;
  m_pKline->m_dataChanged = 1;
  // Day to year bars keep the range (and the cursor) the user chose; the minute periods and
  // multi-day bars go back to the newest bars.
  if (m_nPeriod != PERIOD_MINUTE_CHART) m_pKline->m_resetRange = (m_nPeriod >= PERIOD_MIN5 && m_nPeriod <= PERIOD_MIN60) || m_nPeriod > PERIOD_YEAR ? 1 : 0;
  RepaintForTrade();
}

bool CPlimoKlineShowView::OverlaysTraded() {
  std::vector<float> volumes;
  // Only the minute chart collects overlay volumes; any other period compares an empty list. A
  // missing overlay counts as 0, and {1000, 0} against a stored {900, 0} is a change.
  if (m_nPeriod == PERIOD_MINUTE_CHART && m_pDoc && m_pDoc->m_stockData.IsOpen())
    for (int i = 0; i < std::clamp(m_pMinute->m_overlayCount, 0, 5); ++i) {
      StockRecord* o = nullptr;
      const bool found =
          m_pDoc->m_stockData.FindStock(m_pMinute->m_overlayCode[i].c_str(), o, m_pMinute->m_overlayKind[i]) > 0 && o;
      volumes.push_back(found ? o->volume : 0.0f);
    }
  if (volumes == m_lastOverlayVolumes) return false;
  m_lastOverlayVolumes = std::move(volumes);
  // An empty list never counts as a trade, even when it replaces a non-empty one.
  return !m_lastOverlayVolumes.empty();
}

int CPlimoKlineShowView::OnKlineShowCode(int wParam, const std::string& text) {
  if (!m_bCreated) return 0;
  // wParam 16 carries a kind and a code in one text.
  if (wParam == 16) {
    int kind = 0;
    std::string code;
    if (!ParseShowCodeText(text, &kind, &code)) return 0;
    if (CtrlDown()) {
      // As 主图叠加 lays it over: the chart shown (the minute chart too), its data asked for.
      AddOverlayStock(code, kind);
      return 0;
    }
    m_nStockKind = kind;
    ShowStock(code, true, true);
  } else if (wParam == KBWIZARD_DROP_INDICATOR) {
    // A dropped indicator goes to the window under the cursor.
    ShowIndicator(text, -2, true);
  } else if ((wParam == KBWIZARD_DROP_CONDITION || wParam == FORMULA_DROP_PATTERN) && m_pDoc) {
    // The first formula in the matching list with exactly that name opens the pick-indicate
    // dialog.
    const int kind = wParam == KBWIZARD_DROP_CONDITION ? FORMULAR_CONDITION : FORMULAR_KLINEMODE;
    for (CFormularContent* f : m_pDoc->m_formulaLists[kind])
      if (f && f->m_name == text) {
        RunPickIndicateDialog(f);
        break;
      }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------
// Drawing

QRect CPlimoKlineShowView::GetChartRect() const {
  const ChartLayout& l = CurrentLayout();
  // Covers plot, axis and, when shown, the panel, down to the last window's title strip, with
  // inclusive corners.
  const int right = l.nWidth + m_nAxisWidth + (m_nShowPanel > 0 ? m_nPanelWidth : 0);
  return QRect(QPoint(0, 0), QPoint(right - 1, l.nBottom[CurrentWindowCount() - 1] + m_nTitleHeight - 1));
}

void CPlimoKlineShowView::DrawFrameLines(QPainter& p) {
  const ChartLayout& l = CurrentLayout();
  const int n = CurrentWindowCount();
  const int W = l.nWidth, A = m_nAxisWidth, T = m_nTitleHeight;
  const int bottom = l.nBottom[n - 1];
  // On m_bitmap ComposePicture has already filled the background; any other device, such as a
  // printer, gets its own fill.
  if (p.device() != &m_bitmap) FillBackground(p, QRect(QPoint(0, 0), QPoint(W + A - 1, bottom + T + 1)));
  p.save();
  p.setPen(QPen(ToQColor(DocColor(m_pDoc, 2)), 1));
  // A line under each window; in the minute chart they start at its left axis.
  const int left = m_nPeriod == PERIOD_MINUTE_CHART ? l.nLeft : 0;
  for (int i = 0; i < n; ++i) p.drawLine(left, l.nBottom[i], W + A, l.nBottom[i]);
  p.drawLine(W, bottom + T + 1, W, 0);
  p.drawLine(W + A, bottom + T + 1, W + A, 0);
  if (m_nPeriod == PERIOD_MINUTE_CHART && l.nLeft > 0) p.drawLine(l.nLeft, bottom + T + 1, l.nLeft, 0);
  // Only a printer gets a closed border round the chart.
  if (p.device() && p.device()->devType() == QInternal::Printer) {
    const int right = W + A, b = bottom + T + 2;
    p.drawPolyline(QPolygon({QPoint(0, 0), QPoint(right - 1, 0), QPoint(right - 1, b - 1), QPoint(0, b - 1), QPoint(0, 0)}));
  }
  p.restore();
}

void CPlimoKlineShowView::DrawSelectedWindowFrame(int w, QPainter& p) {
  const int n = CurrentWindowCount();
  // One window has no sub-window to frame. w stays below n - 1 because the box spans from bottom w
  // to bottom w + 1, and the choice also becomes the chart's active sub-window.
  if (n <= 1) return;
  w = std::clamp(w, 0, n - 2);
  m_pKline->m_activeSubWindow = w;
  const ChartLayout& l = CurrentLayout();
  p.save();
  p.setPen(QPen(ToQColor(DocColor(m_pDoc, 1)), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(QPoint(l.nWidth + 2, l.nBottom[w] + 2), QPoint(l.nWidth + m_nAxisWidth - 2, l.nBottom[w + 1] - 2)));
  p.restore();
}

void CPlimoKlineShowView::DrawPeriodTitle(QPainter& p) {
  const std::string text = PeriodTitleText(m_nPeriod, PeriodsOf(m_pDoc).MultiDayCount());
  // Periods without a title draw nothing; the text sits in the axis column under the last window.
  if (text.empty()) return;
  const ChartLayout& l = CurrentLayout();
  p.save();
  if (m_pDoc) p.setFont(zv::UiFont(m_pDoc->m_sysCfg.fonts.fonts[0]));
  p.setPen(ToQColor(DocColor(m_pDoc, 1)));
  p.drawText(QRect(l.nWidth + 2, l.nBottom[CurrentWindowCount() - 1], m_nAxisWidth, m_nTitleHeight),
             Qt::AlignLeft | Qt::AlignVCenter, U8(text));
  p.restore();
}

void CPlimoKlineShowView::ComposePicture() {
  m_richEditWanted = false;  // the panel's drawing asks for it again while it shows tab 6
  const bool forTrade = std::exchange(m_tradeOnly, false);
  // Only a trade repaint may take the partial path, and only if ComposeChanges manages it.
  const bool limited = forTrade && ComposeChanges();
  if (!limited) {
    const int w = std::max(1, width()), h = std::max(1, height());
    // The image is reallocated only when the widget size changed.
    if (m_bitmap.size() != QSize(w, h)) m_bitmap = QImage(w, h, QImage::Format_RGB32);
    // The layout follows a size that changed since it was last computed.
    if (m_clientWidth != width() || m_clientHeight != height()) RecalcLayout(width(), height());
    // A plain fill of the image: through a painter a full-screen fill goes to the thread pool.
    m_bitmap.fill(ToQColor(DocColor(m_pDoc, 0)));
    QPainter p(&m_bitmap);
    if (m_bMultiStock) {
      // The grid of the current mode covers the chart and the panel alike.
      m_scrollBarWanted = false;
      if (m_nPeriod == PERIOD_MINUTE_CHART) m_pMinute->DrawMultiStock(p);
      else m_pKline->DrawMultiStock(p);
    } else {
      DrawFrameLines(p);
      m_pKline->DrawChart(p);
      m_amendHistory = false;  // a drawing that recorded nothing leaves the history as it is
      if (m_nPeriod == PERIOD_MINUTE_CHART) DrawPeriodTitle(p);
      DrawSidePanel(p, m_nPanelTab, true);
    }
  }
  // These run after the full and the partial picture alike.
  SyncPanelScrollBar();
  SyncPanelRichEdit();
  m_pKline->RememberDrawn();
  m_pictureStale = false;
  ++m_pictures;
  // Bars drawn anew (another period, fewer bars) or a range reset by a trade may leave the
  // cross-hair beside its bar.
  ClampCrossHairToBars();
  // The commands' states follow the period, the stock, the view history and the loaded bars; a
  // trade changes none of them that a button shows.
  CommandInputs inputs{m_nPeriod, m_bMultiStock, m_strCode, m_history.Size(), m_history.Pos(), m_barCount};
  // Trade repaints never send command states; other pictures send them only when one of the inputs
  // changed.
  if (!forTrade && inputs != m_commandInputs) {
    m_commandInputs = std::move(inputs);
    m_host->CommandStatesChanged(this);
  }
}

bool CPlimoKlineShowView::ComposeChanges() {
  // Only the bar chart outside the grid, with picture and layout at the widget's size, can be
  // mended in part.
  if (m_nPeriod == PERIOD_MINUTE_CHART || m_bMultiStock || m_bitmap.size() != size() || m_clientWidth != width() ||
      m_clientHeight != height())
    return false;
  QRegion dirty;
  // The chart tells which columns changed; no region means a full picture.
  if (!m_pKline->PrepareChangedDraw(&dirty)) return false;
  // The side panel shows the quote.
  if (m_nShowPanel > 0) dirty += QRect(QPoint(CurrentLayout().nWidth + m_nAxisWidth, 0), QPoint(width() - 1, height() - 1));
  {
    QPainter p(&m_bitmap);
    p.setClipRegion(dirty);
    // Each dirty rectangle is filled with the background before the chart draws over it.
    for (const QRect& r : dirty) p.fillRect(r, ToQColor(DocColor(m_pDoc, 0)));
    // The chart draws the frame lines first itself: drawing them here too changes no pixel.
    m_pKline->DrawChart(p);
    // The panel is drawn whole: the chart's bar columns must not filter its texts.
    const std::vector<QRect> columns = std::exchange(m_pKline->m_redrawRects, {});
    DrawSidePanel(p, m_nPanelTab, true);
    // The columns go back to the chart for the DrawnAsRemembered check and are then cleared.
    m_pKline->m_redrawRects = columns;
  }
  m_pKline->m_redrawRects.clear();
  // A scale or mark moved: the whole picture changes after all.
  if (!m_pKline->DrawnAsRemembered()) return false;
  ++m_limitedPictures;
  return true;
}

void CPlimoKlineShowView::Repaint() {
  // A full repaint also cancels a pending trade-only one.
  m_tradeOnly = false;
  m_pictureStale = true;
  update();
}

void CPlimoKlineShowView::RepaintForTrade() {
  // Only a picture that shows everything else as it is may be mended column by column.
  if (!m_pictureStale) m_tradeOnly = true;
  m_pictureStale = true;
  update();
}

// Only schedules a paint of the cached picture; nothing is composed again unless it is stale.
void CPlimoKlineShowView::RedrawChart() { update(); }

void CPlimoKlineShowView::MoveMouse(int x, int y) {
  m_ptCursor = QPoint(x, y);
  UpdateOverlay();
}

QRegion CPlimoKlineShowView::OverlayRegion() const {
  QRegion r;
  const ChartLayout& l = CurrentLayout();
  const int n = CurrentWindowCount(), T = m_nTitleHeight, A = m_nAxisWidth, W = l.nWidth;
  // Each window's title strip, T + 2 high and W + 1 wide, starting at the previous window's
  // bottom, window 0 at the top.
  for (int w = 0; w < n; ++w) r += QRect(0, w == 0 ? 0 : l.nBottom[w - 1], W + 1, T + 2);
  if (!m_bCrossHair) return r;
  const int x = m_ptCursor.x(), y = m_ptCursor.y();
  // With the cross-hair: a 3-pixel band for each line, the time label under the windows (2A + 4
  // wide, 100 pixels when A = 48) and the value label on the axis.
  r += QRect(0, y - 1, W + A + 2, 3);
  r += QRect(x - 1, 0, 3, l.nBottom[n - 1] + 2);
  r += QRect(x - 1, l.nBottom[n - 1], 2 * A + 4, height() - l.nBottom[n - 1]);
  r += QRect(W, y - T / 2 - 2, A + 3, T + 4);
  return r;
}

void CPlimoKlineShowView::UpdateOverlay() {
  // Only what the last overlay covered and what the new one covers is painted again.
  const QRegion now = OverlayRegion();
  // The pending region grows until PaintOnto paints and clears it, so several moves between paints
  // leave no old cross-hair behind.
  m_pendingRegion += now + m_overlayRegion;
  m_overlayRegion = now;
  update(m_pendingRegion);
}

void CPlimoKlineShowView::PaintOnto(QPainter& p, const QRegion& dirty) {
  // A stale or wrongly sized picture is composed before anything is copied.
  if (m_pictureStale || m_bitmap.size() != size()) ComposePicture();
  p.save();
  // Each rectangle is copied unclipped: under a many-rectangle clip the raster engine blends
  // span by span and hands a tall strip (the cross-hair's column) to its thread pool.
  for (const QRect& r : dirty) p.drawImage(r.topLeft(), m_bitmap, r);
  // The overlay is clipped to the dirty region so it never lands on pixels that were not copied
  // afresh.
  p.setClipRegion(dirty);
  if (!m_bMultiStock) DrawOverlay(p);
  p.restore();
  // What is now on screen becomes the old overlay for the next UpdateOverlay.
  m_overlayRegion = OverlayRegion();
  m_pendingRegion = QRegion();
}

// m_ctrl and m_shift hold the modifiers of the key being handled; otherwise the live keyboard
// state answers.
bool CPlimoKlineShowView::CtrlDown() const { return m_ctrl || (QApplication::keyboardModifiers() & Qt::ControlModifier); }
bool CPlimoKlineShowView::ShiftDown() const { return m_shift || (QApplication::keyboardModifiers() & Qt::ShiftModifier); }

void CPlimoKlineShowView::paintEvent(QPaintEvent* e) {
  if (m_bHoldDraw && m_nPeriod != PERIOD_MINUTE_CHART && !m_bitmap.isNull()) {
    // A chart gesture is under way: the held picture with what the gesture drags over it.
    QPainter p(this);
    p.drawImage(e->rect(), m_bitmap, e->rect());
    DrawGesture(p);
    return;
  }
  if (width() <= 0 || height() <= 0) return;
  QPainter p(this);
  // A stale picture changed everywhere, so the whole widget is painted, not just the event's
  // region.
  PaintOnto(p, m_pictureStale ? QRegion(rect()) : e->region());
}

QImage CPlimoKlineShowView::RenderToImage() {
  if (m_pictureStale || m_bitmap.size() != size()) ComposePicture();
  // The overlay goes onto a copy, so the cached picture stays free of titles and cross-hair.
  QImage img = m_bitmap.copy();
  QPainter p(&img);
  DrawOverlay(p);
  return img;
}

void CPlimoKlineShowView::DrawOverlay(QPainter& p) {
  if (m_nPeriod != PERIOD_MINUTE_CHART && m_nBars > 0) {
    // Window titles with the values of the bar under the cursor.
    int bar = -1;
    // Without the cross-hair the titles get bar -1.
    if (m_bCrossHair) bar = m_pKline->m_cursorBar;
    // SetSubWindowRect changes the chart's current window, so the caller's one is kept and
    // restored after the loop.
    const int keep = m_pKline->m_curWindow;
    for (int w = 0; w < CurrentWindowCount(); ++w) {
      m_pKline->m_curWindow = w;
      m_pKline->SetSubWindowRect(w);
      m_pKline->DrawWindowTitle(p, bar);
    }
    m_pKline->m_curWindow = keep;
    m_pKline->SetSubWindowRect(keep);
  } else if (m_nPeriod == PERIOD_MINUTE_CHART && m_pMinute->m_pStock) {
    const int keep = m_pMinute->m_curWindow;
    for (int w = 0; w < CurrentWindowCount(); ++w) {
      m_pMinute->m_curWindow = w;
      m_pMinute->SetSubWindowRect(w);
      m_pMinute->DrawWindowTitle(p);
    }
    m_pMinute->m_curWindow = keep;
    m_pMinute->SetSubWindowRect(keep);
  }
  if (!m_bCrossHair) {
    // With no cross-hair the last cross position is forgotten.
    m_ptLastCross = QPoint(-1, -1);
    return;
  }
  DrawCursorTimeLabel(p);
  DrawCursorValueLabel(p);
  // The cross-hair stays left of the axis and panel when the panel shows, and above the bottom
  // title strip.
  const int right = width() - (m_nShowPanel > 0 ? m_nPanelWidth + m_nAxisWidth : 0);
  const int lower = height() - m_nTitleHeight;
  const int mx = m_ptCursor.x(), my = m_ptCursor.y();
  if (m_nPeriod == PERIOD_MINUTE_CHART) {
    const ChartLayout& l = m_minuteLayout;
    // In the minute chart the lines start right of its left axis, and the horizontal one appears
    // only below the top title.
    if (mx >= l.nLeft + 1 && mx < right && my < lower) {
      p.save();
      p.setPen(QPen(ToQColor(DocColor(m_pDoc, 2)), 1));
      if (my > m_nTitleHeight) p.drawLine(l.nLeft + 1, my, l.nWidth, my);
      p.drawLine(mx, m_nTitleHeight, mx, l.nBottom[CurrentWindowCount() - 1]);
      p.restore();
      m_ptLastCross = QPoint(mx, my);
    }
    return;
  }
  if (mx >= 1 && mx < right && my < lower) {
    // The position goes through m_crossX and m_crossY before the chart draws the cross-hair.
    m_crossX = mx;
    m_crossY = my;
    m_pKline->DrawCrossHair(p);
    m_ptLastCross = QPoint(mx, my);
  }
}

void CPlimoKlineShowView::DrawCursorTimeLabel(QPainter& p) {
  const ChartLayout& l = CurrentLayout();
  const int n = CurrentWindowCount();
  const int x = m_ptCursor.x(), top = l.nBottom[n - 1] + 1;
  const int W = l.nWidth;
  const QRect r(QPoint(x, top), QPoint(x + 2 * m_nAxisWidth, height() + 1));
  if (m_nPeriod == PERIOD_MINUTE_CHART) {
    const int L = l.nLeft;
    // The minute label box is 6/5 of the axis width. It is filled whenever x lies left of the
    // plot's right edge, but the text is drawn only inside the plot.
    const QRect box(QPoint(x, top), QPoint(x + m_nAxisWidth * 6 / 5, height() + 1));
    if (x < W) p.fillRect(box, ToQColor(DocColor(m_pDoc, 16)));
    if (x > W || x < L || W <= L) return;
    // After a key move the cursor bar decides; after a mouse move the pointer's share of the plot
    // does: L = 40, W = 840, 240 bars and x = 440 give slot 400 * 240 / 800 = 120.
    const int slot = m_bInUpdateCursor ? m_pMinute->m_cursorBar - m_pMinute->m_firstBar
                                       : (x - L) * m_pMinute->m_visibleBars / (W - L);
    p.save();
    p.setPen(ToQColor(DocColor(m_pDoc, 1)));
    if (m_pDoc) p.setFont(zv::UiFont(m_pDoc->m_sysCfg.fonts.fonts[0]));
    p.drawText(QRect(x + 4, top, m_nAxisWidth * 6 / 5, m_nTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               U8(zv::GbkToUtf8(m_pMinute->FormatMinuteTime(m_pMinute->m_firstBar + slot))));
    p.restore();
    return;
  }
  if (x < W) p.fillRect(r, ToQColor(DocColor(m_pDoc, 16)));
  if (x > W || x < 0 || W <= 0) return;
  p.save();
  p.setPen(QPen(ToQColor(DocColor(m_pDoc, 2)), 1));
  p.drawLine(r.left(), top - 1, r.right() + 1, top - 1);
  p.drawLine(r.left(), top, r.left(), height() + 1);
  p.drawLine(r.right(), top, r.right(), height() + 1);
  // The same rule for bars: W = 800, 82 visible bars and x = 400 give offset 41.
  const int offset = m_bInUpdateCursor ? m_pKline->m_cursorBar - m_pKline->m_firstBar : x * m_pKline->m_visibleBars / W;
  p.setPen(ToQColor(DocColor(m_pDoc, 1)));
  if (m_pDoc) p.setFont(zv::UiFont(m_pDoc->m_sysCfg.fonts.fonts[0]));
  p.drawText(QRect(x + 2, top, 2 * m_nAxisWidth - 2, m_nTitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
             U8(zv::GbkToUtf8(m_pKline->FormatBarTime(offset))));
  p.restore();
}

void CPlimoKlineShowView::DrawCursorValueLabel(QPainter& p) {
  StockRecord* rec = StockRecordOf();
  // The minute chart has no value label here, nor has a view without a stock record.
  if (!rec || m_nPeriod == PERIOD_MINUTE_CHART) return;
  const int X = CurrentLayout().nWidth, y = m_ptCursor.y();
  // The window the label's height falls in: the mouse's hit region alone is stale once the keys
  // move the cursor (a volume window's scale then labelled the price line).
  int w = -1;
  {
    const int keep = m_pKline->m_curWindow;
    // The first window whose rectangle holds y; the chart's current window is restored afterwards.
    for (int k = 0; k < CurrentWindowCount() && w < 0; ++k) {
      QRect sub;
      m_pKline->GetSubWindowRect(&sub, k);
      if (y >= sub.top() && y <= sub.bottom()) w = k;
    }
    m_pKline->SetSubWindowRect(keep);
  }
  if (w < 0) {
    // Region codes map to windows: 58..61 to window 0, 1..4 to windows 0..3, 14..18 to windows
    // 0..4, so region 2 becomes 6, window 1. Any other region draws no label.
    int code = m_nHitRegion;
    if (code >= 58 && code <= 61) code = 5;
    else if (code >= 1 && code <= 4) code += 4;
    else if (code >= 14 && code <= 18) code -= 9;
    if (code < 5 || code > 9) return;
    w = code - 5;
  }
  // Centred on the line it labels (a box ending at the line sat a title's height above it).
  const QRect r(QPoint(X, y - m_nTitleHeight / 2 - 1), QPoint(X + m_nAxisWidth + 1, y + m_nTitleHeight / 2 + 1));
  p.save();
  p.fillRect(r, ToQColor(DocColor(m_pDoc, 16)));
  p.setPen(QPen(ToQColor(DocColor(m_pDoc, 2)), 1));
  p.drawRect(r);
  QRect sub;
  const int keep = m_pKline->m_curWindow;
  m_pKline->GetSubWindowRect(&sub, w);
  m_pKline->SetSubWindowRect(keep);
  // The value is read off window w's scale; only the main window may use a logarithmic one.
  m_fCursorValue = CursorValueAt(m_pKline->m_minValue[w], m_pKline->m_maxValue[w], y, sub.top(), sub.bottom(),
                                 w == 0 && m_pKline->m_axisType == AXIS_LOG);
  // b3 is set for kind KIND_SH_B in market MARKET_SH and goes to the text formatter.
  const bool b3 = GetMarketOfKind(m_nStockKind) == MARKET_SH && rec->kind == KIND_SH_B;
  p.setPen(ToQColor(DocColor(m_pDoc, 1)));
  p.drawText(r.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, U8(CursorValueText(m_fCursorValue, b3)));
  p.restore();
}

bool CPlimoKlineShowView::SavePicture(const std::string& path) {
  if (m_pictureStale || m_bitmap.size() != size()) ComposePicture();
  // The saved picture is the cached one without titles or cross-hair, cropped to the chart; false
  // when the conversion or the write fails.
  const QRect r = GetChartRect().intersected(m_bitmap.rect());
  CDibSection dib;
  return dib.SetBitmap(m_bitmap.copy(r)) && dib.SaveBmpFile(path);
}

void CPlimoKlineShowView::OnSavePicture() {
  // When m_askPictureName is set it answers instead of the file dialog; an empty answer saves
  // nothing.
  const std::string chosen =
      m_askPictureName ? m_askPictureName()
                       : QFileDialog::getSaveFileName(this, QString(), QStringLiteral("截图保存.bmp"),
                                                      QStringLiteral("bitmap file (*.bmp)"))
                             .toStdString();
  if (chosen.empty()) return;
  SavePicture(PictureFileName(chosen));
}

bool CPlimoKlineShowView::PrintTo(QPrinter& printer) {
  QPainter p;
  if (!p.begin(&printer)) return false;
  // Page size in device pixels at the printer's resolution.
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  m_nPrintWidth = page.width();
  m_nPrintHeight = page.height();
  // The logical page is 800 units high and as wide as the page's aspect allows: 4800 x 6600 pixels
  // give 581 x 800. A zero-sized page falls back to 800 x 600.
  if (m_nPrintWidth && m_nPrintHeight) {
    m_nPrintLogWidth = m_nPrintWidth * 800 / m_nPrintHeight;
    m_nPrintLogHeight = 800;
  } else {
    m_nPrintLogWidth = 800;
    m_nPrintLogHeight = 600;
  }
  // Window and viewport map those logical units onto the page, so the chart draws as if on a
  // screen 800 pixels high.
  p.setWindow(0, 0, m_nPrintLogWidth, m_nPrintLogHeight);
  p.setViewport(0, 0, m_nPrintWidth, m_nPrintHeight);
  p.setClipRect(0, 0, m_nPrintLogWidth, m_nPrintLogHeight);
  const int keepT = m_nTitleHeight, keepA = m_nAxisWidth;
  QFont f = font();
  if (m_pDoc) f = zv::UiFont(m_pDoc->m_sysCfg.fonts.fonts[0]);
  const QFontMetrics m(f, &printer);
  // Title height and axis width are measured in printer pixels and scaled to logical units, at
  // least 8 and 30.
  m_nTitleHeight = std::max(8, m.height() * m_nPrintLogHeight / std::max(1, m_nPrintHeight) + 2);
  m_nAxisWidth = std::max(30, m.horizontalAdvance(QStringLiteral("111222")) * m_nPrintLogWidth / std::max(1, m_nPrintWidth));
  RecalcLayout(m_nPrintLogWidth, m_nPrintLogHeight);
  FillBackground(p, QRect(0, 0, m_nPrintLogWidth, m_nPrintLogHeight));
  DrawFrameLines(p);
  // The minute chart prints only its frame.
  if (m_nPeriod != PERIOD_MINUTE_CHART) m_pKline->DrawChart(p, true);
  p.end();
  // Screen metrics and layout come back after printing.
  m_nTitleHeight = keepT;
  m_nAxisWidth = keepA;
  MeasureFonts();
  ApplyLayout(width(), height());
  return true;
}

// ---------------------------------------------------------------------------------------
// History

KlineViewState CPlimoKlineShowView::Snapshot() const {
  KlineViewState s;
  s.firstBar = m_pKline->m_firstBar;
  s.lastBar = m_pKline->m_lastBar;
  s.visibleBars = m_pKline->m_visibleBars;
  s.listSource = m_nListSource;
  s.listPos = m_nListPos;
  s.listCount = m_nListCount;
  s.period = m_nPeriod;
  s.layout = m_layout;
  s.panelTab = m_nPanelTab;
  s.showPanel = m_nShowPanel;
  s.multiStock = m_bMultiStock;
  s.crossHair = m_bCrossHair;
  // At most seven characters of the code are kept; GoViewHistory reads them back bounded by the
  // field's size.
  std::strncpy(s.code, m_strCode.c_str(), 7);
  s.stockKind = m_nStockKind;
  return s;
}

void CPlimoKlineShowView::PushViewHistory() {
  // After ShowArrivedBars the current entry is replaced rather than a new one pushed.
  if (std::exchange(m_amendHistory, false)) m_history.Amend(Snapshot());
  else m_history.Push(Snapshot());
}

void CPlimoKlineShowView::GoViewHistory(bool back) {
  const KlineViewState* e = m_history.Go(back);
  // No entry in that direction: nothing changes.
  if (!e) return;
  const std::string oldCode = m_strCode;
  const int oldPeriod = m_nPeriod;
  // A change of panel visibility or window count needs a layout pass; other layout differences
  // only mark the data changed.
  bool newLayout = m_nShowPanel != e->showPanel;
  m_nShowPanel = e->showPanel;
  m_bCrossHair = e->crossHair;
  AssignPeriod(e->period);
  m_nListPos = e->listPos;
  m_nListSource = e->listSource;
  m_nListCount = e->listCount;
  m_strCode = std::string(e->code, strnlen(e->code, sizeof e->code));
  m_nPanelTab = e->panelTab;
  m_bMultiStock = e->multiStock;
  m_nStockKind = e->stockKind;
  m_pKline->m_visibleBars = e->visibleBars;
  m_pKline->m_firstBar = e->firstBar;
  m_pKline->m_lastBar = e->lastBar;
  if (std::memcmp(&m_layout, &e->layout, sizeof m_layout) != 0) {
    m_pKline->m_dataChanged = 1;
    newLayout = newLayout || m_layout.klineWindowCount != e->layout.klineWindowCount ||
                m_layout.minuteWindowCount != e->layout.minuteWindowCount;
    m_layout = e->layout;
  }
  if (newLayout) RecalcLayout(width(), height());
  if (m_strCode != oldCode) m_pKline->m_recalcRange = 1;
  m_pKline->m_pushHistory = 0;
  // Same period and code only repaint; otherwise ShowStock runs without a reset so the restored
  // range survives.
  if (m_nPeriod == oldPeriod && m_strCode == oldCode) Repaint();
  else ShowStock(m_strCode, false, false);
  // Cleared after ShowStock so the range taken from history stays, then checked against the bars.
  m_pKline->m_resetRange = 0;
  m_pKline->ValidateRange(true);
}

// ---------------------------------------------------------------------------------------
// Split panes

bool CPlimoKlineShowView::CanSplit(int mode) const {
  const size_t open = m_views ? m_views->klineViews.size() : 1;
  // The four-pane split, mode 2, needs at most two open views; the others at most five.
  return mode == 2 ? open <= 2 : open <= 5;
}

bool CPlimoKlineShowView::SplitFrame(int mode, const int* periods) {
  if (mode < 0 || mode > 2) return false;
  QWidget* parent = parentWidget();
  auto* frame = qobject_cast<QMdiSubWindow*>(parent);
  CVekKlineSplitWnd* owner = CVekKlineSplitWnd::OwnerOf(this);
  // The view must sit directly in an MDI frame or be a pane of a split window.
  if (!frame && !owner) return false;
  // Mode 0 gives two rows, mode 1 two columns, mode 2 a 2x2 grid.
  const int rows = mode == 1 ? 1 : 2, cols = mode == 0 ? 1 : 2;
  auto* split = new CVekKlineSplitWnd(rows, cols);
  split->setWindowTitle(windowTitle());
  // New panes open on the document's current stock: the one shown here.
  if (m_pDoc) {
    m_pDoc->m_curStockCode = m_strCode;
    m_pDoc->m_curStockKind = static_cast<StockKind>(m_nStockKind);
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) split->SetPane(r, c, new CPlimoKlineShowView(m_pDoc, m_host, Shared()));
  if (owner) {
    int r = 0, c = 0;
    // Not found as a pane: the new split is deleted and nothing changes.
    if (!owner->IsChildPane(this, &r, &c)) {
      delete split;
      return false;
    }
    owner->SetPane(r, c, split);
  } else {
    frame->setWidget(split);
  }
  split->show();
  QWidget* first = split->GetPane(0, 0);
  CVekKlineSplitWnd::MakeActive(first);
  // Mode 2 gives the four panes the four periods in row order.
  if (mode == 2 && periods) {
    for (int i = 0; i < 4; ++i) {
      auto* v = static_cast<CPlimoKlineShowView*>(split->GetPane(i / 2, i % 2));
      v->AssignPeriod(periods[i]);
      v->RecalcLayout(v->width(), v->height());
      v->ShowStock(v->m_strCode, true, true);
    }
  }
  first->setFocus();
  m_bHoldDraw = 0;
  // This view leaves the list, hides and is deleted once control is back in the event loop, since
  // its place now belongs to the split.
  Retire();
  return true;
}

void CPlimoKlineShowView::LeaveViewList() {
  if (!m_views) return;
  auto& list = m_views->klineViews;
  // Erase-remove takes out every entry of this view.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void CPlimoKlineShowView::Retire() {
  LeaveViewList();
  hide();
  deleteLater();
}

void CPlimoKlineShowView::RebuildActivePane() {
  CVekKlineSplitWnd* owner = CVekKlineSplitWnd::OwnerOf(this);
  // Outside a split the view only closes its frame.
  if (!owner) {
    CloseFrame();
    return;
  }
  // A top-level split in an MDI frame: settings go back, the panes leave the list, the frame
  // closes and the host opens the stock again. Code, kind and host are copied to locals first, and
  // only they are used after the close.
  if (qobject_cast<QMdiSubWindow*>(owner->parentWidget())) {
    const std::string code = m_strCode;
    const int kind = m_nStockKind;
    IKlineViewHost* host = m_host;
    HandBackSettings();
    // The closed window's panes must not take the stock that is to open afresh.
    for (CPlimoKlineShowView* pane : owner->findChildren<CPlimoKlineShowView*>()) pane->LeaveViewList();
    owner->parentWidget()->close();
    host->ShowStockChart(code, kind * 10);
    return;
  }
  // A nested split replaces just this pane with a fresh view.
  int r = 0, c = 0;
  if (!owner->IsChildPane(this, &r, &c)) return;
  HandBackSettings();
  auto* fresh = new CPlimoKlineShowView(m_pDoc, m_host, Shared());
  owner->SetPane(r, c, fresh);
  fresh->show();
  CVekKlineSplitWnd::MakeActive(fresh);
  fresh->setFocus();
  fresh->SetActiveChartView();
  Retire();
}

void CPlimoKlineShowView::SetActiveChartView() {
  m_bActivePane = 1;
  Repaint();
  if (!m_views) return;
  // Only one registered view stays active; each other active one is cleared and repainted.
  for (CPlimoKlineShowView* other : m_views->klineViews) {
    if (other == this || !other->m_bActivePane) continue;
    other->m_bActivePane = 0;
    other->Repaint();
  }
}

void CPlimoKlineShowView::CloseFrame() {
  // Automatic paging, timer 12, stops before the frame closes.
  m_bAutoPage = 0;
  KillTimer(12);
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
  m_host->ActivateBoard();
}

// ---------------------------------------------------------------------------------------
// Timers

void CPlimoKlineShowView::StartTimer(int id, int ms) {
  QTimer* t = m_timers[static_cast<size_t>(id)];
  if (!t) return;
  t->start(ms);
}

void CPlimoKlineShowView::KillTimer(int id) {
  if (QTimer* t = m_timers[static_cast<size_t>(id)]) t->stop();
}

bool CPlimoKlineShowView::TimerActive(int id) const {
  // Ids outside 0..40 are never active.
  if (id < 0 || id > 40) return false;
  const QTimer* t = m_timers[static_cast<size_t>(id)];
  return t && t->isActive();
}

void CPlimoKlineShowView::OnTimer(int id) {
  // A hidden view ignores every timer, though the timers keep running.
  if (!isVisible()) return;
  const int W = m_klineLayout.nWidth;
  switch (id) {
    // Timer 0 polls the live quote every 2 s once timer 1 has started it, and refreshes the tick
    // dialog when it shows its end.
    case 0: {
      StockRecord* rec = nullptr;
      if (!m_pDoc || !m_pDoc->m_stockData.IsOpen() ||
          m_pDoc->m_stockData.FindStock(m_strCode.c_str(), rec, m_nStockKind) <= 0 || !rec)
        break;
      TakeNewTrades(*rec);
      if (CTickTradeDlg* d = TickTradeDialog(); d && d->IsAtEnd()) d->Refresh();
      break;
    }
    // Timer 1 fires once, 10 s after creation, and hands over to the 2 s poll.
    case 1:
      KillTimer(1);
      StartTimer(0, 2000);
      break;
    // Timer 2 repeats every 200 ms during a right drag on the time axis: within 8 pixels of the
    // right edge it scrolls by -v/5, near the left edge by v/5 when m_dragValue is set (v = 80
    // gives 16).
    case 2: {
      if (m_nPeriod == PERIOD_MINUTE_CHART) return;
      // The pointer is kept inside the strip whatever the pointer device reports.
      const int x = std::clamp(m_ptCursor.x(), 0, std::max(0, W));
      const int v = m_pKline->m_visibleBars;
      if (x > W - 8) m_pKline->Scroll(-v / 5);
      else if (x < 8 && m_dragValue >= 0) m_pKline->Scroll(v / 5);
      Repaint();
      break;
    }
    // Timer 3 is the hover tip, 450 ms after the pointer stops; only chart window regions 5..9 get
    // one.
    case 3: {
      KillTimer(3);
      if (m_nHitRegion < 5 || m_nHitRegion > 9) return;
      const int w = m_nHitRegion - 5;
      const bool minute = m_nPeriod == PERIOD_MINUTE_CHART;
      const bool hit = minute ? m_pMinute->HitTestLine(w, m_ptCursor.x(), m_ptCursor.y()) != 0
                              : m_pKline->GetTipText(w, m_ptCursor.x(), m_ptCursor.y()) != 0;
      if (hit)
        m_pTitleTip->Show(zv::UiText(minute ? m_pMinute->m_tipText : m_pKline->m_tipText), m_ptCursor);
      else
        m_pTitleTip->Hide();
      break;
    }
    // Timer 12 pages forward by a whole grid in the grid, else by one stock, and returns before
    // the tip check.
    case 12:
      PageStock(true, m_bMultiStock ? MultiStockCount() : 1);
      return;
    // Timer 16 follows a left drag on the time axis: the bars that lay right of the press are
    // stretched from the pointer to the right edge. W = 800, 80 bars and a press at 600 give 20;
    // the pointer at 400 gives 20 * 800 / 400 = 40 bars. Fewer than 10 is refused.
    case 16: {
      KillTimer(16);
      if (!m_leftCaptured || W <= 0) return;
      const int px = std::clamp(mapFromGlobal(QCursor::pos()).x(), 0, W - 1);
      const int n = m_dragValue * W / std::max(1, W - px);
      if (n >= 10 && m_pKline->ShowLastBars(n)) Repaint();
      break;
    }
    // Zoom keys run through 2 ms timers; zooming in first saves the range for a later restore.
    case 17:
      KillTimer(17);
      DisarmDrawTool();
      m_pKline->m_savedVisibleBars = m_pKline->m_visibleBars;
      m_pKline->m_savedFirstBar = m_pKline->m_firstBar;
      m_pKline->m_savedLastBar = m_pKline->m_lastBar;
      m_pKline->ZoomIn();
      m_bZoomed = 1;
      break;
    case 18:
      KillTimer(18);
      DisarmDrawTool();
      m_pKline->ZoomOut();
      break;
    // Timer 19 drags the chart in pan mode by the pointer's move since the last step.
    case 19: {
      KillTimer(19);
      const QPoint to = mapFromGlobal(QCursor::pos());
      if (m_nHitRegion < 5 || m_nHitRegion > 9) break;
      m_pKline->m_curWindow = m_nHitRegion - 5;
      m_pKline->DragChart(m_downPoint, to);
      m_downPoint = to;
      Repaint();
      break;
    }
    case 40:
      Repaint();
      KillTimer(40);
      break;
    default:
      break;
  }
  // The tip goes away whenever another widget has focus; the cases that return skip this.
  if (QApplication::focusWidget() != this) m_pTitleTip->Hide();
}

// ---------------------------------------------------------------------------------------
// Keys

bool CPlimoKlineShowView::focusNextPrevChild(bool) { return false; }  // Tab belongs to the chart

bool CPlimoKlineShowView::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    // The keys the view acts on itself reach it before any frame accelerator; other F-keys
    // (F10, F12, ...) are the frame's.
    auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    if (key == Qt::Key_Escape || key == Qt::Key_F3 || key == Qt::Key_F4 || key == Qt::Key_F5 || key == Qt::Key_F8) {
      // Accepting the override makes Qt deliver these keys to the view as key presses.
      e->accept();
      return true;
    }
  }
  if (e->type() == QEvent::Leave) {
    // No tip stands, or comes, for a point the pointer has left.
    KillTimer(3);
    m_pTitleTip->Hide();
  }
  return QWidget::event(e);
}

void CPlimoKlineShowView::keyPressEvent(QKeyEvent* e) {
  // m_ctrl and m_shift are set only for this call, so CtrlDown sees this key's modifiers.
  m_ctrl = e->modifiers() & Qt::ControlModifier;
  m_shift = e->modifiers() & Qt::ShiftModifier;
  // PreTranslateKey gets the key first; OnKeyDown runs only when it did not consume it.
  if (e->key() == Qt::Key_X && m_ctrl) DoCommand(ID_KV_DRAW_TOOLBAR);  // the drawing bar's accelerator
  else if (!PreTranslateKey(e->key(), e->text()))
    OnKeyDown(e->key(), e->modifiers(), e->modifiers() & Qt::KeypadModifier);
  m_ctrl = m_shift = false;
  // The event is always accepted, so no parent acts on the key as well.
  e->accept();
}

void CPlimoKlineShowView::keyReleaseEvent(QKeyEvent* e) {
  // Auto-repeats keep m_bKeyHeld, so a held page key pages four stocks at a time.
  if (!e->isAutoRepeat()) m_bKeyHeld = 0;
  QWidget::keyReleaseEvent(e);
}

bool CPlimoKlineShowView::PreTranslateKey(int key, const QString& text) {
  m_bHoldDraw = 0;
  // F8 steps through the period cycle from the current period's position.
  if (key == Qt::Key_F8) {
    m_nPeriodCyclePos = PeriodCyclePosition(m_nPeriod, m_nPeriodCyclePos);
    DoCommand(ID_KV_CYCLE_MIN1 + m_nPeriodCyclePos);
    return true;
  }
  // F3 and F4 switch to the minute chart with kind 0 or 3 and run short code 3 or 4; false lets
  // OnKeyDown see the key too.
  if (key == Qt::Key_F3 || key == Qt::Key_F4) {
    AssignPeriod(PERIOD_MINUTE_CHART);
    m_nStockKind = key == Qt::Key_F3 ? 0 : 3;
    m_host->RunShortCode(key == Qt::Key_F3 ? 3 : 4);
    return false;
  }
  if (text.size() != 1) return false;
  const QChar ch = text.at(0);
  const ushort u = ch.unicode();
  // Only digits and characters 65..122 open the keyboard wizard; a lower-case letter starts it
  // upper-cased.
  if (!((u >= '0' && u <= '9') || (u >= 65 && u <= 122))) return false;
  const char first = static_cast<char>(u >= 'a' && u <= 'z' ? u - 'a' + 'A' : u);
  std::string t;
  bool isStock = false, codeMode = false;
  int kind = 0;
  // A cancelled wizard still consumes the key.
  if (!m_host->RunKeyboardWizard(first, &t, &isStock, &kind, &codeMode)) return true;
  if (t.size() == 2 && codeMode) {
    // Codes 03 and 04 show index 0 or 1 in the minute chart; 08 steps the period cycle; 05 toggles
    // between minute chart and bars.
    if (t == "03" || t == "04") {
      m_bMultiStock = 0;
      AssignPeriod(PERIOD_MINUTE_CHART);
      m_nStockKind = t == "03" ? 0 : 3;
      RecalcLayout(width(), height());
      ShowStock(IndexSymbolOf(m_pDoc, t == "03" ? 0 : 1), true, true);
      return true;
    }
    if (t == "08") {
      m_nPeriodCyclePos = PeriodCyclePosition(m_nPeriod, m_nPeriodCyclePos);
      DoCommand(ID_KV_CYCLE_MIN1 + m_nPeriodCyclePos);
      setFocus();
      return true;
    }
    if (t == "05") {
      if (m_nPeriod == PERIOD_MINUTE_CHART) SwitchToKline();
      else SwitchToMinuteChart();
      setFocus();
      return true;
    }
  }
  // Neither a code nor a stock: the text is an indicator name for the window after the active
  // sub-window.
  if (!codeMode && !isStock) {
    ShowIndicator(t, -1, true);
    return true;
  }
  if (isStock) {
    m_bZoomed = 0;
    // Ctrl with a stock builds kind and code into one text: kind 3 puts "03" before the code, the
    // form OnKlineShowCode(16) parses and lays over the chart.
    if (CtrlDown()) {
      std::string text = std::to_string(kind);
      if (kind < 10) text.insert(text.begin(), '0');
      OnKlineShowCode(16, text + t);
      return true;
    }
    m_strCode = t;
    m_nStockKind = kind;
    ShowStock(t, true, true);
    return true;
  }
  // Other two- or three-character codes run as short codes.
  if ((t.size() == 2 || t.size() == 3) && codeMode) m_host->RunShortCode(std::atoi(t.c_str()));
  return true;
}

void CPlimoKlineShowView::OnKeyDown(int key, Qt::KeyboardModifiers mods, bool keypad) {
  m_bHoldDraw = 0;
  // The cursor before the key is kept for UpdateCursor.
  const int mx = m_ptCursor.x(), my = m_ptCursor.y();
  KeyState s;
  s.minute = m_nPeriod == PERIOD_MINUTE_CHART;
  s.multiStock = m_bMultiStock != 0;
  s.crossHair = m_bCrossHair != 0;
  s.ctrl = mods & Qt::ControlModifier;
  s.keypad = keypad;
  s.windows = CurrentWindowCount();
  s.period = m_nPeriod;
  s.drawToolBarShown = m_bDrawToolBar != 0;
  if (!m_bMultiStock && m_pTitleTip) m_pTitleTip->Hide();
  const bool ctrlHeld = s.ctrl;
  m_ctrl = ctrlHeld;
  m_shift = mods & Qt::ShiftModifier;
  auto cursorUpdate = [&] { UpdateCursor(true, mx, my); };
  // Grid paging moves nine stocks when the document shows a nine-stock grid, else four.
  const int grid = m_pDoc && m_pDoc->NineStockGrid() ? 9 : 4;
  switch (ClassifyKey(key, s)) {
    case KlineKey::None: break;
    case KlineKey::CursorUpdate: cursorUpdate(); break;
    case KlineKey::NextSubChart:
      // Sub-windows cycle among windows - 1; with one window the modulus is 1 and the index stays
      // 0.
      m_pKline->m_activeSubWindow = (m_pKline->m_activeSubWindow + 1) % std::max(1, s.windows - 1);
      Repaint();
      break;
    case KlineKey::SwitchToMinute: SwitchToMinuteChart(); break;
    case KlineKey::SwitchToKline:
      m_pKline->m_resetRange = 1;
      SwitchToKline();
      break;
    case KlineKey::HisMinute: ShowHisMinute(); break;
    // A held key pages four stocks per repeat.
    case KlineKey::PagePrev: PageStock(false, m_bKeyHeld ? 4 : 1); m_bKeyHeld = 1; break;
    case KlineKey::PageNext: PageStock(true, m_bKeyHeld ? 4 : 1); m_bKeyHeld = 1; break;
    case KlineKey::PagePrevGrid: PageStock(false, grid); break;
    case KlineKey::PageNextGrid: PageStock(true, grid); break;
    case KlineKey::CursorLeft:
    case KlineKey::CursorRight:
      m_bAutoPage = 0;
      KillTimer(12);
      if (m_nPeriod != PERIOD_MINUTE_CHART) {
        if (key == Qt::Key_Left) m_pKline->MoveCursorLeft();
        else m_pKline->MoveCursorRight();
      } else {
        if (key == Qt::Key_Left) m_pMinute->MoveCursorLeft();
        else m_pMinute->MoveCursorRight();
      }
      m_bKeyHeld = 1;
      cursorUpdate();
      break;
    // Zooming is deferred to timers 17 and 18 by 2 ms.
    case KlineKey::ZoomIn: StartTimer(17, 2); break;
    case KlineKey::ZoomOut: StartTimer(18, 2); break;
    case KlineKey::DeleteLine:
      m_pSelfLineObj->DeleteSelectedLine();
      Repaint();
      break;
    case KlineKey::CursorLast:
      if (m_nPeriod != PERIOD_MINUTE_CHART) m_pKline->MoveCursorToLast();
      else m_pMinute->MoveCursorToLast();
      cursorUpdate();
      break;
    case KlineKey::CursorFirst:
      if (m_nPeriod != PERIOD_MINUTE_CHART) m_pKline->MoveCursorToFirst();
      else m_pMinute->MoveCursorToFirst();
      cursorUpdate();
      break;
    case KlineKey::NextIndicator: CycleCommonIndicator(true); break;
    case KlineKey::PrevIndicator: CycleCommonIndicator(false); break;
    case KlineKey::PanelTab: CyclePanelTab(1); cursorUpdate(); break;
    case KlineKey::MaCycle: {
      // The MA cycle is shared by the views and runs through five steps.
      int& cycle = Shared().maCycle;
      ShowIndicator(MaCycleName(cycle), 0, true);
      cycle = (cycle + 1) % 5;
      break;
    }
    case KlineKey::MinuteKindNext:
    case KlineKey::MinuteKindPrev: {
      const int w = std::clamp(m_pKline->m_activeSubWindow + 1, 0, 4);
      const bool index = IsIndexCode(m_strCode);
      const int32_t k = MinuteWindowKindOf(m_layout, index, w);
      // Seven minute window kinds: End steps forward, the other key back by (k + 6) % 7, so 0 goes
      // to 6.
      SetMinuteWindowKind(m_layout, index, w, key == Qt::Key_End ? (k + 1) % 7 : (k + 6) % 7);
      Repaint();
      break;
    }
    case KlineKey::EscCrossHair:
      m_bCrossHair = 0;
      ShowFloatingWindows(false);
      Repaint();
      break;
    case KlineKey::EscDrawToolBar: ShowDrawToolBar(false); break;
    case KlineKey::EscClose: CloseFrame(); break;
    case KlineKey::EscLeaveGrid:
      m_pKline->m_resetRange = 1;
      m_bMultiStock = 0;
      ShowStock(m_strCode, true, true);
      break;
  }
  // The modifiers set for this key end here.
  m_ctrl = m_shift = false;
}

void CPlimoKlineShowView::ShowHisMinute() {
  const int bar = m_pKline->m_cursorBar;
  // The cursor must sit on a loaded bar.
  if (bar < 0 || bar >= m_nBars) return;
  const KlineRecord& day = m_pBars[static_cast<size_t>(bar)];
  if (CHisMinuteDlg* dlg = m_host->HisMinuteDialog()) {
    dlg->SetDayBar(&day);
    // The previous close is given only when the bar before is in view, past m_firstBar; 0 leaves
    // change and amplitude empty.
    dlg->SetPrevClose(bar > m_pKline->m_firstBar ? m_pBars[static_cast<size_t>(bar - 1)].close : 0.0f);
    dlg->SetCapital(GetCapital(m_pDoc, StockRecordOf()));
    dlg->show();
    dlg->raise();
    // The dialog drops old minutes until the request's answer is handed in.
    dlg->FreeData();
  }
  // The request goes out whether or not the host has a dialog.
  m_host->RequestHistMinute(m_strCode, m_nStockKind, day.time);
}

void CPlimoKlineShowView::CycleCommonIndicator(bool forward) {
  if (!m_pDoc) return;
  const auto& list = m_pDoc->m_formulaLists[0];
  const int len = static_cast<int>(list.size());
  if (len == 0) return;
  // Only sub-windows 1 to 4 cycle.
  const int w = std::clamp(m_pKline->m_activeSubWindow + 1, 1, 4);
  const std::string current = WindowName(w);
  // k = len marks the current indicator as not found in the list.
  int k = len;
  for (int i = 0; i < len; ++i)
    if (list[static_cast<size_t>(i)] && list[static_cast<size_t>(i)]->m_name == current) {
      k = i;
      break;
    }
  // At most one lap of the list, taking only formulas with commonFlag; with none the slot stays as
  // it is, though the chart still repaints.
  for (int step = 0; step < len; ++step) {
    k = forward ? (k + 1) % len : (k <= 0 ? len - 1 : k - 1);
    const CFormularContent* f = list[static_cast<size_t>(k)];
    if (f && f->m_block.commonFlag) {
      zv::CopyGbkField(m_layout.klineSlots[w].indicator, sizeof m_layout.klineSlots[w].indicator, f->m_name);
      break;
    }
  }
  m_pKline->m_dataChanged = 1;
  m_pKline->m_resetRange = 0;
  Repaint();
}

void CPlimoKlineShowView::CyclePanelTab(int direction) {
  // Seven panel tabs, 0..6, wrapping both ways.
  m_nPanelTab = direction == 1 ? (m_nPanelTab >= 6 ? 0 : m_nPanelTab + 1) : (m_nPanelTab <= 0 ? 6 : m_nPanelTab - 1);
  RedrawSidePanel(true);
}

// ---------------------------------------------------------------------------------------
// Mouse

void CPlimoKlineShowView::HitTest(QPoint p) {
  // The grid has no hit regions.
  if (m_bMultiStock) return;
  HitGeometry g;
  g.layout = &CurrentLayout();
  g.windows = CurrentWindowCount();
  g.T = m_nTitleHeight;
  g.A = m_nAxisWidth;
  g.P = m_nPanelWidth;
  g.minute = m_nPeriod == PERIOD_MINUTE_CHART;
  g.panelShown = m_nShowPanel > 0;
  g.clientRight = width();
  g.clientBottom = height();
  int linePart = -1;
  const ChartLayout& l = m_klineLayout;
  const CKlineSelfLines& sl = *m_pSelfLineObj;
  // A pending three-anchor line keeps the pointer for its third press.
  if (m_nPeriod != PERIOD_MINUTE_CHART && m_nDrawTool == -1 && !(m_bHoldDraw && sl.m_placementDone == 0) && p.x() < l.nWidth &&
      p.y() >= m_nTitleHeight && p.y() < l.nBottom[0] - 2) {
    QPoint at = p;
    linePart = m_pSelfLineObj->SelectLineAt(&at);
  }
  // HitRegion also gets the previous region and the drawn-line part under the pointer, -1 for
  // none.
  m_nHitRegion = HitRegion(g, p.x(), p.y(), m_nHitRegion, linePart);
  SetCursorForRegion();
  // The old x goes to UpdateCursor so it can tell a pointer move from a stand-still.
  const int oldX = m_ptCursor.x(), oldY = m_ptCursor.y();
  m_ptCursor = p;
  UpdateCursor(false, oldX, oldY);
}

void CPlimoKlineShowView::UpdateCursor(bool byKey, int x, int /*y*/) {
  // m_bInUpdateCursor marks a key-driven cursor: DrawCursorTimeLabel then labels the cursor bar
  // rather than the pointer's; a mouse move clears it at the end.
  if (byKey) m_bInUpdateCursor = 1;
  const int mx = m_ptCursor.x();
  if (m_bCrossHair && m_nPeriod != PERIOD_MINUTE_CHART) {
    m_pKline->m_curWindow = 0;
    m_pKline->SetSubWindowRect(0);
    const int bar = m_pKline->PixelToBars(mx) + m_pKline->m_firstBar;
    // Past the last bar the cursor stays on the last bar.
    if (bar > m_pKline->m_lastBar) {
      m_pKline->m_cursorBar = std::max(0, m_pKline->m_lastBar);
    } else if (!byKey && !m_bInUpdateCursor) {
      m_pKline->m_cursorClose = m_fCursorValue;
      // A mouse cursor moves to the pointer's bar only when x changed, or when the plot has at
      // least one pixel per bar.
      if (mx != x || m_klineLayout.nWidth >= m_pKline->m_visibleBars)
        m_pKline->m_cursorBar = std::clamp(bar, m_pKline->m_firstBar, std::max(m_pKline->m_firstBar, m_pKline->m_lastBar));
    }
    ClampCrossHairToBars();
  }
  if (m_bCrossHair && m_nPeriod == PERIOD_MINUTE_CHART) {
    CVekKlineMin1& m = *m_pMinute;
    m.m_curWindow = 0;
    m.SetSubWindowRect(0);
    const int L = m_minuteLayout.nLeft, R = m_minuteLayout.nWidth;
    if (R > L) {
      // The pointer's share of the minute plot: L = 40, R = 840, 240 bars and x = 440 give bar 120
      // past the first; outside the bars it snaps to 0 or the last bar.
      const int bar = (mx - L) * m.m_visibleBars / (R - L) + m.m_firstBar;
      if (bar > m.m_lastBar || bar < 0) {
        m.m_cursorBar = bar < 0 ? 0 : m.m_lastBar;
      } else if (!byKey) {
        m.m_cursorClose = m_fCursorValue;
        m.m_cursorBar = std::clamp(bar, m.m_firstBar, std::max(m.m_firstBar, m.m_lastBar));
      }
    }
  }
  if (!byKey) m_bInUpdateCursor = 0;
  UpdateOverlay();
  ShowDataWindow(false);
  // A key moved the cursor bar: the chip and queue pictures follow it.
  if (byKey && (m_nPanelTab == 4 || m_nPanelTab == 5) && PanelTabKind(m_layout, m_nPanelTab) > 0) RedrawSidePanel(true);
}

void CPlimoKlineShowView::ClampCrossHairToBars() {
  // The line, the time label and the data window all show the cursor bar: a pointer beyond the
  // bars, or bars that changed under the line, put the cursor on the nearest bar and the cross
  // on its close, as a key would.
  CVekKlineShowKline& k = *m_pKline;
  if (!m_bCrossHair || m_nPeriod == PERIOD_MINUTE_CHART || m_bMultiStock || m_nBars <= 0 || k.m_visibleBars <= 0)
    return;
  // The last bar is kept inside the loaded bars: first 100, lastBar 200 and 150 bars give 149.
  const int first = k.m_firstBar, last = std::max(k.m_firstBar, std::min(k.m_lastBar, m_nBars - 1));
  const int clamped = std::clamp(k.m_cursorBar, first, last);
  // Nothing to do when the cursor is in range and the pointer lies on that same bar.
  if (clamped == k.m_cursorBar && k.PixelToBars(m_ptCursor.x()) + first == clamped) return;
  k.m_cursorBar = clamped;
  k.m_curWindow = 0;
  k.SetSubWindowRect(0);
  k.PlaceCrossHair(false, false);
  // The pointer takes the cross-hair position left in m_crossX and m_crossY after PlaceCrossHair.
  m_ptCursor = QPoint(m_crossX, m_crossY);
  UpdateOverlay();
  if (m_pDataWindow && m_pDataWindow->isVisible()) m_pDataWindow->update();
}

void CPlimoKlineShowView::EndBorderDrag(int border, int y) {
  // Only a border that really moved marks the data changed and lays the view out again.
  if (::EndBorderDrag(m_layout, m_nPeriod == PERIOD_MINUTE_CHART, CurrentLayout(), m_nTitleHeight, border, y)) {
    m_pKline->m_dataChanged = 1;
    m_pKline->m_resetRange = 0;
    ApplyLayout(width(), height());
  }
}

void CPlimoKlineShowView::ZoomToSelection(bool apply) {
  VisibleRange range{m_pKline->m_visibleBars, m_pKline->m_firstBar, m_pKline->m_lastBar};
  // Applying saves the current range for a later restore and zooms to the dragged span; otherwise
  // the saved range comes back.
  if (apply) {
    VisibleRange saved;
    const bool zoomed = ZoomRangeToSelection(&range, &saved, m_downPoint.x(), m_dragPoint.x(), m_klineLayout.nWidth);
    m_pKline->m_savedVisibleBars = saved.visible;
    m_pKline->m_savedFirstBar = saved.first;
    m_pKline->m_savedLastBar = saved.last;
    if (zoomed) m_bZoomed = 1;
  } else {
    RestoreZoomRange(&range, {m_pKline->m_savedVisibleBars, m_pKline->m_savedFirstBar, m_pKline->m_savedLastBar});
  }
  m_pKline->m_visibleBars = range.visible;
  m_pKline->m_firstBar = range.first;
  m_pKline->m_lastBar = range.last;
  m_pKline->ValidateRange(true);
  m_pKline->m_recalcRange = 1;
  Repaint();
}

void CPlimoKlineShowView::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // A press gives the keys to the chart.
  setFocus();
  // The tip would stand over the menu a press opens, or over what the press changes.
  m_pTitleTip->Hide();
  if (e->button() == Qt::LeftButton) OnLeftDown(p);
  else if (e->button() == Qt::RightButton) OnRightDown(p);
}

void CPlimoKlineShowView::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::LeftButton) OnLeftUp(p);
  else if (e->button() == Qt::RightButton) OnRightUp(p);
}

void CPlimoKlineShowView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnDoubleClick(e->position().toPoint());
}

void CPlimoKlineShowView::wheelEvent(QWheelEvent* e) {
  const int delta = e->angleDelta().y();
  if (delta == 0) return;
  // One notch is 120; up to one notch pages one stock, more page one per notch, and scrolling down
  // goes forward: -360 pages three stocks forward.
  const int m = std::abs(delta) / 120;
  PageStock(delta <= 0, m < 2 ? 1 : m);
  e->accept();
}

void CPlimoKlineShowView::OnLeftDown(QPoint p) {
  if (m_bMultiStock) return;
  HitTest(p);
  const int r = m_nHitRegion;
  // A press during another capture starts no new gesture, but a press in a chart window still
  // selects the line under it.
  if (!m_leftCaptured && !m_rightCaptured) PressRegion(p, r);
  if (r >= 5 && r <= 9) SelectLineUnderCursor(r - 5);
}

void CPlimoKlineShowView::SelectLineUnderCursor(int w) {
  const bool minute = m_nPeriod == PERIOD_MINUTE_CHART;
  CVekKlineShowKline& chart = minute ? static_cast<CVekKlineShowKline&>(*m_pMinute) : *m_pKline;
  // -100 stands for no line, so a miss clears the selection.
  int hw = -100, hl = -100;
  if (!chart.HitTestLine(w, m_ptCursor.x(), m_ptCursor.y(), &hw, &hl)) hw = hl = -100;
  if (chart.SelectLine(hw, hl)) Repaint();
}

void CPlimoKlineShowView::PressRegion(QPoint p, int r) {
  m_captureRegion = r;
  const int W = CurrentLayout().nWidth;
  // Regions 1..4 are window borders; m_dragValue 0 means the border has not moved yet.
  if (r >= 1 && r <= 4) {
    m_dragValue = 0;
    m_leftCaptured = true;
  } else if ((r >= 5 && r <= 9) || (r >= 58 && r <= 61)) {
    // Regions 6..9 make their sub-window active, 6 being sub-window 0.
    if (r > 5 && r <= 9) m_pKline->m_activeSubWindow = r - 6;
    m_leftCaptured = true;
    OnChartLButtonDown(p);
  } else if (r == 11 && m_nPeriod != PERIOD_MINUTE_CHART) {
    // On the time axis m_dragValue counts the bars right of the press: W = 800, 80 bars and x =
    // 600 give 20, which timer 16 stretches.
    m_dragValue = W > 0 ? (W - p.x()) * m_pKline->m_visibleBars / W : 0;
    m_leftCaptured = true;
  } else if (r >= 25 && r <= 28) {
    m_pKline->m_activeSubWindow = r - 25;
    Repaint();
  } else if (r == 46 || r == 47) {
    // Removes or adds a window of the current mode, within 1..5.
    int& n = m_nPeriod == PERIOD_MINUTE_CHART ? m_layout.minuteWindowCount : m_layout.klineWindowCount;
    n = std::clamp(n + (r == 47 ? 1 : -1), 1, 5);
    m_pKline->m_dataChanged = 1;
    ApplyLayout(width(), height());
  } else if (r == 48) {
    m_nShowPanel = m_nShowPanel > 0 ? 0 : 1;
    ApplyLayout(width(), height());
  } else if (r == 70 && m_nShowPanel > 0) {
    m_dragValue = 0;
    m_leftCaptured = true;
  } else if (r == 36) {
    EnterMultiStock();
  } else if (r == 37) {
    if (m_pScrollBar) m_pScrollBar->setValue(0);
    SelectPanelTab(p.x(), p.y());
  }
}

void CPlimoKlineShowView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // The host peeks at a placeholder while the pointer is within 5 pixels of the right edge and no
  // button is captured.
  if (!m_leftCaptured && !m_rightCaptured) m_host->PeekPlaceholderView(p.x() >= width() - 5);
  if (m_bMultiStock) return;
  if (!m_leftCaptured && !m_rightCaptured) {
    if (p != m_ptCursor) {
      // A tip left standing would be moved to the next point with the last one's text.
      m_pTitleTip->Hide();
      StartTimer(3, 450);
    }
    HitTest(p);
    m_mousePoint = p;
    FollowMouseInPanel(p.x());
    return;
  }
  const int r = m_captureRegion;
  const ChartLayout& l = CurrentLayout();
  if (m_leftCaptured && r >= 1 && r <= 4) {
    // The guide follows the pointer inside the two windows the border separates.
    const int top = r == 1 ? m_nTitleHeight : l.nBottom[r - 2] + m_nTitleHeight;
    m_dragValue = std::clamp(p.y(), top, std::max(top, l.nBottom[r] - 2));
    m_ptCursor = p;
    update();
  } else if (m_leftCaptured && r == 70) {
    // The panel splitter follows x, kept inside the widget.
    m_dragValue = std::clamp(p.x(), 1, std::max(1, width() - 1));
    update();
  } else if (m_leftCaptured && r == 11) {
    // A left drag on the time axis clamps x to the plot and lets timer 16 do the zoom.
    m_ptCursor = QPoint(std::clamp(p.x(), 0, std::max(0, l.nWidth - 1)), p.y());
    StartTimer(16, 2);
  } else if (m_rightCaptured && r == 11) {
    // A right drag only records the pointer; timer 2 scrolls from it.
    m_ptCursor = QPoint(std::clamp(p.x(), 0, std::max(0, l.nWidth)), p.y());
  } else if ((r >= 5 && r <= 9) || (r >= 58 && r <= 61)) {
    TrackMouseDrawing(p);
  }
}

void CPlimoKlineShowView::OnLeftUp(QPoint p) {
  if (!m_leftCaptured) {
    // A release without a capture goes to the chip buttons.
    ChipButtonsAt(p);
    return;
  }
  m_leftCaptured = false;
  const int r = m_captureRegion;
  if (r >= 1 && r <= 4) {
    DisarmDrawTool();
    // A border released without moving, m_dragValue still 0, changes nothing.
    if (m_dragValue > 0) EndBorderDrag(r - 1, m_dragValue);
  } else if ((r >= 5 && r <= 9) || (r >= 58 && r <= 61)) {
    OnChartLButtonUp(p.x(), p.y(), false);
  } else if (r == 70 && m_nShowPanel > 0) {
    DisarmDrawTool();
    // The panel takes everything right of the release point, when that point is inside the widget.
    if (m_dragValue > 0 && p.x() > 0 && width() - p.x() > 0) m_nPanelWidth = width() - p.x();
    ApplyLayout(width(), height());
  }
  m_dragValue = -1;
  update();
}

void CPlimoKlineShowView::OnRightDown(QPoint p) {
  // Right presses in the grid or over the shown panel are ignored.
  if (m_bMultiStock || (m_nShowPanel > 0 && p.x() > width() - m_nPanelWidth)) return;
  HitTest(p);
  if (m_leftCaptured || m_rightCaptured) return;
  const int r = m_nHitRegion;
  m_captureRegion = r;
  if (r >= 5 && r <= 9) {
    m_rightCaptured = true;
    OnChartLButtonDown(p);
  } else if (r == 11 && m_nPeriod != PERIOD_MINUTE_CHART) {
    m_dragValue = p.x();
    m_rightCaptured = true;
    // A right press on the time axis starts the 200 ms scroll timer.
    StartTimer(2, 200);
  }
}

void CPlimoKlineShowView::OnRightUp(QPoint p) {
  if (m_bMultiStock) return;
  if (m_rightCaptured) {
    m_rightCaptured = false;
    const int r = m_captureRegion;
    if (r >= 5 && r <= 9) {
      m_nOverlayAtMouse = -1;
      int hw = -1, hl = -1;
      if (m_nPeriod != PERIOD_MINUTE_CHART) {
        // A hit with both indexes set is a drawn line and opens the line menu; a hit with window
        // -1 records the overlay under the pointer for the menu.
        if (m_pKline->HitTestLine(r - 5, m_ptCursor.x(), m_ptCursor.y(), &hw, &hl)) {
          if (hw != -1 && hl != -1) {
            m_dragValue = -1;
            ShowContextMenu(155, 9);
            return;
          }
          if (hw == -1 && hl >= 0) m_nOverlayAtMouse = hl;
        }
      } else if (m_pMinute->m_overlayCount > 0 &&
                 m_pMinute->HitTestLine(r - 5, m_ptCursor.x(), m_ptCursor.y(), &hw, &hl) && hw == 0 && hl >= 1) {
        // Line 0 of the price window is the stock itself; lines 1.. are the overlays in order.
        m_nOverlayAtMouse = hl - 1;
      }
      OnChartLButtonUp(p.x(), p.y(), true);
    } else if (r == 11 && m_nPeriod != PERIOD_MINUTE_CHART) {
      KillTimer(2);
    }
    m_dragValue = -1;
    update();
    return;
  }
  // Without a capture, the release region picks a context menu.
  switch (m_nHitRegion) {
    case 12: ShowContextMenu(155, 0); break;
    case 14: ShowContextMenu(155, 6); break;
    case 24: ShowContextMenu(155, 3); break;
    case 37:
      // Only panel tabs from 4 up have a menu.
      if (m_nPanelTab > 3) ShowContextMenu(155, 100);
      break;
    case 58: case 59: case 60: case 61:
      // The line under the pointer is the one the menu edits.
      m_pSelfLineObj->m_selected = m_pSelfLineObj->m_current;
      m_pSelfLineObj->m_hasSelection = 1;
      ShowContextMenu(155, 5);
      break;
    default: break;
  }
}

void CPlimoKlineShowView::OnDoubleClick(QPoint p) {
  if (m_bMultiStock) {
    LeaveMultiStockAt(p);
    return;
  }
  HitTest(p);
  const int r = m_nHitRegion;
  // Region 110 with panel tab 0 opens the tick trade dialog; the main window, region 5, toggles
  // between minute chart and bars.
  if (r == 110 && m_nPanelTab == 0) {
    OpenTickTradeDialog();
    return;
  }
  if (r == 5) {
    if (m_nPeriod != PERIOD_MINUTE_CHART) SwitchToMinuteChart();
    else SwitchToKline();
    return;
  }
  if (m_nPeriod == PERIOD_MINUTE_CHART) return;
  int w = -1;
  // Regions 6..9 and 106..109 both name sub-windows 1..4.
  if (r >= 6 && r <= 9) w = r - 5;
  else if (r >= 106 && r <= 109) w = r - 105;
  if (w < 0) return;
  // The layout is restored when any sub-window body is double-clicked while enlarged, or when the
  // enlarged window is named again.
  if ((m_pSavedLayout && r >= 6 && r <= 9) || w == m_nEnlargedWindow) {
    if (m_pSavedLayout) m_layout = *m_pSavedLayout;
    m_pSavedLayout.reset();
    m_nEnlargedWindow = -1;
  } else {
    // The layout from before enlarging is saved once; enlarging another window starts again from
    // it.
    if (!m_pSavedLayout) m_pSavedLayout = std::make_unique<KlineLayoutSettings>(m_layout);
    else m_layout = *m_pSavedLayout;
    m_nEnlargedWindow = w;
    const int n = std::clamp(m_layout.klineWindowCount, 1, 5);
    // The other sub-windows give their height to w, while window 0 keeps its own: ratios 30, 20
    // and 20 for windows 1..3 with w = 2 become 0, 70 and 0.
    for (int i = 1; i < n; ++i) {
      if (i == w) continue;
      m_layout.klineSlots[w].heightRatio += m_layout.klineSlots[i].heightRatio;
      m_layout.klineSlots[i].heightRatio = 0;
    }
  }
  m_pKline->m_dataChanged = 1;
  m_pKline->m_resetRange = 0;
  ApplyLayout(width(), height());
}

// ---------------------------------------------------------------------------------------
// Chart gestures and drawn lines

namespace {
// Text and arrows move as one point; pitchfork and stock box need three anchors.
bool MovedWhole(int kind) { return kind == SLT_TEXT || kind == SLT_BUY_ARROW || kind == SLT_SELL_ARROW; }
bool ThreeAnchor(int kind) { return kind == SLT_PITCHFORK || kind == SLT_STOCK_BOX; }
}  // namespace

QRect CPlimoKlineShowView::ChartWindowBody(int w) const {
  const ChartLayout& l = CurrentLayout();
  const int n = CurrentWindowCount();
  w = std::clamp(w, 0, n - 1);
  const int left = m_nPeriod == PERIOD_MINUTE_CHART ? l.nLeft : 0;
  const int top = w == 0 ? m_nTitleHeight : l.nBottom[w - 1] + m_nTitleHeight;
  // A window's body below its title, ending 2 pixels above its bottom; in the minute chart it
  // starts at the left axis.
  return QRect(QPoint(left, top), QPoint(std::max(left, l.nWidth), std::max(top, l.nBottom[w] - 2)));
}

void CPlimoKlineShowView::ArmDrawTool(int tool) {
  CKlineSelfLines& sl = *m_pSelfLineObj;
  // An out-of-range tool disarms drawing.
  if (tool < 0 || tool >= SLT_COUNT) {
    DisarmDrawTool();
    return;
  }
  sl.m_drawingOn = 1;
  // A three-anchor tool chosen again starts its placement afresh.
  if (ThreeAnchor(tool)) sl.m_awaitThird = 0;
  m_nDrawTool = tool;
  SetCursorForRegion();
}

void CPlimoKlineShowView::ShowDrawToolBar(bool show) {
  m_bDrawToolBar = show ? 1 : 0;
  if (!show) {
    if (m_pDrawToolBar) m_pDrawToolBar->hide();
    DisarmDrawTool();
    return;
  }
  const bool first = !m_pDrawToolBar;
  if (!m_pDrawToolBar) {
    // A floating bar of its own, which never takes the keys from the chart.
    m_pDrawToolBar = new QWidget(this, Qt::Tool);
    m_pDrawToolBar->setWindowTitle(QString::fromUtf8("画线工具"));
    m_pDrawToolBar->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* grid = new QGridLayout(m_pDrawToolBar);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(1);
    QFont small = font();
    small.setPixelSize(11);
    // 26 buttons, ids 699..724, two per row; each runs its id as a command and gives the keys back
    // to the chart.
    for (int id = 699; id <= 724; ++id) {
      auto* b = new QToolButton(m_pDrawToolBar);
      b->setText(QString::fromUtf8(SelfLineToolName(id - 700)));
      b->setFont(small);
      b->setFixedSize(84, 18);
      b->setFocusPolicy(Qt::NoFocus);
      connect(b, &QToolButton::clicked, this, [this, id] {
        DoCommand(id);
        setFocus();
      });
      grid->addWidget(b, (id - 699) / 2, (id - 699) % 2);
    }
    m_pDrawToolBar->adjustSize();
  }
  if (first) {
    // Floated at (screen width - 400, screen height / 4); later showings keep where the user put it.
    const QRect screenRect = screen() ? screen()->geometry() : QRect(0, 0, 1024, 768);
    m_pDrawToolBar->move(screenRect.left() + screenRect.width() - 400, screenRect.top() + screenRect.height() / 4);
  }
  m_pDrawToolBar->show();
  m_pDrawToolBar->raise();
}

void CPlimoKlineShowView::DisarmDrawTool() {
  CKlineSelfLines& sl = *m_pSelfLineObj;
  sl.m_drawingOn = 0;
  sl.m_refKind = -1;
  m_nDrawTool = -1;
  m_trackingLine = false;
}

bool CPlimoKlineShowView::WorkingLineFits() {
  // The drawing object decides whether its working line lies inside the chart while drawing
  // it; a tiny scratch image lets it decide without touching the screen.
  QImage scratch(1, 1, QImage::Format_RGB32);
  QPainter p(&scratch);
  m_pSelfLineObj->DrawLine(p, 0);
  return m_pSelfLineObj->m_drawable != 0;
}

void CPlimoKlineShowView::OnChartLButtonDown(QPoint p) {
  const int r = m_nHitRegion;
  if (!((r >= 5 && r <= 9) || (r >= 58 && r <= 61))) return;
  CKlineSelfLines& sl = *m_pSelfLineObj;
  // While held, paintEvent shows the frozen picture with the gesture drawn over it.
  m_bHoldDraw = 1;
  m_trackingLine = false;
  m_anchorRefused = false;
  m_movingKind = -1;
  // The marks of the line selected so far are part of the picture: it is composed again.
  if (std::exchange(sl.m_hasSelection, 0) == 1) Repaint();
  // Regions 58..61 grab a drawn line, 58..60 by an anchor and 61 by its body; the minute chart has
  // no drawn lines to grab.
  if (r >= 58) {
    KillTimer(3);
    if (m_nPeriod == PERIOD_MINUTE_CHART) return;
    sl.m_drawingOn = 1;
    std::copy(std::begin(sl.m_prevAnchor), std::end(sl.m_prevAnchor), sl.m_anchor);
    m_movingKind = sl.m_toolKind = sl.m_hitKind;
    sl.m_selected = sl.m_current;
    if (MovedWhole(m_movingKind)) {
      // The line leaves the stored set while it moves and comes back at the release.
      const std::string text = sl.m_text;
      const QPoint anchor = sl.m_anchor[0];
      sl.m_hasSelection = 1;
      sl.DeleteSelectedLine();
      ComposePicture();
      sl.m_toolKind = m_movingKind;
      sl.m_text = text;
      sl.m_anchor[0] = anchor;
    } else {
      sl.m_hasSelection = 1;
      // A body drag keeps the press point and the anchors it started from.
      if (r == 61) {
        m_downPoint = p;
        for (int k = 0; k < SelfLineAnchorCount(m_movingKind); ++k) sl.m_baseAnchor[k] = sl.m_anchor[k];
      } else {
        sl.m_anchorIndex = r - 58;
      }
      std::copy(std::begin(sl.m_anchor), std::end(sl.m_anchor), sl.m_prevAnchor);
    }
    update();
    return;
  }
  m_downPoint = m_dragPoint = p;
  // New lines are drawn only in the main window of the bar chart while drawing is on.
  if (r != 5 || m_nPeriod == PERIOD_MINUTE_CHART || !sl.m_drawingOn) return;
  KillTimer(3);
  sl.m_toolKind = m_nDrawTool;
  if (m_nDrawTool < 0) return;
  const int kind = m_nDrawTool;
  auto place = [&](int k) {
    QPoint at = p;
    sl.m_anchorIndex = k;
    if (sl.SetAnchorPoint(&at) < 0) m_anchorRefused = true;
  };
  // Three-anchor tools: the first press sets anchors 0 and 1 at the press, the press after the
  // first release sets anchor 2.
  if (ThreeAnchor(kind)) {
    sl.m_fullThreeAnchor = sl.m_awaitThird;
    if (!sl.m_awaitThird) {
      for (int k = 0; k < 2; ++k) {
        place(k);
        sl.m_prevAnchor[k] = sl.m_anchor[k];
      }
      sl.m_anchorIndex = 1;
    } else {
      place(2);
      sl.m_prevAnchor[2] = sl.m_anchor[2];
    }
    return;
  }
  // Other tools put every anchor at the press; the drag then moves anchor 1.
  for (int k = 0; k < SelfLineAnchorCount(kind); ++k) place(k);
  std::copy(std::begin(sl.m_anchor), std::end(sl.m_anchor), sl.m_prevAnchor);
  // The text tool asks for its text at once.
  if (kind != SLT_TEXT || m_anchorRefused) return;
  m_ptMouseDown = sl.m_anchor[0];
  sl.m_prevAnchor[0] = sl.m_anchor[0];
  sl.m_toolKind = -1;
  std::string text;
  const QPoint screen = mapToGlobal(m_ptMouseDown);
  bool ok = false;
  // m_askNoteText, when set, answers instead of the input box.
  if (m_askNoteText) {
    ok = m_askNoteText(screen, &text);
  } else {
    CInputBoxDlg box(this, screen);
    ok = box.exec() == QDialog::Accepted;
    text = box.Text();
  }
  sl.m_toolKind = kind;  // cancelled or not, the release disarms the note tool
  if (ok) {
    // The text is stored as GBK.
    sl.m_text = zv::Utf8ToGbk(text);
    sl.m_anchor[0] = sl.m_prevAnchor[0];
    sl.AddLine();
    Repaint();
  }
  // The modal box took the button's release: the gesture ends here.
  if (m_leftCaptured) {
    m_leftCaptured = false;
    OnChartLButtonUp(p.x(), p.y(), false);
  }
}

void CPlimoKlineShowView::TrackMouseDrawing(QPoint p) {
  const int r = m_captureRegion;
  CKlineSelfLines& sl = *m_pSelfLineObj;
  // The pointer stays inside the window the press began in.
  const QRect body = ChartWindowBody(r >= 5 && r <= 9 ? r - 5 : 0);
  p = QPoint(std::clamp(p.x(), body.left(), body.right()), std::clamp(p.y(), body.top(), body.bottom()));
  if (r >= 5 && r <= 9) {
    // Without an armed tool, drawing is off.
    if (m_nDrawTool == -1) sl.m_drawingOn = 0;
    if (sl.m_drawingOn) {
      if (r != 5 || m_nPeriod == PERIOD_MINUTE_CHART) return;
      const int kind = sl.m_toolKind = m_nDrawTool;
      // Text, arrows, parallel and Gann lines are placed by the click alone, so dragging does
      // nothing.
      if (MovedWhole(kind) || kind < 0 || kind == SLT_PARALLEL || kind == SLT_GANN_UP || kind == SLT_GANN_DOWN) return;
      if (ThreeAnchor(kind) && sl.m_awaitThird) return;
      if (m_anchorRefused) return;
      // Anchor 0 stays at the press while anchor 1 follows the pointer.
      sl.m_anchor[0] = sl.m_prevAnchor[0];
      sl.m_anchor[1] = sl.m_prevAnchor[1];
      sl.m_anchorIndex = 1;
      QPoint at = p;
      sl.SetAnchorPoint(&at);
      sl.m_prevAnchor[0] = sl.m_anchor[0];
      sl.m_prevAnchor[1] = sl.m_anchor[1];
      m_trackingLine = true;
      update();
    } else if (!m_pKline->m_panMode || m_nPeriod == PERIOD_MINUTE_CHART) {
      m_dragPoint = p;
      update();
    } else {
      StartTimer(19, 2);
    }
    return;
  }
  // Editing a grabbed line starts each move from the anchors the last step left.
  if (m_nPeriod == PERIOD_MINUTE_CHART || m_movingKind < 0) return;
  std::copy(std::begin(sl.m_prevAnchor), std::end(sl.m_prevAnchor), sl.m_anchor);
  sl.m_toolKind = m_movingKind;
  QPoint at = p;
  if (MovedWhole(m_movingKind)) {
    sl.m_anchorIndex = 0;
    sl.SetAnchorPoint(&at);
  } else {
    if (ThreeAnchor(m_movingKind)) sl.m_fullThreeAnchor = 1;
    // Regions 58..60 move their own anchor; 61 moves the whole line by the offset from the press.
    if (r < 61) {
      sl.m_anchorIndex = r - 58;
      sl.SetAnchorPoint(&at);
    } else {
      sl.MoveLine(p.x() - m_downPoint.x(), p.y() - m_downPoint.y());
    }
  }
  std::copy(std::begin(sl.m_anchor), std::end(sl.m_anchor), sl.m_prevAnchor);
  update();
}

void CPlimoKlineShowView::OnChartLButtonUp(int x, int y, bool byRight) {
  // The release x is kept left of the axis, and of the panel when it shows.
  const int limit = std::max(0, width() - (m_nShowPanel > 0 ? m_nPanelWidth : 0) - m_nAxisWidth);
  m_dragPoint = QPoint(std::clamp(x, 0, limit), y);
  m_downPoint.setX(std::clamp(m_downPoint.x(), 0, limit));
  m_bHoldDraw = 0;
  m_trackingLine = false;
  CKlineSelfLines& sl = *m_pSelfLineObj;
  const int r = m_captureRegion;
  const int W = CurrentLayout().nWidth;
  // End of a line edit: text and arrows go back into the stored set, selected; other lines are
  // converted, lose their alert and are saved.
  if (!byRight && r >= 58 && r <= 61) {
    const int kind = m_movingKind;
    m_movingKind = -1;
    if (m_nPeriod == PERIOD_MINUTE_CHART || kind < 0) {
      RedrawChart();
      return;
    }
    std::copy(std::begin(sl.m_prevAnchor), std::end(sl.m_prevAnchor), sl.m_anchor);
    sl.m_toolKind = kind;
    if (MovedWhole(kind)) {
      sl.AddLine();
      sl.m_hasSelection = 1;
    } else if (sl.m_selected >= 0 && sl.m_selected < static_cast<int>(sl.m_lines.size())) {
      sl.ConvertLine(sl.m_selected, 1, 0);
      sl.SetLineAlert(sl.m_selected, 0);
      sl.SaveLines();
    }
    sl.m_fullThreeAnchor = 0;
    Repaint();
    return;
  }
  if (!byRight && sl.m_drawingOn) {
    if (m_nPeriod == PERIOD_MINUTE_CHART || r != 5 || sl.m_toolKind < 0) {
      RedrawChart();
      return;
    }
    const int kind = m_nDrawTool;
    sl.m_hasSelection = 0;
    sl.m_toolKind = kind;
    std::copy(std::begin(sl.m_prevAnchor), std::end(sl.m_prevAnchor), sl.m_anchor);
    // The note was already added at the press: the release only disarms.
    if (kind == SLT_TEXT) {
      m_nDrawTool = -1;
      Repaint();
      return;
    }
    if (ThreeAnchor(kind)) {
      const bool third = sl.m_awaitThird != 0;
      sl.m_fullThreeAnchor = sl.m_awaitThird;
      if (!third) {
        // A refused first anchor ends the gesture without waiting for a third.
        if (m_anchorRefused) {
          Repaint();
          return;
        }
        // The line waits for its third anchor; the view keeps holding the chart.
        m_bHoldDraw = 1;
        sl.m_awaitThird = 1;
        sl.m_fullThreeAnchor = 1;
        sl.m_placementDone = 0;
        update();
        return;
      }
      // On the third press the line is added only if its anchors were accepted and it fits the
      // chart.
      if (!m_anchorRefused && WorkingLineFits()) {
        std::copy(std::begin(sl.m_prevAnchor), std::end(sl.m_prevAnchor), sl.m_anchor);
        sl.AddLine();
        sl.m_placementDone = 1;
        sl.m_awaitThird = 0;
        sl.m_fullThreeAnchor = 0;
        m_nDrawTool = -1;
      }
      Repaint();
      return;
    }
    bool fits = !m_anchorRefused;
    // Parallel and Gann lines also need PlaceOneClick, and the parallel must fit as well.
    if (fits && (kind == SLT_PARALLEL || kind == SLT_GANN_UP || kind == SLT_GANN_DOWN))
      fits = sl.PlaceOneClick(sl.m_anchor[0]) && (kind != SLT_PARALLEL || WorkingLineFits());
    else if (fits)
      fits = WorkingLineFits();
    if (fits) {
      sl.AddLine();
      m_nDrawTool = -1;
    }
    Repaint();
    return;
  }
  if (!byRight) {
    // A plain left drag zooms to the rectangle, unless in pan mode or the minute chart.
    if (m_nPeriod != PERIOD_MINUTE_CHART && !m_pKline->m_panMode) ZoomToSelection(true);
    Repaint();
    return;
  }
  if (W <= 0) {
    Repaint();
    return;
  }
  // Right-drag width in bars: W = 800, 80 bars and 25 pixels give 2, which opens the range menu; a
  // shorter drag opens a window menu.
  const int span = std::abs(m_dragPoint.x() - m_downPoint.x()) * m_pKline->m_visibleBars / W;
  if (span > 1) ShowContextMenu(155, m_nPeriod != PERIOD_MINUTE_CHART ? 1 : 8);
  else if (m_nPeriod == PERIOD_MINUTE_CHART ? m_captureRegion == 5 || m_captureRegion == 6 : m_captureRegion >= 5 && m_captureRegion <= 9)
    ShowContextMenu(155, m_nPeriod == PERIOD_MINUTE_CHART && m_captureRegion == 6 ? 4 : 2);
}

void CPlimoKlineShowView::DrawGesture(QPainter& p) {
  CKlineSelfLines& sl = *m_pSelfLineObj;
  if (m_nPeriod == PERIOD_MINUTE_CHART) return;
  const bool pending = ThreeAnchor(m_nDrawTool) && sl.m_awaitThird && sl.m_placementDone == 0;
  if (m_trackingLine || m_movingKind >= 0 || pending) {
    const int keep = sl.m_toolKind;
    const uint8_t keepFits = sl.m_drawable;
    // The line object's kind, fit and three-anchor state are borrowed for the preview and put back
    // afterwards.
    sl.m_toolKind = m_movingKind >= 0 ? m_movingKind : m_nDrawTool;
    // A pending three-anchor line shows its first two anchors only.
    const int32_t keepFull = sl.m_fullThreeAnchor;
    if (pending || (m_trackingLine && ThreeAnchor(sl.m_toolKind))) sl.m_fullThreeAnchor = 0;
    sl.DrawLine(p, 0);
    if (m_movingKind >= 0 && !MovedWhole(m_movingKind)) {
      p.save();
      // Anchors show as inverted 6-pixel squares, visible on any background.
      p.setCompositionMode(QPainter::RasterOp_NotDestination);
      for (int k = 0; k < SelfLineAnchorCount(m_movingKind); ++k)
        p.fillRect(QRect(sl.m_anchor[k].x() - 3, sl.m_anchor[k].y() - 3, 6, 6), Qt::white);
      p.restore();
    }
    sl.m_fullThreeAnchor = keepFull;
    sl.m_toolKind = keep;
    sl.m_drawable = keepFits;
    return;
  }
  // The zoom rectangle is drawn inverted and dotted while a button is captured and the pointer has
  // moved.
  if (!sl.m_drawingOn && !m_pKline->m_panMode && m_downPoint != m_dragPoint && (m_leftCaptured || m_rightCaptured)) {
    p.save();
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(m_downPoint, m_dragPoint).normalized());
    p.restore();
  }
}

void CPlimoKlineShowView::SetCursorForRegion() {
  // The region, the mode, pan mode and whether a tool is armed decide the pointer shape.
  switch (CursorForRegion(m_nHitRegion, m_bMultiStock != 0, m_nPeriod != PERIOD_MINUTE_CHART, m_pKline && m_pKline->m_panMode,
                          m_nDrawTool != -1)) {
    case ViewCursor::Arrow: setCursor(Qt::ArrowCursor); break;
    case ViewCursor::BorderResize: setCursor(Qt::SplitVCursor); break;
    case ViewCursor::Pan: setCursor(Qt::OpenHandCursor); break;
    case ViewCursor::Pencil: setCursor(Qt::CrossCursor); break;
    case ViewCursor::TimeAxis: setCursor(Qt::SplitHCursor); break;
    case ViewCursor::AxisCorner: setCursor(Qt::SizeVerCursor); break;
    case ViewCursor::PanelButton:
    case ViewCursor::PanelToggle: setCursor(Qt::PointingHandCursor); break;
    case ViewCursor::RemoveWindow: setCursor(SignCursor(false)); break;
    case ViewCursor::AddWindow: setCursor(SignCursor(true)); break;
    case ViewCursor::LineAnchor: setCursor(Qt::SizeAllCursor); break;
    case ViewCursor::LineBody: setCursor(Qt::DragMoveCursor); break;
  }
}

