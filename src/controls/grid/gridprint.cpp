// Printing of CGridCtrl: page header, the header rows on every page, the data rows scaled to
// the paper's width and a footer with the page number and the time.
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <ctime>

#include "controls/grid/gridctrl.h"

namespace {

// The characters measured for the average width: the first 52 of this text.
constexpr char kMeasureText[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ";

// Rounds a*b/c to the nearest integer, with halves going away from zero. The product is 64-bit, so
// a*b cannot overflow an int, and a c of 0 gives -1. Example: MulDiv(5, 1, 2) is (5+1)/2 = 3, and
// MulDiv(-5, 1, 2) is (-5-1)/2 = -3.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long v = static_cast<long long>(a) * b;
  return static_cast<int>((v + (v >= 0 ? c / 2 : -c / 2)) / c);
}

// Returns the first non-empty window title among w's ancestors. The search starts at the parent,
// never w itself, and the result is empty when no ancestor has a title or w is null.
QString WindowChainTitle(const QWidget* w) {
  for (const QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (!p->windowTitle().isEmpty()) return p->windowTitle();
  return {};
}

}  // namespace

// Cancelling the dialog returns false without touching the printer. Print to file, selection and
// page range are switched off, so every page prints.
bool CGridCtrl::Print() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dlg(&printer, this);
  dlg.setOption(QAbstractPrintDialog::PrintToFile, false);
  dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
  dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
  if (dlg.exec() != QDialog::Accepted) return false;
  return PrintTo(printer);
}

// Calls OnBeginPrinting once, OnPrint once per page with info.curPage set, then OnEndPrinting. A
// failed newPage stops the loop, aborts the job and returns false.
bool CGridCtrl::PrintTo(QPrinter& printer) {
  printer.setDocName(QGuiApplication::applicationDisplayName());
  QPainter dc;
  if (!dc.begin(&printer)) return false;
  CPrintInfo info;
  info.drawRect = QRect(0, 0, printer.width(), printer.height());
  // The grid's own look (focus frame, selection fill) stays off paper, and cells are drawn in
  // the printer font.
  const QFont screenFont = m_font;
  m_printing = true;
  OnBeginPrinting(dc, info);
  bool ok = true;
  for (int page = info.minPage; page <= info.maxPage && ok; ++page) {
    if (page > info.minPage && !printer.newPage()) ok = false;
    if (!ok) break;
    info.curPage = page;
    OnPrint(dc, info);
  }
  OnEndPrinting(dc, info);
  m_printing = false;
  // OnPrint switched m_font to the printer font. Restoring the font alone is not enough, because
  // the metrics and the cached text were built from the printer font.
  m_font = screenFont;
  m_metrics = QFontMetrics(m_font);
  m_textCache.clear();
  if (!ok) printer.abort();
  dc.end();
  return ok;
}

// With no data rows past the fixed ones, nothing is measured and info's pages stay as they came
// in.
void CGridCtrl::OnBeginPrinting(QPainter& dc, CPrintInfo& info) {
  if (m_dataRowCount - m_geom.fixedRows <= 0) return;
  m_printerFont = QFont(QStringLiteral("Times New Roman"));
  m_printerFont.setStyleHint(QFont::Serif);
  m_printerFont.setPixelSize(9);
  m_printerFont.setWeight(QFont::Normal);
  const QFontMetrics fm(m_printerFont);
  // The average character width of the 52 letters, kept at least 1 so the margins and bands below
  // never collapse to zero.
  const int extent = fm.horizontalAdvance(QString::fromLatin1(kMeasureText, 52));
  m_printCharSize = QSize(std::max(1, extent / 52), fm.height());
  // Four characters on each side; OnPrint puts the logical origin 4 characters left of the paper
  // edge.
  const int margins = 8 * m_printCharSize.width();
  m_printPaperSize = QSize(dc.device()->width(), dc.device()->height());
  const int logicalWidth = GetTotalWidth() + margins;
  // The logical page is the grid's full width plus the margins, and its height follows the paper's
  // aspect ratio, so one page holds every column. Example: a width of 800 with 5-pixel characters
  // gives 840, and 4960x7016 paper gives MulDiv(840, 7016, 4960) = 1188.
  m_printLogicalSize = QSize(logicalWidth, MulDiv(logicalWidth, m_printPaperSize.height(), m_printPaperSize.width()));
  // Data rows get what is left after the header rows and six character heights for the page header
  // band, its gap and the footer.
  m_printPageHeight = m_printLogicalSize.height() - GetFixedRowHeight() - 6 * m_printCharSize.height();
  // A greedy split: a row that would overflow the page starts the next one. Example: with a page
  // height of 100 and rows of 40, the sums are 40, 80, then 120, so page 2 starts at the third
  // row.
  int pages = 1, sum = 0;
  for (int r = m_geom.fixedRows; r < m_dataRowCount && r < GetRowCount(); ++r) {
    const int h = GetRowHeight(r);
    sum += h;
    if (sum > m_printPageHeight) {
      ++pages;
      sum = h;
    }
  }
  info.minPage = 1;
  info.maxPage = pages;
  info.curPage = 1;
}

// Replays OnBeginPrinting's split to find the first row of a page. Page 1 is always firstRow, and
// a page past the last gives lastRow+1, so OnPrint draws no rows. Rows must be valid indexes of
// rowHeights.
int CGridCtrl::PrintRowTop(int firstRow, int lastRow, int page) const {
  int p = 1, sum = 0;
  for (int r = firstRow; r <= lastRow; ++r) {
    const int h = m_geom.rowHeights[static_cast<size_t>(r)];
    sum += h;
    if (sum > m_printPageHeight) {
      ++p;
      sum = h;
    }
    if (p == page) return r;
  }
  return lastRow + 1;
}

// Lines go on the cell's exclusive right and bottom edges, the pixel the cell rect leaves free.
// Mode 1 draws horizontal lines, mode 2 vertical lines and mode 3 both.
void CGridCtrl::PrintCellLines(QPainter& dc, int row, int col, const QRect& c, bool firstPrintedRow) {
  const int left = c.left(), top = c.top(), right = c.right() + 1, bottom = c.bottom() + 1;
  if (m_gridLineMode == 1 || m_gridLineMode == 3) {
    // Past the first column the line starts one pixel further left, so it joins the vertical line
    // of the previous cell.
    dc.drawLine(col == 0 ? left : left - 1, bottom, right, bottom);
    if (row == 0) dc.drawLine(col == 0 ? left : left - 1, top - 1, right, top - 1);
  }
  if (m_gridLineMode == 2 || m_gridLineMode == 3) {
    // On the first row printed on a page the vertical lines start at the row's top, so they do not
    // reach into the band above.
    dc.drawLine(right, firstPrintedRow ? top : top - 1, right, bottom);
    if (col == 0) dc.drawLine(left - 1, firstPrintedRow ? top : top - 1, left - 1, bottom);
  }
}

// Needs the sizes set by OnBeginPrinting. The grid's font is switched to the printer font so
// DrawCell measures text in it; PrintTo restores the screen font afterwards.
void CGridCtrl::OnPrint(QPainter& dc, CPrintInfo& info) {
  if (m_printLogicalSize.isEmpty()) return;
  const int cw = m_printCharSize.width(), ch = m_printCharSize.height();
  const int logicalW = m_printLogicalSize.width(), logicalH = m_printLogicalSize.height();
  dc.save();
  m_font = m_printerFont;
  m_metrics = QFontMetrics(m_font);
  m_textCache.clear();
  dc.setFont(m_printerFont);
  // Logical x starts at -4 characters, which gives the left margin, and the whole logical page
  // maps onto the whole paper.
  dc.setWindow(-4 * cw, 0, logicalW, logicalH);
  dc.setViewport(0, 0, m_printPaperSize.width(), m_printPaperSize.height());
  dc.resetTransform();

  // The page header band is two character rows across the printable width; the header rows start
  // one character row below it.
  info.drawRect = QRect(0, 0, logicalW - 8 * cw, 2 * ch);
  PrintPageHeader(dc, info);
  dc.translate(0, 3 * ch);
  info.drawRect.setBottom(GetFixedRowHeight() - 1);
  PrintHeaderRows(dc, info);
  dc.translate(0, GetFixedRowHeight());

  // The first data row is recomputed from curPage on every page, so pages need not be printed in
  // order.
  const int first = PrintRowTop(m_geom.fixedRows, GetRowCount() - 1, info.curPage);
  int y = 0;
  dc.setPen(QPen(QColor(0, 0, 0), 0));
  for (int r = first; r < GetRowCount(); ++r) {
    const int h = GetRowHeight(r);
    // Uses the same test as the page split, so each page stops exactly where the next one starts.
    if (y + h > m_printPageHeight) break;
    int x = -1;
    for (int c = 0; c < GetColumnCount(); ++c) {
      const int w = GetColumnWidth(c);
      // x starts at -1, so each cell spans w-1 pixels and leaves its column's last pixel for the
      // grid line. Example: with widths of 50, the cells are 0..48 and 50..98, and the lines fall
      // at 49 and 99.
      const GridRect cell{x + 1, y, x + w - 1, y + h - 1};
      DrawCell(dc, r, c, cell, false);
      // Reset after each cell, since the pen DrawCell leaves behind is not relied on. Width 0 is
      // Qt's cosmetic pen, one device pixel wide.
      dc.setPen(QPen(QColor(0, 0, 0), 0));
      PrintCellLines(dc, r, c, QRect(QPoint(cell.left, cell.top), QPoint(cell.right, cell.bottom)), r == first);
      x += w;
    }
    y += h;
  }

  // Drops the row offsets; the footer band takes the last two character rows of the logical page.
  dc.resetTransform();
  dc.translate(0, logicalH - 2 * ch);
  info.drawRect = QRect(0, 0, logicalW - 8 * cw, 2 * ch);
  PrintPageFooter(dc, info);
  dc.restore();
}

// Drops the printer font once the job ends.
void CGridCtrl::OnEndPrinting(QPainter&, CPrintInfo&) { m_printerFont = QFont(); }

// Draws the fixed rows at the top of each page with the same cell and line geometry as the data
// rows; row 0 counts as the first printed row.
void CGridCtrl::PrintHeaderRows(QPainter& dc, CPrintInfo&) {
  int y = 0;
  for (int r = 0; r < m_geom.fixedRows; ++r) {
    const int h = GetRowHeight(r);
    int x = -1;
    for (int c = 0; c < GetColumnCount(); ++c) {
      const int w = GetColumnWidth(c);
      const GridRect cell{x + 1, y, x + w - 1, y + h - 1};
      DrawFixedCell(dc, r, c, cell, false);
      dc.setPen(QPen(QColor(0, 0, 0), 0));
      PrintCellLines(dc, r, c, QRect(QPoint(cell.left, cell.top), QPoint(cell.right, cell.bottom)), r == 0);
      x += w;
    }
    y += h;
  }
}

void CGridCtrl::PrintPageHeader(QPainter& dc, CPrintInfo& info) {
  QFont bold = m_printerFont;
  bold.setBold(true);
  dc.save();
  dc.setFont(bold);
  dc.setBackgroundMode(Qt::TransparentMode);
  dc.setPen(Qt::black);
  const QString app = QGuiApplication::applicationDisplayName();
  const QString title = WindowChainTitle(this);
  // Both texts share one rect: the application name is right-aligned and the nearest ancestor
  // window title is centred. A rule is then drawn along the rect's bottom.
  dc.drawText(info.drawRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, app);
  dc.drawText(info.drawRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, title);
  dc.setPen(QPen(Qt::black, 0));
  dc.drawLine(info.drawRect.left(), info.drawRect.bottom(), info.drawRect.right(), info.drawRect.bottom());
  dc.restore();
  // When a log is attached, the header texts are recorded in the order they were printed.
  if (m_printTextLog) {
    m_printTextLog->push_back(app);
    m_printTextLog->push_back(title);
  }
}

void CGridCtrl::PrintPageFooter(QPainter& dc, CPrintInfo& info) {
  dc.save();
  dc.setPen(QPen(Qt::black, 0));
  dc.drawLine(info.drawRect.left(), info.drawRect.top(), info.drawRect.right(), info.drawRect.top());
  QFont bold = m_printerFont;
  bold.setBold(true);
  dc.setFont(bold);
  dc.setBackgroundMode(Qt::TransparentMode);
  // Places the text half a character row below the rule at the top of the band.
  const QRect r = info.drawRect.translated(0, m_printCharSize.height() / 2);
  const QString page = QStringLiteral("Page %1 of %2").arg(info.curPage).arg(info.maxPage);
  char when[128] = {};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // %c is the current locale's date-and-time format, taken from local time.
  std::strftime(when, sizeof when, "%c", &tm);
  const QString time = QString::fromLocal8Bit(when);
  dc.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, page);
  dc.drawText(r, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, time);
  dc.restore();
  if (m_printTextLog) {
    m_printTextLog->push_back(page);
    m_printTextLog->push_back(time);
  }
}
