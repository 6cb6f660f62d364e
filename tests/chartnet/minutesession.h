#pragma once
// A minute chart (600000 unless a test names another stock) over a session logged in to the test
// server, whose market moves only by steps the test takes, 600000 (or the codes a test names)
// trading at each.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chart/klineviewbase.h"
#include "chart/vekklinemin1.h"
#include "chartnet_app.h"
#include "datastore/document/plimodoc.h"
#include "datastore/stockkind.h"
#include "net/asyncsocket.h"
#include "net/qt/quotesessiontimer.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"
#include "platform/services.h"
#include "support/qtwait.h"
#include "support/tempdir.h"
#include "support/testserver.h"

namespace chartnet {

// The frame as the session sees it: one chart of `code` while `open`, with `minuteOverlays` laid
// over its minutes.
struct MinuteChartUi : ISessionUi {
  bool open = false;
  std::string code = "600000";
  std::vector<std::string> minuteOverlays;
  int tickAnswers = 0;
  int redraws = 0;
  KlineViewInfo FirstKlineView() override {
    KlineViewInfo v;
    v.open = open;
    v.code = code;
    v.minuteOverlays = minuteOverlays;
    return v;
  }
  void KlineShowStock(const std::string&) override { ++tickAnswers; }
  void KlineRedraw() override { ++redraws; }
};

// A minute chart of a stock (600000 unless named) laid out as the terminal's, drawn from the stores.
struct MinuteChart {
  explicit MinuteChart(CPlimoDoc& doc, const std::string& code = "600000", int kind = KIND_SH_A)
      : view(&doc), chart(LaidOut(view, code, kind), &doc) {
    view.m_pMin1 = &chart;
  }
  ~MinuteChart() { view.m_pMin1 = nullptr; }
  MinuteChart(const MinuteChart&) = delete;
  MinuteChart& operator=(const MinuteChart&) = delete;

  CKlineViewBase view;
  CVekKlineMin1 chart;

 private:
  static CKlineViewBase* LaidOut(CKlineViewBase& v, const std::string& code, int kind) {
    v.m_stockCode = code;
    v.m_stockKind = kind;
    v.m_period = PERIOD_MINUTE_CHART;
    v.m_layout.minuteWindowCount = 2;
    v.SetClientSize(800, 400);
    v.SetMinuteLayout();
    return &v;
  }
};

class MinuteSession : public ::testing::Test {
 protected:
  MinuteSession() { zv::SetClock(&clock); }
  ~MinuteSession() override {
    timer.reset();
    session.reset();
    stores.Close();
    zv::SetClock(nullptr);
    zv::net::SetDefaultTransportFactory(nullptr);
  }

  // Our clock and the server's market at hour:minute of 2026-12-14, logged in with the initial
  // package read and the timer's work done; `rec` is 600000's record. `moving` (codes joined by
  // commas) trade at every step.
  void LogIn(int hour, int minute, const std::string& moving = "600000") {
    clock.Set(zv::MakeLocalTime(2026, 12, 14, hour, minute, 0));
    char marketTime[24];
    std::snprintf(marketTime, sizeof marketTime, "2026-12-14 %02d:%02d:00", hour, minute);
    server = std::make_unique<zvtest::TestServer>(std::vector<std::string>{
        "--tick-ms", "0", "--speed", "0", "--market-time", marketTime, "--always-move", moving});
    ASSERT_TRUE(server->Running());
    ASSERT_TRUE(stores.Open());
    session = std::make_unique<CQuoteSession>(Doc(), stores.Compute(), &ui);
    timer = std::make_unique<zv::net::QuoteSessionTimer>(*session, 10);
    ASSERT_TRUE(session->ConnectServer("127.0.0.1", server->Port(), "demo", "demo"));
    ASSERT_TRUE(zvtest::WaitFor([&] { return session->Counters().initPackages == 1; }));
    Doc().DoTimerWork();
    ASSERT_TRUE(Doc().m_stockData.FindStock("600000", rec, KIND_SH_A) && rec);
  }

  // Our clock and the server's market `seconds` on; the pushed trades applied and the timer's
  // work done.
  void Step(int seconds) {
    clock.Advance(seconds);
    const int applied = session->Counters().quotesApplied;
    std::istringstream answer(server->Command("market-step " + std::to_string(seconds)));
    std::string ok;
    long long marketTime = 0;
    int pushed = 0;
    answer >> ok >> marketTime >> pushed;
    ASSERT_EQ(ok, "ok");
    ASSERT_GE(pushed, 1);
    ASSERT_TRUE(zvtest::WaitFor([&] { return session->Counters().quotesApplied >= applied + pushed; }));
    Doc().DoTimerWork();
  }

  CPlimoDoc& Doc() { return stores.Doc(); }

  TestApp app;
  zvtest::TempRoot root;
  zv::ManualClock clock;
  std::unique_ptr<zvtest::TestServer> server;
  CSessionStores stores;
  MinuteChartUi ui;
  std::unique_ptr<CQuoteSession> session;
  std::unique_ptr<zv::net::QuoteSessionTimer> timer;
  StockRecord* rec = nullptr;
};

}  // namespace chartnet
