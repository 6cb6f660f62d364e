#pragma once
// Side-panel tab 6: the document's featured-formula report written into the view's read-only
// rich edit. The view and the render tool write it the same way.
#include <QColor>
#include <functional>
#include <string>
#include <vector>

#include "picking/pickevalreport.h"

class CKlineViewBase;
class CPlainRichEdit;
class CPlimoDoc;
class QPainter;
class QRect;

struct PickEvalColours {
  QColor background, text, heading;
  bool operator==(const PickEvalColours&) const = default;
};
// The document's background, chart text and first indicator-line colours.
PickEvalColours PickEvalColoursOf(const CPlimoDoc* doc);

// The document's report (null when it has none, or while it is evaluated for another stock),
// collected and with the view's texts selected, and the key it was selected by. A picture
// selects once and passes this on: the key hashes all the view's bars.
struct PickEvalSelection {
  CPickEvalReport* report = nullptr;
  PickEvalKey key;
};
PickEvalSelection SelectPickEvalReport(CKlineViewBase& view);
// Evaluates the selected report for the view when stale; the report or null. step(done, total)
// after each formula.
CPickEvalReport* EvaluatePickEvalReport(CKlineViewBase& view, const PickEvalSelection& selected,
                                        const std::function<void(int done, int total)>& step = {});
// The same, selecting first.
CPickEvalReport* EvaluatePickEvalReport(CKlineViewBase& view,
                                        const std::function<void(int done, int total)>& step = {});
// True when the report must be evaluated for the view's stock and bars before it is shown (texts
// kept from an earlier evaluation for the same are taken back instead).
bool PickEvalReportStale(CKlineViewBase& view);
// True while the report is being evaluated for another stock: the view neither evaluates nor
// shows it until that ends (the two calls above then give nothing).
bool PickEvalReportBusy(const CKlineViewBase& view);

// Empties the edit and writes the report: headings at 11 points in the heading colour, texts at
// 9 points in the text colour, on the background colour, scrolled to the top.
void WritePickEvalReport(CPlainRichEdit& edit, const CPickEvalReport& report, const PickEvalColours& colours,
                         int widthPixels);

// For pictures without a live view (render tool): the edit the view would show, drawn into r;
// its lines (UTF-8) go to textLog when given.
void PaintPickEvalReport(QPainter& p, const QRect& r, CKlineViewBase& view,
                         std::vector<std::string>* textLog = nullptr);
