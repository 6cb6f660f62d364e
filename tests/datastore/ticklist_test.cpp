// Tick lists: order, minute slots, unpacked queues and per-tick series.
#include <gtest/gtest.h>

#include <cstring>

#include "datastore/files/tickdatafile.h"
#include "datastore/files/ticklist.h"
#include "periods_fixture.h"

using zvtest::Bj;

namespace {

TickRecord Tick(int32_t time, float price, float volume = 0) {
  TickRecord t{};
  t.time = time;
  t.price = price;
  t.volume = volume;
  return t;
}

// Oldest first in, newest at the head as the file reader leaves it.
TickList ListOf(std::initializer_list<TickRecord> ticks) {
  // Pushing each tick to the front reverses the argument order, so {1, 2, 3} leaves tick 3 at the
  // head and tick 1 at the back.
  TickList l;
  for (const TickRecord& t : ticks) l.push_front(t);
  return l;
}

// GetTickAt is given the tick count and indexes from the back, so index 0 is the oldest tick;
// FreePtrList then leaves the list empty.
TEST(TickList, GetTickAtCountsFromTheOldest) {
  TickList l = ListOf({Tick(1, 1), Tick(2, 2), Tick(3, 3)});
  EXPECT_EQ(GetTickAt(l, 0, 3).time, 1);
  EXPECT_EQ(GetTickAt(l, 2, 3).time, 3);
  EXPECT_EQ(l.front().time, 3);
  FreePtrList(l);
  EXPECT_TRUE(l.empty());
}

// One table row: a Beijing clock time and the minute slot TicksToMinutes is expected to return for
// a lone tick at that time.
struct SlotCase {
  int h, m, s;
  int slot;
};

class MinuteSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(MinuteSlots, TickLandsInItsSlot) {
  const SlotCase& c = GetParam();
  TickList l = ListOf({Tick(Bj(2024, 5, 6, c.h, c.m, c.s), 10)});
  std::vector<TickRecord> slots(240);
  EXPECT_EQ(TicksToMinutes(l, slots.data(), 240), c.slot);
}

// Slot n stands for minute 9:30+n in the morning and 13:00+(n-120) after lunch. Earlier times
// clamp to 0, the lunch break to 119 or 120, and times after the close to 239.
INSTANTIATE_TEST_SUITE_P(Times, MinuteSlots,
                         ::testing::Values(SlotCase{9, 25, 0, 0}, SlotCase{9, 30, 40, 0}, SlotCase{9, 31, 0, 1},
                                           SlotCase{11, 29, 59, 119}, SlotCase{11, 45, 0, 119},
                                           SlotCase{12, 30, 0, 120}, SlotCase{13, 0, 0, 120},
                                           SlotCase{14, 59, 30, 239}, SlotCase{15, 3, 0, 239}));

// 9:25 and 9:30:40 share slot 0, so the later tick's 10.5/200 wins. 9:33:05 lands in slot 3, which
// is returned. Slots 1–2 copy slot 0, and slots after the last tick carry its price to 239.
TEST(TicksToMinutes, LaterTickOfAMinuteWinsAndGapsCopyTheSlotBefore) {
  zvtest::UseBeijingTime();
  TickList l = ListOf({Tick(Bj(2024, 5, 6, 9, 25), 10.0f, 100), Tick(Bj(2024, 5, 6, 9, 30, 40), 10.5f, 200),
                       Tick(Bj(2024, 5, 6, 9, 33, 5), 10.7f, 300)});
  std::vector<TickRecord> slots(240);
  EXPECT_EQ(TicksToMinutes(l, slots.data(), 240), 3);
  EXPECT_FLOAT_EQ(slots[0].price, 10.5f);
  EXPECT_FLOAT_EQ(slots[0].volume, 200);
  EXPECT_FLOAT_EQ(slots[1].price, 10.5f);  // copied
  EXPECT_FLOAT_EQ(slots[2].volume, 200);
  EXPECT_FLOAT_EQ(slots[3].price, 10.7f);
  EXPECT_FLOAT_EQ(slots[239].price, 10.7f);
  EXPECT_EQ(slots[0].time, Bj(2024, 5, 6, 9, 30));
  EXPECT_EQ(slots[119].time, Bj(2024, 5, 6, 11, 29));
  EXPECT_EQ(slots[120].time, Bj(2024, 5, 6, 13, 0));
  EXPECT_EQ(slots[239].time, Bj(2024, 5, 6, 14, 59));
}

// A first tick in slot 30 back-fills slots 0–29 with its price but zero volume; only its own slot
// gets the 500.
TEST(TicksToMinutes, FirstTickAtTenGivesSlotZeroItsPriceOnly) {
  zvtest::UseBeijingTime();
  TickList l = ListOf({Tick(Bj(2024, 5, 6, 10, 0, 10), 8.8f, 500)});
  std::vector<TickRecord> slots(240);
  EXPECT_EQ(TicksToMinutes(l, slots.data(), 240), 30);
  EXPECT_FLOAT_EQ(slots[0].price, 8.8f);
  EXPECT_FLOAT_EQ(slots[0].volume, 0);
  EXPECT_FLOAT_EQ(slots[29].price, 8.8f);
  EXPECT_FLOAT_EQ(slots[29].volume, 0);
  EXPECT_FLOAT_EQ(slots[30].volume, 500);
}

// An empty list returns 0 and still clears the slot buffer; a slot count of 0 returns 0 even with
// a tick.
TEST(TicksToMinutes, NoSlotsOrNoTicks) {
  TickList empty;
  std::vector<TickRecord> slots(240);
  slots[5].price = 3;
  EXPECT_EQ(TicksToMinutes(empty, slots.data(), 240), 0);
  EXPECT_FLOAT_EQ(slots[5].price, 0);
  TickList one = ListOf({Tick(Bj(2024, 5, 6, 10, 0), 1)});
  EXPECT_EQ(TicksToMinutes(one, slots.data(), 0), 0);
}

class Series : public ::testing::Test {
 protected:
  // Volumes are cumulative (100 to 400), so each deal after the first adds 100. The bid/ask stay
  // fixed, so each tick meets the same quote.
  void SetUp() override {
    // A previous tick with bid 10.00 / ask 10.02, then a buy at 10.02, a neutral deal at
    // 10.01 and a sell at 10.00, each against the queue of the tick before it.
    StockRecord r{};
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.code, "600000");
    r.bid[0] = {10.00f, 40};
    r.ask[0] = {10.02f, 80};
    const float prices[4] = {10.01f, 10.02f, 10.01f, 10.00f};
    for (int i = 0; i < 4; ++i) {
      r.price = prices[i];
      r.volume = 100.0f * (i + 1);
      r.quoteTime = 1000 + i;
      TickRecord t{};
      ConvertTickRecord(r, t, 1, nullptr);
      list.push_front(t);
    }
  }
  TickList list;
};

TEST_F(Series, BuySellAndSideOfEachTick) {
  float side[4] = {-1, -1, -1, -1}, buy[4], sell[4];
  // Mode 2 writes 1 for a buy at the ask, 0 for a sell at the bid and 2 otherwise. Modes 0 and 1
  // give buy and sell volume, with a neutral tick putting half its volume on each side.
  CalcTickSeries(list, side, 0, 3, 4, 2, 1, nullptr);
  EXPECT_FLOAT_EQ(side[0], 2.0f);  // first bar of the range: side 0
  EXPECT_FLOAT_EQ(side[1], 1.0f);
  EXPECT_FLOAT_EQ(side[2], 2.0f);
  EXPECT_FLOAT_EQ(side[3], 0.0f);
  CalcTickSeries(list, buy, 0, 3, 4, 0, 1, nullptr);
  CalcTickSeries(list, sell, 0, 3, 4, 1, 1, nullptr);
  EXPECT_FLOAT_EQ(buy[0], 50);  // the whole cumulative volume, halved
  EXPECT_FLOAT_EQ(buy[1], 100);
  EXPECT_FLOAT_EQ(sell[1], 0);
  EXPECT_FLOAT_EQ(buy[2], 50);
  EXPECT_FLOAT_EQ(sell[3], 100);
  EXPECT_FLOAT_EQ(buy[3], 0);
}

// A bar count of 5 that differs from the four ticks in range makes CalcTickSeries write nothing.
TEST_F(Series, WrongBarCountLeavesTheLineAlone) {
  float v[4] = {7, 7, 7, 7};
  CalcTickSeries(list, v, 0, 3, 5, 2, 1, nullptr);
  for (float x : v) EXPECT_FLOAT_EQ(x, 7);
}

// Four ticks unpack to 48 floats, 12 per tick. Bid prices sit at 0–2, bid volumes at 3–5, ask
// prices at 6–8 and ask volumes at 9–11.
TEST_F(Series, QueuesUnpackAndFeedTheLevelSeries) {
  std::vector<float> q;
  ASSERT_TRUE(UnpackTickQueues(list, q));
  ASSERT_EQ(q.size(), 48u);
  EXPECT_NEAR(q[0], 10.00f, 1e-4);  // bid 1 price of the oldest tick
  EXPECT_FLOAT_EQ(q[3], 40);        // bid 1 volume: code 128 of 80 -> 40
  EXPECT_NEAR(q[6], 10.02f, 1e-4);  // ask 1 price
  EXPECT_FLOAT_EQ(q[9], 80);
  EXPECT_FLOAT_EQ(q[1], 0);         // bid 2 has no price
  float askVol[4] = {}, bidPrice[4] = {};
  CalcTickSeries(list, askVol, 0, 3, 4, 6, 0, q.data());  // level 0 counts as 1
  // Only level 1 was filled, so the clamped level 3 bid price reads 0 while level 1 ask volume
  // reads 80.
  CalcTickSeries(list, bidPrice, 0, 3, 4, 3, 9, q.data());  // level 9 counts as 3
  EXPECT_FLOAT_EQ(askVol[2], 80);
  EXPECT_FLOAT_EQ(bidPrice[2], 0);
  // With no file handle ReadTickQueues reports failure.
  EXPECT_FALSE(ReadTickQueues(nullptr, "600000", list, q));
}

}  // namespace
