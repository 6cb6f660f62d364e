// The quote board's page requests through a quote session to zorvan-testserver on 127.0.0.1,
// and the server's order coming back onto the board's rows.
#include <gtest/gtest.h>

#include <QTimer>
#include <sstream>

#include "quoteboard/reportview.h"
#include "controls/grid/gridctrl.h"
#include "net/asyncsocket.h"
#include "net/qt/qtsockettransport.h"
#include "net/qt/quotesessiontimer.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"
#include "platform/services.h"
#include "support/qtwait.h"
#include "support/tempdir.h"
#include "support/testserver.h"

namespace {

using zvtest::WaitFor;

struct BoardUi : ISessionUi {
  void BoardApplyServerOrder() override {
    if (!view || !session) return;
    view->SetServerOrder(session->ServerOrder());
    view->ApplyServerOrder();
    ++orders;
  }
  CPlimoReportView* view = nullptr;
  CQuoteSession* session = nullptr;
  int orders = 0;
};

std::vector<std::string> PageRequests(zvtest::TestServer& server) {
  std::istringstream in(server.Command("requests"));
  std::string w;
  in >> w;
  std::vector<std::string> out;
  while (in >> w)
    if (w.rfind(std::to_string(RT_REPORT_PAGE) + ":", 0) == 0) out.push_back(w);
  return out;
}

class BoardLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    zv::SetClock(&clock);
    zv::net::InstallQtSocketTransport();
    ASSERT_TRUE(stores.Open());
  }
  void TearDown() override {
    timer.reset();
    session.reset();
    stores.Close();
    zv::net::SetDefaultTransportFactory(nullptr);
    zv::SetClock(nullptr);
  }
  zvtest::TestServer server{{"--tick-ms", "0", "--stocks", "300", "--market-time", "2026-12-14 10:30:00"}};
  zvtest::TempRoot root;
  zv::ManualClock clock{zv::MakeLocalTime(2026, 12, 14, 10, 30, 0)};
  CSessionStores stores;
  BoardUi ui;
  std::unique_ptr<CQuoteSession> session;
  std::unique_ptr<zv::net::QuoteSessionTimer> timer;
};

TEST_F(BoardLoopback, PageSwitchHeaderClickAndScrollEachSendOneRequestAndTheServerOrdersTheRows) {
  ASSERT_TRUE(server.Running());
  session = std::make_unique<CQuoteSession>(stores.Doc(), stores.Compute(), &ui);
  timer = std::make_unique<zv::net::QuoteSessionTimer>(*session, 10);
  ui.session = session.get();
  ASSERT_TRUE(session->ConnectServer("127.0.0.1", server.Port(), "demo", "demo"));
  ASSERT_TRUE(WaitFor([&] { return session->Counters().initPackages == 1; }));

  {
    CPlimoReportView view;
    view.resize(900, 400);
    int sent = 0;
    view.SetPageRequestSender([&](const ReportPageRequest& r) {
      ++sent;
      session->SendReportPage(r);
    });
    ui.view = &view;
    ASSERT_EQ(view.InitReport(&stores.Doc()), 0);
    // From here on only the steps below may ask. The board's own timers are silenced, not just
    // stopped: a later resize restarts the grid's paging timer, and the one-second refresh asks
    // again for a sorted page; on a slow machine either fires during a wait below.
    for (QTimer* t : view.findChildren<QTimer*>()) t->blockSignals(true);
    view.Grid()->PagingTimer().blockSignals(true);
    ASSERT_GT(view.GetPageRowCount(), 40);
    std::vector<std::string> seen;
    // Every request the board sent has reached the server and its order has come back.
    auto allAnswered = [&] {
      return WaitFor([&] {
        for (auto& r : PageRequests(server)) seen.push_back(r);
        return static_cast<int>(seen.size()) == sent && ui.orders == sent;
      });
    };
    ASSERT_TRUE(allAnswered());
    const int opened = sent;

    view.RunShortCode("63");  // a page switch
    EXPECT_EQ(sent, opened + 1);

    // A header click on the volume column: the server sorts, largest first.
    CGridCtrl& grid = *view.Grid();
    const int col = view.ColumnIndexOfId(5008);
    ASSERT_GT(col, 2);
    grid.OnColumnHeaderClick({0, col});
    EXPECT_EQ(sent, opened + 2);
    ASSERT_TRUE(allAnswered()) << ::testing::PrintToString(seen);
    const int n = std::min<int>(view.GetPageRowCount(), static_cast<int>(session->ServerOrder().size()));
    ASSERT_GT(n, 10);
    for (int i = 1; i < n; ++i)
      EXPECT_GE(view.State().m_hReportRows[i - 1].stock->volume, view.State().m_hReportRows[i].stock->volume) << i;

    // A scroll: the grid's paging timer asks for the rows now visible.
    grid.OnVScroll(3 /*SB_PAGEDOWN*/);
    grid.OnPagingTimer();
    EXPECT_EQ(sent, opened + 3);
    ASSERT_TRUE(allAnswered()) << ::testing::PrintToString(seen);
    for (const std::string& r : seen) EXPECT_EQ(r, std::to_string(RT_REPORT_PAGE) + ":0");
    ui.view = nullptr;
  }
}

}  // namespace
