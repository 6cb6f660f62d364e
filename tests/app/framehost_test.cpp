// Frame hosts over a small fake frame: the kline host's MDI work, its queued board action and
// its requests while no session exists, without a main window; each command's one owner.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/alarmhost.h"
#include "app/formulahost.h"
#include "app/framecommands.h"
#include "app/frameconfig.h"
#include "app/frameservices.h"
#include "app/klinehost.h"
#include "app/marrowinview.h"
#include "app/pickinghost.h"
#include "app/sectorhost.h"
#include "app/webhost.h"
#include "app_support.h"
#include "controls/viewregistry.h"
#include "net/sessionstores.h"
#include "net/webrequest.h"
#include "platform/commandids.h"
#include "quoteboard/boardstate.h"
#include "support/fakewizard.h"
#include "support/qtwait.h"

namespace {

// Only what the hosts read: a window with an MDI area, unopened stores, no session.
class FakeFrame : public IFrameServices {
 public:
  FakeFrame() : mdi(new QMdiArea(&window)) {
    window.resize(800, 600);
    mdi->resize(800, 600);
  }
  QWidget* Window() override { return &window; }
  const FrameConfig& Config() const override { return config; }
  CSessionStores& Stores() override { return stores; }
  bool StoresOpen() const override { return false; }
  CQuoteSession* Session() override { return nullptr; }
  bool Connected() const override { return false; }
  CMainStatusBar* StatusBar() override { return nullptr; }
  void InvalidateStatusBar(const float (&)[15]) override {}
  QMdiArea* MdiArea() override { return mdi; }
  CViewRegistry& Views() override { return views; }
  CPlimoReportView* Board() override { return nullptr; }
  QWidget* ActiveView() override {
    QMdiSubWindow* w = mdi->activeSubWindow();
    return w ? w->widget() : nullptr;
  }
  CAlertSound* AlertSound() override { return nullptr; }
  CRankingHost* Ranking() override { return nullptr; }
  bool OnCommand(int) override { return false; }
  void CommandStatesChanged() override {}
  int OnShowStockChart(const std::string&, int) override { return 0; }
  int ChartPeriod() const override { return period; }
  void SetChartPeriod(int p) override { period = p; }
  IKeyboardWizard& DialogWizard() override { return wizard; }
  bool RunChartWizard(char, std::string*, bool*, int*, bool*) override { return false; }
  bool RunBoardWizard(char, std::string&, int&) override { return false; }
  bool WizardReturnsToBoard() const override { return false; }
  QAction* FormulaColumnAction() override { return &formulaColumn; }
  void OnCompanyInfo() override {}
  int OnSetPickedStocks(const std::vector<StockListItem>&) override { return 0; }
  void SetPickedStocks(const std::vector<StockListItem>&) override {}
  bool CompleteDataBeforePicking() override { return false; }
  void OpenInfoPage(const std::string&, const std::string&) override {}
  void OpenWebView(const std::string&, const std::string&) override {}
  CChildFrame* OpenWebFrame() override { return nullptr; }

  QMdiSubWindow* AddView(QWidget* view) {
    QMdiSubWindow* w = mdi->addSubWindow(view);
    w->show();
    return w;
  }

  // The views count in the registry until the window goes: it is declared first.
  CViewRegistry views;
  CSessionStores stores;
  FrameConfig config;
  QAction formulaColumn;
  zvtest::FakeKeyboardWizard wizard;
  int period = 5;
  QWidget window;
  QMdiArea* mdi;
};

// The application exists before the fake frame's widgets.
struct WithApp {
  WithApp() { apptest::App(); }
};

class FrameHostTest : public ::testing::Test {
 protected:
  WithApp app;
  FakeFrame frame;
  CFrameFormulaHost formulas{frame};
  CFramePickingHost picking{frame, formulas};
  CBoardState boardState;
  CFrameSectorHost sectors{frame, boardState};
  CFrameAlarmHost alarms{frame, picking};
  CFrameKlineHost host{frame, alarms, sectors, formulas, picking};
};

TEST_F(FrameHostTest, ChartEdgePeeksAtTheFirstOpenPlaceholderAndLeavingClosesIt) {
  QMdiSubWindow* chart = frame.AddView(new QWidget);
  QMdiSubWindow* closed = frame.AddView(new CMarrowinView(&frame.views));
  QMdiSubWindow* open = frame.AddView(new CMarrowinView(&frame.views));
  ASSERT_EQ(frame.views.placeholderViews, 2);
  // A frame closed and waiting for its deletion is no view any more.
  closed->hide();
  frame.mdi->setActiveSubWindow(chart);

  host.PeekPlaceholderView(true);
  EXPECT_EQ(frame.mdi->activeSubWindow(), open);
  EXPECT_TRUE(closed->isHidden());

  host.PeekPlaceholderView(false);
  EXPECT_TRUE(open->isHidden());
}

TEST_F(FrameHostTest, NoPeekWithoutPlaceholderViews) {
  QMdiSubWindow* chart = frame.AddView(new QWidget);
  QMdiSubWindow* other = frame.AddView(new QWidget);
  frame.mdi->setActiveSubWindow(chart);
  host.PeekPlaceholderView(true);
  host.PeekPlaceholderView(false);
  EXPECT_EQ(frame.mdi->activeSubWindow(), chart);
  EXPECT_FALSE(other->isHidden());
}

TEST_F(FrameHostTest, BoardFormulaColumnWaitsForTheEventLoop) {
  int triggered = 0;
  QObject::connect(&frame.formulaColumn, &QAction::triggered, [&] { ++triggered; });
  host.EditBoardFormulaColumn();
  // The chart's menu closes first: the board's modal dialog must not open inside it.
  EXPECT_EQ(triggered, 0);
  EXPECT_TRUE(zvtest::WaitFor([&] { return triggered == 1; }));
}

TEST_F(FrameHostTest, TheFramesPeriodAndNoRequestsWithoutASession) {
  host.SetAppPeriod(7);
  EXPECT_EQ(frame.period, 7);
  frame.period = 3;
  EXPECT_EQ(host.AppPeriod(), 3);
  // Nothing goes out and nothing breaks while the frame has no session.
  host.SubscribeStock("SH600000", 0);
  host.RequestMinuteData("600000", 1);
  host.RequestKline("600000", 1, 0, 100, 5);
  host.RequestHistMinute("600000", 1, 100);
  // The sibling sector host decides, and its stores are closed.
  EXPECT_FALSE(host.CanShowBelongingSectors());
  EXPECT_FALSE(host.ShowBelongingSectors("600000", 1));
  EXPECT_FALSE(host.HasBoard());
  EXPECT_TRUE(host.WatchListNames().empty());
}

// Each command's owner in one table: the overlaps keep the order the frame always had.
TEST(CommandOwners, OneOwnerPerIdAndTheActiveChartFirst) {
  using O = CommandOwner;
  const struct {
    int id;
    O withoutChart, withChart;
  } cases[] = {
      {ID_BASIC_QUOTE_FIVE_WINDOWS, O::Board, O::Chart},  // the chart's 五图组合
      {ID_NINE_SHOW, O::Board, O::Chart},
      {ID_KV_DAY, O::Frame, O::Chart},  // no chart: nobody runs it
      {ID_TECH_ANALYSIS, O::Frame, O::Chart},
      {ID_BTN_INFO_DAILY_STOCK, O::Button, O::Button},  // an information page, sent as a button
      {ID_BTN_TOOL_LAST - 1, O::Button, O::Button},     // unused ids of the bars stay the bars'
      {ID_SKIN_COLOR3, O::Skin, O::Skin},
      {ID_SKIN_THEME_LAST, O::Skin, O::Skin},
      {ID_SKIN_STYLE_FIRST, O::Skin, O::Skin},
      {ID_SKIN_THEME_LAST + 1, O::Frame, O::Frame},
      {1050, O::Frame, O::Frame},
      {ID_GRID_LINES, O::Board, O::Board},
      {ID_FORMULA_COLUMN, O::Board, O::Board},
      {ID_WATCH_PAGE_F6, O::Board, O::Board},
      {ID_WIZARD_RETURN_BOARD, O::Frame, O::Frame},
      {ID_EDIT_UNDO, O::Edit, O::Edit},
      {ID_INFO_INSTITUTION1 + 4, O::Web, O::Web},
      {ID_ULTRA_QFII, O::Web, O::Web},
      {ID_WEB_TEST_PAGE, O::Web, O::Web},
      {ID_DATA_MANAGE, O::Frame, O::Frame},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OwnerOf(c.id, false), c.withoutChart) << c.id;
    EXPECT_EQ(OwnerOf(c.id, true), c.withChart) << c.id;
  }
}

// The web host runs exactly the ids the table gives the web pages (a bar's button of an
// information page stays the bar's).
TEST_F(FrameHostTest, TheWebHostRunsTheWebOwnersIds) {
  const WebEndpoints endpoints;
  CFrameWebHost web(frame, endpoints);
  int owned = 0;
  for (int id = 0; id <= 0xFFFF; ++id) {
    const CommandOwner owner = OwnerOf(id, false);
    if (owner == CommandOwner::Button) continue;
    EXPECT_EQ(web.OnCommand(id, false), owner == CommandOwner::Web) << id;
    owned += owner == CommandOwner::Web;
  }
  EXPECT_GT(owned, 20);
}

}  // namespace
