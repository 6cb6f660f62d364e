// Where rows and columns lie: visible spans, hit tests, rectangles and the early-hidden rule.
#include <gtest/gtest.h>

#include "controls/grid/gridgeometry.h"

namespace {

// A header of 23 pixels, 20 data rows of 20, a fixed column of 45 and 5 columns of 60, in a
// client area of 300 x 223: the header and ten data rows fit exactly.
CGridGeometry Sample() {
  CGridGeometry g;
  g.rowHeights.assign(21, 20);
  g.rowHeights[0] = 23;
  g.columnWidths = {45, 60, 60, 60, 60, 60};
  g.fixedRows = 1;
  g.fixedColumns = 1;
  g.clientWidth = 300;
  g.clientHeight = 223;
  return g;
}

TEST(GridGeometry, VisibleSpansFollowTheScrollPositions) {
  CGridGeometry g = Sample();
  EXPECT_EQ(g.GetVisibleCellRange(), CGridCellSpan(1, 1, 10, 5));
  // 45 + 4 x 60 = 285: the fifth column is cut by the 300-pixel edge.
  EXPECT_EQ(g.GetFullyVisibleCellRange(), CGridCellSpan(1, 1, 10, 4));
  g.vScrollPos = 40;  // two rows down
  g.hScrollPos = 1;   // any part of a column scrolls it away
  EXPECT_EQ(g.GetFirstVisibleCell(), CGridCellPos(3, 2));
  EXPECT_EQ(g.GetVisibleCellRange(), CGridCellSpan(3, 2, 12, 5));
  g.clientHeight = 230;  // row 13 shows in part
  EXPECT_EQ(g.GetVisibleCellRange().maxRow, 13);
  EXPECT_EQ(g.GetFullyVisibleCellRange().maxRow, 12);
}

TEST(GridGeometry, HitTests) {
  const CGridGeometry g = Sample();
  struct Case {
    int x, y;
    bool allowFixed;
    CGridCellPos want;
  } cases[] = {
      {10, 5, true, {0, 0}},
      {10, 5, false, {-1, -1}},
      {44, 22, true, {0, 0}},
      {45, 23, true, {1, 1}},
      {104, 42, true, {1, 1}},
      {105, 43, true, {2, 2}},
      {-1, 30, true, {1, -1}},
      {346, 30, true, {1, -1}},  // right of the last column
      {50, 23 + 20 * 20, true, {-1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(g.HitTestCell(c.x, c.y, c.allowFixed), c.want);
  }
}

TEST(GridGeometry, CellRectanglesAreInclusiveAndScrolled) {
  CGridGeometry g = Sample();
  GridRect r;
  ASSERT_TRUE(g.GetCellRect(2, 3, r));
  EXPECT_EQ(r.left, 45 + 120);
  EXPECT_EQ(r.top, 43);
  EXPECT_EQ(r.right, 45 + 180 - 1);
  EXPECT_EQ(r.bottom, 62);
  g.vScrollPos = 20;
  EXPECT_FALSE(g.GetCellRect(1, 3, r));  // scrolled off above
  ASSERT_TRUE(g.GetCellRect(0, 3, r));   // the header never scrolls
  EXPECT_EQ(r.top, 0);
  ASSERT_TRUE(g.GetCellRect(2, 0, r));
  EXPECT_EQ(r.top, 23);
  EXPECT_FALSE(g.GetCellRect(21, 0, r));
}

TEST(GridGeometry, DataRowsCountAsHiddenOneHeaderEarly) {
  const CGridGeometry g = Sample();
  // Visibility counts data rows from twice the header height: row 9 starts at 46 + 160 = 206
  // (visible), row 10 at 226, below the 223 bottom (hidden), although it is on the screen.
  EXPECT_TRUE(g.IsCellVisible(9, 1));
  EXPECT_FALSE(g.IsCellVisible(10, 1));
  EXPECT_TRUE(g.IsCellVisible(0, 5));
  EXPECT_FALSE(g.IsCellVisible(1, 6));  // no such column
  // The fifth column starts at 285, left of the 300 edge; a sixth would start past it.
  EXPECT_TRUE(g.IsCellVisible(1, 5));
  CGridGeometry narrow = g;
  narrow.clientWidth = 285;
  EXPECT_FALSE(narrow.IsCellVisible(1, 5));
}

}  // namespace
