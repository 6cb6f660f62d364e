#pragma once
// The nine-pane ranking's shared logic: the twelve ranking kinds with their captions and
// columns, pane titles, the stored pane layout, the server's ranking answer and the two ways a
// pane is ordered (by the server's answer, or locally from the stock records). Plain code: the
// ranking dialog and view call it, tests reach it without a window.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "datastore/quotes/reportrow.h"
#include "datastore/records.h"
#include "platform/commandids.h"

constexpr int NINE_RANK_KINDS = 12;
constexpr int NINE_PANES = 9;
constexpr int NINE_BLOCK_ENTRIES = 10;
constexpr size_t NINE_SHOW_DATA_BYTES = 720;       // 9 blocks x 10 entries x 8 bytes
constexpr size_t NINE_SHOW_ANSWER_BYTES = 4 + NINE_SHOW_DATA_BYTES;

// Kinds in the order of the server answer's blocks.
inline constexpr int kNineServedKinds[NINE_PANES] = {2, 11, 3, 1, 4, 0, 5, 8, 10};

struct NineRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct NineShowPane {
  NineRect m_rcPane;
  NineRect m_rcTitle;
  char m_szTitle[52] = {};  // GBK
  int32_t m_nMinutes = 0;
  int32_t m_bToday = 1;
  int32_t m_bAscending = 0;
  int32_t m_nKind = 0;
  ReportRowRecord* m_pRows = nullptr;
};

// One market the ranking windows offer: its short code, title suffix (GBK) and stock kind.
struct NineMarket {
  int shortCode;
  const char* suffix;  // UTF-8
  int kind;
};
// The dialog's nine markets (81..89); index outside 0..8 gives index 0.
const NineMarket& NineDialogMarket(int index);
// The view's eight markets (81..88, 89 shows index 7).
int NineViewMarketKind(int index);
// Market index of a short code 81..89; -1 for any other code.
int NineMarketIndex(int shortCode, bool view);

// Caption of a kind (GBK): the smallest-first caption when ascending, else the largest-first.
std::string NineRankCaption(int kind, bool ascending);
// The pane's fourth column: its ReportColumnId and caption (GBK).
int NineRankColumnId(int kind);
std::string NineRankColumnCaption(int kind);
// Block of the server answer that serves the kind; -1 for kinds 6, 7 and 9.
int NineServedBlock(int kind);
// Minute kinds (8..11) rank over the pane's span; the others over the whole day.
inline bool NineIsMinuteKind(int kind) { return kind >= 8 && kind <= 11; }

// 0..99 in Chinese numerals (GBK): 5 "五", 11 "十一", 20 "二十", 25 "二十五".
std::string MinutesToChinese(int n);
// Prefix ("今日" or the span's numerals) and caption into m_szTitle, cut at a character.
void BuildPaneTitle(NineShowPane& pane);

// The layout a window starts with when none is stored; every pane largest first.
void DefaultNineLayout(NineShowPane (&panes)[NINE_PANES]);
// The stored layout when its mark is set, else the default. A stored pane with a kind outside
// 0..11 or a span outside 0..60 keeps the default of its position. Titles are built.
void LoadNineLayout(const ReportLayoutSettings& settings, NineShowPane (&panes)[NINE_PANES]);
void StoreNineLayout(ReportLayoutSettings& settings, const NineShowPane (&panes)[NINE_PANES]);


// The first of the rows whose code equals code (exact), or null.
ReportRowRecord* FindPaneRowByCode(const char* code, ReportRowRecord* rows, int count);

// Server order: the five codes of the pane's half block move to the top rows in the server's
// order; codes not in the rows are skipped, the other rows stay. Nothing without data.
void RankPaneByServer(ReportRowRecord* rows, int count, const NineShowPane& pane, const uint8_t* data);

// The local ranking value of a kind. M: elapsed trading minutes today (0..239); N: the span.
float NineLocalValue(const StockRecord& s, const BaseInfoRecord* base, int kind, int M, int N);
// Local order: every row's key is the kind's value, then a quick sort by key, largest first
// unless the pane ranks smallest first.
using BaseInfoLookup = std::function<const BaseInfoRecord*(const StockRecord&)>;
void RankPaneLocally(ReportRowRecord* rows, int count, const NineShowPane& pane, int M,
                     const BaseInfoLookup& base);
// Middle-pivot quick sort of rows[lo..hi] by key.
void SortRowsByKey(ReportRowRecord* rows, bool ascending, int lo, int hi);
