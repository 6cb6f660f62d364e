// Navigation (cursor, scroll, zoom, drag), the cross-hair layer and older-history requests.
#include <cstring>

#include "chart/chartscale.h"
#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "datastore/stockkind.h"
#include "platform/log.h"
#include "platform/services.h"

// ---------------------------------------------------------------------------------------
// The pending older-history request

void KlineHistorySlot::Clear() {
  // An empty code marks the slot free; -1 marks each saved view value unset.
  m_histCode.clear();
  m_histBarCount = m_histLast = m_histShown = m_histVisible = -1;
  m_histMode = -1;
  m_sentAt = 0;
}

// It only marks the request answered; the next Expire then frees the slot.
void KlineHistorySlot::OnAnswer(const std::string& code) {
  // Bars that arrived are restored by the next draw, which clears the slot itself.
  if (!m_histCode.empty() && code == m_histCode) m_sentAt = -1;
}

// Returns true when it freed a pending slot, either answered or past the timeout.
bool KlineHistorySlot::Expire(int64_t now) {
  if (m_histCode.empty()) return false;
  if (m_sentAt == -1 || now - m_sentAt >= kTimeoutSeconds) {
    Clear();
    return true;
  }
  return false;
}

namespace {
void PutLe32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  // Little-endian: 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Market codes of the quote server by kind; the sector market "BL".
int WireMarketOfKind(int kind) {
  switch (kind) {
    case 0: case 1: case 2: case 6: case 8: return MARKET_SH;
    case 3: case 4: case 5: case 7: case 9: return MARKET_SZ;
    case 12: return 0x4C42;  // "BL"
    // Kinds without a market make BuildHistoryRequest fail.
    default: return -1;
  }
}
}  // namespace

// Fills a 30-byte frame. Byte 0 and byte 5 are markers; bytes 1-4 hold the type; bytes 6-9 hold
// the body length 20; bytes 10-19 hold the zero-padded code; bytes 20-21 hold the market; bytes
// 22-29 hold the start and end times. The request runs from span days before the oldest bar to
// 15:00 local time on the day before it.
bool BuildHistoryRequest(const std::string& code, int kind, int period, int32_t oldestBarTime, uint8_t frame[30]) {
  const int span = HistorySpanDays(period);
  // A code of at most 9 bytes always leaves a zero in its 10-byte field.
  if (span == 0 || code.empty() || code.size() > 9) return false;
  const int market = WireMarketOfKind(kind);
  if (market < 0) return false;
  const int32_t type = period <= PERIOD_MIN60 ? 8 : 4;  // five-minute or day history
  const int32_t start = oldestBarTime - span * 86400;
  const std::tm day = zv::LocalTm(static_cast<std::time_t>(oldestBarTime) - 86400);
  const int32_t end = static_cast<int32_t>(zv::MakeLocalTime(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday, 15, 0, 0));
  std::memset(frame, 0, 30);
  frame[0] = 0xEE;
  PutLe32(frame + 1, type);
  frame[5] = 0xDD;
  PutLe32(frame + 6, 20);
  std::memcpy(frame + 10, code.data(), code.size());
  frame[20] = static_cast<uint8_t>(market & 0xFF);
  frame[21] = static_cast<uint8_t>(market >> 8);
  PutLe32(frame + 22, start);
  PutLe32(frame + 26, end);
  return true;
}

// One pending request is shared by all charts that use this view's shared state, and a stale one
// is expired first. The chart's bar count, last bar, shown and visible bars, and mode are kept in
// the slot for use after the answer.
void CVekKlineShowKline::RequestOlderBars(int mode) {
  KlineHistorySlot& slot = m_pView->Shared().history;
  const int64_t now = zv::Clock().Now();
  slot.Expire(now);
  if (!slot.m_histCode.empty()) return;  // one request at a time, over all charts
  CKlineViewBase& v = *m_pView;
  if (v.m_barCount <= 0 || !slot.send) return;
  uint8_t frame[30];
  if (!BuildHistoryRequest(v.m_stockCode, v.m_stockKind, v.m_period, v.m_pBars[0].time, frame)) return;
  // One whole frame: a short send of a body after its header would split the stream.
  if (slot.send(frame, 30) != 30) return;
  // The slot is filled only after a complete send, so a failed send leaves it free for the next
  // try.
  slot.m_histCode = v.m_stockCode;
  slot.m_histBarCount = v.m_barCount;
  slot.m_histLast = m_lastBar;
  slot.m_histShown = m_lastBar - m_firstBar + 1;
  slot.m_histVisible = m_visibleBars;
  slot.m_histMode = mode;
  slot.m_sentAt = now;
}

// ---------------------------------------------------------------------------------------
// Navigation

void CVekKlineShowKline::PlaceCrossHair(bool roundX, bool clampNegative) {
  CKlineViewBase& v = *m_pView;
  // The close is refreshed only for a valid cursor; otherwise the previous close keeps the
  // horizontal line.
  if (m_cursorBar >= 0 && m_cursorBar < v.m_barCount) m_cursorClose = v.m_pBars[static_cast<size_t>(m_cursorBar)].close;
  int d = m_cursorBar - m_firstBar;
  if (clampNegative && d < 0) d = 0;
  // x is the centre of the cursor's slot. Example: d 3, a width of 800 and 80 bars give 3.5*10 =
  // 35.
  const double x = (d + 0.5) * (m_rcWindow.right() - m_rcWindow.left()) / m_visibleBars;
  v.m_crossX = static_cast<int>(roundX ? x + 0.5 : x);
  v.m_crossY = ValueToY(m_cursorClose);
}

void CVekKlineShowKline::RedrawNow() {
  // The view copies its bitmap to the screen after the chart drew into it.
  m_pView->RedrawChart();
}

int CVekKlineShowKline::MoveCursorLeft() { return MoveCursorStep(-1); }
int CVekKlineShowKline::MoveCursorRight() { return MoveCursorStep(+1); }

// With Ctrl down it scrolls, by one bar or by a whole view with Shift, and keeps the cross-hair's
// price. Without a cross-hair the first press shows it at the last bar (left) or the first bar
// (right). Otherwise it moves one bar, plus a tenth of the view with Shift.
int CVekKlineShowKline::MoveCursorStep(int dir) {
  CKlineViewBase& v = *m_pView;
  if (m_visibleBars <= 0 || v.m_barCount <= 0) return 0;
  if (dir > 0) {
    m_curWindow = 0;
    SetSubWindowRect(0);
  }
  if (v.CtrlDown()) {
    // Ctrl+Left brings later bars into view, Ctrl+Right earlier ones.
    const int shown = m_lastBar - m_firstBar + 1;
    const int n = v.ShiftDown() ? shown : 1;
    Scroll(dir < 0 ? n : -n);
    if (v.m_crossHairOn) {
      const float keep = m_cursorClose;
      PlaceCrossHair(false, true);
      // Scrolling must not move the horizontal line, so the old close is restored.
      m_cursorClose = keep;
      if (m_pDoc && m_pDoc->CrossCursorQuote()) v.ShowDataWindow(false);
    }
    RedrawNow();
    ValidateRange(true);
    return 1;
  }
  if (!v.m_crossHairOn) {
    v.m_crossDrawnX = v.m_crossDrawnY = -1;
    m_cursorBar = dir < 0 ? m_lastBar : m_firstBar;
    if (m_cursorBar < 0) m_cursorBar = 0;
    m_curWindow = 0;
    SetSubWindowRect(0);
    PlaceCrossHair(false, false);
    v.m_crossHairOn = 1;
    v.Repaint();
    if (m_pDoc && m_pDoc->CrossCursorQuote()) v.ShowDataWindow(false);
  } else {
    m_cursorBar += dir;
    if (v.ShiftDown()) m_cursorBar += dir * ((m_lastBar - m_firstBar) / 10);
  }
  // Moving past either edge wraps around: right past the last bar goes to the first, and left past
  // the first goes to the last.
  if (m_cursorBar > m_lastBar) m_cursorBar = dir < 0 ? m_lastBar : m_firstBar;
  if (m_cursorBar < m_firstBar) m_cursorBar = dir < 0 ? m_lastBar : m_firstBar;
  if (m_cursorBar < 0) m_cursorBar = 0;
  m_curWindow = 0;
  SetSubWindowRect(0);
  PlaceCrossHair(dir > 0, false);
  // The pointer follows the cross-hair so that hover output matches it.
  v.MoveMouse(v.m_crossX, v.m_crossY);
  ValidateRange(true);
  return 1;
}

int CVekKlineShowKline::MoveCursorToLast() { return MoveCursorToEdge(true); }
int CVekKlineShowKline::MoveCursorToFirst() { return MoveCursorToEdge(false); }

// Turns the cross-hair on if needed and puts it on the last or first shown bar.
int CVekKlineShowKline::MoveCursorToEdge(bool last) {
  CKlineViewBase& v = *m_pView;
  if (m_visibleBars <= 0 || (!last && v.m_barCount <= 0)) return 0;
  if (!v.m_crossHairOn) {
    if (m_pDoc && m_pDoc->CrossCursorQuote()) v.ShowDataWindow(true);
    v.m_crossHairOn = 1;
  }
  m_cursorBar = last ? m_lastBar : m_firstBar;
  if (m_cursorBar < 0) m_cursorBar = 0;
  m_curWindow = 0;
  SetSubWindowRect(0);
  PlaceCrossHair(false, false);
  ValidateRange(true);
  return 1;
}

// A positive n shows later bars and a negative n earlier ones. Going forward, the last bar stops
// at the final bar while the first bar keeps moving, so the view shrinks. Going back past bar 0
// asks for older history on bar periods. Example: first 50 and last 129 in a full 80-slot view
// with n -10 give 40..119.
int CVekKlineShowKline::Scroll(int n) {
  CKlineViewBase& v = *m_pView;
  const int count = v.m_barCount;
  if (count <= 0) return 0;
  const int shown = m_lastBar - m_firstBar + 1;
  if (n > 0) {
    if (m_lastBar > count - 1) return 0;
    m_lastBar = std::min(m_lastBar + n, count - 1);
    m_firstBar += n;
    if (m_firstBar >= count) m_firstBar = count - 1;
  } else if (n < 0) {
    if (m_firstBar <= 0) {
      if (v.m_period >= PERIOD_MIN5 && v.m_period <= PERIOD_YEAR) RequestOlderBars(-1);
      return 0;
    }
    if (m_firstBar + n > 0) {
      m_firstBar += n;
      if (shown == m_visibleBars) m_lastBar += n;
      else if (m_lastBar - m_firstBar + 1 > m_visibleBars) m_lastBar = m_firstBar + m_visibleBars - 1;
    } else {
      m_firstBar = 0;
      // At the start the last bar is cut to fit the view when the view was full or is now too
      // wide.
      if (shown == m_visibleBars || m_lastBar + 1 > m_visibleBars) m_lastBar = m_visibleBars - 1;
    }
  }
  ValidateRange(true);
  return 1;
}

int CVekKlineShowKline::ShowLastBars(int n) {
  if (n < m_lastBar + 1) {
    // The last bar stays fixed and the first bar is moved back by n. Asking for more than exists
    // shows from bar 0 and fails if already there.
    m_firstBar = m_lastBar - n;
  } else {
    if (m_firstBar == 0) return 0;
    m_firstBar = 0;
  }
  // The slot count shrinks to the bars shown when the last bar reaches the view's width.
  if (m_lastBar >= m_visibleBars - 1) m_visibleBars = m_lastBar + 1 - m_firstBar;
  ValidateRange(true);
  return 1;
}

// Shrinks the view by 0.618 down to 10 slots, keeping the last bar and the empty slots on its
// right. Example: 100 slots with 95 shown (5 empty) become 61 slots; first is last-56+1, so 56 are
// shown and 5 stay empty.
int CVekKlineShowKline::ZoomIn() {
  CKlineViewBase& v = *m_pView;
  if (m_visibleBars <= 10 || v.m_barCount <= 0 || !ValidateRange(false)) return 0;
  const int empty = m_visibleBars - (m_lastBar - m_firstBar + 1);
  m_visibleBars = std::max(10, static_cast<int>(m_visibleBars * 0.618));
  if (m_lastBar - m_firstBar + 1 > m_visibleBars) m_firstBar = std::max(0, m_lastBar - (m_visibleBars - empty) + 1);
  AfterZoom();
  return 1;
}

// With Ctrl it grows by 1/0.812 and keeps the first bar, capped at the bar count and at 6400.
// Otherwise it grows by 1/0.618 and keeps the last bar and the empty slots, capped at five slots
// past the bar count. Reaching that cap requests older history instead.
int CVekKlineShowKline::ZoomOut() {
  CKlineViewBase& v = *m_pView;
  const int count = v.m_barCount;
  if (m_visibleBars <= 0 || count <= 0 || !ValidateRange(false)) return 0;
  if (v.CtrlDown()) {
    // At the 6400 cap nothing can grow: that is no change either.
    if (m_visibleBars >= count || m_visibleBars >= 6400) return 0;
    m_visibleBars = std::min(std::min(static_cast<int>(m_visibleBars / 0.812), count), 6400);
    m_lastBar = m_firstBar + m_visibleBars - 1 <= count - 1 ? m_firstBar + m_visibleBars - 1 : count - 1;
  } else {
    if (m_visibleBars >= count + 5) {
      if (v.m_period >= PERIOD_MIN5 && v.m_period <= PERIOD_YEAR) RequestOlderBars(1);
      return 0;
    }
    const int empty = m_visibleBars - (m_lastBar - m_firstBar + 1);
    m_visibleBars = std::min(static_cast<int>(m_visibleBars / 0.618), count + 5);
    m_firstBar = std::max(0, m_lastBar - (m_visibleBars - empty) + 1);
    m_lastBar = std::min(m_firstBar + m_visibleBars - 1, count - 1);
  }
  AfterZoom();
  return 1;
}

void CVekKlineShowKline::AfterZoom() {
  CKlineViewBase& v = *m_pView;
  if (v.m_crossHairOn) {
    // The cursor is pulled into the new view and never goes below 0.
    m_cursorBar = std::max(0, std::clamp(m_cursorBar, m_firstBar, m_lastBar));
    SetSubWindowRect(m_curWindow);
    PlaceCrossHair(false, false);
  }
  v.Repaint();
  ValidateRange(true);
}

// A horizontal drag moves the view by pixels converted to bars, and dragging right shows earlier
// bars. A vertical drag shifts the current window's value range by reading values dy pixels away
// from each edge, so the content follows the pointer.
void CVekKlineShowKline::DragChart(QPoint from, QPoint to) {
  CKlineViewBase& v = *m_pView;
  if (v.m_plotWidth <= 0) return;
  const int bars = (to.x() - from.x()) * m_visibleBars / v.m_plotWidth;
  m_firstBar = std::max(0, m_firstBar - bars);
  m_lastBar = std::min(m_firstBar + m_visibleBars - 1, v.m_barCount - 1);
  SetSubWindowRect(m_curWindow);
  const int dy = to.y() - from.y();
  const float newMin = YToValue(m_rcWindow.bottom() - dy);
  const float newMax = YToValue(m_rcWindow.top() - dy);
  m_minValue[m_curWindow] = newMin;
  m_maxValue[m_curWindow] = newMax;
  ValidateRange(true);
  RedrawNow();
}

void CVekKlineShowKline::DrawCrossHair(QPainter& dc) {
  CKlineViewBase& v = *m_pView;
  if (!v.m_crossHairOn) return;
  // The vertical line spans from the title to the bottom of the last shown window.
  const int bottom = Bottom(v.WindowCount() - 1);
  dc.save();
  dc.setPen(QPen(QtColor(1), 1));
  dc.drawLine(v.m_crossX, v.m_titleHeight, v.m_crossX, bottom);
  dc.drawLine(0, v.m_crossY, v.m_plotWidth, v.m_crossY);
  dc.restore();
  // The drawn position is recorded so that the view can tell where the cross-hair currently is.
  v.m_crossDrawnX = v.m_crossX;
  v.m_crossDrawnY = v.m_crossY;
}
