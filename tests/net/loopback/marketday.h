#pragma once
// A trading day headless against the test server: the market clock moves only when the test
// moves it, each step's quotes are applied before it moves on, and the document's periodic work
// runs every five seconds of market time. A slow or loaded machine runs the same day as a fast one.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <sstream>
#include <string>

#include "datastore/document/plimodoc.h"
#include "net/quotesession.h"
#include "platform/services.h"
#include "support/qtwait.h"
#include "support/testserver.h"

namespace zvtest {

// The market time the test sets; intervals (heartbeats) run on real time.
class MarketDayClock : public zv::IClock {
 public:
  std::time_t Now() override { return m_now; }
  int64_t SteadyMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void Set(std::time_t t) { m_now = t; }

 private:
  std::time_t m_now = 0;
};

struct QuietPrompt : zv::IPrompt {
  int Ask(const std::string&, const std::string&, int, int) override { return zv::PA_OK; }
};

struct MarketDayRun {
  int steps = 0, works = 0;
};

// From `from` (exclusive) to `to`: the periodic work every five seconds, a market step of 80
// seconds every 80 whose quotes are all applied before the clock moves on. Nothing trades before
// 9:30, from 11:30 to 13:00 and after 15:00. A step is 80 market seconds and moves a tenth of the
// market, so most securities leave some five minutes without a tick.
inline void RunMarketDay(CPlimoDoc& doc, CQuoteSession& session, TestServer& server, MarketDayClock& clock,
                         std::time_t from, std::time_t to, MarketDayRun& run) {
  constexpr int kWork = 5, kStep = 80;
  const std::tm day = zv::LocalTm(from);
  const std::time_t midnight = zv::MakeLocalTime(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
  for (std::time_t t = from + kWork; t <= to; t += kWork) {
    clock.Set(t);
    if ((t - from) % kStep == 0) {
      const int applied = session.Counters().quotesApplied;
      std::istringstream answer(server.Command("market-step " + std::to_string(kStep)));
      std::string ok;
      long long marketTime = 0;
      int pushed = 0;
      answer >> ok >> marketTime >> pushed;
      ASSERT_EQ(ok, "ok");
      ASSERT_EQ(marketTime, t);
      const std::time_t s = t - midnight;
      if (s < (9 * 60 + 30) * 60 || (s > (11 * 60 + 30) * 60 && s < 13 * 3600) || s > 15 * 3600) {
        ASSERT_EQ(pushed, 0);
      } else {
        ASSERT_GE(pushed, 2);
        ASSERT_TRUE(WaitFor([&] { return session.Counters().quotesApplied >= applied + pushed; }))
            << "the quotes of " << marketTime;
        ASSERT_EQ(session.Counters().quotesApplied, applied + pushed);
      }
      ++run.steps;
    }
    doc.DoTimerWork();
    ++run.works;
  }
}

}  // namespace zvtest
