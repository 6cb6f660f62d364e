/*
 * Fills the quote board's row buffer for each page tab and works out what the board asks of the
 * server. Market pages copy one stock kind from the stock table. The watch, condition and sector
 * pages build rows from the block store or condition blocks and keep a key-to-code page map, which
 * PageMapStocks turns back into a list for a refill. Typed short codes become actions, and the
 * visible rows become a server page request whose returned code order ApplyServerOrder applies in
 * place. The local quick sorts, the tick clock, the 30-slot column-set editing and the menu
 * enables work only on values passed in.
 */
#include "quoteboard/reportpage.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "datastore/files/conditionblock.h"
#include "datastore/quotes/boardcolumns.h"
#include "datastore/quotes/ninerank.h"
#include "datastore/stockkind.h"
#include "net/protocol.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/userprofile.h"
#include "quoteboard/boardcells.h"

// The captions are held as UTF-8 and converted to GBK on each call; a tab outside
// 0..REPORT_TAB_COUNT-1 gives an empty string.
std::string ReportTabCaption(int tab) {
  static const char* const kCaptions[REPORT_TAB_COUNT] = {"上海A股", "深圳A股", "全部A股", "B股",  "中小板",  "创业板",
                                                          "基金",    "债券",    "板块",    "自选股", "条件选股"};
  if (tab < 0 || tab >= REPORT_TAB_COUNT) return {};
  return zv::Utf8ToGbk(kCaptions[tab]);
}

// Tabs 0 and 1 look up the sub-market in a five-entry table, and any sub-market outside 0..4 gives
// -1. Tabs 2..7 map linearly to kinds 13..18 (tab 4 gives 15). Every other tab gives -1.
int KindOfPage(int tab, int shMarket, int szMarket) {
  static const int kSh[5] = {KIND_SH_INDEX, KIND_SH_A, KIND_SH_B, KIND_SH_BOND, KIND_SH_FUND};
  static const int kSz[5] = {KIND_SZ_INDEX, KIND_SZ_A, KIND_SZ_B, KIND_SZ_BOND, KIND_SZ_FUND};
  if (tab == REPORT_TAB_SH) return shMarket >= 0 && shMarket < 5 ? kSh[shMarket] : -1;
  if (tab == REPORT_TAB_SZ) return szMarket >= 0 && szMarket < 5 ? kSz[szMarket] : -1;
  if (tab >= 2 && tab <= 7) return 13 + (tab - 2);
  return -1;
}

// Returns 0 without touching the rows when the table is closed, the kind has no stocks, or the
// fetch fails. Each filled row gets its table record, its code cut from the 16-byte entry field,
// key 0 and the plain state.
int FillKindRows(CPlimoDoc& doc, CBoardState& board, int kind) {
  CRealTimeData& table = doc.m_stockData;
  if (!table.IsOpen()) return 0;
  const int count = table.GetStockCount(kind);
  if (count <= 0) return 0;
  std::vector<StockIndexEntry> entries(static_cast<size_t>(count));
  // The aggregate kinds 14..18 leave the count as preset: then every entry was copied. (A preset
  // of 0 would also take a kind whose every stock was left out for full.)
  int copied = -1;
  if (!table.GetKindStocksEx(entries.data(), kind, copied)) return 0;
  // A count left at -1 means every entry of the kind was copied.
  if (copied < 0) copied = count;
  // The clamp keeps the loop inside entries, which was sized from GetStockCount.
  if (copied > count) copied = count;
  // A failed EnsureRows returns before any row is written.
  if (!board.EnsureRows(copied)) return -1;
  for (int i = 0; i < copied; ++i) {
    ReportRowRecord& row = board.m_hReportRows[i];
    row.stock = table.RecordAt(entries[static_cast<size_t>(i)].slot);
    zv::CopyGbkField(row.code, sizeof row.code, zv::FieldString(entries[static_cast<size_t>(i)].code, 16));
    row.key = 0;
    row.state = REPORT_ROW_PLAIN;
  }
  return copied;
}

// Any non-digit gives the None action. The n > 100000 check runs before each new digit, so n never
// passes 1000009 and cannot overflow; longer strings give None.
ShortCodeAction DescribeShortCode(std::string_view text) {
  ShortCodeAction a;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || n > 100000) return a;
    n = n * 10 + (c - '0');
  }
  // An empty text would leave n at 0, which no case below takes either.
  if (text.empty()) return a;
  static const int kRankKinds[7] = {-1, KIND_SH_A, KIND_SH_B, KIND_SZ_A, KIND_SZ_B, KIND_SH_BOND, KIND_SZ_BOND};
  static const int kRankColumns[6] = {-1, COL_VOLUME, COL_AMOUNT, COL_VOLUME_RATIO, COL_AMPLITUDE, COL_ORDER_RATIO};
  if (n == 3 || n == 4) {
    a.kind = ShortCodeKind::IndexChart;
    a.stockKind = n == 3 ? KIND_SH_INDEX : KIND_SZ_INDEX;
  } else if (n == 7) {
    a.kind = ShortCodeKind::ToggleIndexChart;
  } else if (n == 6 || n == 9) {
    a.kind = ShortCodeKind::ListPage;
    a.tab = n == 6 ? REPORT_TAB_WATCH : REPORT_TAB_SECTOR;
  } else if (n >= 11 && n <= 56 && n % 10 >= 1 && n % 10 <= 6) {
    a.kind = ShortCodeKind::Ranking;
    a.stockKind = kRankKinds[n % 10];
    a.columnId = kRankColumns[n / 10];
  } else if (n >= 60 && n <= 69) {
    // Both tables are indexed by n - 60: 61 opens tab 0 on KIND_SH_A and 65 opens tab 2 on kind
    // 13. These pairs match KindOfPage's 13 + (tab - 2).
    static const int kTabs[10] = {7, 0, 0, 1, 1, 2, 3, 4, 5, 6};
    static const int kKinds[10] = {18, KIND_SH_A, KIND_SH_B, KIND_SZ_A, KIND_SZ_B, 13, 14, 15, 16, 17};
    a.kind = ShortCodeKind::MarketPage;
    a.tab = kTabs[n - 60];
    a.stockKind = kKinds[n - 60];
  } else if (n >= 81 && n <= 89) {
    a.kind = ShortCodeKind::NineShow;
    a.nineMarket = NineMarketIndex(n, false);  // the board opens the dialog: 89 is its sector-index market
  } else if ((n >= 91 && n <= 99) || n == 991) {
    a.kind = ShortCodeKind::ChartPeriod;
    // 91..99 map to nine consecutive commands, so 93 gives ID_KV_MIN1_KLINE + 2. 991 can be
    // reached because numbers of up to seven digits are parsed.
    a.command = n == 991 ? ID_KV_MULTI_DAY : ID_KV_MIN1_KLINE + (n - 91);
  }
  return a;
}

// None and any value not listed fall through to "none".
std::string ShortCodeKindName(ShortCodeKind kind) {
  switch (kind) {
    case ShortCodeKind::IndexChart: return "index-chart";
    case ShortCodeKind::ToggleIndexChart: return "toggle-index-chart";
    case ShortCodeKind::ListPage: return "list-page";
    case ShortCodeKind::Ranking: return "ranking";
    case ShortCodeKind::MarketPage: return "market-page";
    case ShortCodeKind::NineShow: return "nine-pane";
    case ShortCodeKind::ChartPeriod: return "chart-period";
    case ShortCodeKind::None: break;
  }
  return "none";
}

// With wide set, the range grows by 60 rows on each side and the top stays at least 1. A top of
// 100 becomes 40, and a top of 30 becomes 1.
ReportPageRequest BuildPageRequest(const PageRequestInput& in, bool wide) {
  int top = in.visibleTop;
  int bottom = in.visibleBottom;
  if (wide) {
    top = top > 60 ? top - 60 : 1;
    bottom += 60;
  }
  // Only column ids in COL_ROW_NUMBER..COL_SERVER_SORT_LAST are sorted by the server; any other
  // column sends -1 for both sort fields.
  const bool serverSorts = in.sortColumnId >= COL_ROW_NUMBER && in.sortColumnId <= COL_SERVER_SORT_LAST;
  ReportPageRequest r{};
  r.pageKind = in.pageType;
  r.pageId = -1;
  if (in.pageType == PAGE_TYPE_MARKET) {
    r.pageId = in.pageKind;
    // Rows still downloading are not on the server's page yet.
    top -= in.unreceived;
    // The clamp is repeated because the subtraction can take the top below 1 again. For top 50 and
    // 10 unreceived, the top becomes 40.
    if (top < 1) top = 1;
  } else if (in.pageType == PAGE_TYPE_SECTOR) {
    r.pageId = in.pageSector;
  }
  r.sortColumn = serverSorts ? in.sortColumnId : -1;
  r.descending = serverSorts ? (in.ascending ? 0 : 1) : -1;
  // Grid row 1 is the first data row, hence the 0-based firstRow of top - 1. rowCount is one more
  // than the visible count: rows 5..24 ask for 21 rows from row 4.
  r.firstRow = top - 1;
  r.rowCount = bottom - top + 2;
  return r;
}


namespace {
// Codes compare as fixed 8-byte fields: bytes after the first NUL do not count.
std::string_view CodeKey(const char* code, size_t size) {
  size_t n = 0;
  while (n < size && code[n]) ++n;
  return {code, n};
}
}  // namespace

int ApplyServerOrder(ReportRowRecord* rows, int n, const std::vector<std::string>& codes) {
  // Null rows, n <= 0 or an empty code list leave the rows unchanged and return 0.
  if (!rows || n <= 0 || codes.empty()) return 0;
  // emplace keeps the first index of a code, so a repeated code in rows maps to its first row.
  std::unordered_map<std::string_view, int> firstRow;
  firstRow.reserve(static_cast<size_t>(n) * 2);
  for (int i = 0; i < n; ++i) firstRow.emplace(CodeKey(rows[i].code, sizeof rows[i].code), i);
  std::vector<ReportRowRecord> ordered;
  ordered.reserve(static_cast<size_t>(n));
  std::vector<char> named(static_cast<size_t>(n), 0);
  int openRow = 0;
  for (const std::string& code : codes) {
    // The loop stops once n rows are placed, so surplus codes are ignored.
    if (static_cast<int>(ordered.size()) >= n) break;
    // Server codes are matched on at most their first 8 bytes, and only up to a NUL, as the row
    // fields are.
    auto it = firstRow.find(CodeKey(code.data(), code.size() < 8 ? code.size() : 8));
    // A code naming no row, or a row already placed by an earlier duplicate code, is skipped.
    if (it == firstRow.end() || named[static_cast<size_t>(it->second)]) continue;
    named[static_cast<size_t>(it->second)] = 1;
    ordered.push_back(rows[it->second]);
    // openRow is the 1-based place of the open-sector row in the new order, but only when the
    // server names that row. If it is the third row placed, 3 is returned.
    if (ordered.back().state == REPORT_ROW_OPEN_SECTOR) openRow = static_cast<int>(ordered.size());
  }
  // Rows the order does not name follow in their old order: copying the named ones over the
  // first rows alone would show some rows twice and lose the rows they overwrote.
  for (int i = 0; i < n; ++i)
    if (!named[static_cast<size_t>(i)]) ordered.push_back(rows[i]);
  // The map's keys point into rows, so the copy back waits until every code is looked up.
  std::memcpy(rows, ordered.data(), ordered.size() * sizeof(ReportRowRecord));
  return openRow;
}

namespace {
// A partition around a copy of the middle row, recursing on both sides. The i < high and j > low
// bounds keep both scans inside the range. A range of one row or none returns false untouched.
template <typename Less>
bool QuickSortRows(ReportRowRecord* rows, int low, int high, Less less, bool swapEqual) {
  if (low >= high) return false;
  const ReportRowRecord pivot = rows[(low + high) / 2];
  int i = low, j = high;
  while (i <= j) {
    while (i < high && less(rows[i], pivot)) ++i;
    while (j > low && less(pivot, rows[j])) --j;
    if (i <= j) {
      // Equal means neither row is less than the other under the given order. With swapEqual
      // false, such pairs stay where they are; the indices still advance.
      const bool equal = !less(rows[i], rows[j]) && !less(rows[j], rows[i]);
      if (i != j && (swapEqual || !equal)) SwapReportRows(rows[i], rows[j]);
      ++i;
      --j;
    }
  }
  if (low < j) QuickSortRows(rows, low, j, less, swapEqual);
  if (i < high) QuickSortRows(rows, i, high, less, swapEqual);
  return true;
}
}  // namespace

bool SortReportRowsByKey(ReportRowRecord* rows, bool ascending, int low, int high) {
  if (ascending)
    return QuickSortRows(rows, low, high, [](const ReportRowRecord& a, const ReportRowRecord& b) { return a.key < b.key; }, false);
  return QuickSortRows(rows, low, high, [](const ReportRowRecord& a, const ReportRowRecord& b) { return a.key > b.key; }, false);
}

bool SortReportRowsByCode(ReportRowRecord* rows, bool ascending, int low, int high) {
  // The comparison runs over the whole code field and stops at a NUL. Rows with equal codes may
  // still be swapped, since swapEqual is true.
  auto cmp = [](const ReportRowRecord& a, const ReportRowRecord& b) { return std::strncmp(a.code, b.code, sizeof a.code); };
  if (ascending)
    return QuickSortRows(rows, low, high, [&](const ReportRowRecord& a, const ReportRowRecord& b) { return cmp(a, b) < 0; }, true);
  return QuickSortRows(rows, low, high, [&](const ReportRowRecord& a, const ReportRowRecord& b) { return cmp(a, b) > 0; }, true);
}

// Each call counts one tick per job. periodicWork fires every 5th tick. With sortSeconds 3, resort
// fires on ticks 1, 4, 7 and so on. A non-positive interval counts as 1, which means every tick.
BoardTimerSteps CBoardTimerClock::Tick(int sortSeconds, int pageSeconds, bool autoPage) {
  BoardTimerSteps s;
  if (!m_started) {
    // The first tick runs every job at once; each then waits its full interval.
    m_started = true;
    return {true, true, autoPage};
  }
  if (++m_work >= 5) {
    m_work = 0;
    s.periodicWork = true;
  }
  if (++m_sort >= (sortSeconds > 0 ? sortSeconds : 1)) {
    m_sort = 0;
    s.resort = true;
  }
  if (autoPage) {
    if (++m_page >= (pageSeconds > 0 ? pageSeconds : 1)) {
      m_page = 0;
      s.turnPage = true;
    }
  } else {
    // While auto paging is off the counter stays at 0, so turning it on waits a full page
    // interval.
    m_page = 0;
  }
  return s;
}

// The result is a copy of the prefix whose length GbkPrefixLength gives for kConditionNameBytes.
std::string CutConditionName(std::string_view gbkName) {
  return std::string(gbkName.substr(0, zv::GbkPrefixLength(gbkName, kConditionNameBytes)));
}

bool IsSafeListName(std::string_view gbkName) {
  // Empty names and the two directory names "." and ".." are refused outright.
  if (gbkName.empty() || gbkName == "." || gbkName == "..") return false;
  for (size_t i = 0; i < gbkName.size(); ++i) {
    const auto c = static_cast<unsigned char>(gbkName[i]);
    if (zv::IsGbkLead(c) && i + 1 < gbkName.size()) {
      ++i;  // a trail byte may be any value, '\\' (0x5C) included
      continue;
    }
    // A lead byte that ends the string has no trail, so it is checked here as a single byte.
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

int ColumnIdOfMenuCommand(int command, const std::function<bool(int)>& formulaOffered) {
  // Commands 180 and 181 are tested first, because they share the 1xx hundred with no other
  // mapping.
  if (command == 180) return COL_CHOICE_DELETE;
  if (command == 181) return COL_CHOICE_RESTORE;
  // Each hundred maps onto consecutive ids up to a ceiling, so 207 gives COL_NAME + 7 and 236
  // gives 0.
  switch (command / 100) {
    case 2: return command <= 235 ? COL_NAME + (command - 200) : 0;
    case 3: return command <= 304 ? COL_SPAN_AMOUNT + (command - 300) : 0;
    case 4: return command <= 421 ? COL_TOTAL_ASSETS + (command - 400) : 0;
    case 5: return command <= 509 ? COL_TOTAL_SHARES + (command - 500) : 0;
    case 6:
    case 7:
    case 8: {
      const int i = command - 600;
      // Commands 600..899 give formula index 0..299, so 705 asks about formula 105. An empty
      // callback, or a false answer, falls back to COL_FORMULA_FIRST.
      return formulaOffered && formulaOffered(i) ? COL_FORMULA_FIRST + i : COL_FORMULA_FIRST;
    }
    default: return 0;
  }
}

// Counts up to the first -1, or gives 30 when no slot holds -1.
int ColumnCountOfSet(const int32_t (&set)[30]) {
  int n = 0;
  while (n < 30 && set[n] != -1) ++n;
  return n;
}

ColumnChoiceResult ApplyColumnChoiceToSet(int32_t (&set)[30], int clickedColumn, int id) {
  ColumnChoiceResult r;
  if (id == COL_CHOICE_RESTORE) {
    // sizeof set covers all 30 slots, so the -1 terminators of the default set are copied too.
    std::memcpy(set, kDefaultReportColumnIds, sizeof set);
    r.changed = true;
    return r;
  }
  const int count = ColumnCountOfSet(set);
  if (id == COL_CHOICE_DELETE) {
    // Only the last column is offered for deletion, so the set stays contiguous.
    if (clickedColumn < 3 || clickedColumn != count - 1) return r;
    if (IsFormulaColumn(set[clickedColumn])) r.releasedFormula = set[clickedColumn];
    set[clickedColumn] = -1;
    r.changed = true;
    r.column = clickedColumn;
    return r;
  }
  // Id 0, which ColumnIdOfMenuCommand gives for unmapped commands, changes nothing.
  if (id <= 0) return r;
  int column = clickedColumn;
  if (column <= 0) {
    if (count >= 30) return r;
    // A clickedColumn of 0 appends rather than replacing slot 0. With 12 columns the new id goes
    // into slot 12.
    column = count;
    r.appended = true;
  } else if (column >= count) {
    return r;
  } else if (!IsFormulaColumn(id) && IsFormulaColumn(set[column])) {
    // A formula is reported as released only when a non-formula id replaces it; one formula
    // replacing another reports nothing.
    r.releasedFormula = set[column];
  }
  set[column] = id;
  r.changed = true;
  r.column = column;
  return r;
}

void StoreColumnSet(SysSettings& settings, const int32_t (&set)[30]) {
  // All 30 slots are copied, -1 terminators included.
  std::memcpy(settings.reportLayout.columnIds, set, sizeof set);
}

namespace {

// The key is the kind's prefix followed by at most 8 code bytes. PageMapStocks reads the kind back
// from the key's first two characters.
std::string KeyOf(int kind, const char* code) { return KindToPrefix(kind) + zv::FieldString(code, 8); }

StockRecord* FindInTable(CPlimoDoc& doc, const char* code, int kind) {
  StockRecord* s = nullptr;
  // Gives null when the table is closed or the code is not found under that kind.
  if (!doc.m_stockData.IsOpen() || !doc.m_stockData.FindStock(code, s, kind)) return nullptr;
  return s;
}

void SetRow(ReportRowRecord& row, StockRecord* stock, int state) {
  row.stock = stock;
  // The row's code is taken from the stock record, not from the list entry that led to it.
  zv::CopyGbkField(row.code, sizeof row.code, zv::FieldString(stock->code, sizeof stock->code));
  row.key = 0;
  row.state = state;
}

}  // namespace

bool HasBaseInfo(CPlimoDoc& doc, const StockRecord* stock) {
  if (doc.m_stockData.LinkedBaseInfo(stock)) return true;
  BaseInfoRecord* b = nullptr;
  // Falls back to a lookup by code and kind, and needs a non-null record as well as success.
  return doc.m_stockData.FindBaseInfo(zv::FieldString(stock->code, sizeof stock->code).c_str(), stock->kind, b) && b;
}

ListPageFill FillListRows(CPlimoDoc& doc, CBoardState& board, const std::vector<StockListItem>& list, int pageMap) {
  ListPageFill fill;
  fill.listed = static_cast<int>(list.size());
  // The map is cleared before EnsureRows, so a failed fill leaves it empty.
  auto& map = board.m_pageStockMaps[pageMap];
  map.clear();
  if (!board.EnsureRows(fill.listed)) {
    fill.filled = -1;
    return fill;
  }
  for (const StockListItem& item : list) {
    const std::string code = zv::FieldString(item.code, sizeof item.code);
    StockRecord* s = FindInTable(doc, code.c_str(), item.kind);
    // Entries missing from the table count in listed but get neither a row nor a map key. A
    // duplicate entry gets two rows but only one key.
    if (!s) continue;
    SetRow(board.m_hReportRows[fill.filled++], s, REPORT_ROW_PLAIN);
    map[KeyOf(item.kind, code.c_str())] = code;
  }
  return fill;
}

std::vector<StockListItem> WatchGroupStocks(CPlimoDoc& doc, const std::string& gbkGroup) {
  std::vector<StockListItem> list;
  if (!doc.m_blockStore.IsOpen()) return list;
  // The literal group name selects every marked stock; any other name is looked up as an XML
  // group. A closed store gives an empty list.
  if (gbkGroup == zv::Utf8ToGbk("自选股"))
    doc.m_blockStore.GetChooseMarkedStocks(list);
  else
    doc.m_blockStore.GetStockArrayXML(gbkGroup, list);
  return list;
}

std::vector<StockCodeEntry> SelfStockEntries(const ReportRowRecord* rows, int n) {
  std::vector<StockCodeEntry> out;
  for (int i = 0; i < n; ++i) {
    if (!rows[i].stock) continue;
    const int kind = rows[i].stock->kind;
    // Sectors get "BL", Shanghai-market kinds and KIND_SH_FUND get "SH", and everything else gets
    // "SZ". The code is cut at 6 bytes or its first NUL.
    const char* market = kind == KIND_SECTOR ? "BL" : GetMarketOfKind(kind) == MARKET_SH || kind == KIND_SH_FUND ? "SH" : "SZ";
    out.push_back(zv::net::MakeStockCodeEntry(market + std::string(rows[i].code, strnlen(rows[i].code, 6))));
  }
  return out;
}

SectorPageFill FillSectorRows(CPlimoDoc& doc, CBoardState& board, const std::string& sectorCode) {
  SectorPageFill fill;
  fill.caption = zv::Utf8ToGbk("板块股票");
  CBlockStore& store = doc.m_blockStore;
  // The sector map is cleared before anything can fail, so every return leaves it fresh.
  board.m_pageStockMaps[PAGE_MAP_SECTOR].clear();
  if (!store.IsOpen()) return fill;
  std::vector<StockListItem> members;
  BlockRecord* open = nullptr;
  if (!sectorCode.empty() && store.FindBlockByCode(open, sectorCode.c_str()) && open) {
    fill.sectorNumber = CodeToNumber(zv::FieldString(open->code, sizeof open->code));
    if (!store.GetStocksOfBlock(members, open->code)) {
      // When listing the members fails, the page stays empty: nothing is filled and no sector
      // counts as open.
      fill.membersListed = false;
      board.m_szCurSector.clear();
      return fill;
    }
    board.m_szCurSector = sectorCode;
    fill.caption = zv::FieldString(open->name, sizeof open->name);
  } else {
    open = nullptr;
    board.m_szCurSector.clear();
  }
  const int blocks = store.GetBlockCount();
  // listed counts every block plus every member, which is an upper bound on the rows written. The
  // loop guards keep writes inside that buffer.
  fill.listed = static_cast<int>(members.size()) + blocks;
  if (!board.EnsureRows(fill.listed)) {
    fill.filled = -1;
    return fill;
  }
  auto& map = board.m_pageStockMaps[PAGE_MAP_SECTOR];
  for (int j = 0; j < blocks && fill.filled < fill.listed; ++j) {
    BlockRecord* b = store.GetBlockAt(j);
    if (!b) break;
    const std::string code = zv::FieldString(b->code, sizeof b->code);
    StockRecord* s = FindInTable(doc, code.c_str(), KIND_SECTOR);
    // A sector whose pseudo-stock is missing gets no row, and when it is the open sector its
    // members are not listed either.
    if (!s) continue;
    const int at = fill.filled++;
    SetRow(board.m_hReportRows[at], s, REPORT_ROW_SECTOR);
    const std::string name = zv::FieldString(b->name, sizeof b->name);
    // Sector rows are keyed by name, while member rows are keyed by kind prefix and code.
    map[name] = name;
    if (b != open) continue;
    // Grid row 0 is the header, so the open sector at row index 2 is grid row 3, and its members
    // follow from index 3.
    fill.openGridRow = at + 1;
    for (const StockListItem& m : members) {
      if (fill.filled >= fill.listed) break;
      const std::string mcode = zv::FieldString(m.code, sizeof m.code);
      StockRecord* ms = FindInTable(doc, mcode.c_str(), m.kind);
      if (!ms || !HasBaseInfo(doc, ms)) continue;
      SetRow(board.m_hReportRows[fill.filled++], ms, REPORT_ROW_SECTOR_MEMBER);
      map[KeyOf(m.kind, mcode.c_str())] = mcode;
      ++fill.memberRows;
    }
    // The open state is set after the members are written, replacing the REPORT_ROW_SECTOR state
    // that SetRow gave the row.
    board.m_hReportRows[at].state = REPORT_ROW_OPEN_SECTOR;
  }
  return fill;
}

std::vector<StockListItem> ConditionListStocks(CPlimoDoc& doc, const std::string& gbkName, bool& found) {
  std::vector<StockListItem> list;
  found = false;
  // Only the first block with the name is read. An empty block still sets found.
  for (const CConditionBlock* b : doc.m_conditionBlocks) {
    if (b->m_strName != gbkName) continue;
    found = true;
    for (const ConditionBlockItem& it : b->m_items) {
      StockListItem s{};
      zv::CopyGbkField(s.code, sizeof s.code, zv::FieldString(it.code, sizeof it.code));
      s.kind = it.kind;
      list.push_back(s);
    }
    break;
  }
  return list;
}

std::vector<StockListItem> PageMapStocks(const std::unordered_map<std::string, std::string>& map) {
  std::vector<std::string> keys;
  keys.reserve(map.size());
  for (const auto& [key, code] : map) keys.push_back(key);
  // The keys are sorted because unordered_map iteration order is unspecified. This groups the
  // stocks by prefix and then by code.
  std::sort(keys.begin(), keys.end());
  std::vector<StockListItem> list;
  for (const std::string& key : keys) {
    StockListItem s{};
    zv::CopyGbkField(s.code, sizeof s.code, map.at(key));
    s.kind = PrefixToKind(std::string_view(key).substr(0, 2));
    list.push_back(s);
  }
  return list;
}

PageStep NextKindPage(int tab, int shMarket, int szMarket) {
  // Shanghai sub-markets 0..4 are followed by Shenzhen from 0, and Shenzhen 4 is followed by tab
  // 2.
  if (tab == REPORT_TAB_SH) return shMarket >= 4 ? PageStep{REPORT_TAB_SZ, shMarket, 0} : PageStep{tab, shMarket + 1, szMarket};
  if (tab == REPORT_TAB_SZ) return szMarket >= 4 ? PageStep{2, shMarket, szMarket} : PageStep{tab, shMarket, szMarket + 1};
  // The condition tab wraps to Shanghai sub-market 0; the other tabs step to the next one.
  if (tab >= REPORT_TAB_CONDITION) return PageStep{REPORT_TAB_SH, 0, szMarket};
  return PageStep{tab + 1, shMarket, szMarket};
}

// Only the fields that pick the page are set; the rest of step keeps the caller's values.
bool PageOfKind(int kind, PageStep& step) {
  switch (kind) {
    case 0: case 1: case 2: step.tab = REPORT_TAB_SH; step.shMarket = kind; return true;
    case 3: case 4: case 5: step.tab = REPORT_TAB_SZ; step.szMarket = kind - 3; return true;
    case 6: step.tab = REPORT_TAB_SH; step.shMarket = 3; return true;
    case 7: step.tab = REPORT_TAB_SZ; step.szMarket = 3; return true;
    case 8: step.tab = REPORT_TAB_SH; step.shMarket = 4; return true;
    case 9: step.tab = REPORT_TAB_SZ; step.szMarket = 4; return true;
    default:
      // This inverts KindOfPage's 13 + (tab - 2): kind 15 gives tab 4. Kinds 10..12 and above 18
      // have no tab.
      if (kind >= 13 && kind <= 18) {
        step.tab = kind - 11;
        return true;
      }
      return false;
  }
}

BoardMenuEnables BoardMenuEnablesFor(int tab, int shMarket, int szMarket, bool emptyCode, const BoardMenuEnables& previous) {
  BoardMenuEnables e = previous;
  e.deleteCondition = tab == REPORT_TAB_CONDITION;
  if (tab == REPORT_TAB_SH || tab == REPORT_TAB_SZ) {
    // Sub-market 0 is the index market, whose rows offer neither adding to a sector nor base
    // information.
    const bool indexMarket = (tab == REPORT_TAB_SH ? shMarket : szMarket) == 0;
    e.allWatch = !emptyCode;
    e.addToSector = e.baseInfo = !emptyCode && !indexMarket;
    e.deleteFromPage = false;
  } else if (tab >= REPORT_TAB_SECTOR && tab <= REPORT_TAB_CONDITION) {
    e.deleteFromPage = e.baseInfo = !emptyCode;
    e.allWatch = false;
    e.addToSector = true;
  }
  return e;
}

// Rows without a stock keep whatever key they had, yet still take part in the sort. The amount is
// scaled so that 25,000,000 ranks as 2500. With n of 1 or less, the sort returns at once.
void RankRows(CPlimoDoc& doc, ReportRowRecord* rows, int n, int columnId) {
  for (int i = 0; i < n; ++i) {
    if (!rows[i].stock) continue;
    float v = BoardSortValue(doc, *rows[i].stock, columnId);
    if (columnId == COL_AMOUNT) v /= 10000.0f;
    rows[i].key = v;
  }
  SortReportRowsByKey(rows, false, 0, n - 1);
}
