// Drawing the minute chart: time axis, windows with their ranges, reference line, index
// strength bars, value axes, titles and lines.
#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/chartlocal.h"
#include "chart/vekklinemin1.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/localcal.h"
#include "datastore/stockkind.h"
#include "platform/format.h"
#include "platform/gbk.h"

namespace {

using namespace chartlocal;

// Start value for the per-window range scan: the maximum begins at minus this and the minimum at
// plus this, so the first real value replaces both.
constexpr float kMinStart = 9e20f;

}  // namespace

// Maps a tick time in seconds to a strength slot from 0 to 239, given the seconds of 9:30 on the
// same day; times before 9:30 give -1 and are skipped by the caller.
int StrengthSlot(int32_t t, int32_t today930) {
  if (t < today930) return -1;
  const int32_t afternoon = today930 + 210 * 60;  // 13:00
  // Morning minutes count from 9:30 and are capped at 120, so 11:30 up to 13:00 all land on slot
  // 120. For example, 10:15 gives 45.
  if (t < afternoon) return std::min(120, static_cast<int>((t - today930) / 60));
  // Afternoon slots start at 120 and are capped at 239. For example, 13:05 gives 125, and 15:00
  // gives 240, which is cut to 239.
  return std::min(239, 120 + static_cast<int>((t - afternoon) / 60));
}

// The divisor is a fixed 240 slots, not m_visibleBars. For example, a width of 480 puts slot 10 at
// left + 20.
float CVekKlineMin1::SlotX(int left, int width, int s) const { return left + static_cast<float>(width) / 240 * s; }

int CVekKlineMin1::MinuteY(float v) const { return ValueToY(v); }

// Height in pixels of one value-axis row. Type 1 (side panel) uses only the view's minimum text
// height. The floor of 1 keeps the callers' row divisions from dividing by zero.
int CVekKlineMin1::AxisRowHeight(QPainter& dc, int type) const {
  const int least = std::max(1, m_pView->m_minTextHeight);
  if (type == 1) return least;
  // A row is one label of the axis font with a gap: the price window labels every row, so
  // rows no taller than the text would write the labels over each other.
  return std::max(least, QFontMetrics(ChartFont(2), dc.device()).height() + 4);
}

// Draws the minute chart in a fixed order: it finds the current minute, draws the frame and time
// axis, then lets each window set its range and draw its axis and lines, and finally inverts the
// selected span. The windows read m_lastBar, so it must be set first.
void CVekKlineMin1::DrawMinuteChart(QPainter& dc) {
  CKlineViewBase& v = *m_pView;
  if (!v.m_tickList.empty()) {
    // The front of the tick list gives the current minute. The volume-at-price pass walks the same
    // list from its front as newest first.
    const int32_t t = v.m_tickList.front().time;
    LocalCal cal;
    const int64_t open = cal.Midnight(t) + (9 * 60 + 30) * 60;
    int minutes = static_cast<int>((t - open) / 60);
    // Ticks after 11:30:59 lose the 90 lunch minutes. For example, 13:05 is 215 minutes after
    // 9:30, which becomes slot 125.
    if (t > cal.Midnight(t) + (11 * 60 + 30) * 60 + 59) minutes -= 90;
    m_lastBar = std::clamp(minutes, 0, MINUTE_SLOTS - 1);
  } else {
    // No ticks (none kept for the day): the minute entries of the record tell the minute.
    m_lastBar = std::clamp<int>(m_stock.lastMinuteIndex, 0, MINUTE_SLOTS - 1);
  }
  v.DrawMinuteFrame(dc);
  DrawTimeAxis(dc);
  const int windows = v.MinuteWindowCount();
  for (int w = 0; w < windows; ++w) {
    m_curWindow = w;
    // Each window starts from the sentinel range, so DrawPriceWindow's scan keeps only values from
    // the visible slots.
    m_maxValue[w] = -kMinStart;
    m_minValue[w] = kMinStart;
    DrawPriceWindow(dc);
    // Volume at price covers only the first window, and only while the crosshair is off. Mode 2,
    // which ends at the cursor, falls back to mode 0 here, the whole visible span.
    if (w == 0 && !v.m_crossHairOn) DrawVolumeAtPrice(dc, m_volumeAtPrice == 2 ? 0 : m_volumeAtPrice);
  }
  // Inverts the span chosen by CalcPeriodStatistics. a and b are slot offsets from the first
  // visible bar, and b is capped at the visible count. For example, a width of 480, 240 bars,
  // first bar 0 and a selection of 10..19 give x from left + 20 to left + 40.
  if (m_showMinuteSelection == 1) {
    const int W = v.m_minRight - v.m_minLeft;
    const int a = std::max(0, m_selFirstBar - m_firstBar);
    const int b = std::clamp(m_selLastBar - m_firstBar + 1, 0, m_visibleBars);
    const int left = v.m_minLeft + a * W / m_visibleBars, right = v.m_minLeft + b * W / m_visibleBars;
    dc.save();
    // XOR with white inverts the pixels beneath, so the band stays readable over any colour.
    dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc.fillRect(QRect(QPoint(left, 2), QPoint(right - 1, v.m_minBottom[windows - 1])), Qt::white);
    dc.restore();
  }
}

// Draws the reference value as a two-pixel line, on rows y0 and y0 - 1, across the whole window.
void CVekKlineMin1::DrawReference(QPainter& dc, float r) {
  const int y0 = MinuteY(r);
  dc.setPen(QPen(QtColor(COLOR_AXIS), 1));
  dc.drawLine(m_rcWindow.left(), y0, m_rcWindow.right() + 1, y0);
  dc.drawLine(m_rcWindow.left(), y0 - 1, m_rcWindow.right() + 1, y0 - 1);
}

// Draws an index's strength bars. Each of the 240 slots holds the price of the last tick visited
// for it, and slots with no tick stay 0. The series is smoothed two ways, and each slot draws a
// vertical bar from y0 to the reference plus 2.1 times the difference: red above, green below.
void CVekKlineMin1::DrawStrengthBars(QPainter& dc, float r, int y0) {
  const TickList& ticks = m_pView->m_tickList;
  if (ticks.empty()) return;
  std::vector<float> S(MINUTE_SLOTS, 0.0f);
  LocalCal cal;
  // The day's 9:30 is taken from the date of the first tick, so every tick is placed against that
  // one day.
  const int32_t open = static_cast<int32_t>(cal.Midnight(ticks.front().time) + (9 * 60 + 30) * 60);
  const int n = static_cast<int>(ticks.size());
  for (int i = 0; i < n; ++i) {
    const TickRecord& t = GetTickAt(ticks, i, n);
    const int s = StrengthSlot(t.time, open);
    if (s >= 0) S[static_cast<size_t>(s)] = t.price;
  }
  std::vector<float> A = S, B = S;
  SmoothSeries(A.data(), MINUTE_SLOTS, 2, 1);
  SmoothSeries(B.data(), MINUTE_SLOTS, 6, 1);
  const int W = m_rcWindow.right() - m_rcWindow.left();
  for (int p = 0; p < MINUTE_SLOTS; ++p) {
    const float value = (A[static_cast<size_t>(p)] - B[static_cast<size_t>(p)]) * 2.1f;
    // A zero difference draws nothing, so flat stretches leave no marks.
    if (value == 0) continue;
    const int x = static_cast<int>(SlotX(m_rcWindow.left(), W, p));
    dc.setPen(value > 0 ? QColor(255, 0, 0) : QColor(0, 255, 0));
    dc.drawLine(x, y0, x, MinuteY(r + value));
  }
}

// Sets one window's rectangle, finds the range of its lines over the visible slots [m_firstBar,
// m_lastBar], and for price windows widens that range symmetrically around the reference before
// the axis and lines are drawn.
void CVekKlineMin1::DrawPriceWindow(QPainter& dc) {
  CKlineViewBase& v = *m_pView;
  const int w = m_curWindow;
  SetSubWindowRect(w);
  if (w == 0 && m_overlayCount >= 1 && m_overlayCount <= 5) ScaleOverlays();
  for (int j = 0; j < m_lines[w].m_count; ++j) {
    const float* a = m_lines[w].m_line[j].m_values;
    if (!a) continue;
    for (int s = m_firstBar; s <= m_lastBar; ++s) {
      m_maxValue[w] = std::max(m_maxValue[w], a[s]);
      m_minValue[w] = std::min(m_minValue[w], a[s]);
    }
  }
  // Without a previous close there is no reference to centre on, so only the title is drawn: no
  // axis and no lines.
  if (m_preClose <= 0) {
    DrawWindowTitle(dc);
    return;
  }
  const int k = m_windowKind[w];
  if (k == MWK_PRICE || k == MWK_INDEX_PRICE) {
    const float r = k == MWK_PRICE ? m_preClose : m_indexPreClose;
    // half is the largest distance of the data from the reference, so the range is symmetric and
    // the reference sits in the middle.
    float half = std::max(std::fabs(m_maxValue[w] - r), std::fabs(m_minValue[w] - r));
    int rows = (m_rcWindow.bottom() - m_rcWindow.top()) / AxisRowHeight(dc, 2) + 1;
    // An even row count puts the reference exactly on a row.
    if (rows % 2) ++rows;
    // half is at least one hundredth per row pair. For example, a 200-pixel window with 20-pixel
    // rows gives 11 rows, rounded up to 12, so half becomes at least 0.06.
    if (static_cast<int>(half * 100) < rows / 2) half = static_cast<float>(rows / 2) / 100;
    // The range also spans at least 1% of the reference. For example, a reference of 10.00 with
    // data from 9.98 to 10.03 gets half 0.03, then 0.06, then 0.10, for a range of 9.90..10.10.
    if (r / 100 > half) half = r / 100;
    m_maxValue[w] = r + half;
    m_minValue[w] = r - half;
    if (r > 0) {
      DrawReference(dc, r);
      // Strength bars are drawn only for Shanghai and Shenzhen index kinds, and on the reference
      // line.
      if (v.m_stockKind == KIND_SH_INDEX || v.m_stockKind == KIND_SZ_INDEX) DrawStrengthBars(dc, r, MinuteY(r));
    }
  }
  // Volume and force windows with all values positive still start from zero, so their sticks rise
  // from the window bottom.
  if ((k == MWK_VOLUME || k == MWK_FORCE) && m_minValue[w] > 0) m_minValue[w] = 0;
  const int axisType = k == MWK_PRICE || k == MWK_INDEX_PRICE ? 2 : 3;
  // DrawMinuteAxis returns 0 when it leaves the window to the ordinary axis: non-price windows,
  // and periods other than the minute chart.
  if (DrawMinuteAxis(dc, axisType) == 0) DrawPriceAxis(dc, axisType);
  DrawWindowTitle(dc);
  // The lines come after the axis because DrawMinuteAxis can rewrite this window's range for price
  // windows.
  DrawMinuteLines(dc, m_firstBar, true);
}

// Draws every line of the current window from slot max(from, the line's first drawn slot) to
// m_lastBar, clipped to the window. Sticks, coloured sticks and polylines are handled separately.
void CVekKlineMin1::DrawMinuteLines(QPainter& dc, int from, bool markSelected) {
  const int w = m_curWindow;
  // An empty or inverted range draws nothing.
  if (m_maxValue[w] - m_minValue[w] == 0 || m_maxValue[w] < m_minValue[w]) return;
  const int left = m_rcWindow.left(), W = m_rcWindow.right() - m_rcWindow.left();
  dc.save();
  dc.setClipRect(QRect(QPoint(left, m_rcWindow.top() - 1), QPoint(m_rcWindow.right(), m_rcWindow.bottom())));
  const bool overlays = w == 0 && m_overlayCount > 0 && m_lines[0].m_count > 1;
  for (int j = 0; j < m_lines[w].m_count; ++j) {
    const SubWindowLine& l = m_lines[w].m_line[j];
    if (!l.m_values) continue;
    // Overlay colours are packed with red in the low byte, then green, then blue. Other lines
    // cycle through palette entries 7 to 12.
    const QColor c = overlays && j >= 1 ? QColor(m_overlayColor[j - 1] & 0xFF, (m_overlayColor[j - 1] >> 8) & 0xFF,
                                                 (m_overlayColor[j - 1] >> 16) & 0xFF)
                                        : QtColor(7 + (j % 6));
    dc.setPen(QPen(c, 1));
    if (l.m_drawType == DRAW_VOLSTICK) {
      // Volume sticks rise from the bottom of the range.
      const int base = MinuteY(m_minValue[w]);
      for (int s = std::max(from, l.m_firstDrawnBar); s <= m_lastBar; ++s) {
        const int x = static_cast<int>(SlotX(left, W, s));
        dc.drawLine(x, base, x, MinuteY(l.m_values[s]));
      }
      continue;
    }
    if (l.m_drawType == DRAW_COLORSTICK) {
      // From the zero line: rising colour above, falling colour below.
      const int base = MinuteY(std::clamp(0.0f, m_minValue[w], m_maxValue[w]));
      for (int s = std::max(from, l.m_firstDrawnBar); s <= m_lastBar; ++s) {
        const float value = l.m_values[s];
        if (value == 0) continue;
        dc.setPen(QPen(QtColor(value > 0 ? COLOR_UP : COLOR_DOWN), 1));
        const int x = static_cast<int>(SlotX(left, W, s));
        dc.drawLine(x, base, x, MinuteY(value));
      }
      continue;
    }
    QPolygon poly;
    const int start = std::max(from, l.m_firstDrawnBar);
    for (int s = start; s <= m_lastBar; ++s)
      poly << QPoint(static_cast<int>(SlotX(left, W, s)), MinuteY(l.m_values[s]));
    // A single-slot span is drawn as a point, since a one-vertex polyline shows nothing.
    if (poly.size() == 1) dc.drawPoint(poly[0]);
    else dc.drawPolyline(poly);
    // The line chosen with the mouse carries white squares, as in the K-line chart.
    if (markSelected && m_selWindow == w && m_selLine == j) {
      // About 30 marks over the span. For example, a start of 0 and a last bar of 120 give every =
      // 4, so slots 0, 4, 8… are marked. poly is indexed by the offset from start.
      const int every = std::max(1, (m_lastBar - start) / 30);
      for (int s = start; s <= m_lastBar; ++s)
        if (s % every == 0) {
          const QPoint c = poly[s - start];
          dc.fillRect(QRect(c - QPoint(3, 3), c + QPoint(2, 2)), Qt::white);
        }
    }
  }
  dc.restore();
}

// Clears the title row above the current window, then writes the window title followed by "<names
// values>". Each piece is placed after the advance that Text returns.
void CVekKlineMin1::DrawWindowTitle(QPainter& dc) {
  if (!m_pStock) return;
  CKlineViewBase& v = *m_pView;
  const int w = m_curWindow;
  // Window 0's title row starts at the top; the others start just below the previous window.
  const int top = w == 0 ? 0 : v.m_minBottom[w - 1] + 1;
  const QRect row(QPoint(v.m_axisWidth + 1, top), QPoint(v.m_minRight - 1, top + v.m_titleHeight - 2));
  v.FillBackground(dc, row);
  dc.save();
  dc.setFont(ChartFont(1));
  int x = m_rcWindow.left() + 4;
  const int y = m_rcWindow.top() - v.m_titleHeight + 1;
  x += Text(dc, x, y, m_windowTitle[w], Qt::AlignLeft, QtColor(COLOR_TEXT), &row);
  const bool overlays = TitleNamesOverlays(w);
  // Values are read at the cursor slot while the crosshair is on, otherwise at the latest minute.
  const int at = v.m_crossHairOn ? m_cursorBar : m_lastBar;
  x += Text(dc, x, y, "<", Qt::AlignLeft, QtColor(COLOR_TEXT), &row);
  for (int j = 0; j < m_lines[w].m_count; ++j) {
    if (j > 0) x += Text(dc, x, y, " ", Qt::AlignLeft, QtColor(COLOR_TEXT), &row);
    QColor c = QtColor(7 + (j % 6));
    std::string text = LineName(w, j);
    // With overlays, the title lists names only, coloured like their lines, and no values.
    if (overlays) {
      if (j >= 1) {
        const uint32_t oc = m_overlayColor[j - 1];
        c = QColor(oc & 0xFF, (oc >> 8) & 0xFF, (oc >> 16) & 0xFF);
      }
    } else if (m_lines[w].m_line[j].m_values && at >= 0 && at < MINUTE_SLOTS) {
      text += zv::Format(" %.3f", m_lines[w].m_line[j].m_values[at]);
    }
    x += Text(dc, x, y, text, Qt::AlignLeft, c, &row);
  }
  Text(dc, x, y, ">", Qt::AlignLeft, QtColor(COLOR_TEXT), &row);
  dc.restore();
}

// Names are overlay names only in window 0, with 1 to 5 overlays and more than one line there.
bool CVekKlineMin1::TitleNamesOverlays(int w) const {
  return w == 0 && m_overlayCount >= 1 && m_overlayCount <= 5 && m_lines[0].m_count > 1;
}

std::string CVekKlineMin1::LineName(int w, int j) const {
  if (!TitleNamesOverlays(w)) return m_lineNames[w][j];
  return j == 0 ? zv::FieldString(m_stock.name, sizeof m_stock.name) : m_overlayName[j - 1];
}

// Draws the time grid over all windows and, if enabled, the session labels. m and a are the
// lengths in minutes of the morning and afternoon sessions of the market in use, and X(n) gives
// the x of minute n.
void CVekKlineMin1::DrawTimeAxis(QPainter& dc) {
  CKlineViewBase& v = *m_pView;
  const TradingTimeTable& t = *Sessions();
  const int mk = IsShanghaiMarket() ? 0 : 1;
  const int m = (t.endAHour[mk] - t.startAHour[mk]) * 60 + t.endAMin[mk] - t.startAMin[mk];
  const int a = (t.endBHour[mk] - t.startBHour[mk]) * 60 + t.endBMin[mk] - t.startBMin[mk];
  const float q = static_cast<float>(v.m_minRight - v.m_minLeft) / m_visibleBars;
  auto X = [&](int n) { return v.m_minLeft + static_cast<int>(n * q); };
  const int windows = v.MinuteWindowCount();
  const int top = v.m_titleHeight, yb = v.m_minBottom[windows - 1];
  dc.save();
  dc.setPen(QPen(QtColor(COLOR_AXIS), 1));
  dc.drawLine(v.m_minLeft, top, v.m_minRight, top);
  for (int w = 0; w < windows - 1; ++w) dc.drawLine(v.m_minLeft, v.m_minBottom[w], v.m_minRight, v.m_minBottom[w]);
  // Solid lines fall at the midday join and in the middle of each session. With 9:30–11:30 and
  // 13:00–15:00, m = a = 120, so the lines fall at minutes 60, 120 and 180.
  for (int n : {m, m / 2, m + a / 2}) dc.drawLine(X(n), top, X(n), yb);
  dc.restore();
  // Dotted lines mark the quarters, at minutes 30, 90, 150 and 210 in that example.
  for (int n : {m / 4, 3 * m / 4, m + a / 4, m + 3 * a / 4}) DrawDottedLine(dc, QPoint(X(n), top), QPoint(X(n), yb));
  dc.save();
  dc.setFont(ChartFont(1));
  const int startA = t.startAHour[mk] * 60 + t.startAMin[mk], startB = t.startBHour[mk] * 60 + t.startBMin[mk];
  auto hm = [](int minutes) {
    char b[16];
    // Hours wrap at 24, so a session crossing midnight still prints a valid hour.
    std::snprintf(b, sizeof b, "%02d:%02d", (minutes / 60) % 24, minutes % 60);
    return std::string(b);
  };
  const int y = yb + 1;
  // The grid is always drawn; only the labels depend on the time-scale setting.
  if (!ShowTimeScale()) {
    dc.restore();
    return;
  }
  Text(dc, v.m_minLeft, y, hm(startA), Qt::AlignLeft, LabelColor(COLOR_AXIS));
  // Right-aligned 20 pixels past the line. The label at X(m) shows the morning close, while the
  // afternoon start shares that x and has no label.
  Text(dc, X(m / 2) + 20, y, hm(startA + m / 2), Qt::AlignRight, LabelColor(COLOR_AXIS));
  Text(dc, X(m) + 20, y, hm(startA + m), Qt::AlignRight, LabelColor(COLOR_AXIS));
  Text(dc, X(m + a / 2) + 20, y, hm(startB + a / 2), Qt::AlignRight, LabelColor(COLOR_AXIS));
  Text(dc, X(m + a) - 2, y, hm(startB + a), Qt::AlignRight, LabelColor(COLOR_AXIS));
  dc.restore();
}

// Draws the value axis of the current window. It returns 0 when the caller should draw the
// ordinary axis instead, and 1 otherwise, including when it draws nothing. Price windows are
// recentred on the reference, and their new range is written back.
uint8_t CVekKlineMin1::DrawMinuteAxis(QPainter& dc, int type) {
  CKlineViewBase& v = *m_pView;
  const int w = m_curWindow;
  const int kind = m_windowKind[w];
  const bool priceKind = kind == MWK_PRICE || kind == MWK_INDEX_PRICE;
  // Other periods use the ordinary axis, except for the side panel (type 1).
  if (v.m_period > PERIOD_MINUTE_CHART && type != 1) return 0;
  // Volume, ratio, trend and breadth windows take the ordinary axis: round steps a row of
  // labels apart, every label inside its own window (the side panel keeps its own axis).
  if (!priceKind && type != 1) return 0;
  const int right = m_rcWindow.right();
  const int axisRight = right + (type == 1 ? 40 : v.m_axisWidth);
  const int top = m_rcWindow.top(), bottom = m_rcWindow.bottom();
  if (bottom - top < 2) return 1;
  float max = m_maxValue[w], min = m_minValue[w];
  // A flat or inverted range gets no axis.
  if (!(max > min)) return 1;
  const float mabs = std::max(std::fabs(max), std::fabs(min));
  m_axisDivisor[w] = 0;
  // Values of 100 or more are labelled as whole numbers.
  const bool large = mabs >= 100;
  int rows = (bottom - top) / AxisRowHeight(dc, type) + 1;
  if (rows % 2) ++rows;
  // The step is rounded up to a cent, or to a thousandth below a cent. For example, a range of
  // 9.90..10.10 with 12 rows gives 0.0167, rounded up to 0.02.
  float step = (max - min) / rows;
  step = step < 0.01f ? std::ceil(step * 1000) / 1000 : std::ceil(step * 100) / 100;
  float r = 0;
  const bool centred = priceKind;
  if (centred) {
    // The side panel picks its reference from the code and the panel tab; without a match it draws
    // nothing.
    if (type == 1) {
      if (IsIndexCode(v.m_stockCode)) r = v.m_period == PERIOD_MINUTE_CHART ? m_otherIndexPreClose : m_indexPreClose;
      else if (v.m_panelTab == 3) r = m_preClose;
      else if (v.m_panelTab == 2) r = m_indexPreClose;
      else return 1;
    } else {
      r = kind == MWK_PRICE ? m_preClose : m_indexPreClose;
    }
    // The reference sits on the middle row. In the example, 10.00 ± 6 × 0.02 gives 9.88..10.12,
    // which becomes the window's range.
    max = r + (rows / 2) * step;
    min = r - (rows / 2) * step;
    m_maxValue[w] = max;
    m_minValue[w] = min;
  }
  // The side panel's own axis (type 1) is no chart scale.
  const bool scale = type == 1 || ShowValueScale();
  dc.save();
  dc.setPen(QPen(QtColor(COLOR_AXIS), 1));
  for (int i = 0; i < rows; ++i) {
    const int y = MinuteY(min + (i + 1) * step);
    // Grid rows within 3 pixels of the bottom, or above the top, are skipped. Window 0's top row
    // has no dotted line.
    if (bottom - 3 > y && y >= top) {
      dc.setPen(QPen(QtColor(COLOR_AXIS), 1));
      if (scale) dc.drawLine(right + 1, y, right + 6, y);
      if (!(w == 0 && i == rows - 1)) DrawDottedLine(dc, QPoint(m_rcWindow.left(), y), QPoint(right + 1, y));
    }
  }
  if (!scale) {
    dc.restore();
    return 1;
  }
  QFont f = ChartFont(2);
  if (type == 1) f.setPixelSize(12);
  dc.setFont(f);
  const int th = dc.fontMetrics().height();
  const char* fmt = IsBShareKind(m_stock.kind) ? "%.3f" : "%.2f";
  // Starting at -1 also labels the minimum itself.
  for (int i = -1; i < rows; ++i) {
    const float value = min + (i + 1) * step;
    const int y = MinuteY(value);
    // Labels in the bottom 5 pixels are skipped, so they do not spill into the next window.
    if (y >= bottom - 5) continue;
    const std::string label = large ? std::to_string(static_cast<int>(value)) : zv::Format(fmt, value);
    const int ty = y - th / 2;
    const bool inside = bottom - 5 >= y && y >= top - 1;
    // Labels are coloured by their side of the reference, with a 1e-6 tolerance for the value on
    // the reference.
    const QColor colour = centred ? QtColor(value > r + 1e-6f ? COLOR_UP : value < r - 1e-6f ? COLOR_DOWN : COLOR_FLAT)
                                  : LabelColor(COLOR_AXIS);
    if (type == 2) {
      Text(dc, m_rcWindow.left() - 2, ty, label, Qt::AlignRight, colour);
      if (inside && r > 0) {
        // The right-hand label is the distance from the reference in percent. For example, 10.12
        // against 10.00 shows 1.20%; from 10% up, one decimal is used.
        const float pct = std::fabs(value - r) * 100 / r;
        Text(dc, axisRight - 2, ty, zv::Format(pct >= 10 ? "%.1f" : "%.2f", pct) + "%", Qt::AlignRight, colour);
      }
    } else if (type == 1) {
      // The side panel labels only its upper window, on the right.
      if (w == 0 && inside) Text(dc, axisRight - 2, ty, label, Qt::AlignRight, colour);
    } else {
      const std::string text = type == 4 ? label + "%" : label;
      if (type == 3) Text(dc, m_rcWindow.left() - 2, ty, text, Qt::AlignRight, LabelColor(COLOR_AXIS));
      if (inside) Text(dc, axisRight - 2, ty, text, Qt::AlignRight, LabelColor(COLOR_AXIS));
    }
  }
  dc.restore();
  return 1;
}
