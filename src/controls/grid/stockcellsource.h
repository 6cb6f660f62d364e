#pragma once
// What a grid over the document's report rows shows in the cells of a row's stock. The grid
// knows rows, not columns: its owner hands in the source with the document
// (CGridCtrl::SetDataSource); the quote board's is BoardCells().
#include <string>

#include "controls/grid/gridtypes.h"

class CPlimoDoc;
struct StockRecord;

class IStockCellSource {
 public:
  virtual ~IStockCellSource() = default;
  // Fills cell.text and cell.textColour for the column id; an unknown id leaves both alone.
  virtual void Fill(CPlimoDoc& doc, const StockRecord& stock, int columnId, CGridCellData& cell) const = 0;
  // The number the row sorts by in the column.
  virtual float SortValue(CPlimoDoc& doc, const StockRecord& stock, int columnId) const = 0;
  // Stores an edited cell text into the stock; false when refused.
  virtual bool Store(CPlimoDoc& doc, StockRecord& stock, int columnId, const std::string& text) const = 0;
  virtual bool IsReadOnly(int columnId) const = 0;
};
