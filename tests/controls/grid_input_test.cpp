// Keys, wheel and mouse on an offscreen grid, driven through QTest.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "grid_fixture.h"
#include "support/qtwait.h"

using namespace zvtest;

namespace {

class GridInput : public ::testing::Test {
 protected:
  void Build(int rows, int extraRows = 0) {
    fx.Build(rows, extraRows);
    fx.Show(500, 300);
  }
  QWidget* Port() { return fx.grid->viewport(); }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(fx.grid.get(), static_cast<Qt::Key>(key), mods);
  }
  QPoint Centre(int row, int col) {
    GridRect r;
    EXPECT_TRUE(fx.grid->GetCellRect(row, col, r));
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  GridFixture fx;
};

TEST_F(GridInput, ArrowsTabAndTheBoardsCurrentRow) {
  Build(30, 5);
  CGridCtrl& g = *fx.grid;
  g.SetFocusCell(1, 3);
  QSignalSpy spy(&g, &CGridCtrl::notify);
  Key(Qt::Key_Down);
  EXPECT_EQ(g.GetFocusCell(), CGridCellPos(2, 3));
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(0), (QList<QVariant>{GVN_SELCHANGING, 1, 3}));
  EXPECT_EQ(spy.at(1), (QList<QVariant>{GVN_SELCHANGED, 2, 3}));
  EXPECT_EQ(fx.board.currentRows.back(), 2);
  Key(Qt::Key_Up);
  Key(Qt::Key_Up);  // not into the header
  EXPECT_EQ(g.GetFocusCell(), CGridCellPos(1, 3));
  Key(Qt::Key_Left);  // not into the fixed columns
  EXPECT_EQ(g.GetFocusCell(), CGridCellPos(1, 3));
  Key(Qt::Key_Right);
  EXPECT_EQ(g.GetFocusCell(), CGridCellPos(1, 4));
  // Tab at the last column goes on to the first data column of the next row; Shift+Tab back.
  g.SetFocusCell(1, g.GetColumnCount() - 1);
  Key(Qt::Key_Tab);
  EXPECT_EQ(g.GetFocusCell(), CGridCellPos(2, 3));
  Key(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(g.GetFocusCell(), CGridCellPos(1, g.GetColumnCount() - 1));
  EXPECT_TRUE(g.hasFocus());
  // Down goes past the data rows into the empty rows, up to the grid's last row.
  g.SetFocusCell(34, 3);
  Key(Qt::Key_Down);
  EXPECT_EQ(g.GetFocusRow(), 35);
  Key(Qt::Key_Down);
  EXPECT_EQ(g.GetFocusRow(), 35);
}

TEST_F(GridInput, PageKeysHomeAndEnd) {
  Build(100, 10);
  CGridCtrl& g = *fx.grid;
  g.SetFocusCell(1, 3);
  Key(Qt::Key_PageDown);
  const int first = g.GetFirstVisibleCell().row;
  EXPECT_GT(first, 1);
  EXPECT_EQ(g.GetFocusRow(), first);  // moved by as many rows as the page scrolled
  Key(Qt::Key_End);
  EXPECT_EQ(g.GetFocusRow(), 100);  // the last data row, not the grid's last row
  Key(Qt::Key_PageDown);  // on the last screen: wraps to the top
  EXPECT_EQ(g.GetFocusRow(), 1);
  EXPECT_EQ(g.GetVScrollPos(), 0);
  Key(Qt::Key_PageDown);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(g.GetFocusRow(), 1);
  Key(Qt::Key_PageDown);
  Key(Qt::Key_PageDown);
  Key(Qt::Key_Home);
  EXPECT_EQ(g.GetFocusRow(), 1);
  EXPECT_EQ(g.GetVScrollPos(), 0);
}

TEST_F(GridInput, KeysScrollAHiddenFocusIntoView) {
  Build(100);
  CGridCtrl& g = *fx.grid;
  const int lastShown = g.GetVisibleCellRange().maxRow;
  g.SetFocusCell(lastShown - 1, 3);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Down);
  EXPECT_EQ(g.GetFocusRow(), lastShown + 2);
  EXPECT_TRUE(g.IsCellVisible(g.GetFocusRow(), 3));
  EXPECT_GT(g.GetFirstVisibleCell().row, 1);
}

TEST_F(GridInput, WheelScrollsLinesAndLeavesTheFocus) {
  Build(100);
  CGridCtrl& g = *fx.grid;
  g.SetFocusCell(2, 3);
  g.OnVScroll(SB_THUMBPOSITION, 10 * g.GetRowHeight(1));
  ASSERT_EQ(g.GetFirstVisibleCell().row, 11);
  g.m_wheelScrollLines = 3;
  const QPoint at = Centre(12, 4);
  QWheelEvent up(at, Port()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(Port(), &up);
  EXPECT_EQ(g.GetFirstVisibleCell().row, 8);
  QWheelEvent down(at, Port()->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(Port(), &down);
  EXPECT_EQ(g.GetFirstVisibleCell().row, 14);
  // Page mode: one page per notch.
  g.m_wheelScrollLines = -1;
  QApplication::sendEvent(Port(), &down);
  EXPECT_EQ(g.GetVScrollPos(), 13 * g.GetRowHeight(1) + 2 * (g.Geometry().clientHeight - g.GetFixedRowHeight()));
  EXPECT_EQ(g.GetFocusCell(), CGridCellPos(2, 3));
}

TEST_F(GridInput, ClickMovesTheFocusAndPostsClicked) {
  Build(5);
  CGridCtrl& g = *fx.grid;
  QSignalSpy clicked(&g, &CGridCtrl::clicked);
  QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, Centre(2, 4));
  EXPECT_EQ(g.GetFocusCell(), CGridCellPos(2, 4));
  EXPECT_TRUE(WaitFor([&] { return clicked.count() == 1; }));
  // A click in the fixed columns focuses the row's first data column.
  QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, Centre(4, 1));
  EXPECT_EQ(g.GetFocusCell(), CGridCellPos(4, 3));
  EXPECT_TRUE(WaitFor([&] { return clicked.count() == 2; }));
  // Below the last row nothing is hit and nothing is posted.
  QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, QPoint(200, g.Geometry().clientHeight - 1));
  QTest::qWait(20);
  EXPECT_EQ(clicked.count(), 2);
}

TEST_F(GridInput, HeaderClicksToggleTheSortAndAskForAPage) {
  Build(20);
  CGridCtrl& g = *fx.grid;
  g.SetFocusCell(4, 3);
  const QPoint h5 = Centre(0, 5), h6 = Centre(0, 6);
  QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, h5);
  EXPECT_EQ(g.GetSortColumn(), 5);
  EXPECT_FALSE(g.GetSortAscending());
  EXPECT_EQ(fx.board.pageRequests, std::vector<int>{1});
  EXPECT_EQ(g.GetFocusRow(), 4);  // the focus goes back to the row it was on
  QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, h5);
  EXPECT_TRUE(g.GetSortAscending());
  QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, h6);
  EXPECT_EQ(g.GetSortColumn(), 6);
  EXPECT_FALSE(g.GetSortAscending());
  EXPECT_EQ(fx.board.pageRequests.size(), 3u);
  // Row number and name never sort and leave the focus row.
  for (int col : {0, 2}) {
    QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, Centre(0, col));
    EXPECT_EQ(g.GetSortColumn(), 6);
    EXPECT_EQ(g.GetFocusRow(), 4);
  }
  // No sorting while a sector is open on the board.
  fx.state.m_hReportRows[10].state = REPORT_ROW_OPEN_SECTOR;
  EXPECT_FALSE(g.IsSectorListClosed());
  QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, h5);
  EXPECT_EQ(g.GetSortColumn(), 6);
  EXPECT_EQ(fx.board.pageRequests.size(), 3u);
}

TEST_F(GridInput, SectorListClosedReadsOnlyTheRowsThatExist) {
  Build(3);
  EXPECT_TRUE(fx.grid->IsSectorListClosed());
  fx.state.m_hReportRows[2].state = REPORT_ROW_OPEN_SECTOR;
  EXPECT_FALSE(fx.grid->IsSectorListClosed());
}

TEST_F(GridInput, FixedColumnClicksOpenAndCloseSectors) {
  Build(6);
  CGridCtrl& g = *fx.grid;
  fx.state.m_nReportPage = REPORT_PAGE_SECTOR;
  for (int i = 0; i < 6; ++i) fx.state.m_hReportRows[i].state = REPORT_ROW_SECTOR;
  g.m_openSectorRow = 0;
  QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, Centre(3, 0));
  EXPECT_EQ(g.m_openSectorRow, 3);
  ASSERT_EQ(fx.board.sectorPages.size(), 1u);
  EXPECT_EQ(fx.board.sectorPages[0], g.GetItemText(3, 1));
  fx.state.m_hReportRows[2].state = REPORT_ROW_OPEN_SECTOR;
  QTest::mouseClick(Port(), Qt::LeftButton, Qt::NoModifier, Centre(3, 0));
  EXPECT_EQ(g.m_openSectorRow, -1);
  ASSERT_EQ(fx.board.sectorPages.size(), 2u);
  EXPECT_EQ(fx.board.sectorPages[1], "");
}

TEST_F(GridInput, ColumnBorderDragResizes) {
  Build(5);
  CGridCtrl& g = *fx.grid;
  GridRect h;
  ASSERT_TRUE(g.GetCellRect(0, 4, h));
  const int before = g.GetColumnWidth(3);
  // Within 3 pixels right of the border between columns 3 and 4: sizes column 3.
  const QPoint border(h.left + 2, 5);
  QTest::mouseMove(Port(), border);
  EXPECT_EQ(g.GetMouseMode(), MOUSE_OVER_COL_DIVIDE);
  QTest::mousePress(Port(), Qt::LeftButton, Qt::NoModifier, border);
  QTest::mouseRelease(Port(), Qt::LeftButton, Qt::NoModifier, border);
  EXPECT_EQ(g.GetColumnWidth(3), before);  // released where pressed
  QTest::mouseMove(Port(), Centre(2, 5));
  QTest::mouseMove(Port(), border);
  QTest::mousePress(Port(), Qt::LeftButton, Qt::NoModifier, border);
  EXPECT_EQ(g.GetMouseMode(), MOUSE_SIZING_COL);
  QTest::mouseMove(Port(), border + QPoint(30, 0));
  QTest::mouseRelease(Port(), Qt::LeftButton, Qt::NoModifier, border + QPoint(30, 0));
  GridRect c3;
  ASSERT_TRUE(g.GetCellRect(0, 3, c3));
  EXPECT_EQ(g.GetColumnWidth(3), border.x() + 30 - c3.left);
  EXPECT_EQ(g.GetMouseMode(), MOUSE_NOTHING);
}

}  // namespace
