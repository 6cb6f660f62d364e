#pragma once
// The quote board's page logic, kept free of widgets so that it is tested without a window:
// which stocks a page lists, the short codes, the server page request and the two row sorts.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "datastore/quotes/reportrow.h"
#include "net/protocol.h"
#include "quoteboard/boardstate.h"

// Page tabs of the board.
constexpr int REPORT_TAB_SH = 0;
constexpr int REPORT_TAB_SZ = 1;
constexpr int REPORT_TAB_SECTOR = 8;
constexpr int REPORT_TAB_WATCH = 9;
constexpr int REPORT_TAB_CONDITION = 10;
constexpr int REPORT_TAB_COUNT = 11;

// Page types of the page request.
constexpr int32_t PAGE_TYPE_MARKET = 0;
constexpr int32_t PAGE_TYPE_WATCH = 1;
constexpr int32_t PAGE_TYPE_SECTOR = 2;
constexpr int32_t PAGE_TYPE_CONDITION = 3;

// GBK caption of a tab ("上海A股" ...).
std::string ReportTabCaption(int tab);
// The stock kind a tab shows for the two sub-markets (0..4 each), -1 for list tabs.
int KindOfPage(int tab, int shMarket, int szMarket);

// Fills the board's rows of a market page in code order; the number of rows filled, -1 when the
// row buffer cannot be had (nothing is copied then).
int FillKindRows(CPlimoDoc& doc, CBoardState& board, int kind);

// What a typed or handed-over short code does.
enum class ShortCodeKind { None, IndexChart, ToggleIndexChart, ListPage, Ranking, MarketPage, NineShow, ChartPeriod };
struct ShortCodeAction {
  ShortCodeKind kind = ShortCodeKind::None;
  int tab = -1;          // page tab shown
  int stockKind = -1;    // kind of the market page, the ranking or the index chart
  int columnId = -1;     // ranking column
  int nineMarket = -1;   // market choice of the nine-pane ranking
  int command = -1;      // command sent to the chart view
};
ShortCodeAction DescribeShortCode(std::string_view text);
std::string ShortCodeKindName(ShortCodeKind kind);

// What the page request is built from: the board's page and the grid's visible rows.
struct PageRequestInput {
  int32_t pageType = -1;
  int32_t pageKind = -1;     // market page
  int32_t pageSector = -1;   // sector page
  int visibleTop = 1;        // first and last visible grid rows (row 0 is the header)
  int visibleBottom = 1;
  int sortColumnId = -1;     // the grid's sort column id, -1 none
  bool ascending = true;
  int unreceived = 0;        // stocks of the kind still being downloaded
};
ReportPageRequest BuildPageRequest(const PageRequestInput& in, bool wide);

// Reorders rows 0..n-1 by the server's codes (a code names the first row with that code;
// codes without a row are passed over; the rows not named follow in their old order).
// Returns the new 1-based row of the open sector's entry when it moved, else 0.
int ApplyServerOrder(ReportRowRecord* rows, int n, const std::vector<std::string>& codes);

// Quick sorts of rows low..high inclusive; false when low >= high. Rows with equal keys are
// never exchanged by the key sort.
bool SortReportRowsByKey(ReportRowRecord* rows, bool ascending, int low, int high);
bool SortReportRowsByCode(ReportRowRecord* rows, bool ascending, int low, int high);

// Timer steps of one board tick, from the seconds each job has waited.
struct BoardTimerSteps {
  bool periodicWork = false;  // the document's work and the nine-pane refresh, every 5 s
  bool resort = false;
  bool turnPage = false;
};
class CBoardTimerClock {
 public:
  BoardTimerSteps Tick(int sortSeconds, int pageSeconds, bool autoPage);

 private:
  bool m_started = false;
  int m_work = 0, m_sort = 0, m_page = 0;
};

// Condition-result list names: cut at a character boundary to what the index stores, and
// refused when they could leave the block folder.
constexpr size_t kConditionNameBytes = 12;
std::string CutConditionName(std::string_view gbkName);
bool IsSafeListName(std::string_view gbkName);

// Column choices of the picker's menu commands: COL_CHOICE_DELETE, COL_CHOICE_RESTORE, a column
// id, COL_FORMULA_FIRST + formula number (COL_FORMULA_FIRST when the formula is not offered), 0
// for other numbers.
// formulaOffered tells whether indicator formula i carries its common flag.
int ColumnIdOfMenuCommand(int command, const std::function<bool(int)>& formulaOffered);

// A column choice applied to the current column set (30 slots, -1 after the last).
struct ColumnChoiceResult {
  bool changed = false;
  int column = -1;          // the slot written or cleared
  bool appended = false;    // a column was added at the end
  int releasedFormula = -1; // a formula id that left the set: its record is to be released
};
// clickedColumn -1 or 0 adds a column (refused at 30); COL_CHOICE_DELETE clears the clicked
// (last) slot; COL_CHOICE_RESTORE restores the default set.
ColumnChoiceResult ApplyColumnChoiceToSet(int32_t (&set)[30], int clickedColumn, int id);
int ColumnCountOfSet(const int32_t (&set)[30]);
// Copies set 0 into the settings' stored list, so that the next start shows it.
void StoreColumnSet(SysSettings& settings, const int32_t (&set)[30]);

// The board's page maps (CBoardState::m_pageStockMaps) of the three list pages.
constexpr int PAGE_MAP_WATCH = 0;
constexpr int PAGE_MAP_SECTOR = 1;
constexpr int PAGE_MAP_CONDITION = 2;

// A list page's fill: the size of the list it was built from (entries missing from the stock
// table count too) and the rows filled, -1 when the row buffer cannot be had.
struct ListPageFill {
  int listed = 0;
  int filled = 0;
};
// Rows of a stock list in list order; the page map is rebuilt with key -> code of every row.
ListPageFill FillListRows(CPlimoDoc& doc, CBoardState& board, const std::vector<StockListItem>& list, int pageMap);

// The stocks of a watch-list group ("自选股": every watched stock).
std::vector<StockListItem> WatchGroupStocks(CPlimoDoc& doc, const std::string& gbkGroup);
// 10-byte subscription entries of the rows: "SH"/"SZ" ("BL" for sectors), code, two zeros.
std::vector<StockCodeEntry> SelfStockEntries(const ReportRowRecord* rows, int n);

// The stock has base information (its link, or a record of its code and kind).
bool HasBaseInfo(CPlimoDoc& doc, const StockRecord* stock);

// The sector page: every live sector whose pseudo-stock is in the table (state 2), the open one
// (state 3) followed by its members with base information (state 1).
struct SectorPageFill {
  int listed = 0;          // sectors plus members listed
  int filled = 0;          // -1: no row buffer
  int openGridRow = -1;    // grid row of the open sector's entry
  int memberRows = 0;
  int sectorNumber = -1;   // CodeToNumber of the open sector
  bool membersListed = true;  // false: the sector's members could not be listed (empty page)
  std::string caption;     // GBK text of the sector tab
};
// The open sector is kept as the board's m_szCurSector.
SectorPageFill FillSectorRows(CPlimoDoc& doc, CBoardState& board, const std::string& sectorCode);

// The stocks of a condition-result list; found false for an unknown name.
std::vector<StockListItem> ConditionListStocks(CPlimoDoc& doc, const std::string& gbkName, bool& found);
// The stocks of a page map (kind from the key's prefix, code from the value), in key order so
// that a refill keeps its order.
std::vector<StockListItem> PageMapStocks(const std::unordered_map<std::string, std::string>& map);

// F8: the next tab and sub-markets.
struct PageStep {
  int tab, shMarket, szMarket;
};
PageStep NextKindPage(int tab, int shMarket, int szMarket);

// The sub-market and tab that show a stock kind; false for kinds without a market tab.
bool PageOfKind(int kind, PageStep& step);

// The row context menu's enabled items.
struct BoardMenuEnables {
  bool allWatch = true;      // "总自选股"
  bool addToSector = true;   // "加入到板块"
  bool baseInfo = true;      // "基本资料"
  bool deleteFromPage = true;// "从该页中删除"
  bool deleteCondition = false;  // "删除条件板块" present
};
// Tabs 2..7 keep the states of the previous use.
BoardMenuEnables BoardMenuEnablesFor(int tab, int shMarket, int szMarket, bool emptyCode, const BoardMenuEnables& previous);

// Rows of a ranking: key := the column's value (the amount in ten thousands), largest first.
void RankRows(CPlimoDoc& doc, ReportRowRecord* rows, int n, int columnId);
