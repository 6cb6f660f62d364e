// Sector indexes: the live index, its base, the minute series and the rebuilt day history.
#include <gtest/gtest.h>

#include "block_fixture.h"
#include "datastore/document/storeperiodcontext.h"
#include "datastore/files/periodcontext.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "support/klinefilesperiods.h"

namespace {

using zvtest::BlockFixture;

class SectorIndex : public BlockFixture {
 protected:
  void SetUp() override {
    BlockFixture::SetUp();
    doc.m_bTradingDay = 1;
    doc.m_tradeTime.curMinute[0] = 5;
  }
  // A member with a base of its second stored close (base) and today's prices.
  StockRecord* Member(const std::string& code, float base, float total, float tradable, float price,
                      float prevClose) {
    StockRecord* s = AddStock(code, KIND_SH_A, total, tradable, {base * 0.9f, base});
    s->price = price;
    s->prevClose = prevClose;
    s->open = prevClose;
    return s;
  }
  StockRecord* Sector(const std::string& name, int weighting, const std::vector<std::string>& codes) {
    std::vector<StockListItem> items;
    for (const std::string& c : codes) items.push_back(Item(c, KIND_SH_A));
    std::string code;
    EXPECT_TRUE(Store().AddNewBlock(name, weighting, items, &code));
    return Find(code, KIND_SECTOR);
  }
};

TEST_F(SectorIndex, TheLiveIndexWeighsMembersByTheSectorsWeighting) {
  Member("600000", 10, 100, 50, 11, 10);
  Member("600001", 20, 300, 100, 20, 20);
  struct Row {
    int weighting;
    float index;
  } rows[] = {
      {0, (100 * 11 + 300 * 20) / (100 * 10.0f + 300 * 20) * 1000},
      {1, (50 * 11 + 100 * 20) / (50 * 10.0f + 100 * 20) * 1000},
      {2, (11 + 20) / 30.0f * 1000},
  };
  std::vector<StockRecord*> sectors;
  for (const Row& r : rows) sectors.push_back(Sector("W" + std::to_string(r.weighting), r.weighting, {"600000", "600001"}));
  Store().CalcBlockIndex();
  for (size_t i = 0; i < std::size(rows); ++i) {
    StockRecord* p = Find("8K000" + std::to_string(i), KIND_SECTOR);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->price, rows[i].index, 0.01) << rows[i].weighting;
    EXPECT_NEAR(p->prevClose, 1000.0f, 0.01);
    EXPECT_NEAR(p->minutes[5].price, rows[i].index, 0.01);
  }
  EXPECT_EQ(Store().GetHeader()->sectorMinute, 5);
}

TEST_F(SectorIndex, OneMemberAtTwiceItsBaseGives2000WithEqualWeights) {
  Member("600000", 10, 100, 50, 20, 10);
  doc.m_bTradingDay = 0;
  StockRecord* p = Sector("E", 2, {"600000"});
  Store().CalcBlockIndex();  // no trading day: nothing computed
  EXPECT_EQ(p->price, 0.0f);
  doc.m_bTradingDay = 1;
  Store().CalcBlockIndex();
  EXPECT_FLOAT_EQ(p->price, 2000.0f);
}

TEST_F(SectorIndex, MissingPricesFallBackToThePreviousCloseThenToTheLastStoredClose) {
  StockRecord* a = AddStock("600000", KIND_SH_A, 100, 50, {10, 10, 15});  // base 10, last close 15
  StockRecord* b = Member("600001", 10, 100, 50, 0, 12);
  StockRecord* p = Sector("F", 2, {"600000", "600001"});
  Store().CalcBlockIndex();
  EXPECT_FLOAT_EQ(a->prevClose, 15.0f);  // fetched and kept
  EXPECT_NEAR(p->price, (15 + 12) / 20.0f * 1000, 0.01);
  EXPECT_NEAR(p->prevClose, (15 + 12) / 20.0f * 1000, 0.01);
  (void)b;
}

TEST_F(SectorIndex, VolumesAreSummedHandsGrowAndHighAndLowOnlyWiden) {
  StockRecord* a = Member("600000", 10, 100, 50, 20, 10);
  StockRecord* b = Member("600001", 10, 100, 50, 10, 10);
  StockRecord* p = Sector("V", 2, {"600000", "600001"});
  a->volume = 100, b->volume = 50;
  a->amount = 2000, b->amount = 500;
  a->outerVolume = 60, b->outerVolume = 20;
  a->innerVolume = 40, b->innerVolume = 30;
  Store().CalcBlockIndex();
  EXPECT_FLOAT_EQ(p->price, 1500.0f);
  EXPECT_FLOAT_EQ(p->volume, 150.0f);
  EXPECT_FLOAT_EQ(p->amount, 2500.0f);
  EXPECT_FLOAT_EQ(p->outerVolume, 80.0f);
  EXPECT_FLOAT_EQ(p->innerVolume, 70.0f);
  a->volume = 300;
  a->price = 10;
  Store().CalcBlockIndex();
  EXPECT_FLOAT_EQ(p->curVolume, 200.0f);
  EXPECT_FLOAT_EQ(p->price, 1000.0f);
  a->price = 30;
  Store().CalcBlockIndex();
  EXPECT_FLOAT_EQ(p->high, 2000.0f);
  EXPECT_FLOAT_EQ(p->low, 1000.0f);
}

// 加入到板块: a member of another base joins while both members are up 0.3 %. Once the day
// lines are rebuilt the sector's close, open, range and last are all on the new base: up 0.3 %,
// not the new last over the old close, and no range left from the old base.
TEST_F(SectorIndex, AddingAMemberPutsTheSectorsDayValuesOnOneBase) {
  Member("600000", 10, 100, 50, 20.06f, 20);
  StockRecord* b = Member("600001", 40, 100, 50, 10.03f, 10);
  StockRecord* p = Sector("J", 2, {"600000"});
  Store().CalcBlockIndex();
  ASSERT_NEAR(p->prevClose, 2000.0f, 0.01);
  ASSERT_NEAR(p->price, 2006.0f, 0.01);
  ASSERT_TRUE(Store().AddStockToBlock(b, zv::FieldString(p->code, sizeof p->code).c_str()));
  Store().RecalcBlockHistory(zv::FieldString(p->code, sizeof p->code).c_str());
  // At once, not after the next periodic computation: no close of 0 in between.
  const float prev = (20 + 10) / 50.0f * 1000, last = (20.06f + 10.03f) / 50.0f * 1000;
  EXPECT_NEAR(p->prevClose, prev, 0.01);
  EXPECT_NEAR(p->open, prev, 0.01);
  EXPECT_NEAR(p->price, last, 0.01);
  EXPECT_NEAR(p->high, last, 0.01);
  EXPECT_NEAR(p->low, prev, 0.01);
  ASSERT_GT(p->prevClose, 0.0f);
  EXPECT_NEAR((p->price - p->prevClose) / p->prevClose, 0.003, 1e-4);
  // The next periodic computation keeps it so.
  Store().CalcBlockIndex();
  EXPECT_NEAR(p->prevClose, prev, 0.01);
  EXPECT_NEAR(p->high, last, 0.01);
  EXPECT_NEAR(p->low, prev, 0.01);
}

TEST_F(SectorIndex, AMemberWithoutABaseStaysOutOfTheSumsUntilItHasOne) {
  Member("600000", 10, 100, 50, 20, 10);
  StockRecord* b = AddStock("600001", KIND_SH_A, 100, 50);  // no bars, no prices: base -1
  StockRecord* p = Sector("N", 2, {"600000", "600001"});
  b->volume = 70;
  Store().CalcBlockIndex();
  EXPECT_FLOAT_EQ(p->price, 2000.0f);
  EXPECT_FLOAT_EQ(p->volume, 70.0f);  // it traded: its volume counts
  b->price = 5;
  b->prevClose = 5;
  Store().CalcBlockBase();  // it takes its current price as its base
  Store().CalcBlockIndex();
  EXPECT_FLOAT_EQ(p->price, (20 + 5) / 15.0f * 1000);
}

TEST_F(SectorIndex, TheMinuteSeriesCoversTheMinutesSoFar) {
  StockRecord* a = Member("600000", 10, 100, 50, 0, 10);
  StockRecord* p = Sector("M", 2, {"600000"});
  const float prices[] = {12, 0, 8, 11};  // minute 1 without a trade: the previous close
  for (int r = 0; r < 4; ++r) a->minutes[r] = {prices[r], 10.0f * (r + 1), 100.0f * (r + 1)};
  doc.m_tradeTime.curMinute[0] = 3;
  Store().CalcBlockMinutes();
  EXPECT_FLOAT_EQ(p->minutes[0].price, 1200.0f);
  EXPECT_FLOAT_EQ(p->minutes[1].price, 1000.0f);
  EXPECT_FLOAT_EQ(p->minutes[2].price, 800.0f);
  EXPECT_FLOAT_EQ(p->minutes[2].volume, 30.0f);
  EXPECT_FLOAT_EQ(p->minutes[2].amount, 300.0f);
  EXPECT_FLOAT_EQ(p->minutes[3].price, 0.0f);  // not reached yet
  EXPECT_FLOAT_EQ(p->high, 1200.0f);
  EXPECT_FLOAT_EQ(p->low, 800.0f);
  doc.m_tradeTime.curMinute[0] = 1;
  Store().CalcBlockMinutes();  // a second pass keeps the day's range
  EXPECT_FLOAT_EQ(p->high, 1200.0f);
  EXPECT_FLOAT_EQ(p->low, 800.0f);
}

// The day's high and low are kept in the table: a restart on the same day rebuilds the minutes
// (one price a minute, members' minutes missing fall back to their close) without losing the
// range the live index saw; the next day starts afresh.
TEST_F(SectorIndex, TheDaysRangeOutlastsARestartButNotTheDay) {
  StockRecord* a = Member("600000", 10, 100, 50, 20, 10);
  StockRecord* p = Sector("R", 2, {"600000"});
  const std::string code = zv::FieldString(p->code, sizeof p->code);
  Store().CalcBlockIndex();
  ASSERT_FLOAT_EQ(p->high, 2000.0f);
  a->price = 9;
  Store().CalcBlockIndex();
  ASSERT_FLOAT_EQ(p->low, 900.0f);
  a->price = 11;
  for (int r = 0; r < 3; ++r) a->minutes[r] = {r == 1 ? 0.0f : 11.0f, 10.0f, 100.0f};

  // Restart, same day: the document's start-up then its catch-up.
  Reopen();
  p = Find(code, KIND_SECTOR);
  ASSERT_NE(p, nullptr);
  doc.SetToday();
  doc.LoadStockData(3);
  doc.m_tradeTime.curMinute[0] = 3;
  Store().CalcBlockMinutes();
  Store().CalcBlockBase();
  Store().CalcBlockIndex();
  EXPECT_FLOAT_EQ(p->high, 2000.0f);
  EXPECT_FLOAT_EQ(p->low, 900.0f);
  EXPECT_FLOAT_EQ(p->price, 1100.0f);

  // The next trading day.
  clock.Set(zv::MakeLocalTime(2024, 6, 6, 10, 0));
  doc.SetToday();
  doc.LoadStockData(3);
  doc.m_tradeTime.curMinute[0] = 3;
  Store().CalcBlockMinutes();
  Store().CalcBlockBase();
  EXPECT_FLOAT_EQ(p->high, 1100.0f);
  EXPECT_FLOAT_EQ(p->low, 1000.0f);
}

TEST_F(SectorIndex, DedupKeepsStrictlyRisingTimes) {
  struct Row {
    std::vector<int32_t> in, out;
  } rows[] = {{{1, 2, 2, 3}, {1, 2, 3}}, {{}, {}}, {{5, 4, 6, 6, 7}, {5, 6, 7}}, {{3}, {3}}};
  for (const Row& r : rows) {
    std::vector<KlineRecord> bars;
    for (int32_t t : r.in) bars.push_back(KlineRecord{t, 1, 1, 1, 1, 1, 1, {0}});
    const int n = CBlockStore::DedupKlines(bars.data(), static_cast<int>(bars.size()));
    std::vector<int32_t> kept;
    for (int i = 0; i < n; ++i) kept.push_back(bars[static_cast<size_t>(i)].time);
    EXPECT_EQ(kept, r.out);
  }
}

TEST_F(SectorIndex, TheHistoryCarriesSuspendedMembersAndKeepsTheSharesTheyJoinedWith) {
  WriteDays(doc.IndexSymbol(0), KIND_SH_INDEX, {3000, 3001, 3002, 3003, 3004, 3005});
  AddStock("600000", KIND_SH_A, 100, 50, {10, 10, 11, 12, 13, 14});
  AddStock("600001", KIND_SH_A, 200, 50, {20, 20, 0, 0, 22, 24});  // suspended on days 2 and 3
  AddStock("600002", KIND_SH_A, 100, 50, {0, 0, 0, 30});           // one bar only, on day 3
  std::string code;
  ASSERT_TRUE(Store().AddNewBlock("H", 0, {Item("600000", 1), Item("600001", 1), Item("600002", 1)}, &code));
  BaseInfoRecord* info = nullptr;
  doc.m_stockData.BaseInfo().Find("600001", KIND_SH_A, info);
  info->fin.totalShares = 1000;  // a share change after joining moves nothing
  Store().RecalcBlockHistory(code.c_str());

  KlineArray bars;
  zvtest::KlineFilesPeriods noDocument(doc.KlineFiles());
  ASSERT_EQ(ReadKlineByPeriod(noDocument, code, KIND_SECTOR, bars, -1, PERIOD_DAY, nullptr, 0, false), 5);
  struct Expect {
    float close, volume, amount;
  } expect[] = {
      {1000, 200, 3000},                              // day 1: the first day after the first bar
      {(1100 + 4000) / 5000.0f * 1000, 100, 1100},    // 600001 carried at 20, no volume
      {(1200 + 4000 + 3000) / 8000.0f * 1000, 200, 4200},
      {(1300 + 4400 + 3000) / 8000.0f * 1000, 200, 3500},
      {(1400 + 4800 + 3000) / 8000.0f * 1000, 200, 3800},
  };
  for (size_t i = 0; i < std::size(expect); ++i) {
    EXPECT_EQ(bars[i].time, Day(static_cast<int>(i) + 1));
    EXPECT_NEAR(bars[i].close, expect[i].close, 0.01) << i;
    EXPECT_NEAR(bars[i].open, expect[i].close, 0.01) << i;
    EXPECT_FLOAT_EQ(bars[i].volume, expect[i].volume) << i;
    EXPECT_FLOAT_EQ(bars[i].amount, expect[i].amount) << i;
  }
}

// A member whose ex-rights adjusted price stands at its base all along shows 1000 every day:
// adjusted prices are divided by a base from the same adjusted series.
TEST_F(SectorIndex, TheHistoryDividesAdjustedPricesByAnAdjustedBase) {
  CStorePeriodContext ctx(doc);
  doc.SetPeriods(&ctx);
  WriteDays(doc.IndexSymbol(0), KIND_SH_INDEX, {3000, 3001, 3002, 3003, 3004, 3005});
  AddStock("600000", KIND_SH_A, 100, 50, {10, 10, 10, 10, 5, 5});  // one bonus share per share on day 4
  ChuquanRecord bonus{};
  bonus.date = Day(4);
  bonus.bonusShares = 1;
  ASSERT_TRUE(doc.m_stockData.AddChuquan("600000", KIND_SH_A, bonus));
  std::string code;
  ASSERT_TRUE(Store().AddNewBlock("E", 0, {Item("600000", 1)}, &code));
  Store().RecalcBlockHistory(code.c_str());
  doc.SetPeriods(nullptr);
  zvtest::KlineFilesPeriods noDocument(doc.KlineFiles());
  KlineArray bars;
  ASSERT_EQ(ReadKlineByPeriod(noDocument, code, KIND_SECTOR, bars, -1, PERIOD_DAY, nullptr, 0, false), 5);
  for (size_t i = 0; i < bars.size(); ++i) EXPECT_NEAR(bars[i].close, 1000.0f, 0.01) << i;
}

TEST_F(SectorIndex, ASectorWithoutMemberBarsHasNoHistory) {
  WriteDays(doc.IndexSymbol(0), KIND_SH_INDEX, {3000, 3001});
  AddStock("600000", KIND_SH_A, 100, 50);
  std::string code;
  ASSERT_TRUE(Store().AddNewBlock("X", 2, {Item("600000", 1)}, &code));
  std::vector<KlineRecord> old = {DayBar(0, 900)};
  ASSERT_TRUE(WriteKline(doc.KlineFiles(), code, KIND_SECTOR, old.data(), 1, true));
  Store().RecalcBlockHistory(code.c_str());
  EXPECT_EQ(GetKlineCount(doc.KlineFiles(), code, KIND_SECTOR, true), 0);
}

}  // namespace
