/*
 * GridFixture::Build fills the inherited board with generated stocks, then makes a CGridCtrl whose
 * columns take their ids from BoardColumns in order, and hands it the fixture's doc, BoardCells
 * and state as its data source. It also gives the grid the RecordingBoard as its board link. Tests
 * call Build before Show and before any use of grid, which stays null until Build runs.
 */
#pragma once
// A quote-board grid over a BoardFixture: board columns, rows over generated stocks, and a
// board link that records what the grid asks of the board.
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "controls/grid/gridctrl.h"
#include "controls/grid/quoteboardlink.h"
#include "quoteboard/boardcells.h"

namespace zvtest {

// Each override appends its argument to a vector in call order, so a test can compare the exact
// sequence the grid sent.
struct RecordingBoard : IQuoteBoardLink {
  std::vector<int> pageRequests;
  std::vector<std::string> sectorPages;
  std::vector<int> currentRows;
  std::vector<int> horizontalSteps;
  void SendPageRequest(int flag) override { pageRequests.push_back(flag); }
  // The document pointer and the last argument are ignored, and the call always reports 1.
  int ShowSectorPage(CPlimoDoc*, const std::string& code, int) override {
    sectorPages.push_back(code);
    return 1;
  }
  void SetCurrentRow(int row) override { currentRows.push_back(row); }
  void StepHorizontal(int right) override { horizontalSteps.push_back(right); }
};

// Index c here is grid column c, so with three fixed columns the first three ids are the fixed
// ones.
inline const std::vector<int>& BoardColumns() {
  static const std::vector<int> ids = {5000, 5001, 5002, 5014, 5007, 5012, 5008, 5010};
  return ids;
}

// Stocks 600000, 600001, ... with last = prevClose + change(i); the grid has rows + extra
// rows (the rows past the data row count stay empty).
class GridFixture : public BoardFixture {
 public:
  void Build(int rows, int extraRows = 0) {
    std::vector<int> stockSlots;
    for (int i = 0; i < rows; ++i) {
      char code[8];
      // The buffer holds six digits plus the terminator, e.g. i = 1 gives 600001.
      std::snprintf(code, sizeof code, "6%05d", i % 100000);
      stockSlots.push_back(Add(code, KIND_SH_A, "股票" + std::to_string(i)));
    }
    for (int i = 0; i < rows; ++i) {
      StockRecord* s = Stock(stockSlots[static_cast<size_t>(i)]);
      s->prevClose = 10.0f;
      // The price stays within 9.5 to 10.5: i = 0 gives (0 - 5) * 0.1, so 9.5, and i = 1 gives 7 -
      // 5 = 2, so 10.2.
      s->price = 10.0f + static_cast<float>((i * 7) % 11 - 5) * 0.1f;
      s->volume = 1000.0f * static_cast<float>(i + 1);
    }
    SetRows(stockSlots);
    grid = std::make_unique<CGridCtrl>();
    // One header row, then the stock rows, then the empty rows.
    grid->SetRowCount(rows + 1 + extraRows);
    grid->SetColumnCount(static_cast<int>(BoardColumns().size()));
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(3);
    for (int c = 0; c < static_cast<int>(BoardColumns().size()); ++c)
      grid->SetColumnInfo(c, DT_SINGLELINE | DT_VCENTER, BoardColumnCaption(doc, BoardColumns()[c]),
                          BoardColumns()[c], 0);
    grid->SetDataSource(&doc, &BoardCells(), &state);
    // This count includes the header, so rows from rows + 1 up show no stock.
    grid->SetDataRowCount(rows + 1);
    grid->SetListMode(true);
    grid->SetBoard(&board);
  }
  void Show(int width, int height) {
    grid->resize(width, height);
    grid->show();
    (void)QTest::qWaitForWindowExposed(grid.get());
    grid->activateWindow();
    grid->setFocus();
    (void)QTest::qWaitForWindowActive(grid.get());
  }

  // board is declared before grid and so is destroyed after it, which keeps the pointer given to
  // SetBoard valid for the grid's whole life.
  RecordingBoard board;
  std::unique_ptr<CGridCtrl> grid;
};

}  // namespace zvtest
