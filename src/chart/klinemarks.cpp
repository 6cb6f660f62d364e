// Formula drawing items, signal marks, ex-rights marks, pick signals and volume at price.
#include <QPainterPath>
#include <QPolygon>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "platform/format.h"
#include "platform/gbk.h"

namespace {

// Reads the colour as 0x00BBGGRR: the low byte is red and the third byte is blue.
QColor FromRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A vertical shaft with its head at tipY and the wing ends at wingY.
void DrawArrow(QPainter& dc, int x, int y, const QColor& colour, int tipY, int wingY) {
  // The shaft runs from y+1 to y+13 at x+7, and both wings meet at the tip.
  dc.setPen(QPen(colour, 2));
  dc.drawLine(x + 7, y + 1, x + 7, y + 13);
  dc.drawLine(x + 7, y + tipY, x + 2, y + wingY);
  dc.drawLine(x + 7, y + tipY, x + 12, y + wingY);
}

// A round face with two eyes; the mouth is a 140-degree arc of the 6 x 5 ellipse at mouthTop.
void DrawFace(QPainter& dc, int x, int y, const QColor& outline, const QColor& fill, int mouthTop, int mouthStart) {
  dc.setPen(QPen(outline, 1));
  dc.setBrush(fill);
  dc.drawEllipse(QRect(x + 1, y + 1, 12, 12));
  dc.setPen(Qt::black);
  dc.drawPoint(x + 5, y + 5);
  dc.drawPoint(x + 9, y + 5);
  // Qt angles are in sixteenths of a degree. A start of 200° sweeps the bottom of the ellipse
  // through 340°, giving a smile; a start of 20° sweeps the top through 160°.
  dc.drawArc(QRect(x + 4, y + mouthTop, 6, 5), mouthStart * 16, 140 * 16);
}

// The five drawing icons and the ex-rights mark, 15 x 15, drawn on white (the transparent
// colour) so they keep to the pictures' rules.
void DrawIcon(QPainter& dc, int icon, int x, int y) {
  dc.save();
  // Antialiasing is turned off so the 15 x 15 pictures stay pixel exact.
  dc.setRenderHint(QPainter::Antialiasing, false);
  switch (icon) {
    case 1:  // up arrow
      DrawArrow(dc, x, y, QColor(255, 0, 0), 1, 6);
      break;
    case 2:  // down arrow
      DrawArrow(dc, x, y, QColor(0, 160, 0), 13, 8);
      break;
    case 3:  // smiling face: the mouth is the lower arc of a small ellipse
      DrawFace(dc, x, y, QColor(255, 200, 0), QColor(255, 220, 0), 5, 200);
      break;
    case 4:  // crying face: the upper arc, lower down
      DrawFace(dc, x, y, QColor(80, 160, 255), QColor(120, 190, 255), 8, 20);
      break;
    case 5:  // flag
      dc.setPen(QPen(QColor(200, 200, 200), 1));
      dc.drawLine(x + 3, y + 1, x + 3, y + 14);
      dc.fillRect(QRect(x + 4, y + 1, 9, 6), QColor(255, 0, 0));
      break;
    default:  // ex-rights mark: a small square with a cross
      dc.setPen(QPen(QColor(255, 255, 0), 1));
      dc.setBrush(Qt::NoBrush);
      dc.drawRect(QRect(x + 2, y + 2, 10, 10));
      dc.drawLine(x + 4, y + 7, x + 10, y + 7);
      dc.drawLine(x + 7, y + 4, x + 7, y + 10);
      break;
  }
  dc.restore();
}

}  // namespace

// Draws one formula line's items according to its kind: 1 is segments or rays from item pairs, 2
// is a polyline, 3 is sticks, 4 is icons and 5 is text. m_visibleBars must be positive because it
// divides the window width.
void CVekKlineShowKline::DrawItemLine(QPainter& dc, int line) {
  const int w = m_curWindow;
  const SubWindowLine& l = m_lines[w].m_line[line];
  const QRect& r = m_rcWindow;
  const float slot = static_cast<float>(r.right() - r.left()) / m_visibleBars;
  // Places a bar at the centre of its slot. Example: left 0, slot 10, the bar two after the first
  // gives 5.5+20, which becomes 25.
  auto x = [&](int b) { return static_cast<int>(r.left() + (slot + 1) / 2 + (b - m_firstBar) * slot); };
  auto visible = [&](int b) { return b >= m_firstBar && b <= m_lastBar; };
  const QPen pen = LinePen(l, line);
  dc.save();
  dc.setPen(pen);
  const auto& items = l.m_items;
  const int n = static_cast<int>(items.size());
  switch (l.m_kind) {
    case 1: {
      // The name "0" draws each pair as a dotted segment; any other name draws a ray from the
      // first point to the window edge. An odd trailing item is ignored.
      const bool extend = l.m_name != "0";
      for (int i = 0; i + 1 < n; i += 2) {
        const FormularPointItem a = items[static_cast<size_t>(i)], b = items[static_cast<size_t>(i) + 1];
        if (!visible(b.bar) && !visible(a.bar)) continue;
        const QPoint p1(x(a.bar), ValueToY(a.value));
        if (!extend) {
          const QPoint p2(x(b.bar), ValueToY(b.value));
          dc.drawEllipse(QRect(p1 - QPoint(1, 1), p1 + QPoint(1, 1)));
          dc.drawLine(p1, p2);
          dc.drawEllipse(QRect(p2 - QPoint(1, 1), p2 + QPoint(1, 1)));
        } else if (b.value == a.value) {
          dc.drawLine(p1, QPoint(r.right(), p1.y()));
        } else {
          // s is pixels per value unit. The ray ends where it meets the max when rising or the min
          // when falling. Example: points at x 100 value 10 and x 120 value 12 give s 10, so an
          // edge of 20 ends at x 200.
          const double s = (x(b.bar) - x(a.bar)) / static_cast<double>(b.value - a.value);
          const float edge = b.value > a.value ? m_maxValue[w] : m_minValue[w];
          dc.drawLine(p1, QPoint(static_cast<int>((edge - a.value) * s + x(a.bar)), ValueToY(edge)));
        }
      }
      break;
    }
    case 2: {
      for (int i = 0; i + 1 < n; ++i) {
        const FormularPointItem a = items[static_cast<size_t>(i)], b = items[static_cast<size_t>(i) + 1];
        // A segment is skipped only when both ends lie on the same side outside the view.
        if ((a.bar < m_firstBar && b.bar < m_firstBar) || (a.bar > m_lastBar && b.bar > m_lastBar)) continue;
        dc.drawLine(x(a.bar), ValueToY(a.value), x(b.bar), ValueToY(b.value));
      }
      break;
    }
    case 4: {
      // The icon number comes from the name, clamped to 1..5. Items are not filtered by
      // visibility.
      const int icon = std::clamp(std::atoi(l.m_name.c_str()), 1, 5);
      for (const FormularPointItem& it : items) DrawIcon(dc, icon, x(it.bar) - 7, ValueToY(it.value));
      break;
    }
    case 5: {
      // The height is measured with the painter's font before the chart font is set.
      const int h = dc.fontMetrics().height();
      dc.setFont(ChartFont(1));
      for (const FormularPointItem& it : items)
        Text(dc, x(it.bar) + 2, ValueToY(it.value) - h / 2, l.m_name, Qt::AlignLeft, FromRef(LineColor(l, line)));
      break;
    }
    case 3: {
      // Sticks: widths per bar in tenths of a slot; without them nothing is drawn.
      if (l.m_extra.empty() || !l.m_values) break;
      int empty = 0;
      // For names of three or more characters, a non-zero final digit draws outlines only.
      if (l.m_name.size() >= 3) empty = l.m_name.back() - '0';
      for (const FormularPointItem& it : items) {
        const int b = it.bar;
        if (!visible(b) || b >= static_cast<int>(l.m_extra.size())) continue;
        // The engine keeps each bar's width (tenths of a slot) as the bits of a float.
        float width;
        std::memcpy(&width, &l.m_extra[static_cast<size_t>(b)], sizeof width);
        // Tenths of a slot times 10 gives a percentage, clamped to 10..2000; a non-finite width
        // counts as 10. Example: slot 10 and width 8 give W 80, then p 8 made odd to 9, and a
        // margin of ceil(20*10/200) = 1.
        const int W = std::isfinite(width) ? static_cast<int>(std::clamp(width * 10.0f, 10.0f, 2000.0f)) : 10;
        int p = static_cast<int>(std::ceil(slot * W / 100));
        if (p > 2 && p % 2 == 0) ++p;
        double m = std::ceil((100 - W) * slot / 200);
        // A stick narrower than 2 px becomes a single line in the slot's middle.
        if (p < 2) {
          p = 1;
          m = slot / 2;
        }
        const int left = static_cast<int>(r.left() + m + (b - m_firstBar) * slot), right = left + p - 1;
        // The stick spans from the item's value to the line's value at that bar.
        int y1 = ValueToY(it.value), y2 = ValueToY(l.m_values[b]);
        if (y1 > y2) std::swap(y1, y2);
        if (empty == 0) dc.fillRect(QRect(QPoint(left, y1), QPoint(right, y2)), FromRef(LineColor(l, line)));
        const QPoint outline[] = {{left, y1}, {right, y1}, {right, y2 - 1}, {left, y2 - 1}, {left, y1}};
        dc.drawPolyline(outline, 5);
      }
      break;
    }
    default:
      break;
  }
  dc.restore();
}

// Id 153 draws a red up arrow and 154 a green down arrow, the same outline with its y offsets
// flipped by s. Id 175 draws a magenta disc with a yellow K. Any other id draws nothing.
void CVekKlineShowKline::DrawSignalMark(QPainter& dc, int id, const QPoint& pt) {
  const int x = pt.x(), y = pt.y();
  dc.save();
  if (id == 153 || id == 154) {
    const int s = id == 153 ? 1 : -1;
    dc.setPen(QPen(id == 153 ? QColor(255, 0, 0) : QColor(0, 128, 0), 2));
    const QPoint poly[] = {{x + 1, y + 6 * s}, {x + 7, y},          {x + 13, y + 6 * s}, {x + 9, y + 6 * s},
                           {x + 9, y + 14 * s}, {x + 5, y + 14 * s}, {x + 5, y + 6 * s},  {x + 1, y + 6 * s}};
    dc.drawPolyline(poly, 8);
  } else if (id == 175) {
    dc.setBrush(QColor(255, 0, 255));
    dc.drawEllipse(QRect(QPoint(x + 1, y + 1), QPoint(x + 13, y + 13)));
    QFont f = ChartFont(1);
    f.setPixelSize(13);
    dc.setFont(f);
    Text(dc, x + 4, y + 1, "K", Qt::AlignLeft, QColor(255, 255, 0));
  }
  dc.restore();
}

// Puts the ex-rights mark at each listed date that falls in view, centred on its bar (8 px left)
// and 18 px above the main window's bottom.
void CVekKlineShowKline::DrawChuquanMarks(QPainter& dc) {
  CKlineViewBase& v = *m_pView;
  for (const ChuquanRecord& c : m_chuquanList) {
    const int b = v.FindBarIndex(c.date);
    if (b < m_firstBar || b > m_lastBar) continue;
    if (m_visibleBars <= 0) return;
    const int x = static_cast<int>((b - m_firstBar + 0.5) * v.m_plotWidth / m_visibleBars - 8);
    DrawIcon(dc, 0, x, Bottom(0) - 18);
  }
}

// Marks the trades of a single pick-test result. One index walks bars and trades together, so
// trades must come in ascending buy time. A buy is drawn at the first bar at or after the buy
// time, and a sell barsHeld bars later.
void CVekKlineShowKline::DrawPickSignals(QPainter& dc) {
  CKlineViewBase& v = *m_pView;
  const PickIndicateState& pick = v.m_pick;
  if (m_visibleBars <= 0 || pick.results.size() != 1 || pick.results[0].trades.empty()) return;
  const CPickTestResult& res = pick.results[0];
  const KlineRecord* bars = v.m_pBars.data();
  const double slot = static_cast<double>(v.m_plotWidth) / m_visibleBars;
  const bool selectedOnly = m_pDoc && m_pDoc->m_indicateSelectedOnly == 1;
  // When only the selected mode is indicated, mode 1 hides the buy marks and mode 0 hides the sell
  // marks.
  const bool showBuy = !(selectedOnly && res.mode == 1), showSell = !(selectedOnly && res.mode == 0);
  const QColor buy = FromRef(pick.buyColor), sell = FromRef(pick.sellColor);
  m_curWindow = 0;
  SetSubWindowRect(0);
  // Keeps marks between the title and 18 px above the main window's bottom.
  auto clampY = [&](int y) { return std::max(v.m_titleHeight, std::min(y, Bottom(0) - 18)); };
  auto mark = [&](int x, int y, bool isBuy, bool fill) {
    // A buy triangle points up with its tip 8 px above y, and a sell triangle points down.
    // Example: a buy at y = lowY+8 touches the bar's low.
    const int d = isBuy ? -8 : 8, e = isBuy ? 1 : -1;
    const QColor c = isBuy ? buy : sell;
    const QPoint tri[] = {{x - 2, y}, {x + 2, y}, {x, y + d}};
    if (fill) {
      dc.setPen(Qt::NoPen);
      dc.setBrush(c);
      dc.drawPolygon(tri, 3);
      dc.setBrush(Qt::NoBrush);
    }
    dc.setPen(QPen(c, 1));
    const QPoint outline[] = {{x - 2, y}, {x + 2, y}, {x, y + d}, {x - 3, y + e}, {x + 3, y + e}, {x, y + d - e}, {x - 3, y + e}};
    dc.drawPolyline(outline, 7);
  };
  dc.save();
  int s = 0;
  for (const PickTradeRecord& t : res.trades) {
    while (s <= m_lastBar && bars[s].time < t.buyTime) ++s;
    if (s > m_lastBar) break;
    const int H = t.barsHeld;
    if (showBuy && s - m_firstBar + 0.5 >= 0) {
      const int x = static_cast<int>((s - m_firstBar + 0.5) * slot);
      // A buy is filled only when the trade's result is 0.
      mark(x, clampY(ValueToY(bars[s].low)) + 8, true, t.result == 0);
    }
    if (showSell && H > 0 && s + H <= m_lastBar && s + H - m_firstBar + 0.5 >= 0) {
      const int x = static_cast<int>((s - m_firstBar + 0.5 + H) * slot);
      mark(x, clampY(ValueToY(bars[s + H].high) - 18), false, false);
    }
  }
  dc.restore();
}

// ---------------------------------------------------------------------------------------
// Volume and amount at price

namespace {
// Mode 1 runs from the cursor to the last bar when the cursor lies in (first, last]. Mode 2 runs
// from the first bar to the cursor when it lies in [first, last). Otherwise the whole view is
// used.
void RangeByMode(int mode, int first, int last, int cursor, int* from, int* to) {
  *from = first;
  *to = last;
  if (mode == 1 && !(cursor > last || cursor <= first)) *from = cursor;
  if (mode == 2 && !(cursor >= last || cursor < first)) *to = cursor;
}
}  // namespace

// Buckets each bar's absolute volume into the pixel row of its typical price, then draws each row
// leftward from the right edge. The fullest row reaches half of R.
void CVekKlineShowKline::DrawVolumeAtPrice(QPainter& dc, int mode) {
  m_curWindow = 0;
  SetSubWindowRect(0);
  const QRect& r = m_rcWindow;
  const int rows = r.bottom() - r.top() + 1;
  if (rows <= 0) return;
  int from, to;
  RangeByMode(mode, m_firstBar, m_lastBar, m_cursorBar, &from, &to);
  std::vector<float> sum(static_cast<size_t>(rows), 0.0f);
  float M = 0;
  const KlineRecord* bars = m_pView->m_pBars.data();
  for (int b = from; b <= to; ++b) {
    const int row = ValueToY(m_pView->GetTypicalPrice(b)) - r.top();
    if (row < 0 || row >= rows) continue;
    float& s = sum[static_cast<size_t>(row)];
    s += std::fabs(bars[b].volume);
    M = std::max(M, s);
  }
  if (M <= 0) return;
  dc.save();
  dc.setPen(QPen(QtColor(2), 1));
  const int R = r.right();
  for (int i = 0; i < rows; ++i)
    if (sum[static_cast<size_t>(i)] > 0) dc.drawLine(R - static_cast<int>(R * sum[static_cast<size_t>(i)] / 2 / M), r.top() + i, R, r.top() + i);
  dc.restore();
}

// Buckets turnover amounts by price row like DrawVolumeAtPrice and returns the volume-weighted
// average typical price A. A is drawn as a labelled horizontal line. Bars with no volume are
// skipped.
float CVekKlineShowKline::DrawAmountAtPrice(QPainter& dc, int mode) {
  m_curWindow = 0;
  SetSubWindowRect(0);
  const QRect& r = m_rcWindow;
  const int rows = r.bottom() - r.top() + 1;
  if (rows <= 0) return 0;
  int from, to;
  RangeByMode(mode, m_firstBar, m_lastBar, m_cursorBar, &from, &to);
  std::vector<float> sum(static_cast<size_t>(rows), 0.0f);
  float M = 0;
  double V = 0, P = 0;
  const KlineRecord* bars = m_pView->m_pBars.data();
  for (int b = from; b <= to; ++b) {
    if (bars[b].volume <= 0) continue;
    const float tp = m_pView->GetTypicalPrice(b);
    const int row = ValueToY(tp) - r.top();
    if (row < 0 || row >= rows) break;
    float& s = sum[static_cast<size_t>(row)];
    s += bars[b].amount;
    M = std::max(M, s);
    V += bars[b].volume;
    P += static_cast<double>(tp) * bars[b].volume;
  }
  if (V <= 0) return 0;
  // Example: 100 at price 10 and 300 at price 12 give (1000+3600)/400 = 11.5.
  const float A = static_cast<float>(P / V);
  const int yA = ValueToY(A);
  dc.save();
  dc.setPen(QPen(QtColor(2), 1));
  const int R = r.right();
  if (M > 0)
    for (int i = 0; i < rows; ++i)
      if (sum[static_cast<size_t>(i)] > 0) dc.drawLine(R - static_cast<int>(R * sum[static_cast<size_t>(i)] / 2 / M), r.top() + i, R, r.top() + i);
  const float slot = static_cast<float>(R) / m_visibleBars;
  dc.setPen(QPen(QtColor(1), 1));
  dc.setFont(ChartFont(1));
  const std::string s = zv::Format("%.3f", static_cast<double>(A));
  const int tw = TextWidth(dc, s), th = TextHeight(dc);
  const QRect clip(QPoint(0, m_pView->m_titleHeight), QPoint(m_pView->m_plotWidth, Bottom(0)));
  // Modes 0 and 1 draw from the right edge back to the range's first bar. Mode 2 draws from the
  // left edge to the range's last bar with a right-aligned label.
  if (mode != 2) {
    int x = static_cast<int>(slot * (from - m_firstBar + 0.5f));
    dc.drawLine(R, yA, x, yA);
    // The label stays at least 10 px from the left and fully inside the plot width.
    x = std::min(std::max(x, 10), m_pView->m_plotWidth - tw);
    Text(dc, x, yA - th - 2, s, Qt::AlignLeft, QtColor(1), &clip);
  } else {
    int x = static_cast<int>(slot * (to - m_firstBar + 0.5f));
    dc.drawLine(0, yA, x, yA);
    x = std::max(x, tw + 2);
    Text(dc, x, yA - th - 2, s, Qt::AlignRight, QtColor(1), &clip);
  }
  dc.restore();
  return A;
}
