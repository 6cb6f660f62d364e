// Drawing the tools' shapes.
#include <QFontMetrics>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/klineselflines.h"
#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "platform/gbk.h"

namespace {

// Colour bytes run red, green, blue from the low byte up, so 0x0000FF gives pure red and 0xFF0000
// pure blue.
QColor Qc(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A penStyle above 2 falls back to a solid line. The width is widthIndex + 1, so index 0 draws 1
// pixel wide.
QPen RecordPen(const SelfLineRecord& r) {
  static const Qt::PenStyle styles[3] = {Qt::SolidLine, Qt::DotLine, Qt::DashDotLine};
  QPen pen(Qc(r.color));
  pen.setStyle(styles[r.penStyle <= 2 ? r.penStyle : 0]);
  pen.setWidth(r.widthIndex + 1);
  return pen;
}

// Only the colour of the base pen is kept. Helper rays, levels and extensions are always drawn 1
// pixel wide and dotted, whatever width the record asks for.
QPen Dotted(const QPen& base) {
  QPen p(base.color());
  p.setStyle(Qt::DotLine);
  p.setWidth(1);
  return p;
}

}  // namespace

// The text is stored as GBK, so it is converted to UTF-8 before it becomes a QString. Adding the
// ascent puts the top of the text at `at`, because drawText takes a baseline. m_textWidth is kept
// for the dotted selection box in DrawSelectionMarks.
void CKlineSelfLines::DrawNote(QPainter& dc, QPoint at, const std::string& gbk) {
  const QString s = QString::fromStdString(zv::GbkToUtf8(gbk));
  dc.save();
  dc.setFont(m_pChart->ChartFont(0));
  dc.setPen(m_pChart->QtColor(1));
  const QFontMetrics fm = dc.fontMetrics();
  // When printing, no clip is set here, so text can run past the drawing area.
  if (!m_pChart->m_printing) dc.setClipRect(m_rcDraw, Qt::IntersectClip);
  dc.drawText(QPoint(at.x(), at.y() + fm.ascent()), s);
  m_textWidth = fm.horizontalAdvance(s);
  dc.restore();
  if (m_textLog && !s.isEmpty()) m_textLog->push_back(s.toStdString());
}

// Icons whose x is below 1 are skipped. Id 343 draws the bell, 164 a red up arrow, and any other
// id a green down arrow. Arrows span at.x()-10 to at.x()+10 and at.y() to at.y()+22, which is the
// box DrawSelectionMarks outlines.
void CKlineSelfLines::DrawIcon(QPainter& dc, int id, QPoint at) {
  if (at.x() < 1) return;
  const int left = at.x() - 11, top = at.y();
  dc.save();
  dc.setRenderHint(QPainter::Antialiasing, true);
  if (id == 343) {
    // The alert mark: a small bell.
    dc.setPen(QColor(255, 200, 0));
    dc.setBrush(QColor(255, 200, 0));
    QPainterPath bell;
    bell.moveTo(left + 3, top + 12);
    bell.cubicTo(left + 4, top + 2, left + 12, top + 2, left + 13, top + 12);
    bell.closeSubpath();
    dc.drawPath(bell);
    dc.drawEllipse(QPoint(left + 8, top + 13), 2, 2);
  } else {
    // For the up arrow, the tip is at top, the head widens to 10 pixels each side at top+11, and
    // the 8-pixel shaft runs down to top+22. The down arrow is the same shape mirrored.
    const bool up = id == 164;
    const QColor c = up ? QColor(255, 0, 0) : QColor(0, 200, 0);
    dc.setPen(c);
    dc.setBrush(c);
    const int cx = left + 11;
    QPolygon arrow;
    if (up)
      arrow << QPoint(cx, top) << QPoint(cx + 10, top + 11) << QPoint(cx + 4, top + 11) << QPoint(cx + 4, top + 22)
            << QPoint(cx - 4, top + 22) << QPoint(cx - 4, top + 11) << QPoint(cx - 10, top + 11);
    else
      arrow << QPoint(cx, top + 22) << QPoint(cx + 10, top + 11) << QPoint(cx + 4, top + 11) << QPoint(cx + 4, top)
            << QPoint(cx - 4, top) << QPoint(cx - 4, top + 11) << QPoint(cx - 10, top + 11);
    dc.drawPolygon(arrow);
  }
  dc.restore();
}

// The line always spans the full width. A label is drawn only while Draw is looping over stored
// lines and m_current names a record. The label shows the ratio and the price interpolated between
// value1 and value2. For example, value1 10, value2 20 and ratio 0.382 give "38.2%(13.82)". The
// label sits above the line when A2 is higher on screen than A1, and below it otherwise.
void CKlineSelfLines::DrawLevel(QPainter& dc, int y, double ratio, bool stored) {
  dc.drawLine(0, y, m_rcDraw.right(), y);
  if (!m_drawingLabels || !stored || m_current < 0 || m_current >= static_cast<int>(m_lines.size())) return;
  const SelfLineRecord& r = m_lines[static_cast<size_t>(m_current)];
  char text[64];
  std::snprintf(text, sizeof text, "%.1f%%(%.2f)", 100 * ratio, static_cast<double>(r.value1 + (r.value2 - r.value1) * ratio));
  dc.save();
  dc.setFont(m_pChart->ChartFont(0));
  const QFontMetrics fm = dc.fontMetrics();
  const int ty = m_anchor[1].y() < m_anchor[0].y() ? y - fm.height() - 2 : y + 2;
  dc.setPen(m_pChart->QtColor(1));
  dc.drawText(QPoint(0, ty + fm.ascent()), QString::fromLatin1(text));
  dc.restore();
  if (m_textLog) m_textLog->push_back(text);
}

void CKlineSelfLines::DrawBarCountLabel(QPainter& dc, int x) {
  const CVekKlineShowKline& c = *m_pChart;
  // The label is drawn only when the chart shows fewer data bars than it has slots, and fewer than
  // 640 slots.
  if (!(c.m_lastBar - c.m_firstBar + 1 < c.m_visibleBars && c.m_visibleBars < 640) || m_barWidth <= 0) return;
  // This counts bars past the last data bar. For example, bar width 8, x 400, firstBar 0 and
  // lastBar 40 give 50 + 0 - 40 = 10, so "10" is drawn. Slots on or before the last bar give n <=
  // 0 and no label.
  const int n = static_cast<int>(x / m_barWidth) + c.m_firstBar - c.m_lastBar;
  if (n <= 0) return;
  DrawNote(dc, QPoint(x + 2, m_rcDraw.bottom() - 30), std::to_string(n));
}

// The band is the A1-A2 line shifted up by the largest distance y - YAt(high) and down by the
// smallest distance y - YAt(low), both measured over the bars between the two anchors.
void CKlineSelfLines::DrawRegressionBand(QPainter& dc, const QPen& pen, bool extensions) {
  const QPoint A1 = m_anchor[0], A2 = m_anchor[1];
  if (A1.x() == A2.x() || m_barWidth <= 0) return;
  const float bw = m_barWidth;
  const int from = static_cast<int>(A1.x() / bw), to = static_cast<int>(A2.x() / bw);
  int up = 0, down = 0;
  // firstBar seeds up and down from the first bar in range, so a start of 0 never wins over real
  // values. If every bar is skipped, both offsets stay 0 and both band lines lie on A1-A2.
  bool firstBar = true;
  for (int i = from; i <= to; ++i) {
    const int b = m_pChart->m_firstBar + i;
    if (b < 0 || b >= m_pView->m_barCount) continue;
    const KlineRecord& k = m_pView->m_pBars[static_cast<size_t>(b)];
    // This is the height of the A1-A2 line at the centre of bar i. For example, A1 (0,100), A2
    // (100,50), bar width 10 and i 2 give x 25, slope -0.5 and y 87.
    const int y = static_cast<int>(A1.y() + ((i + 0.5) * bw - A1.x()) * (A1.y() - A2.y()) / static_cast<double>(A1.x() - A2.x()));
    const int u = y - YAt(k.high), d = y - YAt(k.low);
    if (firstBar || u > up) up = u;
    if (firstBar || d < down) down = d;
    firstBar = false;
  }
  const SelfLineArea R = Area();
  QPoint s1, e1, s2, e2;
  const QPoint u1(A1.x(), A1.y() - std::abs(up)), u2(A2.x(), A2.y() - std::abs(up));
  const QPoint d1(A1.x(), A1.y() + std::abs(down)), d2(A2.x(), A2.y() + std::abs(down));
  dc.setPen(pen);
  const bool hasUp = ClipSegment(u1, u2, R, &s1, &e1);
  const bool hasDown = ClipSegment(d1, d2, R, &s2, &e2);
  if (hasUp) dc.drawLine(s1, e1);
  if (hasDown) dc.drawLine(s2, e2);
  // Dotted extensions are drawn only when asked for and when both band lines have a visible,
  // non-zero length.
  if (!extensions || !hasUp || !hasDown || s1 == e1 || s2 == e2) return;
  dc.setPen(Dotted(pen));
  for (const auto& [a, b, end] : {std::tuple{u1, u2, e1}, std::tuple{d1, d2, e2}}) {
    QPoint rs, re;
    if (!ExtendLine(a, b, 1, R, &rs, &re)) continue;
    // Each band line continues dotted from its clipped end to the right-hand end of the ray from
    // its left point.
    dc.drawLine(end, re.x() < rs.x() ? rs : re);
  }
}

// Returns -1 when no tool kind is set, and 1 otherwise. Unstored shapes use chart colour 6 at
// width 1. A stored record with an out-of-range index falls back to record 0. Its penStyle above 2
// is reset to 0 in the record itself.
int CKlineSelfLines::DrawLine(QPainter& dc, uint8_t stored) {
  UpdateDrawingArea();
  if (m_toolKind < 0) return -1;
  QPen pen(m_pChart->QtColor(6));
  pen.setWidth(1);
  if (stored && !m_lines.empty()) {
    if (m_current < 0 || m_current >= static_cast<int>(m_lines.size())) m_current = 0;
    SelfLineRecord& r = m_lines[static_cast<size_t>(m_current)];
    if (r.penStyle > 2) r.penStyle = 0;
    pen = RecordPen(r);
  }
  dc.save();
  dc.setPen(pen);
  dc.setBrush(Qt::NoBrush);
  if (!m_pChart->m_printing)
    dc.setClipRect(QRect(QPoint(0, m_rcDraw.top() - 1), QPoint(m_rcDraw.right(), m_rcDraw.bottom() + 3)), Qt::IntersectClip);
  // The shape starts out drawable. DrawShape clears m_drawable when the anchors give a degenerate
  // shape.
  m_drawable = 1;
  DrawShape(dc, pen, stored != 0);
  dc.restore();
  return 1;
}

void CKlineSelfLines::DrawShape(QPainter& dc, const QPen& pen, bool stored) {
  const QPoint A1 = m_anchor[0], A2 = m_anchor[1], A3 = m_anchor[2];
  const SelfLineArea R = Area();
  const int T = R.T, W = R.W, B = R.B;
  const int d = A2.y() - A1.y();
  const float bw = m_barWidth;
  const QPen dotted = Dotted(pen);
  QPoint S, E;
  bool plainFallback = true;  // degenerate kinds draw A1-A2 unless they draw nothing
  // ray draws from P through Q to the area edge. clip draws only the part of the segment P-Q that
  // lies inside the area.
  auto ray = [&](QPoint P, QPoint Q) {
    if (ExtendLine(P, Q, 1, R, &S, &E)) dc.drawLine(S, E);
  };
  auto clip = [&](QPoint P, QPoint Q) {
    if (ClipSegment(P, Q, R, &S, &E)) dc.drawLine(S, E);
  };
  switch (m_toolKind) {
    case SLT_SEGMENT:
      plainFallback = false;
      // A segment is skipped when both anchors lie at or right of W, or both at or left of 0.
      if (A1 == A2 || !((A1.x() < W || A2.x() < W) && (A1.x() > 0 || A2.x() > 0))) {
        m_drawable = 0;
        break;
      }
      clip(A1, A2);
      break;
    case SLT_HORIZONTAL:
      dc.drawLine(0, A1.y(), W, A1.y());
      break;
    case SLT_TREND:
      plainFallback = false;
      if (A1 == A2) {
        m_drawable = 0;
        break;
      }
      // Mode 0 draws the whole line through both anchors, edge to edge. A stored record with alert
      // 1 also gets the bell at A2.
      if (ExtendLine(A1, A2, 0, R, &S, &E)) dc.drawLine(S, E);
      if (stored && m_current >= 0 && m_current < static_cast<int>(m_lines.size()) &&
          m_lines[static_cast<size_t>(m_current)].alert == 1)
        DrawIcon(dc, 343, A2);
      break;
    case SLT_PARALLEL:
      plainFallback = false;
      // With m_refKind 0 only the base line is drawn here. Otherwise this case draws nothing.
      if (m_refKind == 0) dc.drawLine(A1, A2);
      break;
    case SLT_SPEED:
    case SLT_FIB_FAN:
    case SLT_GANN_UP:
    case SLT_GANN_DOWN: {
      // Fans need A1 left of A2 and left of the right edge. The main ray is solid and the ratio
      // rays are dotted; every ray starts at A1 and passes through A2's x at the listed heights.
      if (A1.x() >= W || A1.x() >= A2.x() || !ExtendLine(A1, A2, 1, R, &S, &E)) {
        m_drawable = 0;
        break;
      }
      dc.drawLine(S, E);
      dc.setPen(dotted);
      std::vector<int> ys;
      // With A1.y 200 and A2.y 100, d is -100 and the speed rays pass through y 133 and 166. The
      // Gann heights are 150, 166, 175 and 187, which are flatter than A1-A2, and 0, -100, -200
      // and -600, which are steeper.
      if (m_toolKind == SLT_SPEED) ys = {A2.y() - d / 3, A2.y() - 2 * d / 3};
      else if (m_toolKind == SLT_FIB_FAN)
        ys = {static_cast<int>(A2.y() - 0.318 * d), A2.y() - d / 2, static_cast<int>(A2.y() - 0.618 * d)};
      else
        ys = {(A2.y() + A1.y()) / 2, (A2.y() + 2 * A1.y()) / 3, (A2.y() + 3 * A1.y()) / 4, (A2.y() + 7 * A1.y()) / 8,
              2 * A2.y() - A1.y(), 3 * A2.y() - 2 * A1.y(), 4 * A2.y() - 3 * A1.y(), 8 * A2.y() - 7 * A1.y()};
      for (int y : ys) ray(A1, QPoint(A2.x(), y));
      break;
    }
    case SLT_GOLDEN:
    case SLT_BAND:
    case SLT_PERCENT: {
      // The levels need different heights. A1 is ratio 0 and A2 is ratio 1. Each extra ratio r
      // lies at A1.y + d*r; for example, A1.y 300, A2.y 100 and r 0.382 give y 223. The percent
      // kind keeps its solid pen for every level.
      if (A1.y() == A2.y()) {
        m_drawable = 0;
        break;
      }
      DrawLevel(dc, A1.y(), 0, stored);
      DrawLevel(dc, A2.y(), 1, stored);
      if (m_toolKind != SLT_PERCENT) dc.setPen(dotted);
      for (double r : LevelRatios(m_toolKind)) DrawLevel(dc, static_cast<int>(A1.y() + d * r), r, stored);
      break;
    }
    case SLT_REGRESSION:
    case SLT_REGRESSION_BAND1:
      // A regression line needs A1 left of A2 and of the right edge, with at least one anchor at x
      // 0 or more.
      if (A1.x() >= W || A1.x() >= A2.x() || (A1.x() < 0 && A2.x() < 0)) {
        m_drawable = 0;
        break;
      }
      clip(A1, A2);
      if (m_toolKind == SLT_REGRESSION_BAND1) DrawRegressionBand(dc, pen, false);
      break;
    case SLT_REGRESSION_BAND2: {
      // The fitted segment is drawn solid and then continues dotted from its clipped end to the
      // right edge, before the band is added with its own extensions.
      if (A1.x() >= A2.x() || A1.x() >= W) {
        m_drawable = 0;
        break;
      }
      QPoint s1, e1;
      if (ClipSegment(A1, A2, R, &s1, &e1)) {
        dc.drawLine(s1, e1);
        if (s1 != e1 && ExtendLine(A1, A2, 1, R, &S, &E)) {
          dc.setPen(dotted);
          dc.drawLine(e1, E.x() < S.x() ? S : E);
          dc.setPen(pen);
        }
      }
      DrawRegressionBand(dc, pen, true);
      break;
    }
    case SLT_CYCLE: {
      // The spacing is the whole number of bars between the anchors times the bar width. For
      // example, bar width 6, A1.x 30 (bar 5) and A2.x 75 (bar 12) give 7 × 6 = 42. A spacing
      // under 2 pixels counts as degenerate.
      const float s = bw > 0 ? (static_cast<int>(A2.x() / bw) - static_cast<int>(A1.x() / bw)) * bw : 0;
      if (A1.x() >= A2.x() || A2.x() >= W || s < 2) {
        m_drawable = 0;
        break;
      }
      for (int x : {A1.x(), A2.x()})
        if (x >= 0) dc.drawLine(x, T, x, B);
      // Lines repeat every s pixels past A2 until the right edge, with at most 5000 repeats.
      for (int k = 1; k <= 5000; ++k) {
        const int x = static_cast<int>(A2.x() + k * s);
        if (x >= W) break;
        if (x < 0) continue;
        dc.drawLine(x, T, x, B);
        DrawBarCountLabel(dc, x);
      }
      break;
    }
    case SLT_FIB_TIME: {
      if (A1.x() >= A2.x()) {
        m_drawable = 0;
        break;
      }
      if (A1.x() >= 0) dc.drawLine(A1.x(), T, A1.x(), B);
      if (bw <= 0) break;
      // The offsets are 1, 2, 4, 7, 12, 20, 33 and so on, counted in bars from A1. The test uses
      // the unrounded x, so the first slot at or past W stops the loop.
      for (int k : FibonacciOffsets(100000)) {
        if (A1.x() + k * bw >= W) break;
        const int x = static_cast<int>(A1.x() + k * bw);
        if (x < 0) continue;
        dc.drawLine(x, T, x, B);
        DrawBarCountLabel(dc, x);
      }
      break;
    }
    case SLT_PITCHFORK: {
      if (A1 == A2 || A1.x() >= W || A2.x() >= W || A3.x() >= W) {
        m_drawable = 0;
        break;
      }
      // Until Draw sets m_fullThreeAnchor for a stored pitchfork, only A1-A2 is shown.
      if (!m_fullThreeAnchor) {
        dc.drawLine(A1, A2);
        break;
      }
      // M is the midpoint of A1 and A2. The handle runs from A3 through M, and the two tines start
      // at A1 and A2 in the same direction (M - A3). A ray is drawn only if its start is not left
      // of its origin.
      const QPoint M((A1.x() + A2.x()) / 2, (A1.y() + A2.y()) / 2);
      for (const auto& [from, to] : {std::pair{A3, M}, std::pair{A1, M + A1 - A3}, std::pair{A2, M + A2 - A3}})
        if (ExtendLine(from, to, 1, R, &S, &E) && S.x() >= from.x()) dc.drawLine(S, E);
      break;
    }
    case SLT_FIB_ARC: {
      if (A1.x() == A2.x() || A1.y() == A2.y()) {
        m_drawable = 0;
        break;
      }
      clip(A1, A2);
      // The arcs are ellipses centred on A1 whose half-axes are √2 times the anchor offsets,
      // scaled by each ratio. For example, dx 100 gives rx 141.4, so ratio 0.5 gives a 70-pixel
      // half-width.
      const double rx = std::sqrt(2.0) * std::abs(A2.x() - A1.x()), ry = std::sqrt(2.0) * std::abs(d);
      for (double r : {0.382, 0.5, 0.618, 1.0}) {
        const QRect box(QPoint(static_cast<int>(A1.x() - r * rx), static_cast<int>(A1.y() - r * ry)),
                        QPoint(static_cast<int>(A1.x() + r * rx), static_cast<int>(A1.y() + r * ry)));
        // Boxes smaller than 3 pixels or larger than 32766 pixels are skipped. When printing, only
        // ellipses whose boxes lie fully inside the area are drawn.
        if (box.width() < 3 || box.height() < 3 || box.width() > 32766 || box.height() > 32766) continue;
        if (m_pChart->m_printing && !(R.Contains(box.topLeft()) && R.Contains(box.bottomRight()))) continue;
        dc.drawEllipse(box);
      }
      break;
    }
    case SLT_BUY_ARROW:
    case SLT_SELL_ARROW:
      DrawIcon(dc, m_toolKind == SLT_BUY_ARROW ? 164 : 165, A1);
      break;
    case SLT_RECTANGLE:
      plainFallback = false;
      if (A1 == A2) {
        m_drawable = 0;
        break;
      }
      // Each of the four edges is clipped separately, so a rectangle that lies partly outside the
      // area keeps its visible sides.
      clip(A1, QPoint(A1.x(), A2.y()));
      clip(QPoint(A1.x(), A2.y()), A2);
      clip(A2, QPoint(A2.x(), A1.y()));
      clip(QPoint(A2.x(), A1.y()), A1);
      break;
    case SLT_TEXT:
      if (A1.x() > 0) DrawNote(dc, A1, m_text);
      break;
    case SLT_STOCK_BOX: {
      if (A1.x() == A2.x() || A1.y() == A2.y()) {
        m_drawable = 0;
        break;
      }
      if (!m_fullThreeAnchor) {
        if (ExtendLine(A1, A2, 0, R, &S, &E) && S.x() != E.x()) dc.drawLine(S, E);
        break;
      }
      // D is the horizontal distance from A3 to the A1-A2 line at A3's height. For example, A1
      // (0,0), A2 (10,10) and A3 (15,5) give a line x of 5, so D is 10.
      const double D = std::abs((static_cast<double>(A1.x() - A2.x()) * A3.y() + static_cast<double>(A1.y()) * A2.x() -
                                 static_cast<double>(A2.y()) * A1.x()) / (A1.y() - A2.y()) - A3.x());
      // The spacing is rounded to whole bars. For example, D 23 and bar width 6 give 4 bars, so s
      // is 24.
      const double s = bw > 0 ? static_cast<int>(D / bw + 0.5) * static_cast<double>(bw) : 0;
      if (s < 3) {
        dc.drawLine(A1, A2);
        break;
      }
      // Copies of A1-A2 are shifted by multiples of s to both sides, up to 2000 each way. The
      // unshifted copy k 0 is drawn in both passes.
      for (int dir : {1, -1})
        for (int k = 0; k < 2000; ++k) {
          const int sh = static_cast<int>(dir * k * s);
          const QPoint p(A1.x() + sh, A1.y()), q(A2.x() + sh, A2.y());
          if (!ExtendLine(p, q, 0, R, &S, &E)) continue;
          const bool reachesTop = S.y() <= B + 2 || E.y() <= B + 2, reachesBottom = S.y() >= T - 2 || E.y() >= T - 2;
          if (reachesTop && reachesBottom) dc.drawLine(S, E);
        }
      break;
    }
    case SLT_SPIRAL: {
      plainFallback = false;
      if (A1 == A2) {
        m_drawable = 0;
        break;
      }
      clip(A1, A2);
      double r = std::hypot(A2.x() - A1.x(), A2.y() - A1.y());
      static const double ux[4] = {1, 0, -1, 0}, uy[4] = {0, -1, 0, 1};
      // The arc start direction is 0 for right, 1 for up, 2 for left and 3 for down, on screen. It
      // comes from where A2 lies relative to A1; for example, A2 below and right of A1 gives q 3.
      int q = A1.y() < A2.y() ? (A2.x() < A1.x() ? 2 : 3) : (A2.x() < A1.x() ? 1 : 0);
      double cx = A1.x(), cy = A1.y();
      if (stored && m_current >= 0 && m_current < static_cast<int>(m_lines.size())) {
        char t[32];
        std::snprintf(t, sizeof t, "%.2f", static_cast<double>(m_lines[static_cast<size_t>(m_current)].value1));
        DrawNote(dc, A1, t);
      }
      for (int arcs = 0; arcs < 20; ++arcs) {
        const int startQ = q;
        q = (q + 1) % 4;
        const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
        if (box.width() < 3 || box.width() > 32766) break;
        // Quarter arc from direction startQ to q, counter-clockwise on the screen.
        dc.drawArc(box, startQ * 90 * 16, 90 * 16);
        const double r2 = 1.618 * r;
        // The radius grows by 1.618 each time. Moving the centre back along direction q by the
        // growth keeps the new arc's start, c' + r2·u[q], equal to the old arc's end, c + r·u[q].
        cx -= (r2 - r) * ux[q];
        cy -= (r2 - r) * uy[q];
        r = r2;
      }
      break;
    }
    default:
      plainFallback = false;
      break;
  }
  // Kinds that leave plainFallback true draw the plain A1-A2 line, with clipping off, when they
  // proved degenerate.
  if (!m_drawable && plainFallback) {
    dc.setClipping(false);
    dc.setPen(pen);
    dc.drawLine(A1, A2);
  }
}

// Only records of the view's period and with a valid tool are drawn. Records whose ConvertLine
// returns -1 are skipped. Multi-day records other than text must match the current MultiDay value.
void CKlineSelfLines::Draw(QPainter& dc) {
  UpdateDrawingArea();
  if (m_pChart->m_visibleBars == 0) return;
  m_drawingLabels = true;
  const int period = m_pView->m_period;
  for (int i = 0; i < static_cast<int>(m_lines.size()); ++i) {
    const SelfLineRecord& r = m_lines[static_cast<size_t>(i)];
    if (r.period != period || r.tool < 0 || r.tool >= SLT_COUNT) continue;
    if (ConvertLine(i, 0, 0) == -1) continue;
    // m_current is set before the multi-day check, so a skipped record still leaves its index set.
    m_current = i;
    if (period == PERIOD_MULTIDAY && r.tool != SLT_TEXT && r.multiDay != MultiDay()) continue;
    // The three-anchor shapes get m_fullThreeAnchor only while they draw, and the flag is cleared
    // right after.
    if (r.tool == SLT_PITCHFORK || r.tool == SLT_STOCK_BOX) m_fullThreeAnchor = 1;
    DrawLine(dc, 1);
    m_fullThreeAnchor = 0;
  }
  if (m_hasSelection == 1 && m_selected >= 0 && m_selected < static_cast<int>(m_lines.size())) {
    // The selected record is converted again because each record drawn in the loop replaces
    // m_anchor.
    ConvertLine(m_selected, 0, 0);
    DrawSelectionMarks(dc);
  }
  m_drawingLabels = false;
}

void CKlineSelfLines::DrawSelectionMarks(QPainter& dc) {
  UpdateDrawingArea();
  if (m_selected < 0 || m_selected >= static_cast<int>(m_lines.size())) return;
  const SelfLineRecord& r = m_lines[static_cast<size_t>(m_selected)];
  dc.save();
  // The marks invert the pixels under them, so they show on any background colour.
  dc.setCompositionMode(QPainter::RasterOp_NotDestination);
  const QPoint A1 = m_anchor[0];
  if (r.tool == SLT_TEXT) {
    dc.setFont(m_pChart->ChartFont(0));
    const QFontMetrics fm = dc.fontMetrics();
    m_textWidth = fm.horizontalAdvance(QString::fromStdString(zv::GbkToUtf8(m_text)));
    dc.setPen(QPen(Qt::white, 1, Qt::DotLine));
    dc.drawRect(QRect(QPoint(A1.x() - 1, A1.y() - 1), QPoint(A1.x() + m_textWidth + 1, A1.y() + fm.height() + 1)));
  } else if (r.tool == SLT_BUY_ARROW || r.tool == SLT_SELL_ARROW) {
    dc.setPen(QPen(Qt::white, 1, Qt::DotLine));
    dc.drawRect(QRect(QPoint(A1.x() - 13, A1.y() - 1), QPoint(A1.x() + 12, A1.y() + 24)));
  } else {
    const SelfLineArea R = Area();
    // Every anchor of the tool that lies inside the area gets a 6×6 square.
    for (int k = 0; k < SelfLineAnchorCount(r.tool); ++k)
      if (R.Contains(m_anchor[k])) dc.fillRect(QRect(m_anchor[k].x() - 3, m_anchor[k].y() - 3, 6, 6), Qt::white);
  }
  dc.restore();
}
