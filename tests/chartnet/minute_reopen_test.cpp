// A minute chart closed and opened again while the market trades: the stock stays subscribed
// after its chart closes, the pushes go on into the tick file, and the reopened chart asks for
// the day's minutes again. Its minutes reach the newest trade's minute, with that trade's price.
#include <gtest/gtest.h>

#include <vector>

#include "datastore/files/tickdatafile.h"
#include "datastore/files/ticklist.h"
#include "datastore/stockkind.h"
#include "minutesession.h"
#include "net/protocol.h"
#include "support/qtwait.h"

using namespace zv::net;

namespace {

struct Drawn {
  int lastBar = -1;
  float lastPrice = 0;
};

// What a newly opened chart computes from the stores.
Drawn OpenChart(CPlimoDoc& doc) {
  chartnet::MinuteChart m(doc);
  m.chart.CalcMinuteData();
  Drawn d;
  d.lastBar = m.chart.m_lastBar;
  if (d.lastBar >= 0) d.lastPrice = m.chart.m_lines[0].m_line[0].m_values[d.lastBar];
  return d;
}

using MinuteReopen = chartnet::MinuteSession;

TEST_F(MinuteReopen, AReopenedChartDrawsUpToTheNewestTrade) {
  LogIn(10, 0);
  if (HasFatalFailure()) return;
  CTickDataFile* ticks = GetTickFile(Doc().TickFiles(), "600000", KIND_SH_A);
  ASSERT_NE(ticks, nullptr);
  auto newestTickSlot = [&] {
    std::vector<TickRecord> day;
    return ticks->ReadTicksOldestFirst("600000", day) > 0 ? MinuteSlotOfTime(day.back().time, 240) : -1;
  };

  // The chart opens: the stock's pushes and the day's ticks, then its minutes.
  ui.open = true;
  // The answer of the minutes is the one thing that fills the day's first minute again.
  auto askMinutes = [&] {
    rec->minutes[0] = StockMinuteEntry{};
    session->RequestMinuteData("600000", KIND_SH_A);
    return zvtest::WaitFor([&] { return rec->minutes[0].price > 0; });
  };
  session->SubscribeStock(MakeStockCodeEntry("SH600000"), 0);
  ASSERT_TRUE(askMinutes());
  ASSERT_TRUE(zvtest::WaitFor([&] { return ui.tickAnswers == 1; }));
  const Drawn first = OpenChart(Doc());
  EXPECT_EQ(first.lastBar, 29);  // the trades up to 10:00
  EXPECT_EQ(first.lastBar, newestTickSlot());

  // Closed; the stock stays subscribed while the market trades on for twenty-five minutes.
  ui.open = false;
  for (int step = 0; step < 25; ++step) {
    Step(60);
    if (HasFatalFailure()) return;
  }

  // Opened again: it asks for the minutes once more (the subscription is still held).
  ui.open = true;
  ASSERT_TRUE(askMinutes());
  const Drawn again = OpenChart(Doc());
  EXPECT_EQ(again.lastBar, 55);  // 10:25
  EXPECT_EQ(again.lastBar, newestTickSlot());
  EXPECT_EQ(again.lastBar, MinuteSlotOfTime(rec->quoteTime, 240));
  EXPECT_FLOAT_EQ(again.lastPrice, rec->price);
}

}  // namespace
