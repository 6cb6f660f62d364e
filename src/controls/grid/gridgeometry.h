#pragma once
// Where the grid's rows and columns lie in its client area: sizes, the two scroll positions
// and the client size in, visible spans, hit tests and cell rectangles out. No window needed.
#include <vector>

#include "controls/grid/gridtypes.h"

struct GridRect {  // right and bottom inclusive
  int left = 0, top = 0, right = -1, bottom = -1;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

class CGridGeometry {
 public:
  std::vector<int> rowHeights;
  std::vector<int> columnWidths;
  int fixedRows = 0;
  int fixedColumns = 0;
  int vScrollPos = 0;  // pixels
  int hScrollPos = 0;
  int clientWidth = 0;
  int clientHeight = 0;

  int RowCount() const { return static_cast<int>(rowHeights.size()); }
  int ColumnCount() const { return static_cast<int>(columnWidths.size()); }
  bool IsValidCell(int row, int col) const {
    return row >= 0 && row < RowCount() && col >= 0 && col < ColumnCount();
  }
  bool IsValidSpan(const CGridCellSpan& s) const {
    return s.minRow >= 0 && s.minCol >= 0 && s.maxRow >= 0 && s.maxCol >= 0 &&
           s.maxRow < RowCount() && s.maxCol < ColumnCount() && s.minRow <= s.maxRow &&
           s.minCol <= s.maxCol;
  }

  int FixedRowHeight() const;
  int FixedColumnWidth() const;
  int TotalHeight() const;
  int TotalWidth() const;

  CGridCellPos GetFirstVisibleCell() const;
  // Non-fixed cells at least partly shown; rect (optional) gets the area they cover, its
  // right and bottom edges cut at the client edge.
  CGridCellSpan GetVisibleCellRange(GridRect* rect = nullptr) const;
  CGridCellSpan GetFullyVisibleCellRange() const;
  CGridCellPos HitTestCell(int x, int y, bool allowFixed) const;
  bool GetCellOrigin(int row, int col, int& x, int& y) const;
  bool GetCellRect(int row, int col, GridRect& rect) const;
  // A data row counts as hidden once it comes within one header height of the bottom: the
  // keyboard scrolls that much early.
  bool IsCellVisible(int row, int col) const;

 private:
  CGridCellSpan VisibleRange(bool fully, GridRect* rect) const;
};
