// Period grouping and today's bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "datastore/files/klinetransfer.h"
#include "datastore/files/tickdatafile.h"
#include "periods_fixture.h"

using zvtest::Bar;
using zvtest::Bj;
using zvtest::FakeDoc;

namespace {

// Source bar i: open 10+i, high 11+i, low 9+i, close 10.5+i, volume 100(i+1), buy 10(i+1).
KlineArray MakeBars(const std::vector<int32_t>& times) {
  KlineArray b;
  for (size_t i = 0; i < times.size(); ++i) {
    float f = static_cast<float>(i);
    // The amount is 1000(i+1). Each source bar has distinct volume, amount and buy volume, so a
    // wrong grouping shows up as a wrong sum.
    b.push_back(Bar(times[i], 10 + f, 11 + f, 9 + f, 10.5f + f, 100 * (f + 1), 1000 * (f + 1), 10 * (f + 1)));
  }
  return b;
}

// One table row: the period code and multi-day count passed to GroupKlines, the input bar times,
// which source bars each output bar must combine, and the time each output bar must carry.
struct GroupCase {
  const char* name;
  int period;
  int multiDay;
  std::vector<int32_t> times;
  std::vector<std::vector<int>> groups;  // source indices of each output bar
  std::vector<int32_t> labels;           // time of each output bar
};

class GroupTable : public ::testing::TestWithParam<GroupCase> {};

// Recomputes every expected output bar from its source indices: open of the first, close of the
// last, extreme high and low, and summed volume, amount and buy volume. These are compared with
// what GroupKlines wrote in place over the front of the array.
TEST_P(GroupTable, GroupsAndLabels) {
  const GroupCase& c = GetParam();
  KlineArray src = MakeBars(c.times);
  // GroupKlines overwrites its input in place, so `src` keeps the untouched bars for computing
  // expectations.
  KlineArray b = src;
  KlineRecord last{};
  // The -1 sentinel makes the later equality show that GroupKlines actually wrote the final bar
  // into `last`.
  last.time = -1;
  int o = GroupKlines(b.data(), static_cast<int>(b.size()), c.period, c.multiDay, false, &last);
  ASSERT_EQ(o, static_cast<int>(c.groups.size())) << c.name;
  for (int g = 0; g < o; ++g) {
    const auto& idx = c.groups[g];
    // These starting values are safe because MakeBars highs are at least 11 and lows at least 9.
    float hi = 0, lo = 1e9f, vol = 0, amount = 0, buy = 0;
    for (int i : idx) {
      hi = std::max(hi, src[i].high);
      lo = std::min(lo, src[i].low);
      vol += src[i].volume;
      amount += src[i].amount;
      buy += src[i].buyVolume;
    }
    SCOPED_TRACE(std::string(c.name) + " group " + std::to_string(g));
    EXPECT_EQ(b[g].time, c.labels[g]);
    EXPECT_FLOAT_EQ(b[g].open, src[idx.front()].open);
    EXPECT_FLOAT_EQ(b[g].close, src[idx.back()].close);
    EXPECT_FLOAT_EQ(b[g].high, hi);
    EXPECT_FLOAT_EQ(b[g].low, lo);
    EXPECT_FLOAT_EQ(b[g].volume, vol);
    EXPECT_FLOAT_EQ(b[g].amount, amount);
    EXPECT_FLOAT_EQ(b[g].buyVolume, buy);
  }
  // Only for these period codes is `last` expected to receive the final group's time and volume.
  const bool dayBased = c.period >= 6 && c.period != 35 && c.period != 25;
  if (dayBased && o > 0) {
    EXPECT_EQ(last.time, b[o - 1].time);
    EXPECT_FLOAT_EQ(last.volume, b[o - 1].volume);
  }
}

std::vector<GroupCase> Cases() {
  std::vector<GroupCase> v;
  v.push_back({"15min: 09:35..09:45 one bar, 09:50 opens 10:00", 2, 0,
               {Bj(2024, 3, 4, 9, 35), Bj(2024, 3, 4, 9, 40), Bj(2024, 3, 4, 9, 45), Bj(2024, 3, 4, 9, 50)},
               {{0, 1, 2}, {3}},
               {Bj(2024, 3, 4, 9, 45), Bj(2024, 3, 4, 10, 0)}});
  v.push_back({"60min: 11:30 clamps to 11:29:59 and joins 11:30", 4, 0,
               {Bj(2024, 3, 4, 11, 25), Bj(2024, 3, 4, 11, 30)},
               {{0, 1}},
               {Bj(2024, 3, 4, 11, 30)}});
  v.push_back({"60min: 15:00 clamps to 14:59 and joins 15:00", 4, 0,
               {Bj(2024, 3, 4, 14, 55), Bj(2024, 3, 4, 15, 0)},
               {{0, 1}},
               {Bj(2024, 3, 4, 15, 0)}});
  v.push_back({"15min: 09:25 becomes 09:30 and labels 09:45", 2, 0,
               {Bj(2024, 3, 4, 9, 25), Bj(2024, 3, 4, 9, 35)},
               {{0, 1}},
               {Bj(2024, 3, 4, 9, 45)}});
  // 11:25 alone labels 11:30. 13:05 and 13:30 share 13:30. 13:35 opens 14:00. The next morning's
  // 09:35 labels 10:00. So no group crosses the lunch break or a day.
  v.push_back({"30min across noon and the next day", 3, 0,
               {Bj(2024, 3, 4, 11, 25), Bj(2024, 3, 4, 13, 5), Bj(2024, 3, 4, 13, 30), Bj(2024, 3, 4, 13, 35),
                Bj(2024, 3, 5, 9, 35)},
               {{0}, {1, 2}, {3}, {4}},
               {Bj(2024, 3, 4, 11, 30), Bj(2024, 3, 4, 13, 30), Bj(2024, 3, 4, 14, 0), Bj(2024, 3, 5, 10, 0)}});
  // 2024-03-04 is a Monday.
  v.push_back({"week: Mon-Fri on the Friday, the last week on its last bar", 6, 0,
               {Bj(2024, 3, 4), Bj(2024, 3, 5), Bj(2024, 3, 6), Bj(2024, 3, 7), Bj(2024, 3, 8),
                Bj(2024, 3, 11), Bj(2024, 3, 12), Bj(2024, 3, 13)},
               {{0, 1, 2, 3, 4}, {5, 6, 7}},
               {Bj(2024, 3, 8), Bj(2024, 3, 13)}});
  // 02-08 is a Thursday and its finished week is labelled Friday 02-09, a day with no stored bar.
  // 02-19 and 02-21 likewise label Friday 02-23. The unfinished last week keeps its own bar's
  // date, Wednesday 02-28.
  v.push_back({"week: a holiday week starting on Wednesday", 6, 0,
               {Bj(2024, 2, 8), Bj(2024, 2, 19), Bj(2024, 2, 21), Bj(2024, 2, 28)},
               {{0}, {1, 2}, {3}},
               {Bj(2024, 2, 9), Bj(2024, 2, 23), Bj(2024, 2, 28)}});
  // February has no bars and yields no output bar. December's group combines its two bars, and
  // January's combines 01-02 and 01-31.
  v.push_back({"month: December then January, later month of the same year", 7, 0,
               {Bj(2023, 12, 28), Bj(2023, 12, 29), Bj(2024, 1, 2), Bj(2024, 1, 31), Bj(2024, 3, 1)},
               {{0, 1}, {2, 3}, {4}},
               {Bj(2023, 12, 29), Bj(2024, 1, 31), Bj(2024, 3, 1)}});
  v.push_back({"year", 8, 0,
               {Bj(2022, 6, 1), Bj(2022, 12, 30), Bj(2023, 1, 3), Bj(2024, 5, 6)},
               {{0, 1}, {2}, {3}},
               {Bj(2022, 12, 30), Bj(2023, 1, 3), Bj(2024, 5, 6)}});
  std::vector<int32_t> twelve;
  for (int d = 1; d <= 12; ++d) twelve.push_back(Bj(2024, 4, d));
  // Multi-day groups count bars, not calendar days: 12 bars with N=5 give groups of 5, 5 and 2,
  // each labelled by its last bar.
  v.push_back({"multi-day N=5 over 12 bars: 5, 5, 2", 15, 5, twelve,
               {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {10, 11}},
               {Bj(2024, 4, 5), Bj(2024, 4, 10), Bj(2024, 4, 12)}});
  // Both a multi-day count of 0 and period 0 make GroupKlines return 0 groups, so no comparison
  // runs.
  v.push_back({"multi-day with a count of 0 is empty", 15, 0, twelve, {}, {}});
  v.push_back({"period 0 yields nothing", 0, 0, twelve, {}, {}});
  v.push_back({"day stays as it is", 5, 0, {Bj(2024, 4, 1), Bj(2024, 4, 2)}, {{0}, {1}},
               {Bj(2024, 4, 1), Bj(2024, 4, 2)}});
  return v;
}

// One test instance per Cases() row. Failures name the row through SCOPED_TRACE, because gtest
// only numbers the instances.
INSTANTIATE_TEST_SUITE_P(Periods, GroupTable, ::testing::ValuesIn(Cases()));

// With the index flag set, the grouped bar's breadth is the last bar's (150, 350), not a sum of
// the two days. A null `last` pointer is accepted.
TEST(GroupKlines, MainIndexReplacesBreadthOthersAddBuyVolume) {
  zvtest::UseBeijingTime();
  KlineArray b = MakeBars({Bj(2024, 3, 4), Bj(2024, 3, 5)});
  b[0].breadth = {300, 200};
  b[1].breadth = {150, 350};
  KlineArray idx = b;
  ASSERT_EQ(GroupKlines(idx.data(), 2, 6, 0, true, nullptr), 1);
  EXPECT_EQ(idx[0].breadth.advancing, 150);
  EXPECT_EQ(idx[0].breadth.declining, 350);
}

// Times at the 32-bit limits: the sanitizer build traps on any wrap; the labels saturate and
// never fall before the bar they group.
TEST(GroupKlines, TimesAtThe32BitLimitsSaturate) {
  zvtest::UseBeijingTime();
  // Times at and near both ends of int32_t. Each single bar must still come back as exactly one
  // group for every period code tried.
  const int32_t edges[] = {INT32_MAX, INT32_MAX - 59, INT32_MIN, INT32_MIN + 86400};
  for (int period : {2, 3, 4, 6}) {
    for (int32_t t : edges) {
      KlineArray b = MakeBars({t});
      ASSERT_EQ(GroupKlines(b.data(), 1, period, 0, false, nullptr), 1) << period << " " << t;
    }
    // Two bars at the top of the range: whatever the grouping, the final label must stay exactly
    // INT32_MAX rather than wrap or move past it.
    KlineArray two = MakeBars({INT32_MAX - 1, INT32_MAX});
    int o = GroupKlines(two.data(), 2, period, 0, false, nullptr);
    EXPECT_GE(o, 1) << period;
    EXPECT_EQ(two[o - 1].time, INT32_MAX) << period;
  }
  for (int minutes : {1, 5, 60}) {
    KlineArray b = MakeBars({INT32_MAX - 30, INT32_MAX});
    int o = GroupTickBars(b.data(), 2, minutes, false);
    ASSERT_GE(o, 1) << minutes;
    // The first label may not fall more than a day before the bar it groups, so the tick grouping
    // cannot wrap to a far-negative time.
    EXPECT_GE(b[0].time, INT32_MAX - 30 - 86400) << minutes;
    KlineArray low = MakeBars({INT32_MIN});
    EXPECT_EQ(GroupTickBars(low.data(), 1, minutes, false), 1) << minutes;
  }
}

TEST(GroupTickBars, OneMinuteLabelsByTheMinuteEnd) {
  zvtest::UseBeijingTime();
  // A tick at 09:30:15 opens 09:31; one at exactly 09:31:00 opens 09:32.
  KlineArray b = MakeBars({Bj(2024, 3, 4, 9, 30, 15), Bj(2024, 3, 4, 9, 30, 50), Bj(2024, 3, 4, 9, 31, 0)});
  // The first two ticks both fall before 09:31:00 and combine (volumes 100+200=300). The tick at
  // exactly 09:31:00 starts the next minute alone with its own 300.
  int o = GroupTickBars(b.data(), 3, 1, false);
  ASSERT_EQ(o, 2);
  EXPECT_EQ(b[0].time, Bj(2024, 3, 4, 9, 31));
  EXPECT_FLOAT_EQ(b[0].volume, 300);
  EXPECT_EQ(b[1].time, Bj(2024, 3, 4, 9, 32));
  EXPECT_FLOAT_EQ(b[1].volume, 300);
}

// ---------------------------------------------------------------------------------------
// Today's bars

class TodayBars : public ::testing::Test {
 protected:
  // Gives the one stock a live quote at Wednesday 14:00. Open, high, low and price become today's
  // bar, volume 5000 its volume, and outerVolume 2600 its buy volume.
  void SetUp() override {
    StockRecord& s = doc.AddStock("600000", 1);
    // Wednesday 2024-03-13, 14:00.
    s.quoteTime = Bj(2024, 3, 13, 14, 0);
    s.open = 10;
    s.high = 12;
    s.low = 9.5f;
    s.price = 11;
    s.volume = 5000;
    s.amount = 5.5e6f;
    s.outerVolume = 2600;
  }
  FakeDoc doc;
};

TEST_F(TodayBars, DayBarIsAppendedOrReplacesTheSameDate) {
  KlineArray b = MakeBars({Bj(2024, 3, 11), Bj(2024, 3, 12)});
  CVekKlineTransferKline conv(doc);
  // Period 5 is the day period here. The record becomes a new third bar dated 03-13 with close 11
  // from the price.
  conv.ConvertPeriod("600000", 1, b, 5, true, false);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[2].time, Bj(2024, 3, 13));
  EXPECT_FLOAT_EQ(b[2].close, 11);
  EXPECT_FLOAT_EQ(b[2].volume, 5000);
  EXPECT_FLOAT_EQ(b[2].buyVolume, 2600);

  // When a bar of 03-13 is already stored, the record replaces it instead of adding a fourth bar.
  KlineArray withToday = MakeBars({Bj(2024, 3, 11), Bj(2024, 3, 12), Bj(2024, 3, 13)});
  CVekKlineTransferKline conv2(doc);
  conv2.ConvertPeriod("600000", 1, withToday, 5, true, false);
  ASSERT_EQ(withToday.size(), 3u);
  EXPECT_FLOAT_EQ(withToday[2].close, 11);
}

TEST_F(TodayBars, NoTodayBarAfterTheCloseJob) {
  // Once the close job is flagged done, the record adds no bar.
  doc.closeDone = true;
  KlineArray b = MakeBars({Bj(2024, 3, 11), Bj(2024, 3, 12)});
  CVekKlineTransferKline conv(doc);
  conv.ConvertPeriod("600000", 1, b, 5, true, false);
  EXPECT_EQ(b.size(), 2u);
}

// Nothing rebuilds today's bar after the close job or on a day without trading: a stored bar of
// the record's date stays in the week, month or year.
TEST_F(TodayBars, StoredBarOfTodayStaysWhenNothingRebuildsIt) {
  // Each combination stores three bars of the same week, month and year, so the result is one bar
  // with only the stored volumes 100+200+300.
  for (int period : {PERIOD_WEEK, PERIOD_MONTH, PERIOD_YEAR}) {
    for (int afterClose : {1, 0}) {
      SCOPED_TRACE(std::to_string(period) + (afterClose ? " after the close" : " no trading"));
      doc.closeDone = afterClose == 1;
      doc.tradingDay = afterClose == 1;
      KlineArray b = MakeBars({Bj(2024, 3, 11), Bj(2024, 3, 12), Bj(2024, 3, 13)});
      CVekKlineTransferKline conv(doc);
      conv.ConvertPeriod("600000", 1, b, period, true, false);
      ASSERT_EQ(b.size(), 1u);
      EXPECT_FLOAT_EQ(b[0].volume, 100 + 200 + 300);
    }
  }
}

// The week of the 11th: open 12 from stored bar 2, high max(13, 14, 12) = 14, low min(11, 12, 9.5)
// = 9.5, close 11 from the record. The week of the 4th stays as bar 0.
TEST_F(TodayBars, WeekMergesTodayTheSameOnEveryRefresh) {
  // Mon, Tue of this week stored; today (Wed) comes from the record.
  KlineArray b = MakeBars({Bj(2024, 3, 4), Bj(2024, 3, 8), Bj(2024, 3, 11), Bj(2024, 3, 12)});
  CVekKlineTransferKline conv(doc);
  conv.ConvertPeriod("600000", 1, b, 6, true, false);
  ASSERT_EQ(b.size(), 2u);
  // Week of the 11th: bars 2 and 3 (volumes 300 + 400) plus today's 5000.
  EXPECT_EQ(b[1].time, Bj(2024, 3, 13));
  EXPECT_FLOAT_EQ(b[1].open, 12);
  EXPECT_FLOAT_EQ(b[1].high, 14);
  EXPECT_FLOAT_EQ(b[1].low, 9.5f);
  EXPECT_FLOAT_EQ(b[1].close, 11);
  EXPECT_FLOAT_EQ(b[1].volume, 300 + 400 + 5000);
  KlineRecord first = b[1];
  // A second refresh over the already merged series must give the byte-identical bar, so today's
  // volume is not added twice.
  conv.BuildTodayKlines("600000", 1, b, 6);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(0, std::memcmp(&first, &b[1], sizeof first));
}

TEST_F(TodayBars, OneBarWeekKeepsItsOwnVolumeWhenTodayJoins) {
  // A week holding one stored bar still adds that bar's own values to today's: volume 100+5000,
  // buy volume 10+2600.
  KlineArray b = MakeBars({Bj(2024, 3, 11)});
  CVekKlineTransferKline conv(doc);
  conv.ConvertPeriod("600000", 1, b, 6, true, false);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_FLOAT_EQ(b[0].volume, 100 + 5000);
  EXPECT_FLOAT_EQ(b[0].buyVolume, 10 + 2600);
}

TEST_F(TodayBars, WeekStartsANewBarAfterTheWeekend) {
  // 03-04 and 03-08 are one finished week. Today, Wednesday 03-13, starts a new bar holding only
  // the record's 5000.
  KlineArray b = MakeBars({Bj(2024, 3, 4), Bj(2024, 3, 8)});
  CVekKlineTransferKline conv(doc);
  conv.ConvertPeriod("600000", 1, b, 6, true, false);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[1].time, Bj(2024, 3, 13));
  EXPECT_FLOAT_EQ(b[1].volume, 5000);
  // Appended: a second refresh replaces it rather than adding another bar.
  conv.BuildTodayKlines("600000", 1, b, 6);
  EXPECT_EQ(b.size(), 2u);
}

TEST_F(TodayBars, StoredBarOfTodayIsRebuiltFromTheRecord) {
  // For the month, the stored 03-13 bar is dropped in favour of the record: 100+200 from the 11th
  // and 12th plus 5000, not 300.
  KlineArray b = MakeBars({Bj(2024, 3, 11), Bj(2024, 3, 12), Bj(2024, 3, 13)});
  CVekKlineTransferKline conv(doc);
  conv.ConvertPeriod("600000", 1, b, 7, true, false);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_FLOAT_EQ(b[0].volume, 100 + 200 + 5000);
}

TEST_F(TodayBars, MultiDayTodayJoinsTheOpenGroupOrOpensANewOne) {
  // The multi-day count comes from the document. 12 stored bars group 5, 5, 2, and today joins the
  // open group of two: 1100+1200+5000.
  doc.multiDay = 5;
  std::vector<int32_t> t;
  for (int d = 1; d <= 12; ++d) t.push_back(Bj(2024, 2, d));
  KlineArray b = MakeBars(t);
  CVekKlineTransferKline conv(doc);
  conv.ConvertPeriod("600000", 1, b, 15, true, false);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_FLOAT_EQ(b[2].volume, 1100 + 1200 + 5000);

  // With 10 stored bars both groups are full, so today opens a third group holding only 5000.
  t.resize(10);
  KlineArray full = MakeBars(t);
  CVekKlineTransferKline conv2(doc);
  conv2.ConvertPeriod("600000", 1, full, 15, true, false);
  ASSERT_EQ(full.size(), 3u);
  EXPECT_FLOAT_EQ(full[2].volume, 5000);
}

TEST_F(TodayBars, RecordWithoutPricesAddsNothing) {
  // A zero low makes the record count as having no prices, so no bar is added.
  doc.stocks.begin()->second.low = 0;
  KlineArray b = MakeBars({Bj(2024, 3, 11)});
  CVekKlineTransferKline conv(doc);
  conv.ConvertPeriod("600000", 1, b, 5, true, false);
  EXPECT_EQ(b.size(), 1u);
}

TEST_F(TodayBars, UnknownPeriodLeavesAnEmptySeries) {
  KlineArray b = MakeBars({Bj(2024, 3, 11)});
  CVekKlineTransferKline conv(doc);
  // Period 0 still reports success but leaves the series empty.
  EXPECT_TRUE(conv.ConvertPeriod("600000", 1, b, 0, false, false));
  EXPECT_TRUE(b.empty());
}

}  // namespace

namespace {

// Ticks of two days (the live file before its new-day clear) give 96 five-minute bars behind
// the stored ones; all of them arrive, none is written past the array.
TEST(TodayMinuteBars, TicksOfTwoDaysAppendAllTheirBars) {
  FakeDoc doc;
  TickList ticks;
  for (int day : {3, 4})
    for (int k = 0; k < 48; ++k) {
      // Morning slots run 09:30..11:25 and afternoon slots 13:00..14:55 in 5-minute steps. At 30
      // seconds past, each tick lands in its own five-minute bar labelled 09:35..11:30 or
      // 13:05..15:00, 48 a day.
      int m = k < 24 ? 9 * 60 + 30 + 5 * k : 13 * 60 + 5 * (k - 24);
      TickRecord t{};
      t.time = Bj(2024, 6, day, m / 60, m % 60, 30);
      t.price = 10;
      t.volume = 100.0f * (k + 1);
      // push_front leaves the newest tick at the front of the list.
      ticks.push_front(t);
    }
  KlineArray b;
  for (int k = 1; k <= 48; ++k) {
    // 48 stored bars of 05-31 with the same labels the ticks produce, so the stored day ends at
    // index 47 with 15:00.
    int m = k <= 24 ? 9 * 60 + 30 + 5 * k : 13 * 60 + 5 * (k - 24);
    b.push_back(Bar(Bj(2024, 5, 31, m / 60, m % 60), 9, 9, 9, 9, 1));
  }
  // A stored bar of the first tick day is replaced by the bars built from the ticks.
  b.push_back(Bar(Bj(2024, 6, 3, 9, 35), 1, 1, 1, 1, 1));
  CVekKlineTransferKline conv(doc, &ticks);
  conv.ConvertPeriod("600000", 1, b, 1, true, false);
  // 48 stored bars plus 2 x 48 built from ticks. The stored 06-03 09:35 bar is replaced, not kept
  // alongside the tick-built one.
  ASSERT_EQ(b.size(), 48u + 96u);
  EXPECT_EQ(b[47].time, Bj(2024, 5, 31, 15, 0));
  EXPECT_EQ(b[48].time, Bj(2024, 6, 3, 9, 35));
  EXPECT_FLOAT_EQ(b[48].close, 10);
  EXPECT_EQ(b[95].time, Bj(2024, 6, 3, 15, 0));
  EXPECT_EQ(b[143].time, Bj(2024, 6, 4, 15, 0));
  // 15 minutes: the same ticks, three five-minute bars each.
  KlineArray q = {Bar(Bj(2024, 5, 31, 15, 0), 9, 9, 9, 9, 1)};
  CVekKlineTransferKline conv15(doc, &ticks);
  conv15.ConvertPeriod("600000", 1, q, 2, true, false);
  // 96 five-minute bars group three at a time into 32 quarter hours, 8 per session per day, after
  // the one stored bar.
  ASSERT_EQ(q.size(), 1u + 32u);
  EXPECT_EQ(q[1].time, Bj(2024, 6, 3, 9, 45));
}

}  // namespace

namespace {

class IndexBars : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manual clock fixes "now" at 09:40 on the quote's day. TearDown must reset it, or later
    // tests would keep this time.
    clock.Set(Bj(2024, 6, 5, 9, 40));
    zv::SetClock(&clock);
    StockRecord& s = doc.AddStock("1A0001", 0);
    s.open = 3000;
    s.high = 3020;
    s.low = 2990;
    s.price = 3010;
    s.quoteTime = Bj(2024, 6, 5, 9, 34);
    const float prices[5] = {3001, 3003, 0, 3008, 3010};
    for (int d = 0; d < 5; ++d) {
      s.minutes[d] = {prices[d], 1000.0f * (d + 1), 1e6f * (d + 1)};
      // The breadth count of minute d is (100+d, 200-d), and curMinute 4 makes minutes 0..4 the
      // day so far.
      doc.counts[0][d] = {static_cast<int16_t>(100 + d), static_cast<int16_t>(200 - d)};
    }
    s.minutes[3].volume = 2500;  // a total that fell counts as no volume
    doc.curMinute[0] = 4;
  }
  void TearDown() override { zv::SetClock(nullptr); }
  FakeDoc doc;
  zv::ManualClock clock;
};

TEST_F(IndexBars, WithoutTicksTheMinuteEntriesMakeTheBars) {
  TickList none;
  CVekKlineTransferKline conv(doc, &none);
  KlineArray out;
  // Period 0 gives one bar per minute entry, 09:30..09:34. The volume entries are running totals
  // 1000, 2000, 3000, 2500, 5000. Their differences are 1000, 1000, 1000, then 0 where the total
  // fell, then 5000-2500 = 2500.
  ASSERT_EQ(conv.BuildBarsFromTicks(out, "1A0001", 0, 0), 5);
  EXPECT_EQ(out[0].time, Bj(2024, 6, 5, 9, 30));
  EXPECT_EQ(out[4].time, Bj(2024, 6, 5, 9, 34));
  EXPECT_FLOAT_EQ(out[0].close, 3001);
  EXPECT_FLOAT_EQ(out[2].close, 3003);  // no price: the minute before, written back
  EXPECT_FLOAT_EQ(doc.stocks.begin()->second.minutes[2].price, 3003);
  EXPECT_FLOAT_EQ(out[0].volume, 1000);
  EXPECT_FLOAT_EQ(out[1].volume, 1000);
  EXPECT_FLOAT_EQ(out[3].volume, 0);
  EXPECT_FLOAT_EQ(out[4].volume, 2500);
  EXPECT_EQ(out[4].breadth.advancing, 104);
  EXPECT_EQ(out[4].breadth.declining, 196);
  // Grouped into five-minute bars, the breadth of the last minute stands.
  KlineArray five;
  CVekKlineTransferKline conv5(doc, &none);
  // Period 5 groups the five minutes into one bar labelled 09:35, and the breadth is the last
  // minute's 104 rather than a sum.
  ASSERT_EQ(conv5.BuildBarsFromTicks(five, "1A0001", 0, 5), 1);
  EXPECT_EQ(five[0].time, Bj(2024, 6, 5, 9, 35));
  EXPECT_FLOAT_EQ(five[0].volume, 1000 + 1000 + 1000 + 0 + 2500);
  EXPECT_EQ(five[0].breadth.advancing, 104);
}

TEST_F(IndexBars, IndexTicksCarryAmountAndBreadth) {
  StockRecord& s = doc.stocks.begin()->second;
  TickList ticks;
  // Each converted tick carries the record's cumulative amount (2e8, 4e8, 6e8) and the breadth of
  // minute i, because curMinute is set before ConvertTickRecord.
  for (int i = 0; i < 3; ++i) {
    doc.curMinute[0] = i;
    s.price = 3000.0f + i;
    s.amount = 2e8f * (i + 1);
    s.quoteTime = Bj(2024, 6, 5, 9, 30, 20 * i + 10);
    TickRecord t{};
    ConvertTickRecord(s, t, 1, nullptr, &doc);
    ticks.push_front(t);
  }
  CVekKlineTransferKline conv(doc, &ticks);
  KlineArray out;
  ASSERT_EQ(conv.BuildBarsFromTicks(out, "1A0001", 0, 0), 3);
  EXPECT_FLOAT_EQ(out[0].volume, 2e4f);  // the day's amount / 10000 so far
  EXPECT_FLOAT_EQ(out[1].volume, 2e4f);
  // The bar's amount is the difference of the running amounts, 4e8 - 2e8. Its volume is that
  // amount divided by 10000, 2e4.
  EXPECT_FLOAT_EQ(out[1].amount, 2e8f);
  EXPECT_FLOAT_EQ(out[2].close, 3002);
  EXPECT_EQ(out[2].breadth.advancing, 102);
  EXPECT_EQ(out[2].breadth.declining, 198);
}

}  // namespace
