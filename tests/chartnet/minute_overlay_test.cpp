// A stock laid over 600000's minute chart follows its own trades as they are pushed, as the shown
// stock does: its minutes and its ticks of the day come in for the overlay's subscription, also
// when the terminal's clock runs ahead of the server's market (a minute answer then leaves the
// stock's entries standing at the terminal's minute, while the ticks carry the trades' times),
// and again after a login again, which clears the day and resends the subscriptions.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "datastore/files/tickdatafile.h"
#include "datastore/stockkind.h"
#include "minutesession.h"
#include "net/protocol.h"
#include "support/qtwait.h"

using namespace zv::net;

namespace {

struct OverlayCase {
  const char* name;
  const char* code;
  int kind;
  const char* key;
  int clockAhead;  // seconds our clock runs ahead of the market's
};

class MinuteOverlay : public chartnet::MinuteSession, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(MinuteOverlay, TheOverlayFollowsItsStocksTradesThroughALoginAgain) {
  const OverlayCase& c = GetParam();
  ui.open = true;
  LogIn(10, 0, std::string("600000,") + c.code);
  if (HasFatalFailure()) return;
  chartnet::MinuteChart m(Doc());
  session->SubscribeStock(MakeStockCodeEntry("SH600000"), 0);
  session->RequestMinuteData("600000", KIND_SH_A);
  ASSERT_TRUE(zvtest::WaitFor([&] { return ui.tickAnswers == 1 && rec->minutes[0].price > 0; }));
  clock.Advance(c.clockAhead);
  Doc().DoTimerWork();

  // The overlay's record and its count of the day's ticks, looked up afresh (a login again opens
  // the stores anew).
  auto overlay = [&] {
    StockRecord* o = nullptr;
    return Doc().m_stockData.FindStock(c.code, o, c.kind) ? o : nullptr;
  };
  auto dayTicks = [&] {
    CTickDataFile* f = GetTickFile(Doc().TickFiles(), c.code, c.kind);
    return f ? f->GetSymbolTickCount(c.code) : -1;
  };
  ASSERT_NE(overlay(), nullptr);

  // Laid over as the chart view does it: its minutes asked for, then its pushes.
  ui.redraws = 0;
  ui.minuteOverlays = {c.code};
  session->RequestMinuteData(c.code, c.kind);
  session->SubscribeStock(MakeStockCodeEntry(c.key), 0);
  m.chart.m_overlayCode[0] = c.code;
  m.chart.m_overlayKind[0] = c.kind;
  m.chart.m_overlayCount = 1;
  ASSERT_TRUE(zvtest::WaitFor([&] { return dayTicks() > 0 && overlay()->minutes[0].price > 0; }));
  EXPECT_EQ(ui.redraws, 2) << "the minute answer and the tick answer each draw the chart again";

  // Each step's trade is the overlay's value at its minute, and stays so.
  std::map<int, float> traded;  // slot -> the overlay's price after the step
  const float* line = m.chart.m_lines[0].m_line[1].m_values;
  auto stepAndCheck = [&](const char* when) {
    SCOPED_TRACE(when);
    Step(60);
    if (HasFatalFailure()) return;
    m.chart.CalcMinuteData();
    ASSERT_EQ(m.chart.m_lines[0].m_count, 2);
    traded[m.chart.m_lastBar] = overlay()->price;
    for (const auto& [slot, price] : traded) EXPECT_FLOAT_EQ(line[slot], price) << "slot " << slot;
  };
  for (int i = 0; i < 4; ++i) {
    stepAndCheck("before the login again");
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(traded.size(), 4u);

  // 系统 → 重新登录: the initial package clears the day; the overlay's subscription brings its
  // minutes and ticks back.
  const int ticksBefore = dayTicks();
  ASSERT_TRUE(session->ConnectServer("127.0.0.1", server->Port(), "demo", "demo"));
  ASSERT_TRUE(zvtest::WaitFor([&] { return session->Counters().initPackages == 2; }));
  ASSERT_TRUE(zvtest::WaitFor([&] { return dayTicks() == ticksBefore && overlay()->minutes[0].price > 0; }))
      << dayTicks() << " of " << ticksBefore << " ticks";
  for (int i = 0; i < 2; ++i) {
    stepAndCheck("after the login again");
    if (HasFatalFailure()) return;
  }
  m.chart.m_overlayCount = 0;
}

INSTANTIATE_TEST_SUITE_P(Clocks, MinuteOverlay,
                         ::testing::Values(OverlayCase{"IndexClockInStep", "1A0001", KIND_SH_INDEX, "SH1A0001", 0},
                                           OverlayCase{"IndexClockAhead", "1A0001", KIND_SH_INDEX, "SH1A0001", 40 * 60},
                                           OverlayCase{"StockClockAhead", "600003", KIND_SH_A, "SH600003", 40 * 60}),
                         [](const ::testing::TestParamInfo<OverlayCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
