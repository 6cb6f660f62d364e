/*
 * Fills and paints the cells of one ranking grid. FillCell builds a cell's data: row 0 holds the
 * column caption, rows past the data rows are blank, and every other row reads the stock at
 * m_rowList[row - 1]. Those rows go first through FillRankKeyCell when the grid shows ranking
 * keys, and otherwise through FillRankCellContent. DrawCell calls FillCell for each cell it
 * paints, then draws the fill, the text and, in non-highlight mode, a focus marker. Key and mouse
 * presses emit nineSyncStock only when they moved the focus row.
 */
#include "quoteboard/rankgridctrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <cstdio>

#include "controls/draw/syscolor.h"
#include "datastore/document/plimodoc.h"
#include "datastore/quotes/boardcolumns.h"
#include "datastore/quotes/colouritems.h"
#include "datastore/quotes/reportrow.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "quoteboard/boardcells.h"

namespace {

// snprintf returns the length it wanted, not what it wrote. Clamping to sizeof buf - 1 keeps a cut
// result inside the buffer (a 70-character figure keeps 63), and a failed call gives an empty
// string.
template <typename... A>
std::string Format(const char* fmt, A... args) {
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, fmt, args...);
  return std::string(buf, n < 0 ? 0 : (n < static_cast<int>(sizeof buf) ? n : sizeof buf - 1));
}

// For example, 3.456 becomes "  3.46%": width 6, two decimals, then the sign.
std::string Percent(double v) { return Format("%6.2f%s", v, "%"); }

}  // namespace

// Sets one data cell's text and colour from the stock record. The colour starts flat and only some
// columns change it. Unknown column ids give empty text with CLR_DEFAULT, which DrawCell turns
// into the grid's own text colour. It always returns true.
bool FillRankCellContent(CPlimoDoc& doc, const StockRecord& s, int id, int row, int minute, int span,
                         CGridCellData& cell) {
  const uint32_t* colours = doc.m_sysCfg.colors.colors;
  const COLORREF rise = colours[CI_BOARD_RISE], flat = colours[CI_BOARD_FLAT], fall = colours[CI_BOARD_FALL];
  const float pc = s.prevClose, last = s.price;
  // Above the previous close is rise, below is fall, equal is flat.
  auto byClose = [&](float v) { return v > pc ? rise : v < pc ? fall : flat; };
  const BaseInfoRecord* base = doc.m_stockData.LinkedBaseInfo(&s);
  std::string& t = cell.text;
  cell.textColour = flat;
  switch (id) {
    case COL_ROW_NUMBER: t = Format("%d", row); break;
    case COL_CODE: t = zv::FieldString(s.code, sizeof s.code); break;
    case COL_NAME: t = zv::FieldString(s.name, sizeof s.name); break;
    case COL_PRICE:
      // Stocks of kind KIND_SH_B show three decimals; all others show two.
      t = Format(s.kind == KIND_SH_B ? "%6.3f" : "%6.2f", static_cast<double>(last));
      cell.textColour = byClose(last);
      break;
    case COL_AMOUNT: t = Format(s.kind == KIND_SH_B ? "%6.3f" : "%6.2f", static_cast<double>(s.amount / 10000)); break;
    case COL_AMPLITUDE:
      // For example, high 10.5, low 9.9 and previous close 10 give 6.00%. A zero previous close
      // shows 0.00 with no sign. The colour follows the open against the previous close, not the
      // last price.
      t = pc != 0 ? Percent((s.high - s.low) * 100.0 / pc) : Format("%6.2f", 0.0);
      cell.textColour = byClose(s.open);
      break;
    case COL_CHANGE_PERCENT:
      t = pc != 0 && last != 0 ? Percent((last - pc) * 100.0 / pc) : Format("%6.2f", 0.0);
      cell.textColour = byClose(last);
      break;
    // The bid side's lead over the ask side, from -100 to 100: bids 300 and asks 100 give 50.00%.
    // When one side is zero, the result is ±100 without dividing.
    case COL_ORDER_RATIO: {
      const float b = s.totalBidVolume, a = s.totalAskVolume;
      double v = 0;
      if (b + a <= 0) v = 0;
      else if (a == 0) v = 100;
      else if (b == 0) v = -100;
      else v = (b - a) / (b + a) * 100.0;
      t = Percent(v);
      cell.textColour = b > a ? rise : b < a ? fall : flat;
      break;
    }
    case COL_VOLUME_RATIO:
      t = Format("%6.2f", static_cast<double>(s.volumeRatio));
      cell.textColour = byClose(last);
      break;
    case COL_OUTER_VOLUME:
      // The outer volume's share of the whole volume, always drawn in the fall colour.
      t = s.volume != 0 ? Percent(s.outerVolume * 100.0 / s.volume) : Format("%6.2f", 0.0);
      cell.textColour = fall;
      break;
    case COL_TURNOVER: {
      // Volume over circulating shares; a zero share count shows 0.00.
      const float shares = CirculatingShares(s, base);
      t = Format("%6.2f", shares != 0 ? static_cast<double>(s.volume / shares) : 0.0);
      break;
    }
    case COL_PE_RATIO:
      t = base && base->fin.earningsPerShare != 0
              ? Format("%6.3f", static_cast<double>(last / base->fin.earningsPerShare))
              : Format("%6.2f", 0.0);
      break;
    case COL_SPAN_AMOUNT: t = Format("%6.2f", static_cast<double>(s.spanAmount / 10000)); break;
    case COL_SPAN_VOLUME_RATIO: {
      // Average volume per minute over the last n minutes, as a percent of avgVolume5 spread over
      // 240 minutes. A span of 0 or less counts as 1. Minute 0 or a zero average shows 0.00. For
      // example, avgVolume5 24000 gives 100 per minute, so a difference of 1000 over n = 5 shows
      // 200.00%.
      const int m = minute, n = span > 0 ? span : 1;
      if (m == 0 || s.avgVolume5 == 0) {
        t = Format("%6.2f", 0.0);
        break;
      }
      const int c = LatestMinuteEntry(s, m, n);
      const double perMinute = s.avgVolume5 / 240.0;
      // Past the span, the volume is the difference between entries c and m - n; within the first
      // n minutes, entry c stands alone.
      const double v = m > n ? (s.minutes[c].volume - s.minutes[m - n].volume) : s.minutes[c].volume;
      t = Percent(v * 100.0 / n / perMinute);
      break;
    }
    case COL_SPAN_AMPLITUDE: t = Percent(MinuteSpanAmplitude(s, minute, span) * 100.0); break;
    case COL_SPAN_TURNOVER: t = Format("%6.2f", static_cast<double>(s.spanTurnover)); break;
    case COL_SPAN_RISE_SPEED:
      // A bare figure (the speed times 100), without a percent sign.
      if (s.riseSpeed > 9999) t.clear();
      else t = Format("%6.2f", static_cast<double>(s.riseSpeed * 100));
      cell.textColour = byClose(last);
      break;
    default:
      t.clear();
      cell.textColour = CLR_DEFAULT;
      break;
  }
  return true;
}

// For four column ids, shows the ranking key handed in, instead of the record's own field. Any
// other id returns false, so FillCell falls back to FillRankCellContent.
bool FillRankKeyCell(CPlimoDoc& doc, const StockRecord& s, int id, float key, CGridCellData& cell) {
  const uint32_t* colours = doc.m_sysCfg.colors.colors;
  const float pc = s.prevClose, last = s.price;
  const COLORREF byClose = last > pc ? colours[CI_BOARD_RISE] : last < pc ? colours[CI_BOARD_FALL] : colours[CI_BOARD_FLAT];
  std::string& t = cell.text;
  switch (id) {
    case COL_VOLUME_RATIO: t = Format("%6.2f", static_cast<double>(key)); cell.textColour = byClose; return true;
    case COL_SPAN_AMOUNT:
      t = Format("%6.2f", static_cast<double>(key / 10000));
      cell.textColour = colours[CI_BOARD_FLAT];
      return true;
    case COL_SPAN_TURNOVER:
      t = Format("%6.2f", static_cast<double>(key));
      cell.textColour = colours[CI_BOARD_FLAT];
      return true;
    case COL_SPAN_RISE_SPEED:
      // Already in percent; a bare figure like the quotes' speed.
      if (key > 9999) t.clear();
      else t = Format("%6.2f", static_cast<double>(key));
      cell.textColour = byClose;
      return true;
    default: return false;
  }
}

CRankGridCtrl::CRankGridCtrl(QWidget* parent) : CGridCtrl(0, 0, 0, 0, parent) {}

// Clears the data rows before the base grid is torn down.
CRankGridCtrl::~CRankGridCtrl() { SetDataRowCount(0); }

bool CRankGridCtrl::SetRowCount(int n) { return CGridCtrl::SetRowCount(n); }

bool CRankGridCtrl::FillCell(CGridCellData& cell, int row, int col) {
  if (!IsValidCell(row, col)) return false;
  CPlimoDoc* doc = GetDataSource();
  if (!doc) return true;
  const uint32_t* colours = doc->m_sysCfg.colors.colors;
  const GridColumnInfo* info = GetColumnInfo(col);
  cell.image = -1;
  cell.itemData = 0;
  if (row == 0) {
    cell.state = 0;
    cell.format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    cell.text = info ? zv::FieldString(info->caption, sizeof info->caption) : std::string();
    cell.bkColour = colours[CI_BOARD_BACKGROUND];
    cell.textColour = colours[CI_BOARD_FLAT];
    return true;
  }
  // In highlight mode, every cell of the sort column and of the focus row draws as selected.
  cell.state = m_highlight && (col == GetSortColumn() || row == GetFocusRow()) ? GVIS_SELECTED : 0;
  cell.bkColour = CLR_DEFAULT;
  cell.format = info ? info->format : 0;
  // Rows past the data rows are valid but blank.
  if (row >= GetDataRowCount()) {
    cell.text.clear();
    return true;
  }
  // A missing list or stock returns false, and DrawCell then paints nothing for the cell.
  if (!m_rowList || !m_rowList[row - 1].stock) return false;
  const StockRecord& s = *m_rowList[row - 1].stock;
  const int id = info ? info->columnId : 0;
  if (m_showsKey && FillRankKeyCell(*doc, s, id, m_rowList[row - 1].key, cell)) return true;
  // The span columns take the board's current minute for this stock and the grid's minute span.
  return FillRankCellContent(*doc, s, id, row, BoardCurrentMinute(*doc, s), m_minuteSpan,
                             cell);
}

bool CRankGridCtrl::DrawCell(QPainter& p, int row, int col, GridRect rect, bool /*eraseBk*/) {
  if (!DrawAllowed()) return false;
  CGridCellData cell;
  if (!FillCell(cell, row, col)) return false;
  const COLORREF bk = cell.bkColour == CLR_DEFAULT ? GetBkColour() : cell.bkColour;
  const COLORREF fg = cell.textColour == CLR_DEFAULT ? GetTextColour() : cell.textColour;
  // The fill reaches one pixel further right and down than the outline r.
  const QRect grown(rect.left, rect.top, rect.Width() + 1, rect.Height() + 1);
  QRect r(QPoint(rect.left, rect.top), QPoint(rect.right, rect.bottom));
  p.save();
  QColor text = zv::ToQColor(fg);
  // A focused cell gets its background and a black outline, and its text is inset one pixel inside
  // the outline. A selected cell takes the selection fill and the palette's highlighted text
  // colour.
  if ((cell.state & GVIS_FOCUSED) && !IsPrinting()) {
    p.fillRect(grown, zv::ToQColor(bk));
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    r.adjust(1, 1, -1, -1);
  } else if ((cell.state & GVIS_SELECTED) && !IsPrinting()) {
    p.fillRect(grown, zv::ToQColor(m_selectedFillColour));
    text = palette().color(QPalette::HighlightedText);
  } else {
    p.fillRect(grown, zv::ToQColor(bk));
  }
  if ((cell.state & GVIS_DROPHILITED) && !IsPrinting()) {
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
  }
  // Text is inset by the cell margin on both sides.
  r.adjust(CellMargin(), 0, -CellMargin(), 0);
  p.setPen(text);
  PaintCellText(p, r, cell.format, cell.text);
  // Without highlighting, the focus row is marked in the first column by a right-pointing
  // triangle, 12 pixels wide and 8 tall, centred on the row.
  if (!m_highlight && m_focusMarker && col == 0 && row == GetFocusRow()) {
    const int left = r.left(), mid = rect.top + (rect.bottom - rect.top) / 2;
    const QPolygon triangle({QPoint(left, mid - 4), QPoint(left, mid + 4), QPoint(left + 12, mid)});
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(zv::ToQColor(m_selectedFillColour));
    p.drawPolygon(triangle);
  }
  p.restore();
  return true;
}

void CRankGridCtrl::keyPressEvent(QKeyEvent* e) {
  // The focus row is compared before and after, so only a key that moves it asks the panes to
  // sync.
  const int before = GetFocusRow();
  CGridCtrl::keyPressEvent(e);
  if (GetFocusRow() != before) emit nineSyncStock();
}

void CRankGridCtrl::mousePressEvent(QMouseEvent* e) {
  // As with keys, a click only syncs the panes when it lands on another row.
  const int before = GetFocusRow();
  CGridCtrl::mousePressEvent(e);
  if (GetFocusRow() != before) emit nineSyncStock();
}
