#pragma once
// Stock kinds, markets, period codes and the pure classification helpers every subsystem uses.
#include <cstdint>
#include <string>
#include <string_view>

#include "datastore/records.h"

// StockKind: a 32-bit int in interfaces, one byte inside StockRecord.
using StockKind = int32_t;
constexpr StockKind KIND_UNKNOWN = -1;
constexpr StockKind KIND_SH_INDEX = 0;
constexpr StockKind KIND_SH_A = 1;
constexpr StockKind KIND_SH_B = 2;
constexpr StockKind KIND_SZ_INDEX = 3;
constexpr StockKind KIND_SZ_A = 4;
constexpr StockKind KIND_SZ_B = 5;
constexpr StockKind KIND_SH_BOND = 6;
constexpr StockKind KIND_SZ_BOND = 7;
constexpr StockKind KIND_SH_FUND = 8;
constexpr StockKind KIND_SZ_FUND = 9;
constexpr StockKind KIND_SZ_INDEX2 = 10;  // further Shenzhen indices
constexpr StockKind KIND_NONE11 = 11;     // never produced; its index stays empty
constexpr StockKind KIND_SECTOR = 12;     // sector pseudo-stocks "8Kxxxx"
// Pseudo-kinds of the list and count operations.
constexpr StockKind KIND_ALL_A = 13;      // 1 then 4
constexpr StockKind KIND_ALL_B = 14;      // 2 then 5
constexpr StockKind KIND_SME = 15;        // kind 4, codes "002..."
constexpr StockKind KIND_GROWTH = 16;     // kind 4, codes "300..."
constexpr StockKind KIND_ALL_FUNDS = 17;  // 8 then 9
constexpr StockKind KIND_ALL_BONDS = 18;  // 6 then 7
constexpr StockKind KIND_PSEUDO_LAST = 18;

// KlinePeriod codes.
using KlinePeriod = int32_t;
constexpr KlinePeriod PERIOD_MINUTE_CHART = 0;  // intraday minute chart
constexpr KlinePeriod PERIOD_MIN5 = 1;
constexpr KlinePeriod PERIOD_MIN15 = 2;
constexpr KlinePeriod PERIOD_MIN30 = 3;
constexpr KlinePeriod PERIOD_MIN60 = 4;
constexpr KlinePeriod PERIOD_DAY = 5;
constexpr KlinePeriod PERIOD_WEEK = 6;
constexpr KlinePeriod PERIOD_MONTH = 7;
constexpr KlinePeriod PERIOD_YEAR = 8;
constexpr KlinePeriod PERIOD_MULTIDAY = 15;
constexpr KlinePeriod PERIOD_TICK = 25;
constexpr KlinePeriod PERIOD_MIN1 = 35;
// The order in which the condition dialogs list the periods; PeriodToIndex indexes it.
constexpr int PERIOD_TABLE_SIZE = 11;
constexpr KlinePeriod PERIOD_TABLE[PERIOD_TABLE_SIZE] = {25, 35, 1, 2, 3, 4, 5, 6, 7, 8, 15};

// Kind of a code on a market, or KIND_UNKNOWN. An empty code is never a stock.
StockKind GetStockKind(uint16_t market, std::string_view code);
// Market of a kind: kinds 0..7 by their exchange, every other value MARKET_EB.
uint16_t GetMarketOfKind(int kind);
bool IsIndexKind(int kind);  // 0, 3, 10, 12
bool IsBShareKind(int kind); // 2, 5

// Old 4-character Shenzhen code -> 6-digit code; anything else unchanged.
std::string ConvertSzCode4To6(std::string_view code);

// Two-digit kind prefix of keys ("" for kinds without one) and back (-1 when unknown).
std::string KindToPrefix(int kind);
int PrefixToKind(std::string_view prefix);

bool IsIndexCode(std::string_view code);
// The number after a sector code's first two characters ("8K0012" -> 12); 0 without digits.
int CodeToNumber(std::string_view code);
// Index of a period code in PERIOD_TABLE, -1 when absent.
int PeriodToIndex(int period);
// UTF-8 name of a bar period in titles ("5分钟", "日线", "多日线", "分笔", "1分钟"); "" for the
// minute chart and codes that are no period.
const char* PeriodName(int period);

// Tradable capital x 100 (B shares for kinds 2 and 5, else tradable A shares) from the
// stock's base information; 0 when either is missing.
float GetCapital(const StockRecord* stock, const BaseInfoRecord* info);
// The shares turnover divides by: B shares for the B-share kinds, else tradable A shares;
// 0 without base information.
float CirculatingShares(const StockRecord& stock, const BaseInfoRecord* info);
// The latest traded minute entry at or before m (0..239), looking back less than span minutes.
int LatestMinuteEntry(const StockRecord& stock, int m, int span);
// 量比 at trading minute m (0 at m 0): the day's volume a minute over the five-day average a
// minute. Without a five-day average (a data root that keeps no day bars) the ratio the quotes
// carry, the same whole-day figure taken over the server's days.
float VolumeRatio(const StockRecord& stock, int m);
// (highest - lowest) / previous close over the traded entries m, m - 1, ... (min(n, m) of them);
// 0 when the previous close is 0.
float MinuteSpanAmplitude(const StockRecord& stock, int m, int n);
