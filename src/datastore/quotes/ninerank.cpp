/*
 * Holds the tables behind the nine-pane ranking and the code that fills and orders its panes. Each
 * kind 0..11 indexes kKinds for its captions, column and server block. A pane's kind, span and
 * today flag give its title, are stored in and restored from the report layout, and decide how its
 * rows are ordered. A kind with a block can be ordered by moving the codes of the server's answer
 * to the top; any kind can be ranked locally by writing NineLocalValue into each row's key and
 * quick-sorting.
 */
#include "datastore/quotes/ninerank.h"

#include <cmath>
#include <cstring>

#include "datastore/quotes/boardcolumns.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"

namespace {

struct KindInfo {
  const char* largest;   // UTF-8
  const char* smallest;
  int columnId;
  const char* column;
  int block;
};

// Indexed by kind; block is the server answer's block for the kind, the inverse of
// kNineServedKinds (kind 2 in block 0, kind 11 in block 1), and -1 for kinds the server does not
// rank.
const KindInfo kKinds[NINE_RANK_KINDS] = {
    {"总额最大排名", "总额最小排名", COL_AMOUNT, "资金总额", 5},
    {"震幅最大排名", "震幅最小排名", COL_AMPLITUDE, "震幅", 3},
    {"涨幅排名", "跌幅排名", COL_CHANGE_PERCENT, "涨幅", 0},
    {"委比最大排名", "委比最小排名", COL_ORDER_RATIO, "委比", 2},
    {"量比最大排名", "量比最小排名", COL_VOLUME_RATIO, "量比", 4},
    {"外内盘最大比值排名", "外内盘最小比值排名", COL_OUTER_VOLUME, "外盘比值", 6},
    {"换手率最大排名", "换手率最小排名", COL_TURNOVER, "换手率", -1},
    {"市盈率最大排名", "市盈率最小排名", COL_PE_RATIO, "市盈率", -1},
    {"分钟资金最大流向排名", "分钟资金最小流向排名", COL_SPAN_AMOUNT, "分时资金", 7},
    {"分钟分时震幅最大排名", "分钟分时震幅最小排名", COL_SPAN_AMPLITUDE, "分时震幅", -1},
    {"分钟换手率最大排名", "分钟换手率最小排名", COL_SPAN_TURNOVER, "分时换手", 8},
    {"分钟涨幅排名", "分钟跌幅排名", COL_SPAN_RISE_SPEED, "分时涨速", 1},
};

const NineMarket kDialogMarkets[NINE_PANES] = {
    {81, "上证A股", 1},
    {82, "上证B股", 2},
    {83, "深证A股", 4},
    {84, "深证B股", 5},
    {85, "上证债券", 6},
    {86, "深证债券", 7},
    {87, "上证基金", 8},
    {88, "深证基金", 9},
    {89, "板块指数", 12},
};

// The first six entries match the dialog's kinds; entries 6 and 7 give kinds 10 and 9, and index 7
// also serves short code 89.
const int kViewKinds[8] = {1, 2, 4, 5, 6, 7, 10, 9};

struct DefaultPane {
  int kind, today, minutes;
};
// Pane kinds follow kNineServedKinds; the three minute kinds among them use a five-minute span,
// and the rest rank today.
const DefaultPane kDefaultPanes[NINE_PANES] = {{2, 1, 0},  {11, 0, 5}, {3, 1, 0}, {1, 1, 0}, {4, 1, 0},
                                               {0, 1, 0},  {5, 1, 0},  {8, 0, 5}, {10, 0, 5}};

bool ValidKind(int kind) { return kind >= 0 && kind < NINE_RANK_KINDS; }

}  // namespace

const NineMarket& NineDialogMarket(int index) {
  return kDialogMarkets[index >= 0 && index < NINE_PANES ? index : 0];
}

int NineViewMarketKind(int index) { return kViewKinds[index >= 0 && index < 8 ? index : 0]; }

int NineMarketIndex(int shortCode, bool view) {
  if (shortCode < 81 || shortCode > 89) return -1;
  // The view has eight markets, so 89 shares index 7 with 88; 85 gives 4 in both.
  if (view && shortCode == 89) return 7;
  return shortCode - 81;
}

std::string NineRankCaption(int kind, bool ascending) {
  if (!ValidKind(kind)) return {};
  return zv::Utf8ToGbk(ascending ? kKinds[kind].smallest : kKinds[kind].largest);
}

int NineRankColumnId(int kind) { return ValidKind(kind) ? kKinds[kind].columnId : 0; }

std::string NineRankColumnCaption(int kind) { return ValidKind(kind) ? zv::Utf8ToGbk(kKinds[kind].column) : ""; }

int NineServedBlock(int kind) { return ValidKind(kind) ? kKinds[kind].block : -1; }

std::string MinutesToChinese(int n) {
  static const char* const kDigits[11] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
  if (n < 0 || n > 99) return {};
  std::string out;
  if (n <= 10) {
    out = kDigits[n];
  } else {
    const int t = n / 10;
    // For 25, t is 2, giving "二" then "十", and the remainder 5 adds "五"; a tens digit of 1 gives
    // only "十", so 11 is "十一".
    out = t == 1 ? kDigits[10] : std::string(kDigits[t]) + kDigits[10];
    if (n - 10 * t > 0) out += kDigits[n - 10 * t];
  }
  return zv::Utf8ToGbk(out);
}

void BuildPaneTitle(NineShowPane& pane) {
  std::string title = pane.m_bToday == 1 ? zv::Utf8ToGbk("今日") : MinutesToChinese(pane.m_nMinutes);
  title += NineRankCaption(pane.m_nKind, pane.m_bAscending == 1);
  // At most 51 bytes, cut at a GBK character boundary; the memset leaves the rest zero, so the
  // title is always terminated.
  const size_t n = zv::GbkPrefixLength(title, sizeof pane.m_szTitle - 1);
  std::memset(pane.m_szTitle, 0, sizeof pane.m_szTitle);
  std::memcpy(pane.m_szTitle, title.data(), n);
}

void DefaultNineLayout(NineShowPane (&panes)[NINE_PANES]) {
  for (int i = 0; i < NINE_PANES; ++i) {
    NineShowPane& p = panes[i];
    p.m_nKind = kDefaultPanes[i].kind;
    p.m_bToday = kDefaultPanes[i].today;
    p.m_nMinutes = kDefaultPanes[i].minutes;
    // Every pane starts largest first; rectangles and m_pRows are not touched.
    p.m_bAscending = 0;
    BuildPaneTitle(p);
  }
}

void LoadNineLayout(const ReportLayoutSettings& settings, NineShowPane (&panes)[NINE_PANES]) {
  DefaultNineLayout(panes);
  if (settings.nineMarker != REPORT_LAYOUT_MARKER) return;
  for (int i = 0; i < NINE_PANES; ++i) {
    const int32_t* v = settings.ninePanes[i].values;  // minutes, today, kind
    // A pane whose kind or span is out of range keeps the default set above; m_bAscending is not
    // stored, so a loaded pane is always largest first.
    if (!ValidKind(v[2]) || v[0] < 0 || v[0] > 60) continue;
    panes[i].m_nMinutes = v[0];
    panes[i].m_bToday = v[1] != 0 ? 1 : 0;
    panes[i].m_nKind = v[2];
    BuildPaneTitle(panes[i]);
  }
}

void StoreNineLayout(ReportLayoutSettings& settings, const NineShowPane (&panes)[NINE_PANES]) {
  for (int i = 0; i < NINE_PANES; ++i) {
    settings.ninePanes[i].values[0] = panes[i].m_nMinutes;
    settings.ninePanes[i].values[1] = panes[i].m_bToday;
    settings.ninePanes[i].values[2] = panes[i].m_nKind;
  }
  // The marker is set only after all nine panes are written; LoadNineLayout ignores the values
  // without it.
  settings.nineMarker = REPORT_LAYOUT_MARKER;
}

ReportRowRecord* FindPaneRowByCode(const char* code, ReportRowRecord* rows, int count) {
  if (!code || !rows) return nullptr;
  for (int i = 0; i < count; ++i)
    if (std::strncmp(rows[i].code, code, sizeof rows[i].code) == 0) return &rows[i];
  return nullptr;
}

void RankPaneByServer(ReportRowRecord* rows, int count, const NineShowPane& pane, const uint8_t* data) {
  const int block = NineServedBlock(pane.m_nKind);
  if (!rows || !data || block < 0) return;
  // Each block holds ten 8-byte entries: the first five serve largest-first panes, the last five
  // smallest-first ones. For block 3 ascending, entries 5..9 lie at bytes 280..319 of data.
  const int first = pane.m_bAscending ? 5 : 0;
  int next = 0;
  for (int e = first; e < first + 5 && next < count; ++e) {
    // A fixed 8-byte field: a code that fills it is cut at 7 bytes, never read past.
    char code[8] = {};
    std::memcpy(code, data + 80 * block + 8 * e, 7);
    if (!code[0]) continue;
    // The search starts at next, so rows already moved to the top are never taken again; a found
    // row is swapped into position next.
    ReportRowRecord* row = FindPaneRowByCode(code, rows + next, count - next);
    if (!row) continue;
    SwapReportRows(*row, rows[next]);
    ++next;
  }
}

float NineLocalValue(const StockRecord& s, const BaseInfoRecord* base, int kind, int M, int N) {
  const float pc = s.prevClose, last = s.price;
  if (M < 0) M = 0;
  // M is clamped to 0..TRADE_MINUTES-1 before any minute entry is read.
  if (M >= TRADE_MINUTES) M = TRADE_MINUTES - 1;
  switch (kind) {
    case 0: return s.amount;
    // A fraction of the previous close, not a percent, as is the change below.
    case 1: return pc != 0.0f ? (s.high - s.low) / pc : 0.0f;
    case 2: return pc != 0.0f && last != 0.0f ? (last - pc) / pc : 0.0f;
    case 3: {
      const float b = s.totalBidVolume, a = s.totalAskVolume;
      if (b + a <= 0.0f) return 0.0f;
      if (a == 0.0f) return 100.0f;
      if (b == 0.0f) return -100.0f;
      // Bid against ask volume as a percent: bids 300 and asks 100 give 200 / 400 * 100 = 50; bids
      // only give 100, asks only -100.
      return (b - a) / (b + a) * 100.0f;
    }
    case 4: return VolumeRatio(s, M);
    case 5: {
      if (s.outerVolume + s.innerVolume <= 0.0f || s.volume == 0.0f) return 0.0f;
      return s.outerVolume / s.volume;
    }
    case 6: {
      const float shares = CirculatingShares(s, base);
      return shares != 0.0f ? s.volume / shares : 0.0f;
    }
    case 7: {
      if (!base || base->fin.earningsPerShare == 0.0f) return 0.0f;
      // A whole-number, never negative ratio: a price of 12.5 with earnings of -0.4 gives -31.25,
      // truncated to -31, so 31.
      return std::fabs(std::trunc(last / base->fin.earningsPerShare));
    }
    case 8: {
      const int t = LatestMinuteEntry(s, M, N);
      // When N < M the value is entry t minus entry M-N; otherwise it is entry t alone.
      return N < M ? s.minutes[t].amount - s.minutes[M - N].amount : s.minutes[t].amount;
    }
    case 9: return MinuteSpanAmplitude(s, M, N);
    case 10: {
      const float shares = CirculatingShares(s, base);
      if (shares == 0.0f) return 0.0f;
      const int t = LatestMinuteEntry(s, M, N);
      return N < M ? (s.minutes[t].volume - s.minutes[M - N].volume) / shares : s.minutes[t].volume / shares;
    }
    case 11: {
      const int t = LatestMinuteEntry(s, M, TRADE_MINUTES + 1);
      if (N < M) {
        const float p0 = s.minutes[M - N].price;
        return p0 == 0.0f ? 0.0f : (s.minutes[t].price - p0) * 100.0f / p0;
      }
      // A percent: against minute entry M-N's price when N < M, else against the day's open.
      return s.open == 0.0f ? 0.0f : (s.minutes[t].price - s.open) * 100.0f / s.open;
    }
    default: return 0.0f;
  }
}

void SortRowsByKey(ReportRowRecord* rows, bool ascending, int lo, int hi) {
  while (lo < hi) {
    // Hoare partition around the middle key; the i < hi and j > lo tests keep both scans inside
    // the range.
    const float pivot = rows[(lo + hi) / 2].key;
    int i = lo, j = hi;
    while (i <= j) {
      if (ascending) {
        while (i < hi && rows[i].key < pivot) ++i;
        while (j > lo && rows[j].key > pivot) --j;
      } else {
        while (i < hi && rows[i].key > pivot) ++i;
        while (j > lo && rows[j].key < pivot) --j;
      }
      if (i <= j) {
        if (i != j) SwapReportRows(rows[i], rows[j]);
        ++i;
        --j;
      }
    }
    // Recurse into the smaller side: the depth stays logarithmic on any input.
    if (j - lo < hi - i) {
      if (lo < j) SortRowsByKey(rows, ascending, lo, j);
      lo = i;
    } else {
      if (i < hi) SortRowsByKey(rows, ascending, i, hi);
      hi = j;
    }
  }
}

void RankPaneLocally(ReportRowRecord* rows, int count, const NineShowPane& pane, int M, const BaseInfoLookup& base) {
  if (!rows || count <= 0) return;
  for (int i = 0; i < count; ++i) {
    if (!rows[i].stock) {
      rows[i].key = 0.0f;
      continue;
    }
    const BaseInfoRecord* b = base ? base(*rows[i].stock) : nullptr;
    const float v = NineLocalValue(*rows[i].stock, b, pane.m_nKind, M, pane.m_nMinutes);
    rows[i].key = std::isfinite(v) ? v : 0.0f;  // damaged quotes must not break the order
  }
  SortRowsByKey(rows, pane.m_bAscending == 1, 0, count - 1);
}
