/*
 * Implements the view's window-free rules as free functions over plain structs, plus the
 * CViewHistory stack. RecalcChartLayout turns a layout block's height ratios into ChartLayout
 * bottoms. HitRegion reads those bottoms through HitGeometry to map a point to a region code, and
 * CursorForRegion maps that code to a pointer shape. EndBorderDrag writes new ratios into the same
 * block, so they take effect at the next RecalcChartLayout. ZoomRangeToSelection and
 * RestoreZoomRange share one saved VisibleRange. The remaining helpers classify keys, step list
 * and period positions, and build titles, file names and value labels.
 */
#include "taview/klineviewlogic.h"

#include <Qt>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "datastore/stockkind.h"
#include "platform/commandids.h"
#include "platform/gbk.h"

// The K-line mode opens with 2 of its 5 windows shown and the minute mode with 3; every slot of
// both modes starts at ratio 0.25. Minute slot kinds come from DefaultMinuteWindowKind, with the
// non-index variant stored directly and the index variant stored through SetIndexMinuteKind.
KlineLayoutSettings DefaultKlineLayout() {
  KlineLayoutSettings s{};
  s.klineWindowCount = 2;
  const char* names[5] = {"MA", "KDJ", "MACD", "RSI", "KDJ"};
  for (int i = 0; i < 5; ++i) {
    s.klineSlots[i].heightRatio = 0.25f;
    zv::CopyGbkField(s.klineSlots[i].indicator, sizeof s.klineSlots[i].indicator, names[i]);
    s.minuteSlots[i].heightRatio = 0.25f;
  }
  s.minuteWindowCount = 3;
  for (int i = 0; i < 5; ++i) {
    s.minuteSlotValues[i] = DefaultMinuteWindowKind(false, i);
    SetIndexMinuteKind(s, i, DefaultMinuteWindowKind(true, i));
  }
  SetPanelTabKind(s, 4, 0);
  SetPanelTabKind(s, 5, 2);
  return s;
}

// Both bounds are accepted: 50 and 600 stay, while 49 or 601 open as 172.
int PanelWidthFromBlock(int32_t stored) { return stored < 50 || stored > 600 ? 172 : stored; }

// Any marker other than CHUQUAN_OFF_MARKER reads as on, including the 0 that WriteBackLayout
// stores for on.
bool ChuquanFromMarker(int32_t marker) { return marker != CHUQUAN_OFF_MARKER; }

// The whole source block is copied first, so only these two fields differ from it.
void WriteBackLayout(KlineLayoutSettings& out, const KlineLayoutSettings& source, bool chuquan, int panelWidth) {
  out = source;
  out.chuquanMarker = chuquan ? 0 : CHUQUAN_OFF_MARKER;
  out.sidePanelWidth = panelWidth;
}

// Each window gets (cy - (n+1)*T) * ratio / sum pixels, and its bottom adds that height plus one
// title row T. For example, cy=400, T=15, n=2 and ratios 0.25/0.25 give 355*0.5=177 each, so the
// bottoms are 192 and 384. Slots beyond n repeat the last bottom, which lets callers index all 5
// entries.
void RecalcChartLayout(KlineLayoutSettings& s, bool minute, int cx, int cy, int T, int A, int P, ChartLayout* out) {
  out->nWidth = cx - P - A;
  out->nLeft = minute ? A : 0;
  int n = minute ? s.minuteWindowCount : s.klineWindowCount;
  n = std::clamp(n, 1, 5);
  ChartWindowSlot* win = minute ? s.minuteSlots : s.klineSlots;
  float sum = 0;
  for (int i = 0; i < n; ++i) sum += win[i].heightRatio;
  if (sum == 0) {
    for (int i = 0; i < n; ++i) win[i].heightRatio = 0.4f / static_cast<float>(n);
    sum = 0.4f;
  }
  int bottom = 0;
  for (int i = 0; i < n; ++i) {
    // If the client is too short for n+1 title rows, the difference is negative and the height
    // floors at 0, so bottoms then advance by T only.
    const int h = std::max(0, static_cast<int>(static_cast<float>(cy - (n + 1) * T) * win[i].heightRatio / sum));
    bottom += h + T;
    out->nBottom[i] = bottom;
  }
  for (int i = n; i < 5; ++i) out->nBottom[i] = bottom;
}

// Later tests overwrite r, so on overlapping strips the last matching rule wins. Border bands
// (1..4) are tested after the title and body rules of the same k and take precedence over them.
// Only the K-line layout keeps `previous` when nothing matches; the minute layout falls back to 0.
int HitRegion(const HitGeometry& g, int x, int y, int previous, int linePart) {
  const ChartLayout& lay = *g.layout;
  const int n = std::clamp(g.windows, 1, 5);
  const int* B = lay.nBottom;
  const int T = g.T, A = g.A;
  const int left = g.minute ? lay.nLeft : 0;
  const int W = lay.nWidth;
  int r = g.minute ? 0 : previous;
  auto panel = [&] {
    if (!g.panelShown) return 0;
    if (y < 18 && x > g.clientRight - 20) return 36;
    // The panel's thresholds are fixed pixel rows: a top-right 20x18 button, a middle band
    // starting below y=342, and a 25-pixel strip at the client's bottom.
    if (y > 342 && y < g.clientBottom - 25) return 110;
    if (y > g.clientBottom - 25 && y < g.clientBottom) return 37;
    return 0;
  };
  if (g.minute && x < left) return 0;
  if (x < W) {
    if (y < T) {
      r = 14;
      // The three 15-pixel cells at the title's right end give 48, 47 and 46 from the edge inward.
      // For example, W=600, x=590 gives c=0 and region 48; x=555 gives c=3 and the plain title
      // code 14.
      const int c = (W - x) / 15;
      if (c <= 2) r = 48 - c;
    } else if (y < B[0] - 2) {
      r = 5;
      if (!g.minute && linePart >= 0 && linePart <= 3) r = 58 + linePart;
    }
    for (int k = 1; k < n; ++k) {
      const int c = B[k - 1];
      if (y >= c + 2 && y < c + T + 1) r = 14 + k;
      if (y < B[k] - 2) {
        if (y >= c + T + 1) r = 5 + k;
        else if (!g.minute && y >= c + 1) r = 105 + k;
      }
      if (y >= c - 2 && y < c + 2) r = k;
    }
    if (!g.minute && y > B[n - 1] - 1) r = 11;
    return r;
  }
  // The axis column is W..W+A-2; the 4 pixels up to W+A+2 that separate it from the panel return
  // 70.
  if (x < W + A - 2) {
    for (int l = 1; l <= n; ++l) {
      const int top = l == 1 ? 0 : B[l - 2] + 2;
      if (y >= top && y < B[l - 1] - 2) r = 23 + l;
      if (l < n && y >= B[l - 1] - 2 && y < B[l - 1] + 2) r = l;
    }
    if (y > B[n - 1] - 1) r = 12;
    return r;
  }
  if (x > W + A + 2) return panel();
  return 70;
}

// Regions 1..4 are borders and 5..9 window bodies; a multi-stock grid shows the arrow everywhere.
ViewCursor CursorForRegion(int region, bool multiStock, bool kline, bool panMode, bool toolArmed) {
  if (multiStock) return ViewCursor::Arrow;
  if (region >= 1 && region <= 4) return ViewCursor::BorderResize;
  if (region >= 5 && region <= 9) {
    if (kline && panMode) return ViewCursor::Pan;
    return toolArmed ? ViewCursor::Pencil : ViewCursor::Arrow;
  }
  switch (region) {
    case 11: case 70: return ViewCursor::TimeAxis;
    case 12: case 24: return ViewCursor::AxisCorner;
    case 36: return ViewCursor::PanelButton;
    case 46: return ViewCursor::RemoveWindow;
    case 47: return ViewCursor::AddWindow;
    case 48: return ViewCursor::PanelToggle;
    case 58: case 59: case 60: return ViewCursor::LineAnchor;
    case 61: return ViewCursor::LineBody;
    default: return ViewCursor::Arrow;
  }
}

// The two ratios keep their sum, which is split at the fraction of the pair's joint body span
// where y lies. For example, T=15, bottoms 192/384, b=0 and y=100 give top 15, span 354 and
// f≈0.24, so a 0.5 sum becomes 0.12 and 0.38.
bool EndBorderDrag(KlineLayoutSettings& s, bool minute, const ChartLayout& layout, int T, int b, int y) {
  if (b < 0 || b > 3) return false;
  ChartWindowSlot* win = minute ? s.minuteSlots : s.klineSlots;
  const float sum = win[b].heightRatio + win[b + 1].heightRatio;
  const int top = b == 0 ? T : layout.nBottom[b - 1] + T;
  const int span = layout.nBottom[b + 1] - top - T;
  if (span == 0) return false;
  const float f = static_cast<float>(y - top) / static_cast<float>(span);
  win[b].heightRatio = sum * f;
  win[b + 1].heightRatio = sum - sum * f;
  return true;
}

// *saved is overwritten before any check, so a refused zoom still replaces the saved range.
bool ZoomRangeToSelection(VisibleRange* range, VisibleRange* saved, int a, int b, int W) {
  *saved = *range;
  if (W <= 0) return false;
  // Pixel offsets become bar offsets from first. For example, visible=100, W=500, a=100 and b=300
  // give 20 and 60.
  a = a * range->visible / W;
  b = b * range->visible / W;
  if (a > b) std::swap(a, b);
  if (b - a < 10 || range->last - range->first <= 10) return false;
  // Continuing the example with first=200 and last=299: b=60 fits the 99-bar span, so the range
  // becomes 220..260 and visible becomes 41. A b past the span instead keeps last and pulls first
  // back by b-a bars.
  if (b <= range->last - range->first) {
    range->last = range->first + b;
    range->first += a;
  } else if (range->last - range->first - a >= 10) {
    range->first = range->last - (b - a);
  } else {
    return false;
  }
  if (range->first < 0) range->first = 0;
  range->visible = range->last - range->first + 1;
  return true;
}

bool RestoreZoomRange(VisibleRange* range, const VisibleRange& saved) {
  // A never-saved range (visible 0) fails here, so unzoom without a prior zoom does nothing.
  if (saved.visible < 10 || saved.first < 0 || saved.last < 0) return false;
  *range = saved;
  return true;
}

// Both step and pos are reduced into 0..count-1 first, so any sign works. For example, pos 1,
// count 5, step 3 going back gives (1-3+5)%5 = 3.
int PageListPosition(int pos, int count, int step, bool next) {
  if (count <= 0) return -1;
  step %= count;
  if (step < 0) step += count;
  pos %= count;
  if (pos < 0) pos += count;
  return next ? (pos + step) % count : (pos - step + count) % count;
}

// Periods outside the listed ones keep `previous`. The final reduction wraps any value into 0..11,
// so previous=-1 yields 11.
int PeriodCyclePosition(int period, int previous) {
  int p = previous;
  if (period == PERIOD_MINUTE_CHART) p = 1;
  else if (period == PERIOD_TICK) p = 2;
  else if (period == PERIOD_MIN1) p = 3;
  else if (period >= PERIOD_MIN5 && period <= PERIOD_MONTH) p = period + 3;
  else if (period == PERIOD_YEAR) p = 11;
  else if (period == PERIOD_MULTIDAY) p = 0;
  p %= 12;
  return p < 0 ? p + 12 : p;
}

int PeriodOfCycleCommand(int command) {
  static constexpr int kPeriods[12] = {0, 25, 35, 1, 2, 3, 4, 5, 6, 7, 8, 15};
  const int i = command - ID_KV_CYCLE_MIN1;
  // Commands outside the 12 positions starting at ID_KV_CYCLE_MIN1 return -1.
  return i >= 0 && i < 12 ? kPeriods[i] : -1;
}

std::string PeriodTitleText(int period, int multiDayCount) {
  // The view's own title says which multi-day span and adds 线 to the short periods.
  switch (period) {
    case PERIOD_MINUTE_CHART: return "分时";
    case PERIOD_MULTIDAY: {
      // The sign of multiDayCount chooses day or minute bars and its magnitude is printed: 5 gives
      // "5日线" and -30 gives "30分钟线"; 0 takes the minute wording.
      const long n = std::labs(static_cast<long>(multiDayCount));
      return std::to_string(n) + (multiDayCount > 0 ? "日线" : "分钟线");
    }
    case PERIOD_TICK:
    case PERIOD_MIN1: return std::string(PeriodName(period)) + "线";
    default: return PeriodName(period);
  }
}

std::string PictureFileName(const std::string& chosen) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // A name must be longer than the suffix, so ".bmp" alone becomes ".bmp.bmp", while "chart.BMP"
  // is kept as given.
  bool ends = chosen.size() >= 5;
  if (ends) {
    const char* want = ".bmp";
    for (size_t i = 0; i < 4; ++i) ends = ends && lower(chosen[chosen.size() - 4 + i]) == want[i];
  }
  return ends ? chosen : chosen + ".bmp";
}

float CursorValueAt(float minValue, float maxValue, int y, int top, int bottom, bool logAxis) {
  if (top == bottom) return 0;
  // t is 0 at bottom and 1 at top, and is not clamped outside them. With min 10, max 1000 and
  // t=0.5, the log axis gives 10^2 = 100 and the linear axis gives 505.
  const float t = static_cast<float>(y - bottom) / static_cast<float>(top - bottom);
  if (logAxis && minValue > 0 && maxValue > 0) {
    const double lo = std::log10(minValue), hi = std::log10(maxValue);
    return static_cast<float>(std::pow(10.0, lo + (hi - lo) * t));
  }
  return minValue + t * (maxValue - minValue);
}

std::string CursorValueText(float v, bool shanghaiB) {
  char buf[32];
  // Values from 100 up are truncated rather than rounded (123.7 gives "123"); smaller and negative
  // values get 2 decimals, or 3 when shanghaiB is set.
  if (v >= 100) std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v));
  else std::snprintf(buf, sizeof buf, shanghaiB ? "%.3f" : "%.2f", static_cast<double>(v));
  return buf;
}

bool ParseShowCodeText(const std::string& text, int* kind, std::string* code) {
  // The kind is written "%2d": a one-digit kind comes with a leading blank.
  const bool tens = text.size() >= 2 && (text[0] == ' ' || (text[0] >= '0' && text[0] <= '9'));
  if (!tens || text[1] < '0' || text[1] > '9') return false;
  // For example, " 5600000" parses as kind 5 with code "600000", and "12ABCD" as kind 12 with code
  // "ABCD". On any failure, *kind and *code are left untouched.
  const int k = (text[0] == ' ' ? 0 : (text[0] - '0') * 10) + (text[1] - '0');
  if (k > 18) return false;
  std::string c = text.substr(2);
  while (!c.empty() && c.back() == ' ') c.pop_back();
  if (c.size() != 4 && c.size() != 6) return false;
  for (char ch : c)
    if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) return false;
  *kind = k;
  *code = c;
  return true;
}

std::string SubscriptionKey(int market, const std::string& code) {
  const char* prefix = market == MARKET_SH ? "SH" : market == MARKET_SZ ? "SZ" : "BL";
  // A code shorter than 6 characters is kept whole; any unknown market uses "BL".
  return prefix + code.substr(0, 6);
}

bool KlineViewState::operator==(const KlineViewState& o) const {
  return firstBar == o.firstBar && lastBar == o.lastBar && visibleBars == o.visibleBars &&
         listSource == o.listSource && listPos == o.listPos && listCount == o.listCount && period == o.period &&
         std::memcmp(&layout, &o.layout, sizeof layout) == 0 && panelTab == o.panelTab &&
         showPanel == o.showPanel && multiStock == o.multiStock && crossHair == o.crossHair &&
         std::memcmp(code, o.code, sizeof code) == 0 && stockKind == o.stockKind;
}

void CViewHistory::Push(const KlineViewState& s) {
  const int n = Size();
  // Re-recording the current state is a no-op, so repeated pushes of an unchanged view do not grow
  // the history.
  if (n > 0 && m_pos >= 0 && m_pos < n && m_entries[static_cast<size_t>(m_pos)] == s) return;
  if (m_pos < 0 || m_pos >= n) m_pos = n - 1;
  // Entries ahead of the position are dropped before appending. For example, 5 entries at position
  // 2 leave entries 0..2 plus the new one, with position 3. Beyond 16 entries, the oldest are
  // erased from the front.
  m_entries.resize(static_cast<size_t>(m_pos + 1));
  m_entries.push_back(s);
  while (Size() > kMax) m_entries.erase(m_entries.begin());
  m_pos = Size() - 1;
}

void CViewHistory::Amend(const KlineViewState& s) {
  if (m_pos >= 0 && m_pos < Size()) {
    KlineViewState& e = m_entries[static_cast<size_t>(m_pos)];
    // The match uses only stock code, kind and period. Replacing in place keeps the position and
    // the forward entries.
    if (std::memcmp(e.code, s.code, sizeof s.code) == 0 && e.stockKind == s.stockKind && e.period == s.period) {
      e = s;
      return;
    }
  }
  Push(s);
}

const KlineViewState* CViewHistory::Go(bool back) {
  const int n = Size();
  if (n == 0) return nullptr;
  if (back) {
    if (m_pos <= 0) return nullptr;
    // A position past the end steps back onto the last entry.
    if (m_pos >= n) m_pos = n;
    --m_pos;
  } else {
    // At the newest entry, forward also repairs an out-of-range position before reporting that
    // nothing moved.
    if (m_pos >= n - 1) {
      m_pos = n - 1;
      return nullptr;
    }
    ++m_pos;
  }
  return &m_entries[static_cast<size_t>(m_pos)];
}

// Rules are tried in order: the multi-stock grid first, then Esc, then the K-line table, then the
// minute table. Unlisted keys in single-stock layouts give CursorUpdate rather than None.
KlineKey ClassifyKey(int key, const KeyState& s) {
  if (s.multiStock) {
    switch (key) {
      case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_F5:
        return s.minute ? KlineKey::SwitchToKline : KlineKey::SwitchToMinute;
      case Qt::Key_Escape: return KlineKey::EscLeaveGrid;
      case Qt::Key_PageUp: return KlineKey::PagePrevGrid;
      case Qt::Key_PageDown: return KlineKey::PageNextGrid;
      default: return KlineKey::None;
    }
  }
  if (key == Qt::Key_Escape) {
    if (s.crossHair) return KlineKey::EscCrossHair;
    if (s.drawToolBarShown) return KlineKey::EscDrawToolBar;
    return KlineKey::EscClose;
  }
  if (!s.minute) {
    switch (key) {
      case Qt::Key_Tab: return s.windows <= 1 ? KlineKey::None : KlineKey::NextSubChart;
      case Qt::Key_Return: case Qt::Key_Enter:
        // Enter opens the history minute chart only with the cross-hair on a day chart; otherwise
        // it switches to the minute chart like F5.
        return s.crossHair && s.period == PERIOD_DAY ? KlineKey::HisMinute : KlineKey::SwitchToMinute;
      case Qt::Key_F5: return KlineKey::SwitchToMinute;
      case Qt::Key_PageUp: return KlineKey::PagePrev;
      case Qt::Key_PageDown: return s.ctrl ? KlineKey::CursorUpdate : KlineKey::PageNext;
      case Qt::Key_Left: return KlineKey::CursorLeft;
      case Qt::Key_Right: return KlineKey::CursorRight;
      case Qt::Key_Up: return KlineKey::ZoomIn;
      case Qt::Key_Down: return KlineKey::ZoomOut;
      case Qt::Key_Delete: return KlineKey::DeleteLine;
      case Qt::Key_Asterisk:
        // '*', '/' and '+' act only from the numeric pad, and '.' only from the main keyboard; the
        // other variants fall through to CursorUpdate.
        if (!s.keypad) break;
        return s.crossHair ? KlineKey::CursorLast : KlineKey::NextIndicator;
      case Qt::Key_Slash:
        if (!s.keypad) break;
        return s.crossHair ? KlineKey::CursorFirst : KlineKey::PrevIndicator;
      case Qt::Key_Plus:
        if (!s.keypad) break;
        return KlineKey::PanelTab;
      case Qt::Key_Period:
        if (s.keypad) break;
        return KlineKey::MaCycle;
      default: break;
    }
    return KlineKey::CursorUpdate;
  }
  switch (key) {
    case Qt::Key_Tab: return s.windows <= 1 ? KlineKey::None : KlineKey::NextSubChart;
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_F5: return KlineKey::SwitchToKline;
    case Qt::Key_PageUp: return KlineKey::PagePrev;
    case Qt::Key_PageDown: return KlineKey::PageNext;
    case Qt::Key_End: return s.crossHair ? KlineKey::CursorLast : KlineKey::MinuteKindNext;
    case Qt::Key_Home: return s.crossHair ? KlineKey::CursorFirst : KlineKey::MinuteKindPrev;
    case Qt::Key_Left: return KlineKey::CursorLeft;
    case Qt::Key_Right: return KlineKey::CursorRight;
    case Qt::Key_Plus:
      if (!s.keypad) break;
      return KlineKey::PanelTab;
    default: break;
  }
  return KlineKey::CursorUpdate;
}

const char* MaCycleName(int counter) {
  static const char* kNames[5] = {"MA", "MA1", "MA2", "MA3", "MA4"};
  // The double modulo keeps negative counters in range, so -1 gives "MA4".
  return kNames[((counter % 5) + 5) % 5];
}
