// The document's five-second work: rise ratios, the index strip, the day change, the minutes.
#include <gtest/gtest.h>

#include "datastore/files/tickdatafile.h"
#include "document_fixture.h"

namespace {

using zvtest::DocumentFixture;

TEST_F(DocumentFixture, RiseRatioCountsUnchangedAsHalf) {
  CPlimoDoc& d = Open();
  MarketBreadthTables& b = d.m_stockData.Breadth();
  b.rising[0][0] = 30;
  b.rising[0][3] = 10;
  b.unchanged[0][1] = 20;
  b.falling[0][2] = 40;
  EXPECT_FLOAT_EQ(d.GetRiseRatio(0), 50.0f);  // (40 + 10) / 100
  EXPECT_FLOAT_EQ(d.GetRiseRatio(1), 0.0f);
  EXPECT_FLOAT_EQ(d.GetRiseRatio(7), 0.0f);
}

TEST_F(DocumentFixture, IndexStripFromTheThreeIndexes) {
  clock.Set(zv::MakeLocalTime(2024, 6, 5, 10, 0));
  CPlimoDoc& d = Open();
  StockRecord* sh = AddStock("1A0001", KIND_SH_INDEX);
  StockRecord* sz = AddStock("399001", KIND_SZ_INDEX);
  d.m_stockData.Breadth().rising[1][0] = 1;
  d.m_stockData.Breadth().falling[1][0] = 3;
  // Missing second index: no strip.
  d.m_stockData.RemoveStock("399001", KIND_SZ_INDEX);
  d.DoTimerWork();
  EXPECT_TRUE(shell.strips.empty());
  sz = AddStock("399001", KIND_SZ_INDEX);
  sh = AddStock("1A0001", KIND_SH_INDEX);
  // A first index without a price: the neutral strip.
  d.DoTimerWork();
  ASSERT_EQ(shell.strips.size(), 1u);
  std::vector<float> neutral(15, 0.0f);
  neutral[12] = neutral[13] = 0.5f;
  EXPECT_EQ(shell.strips[0], neutral);

  sh->price = 3000;
  sh->prevClose = 2990;
  sh->volume = 5e6f;
  sh->amount = 3e10f;
  sz->price = 10000;
  sz->prevClose = 10100;
  sz->amount = 4e10f;
  d.DoTimerWork();
  ASSERT_EQ(shell.strips.size(), 2u);
  const std::vector<float>& v = shell.strips[1];
  EXPECT_FLOAT_EQ(v[0], 3000);
  EXPECT_FLOAT_EQ(v[1], 10);
  EXPECT_FLOAT_EQ(v[2], 5e6f);
  EXPECT_FLOAT_EQ(v[3], 300);  // 10^8 yuan
  EXPECT_FLOAT_EQ(v[5], -100);
  EXPECT_FLOAT_EQ(v[7], 400);
  EXPECT_FLOAT_EQ(v[8], 0);  // no third index
  EXPECT_FLOAT_EQ(v[13], 0.25f);

  // The third index is the first of the further Shenzhen indices, its amount in the same unit.
  StockRecord* third = AddStock("399005", KIND_SZ_INDEX2);
  third->price = 6000;
  third->amount = 2e10f;
  d.DoTimerWork();
  const std::vector<float>& w = shell.strips.back();
  EXPECT_FLOAT_EQ(w[8], 6000);
  EXPECT_FLOAT_EQ(w[11], 200);
  EXPECT_FLOAT_EQ(w[3], 300);
}

// From Friday into the next week: no reset on the weekend, none before 9:26 on Monday, one
// at 9:26, none after.
TEST_F(DocumentFixture, NewTradingDayResetHappensOnceAndNeverOnAWeekend) {
  clock.Set(zv::MakeLocalTime(2024, 6, 7, 14, 0));  // Friday
  CPlimoDoc& d = Open();
  StockRecord* s = AddStock("600000", KIND_SH_A);
  s->price = 10;
  s->volume = 1;
  auto tick = [&] { ASSERT_TRUE(GetTickFile(d.TickFiles(), "600000", KIND_SH_A)->WriteTick(*s, false)); };
  tick();
  struct Step {
    int day, hour, minute;
    int32_t today;
    int tradingDay;
    int ticks;
  } steps[] = {
      {8, 10, 0, 20240607, 1, 1},   // Saturday
      {9, 23, 0, 20240607, 1, 1},   // Sunday
      {10, 0, 0, 20240607, 0, 1},   // Monday, night
      {10, 9, 25, 20240607, 0, 1},  // five minutes before the open
      {10, 9, 26, 20240610, 1, 0},  // the reset
  };
  for (const Step& st : steps) {
    clock.Set(zv::MakeLocalTime(2024, 6, st.day, st.hour, st.minute, 59));
    d.DoTimerWork();
    SCOPED_TRACE(testing::Message() << st.day << " " << st.hour << ":" << st.minute);
    EXPECT_EQ(d.m_today, st.today);
    EXPECT_EQ(d.m_bTradingDay, st.tradingDay);
    EXPECT_EQ(GetLiveTickCount(d.TickFiles(), "600000", KIND_SH_A), st.ticks);
  }
  EXPECT_EQ(d.m_stockData.GetHeader()->tradeDate, 20240610);
  tick();
  clock.Set(zv::MakeLocalTime(2024, 6, 10, 10, 0));
  d.DoTimerWork();
  EXPECT_EQ(GetLiveTickCount(d.TickFiles(), "600000", KIND_SH_A), 1);
}

TEST_F(DocumentFixture, MinuteAdvanceStopsAtTheFirstMarketThatDidNotMove) {
  clock.Set(zv::MakeLocalTime(2024, 6, 5, 10, 0));
  CPlimoDoc& d = Open();
  d.DoTimerWork();
  EXPECT_EQ(d.m_tradeTime.lastMinute[0], 30);
  EXPECT_EQ(d.m_tradeTime.lastMinute[1], 30);
  clock.Advance(60);
  d.m_tradeTime.lastMinute[0] = 31;  // Shanghai already at this minute
  d.m_tradeTime.curMinute[1] = 7;
  d.DoTimerWork();
  EXPECT_EQ(d.m_tradeTime.curMinute[0], 31);
  EXPECT_EQ(d.m_tradeTime.curMinute[1], 7);
  EXPECT_EQ(d.m_tradeTime.lastMinute[1], 30);
}

// The sector indexes wait for the staged steps and the sector dialog, then rebuild from the
// minutes ten times at most.
TEST_F(DocumentFixture, SectorWorkWaitsForTheStartupAndCatchesUpTenTimes) {
  clock.Set(zv::MakeLocalTime(2024, 6, 5, 10, 0));
  doc = std::make_unique<CPlimoDoc>();
  ASSERT_TRUE(doc->OnNewDocument());
  doc->m_sysCfg.reportLayout.sectorInterval = 1;
  auto run = [&] {
    doc->m_tradeTime.curMinute[0] = 0;  // the minute moved since the last run
    doc->DoTimerWork();
  };
  run();
  EXPECT_EQ(doc->m_sectorCatchUp, 10);
  while (doc->StartupStep(0)) {
  }
  doc->m_bSectorDlgOpen = 1;
  run();
  EXPECT_EQ(doc->m_sectorCatchUp, 10);
  doc->m_bSectorDlgOpen = 0;
  for (int i = 0; i < 12; ++i) run();
  EXPECT_EQ(doc->m_sectorCatchUp, 0);
}

}  // namespace
