/*
 * Builds the chooser's list contents from the document: source entries tagged with a range code,
 * the stocks behind a source code, and the fixed 16-byte entry handed on for a chosen item. Range
 * codes below RANGE_WATCH_LIST are stock kinds passed straight to the stock table. Sector codes
 * index into the sector-name vector that MarketSourceEntries fills, so StocksOfSource must get the
 * same vector from the latest call.
 */
#include "controls/stockselect/stockselect.h"

#include <cstring>

#include "datastore/document/plimodoc.h"
#include "datastore/files/conditionblock.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"

std::vector<StockSourceEntry> MarketSourceEntries(CPlimoDoc& doc, std::vector<std::string>& sectorNames) {
  static const struct {
    const char* utf8;
    int32_t data;
  } kMarkets[] = {{"上证指数", 0}, {"上证Ａ股", 1}, {"上证Ｂ股", 2}, {"上证债券", 6}, {"上证基金", 8},
                  {"深证指数", 3}, {"深证Ａ股", 4}, {"深证Ｂ股", 5}, {"深证债券", 7}, {"深圳基金", 9},
                  {"板块指数", 12}, {"自选股", RANGE_WATCH_LIST}};
  std::vector<StockSourceEntry> out;
  // Each built-in name is stored as GBK, the same as the sector names read from the block store.
  for (const auto& m : kMarkets) out.push_back({zv::Utf8ToGbk(m.utf8), m.data});
  sectorNames.clear();
  // With the block store closed, the sector list stays empty and only the fixed entries are
  // returned.
  if (doc.m_blockStore.IsOpen()) doc.m_blockStore.GetBlockNameList(sectorNames);
  for (size_t i = 0; i < sectorNames.size(); ++i)
    out.push_back({sectorNames[i], RANGE_SECTOR_FIRST + static_cast<int32_t>(i)});
  return out;
}

std::vector<StockSourceEntry> PickSourceEntries(const CPlimoDoc& doc) {
  std::vector<StockSourceEntry> out{{zv::Utf8ToGbk("当前页"), RANGE_BOARD_PAGE}};
  for (size_t i = 0; i < doc.m_conditionBlocks.size(); ++i)
    if (doc.m_conditionBlocks[i])
      out.push_back({doc.m_conditionBlocks[i]->m_strName, RANGE_CONDITION_FIRST + static_cast<int32_t>(i)});
  return out;
}

std::vector<ChooserStock> StocksOfSource(CPlimoDoc& doc, int32_t data, const std::vector<std::string>& sectorNames) {
  std::vector<ChooserStock> out;
  if (!doc.m_stockData.IsOpen()) return out;
  auto add = [&](const StockRecord* r) {
    out.push_back({zv::FieldString(r->name, sizeof r->name), zv::FieldString(r->code, sizeof r->code), r->kind});
  };
  auto addListed = [&](const std::vector<StockListItem>& list) {
    for (const StockListItem& item : list) {
      StockRecord* r = nullptr;
      if (doc.m_stockData.FindStock(item.code, r, item.kind) > 0 && r) add(r);
    }
  };
  if (data == RANGE_WATCH_LIST) {
    if (!doc.m_blockStore.IsOpen()) return out;
    std::vector<StockListItem> watched;
    doc.m_blockStore.GetChooseMarkedStocks(watched);
    addListed(watched);
  } else if (data >= 0 && data < RANGE_WATCH_LIST) {
    const int n = doc.m_stockData.GetStockCount(data);
    for (int i = 0; i < n; ++i) {
      StockRecord* r = nullptr;
      if (doc.m_stockData.GetStockByIndex(data, i, r) > 0 && r) add(r);
    }
  } else if (data >= RANGE_SECTOR_FIRST && data - RANGE_SECTOR_FIRST < static_cast<int32_t>(sectorNames.size())) {
    if (!doc.m_blockStore.IsOpen()) return out;
    std::vector<StockListItem> members;
    doc.m_blockStore.GetStocksOfBlockByName(members, sectorNames[static_cast<size_t>(data - RANGE_SECTOR_FIRST)].c_str());
    addListed(members);
  }
  return out;
}

ChosenStockEntry PackChosenEntry(const std::string& gbkText, int32_t rangeCode) {
  ChosenStockEntry e;
  // Zeroing first leaves the bytes after the copied text at 0. With at most 9 bytes copied into
  // the 12-byte field, the text is always NUL-terminated.
  std::memset(&e, 0, sizeof e);
  const size_t n = zv::GbkPrefixLength(gbkText, 9);
  std::memcpy(e.text, gbkText.data(), n);
  e.rangeCode = rangeCode;
  return e;
}
