// K-line access by kind and period over the real K-line and tick files.
#include <gtest/gtest.h>

#include <set>

#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"
#include "periods_fixture.h"
#include "support/tempdir.h"

using zvtest::Bar;
using zvtest::Bj;
using zvtest::FakeDoc;

namespace {

class KlineAccess : public ::testing::Test {
 protected:
  // The clock is set before the file sets open, and the fake document is then pointed at both
  // sets.
  void SetUp() override {
    clock.Set(Bj(2024, 6, 5, 14, 0));  // a Wednesday
    zv::SetClock(&clock);
    ASSERT_TRUE(klineFiles.Open());
    doc.klineFiles = &klineFiles;
    ASSERT_TRUE(tickFiles.Open());
    doc.tickFiles = &tickFiles;
  }
  void TearDown() override {
    tickFiles.Close();
    klineFiles.Close();
    zv::SetClock(nullptr);
  }
  // n trading days (Mon-Fri) ending on Tuesday 2024-06-04, close 10 + i.
  static KlineArray Days(int n) {
    // The walk goes back one day at a time from 2024-06-04 and skips tm_wday 0 and 6. Each bar is
    // inserted at the front, so the series ends oldest first. Closes are then rewritten to 10 +
    // 0.01·i, so bar 5 closes at 10.05.
    KlineArray v;
    int64_t t = Bj(2024, 6, 4);
    while (static_cast<int>(v.size()) < n) {
      int wd = zv::LocalTm(t).tm_wday;
      if (wd != 0 && wd != 6) v.insert(v.begin(), Bar(static_cast<int32_t>(t), 10, 11, 9, 10, 100));
      t -= 86400;
    }
    for (int i = 0; i < n; ++i) v[i].close = 10 + 0.01f * i;
    return v;
  }
  static int Weeks(const KlineArray& v, size_t from) {
    std::set<int64_t> weeks;
    for (size_t i = from; i < v.size(); ++i) {
      std::tm tm = zv::LocalTm(v[i].time);
      // Stepping back tm_wday days lands on the week's Sunday, and the eight-hour shift counts
      // Beijing days. Bars of one Monday–Friday week therefore share a key.
      weeks.insert((v[i].time + 28800 - tm.tm_wday * 86400) / 86400);
    }
    return static_cast<int>(weeks.size());
  }

  FakeDoc doc;
  zvtest::TempRoot root;
  CKlineFileSet klineFiles;
  CTickFileSet tickFiles;
  zv::ManualClock clock;
};

TEST_F(KlineAccess, PeriodTestsFollowTheMultiDaySetting) {
  // A positive setting makes period 15 a day period, a negative one makes it a tick period, and
  // zero makes it neither.
  struct { int setting; bool tick15, day15; } rows[] = {{0, false, false}, {3, false, true}, {-5, true, false}};
  for (auto r : rows) {
    doc.multiDay = r.setting;
    EXPECT_EQ(IsTickPeriod(doc, 15), r.tick15) << r.setting;
    EXPECT_EQ(IsDayPeriod(doc, 15), r.day15) << r.setting;
  }
  EXPECT_TRUE(IsTickPeriod(doc, 25));
  EXPECT_TRUE(IsTickPeriod(doc, 35));
  EXPECT_FALSE(IsTickPeriod(doc, 5));
  EXPECT_TRUE(IsDayPeriod(doc, 8));
  EXPECT_FALSE(IsDayPeriod(doc, 4));
}

TEST_F(KlineAccess, WriteReportsTheResult) {
  KlineArray v = Days(3);
  EXPECT_TRUE(WriteKline(klineFiles, "600000", 1, v.data(), 3, true));
  EXPECT_EQ(GetKlineCount(klineFiles, "600000", 1, true), 3);
  // A five-digit symbol is refused. After Close, writes fail, counts read 0 and the last close
  // reads -1.
  EXPECT_FALSE(WriteKline(klineFiles, "60000", 1, v.data(), 3, true));  // refused symbol
  klineFiles.Close();
  EXPECT_FALSE(WriteKline(klineFiles, "600000", 1, v.data(), 3, true));
  EXPECT_EQ(GetKlineCount(klineFiles, "600000", 1, true), 0);
  EXPECT_FLOAT_EQ(GetLastClose(klineFiles, "600000", 1), -1.0f);
}

TEST_F(KlineAccess, WeekReadsFiveDayBarsPerWeekBar) {
  doc.tradingDay = false;
  KlineArray v = Days(600);
  ASSERT_TRUE(WriteKline(klineFiles, "600000", 1, v.data(), 600, true));
  KlineArray out;
  // Asking for 100 week bars reads 500 day bars, which are the newest 500 of 600, starting at
  // index 100. The result is as many week bars as those days span.
  int n = ReadKlineByPeriod(doc, "600000", 1, out, 100, 6, nullptr, 0, false);
  EXPECT_EQ(n, Weeks(v, 100));
  EXPECT_FLOAT_EQ(out.front().open, v[100].open);
  EXPECT_FLOAT_EQ(out.back().close, v.back().close);
  n = ReadKlineByPeriod(doc, "600000", 1, out, -1, 6, nullptr, 0, false);
  EXPECT_EQ(n, Weeks(v, 0));
  EXPECT_EQ(ReadKlineByPeriod(doc, "60000", 1, out, -1, 6, nullptr, 0, false), 0);
}

TEST_F(KlineAccess, MultiDayReadsTheSettingTimesTheCount) {
  doc.tradingDay = false;
  doc.multiDay = 3;
  KlineArray v = Days(30);
  ASSERT_TRUE(WriteKline(klineFiles, "600000", 1, v.data(), 30, true));
  KlineArray out;
  ASSERT_EQ(ReadKlineByPeriod(doc, "600000", 1, out, 4, 15, nullptr, 0, false), 4);
  // Each group of three takes the close of its last bar, so the first group, 18..20, closes as bar
  // 20.
  EXPECT_FLOAT_EQ(out[0].close, v[20].close);  // 12 bars read: 18..29 in groups of three
  doc.multiDay = 0;
  // With the setting at zero, period 15 is no longer a day period, so nothing is read.
  EXPECT_EQ(ReadKlineByPeriod(doc, "600000", 1, out, 4, 15, nullptr, 0, false), 0);
}

TEST_F(KlineAccess, SixtyMinutesForTenBarsReads120FiveMinuteBars) {
  KlineArray v;
  for (int d = 3; d <= 5; ++d)
    for (int k = 1; k <= 48; ++k) {
      // Steps 1..24 run from 09:35 to 11:30, and 25..48 from 13:05 to 15:00.
      int m = k <= 24 ? 9 * 60 + 30 + 5 * k : 13 * 60 + 5 * (k - 24);
      v.push_back(Bar(Bj(2024, 6, d, m / 60, m % 60), 10, 11, 9, 10, 10));
    }
  ASSERT_TRUE(WriteKline(klineFiles, "600000", 1, v.data(), static_cast<int>(v.size()), false));
  KlineArray out;
  // Ten hour bars read 120 of the 144 five-minute bars, starting at bar 24, which is 13:05 of June
  // 3. That afternoon makes the hour bars 14:00 and 15:00, and each holds 12 × 10 volume.
  ASSERT_EQ(ReadKlineByPeriod(doc, "600000", 1, out, 10, 4, nullptr, 0, false), 10);
  EXPECT_EQ(out[0].time, Bj(2024, 6, 3, 14, 0));
  EXPECT_FLOAT_EQ(out[0].volume, 120);
  EXPECT_EQ(out[9].time, Bj(2024, 6, 5, 15, 0));
}

TEST_F(KlineAccess, EndDecidesWhetherTodayIsAppended) {
  StockRecord& s = doc.AddStock("600000", 1);
  s.quoteTime = Bj(2024, 6, 5, 13, 59);
  s.open = s.high = s.low = s.price = 20;
  s.volume = 777;
  KlineArray v = Days(10);
  ASSERT_TRUE(WriteKline(klineFiles, "600000", 1, v.data(), 10, true));
  KlineArray out;
  int32_t past = Bj(2024, 6, 3);
  // With the end on June 3, five stored bars are returned and ending there, and no bar for today
  // is built.
  EXPECT_EQ(ReadKlineByPeriod(doc, "600000", 1, out, 5, 5, nullptr, 0, true, &past), 5);
  EXPECT_EQ(out.back().time, Bj(2024, 6, 3));
  int32_t today = Bj(2024, 6, 5, 9, 0);
  // An end within today adds a sixth bar built from the stock's live quote, which carries volume
  // 777.
  EXPECT_EQ(ReadKlineByPeriod(doc, "600000", 1, out, 5, 5, nullptr, 0, false, &today), 6);
  EXPECT_FLOAT_EQ(out.back().volume, 777);
  int32_t from = Bj(2024, 5, 29);
  // Count 0 with a start returns the stored days from May 29 to June 3. That is four days, because
  // June 1 and 2 fall on a weekend.
  EXPECT_EQ(ReadKlineByPeriod(doc, "600000", 1, out, 0, 5, nullptr, 0, false, &past, &from), 4);
  EXPECT_EQ(out.front().time, Bj(2024, 5, 29));
}

TEST_F(KlineAccess, SingleBarsAndLastClose) {
  KlineArray v = Days(4);
  ASSERT_TRUE(WriteKline(klineFiles, "600000", 1, v.data(), 4, true));
  float close = 123;
  // Index -1 still returns a time but leaves the close untouched. An index past the end, or an
  // unknown symbol, returns -1 and sets the close to -1.
  EXPECT_EQ(ReadKlineAt(klineFiles, "600000", 1, true, -1, &close), v[0].time);
  EXPECT_FLOAT_EQ(close, 123);
  EXPECT_EQ(ReadKlineAt(klineFiles, "600000", 1, true, 2, &close), v[2].time);
  EXPECT_FLOAT_EQ(close, v[2].close);
  EXPECT_EQ(ReadKlineAt(klineFiles, "600000", 1, true, 4, &close), -1);
  EXPECT_FLOAT_EQ(close, -1.0f);
  close = 5;
  EXPECT_EQ(ReadKlineAt(klineFiles, "600001", 1, true, 0, &close), -1);
  EXPECT_FLOAT_EQ(close, -1.0f);
  EXPECT_FLOAT_EQ(GetLastClose(klineFiles, "600000", 1), v[3].close);
  EXPECT_FLOAT_EQ(GetLastClose(klineFiles, "600002", 1), -1.0f);
  ClearKlines(klineFiles, "600000", 1, true);
  EXPECT_EQ(GetKlineCount(klineFiles, "600000", 1, true), 0);
  KlineRecord* raw = nullptr;
  EXPECT_EQ(ReadKline(klineFiles, "600000", 1, &raw, -1, 0, true), 0);
  FreeKlines(raw);
}

TEST_F(KlineAccess, TickPeriodsReadTheTicksIntoTheCallersList) {
  doc.multiDay = -5;
  StockRecord& s = doc.AddStock("600000", 1);
  s.bid[0] = {9.99f, 10};
  s.ask[0] = {10.01f, 10};
  CTickDataFile* live = GetTickFile(tickFiles, "600000", 1);
  for (int i = 0; i < 12; ++i) {
    s.price = 10;
    s.volume = 100.0f * (i + 1);
    s.quoteTime = Bj(2024, 6, 5, 9, 30, 30) + 60 * i;  // one tick a minute from 09:30:30
    ASSERT_TRUE(live->WriteTick(s, false));
  }
  TickList ticks;
  KlineArray out;
  // Ticks from 09:30:30 to 09:41:30 fall into the five-minute bars 09:35, 09:40 and 09:45. The
  // ticks read are also left in the caller's list.
  ASSERT_EQ(ReadKlineByPeriod(doc, "600000", 1, out, 10, 15, &ticks, 0, true), 3);
  EXPECT_EQ(ticks.size(), 12u);
  EXPECT_EQ(out[0].time, Bj(2024, 6, 5, 9, 35));
  EXPECT_FLOAT_EQ(out[0].volume, 500);  // the first tick's whole volume, then 100 a tick
  EXPECT_EQ(out[2].time, Bj(2024, 6, 5, 9, 45));
  KlineRecord* raw = nullptr;
  // Period 25 gives one record per tick, so twelve ticks end at 09:41:30.
  ASSERT_EQ(ReadKlineByPeriod(doc, "600000", 1, &raw, 10, 25, nullptr, 0, true), 12);
  EXPECT_EQ(raw[11].time, Bj(2024, 6, 5, 9, 41, 30));
  FreeKlines(raw);
}

}  // namespace
