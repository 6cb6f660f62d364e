#pragma once
// Side-panel tab 6 painted from the document's featured-formula report: the view and the render
// tool draw it the same way.
class CKlineViewBase;
class QPainter;
class QRect;

// Evaluates the report for the view's stock when stale and paints its two blocks into r.
void DrawPickEvalReport(QPainter& p, const QRect& r, CKlineViewBase& view);
