/*
 * Computes where the grid's rows and columns lie in the client area from their sizes, the fixed
 * row and column counts and the scroll positions. GetFirstVisibleCell turns the scroll offsets
 * into the first scrollable row and column. The visible range, hit testing, cell origins and
 * visibility all build on it, placing fixed cells from 0 and scrollable cells after the fixed
 * part. Rectangles are inclusive, so their right and bottom are one pixel short of the end.
 */
#include "controls/grid/gridgeometry.h"

#include <algorithm>

int CGridGeometry::FixedRowHeight() const {
  int h = 0;
  // The loop stops at the row count, so a fixed count larger than the grid adds only the rows that
  // exist.
  for (int r = 0; r < fixedRows && r < RowCount(); ++r) h += rowHeights[r];
  return h;
}

int CGridGeometry::FixedColumnWidth() const {
  int w = 0;
  for (int c = 0; c < fixedColumns && c < ColumnCount(); ++c) w += columnWidths[c];
  return w;
}

int CGridGeometry::TotalHeight() const {
  int h = 0;
  for (int v : rowHeights) h += v;
  return h;
}

int CGridGeometry::TotalWidth() const {
  int w = 0;
  for (int v : columnWidths) w += v;
  return w;
}

CGridCellPos CGridGeometry::GetFirstVisibleCell() const {
  int col = fixedColumns, x = 0;
  while (x < hScrollPos && col < ColumnCount() - 1) x += columnWidths[col++];
  int row = fixedRows, y = 0;
  while (y < vScrollPos && row < RowCount() - 1) y += rowHeights[row++];
  return {row, col};
}

CGridCellSpan CGridGeometry::VisibleRange(bool fully, GridRect* rect) const {
  const CGridCellPos tl = GetFirstVisibleCell();
  int y = FixedRowHeight(), row = tl.row;
  for (; row < RowCount(); ++row) {
    y += rowHeights[row];
    // The loop stops at the first row whose bottom reaches the client height. With client 100,
    // fixed 20 and rows of 30, the bottoms are 50, 80 and 110, so it stops at the third.
    if (y >= clientHeight) break;
  }
  // When every row fits, the loop runs past the end, so the index is clamped to the last row.
  int maxRow = std::min(row, RowCount() - 1);
  // For fully visible cells, that last row is dropped when it sticks out, as 110 > 100 does; an
  // exact fit keeps it.
  if (fully && row < RowCount() && y > clientHeight) --maxRow;
  int x = FixedColumnWidth(), col = tl.column;
  for (; col < ColumnCount(); ++col) {
    x += columnWidths[col];
    if (x >= clientWidth) break;
  }
  int maxCol = std::min(col, ColumnCount() - 1);
  if (fully && col < ColumnCount() && x > clientWidth) --maxCol;
  // The rectangle spans the visible cells, clipped to the client area.
  if (rect) *rect = GridRect{0, 0, std::min(x, clientWidth) - 1, std::min(y, clientHeight) - 1};
  return {tl.row, tl.column, maxRow, maxCol};
}

CGridCellSpan CGridGeometry::GetVisibleCellRange(GridRect* rect) const { return VisibleRange(false, rect); }
CGridCellSpan CGridGeometry::GetFullyVisibleCellRange() const { return VisibleRange(true, nullptr); }

namespace {

// The index along one axis at pos: fixed parts from 0, the rest from the first visible one;
// -1 before the start, past the end, or in the fixed part when it is not allowed.
int HitAxis(int pos, const std::vector<int>& sizes, int fixedCount, int fixedSize, int firstVisible,
            bool allowFixed) {
  // For example, with fixedSize 20, rows of 30, first visible 3 and pos 55, the edge goes to 50
  // and then 80 > 55, so the result is row 4.
  if (pos < 0 || (pos < fixedSize && !allowFixed)) return -1;
  int edge = pos < fixedSize ? 0 : fixedSize;
  const int from = pos < fixedSize ? 0 : firstVisible;
  const int to = pos < fixedSize ? fixedCount : static_cast<int>(sizes.size());
  for (int i = from; i < to; ++i) {
    edge += sizes[static_cast<size_t>(i)];
    if (edge > pos) return i;
  }
  // Positions past the last cell give -1.
  return -1;
}

}  // namespace

CGridCellPos CGridGeometry::HitTestCell(int x, int y, bool allowFixed) const {
  const CGridCellPos tl = GetFirstVisibleCell();
  return {HitAxis(y, rowHeights, fixedRows, FixedRowHeight(), tl.row, allowFixed),
          HitAxis(x, columnWidths, fixedColumns, FixedColumnWidth(), tl.column, allowFixed)};
}

bool CGridGeometry::GetCellOrigin(int row, int col, int& x, int& y) const {
  if (!IsValidCell(row, col)) return false;
  const CGridCellPos tl = GetFirstVisibleCell();
  // Scrollable cells above or left of the first visible one have no origin; cells beyond the
  // client area still get one.
  if ((row >= fixedRows && row < tl.row) || (col >= fixedColumns && col < tl.column)) return false;
  x = 0;
  if (col < fixedColumns) {
    for (int c = 0; c < col; ++c) x += columnWidths[c];
  } else {
    x = FixedColumnWidth();
    for (int c = tl.column; c < col; ++c) x += columnWidths[c];
  }
  y = 0;
  if (row < fixedRows) {
    for (int r = 0; r < row; ++r) y += rowHeights[r];
  } else {
    y = FixedRowHeight();
    for (int r = tl.row; r < row; ++r) y += rowHeights[r];
  }
  return true;
}

bool CGridGeometry::GetCellRect(int row, int col, GridRect& rect) const {
  int x = 0, y = 0;
  if (!GetCellOrigin(row, col, x, y)) return false;
  rect = GridRect{x, y, x + columnWidths[col] - 1, y + rowHeights[row] - 1};
  return true;
}

bool CGridGeometry::IsCellVisible(int row, int col) const {
  if (!IsValidCell(row, col)) return false;
  const CGridCellPos tl = GetFirstVisibleCell();
  if ((row >= fixedRows && row < tl.row) || (col >= fixedColumns && col < tl.column)) return false;
  int x = 0, c = 0;
  if (col >= fixedColumns) { x = FixedColumnWidth(); c = tl.column; }
  // A column counts as visible when its left edge lies inside the client width, so a partly shown
  // column is visible.
  for (; c <= col; ++c) {
    if (x >= clientWidth) return false;
    x += columnWidths[c];
  }
  int y = 0, r = 0;
  if (row >= fixedRows) { y = 2 * FixedRowHeight(); r = tl.row; }
  for (; r <= row; ++r) {
    if (y >= clientHeight) return false;
    y += rowHeights[r];
  }
  return true;
}
