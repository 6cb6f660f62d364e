/*
 * Tests the board's stand-alone helpers without a view: page kinds, short codes, page requests,
 * server order, row sorting, the refresh clock, list names, page fills, column menus and sets, F8
 * stepping, menu enables and ranking. Each test builds its own input, either records made by Row
 * and Item or a BoardFixture that supplies the document and board state to the fill and rank
 * helpers. No test depends on another's state. The column-set test also needs a temporary root,
 * because it writes and reads back a settings file.
 */
#include "quoteboard/reportpage.h"

#include <gtest/gtest.h>

#include <cstring>

#include "controls/board_fixture.h"
#include "platform/commandids.h"

namespace {

// The record starts zeroed and strncpy copies at most sizeof-1 bytes, so the last byte stays zero
// and the code is NUL-terminated even when the text is too long.
ReportRowRecord Row(const char* code, float key = 0, int state = REPORT_ROW_PLAIN) {
  ReportRowRecord r{};
  std::strncpy(r.code, code, sizeof r.code - 1);
  r.key = key;
  r.state = state;
  return r;
}

// Every code is followed by a space, so the expected strings end in one: {"A","B"} gives "A B ".
std::string Codes(const std::vector<ReportRowRecord>& rows) {
  std::string s;
  for (const auto& r : rows) s += std::string(r.code) + " ";
  return s;
}

// For tab 0 the Shanghai sub-market picks the kind and for tab 1 the Shenzhen one; -1 is expected
// for tabs 8 and 10 and for Shanghai sub-market 5, which is past the last.
TEST(ReportPage, TabsShowTheirKindsAndSubMarkets) {
  struct Case { int tab, sh, sz, kind; } cases[] = {
      {0, 1, 1, KIND_SH_A}, {0, 0, 1, KIND_SH_INDEX}, {0, 3, 1, KIND_SH_BOND}, {0, 4, 1, KIND_SH_FUND},
      {1, 1, 2, KIND_SZ_B}, {1, 1, 4, KIND_SZ_FUND}, {2, 1, 1, 13},        {7, 1, 1, 18},
      {8, 1, 1, -1},        {10, 1, 1, -1},          {0, 5, 1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(KindOfPage(c.tab, c.sh, c.sz), c.kind) << c.tab << "/" << c.sh << "/" << c.sz;
}

// Fields that the expected kind does not use are -1. One-digit, two-digit and three-digit texts
// are all accepted, while "10", "17", the empty text and a non-digit text give None. In these
// cases the 8x codes give nineMarket equal to the second digit minus one: 81 gives 0 and 89 gives
// 8.
TEST(ReportPage, ShortCodeTable) {
  struct Case { const char* text; ShortCodeKind kind; int tab, stockKind, column, nine, command; } cases[] = {
      {"3", ShortCodeKind::IndexChart, -1, 0, -1, -1, -1},
      {"04", ShortCodeKind::IndexChart, -1, 3, -1, -1, -1},
      {"7", ShortCodeKind::ToggleIndexChart, -1, -1, -1, -1, -1},
      {"06", ShortCodeKind::ListPage, 9, -1, -1, -1, -1},
      {"09", ShortCodeKind::ListPage, 8, -1, -1, -1, -1},
      {"11", ShortCodeKind::Ranking, -1, 1, 5008, -1, -1},
      {"26", ShortCodeKind::Ranking, -1, 7, 5010, -1, -1},
      {"33", ShortCodeKind::Ranking, -1, 4, 5017, -1, -1},
      {"45", ShortCodeKind::Ranking, -1, 6, 5013, -1, -1},
      {"54", ShortCodeKind::Ranking, -1, 5, 5015, -1, -1},
      {"17", ShortCodeKind::None, -1, -1, -1, -1, -1},
      {"60", ShortCodeKind::MarketPage, 7, 18, -1, -1, -1},
      {"61", ShortCodeKind::MarketPage, 0, 1, -1, -1, -1},
      {"62", ShortCodeKind::MarketPage, 0, 2, -1, -1, -1},
      {"63", ShortCodeKind::MarketPage, 1, 4, -1, -1, -1},
      {"64", ShortCodeKind::MarketPage, 1, 5, -1, -1, -1},
      {"65", ShortCodeKind::MarketPage, 2, 13, -1, -1, -1},
      {"69", ShortCodeKind::MarketPage, 6, 17, -1, -1, -1},
      {"81", ShortCodeKind::NineShow, -1, -1, -1, 0, -1},
      {"88", ShortCodeKind::NineShow, -1, -1, -1, 7, -1},
      {"89", ShortCodeKind::NineShow, -1, -1, -1, 8, -1},  // the dialog's sector-index market
      {"91", ShortCodeKind::ChartPeriod, -1, -1, -1, -1, ID_KV_MIN1_KLINE},
      {"99", ShortCodeKind::ChartPeriod, -1, -1, -1, -1, ID_KV_CYCLE_YEAR},
      {"991", ShortCodeKind::ChartPeriod, -1, -1, -1, -1, ID_KV_MULTI_DAY},
      {"10", ShortCodeKind::None, -1, -1, -1, -1, -1},
      {"", ShortCodeKind::None, -1, -1, -1, -1, -1},
      {"6a", ShortCodeKind::None, -1, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    ShortCodeAction a = DescribeShortCode(c.text);
    // Labels any failing expectation with the short code under test.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.tab, c.tab);
    EXPECT_EQ(a.stockKind, c.stockKind);
    EXPECT_EQ(a.columnId, c.column);
    EXPECT_EQ(a.nineMarket, c.nine);
    EXPECT_EQ(a.command, c.command);
  }
}

// Visible rows 100..139. The narrow request starts one row before the top (99) and takes 41 rows,
// up to row 139. The wide request widens that by 60 rows on each side: 99-60 = 39 and 41+120 =
// 161.
TEST(ReportPage, PageRequestRows) {
  PageRequestInput market;
  market.pageType = PAGE_TYPE_MARKET;
  market.pageKind = KIND_SH_A;
  market.visibleTop = 100;
  market.visibleBottom = 139;
  market.sortColumnId = 5025;  // not a server column
  market.ascending = false;
  ReportPageRequest wide = BuildPageRequest(market, true);
  EXPECT_EQ(wide.firstRow, 39);
  EXPECT_EQ(wide.rowCount, 161);
  // A column the server cannot sort sends -1 for both the column and the direction, not a 0/1
  // direction.
  EXPECT_EQ(wide.sortColumn, -1);
  EXPECT_EQ(wide.descending, -1);
  ReportPageRequest narrow = BuildPageRequest(market, false);
  EXPECT_EQ(narrow.firstRow, 99);
  EXPECT_EQ(narrow.rowCount, 41);

  market.visibleTop = 30;
  market.sortColumnId = 5008;
  // With the top at 30 the wide start would be 29-60, below zero, so it is clamped to 0.
  EXPECT_EQ(BuildPageRequest(market, true).firstRow, 0);
  const ReportPageRequest sent = BuildPageRequest(market, true);
  // Copying the struct byte for byte pins its size, field order and padding, so any change to the
  // request's layout fails this comparison.
  std::vector<uint8_t> bytes(sizeof sent);
  std::memcpy(bytes.data(), &sent, sizeof sent);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 0x90, 0x13, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0}));

  market.visibleTop = 100;
  market.unreceived = 500;  // still downloading: never below the first row
  EXPECT_EQ(BuildPageRequest(market, false).firstRow, 0);

  PageRequestInput sector;
  sector.pageType = PAGE_TYPE_SECTOR;
  sector.pageKind = 3;
  sector.pageSector = 12;
  sector.visibleTop = 1;
  sector.visibleBottom = 20;
  sector.sortColumnId = 5003;
  sector.ascending = true;
  // On a sector page the sector number becomes the pageId, and ascending order is sent as
  // descending = 0.
  ReportPageRequest s = BuildPageRequest(sector, false);
  EXPECT_EQ(s.pageId, 12);
  EXPECT_EQ(s.descending, 0);
  PageRequestInput watch = sector;
  watch.pageType = PAGE_TYPE_WATCH;
  // The copy still holds pageSector 12, yet a watch page sends pageId -1: the sector number is
  // used only on sector pages.
  EXPECT_EQ(BuildPageRequest(watch, false).pageId, -1);
}

TEST(ReportPage, ServerOrderAppliesByCodeAndKeepsEveryRowOnce) {
  std::vector<ReportRowRecord> rows = {Row("600001"), Row("600002"), Row("8K0001", 0, REPORT_ROW_OPEN_SECTOR),
                                       Row("600004"), Row("600005")};
  // Unknown codes are passed over; a code padded with junk after its NUL still matches.
  std::string padded("600005\0zz", 9);
  // Trace: 999999 matches no row and is skipped; the padded entry, whose substr keeps its NUL and
  // one trailing byte, places 600005 first; then come 8K0001 and 600001.
  int open = ApplyServerOrder(rows.data(), 5, {"999999", padded.substr(0, 8), "8K0001", "600001"});
  // The rows it does not name follow in their old order: none is lost, none shown twice.
  EXPECT_EQ(Codes(rows), "600005 8K0001 600001 600002 600004 ");
  // The return value is the new index of the open-sector row, 2 here. Its state moves with it, as
  // the next line checks.
  EXPECT_EQ(open, 2);
  EXPECT_EQ(rows[1].state, REPORT_ROW_OPEN_SECTOR);

  std::vector<ReportRowRecord> two = {Row("A"), Row("B")};
  // An empty order returns 0 and moves nothing.
  EXPECT_EQ(ApplyServerOrder(two.data(), 2, {}), 0);
  EXPECT_EQ(Codes(two), "A B ");
  // The second "B" is not placed again, so two rows yield two distinct codes.
  ApplyServerOrder(two.data(), 2, {"B", "A", "B"});  // no more rows than the page has
  EXPECT_EQ(Codes(two), "B A ");
}

TEST(ReportPage, KeySortNeverSwapsEqualKeysAndCodeSortRestoresOrder) {
  std::vector<ReportRowRecord> rows = {Row("000005", 3), Row("000001", 7), Row("000004", 3), Row("000002", 9),
                                       Row("000003", 3)};
  // Keys 3,7,3,9,3 sorted largest first over the inclusive range 0..4; true is returned here,
  // where rows move.
  EXPECT_TRUE(SortReportRowsByKey(rows.data(), false, 0, 4));
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1].key, rows[i].key);
  // A one-row range, 2..2, can move nothing, and false is returned.
  EXPECT_FALSE(SortReportRowsByKey(rows.data(), true, 2, 2));

  std::vector<ReportRowRecord> equal = {Row("B", 1), Row("A", 1)};
  // Equal keys leave B before A, so the key sort is stable; the code sort afterwards restores A B.
  SortReportRowsByKey(equal.data(), true, 0, 1);
  EXPECT_EQ(Codes(equal), "B A ");
  SortReportRowsByCode(equal.data(), true, 0, 1);
  EXPECT_EQ(Codes(equal), "A B ");

  // The three rows with key 3 had stayed in their relative order; sorting by code ascending, then
  // descending, gives full code order either way.
  EXPECT_TRUE(SortReportRowsByCode(rows.data(), true, 0, 4));
  EXPECT_EQ(Codes(rows), "000001 000002 000003 000004 000005 ");
  SortReportRowsByCode(rows.data(), false, 0, 4);
  EXPECT_EQ(Codes(rows), "000005 000004 000003 000002 000001 ");
}

TEST(ReportPage, TimerKeepsSecondsPerJob) {
  CBoardTimerClock clock;
  int work = 0, sorts = 0, pages = 0;
  for (int s = 1; s <= 300; ++s) {
    // Trace over 300 one-second ticks: the work runs on ticks 1, 6, ..., 296 (60 runs), the resort
    // on 1, 31, ..., 271 (10 runs), and the page turn on 1, 8, ..., 295 (43 runs). Each job counts
    // from the first tick.
    BoardTimerSteps st = clock.Tick(30, 7, true);
    work += st.periodicWork;
    sorts += st.resort;
    pages += st.turnPage;
    if (st.resort) {
      EXPECT_EQ(s % 30, 1) << s;  // the first tick, then every 30 s
    }
  }
  EXPECT_EQ(work, 60);
  EXPECT_EQ(sorts, 10);  // past the old counter's wrap at 100 too
  EXPECT_EQ(pages, 43);
  // With turning switched off, no turn is reported even at an interval of 1.
  EXPECT_FALSE(clock.Tick(30, 1, false).turnPage);
}

TEST(ReportPage, ConditionNamesAreCutAndChecked) {
  // Sixteen GBK bytes are cut to twelve, that is six double-byte characters.
  const std::string name = zv::Utf8ToGbk("条件选股一二三四");  // 16 bytes
  EXPECT_EQ(CutConditionName(name), zv::Utf8ToGbk("条件选股一二"));
  // Cutting at twelve bytes would split the character whose lead byte is the twelfth, so that
  // character is dropped whole, leaving 11 bytes.
  const std::string odd = "a" + zv::Utf8ToGbk("条件选股一二");  // 13 bytes: the 12th byte leads a character
  EXPECT_EQ(CutConditionName(odd), "a" + zv::Utf8ToGbk("条件选股一"));
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "x\ny", "c:"}) EXPECT_FALSE(IsSafeListName(bad)) << bad;
  EXPECT_TRUE(IsSafeListName(name));
  // The check must walk GBK characters, not bytes, so that a trail byte equal to the backslash is
  // not taken as a path separator.
  EXPECT_TRUE(IsSafeListName(zv::Utf8ToGbk("表")));  // its trail byte is 0x5C
}

TEST(ReportPage, MarketPageFillsInCodeOrder) {
  zvtest::BoardFixture f;
  f.Add("600002", KIND_SH_A);
  f.Add("600001", KIND_SH_A);
  f.Add("000001", KIND_SZ_A);
  f.Add("900901", KIND_SH_B);
  // Rows come out in code order, not insertion order, and only rows of the requested kind are
  // counted.
  ASSERT_EQ(FillKindRows(f.doc, f.state, KIND_SH_A), 2);
  EXPECT_STREQ(f.state.m_hReportRows[0].code, "600001");
  EXPECT_STREQ(f.state.m_hReportRows[1].code, "600002");
  // Each row also points at its stock record, not just a copy of the code.
  EXPECT_STREQ(f.state.m_hReportRows[0].stock->code, "600001");
  // KIND_ALL_A takes the Shanghai and Shenzhen A shares (3) but not the B share 900901.
  EXPECT_EQ(FillKindRows(f.doc, f.state, KIND_ALL_A), 3);
  EXPECT_EQ(FillKindRows(f.doc, f.state, KIND_SZ_FUND), 0);
}

}  // namespace

namespace {

TEST(ReportColumns, MenuCommandsMapToColumnIds) {
  // The predicate offers only index 2, so 602 maps to 9002, while 603 and 899 fall back to 9000.
  auto offered = [](int i) { return i == 2; };
  // Within each range the column id is a fixed offset from the command: 200..235 add 4802,
  // 300..304 add 4771, 400..421 add 4648 and 500..509 add 4538. Commands just outside a range
  // (179, 236, 305, 422, 900) give 0.
  struct Case { int command, id; } cases[] = {
      {180, 5076}, {181, 5077}, {200, 5002}, {235, 5037}, {236, 0},   {300, 5071}, {304, 5075}, {305, 0},
      {400, 5048}, {421, 5069}, {422, 0},    {500, 5038}, {509, 5047}, {602, 9002}, {603, 9000}, {899, 9000},
      {900, 0},    {179, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ColumnIdOfMenuCommand(c.command, offered), c.id) << c.command;
}

TEST(ReportColumns, ChoicesAddReplaceDeleteRestoreAndPersist) {
  zvtest::TempRoot root;
  int32_t set[30];
  std::memcpy(set, kDefaultReportColumnIds, sizeof set);
  const int n = ColumnCountOfSet(set);
  ASSERT_GT(n, 3);
  ASSERT_LT(n, 30);

  // Slot -1 appends after the last used slot, so the new column lands at index n.
  ColumnChoiceResult add = ApplyColumnChoiceToSet(set, -1, 5040);
  EXPECT_TRUE(add.appended);
  EXPECT_EQ(add.column, n);
  EXPECT_EQ(ColumnCountOfSet(set), n + 1);

  set[4] = 9003;  // a formula column replaced by a quote column gives its record back
  ColumnChoiceResult rep = ApplyColumnChoiceToSet(set, 4, 5010);
  EXPECT_EQ(set[4], 5010);
  EXPECT_EQ(rep.releasedFormula, 9003);

  // 5076 deletes only when applied to the last used column; applied to a middle one it changes
  // nothing.
  EXPECT_FALSE(ApplyColumnChoiceToSet(set, 4, 5076).changed);  // not the last column
  EXPECT_TRUE(ApplyColumnChoiceToSet(set, n, 5076).changed);
  EXPECT_EQ(ColumnCountOfSet(set), n);

  for (int i = ColumnCountOfSet(set); i < 30; ++i) ApplyColumnChoiceToSet(set, -1, 5003);
  EXPECT_EQ(ColumnCountOfSet(set), 30);
  // All 30 slots are used, so a further append is refused.
  EXPECT_FALSE(ApplyColumnChoiceToSet(set, -1, 5004).changed);

  // What the board stores survives a write and a fresh read of the settings file.
  SysSettings saved;
  StoreColumnSet(saved, set);
  saved.reportLayout.columnWidths[7] = 88;
  const std::string path = root.file("sysCfg.dat");
  ASSERT_TRUE(WriteSysCfg(saved, path));
  SysSettings loaded;
  ASSERT_EQ(ReadSysCfg(loaded, path), SYSCFG_READ_OK);
  EXPECT_EQ(std::memcmp(loaded.reportLayout.columnIds, set, sizeof set), 0);
  EXPECT_EQ(loaded.reportLayout.columnWidths[7], 88);

  // 5077 resets the whole set to the defaults whichever column it is applied to, undoing the
  // replacement and the fill.
  ApplyColumnChoiceToSet(set, 5, 5077);
  EXPECT_EQ(std::memcmp(set, kDefaultReportColumnIds, sizeof set), 0);
}

}  // namespace

namespace {

StockListItem Item(const char* code, int kind) {
  StockListItem s{};
  // snprintf truncates to the field and always terminates it.
  std::snprintf(s.code, sizeof s.code, "%s", code);
  s.kind = kind;
  return s;
}

TEST(ReportPage, ListPagesFillInListOrderAndCountMissingStocks) {
  zvtest::BoardFixture f;
  f.Add("600002", KIND_SH_A);
  f.Add("000001", KIND_SZ_A);
  const ListPageFill fill =
      FillListRows(f.doc, f.state, {Item("000001", KIND_SZ_A), Item("999999", KIND_SH_A), Item("600002", KIND_SH_A)},
                   PAGE_MAP_WATCH);
  // listed counts every list entry; filled counts only entries whose stock exists, so 999999 is
  // counted but gets no row.
  EXPECT_EQ(fill.listed, 3);
  ASSERT_EQ(fill.filled, 2);
  EXPECT_STREQ(f.state.m_hReportRows[0].code, "000001");
  EXPECT_STREQ(f.state.m_hReportRows[1].code, "600002");
  const auto& map = f.state.m_pageStockMaps[PAGE_MAP_WATCH];
  EXPECT_EQ(map.size(), 2u);
  // The map is keyed by the kind's prefix followed by the code.
  EXPECT_EQ(map.count(KindToPrefix(KIND_SZ_A) + "000001"), 1u);

  // A refill from the map keeps one order whatever the map's own order is.
  const std::vector<StockListItem> again = PageMapStocks(map);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].kind + again[1].kind, KIND_SZ_A + KIND_SH_A);
  // A second call returns the same order, so refills do not depend on the map's iteration order.
  EXPECT_EQ(PageMapStocks(map)[0].kind, again[0].kind);

  const std::vector<StockCodeEntry> subs = SelfStockEntries(f.state.m_hReportRows, fill.filled);
  ASSERT_EQ(subs.size(), 2u);
  // Each entry is a 10-byte field: the market prefix and code, zero-padded.
  EXPECT_EQ(std::string(subs[0].text, 10), std::string("SZ000001\0\0", 10));
  EXPECT_EQ(std::string(subs[1].text, 10), std::string("SH600002\0\0", 10));
}

TEST(ReportPage, F8StepsThroughTabsAndSubMarkets) {
  struct Case { int tab, sh, sz, nextTab, nextSh, nextSz; } cases[] = {
      {0, 2, 1, 0, 3, 1}, {0, 4, 3, 1, 4, 0}, {1, 1, 4, 2, 1, 4}, {1, 0, 2, 1, 0, 3},
      {5, 1, 1, 6, 1, 1}, {9, 1, 1, 10, 1, 1}, {10, 2, 2, 0, 0, 2},
  };
  for (const Case& c : cases) {
    const PageStep s = NextKindPage(c.tab, c.sh, c.sz);
    EXPECT_EQ(s.tab, c.nextTab) << c.tab << "/" << c.sh << "/" << c.sz;
    EXPECT_EQ(s.shMarket, c.nextSh) << c.tab;
    EXPECT_EQ(s.szMarket, c.nextSz) << c.tab;
  }
  struct KindCase { int kind; bool ok; int tab, sh, sz; } kinds[] = {
      {KIND_SH_INDEX, true, 0, 0, 9}, {KIND_SZ_B, true, 1, 9, 2},     {KIND_SH_BOND, true, 0, 3, 9},
      {KIND_SZ_FUND, true, 1, 9, 4},  {KIND_ALL_FUNDS, true, 6, 9, 9}, {KIND_SZ_INDEX2, false, -1, 9, 9},
  };
  for (const KindCase& k : kinds) {
    // The 9s are markers: a sub-market that the kind does not set keeps its 9, and an unmatched
    // kind leaves the tab at -1 and returns false.
    PageStep s{-1, 9, 9};
    EXPECT_EQ(PageOfKind(k.kind, s), k.ok) << k.kind;
    EXPECT_EQ(s.tab, k.tab) << k.kind;
    EXPECT_EQ(s.shMarket, k.sh) << k.kind;
    EXPECT_EQ(s.szMarket, k.sz) << k.kind;
  }
}

TEST(ReportPage, ContextMenuEnablesFollowTabAndRow) {
  // The fifth field, deleteCondition, is false even in all, so the two tab-3 cases show the
  // previous value passed through unchanged.
  const BoardMenuEnables all{true, true, true, true, false};
  const BoardMenuEnables none{false, false, false, false, false};
  struct Case { int tab, sh, sz; bool empty; BoardMenuEnables previous; bool watch, sector, base, del, cond; } cases[] = {
      {0, 1, 1, false, none, true, true, true, false, false},   // Shanghai A, a stock row
      {0, 0, 1, false, all, true, false, false, false, false},  // Shanghai indices
      {1, 1, 0, false, all, true, false, false, false, false},  // Shenzhen indices
      {1, 1, 1, true, all, false, false, false, false, false},  // an empty row
      {9, 1, 1, false, none, false, true, true, true, false},   // watch list
      {10, 1, 1, true, all, false, true, false, false, true},   // condition page, empty row
      {3, 1, 1, false, none, false, false, false, false, false},  // tabs 2..7 keep the last use
      {3, 1, 1, false, all, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    const BoardMenuEnables e = BoardMenuEnablesFor(c.tab, c.sh, c.sz, c.empty, c.previous);
    EXPECT_EQ(e.allWatch, c.watch) << c.tab << "/" << c.sh << "/" << c.sz;
    EXPECT_EQ(e.addToSector, c.sector) << c.tab << "/" << c.sh;
    EXPECT_EQ(e.baseInfo, c.base) << c.tab << "/" << c.sh;
    EXPECT_EQ(e.deleteFromPage, c.del) << c.tab;
    EXPECT_EQ(e.deleteCondition, c.cond) << c.tab;
  }
}

TEST(ReportPage, RankingSortsByTheColumnLargestFirst) {
  zvtest::BoardFixture f;
  // Add returns the stock's index, which Stock and SetRows take.
  const int a = f.Add("600001", KIND_SH_A), b = f.Add("600002", KIND_SH_A), c = f.Add("600003", KIND_SH_A);
  f.Stock(a)->volume = 10;
  f.Stock(b)->volume = 30;
  f.Stock(c)->volume = 20;
  f.Stock(a)->amount = 5e6f;
  f.Stock(b)->amount = 1e6f;
  f.Stock(c)->amount = 3e6f;
  f.SetRows({a, b, c});
  // Column 5008 ranks by volume, largest first: 30, 20, 10 gives 600002, 600003, 600001.
  RankRows(f.doc, f.state.m_hReportRows, 3, 5008);
  EXPECT_STREQ(f.state.m_hReportRows[0].code, "600002");
  EXPECT_STREQ(f.state.m_hReportRows[2].code, "600001");
  RankRows(f.doc, f.state.m_hReportRows, 3, 5010);
  EXPECT_STREQ(f.state.m_hReportRows[0].code, "600001");
  // 5e6 / 10000 = 500.
  EXPECT_FLOAT_EQ(f.state.m_hReportRows[0].key, 500.0f);  // the amount in ten thousands
}

}  // namespace
