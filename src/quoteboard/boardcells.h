#pragma once
// What a quote-board cell shows for a column id: text (GBK), colour and sort value, from the
// row's stock record, its base information and the document's colours and minute spans.
// Plain code: the grid calls it once per cell through BoardCells().
#include <string>

#include "controls/grid/gridtypes.h"
#include "controls/grid/stockcellsource.h"
#include "datastore/document/plimodoc.h"
#include "datastore/quotes/boardcolumns.h"
#include "datastore/quotes/colouritems.h"

// Fills cell.text and cell.textColour for the column id; an unknown id leaves both alone.
void FillBoardCellContent(CPlimoDoc& doc, const StockRecord& stock, int columnId, CGridCellData& cell);
// The number the row sorts by in the column; 0 for ids without one.
float BoardSortValue(CPlimoDoc& doc, const StockRecord& stock, int columnId);
// Stores an edited cell text into the record through the table's validated setter. Code and
// name are read-only; ids without a stored field store nothing. False when refused.
bool StoreBoardCell(CPlimoDoc& doc, StockRecord& stock, int columnId, const std::string& text);
bool IsBoardCellReadOnly(int columnId);

// The minute span of a per-minute column (COL_SPAN_AMOUNT..COL_SPAN_RISE_SPEED) from the document's settings.
int BoardMinuteSpan(const CPlimoDoc& doc, int columnId);
// The trading-minute index of the stock's market, 0..239.
int BoardCurrentMinute(const CPlimoDoc& doc, const StockRecord& stock);
// Header caption (GBK) of a column id, the per-minute spans filled in.
std::string BoardColumnCaption(const CPlimoDoc& doc, int columnId);
// The column picker's own caption of an id (some differ from the header's).
std::string BoardPickerCaption(const CPlimoDoc& doc, int columnId);

// The functions above as the cell source a grid over the document's report rows is given.
const IStockCellSource& BoardCells();
