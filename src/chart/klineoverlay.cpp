// Overlay stocks in the main window.
#include "chart/klineviewbase.h"
#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"

// Each overlay takes the next free slot, up to six. LoadKline fills slot n. The count grows only
// when the load left a positive bar count in that slot. If it did not, the next AddOverlay writes
// into the same slot again.
void CVekKlineShowKline::AddOverlay(const std::string& code, int kind) {
  const int n = m_overlayCount;
  // When all six slots are used, the request is dropped without any notice.
  if (n >= 6) return;
  LoadKline(code, kind, m_overlayBars[n], n, -1);
  if (m_overlayBarCount[n] > 0) ++m_overlayCount;
}

// Clears the bars and the bar counts of every used slot. The names, codes, kinds and colours
// stored in the slots are left as they are.
void CVekKlineShowKline::RemoveAllOverlays() {
  for (int i = 0; i < m_overlayCount; ++i) {
    m_overlayBars[i].clear();
    m_overlayBarCount[i] = m_overlayReadCount[i] = 0;
  }
  m_overlayCount = 0;
  m_pView->Repaint();
}

// Shifts every later slot down by one, so the remaining overlays keep their order. Example: with
// colours A, B, C and n = 0, the slots become B, C, and slot 2 then holds A. An index out of range
// does nothing.
void CVekKlineShowKline::RemoveOverlay(int n) {
  if (n < 0 || n >= m_overlayCount) return;
  const uint32_t freed = m_overlayColor[n];
  for (int i = n; i + 1 < m_overlayCount; ++i) {
    // The moved-from vector in slot i+1 is either overwritten on the next pass or cleared after
    // the loop.
    m_overlayBars[i] = std::move(m_overlayBars[i + 1]);
    m_overlayBarCount[i] = m_overlayBarCount[i + 1];
    m_overlayReadCount[i] = m_overlayReadCount[i + 1];
    m_overlayName[i] = m_overlayName[i + 1];
    m_overlayCode[i] = m_overlayCode[i + 1];
    m_overlayKind[i] = m_overlayKind[i + 1];
    m_overlayColor[i] = m_overlayColor[i + 1];
  }
  const int last = m_overlayCount - 1;
  m_overlayColor[last] = freed;  // every remaining overlay keeps its colour
  m_overlayBars[last].clear();
  m_overlayBarCount[last] = m_overlayReadCount[last] = 0;
  --m_overlayCount;
  m_pView->Repaint();
}

// Returns the overlay index that FindKlinePos gives for this time, or count when there is no
// match. An empty series returns 0, which also equals count. Day-based periods are passed on to
// FindKlinePos.
int CVekKlineShowKline::FindBarByTime(int time, const KlineRecord* bars, int count) const {
  if (count <= 0) return 0;
  bool isNew = false;
  const int i = FindKlinePos(&time, bars, count, &isNew, IsDayPeriod(PeriodsOf(m_pDoc), m_pView->m_period));
  return i < 0 ? count : i;
}

// The overlay bar that matches the time of the first visible main bar. Returns -1 when that main
// bar is outside the data or the overlay has no matching bar.
int CVekKlineShowKline::GetOverlayFirst(int i) const {
  if (m_firstBar < 0 || m_firstBar >= m_pView->m_barCount) return -1;
  const int f = FindBarByTime(m_pView->m_pBars[static_cast<size_t>(m_firstBar)].time, m_overlayBars[i].data(),
                              m_overlayBarCount[i]);
  return f < m_overlayBarCount[i] ? f : -1;
}

// Unlike the first bar, a missing match here is clamped to the overlay's last bar. So an overlay
// whose data ends early is still drawn up to its end.
int CVekKlineShowKline::GetOverlayLast(int i) const {
  if (m_lastBar < 0 || m_lastBar >= m_pView->m_barCount || m_overlayBarCount[i] <= 0) return -1;
  const int l = FindBarByTime(m_pView->m_pBars[static_cast<size_t>(m_lastBar)].time, m_overlayBars[i].data(),
                              m_overlayBarCount[i]);
  return std::min(l, m_overlayBarCount[i] - 1);
}

// Only widens the main window's range (slot 0) with the highs and lows of bars from..to inclusive.
// It never narrows it, and both ends must be valid indices.
void CVekKlineShowKline::WidenMainRange(const KlineRecord* bars, int from, int to) {
  for (int b = from; b <= to; ++b) {
    if (bars[b].high > m_maxValue[0]) m_maxValue[0] = bars[b].high;
    if (bars[b].low < m_minValue[0]) m_minValue[0] = bars[b].low;
  }
}

void CVekKlineShowKline::DrawOverlays(QPainter& dc, int i) {
  CKlineViewBase& v = *m_pView;
  // The area runs from below the title strip to 3 px above the main window's bottom. Anything less
  // than 2 px tall is not drawn.
  const QRect area(QPoint(0, v.m_titleHeight), QPoint(v.m_plotWidth, Bottom(0) - 3));
  if (area.bottom() - area.top() < 2) return;
  const int first = GetOverlayFirst(i), last = GetOverlayLast(i);
  if (first < 0 || last < 0) return;
  const KlineRecord* ob = m_overlayBars[i].data();
  const KlineRecord* mb = v.m_pBars.data();
  // The first matched open divides the prices in percent mode, so it must be positive.
  if (!(ob[first].open > 0)) return;
  dc.save();
  // Clipping is applied only on screen, not when printing.
  if (!m_printing) dc.setClipRect(area);
  // The colour is stored with red in the low byte, then green, then blue.
  const QColor color(m_overlayColor[i] & 0xFF, (m_overlayColor[i] >> 8) & 0xFF, (m_overlayColor[i] >> 16) & 0xFF);
  const QPen pen(color, 1);
  dc.setPen(pen);
  const float u = mb[m_firstBar].open, o = ob[first].open;
  // In percent mode the first matched overlay open is pinned to the first visible main open, so
  // the overlay shows relative moves. Example: u = 10, o = 20, p = 22 gives 10 + 2 × 0.5 = 11,
  // which is 10% above the pin, the same as 22 against 20.
  auto val = [&](float p) { return m_axisType == AXIS_PERCENT ? u + (p - o) * u / o : p; };
  auto y = [&](float p) { return ValueToY(val(p)); };
  const float slot = Slot();
  // Half the body width is 30% of a slot. A slot of 10 px gives h = 3. Below about 3.4 px, h is 0
  // and only lines are drawn.
  const int h = static_cast<int>(slot * 3 / 10);
  const int style = m_pDoc ? m_pDoc->m_barStyle : 0;
  const bool byDay = v.m_period > PERIOD_MIN60;
  // For periods longer than 60 minutes, bars are matched by whole 86400 divisions of their time,
  // so the same day matches even at different times of day.
  auto key = [&](int t) { return byDay ? t / 86400 : t; };
  const QColor back = QtColor(0);
  // Selection marks are placed on about 30 bars across the view. For example, 300 visible bars
  // give every = 10.
  const int every = std::max(1, (m_lastBar - m_firstBar) / 30);
  // Tower levels, seeded from the bar before the first matched bar.
  float prev = val(first > 0 ? ob[first - 1].close : ob[first].close), prev2 = prev;
  // The cursor walks the main bars in step with the overlay bars. This pairing holds only when
  // both series rise in time.
  int cursor = m_firstBar;
  // With no bar before the first one, the tower seeds from its own close and starts drawing at the
  // next bar.
  for (int k = (style == 2 && first == 0) ? 1 : first; k <= last; ++k) {
    const int ok = key(ob[k].time);
    while (cursor <= m_lastBar && key(mb[cursor].time) < ok) ++cursor;
    if (cursor > m_lastBar) break;
    // An overlay bar with no main bar of the same key is skipped. Advancing the cursor on a match
    // lets a second overlay bar with the same key fall through here too.
    if (key(mb[cursor].time) != ok) continue;
    const int x = static_cast<int>((cursor - m_firstBar + 0.5f) * slot);
    const KlineRecord& b = ob[k];
    ++cursor;
    if (style == 2) {
      if (!(b.close > 0 && b.high > 0)) {
        // A bar without a positive close or high ends the tower on a log axis; on other axes only
        // that bar is skipped.
        if (m_axisType == AXIS_LOG) break;
        continue;
      }
      const float c = val(b.close);
      auto span = [&](float a1, float a2, bool hollow) {
        int y1 = ValueToY(a1), y2 = ValueToY(a2);
        if (y1 > y2) std::swap(y1, y2);
        if (h == 0) {
          dc.drawLine(x, y1, x, y2);
        } else if (hollow) {
          dc.fillRect(QRect(QPoint(x - h, y1), QPoint(x + h, y2)), back);
          dc.drawRect(QRect(QPoint(x - h, y1), QPoint(x + h - 1, std::max(y1, y2 - 1))));
        } else {
          dc.fillRect(QRect(QPoint(x - h, y1), QPoint(x + h, y2)), color);
        }
      };
      auto across = [&](float a1) {
        if (h > 0) dc.drawLine(x - h, ValueToY(a1), x + h, ValueToY(a1));
      };
      // prev2 <= prev means the last move was up. Example: prev2 = 10, prev = 12, c = 9 falls
      // below both. It draws a hollow block from 10 to 12 and a solid block from 9 to 10, then
      // sets prev2 = 12 and prev = 9, which switches to the falling branch.
      if (prev2 <= prev) {
        if (c >= prev) { span(prev, c, true); across(prev); prev2 = prev; prev = c; }
        else if (c >= prev2) { span(prev, c, true); across(prev); prev2 = c; }
        else { span(prev2, prev, true); span(prev2, c, false); prev2 = prev; prev = c; }
      } else {
        // This mirrors the rising branch: continuing down is solid, and a rise above prev2 draws a
        // solid part and then a hollow part.
        if (c <= prev) { across(prev); span(prev, c, false); prev2 = prev; prev = c; }
        else if (c <= prev2) { across(prev); span(prev, c, false); prev2 = c; }
        else { span(prev, prev2, false); span(prev2, c, true); prev2 = prev; prev = c; }
      }
      continue;
    }
    if (!(b.high > 0)) continue;
    const int yo = y(b.open), yc = y(b.close), yh = y(b.high), yl = y(b.low);
    // Style 1 draws the open as a tick to the left, the close as a tick to the right, and a
    // high-low line.
    if (style == 1) {
      if (h > 0) {
        dc.drawLine(x - h, yo, x, yo);
        dc.drawLine(x + h, yc, x, yc);
      }
      dc.drawLine(x, yh, x, yl);
      continue;
    }
    if (h == 0) {
      dc.drawLine(x, yh, x, yl);
    } else if (b.open > b.close) {
      dc.fillRect(QRect(QPoint(x - h, yo), QPoint(x + h, yc)), color);
      dc.drawLine(x, yh, x, yl);
    } else if (b.open == b.close) {
      dc.drawLine(x, yh, x, yl);
      dc.drawLine(x - h, yo, x + h, yo);
    } else {
      dc.fillRect(QRect(QPoint(x - h, yc), QPoint(x + h, yo)), back);
      dc.drawRect(QRect(QPoint(x - h, yc), QPoint(x + h - 1, std::max(yc, yo - 1))));
      if (yh < yc) dc.drawLine(x, yh, x, yc - 1);
      if (yl > yo) dc.drawLine(x, yl, x, yo);
    }
    // These marks show when this overlay is the selection, which HitTestLine reports as window -1
    // and line i.
    if (m_selWindow == -1 && m_selLine == i && k % every == 0)
      dc.fillRect(QRect(QPoint(x - 3, yc - 3), QPoint(x + 2, yc + 2)), Qt::white);
  }
  dc.restore();
}

// Drawn only for the main window of a loaded stock. Each Text result is added to x so the next
// piece starts after it, and each overlay name is written in its own colour, clipped to the title
// strip.
void CVekKlineShowKline::DrawOverlayTitle(QPainter& dc) {
  CKlineViewBase& v = *m_pView;
  if (m_curWindow != 0 || !v.HasStock()) return;
  dc.save();
  dc.setFont(ChartFont(1));
  int x = 2 + Text(dc, 2, 0, v.m_stockCode + v.StockName() + zv::Utf8ToGbk(" 主图叠加"), Qt::AlignLeft, QtColor(1)) + 4;
  const QRect clip(QPoint(0, 0), QPoint(m_rcWindow.right(), v.m_titleHeight - 1));
  x += Text(dc, x, 0, "  ", Qt::AlignLeft, QtColor(1), &clip);
  for (int i = 0; i < m_overlayCount; ++i) {
    const uint32_t c = m_overlayColor[i];
    x += Text(dc, x, 0, m_overlayName[i] + (i + 1 < m_overlayCount ? " " : ""), Qt::AlignLeft,
              QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), &clip);
  }
  Text(dc, x, 0, "  ", Qt::AlignLeft, QtColor(1), &clip);
  dc.restore();
}
