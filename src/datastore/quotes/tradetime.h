#pragma once
// Session times of the three markets and the clock that turns the time of day into the
// trading-minute index of the minute tables.
#include <cstdint>
#include <ctime>
#include <string>

// Per market m: 0 Shanghai, 1 Shenzhen, 2 the third market ("[ShenZhenEB]").
struct TradingTimeTable {
  int16_t curMinute[3] = {0, 0, 0};        // current trading minute, never negative
  int16_t lastMinute[3] = {0, 0, 0};       // last minute the periodic work processed
  int16_t dayLastMinute[3] = {239, 239, 239};
  int16_t minutesPerDay = 240;             // largest dayLastMinute + 1
  int16_t amLastMinute[3] = {119, 119, 119};
  int16_t startAHour[3] = {9, 9, 9};
  int16_t startAMin[3] = {30, 30, 30};
  int16_t endAHour[3] = {11, 11, 11};
  int16_t endAMin[3] = {30, 30, 30};
  int16_t startBHour[3] = {13, 13, 13};    // negative: no afternoon session
  int16_t startBMin[3] = {0, 0, 0};
  int16_t endBHour[3] = {15, 15, 15};
  int16_t endBMin[3] = {0, 0, 0};
  int32_t startAOfDay[3] = {570, 570, 570};  // minutes since midnight
  int32_t endAOfDay[3] = {690, 690, 690};
  int32_t startBOfDay[3] = {780, 780, 780};
};

// Reads "cfg\Stocktime.dat" (or the given file) into the table; a missing file gives the
// defaults. Derived minutes are kept inside the 240 slots of the minute tables.
void LoadTradeTimes(TradingTimeTable& table);
void LoadTradeTimesFrom(TradingTimeTable& table, const std::string& path);

// index 0: minutes since local midnight now; index m + 1: trading minute of market m now
// (-88 at the lowest). Time from zv::Clock().
int GetTradeMinute(const TradingTimeTable& table, int index);
// Same for a given time.
int GetTradeMinuteAt(const TradingTimeTable& table, int index, std::time_t now);

// Local date of a time as yyyymmdd; 0 for values below 1.
int32_t TimeToYmd(int32_t t);
// Today's local date as yyyymmdd (zv::Clock()).
int32_t TodayYmd();
