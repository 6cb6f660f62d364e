#pragma once
// The synthetic market the test server serves: a few thousand securities of every stock kind
// on both exchanges, random-walk quotes on the server's own clock, and history generated on
// demand from the seed and the code (the same seed gives the same market).
#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "datastore/records.h"
#include "net/protocol.h"

namespace zvserver {

// The market's time: starts at a given moment and runs at a given speed. At speed 0 it
// stands still and moves only when told (the control line "market-step"), so a test gets the
// same day on any machine however slowly it runs.
class MarketClock {
 public:
  MarketClock(std::time_t start, double speed);
  std::time_t Now() const;
  void Set(std::time_t start, double speed);
  void Advance(std::time_t seconds) { m_start += seconds; }

 private:
  std::time_t m_start;
  double m_speed;
  double m_realStart;
};

struct Security {
  std::string code;
  uint16_t market;
  int kind;
  std::string name;  // GBK
  float prevClose;
  float tick;        // price step
  QuoteRecord quote;
  float avgVolume5 = 0;  // of the last five served day bars
  // The day's trades: those before the server started (made again on demand) and those since,
  // as the quote took them.
  int opening = 0;
  std::vector<TickListItem> live;
  // Price and amount at the end of each trading minute that had a trade (0: none).
  std::vector<float> minutePrice = std::vector<float>(240, 0.0f), minuteAmount = std::vector<float>(240, 0.0f),
                     minuteVolume = std::vector<float>(240, 0.0f);
  float tradableShares = 0;  // the financial block's tradable capital, shares (0: none)
  // An index trades its market's shares: a drawn lot stands for many hands, and their amount is
  // at the price of an average share, never at the index's level (whose ticks carry the amount
  // in ten thousands where a share's carry its hands).
  float lotHands = 1;
  float sharePrice = 0;  // 0: the security's own price
  float AmountOf(double hands, double price) const {
    return static_cast<float>(hands * 100.0 * (sharePrice > 0 ? sharePrice : price));
  }
};

class SyntheticMarket {
 public:
  SyntheticMarket(uint64_t seed, const MarketClock& clock);

  const std::vector<Security>& Securities() const { return m_secs; }
  const Security* Find(uint16_t market, const std::string& code) const;
  // Every quote, stamped with the market's time.
  std::string AllQuotes();
  // Moves a part of the market one step; returns the quotes that changed (none while closed).
  std::string Step();
  // These codes move on every step (a day whose every five minutes hold their ticks).
  void SetAlwaysMoving(std::vector<std::string> codes) { m_alwaysMoving = std::move(codes); }
  // The market's breadth from the served quotes: per exchange, A shares, B shares, funds and
  // the rest (bonds), the rising, falling and unchanged counts and the amount.
  MarketStats Stats() const;
  // The body of a ranking answer for a stock kind: the id, then for each ranked kind the five
  // largest and the five smallest codes of the kind's securities.
  std::string NineShowAnswer(int32_t kind) const;

  // Replies from generated history (full bodies, head record included). start/end 0 = open.
  std::string DayKlines(const Security& s, int32_t start, int32_t end) const;
  std::string Min5Klines(const Security& s, int32_t start, int32_t end) const;
  // The day's trades so far (three a minute up to the server's start, then one per step that
  // moves the security) are what the quote holds; the minutes are made of them too.
  std::string Minutes(const Security& s) const;
  std::string HistMinutes(const Security& s, int32_t day) const;  // one past day
  std::string Ticks(const Security& s) const;                   // today up to now

  // The download role's history: the bars of a stock at the given times, oldest first (day bars
  // at 15:00, five-minute bars at the end of their five minutes), the bars the K-line answers
  // serve; times without a trading day are left out.
  std::vector<KlineRecord> HistoryBars(const Security& s, const std::vector<int32_t>& times, bool day) const;
  // More A shares on both exchanges until the market holds n securities.
  void GrowTo(size_t n);

  // Trading minutes elapsed today at t (0..240).
  static int MinuteOfDay(std::time_t t);
  // After 11:30:00 and before 13:00:00: the market is closed for lunch.
  static bool InLunchBreak(std::time_t t);
  // Before 9:30:00, in the lunch break or after 15:00:00: nothing trades.
  static bool Closed(std::time_t t);
  // Local time of trading minute i (0..239) of the day that holds t; the minute's end.
  static std::time_t MinuteTime(std::time_t day, int i);

 private:
  void Add(const std::string& code, uint16_t market, const std::string& name, float prevClose);
  uint64_t Hash(const std::string& code, int64_t salt) const;
  std::vector<TickListItem> DayTicks(const Security& s) const;
  // Three trades a minute from the opening to the server's start, a walk from the previous close.
  std::vector<TickListItem> OpeningTrades(const Security& s) const;
  // A trade into the quote (and into the day's list when it is live).
  void TakeTrade(Security& s, float price, float lots, int32_t time, bool live);
  // The day bars of the n trading days before today, oldest first; a bar is the same whatever n
  // asks for it (the walk runs back from the previous close).
  std::vector<KlineRecord> DayBars(const Security& s, int n) const;
  // A past day's 240 minutes from its day bar: prices from its open to its close inside its
  // range, cumulative volumes that end at its volume.
  std::vector<WireHistMinuteItem> PastMinutes(const Security& s, const KlineRecord& day) const;
  // The 48 five-minute bars those minutes make.
  std::vector<KlineRecord> PastMin5(const Security& s, const KlineRecord& day) const;
  // Trading days (Mon..Fri) before the day of t, oldest first, at 15:00.
  static std::vector<std::time_t> PastDays(std::time_t t, int n);
  // Trading days from the day of t up to the day before now.
  static int TradingDaysSince(std::time_t now, std::time_t t);

  uint64_t m_seed;
  const MarketClock& m_clock;
  std::time_t m_start;  // the market time the server started at
  std::mt19937_64 m_rng;
  std::vector<Security> m_secs;
  std::vector<std::string> m_alwaysMoving;
};

}  // namespace zvserver
