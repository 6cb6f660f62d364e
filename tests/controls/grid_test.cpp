// The grid over quote-board rows: model, cells, painting, sorting, focus and timer 215.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "grid_fixture.h"
#include "platform/gbk.h"
#include "datastore/prompt_recorder.h"
#include "platform/paths.h"
#include "support/qtwait.h"

using namespace zvtest;

namespace {

QRgb Pixel(COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

TEST(GridModel, CountsSizesAndColumns) {
  CGridCtrl grid;
  EXPECT_EQ(grid.GetRowCount(), 0);
  EXPECT_EQ(grid.GetColumnCount(), 0);
  const QFontMetrics fm(grid.GetGridFont());
  EXPECT_EQ(grid.GetDefaultRowHeight(), fm.height() + fm.leading() + 9);
  EXPECT_EQ(grid.GetDefaultColumnWidth(), 9 + 8 * fm.averageCharWidth());
  ASSERT_TRUE(grid.SetRowCount(10));
  ASSERT_TRUE(grid.SetColumnCount(30));
  EXPECT_EQ(grid.GetRowHeight(9), grid.GetDefaultRowHeight());
  // The column block holds 30 records: a 31st column is refused and nothing changes.
  EXPECT_FALSE(grid.SetColumnCount(31));
  EXPECT_EQ(grid.GetColumnCount(), 30);
  EXPECT_TRUE(grid.SetColumnWidth(0, 100));
  EXPECT_EQ(grid.GetColumnWidth(0), 45);
  EXPECT_TRUE(grid.SetColumnWidth(4, 100));
  EXPECT_EQ(grid.GetColumnWidth(4), 100);
  EXPECT_FALSE(grid.SetColumnWidth(4, -1));
  EXPECT_FALSE(grid.SetRowHeight(10, 5));
  EXPECT_EQ(grid.GetColumnWidth(30), -1);
  // Deleting the focus column keeps the row and moves the focus to column 0; deleting a column
  // left of it moves the focus one left.
  grid.SetFocusCell(3, 5);
  grid.DeleteColumn(5);
  EXPECT_EQ(grid.GetFocusCell(), CGridCellPos(3, 0));
  grid.SetFocusCell(3, 6);
  grid.DeleteColumn(2);
  EXPECT_EQ(grid.GetFocusCell(), CGridCellPos(3, 5));
  EXPECT_EQ(grid.GetColumnCount(), 28);
  // Captions keep at most 51 bytes; formats lose centring and ellipsis and gain DT_RIGHT.
  grid.SetColumnInfo(1, DT_CENTER | DT_END_ELLIPSIS | DT_VCENTER, std::string(80, 'x'), 5007, 9);
  const GridColumnInfo* info = grid.GetColumnInfo(1);
  EXPECT_EQ(std::string(info->caption).size(), 51u);
  EXPECT_EQ(info->format, DT_RIGHT | DT_VCENTER);
  EXPECT_EQ(info->columnId, 5007);
}

class GridBoard : public ::testing::Test {
 protected:
  GridFixture fx;
};

TEST_F(GridBoard, CellsStatesAndEmptyRows) {
  fx.Build(12, 3);
  CGridCtrl& g = *fx.grid;
  g.SetFocusCell(7, 4);
  g.SetSortColumn(4, false);
  for (int c = 0; c < g.GetColumnCount(); ++c) EXPECT_EQ(g.GetItemState(7, c) & GVIS_SELECTED, GVIS_SELECTED) << c;
  for (int r = 1; r < 13; ++r) EXPECT_EQ(g.GetItemState(r, 4) & GVIS_SELECTED, GVIS_SELECTED) << r;
  EXPECT_EQ(g.GetItemState(6, 5) & GVIS_SELECTED, 0u);
  // The sort column's stripe ends with the rows that show a stock.
  for (int r = 13; r < 16; ++r) EXPECT_EQ(g.GetItemState(r, 4) & GVIS_SELECTED, 0u) << r;
  // Header: captions centred; rows at or past the data row count have no text.
  EXPECT_EQ(zv::GbkToUtf8(g.GetItemText(0, 3)), "涨幅");
  EXPECT_EQ(g.GetItemFormat(0, 3), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EXPECT_EQ(g.GetItemText(13, 1), "");
  EXPECT_EQ(g.GetItemText(-1, 1), "");
  EXPECT_EQ(g.GetItemText(2, 1), "600001");
  EXPECT_EQ(g.GetItemBkColour(2, 1), kBoardBg);
  // Code and name are read-only; an edit of a price reaches the record through the table.
  EXPECT_FALSE(g.IsCellEditable(2, 1));
  EXPECT_TRUE(g.IsCellEditable(2, 4));
  EXPECT_FALSE(g.SetItemText(2, 1, "999999"));
  EXPECT_TRUE(g.SetItemText(2, 4, "12.34"));
  EXPECT_FLOAT_EQ(fx.state.m_hReportRows[1].stock->price, 12.34f);
  // A row whose record lost its stock fills nothing.
  fx.state.m_hReportRows[2].stock = nullptr;
  CGridCellData cell;
  EXPECT_FALSE(g.FillCell(cell, 3, 4));
}

TEST_F(GridBoard, RowNumbersOnTheSectorPage) {
  fx.Build(8);
  // Sector entries, the entry at row 3 open with its three stocks below it.
  const int states[] = {2, 2, 3, 1, 1, 1, 2, 2};
  for (int i = 0; i < 8; ++i) fx.state.m_hReportRows[i].state = states[i];
  fx.grid->m_openSectorRow = 3;
  fx.grid->m_sectorRowShift = 3;
  const char* want[] = {"1", "2", "3", "1", "2", "3", "4", "5"};
  for (int r = 1; r <= 8; ++r) EXPECT_EQ(fx.grid->GetItemText(r, 0), want[r - 1]) << r;
}

TEST_F(GridBoard, PaintingStripesSortHeaderAndFocusRow) {
  fx.Build(10);
  CGridCtrl& g = *fx.grid;
  g.m_drawGridLine = false;
  g.m_gridColour = 0x808080;
  g.SetSortColumn(3, true);
  g.SetFocusCell(4, 4);
  QImage image(700, 300, QImage::Format_RGB32);
  g.RenderToImage(image);
  auto at = [&](int row, int col, int dx, int dy) {
    GridRect r;
    EXPECT_TRUE(g.GetCellRect(row, col, r));
    return image.pixel(r.left + dx, r.top + dy);
  };
  // Odd data rows are striped, even ones keep the cell background; the header keeps its own.
  EXPECT_EQ(at(1, 5, 2, 2), Pixel(0x808080));
  EXPECT_EQ(at(3, 5, 2, 2), Pixel(0x808080));
  EXPECT_EQ(at(2, 5, 2, 2), Pixel(kBoardBg));
  EXPECT_EQ(at(0, 5, 2, 2), Pixel(kBoardBg));
  // The sort column and the focus row carry the selection fill, header cell included.
  EXPECT_EQ(at(2, 3, 2, 2), Pixel(g.m_selectedFillColour));
  EXPECT_EQ(at(4, 6, 2, 2), Pixel(g.m_selectedFillColour));
  EXPECT_EQ(at(0, 3, 2, 2), Pixel(g.m_selectedFillColour));
  // The sort triangle: ascending has a white base line, descending a black top line 3 higher.
  GridRect h;
  ASSERT_TRUE(g.GetCellRect(0, 3, h));
  const int mid = (h.top + h.bottom) / 2;
  EXPECT_EQ(image.pixel(h.right - 9, mid + 4), qRgb(255, 255, 255));
  g.SetSortColumn(3, false);
  g.RenderToImage(image);
  EXPECT_EQ(image.pixel(h.right - 9, mid - 5), qRgb(0, 0, 0));
  EXPECT_NE(image.pixel(h.right - 9, mid + 4), qRgb(255, 255, 255));
  // With grid lines on there are no stripes.
  g.m_drawGridLine = true;
  g.RenderToImage(image);
  EXPECT_EQ(at(1, 5, 2, 2), Pixel(kBoardBg));
}

TEST_F(GridBoard, RenderedCellsShowTheText) {
  fx.Build(3, 2);
  QImage image(700, 120, QImage::Format_RGB32);
  fx.grid->RenderToImage(image);
  // Light text on the dark board: the cells with text hold light pixels, empty ones none.
  auto count = [&](int row, int col) {
    GridRect r;
    EXPECT_TRUE(fx.grid->GetCellRect(row, col, r));
    int n = 0;
    for (int y = r.top; y <= r.bottom && y < image.height(); ++y)
      for (int x = r.left; x <= r.right; ++x) n += qGray(image.pixel(x, y)) > 96;
    return n;
  };
  EXPECT_GT(count(1, 1), 10);
  EXPECT_GT(count(0, 2), 10);  // the header caption
  EXPECT_EQ(count(4, 1), 0);   // past the data rows
}

TEST_F(GridBoard, SortByValueDescendingFirst) {
  fx.Build(40);
  CGridCtrl& g = *fx.grid;
  fx.state.m_hReportRows[5].stock->prevClose = 0;  // sorts as 0
  g.SetFocusCell(3, 3);
  ASSERT_TRUE(g.SortColumn(3, false));
  EXPECT_EQ(g.GetFocusCell(), CGridCellPos(-1, -1));
  std::vector<float> keys;
  for (int r = 1; r <= 40; ++r) keys.push_back(g.GetSortValue(r, 3));
  EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend()));
  EXPECT_NEAR(keys.front(), 5.0f, 1e-4);
  ASSERT_TRUE(g.SortColumn(3, true));
  keys.clear();
  for (int r = 1; r <= 40; ++r) keys.push_back(g.GetSortValue(r, 3));
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // Every stock is still on the board exactly once.
  std::vector<std::string> codes;
  for (int r = 1; r <= 40; ++r) codes.push_back(g.GetItemText(r, 1));
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(std::unique(codes.begin(), codes.end()), codes.end());
  EXPECT_EQ(codes.size(), 40u);
}

TEST_F(GridBoard, SortRangesThatAreNotOne) {
  fx.Build(5);
  CGridCtrl& g = *fx.grid;
  const std::string before = g.GetItemText(2, 1);
  EXPECT_FALSE(g.SortByValue(3, true, 2, 2));
  EXPECT_FALSE(g.SortByValue(8, true, 1, -1));
  EXPECT_EQ(g.GetItemText(2, 1), before);
  // Fixed columns are not sorted and the call succeeds.
  EXPECT_TRUE(g.SortColumn(1, true));
  EXPECT_EQ(g.GetItemText(2, 1), before);
  // Text sort by code, largest first.
  ASSERT_TRUE(g.SortByText(1, false));
  EXPECT_EQ(g.GetItemText(1, 1), "600004");
  EXPECT_EQ(g.GetItemText(5, 1), "600000");
}

TEST_F(GridBoard, FocusNotifications) {
  fx.Build(5);
  QSignalSpy spy(fx.grid.get(), &CGridCtrl::notify);
  fx.grid->SetFocusCell(2, 3);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), GVN_SELCHANGED);
  fx.grid->SetFocusCellPos(CGridCellPos(2, 3));  // the same cell: nothing
  EXPECT_EQ(spy.count(), 1);
  fx.grid->SetFocusCell(4, 3);
  ASSERT_EQ(spy.count(), 3);
  EXPECT_EQ(spy.at(1), (QList<QVariant>{GVN_SELCHANGING, 2, 3}));
  EXPECT_EQ(spy.at(2), (QList<QVariant>{GVN_SELCHANGED, 4, 3}));
  fx.grid->SetMouseMode(7004);
  EXPECT_EQ(fx.grid->GetMouseMode(), MOUSE_SELECT_CELLS);
  fx.grid->SetMouseMode(7000);
  EXPECT_EQ(fx.grid->GetMouseMode(), MOUSE_SELECT_CELLS);
  fx.grid->SetMouseMode(7005);
  EXPECT_EQ(fx.grid->GetMouseMode(), MOUSE_NOTHING);
  EXPECT_FALSE(fx.grid->Geometry().IsValidSpan(fx.grid->GetSelectedSpan()));
}

TEST_F(GridBoard, OnePageRequestPerBurstOfScrolling) {
  fx.Build(200);
  fx.Show(600, 300);
  CGridCtrl& g = *fx.grid;
  g.m_serverPaging = true;
  g.OnPagingTimer();  // the one armed at creation
  fx.board.pageRequests.clear();
  for (int i = 0; i < 5; ++i) g.OnVScroll(SB_LINEDOWN);
  EXPECT_TRUE(g.PagingTimer().isActive());
  EXPECT_EQ(g.PagingTimer().interval(), 100);
  EXPECT_TRUE(fx.board.pageRequests.empty());
  EXPECT_TRUE(WaitFor([&] { return !fx.board.pageRequests.empty(); }));
  EXPECT_EQ(fx.board.pageRequests, std::vector<int>{1});
  EXPECT_FALSE(g.PagingTimer().isActive());
  EXPECT_EQ(g.m_lastVScrollTime, 0);
  // Five lines down by the first visible row's height each.
  EXPECT_EQ(g.GetFirstVisibleCell().row, 6);
  // The thumb sets the position without a request of its own until the timer runs.
  g.OnVScroll(SB_THUMBPOSITION, g.GetRowHeight(1) * 20);
  EXPECT_EQ(g.GetFirstVisibleCell().row, 21);
  // Without server paging the timer runs on and asks for nothing.
  g.m_serverPaging = false;
  g.OnVScroll(SB_LINEUP);
  QTest::qWait(250);
  EXPECT_TRUE(g.PagingTimer().isActive());
  EXPECT_EQ(fx.board.pageRequests.size(), 1u);
}

TEST_F(GridBoard, VerticalAndHorizontalScrolling) {
  fx.Build(100);
  fx.Show(400, 300);
  CGridCtrl& g = *fx.grid;
  const int h = g.GetRowHeight(1);
  g.OnVScroll(SB_PAGEDOWN);
  EXPECT_EQ(g.GetVScrollPos(), g.Geometry().clientHeight - g.GetFixedRowHeight());
  g.OnVScroll(SB_BOTTOM);
  EXPECT_EQ(g.GetVScrollPos(), g.GetVScrollMax());
  EXPECT_EQ(g.GetVScrollMax(), 100 * h - 1);
  g.OnVScroll(SB_TOP);
  EXPECT_EQ(g.GetVScrollPos(), 0);
  g.OnVScroll(SB_LINEUP);  // at the top: nothing
  EXPECT_EQ(g.GetVScrollPos(), 0);
  // Horizontal: the grid keeps the position itself; SB_LEFT shows the first data column.
  ASSERT_GT(g.GetHScrollMax(), 0);
  g.OnHScroll(SB_LINERIGHT);
  EXPECT_EQ(g.GetFirstVisibleCell().column, 4);
  g.OnHScroll(SB_LEFT);
  EXPECT_EQ(g.GetHScrollPos(), 0);
  EXPECT_EQ(g.GetFirstVisibleCell().column, 3);
}

}  // namespace

namespace {

TEST(GridModel, ExpandToFitSpreadsTheDifference) {
  CGridCtrl grid;
  grid.SetRowCount(4);
  grid.SetColumnCount(5);
  for (int c = 0; c < 5; ++c) grid.SetColumnWidth(c, 60);  // column 0 becomes 45
  grid.SetClientSize(45 + 4 * 60 + 17, 200);
  grid.ExpandColumnsToFit();
  EXPECT_EQ(grid.GetColumnWidth(0), 45 + 4);
  EXPECT_EQ(grid.GetColumnWidth(1), 60 + 4);
  EXPECT_EQ(grid.GetColumnWidth(2), 60 + 3);
  EXPECT_EQ(grid.GetTotalWidth(), 45 + 4 * 60 + 17);
  grid.SetClientSize(grid.GetTotalWidth() - 7, 200);
  grid.ExpandColumnsToFit();  // -7 over 5: one less each, two more from the first
  EXPECT_EQ(grid.GetColumnWidth(0), 45 + 4 - 2);
  EXPECT_EQ(grid.GetColumnWidth(2), 60 + 3 - 1);
  EXPECT_EQ(grid.GetColumnWidth(4), 60 + 3 - 1);
}

TEST(GridModel, InsertAndDeleteRowsAndColumns) {
  CGridCtrl grid(3, 2, 1, 0);
  grid.SetFocusCell(2, 1);
  EXPECT_EQ(grid.InsertRow("", 1), 1);
  EXPECT_EQ(grid.GetRowCount(), 4);
  EXPECT_EQ(grid.GetFocusCell(), CGridCellPos(-1, -1));
  EXPECT_TRUE(grid.DeleteRow(0));
  EXPECT_EQ(grid.GetFixedRowCount(), 0);
  EXPECT_FALSE(grid.DeleteRow(3));
  grid.SetFixedRowCount(1);
  grid.DeleteNonFixedRows();
  EXPECT_EQ(grid.GetRowCount(), 1);
  EXPECT_EQ(grid.InsertColumn("c", DT_SINGLELINE, 0), 0);
  EXPECT_EQ(grid.GetColumnCount(), 3);
  EXPECT_EQ(grid.GetItemText(0, 0), "c");
  while (grid.GetColumnCount() < GRID_MAX_COLUMNS) grid.InsertColumn("x");
  EXPECT_EQ(grid.InsertColumn("one too many"), -1);
}

TEST_F(GridBoard, SaveAndLoadTexts) {
  fx.Build(2);
  PromptRecorder prompts;
  const std::string file = fx.root.file("grid.csv");
  ASSERT_TRUE(fx.grid->SaveToFile(file));
  std::string text;
  ASSERT_TRUE(zv::ReadWholeFile(file, text));
  EXPECT_EQ(zv::GbkToUtf8(text.substr(0, text.find("\r\n"))), "  ,代  码,证券名称,涨幅,最新,涨跌,总手,总额");
  EXPECT_NE(text.find(",600001,"), std::string::npos);
  CGridCtrl other;
  ASSERT_TRUE(other.LoadFromFile(file));
  EXPECT_EQ(other.GetColumnCount(), 8);
  EXPECT_EQ(other.GetRowCount(), 3);
  EXPECT_EQ(zv::GbkToUtf8(other.GetItemText(0, 1)), "代  码");
  EXPECT_TRUE(prompts.asked.empty());
  EXPECT_FALSE(other.LoadFromFile(fx.root.file("missing.csv")));
  EXPECT_FALSE(fx.grid->SaveToFile(fx.root.file("no/such/folder/grid.csv")));
  EXPECT_EQ(prompts.asked, (std::vector<std::string>{"Unable to load grid data", "Unable to save grid list"}));
}

}  // namespace
