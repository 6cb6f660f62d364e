// Minute chart input: window rectangles, cursor keys, line hits, volume at price, period
// statistics.
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "chart/chartlocal.h"
#include "chart/vekklinemin1.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/localcal.h"
#include "datastore/files/ticklist.h"
#include "datastore/stockkind.h"
#include "platform/format.h"
#include "platform/gbk.h"

namespace {

using namespace chartlocal;

// Minute slot of a tick time (the sessions of the tick-to-slot mapping).
int SlotOfTime(int32_t t) {
  // Maps a tick time to a minute slot from 0 to 239. Times before the open go to 9:30, times from
  // 15:00 on go to 14:59, the rest of 11:30 goes to 11:29, and 12:00–12:59 go to 13:00.
  int h = TimeToHHMM(t);
  if (h < 930) h = 930;
  else if (h >= 1500) h = 1459;
  else if (h >= 1130 && h <= 1159) h = 1129;
  else if (h >= 1200 && h <= 1259) h = 1300;
  // Morning slots are minutes after 9:30, afternoon slots are 120 plus minutes after 13:00. For
  // example, 10:45 gives 75, 14:20 gives 200, and 11:45 gives 119.
  return h <= 1129 ? (h / 100 - 9) * 60 + h % 100 - 30 : 120 + (h / 100 - 13) * 60 + h % 100;
}
}  // namespace

// Sets m_rcWindow to window w, with w clamped to 0..4. The top lies one title row below the
// previous window's bottom, or below the first title row for window 0.
void CVekKlineMin1::SetSubWindowRect(int w) {
  const CKlineViewBase& v = *m_pView;
  w = std::clamp(w, 0, 4);
  const int top = w == 0 ? v.m_titleHeight : v.m_minBottom[w - 1] + v.m_titleHeight;
  m_rcWindow = QRect(QPoint(v.m_minLeft, top), QPoint(v.m_minRight, v.m_minBottom[w]));
}

// Places the crosshair at the centre of the cursor slot in window 0, at the first line's value
// there. Window 0 is made current before its rectangle and value are read.
void CVekKlineMin1::PlaceCursor(bool roundX) {
  CKlineViewBase& v = *m_pView;
  m_curWindow = 0;
  SetSubWindowRect(0);
  const int W = m_rcWindow.right() - m_rcWindow.left();
  // For example, a width of 480, 240 visible bars, cursor 10 and first bar 0 give x = 21.
  const double x = (m_cursorBar - m_firstBar + 0.5) * W / m_visibleBars;
  const float* price = m_lines[0].m_line[0].m_values;
  // A slot outside the arrays, or a missing first line, reads as 0.
  m_cursorClose = price && m_cursorBar >= 0 && m_cursorBar < MINUTE_SLOTS ? price[m_cursorBar] : 0;
  v.m_crossX = v.m_minLeft + static_cast<int>(roundX ? x + 0.5 : x);
  v.m_crossY = ValueToY(m_cursorClose);
}

// Moves the crosshair one slot in direction dir, or a tenth of the visible span with Shift held.
// If the crosshair is off, it is turned on at the last slot when moving left and the first slot
// when moving right. The mouse pointer follows the crosshair.
int CVekKlineMin1::MoveCursorSide(int dir) {
  CKlineViewBase& v = *m_pView;
  if (m_visibleBars <= 0) return 0;
  if (v.m_crossHairOn) {
    const int step = v.ShiftDown() ? (m_lastBar - m_firstBar) / 10 : 1;
    m_cursorBar += dir * std::max(1, step);
  } else {
    // -1 marks no crosshair as drawn yet, so no old one is erased.
    v.m_crossDrawnX = v.m_crossDrawnY = -1;
    m_cursorBar = dir < 0 ? m_lastBar : m_firstBar;
    v.m_crossHairOn = 1;
    v.Repaint();
    if (m_pDoc && m_pDoc->CrossCursorQuote()) v.ShowDataWindow(true);
  }
  // Stepping past either end wraps to the opposite end: left from the first slot goes to the last.
  if (m_cursorBar < m_firstBar || m_cursorBar > m_lastBar) m_cursorBar = dir < 0 ? m_lastBar : m_firstBar;
  PlaceCursor(true);
  v.MoveMouse(v.m_crossX, v.m_crossY);
  return 1;
}

int CVekKlineMin1::MoveCursorLeft() { return MoveCursorSide(-1); }
int CVekKlineMin1::MoveCursorRight() { return MoveCursorSide(1); }

// Jumps to the latest slot without moving the mouse pointer; x is truncated rather than rounded.
int CVekKlineMin1::MoveCursorToLast() {
  CKlineViewBase& v = *m_pView;
  if (m_visibleBars <= 0) return 0;
  if (!v.m_crossHairOn) {
    if (m_pDoc && m_pDoc->CrossCursorQuote()) v.ShowDataWindow(true);
    v.m_crossHairOn = 1;
  }
  m_cursorBar = m_lastBar;
  PlaceCursor(false);
  return 1;
}

int CVekKlineMin1::MoveCursorToFirst() {
  CKlineViewBase& v = *m_pView;
  if (!v.m_crossHairOn) {
    if (m_pDoc && m_pDoc->CrossCursorQuote()) v.ShowDataWindow(true);
    v.m_crossHairOn = 1;
  }
  m_cursorBar = m_firstBar;
  PlaceCursor(false);
  return 1;
}

// Returns the index of the first line of window w within 2.5 pixels of (x, y), and writes the slot
// to read into *slot. Returns -1 for no hit. Only windows 0..3 are tested, and m_curWindow is left
// at w.
int CVekKlineMin1::LineAt(int w, int x, int y, int* slot) {
  m_curWindow = w;
  if (w < 0 || w > 3) return -1;
  SetSubWindowRect(w);
  const int left = m_pView->m_minLeft, width = m_pView->m_minRight - left;
  if (width <= 0 || m_visibleBars <= 0) return -1;
  // Pixel to slot. For example, left 0, width 480, 240 visible bars, x 101 and first bar 0 give
  // slot 50.
  const int s = (x - left) * m_visibleBars / width + m_firstBar;
  if (s > m_lastBar || s < 0 || m_rcWindow.bottom() - m_rcWindow.top() <= 1) return -1;
  // A line is hit within 2.5 pixels of its pieces as drawn (slot vertices from the left edge):
  // a strip around slot centres misses the steep stretches under the pointer.
  auto X = [&](int n) { return static_cast<double>(static_cast<int>(SlotX(left, width, n))); };
  const QPointF at(x, y);
  auto distance = [&](QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    // t projects the pointer onto the segment and is clamped to its ends, so this is the distance
    // to the nearest point of the piece. A zero-length piece measures to its vertex.
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(at - a, d) / len2, 0.0, 1.0) : 0.0;
    const QPointF off = a + t * d - at;
    return std::hypot(off.x(), off.y());
  };
  for (int i = 0; i < m_lines[w].m_count; ++i) {
    const SubWindowLine& l = m_lines[w].m_line[i];
    if (!l.m_values) continue;
    // A line that starts after the slot ends the whole search with no hit.
    if (s < l.m_firstDrawnBar) return -1;
    auto vertex = [&](int n) { return QPointF(X(n), ValueToY(l.m_values[n])); };
    // A vertex paired with itself gives the plain distance from the pointer to that vertex.
    auto toVertex = [&](int n) { return distance(vertex(n), vertex(n)); };
    // Only the pieces on either side of the slot are tested, and none before the line's first
    // drawn slot or after the last bar.
    const int from = s > l.m_firstDrawnBar ? s - 1 : s, to = s < m_lastBar ? s + 1 : s;
    double d = toVertex(s);
    for (int n = from; n < to; ++n) d = std::min(d, distance(vertex(n), vertex(n + 1)));
    if (d > 2.5) continue;
    // The value read is the vertex nearest the pointer (on a steep piece, not the nearest slot).
    *slot = s;
    for (int n = from; n <= to; ++n)
      if (toVertex(n) < toVertex(*slot)) *slot = n;
    return i;
  }
  return -1;
}

// Sets the tooltip to the hit line's name and value, with ASCII letters upper-cased, and returns 1
// on a hit.
int CVekKlineMin1::HitTestLine(int w, int x, int y) {
  int s = 0;
  const int i = LineAt(w, x, y, &s);
  if (i < 0) return 0;
  std::string tip = LineName(w, i) + zv::Format(" %.3f\n", m_lines[w].m_line[i].m_values[s]);
  for (size_t k = 0; k < tip.size(); ++k) {
    const unsigned char ch = static_cast<unsigned char>(tip[k]);
    // ASCII lower case is 32 above upper case.
    if (zv::IsGbkLead(ch)) ++k;  // the trail byte of a double-byte character stays
    else if (ch >= 'a' && ch <= 'z') tip[k] = static_cast<char>(ch - 32);
  }
  m_tipText = tip;
  return 1;
}

// Reports which window and line were hit. The slot is not needed here.
bool CVekKlineMin1::HitTestLine(int w, int x, int y, int* hitWindow, int* hitLine) {
  if (!m_pStock) return false;
  int s = 0;
  const int i = LineAt(w, x, y, &s);
  if (i < 0) return false;
  *hitWindow = w;
  *hitLine = i;
  return true;
}

// Draws horizontal volume-at-price bars, one per pixel row of window 0, at the right edge. Mode 0
// covers the visible span, mode 1 runs from the cursor to the last slot, and mode 2 from the first
// slot to the cursor.
void CVekKlineMin1::DrawVolumeAtPrice(QPainter& dc, int mode) {
  CKlineViewBase& v = *m_pView;
  if (mode < 0) return;
  m_lastBar = std::clamp(m_lastBar, 0, MINUTE_SLOTS - 1);
  m_firstBar = std::clamp(m_firstBar, 0, MINUTE_SLOTS - 1);
  int from = m_firstBar, to = m_lastBar;
  if (mode == 1) {
    if (m_cursorBar > m_firstBar && m_cursorBar <= m_lastBar) from = m_cursorBar;
  } else if (mode == 2) {
    // In mode 2, a cursor outside the span, or on the last slot, is moved to the last slot.
    if (m_cursorBar >= m_lastBar || m_cursorBar < m_firstBar) m_cursorBar = m_lastBar;
    to = m_cursorBar;
  }
  m_curWindow = 0;
  SetSubWindowRect(0);
  const int rows = m_rcWindow.bottom() - m_rcWindow.top() + 1;
  // The row-count cap bounds the buffer allocation.
  if (rows < 1 || rows > 10000000 || v.m_tickList.empty()) return;
  std::vector<float> buf(static_cast<size_t>(rows), 0.0f);
  const int n = static_cast<int>(v.m_tickList.size());
  float best = 0;
  int bestRow = 0;
  for (int i = 0; i < n; ++i) {  // newest first
    const TickRecord& t = v.m_tickList[static_cast<size_t>(i)];
    const int slot = SlotOfTime(t.time);
    if (slot < from || slot > to) continue;
    // Rows count from the title height, which is window 0's top.
    const int r = ValueToY(t.price) - v.m_titleHeight;
    if (r < 0 || r >= rows) continue;
    float add = 0;
    // Each entry adds the absolute difference between its absolute volume and the one before it in
    // the list. The entry at the end of the list also adds its whole volume.
    if (i > 0) add = std::fabs(std::fabs(v.m_tickList[static_cast<size_t>(i - 1)].volume) - std::fabs(t.volume));
    if (i == n - 1) add += std::fabs(t.volume);
    buf[static_cast<size_t>(r)] += add;
    if (buf[static_cast<size_t>(r)] > best) {
      best = buf[static_cast<size_t>(r)];
      bestRow = r;
    }
  }
  if (best <= 0) return;
  dc.save();
  dc.setPen(QPen(QtColor(6), 1));
  const int R = m_rcWindow.right();
  for (int r = 0; r < rows; ++r) {
    const float value = buf[static_cast<size_t>(r)];
    if (value == 0) continue;
    const int y = v.m_titleHeight + r;
    // Bars grow leftward from R, and the largest reaches x = R / 2. For example, with R = 600 and
    // half the largest volume, the bar ends at 450.
    dc.drawLine(R, y, static_cast<int>(R - R * value / 2 / best), y);
  }
  dc.setFont(ChartFont(1));
  const QRect clip(QPoint(0, v.m_titleHeight), QPoint(v.m_minRight, v.m_minBottom[0]));
  const int th = dc.fontMetrics().height();
  // The largest row's volume is written above that row.
  Text(dc, R / 2, v.m_titleHeight + bestRow - th - 2, std::to_string(static_cast<int>(best)), Qt::AlignLeft,
       QtColor(6), &clip);
  dc.restore();
}

// Computes open, high, low, close, volume, amount, average cost, turnover and count for a span of
// minutes, fills the dialog fields, and marks the span as the selection. Returns -1 when the span
// is empty or no minute traded, otherwise 1.
float CVekKlineMin1::CalcPeriodStatistics(PeriodStatFields* dlg, bool byTimes) {
  CKlineViewBase& v = *m_pView;
  int from = 0, to = 0;
  if (byTimes) {
    int32_t start = dlg->m_start, end = dlg->m_end;
    if (start > end) std::swap(start, end);
    const TradingTimeTable& t = *Sessions();
    const int mk = IsShanghaiMarket() ? 0 : 1;
    LocalCal cal;
    const int64_t day = cal.Midnight(start);
    const int64_t O = day + (t.startAHour[mk] * 60 + t.startAMin[mk]) * 60;
    const int64_t C = day + (t.endAHour[mk] * 60 + t.endAMin[mk]) * 60;
    const int64_t A = day + (t.startBHour[mk] * 60 + t.startBMin[mk]) * 60;
    // Times in the lunch break snap to the break's edges: a start goes back to the morning close,
    // an end goes forward to the afternoon open.
    if (start >= C && start < A) start = static_cast<int32_t>(C);
    if (end > C && end <= A) end = static_cast<int32_t>(A);
    // Minutes after the open, with the break removed. For example, with 9:30–11:30 and
    // 13:00–15:00, 13:30 gives 120 + 30 = 150.
    auto minute = [&](int64_t x) { return static_cast<int>(x <= C ? (x - O) / 60 : (C - O) / 60 + (x - A) / 60); };
    from = minute(start);
    to = minute(end);
    if (from >= to || from + m_firstBar > m_lastBar) return -1;
  } else {
    const int x1 = std::min(v.m_markFromX, v.m_markToX), x2 = std::max(v.m_markFromX, v.m_markToX);
    const float c = static_cast<float>(v.m_minRight - v.m_minLeft) / m_visibleBars;
    if (c <= 0) return -1;
    // Pixel to slot, with d half a bar plus half a pixel. For example, c = 2 and x1 = left + 21
    // give (21 - 1.5) / 2 = 9.
    const float d = (c + 1) / 2;
    from = static_cast<int>((x1 - v.m_minLeft - d) / c);
    to = static_cast<int>((x2 - v.m_minLeft - d) / c);
    if (from >= to) return -1;
    if (from + m_firstBar > m_lastBar) from = m_lastBar - m_firstBar;
  }
  if (to + m_firstBar > m_lastBar) to = m_lastBar - m_firstBar;
  from = std::max(0, from);
  float V = 0, S = 0, high = 0, low = 1e21f, sum = 0, open = 0, close = 0;
  int n = 0, openSlot = -1, closeSlot = -1;
  for (int s = from; s <= to; ++s) {
    // Only minutes with positive volume count towards any field.
    if (!(m_minuteVolume[s] > 0)) continue;
    V += m_minuteVolume[s];
    S += m_minuteAmount[s];
    const float p = m_minuteTicks[s].price;
    high = std::max(high, p);
    low = std::min(low, p);
    sum += p;
    // Open and close come from the first and last minutes with a positive price.
    if (p > 0) {
      if (openSlot < 0) {
        open = p;
        openSlot = s;
      }
      close = p;
      closeSlot = s;
    }
    ++n;
  }
  if (n < 1) return -1;
  dlg->m_open = zv::Format("%.3f", open);
  dlg->m_high = zv::Format("%.3f", high);
  dlg->m_low = zv::Format("%.3f", low);
  dlg->m_close = zv::Format("%.3f", close);
  dlg->m_volume = zv::Format("%.0f", V);
  // The amount is shown in ten thousands, with the GBK unit appended.
  dlg->m_amount = zv::Format("%.2f", S / 10000) + zv::Utf8ToGbk("万");
  dlg->m_avgCost = zv::Format("%.3f", V > 0 ? S / V : 0);
  dlg->m_avgPrice = zv::Format("%.3f", sum / n);
  dlg->m_change = zv::Format("%.3f", close - open);
  dlg->m_changePercent = zv::Format("%.2f", open != 0 ? (close - open) / open * 100 : 0) + "%";
  const float capital = GetCapital(m_pDoc, m_pStock);
  // Turnover is left blank when there is no capital figure.
  dlg->m_turnover = capital > 0 ? zv::Format("%.3f", V / capital * 100) + "%" : std::string();
  dlg->m_count = std::to_string(n);
  // A span marked with the mouse writes back the times of its first and last priced minutes.
  if (!byTimes && openSlot >= 0) {
    dlg->m_start = m_minuteTicks[openSlot].time;
    dlg->m_end = m_minuteTicks[closeSlot].time;
  }
  // The redraw paints this span as the inverted band in DrawMinuteChart.
  m_selFirstBar = from;
  m_selLastBar = to;
  m_showMinuteSelection = 1;
  v.RedrawChart();
  return 1;
}
