#pragma once
// Pixel geometry of the drawn lines: extending and clipping to the main window, the
// least-squares fit of the regression tools, and the two "is the mouse near" tests. Pure
// integer pixels, no painter, so the tool shapes and hit tests are checked without a window.
#include <QPoint>
#include <vector>

// The drawing area: left 0, top T, right W, bottom B (right and bottom edges included).
struct SelfLineArea {
  int T = 0, W = 0, B = 0;
  bool Contains(QPoint p) const { return p.x() >= 0 && p.x() <= W && p.y() >= T && p.y() <= B; }
};

// Full line (mode 0) or rightward ray (mode 1) of P and Q across the area; false (and both
// points (-1, -1)) when there is none.
bool ExtendLine(QPoint P, QPoint Q, int mode, const SelfLineArea& R, QPoint* S, QPoint* E);
// The part of segment P-Q inside the area; false when none.
bool ClipSegment(QPoint P, QPoint Q, const SelfLineArea& R, QPoint* S, QPoint* E);

// Least-squares line of closes[startBar..endBar] (relative bars, float sums): false when
// startBar >= endBar or the closes do not reach endBar.
bool FitRegressionLine(const std::vector<float>& closes, int startBar, int endBar, float* slope,
                       float* intercept);

// Whether p is near P-Q: 1 / 2 the square around P / Q, 4 the line itself, -1 nothing. Mode 0
// segment, 1 rightward ray, 2 full line. `kind` is the tool kind (1 horizontal line tests only
// its anchor and height); `anchors` the three anchors (kinds 15 and 23 test their squares);
// placementDone 0 makes kinds 15 and 23 untouchable.
int NearLine(QPoint P, QPoint Q, QPoint p, int mode, int kind, const QPoint anchors[3], int placementDone);
// bodyOnly 0: the squares around P (1) and Q (2) only; 1: the segment itself (4).
int NearSegment(QPoint P, QPoint Q, QPoint p, int bodyOnly);

// Ratios of the level tools (golden section 7, band 8, percentage 9), in drawing order after
// levels 0 and 1.
const std::vector<double>& LevelRatios(int kind);
// Bar offsets of the Fibonacci time lines from anchor 1: 1, 2, 4, 7, 12, 20, 33, ...
std::vector<int> FibonacciOffsets(int limit);
