/*
 * A scrolling grid that keeps no cell contents: it holds only row heights, column widths, column
 * records and focus state. FillCell builds each cell's text, state, format and colours from a
 * bound document, row buffer and cell source, and StoreCell hands edits back. Painting, clipboard
 * text, sort keys and item getters all read through FillCell. The vertical position lives in the
 * Qt scroll bar and is copied into m_geom.vScrollPos; the horizontal position lives only in
 * m_geom. A paging timer, restarted by scrolls and resizes, asks the board for a page once the
 * view settles, and the mouse and key handlers drive focus, selection repaint, sorting and
 * resizing through m_mouseMode.
 */
#include "controls/grid/gridctrl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/grid/gridcelledit.h"
#include "controls/titletip.h"
#include "controls/uifont.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "datastore/quotes/boardcolumns.h"
#include "datastore/quotes/colouritems.h"
#include "datastore/quotes/reportrow.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/services.h"

namespace {

// A COLORREF holds red in its low byte, then green, then blue: 0x00FF8040 gives red 0x40, green
// 0x80 and blue 0xFF.
QColor Colour(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

Qt::Alignment AlignmentOf(uint32_t format) {
  // Right wins over centre and bottom wins over vertical centre; with no flag set the text sits
  // top-left.
  Qt::Alignment a = (format & DT_RIGHT) ? Qt::AlignRight : (format & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
  a |= (format & DT_BOTTOM) ? Qt::AlignBottom : (format & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop;
  return a;
}

int TextFlags(uint32_t format) {
  return static_cast<int>(AlignmentOf(format)) | ((format & DT_SINGLELINE) ? Qt::TextSingleLine : 0);
}

// A painter's rectangle of an inclusive grid rectangle.
QRect ToQRect(const GridRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)); }

constexpr COLORREF kSectorMemberFill = 0x424242;
constexpr COLORREF kSectorMemberText = 0x4040FF;
constexpr int kSectorScanRows = 440;

}  // namespace

CGridCtrl::CGridCtrl(int rows, int columns, int fixedRows, int fixedColumns, QWidget* parent)
    : QAbstractScrollArea(parent) {
  // Only the vertical bar exists; horizontal steps change m_geom.hScrollPos through OnHScroll and
  // repaint.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  // OnDraw fills every pixel of the clip, so Qt need not clear the viewport first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // The drop target is always there; it refuses every drag until drag and drop is enabled.
  m_dropTarget.Register(this);
  // The bar's actions go through OnVScroll, so the grid moves by its own row heights rather than
  // by the bar's steps.
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { OnScrollBarAction(action); });

  const QPalette pal = QApplication::palette();
  // The palette colours are remembered so that changeEvent can tell which colours still follow the
  // system and which were set by the owner.
  m_sysTextColour = FromQColor(pal.color(QPalette::WindowText));
  m_sysWindowColour = FromQColor(pal.color(QPalette::Base));
  m_sysFaceColour = FromQColor(pal.color(QPalette::Button));
  m_textColour = m_fixedTextColour = m_sysTextColour;
  m_bkColour = m_sysWindowColour;
  m_fixedBkColour = m_sysFaceColour;
  m_outsideColour = 0;
  m_wheelScrollLines = QApplication::wheelScrollLines();

  // Rows and columns made here take the default sizes in force before SetGridFont; SetGridFont
  // changes only the defaults, not existing entries.
  SetRowCount(rows);
  SetColumnCount(columns);
  SetFixedRowCount(fixedRows);
  SetFixedColumnCount(fixedColumns);
  ReadSkin();
  SetGridFont(zv::DefaultGridFont());

  m_pagingTimer.setTimerType(Qt::PreciseTimer);
  connect(&m_pagingTimer, &QTimer::timeout, this, [this] { OnPagingTimer(); });
  // The paging timer starts at one second; scrolls and resizes later restart it at 100 ms.
  m_pagingTimer.start(1000);
}

CGridCtrl::~CGridCtrl() {
  // An editor still open loses its focus while the window goes: its text is dropped.
  for (CGridCellEdit* e : findChildren<CGridCellEdit*>()) e->DetachGrid();
  for (CGridDropList* e : findChildren<CGridDropList*>()) e->DetachGrid();
  m_dropTarget.Revoke();
}

void CGridCtrl::ReadSkin() {
  const std::string path = zv::StorePath("plugin\\Skin.ini");
  zv::ProfileFile skin(path);
  // GridColor is read twice: once as the stripe colour with default 0, and once with default -1 to
  // tell whether the skin sets it at all.
  m_drawGridLine = skin.GetInt("Skin", "DrawGridLine", 0) != 0;
  m_gridColour = static_cast<COLORREF>(skin.GetInt("Skin", "GridColor", 0));
  m_skinStripe = skin.GetInt("Skin", "GridColor", -1) != -1;
}

// ---- font, counts, sizes ----------------------------------------------------------------

void CGridCtrl::SetGridFont(const QFont& font) {
  m_font = font;
  m_metrics = QFontMetrics(m_font);
  // The cached static texts were laid out for the old font, so they are dropped.
  m_textCache.clear();
  setFont(font);
  viewport()->setFont(font);
  const QFontMetrics& fm = m_metrics;
  m_margin = 3;
  // With m_margin 3, a font height of 12 and leading 0 give rows of 12+0+9 = 21; an average
  // character width of 6 gives columns of 9+48 = 57.
  m_defaultRowHeight = fm.height() + fm.leading() + 3 * m_margin;
  m_defaultColumnWidth = 3 * m_margin + 8 * fm.averageCharWidth();
  viewport()->update();
}

// Resizes one axis: the fixed part and the focus follow a shrinking count, new entries get
// the default size.
bool CGridCtrl::ResizeAxis(std::vector<int>& sizes, int& fixedCount, int focusPart, int n, int defaultSize) {
  // The same count returns at once. A smaller count pulls the fixed count down with it, and a
  // focus cell beyond the new end is cleared. Surviving sizes are kept and new entries get
  // defaultSize.
  if (n == static_cast<int>(sizes.size())) return true;
  if (n < fixedCount) fixedCount = n;
  if (focusPart >= n) ClearFocusCell();
  sizes.resize(static_cast<size_t>(n), defaultSize);
  if (m_allowDraw) {
    UpdateScrollRanges();
    viewport()->update();
  }
  return true;
}

bool CGridCtrl::SetRowCount(int n) {
  // A negative count is refused; any other count is accepted.
  if (n < 0) return false;
  return ResizeAxis(m_geom.rowHeights, m_geom.fixedRows, m_focusCell.row, n, m_defaultRowHeight);
}

bool CGridCtrl::SetColumnCount(int n) {
  // The column block holds exactly GRID_MAX_COLUMNS records: a further column would have no
  // record of its own.
  if (n < 0 || n > GRID_MAX_COLUMNS) return false;
  // The column records are allocated once, for all GRID_MAX_COLUMNS and zero-filled, and are never
  // reallocated when the count changes.
  if (!m_columns) m_columns.reset(new GridColumnInfo[GRID_MAX_COLUMNS]());
  return ResizeAxis(m_geom.columnWidths, m_geom.fixedColumns, m_focusCell.column, n, m_defaultColumnWidth);
}

bool CGridCtrl::SetFixedRowCount(int n) {
  if (n < 0) return false;
  // A fixed count above the current count grows the grid first, and fails if that fails.
  if (GetRowCount() < n && !SetRowCount(n)) return false;
  // A focus cell that would fall inside the fixed part is cleared.
  if (m_focusCell.row >= 0 && m_focusCell.row < n) ClearFocusCell();
  m_geom.fixedRows = n;
  if (m_allowDraw) viewport()->update();
  return true;
}

bool CGridCtrl::SetFixedColumnCount(int n) {
  if (n < 0) return false;
  if (GetColumnCount() < n && !SetColumnCount(n)) return false;
  if (m_focusCell.column >= 0 && m_focusCell.column < n) ClearFocusCell();
  m_geom.fixedColumns = n;
  if (m_allowDraw) viewport()->update();
  return true;
}

void CGridCtrl::DeleteColumn(int col) {
  if (col < 0 || col >= GetColumnCount()) return;
  m_geom.columnWidths.erase(m_geom.columnWidths.begin() + col);
  if (col < m_geom.fixedColumns) --m_geom.fixedColumns;
  // Removing the focus column sends the focus to column 0; focus to its right shifts left by one.
  if (m_focusCell.column == col) m_focusCell.column = 0;
  else if (m_focusCell.column > col) --m_focusCell.column;
  UpdateScrollRanges();
}

void CGridCtrl::DeleteAllItems() {
  ClearFocusCell();
  m_geom.rowHeights.clear();
  m_geom.columnWidths.clear();
  m_geom.fixedRows = m_geom.fixedColumns = 0;
  UpdateScrollRanges();
}

int CGridCtrl::GetRowHeight(int row) const {
  // -1 marks a row that does not exist.
  return row >= 0 && row < GetRowCount() ? m_geom.rowHeights[row] : -1;
}

int CGridCtrl::GetColumnWidth(int col) const {
  return col >= 0 && col < GetColumnCount() ? m_geom.columnWidths[col] : -1;
}

bool CGridCtrl::SetRowHeight(int row, int height) {
  if (row < 0 || row >= GetRowCount() || height < 0) return false;
  m_geom.rowHeights[row] = height;
  return true;
}

bool CGridCtrl::SetColumnWidth(int col, int width) {
  if (col < 0 || col >= GetColumnCount() || width < 0) return false;
  // Column 0 always gets 45 pixels whatever width is asked for; other columns take the width
  // given.
  m_geom.columnWidths[col] = col == 0 ? 45 : width;
  return true;
}

void CGridCtrl::SetColumnInfo(int col, uint32_t format, const std::string& caption, int columnId, int extra) {
  if (!m_columns || col < 0 || col >= GetColumnCount()) return;
  GridColumnInfo& c = m_columns[col];
  c.index = col;
  // Every column is right-aligned: centring and end-ellipsis are cleared from the format and
  // DT_RIGHT is set.
  c.format = (format & ~(DT_CENTER | DT_END_ELLIPSIS)) | DT_RIGHT;
  c.columnId = columnId;
  c.extra = extra;
  // The caption is stored as GBK in the fixed-size caption field of the record.
  zv::CopyGbkField(c.caption, sizeof c.caption, caption);
}

int CGridCtrl::GetColumnId(int col) const {
  // The check is against the record block, not the column count, so a column past the count still
  // returns its stored id.
  return m_columns && col >= 0 && col < GRID_MAX_COLUMNS ? m_columns[col].columnId : 0;
}

const GridColumnInfo* CGridCtrl::GetColumnInfo(int col) const {
  return m_columns && col >= 0 && col < GRID_MAX_COLUMNS ? &m_columns[col] : nullptr;
}

namespace {
// Shares d pixels among the entries: the quotient goes to every entry and the remainder, one pixel
// each, to the first ones. Sizes 3 entries with d = 10 get +4, +3, +3; with d = −7 they get −3,
// −2, −2.
void SpreadToFit(std::vector<int>& sizes, int d) {
  const int n = static_cast<int>(sizes.size());
  if (n == 0) return;
  for (int& v : sizes) v += d / n;
  const int rest = d > 0 ? d % n : (-d) % n;
  for (int i = 0; i < rest; ++i) sizes[static_cast<size_t>(i)] += d > 0 ? 1 : -1;
}
}  // namespace

void CGridCtrl::ExpandColumnsToFit() {
  SpreadToFit(m_geom.columnWidths, m_geom.clientWidth - GetTotalWidth());
  UpdateScrollRanges();
  viewport()->update();
}

void CGridCtrl::ExpandRowsToFit() {
  SpreadToFit(m_geom.rowHeights, m_geom.clientHeight - GetTotalHeight());
  UpdateScrollRanges();
  viewport()->update();
}

void CGridCtrl::ExpandToFit() {
  ExpandColumnsToFit();
  ExpandRowsToFit();
  ExpandColumnsToFit();
}

int CGridCtrl::InsertColumn(const std::string& caption, uint32_t format, int col) {
  // At GRID_MAX_COLUMNS no column is added and -1 is returned.
  if (GetColumnCount() >= GRID_MAX_COLUMNS) return -1;
  ClearFocusCell();
  // An out-of-range position appends the column at the end.
  if (col < 0 || col > GetColumnCount()) col = GetColumnCount();
  if (!m_columns) m_columns.reset(new GridColumnInfo[GRID_MAX_COLUMNS]());
  m_geom.columnWidths.insert(m_geom.columnWidths.begin() + col, m_defaultColumnWidth);
  SetColumnInfo(col, format, caption, 0, 0);
  UpdateScrollRanges();
  return col;
}

int CGridCtrl::InsertRow(const std::string& caption, int row) {
  ClearFocusCell();
  if (row < 0 || row > GetRowCount()) row = GetRowCount();
  m_geom.rowHeights.insert(m_geom.rowHeights.begin() + row, m_defaultRowHeight);
  // A caption goes to column 0 through SetItemText, so the bound data decides whether it is kept.
  if (!caption.empty() && GetColumnCount() > 0) SetItemText(row, 0, caption);
  UpdateScrollRanges();
  return row;
}

bool CGridCtrl::DeleteRow(int row) {
  if (row < 0 || row >= GetRowCount()) return false;
  ClearFocusCell();
  m_geom.rowHeights.erase(m_geom.rowHeights.begin() + row);
  if (row < m_geom.fixedRows) --m_geom.fixedRows;
  UpdateScrollRanges();
  return true;
}

void CGridCtrl::DeleteNonFixedRows() {
  while (GetRowCount() > m_geom.fixedRows) DeleteRow(GetRowCount() - 1);
}

CGridCellSpan CGridCtrl::GetCellRange() const { return {0, 0, GetRowCount() - 1, GetColumnCount() - 1}; }

// Clips the span to the visible range and joins the rectangles of its top-left and bottom-right
// cells; false when either corner has no rectangle.
bool CGridCtrl::GetSpanRect(const CGridCellSpan& span, GridRect& rect) const {
  const CGridCellSpan vis = GetVisibleCellRange();
  const CGridCellSpan shown(std::max(span.minRow, vis.minRow), std::max(span.minCol, vis.minCol),
                            std::min(span.maxRow, vis.maxRow), std::min(span.maxCol, vis.maxCol));
  GridRect a, b;
  if (!GetCellRect(shown.minRow, shown.minCol, a) || !GetCellRect(shown.maxRow, shown.maxCol, b)) return false;
  rect = GridRect{a.left, a.top, b.right, b.bottom};
  return true;
}

void CGridCtrl::InvalidateSpan(const CGridCellSpan& span) {
  GridRect r;
  if (GetSpanRect(span, r)) viewport()->update(ToQRect(r).adjusted(0, 0, 1, 1));
}

void CGridCtrl::RedrawRowDataCells(int row) {
  for (int c = m_geom.fixedColumns; c < GetColumnCount(); ++c) RedrawCell(row, c);
}

void CGridCtrl::ShiftRowsDown() {
  const CGridCellPos first = GetFirstVisibleCell();
  if (first.row < 0 || first.row >= GetRowCount()) return;
  // Moves the pixels below the fixed rows down by the first visible row's height; Qt repaints the
  // strip this uncovers.
  viewport()->scroll(0, m_geom.rowHeights[first.row],
                     QRect(0, GetFixedRowHeight(), m_geom.clientWidth, m_geom.clientHeight));
}

// Writes one CRLF-terminated line per row with fields joined by commas, as GetItemText returns
// them; commas inside a field are not escaped.
bool CGridCtrl::SaveToFile(const std::string& path) {
  std::string text;
  for (int r = 0; r < GetRowCount(); ++r) {
    for (int c = 0; c < GetColumnCount(); ++c) {
      if (c) text += ',';
      text += GetItemText(r, c);
    }
    text += "\r\n";
  }
  // The file is written through WriteFileAtomic; on failure the user sees an error and false is
  // returned.
  if (!zv::WriteFileAtomic(path, text.data(), text.size())) {
    zv::Prompt().Ask("Unable to save grid list", "", zv::PB_OK, zv::PI_ERROR);
    return false;
  }
  return true;
}

// Splits the file on '\n' and removes a trailing '\r', then splits each line on commas. The first
// line gives the captions and the column count, capped at GRID_MAX_COLUMNS, and becomes the one
// fixed row. "A,B\r\n1,2\r\n" gives 2 columns and 2 rows; the final newline adds no empty row
// because pos then equals the text size.
bool CGridCtrl::LoadFromFile(const std::string& path) {
  std::string text;
  if (!zv::ReadWholeFile(path, text)) {
    zv::Prompt().Ask("Unable to load grid data", "", zv::PB_OK, zv::PI_ERROR);
    return false;
  }
  std::vector<std::vector<std::string>> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t comma = line.find(','); ; comma = line.find(',', start)) {
      fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    lines.push_back(std::move(fields));
    pos = end + 1;
  }
  DeleteAllItems();
  // An empty file leaves an empty grid and still returns true.
  if (lines.empty()) return true;
  const int columns = std::min(static_cast<int>(lines[0].size()), GRID_MAX_COLUMNS);
  SetColumnCount(columns);
  SetRowCount(static_cast<int>(lines.size()));
  SetFixedRowCount(1);
  for (int c = 0; c < columns; ++c) SetColumnInfo(c, DT_SINGLELINE | DT_VCENTER, lines[0][static_cast<size_t>(c)], 0, 0);
  // The grid keeps no cells: the texts of further lines go where the grid's StoreCell puts them.
  for (size_t r = 1; r < lines.size(); ++r)
    for (int c = 0; c < columns && c < static_cast<int>(lines[r].size()); ++c)
      SetItemText(static_cast<int>(r), c, lines[r][static_cast<size_t>(c)]);
  return true;
}

bool CGridCtrl::AutoSizeColumn(int col) {
  if (col < 0 || col >= GetColumnCount()) return false;
  int width = 0;
  // The new width is the widest text of the column across all rows, fixed ones included, so it can
  // shrink the column as well as grow it.
  for (int r = 0; r < GetRowCount(); ++r) width = std::max(width, GetCellTextExtent(r, col).width());
  m_geom.columnWidths[col] = width;
  UpdateScrollRanges();
  return true;
}

bool CGridCtrl::AutoSizeRow(int row) {
  if (row < 0 || row >= GetRowCount()) return false;
  int height = 0;
  for (int c = 0; c < GetColumnCount(); ++c) height = std::max(height, GetCellTextExtent(row, c).height());
  m_geom.rowHeights[row] = height;
  UpdateScrollRanges();
  return true;
}

void CGridCtrl::AutoSizeColumns() {
  for (int c = 0; c < GetColumnCount(); ++c) AutoSizeColumn(c);
}

void CGridCtrl::SizeToContents() {
  // Only rows 0 and 1 are measured, and sizes only grow. Every row from 2 on copies row 1's
  // height, so a grid with fewer than two rows is left as it is.
  if (GetRowCount() < 2) return;
  for (int c = 0; c < GetColumnCount(); ++c) {
    for (int r = 0; r < 2; ++r) {
      const QSize s = GetCellTextExtent(r, c);
      m_geom.columnWidths[c] = std::max(m_geom.columnWidths[c], s.width());
      m_geom.rowHeights[r] = std::max(m_geom.rowHeights[r], s.height());
    }
  }
  for (int r = 2; r < GetRowCount(); ++r) m_geom.rowHeights[r] = m_geom.rowHeights[1];
  if (m_allowDraw) {
    UpdateScrollRanges();
    viewport()->update();
  }
}

// ---- options, colours, binding ----------------------------------------------------------

void CGridCtrl::SetAllowDraw(bool allow, bool recompute) {
  // Turning drawing back on schedules a full repaint.
  if (allow && !m_allowDraw) viewport()->update();
  m_allowDraw = allow;
  if (recompute) UpdateScrollRanges();
}

bool CGridCtrl::IsCellEditable(int row, int col) {
  // A cell is editable when the grid is editable and the filled state has no READONLY bit.
  return m_editable && !(GetItemState(row, col) & GVIS_READONLY);
}

void CGridCtrl::EnableTitleTips(bool on) {
  m_titleTips = on;
  if (on && !m_titleTip) {
    // The tip is created once, on the viewport; turning tips off keeps it but stops OnMouseMove
    // from showing it.
    m_titleTip = std::make_unique<CGridTitleTip>();
    m_titleTip->Create(viewport());
  }
}

void CGridCtrl::SetColours(COLORREF bk, COLORREF line, COLORREF selectedFill) {
  m_bkColour = bk;
  m_lineColour = line;
  m_selectedFillColour = selectedFill;
}

void CGridCtrl::SetCellBkColour(COLORREF c) {
  m_cellBkColour = c;
  // Without a stripe colour of the skin the odd rows follow the background (a light scheme
  // would otherwise show black bands).
  if (!m_skinStripe) m_gridColour = c;
  viewport()->repaint();
}

void CGridCtrl::SetDataSource(CPlimoDoc* doc, const IStockCellSource* cells, ReportRowBuffer* rows) {
  m_dataSource = doc;
  m_cells = cells;
  m_rows = rows;
  // A bound document sets the cell background from its board-background colour.
  if (doc) SetCellBkColour(doc->m_sysCfg.colors.colors[CI_BOARD_BACKGROUND]);
}

// ---- cells ------------------------------------------------------------------------------

ReportRowRecord* CGridCtrl::RowRecord(int row) const {
  // Row 0 is the header, so grid row 1 maps to record 0. The result is null when the grid is
  // unbound or the row lies outside the buffer.
  if (!m_dataSource || !m_rows || !m_rows->m_hReportRows || row < 1 || row > m_rows->m_nReportRows) return nullptr;
  return &m_rows->m_hReportRows[row - 1];
}

int CGridCtrl::RowState(int row) const {
  // Fixed rows always count as plain rows.
  if (row < m_geom.fixedRows) return REPORT_ROW_PLAIN;
  const ReportRowRecord* r = RowRecord(row);
  return r ? r->state : REPORT_ROW_PLAIN;
}

bool CGridCtrl::FillCell(CGridCellData& cell, int row, int col) {
  if (!IsValidCell(row, col)) return false;
  const GridColumnInfo& info = m_columns[col];
  // The default text colour comes from the document's chart-text colour when one is bound.
  const COLORREF plain = m_dataSource ? m_dataSource->m_sysCfg.colors.colors[CI_CHART_TEXT] : m_textColour;
  cell.image = -1;
  cell.itemData = 0;
  cell.bkColour = m_cellBkColour;
  // Row 0 shows the column captions, centred, whatever the column's own format is.
  if (row == 0) {
    cell.state = 0;
    cell.format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    cell.text = zv::FieldString(info.caption, sizeof info.caption);
    cell.textColour = plain;
    return true;
  }
  // An empty page keeps its focus on row 1: no highlight bar over a row that shows nothing,
  // nor the sort column's stripe.
  const bool focusRow = row == m_focusCell.row && row < m_dataRowCount;
  cell.state = ((col == m_sortColumn && row < m_dataRowCount) || focusRow) ? GVIS_SELECTED : 0;
  if (m_dropHighlightCell.row == row && m_dropHighlightCell.column == col) cell.state |= GVIS_DROPHILITED;
  cell.format = info.format;
  // Rows past the data count are drawn blank but still report success.
  if (row >= m_dataRowCount) {
    cell.text.clear();
    return true;
  }
  if (!m_dataSource) return true;
  const ReportRowRecord* rec = RowRecord(row);
  // A data row with no record or no stock makes FillCell fail, so the painter skips that cell.
  if (!rec || !rec->stock) return false;
  if (m_cells && m_cells->IsReadOnly(info.columnId)) cell.state |= GVIS_READONLY;
  // A sector member is numbered from its open sector's row: open row 5, member row 8 shows 3.
  // Other non-plain rows below the open sector drop by m_sectorRowShift: shift 4, row 12 shows 8.
  if (info.columnId == COL_ROW_NUMBER) {
    int n = row;
    if (rec->state == REPORT_ROW_SECTOR_MEMBER) n = row - m_openSectorRow;
    else if (rec->state != REPORT_ROW_PLAIN && row > m_openSectorRow && row - m_sectorRowShift >= 0)
      n = row - m_sectorRowShift;
    cell.text = std::to_string(n);
    cell.textColour = plain;
    return true;
  }
  // Every other column comes from the cell source, which sets text, colours and any further state.
  if (m_cells) m_cells->Fill(*m_dataSource, *rec->stock, info.columnId, cell);
  return true;
}

float CGridCtrl::GetSortValue(int row, int col) {
  // Unbound grids give every row the key 1, so SortByValue finds every key equal and swaps
  // nothing.
  if (!m_dataSource) return 1.0f;
  const ReportRowRecord* rec = RowRecord(row);
  if (!rec || !rec->stock || !m_cells) return 0.0f;
  return m_cells->SortValue(*m_dataSource, *rec->stock, GetColumnId(col));
}

bool CGridCtrl::StoreCell(int row, int col, const CGridCellData& cell) {
  if (!IsValidCell(row, col)) return false;
  // Unbound grids and the header row accept any text and store nothing.
  if (!m_dataSource || row == 0) return true;
  ReportRowRecord* rec = RowRecord(row);
  if (!rec || !rec->stock) return false;
  // With no cell source the store counts as done.
  return !m_cells || m_cells->Store(*m_dataSource, *rec->stock, GetColumnId(col), cell.text);
}

namespace {
// Copies the fields the mask names.
void CopyMasked(uint32_t mask, const CGridCellData& from, CGridCellData& to) {
  if (mask & GVIF_TEXT) to.text = from.text;
  if (mask & GVIF_IMAGE) to.image = from.image;
  if (mask & GVIF_PARAM) to.itemData = from.itemData;
  if (mask & GVIF_STATE) to.state = from.state;
  if (mask & GVIF_BKCLR) to.bkColour = from.bkColour;
  if (mask & GVIF_FGCLR) to.textColour = from.textColour;
  if (mask & GVIF_FORMAT) to.format = from.format;
}
}  // namespace

bool CGridCtrl::GetItem(GridItemInfo& item) {
  CGridCellData cell;
  if (!FillCell(cell, item.row, item.column)) return false;
  // Only the fields named by item.mask are copied from the filled cell into the caller's item.
  CopyMasked(item.mask, cell, item);
  return true;
}

std::string CGridCtrl::GetItemText(int row, int col) {
  CGridCellData cell;
  if (!FillCell(cell, row, col)) return {};
  return cell.text;
}

bool CGridCtrl::SetItemText(int row, int col, const std::string& text) {
  CGridCellData cell;
  // The cell is filled first so that StoreCell gets its other fields as they are; a failed fill
  // still reaches StoreCell, which checks the row itself.
  FillCell(cell, row, col);
  cell.text = text;
  return StoreCell(row, col, cell);
}

uint32_t CGridCtrl::GetItemState(int row, int col) {
  CGridCellData cell;
  // Every getter below returns 0 when the cell cannot be filled.
  return FillCell(cell, row, col) ? cell.state : 0;
}

uint32_t CGridCtrl::GetItemFormat(int row, int col) {
  CGridCellData cell;
  return FillCell(cell, row, col) ? cell.format : 0;
}

COLORREF CGridCtrl::GetItemBkColour(int row, int col) {
  CGridCellData cell;
  return FillCell(cell, row, col) ? cell.bkColour : 0;
}

COLORREF CGridCtrl::GetItemTextColour(int row, int col) {
  CGridCellData cell;
  return FillCell(cell, row, col) ? cell.textColour : 0;
}

intptr_t CGridCtrl::GetItemData(int row, int col) {
  CGridCellData cell;
  return FillCell(cell, row, col) ? cell.itemData : 0;
}

// ---- painting ---------------------------------------------------------------------------

void CGridCtrl::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  OnDraw(p, e->rect());
  // The resize tracking line is drawn last, over the cells.
  DrawTrackingLine(p);
}

// Swaps the image's size in for the client size during the draw, so the visible range and the
// background match the image; scroll positions are left as they are.
void CGridCtrl::RenderToImage(QImage& image) {
  const int w = m_geom.clientWidth, h = m_geom.clientHeight;
  m_geom.clientWidth = image.width();
  m_geom.clientHeight = image.height();
  {
    QPainter p(&image);
    OnDraw(p, image.rect());
  }
  m_geom.clientWidth = w;
  m_geom.clientHeight = h;
}

void CGridCtrl::SetClientSize(int width, int height) {
  m_geom.clientWidth = width;
  m_geom.clientHeight = height;
  UpdateScrollRanges();
}

// Fills five areas: the fixed columns, the fixed-row strip, the data area, and the outside areas
// to the right of and below the last visible cell. Each fill is clipped to the paint box and
// skipped when empty.
void CGridCtrl::FillBackground(QPainter& p, const QRect& clip) {
  const int fw = GetFixedColumnWidth(), fh = GetFixedRowHeight();
  GridRect vr;
  m_geom.GetVisibleCellRange(&vr);
  const int vRight = vr.right + 1, vBottom = vr.bottom + 1;  // exclusive edges
  const int cl = clip.left(), ct = clip.top(), cr = clip.right() + 1, cb = clip.bottom() + 1;
  auto fill = [&p](int l, int t, int r, int b, COLORREF c) {
    if (r > l && b > t) p.fillRect(QRect(l, t, r - l, b - t), Colour(c));
  };
  if (cl < fw && ct < vBottom) fill(cl, ct, fw, vBottom, m_fixedBkColour);
  if (ct < fh && cr > fw && cl < vRight) fill(fw - 1, ct, vRight, fh, m_fixedBkColour);
  fill(std::max({cl, fw, 0}), std::max({ct, fh, 0}), std::min(cr, vRight), std::min(cb, vBottom), m_bkColour);
  if (vRight < cr) fill(vRight, ct, cr, cb, m_outsideColour);
  if (vBottom < cb && cl < vRight) fill(cl, vBottom, vRight, cb, m_outsideColour);
}

void CGridCtrl::OnDraw(QPainter& p, const QRect& clip) {
  // A grid with no rows and no columns shows only the outside colour.
  if (GetColumnCount() == 0 && GetRowCount() == 0) {
    p.fillRect(clip, Colour(m_outsideColour));
    return;
  }
  FillBackground(p, clip);
  p.setFont(m_font);  // every cell draws in the grid's font
  const int fw = GetFixedColumnWidth(), fh = GetFixedRowHeight();
  const CGridCellSpan vis = m_geom.GetVisibleCellRange();
  const int cTop = clip.top(), cBottom = clip.bottom(), cLeft = clip.left(), cRight = clip.right();

  // One pass over a block of rows and columns, cells off the clip box skipped, rows below and
  // columns right of it ending the pass.
  auto pass = [&](int r0, int r1, int y, int c0, int c1, int x0, bool data) {
    for (int r = r0; r <= r1; ++r) {
      const int h = m_geom.rowHeights[r];
      if (y > cBottom) break;
      if (y + h - 1 >= cTop) {
        int x = x0;
        for (int c = c0; c <= c1; ++c) {
          const int w = m_geom.columnWidths[c];
          if (x > cRight) break;
          const GridRect rect{x, y, x + w - 1, y + h - 1};
          if (x + w - 1 >= cLeft) data ? DrawCell(p, r, c, rect, false) : DrawFixedCell(p, r, c, rect, false);
          x += w;
        }
      }
      y += h;
    }
  };
  const int fixedRowEnd = m_geom.fixedRows - 1, fixedColEnd = m_geom.fixedColumns - 1;
  // Four passes: the fixed corner, the fixed columns of the visible rows, the fixed rows of the
  // visible columns, then the data cells. Only the last pass moves with scrolling.
  pass(0, fixedRowEnd, 0, 0, fixedColEnd, 0, false);
  pass(vis.minRow, vis.maxRow, fh, 0, fixedColEnd, 0, false);
  pass(0, fixedRowEnd, 0, vis.minCol, vis.maxCol, fw, false);
  pass(vis.minRow, vis.maxRow, fh, vis.minCol, vis.maxCol, fw, true);
  // Grid lines are drawn after every cell so no fill covers them.
  if (m_drawGridLine) DrawGridLines(p);
}

void CGridCtrl::DrawGridLines(QPainter& p) {
  const int fw = GetFixedColumnWidth(), fh = GetFixedRowHeight();
  GridRect vr;
  const CGridCellSpan vis = m_geom.GetVisibleCellRange(&vr);
  p.save();
  p.setPen(QPen(Colour(m_lineColour), 0));
  // Mode 3 draws both directions, mode 2 only the vertical lines and mode 1 only the horizontal
  // lines, all over the visible data cells.
  if (m_gridLineMode == 3 || m_gridLineMode == 2) {
    int x = fw;
    for (int c = vis.minCol; c <= vis.maxCol; ++c) {
      x += m_geom.columnWidths[c];
      p.drawLine(x - 1, fh, x - 1, vr.bottom);
    }
  }
  if (m_gridLineMode == 3 || m_gridLineMode == 1) {
    int y = fh;
    for (int r = vis.minRow; r <= vis.maxRow; ++r) {
      y += m_geom.rowHeights[r];
      p.drawLine(fw, y - 1, vr.right, y - 1);
    }
  }
  p.restore();
}

bool CGridCtrl::DrawFixedCell(QPainter& p, int row, int col, GridRect rect, bool eraseBk) {
  if (!m_allowDraw) return false;
  CGridCellData cell;
  if (!FillCell(cell, row, col)) return false;
  // A cell with its own background is always filled, whatever the caller asked.
  if (cell.bkColour != CLR_DEFAULT) eraseBk = true;
  const COLORREF bk = cell.bkColour == CLR_DEFAULT ? m_bkColour : cell.bkColour;
  const COLORREF fg = cell.textColour == CLR_DEFAULT ? m_textColour : cell.textColour;
  const QRect grown(rect.left, rect.top, rect.Width() + 1, rect.Height() + 1);
  const int state = RowState(row);
  QColor text = Colour(fg);
  // The sort column's header and selected cells take the selection fill.
  if ((row == 0 && col >= m_geom.fixedColumns && col == m_sortColumn) || (cell.state & GVIS_SELECTED)) {
    p.fillRect(grown, Colour(m_selectedFillColour));
  } else if (eraseBk) {
    if (state == REPORT_ROW_SECTOR_MEMBER) {
      p.fillRect(grown, Colour(kSectorMemberFill));
      if (col == 0) text = Colour(kSectorMemberText);
    } else {
      // Without grid lines, odd rows get the stripe colour m_gridColour and even rows the
      // background.
      p.fillRect(grown, Colour(m_drawGridLine || row % 2 == 0 ? bk : m_gridColour));
    }
  }
  p.save();
  p.setPen(QPen(Colour(m_lineColour), 1));
  const int L = rect.left, T = rect.top, B = rect.bottom;
  if (m_drawGridLine) {
    p.drawLine(rect.right, rect.top, rect.right, rect.bottom);
    p.drawLine(rect.right, rect.bottom, rect.left, rect.bottom);
  }
  // Column 0 of a bound grid's data rows draws a sector marker: a box holding a plus for a closed
  // sector, or a minus with a line down to the bottom for an open one. A member row draws the tree
  // line with a short branch.
  if (col == 0 && row >= m_geom.fixedRows && m_dataSource) {
    if (state == REPORT_ROW_SECTOR || state == REPORT_ROW_OPEN_SECTOR) {
      p.drawRect(L + 3, T + 6, 10, 10);
      p.drawLine(L + 3, T + 11, L + 13, T + 11);
      if (state == REPORT_ROW_SECTOR) p.drawLine(L + 8, T + 6, L + 8, T + 16);
      else p.drawLine(L + 8, T + 16, L + 8, B);
    } else if (state == REPORT_ROW_SECTOR_MEMBER) {
      p.drawLine(L + 8, T, L + 8, B);
      p.drawLine(L + 8, T + 11, L + 13, T + 11);
    }
  }
  QRect textRect = ToQRect(rect).adjusted(1 + m_margin, 1, -1 - m_margin, -1);
  p.setPen(text);
  // The sort column's header keeps 10 pixels on the right for the arrow, which is raised 3 pixels
  // when the order is descending.
  if (row == 0 && col >= m_geom.fixedColumns && col == m_sortColumn) {
    const int mid = (rect.top + rect.bottom) / 2;
    const int lift = m_sortAscending ? 0 : 3;
    textRect.setRight(textRect.right() - 10);
    DrawCellText(p, textRect, cell.format, cell.text);
    DrawSortArrow(p, rect.right - 11, mid - 6 - lift, rect.right - 1, mid + 4 - lift, m_sortAscending);
  } else {
    DrawCellText(p, textRect, cell.format, cell.text);
  }
  p.restore();
  return true;
}

// Ascending draws an upward triangle with a white base and right side and a black left side.
// Descending draws a black top edge and left side and a white right side, with its point 4 pixels
// below b.
void CGridCtrl::DrawSortArrow(QPainter& p, int l, int t, int r, int b, bool ascending) {
  const int m = (l + r) / 2;
  const QPen white(QColor(255, 255, 255), 1), black(QColor(0, 0, 0), 1);
  if (ascending) {
    p.setPen(white);
    p.drawLine(l, b, r, b);
    p.drawLine(r, b, m, t);
    p.setPen(black);
    p.drawLine(l, b, m, t);
  } else {
    const int g = t + 4;
    p.setPen(white);
    p.drawLine(r, g, m, b + 4);
    p.setPen(black);
    p.drawLine(l, g, r, g);
    p.drawLine(l, g, m, b + 4);
  }
}

bool CGridCtrl::DrawCell(QPainter& p, int row, int col, GridRect rect, bool eraseBk) {
  if (!m_allowDraw) return false;
  CGridCellData cell;
  if (!FillCell(cell, row, col)) return false;
  const COLORREF bk = cell.bkColour, fg = cell.textColour;
  if (bk != CLR_DEFAULT) eraseBk = true;
  const QRect grown(rect.left, rect.top, rect.Width() + 1, rect.Height() + 1);
  QRect r = ToQRect(rect);
  // A focused cell gets a black frame and its text is inset by a pixel; printing leaves out the
  // focus, selection and drop frames.
  if ((cell.state & GVIS_FOCUSED) && !m_printing) {
    if (eraseBk) p.fillRect(grown, Colour(bk == CLR_DEFAULT ? m_bkColour : bk));
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    r.adjust(1, 1, -1, -1);
  } else if ((cell.state & GVIS_SELECTED) && !m_printing) {
    p.fillRect(grown, Colour(m_selectedFillColour));
  } else if (eraseBk) {
    COLORREF fill = bk == CLR_DEFAULT ? m_bkColour : bk;
    // A sector member's fill overrides the cell's own colour; the stripe applies only when there
    // are no grid lines.
    if (RowState(row) == REPORT_ROW_SECTOR_MEMBER) fill = kSectorMemberFill;
    else if (!m_drawGridLine && row % 2 == 1) fill = m_gridColour;
    p.fillRect(grown, Colour(fill));
  }
  if ((cell.state & GVIS_DROPHILITED) && !m_printing) {
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
  }
  // An empty cell draws only its background and frames.
  if (cell.text.empty()) return true;
  p.setPen(Colour(fg == CLR_DEFAULT ? m_textColour : fg));
  r.adjust(m_margin, 0, -m_margin, 0);
  DrawCellText(p, r, cell.format, cell.text);
  return true;
}

void CGridCtrl::DrawCellText(QPainter& p, const QRect& r, uint32_t format, const std::string& gbk) {
  if (gbk.empty()) return;
  const QString text = zv::UiText(gbk);
  // Multi-line text is laid out on every draw; only single-line text uses the cache.
  if (!(format & DT_SINGLELINE)) {
    p.drawText(r, TextFlags(format), text);
    return;
  }
  // The board repaints every visible cell every second and most texts stay the same: their
  // laid-out forms are kept, so a repaint places glyphs instead of shaping text again.
  auto it = m_textCache.find(text);
  if (it == m_textCache.end()) {
    // When the cache is full it is emptied in one go rather than trimmed.
    if (m_textCache.size() >= kTextCacheSize) m_textCache.clear();
    QStaticText st(text);
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    st.prepare(QTransform(), m_font);
    it = m_textCache.insert(text, st);
  }
  const QStaticText& st = it.value();
  // The width is rounded to the nearest pixel: 40.6 gives 41.
  const int w = static_cast<int>(st.size().width() + 0.5);
  const int h = m_metrics.height();
  int x = r.left();
  // Right-aligned text ends at the right edge: a rectangle from 10 to 99 with w = 41 starts it at
  // x = 59.
  if (format & DT_RIGHT) x = r.right() + 1 - w;
  else if (format & DT_CENTER) x = r.left() + (r.width() - w) / 2;
  int y = r.top();
  if (format & DT_BOTTOM) y = r.bottom() + 1 - h;
  else if (format & DT_VCENTER) y = r.top() + (r.height() - h) / 2;
  // Clipping is set up only when the text is wider than the cell.
  if (w <= r.width()) {
    p.drawStaticText(x, y, st);
  } else {
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.drawStaticText(x, y, st);
    p.restore();
  }
}

void CGridCtrl::DrawTrackingLine(QPainter& p) {
  // The tracking line is a 2-pixel band at the last mouse point, across the whole client area.
  if (m_mouseMode == MOUSE_SIZING_COL)
    p.fillRect(m_lastMousePoint.x(), 0, 2, m_geom.clientHeight, QColor(128, 128, 128));
  else if (m_mouseMode == MOUSE_SIZING_ROW)
    p.fillRect(0, m_lastMousePoint.y(), m_geom.clientWidth, 2, QColor(128, 128, 128));
}

QSize CGridCtrl::GetCellTextExtent(int row, int col) {
  QFont f = m_font;
  // Fixed cells are measured in demi-bold. With m_margin 3 the extent adds 12 pixels to the width
  // and 4 to the height (3·3/2).
  if (row < m_geom.fixedRows || col < m_geom.fixedColumns) f.setWeight(QFont::DemiBold);
  const QFontMetrics fm(f);
  const QString text = zv::UiText(GetItemText(row, col));
  return QSize(fm.horizontalAdvance(text) + 4 * m_margin, fm.height() + m_margin * 3 / 2);
}

bool CGridCtrl::RedrawCell(int row, int col) {
  // Returns false when drawing is off, the cell is not visible, or it has no rectangle.
  if (!m_allowDraw || !IsCellVisible(row, col)) return false;
  GridRect r;
  if (!GetCellRect(row, col, r)) return false;
  viewport()->update(ToQRect(r).adjusted(0, 0, 1, 1));
  return true;
}

bool CGridCtrl::RedrawRow(int row) {
  bool ok = true;
  // ok stays true only if every cell of the row was scheduled.
  for (int c = 0; c < GetColumnCount(); ++c) ok &= RedrawCell(row, c);
  return ok;
}

void CGridCtrl::RedrawDataArea() {
  // The region starts below the fixed rows; its height is the full client height, so Qt clips the
  // part that falls below the viewport.
  viewport()->update(QRect(0, GetFixedRowHeight(), m_geom.clientWidth, m_geom.clientHeight));
}

void CGridCtrl::InvalidateCellPos(int row, int col) {
  if (m_allowDraw && IsValidCell(row, col) && IsCellVisible(row, col)) RedrawCell(row, col);
}

// ---- geometry and focus -----------------------------------------------------------------

CGridCellSpan CGridCtrl::GetSelectedSpan() const {
  // The grid keeps no selection: this span is never valid.
  return {GetRowCount(), GetColumnCount(), -1, -1};
}

// Hit testing is done by m_geom in viewport coordinates.
CGridCellPos CGridCtrl::HitTestCell(QPoint p, bool allowFixed) const {
  return m_geom.HitTestCell(p.x(), p.y(), allowFixed);
}

// Nothing is emitted when the cell does not change. Otherwise GVN_SELCHANGING is emitted for the
// old cell and then GVN_SELCHANGED for the new one, each only when that cell is valid. Returns the
// previous focus cell.
CGridCellPos CGridCtrl::SetFocusCell(int row, int col) {
  const CGridCellPos old = m_focusCell, cell(row, col);
  if (cell == old) return old;
  m_focusCell = cell;
  if (IsValidCell(old.row, old.column)) emit notify(GVN_SELCHANGING, old.row, old.column);
  if (IsValidCell(row, col)) emit notify(GVN_SELCHANGED, row, col);
  return old;
}

// The focus is taken only when the nearest MDI subwindow above the grid is its area's current one,
// or when there is no such subwindow.
void CGridCtrl::TakeFocus() {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
      if (frame->mdiArea() && frame->mdiArea()->currentSubWindow() != frame) return;
      break;
    }
  setFocus();
}

void CGridCtrl::SetFocusRow(int row) {
  // Acts like a click on the row, at the first visible column.
  m_buttonDownCell = CGridCellPos(row, GetFirstVisibleCell().column);
  if (!IsValidCell(m_buttonDownCell.row, m_buttonDownCell.column)) return;
  m_selectionStartCell = m_buttonDownCell;
  TakeFocus();
  ClearFocusCell();
  // The focus cell is moved out of the fixed part here, but afterwards the row is set to the given
  // row, even a fixed one.
  SetFocusCell(std::max(row, m_geom.fixedRows), std::max(m_buttonDownCell.column, m_geom.fixedColumns));
  if (m_mouseMode != MOUSE_OVER_ROW_DIVIDE && m_mouseMode != MOUSE_OVER_COL_DIVIDE) {
    if (m_buttonDownCell.row < m_geom.fixedRows) {
      OnColumnHeaderClick(m_buttonDownCell);
    } else if (m_buttonDownCell.column < m_geom.fixedColumns) {
      OnRowHeaderClick(m_buttonDownCell);
    } else {
      m_mouseMode = m_listMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
      OnSelecting(m_buttonDownCell);
    }
  }
  m_focusCell.row = row;
  m_lastFocusCell = m_focusCell;
}

bool CGridCtrl::ScrollRowIntoView(int row, bool onlyIfHidden) {
  const CGridCellSpan vis = GetVisibleCellRange();
  // A row already on screen only takes the focus.
  if (onlyIfHidden && row >= vis.minRow && row <= vis.maxRow) {
    SetFocusRow(row);
    return true;
  }
  const int first = GetFirstVisibleCell().row;
  int s = 0;
  // The new position is the sum of the heights of the first row−first rows: with a uniform height
  // of 20, row 30 and first row 10, it is 400.
  for (int r = 0; r < row - first && r < GetRowCount(); ++r) s += m_geom.rowHeights[r];
  SetVScrollPos(s);
  RedrawDataArea();
  SetFocusRow(row);
  return true;
}

void CGridCtrl::SelectColumn(int col) {
  // Focus goes to row 1 of the column; the mode is set only while OnSelecting runs.
  m_focusCell = CGridCellPos(1, col);
  m_mouseMode = MOUSE_SELECT_COL;
  m_selectionStartCell = CGridCellPos(0, col);
  m_lastFocusCell = m_focusCell;
  OnSelecting(CGridCellPos(0, col));
  m_mouseMode = MOUSE_NOTHING;
}

bool CGridCtrl::ScrollToTopRow() {
  if (m_openSectorRow > 0) {
    // An open sector scrolls to its row less one, using row 0's height: open row 6 with a height
    // of 20 gives 100. A negative value leaves the position alone.
    OnVScroll(SB_THUMBPOSITION, GetRowHeight(0) * (m_openSectorRow - 1));
  } else if (m_openSectorRow == 0) {
    SetVScrollPos(0);
  }
  return true;
}

// Steps one column or row per unit of distance, telling the board about each horizontal step. A
// cell still cut at the right or bottom edge afterwards gets one more step.
void CGridCtrl::ScrollCellIntoView(int row, int col) {
  if (!IsValidCell(row, col)) return;
  const CGridCellSpan vis = GetVisibleCellRange();
  auto stepRight = [this] {
    if (m_board) m_board->StepHorizontal(1);
    OnHScroll(SB_LINERIGHT);
  };
  for (int c = vis.maxCol; c < col; ++c) stepRight();
  for (int c = vis.minCol; c > col && col >= m_geom.fixedColumns; --c) {
    if (m_board) m_board->StepHorizontal(0);
    OnHScroll(SB_LINELEFT);
  }
  for (int r = vis.maxRow; r < row; ++r) OnVScroll(SB_LINEDOWN);
  for (int r = vis.minRow; r > row && row >= m_geom.fixedRows; --r) OnVScroll(SB_LINEUP);
  GridRect rect;
  if (GetCellRect(row, col, rect)) {
    if (rect.right >= m_geom.clientWidth) stepRight();
    if (rect.bottom >= m_geom.clientHeight) OnVScroll(SB_LINEDOWN);
  }
}

// The point lies in the header row (y = 1), at the middle of the column; a column out of range
// gives the summed width of all columns.
QPoint CGridCtrl::GetColumnCenter(int col) const {
  int x = 0;
  for (int c = 0; c < col && c < GetColumnCount(); ++c) x += m_geom.columnWidths[c];
  if (col >= 0 && col < GetColumnCount()) x += m_geom.columnWidths[col] / 2;
  return QPoint(x, 1);
}

// Runs a full press and release at p, as a mouse click would.
void CGridCtrl::ClickCell(QPoint p) {
  OnLButtonDown(p);
  OnLButtonUp(p);
}

CGridCellPos CGridCtrl::GetNextCell(CGridCellPos cell, uint32_t flags) {
  // Only the state bits in flags are searched for; a cell matches when it has any of them.
  const uint32_t wanted = flags & (GVIS_DROPHILITED | GVIS_FOCUSED | GVIS_SELECTED | GVIS_READONLY);
  auto matches = [&](int r, int c) { return (GetItemState(r, c) & wanted) != 0; };
  const bool down = flags & 0x200, right = flags & 0x800, up = flags & 0x100, left = flags & 0x400;
  // Down and right together scan row by row from the cell after the given one. Other directions
  // search one row or column, skipping fixed rows and columns. No match returns an invalid
  // position.
  if (down && right) {
    const int r0 = cell.row > 0 ? cell.row : m_geom.fixedRows;
    for (int r = r0; r < GetRowCount(); ++r) {
      const int c0 = r == cell.row && cell.column >= m_geom.fixedColumns ? cell.column + 1 : m_geom.fixedColumns;
      for (int c = c0; c < GetColumnCount(); ++c)
        if (matches(r, c)) return {r, c};
    }
  } else if (down) {
    for (int r = std::max(cell.row + 1, m_geom.fixedRows); r < GetRowCount(); ++r)
      if (matches(r, cell.column)) return {r, cell.column};
  } else if (up) {
    for (int r = cell.row - 1; r >= m_geom.fixedRows; --r)
      if (matches(r, cell.column)) return {r, cell.column};
  } else if (right) {
    for (int c = std::max(cell.column + 1, m_geom.fixedColumns); c < GetColumnCount(); ++c)
      if (matches(cell.row, c)) return {cell.row, c};
  } else if (left) {
    for (int c = cell.column - 1; c >= m_geom.fixedColumns; --c)
      if (matches(cell.row, c)) return {cell.row, c};
  }
  return {};
}

void CGridCtrl::SetMouseMode(int commandId) {
  switch (commandId) {
    // The command ids choose a selection mode; any other id leaves the mode alone.
    case 7001: m_mouseMode = MOUSE_SELECT_ALL; break;
    case 7002: m_mouseMode = MOUSE_SELECT_COL; break;
    case 7003: m_mouseMode = MOUSE_SELECT_ROW; break;
    case 7004: m_mouseMode = MOUSE_SELECT_CELLS; break;
    case 7005: m_mouseMode = MOUSE_NOTHING; break;
    default: break;
  }
}

void CGridCtrl::SetSelectedRange(int minRow, int minCol, int /*maxRow*/, int maxCol, bool /*forceRedraw*/) {
  // Nothing is selected: only the old highlighted row and the new row are repainted. Asking for
  // the row already highlighted does nothing.
  if (!m_selectionEnabled || minRow == m_highlightedRow) return;
  // The highlighted row is the focus row: repaint the row that had it and the one that has it.
  for (int c = 0; c < GetColumnCount(); ++c) InvalidateCellPos(m_highlightedRow, c);
  for (int c = std::max(minCol, 0); c <= maxCol; ++c) InvalidateCellPos(minRow, c);
}

void CGridCtrl::SelectAll() {
  SetSelectedRange(m_geom.fixedRows, m_geom.fixedColumns, GetRowCount() - 1, GetColumnCount() - 1);
}

void CGridCtrl::SelectColumns(CGridCellPos cell) {
  if (!IsValidCell(cell.row, cell.column) || cell.column < m_geom.fixedColumns) return;
  SetSelectedRange(m_geom.fixedRows, std::min(m_selectionStartCell.column, cell.column), GetRowCount() - 1,
                   std::max(m_selectionStartCell.column, cell.column));
}

void CGridCtrl::SelectRows(CGridCellPos cell) {
  if (!IsValidCell(cell.row, cell.column) || cell.row < m_geom.fixedRows) return;
  SetSelectedRange(std::min(m_selectionStartCell.row, cell.row), 0,
                   std::max(m_selectionStartCell.row, cell.row), GetColumnCount() - 1);
}

void CGridCtrl::SelectCells(CGridCellPos cell) {
  if (!IsValidCell(cell.row, cell.column) || cell.row < m_geom.fixedRows || cell.column < m_geom.fixedColumns)
    return;
  SetSelectedRange(std::min(m_selectionStartCell.row, cell.row), std::min(m_selectionStartCell.column, cell.column),
                   std::max(m_selectionStartCell.row, cell.row), std::max(m_selectionStartCell.column, cell.column));
}

void CGridCtrl::OnSelecting(CGridCellPos cell) {
  switch (m_mouseMode) {
    case MOUSE_SELECT_ALL: SelectAll(); break;
    case MOUSE_SELECT_COL: SelectColumns(cell); break;
    case MOUSE_SELECT_ROW: SelectRows(cell); break;
    case MOUSE_SELECT_CELLS: SelectCells(cell); break;
    default: break;
  }
}

// ---- scrolling and timer 215 ------------------------------------------------------------

void CGridCtrl::ApplyClientSize() {
  // The client size is the viewport's size, not the widget's.
  m_geom.clientWidth = viewport()->width();
  m_geom.clientHeight = viewport()->height();
}

// Returns early when drawing is off, when there is no room for data, or when the fully visible
// range is invalid. A maximum is the virtual size less one when the content overflows: 1000 pixels
// of rows in 400 give 999; content that fits gives 0. Only the vertical maximum is pushed into the
// bar.
void CGridCtrl::UpdateScrollRanges() {
  if (!m_allowDraw) return;
  const int dataW = m_geom.clientWidth - GetFixedColumnWidth();
  const int dataH = m_geom.clientHeight - GetFixedRowHeight();
  if (dataW <= 0 || dataH <= 0 || !m_geom.IsValidSpan(GetFullyVisibleCellRange())) return;
  const int virtW = GetTotalWidth() - GetFixedColumnWidth();
  const int virtH = GetTotalHeight() - GetFixedRowHeight();
  m_vScrollMax = dataH < virtH ? virtH - 1 : 0;
  m_hScrollMax = dataW < virtW ? virtW - 1 : 0;
  if (m_setVScrollRange) {
    // The guard stops scrollContentsBy from copying the bar's value while range and page are being
    // changed; the value is read back afterwards because setRange may clamp it.
    m_syncingScrollBar = true;
    verticalScrollBar()->setPageStep(dataH);
    verticalScrollBar()->setRange(0, m_vScrollMax);
    m_syncingScrollBar = false;
    m_geom.vScrollPos = verticalScrollBar()->value();
  }
}

void CGridCtrl::SetVScrollPos(int pos) {
  // The position lives in the scroll bar, which keeps it inside its range.
  m_syncingScrollBar = true;
  verticalScrollBar()->setValue(pos);
  m_syncingScrollBar = false;
  m_geom.vScrollPos = verticalScrollBar()->value();
}

// The pixel deltas are not used; the whole viewport is repainted from m_geom.vScrollPos.
void CGridCtrl::scrollContentsBy(int, int) {
  if (!m_syncingScrollBar) m_geom.vScrollPos = verticalScrollBar()->value();
  viewport()->update();
}

// Maps each bar action to an OnVScroll code; other actions return before the bar is corrected.
void CGridCtrl::OnScrollBarAction(int action) {
  QScrollBar* bar = verticalScrollBar();
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: OnVScroll(SB_LINEDOWN); break;
    case QAbstractSlider::SliderSingleStepSub: OnVScroll(SB_LINEUP); break;
    case QAbstractSlider::SliderPageStepAdd: OnVScroll(SB_PAGEDOWN); break;
    case QAbstractSlider::SliderPageStepSub: OnVScroll(SB_PAGEUP); break;
    case QAbstractSlider::SliderToMinimum: OnVScroll(SB_TOP); break;
    case QAbstractSlider::SliderToMaximum: OnVScroll(SB_BOTTOM); break;
    case QAbstractSlider::SliderMove: OnVScroll(SB_THUMBTRACK, bar->sliderPosition()); break;
    default: return;
  }
  // The bar applies its own step after this signal; make it the grid's position.
  bar->setSliderPosition(m_geom.vScrollPos);
}

// Adds the height of each row scrolled past. It stops at the last row, when the rows left would no
// longer fill the visible span, or at the maximum: three lines from row 5 at a height of 20 add
// 60.
void CGridCtrl::ScrollLinesDown(int lines) {
  const int p = m_geom.vScrollPos;
  const CGridCellSpan vis = GetVisibleCellRange();
  const int shown = vis.maxRow - vis.minRow + 1;
  int row = GetFirstVisibleCell().row, pos = p;
  for (; lines > 0 && row < GetRowCount() && row + shown <= GetRowCount() && pos < m_vScrollMax; --lines)
    pos += m_geom.rowHeights[row++];
  if (pos == p) return;
  SetVScrollPos(pos);
  // The data area is repainted only when the bar really moved.
  if (m_geom.vScrollPos != p) RedrawDataArea();
}

void CGridCtrl::OnVScroll(int code, int thumbPos) {
  // Every vertical scroll stamps its time, takes the focus and hides the title tip.
  m_lastVScrollTime = zv::Clock().Now();
  if (!hasFocus()) TakeFocus();
  if (m_titleTip) m_titleTip->Hide();
  const int p = m_geom.vScrollPos;
  const CGridCellPos first = GetFirstVisibleCell();
  const int page = m_geom.clientHeight - GetFixedRowHeight();
  switch (code) {
    case SB_LINEUP:
      // A line up goes back by the height of the row above the first visible one, and never into
      // the fixed rows.
      if (p > 0 && first.row > m_geom.fixedRows) {
        SetVScrollPos(std::max(p - m_geom.rowHeights[first.row - 1], 0));
        RedrawDataArea();
      }
      break;
    case SB_LINEDOWN: ScrollLinesDown(1); break;
    case SB_PAGEUP:
      if (p > 0) {
        SetVScrollPos(std::max(p - page, 0));
        RedrawDataArea();
      }
      break;
    case SB_PAGEDOWN:
      if (p < m_vScrollMax) {
        SetVScrollPos(std::min(p + page, m_vScrollMax));
        RedrawDataArea();
      }
      break;
    // A thumb position only moves; thumb tracking also repaints the data area.
    case SB_THUMBPOSITION: SetVScrollPos(thumbPos); break;
    case SB_THUMBTRACK:
      SetVScrollPos(thumbPos);
      RedrawDataArea();
      break;
    case SB_TOP:
      if (p > 0) {
        SetVScrollPos(0);
        viewport()->update();
      }
      break;
    case SB_BOTTOM:
      if (p < m_vScrollMax) {
        SetVScrollPos(m_vScrollMax);
        viewport()->update();
      }
      break;
    default: break;
  }
  // The timer restarts at 100 ms on every scroll, so the page request fires 100 ms after the last
  // one.
  m_pagingTimer.start(100);
}

// Horizontal scrolling has no bar; it changes m_geom.hScrollPos and repaints the whole viewport
// each time.
void CGridCtrl::OnHScroll(int code) {
  if (!hasFocus()) TakeFocus();
  if (m_titleTip) m_titleTip->Hide();
  int& p = m_geom.hScrollPos;
  const CGridCellPos first = GetFirstVisibleCell();
  const int page = m_geom.clientWidth - GetFixedColumnWidth();
  switch (code) {
    case SB_LINELEFT:
      if (p > 0 && first.column > m_geom.fixedColumns) p = std::max(p - m_geom.columnWidths[first.column - 1], 0);
      break;
    case SB_LINERIGHT:
      // A line right moves by the width of the first visible column, as long as the maximum is not
      // reached.
      if (p < m_hScrollMax && first.column < GetColumnCount()) p += m_geom.columnWidths[first.column];
      break;
    case SB_PAGELEFT:
      if (p > 0) p = std::max(p - page, 0);
      break;
    case SB_PAGERIGHT:
      if (p < m_hScrollMax) p = std::min(p + page, m_hScrollMax);
      break;
    case SB_LEFT:
      if (p > 0) p = 0;
      break;
    case SB_RIGHT:
      if (p < m_hScrollMax) p = m_hScrollMax;
      break;
    default: break;
  }
  viewport()->update();
}

void CGridCtrl::OnPagingTimer() {
  // Without server paging the timer keeps running and does nothing; with it, one request for page
  // 1 is sent and the timer stops until the next scroll or resize.
  if (!m_serverPaging) return;
  m_lastVScrollTime = m_lastSizeTime = 0;
  if (m_board) m_board->SendPageRequest(1);
  m_pagingTimer.stop();
}

void CGridCtrl::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  m_lastSizeTime = zv::Clock().Now();
  // The client size is taken before the scroll ranges are worked out.
  ApplyClientSize();
  UpdateScrollRanges();
  m_pagingTimer.start(100);
}

// ---- sorting ----------------------------------------------------------------------------

void CGridCtrl::SwapRows(int a, int b) {
  // Swaps the row buffer records and the grid's row heights together, so a row keeps its height as
  // it moves.
  ReportRowRecord* ra = RowRecord(a);
  ReportRowRecord* rb = RowRecord(b);
  if (ra && rb) SwapReportRows(*ra, *rb);
  if (a < GetRowCount() && b < GetRowCount()) std::swap(m_geom.rowHeights[a], m_geom.rowHeights[b]);
}

void CGridCtrl::SwapRowHeights(int a, int b) {
  if (a >= 0 && b >= 0 && a < GetRowCount() && b < GetRowCount()) std::swap(m_geom.rowHeights[a], m_geom.rowHeights[b]);
}

bool CGridCtrl::SortColumn(int col, bool ascending) {
  if (col < m_geom.fixedColumns) return true;
  ClearFocusCell();
  return SortByValue(col, ascending, m_geom.fixedRows, -1);
}

bool CGridCtrl::SortByValue(int col, bool ascending, int lo, int hi) {
  if (col < 0 || col >= GetColumnCount()) return false;
  // hi = -1 means the last data row. Ranges of fewer than two rows return false.
  if (hi == -1) hi = m_dataRowCount - 1;
  if (lo < 0 || lo >= hi) return false;
  // Keys once per sort, then the partition exchange over rows and keys together.
  std::vector<double> key(static_cast<size_t>(hi - lo + 1));
  // Keys are read once per sort and indexed by r − lo: with lo = 1, row 4's key sits at index 3.
  for (int r = lo; r <= hi; ++r) key[static_cast<size_t>(r - lo)] = GetSortValue(r, col);
  // A recursive lambda, given itself as self, partitions around the middle key.
  auto sort = [&](auto& self, int l, int h) -> void {
    const double pivot = key[static_cast<size_t>((l + h) / 2 - lo)];
    int i = l, k = h;
    auto v = [&](int r) { return key[static_cast<size_t>(r - lo)]; };
    while (i <= k) {
      if (ascending) {
        while (i < h && v(i) < pivot) ++i;
        while (k > l && v(k) > pivot) --k;
      } else {
        while (i < h && v(i) > pivot) ++i;
        while (k > l && v(k) < pivot) --k;
      }
      if (i <= k) {
        // Equal keys are passed over without a swap, but both indices still move.
        if (v(i) != v(k)) {
          SwapRows(i, k);
          std::swap(key[static_cast<size_t>(i - lo)], key[static_cast<size_t>(k - lo)]);
        }
        ++i;
        --k;
      }
    }
    if (l < k) self(self, l, k);
    if (i < h) self(self, i, h);
  };
  sort(sort, lo, hi);
  return true;
}

bool CGridCtrl::SortWithCompare(const CompareFn& fn, int col, bool ascending, intptr_t lParam) {
  ClearFocusCell();
  return SortRowsWithCompare(fn, col, ascending, lParam, m_geom.fixedRows, -1);
}

bool CGridCtrl::SortRowsWithCompare(const CompareFn& fn, int col, bool ascending, intptr_t lParam, int lo, int hi) {
  if (col < 0 || col >= GetColumnCount()) return false;
  if (hi == -1) hi = GetRowCount() - 1;
  if (lo < 0 || lo >= hi) return false;
  // The pivot is the middle row's item data, read once. Here hi = -1 means the last grid row, not
  // the last data row.
  const intptr_t pivot = GetItemData((lo + hi) / 2, col);
  int i = lo, k = hi;
  while (i <= k) {
    if (ascending) {
      while (i < hi && fn(GetItemData(i, col), pivot, lParam) < 0) ++i;
      while (k > lo && fn(GetItemData(k, col), pivot, lParam) > 0) --k;
    } else {
      while (i < hi && fn(GetItemData(i, col), pivot, lParam) > 0) ++i;
      while (k > lo && fn(GetItemData(k, col), pivot, lParam) < 0) --k;
    }
    if (i <= k) {
      // Rows that compare equal are not swapped.
      if (fn(GetItemData(i, col), GetItemData(k, col), lParam) != 0) SwapRows(i, k);
      ++i;
      --k;
    }
  }
  if (lo < k) SortRowsWithCompare(fn, col, ascending, lParam, lo, k);
  if (i < hi) SortRowsWithCompare(fn, col, ascending, lParam, i, hi);
  return true;
}

bool CGridCtrl::SortByText(int col, bool ascending) {
  ClearFocusCell();
  return SortRowsByText(col, ascending, m_geom.fixedRows, -1);
}

bool CGridCtrl::SortRowsByText(int col, bool ascending, int lo, int hi) {
  if (col < 0 || col >= GetColumnCount()) return false;
  if (hi == -1) hi = m_dataRowCount - 1;
  if (lo < 0 || lo >= hi) return false;
  // Texts compare byte by byte as GBK strings, with the pivot read once.
  const std::string pivot = GetItemText((lo + hi) / 2, col);
  int i = lo, k = hi;
  while (i <= k) {
    if (ascending) {
      while (i < hi && GetItemText(i, col) < pivot) ++i;
      while (k > lo && GetItemText(k, col) > pivot) --k;
    } else {
      while (i < hi && GetItemText(i, col) > pivot) ++i;
      while (k > lo && GetItemText(k, col) < pivot) --k;
    }
    if (i <= k) {
      if (GetItemText(i, col) != GetItemText(k, col)) {
        ReportRowRecord* ri = RowRecord(i);
        ReportRowRecord* rk = RowRecord(k);
        // Only the row records are swapped; row heights stay where they are.
        if (ri && rk) SwapReportRows(*ri, *rk);
      }
      ++i;
      --k;
    }
  }
  if (lo < k) SortRowsByText(col, ascending, lo, k);
  if (i < hi) SortRowsByText(col, ascending, i, hi);
  return true;
}

void CGridCtrl::SortAndSelectColumn(int col, bool ascending) {
  SortColumn(col, ascending);
  // After the sort the focus goes back to the last focus cell, and the column is repainted as
  // selected.
  m_focusCell = m_lastFocusCell;
  viewport()->update();
  m_mouseMode = MOUSE_SELECT_COL;
  m_selectionStartCell = CGridCellPos(m_lastFocusCell.row, col);
  OnSelecting(CGridCellPos(m_lastFocusCell.row, col));
  m_mouseMode = MOUSE_NOTHING;
}

// ---- mouse and keys ---------------------------------------------------------------------

void CGridCtrl::SetArrowCursor(int mode) {
  // The cursor follows the mode: a sizing cursor over dividers, the arrow otherwise.
  if (mode == MOUSE_OVER_COL_DIVIDE) viewport()->setCursor(Qt::SizeHorCursor);
  else if (mode == MOUSE_OVER_ROW_DIVIDE) viewport()->setCursor(Qt::SizeVerCursor);
  else viewport()->setCursor(Qt::ArrowCursor);
}

bool CGridCtrl::IsSectorListClosed() const {
  // An unbound grid or a missing row block counts as closed; the list is open when a scanned row
  // has the OPEN_SECTOR state.
  if (!m_dataSource || !m_rows || !m_rows->m_hReportRows) return true;
  // Only the rows that exist: the board's block may hold fewer than the rows scanned.
  const int n = std::min(kSectorScanRows, m_rows->m_nReportRows);
  for (int i = 0; i < n; ++i)
    if (m_rows->m_hReportRows[i].state == REPORT_ROW_OPEN_SECTOR) return false;
  return true;
}

void CGridCtrl::OnLButtonDown(QPoint p) {
  const bool hadFocus = hasFocus();
  // The last focus is remembered only when it was on a data row.
  if (m_focusCell.row > 0) m_lastFocusCell = m_focusCell;
  m_highlightedRow = m_focusCell.row;
  m_buttonDownPoint = p;
  m_buttonDownCell = HitTestCell(p, true);
  if (!IsValidCell(m_buttonDownCell.row, m_buttonDownCell.column)) return;
  m_selectionStartCell = m_buttonDownCell;
  setFocus();
  // A press on the focus cell only prepares an edit, which OnLButtonUp opens.
  if (m_buttonDownCell == m_focusCell) {
    m_mouseMode = MOUSE_PREPARE_EDIT;
    return;
  }
  ClearFocusCell();
  SetFocusCell(std::max(m_buttonDownCell.row, m_geom.fixedRows),
               std::max(m_buttonDownCell.column, m_geom.fixedColumns));
  // A press on a selected cell when the grid already had the focus prepares a drag instead of
  // moving the focus.
  if (m_dragDropEnabled && hadFocus &&
      (GetItemState(m_buttonDownCell.row, m_buttonDownCell.column) & GVIS_SELECTED)) {
    m_mouseMode = MOUSE_PREPARE_DRAG;
    return;
  }
  if (m_mouseMode == MOUSE_OVER_COL_DIVIDE) {
    int x0 = 0, y0 = 0;
    if (!m_geom.GetCellOrigin(0, m_buttonDownCell.column, x0, y0)) return;
    m_mouseMode = MOUSE_SIZING_COL;
    // A press within the capture range of a column's left edge resizes the column to its left.
    if (p.x() - x0 <= m_resizeCaptureRange) {
      --m_buttonDownCell.column;
      if (!m_geom.GetCellOrigin(0, m_buttonDownCell.column, x0, y0)) return;
    }
  } else if (m_mouseMode == MOUSE_OVER_ROW_DIVIDE) {
    int x0 = 0, y0 = 0;
    if (!m_geom.GetCellOrigin(m_buttonDownCell.row, m_buttonDownCell.column, x0, y0)) return;
    m_mouseMode = MOUSE_SIZING_ROW;
    if (p.y() - y0 <= m_resizeCaptureRange) {
      --m_buttonDownCell.row;
      if (!m_geom.GetCellOrigin(m_buttonDownCell.row, 0, x0, y0)) return;
    }
  } else if (m_buttonDownCell.row < m_geom.fixedRows) {
    // The row number and name columns never sort.
    if (m_buttonDownCell.column == 0 || m_buttonDownCell.column == 2) {
      // A click on column 0 or 2 puts back the focus row that SetFocusCell moved to the first data
      // row.
      m_focusCell.row = m_highlightedRow;
    } else if (IsSectorListClosed()) {
      // Any other header column sorts only while no sector is open.
      OnColumnHeaderClick(m_buttonDownCell);
    }
  } else if (m_buttonDownCell.column < m_geom.fixedColumns) {
    OnRowHeaderClick(m_buttonDownCell);
  } else {
    // A press on a data cell selects by row in list mode and by cell otherwise.
    m_mouseMode = m_listMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
    OnSelecting(m_buttonDownCell);
  }
  m_lastMousePoint = p;
  m_lastFocusCell = m_focusCell;
}

void CGridCtrl::OnMouseMove(QPoint p, bool leftHeld) {
  // Moves outside the client area are ignored unless a drag is running.
  if (m_mouseMode != MOUSE_DRAGGING && !QRect(0, 0, m_geom.clientWidth, m_geom.clientHeight).contains(p)) return;
  if (!leftHeld) {
    const int old = m_mouseMode;
    if (p.y() < GetFixedRowHeight() && m_allowColumnResize) {
      const CGridCellPos cell = HitTestCell(p, true);
      int x0 = 0, y0 = 0;
      if (!m_geom.GetCellOrigin(cell.row, cell.column, x0, y0)) return;
      const int w = m_geom.columnWidths[cell.column];
      // The pointer is near a divider within m_resizeCaptureRange of a column's right edge, or of
      // its left edge for any column but 0; rows test their top and bottom edges the same way.
      const bool near = (p.x() - x0 <= m_resizeCaptureRange && cell.column != 0) ||
                        x0 + w - p.x() <= m_resizeCaptureRange;
      m_mouseMode = near ? MOUSE_OVER_COL_DIVIDE : MOUSE_NOTHING;
    } else if (p.x() < GetFixedColumnWidth() && m_allowRowResize) {
      const CGridCellPos cell = HitTestCell(p, true);
      int x0 = 0, y0 = 0;
      if (!m_geom.GetCellOrigin(cell.row, cell.column, x0, y0)) return;
      const int h = m_geom.rowHeights[cell.row];
      const bool near = (p.y() - y0 <= m_resizeCaptureRange && cell.row != 0) ||
                        y0 + h - p.y() <= m_resizeCaptureRange;
      m_mouseMode = near ? MOUSE_OVER_ROW_DIVIDE : MOUSE_NOTHING;
    } else {
      m_mouseMode = MOUSE_NOTHING;
    }
    if (m_mouseMode != old) SetArrowCursor(m_mouseMode);
    // With no divider under the pointer, the tip shows the cell's full text over its rectangle.
    if (m_mouseMode == MOUSE_NOTHING && m_titleTips && m_titleTip) {
      const CGridCellPos cell = HitTestCell(p, true);
      GridRect rect;
      if (GetCellRect(cell.row, cell.column, rect))
        m_titleTip->Show(rect, zv::UiText(GetItemText(cell.row, cell.column)), 0);
    }
  } else if (IsValidCell(m_buttonDownCell.row, m_buttonDownCell.column)) {
    // The tracking line is an overlay of the paint: repaint where it was and where it goes.
    if (m_mouseMode == MOUSE_SIZING_ROW || m_mouseMode == MOUSE_SIZING_COL) viewport()->update();
  }
  m_lastMousePoint = p;
}

void CGridCtrl::OnLButtonUp(QPoint p) {
  const int mode = m_mouseMode;
  if (mode == MOUSE_PREPARE_EDIT) {
    m_mouseMode = MOUSE_NOTHING;
    // Opens the editor on the focus cell, with the mouse given as the opening key.
    OnEditCell(m_focusCell.row, m_focusCell.column, VK_LBUTTON);
  }
  // A drag that never started clears the focus cell it would have moved.
  if (mode == MOUSE_PREPARE_DRAG) ClearFocusCell();
  if (mode == MOUSE_SIZING_COL || mode == MOUSE_SIZING_ROW) {
    if (p != m_buttonDownPoint) {
      int x0 = 0, y0 = 0;
      // The new size runs from the cell's origin to the release point, and is tried at the pressed
      // cell first, then along the header row or column; a release at the press point changes
      // nothing.
      if (m_geom.GetCellOrigin(m_buttonDownCell.row, m_buttonDownCell.column, x0, y0) ||
          m_geom.GetCellOrigin(mode == MOUSE_SIZING_COL ? 0 : m_buttonDownCell.row,
                               mode == MOUSE_SIZING_COL ? m_buttonDownCell.column : 0, x0, y0)) {
        // A negative size is refused by SetColumnWidth and SetRowHeight.
        if (mode == MOUSE_SIZING_COL) SetColumnWidth(m_buttonDownCell.column, p.x() - x0);
        else SetRowHeight(m_buttonDownCell.row, p.y() - y0);
        UpdateScrollRanges();
      }
    }
    viewport()->update();
  }
  m_mouseMode = MOUSE_NOTHING;
  SetArrowCursor(m_mouseMode);
  // clicked is queued, so it is emitted after this handler and any editor it opened have returned.
  if (IsValidCell(m_buttonDownCell.row, m_buttonDownCell.column))
    QMetaObject::invokeMethod(this, [this] { emit clicked(); }, Qt::QueuedConnection);
}

void CGridCtrl::OnLButtonDblClk(QPoint p) {
  if (m_mouseMode == MOUSE_OVER_COL_DIVIDE) {
    const CGridCellPos cell = HitTestCell(p, true);
    int x0 = 0, y0 = 0;
    if (!m_geom.GetCellOrigin(0, cell.column, x0, y0)) return;
    // A double-click near a divider auto-sizes the column to its left when the pointer is within
    // the capture range of the left edge, and the hit column otherwise.
    AutoSizeColumn(p.x() - x0 <= m_resizeCaptureRange ? cell.column - 1 : cell.column);
    viewport()->update();
  } else if (m_mouseMode == MOUSE_OVER_ROW_DIVIDE) {
    const CGridCellPos cell = HitTestCell(p, true);
    int x0 = 0, y0 = 0;
    if (!m_geom.GetCellOrigin(cell.row, 0, x0, y0)) return;
    AutoSizeRow(p.y() - y0 <= m_resizeCaptureRange ? cell.row - 1 : cell.row);
    viewport()->update();
  } else if (m_mouseMode == MOUSE_NOTHING) {
    // A double-click on a data cell opens the editor on the focus cell; in list mode a row-header
    // cell can be edited too.
    if (IsValidCell(m_buttonDownCell.row, m_buttonDownCell.column) && m_buttonDownCell.row >= m_geom.fixedRows &&
        m_buttonDownCell.column >= m_geom.fixedColumns) {
      OnEditCell(m_focusCell.row, m_focusCell.column, VK_LBUTTON);
    } else if (m_listMode) {
      const CGridCellPos cell = HitTestCell(p, true);
      if (IsValidCell(cell.row, cell.column) && cell.row >= m_geom.fixedRows && cell.column < m_geom.fixedColumns)
        OnEditCell(cell.row, cell.column, VK_LBUTTON);
    }
  }
}

void CGridCtrl::OnMouseWheel(int delta) {
  // -1 means the wheel scrolls by pages, one per 120 units of delta. Otherwise each notch scrolls
  // wheelScrollLines lines: a delta of 240 with 3 lines scrolls 6 lines up. Deltas under a notch
  // round toward zero and do nothing.
  if (m_wheelScrollLines == -1) {
    const int n = delta / 120;
    for (int i = 0; i < n; ++i) OnVScroll(SB_PAGEUP);
    for (int i = 0; i < -n; ++i) OnVScroll(SB_PAGEDOWN);
  } else {
    const int n = delta * m_wheelScrollLines / 120;
    for (int i = 0; i < n; ++i) OnVScroll(SB_LINEUP);
    for (int i = 0; i < -n; ++i) OnVScroll(SB_LINEDOWN);
  }
}

void CGridCtrl::OnColumnHeaderClick(CGridCellPos cell) {
  if (!IsValidCell(cell.row, cell.column)) return;
  // Outside list mode a header click selects the column, or everything for a fixed column.
  if (!m_listMode) {
    m_mouseMode = cell.column < m_geom.fixedColumns ? MOUSE_SELECT_ALL : MOUSE_SELECT_COL;
    OnSelecting(cell);
    return;
  }
  if (!m_sortOnHeaderClick) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Clicking the sort column flips its direction; a new column starts in descending order. The
  // board is then asked for page 1 under a wait cursor.
  if (cell.column == m_sortColumn) {
    m_sortAscending = !m_sortAscending;
  } else {
    m_sortAscending = false;
    m_sortColumn = cell.column;
  }
  m_focusCell = m_lastFocusCell;
  viewport()->update();
  m_mouseMode = MOUSE_SELECT_COL;
  OnSelecting(cell);
  if (m_board) m_board->SendPageRequest(1);
  QApplication::restoreOverrideCursor();
}

void CGridCtrl::OnRowHeaderClick(CGridCellPos cell) {
  if (!IsValidCell(cell.row, cell.column)) return;
  // Only column 0 of the sector page opens or closes a sector, and the name is taken from column
  // 1.
  if (m_dataSource && m_rows && m_rows->m_nReportPage == REPORT_PAGE_SECTOR && cell.column == 0) {
    CGridCellData name;
    FillCell(name, cell.row, 1);
    const ReportRowRecord* rec = RowRecord(cell.row);
    const int state = rec ? rec->state : REPORT_ROW_PLAIN;
    if (state == REPORT_ROW_SECTOR) {
      // Below an open sector the row is reduced by m_sectorRowShift: with the open row at 4 and a
      // shift of 6, a click on row 15 records 9.
      if (cell.row < m_openSectorRow || m_openSectorRow == 0) m_openSectorRow = cell.row;
      else m_openSectorRow = cell.row - m_sectorRowShift;
      if (m_board) m_board->ShowSectorPage(m_dataSource, name.text, 0);
    } else if (state == REPORT_ROW_OPEN_SECTOR) {
      // Closing the open sector sets m_openSectorRow to -1 and shows the page with an empty name.
      m_openSectorRow = -1;
      if (m_board) m_board->ShowSectorPage(m_dataSource, "", 0);
    }
  }
  m_mouseMode = cell.row < m_geom.fixedRows ? MOUSE_SELECT_ALL : MOUSE_SELECT_ROW;
  OnSelecting(cell);
}

void CGridCtrl::OnKeyDown(int key, Qt::KeyboardModifiers mods) {
  if (!IsValidCell(m_focusCell.row, m_focusCell.column)) return;
  CGridCellPos next = m_focusCell;
  m_highlightedRow = m_focusCell.row;
  const int lastRow = GetRowCount() - 1, lastCol = GetColumnCount() - 1;
  const int lastDataRow = m_dataRowCount - 1;
  const bool shift = mods & Qt::ShiftModifier;
  // Ctrl shortcuts run first; their letter keys then fall to the default case and return.
  if (mods & Qt::ControlModifier) {
    if (key == Qt::Key_A) SelectAllCells();
    else if (key == Qt::Key_C) CopyToClipboard();
    else if (key == Qt::Key_V) PasteFromClipboard();
    else if (key == Qt::Key_X) CutToClipboard();
  }
  bool rowChange = false;
  int extraV = -1, extraH = -1;  // the one more step a hidden target gets
  switch (key) {
    case Qt::Key_Delete:
      if (IsCellEditable(m_focusCell.row, m_focusCell.column)) {
        // Delete clears an editable cell through SetItemText, so the bound data decides what
        // clearing means.
        SetItemText(m_focusCell.row, m_focusCell.column, "");
        RedrawCell(m_focusCell.row, m_focusCell.column);
        SetModified(true);
      }
      break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Tab at the last column wraps to the first data column of the next row; Shift+Tab at the
      // first data column wraps to the last column of the row above.
      if (!shift && key == Qt::Key_Tab) {
        if (next.column < lastCol) {
          ++next.column;
          extraH = SB_LINERIGHT;
        } else if (next.row < lastRow) {
          ++next.row;
          next.column = m_geom.fixedColumns;
          rowChange = true;
          extraV = SB_LINEDOWN;
        }
      } else {
        if (next.column > m_geom.fixedColumns) {
          --next.column;
          extraH = SB_LINELEFT;
        } else if (next.column == m_geom.fixedColumns && next.row > m_geom.fixedRows) {
          --next.row;
          next.column = lastCol;
          rowChange = true;
          extraV = SB_LINEUP;
        }
      }
      break;
    case Qt::Key_Left:
      if (next.column > m_geom.fixedColumns) --next.column;
      extraH = SB_LINELEFT;
      break;
    case Qt::Key_Right:
      if (next.column < lastCol) ++next.column;
      extraH = SB_LINERIGHT;
      break;
    case Qt::Key_Up:
      if (next.row > m_geom.fixedRows) --next.row;
      extraV = SB_LINEUP;
      break;
    case Qt::Key_Down:
      if (next.row < lastRow) ++next.row;
      extraV = SB_LINEDOWN;
      break;
    case Qt::Key_PageDown: {
      const int f = GetFirstVisibleCell().row;
      const CGridCellSpan vis = GetVisibleCellRange();
      const int v = vis.maxRow - vis.minRow;
      // With the first row 1, a visible span of 20 and the last data row 100, the view pages down
      // and the focus moves by as many rows as the view did; if the view could not move, the focus
      // goes to the last data row.
      if (f + v < lastDataRow) {
        OnVScroll(SB_PAGEDOWN);
        const int d = GetFirstVisibleCell().row - f;
        next.row = d != 0 ? std::min(next.row + d, lastDataRow) : lastDataRow;
      } else {
        // The last screen wraps to the top of the list.
        SetVScrollPos(0);
        next.row = 1;
        viewport()->update();
      }
      break;
    }
    case Qt::Key_PageUp: {
      const int f = GetFirstVisibleCell().row;
      OnVScroll(SB_PAGEUP);
      const int d = GetFirstVisibleCell().row - f;
      // When the view does not move, or the move would land in the fixed rows, the focus goes to
      // the first data row.
      if (d == 0 || next.row + d < m_geom.fixedRows) next.row = m_geom.fixedRows;
      else next.row += d;
      break;
    }
    case Qt::Key_Home:
      OnVScroll(SB_TOP);
      next.row = m_geom.fixedRows;
      break;
    case Qt::Key_End: {
      const int f = GetFirstVisibleCell().row;
      const CGridCellSpan vis = GetVisibleCellRange();
      const int v = vis.maxRow - vis.minRow;
      if (f >= 0 && f < GetRowCount())
        SetVScrollPos(m_geom.vScrollPos + (lastDataRow - f - (v - 2)) * m_geom.rowHeights[f]);
      viewport()->update();
      next.row = std::max(lastDataRow, m_geom.fixedRows);
      break;
    }
    default:
      return;
  }
  // A focus change outside a mouse operation repaints the new row as the selection.
  if (next != m_focusCell) {
    if (m_mouseMode == MOUSE_NOTHING) {
      m_mouseMode = m_listMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
      m_selectionStartCell = next;
      OnSelecting(next);
      m_mouseMode = MOUSE_NOTHING;
    }
    SetFocusCellPos(next);
    // A target still hidden after ScrollCellIntoView takes one more step in the key's direction.
    if (!IsCellVisible(next.row, next.column)) {
      ScrollCellIntoView(next.row, next.column);
      if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Left || key == Qt::Key_Right ||
          key == Qt::Key_Up || key == Qt::Key_Down) {
        if (rowChange || key == Qt::Key_Up || key == Qt::Key_Down) {
          if (extraV >= 0) OnVScroll(extraV);
        } else if (extraH >= 0) {
          if (m_board) m_board->StepHorizontal(extraH == SB_LINERIGHT ? 1 : 0);
          OnHScroll(extraH);
        }
      }
      viewport()->update();
    }
  }
  m_lastFocusCell = m_focusCell;
  // The board hears about the current row after every handled key, even when it did not change.
  if (m_board) m_board->SetCurrentRow(m_focusCell.row);
}

// ---- Qt events --------------------------------------------------------------------------

void CGridCtrl::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnLButtonDown(e->position().toPoint());
  else QAbstractScrollArea::mousePressEvent(e);
}

void CGridCtrl::mouseMoveEvent(QMouseEvent* e) {
  // The pointer reached the grid itself, so it has left a tip shown over a cell.
  if (m_titleTip && m_titleTip->isVisible()) m_titleTip->Hide();
  // Only the left button's state is passed; other buttons count as no button held.
  OnMouseMove(e->position().toPoint(), e->buttons() & Qt::LeftButton);
}

void CGridCtrl::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnLButtonUp(e->position().toPoint());
  else QAbstractScrollArea::mouseReleaseEvent(e);
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnLButtonDblClk(e->position().toPoint());
}

void CGridCtrl::wheelEvent(QWheelEvent* e) {
  OnMouseWheel(e->angleDelta().y());
  e->accept();
}

void CGridCtrl::keyPressEvent(QKeyEvent* e) {
  if (m_titleTip) m_titleTip->Hide();
  // Without a valid focus cell, keys go to the scroll area's own handling.
  if (!IsValidCell(m_focusCell.row, m_focusCell.column)) {
    QAbstractScrollArea::keyPressEvent(e);
    return;
  }
  OnKeyDown(e->key(), e->modifiers());
  // The character of the key follows its key press, as a typed character does.
  const QString t = e->text();
  // Delete is a key without a character.
  if (!t.isEmpty() && e->key() != Qt::Key_Delete && IsValidCell(m_focusCell.row, m_focusCell.column)) {
    // Named keys reach OnChar as virtual-key codes; any other key passes its first character.
    const int key = e->key() == Qt::Key_Backspace ? VK_BACK
                    : e->key() == Qt::Key_Tab     ? VK_TAB
                    : (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) ? VK_RETURN
                    : e->key() == Qt::Key_Escape  ? VK_ESCAPE
                                                  : static_cast<int>(t.at(0).unicode());
    OnChar(key, e->modifiers());
  }
}

void CGridCtrl::changeEvent(QEvent* e) {
  QAbstractScrollArea::changeEvent(e);
  if (e->type() != QEvent::PaletteChange && e->type() != QEvent::ApplicationPaletteChange) return;
  const QPalette pal = QApplication::palette();
  const COLORREF text = FromQColor(pal.color(QPalette::WindowText));
  const COLORREF window = FromQColor(pal.color(QPalette::Base));
  const COLORREF face = FromQColor(pal.color(QPalette::Button));
  const COLORREF shadow = FromQColor(pal.color(QPalette::Shadow));
  // Colours that still equal the old system colour follow the new palette; colours the owner set
  // are kept.
  if (m_textColour == m_sysTextColour) m_textColour = text;
  if (m_bkColour == m_sysWindowColour) m_bkColour = window;
  if (m_outsideColour == m_sysShadowColour) m_outsideColour = shadow;
  if (m_fixedTextColour == m_sysTextColour) m_fixedTextColour = text;
  if (m_fixedBkColour == m_sysFaceColour) m_fixedBkColour = face;
  m_sysTextColour = text;
  m_sysWindowColour = window;
  m_sysFaceColour = face;
  m_sysShadowColour = shadow;
  m_wheelScrollLines = QApplication::wheelScrollLines();
  viewport()->update();
}

bool CGridCtrl::focusNextPrevChild(bool next) {
  // Tab moves between cells while the grid wants it and Ctrl is up.
  if (m_wantTab && !(QApplication::keyboardModifiers() & Qt::ControlModifier)) return false;
  return QAbstractScrollArea::focusNextPrevChild(next);
}
