#pragma once
// The stock chooser's lists without a window: its source entries (markets, the watch list,
// sectors, the board's page and the condition-result lists), the stocks a source holds, and
// the 16-byte entries it hands over.
#include <cstdint>
#include <string>
#include <vector>

class CPlimoDoc;

// Range codes beyond the stock kinds.
constexpr int32_t RANGE_WATCH_LIST = 20, RANGE_SECTOR_FIRST = 1000, RANGE_CONDITION_FIRST = 2000,
                  RANGE_BOARD_PAGE = 3000;

struct StockSourceEntry {
  std::string text;  // GBK
  int32_t data;      // a stock kind, RANGE_WATCH_LIST, RANGE_SECTOR_FIRST + i, ...
};

// Tabs "所有个股" and "常用板块": the markets, the watch list, then one entry per live sector
// (RANGE_SECTOR_FIRST + its index in sectorNames, which is refilled).
std::vector<StockSourceEntry> MarketSourceEntries(CPlimoDoc& doc, std::vector<std::string>& sectorNames);
// Tab "选股结果": the board's page, then the condition-result lists in list order.
std::vector<StockSourceEntry> PickSourceEntries(const CPlimoDoc& doc);

struct ChooserStock {
  std::string name, code;  // GBK
  int32_t kind;
};
// The stocks of a market, watch-list or sector entry, in the source's order; stocks missing from
// the stock table are skipped.
std::vector<ChooserStock> StocksOfSource(CPlimoDoc& doc, int32_t data, const std::vector<std::string>& sectorNames);

#pragma pack(push, 1)
struct ChosenStockEntry {
  char text[12];      // at most 9 bytes, NUL-terminated, zero-filled
  int32_t rangeCode;  // ~kind for a stock, else the source's data
};
#pragma pack(pop)
static_assert(sizeof(ChosenStockEntry) == 16);

// The text is cut to 9 bytes at a character boundary, so no half character is handed over.
ChosenStockEntry PackChosenEntry(const std::string& gbkText, int32_t rangeCode);
