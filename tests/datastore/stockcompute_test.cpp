/*
 * Drives the quote computer through a scripted trading day and through packet handlers, then
 * checks what lands in the real-time table and which hooks fire. Each QuoteTest opens a fresh
 * table, binds the computer to it and to a trading-time table, and installs Fakes, whose hooks
 * record a call line, a tick or a big-order pair for later checks. Quotes are built with Q, a
 * chained builder over a zeroed wire record, and are sent as raw bytes through Send. Beijing turns
 * wall-clock times into the epoch seconds those records carry. The QuoteRules tests call the
 * limit, trade-status and minute-mapping rules directly, with no fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "datastore/quotes/hooks.h"
#include "datastore/quotes/realtimedata.h"
#include "datastore/quotes/stockcompute.h"
#include "datastore/quotes/tradetime.h"
#include "datastore/records.h"
#include "platform/services.h"
#include "prompt_recorder.h"
#include "support/tempdir.h"

namespace {

// Seconds since 1970 of a Beijing wall-clock time, computed without the C library's zones.
int32_t Beijing(int h, int mi, int s = 0, int y = 2026, int mo = 12, int d = 14) {
  // March-based year: January and February count as months of the year before, so a leap day falls
  // at the end of the shifted year and the day-of-year formula needs no leap test.
  y -= mo <= 2;
  // The era is the 400-year cycle that holds y; the y - 399 branch makes the division round down
  // for negative years.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // Day of the shifted year counted from March 1: for December 14, month 12 becomes 9, giving
  // (153*9+2)/5 + 14 - 1 = 288.
  const long doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  // Day within the era: 365 per year plus the Gregorian leap corrections; for 2026 the year of the
  // era is 26, giving 26*365 + 6 - 0 + 288 = 9784.
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 2026-12-14 this gives 5*146097 + 9784 - 719468 = 20801 days since 1970.
  const long days = era * 146097 + doe - 719468;
  // Beijing wall time is eight hours ahead, so 8*3600 seconds are taken off; 09:15 in Beijing
  // becomes 01:15 of the same date in seconds since 1970.
  return static_cast<int32_t>(days * 86400 + h * 3600 + mi * 60 + s - 8 * 3600);
}

// Recording fakes of every hook.
struct Fakes : IQuoteBoardHooks, IKeyWizardHooks, ISectorLinkHooks, IBigOrderHooks, IStatusBarHooks,
               ITickRecorder {
  // One WriteTick call, copied out of the record when the call is made, so later changes to the
  // record do not alter what was recorded.
  struct Tick {
    std::string code;
    float price;
    float volume;
    bool reset;
  };
  // The board, wizard and sector hooks each append a text line to calls, so a test can compare the
  // whole sequence, order included, as one vector.
  void RefillKindRows(int kind) override { calls.push_back("refill " + std::to_string(kind)); }
  void EnsureGridRows(int kind) override { calls.push_back("ensure " + std::to_string(kind)); }
  // Records the name it was asked for and answers with the pinyin field; a test can change that
  // field to check how long answers are cut.
  std::string GetPinyinInitials(const std::string& name) override {
    calls.push_back("pinyin " + name);
    return pinyin;
  }
  void AddKeyWizardItem(const std::string& code, int kind, const std::string& name,
                        const std::string& py) override {
    calls.push_back("wizard " + code + " " + std::to_string(kind) + " " + name + " " + py);
  }
  // Always answers 7, so a newly linked record shows blockLink 7.
  int32_t FindBlockStock(const std::string& code, int kind) override {
    calls.push_back("sector " + code + " " + std::to_string(kind));
    return 7;
  }
  // Returns bigOn; BigOrderMonitorSeesTheRecordBeforeItChanges clears it to check that detection
  // stops.
  bool IsSwitchedOn() override { return bigOn; }
  // Stores the record's volume next to the quote's volume, which shows whether the hook ran before
  // the record was updated.
  void DetectBigOrders(const StockRecord& r, const QuoteRecord& q) override {
    float before = r.volume, quoted = q.volume;
    detected.emplace_back(before, quoted);
  }
  void SetBigBillTicker(const std::string& code, const std::string& type, int32_t volume, float price,
                        int flag) override {
    // The price is written as whole hundredths, so 10.5 appears as 1050 and the expected line
    // needs no float text.
    calls.push_back("ticker " + code + " " + type + " " + std::to_string(volume) + " " +
                    std::to_string(static_cast<int>(price * 100)) + " " + std::to_string(flag));
  }
  void WriteTick(StockRecord& r, bool reset) override { ticks.push_back({r.code, r.price, r.volume, reset}); }

  // Points every hook slot at this object; the returned struct holds pointers into it.
  QuoteHooks All() {
    QuoteHooks h;
    h.board = this;
    h.wizard = this;
    h.sectors = this;
    h.bigOrders = this;
    h.statusBar = this;
    h.ticks = this;
    return h;
  }
  // Defaults: the same pinyin is answered for every name, and the big-order switch starts on.
  std::string pinyin = "PFYH";
  bool bigOn = true;
  std::vector<std::string> calls;
  std::vector<Tick> ticks;
  // One (volume in record, volume in quote) pair per DetectBigOrders call.
  std::vector<std::pair<float, float>> detected;
};

// Builder of one zeroed QuoteRecord; each setter returns *this so a quote reads as a chain, and
// fields that are never set stay zero.
struct Q {
  QuoteRecord q{};
  Q(uint16_t market, const char* code, int32_t time) {
    q.market = market;
    // Copies at most the field's size and adds no terminator, so a code or name that fills its
    // field is left unterminated; shorter ones get their NUL from the zeroed record.
    std::memcpy(q.code, code, std::min(std::strlen(code), sizeof q.code));
    q.time = time;
  }
  Q& Name(const char* n) {
    std::memcpy(q.name, n, std::min(std::strlen(n), sizeof q.name));
    return *this;
  }
  // Open, high and low are set to the trade price as well, so each quote starts with a flat day
  // range.
  Q& Prices(float prev, float price, float volume, float amount) {
    q.prevClose = prev;
    q.price = price;
    q.volume = volume;
    q.amount = amount;
    q.open = q.high = q.low = price;
    return *this;
  }
  // Levels count from 1: levels 1 to 3 go to the arrays, level 4 to its own fields, and anything
  // above 4 to the level-5 fields.
  Q& Bid(int level, float price, float volume) {
    if (level <= 3) {
      q.bidPrice[level - 1] = price;
      q.bidVolume[level - 1] = volume;
    } else if (level == 4) {
      q.bidPrice4 = price;
      q.bidVolume4 = volume;
    } else {
      q.bidPrice5 = price;
      q.bidVolume5 = volume;
    }
    return *this;
  }
  Q& Ask(int level, float price, float volume) {
    if (level <= 3) {
      q.askPrice[level - 1] = price;
      q.askVolume[level - 1] = volume;
    } else if (level == 4) {
      q.askPrice4 = price;
      q.askVolume4 = volume;
    } else {
      q.askPrice5 = price;
      q.askVolume5 = volume;
    }
    return *this;
  }
};

// Each test gets a fresh table and computer, with every hook recorded by fakes.
class QuoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable is cleared before SetupTimeZone runs, so each test sets up the zone with it
    // absent.
    unsetenv("ZORVAN_TZ");
    zv::SetupTimeZone();
    table.Open("");
    // Binding and hooks come after Open, so the computer starts against an opened table with all
    // six hooks in place.
    compute.Bind(&table, &times);
    compute.SetHooks(fakes.All());
  }
  // The session's road: raw bytes of the wire record.
  void Send(const Q& q, int recordTicks = 1) { compute.ReceiveQuote(&q.q, sizeof q.q, recordTicks); }
  // FindStock fills the pointer it is given, and the pointer stays null when no stock of that code
  // and kind exists; tests use this to check that a quote was dropped.
  StockRecord* Find(const char* code, int kind) {
    StockRecord* r = nullptr;
    table.FindStock(code, r, kind);
    return r;
  }

  zvtest::TempRoot root;
  zvtest::PromptRecorder prompts;
  CRealTimeData table;
  TradingTimeTable times;
  CStockDataCompute compute;
  Fakes fakes;
};

const char* const kName = "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0";  // 浦发银行

TEST_F(QuoteTest, ScriptedDayOfOneStock) {
  // 09:15 the first quote of an unknown stock: added, named, linked; no minute yet.
  Send(Q(MARKET_SH, "600000", Beijing(9, 15)).Name(kName).Prices(10.0f, 0, 0, 0));
  // A Shanghai code of this form is kind 1, so the new stock is looked up under that kind.
  StockRecord* r = Find("600000", 1);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->name, kName);
  EXPECT_STREQ(r->pinyin, "PFYH");
  // 7 is the fixed answer of the fake FindBlockStock.
  EXPECT_EQ(r->blockLink, 7u);
  EXPECT_EQ(r->prevClose, 10.0f);
  EXPECT_EQ(r->minutesReady, 0);
  // Adding a stock makes five hook calls in this order: refill rows, get pinyin, add the key
  // wizard item, ensure grid rows, and find the sector link.
  EXPECT_EQ(fakes.calls, (std::vector<std::string>{"refill 1", std::string("pinyin ") + kName,
                                                   std::string("wizard 600000 1 ") + kName + " PFYH",
                                                   "ensure 1", "sector 600000 1"}));
  EXPECT_TRUE(fakes.ticks.empty());

  // 09:25 call auction: no trade price yet, the matching price stands in bid 1.
  Send(Q(MARKET_SH, "600000", Beijing(9, 25))
           .Prices(10.0f, 0, 1000, 1005000)
           .Bid(1, 10.05f, 300).Bid(2, 10.04f, 200).Bid(5, 10.0f, 50)
           .Ask(1, 10.06f, 0).Ask(2, 10.07f, 100));
  r = Find("600000", 1);
  // With no trade price, the auction's matching price in bid 1, 10.05, becomes the price.
  EXPECT_FLOAT_EQ(r->price, 10.05f);
  EXPECT_FLOAT_EQ(r->bid[0].price, 10.05f);
  // Only the matching level survives the auction: bid 2 and the bid45 entry checked here stay
  // zero, and ask 1 is cleared even though its price was 10.06.
  EXPECT_EQ(r->bid[1].price, 0.0f);
  EXPECT_EQ(r->bid45[1].volume, 0.0f);
  EXPECT_EQ(r->ask[0].price, 0.0f);
  EXPECT_EQ(r->ask[1].price, 0.0f);
  EXPECT_EQ(r->status, '1');  // buyers only
  // Only bid 1's 300 is counted, which matches the single level that was kept.
  EXPECT_EQ(r->totalBidVolume, 300.0f);
  EXPECT_EQ(r->minutesReady, 0);  // before the open: no minute at all
  EXPECT_EQ(r->lastMinuteIndex, 0);
  // 1000 shares traded in the auction, so one tick is written even though no minute exists yet.
  ASSERT_EQ(fakes.ticks.size(), 1u);  // volume above 0: the auction's trade is recorded

  // 09:31:59 first trade of the session: minute 1; the untouched minute 0 stays empty.
  Send(Q(MARKET_SH, "600000", Beijing(9, 31, 59)).Prices(10.0f, 10.10f, 3000, 3030000)
           .Bid(1, 10.09f, 100).Ask(1, 10.10f, 200));
  r = Find("600000", 1);
  EXPECT_EQ(r->status, '5');
  // 09:31:59 falls in minute 1 because 09:30 is minute 0, and minute 0 stays zero because no quote
  // came in it.
  EXPECT_EQ(r->lastMinuteIndex, 1);
  EXPECT_EQ(r->minutes[0].price, 0.0f);
  EXPECT_FLOAT_EQ(r->minutes[1].price, 10.10f);
  EXPECT_EQ(r->minutes[1].volume, 3000.0f);
  EXPECT_EQ(r->minutes[1].amount, 3030000.0f);

  // 10:00:10 a lower trade: entries 2..29 repeat minute 1.
  Send(Q(MARKET_SH, "600000", Beijing(10, 0, 10)).Prices(10.0f, 10.08f, 3500, 3535000)
           .Bid(1, 10.07f, 100).Ask(1, 10.08f, 200));
  r = Find("600000", 1);
  EXPECT_EQ(r->status, '6');
  // 10:00:10 is minute 30; the gap from 2 to 29 is filled with minute 1's price, the last one
  // known.
  EXPECT_EQ(r->lastMinuteIndex, 30);
  for (int i = 2; i < 30; ++i) EXPECT_FLOAT_EQ(r->minutes[i].price, 10.10f) << i;
  EXPECT_FLOAT_EQ(r->minutes[30].price, 10.08f);
  EXPECT_EQ(r->minutes[30].volume, 3500.0f);
  // Three ticks so far: the auction, 09:31:59 and 10:00:10.
  ASSERT_EQ(fakes.ticks.size(), 3u);

  // 10:00:20 only the bid moves: no tick, status kept.
  Send(Q(MARKET_SH, "600000", Beijing(10, 0, 20)).Prices(10.0f, 10.08f, 3500, 3535000)
           .Bid(1, 10.06f, 100).Ask(1, 10.08f, 200));
  r = Find("600000", 1);
  EXPECT_FLOAT_EQ(r->bid[0].price, 10.06f);
  EXPECT_EQ(r->status, '6');
  // Price and volume are unchanged, so the move in the bid writes no tick.
  EXPECT_EQ(fakes.ticks.size(), 3u);

  // 12:00 midday: the morning's last minute, never the 09:30 entry.
  Send(Q(MARKET_SH, "600000", Beijing(12, 0)).Prices(10.0f, 10.08f, 3500, 3535000)
           .Bid(1, 10.06f, 100).Ask(1, 10.08f, 200));
  r = Find("600000", 1);
  // 12:00 falls in the midday break and maps to 119, the morning's last minute; minute 0 stays
  // untouched, so the break does not wrap around to the start.
  EXPECT_EQ(r->lastMinuteIndex, 119);
  EXPECT_EQ(r->minutes[0].price, 0.0f);
  EXPECT_FLOAT_EQ(r->minutes[119].price, 10.08f);

  // 13:00:30 limit up with no sellers: the ask price 1 of 0 is taken.
  Send(Q(MARKET_SH, "600000", Beijing(13, 0, 30)).Prices(10.0f, 10.99f, 5000, 5200000)
           .Bid(1, 10.99f, 9000).Ask(1, 0, 0));
  r = Find("600000", 1);
  // 13:00:30 is the first afternoon minute, 120, right after the morning's 119.
  EXPECT_EQ(r->lastMinuteIndex, 120);
  EXPECT_EQ(r->ask[0].price, 0.0f);
  // An ask 1 of 0 is stored as it is, and with only a bid left the status is '1', as it was in the
  // auction.
  EXPECT_EQ(r->status, '1');
  EXPECT_FLOAT_EQ(r->minutes[120].price, 10.99f);
  EXPECT_FLOAT_EQ(r->minutes[119].price, 10.08f);

  // 14:00 limit down with no buyers.
  Send(Q(MARKET_SH, "600000", Beijing(14, 0)).Prices(10.0f, 9.02f, 7000, 7000000)
           .Bid(1, 0, 0).Ask(1, 9.02f, 8000));
  r = Find("600000", 1);
  EXPECT_EQ(r->bid[0].price, 0.0f);
  EXPECT_EQ(r->status, '2');
  // 14:00 is minute 180, and minutes 121 to 179 repeat the 13:00 price of 10.99.
  EXPECT_EQ(r->lastMinuteIndex, 180);
  for (int i = 121; i < 180; ++i) EXPECT_FLOAT_EQ(r->minutes[i].price, 10.99f) << i;

  // 15:03 after the close: the day's last minute.
  Send(Q(MARKET_SH, "600000", Beijing(15, 3)).Prices(10.0f, 9.50f, 9000, 8800000)
           .Bid(1, 9.49f, 10).Ask(1, 9.50f, 10));
  r = Find("600000", 1);
  // 15:03 is after the close and maps to 239, the day's last minute; minute 200 holds the 14:00
  // price carried forward.
  EXPECT_EQ(r->lastMinuteIndex, 239);
  EXPECT_FLOAT_EQ(r->minutes[239].price, 9.50f);
  EXPECT_FLOAT_EQ(r->minutes[200].price, 9.02f);
  EXPECT_EQ(r->minutes[0].price, 0.0f);

  // A late quote stamped 14:30: the last minute does not move backwards.
  Send(Q(MARKET_SH, "600000", Beijing(14, 30)).Prices(10.0f, 9.40f, 9000, 8800000)
           .Bid(1, 9.39f, 10).Ask(1, 9.40f, 10));
  r = Find("600000", 1);
  // 14:30 would map to 210, but lastMinuteIndex stays at 239 and the late price 9.40 lands in
  // minute 239, leaving 210 with the 9.02 filled earlier.
  EXPECT_EQ(r->lastMinuteIndex, 239);
  EXPECT_FLOAT_EQ(r->minutes[239].price, 9.40f);
  EXPECT_FLOAT_EQ(r->minutes[210].price, 9.02f);

  // Ticks: auction, 09:31, 10:00, 13:00, 14:00, 15:03 and the late price change.
  ASSERT_EQ(fakes.ticks.size(), 7u);
  // ticks[3] is the 13:00:30 limit-up trade; the 12:00 quote changed neither price nor volume and
  // wrote no tick.
  EXPECT_FLOAT_EQ(fakes.ticks[3].price, 10.99f);
  for (auto& t : fakes.ticks) EXPECT_FALSE(t.reset);
  // Only the first quote made board, wizard and sector calls; later quotes of the now-known stock
  // add none.
  EXPECT_EQ(fakes.calls.size(), 5u);  // the stock was added once
}

TEST_F(QuoteTest, InitialDataWritesNoTicksAndUnknownStocksOfEveryKindAreAdded) {
  // recordTicks 0 marks initial data: stocks are added and updated, but no tick is written.
  Send(Q(MARKET_SZ, "000001", Beijing(10, 0)).Prices(10, 10.5f, 100, 1050), 0);
  Send(Q(MARKET_SZ, "399001", Beijing(10, 0)).Prices(1000, 1010, 100, 1050), 0);
  Send(Q(MARKET_SH, "1A0001", Beijing(10, 0)).Prices(3000, 3010, 100, 1050), 0);
  // Each code lands under its own kind: 000001 as 4, 399001 as 3 and 1A0001 as 0.
  EXPECT_NE(Find("000001", 4), nullptr);
  EXPECT_NE(Find("399001", 3), nullptr);
  EXPECT_NE(Find("1A0001", 0), nullptr);
  EXPECT_TRUE(fakes.ticks.empty());
  // Index kinds keep no order book.
  Send(Q(MARKET_SH, "1A0001", Beijing(10, 1)).Prices(3000, 3011, 200, 2050).Bid(1, 5, 5), 0);
  // Kind 0 is an index kind, so bid 1 from the quote is not stored.
  EXPECT_EQ(Find("1A0001", 0)->bid[0].price, 0.0f);
}

TEST_F(QuoteTest, QuoteWithANonFinitePriceOrVolumeIsDropped) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // A valid quote comes first, so there is a record whose fields can be seen to stay put.
  Send(Q(MARKET_SH, "600000", Beijing(10, 0)).Prices(10, 10.1f, 100, 1010).Bid(1, 10.0f, 5).Ask(1, 10.2f, 7));
  ASSERT_NE(Find("600000", 1), nullptr);
  // Each bad quote has one non-finite value, in a bid or ask price, an ask volume or the trade
  // price; otherwise it would raise the volume to 200.
  const Q bad[] = {
      Q(MARKET_SH, "600000", Beijing(10, 1)).Prices(10, 10.1f, 200, 2020).Bid(1, nan, 5),
      Q(MARKET_SH, "600000", Beijing(10, 1)).Prices(10, 10.1f, 200, 2020).Ask(2, inf, 5),
      Q(MARKET_SH, "600000", Beijing(10, 1)).Prices(10, 10.1f, 200, 2020).Ask(5, 10.5f, -inf),
      Q(MARKET_SH, "600000", Beijing(10, 1)).Prices(10, nan, 200, 2020),
      Q(MARKET_SH, "600001", Beijing(10, 1)).Prices(10, 10.1f, 200, 2020).Bid(4, inf, 1),
  };
  for (const Q& q : bad) Send(q);
  StockRecord* r = Find("600000", 1);
  // Volume 100 and bid 10.0 come from the first quote, so every bad quote was dropped whole.
  EXPECT_EQ(r->volume, 100);
  EXPECT_EQ(r->bid[0].price, 10.0f);
  // A non-finite value also keeps an unknown stock from being added.
  EXPECT_EQ(Find("600001", 1), nullptr);
}

TEST_F(QuoteTest, CodesThatAreNotRealCodesNeverEnterTheTable) {
  // A blank inside the code, a code Shanghai does not use, five or seven characters, a letter, an
  // empty code, a path and non-ASCII bytes: none of these is taken as a Shanghai code.
  const char* bad[] = {"60000 ", "395001", "60000", "6000000", "600a00", "", "../../x", "60\xB0\xA1" "00"};
  for (const char* code : bad) Send(Q(MARKET_SH, code, Beijing(10, 0)).Prices(10, 10, 1, 1));
  Q unterminated(MARKET_SH, "", Beijing(10, 0));
  // A code that fills its whole field with no NUL is refused as well.
  std::memset(unterminated.q.code, '6', sizeof unterminated.q.code);
  Send(unterminated);
  Send(Q(0x1234, "600000", Beijing(10, 0)).Prices(10, 10, 1, 1));  // no such market
  // Nothing was added and no hooks were called, so a refused code stops the quote before any stock
  // is created.
  EXPECT_EQ(table.GetTotalStockCount(), 0);
  EXPECT_TRUE(fakes.calls.empty());
  // Too few bytes for a quote.
  Q good(MARKET_SH, "600000", Beijing(10, 0));
  // A record one byte short is ignored; the same quote at full size is then added, even though all
  // its prices are zero.
  compute.ReceiveQuote(&good.q, sizeof good.q - 1, 1);
  EXPECT_EQ(table.GetTotalStockCount(), 0);
  Send(good);
  EXPECT_EQ(table.GetTotalStockCount(), 1);
}

TEST_F(QuoteTest, NamesAreCutToEightBytesAtACharacterBoundary) {
  // "A" then four double-byte characters: byte 8 would split the fourth one.
  const char* name = "A\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0";
  Send(Q(MARKET_SH, "600000", Beijing(10, 0)).Name(name).Prices(10, 10, 1, 1));
  StockRecord* r = Find("600000", 1);
  ASSERT_NE(r, nullptr);
  // The cut falls back to 7 bytes, ending after the third double-byte character, rather than keep
  // half of the fourth.
  EXPECT_STREQ(r->name, "A\xC6\xD6\xB7\xA2\xD2\xF8");
  fakes.pinyin = "ABCDEFGHIJKL";  // longer than the field
  Send(Q(MARKET_SH, "600000", Beijing(10, 1)).Name(kName).Prices(10, 10, 1, 1));
  // A later quote with a name renames the known stock and asks for pinyin again; the 12-letter
  // answer is kept to its first 7 characters.
  EXPECT_STREQ(r->name, kName);
  EXPECT_STREQ(r->pinyin, "ABCDEFG");
}

TEST_F(QuoteTest, StockBeyondTheTableCapacityIsAddedNotDropped) {
  // Codes 000000 to 002099 in Shenzhen, all of kind 4.
  for (int i = 0; i < 2100; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%06d", i);
    Send(Q(MARKET_SZ, code, Beijing(10, 0)).Prices(10, 10.1f, 100, 1010), 0);
  }
  EXPECT_EQ(table.GetStockCount(4), 2100);
  // The last stock added can still be found and carries its quote's price.
  StockRecord* r = Find("002099", 4);
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->price, 10.1f);
}

TEST_F(QuoteTest, IndexQuotesCarryTheMarketMinuteCounts) {
  // A first quote at 09:31, which is minute 1.
  Send(Q(MARKET_SH, "1A0001", Beijing(9, 31)).Prices(3000, 3001, 10, 10));
  StockDatHeader* h = table.GetHeader();
  // Counts are set directly in the header after that quote, for minute 1 and minute 5 of row 0.
  h->minuteCounts[0][1] = {5, 3};
  h->minuteCounts[0][5] = {9, 9};
  Send(Q(MARKET_SH, "1A0001", Beijing(9, 35)).Prices(3000, 3002, 20, 20));
  // The 09:35 quote is minute 5; minutes 2 to 4, which the quotes skipped, take minute 1's counts.
  for (int i = 2; i <= 4; ++i) {
    EXPECT_EQ(h->minuteCounts[0][i].rising, 5) << i;
    EXPECT_EQ(h->minuteCounts[0][i].falling, 3) << i;
  }
  EXPECT_EQ(h->minuteCounts[0][5].rising, 9);  // the quote's own minute is left
  // Row 1 stays zero after quotes of this Shanghai index.
  EXPECT_EQ(h->minuteCounts[1][2].rising, 0);
}

TEST_F(QuoteTest, TicksOnlyForTradesAndPriceChanges) {
  Send(Q(MARKET_SH, "600000", Beijing(9, 20)).Prices(10, 0, 0, 0), 1);
  // 09:20 a price change with no volume yet: none.
  Send(Q(MARKET_SH, "600000", Beijing(9, 20, 30)).Prices(10, 10.2f, 0, 0).Bid(1, 10.2f, 5), 1);
  EXPECT_TRUE(fakes.ticks.empty());
  // 10:00 volume up by 100 at an unchanged price: one tick.
  Send(Q(MARKET_SH, "600000", Beijing(10, 0)).Prices(10, 10.2f, 100, 1020).Bid(1, 10.2f, 5), 1);
  // The price stayed at 10.2 while the volume rose from 0 to 100, so a volume rise alone is enough
  // for a tick.
  EXPECT_EQ(fakes.ticks.size(), 1u);
  // Only the ask moves: none.
  Send(Q(MARKET_SH, "600000", Beijing(10, 1)).Prices(10, 10.2f, 100, 1020).Bid(1, 10.2f, 5).Ask(1, 10.3f, 1), 1);
  EXPECT_EQ(fakes.ticks.size(), 1u);
  // A pushed quote with recordTicks 0: none.
  Send(Q(MARKET_SH, "600000", Beijing(10, 2)).Prices(10, 10.4f, 300, 3000), 0);
  EXPECT_EQ(fakes.ticks.size(), 1u);
}

TEST_F(QuoteTest, BigOrderMonitorSeesTheRecordBeforeItChanges) {
  Send(Q(MARKET_SH, "600000", Beijing(10, 0)).Prices(10, 10, 100, 1000));
  // Monitoring is turned on for this stock only after the first quote, so that quote reaches no
  // detector.
  table.SetMonitorFlag("600000", 1, 1);
  Send(Q(MARKET_SH, "600000", Beijing(10, 1)).Prices(10, 10, 900, 9000));
  ASSERT_EQ(fakes.detected.size(), 1u);
  // 100 is the record's volume before the 900 quote is applied.
  EXPECT_EQ(fakes.detected[0].first, 100.0f);
  EXPECT_EQ(fakes.detected[0].second, 900.0f);
  // With the switch off, nothing is detected even for a monitored stock.
  fakes.bigOn = false;
  Send(Q(MARKET_SH, "600000", Beijing(10, 2)).Prices(10, 10, 950, 9500));
  EXPECT_EQ(fakes.detected.size(), 1u);
}

TEST(QuoteRules, LimitTests) {
  struct Case {
    float prev, price;
    const char* text;
    int up, down;
  };
  // Around a close of 10, plain names are limit up at 10.96 but not 10.95, and limit down at 9.04
  // but not 9.05. Names beginning ST or *ST use a narrower band: up at 10.48 but not 10.46, and
  // down at 9.52. AST does not count, and a close of 0 gives neither.
  const Case cases[] = {
      {10.0f, 10.96f, "", 1, 0}, {10.0f, 10.95f, "", 0, 0}, {10.0f, 9.04f, "", 0, 1},
      {10.0f, 9.05f, "", 0, 0},  {10.0f, 10.48f, "ST", 1, 0}, {10.0f, 10.48f, "*STAB", 1, 0},
      {10.0f, 10.48f, "AST", 0, 0}, {10.0f, 9.52f, "*ST", 0, 1}, {10.0f, 10.46f, "ST", 0, 0},
      {0.0f, 1.0f, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.prev) + " " + std::to_string(c.price) + " " + c.text);
    EXPECT_EQ(CStockDataCompute::IsLimitUp(c.prev, c.price, c.text), c.up);
    EXPECT_EQ(CStockDataCompute::IsLimitDown(c.prev, c.price, c.text), c.down);
  }
}

TEST(QuoteRules, TradeStatus) {
  struct Case {
    float bid, ask, last;
    char before;
    float price;
    char after;
  };
  // Zero bid and ask, a zero last price or a zero new price give '9'. Only a bid gives '1' and
  // only an ask gives '2'. A price at ask 1 gives '5'; one at or below bid 1 gives '6'. A price
  // strictly between them and equal to the last keeps '2' but turns '9' into '5'.
  const Case cases[] = {
      {0, 0, 10, '5', 10, '9'},      {10, 0, 10, '5', 10.1f, '1'},  {0, 10, 10, '5', 10, '2'},
      {10, 10.1f, 0, '5', 10, '9'},  {10, 10.1f, 10, '6', 10.1f, '5'}, {10, 10.1f, 10.1f, '5', 10, '6'},
      {10, 10.2f, 10.1f, '9', 10.1f, '5'}, {10, 10.2f, 10.1f, '2', 10.1f, '2'},
      {10.2f, 10.3f, 10.1f, '9', 10.1f, '6'}, {10, 10.1f, 10, '5', 0, '9'},
  };
  CStockDataCompute c;
  for (const Case& k : cases) {
    StockRecord r{};
    r.bid[0].price = k.bid;
    r.ask[0].price = k.ask;
    r.price = k.last;
    r.status = k.before;
    // The status is worked out from the record's bid 1, ask 1, last price and earlier status, all
    // set by the case, together with the new price.
    c.CalcTradeStatus(&r, k.price);
    EXPECT_EQ(r.status, k.after) << k.bid << " " << k.ask << " " << k.last << " " << k.price;
  }
}

TEST(QuoteRules, MinuteIndexAndQuoteSlot) {
  unsetenv("ZORVAN_TZ");
  zv::SetupTimeZone();
  TradingTimeTable times;
  CStockDataCompute c;
  // No table is bound; these mapping calls use only the trading-time table.
  c.Bind(nullptr, &times);
  struct Case {
    int h, m, s, index, slot;
  };
  // 09:15 is before the open, so index 0 but slot -1. From 13:00 to 14:59 the slot is one above
  // the index, so the afternoon starts at slot 120 while the index still says 119 at 13:00:30.
  // After 15:00 both stay at 239.
  const Case cases[] = {
      {9, 15, 0, 0, -1},    {9, 30, 0, 0, 0},     {9, 31, 59, 1, 1},   {11, 29, 0, 119, 119},
      {11, 31, 30, 119, 119}, {12, 0, 0, 119, 119}, {13, 0, 30, 119, 120}, {13, 1, 0, 120, 121},
      {14, 59, 59, 238, 239}, {15, 0, 0, 239, 239}, {15, 3, 0, 239, 239}, {20, 0, 0, 239, 239},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.h) + ":" + std::to_string(k.m) + ":" + std::to_string(k.s));
    EXPECT_EQ(c.GetMinuteIndex(Beijing(k.h, k.m, k.s), 1), k.index);
    EXPECT_EQ(c.QuoteMinuteSlot(Beijing(k.h, k.m, k.s), 0), k.slot);
  }
  // An afternoon starting at 13:30: 13:10 is still the midday break.
  times.startBMin[1] = 30;
  // With the 13:30 start set just above, a last minute of 209 caps the afternoon, so 15:30 maps to
  // 209.
  times.dayLastMinute[1] = 209;
  EXPECT_EQ(c.QuoteMinuteSlot(Beijing(13, 10), 1), 119);
  EXPECT_EQ(c.QuoteMinuteSlot(Beijing(13, 30), 1), 120);
  EXPECT_EQ(c.QuoteMinuteSlot(Beijing(15, 30), 1), 209);
  // Another day is mapped on its own date.
  EXPECT_EQ(c.QuoteMinuteSlot(Beijing(9, 45, 0, 2026, 12, 15), 0), 15);
  // 09:00 on that day is before its open, so it gives -1, as 09:15 does.
  EXPECT_EQ(c.QuoteMinuteSlot(Beijing(9, 0, 0, 2026, 12, 15), 0), -1);
}

// ---- packets ---------------------------------------------------------------------------------

std::vector<MinutePacketItem> MinuteStock(uint16_t market, const char* code, std::vector<std::vector<float>> rows) {
  std::vector<MinutePacketItem> out;
  // The head item carries marker -1 with the market and code; the rows follow as data items, each
  // given as {minute, price, volume, amount}.
  MinutePacketItem h{};
  h.head.marker = -1;
  h.head.market = market;
  std::memcpy(h.head.code, code, std::min(std::strlen(code), sizeof h.head.code));
  out.push_back(h);
  for (auto& row : rows) {
    MinutePacketItem d{};
    // The minute arrives as a float and is cut to int; tests that need an exact time stamp set
    // data.minute afterwards, because a float cannot hold such a large time to the second.
    d.data.minute = static_cast<int32_t>(row[0]);
    d.data.price = row[1];
    d.data.volume = row[2];
    d.data.amount = row[3];
    out.push_back(d);
  }
  return out;
}

TEST_F(QuoteTest, MinuteDataFillsUpToTwoMissingMinutes) {
  table.AddOrRenameStock("600000", "", "", 1);
  table.AddOrRenameStock("600001", "", "", 1);
  table.AddOrRenameStock("000001", "", "", 4);
  StockRecord* nodata = Find("000001", 4);
  nodata->minutes[3].price = 4.0f;
  // The current minute is 100; minute rows beyond it are not stored.
  times.curMinute[0] = 100;
  std::vector<MinutePacketItem> p;
  auto add = [&](std::vector<MinutePacketItem> v) { p.insert(p.end(), v.begin(), v.end()); };
  // 600000 ends at minute 98, so its last minute is copied into 99.
  add(MinuteStock(MARKET_SH, "600000", {{0, 10, 1, 10}, {50, 11, 2, 22}, {98, 12, 3, 36}}));
  // 600001 ends at minute 96, three minutes short of 99, so nothing is filled; its row at 150 is
  // past the current minute and is dropped.
  add(MinuteStock(MARKET_SH, "600001", {{0, 20, 1, 20}, {96, 21, 2, 42}, {150, 99, 9, 9}}));
  add(MinuteStock(MARKET_SH, "600099", {{0, 1, 1, 1}}));   // not in the table
  add(MinuteStock(MARKET_SZ, "000001", {{-2, 0, 0, 0}}));  // no data
  add(MinuteStock(MARKET_SH, "600000", {}));               // an empty stock ends the packet
  // The empty stock's head is removed again, so the packet ends on 000001's row, and every item is
  // still reported as consumed.
  p.pop_back();
  int stopped = compute.UpdateMinuteData(p.data(), static_cast<int>(p.size()), p.size() * sizeof p[0]);
  EXPECT_EQ(stopped, static_cast<int>(p.size()));

  StockRecord* a = Find("600000", 1);
  EXPECT_EQ(a->minutes[0].price, 10.0f);
  EXPECT_EQ(a->minutes[50].amount, 22.0f);
  EXPECT_EQ(a->minutes[98].price, 12.0f);
  EXPECT_EQ(a->minutes[99].price, 12.0f);  // filled
  EXPECT_EQ(a->minutes[99].volume, 3.0f);
  EXPECT_EQ(a->minutes[100].price, 0.0f);
  // Gaps inside the data, such as 97 between minutes 50 and 98, are not filled.
  EXPECT_EQ(a->minutes[97].price, 0.0f);
  EXPECT_EQ(a->lastMinuteIndex, 99);
  // After the packet, the stock counts its minutes as ready, and its last minute is the filled 99.
  EXPECT_EQ(a->minutesReady, 1);

  StockRecord* b = Find("600001", 1);
  EXPECT_EQ(b->minutes[96].price, 21.0f);
  EXPECT_EQ(b->minutes[97].price, 0.0f);  // three missing: not filled
  EXPECT_EQ(b->minutes[150].price, 0.0f); // beyond the current minute

  EXPECT_EQ(nodata->minutes[3].price, 4.0f);  // untouched

  // Counts are checked against the bytes given.
  a->minutes[0].price = 77;
  // The count claims every item, but the bytes hold only three, so nothing is applied and 0 is
  // returned; minute 0 keeps 77.
  EXPECT_EQ(compute.UpdateMinuteData(p.data(), static_cast<int>(p.size()), sizeof p[0] * 3), 0);
  EXPECT_EQ(a->minutes[0].price, 77.0f);
  // A packet that does not begin with a stock is ignored.
  EXPECT_EQ(compute.UpdateMinuteData(p.data() + 1, 2, sizeof p[0] * 2), 0);
}

TEST_F(QuoteTest, MinuteDataOfTimesAndShenzhenIndexVolumes) {
  table.AddOrRenameStock("399001", "", "", 3);
  StockRecord* r = Find("399001", 3);
  // The day's volume, which the minute volumes are judged against.
  r->volume = 1000;
  times.curMinute[0] = 10;
  auto p = MinuteStock(MARKET_SZ, "399001", {{static_cast<float>(Beijing(9, 31)), 0, 0, 0}});
  p[1].data.minute = Beijing(9, 33);  // a time: minute 3
  p[1].data.price = 5;
  p[1].data.volume = 1000000;
  // A second data item, for minute 4, taken from another built packet and appended after the
  // first.
  auto q = MinuteStock(MARKET_SZ, "399001", {{4, 6, 500000, 1}});
  p.push_back(q[1]);
  compute.UpdateMinuteData(p.data(), static_cast<int>(p.size()), p.size() * sizeof p[0]);
  EXPECT_EQ(r->minutes[3].price, 5.0f);
  // Largest minute volume 1e6 above the day's 1000: divided by 10^4.
  EXPECT_FLOAT_EQ(r->minutes[3].volume, 100.0f);
  // The same divisor applies to every minute of the stock, so 500000 becomes 50.
  EXPECT_FLOAT_EQ(r->minutes[4].volume, 50.0f);
}

TEST_F(QuoteTest, ExRightsPacketReplacesEachStocksList) {
  table.AddOrRenameStock("600000", "", "", 1);
  table.AddOrRenameStock("000001", "", "", 4);
  ChuquanRecord old{};
  old.orderCode = 1;
  old.date = 5;
  // Three old entries with order code 1 and date 5, so a replacement can be told apart from an
  // append.
  for (int i = 0; i < 3; ++i) table.AddChuquan("600000", 1, old);
  auto head = [](uint16_t market, const char* code) {
    ChuquanPacketItem h{};
    h.head.marker = -1;
    h.head.market = market;
    std::memcpy(h.head.code, code, std::min(std::strlen(code), sizeof h.head.code));
    return h;
  };
  auto item = [](int date, float bonus, float div) {
    ChuquanPacketItem d{};
    d.data.date = date;
    d.data.bonusShares = bonus;
    d.data.dividend = div;
    return d;
  };
  // 000099 is not in the table: its item is skipped, and the head after it is still read.
  std::vector<ChuquanPacketItem> p = {head(MARKET_SH, "600000"), item(100, 0.1f, 0.2f), item(200, 0.3f, 0.4f),
                                      head(MARKET_SZ, "000099"), item(1, 1, 1),
                                      head(MARKET_SZ, "000001"), item(300, 0.5f, 0.6f)};
  EXPECT_EQ(compute.UpdateChuquanData(p.data(), static_cast<int>(p.size()), p.size() * sizeof p[0]),
            static_cast<int>(p.size()));
  ChuquanRecord* items = nullptr;
  // The list is replaced, not appended to: it now holds 2 entries, not 5.
  ASSERT_EQ(table.GetChuquanList("600000", 1, items), 2);
  EXPECT_EQ(items[0].date, 100);
  EXPECT_EQ(items[0].orderCode, 1);  // the slot keeps its order code
  EXPECT_FLOAT_EQ(items[1].bonusShares, 0.3f);
  EXPECT_FLOAT_EQ(items[1].dividend, 0.4f);
  ASSERT_EQ(table.GetChuquanList("000001", 4, items), 1);  // created for it
  EXPECT_EQ(items[0].date, 300);
  // Seven items are claimed with bytes for only six, so the packet is refused and 0 is returned.
  EXPECT_EQ(compute.UpdateChuquanData(p.data(), 7, sizeof p[0] * 6), 0);
}

TEST_F(QuoteTest, ReplayedTicksRestartTheStocksList) {
  table.AddOrRenameStock("600000", "", "", 1);
  StockRecord* r = Find("600000", 1);
  // A nonzero outer volume that the replay must clear.
  r->outerVolume = 5;
  std::vector<TickListItem> t = {{Beijing(9, 30), 10.0f, 100, 1000, 9.9f, 10.0f},
                                 {Beijing(9, 31), 10.1f, 250, 2515, 10.0f, 10.1f},
                                 {Beijing(9, 32), 10.2f, 300, 3025, 10.1f, 10.2f}};
  // The last field of the final item ends up as ask 1 of the record.
  compute.ReplayTicks("600000", 1, t.data(), 3, t.size() * sizeof t[0]);
  ASSERT_EQ(fakes.ticks.size(), 3u);
  // Only the first written tick carries reset, so the stock's tick list starts over from this
  // replay.
  EXPECT_TRUE(fakes.ticks[0].reset);
  EXPECT_FALSE(fakes.ticks[1].reset);
  // curVolume is the last step in volume, 300 - 250 = 50, and volume is the final total.
  EXPECT_EQ(r->curVolume, 50.0f);
  EXPECT_EQ(r->volume, 300.0f);
  EXPECT_EQ(r->quoteTime, Beijing(9, 32));
  EXPECT_FLOAT_EQ(r->ask[0].price, 10.2f);
  EXPECT_EQ(r->outerVolume, 0.0f);
  compute.ReplayTicks("600000", 1, t.data(), 3, sizeof t[0] * 2);  // short buffer: refused
  EXPECT_EQ(fakes.ticks.size(), 3u);
}

TEST_F(QuoteTest, ReplayedTicksWidenAStaleDayRange) {
  table.AddOrRenameStock("600000", "", "", 1);
  StockRecord* r = Find("600000", 1);
  // Tick prices of 10.0, 10.4 and 9.8: opening at 10.0, with a high of 10.4 and a low of 9.8.
  std::vector<TickListItem> t = {{Beijing(9, 30), 10.0f, 100, 1000, 9.9f, 10.0f},
                                 {Beijing(9, 31), 10.4f, 250, 2515, 10.3f, 10.4f},
                                 {Beijing(9, 32), 9.8f, 300, 3025, 9.7f, 9.8f}};
  struct Case {
    float open, high, low;  // before
    float wantOpen, wantHigh, wantLow;
  } cases[] = {
      {10.0f, 10.1f, 10.0f, 10.0f, 10.4f, 9.8f},  // older range: both ends widened
      {0, 0, 0, 10.0f, 10.4f, 9.8f},              // no trade yet: the first tick opens
      {10.0f, 10.5f, 9.5f, 10.0f, 10.5f, 9.5f},   // range already covers the ticks
  };
  // The same replay runs over each starting range: the open is kept when set and taken from the
  // first tick when zero, and high and low only ever widen.
  for (const Case& c : cases) {
    r->open = c.open;
    r->high = c.high;
    r->low = c.low;
    compute.ReplayTicks("600000", 1, t.data(), 3, t.size() * sizeof t[0]);
    EXPECT_FLOAT_EQ(r->open, c.wantOpen) << c.open << " " << c.high << " " << c.low;
    EXPECT_FLOAT_EQ(r->high, c.wantHigh) << c.open << " " << c.high << " " << c.low;
    EXPECT_FLOAT_EQ(r->low, c.wantLow) << c.open << " " << c.high << " " << c.low;
    EXPECT_FLOAT_EQ(r->price, 9.8f);
  }
}

TEST_F(QuoteTest, BigBillTickerAndRecentLists) {
  table.AddOrRenameStock("600000", "", "", 1);
  StockRecord* r = Find("600000", 1);
  r->curVolume = 600;
  r->price = 10.5f;
  r->tradeDirection = 1;
  BigBillRule rule;
  // Rule 0 with a threshold of 500: the record's 600 shares at 10.5 qualify.
  rule.rule = 0;
  rule.volumeThreshold = 500;
  compute.SetBigBillRule(rule);
  compute.CheckBigBill(r);
  ASSERT_EQ(fakes.calls.size(), 1u);
  EXPECT_EQ(fakes.calls[0], "ticker 600000 \xB4\xF3\xB5\xA5\xC2\xF4\xB3\xF6 600 1050 1");  // 大单卖出
  // Direction 3 sends no ticker under the same rule and volume.
  r->tradeDirection = 3;
  compute.CheckBigBill(r);
  EXPECT_EQ(fakes.calls.size(), 1u);

  // 31 Shanghai codes, 600000 to 600030, overflow a list of 30 and push out the oldest.
  for (int i = 0; i < 31; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "6000%02d", i);
    Send(Q(MARKET_SH, code, Beijing(10, 0)).Prices(10, 10, 1, 1), 0);
  }
  // A repeat of 600005 moves it to the end instead of adding it twice.
  Send(Q(MARKET_SH, "600005", Beijing(10, 1)).Prices(10, 10, 2, 2), 0);
  // Shenzhen quotes go to list 1, where the index 399001 does not appear but 000001 does, together
  // with its kind.
  Send(Q(MARKET_SZ, "399001", Beijing(10, 1)).Prices(10, 10, 2, 2), 0);
  Send(Q(MARKET_SZ, "000001", Beijing(10, 1)).Prices(10, 10, 2, 2), 0);
  const auto& list0 = compute.RecentStocks(0);
  ASSERT_EQ(list0.size(), 30u);
  EXPECT_STREQ(list0.front().code, "600001");  // 600000 fell out
  EXPECT_STREQ(list0.back().code, "600005");   // moved to the end
  const auto& list1 = compute.RecentStocks(1);
  ASSERT_EQ(list1.size(), 1u);
  EXPECT_STREQ(list1[0].code, "000001");
  EXPECT_EQ(list1[0].kind, 4);
}

}  // namespace

namespace {

TEST_F(QuoteTest, PacketCodesAreUpperCasedBoundedAndChecked) {
  table.AddOrRenameStock("1A0001", "", "", 0);
  table.AddOrRenameStock("600000", "", "", 1);
  times.curMinute[0] = 5;
  std::vector<MinutePacketItem> p;
  auto add = [&](std::vector<MinutePacketItem> v) { p.insert(p.end(), v.begin(), v.end()); };
  add(MinuteStock(MARKET_SH, "1a0001", {{1, 3000, 10, 10}}));  // lower case: taken upper-cased
  auto bad = MinuteStock(MARKET_SH, "", {{1, 7, 7, 7}});
  std::memset(bad[0].head.code, '6', sizeof bad[0].head.code);  // fills its field: refused
  add(bad);
  // A blank inside the code is refused as well; neither bad code adds a stock.
  add(MinuteStock(MARKET_SH, "60 000", {{2, 8, 8, 8}}));
  compute.UpdateMinuteData(p.data(), static_cast<int>(p.size()), p.size() * sizeof p[0]);
  EXPECT_EQ(Find("1A0001", 0)->minutes[1].price, 3000.0f);
  EXPECT_EQ(Find("600000", 1)->minutes[1].price, 0.0f);
  EXPECT_EQ(Find("600000", 1)->minutes[2].price, 0.0f);
  EXPECT_EQ(table.GetTotalStockCount(), 2);
}

}  // namespace
