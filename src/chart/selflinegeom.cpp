/*
 * Provides the screen geometry behind the chart's drawn tools: clipping lines, rays and segments
 * to the drawing area, testing a mouse point against anchors and lines, fitting a least-squares
 * line through closes, and the tables of level ratios and time offsets. EdgeHits finds where a
 * line crosses the area's four edges, and TwoHits keeps two distinct crossings. ExtendLine is
 * built on TwoHits, and ClipSegment on ExtendLine. Whenever a clip fails, both outputs are set to
 * (-1,-1) and false is returned.
 */
#include "chart/selflinegeom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Intersections with the edges top, right, bottom, left, in that order; those inside the area.
int EdgeHits(QPoint P, QPoint Q, const SelfLineArea& R, QPoint out[4]) {
  // Arithmetic is done in doubles. A horizontal line gets no top or bottom hit, and a vertical
  // line gets no side hit.
  int n = 0;
  const double px = P.x(), py = P.y(), qx = Q.x(), qy = Q.y();
  auto horizontal = [&](int Y) {
    if (py == qy) return;
    const QPoint h(static_cast<int>(px + (px - qx) * (Y - py) / (py - qy)), Y);
    if (R.Contains(h)) out[n++] = h;
  };
  auto vertical = [&](int X) {
    if (px == qx) return;
    const QPoint h(X, static_cast<int>(py + (X - px) * (py - qy) / (px - qx)));
    if (R.Contains(h)) out[n++] = h;
  };
  horizontal(R.T);
  vertical(R.W);
  horizontal(R.B);
  vertical(0);
  return n;
}

bool Close4(QPoint a, QPoint b) { return std::abs(a.x() - b.x()) <= 4 && std::abs(a.y() - b.y()) <= 4; }

// The first two edge hits, a corner found twice counted once.
bool TwoHits(QPoint P, QPoint Q, const SelfLineArea& R, QPoint* S, QPoint* E) {
  QPoint h[4];
  const int n = EdgeHits(P, Q, R, h);
  if (n < 2) return false;
  *S = h[0];
  int k = 1;
  while (k < n && Close4(h[0], h[k])) ++k;
  if (k >= n) return false;
  *E = h[k];
  return true;
}

bool None(QPoint* S, QPoint* E) {
  *S = *E = QPoint(-1, -1);
  return false;
}

bool InBox(QPoint h, QPoint P, QPoint Q) {
  return h.x() >= std::min(P.x(), Q.x()) && h.x() <= std::max(P.x(), Q.x()) && h.y() >= std::min(P.y(), Q.y()) &&
         h.y() <= std::max(P.y(), Q.y());
}

// The box spans c-2 to c+1 on each axis.
bool Square(QPoint c, QPoint p) {
  return p.x() >= c.x() - 2 && p.x() < c.x() + 2 && p.y() >= c.y() - 2 && p.y() < c.y() + 2;
}

// 4 when p lies within 2 pixels of the line P-Q at p's x (P.x != Q.x).
int LineTest(QPoint P, QPoint Q, QPoint p) {
  // For example, P (0,0), Q (10,20) and p (5,11) give a line y of 10, so p is a hit.
  const int yL = static_cast<int>(P.y() + static_cast<double>(p.x() - P.x()) * (P.y() - Q.y()) / (P.x() - Q.x()));
  return std::abs(yL - p.y()) <= 2 ? 4 : -1;
}

}  // namespace

bool ExtendLine(QPoint P, QPoint Q, int mode, const SelfLineArea& R, QPoint* S, QPoint* E) {
  // Mode 1 is a ray from P toward the right-hand crossing. If P lies outside the area, a full line
  // is drawn instead. A ray whose right-hand crossing lies left of P fails.
  if (mode == 1) {
    if (P.x() == Q.x()) return None(S, E);
    if (!R.Contains(P)) return ExtendLine(P, Q, 0, R, S, E);
    QPoint a, b;
    if (!TwoHits(P, Q, R, &a, &b)) return None(S, E);
    const QPoint end = a.x() >= b.x() ? a : b;
    if (end.x() < P.x()) return None(S, E);
    *S = P;
    *E = end;
    return true;
  }
  // For any other mode, vertical and horizontal lines must lie strictly inside the area to be
  // drawn edge to edge.
  if (P.x() == Q.x()) {
    if (!(P.x() > 0 && P.x() < R.W)) return None(S, E);
    *S = QPoint(P.x(), R.T);
    *E = QPoint(P.x(), R.B);
    return true;
  }
  if (P.y() == Q.y()) {
    if (!(P.y() > R.T && P.y() < R.B)) return None(S, E);
    *S = QPoint(0, P.y());
    *E = QPoint(R.W, P.y());
    return true;
  }
  if (!TwoHits(P, Q, R, S, E)) return None(S, E);
  return true;
}

bool ClipSegment(QPoint P, QPoint Q, const SelfLineArea& R, QPoint* S, QPoint* E) {
  const bool pin = R.Contains(P), qin = R.Contains(Q);
  if (pin && qin) {
    *S = P;
    *E = Q;
    return true;
  }
  QPoint a, b;
  if (!ExtendLine(P, Q, 0, R, &a, &b)) return None(S, E);
  // When only one end is inside, the segment runs from that end to whichever crossing lies within
  // the segment's bounding box.
  if (pin || qin) {
    *S = pin ? P : Q;
    if (InBox(a, P, Q)) *E = a;
    else if (InBox(b, P, Q)) *E = b;
    else return None(S, E);
    return true;
  }
  // When neither end is inside, both crossings must lie within the segment.
  if (!InBox(a, P, Q) || !InBox(b, P, Q)) return None(S, E);
  *S = a;
  *E = b;
  return true;
}

// This is a least-squares fit of close against bar index over startBar to endBar inclusive. The
// range needs at least two bars inside the vector. For example, closes 1, 2 and 3 at bars 0 to 2
// give slope 1 and intercept 1, the intercept being the value at index 0.
bool FitRegressionLine(const std::vector<float>& closes, int startBar, int endBar, float* slope, float* intercept) {
  if (startBar >= endBar || startBar < 0 || endBar >= static_cast<int>(closes.size())) return false;
  const float n = static_cast<float>(endBar - startBar + 1);
  float sumI = 0, sumC = 0;
  for (int i = startBar; i <= endBar; ++i) {
    sumI += static_cast<float>(i);
    sumC += closes[static_cast<size_t>(i)];
  }
  const float m = sumI / n;
  float num = 0, den = 0;
  for (int i = startBar; i <= endBar; ++i) {
    const float d = static_cast<float>(i) - m;
    num += d * closes[static_cast<size_t>(i)];
    den += d * d;
  }
  *slope = den != 0 ? num / den : 0;
  *intercept = sumC / n - *slope * m;
  return true;
}

// Returns k+1 for an anchor hit, 4 for a hit on the line body, and -1 for a miss. Kinds 15 and 23
// test their three anchors only once placement is done. Kind 1 tests only the vertical distance to
// P.
int NearLine(QPoint P, QPoint Q, QPoint p, int mode, int kind, const QPoint anchors[3], int placementDone) {
  if (kind == 15 || kind == 23) {
    if (placementDone == 0) return -1;
    for (int k = 0; k < 3; ++k)
      if (Square(anchors[k], p)) return k + 1;
  } else {
    if (Square(P, p)) return 1;
    if (kind == 1) return std::abs(p.y() - P.y()) <= 2 ? 4 : -1;
    if (Square(Q, p)) return 2;
  }
  // Mode 0 tests the segment within ±1 pixel of its x range. Mode 1 tests a ray rightward from the
  // leftmost x. Any other mode tests the full line, with a vertical line tested by x distance.
  switch (mode) {
    case 0:
      if (p.x() < std::min(P.x(), Q.x()) - 1 || p.x() > std::max(P.x(), Q.x()) + 1) return -1;
      if (P.x() == Q.x()) return p.y() >= std::min(P.y(), Q.y()) && p.y() <= std::max(P.y(), Q.y()) ? 4 : -1;
      return LineTest(P, Q, p);
    case 1:
      if (p.x() < std::min(P.x(), Q.x()) - 1 || P.x() == Q.x()) return -1;
      return LineTest(P, Q, p);
    default:
      if (P.x() == Q.x()) return std::abs(p.x() - P.x()) <= 1 ? 4 : -1;
      return LineTest(P, Q, p);
  }
}

int NearSegment(QPoint P, QPoint Q, QPoint p, int bodyOnly) {
  // With bodyOnly 0, only the two end squares count.
  if (bodyOnly == 0) {
    if (Square(P, p)) return 1;
    if (Square(Q, p)) return 2;
    return -1;
  }
  if (p.x() < std::min(P.x(), Q.x()) || p.x() > std::max(P.x(), Q.x())) return -1;
  if (P.x() != Q.x()) return LineTest(P, Q, p);
  return p.y() >= std::min(P.y(), Q.y()) && p.y() <= std::max(P.y(), Q.y()) ? 4 : -1;
}

const std::vector<double>& LevelRatios(int kind) {
  static const std::vector<double> golden = {0.382, 0.5, 0.618, 1.618, 2.618};
  static const std::vector<double> band = {0.236, 0.382, 0.5, 0.618};
  static const std::vector<double> percent = {0.333, 0.667, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875};
  static const std::vector<double> none;
  // Kinds other than 7, 8 and 9 get an empty list. The lists are static, so the returned reference
  // stays valid.
  return kind == 7 ? golden : kind == 8 ? band : kind == 9 ? percent : none;
}

std::vector<int> FibonacciOffsets(int limit) {
  std::vector<int> out;
  // Each offset grows by the next Fibonacci step, giving 1, 2, 4, 7, 12, 20 and so on, until it
  // passes the limit.
  int k = 1, a = 1, b = 2;
  while (k <= limit) {
    out.push_back(k);
    k += a;
    const int c = a + b;
    a = b;
    b = c;
  }
  return out;
}
