// The minute charts of the two main indices while the market trades: every minute shows the
// volume the index dealt in it, and the minutes add up to the day's total volume. An index's
// ticks carry its amount in ten thousands (not its hands), and its minutes are repaired against
// them and against the day's total: a feed whose index amount is out of proportion to its volume
// would put amounts into the volume window or flatten it.
#include <gtest/gtest.h>

#include <map>

#include "datastore/files/tickdatafile.h"
#include "datastore/stockkind.h"
#include "minutesession.h"
#include "net/protocol.h"
#include "support/qtwait.h"

using namespace zv::net;

namespace {

using IndexMinutes = chartnet::MinuteSession;

TEST_F(IndexMinutes, EachMinuteShowsTheVolumeTheIndexDealtInIt) {
  LogIn(10, 0, "1A0001,399001");
  if (HasFatalFailure()) return;
  struct Index {
    const char* code;
    int kind;
    const char* entry;
    StockRecord* rec = nullptr;
    std::map<int, float> dealt;  // by minute slot
  } indices[] = {{"1A0001", KIND_SH_INDEX, "SH1A0001"}, {"399001", KIND_SZ_INDEX, "SZ399001"}};

  // Each index shown: its ticks of the day come with the subscription, then its minutes.
  for (Index& x : indices) {
    ASSERT_TRUE(Doc().m_stockData.FindStock(x.code, x.rec, x.kind) && x.rec);
    CTickDataFile* ticks = GetTickFile(Doc().TickFiles(), x.code, x.kind);
    ASSERT_NE(ticks, nullptr);
    session->SubscribeStock(MakeStockCodeEntry(x.entry), 0);
    ASSERT_TRUE(zvtest::WaitFor([&] { return ticks->GetSymbolTickCount(x.code) > 0; }));
    x.rec->minutes[0] = StockMinuteEntry{};
    session->RequestMinuteData(x.code, x.kind);
    ASSERT_TRUE(zvtest::WaitFor([&] { return x.rec->minutes[0].price > 0; }));
  }

  // Five minutes on, each index dealing once a minute from 10:01; the quote says what it dealt.
  for (int minute = 1; minute <= 5; ++minute) {
    Step(60);
    if (HasFatalFailure()) return;
    for (Index& x : indices) x.dealt[30 + minute] = x.rec->curVolume;
  }

  for (const Index& x : indices) {
    SCOPED_TRACE(x.code);
    chartnet::MinuteChart m(Doc(), x.code, x.kind);
    m.chart.CalcMinuteData();
    ASSERT_EQ(m.chart.m_lastBar, 35);                            // 10:05
    const float* drawn = m.chart.m_lines[1].m_line[0].m_values;  // the volume window of a main index
    double sum = 0;
    for (int s = 0; s <= 35; ++s) {
      const float v = m.chart.m_minuteVolume[s];
      EXPECT_EQ(drawn[s], v) << s;
      sum += v;
      if (s < 30) EXPECT_GT(v, 0) << s;   // three deals a minute before the server's start
      else if (s == 30) EXPECT_EQ(v, 0);  // none in 10:00
      else EXPECT_EQ(v, x.dealt.at(s)) << s;
    }
    EXPECT_NEAR(sum, x.rec->volume, x.rec->volume * 1e-6);
  }
}

}  // namespace
