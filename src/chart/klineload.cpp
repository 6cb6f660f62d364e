// The chart object, loading of bars and ex-rights, geometry and value scaling.
#include <cmath>

#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/periodcontext.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/services.h"

namespace {
// Once an ex-rights computation has failed it stays off until the program restarts.
bool g_chuquanPermitted = true;

// The max starts very low and the min very high, so the first real value replaces both.
constexpr float kRangeMaxSentinel = -1e20f;
constexpr float kRangeMinSentinel = 1e20f;
}  // namespace

// Reallocates to n zeros, with a negative n treated as 0. m_values must be re-pointed after every
// assign because the buffer may move.
void SubWindowLine::Renew(int n) {
  m_storage.assign(static_cast<size_t>(n > 0 ? n : 0), 0.0f);
  m_values = m_storage.data();
}

CVekKlineShowKline::CVekKlineShowKline(CKlineViewBase* view, CPlimoDoc* doc) : m_pDoc(doc), m_pView(view) {
  // Each of the five windows starts with its period allowed. The six overlay colours are taken
  // from the document's colour slots 7 to 12.
  for (int w = 0; w < 5; ++w) m_periodAllowed[w] = 1;
  for (int i = 0; i < 6; ++i) m_overlayColor[i] = DocColor(doc, 7 + i);
}

CVekKlineShowKline::~CVekKlineShowKline() = default;

// A cell transfer takes precedence when one is set. Otherwise the chart's own transfer is built on
// first use and rebuilt whenever the document hands out a different period context, compared by
// address.
CVekKlineTransferKline& CVekKlineShowKline::Transfer() {
  if (m_pCellTransfer) return *m_pCellTransfer;
  IPeriodContext& periods = PeriodsOf(m_pDoc);
  if (!m_pTransfer || &m_pTransfer->Periods() != &periods)
    m_pTransfer = std::make_unique<CVekKlineTransferKline>(periods, &m_pView->m_tickList);
  return *m_pTransfer;
}

bool CVekKlineShowKline::ChuquanPermitted() { return g_chuquanPermitted; }
void CVekKlineShowKline::SetChuquanPermitted(bool on) { g_chuquanPermitted = on; }

// Loads bars for the main series (overlay < 0) or one overlay. A count of -1 means the view reads
// them. Tick periods and the day and five-minute periods return 0 after loading, and callers read
// the stored counts. Other periods are cut, converted, stored and returned.
int CVekKlineShowKline::LoadKline(const std::string& code, int kind, KlineArray& bars, int overlay, int count) {
  CKlineViewBase& v = *m_pView;
  const int period = v.m_period;
  if (IsTickPeriod(PeriodsOf(m_pDoc), period)) {
    LoadTickKline(bars, code, kind, overlay);
    return 0;
  }
  if (count == -1) count = v.LoadKlineData(code, kind, bars);
  // A failed read (negative count) is treated as an empty series.
  if (count < 0) count = 0;
  bars.resize(static_cast<size_t>(count));
  // The main series updates three view counts; an overlay updates only its own read and bar
  // counts.
  auto store = [&](int n) {
    if (overlay < 0) {
      v.m_barCount = v.m_readCount = v.m_realBarCount = n;
    } else {
      m_overlayReadCount[overlay] = m_overlayBarCount[overlay] = n;
    }
  };
  store(count);
  // Ex-rights are applied before any period conversion, so week and month bars are built from
  // adjusted day bars.
  if ((period >= PERIOD_MIN5 && period <= PERIOD_YEAR) || (period == PERIOD_MULTIDAY && PeriodsOf(m_pDoc).MultiDayCount() > 0))
    ApplyChuquan(code, kind, bars.data(), count);
  if (period == PERIOD_DAY || period == PERIOD_MIN5) {
    // Today's bars are appended only while the trading day is open and not yet closed.
    if (PeriodsOf(m_pDoc).TradingDay() && !PeriodsOf(m_pDoc).CloseDone()) LoadTickKline(bars, code, kind, overlay);
    return 0;
  }
  // Today's bars are added by LoadTickKline on every draw, so the conversion adds none; a
  // stored bar of today goes first, or a week or month would count today's volume twice.
  bars.resize(static_cast<size_t>(Transfer().WithoutStoredToday(code, kind, bars, count, period)));
  Transfer().ConvertPeriod(code, kind, bars, period, false, false);
  const int n = static_cast<int>(bars.size());
  store(n);
  return n;
}

// Cuts bars back to the stored read count (0 for tick periods, so the whole series comes from
// ticks) and then appends today's bars. The read count is left unchanged, so repeated calls
// restart from the same stored length rather than stacking today twice. The function always
// returns 1.
int CVekKlineShowKline::LoadTickKline(KlineArray& bars, const std::string& code, int kind, int overlay) {
  CKlineViewBase& v = *m_pView;
  CVekKlineTransferKline& transfer = Transfer();
  // Today's bars follow the view's ex-rights switch.
  transfer.m_bAdjustToday = v.m_chuquanOn;
  int n = overlay < 0 ? v.m_readCount : m_overlayReadCount[overlay];
  if (IsTickPeriod(transfer.Periods(), v.m_period)) n = 0;
  // The read count can exceed the array when fewer bars were loaded.
  if (n > static_cast<int>(bars.size())) n = static_cast<int>(bars.size());
  bars.resize(static_cast<size_t>(n));
  transfer.BuildTodayKlines(code, kind, bars, v.m_period);
  n = static_cast<int>(bars.size());
  if (overlay < 0) {
    v.m_barCount = v.m_realBarCount = n;
  } else {
    m_overlayBarCount[overlay] = n;
  }
  return 1;
}

void CVekKlineShowKline::AdjustBarsForChuquan(const std::string& code, int kind, KlineRecord* bars, int count) {
  IPeriodContext& periods = PeriodsOf(m_pDoc);
  ChuquanList list;
  CVekKlineTransferKline::CollectChuquan(periods, code, kind, list);
  CVekKlineTransferKline::AdjustForChuquan(periods, bars, count, m_pView->m_period, list);
}

// m_bAdjustToday follows the view's switch even when computation has been disabled. A throw shows
// the warning once, blocks ex-rights for the whole program, and turns the view's switch off.
void CVekKlineShowKline::ApplyChuquan(const std::string& code, int kind, KlineRecord* bars, int count) {
  if (!m_pView->m_chuquanOn) {
    Transfer().m_bAdjustToday = 0;
    return;
  }
  Transfer().m_bAdjustToday = 1;
  if (!g_chuquanPermitted) return;
  try {
    AdjustBarsForChuquan(code, kind, bars, count);
    m_pView->m_chuquanOn = 1;
  } catch (...) {
    zv::Prompt().Ask(zv::Utf8ToGbk("计算除权时遇到错误，可能是跟其它程序有冲突。下一次将不在计算除权！"), "", zv::PB_OK,
                     zv::PI_WARNING);
    g_chuquanPermitted = false;
    m_pView->m_chuquanOn = 0;
  }
}

// Replaces the stored list and returns what CollectChuquan returns.
int CVekKlineShowKline::LoadChuquanList(const std::string& code, int kind) {
  m_chuquanList.clear();
  return CVekKlineTransferKline::CollectChuquan(PeriodsOf(m_pDoc), code, kind, m_chuquanList);
}

// ---------------------------------------------------------------------------------------
// Geometry

int CVekKlineShowKline::Bottom(int w) const { return m_pView->m_winBottom[w < 0 ? 0 : w > 4 ? 4 : w]; }

// Pixels per bar. Example: 820 px over 82 bars gives 10. With no visible bars it returns 0, so
// callers never divide by zero here.
float CVekKlineShowKline::Slot() const {
  return m_visibleBars > 0 ? static_cast<float>(m_pView->m_plotWidth) / m_visibleBars : 0.0f;
}

void CVekKlineShowKline::SetSubWindowRect(int n) {
  if (n < 0) n = 0;
  if (n > 4) n = 4;
  // Window 0 starts below the title. Window n starts one title height below the bottom of window
  // n-1 and ends 3 px above its own bottom. The index is clamped to 0..4.
  const int top = n == 0 ? m_pView->m_titleHeight : Bottom(n - 1) + m_pView->m_titleHeight;
  m_rcWindow = QRect(QPoint(0, top), QPoint(m_pView->m_plotWidth, Bottom(n) - 3));
}

void CVekKlineShowKline::GetSubWindowRect(QRect* out, int n) {
  SetSubWindowRect(n);
  *out = m_rcWindow;
}

// QRect keeps right/bottom inclusive; the arithmetic below uses the edges as given.
int CVekKlineShowKline::ValueToY(float value) const {
  const int w = m_curWindow;
  const float max = m_maxValue[w], min = m_minValue[w];
  // A flat range has no scale, so the value is placed at -10, above the top edge.
  if (max - min == 0) return -10;
  const double top = m_rcWindow.top(), bottom = m_rcWindow.bottom();
  if (w == 0 && m_axisType == AXIS_LOG) {
    // Log scale needs every operand positive; otherwise it returns y 0.
    if (min <= 0 || max <= 0 || value <= 0) return 0;
    return static_cast<int>((std::log10(value) - std::log10(min)) * (top - bottom) / (std::log10(max) - std::log10(min)) +
                            bottom + 0.5);
  }
  // min maps to the bottom and max to the top. Example: top 20, bottom 220, range 10..20, value 15
  // gives -200*0.5+220+0.5 = 120.5, which becomes 120.
  return static_cast<int>((top - bottom) * (static_cast<double>(value) - min) / (static_cast<double>(max) - min) +
                          bottom + 0.5);
}

float CVekKlineShowKline::YToValue(int y) const {
  const int w = m_curWindow;
  const double top = m_rcWindow.top(), bottom = m_rcWindow.bottom();
  // Inverse of ValueToY; a window of zero height returns 0.
  if (top == bottom) return 0;
  const double max = m_maxValue[w], min = m_minValue[w];
  if (w == 0 && m_axisType == AXIS_LOG)
    return static_cast<float>(std::pow(10.0, std::log10(min) + (std::log10(max) - std::log10(min)) * (y - bottom) / (top - bottom)));
  return static_cast<float>((max - min) * (y - bottom) / (top - bottom) + min);
}

int CVekKlineShowKline::PixelToBars(int x) const {
  if (m_pView->m_plotWidth <= 0) return 0;
  // Example: x 100 with 82 bars over 820 px gives 10 bars.
  return static_cast<int>(static_cast<double>(x * m_visibleBars) / m_pView->m_plotWidth);
}

// Without repair it only checks the range: it fails on no bars or on an out-of-range first or last
// bar, and it resets only the cursor. With repair, each out-of-range index is set to 0, and it
// fails only when there are no bars.
bool CVekKlineShowKline::ValidateRange(bool repair) {
  const int count = m_pView->m_barCount;
  auto inside = [&](int b) { return b >= 0 && b <= count - 1; };
  if (!repair) {
    if (count <= 0) return false;
    if (!inside(m_cursorBar)) m_cursorBar = 0;
    return inside(m_firstBar) && inside(m_lastBar);
  }
  if (!inside(m_cursorBar)) m_cursorBar = 0;
  if (!inside(m_firstBar)) m_firstBar = 0;
  if (!inside(m_lastBar)) m_lastBar = 0;
  return count > 0;
}

bool CVekKlineShowKline::ResetRange() {
  const int count = m_pView->m_barCount;
  if (count <= 0) {
    // With no bars the width falls back to 82 slots and every index is 0.
    m_visibleBars = 82;
    m_firstBar = m_lastBar = m_cursorBar = 0;
  } else {
    // Leaves five empty slots on the right. Example: 200 bars with 82 slots gives a first bar of
    // 123 and a last bar of 199, so 77 bars are shown.
    m_firstBar = count + 5 > m_visibleBars ? count - m_visibleBars + 5 : 0;
    if (m_firstBar < 0) m_firstBar = 0;
    m_lastBar = count - 1;
    m_cursorBar = m_lastBar;
  }
  if (m_cursorBar < 0) m_cursorBar = 0;
  return ValidateRange(true);
}

int CVekKlineShowKline::ClampLineStarts() {
  SubWindowLines& ls = m_lines[m_curWindow];
  // A count above 64 is taken as invalid and treated as no lines.
  if (ls.m_count > 64) ls.m_count = 0;
  const int count = m_pView->m_barCount;
  for (int i = 0; i < ls.m_count; ++i) {
    SubWindowLine& l = ls.m_line[i];
    if (l.m_first == -1) continue;
    int f = l.m_first;
    if (f > count - 1) f = count - 1;
    // The drawn start is the first visible bar when the line begins at or before it. Otherwise it
    // is the line's own start capped at the last bar.
    if (m_firstBar >= l.m_first) f = m_firstBar;
    l.m_firstDrawnBar = f;
  }
  return 1;
}

// Only widens the range, and records which bars hold the high and the low. It needs valid first
// and last indices into bars.
void CVekKlineShowKline::GetHighLow(const KlineRecord* bars) {
  const int w = m_curWindow;
  for (int i = m_firstBar; i <= m_lastBar; ++i) {
    if (bars[i].high > m_maxValue[w]) {
      m_maxValue[w] = bars[i].high;
      m_highBar = i;
    }
    if (bars[i].low < m_minValue[w]) {
      m_minValue[w] = bars[i].low;
      m_lowBar = i;
    }
  }
}

// Recomputes window 0's range from the visible bars and the overlays. On the percent axis each
// series is measured from the open of its own first shown bar, and the widest percentages are
// mapped back onto the main price. Example: base 10 with a high of 12 gives 20%; an overlay
// opening at 50 with a high of 65 gives 30%; the max becomes 30*10/100+10 = 13.
void CVekKlineShowKline::CalcMainRange() {
  m_curWindow = 0;
  m_maxValue[0] = kRangeMaxSentinel;
  m_minValue[0] = kRangeMinSentinel;
  const KlineRecord* bars = m_pView->m_pBars.data();
  if (m_axisType == AXIS_LINEAR || m_axisType == AXIS_LOG) {
    GetHighLow(bars);
    for (int i = 0; i < m_overlayCount; ++i) {
      const int f = GetOverlayFirst(i), l = GetOverlayLast(i);
      if (f >= 0 && l >= 0) WidenMainRange(m_overlayBars[i].data(), f, l);
    }
  } else if (m_axisType == AXIS_PERCENT) {
    GetHighLow(bars);
    const float base = bars[m_firstBar].open;
    // A non-positive base would divide by zero, so the raw high and low are kept.
    if (base <= 0) return;
    float upper = (m_maxValue[0] - base) * 100 / base;
    float lower = (m_minValue[0] - base) * 100 / base;
    for (int i = 0; i < m_overlayCount; ++i) {
      const int f = GetOverlayFirst(i), l = GetOverlayLast(i);
      if (f < 0 || l < 0) continue;
      // The range is re-seeded so that WidenMainRange measures this overlay's extremes alone.
      m_maxValue[0] = kRangeMaxSentinel;
      m_minValue[0] = kRangeMinSentinel;
      WidenMainRange(m_overlayBars[i].data(), f, l);
      const float o = m_overlayBars[i][static_cast<size_t>(f)].open;
      if (o > 0) {
        upper = std::max(upper, (m_maxValue[0] - o) * 100 / o);
        lower = std::min(lower, (m_minValue[0] - o) * 100 / o);
      }
      // The range is written back only inside the loop, so without drawn overlays it keeps the raw
      // high and low.
      m_maxValue[0] = upper * base / 100 + base;
      m_minValue[0] = lower * base / 100 + base;
    }
  }
}
