// Hit testing, selection and editing of the drawn lines, and the trend-line alert calls.
#include <algorithm>
#include <cmath>

#include "chart/klineselflines.h"
#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "platform/gbk.h"
#include "platform/services.h"

// Tests the anchor squares first, so a grab on either anchor wins over a level line through it.
// Then come the two outer levels at A2's and A1's heights, then each ratio level at y = A1.y + d *
// ratio; for example, A1.y 100, A2.y 300 and ratio 0.5 give y 200. The result is NearSegment's or
// NearLine's code (1, 2 or 4), or -1.
int CKlineSelfLines::HitLevels(QPoint p, int kind) {
  const QPoint A1 = m_anchor[0], A2 = m_anchor[1];
  const int W = m_rcDraw.right(), d = A2.y() - A1.y();
  auto L = [&](int y, int mode) { return NearLine(QPoint(0, y), QPoint(W, y), p, mode, kind, m_anchor, m_placementDone); };
  int r = NearSegment(A1, A2, p, 0);
  if (r > 0) return r;
  // The band's two edges are tested as bare segments across the width, body only. The other kinds
  // go through NearLine in mode 0, which also applies the kind and anchor rules.
  if (kind == SLT_BAND) {
    for (int y : {A2.y(), A1.y()})
      if ((r = NearSegment(QPoint(0, y), QPoint(W, y), p, 1)) > 0) return r;
  } else {
    for (int y : {A2.y(), A1.y()})
      if ((r = L(y, 0)) > 0) return r;
  }
  for (double ratio : LevelRatios(kind))
    if ((r = L(static_cast<int>(A1.y() + d * ratio), 0)) > 0) return r;
  return -1;
}

// Tests *pt against the anchors now in m_anchor, which ConvertLine or a placement set, with the
// shapes chosen by m_toolKind. The near codes 1, 2 and 4 come back one lower: 0 or 1 for the first
// or second anchor square, 3 for the body, -1 for a miss.
int CKlineSelfLines::HitTest(QPoint* pt) {
  const QPoint p = *pt;
  QPoint A1 = m_anchor[0], A2 = m_anchor[1];
  const QPoint A3 = m_anchor[2];
  const int kind = m_toolKind;
  const SelfLineArea R = Area();
  const int d = A2.y() - A1.y(), dx = A2.x() - A1.x();
  const float bw = m_barWidth;
  auto near = [&](QPoint P, QPoint Q, int mode) { return NearLine(P, Q, p, mode, kind, m_anchor, m_placementDone); };
  int r = -1;
  // Tests the main A1-A2 ray first. The extra rays from A1 to each end are tested only when A1
  // lies left of A2, because rays run rightward only. The first hit stays in r.
  auto rays = [&](std::initializer_list<QPoint> ends) {
    if ((r = near(A1, A2, 1)) > 0 || A1.x() >= A2.x()) return;
    for (QPoint e : ends)
      if ((r = near(A1, e, 1)) > 0) return;
  };
  // Each x becomes a full-height segment from the area's top to its bottom, and the first one hit
  // ends the loop.
  auto verticals = [&](const std::vector<int>& xs) {
    for (int x : xs)
      if ((r = near(QPoint(x, R.T), QPoint(x, R.B), 0)) > 0) return;
  };
  switch (kind) {
    case SLT_SEGMENT:
    case SLT_PARALLEL:
    case SLT_SPIRAL:
    case SLT_REGRESSION:
    case SLT_REGRESSION_BAND1:
    case SLT_FIB_ARC:
      r = near(A1, A2, 0);
      break;
    case SLT_HORIZONTAL:
      // The two-pixel stub only carries A1's height, because kind 1 tests just the anchor and its
      // height.
      r = near(A1, QPoint(A1.x() + 2, A1.y()), 0);
      break;
    case SLT_TREND:
      r = near(A1, A2, 2);
      break;
    case SLT_SPEED:
      // The speed lines end on A2's vertical, a third and two thirds of d back toward A1; with d =
      // 90 they end at A2.y - 30 and A2.y - 60.
      rays({QPoint(A2.x(), A2.y() - d / 3), QPoint(A2.x(), A2.y() - 2 * d / 3)});
      break;
    case SLT_FIB_FAN:
      // The fan rays end on A2's vertical at 0.318, 0.5 and 0.618 of the height difference,
      // truncated to whole pixels.
      rays({QPoint(A2.x(), static_cast<int>(A2.y() - 0.318 * d)), QPoint(A2.x(), A2.y() - d / 2),
            QPoint(A2.x(), static_cast<int>(A2.y() - 0.618 * d))});
      break;
    case SLT_GANN_UP:
    case SLT_GANN_DOWN:
      // Four ends lie on A2's vertical, at 1/2, 2/3, 3/4 and 7/8 of d. Four lie on A2's
      // horizontal, at 1/8, 1/4, 1/3 and 1/2 of dx from A1.
      rays({QPoint(A2.x(), A2.y() - d / 2), QPoint(A2.x(), A2.y() - 2 * d / 3), QPoint(A2.x(), A2.y() - 3 * d / 4),
            QPoint(A2.x(), A2.y() - 7 * d / 8), QPoint(A1.x() + dx / 8, A2.y()), QPoint(A1.x() + dx / 4, A2.y()),
            QPoint(A1.x() + dx / 3, A2.y()), QPoint(A1.x() + dx / 2, A2.y())});
      break;
    case SLT_GOLDEN:
    case SLT_BAND:
    case SLT_PERCENT:
      r = HitLevels(p, kind);
      break;
    case SLT_REGRESSION_BAND2:
      // Only a band drawn left to right can be hit, and then only as a rightward ray.
      if (A1.x() < A2.x()) r = near(A1, A2, 1);
      break;
    case SLT_CYCLE:
      // Anchor squares first, then verticals at A1 and A2, then one every dx from 2*A2.x - A1.x up
      // to the right edge; A1.x 100 and A2.x 140 give 180, 220 and so on. The dx > 2 guard stops
      // the loop from filling the width with lines packed one or two pixels apart.
      if (A1.x() < A2.x()) {
        if ((r = NearSegment(A1, A2, p, 0)) > 0) break;
        std::vector<int> xs = {A1.x(), A2.x()};
        if (dx > 2)
          for (int x = 2 * A2.x() - A1.x(); x < R.W; x += dx) xs.push_back(x);
        verticals(xs);
      } else {
        r = near(A1, A2, 0);
      }
      break;
    case SLT_FIB_TIME:
      if (A1.x() < A2.x()) {
        if ((r = NearSegment(A1, A2, p, 0)) > 0) break;
        // Verticals stand at A1.x + k * bw for each Fibonacci offset until one passes the right
        // edge; with bw 5 that is A1.x + 5, +10, +20, +35 and so on. With no bar width every line
        // would fall on A1, so only A1's line is tested.
        std::vector<int> xs = {A1.x()};
        if (bw > 0)
          for (int k : FibonacciOffsets(100000)) {
            if (A1.x() + k * bw >= R.W) break;
            xs.push_back(static_cast<int>(A1.x() + k * bw));
          }
        verticals(xs);
      } else {
        r = near(A1, A2, 0);
      }
      break;
    case SLT_PITCHFORK: {
      // The median runs from A3 through M, the midpoint of A1-A2. Each tine starts at A1 or A2 and
      // runs parallel to it. For example, A3 (0,100), A1 (100,50) and A2 (100,150) give M
      // (100,100) and a tine from A1 toward (200,50).
      const QPoint M((A1.x() + A2.x()) / 2, (A1.y() + A2.y()) / 2);
      if ((r = near(A3, M, 1)) > 0 || (r = near(A1, M + A1 - A3, 1)) > 0) break;
      r = near(A2, M + A2 - A3, 1);
      break;
    }
    case SLT_BUY_ARROW:
    case SLT_SELL_ARROW:
      // Any point in the 30 by 30 box whose top-left corner is A1 counts as the body, code 4.
      if (p.x() >= A1.x() && p.x() < A1.x() + 30 && p.y() >= A1.y() && p.y() < A1.y() + 30) r = 4;
      break;
    case SLT_RECTANGLE: {
      // The corner squares at A1 and A2 come first, then the four edges through the other corners
      // c1 and c2, body only. The inner break leaves just the edge loop, and r keeps the hit.
      if ((r = NearSegment(A1, A2, p, 0)) > 0) break;
      const QPoint c1(A1.x(), A2.y()), c2(A2.x(), A1.y());
      for (const auto& [a, b] : {std::pair{A1, c1}, std::pair{c1, A2}, std::pair{A2, c2}, std::pair{c2, A1}})
        if ((r = NearSegment(a, b, p, 1)) > 0) break;
      break;
    }
    case SLT_TEXT:
      // The note's box is m_textWidth + 1 pixels wide and 18 high, from A1.
      if (p.x() >= A1.x() && p.x() < A1.x() + m_textWidth + 1 && p.y() >= A1.y() && p.y() < A1.y() + 18) r = 4;
      break;
    case SLT_STOCK_BOX: {
      double s = 0;
      // D is the horizontal distance from A3 to line A1-A2 at A3's height, rounded to whole bars
      // to give the copy spacing s. For example, bw 5 and D 23 give 4.6 + 0.5 truncated to 5 bars,
      // so s = 25 pixels.
      if (A1.y() != A2.y() && bw > 0) {
        const double D = std::abs((static_cast<double>(A1.x() - A2.x()) * A3.y() + static_cast<double>(A1.y()) * A2.x() -
                                   static_cast<double>(A2.y()) * A1.x()) / (A1.y() - A2.y()) - A3.x());
        s = static_cast<int>(D / bw + 0.5) * static_cast<double>(bw);
      }
      // Without a spacing, or with a vertical line, the box falls back to the plain segment test.
      if (!(s > 0 && A1.x() != A2.x())) {
        r = near(A1, A2, 0);
        break;
      }
      // Copy k lies k*s pixels to the right (left for negative k) and is extended across the area.
      // It is skipped when both its ends lie more than 2 pixels above or below the area; otherwise
      // it is tested as a full line.
      auto shifted = [&](int k) {
        QPoint S, E;
        const int sh = static_cast<int>(k * s);
        if (!ExtendLine(QPoint(A1.x() + sh, A1.y()), QPoint(A2.x() + sh, A2.y()), 0, R, &S, &E)) return -1;
        if ((S.y() > R.B + 2 && E.y() > R.B + 2) || (S.y() < R.T - 2 && E.y() < R.T - 2)) return -1;
        return near(S, E, 2);
      };
      // Copies are tried rightward from k = 0, then leftward, each side capped at 2000 and each
      // stopping at the first hit. The rightward side runs only when an anchor is not past the
      // right edge, the leftward side only when an anchor has x at or above 0.
      if (R.W >= A1.x() || R.W >= A2.x())
        for (int k = 0; k < 2000 && r <= 0; ++k) r = shifted(k);
      if (r <= 0 && (A1.x() >= 0 || A2.x() >= 0))
        for (int k = 1; k < 2000 && r <= 0; ++k) r = shifted(-k);
      break;
    }
    default:
      r = -1;
      break;
  }
  return r > 0 ? r - 1 : -1;
}

// Walks the list from its front, where AddLine puts the newest line, skipping lines of another
// period or with an out-of-range tool. ConvertLine loads each line's anchors so HitTest tests that
// line. A miss leaves m_anchor and m_toolKind holding the last line converted.
int CKlineSelfLines::SelectLineAt(QPoint* pt) {
  for (int i = 0; i < static_cast<int>(m_lines.size()); ++i) {
    const SelfLineRecord& rec = m_lines[static_cast<size_t>(i)];
    if (rec.period != m_pView->m_period || rec.tool < 0 || rec.tool >= SLT_COUNT) continue;
    if (ConvertLine(i, 0, 0) == -1) continue;
    const int r = HitTest(pt);
    if (r >= 0) {
      m_current = i;
      m_toolKind = m_hitKind = rec.tool;
      // m_prevAnchor keeps the anchors as they were when the line was selected.
      std::copy(std::begin(m_anchor), std::end(m_anchor), m_prevAnchor);
      return r;
    }
  }
  return -1;
}

// For the parallel tool, the reference segment's vector is centred on the click. Reference d =
// (40, -20) and a click at (100, 100) give a = (80, 110) and b = (120, 90). The swap keeps a on
// the left. The line is then stored as the reference's own kind.
bool CKlineSelfLines::PlaceOneClick(QPoint at) {
  UpdateDrawingArea();
  if (m_toolKind == SLT_PARALLEL) {
    // Only a segment or trend line can serve as the reference; otherwise nothing is placed and
    // false is returned.
    if (m_refKind != SLT_SEGMENT && m_refKind != SLT_TREND) return false;
    // Centred on the click; halves truncate toward zero like the rest of the pixel maths.
    const QPoint d = m_refSegment[1] - m_refSegment[0];
    QPoint a((2 * at.x() - d.x()) / 2, (2 * at.y() - d.y()) / 2), b((d.x() + 2 * at.x()) / 2, (d.y() + 2 * at.y()) / 2);
    if (b.x() < a.x()) std::swap(a, b);
    m_anchor[0] = a;
    m_anchor[1] = b;
    m_toolKind = m_refKind == SLT_SEGMENT ? SLT_SEGMENT : SLT_TREND;
    return true;
  }
  m_anchor[0] = at;
  // The second Gann anchor lies ten bars right and ten bars up (or down) at equal pixel steps.
  // With an 800-pixel plot and 100 visible bars, f is 8 and step is 80.
  if (m_toolKind == SLT_GANN_UP || m_toolKind == SLT_GANN_DOWN) {
    const int visible = m_pChart->m_visibleBars;
    float f = visible > 0 ? static_cast<float>(m_pView->m_plotWidth) / static_cast<float>(visible) : 10;
    if (f < 2) f = 10;  // bars too thin to see: ten pixels a bar
    const int step = static_cast<int>(10 * f);
    m_anchor[1] = QPoint(at.x() + step, at.y() + (m_toolKind == SLT_GANN_UP ? -step : step));
  }
  return true;
}

void CKlineSelfLines::AddLine() {
  UpdateDrawingArea();
  if (m_toolKind < 0) return;
  // The last segment or trend line placed is the reference of the parallel tool; another kind
  // (notes aside) makes the parallel tool unavailable.
  if (m_toolKind == SLT_SEGMENT || m_toolKind == SLT_TREND) {
    m_refSegment[0] = m_anchor[0];
    m_refSegment[1] = m_anchor[1];
    m_refKind = m_toolKind;
  } else if (m_toolKind != SLT_TEXT) {
    m_refKind = m_toolKind;
  }
  // At the cap, the last entry, the oldest, makes room before the new one goes in front.
  if (m_lines.size() >= SELFLINE_MAX_LINES) m_lines.pop_back();
  SelfLineRecord rec{};
  rec.tool = m_toolKind;
  rec.color = DocColor(m_pDoc, 6);
  rec.multiDay = MultiDay();
  m_lines.insert(m_lines.begin(), rec);
  // Fills the new front record from the anchors, so m_anchor must already hold the placed points.
  ConvertLine(0, 1, 0);
  m_selected = 0;
  m_current = 0;
  SaveLines();
}

void CKlineSelfLines::Redraw() { m_pView->Repaint(); }

// Saves even when nothing was removed, and returns the store's result.
int CKlineSelfLines::DeleteSelectedLine() {
  UpdateDrawingArea();
  if (m_hasSelection == 1 && m_selected >= 0 && m_selected < static_cast<int>(m_lines.size())) {
    m_lines.erase(m_lines.begin() + m_selected);
    m_selected = -1;
    m_hasSelection = 0;
    Redraw();
  }
  return SaveLines();
}

// m_refKind is reset first, so the parallel tool loses its reference even when the prompt is
// declined. With a selection, only the selected line goes and no prompt is shown.
void CKlineSelfLines::DeleteAllLines() {
  m_refKind = -1;
  if (m_hasSelection == 1) {
    if (m_selected >= 0 && m_selected < static_cast<int>(m_lines.size())) {
      m_lines.erase(m_lines.begin() + m_selected);
      Redraw();
    }
  } else {
    if (zv::Prompt().Ask(zv::Utf8ToGbk("是否删除所有画线"), zv::Utf8ToGbk("提示"), zv::PB_YESNO, zv::PI_QUESTION) !=
        zv::PA_YES)
      return;
    m_lines.clear();
    Redraw();
  }
  m_hasSelection = 0;
  SaveLines();
}

// Returns false with no valid selection or for a note. Otherwise the outputs are filled even when
// the result is false because the style or width index is 3 or above.
bool CKlineSelfLines::GetLineStyle(int* colour, int* style, int* width, uint8_t* alert) {
  if (m_hasSelection != 1 || m_selected < 0 || m_selected >= static_cast<int>(m_lines.size())) return false;
  const SelfLineRecord& r = m_lines[static_cast<size_t>(m_selected)];
  if (r.tool == SLT_TEXT) return false;
  *colour = static_cast<int>(r.color);
  *style = r.penStyle;
  *width = r.widthIndex;
  *alert = r.alert == 1;
  return r.penStyle < 3 && r.widthIndex < 3;
}

void CKlineSelfLines::SetLineStyle(uint32_t colour, uint8_t style, uint8_t width, uint8_t alert, int which) {
  if (m_hasSelection == 1 && m_selected >= 0 && m_selected < static_cast<int>(m_lines.size()) &&
      m_lines[static_cast<size_t>(m_selected)].tool != SLT_TEXT) {
    SelfLineRecord& r = m_lines[static_cast<size_t>(m_selected)];
    const CKlineViewBase& v = *m_pView;
    if (which == 0) r.color = colour;
    else if (which == 1) r.penStyle = style;
    else if (which == 2) r.widthIndex = width;
    else if (which == 3 && v.m_barCount > 0) {
      r.alert = alert;
      ITrendLineAlarmSink* sink = m_alarms;
      if (alert == 1) {
        const int i1 = m_pChart->FindBarByTime(r.time1, v.m_pBars.data(), v.m_barCount);
        const int n = v.m_barCount - i1;
        if (n >= 1 && r.offset2 >= 1 && sink) {
          const float value = r.value1 + (r.value2 - r.value1) / static_cast<float>(r.offset2) * static_cast<float>(n);
          const uint8_t direction = value > v.m_pBars[static_cast<size_t>(v.m_barCount - 1)].close ? 1 : 0;
          sink->AddTrendLineAlarm(r, v.m_stockCode, v.m_stockKind, direction);
        }
      } else if (sink) {
        sink->RemoveTrendLineAlarm(r, v.m_stockCode);
      }
    }
  }
  SaveLines();
}

// Drops the alarm registered for the line and sets the flag, without registering a new alarm or
// saving.
void CKlineSelfLines::SetLineAlert(int n, uint8_t alert) {
  if (n < 0 || n >= static_cast<int>(m_lines.size())) return;
  SelfLineRecord& r = m_lines[static_cast<size_t>(n)];
  if (m_alarms) m_alarms->RemoveTrendLineAlarm(r, m_pView->m_stockCode);
  r.alert = alert;
}

bool CKlineSelfLines::IsTrendLineSelected() const {
  return m_selected >= 0 && m_selected < static_cast<int>(m_lines.size()) &&
         m_lines[static_cast<size_t>(m_selected)].tool == SLT_TREND;
}
