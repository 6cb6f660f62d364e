#pragma once
// Rules of the side panel that need no pixels: what a tab shows, which tab a click hits, the
// content kinds kept in the layout block and the finance list's lines; the minute windows' kinds
// kept in the same block.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datastore/records.h"

// The content kinds of tabs 4..6 live in the layout block at offset 288.
int32_t PanelTabKind(const KlineLayoutSettings& s, int tab);  // tab 4..6
void SetPanelTabKind(KlineLayoutSettings& s, int tab, int32_t kind);

// The kinds (MinuteWindowKind) of minute windows 0..4: one row for stocks (minuteSlotValues),
// one for index codes at offset 268. What the minute chart draws and what the layout saves.
int32_t IndexMinuteKind(const KlineLayoutSettings& s, int window);
void SetIndexMinuteKind(KlineLayoutSettings& s, int window, int32_t kind);
// What a new layout holds for window 0..4 of the row.
int32_t DefaultMinuteWindowKind(bool indexCode, int window);
// Always a kind 0..6: a stored kind out of that range reads as the row's default.
int32_t MinuteWindowKindOf(const KlineLayoutSettings& s, bool indexCode, int window);
void SetMinuteWindowKind(KlineLayoutSettings& s, bool indexCode, int window, int32_t kind);

// Captions of the content kinds of the switchable tabs 4 and 5 (UTF-8).
extern const char* const kSidePanelTabCaptions[7];
// Caption of tab 0..6 (UTF-8): 细 价 指 势, the kinds' captions of tabs 4 and 5, none for 6.
std::string PanelTabCaption(int tab, const KlineLayoutSettings& layout);

enum class PanelContent {
  Nothing,
  Ticks,            // the day's trade ticks
  PriceTable,       // volume at each price
  MinuteIndicator,  // the market index, scaled into the panel
  Trend,            // the stock's small intraday trend
  Finance,          // the financial items
  FinanceBlank,     // 财 for an index code: the panel above the strip is blanked
  QueueAtMouse,     // bid and ask queues at the mouse
  Chenben,          // the moving cost distribution
  ChipPanel,        // chip view mode `chipMode`
  Indicator,        // the side-panel indicator (price profiles)
  PickEval,         // the stock-picking evaluation report
};

// What the panel draws for a tab, the content kind of that tab (tabs 4..6) and the code.
struct SidePanelPlan {
  bool quoteTable = true;   // the quote or index table is drawn at the top
  PanelContent content = PanelContent::Nothing;
  int chipMode = 0;         // ChipPanel: 1..3
  bool clearWhole = false;  // the whole panel is cleared before the content
  bool scrollBar = false;   // the list's scroll bar shows
};
SidePanelPlan PlanSidePanel(int tab, int kind, bool indexCode);

// The tab a click at x on the strip selects; -1 when nothing happens (no panel, the empty
// seventh tab, a point outside the panel).
int PanelTabAt(int x, int clientRight, int panelWidth);

// One entry of the finance list (texts UTF-8).
struct FinanceLine {
  std::string label;
  std::string value;
};
// The finance list from its first line (negative: 0) for `lines` lines: the fixed order of
// the items with the price-earnings line before the third entry while it is in view.
std::vector<FinanceLine> FinanceLines(const float items[33], float prevClose, int first, int lines);
// The finance items' order (indexes into the 33 items).
extern const int kFinanceOrder[29];
// The odd stripe: each component of the background moved by 20, up unless that passes 255.
uint32_t FinanceStripeColour(uint32_t colorref);

// Where the rows of the tick list (tab 0) put their texts, from the widest of each column: the
// right edges of the time, the price and the deal, and the left edge of the mark after the deal
// ("万" for an index, the side for a stock). The panel's own places (the time to 41 and the price to 110 from the
// panel's left, the deal to 36 and the mark from 21 before its right) hold wherever the texts fit
// there. A wider text moves the ones before it left, then, where the row would start outside the
// panel, the ones after it right, always `kTickRowGap` pixels apart; only a row wider than the
// panel runs past its right edge.
struct TickRowPlaces {
  int timeRight, priceRight, dealRight, markLeft;
};
constexpr int kTickRowGap = 4;
TickRowPlaces PlaceTickRow(int panelLeft, int panelRight, int timeWidth, int priceWidth, int dealWidth);

// The longest prefix of a GBK text, cut at a character boundary, that `measure` (pixels of a
// GBK text) says fits into width; the whole text when it fits.
std::string CutGbkToWidth(const std::string& gbk, int width, const std::function<int(const std::string&)>& measure);

