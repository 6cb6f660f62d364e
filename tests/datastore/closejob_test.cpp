// The close-of-day job, the stock identifier file and the five-day volume averages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"
#include "document_fixture.h"
#include "platform/paths.h"

namespace {

class CloseJobTest : public zvtest::DocumentFixture {
 protected:
  // Adds a stock. A positive tradable count also finds or creates its base-info record, sets both
  // its tradable A shares and B shares to that count, and links the record to the stock; otherwise
  // no link is made here.
  StockRecord* Stock(const std::string& code, int kind, float tradable = 0) {
    StockRecord* r = AddStock(code, kind);
    if (tradable > 0) {
      BaseInfoRecord* info = nullptr;
      EXPECT_TRUE(doc->m_stockData.BaseInfo().FindOrCreate(code.c_str(), kind, info));
      info->fin.tradableAShares = info->fin.bShares = tradable;
      doc->m_stockData.SetBaseInfoLink(r, info);
    }
    return r;
  }
  // Open, high and low are all set to the open, so each quote is flat apart from its last price;
  // prevClose defaults to 0.
  static void Quote(StockRecord* r, float open, float price, float volume, float amount, float prevClose = 0) {
    r->open = r->high = r->low = open;
    r->price = price;
    r->volume = volume;
    r->amount = amount;
    r->prevClose = prevClose;
  }
  // Writes one day bar (the true flag selects day bars, as in GetKlineCount below) closing at
  // 15:00 on the given June day, with volume 100.
  void StoredDay(const std::string& code, int kind, int day, float close) {
    KlineRecord b{};
    b.time = static_cast<int32_t>(zv::MakeLocalTime(2024, 6, day, 15, 0));
    b.open = b.high = b.low = b.close = close;
    b.volume = 100;
    b.amount = 100 * close;
    ASSERT_TRUE(WriteKline(doc->KlineFiles(), code, kind, &b, 1, true));
  }
  // A day of one tick a minute (a stock, one that leaves the eleventh five minutes empty, and an
  // index), at 15:30 of Wednesday 2024-06-05, the quotes as the day ended.
  struct TradedDay {
    StockRecord *whole, *gap, *index;
    // The starts of the morning session (9:30) and of the afternoon session (13:00); minute m of
    // the day counts from one or the other.
    std::time_t morning, afternoon;
  };
  TradedDay TradeTheDay(CPlimoDoc& d) {
    // Sets the first market's minute to 239, the last of the day's 240 minutes.
    d.m_tradeTime.curMinute[0] = 239;
    TradedDay day{Stock("600000", KIND_SH_A), Stock("600001", KIND_SH_A), Stock("1A0001", KIND_SH_INDEX),
                  zv::MakeLocalTime(2024, 6, 5, 9, 30), zv::MakeLocalTime(2024, 6, 5, 13, 0)};
    // The single tick file handle obtained for 600000 writes the ticks of all three stocks, since
    // WriteTick takes the record.
    CTickDataFile* ticks = GetTickFile(d.TickFiles(), "600000", KIND_SH_A);
    EXPECT_NE(ticks, nullptr);
    if (!ticks) return day;
    auto tickAt = [&](StockRecord* r, int minute, float price, float volume) {
      // Minutes 0 to 119 fall in the morning and 120 to 239 in the afternoon, each ten seconds in:
      // minute 120 is 13:00:10.
      r->quoteTime =
          static_cast<int32_t>((minute < 120 ? day.morning + minute * 60 : day.afternoon + (minute - 120) * 60) + 10);
      r->price = price;
      r->volume = volume;
      r->amount = volume * price * 100;
      EXPECT_TRUE(ticks->WriteTick(*r, false));
    };
    for (int m = 0; m < 240; ++m) {
      // The volume is cumulative at 100 a minute, so each five-minute bar gets 500, and the price
      // climbs by 0.01 a minute.
      tickAt(day.whole, m, 10 + 0.01f * static_cast<float>(m), 100.0f * static_cast<float>(m + 1));
      // The gap stock skips minutes 50 to 54 (10:20 to 10:24), the eleventh five-minute span.
      if (m / 5 != 10) tickAt(day.gap, m, 5, 100.0f * static_cast<float>(m + 1));
      tickAt(day.index, m, 3000 + static_cast<float>(m), 1e6f * static_cast<float>(m + 1));
    }
    // The closing quote keeps the last tick's price, volume and amount, with an open of 10, or
    // 3000 for the index.
    for (StockRecord* r : {day.whole, day.gap, day.index})
      Quote(r, r == day.index ? 3000 : 10, r->price, r->volume, r->amount);
    return day;
  }
  float FloatShares(int kind, int pos) {
    StockRecord* r = nullptr;
    // Returns −1 when there is no stock at that position or when the stock has no linked base
    // info.
    if (!doc->m_stockData.GetStockByIndex(kind, pos, r) || !r) return -1;
    BaseInfoRecord* info = doc->m_stockData.LinkedBaseInfo(r);
    return info ? info->fin.tradableAShares : -1;
  }
};

TEST_F(CloseJobTest, DayBarsFloatSharesAndExRightsCandidates) {
  clock.Set(zv::MakeLocalTime(2024, 6, 5, 15, 30));
  CPlimoDoc& d = Open();
  // 600000 closes at 10.5, after a stored 10.00 the day before and a previous close of 9.50.
  Quote(Stock("600000", KIND_SH_A, 10), 10, 10.5f, 100, 1050, 9.5f);
  Quote(Stock("600001", KIND_SH_A, 20), 5, 5, 0, 0);  // a price but no volume
  // 600002 has a previous close of 10.004 against its stored 10.00.
  Quote(Stock("600002", KIND_SH_A), 10, 10.1f, 10, 101, 10.004f);
  // A B share with float shares but no quote.
  Stock("900901", KIND_SH_B, 5);
  Quote(Stock("1A0001", KIND_SH_INDEX), 3000, 3010, 0, 0);  // an index needs no volume
  // Two more indexes without quotes, at index positions 1 and 2, which receive the totals checked
  // below.
  Stock("1A0002", KIND_SH_INDEX);
  Stock("1A0003", KIND_SH_INDEX);
  StoredDay("600000", KIND_SH_A, 4, 10.0f);
  StoredDay("600002", KIND_SH_A, 4, 10.0f);
  zv::MakeDirs(zv::StorePath("DATA\\"));
  // The file is filled with "x" first, so the check at the end shows that the job rewrites it
  // rather than adding to it.
  ASSERT_TRUE(zv::WriteFileAtomic(zv::StorePath("data\\DoPowerToday.txt"), "x", 1));

  CloseJobCounts counts;
  d.DoCloseJob(&counts);
  EXPECT_EQ(counts.stocks, 7);
  // Day bars are written for 600000, 600002 and the index; 600001 has no volume and 900901 no
  // quote.
  EXPECT_EQ(counts.dayBars, 3);
  EXPECT_FALSE(counts.stockIds);  // seven stocks: no identifier file
  EXPECT_EQ(d.m_bCloseDone, 1);
  EXPECT_EQ(d.m_stockData.GetHeader()->closeDone, 1);
  // The job sends exactly one chart notice, with code 200.
  EXPECT_EQ(shell.chartNotices, std::vector<int>{200});
  // The stored June 4 bar plus today's bar.
  EXPECT_EQ(GetKlineCount(doc->KlineFiles(), "600000", KIND_SH_A, true), 2);
  EXPECT_EQ(GetKlineCount(doc->KlineFiles(), "600001", KIND_SH_A, true), 0);
  EXPECT_EQ(GetKlineCount(doc->KlineFiles(), "1A0001", KIND_SH_INDEX, true), 1);
  float close = 0;
  ReadKlineAt(doc->KlineFiles(), "600000", KIND_SH_A, true, 1, &close);
  EXPECT_FLOAT_EQ(close, 10.5f);

  // The three indexes get float share totals from the counts set above: 3500 matches 100 × (10 +
  // 20 + 5) over the A and B stocks, 3000 the A stocks alone, and 500 the B share.
  EXPECT_FLOAT_EQ(FloatShares(KIND_SH_INDEX, 0), 3500);
  EXPECT_FLOAT_EQ(FloatShares(KIND_SH_INDEX, 1), 3000);
  EXPECT_FLOAT_EQ(FloatShares(KIND_SH_INDEX, 2), 500);

  // 9.50 against a stored 10.00 is listed; 10.004 truncates to the stored 1000.
  std::string list;
  ASSERT_TRUE(zv::ReadWholeFile(zv::StorePath("data\\DoPowerToday.txt"), list));
  EXPECT_EQ(list, "600000\r\n");
}

// One tick a minute through the day becomes the day's 48 five-minute bars; a stock whose ticks
// leave one five-minute span empty gets none (only whole days are kept).
TEST_F(CloseJobTest, TheDaysTicksBecomeFortyEightFiveMinuteBars) {
  clock.Set(zv::MakeLocalTime(2024, 6, 5, 15, 30));
  CPlimoDoc& d = Open();
  const TradedDay day = TradeTheDay(d);
  const std::time_t morning = day.morning, afternoon = day.afternoon;

  CloseJobCounts counts;
  d.DoCloseJob(&counts);
  // The whole stock and the index give 48 bars each, 96 in all; the gap stock gives none.
  EXPECT_EQ(counts.min5Stocks, 2);
  EXPECT_EQ(counts.min5Bars, 96);
  EXPECT_EQ(GetKlineCount(doc->KlineFiles(), "600001", KIND_SH_A, false), 0);

  KlineRecord* bars = nullptr;
  ASSERT_EQ(ReadKline(doc->KlineFiles(), "600000", KIND_SH_A, &bars, 48, 0, false), 48);
  for (int k = 0; k < 48; ++k) {
    SCOPED_TRACE(k);
    // Each bar is stamped with its end time: bar 0 at 9:35, bar 23 at 11:30, bar 24 at 13:05 and
    // bar 47 at 15:00.
    const std::time_t end = (k < 24 ? morning : afternoon - 24 * 300) + (k + 1) * 300;
    EXPECT_EQ(bars[k].time, end);
    // Because the price rises every minute, a bar opens at its low at minute 5k and closes at its
    // high at minute 5k + 4.
    EXPECT_FLOAT_EQ(bars[k].open, 10 + 0.01f * static_cast<float>(5 * k));
    EXPECT_FLOAT_EQ(bars[k].low, bars[k].open);
    EXPECT_FLOAT_EQ(bars[k].close, 10 + 0.01f * static_cast<float>(5 * k + 4));
    EXPECT_FLOAT_EQ(bars[k].high, bars[k].close);
    EXPECT_FLOAT_EQ(bars[k].volume, 500);
  }
  FreeKlines(bars);
  bars = nullptr;
  ASSERT_EQ(ReadKline(doc->KlineFiles(), "1A0001", KIND_SH_INDEX, &bars, 48, 0, false), 48);
  // The index price rises by 1 a minute from 3000: bar 0 closes on minute 4 and bar 47 on minute
  // 239.
  EXPECT_FLOAT_EQ(bars[0].close, 3004);
  EXPECT_FLOAT_EQ(bars[47].close, 3239);
  EXPECT_EQ(bars[47].time, zv::MakeLocalTime(2024, 6, 5, 15, 0));
  FreeKlines(bars);
}

// The job run again the same day (close-day twice, or after a login that emptied the live
// ticks): bars that did not change are not written again, so the K-line files do not grow, and
// the date's history ticks stay. A bar that did change is written.
TEST_F(CloseJobTest, ARunAgainTheSameDayKeepsWhatTheFirstWrote) {
  clock.Set(zv::MakeLocalTime(2024, 6, 5, 15, 30));
  CPlimoDoc& d = Open();
  const TradedDay day = TradeTheDay(d);
  const std::string dayFile = zv::StorePath("data\\sh\\day_kline.dat");
  const std::string min5File = zv::StorePath("data\\sh\\minute_kline.dat");
  // Per stock, as bytes: its day bars, its five-minute bars and the date's history ticks.
  struct Stored {
    long long dayBytes, min5Bytes;
    std::vector<std::string> bars, ticks;
  };
  auto stored = [&] {
    // Records the sizes of the shared day and five-minute files, then, per stock, the raw bytes of
    // its bars and of the date's history ticks, read from the file named by the date.
    Stored s{zv::FileSize(dayFile), zv::FileSize(min5File), {}, {}};
    std::unique_ptr<CTickDataFile> h(OpenTickFile("20240605", true, false));
    EXPECT_NE(h, nullptr);
    std::vector<TickRecord> ticks;
    for (StockRecord* r : {day.whole, day.gap, day.index}) {
      for (bool dayBars : {true, false}) {
        KlineRecord* bars = nullptr;
        const int n = ReadKline(d.KlineFiles(), r->code, r->kind, &bars, -1, 0, dayBars);
        // A negative count stores no bytes.
        s.bars.emplace_back(reinterpret_cast<const char*>(bars), std::max(n, 0) * sizeof(KlineRecord));
        FreeKlines(bars);
      }
      if (h) h->ReadTicksOldestFirst(r->code, ticks);
      s.ticks.emplace_back(reinterpret_cast<const char*>(ticks.data()), h ? ticks.size() * sizeof(TickRecord) : 0);
    }
    return s;
  };
  auto same = [](const Stored& a, const Stored& b) {
    EXPECT_EQ(b.dayBytes, a.dayBytes);
    EXPECT_EQ(b.min5Bytes, a.min5Bytes);
    for (size_t i = 0; i < a.bars.size(); ++i) EXPECT_TRUE(b.bars[i] == a.bars[i]) << "bars " << i;
    for (size_t i = 0; i < a.ticks.size(); ++i) EXPECT_TRUE(b.ticks[i] == a.ticks[i]) << "ticks " << i;
  };

  CloseJobCounts counts;
  d.DoCloseJob(&counts);
  ASSERT_EQ(counts.dayBars, 3);
  ASSERT_EQ(counts.min5Stocks, 2);
  const Stored first = stored();
  // All 240 ticks of the whole stock are kept in the history.
  ASSERT_EQ(first.ticks[0].size(), 240 * sizeof(TickRecord));

  // Again ten minutes later, the day's ticks still live.
  clock.Advance(600);
  d.DoCloseJob(&counts);
  // The quotes are unchanged, so no day bar is written and all three are counted as kept.
  EXPECT_EQ(counts.dayBars, 0);
  EXPECT_EQ(counts.dayBarsKept, 3);
  same(first, stored());

  // Again with the live ticks emptied, as a login used to leave them.
  GetTickFile(d.TickFiles(), "600000", KIND_SH_A)->ClearAll();
  clock.Advance(600);
  d.DoCloseJob(&counts);
  EXPECT_EQ(counts.min5Stocks, 0);
  same(first, stored());

  // A quote that changed is the day's bar.
  day.whole->price = 12;
  d.DoCloseJob(&counts);
  // Only 600000's bar is written again. It replaces today's bar rather than adding one, so the
  // count stays 1.
  EXPECT_EQ(counts.dayBars, 1);
  EXPECT_EQ(counts.dayBarsKept, 2);
  float close = 0;
  ASSERT_GT(ReadKlineAt(d.KlineFiles(), "600000", KIND_SH_A, true, 0, &close), 0);
  EXPECT_FLOAT_EQ(close, 12);
  EXPECT_EQ(GetKlineCount(d.KlineFiles(), "600000", KIND_SH_A, true), 1);
}

TEST_F(CloseJobTest, NothingOnAWeekend) {
  clock.Set(zv::MakeLocalTime(2024, 6, 8, 15, 30));  // Saturday
  CPlimoDoc& d = Open();
  Quote(Stock("600000", KIND_SH_A), 10, 10.5f, 100, 1050);
  // On a Saturday the job writes no bar, sets no close flag and sends no notice.
  d.DoCloseJob();
  EXPECT_EQ(GetKlineCount(doc->KlineFiles(), "600000", KIND_SH_A, true), 0);
  EXPECT_EQ(d.m_bCloseDone, 0);
  EXPECT_TRUE(shell.chartNotices.empty());
}

TEST_F(CloseJobTest, IdentifierFileOnlyAboveAHundredStocks) {
  clock.Set(zv::MakeLocalTime(2024, 6, 5, 15, 30));
  // Runs once with exactly 100 stocks and once with 101; the file is written only at 101.
  for (int n : {100, 101}) {
    CPlimoDoc& d = Open();
    while (d.m_stockData.GetTotalStockCount() < n) {
      char code[8];
      // Codes 600000, 600001 and so on follow the running count, so each code is new.
      std::snprintf(code, sizeof code, "6%05d", d.m_stockData.GetTotalStockCount());
      Stock(code, KIND_SH_A);
    }
    // The file is removed so that the check below sees only what this run wrote.
    std::remove(zv::StorePath("cfg\\stockID.dat").c_str());
    CloseJobCounts counts;
    d.DoCloseJob(&counts);
    EXPECT_EQ(counts.stockIds, n == 101) << n;
    EXPECT_EQ(zv::FileExists(zv::StorePath("cfg\\stockID.dat")), n == 101) << n;
    Close();
  }
}

TEST_F(CloseJobTest, IdentifierFileReadsBackIntoANewTable) {
  CPlimoDoc& d = Open();
  AddStock("600036", KIND_SH_A, "招商银行");
  d.m_stockData.RenameStock("600036", zv::Utf8ToGbk("招商银行").c_str(), "ZSYX", KIND_SH_A);
  AddStock("000001", KIND_SZ_A, "平安银行");
  AddStock("1A0001", KIND_SH_INDEX, "上证指数");
  ASSERT_EQ(d.SaveStockIDs(), 1);
  // The file is a 52-byte head and one 24-byte record per stock. The first record is the index,
  // although it was added last.
  EXPECT_EQ(zv::FileSize(zv::StorePath("cfg\\stockID.dat")), 52 + 24 * 3);
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(zv::StorePath("cfg\\stockID.dat"), bytes));
  StockIdRecord first{};
  std::memcpy(&first, bytes.data() + 52, sizeof first);
  EXPECT_EQ(first.kind, KIND_SH_INDEX);
  EXPECT_EQ(std::string(first.code, 6), "1A0001");
  // The byte after the six-character code is a space.
  EXPECT_EQ(first.blank, ' ');
  Close();

  // A new table with no Shanghai index takes the file at start-up.
  std::remove(zv::StorePath("cfg\\stockdat.dat").c_str());
  CPlimoDoc& again = Open();
  StockRecord* r = nullptr;
  ASSERT_TRUE(again.m_stockData.FindStock("600036", r, KIND_SH_A));
  EXPECT_EQ(zv::FieldString(r->name, sizeof r->name), zv::Utf8ToGbk("招商银行").substr(0, 8));
  EXPECT_EQ(zv::FieldString(r->pinyin, sizeof r->pinyin), "ZSYH");  // corrected on the way out
  EXPECT_TRUE(again.m_stockData.FindStock("000001", r, KIND_SZ_A));
}

TEST_F(CloseJobTest, FiveDayAverageVolumes) {
  CPlimoDoc& d = Open();
  StockRecord* a = Stock("600000", KIND_SH_A);
  StockRecord* fund = Stock("500001", KIND_SH_FUND);
  StockRecord* none = Stock("600001", KIND_SH_A);
  StockRecord* index = Stock("1A0001", KIND_SH_INDEX);
  // Three days with volumes 100, 200 and 300 are written for the A stock, the fund and the index.
  const float vols[3] = {100, 200, 300};
  for (int i = 0; i < 3; ++i)
    for (auto [code, kind] : {std::pair<const char*, int>{"600000", KIND_SH_A}, {"500001", KIND_SH_FUND}, {"1A0001", KIND_SH_INDEX}}) {
      KlineRecord b{};
      b.time = static_cast<int32_t>(zv::MakeLocalTime(2024, 6, 3 + i, 15, 0));
      b.open = b.close = b.high = b.low = 1;
      b.volume = vols[i];
      b.amount = 1;
      ASSERT_TRUE(WriteKline(doc->KlineFiles(), code, kind, &b, 1, true));
    }
  // The preset values show which stocks the calculation touches: the A stock without bars is reset
  // to 0, while the fund and the index keep 7 and 8 even though they have bars.
  fund->avgVolume5 = 7;
  index->avgVolume5 = 8;
  none->avgVolume5 = 9;
  d.CalcAverageVolumes();
  // (100 + 200 + 300) / 3 = 200, from only three stored days.
  EXPECT_FLOAT_EQ(a->avgVolume5, 200);
  EXPECT_FLOAT_EQ(none->avgVolume5, 0);
  EXPECT_FLOAT_EQ(fund->avgVolume5, 7);
  EXPECT_FLOAT_EQ(index->avgVolume5, 8);
}

}  // namespace
