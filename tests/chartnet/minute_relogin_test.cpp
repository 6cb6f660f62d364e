// A login again while a minute chart stays open: the login's initial package clears the day's
// ticks and minutes of every stock, so the chart's stock must get its day back from the server.
// Otherwise the first trade pushed after the login stands alone, and its cumulative volume (the
// day's whole volume) becomes the first tick's volume and one minute's bar.
#include <gtest/gtest.h>

#include <vector>

#include "datastore/files/ticklist.h"
#include "datastore/stockkind.h"
#include "minutesession.h"
#include "net/protocol.h"
#include "support/qtwait.h"

using namespace zv::net;

namespace {

using MinuteRelogin = chartnet::MinuteSession;

TEST_F(MinuteRelogin, TheChartsStockGetsItsDayBackAfterALoginAgain) {
  ui.open = true;
  LogIn(10, 30);
  if (HasFatalFailure()) return;

  // The chart stays open through the login again, as the terminal's does.
  chartnet::MinuteChart m(Doc());
  session->SubscribeStock(MakeStockCodeEntry("SH600000"), 0);
  session->RequestMinuteData("600000", KIND_SH_A);
  ASSERT_TRUE(zvtest::WaitFor([&] { return ui.tickAnswers == 1 && rec->minutes[0].price > 0; }));
  m.chart.CalcMinuteData();
  ASSERT_EQ(m.chart.m_lastBar, 59);  // the trades up to 10:30
  const TickRecord firstTick = GetTickAt(m.view.m_tickList, 0, static_cast<int>(m.view.m_tickList.size()));
  const std::vector<float> before(m.chart.m_minuteVolume, m.chart.m_minuteVolume + 60);

  // 系统 → 重新登录: the same session connects and logs in again; then a trade is pushed.
  ASSERT_TRUE(session->ConnectServer("127.0.0.1", server->Port(), "demo", "demo"));
  ASSERT_TRUE(zvtest::WaitFor([&] { return session->Counters().initPackages == 2; }));
  Step(30);
  if (HasFatalFailure()) return;
  // Not asserted: without the answers the checks below show what the chart then draws.
  zvtest::WaitFor([&] { return ui.tickAnswers == 2 && rec->minutes[0].price > 0; });
  m.chart.CalcMinuteData();

  ASSERT_FALSE(m.view.m_tickList.empty());
  const TickRecord& oldest = GetTickAt(m.view.m_tickList, 0, static_cast<int>(m.view.m_tickList.size()));
  EXPECT_EQ(oldest.time, firstTick.time) << "the day's ticks start at its first trade";
  EXPECT_EQ(oldest.volume, firstTick.volume);
  EXPECT_LT(oldest.volume, rec->volume / 10) << "the first tick is no trade of the day's whole volume";
  EXPECT_EQ(m.chart.m_lastBar, 60);
  EXPECT_EQ(std::vector<float>(m.chart.m_minuteVolume, m.chart.m_minuteVolume + 60), before)
      << "the minutes before the login keep their volumes";
  EXPECT_LT(m.chart.m_minuteVolume[60], rec->volume / 10) << "the minute after the login is no whole day";
}

}  // namespace
