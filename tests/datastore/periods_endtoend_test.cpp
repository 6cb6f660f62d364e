// End to end: quotes applied by the quote application on a test clock become ticks in the live
// tick file, and ReadKlineByPeriod gives the stored bars with today's bars appended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "datastore/document/storeperiodcontext.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/quotes/realtimedata.h"
#include "datastore/quotes/stockcompute.h"
#include "datastore/quotes/tradetime.h"
#include "periods_fixture.h"
#include "support/tempdir.h"

using zvtest::Bar;
using zvtest::Bj;

namespace {

class QuotesToBars : public ::testing::Test {
 protected:
  void SetUp() override {
    zvtest::UseBeijingTime();
    clock.Set(Bj(2024, 6, 5, 9, 25));
    zv::SetClock(&clock);
    ASSERT_EQ(table.Open(""), 1);
    params.multiDayDefault = 50;
    params.chuquanAdjustVolume = 1;
    params.tickKeepDays = 60000;
    ASSERT_TRUE(klineFiles.Open());
    ASSERT_TRUE(tickFiles.Open());
    compute.Bind(&table, &times);
    QuoteHooks hooks;
    hooks.ticks = &recorder;
    compute.SetHooks(hooks);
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
  CLiveTickRecorder recorder{tickFiles, ctx};
  CStockDataCompute compute;
};

TEST_F(QuotesToBars, FiveFifteenMinuteAndDaySeriesEndWithToday) {
  // Stored: day bars of Monday and Tuesday, Tuesday's 48 five-minute bars.
  KlineArray days = {Bar(Bj(2024, 6, 3), 9.8f, 9.9f, 9.7f, 9.85f, 50000, 9.85f * 5e6f),
                     Bar(Bj(2024, 6, 4), 9.85f, 10.0f, 9.8f, 9.95f, 60000, 9.95f * 6e6f)};
  ASSERT_TRUE(WriteKline(klineFiles, "600000", 1, days.data(), 2, true));
  KlineArray min5;
  for (int k = 1; k <= 48; ++k) {
    int m = k <= 24 ? 9 * 60 + 30 + 5 * k : 13 * 60 + 5 * (k - 24);
    min5.push_back(Bar(Bj(2024, 6, 4, m / 60, m % 60), 9.9f, 9.9f, 9.9f, 9.9f, 1250, 9.9f * 125000));
  }
  ASSERT_TRUE(WriteKline(klineFiles, "600000", 1, min5.data(), 48, false));

  // Wednesday: a quote every 20 seconds from 09:30:10 to 10:09:50.
  float high = 0, low = 1e9f, last = 0, volume = 0;
  for (int i = 0; i < 120; ++i) {
    QuoteRecord q{};
    q.time = Bj(2024, 6, 5, 9, 30, 10) + 20 * i;
    clock.Set(q.time);
    q.market = MARKET_SH;
    std::strcpy(q.code, "600000");
    q.prevClose = 9.95f;
    const float price = 10.0f + 0.01f * static_cast<float>(i % 7);
    q.price = price;
    high = std::max(high, price);
    low = std::min(low, price);
    last = price;
    q.open = 10.0f;
    q.high = high;
    q.low = low;
    volume = 1000.0f + 100.0f * i;
    q.volume = volume;
    q.curVolume = i == 0 ? 1000.0f : 100.0f;
    q.amount = volume * 100 * 10.0f;
    q.bidPrice[0] = price - 0.01f;
    q.bidVolume[0] = 50;
    q.askPrice[0] = price + 0.01f;
    q.askVolume[0] = 70;
    q.outerVolume = volume / 2;
    compute.ReceiveQuote(q, 1);
  }
  EXPECT_EQ(GetLiveTickCount(tickFiles, "600000", 1), 120);

  // Five minutes: Tuesday's 48 bars, then 09:35 .. 10:10 of today, 15 ticks each; the first
  // bar takes the first tick's whole cumulative volume.
  KlineArray out;
  ASSERT_EQ(ReadKlineByPeriod(ctx, "600000", 1, out, -1, 1, nullptr, 48, true), 48 + 8);
  EXPECT_EQ(out[47].time, Bj(2024, 6, 4, 15, 0));
  for (int b = 0; b < 8; ++b) {
    SCOPED_TRACE(b);
    const KlineRecord& k = out[48 + b];
    EXPECT_EQ(k.time, Bj(2024, 6, 5, 9, 35) + 300 * b);
    EXPECT_FLOAT_EQ(k.volume, b == 0 ? 1000 + 14 * 100 : 1500);
    const int lastTick = 15 * b + 14;
    EXPECT_FLOAT_EQ(k.close, 10.0f + 0.01f * static_cast<float>(lastTick % 7));
  }

  // Fifteen minutes: Tuesday in 16 bars, then 09:45, 10:00 and 10:15 of today.
  ASSERT_EQ(ReadKlineByPeriod(ctx, "600000", 1, out, -1, 2, nullptr, 48, true), 16 + 3);
  EXPECT_EQ(out[15].time, Bj(2024, 6, 4, 15, 0));
  EXPECT_FLOAT_EQ(out[15].volume, 3 * 1250);
  EXPECT_EQ(out[16].time, Bj(2024, 6, 5, 9, 45));
  EXPECT_FLOAT_EQ(out[16].volume, 1000 + 44 * 100);
  EXPECT_EQ(out[17].time, Bj(2024, 6, 5, 10, 0));
  EXPECT_FLOAT_EQ(out[17].volume, 4500);
  EXPECT_EQ(out[18].time, Bj(2024, 6, 5, 10, 15));
  EXPECT_FLOAT_EQ(out[18].volume, 3000);

  // Day: Monday, Tuesday and today's bar from the stock record.
  ASSERT_EQ(ReadKlineByPeriod(ctx, "600000", 1, out, -1, 5, nullptr, 48, true), 3);
  EXPECT_EQ(out[2].time, Bj(2024, 6, 5));
  EXPECT_FLOAT_EQ(out[2].open, 10.0f);
  EXPECT_FLOAT_EQ(out[2].high, high);
  EXPECT_FLOAT_EQ(out[2].low, low);
  EXPECT_FLOAT_EQ(out[2].close, last);
  EXPECT_FLOAT_EQ(out[2].volume, volume);
  EXPECT_FLOAT_EQ(out[2].buyVolume, volume / 2);

  // After the close-of-day job today's day bar is no longer built from the record.
  closeDone = 1;
  EXPECT_EQ(ReadKlineByPeriod(ctx, "600000", 1, out, -1, 5, nullptr, 48, true), 2);
}

}  // namespace
