/*
 * Ties a chart view to the document's pick-evaluation report and renders it. SelectPickEvalReport
 * prepares the report for the view's period and picks the key for its stock and bars.
 * EvaluatePickEvalReport runs Evaluate on that selection with an optional progress callback, and
 * WritePickEvalReport fills a rich edit with two headed blocks. PaintPickEvalReport combines these
 * to draw the report into a rectangle through an off-screen edit. Every path goes through
 * v.m_pDoc->m_pPickEvalReport, and without a document or a report each returns null, false, or
 * does nothing.
 */
#include "taview/pickevalpanel.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "chart/klineviewbase.h"
#include "controls/draw/syscolor.h"
#include "controls/edits/plainrichedit.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "picking/pickevalreport.h"

namespace {

// Each "\r\n", "\n\r" and lone "\r" becomes a single "\n": "a\r\nb\rc" gives "a\nb\nc".
QString EditLines(const std::string& gbk) {
  QString s = zv::UiText(gbk);
  s.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1String("\n\r"), QLatin1String("\n"));
  return s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

}  // namespace

PickEvalColours PickEvalColoursOf(const CPlimoDoc* doc) {
  // Built from the document's colour slots 0, 1 and 7.
  return {zv::ToQColor(DocColor(doc, 0)), zv::ToQColor(DocColor(doc, 1)), zv::ToQColor(DocColor(doc, 7))};
}

PickEvalSelection SelectPickEvalReport(CKlineViewBase& v) {
  PickEvalSelection s;
  CPickEvalReport* report = v.m_pDoc ? v.m_pDoc->m_pPickEvalReport : nullptr;
  if (!report) return s;
  // An evaluation under way (its progress window pumps events) keeps its stock: a chart of
  // another stock gets nothing until it ends.
  if (report->Evaluating()) {
    // During an evaluation, the same stock gets the report with a default key, and nothing is
    // collected or selected.
    if (report->m_code == v.m_stockCode) s.report = report;
    return s;
  }
  // Formulas are collected for the view's period before the key is computed and selected.
  report->CollectFormulas(v.m_period, false);
  s.key = report->KeyFor(v.m_stockCode, v.m_stockKind, v.m_barCount, v.m_pBars.data());
  report->Select(s.key);
  s.report = report;
  return s;
}

bool PickEvalReportBusy(const CKlineViewBase& v) {
  const CPickEvalReport* report = v.m_pDoc ? v.m_pDoc->m_pPickEvalReport : nullptr;
  // Busy means an evaluation of another stock is running.
  return report && report->Evaluating() && report->m_code != v.m_stockCode;
}

bool PickEvalReportStale(CKlineViewBase& v) {
  // Goes through SelectPickEvalReport, so checking also collects formulas and selects the key.
  CPickEvalReport* report = SelectPickEvalReport(v).report;
  return report && report->m_stale;
}

CPickEvalReport* EvaluatePickEvalReport(CKlineViewBase& v, const PickEvalSelection& s,
                                        const std::function<void(int, int)>& step) {
  // A selection without a report evaluates nothing and returns null.
  if (s.report) s.report->Evaluate(s.key, v.m_barCount, v.m_pBars.data(), &v.m_tickList, false, step);
  return s.report;
}

CPickEvalReport* EvaluatePickEvalReport(CKlineViewBase& v, const std::function<void(int, int)>& step) {
  return EvaluatePickEvalReport(v, SelectPickEvalReport(v), step);
}

void WritePickEvalReport(CPlainRichEdit& edit, const CPickEvalReport& report, const PickEvalColours& c,
                         int widthPixels) {
  // Both Base and Window are set, so the edit's whole area takes the background.
  edit.clear();
  QPalette pal = edit.palette();
  pal.setColor(QPalette::Base, c.background);
  pal.setColor(QPalette::Window, c.background);
  pal.setColor(QPalette::Text, c.text);
  edit.setPalette(pal);
  QTextCharFormat heading;
  heading.setFontFamilies({QStringLiteral("宋体")});
  heading.setFontPointSize(11);
  heading.setForeground(c.heading);
  // The body keeps the heading's font family, in 9-point size and the text colour.
  QTextCharFormat body = heading;
  body.setFontPointSize(9);
  body.setForeground(c.text);
  QTextCursor cursor(edit.document());
  auto block = [&](const char* title, const std::string& text) {
    cursor.insertText(QString::fromUtf8(title) + QLatin1Char('\n'), heading);
    // WrapReportText breaks the text for the given pixel width before line ends are normalised.
    cursor.insertText(EditLines(WrapReportText(text, widthPixels)), body);
  };
  // The extra line break makes the second heading start on its own line.
  block("特色选股评测", report.m_result1 + "\r\n");
  block("选股综合评测", report.m_result2);
  edit.verticalScrollBar()->setValue(0);
}

void PaintPickEvalReport(QPainter& p, const QRect& r, CKlineViewBase& v, std::vector<std::string>* textLog) {
  // Each paint evaluates the report again before drawing it.
  CPickEvalReport* report = EvaluatePickEvalReport(v);
  if (!report || r.width() <= 0 || r.height() <= 0) return;
  CPlainRichEdit edit;
  // The edit is laid out by show() but never appears on screen; it is only rendered into p.
  edit.setAttribute(Qt::WA_DontShowOnScreen);
  edit.setFrameShape(QFrame::NoFrame);
  edit.resize(r.size());
  WritePickEvalReport(edit, *report, PickEvalColoursOf(v.m_pDoc), r.width());
  edit.show();
  edit.render(&p, r.topLeft());
  // The log receives each non-empty line of the rendered text.
  if (textLog)
    for (const QString& line : edit.toPlainText().split(QLatin1Char('\n')))
      if (!line.isEmpty()) textLog->push_back(line.toStdString());
}
