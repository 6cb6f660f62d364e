// The period conversion over the document's own stores: stock table, ex-rights items,
// settings and the live tick files.
#include <gtest/gtest.h>

#include "datastore/document/storeperiodcontext.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/quotes/realtimedata.h"
#include "datastore/quotes/tradetime.h"
#include "periods_fixture.h"
#include "support/tempdir.h"

using zvtest::Bar;
using zvtest::Bj;

namespace {

// ctx is built from the addresses of the members declared above it, before SetUp sets the clock
// and opens the K-line and tick file sets it reads through.
class StoreContext : public ::testing::Test {
 protected:
  void SetUp() override {
    zvtest::UseBeijingTime();
    // The clock stands at 14:00 on 5 June, so a record quoted at 13:59 that day belongs to the day
    // being read.
    clock.Set(Bj(2024, 6, 5, 14, 0));
    zv::SetClock(&clock);
    ASSERT_EQ(table.Open(""), 1);
    params.multiDayDefault = 50;
    // Zero selects the backward adjustment checked first; the first test later sets 1 for the
    // forward case.
    params.backwardChuquan = 0;
    params.chuquanAdjustVolume = 1;
    params.tickKeepDays = 60000;
    ASSERT_TRUE(klineFiles.Open());
    ASSERT_TRUE(tickFiles.Open());
  }
  void TearDown() override {
    tickFiles.Close();
    klineFiles.Close();
    zv::SetClock(nullptr);
  }

  zvtest::TempRoot root;
  zv::ManualClock clock;
  CRealTimeData table;
  TradingTimeTable times;
  SysParameter params{};
  int32_t tradingDay = 1, closeDone = 0;
  CTickFileSet tickFiles;
  CKlineFileSet klineFiles;
  CStorePeriodContext ctx{&table, &times, &params, &tradingDay, &closeDone, &tickFiles, nullptr, &klineFiles};
};

// One 1:1 bonus dated 4 June. In the backward case, the stored 3 June bar at 12 with volume 100
// comes out at 6 with volume 200, and the 4 June bar stays as stored.
TEST_F(StoreContext, DayBarsAreAdjustedByTheTablesItemsAndCompletedFromTheRecord) {
  StockRecord* r = nullptr;
  ASSERT_EQ(table.FindOrAddStock("600000", r, 1), 1);
  r->open = r->high = r->low = r->price = 6;
  r->volume = 900;
  r->quoteTime = Bj(2024, 6, 5, 13, 59);
  ChuquanRecord item{};
  item.date = Bj(2024, 6, 4);
  item.bonusShares = 1.0f;
  ASSERT_EQ(table.AddChuquan("600000", 1, item), 1);

  KlineArray v = {Bar(Bj(2024, 6, 3), 12, 12, 12, 12, 100, 120000), Bar(Bj(2024, 6, 4), 6, 6, 6, 6, 200, 120000)};
  ASSERT_TRUE(WriteKline(klineFiles, "600000", 1, v.data(), 2, true));
  KlineArray out;
  // Two stored bars plus a 5 June bar built from the record's price 6 and volume 900 make 3.
  ASSERT_EQ(ReadKlineByPeriod(ctx, "600000", 1, out, -1, 5, nullptr, 48, true), 3);
  EXPECT_FLOAT_EQ(out[0].close, 6);     // 12 before a 1:1 bonus
  EXPECT_FLOAT_EQ(out[0].volume, 200);  // twice the shares
  EXPECT_FLOAT_EQ(out[1].close, 6);
  EXPECT_EQ(out[2].time, Bj(2024, 6, 5));
  EXPECT_FLOAT_EQ(out[2].volume, 900);

  params.backwardChuquan = 1;  // forward: the bars from the date on are scaled up
  ASSERT_EQ(ReadKlineByPeriod(ctx, "600000", 1, out, -1, 5, nullptr, 48, true), 3);
  EXPECT_FLOAT_EQ(out[0].close, 12);
  EXPECT_FLOAT_EQ(out[1].close, 12);
  EXPECT_FLOAT_EQ(out[2].close, 12);
}

// Kind 4 sends the ticks to that kind's market file, so the same code under kind 1 counts nothing.
// A tick written with true starts the symbol again, which leaves a count of 1.
TEST_F(StoreContext, RecorderWritesToTheFileOfTheStocksMarket) {
  StockRecord* sz = nullptr;
  ASSERT_EQ(table.FindOrAddStock("000001", sz, 4), 1);
  sz->price = 9;
  sz->volume = 10;
  sz->quoteTime = Bj(2024, 6, 5, 10, 0);
  CLiveTickRecorder rec(tickFiles, ctx);
  rec.WriteTick(*sz, false);
  rec.WriteTick(*sz, false);
  EXPECT_EQ(GetLiveTickCount(tickFiles, "000001", 4), 2);
  EXPECT_EQ(GetLiveTickCount(tickFiles, "000001", 1), 0);
  rec.WriteTick(*sz, true);
  EXPECT_EQ(GetLiveTickCount(tickFiles, "000001", 4), 1);
}

// An index's day bar takes advancing and declining counts from its market's minute table. With the
// current minute 10 still zero, minute 9's 812 and 301 are used.
TEST_F(StoreContext, IndexTodayBarCarriesTheMarketsBreadth) {
  StockRecord* idx = nullptr;
  ASSERT_EQ(table.FindOrAddStock("1A0001", idx, 0), 1);
  idx->open = idx->high = idx->low = idx->price = 3000;
  idx->quoteTime = Bj(2024, 6, 5, 13, 59);
  MarketMinuteCount* counts[3] = {};
  table.GetMarketMinuteCounts(counts);
  times.curMinute[0] = 10;
  counts[0][10] = {0, 0};  // not yet counted: the minute before is taken
  counts[0][9] = {812, 301};
  KlineArray out;
  CVekKlineTransferKline conv(ctx);
  conv.BuildDayBar(true, "1A0001", 0, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].breadth.advancing, 812);
  EXPECT_EQ(out[0].breadth.declining, 301);
}

}  // namespace
