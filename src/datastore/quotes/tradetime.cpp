/*
 * Reads the session times of three markets from a whitespace-separated file into a
 * TradingTimeTable, derives each market's last morning minute and last day minute, and turns a
 * clock time into a trading-minute index. LoadTradeTimesFrom resets the table, splits the text
 * into tokens and assigns values under section headers through KeyField. FinishTable then derives
 * the minute fields. GetTradeMinuteAt reads those derived fields, so it relies on a finished
 * table.
 */
#include "datastore/quotes/tradetime.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>
#include <vector>

#include "datastore/records.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace {

constexpr size_t kMaxToken = 79;

// Matches the whole token, trailing '=' included, without regard to case, so the value must be the
// next token, as in "start_A_hour= 9".
int16_t* KeyField(TradingTimeTable& t, const std::string& token, int m) {
  struct Key { const char* name; int16_t* (*field)(TradingTimeTable&, int); };
  static const Key keys[] = {
      {"start_A_hour=", [](TradingTimeTable& x, int i) { return &x.startAHour[i]; }},
      {"start_A_min=", [](TradingTimeTable& x, int i) { return &x.startAMin[i]; }},
      {"end_A_hour=", [](TradingTimeTable& x, int i) { return &x.endAHour[i]; }},
      {"end_A_min=", [](TradingTimeTable& x, int i) { return &x.endAMin[i]; }},
      {"start_B_hour=", [](TradingTimeTable& x, int i) { return &x.startBHour[i]; }},
      {"start_B_min=", [](TradingTimeTable& x, int i) { return &x.startBMin[i]; }},
      {"end_B_hour=", [](TradingTimeTable& x, int i) { return &x.endBHour[i]; }},
      {"end_B_min=", [](TradingTimeTable& x, int i) { return &x.endBMin[i]; }},
  };
  for (const auto& k : keys)
    if (strcasecmp(token.c_str(), k.name) == 0) return k.field(t, m < 0 ? 0 : m);
  return nullptr;
}

int SectionOf(const std::string& token) {
  if (strcasecmp(token.c_str(), "[ShangHai]") == 0) return 0;
  if (strcasecmp(token.c_str(), "[ShenZhen]") == 0) return 1;
  if (strcasecmp(token.c_str(), "[ShenZhenEB]") == 0) return 2;
  return -1;
}

// atoi semantics on a token, kept inside int16.
int16_t TokenValue(const std::string& token) {
  // A token that is not a number yields 0.
  long v = std::strtol(token.c_str(), nullptr, 10);
  return static_cast<int16_t>(std::clamp<long>(v, -32768, 32767));
}

int16_t ClampMinute(int v, int lo) { return static_cast<int16_t>(std::clamp(v, lo, TRADE_MINUTES - 1)); }

void FinishTable(TradingTimeTable& t, bool fromFile) {
  int longest = 0;
  for (int m = 0; m < 3; ++m) {
    if (fromFile) {
      t.curMinute[m] = 0;
      t.lastMinute[m] = 0;
      // With the defaults, 11:30 minus 9:30 is 120 minutes; minus 1 gives the last morning minute,
      // 119. The afternoon adds 13:00 to 15:00, 120 minutes, giving 239.
      int am = (t.endAHour[m] - t.startAHour[m]) * 60 + t.endAMin[m] - t.startAMin[m] - 1;
      // Every minute index addresses 240-slot tables: a file may not push it outside them.
      t.amLastMinute[m] = ClampMinute(am, 0);
      int day = t.amLastMinute[m];
      if (t.startBHour[m] >= 0)
        day = t.amLastMinute[m] + (t.endBHour[m] - t.startBHour[m]) * 60 + t.endBMin[m] - t.startBMin[m];
      t.dayLastMinute[m] = ClampMinute(day, t.amLastMinute[m]);
    }
    longest = std::max<int>(longest, t.dayLastMinute[m]);
    t.startAOfDay[m] = t.startAHour[m] * 60 + t.startAMin[m];
    t.endAOfDay[m] = t.endAHour[m] * 60 + t.endAMin[m];
    t.startBOfDay[m] = t.startBHour[m] * 60 + t.startBMin[m];
  }
  // Without a file the day size stays at 240, whatever the table holds.
  t.minutesPerDay = static_cast<int16_t>((fromFile ? longest : 239) + 1);
}

}  // namespace

void LoadTradeTimes(TradingTimeTable& table) { LoadTradeTimesFrom(table, zv::StorePath("cfg\\Stocktime.dat")); }

void LoadTradeTimesFrom(TradingTimeTable& table, const std::string& path) {
  // Resetting first means that any key a file leaves out keeps its default value.
  table = TradingTimeTable{};
  std::string text;
  if (!zv::ReadWholeFile(path, text)) {
    FinishTable(table, false);
    return;
  }
  std::vector<std::string> tokens;
  size_t i = 0;
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (i < text.size()) {
    while (i < text.size() && isSpace(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !isSpace(text[i])) ++i;
    if (i > start) tokens.emplace_back(text.substr(start, std::min(i - start, kMaxToken)));
  }
  int section = -1;
  for (size_t k = 0; k < tokens.size(); ++k) {
    const std::string& tok = tokens[k];
    int s = SectionOf(tok);
    if (s >= 0) {
      section = s;
      continue;
    }
    if (section < 0) continue;  // anything before the first section is skipped alone
    if (int16_t* field = KeyField(table, tok, section)) {
      // A key that is the last token has no value and is ignored. ++k consumes the value so that
      // it is not read again as a key.
      if (k + 1 < tokens.size()) *field = TokenValue(tokens[++k]);
    }
  }
  FinishTable(table, true);
}

int GetTradeMinuteAt(const TradingTimeTable& t, int index, std::time_t now) {
  const std::tm tm = zv::LocalTm(now);
  const int h = tm.tm_hour, mm = tm.tm_min;
  if (index == 0) return h * 60 + mm;
  if (index < 1 || index > 3) return 0;
  const int m = index - 1;
  int r;
  // Before the afternoon hour, or with no afternoon session, the minute counts from the morning
  // open and stops at the morning's last minute. At 12:00 the defaults give 150, which is capped
  // to 119.
  if (h < t.startBHour[m] || t.startBHour[m] < 0) {
    r = std::min<int>((h - t.startAHour[m]) * 60 + mm - t.startAMin[m], t.amLastMinute[m]);
  } else {
    int b = (h - t.startBHour[m]) * 60 + mm - t.startBMin[m];
    // b < 0 covers the afternoon hour before startBMin. At 13:05 the defaults give 119 + 1 + 5 =
    // 125, and after 15:00 the result is capped at 239.
    r = b < 0 ? t.amLastMinute[m] : std::min<int>(t.amLastMinute[m] + 1 + b, t.dayLastMinute[m]);
  }
  // At 8:00 the defaults give -90, which is raised to -88.
  return std::max(r, -88);
}

int GetTradeMinute(const TradingTimeTable& table, int index) {
  return GetTradeMinuteAt(table, index, zv::Clock().Now());
}

int32_t TimeToYmd(int32_t t) {
  if (t < 1) return 0;
  const std::tm tm = zv::LocalTm(t);
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

int32_t TodayYmd() {
  const std::tm tm = zv::LocalTm(zv::Clock().Now());
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}
