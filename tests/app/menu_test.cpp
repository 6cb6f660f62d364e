// The main frame's menu bar and commands offscreen, the risk tip, the information pages' requests
// and entries of the keyboard wizard dragged onto a chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include <QListWidget>
#include <QTreeWidget>
#include "app/formulahost.h"
#include "app/framecommands.h"
#include "app/infopages.h"
#include "app/keyboardwizarddlg.h"
#include "app/mainframe.h"
#include "app/mainmenu.h"
#include "app/mainstatusbar.h"
#include "app/pickinghost.h"
#include "app/risktipdlg.h"
#include "app/skin.h"
#include "app/skinhost.h"
#include "app_support.h"
#include "chart/chartshared.h"
#include "controls/dragdrop/draglistctrl.h"
#include "controls/grid/gridctrl.h"
#include "controls/stockselect/stockselectdlg.h"
#include "controls/titletip.h"
#include "datamaint/exportdata.h"
#include "datamaint/supervisedata.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "formula/formulalib.h"
#include "formulaui/formulareditdlg.h"
#include "formulaui/formularmanagerdlg.h"
#include "formulaui/formulartreectrl.h"
#include "formulaui/formulaui.h"
#include "formulaui/functionpick.h"
#include "net/webrequest.h"
#include "picking/alarmstore.h"
#include "picking/schemerun.h"
#include "pickingui/alarmdlgs.h"
#include "pickingui/conditiondlgbase.h"
#include "pickingui/formulapickdlgs.h"
#include "pickingui/paramoptimizedlg.h"
#include "pickingui/pickingui.h"
#include "pickingui/quickselectdlg.h"
#include "pickingui/stockpickdlg.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/services.h"
#include "platform/userprofile.h"
#include "quoteboard/bigbilldlg.h"
#include "quoteboard/nineshowdlg.h"
#include "quoteboard/nineshowview.h"
#include "quoteboard/rankgridctrl.h"
#include "quoteboard/reportview.h"
#include "skin/skinmessages.h"
#include "support/morningminutes.h"
#include "support/qtwait.h"
#include "support/runcommand.h"
#include "support/tempdir.h"
#include "taview/klineshowview.h"
#include "taview/klinesplitwnd.h"

namespace {

using apptest::App;

// A frame built from a configuration, its board open over a few stocks, offline.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_EQ(apptest::PrepareFrameRoot(root.path()), "");
    OpenFrame();
  }
  void OpenFrame() {
    frame = apptest::CreateOfflineFrame();
    ASSERT_NE(frame, nullptr);
    CPlimoDoc& doc = frame->Stores().Doc();
    for (const char* code : {"600000", "600004", "600009"}) doc.m_stockData.AddOrRenameStock(code, code, "", KIND_SH_A);
    doc.m_stockData.AddOrRenameStock("000001", "SZ1", "", KIND_SZ_A);
    frame->runRiskTip = [this](CRiskTipDlg&) { ++riskTipRuns; };
    ASSERT_TRUE(apptest::StartOffline(*frame));
    board = frame->Board();
    ASSERT_NE(board, nullptr);
    board->ShowPage(REPORT_TAB_SH);
  }
  void TearDown() override {
    frame.reset();
  }

  QAction* Item(int id) { return FindMenuAction(frame->MainMenu(), id); }
  // The item as the user meets it: its pop-up opened (states updated), then chosen.
  bool Choose(int id) {
    QAction* a = Item(id);
    if (!a) return false;
    if (auto* menu = qobject_cast<QMenu*>(a->parent())) emit menu->aboutToShow();
    if (!a->isEnabled()) return false;
    a->trigger();
    return true;
  }
  // Every window but the board's closed and deleted.
  void CloseAllButTheBoard() {
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList())
      if (w != frame->SubWindowOf(board)) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  int Views(const char* className) {
    int n = 0;
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList()) n += w->widget()->inherits(className);
    return n;
  }

  zvtest::TempRoot root;
  apptest::Recorder prompt;
  std::unique_ptr<CMainFrame> frame;
  CPlimoReportView* board = nullptr;
  int riskTipRuns = 0;
};

TEST_F(MenuTest, PopupsInOrderAndOnlyHandledCommandsEnabled) {
  QStringList titles;
  for (QAction* a : frame->MainMenu()->actions()) titles << a->text();
  EXPECT_EQ(titles.join(' ').toStdString(), "系统 查看 工具 资讯 选股 数据 全球 测评 帮助");
  // Every item of the table is on the bar, sub-menu items included.
  for (const MainMenuRow& r : MainMenuRows())
    if (r.level > 0 && r.id) {
      EXPECT_NE(Item(r.id), nullptr) << r.id;
    }

  struct Case {
    int id;
    bool enabled;
  } cases[] = {
      {ID_BIG_BILL, true},     {ID_NINE_SHOW, true},      {ID_NINE_SHOW_VIEW, true}, {ID_TECH_ANALYSIS, true},
      {ID_RELOGIN, true},      {ID_RISK_TIP, true},       {ID_VIEW_STATUS_BAR, true}, {ID_SWITCH_KIND, true},
      {ID_AUTO_PAGE, true},    {ID_QUOTE_FINANCE, true},  {ID_INFO_TOPICS, true},    {ID_APP_EXIT, true},
      {ID_ALARM_SYSTEM, true}, {ID_CONDITION_PICK, true}, {ID_FORMULA_MANAGER, true}, {ID_DATA_DOWNLOAD, true},
      {ID_PICK_TEST, true},    {ID_STOCK_PICKER, true},
      {ID_SETTINGS_SHEET, true}, {ID_INVEST_ACCOUNTS, true}, {ID_SECTOR_MANAGE, true},
  };
  for (const Case& c : cases) {
    QAction* a = Item(c.id);
    ASSERT_NE(a, nullptr) << c.id;
    emit qobject_cast<QMenu*>(a->parent())->aboutToShow();
    EXPECT_EQ(a->isEnabled(), c.enabled) << c.id << " " << a->text().toStdString();
  }
}

TEST_F(MenuTest, RankingCommandsOpenOneWindowEach) {
  // 综合排名 runs short code 81 on the board: the ranking dialog of Shanghai A shares.
  ASSERT_TRUE(Choose(ID_NINE_SHOW));
  CNineShowDlg* dlg = frame->Ranking()->NineShowDlg();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->windowTitle().toStdString(), "综合排名-上证A股");
  // All of it on the screen, its caption's close box too.
  ASSERT_NE(dlg->screen(), nullptr);
  EXPECT_TRUE(dlg->screen()->availableGeometry().contains(dlg->frameGeometry()))
      << dlg->frameGeometry().x() << "," << dlg->frameGeometry().y() << " " << dlg->frameGeometry().width() << "x"
      << dlg->frameGeometry().height();
  dlg->hide();

  // 大单提取: one big-order dialog, restored rather than made twice.
  ASSERT_TRUE(Choose(ID_BIG_BILL));
  CBigBillDlg* bills = frame->Ranking()->BigBillDlg();
  ASSERT_NE(bills, nullptr);
  EXPECT_TRUE(bills->isVisible());
  bills->showMinimized();
  ASSERT_TRUE(Choose(ID_BIG_BILL));
  EXPECT_EQ(frame->Ranking()->BigBillDlg(), bills);
  EXPECT_FALSE(bills->isMinimized());

  // The nine panes as a window of the terminal, ranked locally over the whole market.
  ASSERT_TRUE(Choose(ID_NINE_SHOW_VIEW));
  ASSERT_EQ(Views("CNineShowView"), 1);
  CNineShowView* view = frame->FirstNineShowView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(frame->ActiveView(), view);
  EXPECT_EQ(view->Panes()->PaneCodes(0, 3).size(), 3u);
  frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList().front());
  ASSERT_TRUE(Choose(ID_NINE_SHOW_VIEW));
  EXPECT_EQ(Views("CNineShowView"), 1);
  EXPECT_EQ(frame->ActiveView(), view);
  // Esc closes the window, not only the panes inside its frame.
  QPointer<QWidget> window = view->parentWidget();
  ASSERT_NE(window, nullptr);
  QTest::keyClick(view->Panes()->Grid(0), Qt::Key_Escape);
  EXPECT_TRUE(!window || !window->isVisible());
}

TEST_F(MenuTest, ChartEntryTakesTheStockOfTheActiveWindow) {
  // The board's focus row names the stock; 技术分析 opens its day chart.
  frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList().front());
  board->Grid()->SetFocusCell(2, 1);
  ASSERT_TRUE(Choose(ID_TECH_ANALYSIS));
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  const std::string second = zv::FieldString(frame->Board()->State().m_hReportRows[1].code, 8);
  EXPECT_EQ(chart->m_strCode, second);
  EXPECT_EQ(chart->m_nPeriod, 5);
  EXPECT_EQ(frame->ActiveView(), chart);
  // 基本资料 from the chart: the base information of its stock (none stored here).
  prompt.asked.clear();
  ASSERT_TRUE(Choose(ID_COMPANY_INFO));
  EXPECT_EQ(prompt.asked, std::vector<std::string>{"没有该股票的基本资料。"});
  // With the chart active the minute entry switches that chart to the minute chart.
  EXPECT_TRUE(frame->OnCommand(ID_CHART_MINUTE));
  EXPECT_EQ(chart->m_nPeriod, 0);
  EXPECT_EQ(Views("CPlimoKlineShowView"), 1);

  // No stock anywhere: the user is told.
  frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList().front());
  board->ShowPage(REPORT_TAB_CONDITION);
  prompt.asked.clear();
  ASSERT_TRUE(Choose(ID_TECH_ANALYSIS));
  EXPECT_EQ(prompt.asked, std::vector<std::string>{"请选择某一股票进入K线"});

  // 行情报价 brings the board back; it is greyed while the board is the active view.
  frame->MdiArea()->setActiveSubWindow(frame->MdiArea()->subWindowList().back());
  EXPECT_TRUE(frame->CommandEnabled(ID_SHOW_BOARD));
  EXPECT_TRUE(frame->OnCommand(ID_SHOW_BOARD));
  EXPECT_EQ(frame->ActiveView(), board);
  EXPECT_FALSE(frame->CommandEnabled(ID_SHOW_BOARD));
}

TEST_F(MenuTest, NewChartWindowStopsAtSix) {
  frame->OnShowStockChart("600000", 12);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(frame->OnCommand(ID_NEW_CHART_WINDOW)) << i;
  EXPECT_EQ(frame->Views().klineViews.size(), 6u);
  EXPECT_FALSE(frame->CommandEnabled(ID_NEW_CHART_WINDOW));
  EXPECT_FALSE(frame->OnCommand(ID_NEW_CHART_WINDOW));
  EXPECT_EQ(frame->Views().klineViews.size(), 6u);
}

TEST_F(MenuTest, ViewTogglesAndBoardCommands) {
  frame->resize(800, 600);
  frame->move(10, 20);
  frame->showNormal();
  const QRect before = frame->geometry();
  ASSERT_TRUE(Choose(ID_TOGGLE_FULLSCREEN));
  EXPECT_TRUE(frame->IsFullScreen());
  emit qobject_cast<QMenu*>(Item(ID_TOGGLE_FULLSCREEN)->parent())->aboutToShow();
  EXPECT_TRUE(Item(ID_TOGGLE_FULLSCREEN)->isChecked());
  EXPECT_FALSE(frame->menuWidget()->isVisible());
  ASSERT_TRUE(frame->OnCommand(ID_TOGGLE_FULLSCREEN));
  EXPECT_FALSE(frame->IsFullScreen());
  EXPECT_TRUE(frame->menuWidget()->isVisible());
  EXPECT_EQ(frame->geometry(), before);

  const bool shown = frame->statusBar()->isVisible();
  ASSERT_TRUE(Choose(ID_VIEW_STATUS_BAR));
  EXPECT_NE(frame->statusBar()->isVisible(), shown);

  // Board commands go to the board: 类型转换 moves to the next kind, 自动翻页 is checked
  // while on, 自选股 shows the watch-list page.
  ASSERT_EQ(board->GetPageRowCount(), 3);  // Shanghai A
  ASSERT_TRUE(Choose(ID_SWITCH_KIND));
  EXPECT_EQ(board->CurrentTab(), REPORT_TAB_SH);
  EXPECT_EQ(board->GetPageRowCount(), 0);  // Shanghai B: none in this table
  ASSERT_TRUE(Choose(ID_AUTO_PAGE));
  EXPECT_TRUE(board->m_bAutoPageTurn);
  emit qobject_cast<QMenu*>(Item(ID_AUTO_PAGE)->parent())->aboutToShow();
  EXPECT_TRUE(Item(ID_AUTO_PAGE)->isChecked());
  ASSERT_TRUE(Choose(ID_WATCH_PAGE));
  EXPECT_EQ(board->CurrentTab(), REPORT_TAB_WATCH);

  // 退出 asks first; "No" keeps the terminal running.
  prompt.asked.clear();
  ASSERT_TRUE(Choose(ID_APP_EXIT));
  EXPECT_EQ(prompt.asked, std::vector<std::string>{"提示：是否要退出系统？"});
}

TEST_F(MenuTest, InformationPagesNeedTheConnection) {
  std::vector<WebPageRequest> pages;
  frame->openWebPage = [&](const WebPageRequest& r) { pages.push_back(r); };
  ASSERT_TRUE(Choose(ID_INFO_TOPICS));
  frame->OnNewsMarkClicked(0);
  EXPECT_TRUE(pages.empty());
  EXPECT_EQ(prompt.asked, (std::vector<std::string>{"当前未连接到服务器，无法查看！", "当前未连接到服务器，无法查看！"}));
}

TEST(InfoPages, CommandsTokensAndRequests) {
  struct Case {
    int id;
    bool opens;
    const char* title;
    int page;
  } cases[] = {
      {ID_INFO_TOPICS, true, "题材挖掘", 11}, {33049, false, "", 0},     {ID_INFO_INSTITUTION1, true, "机构评测", 1},
      {ID_INFO_INSTITUTION10, true, "机构评测", 10}, {33070, false, "", 0},     {ID_INFO_INSTITUTION30, true, "机构评测", 30},
      {ID_INFO_VALUE, true, "价值", 39},     {ID_PAGE_FUND_FLOW, true, "资金流向", 19}, {ID_BTN_INFO_DRAGON, true, "龙虎榜", 9},
      {ID_BTN_INFO_CARDS, true, "最新底牌", 10}, {33081, false, "", 0},
  };
  for (const Case& c : cases) {
    std::string title;
    int page = 0;
    ASSERT_EQ(InfoPageOfCommand(c.id, &title, &page), c.opens) << c.id;
    if (!c.opens) continue;
    EXPECT_EQ(title, c.title) << c.id;
    EXPECT_EQ(page, c.page) << c.id;
  }
  EXPECT_EQ(InfoPageWord(7), "zx_007");

  const uint8_t machine[8] = {0xff, 0xfb, 0x8b, 0x07, 0x21, 0x06, 0x09, 0x00};
  EXPECT_EQ(InfoAccessToken(2, 41, 1700000000, "10.0.0.5", machine), "2|41|1700000000|10.0.0.5|78bfbff90621");
  const uint8_t small[8] = {0x12, 0, 0, 0, 0x5, 0, 0, 0};
  EXPECT_EQ(InfoAccessToken(2, 0, 5, "", small), "2|0|5||00120005");

  WebPageRequest r = BuildInfoPageRequest("题材挖掘", "http://i.example/base", InfoPageWord(11), "k+/=", "600000", "77");
  EXPECT_EQ(r.url, "http://i.example/base/status.php");
  EXPECT_EQ(r.FormBody(), "a=zx_011&k=k%2B%2F%3D&stockid=600000");
  // The mail page posts the configured id instead of the stock.
  r = BuildInfoPageRequest("邮件", "http://i.example/", InfoPageWord(31), "t", "600000", "77");
  EXPECT_EQ(r.FormBody(), "a=zx_031&k=t&id=77");
  EXPECT_EQ(BuildInfoPageRequest("x", "http://i", "w", std::string(600, 'k'), "", "").form[1].second.size(), 519u);

  EXPECT_EQ(WebPageUrl("http://w.example/site", "newscenter.aspx", 1234), "http://w.example/site/newscenter.aspx?count=1234");
}

TEST(RiskTip, TextUnescapedAndTheDailyChoiceStored) {
  App();
  zvtest::TempRoot root;
  WebEndpoints offline;
  offline.webBase.clear();  // the dialogs fetch nothing
  struct Case {
    const char* raw;
    const char* shown;
  } cases[] = {
      {"a\\r\\nb", "a\r\nb"}, {"say \\\"no\\\"", "say \"no\""}, {"c:\\temp\\x", "c:\\temp\\x"}, {"end\\", "end\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(CRiskTipDlg::UnescapeTipText(c.raw), c.shown) << c.raw;

  zv::ManualClock clock(1765700000);  // 2025-12-14 16:13 in Beijing
  zv::SetClock(&clock);
  EXPECT_TRUE(CRiskTipDlg::ShouldShowToday());
  {
    CRiskTipDlg dlg(&offline);
    dlg.Init();
    EXPECT_FALSE(dlg.HideToday()->isChecked());
    dlg.SetTipText("line\\nnext");
    EXPECT_EQ(dlg.Text()->toPlainText().toStdString(), "line\nnext");
    dlg.HideToday()->setChecked(true);
    dlg.accept();
  }
  EXPECT_EQ(zv::GetProfileString("PLIMO", "showtips", ""), "2025-12-14");
  EXPECT_FALSE(CRiskTipDlg::ShouldShowToday());
  clock.Advance(8 * 3600);  // past midnight in Beijing: a new day shows it again
  EXPECT_TRUE(CRiskTipDlg::ShouldShowToday());
  clock.Advance(-8 * 3600);
  {
    // Opened by command on a hidden day: checked; unchecking and closing clears the choice.
    CRiskTipDlg dlg(&offline);
    dlg.Init();
    EXPECT_TRUE(dlg.HideToday()->isChecked());
    dlg.HideToday()->setChecked(false);
    dlg.reject();
  }
  EXPECT_EQ(zv::GetProfileString("PLIMO", "showtips", "?"), "");
  EXPECT_TRUE(CRiskTipDlg::ShouldShowToday());
  zv::SetClock(nullptr);
}

TEST_F(MenuTest, RiskTipCommandShowsTheDialogEveryTime) {
  ASSERT_TRUE(Choose(ID_RISK_TIP));
  ASSERT_TRUE(Choose(ID_RISK_TIP));
  EXPECT_EQ(riskTipRuns, 2);
  ASSERT_NE(frame->RiskTipDlg(), nullptr);
  // Timer 102 without a web service to ask: nothing to show, nothing shown.
  frame->OnRiskTipTimer();
  EXPECT_EQ(riskTipRuns, 2);
}

// Entries dragged out of the wizard land on a real chart: the stock (kind written "%2d") opens there.
TEST_F(MenuTest, WizardEntryDraggedOntoTheChart) {
  frame->OnShowStockChart("000001", 42);
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  frame->showNormal();
  frame->resize(900, 700);
  ASSERT_TRUE(zvtest::WaitFor([&] { return chart->isVisible() && chart->width() > 100; }));
  frame->OnWizardIndexTimer();
  CPlimoDoc& doc = frame->Stores().Doc();
  ASSERT_FALSE(doc.m_keyCodes.empty());

  const QPoint onChart = chart->mapToGlobal(QPoint(chart->width() / 3, chart->height() / 3));
  struct Case {
    const char* typed;
    int code;
    const char* text;
    const char* shownAfter;
  } cases[] = {
      {"600004", KBWIZARD_DROP_STOCK, " 1600004", "600004"},
      {"61", KBWIZARD_DROP_NOTHING, "61", "600004"},  // a short command does not drop
  };
  for (const Case& c : cases) {
    CKeyboardWizardDlg wizard(doc, chart);
    wizard.SetFirstChar(c.typed[0]);
    wizard.show();
    wizard.move(onChart + QPoint(2000, 2000));  // well away from the drop point
    QTest::keyClicks(wizard.Edit(), c.typed + 1);
    ASSERT_EQ(wizard.Edit()->text().toStdString(), c.typed);
    ASSERT_GE(wizard.List()->count(), 1) << c.typed;
    wizard.SetDropTarget(chart);
    CDragListCtrl* list = wizard.DragList();
    list->OnBeginDrag(0, QPoint(2, 2));
    EXPECT_EQ(list->m_dropCode, c.code) << c.typed;
    EXPECT_EQ(list->m_dragText, c.text) << c.typed;
    list->EndDrag(onChart);
    EXPECT_EQ(chart->m_strCode, c.shownAfter) << c.typed;
    if (c.code == KBWIZARD_DROP_STOCK) {
      // Delivered: the wizard closes without a choice for its owner.
      ASSERT_TRUE(zvtest::WaitFor([&] { return !wizard.isVisible(); }));
      EXPECT_EQ(wizard.result(), QDialog::Rejected);
    }
  }

}

}  // namespace

namespace {

// The accelerators that fired, by command id.
std::vector<int>* WatchAccelerators(CMainFrame& frame, std::vector<int>& fired) {
  for (QAction* a : frame.actions())
    if (!a->shortcut().isEmpty() && a->data().isValid())
      QObject::connect(a, &QAction::triggered, &frame, [&fired, a] { fired.push_back(a->data().toInt()); });
  return &fired;
}

}  // namespace

// A key goes once: to the view that acts on it itself, else to the frame's command (which hands
// the view its own commands first); edits keep their own keys.
TEST_F(MenuTest, AcceleratorsReachTheViewOrTheFrameOnce) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  std::vector<int> fired;
  WatchAccelerators(*frame, fired);
  auto press = [&](QWidget* w, int key, Qt::KeyboardModifiers mods) {
    fired.clear();
    prompt.asked.clear();
    w->setFocus();
    QTest::keyClick(w, static_cast<Qt::Key>(key), mods);
  };
  using Mods = Qt::KeyboardModifiers;
  const Mods none = Qt::NoModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
  struct Case {
    int key;
    Mods mods;
    std::vector<int> fired;
  };

  QWidget* grid = board->Grid();
  grid->setFocus();
  board->Grid()->SetFocusRow(1);
  const Case onBoard[] = {
      {Qt::Key_Z, ctrl, {}},                           // the board asks to add the stock itself
      {Qt::Key_F8, none, {}},                          // the board switches the kind itself
      {Qt::Key_5, alt | Qt::KeypadModifier, {ID_BASIC_QUOTE_FIVE_WINDOWS}},  // Alt+keypad 5 as Alt+5
      {Qt::Key_A, ctrl, {ID_ALARM_SYSTEM}},                      // 预警系统
      {Qt::Key_C, ctrl, {ID_EDIT_COPY}},                      // the frame's key; greyed, as the grid keeps no selection
      {Qt::Key_Return, alt, {ID_TOGGLE_FULLSCREEN}},
  };
  for (const Case& c : onBoard) {
    press(grid, c.key, c.mods);
    EXPECT_EQ(fired, c.fired) << "board key " << c.key;
    if (c.key == Qt::Key_F8) {
      EXPECT_EQ(board->GetPageRowCount(), 0);  // one step: Shanghai B
    }
    if (c.key == Qt::Key_Z) {
      EXPECT_EQ(prompt.asked.size(), 1u);
    }
  }
  EXPECT_TRUE(frame->IsFullScreen());
  frame->OnCommand(ID_TOGGLE_FULLSCREEN);

  // An edit keeps its keys: Ctrl+Z undoes in it (no watch-list question from the board) and
  // Ctrl+C copies its text.
  auto* edit = new QLineEdit;
  frame->statusBar()->addWidget(edit);
  edit->show();
  edit->setText("abc");
  edit->insert("d");
  press(edit, Qt::Key_Z, ctrl);
  EXPECT_TRUE(fired.empty());
  EXPECT_TRUE(prompt.asked.empty());
  EXPECT_EQ(edit->text(), "abc");
  edit->selectAll();
  press(edit, Qt::Key_C, ctrl);
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc");
  // The frame's edit commands are offered where they act: a selection to copy or cut, an edit
  // that takes text.
  ASSERT_EQ(QApplication::focusWidget(), edit);
  EXPECT_TRUE(frame->CommandEnabled(ID_EDIT_COPY) && frame->CommandEnabled(ID_EDIT_CUT) && frame->CommandEnabled(ID_EDIT_PASTE));
  edit->deselect();
  EXPECT_FALSE(frame->CommandEnabled(ID_EDIT_COPY));
  EXPECT_FALSE(frame->CommandEnabled(ID_EDIT_CUT));
  edit->selectAll();
  edit->setReadOnly(true);
  EXPECT_TRUE(frame->CommandEnabled(ID_EDIT_COPY));
  EXPECT_FALSE(frame->CommandEnabled(ID_EDIT_CUT));
  EXPECT_FALSE(frame->CommandEnabled(ID_EDIT_PASTE));

  frame->OnShowStockChart("600000", 12);
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(frame->ActiveView(), chart);
  const Case onChart[] = {
      {Qt::Key_Y, ctrl, {ID_KV_YEAR}},  // the year chart, through the view's own command
      {Qt::Key_X, ctrl, {ID_KV_DRAW_TOOLBAR}},  // the drawing bar, shown once
      {Qt::Key_F8, none, {}},      // the view's period cycle
      {Qt::Key_F10, none, {ID_COMPANY_INFO}},
      {Qt::Key_1, alt, {ID_KV_ONE_WINDOW}},  // one-window layout: the view has none yet, nor a wizard for it
  };
  for (const Case& c : onChart) {
    press(chart, c.key, c.mods);
    EXPECT_EQ(fired, c.fired) << "chart key " << c.key;
    if (c.key == Qt::Key_Y) {
      EXPECT_EQ(chart->m_nPeriod, 8);
    }
    if (c.key == Qt::Key_X) {
      EXPECT_EQ(chart->m_bDrawToolBar, 1);
    }
    if (c.key == Qt::Key_F8) {
      EXPECT_EQ(chart->m_nPeriod, 15);  // the year chart's next
    }
    if (c.key == Qt::Key_F10) {
      EXPECT_EQ(prompt.asked, std::vector<std::string>{"没有该股票的基本资料。"});
    }
  }
}

// A window manager makes the frame active again when a dialog over it closes; without one it
// stays inactive while the chart keeps the keys: Alt+1..Alt+5 still set the window count and
// never reach the chart as typed digits (the keyboard wizard).
TEST_F(MenuTest, WindowCountKeysWorkWhileTheFrameIsNotActive) {
  frame->OnShowStockChart("600000", 12);
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  std::string typed;
  frame->runKeyboardWizard = [&](char c) {
    typed += c;
    return WizardChoice{};
  };
  auto closeADialog = [&] {
    QDialog closed;
    closed.show();
    closed.activateWindow();
    const bool shown = zvtest::WaitFor([&] { return QApplication::activeWindow() == &closed; });
    closed.hide();
    return shown && QApplication::activeWindow() != frame.get();
  };
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int windows;
  } cases[] = {{Qt::Key_4, Qt::AltModifier, 4},
               {Qt::Key_2, Qt::AltModifier, 2},
               {Qt::Key_5, Qt::AltModifier | Qt::KeypadModifier, 5},
               {Qt::Key_1, Qt::AltModifier, 1}};
  for (const auto& c : cases) {
    ASSERT_TRUE(closeADialog());
    QTest::keyClick(chart, c.key, c.mods);
    EXPECT_EQ(chart->CurrentWindowCount(), c.windows) << c.key;
    EXPECT_EQ(typed, "") << c.key;
  }
}

// Windows open maximised; restoring one gives it a frame with its view in it, not a caption
// bar alone.
TEST_F(MenuTest, RestoredWindowsKeepTheirViewVisible) {
  auto restore = [&](QMdiSubWindow* w, const char* what) {
    ASSERT_NE(w, nullptr) << what;
    ASSERT_TRUE(w->isMaximized()) << what;
    w->showNormal();
    QApplication::processEvents();
    EXPECT_GE(w->widget()->width(), 320) << what;
    EXPECT_GE(w->widget()->height(), 200) << what;
    EXPECT_TRUE(w->widget()->isVisible()) << what;
  };
  restore(frame->MdiArea()->activeSubWindow(), "board");
  frame->OnShowStockChart("600000", 12);
  restore(frame->MdiArea()->activeSubWindow(), "chart");
}

// A window opened maximised beside others and then restored lies inside the area that holds
// it (its caption buttons reachable), whatever was open before it.
TEST_F(MenuTest, RestoredWindowsLieInsideTheirArea) {
  frame->resize(1280, 900);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  QMdiArea* area = frame->MdiArea();
  ASSERT_TRUE(Choose(ID_NINE_SHOW_VIEW));
  frame->OnShowStockChart("600000", 12);
  ASSERT_TRUE(Choose(ID_NINE_SHOW_VIEW));  // back to the ranking window
  ASSERT_EQ(area->subWindowList().size(), 3);
  for (QMdiSubWindow* w : area->subWindowList()) {
    area->setActiveSubWindow(w);
    w->showNormal();
    QApplication::processEvents();
    const std::string what = w->windowTitle().toStdString();
    EXPECT_FALSE(w->isMaximized()) << what;
    EXPECT_TRUE(area->viewport()->rect().contains(w->geometry()))
        << what << " at " << w->x() << "," << w->y() << " " << w->width() << "x" << w->height() << " in "
        << area->viewport()->width() << "x" << area->viewport()->height();
    EXPECT_GE(w->widget()->width(), 320) << what;
  }
}

TEST_F(MenuTest, SkinCommandsStoreTheirColours) {
  {
    zv::ProfileFile ini(SkinIniPath());
    ini.WriteString("Skin", "titleColor", "0x123456");
    ini.WriteString("Skin", "bgStyle", "2");
    ini.WriteString("Theme_4", "bgColor", "0x224466");
    ini.Save();
  }
  frame->SkinColours() = ReadSkinColors();  // what the start reads
  struct Case {
    int id;
    int bk, bd, title, style;
  } cases[] = {
      {1003, 0xA03333, 128, 0x123456, 2},  // the title colour read at the start stays
      {1001, 0x333333, 128, 0x858585, 2}, {1002, 0x333333, 128, 0xBCBCBC, 2}, {1004, 0x333333, 128, 0x0000FF, 2},
      {1011, 0x333333, 128, 0x0000FF, 1},  // a style keeps the colours
      {1014, 0x333333, 128, 0x858585, 4},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(frame->OnCommand(c.id)) << c.id;
    zv::ProfileFile ini(SkinIniPath());
    EXPECT_EQ(ini.GetInt("Skin", "bkColor"), c.bk) << c.id;
    EXPECT_EQ(ini.GetInt("Skin", "bdColor"), c.bd) << c.id;
    EXPECT_EQ(ini.GetInt("Skin", "titleColor"), c.title) << c.id;
    EXPECT_EQ(ini.GetInt("Skin", "bgStyle"), c.style) << c.id;
    EXPECT_EQ(frame->SkinColours().bgStyle, c.style) << c.id;
    EXPECT_EQ(frame->SkinColours().title, static_cast<uint32_t>(c.title)) << c.id;
  }
  // A theme is remembered and brings its background colour.
  ASSERT_TRUE(frame->OnCommand(1006));
  EXPECT_EQ(zv::ProfileFile(SkinIniPath()).GetString("Skin", "theme"), "Theme_4");
  EXPECT_EQ(frame->SkinColours().bk, 0x224466u);
  // Grid lines and the wizard option toggle.
  const bool lines = board->Grid()->m_drawGridLine;
  ASSERT_TRUE(frame->OnCommand(1021));
  EXPECT_NE(board->Grid()->m_drawGridLine, lines);
  const bool toBoard = frame->WizardReturnsToBoard();
  ASSERT_TRUE(frame->OnCommand(ID_WIZARD_RETURN_BOARD));
  EXPECT_NE(frame->WizardReturnsToBoard(), toBoard);
  EXPECT_FALSE(frame->OnCommand(1050));
}

// The skin's bar buttons reach the frame as command events; each runs its command, posted or sent.
TEST_F(MenuTest, SkinCommandEventsRunTheirCommands) {
  const bool lines = board->Grid()->m_drawGridLine;
  SkinCommandEvent sent(ID_GRID_LINES);
  EXPECT_TRUE(QCoreApplication::sendEvent(frame.get(), &sent));
  EXPECT_NE(board->Grid()->m_drawGridLine, lines);
  QCoreApplication::postEvent(frame.get(), new SkinCommandEvent(ID_GRID_LINES));
  EXPECT_TRUE(zvtest::WaitFor([&] { return board->Grid()->m_drawGridLine == lines; }));
}

TEST_F(MenuTest, PeriodAndToolPopups) {
  frame->OnShowStockChart("600000", 12);
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  QMenu* periods = frame->PeriodMenu();
  ASSERT_NE(periods, nullptr);
  frame->SkinColours().bgStyle = 5;
  ASSERT_TRUE(frame->OnCommand(ID_PERIOD_MENU));
  EXPECT_TRUE(periods->isVisible());
  EXPECT_EQ(periods->pos(), frame->frameGeometry().topLeft() + QPoint(225, 70));
  QAction* day = nullptr;
  QAction* week = nullptr;
  for (QAction* a : periods->actions()) {
    if (a->data().toInt() == ID_KV_DAY) day = a;
    if (a->data().toInt() == ID_KV_WEEK) week = a;
  }
  ASSERT_TRUE(day && week);
  EXPECT_TRUE(day->isChecked());
  week->trigger();
  EXPECT_EQ(chart->m_nPeriod, 6);
  periods->hide();
  frame->SkinColours().bgStyle = 6;
  EXPECT_FALSE(frame->CommandEnabled(ID_PERIOD_MENU)) << "no place for it in this skin";
  EXPECT_FALSE(frame->CommandEnabled(ID_BTN_PERIOD_MENU));
  ASSERT_TRUE(frame->OnCommand(ID_PERIOD_MENU));
  EXPECT_FALSE(periods->isVisible());

  // Button 101: grid lines (checked as the grid draws them) and the wizard option.
  board->Grid()->m_drawGridLine = true;
  ASSERT_TRUE(frame->OnCommand(101));
  QMenu* tools = frame->ToolMenu();
  EXPECT_TRUE(tools->isVisible());
  ASSERT_EQ(tools->actions().size(), 2);
  EXPECT_TRUE(tools->actions()[0]->isChecked());
  EXPECT_EQ(tools->actions()[1], frame->WizardReturnAction());
  tools->actions()[0]->trigger();
  EXPECT_FALSE(board->Grid()->m_drawGridLine);
  tools->hide();
}

// The chart's own pop-ups in the frame's bar and their keys: the grid, the cost distribution, the
// data window and the tick window are offered and do their work; in the grid the single-stock
// items are greyed.
TEST_F(MenuTest, ChartMenusOfferTheGridCostDistributionAndPaneWindows) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  frame->OnShowStockChart("600000", 12);
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(frame->ActiveView(), chart);
  auto state = [&](int id) {
    QAction* a = Item(id);
    if (!a) return std::string("missing");
    emit qobject_cast<QMenu*>(a->parent())->aboutToShow();
    return std::string(a->isEnabled() ? "on" : "off") + (a->isChecked() ? "+ticked" : "");
  };
  auto costShown = [&] {
    return chart->m_nShowPanel == 1 && chart->m_nPanelTab == 5 && PanelTabKind(chart->m_layout, 5) == 2;
  };

  EXPECT_EQ(state(ID_KV_MULTI_STOCK), "on");
  ASSERT_TRUE(Choose(ID_KV_MULTI_STOCK));
  EXPECT_EQ(chart->m_bMultiStock, 1);
  ASSERT_FALSE(chart->m_multiStocks.empty());
  EXPECT_EQ(chart->m_multiStocks.front().first, "600000");
  EXPECT_EQ(state(ID_KV_MULTI_STOCK), "on+ticked");
  EXPECT_EQ(state(ID_KV_SINGLE_STOCK), "on");
  for (int id : {ID_KV_COST_DISTRIBUTION, ID_KV_TICK_TRADES}) EXPECT_EQ(state(id), "off") << id;
  ASSERT_TRUE(Choose(ID_KV_SINGLE_STOCK));
  EXPECT_EQ(chart->m_bMultiStock, 0);

  chart->m_nPanelTab = 0;
  ASSERT_FALSE(costShown());
  EXPECT_EQ(state(ID_KV_COST_DISTRIBUTION), "on");
  ASSERT_TRUE(Choose(ID_KV_COST_DISTRIBUTION));
  EXPECT_TRUE(costShown());
  EXPECT_EQ(state(ID_KV_COST_DISTRIBUTION), "on+ticked");

  // The same through the keys: Alt+M into the grid, Ctrl+M out, Ctrl+Q back to the chips.
  chart->m_nPanelTab = 1;
  chart->setFocus();
  QTest::keyClick(chart, Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(chart->m_bMultiStock, 1);
  QTest::keyClick(chart, Qt::Key_M, Qt::ControlModifier);
  EXPECT_EQ(chart->m_bMultiStock, 0);
  QTest::keyClick(chart, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(costShown());

  ASSERT_TRUE(Choose(ID_KV_TICK_TRADES));
  EXPECT_NE(chart->TickTradeDialog(), nullptr);
}

// Bar buttons in the order a user might press them: each reaches its view, page or command.
TEST_F(MenuTest, BarButtonsReachTheirTargets) {
  // The board's row first: its grid takes the focus, which in the active frame makes the board
  // the active view.
  board->Grid()->SetFocusRow(1);
  frame->OnShowStockChart("600000", 12);
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(frame->ActiveView(), chart);
  const std::string offline = "当前未连接到服务器，无法查看！";
  struct Case {
    int id;
    bool handled;
    std::function<void()> check;
  } cases[] = {
      {2005, true, [&] { EXPECT_EQ(chart->m_nPeriod, 8); }},
      {2002, true, [&] { EXPECT_EQ(chart->m_nPeriod, 5); }},
      {ID_BTN_F10, true, [&] { EXPECT_EQ(prompt.asked, std::vector<std::string>{"没有该股票的基本资料。"}); }},
      {ID_BTN_WATCH_LIST, true,
       [&] {
         EXPECT_EQ(frame->ActiveView(), board);
         EXPECT_EQ(board->CurrentTab(), REPORT_TAB_WATCH);
         board->ShowPage(REPORT_TAB_SH);  // back to a page with stocks for the next buttons
         board->Grid()->SetFocusRow(1);
       }},
      {2003, false, [&] { EXPECT_EQ(chart->m_nPeriod, 5); }},  // no chart active
      {ID_BTN_WATCH_ALL, true, [&] { EXPECT_EQ(prompt.asked.size(), 1u); }},  // the board's add-to-watch question
      {ID_BTN_INFO_RISING, true, [&] { EXPECT_EQ(prompt.asked, std::vector<std::string>{offline}); }},
      {108, true, [&] { EXPECT_EQ(prompt.asked, std::vector<std::string>{offline}); }},
      {105, false, [&] { EXPECT_TRUE(prompt.asked.empty()); }},  // no home page configured
      {ID_BTN_DOWNLOAD, true, [&] { EXPECT_NE(frame->DownloadDialog(), nullptr); }},
      {ID_BTN_BAR_LAST, false, [] {}},
      {ID_BTN_ANALYSIS, true, [&] { EXPECT_EQ(frame->ActiveView(), chart); }},
      {ID_CLOSE_CHILD, true, [&] { EXPECT_EQ(frame->FirstChartView(), nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    prompt.asked.clear();
    EXPECT_EQ(frame->OnCommand(c.id), c.handled);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    c.check();
  }
}

// The sub-bar's buttons follow their commands: the drawing bar's button (the empty place 1) and
// the day button are greyed over the board and offered over a chart; the frame keeps one set.
TEST_F(MenuTest, SubBarButtonsFollowTheirCommands) {
  EXPECT_EQ(frame->findChildren<CSkinBarStates*>().size(), 1);
  CSkinBarStates states(frame.get(), {ID_BTN_DAY, -1, ID_BTN_FORMULA}, [&](int id) { return frame->CommandEnabled(id); });
  states.Update();
  EXPECT_EQ(states.States(), (std::vector<int>{0, 0, 1}));
  frame->OnShowStockChart("600000", KIND_SH_A * 10 + 2);
  ASSERT_NE(frame->FirstChartView(), nullptr);
  states.Update();
  EXPECT_EQ(states.States(), (std::vector<int>{1, 1, 1}));
}

// Without a call of Update the states are asked anew after the events that can change them,
// at once rather than on a timer's next round.
TEST_F(MenuTest, SubBarStatesFollowTheFramesEvents) {
  CSkinBarStates states(frame.get(), {ID_BTN_DAY, -1, ID_BTN_FORMULA},
                        [&](int id) { return frame->CommandEnabled(id); });
  QApplication::processEvents();
  EXPECT_EQ(states.States(), (std::vector<int>{0, 0, 1})) << "asked once at the start";
  QMdiSubWindow* boardWindow = frame->MdiArea()->activeSubWindow();
  ASSERT_NE(boardWindow, nullptr);

  QWidget other;
  other.resize(40, 40);
  bool formulaOn = true;
  CSkinBarStates clicked(frame.get(), {ID_BTN_FORMULA}, [&](int) { return formulaOn; });
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"a chart opened", [&] { frame->OnShowStockChart("600000", KIND_SH_A * 10 + 2); }, {1, 1, 1}},
      {"the board activated", [&] { frame->MdiArea()->setActiveSubWindow(boardWindow); }, {0, 0, 1}},
      {"the chart activated again",
       [&] { frame->MdiArea()->setActiveSubWindow(frame->SubWindowOf(frame->FirstChartView())); },
       {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    QApplication::processEvents();
    EXPECT_EQ(states.States(), c.expected);
  }

  // A click anywhere in the application: the states are asked again.
  QApplication::processEvents();
  EXPECT_EQ(clicked.States(), std::vector<int>{1});
  formulaOn = false;
  QTest::mouseClick(&other, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(clicked.States(), std::vector<int>{0});
}

TEST_F(MenuTest, TestQuoteFromTheDataRoot) {
  const std::string missing = "测试行情文件“ReportData.txt”无法使用：文件不存在或无法读取";
  ASSERT_TRUE(frame->OnCommand(ID_TEST_QUOTE));
  EXPECT_EQ(prompt.asked, std::vector<std::string>{missing});
  std::string text = "2026-12-15 10:00:00\n18515\n600000\nPF\n\n";
  for (int i = 0; i < 27; ++i) text += "f" + std::to_string(i) + "=" + std::to_string(10 + i) + "\n";
  const std::string path = zv::StorePath("ReportData.txt");
  zv::WriteFileAtomic(path, text.data(), text.size());
  StockRecord* rec = nullptr;
  CPlimoDoc& doc = frame->Stores().Doc();
  ASSERT_GT(doc.m_stockData.FindStock("600000", rec, KIND_SH_A), 0);
  prompt.asked.clear();
  ASSERT_TRUE(frame->OnCommand(ID_TEST_QUOTE));
  EXPECT_TRUE(prompt.asked.empty());
  EXPECT_FLOAT_EQ(rec->price, 14);  // the fifth value
  EXPECT_FLOAT_EQ(rec->prevClose, 10);

  zv::WriteFileAtomic(path, "2026-12-15 10:00:00\nSH\n", 22);
  ASSERT_TRUE(frame->OnCommand(ID_TEST_QUOTE));
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_NE(prompt.asked[0].find("只有2行"), std::string::npos) << prompt.asked[0];
  EXPECT_FLOAT_EQ(rec->price, 14);
}

// The two home-page buttons open only web addresses the deployment configured; the frame
// reads them with its configuration.
TEST_F(MenuTest, HomePageButtonsOpenConfiguredWebAddressesOnly) {
  EXPECT_FALSE(frame->CommandEnabled(105));
  EXPECT_FALSE(frame->CommandEnabled(107));
  {
    zv::ProfileFile ini(zv::StorePath("cfg\\system.ini"));
    ini.WriteString("Deploy", "HomePage", "http://127.0.0.1:8090/home");
    ini.WriteString("Deploy", "HomePage2", "file:///etc/passwd");
    ini.Save();
  }
  frame.reset();
  board = nullptr;
  frame = std::make_unique<CMainFrame>();
  ASSERT_TRUE(frame->Create());
  std::vector<std::string> opened;
  frame->openWebPage = [&](const WebPageRequest& r) { opened.push_back(r.url); };
  EXPECT_TRUE(frame->CommandEnabled(105));
  EXPECT_FALSE(frame->CommandEnabled(107));
  EXPECT_TRUE(frame->OnCommand(105));
  EXPECT_FALSE(frame->OnCommand(107));
  EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:8090/home"});
}

// 数据管理 and Ctrl+D open the data-management sheet; what a page does is written at once.
TEST_F(MenuTest, DataManagementSheetFromTheMenuAndCtrlD) {
  std::vector<std::string> tabs;
  int runs = 0;
  frame->DataHost()->runSheet = [&](CSuperviseData& sheet) {
    ++runs;
    tabs.clear();
    for (int i = 0; i < sheet.m_tabs->count(); ++i)
      tabs.push_back(sheet.m_tabs->tabText(i).toStdString() + (sheet.m_tabs->isTabEnabled(i) ? "" : "-"));
    sheet.m_export->m_fileName->setText(QString::fromStdString(root.file("out.txt")));
    sheet.m_export->OnExport();
  };
  ASSERT_TRUE(Choose(ID_DATA_MANAGE));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(tabs, (std::vector<std::string>{"导入数据", "导出数据", "数据整理", "财务数据", "除权数据", "代码对照"}));
  EXPECT_EQ(zv::FileSize(root.file("out.day")), 16);  // no bars in this root: the header alone
  QAction* ctrlD = nullptr;
  for (QAction* a : frame->actions())
    if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_D)) ctrlD = a;
  ASSERT_NE(ctrlD, nullptr);
  ctrlD->trigger();
  EXPECT_EQ(runs, 2);
}

namespace {

// 公式管理 (Ctrl+F): the manager over the document's libraries; a formula made there is saved
// and offered by the keyboard wizard.
TEST_F(MenuTest, FormulaManagerMakesAFormulaTheWizardOffers) {
  int runs = 0;
  frame->FormulaHost().Ui().runDialog = [&](QDialog& d) {
    ++runs;
    if (auto* manager = dynamic_cast<CFormularManagerDlg*>(&d)) {
      EXPECT_EQ(manager->Tree()->topLevelItemCount(), 3);
      manager->Tree()->setCurrentItem(manager->Tree()->topLevelItem(0));
      manager->OnNewFormular();
      manager->OnOK();
      return manager->result();
    }
    auto& editor = dynamic_cast<CFormularEditDlg&>(d);
    editor.NameEdit()->setText("MYMA");
    editor.ParamEdit(0, PARAM_NAME)->setText("N");
    editor.ParamEdit(0, PARAM_MIN)->setText("1");
    editor.ParamEdit(0, PARAM_MAX)->setText("100");
    editor.ParamEdit(0, PARAM_DEFAULT)->setText("5");
    editor.TextEdit()->setPlainText("MA1:MA(CLOSE,N);");
    editor.OnOK();
    return editor.result();
  };
  ASSERT_TRUE(Choose(ID_FORMULA_MANAGER));
  frame->FormulaHost().Ui().runDialog = nullptr;
  EXPECT_EQ(runs, 2);
  CPlimoDoc& doc = frame->Stores().Doc();
  ASSERT_NE(FindFormula(&doc, FORMULAR_INDICATOR, "MYMA"), nullptr);
  bool offered = false;
  for (const KeyWizardMatch& m : doc.LookupKeyWizard("MYMA", 20))
    offered = offered || doc.KeyWizardShownName(*m.item).find("MYMA") != std::string::npos;
  EXPECT_TRUE(offered);
  CPlimoDoc saved;
  SerializeFormularLibrary(&saved, FORMULAR_INDICATOR, true);
  EXPECT_NE(FindFormula(&saved, FORMULAR_INDICATOR, "MYMA"), nullptr);
  ClearFormularLists(&saved);
}

}  // namespace

namespace {

// An indicator with a buy line and one parameter: what the parameter optimisation takes.
CFormularContent* AddBuyLowIndicator(CPlimoDoc& doc) {
  auto* f = new CFormularContent;
  f->m_name = "BUYLOW";
  f->m_source = "b:c<n,buycase;";
  f->m_block.paramCount = 1;
  f->m_paramNames[0] = "n";
  f->m_block.maxValue[0] = 50;
  f->m_block.defaultValue[0] = 10;
  f->ResetPeriodParams();
  doc.m_formulaLists[FORMULAR_INDICATOR].push_back(f);
  return f;
}

// The chart's formula commands reach the formula dialogs through the frame: 指标选择 chooses
// in 选择指标 over the indicators only (refusing OK without a formula), 修改指标公式 opens the
// editor at the chart's period.
TEST_F(MenuTest, ChartFormulaCommandsOpenTheFormulaDialogs) {
  ASSERT_TRUE(Choose(ID_TECH_ANALYSIS));
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  IKlineViewHost* host = chart->Host();
  ASSERT_TRUE(host->CanSelectIndicator() && host->CanEditFormula() && host->CanShowFormulaNote());
  CPlimoDoc& doc = frame->Stores().Doc();
  CFormularContent* macd = FindFormula(&doc, FORMULAR_INDICATOR, "MACD");
  ASSERT_NE(macd, nullptr);

  std::vector<std::string> captions;
  frame->PickingHost().Hooks().runModal = [&](QDialog& d) {
    captions.push_back(d.windowTitle().toStdString());
    auto& choose = dynamic_cast<CSelectIndicatorDlg&>(d);
    EXPECT_EQ(choose.m_tree->topLevelItemCount(), 1) << "indicators only";
    prompt.asked.clear();
    choose.accept();
    EXPECT_EQ(prompt.asked, std::vector<std::string>{"请选择指标！"});
    if (d.result() == QDialog::Accepted) return int(QDialog::Accepted);
    choose.m_tree->SelectFormular(macd);
    EXPECT_EQ(choose.GetSelectedFormular(), macd);
    choose.accept();
    return d.result();
  };
  frame->FormulaHost().Ui().runDialog = [&](QDialog& d) {
    captions.push_back(d.windowTitle().toStdString());
    auto& editor = dynamic_cast<CFormularEditDlg&>(d);
    editor.ParamEdit(0, PARAM_DEFAULT)->setText("13");
    editor.OnOK();
    return editor.result();
  };
  std::string name;
  EXPECT_TRUE(host->SelectIndicator(&name));
  EXPECT_EQ(name, "MACD");
  prompt.answers.push_back(zv::PA_YES);  // a system indicator: go on
  const int position = int(std::find(doc.m_formulaLists[0].begin(), doc.m_formulaLists[0].end(), macd) -
                           doc.m_formulaLists[0].begin());
  EXPECT_TRUE(host->EditFormula(macd, position, 5));
  frame->FormulaHost().Ui().runDialog = nullptr;
  frame->PickingHost().Hooks().runModal = nullptr;
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_EQ(captions[0], "选择指标");
  EXPECT_EQ(captions[1], "指标公式编辑器（日线）");
  EXPECT_FLOAT_EQ(GetFormularParamValue(0, 5, macd, FormularParamsPerPeriod(&doc)), 13);
}

// The chart's parameter optimisation (32947) goes through the frame's host: an indicator without
// a buy or sell line is refused with the message; one with a buy line opens 参数优化 on the
// chart's stock.
TEST_F(MenuTest, ChartOptimisationOpensTheDialogForASignalLine) {
  ASSERT_TRUE(Choose(ID_TECH_ANALYSIS));
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  IKlineViewHost* host = chart->Host();
  ASSERT_TRUE(host->CanOptimizeFormula());
  EXPECT_EQ(chart->CommandState(ID_KV_OPTIMIZE_PARAMS).enabled, chart->WindowFormula(chart->MenuWindow()) != nullptr);
  CPlimoDoc& doc = frame->Stores().Doc();
  CFormularContent* macd = FindFormula(&doc, FORMULAR_INDICATOR, "MACD");
  ASSERT_NE(macd, nullptr);
  KlineRecord bars[3] = {};
  prompt.asked.clear();
  EXPECT_FALSE(host->OptimizeFormula(macd, bars, 3, 5, nullptr, "600000", KIND_SH_A));
  EXPECT_EQ(prompt.asked, std::vector<std::string>{"此指标没有买入条件，请加入买入条件方可优选参数！"});

  CFormularContent* f = AddBuyLowIndicator(doc);
  std::vector<std::string> seen;
  frame->PickingHost().Hooks().runModal = [&](QDialog& d) {
    auto& dlg = dynamic_cast<CParamOptimizeDlg&>(d);
    dlg.OnInitDialog();
    seen.push_back(d.windowTitle().toStdString());
    seen.push_back(std::to_string(dlg.m_list->rowCount()));
    seen.push_back(dlg.m_opt.m_stocks.empty() ? "" : dlg.m_opt.m_stocks[0].code);
    return int(QDialog::Rejected);
  };
  EXPECT_TRUE(host->OptimizeFormula(f, bars, 3, 5, nullptr, "600004", KIND_SH_A));
  frame->PickingHost().Hooks().runModal = nullptr;
  EXPECT_EQ(seen, (std::vector<std::string>{"参数优化", "1", "600004"}));
}

}  // namespace

namespace {

// 条件选股 (F7) and 条件选股评测 (Ctrl+F7) open one dialog each; a picking dialog's result shows
// on the boards as the condition page; the manager's 公式导出 is offered.
TEST_F(MenuTest, PickingDialogsOneEachAndResultsOnTheConditionPage) {
  ASSERT_TRUE(Choose(ID_CONDITION_PICK));
  QDialog* pick = frame->PickingHost().PickDialog();
  ASSERT_NE(pick, nullptr);
  EXPECT_TRUE(pick->isVisible());
  EXPECT_EQ(pick->windowTitle().toStdString(), "条件选股");
  ASSERT_TRUE(Choose(ID_CONDITION_PICK));
  EXPECT_EQ(frame->PickingHost().PickDialog(), pick);
  ASSERT_TRUE(Choose(ID_PICK_TEST));
  QDialog* test = frame->PickingHost().TestDialog();
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(test->windowTitle().toStdString(), "条件选股评测");

  // The dialog's 显示牌 over a result of one stock.
  auto* picker = static_cast<CStockPickDlg*>(pick);
  picker->m_results = {MakeStockListItem("600004", KIND_SH_A)};
  picker->OnShowSetResult();
  EXPECT_EQ(board->CurrentTab(), REPORT_TAB_CONDITION);
  ASSERT_EQ(frame->Stores().Doc().m_pickedStocks.size(), 1u);
  EXPECT_STREQ(frame->Stores().Doc().m_pickedStocks[0].code, "600004");
  // A code typed on its stock list goes through the frame's keyboard wizard.
  std::string typed;
  frame->runKeyboardWizard = [&](char c) {
    typed += c;
    WizardChoice w;
    w.chosen = w.isStock = true;
    w.text = "600004";
    w.stockKind = KIND_SH_A;
    return w;
  };
  const size_t ranges = picker->m_stockRange.size();
  EXPECT_TRUE(picker->OnStockListChar('6'));
  frame->runKeyboardWizard = nullptr;
  EXPECT_EQ(typed, "6");
  ASSERT_EQ(picker->m_stockRange.size(), ranges + 1);
  EXPECT_EQ(picker->m_stockRange.back().code, ~KIND_SH_A);

  EXPECT_TRUE(static_cast<bool>(frame->FormulaHost().Ui().exportDialog));
  pick->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frame->PickingHost().PickDialog(), nullptr);
  ASSERT_TRUE(Choose(ID_CONDITION_PICK));
  EXPECT_NE(frame->PickingHost().PickDialog(), nullptr);
}


// A picking scheme from the skin bar: the A shares whose day bars meet the formula today, shown
// in 快捷选股; a second scheme during the run waits; 查看 puts them on the condition page.
// 选股器 runs only when connected.
// The frame keeps one 选股器; each run lists the screening formulas as they are then (one made
// or deleted in the manager since the last run included).
TEST_F(MenuTest, StockPickerListsTheScreeningFormulasOfEachRun) {
  CPlimoDoc& doc = frame->Stores().Doc();
  auto& list = doc.m_formulaLists[FORMULAR_CONDITION];
  auto add = [&](const char* name) {
    auto* f = new CFormularContent;
    f->m_name = name;
    f->m_source = "c>1;";
    list.push_back(f);
    return f;
  };
  auto library = [&] {
    std::vector<std::string> names;
    for (const CFormularContent* f : list)
      if (f->m_name != "Brennick" && f->m_name != "Tovenar") names.push_back(zv::GbkToUtf8(f->m_name));
    return names;
  };
  std::vector<std::string> listed;
  const CFormularContent* chosen = nullptr;
  frame->PickingHost().Hooks().runModal = [&](QDialog& d) {
    auto& picker = static_cast<CStockPickerDlg&>(d);
    listed.clear();
    for (int i = 0; i < picker.m_list->count(); ++i) listed.push_back(picker.m_list->GetItemName(i).toStdString());
    chosen = picker.m_pFormula;
    return static_cast<int>(QDialog::Rejected);
  };
  CFormularContent* first = add("FIRST");
  ASSERT_TRUE(frame->OnCommand(ID_STOCK_PICKER));
  EXPECT_EQ(listed, library());
  CFormularContent* second = add("SECOND");
  ASSERT_TRUE(frame->OnCommand(ID_STOCK_PICKER));
  EXPECT_EQ(listed, library());
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "SECOND"), 1);
  list.erase(std::find(list.begin(), list.end(), first));
  delete first;
  ASSERT_TRUE(frame->OnCommand(ID_STOCK_PICKER));
  EXPECT_EQ(listed, library());
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "FIRST"), 0);
  // The choice is the first name listed now, never the deleted formula.
  ASSERT_FALSE(listed.empty());
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(zv::GbkToUtf8(chosen->m_name), listed.front());
  EXPECT_EQ(std::count(list.begin(), list.end(), second), 1);
  frame->PickingHost().Hooks().runModal = nullptr;
}

TEST_F(MenuTest, PickingSchemeRunsOverTheASharesAndViewShowsThem) {
  CPlimoDoc& doc = frame->Stores().Doc();
  // A screening library of the test's own instead of the shipped one.
  for (CFormularContent* shipped : doc.m_formulaLists[FORMULAR_CONDITION]) delete shipped;
  doc.m_formulaLists[FORMULAR_CONDITION].clear();
  auto* f = new CFormularContent;
  f->m_name = "Dovrel";
  f->m_source = "c>x;";
  f->m_block.paramCount = 1;
  f->m_paramNames[0] = "x";
  f->m_block.maxValue[0] = 100;
  f->ResetPeriodParams();
  doc.m_formulaLists[FORMULAR_CONDITION].push_back(f);
  const struct {
    const char* code;
    int kind;
    float last;
  } stocks[] = {{"600000", KIND_SH_A, 20}, {"600004", KIND_SH_A, 5}, {"600009", KIND_SH_A, 20}, {"000001", KIND_SZ_A, 20}};
  for (const auto& s : stocks) {
    KlineRecord bars[12] = {};
    for (int i = 0; i < 12; ++i) {
      bars[i].time = static_cast<int32_t>(zv::MakeLocalTime(2024, 3, 4 + i, 15));
      bars[i].open = bars[i].high = bars[i].low = bars[i].close = i == 11 ? s.last : 10;
    }
    ASSERT_TRUE(WriteKline(doc.KlineFiles(), s.code, s.kind, bars, 12, true)) << s.code;
  }
  // 32999 names "Ulmaro", which this library lacks: nothing picked, the run still ends.
  int reentered = 0;
  QTimer::singleShot(0, [&] {
    prompt.asked.clear();
    frame->OnCommand(ID_SCHEME_DOVREL);
    reentered = static_cast<int>(prompt.asked.size());
  });
  ASSERT_TRUE(frame->CommandEnabled(ID_SCHEME_ULMARO));
  ASSERT_TRUE(frame->OnCommand(ID_SCHEME_ULMARO));
  EXPECT_EQ(reentered, 1);
  EXPECT_EQ(prompt.asked.back(), "选股正在进行中，请等待");
  CQuickSelectDlg* dlg = frame->PickingHost().QuickSelectDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->m_status->text().toStdString(), "选股结束，共4，已选中0");
  EXPECT_FALSE(dlg->m_view->isEnabled());

  // Dovrel's scheme leaves its parameter 0: c > 10 holds on three of the four.
  f->m_source = "c>x+10;";
  ASSERT_TRUE(frame->OnCommand(ID_SCHEME_DOVREL));
  EXPECT_EQ(frame->PickingHost().QuickSelectDialog(), dlg);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "Dovrel");
  EXPECT_EQ(dlg->m_status->text().toStdString(), "选股结束，共4，已选中3");
  ASSERT_TRUE(dlg->m_view->isEnabled());
  dlg->m_view->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frame->PickingHost().QuickSelectDialog(), nullptr);
  EXPECT_EQ(board->CurrentTab(), REPORT_TAB_CONDITION);
  std::set<std::string> picked;
  for (const StockListItem& s : doc.m_pickedStocks) picked.insert(s.code);
  EXPECT_EQ(picked, (std::set<std::string>{"600000", "600009", "000001"}));

  // The scheme became what refresh runs: the same scheme again, in a new dialog.
  f->m_source = "c<x+15;";
  ASSERT_TRUE(frame->OnCommand(ID_REFRESH_PAGE));
  dlg = frame->PickingHost().QuickSelectDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "Dovrel");
  EXPECT_EQ(dlg->m_status->text().toStdString(), "选股结束，共4，已选中1");
  dlg->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // 选股器 offline: the picker, then the refusal.
  frame->PickingHost().Hooks().runModal = [](QDialog& d) {
    auto& picker = static_cast<CStockPickerDlg&>(d);
    EXPECT_GT(picker.m_list->count(), 0);
    return static_cast<int>(QDialog::Accepted);
  };
  prompt.asked.clear();
  ASSERT_TRUE(frame->OnCommand(ID_STOCK_PICKER));
  frame->PickingHost().Hooks().runModal = nullptr;
  EXPECT_EQ(prompt.asked, std::vector<std::string>{"当前未连接到服务器，无法执行选股操作！"});
  EXPECT_EQ(frame->PickingHost().QuickSelectDialog(), nullptr);
}

}  // namespace

namespace {

// What an item did, seen from outside: prompts, windows that appeared (modal ones closed as
// they open), the active view, pages, and the frame's own toggles.
class EffectWatch {
 public:
  EffectWatch(CMainFrame& frame, apptest::Recorder& prompt) : m_frame(frame), m_prompt(prompt) {
    m_frame.openWebPage = [this](const WebPageRequest& r) { m_seen.insert("web:" + r.title); };
    m_frame.runDownloadModal = [this](CDownloadDlg&) {
      m_seen.insert("window:CDownloadDlg");
      return 0;
    };
    m_modal.setInterval(10);
    QObject::connect(&m_modal, &QTimer::timeout, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        m_seen.insert(std::string("window:") + w->metaObject()->className());
        m_seen.insert("title:" + w->windowTitle().toStdString());
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        else w->close();
      }
    });
  }

  std::set<std::string> Run(const std::function<void()>& trigger) {
    m_seen.clear();
    const size_t prompts = m_prompt.asked.size();
    std::set<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) shown.insert(w);
    QWidget* active = m_frame.ActiveView();
    const int views = m_frame.MdiArea()->subWindowList().size();
    const bool status = m_frame.statusBar()->isVisible();
    const bool full = m_frame.IsFullScreen();
    m_modal.start();
    trigger();
    QCoreApplication::processEvents();
    m_modal.stop();
    for (size_t i = prompts; i < m_prompt.asked.size(); ++i) m_seen.insert("prompt:" + m_prompt.asked[i]);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !shown.count(w) && w->windowType() != Qt::ToolTip && !qobject_cast<QMenu*>(w)) {
        m_seen.insert(std::string("window:") + w->metaObject()->className());
        m_seen.insert("title:" + w->windowTitle().toStdString());
        if (w != &m_frame) w->hide();  // hidden, not closed: closing the login would end the program
      }
    if (m_frame.ActiveView() != active || m_frame.MdiArea()->subWindowList().size() != views) {
      QWidget* now = m_frame.ActiveView();
      m_seen.insert(std::string("view:") + (now ? now->metaObject()->className() : "none"));
      if (CVekKlineSplitWnd* split = CVekKlineSplitWnd::OwnerOf(now))
        m_seen.insert("split:" + std::to_string(split->RowCount()) + "x" + std::to_string(split->ColumnCount()));
    }
    if (m_frame.statusBar()->isVisible() != status) m_seen.insert("status bar");
    if (m_frame.IsFullScreen() != full) m_seen.insert("full screen");
    return m_seen;
  }

 private:
  CMainFrame& m_frame;
  apptest::Recorder& m_prompt;
  QTimer m_modal;
  std::set<std::string> m_seen;
};

std::string Joined(const std::set<std::string>& s) {
  std::string out;
  for (const std::string& x : s) out += (out.empty() ? "" : " | ") + x;
  return out;
}

}  // namespace

// The board as a user sees it: tab, list, column set and ids, paging, rows and sort.
std::string BoardState(CPlimoReportView& b) {
  std::string out = std::to_string(b.CurrentTab()) + "/" + std::to_string(b.m_nShMarket) + "/" +
                    std::to_string(b.m_nSzMarket) + "/" + std::to_string(b.CurrentColumnSet()) + "/" +
                    std::to_string(b.m_bAutoPageTurn) + "/" + std::to_string(b.GetPageRowCount()) + "/" +
                    std::to_string(b.Grid()->GetSortColumn()) + "/";
  for (int c = 0; c < b.Grid()->GetColumnCount(); ++c) out += std::to_string(b.Grid()->GetColumnId(c)) + ",";
  return out;
}

// Every enabled item of the frame's menu bar does its work, seen from outside (a prompt, a window,
// the active view, the board, a toggle); every other item is greyed. Each item runs over the board
// with its first row in focus.
TEST_F(MenuTest, EveryEnabledMenuItemDoesItsWork) {
  frame->resize(1000, 700);
  frame->show();
  EffectWatch watch(*frame, prompt);
  const std::string offline = "prompt:当前未连接到服务器，无法查看！";
  CPlimoDoc& doc = frame->Stores().Doc();
  StockRecord* first = nullptr;
  ASSERT_GT(doc.m_stockData.FindStock("600000", first, KIND_SH_A), 0);
  struct Case {
    int id;
    std::string what;                      // what must be among the effects seen
    std::function<void()> prepare = {};    // a state the item changes
    std::function<bool()> check = {};      // and what must hold afterwards
  };
  const std::vector<Case> cases = {
      {ID_ADD_WATCH_ALL, "prompt:把\"600000\"添加到自选股?"},
      {ID_TECH_ANALYSIS, "view:CPlimoKlineShowView"},
      {ID_RELOGIN, "window:CLoginDlg"},
      {ID_APP_EXIT, "prompt:提示：是否要退出系统？"},
      {ID_VIEW_STATUS_BAR, "status bar"},
      {ID_SWITCH_KIND, "board"},
      {ID_AUTO_PAGE, "board", {}, [&] { return board->m_bAutoPageTurn; }},
      {ID_BASIC_QUOTE_FIVE_WINDOWS, "board", [&] { board->ShowColumnSet(1); }, [&] { return board->CurrentColumnSet() == 0; }},
      {ID_CAPITAL_STRUCTURE, "board", {}, [&] { return board->CurrentColumnSet() == 1; }},
      {ID_BALANCE_SHEET, "board", {}, [&] { return board->CurrentColumnSet() == 2; }},
      {ID_PROFIT, "board", {}, [&] { return board->CurrentColumnSet() == 3; }},
      {ID_COMPANY_INFO, "prompt:没有该股票的基本资料。"},
      {ID_QUOTE_FINANCE, "board"},
      {ID_RESTORE_COLUMNS, "board", [&] { board->ShowColumnSet(2); }, [&] { return board->CurrentColumnSet() == 0; }},
      {ID_WATCH_PAGE, "board", {}, [&] { return board->CurrentTab() == REPORT_TAB_WATCH; }},
      {ID_NINE_SHOW, "window:CNineShowDlg"},
      {ID_NINE_SHOW_VIEW, "view:CNineShowView"},
      {ID_TOGGLE_FULLSCREEN, "full screen", {}, [&] { return frame->IsFullScreen() && frame->OnCommand(ID_TOGGLE_FULLSCREEN); }},
      {ID_CONDITION_PICK, "title:条件选股"},
      {ID_PICK_TEST, "title:条件选股评测"},
      {ID_ALARM_SYSTEM, "title:预警系统"},
      {ID_STOCK_PICKER, "title:选股器"},
      {ID_FORMULA_MANAGER, "title:公式管理"},
      {ID_DATA_MANAGE, "title:数据管理"},
      {ID_SECTOR_MANAGE, "title:板块管理"},
      {ID_WATCH_TYPES, "title:自选股管理"},
      {ID_BIG_BILL, "window:CBigBillDlg"},
      {ID_TRADE, "prompt:没有设置委托路径，请先在系统选项中设置委托程序路径。"},
      {ID_INVEST_ACCOUNTS, "title:用户登录"},
      {ID_DATA_DOWNLOAD, "window:CDownloadDlg"},
      {ID_CLEAR_TODAY, "", [&] { first->price = 12.5f; }, [&] { return first->price == 0; }},
      {ID_SETTINGS_SHEET, "title:属性设置"},
      {ID_APP_ABOUT, "prompt:Zorvan\n版本"},
      {ID_RISK_TIP, "", {}, [&] { return riskTipRuns == 1; }},
  };
  std::map<int, const Case*> byId;
  for (const Case& c : cases) byId[c.id] = &c;
  for (const MainMenuRow& r : MainMenuRows())  // the information pages: offline they say so
    if (r.id && InfoPageOfCommand(r.id, nullptr, nullptr)) byId.emplace(r.id, nullptr);
  // The desktop's calculator is started, not tested: its item is enabled exactly when one exists.
  bool calculator = false;
  for (const char* name : {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"})
    calculator |= !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();

  int ran = 0;
  for (const MainMenuRow& r : MainMenuRows()) {
    if (r.level == 0 || !r.id) continue;
    SCOPED_TRACE(std::to_string(r.id) + " " + r.text);
    QAction* a = Item(r.id);
    ASSERT_NE(a, nullptr);
    frame->MdiArea()->setActiveSubWindow(frame->SubWindowOf(board));
    board->m_nShMarket = 1;  // 类型转换 moves the tab to another list
    board->ShowPage(REPORT_TAB_SH);
    board->Grid()->SetFocusRow(1);
    emit qobject_cast<QMenu*>(a->parent())->aboutToShow();
    if (r.id == ID_CALCULATOR) {
      EXPECT_EQ(a->isEnabled(), calculator);
      continue;
    }
    const auto known = byId.find(r.id);
    if (!a->isEnabled()) {
      EXPECT_TRUE(known == byId.end()) << "greyed although its work is built";
      continue;
    }
    ASSERT_TRUE(known != byId.end()) << "enabled, but no one said what it does";
    const Case* c = known->second;
    if (c && c->prepare) c->prepare();
    const std::string before = BoardState(*board);
    std::set<std::string> seen = watch.Run([&] { a->trigger(); });
    if (BoardState(*board) != before) seen.insert("board");
    ++ran;
    const std::string what = c ? c->what : offline;
    if (!what.empty()) {
      bool found = false;
      for (const std::string& s : seen) found |= s.rfind(what, 0) == 0;
      EXPECT_TRUE(found) << "wanted " << what << ", saw " << Joined(seen);
    }
    if (c && c->check) {
      EXPECT_TRUE(c->check()) << Joined(seen);
    }
  }
  EXPECT_EQ(ran, static_cast<int>(byId.size()));
}

// The board's own menus, opened over the first row of Shanghai A and of the watch list, and over a
// column header: every enabled item does its work (a prompt, a window, the board or a list changes).
TEST_F(MenuTest, EveryEnabledBoardMenuItemDoesItsWork) {
  frame->resize(1000, 700);
  frame->show();
  EffectWatch watch(*frame, prompt);
  CPlimoDoc& doc = frame->Stores().Doc();
  // A sector to add to, and the first stock on the watch list.
  ASSERT_TRUE(doc.m_blockStore.IsOpen());
  StockListItem member{};
  std::strcpy(member.code, "000001");
  member.kind = KIND_SZ_A;
  std::string sector;
  ASSERT_EQ(doc.m_blockStore.AddNewBlock(zv::Utf8ToGbk("测试板块"), 0, {member}, &sector), 1);
  BaseInfoRecord* base = nullptr;
  ASSERT_TRUE(doc.m_stockData.GetBaseInfo("600000", KIND_SH_A, base));  // sectors take stocks with it
  // Before each item: a state it changes.
  auto prepare = [&](const QString& text) {
    if (text == QString::fromUtf8("行情显示")) board->ShowColumnSet(3);
    if (text == QString::fromUtf8("测试板块")) doc.m_blockStore.RemoveStockFromBlock("600000", KIND_SH_A, sector.c_str());
  };
  auto ensureWatched = [&] {
    board->ShowPage(REPORT_TAB_WATCH);
    if (board->GetPageRowCount() > 0) return;
    prompt.answers = {zv::PA_YES};
    board->ShowPage(REPORT_TAB_SH);
    board->Grid()->SetFocusRow(1);
    board->OnCommand(ID_ADD_WATCH);
  };
  ensureWatched();
  auto lists = [&] {
    std::string out;
    std::vector<StockListItem> items;
    doc.m_blockStore.GetChooseMarkedStocks(items);
    out += std::to_string(items.size()) + "/";
    std::vector<std::string> blocks;
    doc.m_blockStore.GetBlockNameList(blocks);
    for (const std::string& b : blocks) {
      items.clear();
      doc.m_blockStore.GetStocksOfBlockByName(items, b.c_str());
      out += std::to_string(items.size()) + ",";
    }
    return out;
  };
  auto runAll = [&](const std::function<QMenu*()>& open, const char* where) {
    std::unique_ptr<QMenu> probe(open());
    ASSERT_TRUE(probe) << where;
    std::vector<std::pair<QString, bool>> items;
    std::function<void(QMenu*)> collect = [&](QMenu* m) {
      for (QAction* a : m->actions()) {
        if (a->menu()) {
          if (a->isEnabled()) collect(a->menu());
        } else if (a->data().isValid() && !a->isSeparator()) {
          items.emplace_back(a->text(), a->isEnabled() && !a->isChecked());
        }
      }
    };
    collect(probe.get());
    ASSERT_FALSE(items.empty()) << where;
    // Removing the row from its page comes last: the other items need the row.
    std::stable_partition(items.begin(), items.end(),
                          [](const auto& item) { return item.first != QString::fromUtf8("从该页中删除"); });
    for (const auto& [text, enabled] : items) {
      if (!enabled) continue;
      SCOPED_TRACE(std::string(where) + ": " + text.toStdString());
      // A fresh menu over the same place for every item, as the user opens it each time.
      std::unique_ptr<QMenu> menu(open());
      QAction* a = nullptr;
      std::function<void(QMenu*)> find = [&](QMenu* m) {
        for (QAction* x : m->actions()) {
          if (x->menu()) find(x->menu());
          else if (!a && x->text() == text) a = x;
        }
      };
      find(menu.get());
      ASSERT_NE(a, nullptr);
      ASSERT_TRUE(a->isEnabled());
      prepare(text);
      const std::string boardBefore = BoardState(*board), listsBefore = lists();
      std::set<std::string> seen = watch.Run([&] { emit menu->triggered(a); });
      if (BoardState(*board) != boardBefore) seen.insert("board");
      if (lists() != listsBefore) seen.insert("lists");
      EXPECT_FALSE(seen.empty()) << "nothing happened";
    }
  };
  runAll([&] {
    frame->MdiArea()->setActiveSubWindow(frame->SubWindowOf(board));
    board->ShowPage(REPORT_TAB_SH);
    board->ShowColumnSet(0);
    board->Grid()->SetFocusRow(1);
    return board->BuildContextMenu(1);
  }, "Shanghai A row");
  runAll([&] {
    frame->MdiArea()->setActiveSubWindow(frame->SubWindowOf(board));
    ensureWatched();
    board->ShowPage(REPORT_TAB_WATCH);
    board->ShowColumnSet(0);
    board->Grid()->SetFocusRow(1);
    return board->BuildContextMenu(1);
  }, "watch-list row");
  runAll([&] {
    frame->MdiArea()->setActiveSubWindow(frame->SubWindowOf(board));
    board->ShowPage(REPORT_TAB_SH);
    board->ShowColumnSet(0);
    return board->BuildColumnMenu(5);
  }, "column header");
}

namespace {

// A price alert set through the frame fires once when the quote crosses it; the popup, the
// hit row, the status bar's icon and the alert file follow.
TEST_F(MenuTest, PriceAlertFiresOnceInTheFrame) {
  CAlarmStore& store = frame->AlarmHost().Store();
  store.Clear();
  CPlimoDoc& doc = frame->Stores().Doc();
  doc.m_bTradingDay = 1;
  doc.m_sysCfg.params.alertInterval = 1;
  StockRecord* rec = nullptr;
  ASSERT_TRUE(doc.m_stockData.FindStock("600000", rec, KIND_SH_A));
  rec->price = 10.0f;
  rec->prevClose = 10.0f;
  ASSERT_TRUE(Choose(ID_ALARM_SYSTEM));
  CAlarmSystemDlg* dlg = frame->AlarmHost().SystemDialog();
  ASSERT_NE(dlg, nullptr);
  auto c = std::make_unique<CAlarmCondition>();
  std::memcpy(c->name, "P", 2);
  c->sound = c->popup = 1;
  ConditionItem item{};
  item.kind = COND_PRICE_ALARM;
  item.params[0] = 9.5f;
  item.params[1] = 100.0f;
  c->conditions.push_back(item);
  AlarmStockItem s{};
  std::memcpy(s.code, "600000", 6);
  s.kind = KIND_SH_A;
  c->stocks.push_back(s);
  store.m_conditions.push_back(std::move(c));

  EXPECT_FALSE(frame->StatusBar()->AlarmRunning());
  dlg->ToggleAlarm();
  EXPECT_TRUE(frame->StatusBar()->AlarmRunning());
  EXPECT_TRUE(frame->AlarmHost().Timer().isActive());
  EXPECT_EQ(frame->AlarmHost().Timer().interval(), 1000);

  frame->AlarmHost().OnScanTimer();
  EXPECT_TRUE(store.m_hits.empty());
  EXPECT_EQ(frame->AlarmHost().WarnDialog(), nullptr);
  rec->price = 9.4f;
  frame->AlarmHost().OnScanTimer();
  ASSERT_EQ(store.m_hits.size(), 1u);
  EXPECT_EQ(store.m_hits[0].price, 9.4f);
  ASSERT_NE(frame->AlarmHost().WarnDialog(), nullptr);
  EXPECT_EQ(frame->AlarmHost().WarnDialog()->m_list->count(), 1);
  EXPECT_EQ(frame->AlarmHost().WarnDialog()->m_list->item(0)->text().toStdString(), "600000: P 9.40");
  EXPECT_EQ(dlg->m_hits->topLevelItemCount(), 1);
  // Once: the stock carries its hit mark.
  rec->price = 9.3f;
  frame->AlarmHost().OnScanTimer();
  EXPECT_EQ(store.m_hits.size(), 1u);
  CAlarmStore reread;
  ASSERT_TRUE(reread.LoadAlarmFile());
  ASSERT_EQ(reread.m_hits.size(), 1u);
  EXPECT_EQ(reread.m_conditions.at(0)->stocks.at(0).code[7], 1);

  dlg->ToggleAlarm();
  EXPECT_FALSE(frame->StatusBar()->AlarmRunning());
  EXPECT_FALSE(frame->AlarmHost().Timer().isActive());
  // The icon's double click shows the one dialog.
  dlg->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(frame->StatusBar()->onAlarmIcon);
  frame->StatusBar()->onAlarmIcon();
  EXPECT_NE(frame->AlarmHost().SystemDialog(), nullptr);
  store.Clear();
}

}  // namespace

namespace {

// What a chart shows, field by field: a command's work is the fields it changes.
std::map<std::string, std::string> ChartFields(CPlimoKlineShowView& v) {
  CVekKlineShowKline* k = v.Kline();
  auto n = [](auto x) { return std::to_string(x); };
  std::map<std::string, std::string> f;
  f["stock"] = v.m_strCode;
  f["period"] = n(v.m_nPeriod);
  f["windows"] = n(v.CurrentWindowCount());
  for (int w = 0; w < 5; ++w) f["indicators"] += v.WindowName(w) + "+" + k->m_secondFormula[w] + ",";
  f["axis"] = n(k->m_axisType);
  f["cross-hair"] = n(v.m_bCrossHair);
  f["ex-rights"] = n(v.m_bChuquan);
  f["panel"] = n(v.m_nShowPanel) + "/" + n(v.m_nPanelTab) + "/" + n(PanelTabKind(v.m_layout, 4)) + n(PanelTabKind(v.m_layout, 5)) +
               n(PanelTabKind(v.m_layout, 6));
  f["multi"] = n(v.m_bMultiStock);
  f["overlays"] = n(k->m_overlayCount) + "/" + n(v.Minute()->m_overlayCount);
  for (int i = 0; i < k->m_overlayCount && i < 6; ++i) f["overlays"] += "," + k->m_overlayCode[i];
  f["zoom"] = n(v.m_bZoomed) + "/" + n(k->m_visibleBars);
  f["drawing bar"] = n(v.m_bDrawToolBar);
  f["tool"] = n(v.m_nDrawTool);
  f["lines"] = n(v.SelfLines()->m_lines.size());
  int colour = 0, style = 0, width = 0;
  uint8_t alert = 0;
  if (v.SelfLines()->GetLineStyle(&colour, &style, &width, &alert))
    f["line style"] = n(colour) + "/" + n(style) + "/" + n(width) + "/" + n(alert);
  f["pan"] = n(k->m_panMode);
  f["signals"] = n(v.m_showSignals);
  f["data window"] = n(v.GetDocument()->CrossCursorQuote());
  f["simulated"] = n(v.SimKlineCount());
  // The minute windows' kinds as the minute chart draws them.
  v.RenderToImage();
  for (int w = 0; w < 5; ++w) f["minute windows"] += n(v.Minute()->m_windowKind[w]) + ",";
  f["volume at price"] = n(v.Minute()->m_volumeAtPrice);
  f["auto page"] = n(v.m_bAutoPage);
  return f;
}

// 600000 off every watch list, as the board shows them.
void TakeOffWatchLists(CMainFrame& frame, CPlimoReportView& board) {
  CPlimoDoc& doc = frame.Stores().Doc();
  doc.m_blockStore.RemoveChooseStock("600000", KIND_SH_A);
  doc.m_blockStore.RemoveChooseStockAllXml("600000");
  frame.MdiArea()->setActiveSubWindow(frame.SubWindowOf(&board));
  board.ShowPage(REPORT_TAB_WATCH);
  board.ShowPage(REPORT_TAB_SH);
  EXPECT_FALSE(board.IsInWatchList("600000", KIND_SH_A));
}

// 600000, 600004 and the Shanghai index with 300 day bars that move and two hours of minutes.
void GiveChartData(CPlimoDoc& doc) {
  doc.m_stockData.AddOrRenameStock("1A0001", "SZZS", "", KIND_SH_INDEX);
  for (const auto& [code, kind] : std::vector<std::pair<const char*, int>>{{"600000", KIND_SH_A}, {"600004", KIND_SH_A}, {"1A0001", KIND_SH_INDEX}}) {
    EXPECT_TRUE(apptest::WriteMovingDays(doc.KlineFiles(), code, kind, 300, 2023, 1, 2)) << code;
    StockRecord* rec = nullptr;
    if (doc.m_stockData.FindStock(code, rec, kind) <= 0 || !rec) {
      ADD_FAILURE() << code;
      continue;
    }
    zvtest::FillMorningMinutes(*rec, 10.8f);
  }
}

}  // namespace

// Alt+Left and Alt+Right step through what the chart showed, Ctrl+0 brings back the range
// before a zoom: pressed over the chart, each reaches the chart once and nothing else.
TEST_F(MenuTest, ChartKeysStepThroughTheViewHistoryAndUndoTheZoom) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  GiveChartData(frame->Stores().Doc());
  std::vector<int> fired;
  WatchAccelerators(*frame, fired);
  frame->OnShowStockChart("600000", KIND_SH_A * 10 + 2);
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  chart->setFocus();
  chart->ComposePicture();
  ASSERT_EQ(chart->m_nPeriod, PERIOD_DAY);
  chart->DoCommand(ID_KV_WEEK, 0, KlineRoute::Frame);
  chart->ComposePicture();
  ASSERT_EQ(chart->m_nPeriod, PERIOD_WEEK);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int id, period;
  } steps[] = {{Qt::Key_Left, Qt::AltModifier, ID_KV_HISTORY_BACK, PERIOD_DAY},
               {Qt::Key_Right, Qt::AltModifier, ID_KV_HISTORY_FORWARD, PERIOD_WEEK}};
  for (const auto& c : steps) {
    fired.clear();
    QTest::keyClick(chart, c.key, c.mods);
    chart->ComposePicture();
    EXPECT_EQ(fired, std::vector<int>{c.id}) << c.key;
    EXPECT_EQ(chart->m_nPeriod, c.period) << c.key;
  }

  const int shown = chart->Kline()->m_visibleBars;
  const int W = chart->m_klineLayout.nWidth;
  chart->m_downPoint = QPoint(W / 4, chart->m_nTitleHeight + 20);
  chart->m_dragPoint = QPoint(W / 2, chart->m_nTitleHeight + 40);
  chart->DoCommand(ID_KV_ZOOM, 0, KlineRoute::View);
  ASSERT_LT(chart->Kline()->m_visibleBars, shown);
  fired.clear();
  QTest::keyClick(chart, Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(fired, std::vector<int>{ID_KV_UNZOOM});
  EXPECT_EQ(chart->Kline()->m_visibleBars, shown);
  EXPECT_EQ(chart->m_bZoomed, 0);
}

// 32877 checks the two day K-line files before the four-period split: a block number two series
// list goes to "blockTestReport.txt" of the data root, under the later series; sound files leave
// no report.
TEST_F(MenuTest, FourPeriodSplitChecksTheKlineFileBlocks) {
  CPlimoDoc& doc = frame->Stores().Doc();
  GiveChartData(doc);
  const std::string report = zv::StorePath("blockTestReport.txt");
  frame->OnShowStockChart("600000", KIND_SH_A * 10 + 2);
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  chart->TestKlineFileBlocks();
  EXPECT_FALSE(zv::FileExists(report));

  CKlineDataFile* sh = doc.KlineFiles().UseMarketFile(MARKET_SH, true);
  ASSERT_NE(sh, nullptr);
  int first = -1, later = -1;
  for (int n = 0; n < sh->GetCount(); ++n) {
    const std::string symbol = sh->GetEntrySymbol(n);
    if (symbol == "600000" || symbol == "600004") (first < 0 ? first : later) = n;
  }
  ASSERT_GE(later, 0);
  KlineIndexEntry a{}, b{};
  ASSERT_TRUE(sh->ReadIndexEntry(first, &a) && sh->ReadIndexEntry(later, &b));
  ASSERT_NE(a.blocks[1], 0xFFFF);
  b.blocks[0] = a.blocks[1];
  ASSERT_TRUE(sh->WriteIndexEntry(later, &b));
  const size_t panes = frame->findChildren<CVekKlineSplitWnd*>().size();
  chart->DoCommand(ID_KV_SPLIT_FOUR);
  std::string text;
  ASSERT_TRUE(zv::ReadWholeFile(report, text));
  EXPECT_EQ(text, sh->GetEntrySymbol(later) + "=" + std::to_string(a.blocks[1]) + "  ");
  EXPECT_GT(frame->findChildren<CVekKlineSplitWnd*>().size(), panes) << "and the four periods open";
  CloseAllButTheBoard();
}

// Each pane of a split chart window is a whole chart: the pane that has or last had the focus is
// the frame's active view, so the frame's chart menus, keys and 重建当前窗格 act on it, in every
// split and in a split of a pane. A stock opened from the board goes to the first chart view of
// the document, which becomes the active pane.
TEST_F(MenuTest, SplitPanesTakeTheFramesMenusAndKeys) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  GiveChartData(frame->Stores().Doc());
  struct Case {
    const char* name;
    std::vector<int> splits;
    int rows, cols;  // of the innermost split
  };
  const Case cases[] = {
      {"side by side", {ID_KV_SPLIT_SIDE}, 1, 2},
      {"one above the other", {ID_KV_SPLIT_STACK}, 2, 1},
      {"four periods", {ID_KV_SPLIT_FOUR}, 2, 2},
      {"a pane split again", {ID_KV_SPLIT_STACK, ID_KV_SPLIT_SIDE}, 1, 2},
  };
  auto settle = [] {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloseAllButTheBoard();
    settle();
    frame->OnShowStockChart("600000", KIND_SH_A * 10 + 2);
    ASSERT_NE(frame->FirstChartView(), nullptr);
    CVekKlineSplitWnd* split = nullptr;
    CPlimoKlineShowView* target = nullptr;
    for (int id : c.splits) {
      ASSERT_TRUE(Choose(id)) << id;
      settle();
      split = CVekKlineSplitWnd::OwnerOf(frame->ActiveView());
      ASSERT_NE(split, nullptr);
      // The last pane takes the focus, as a click on it gives it.
      target = qobject_cast<CPlimoKlineShowView*>(split->GetPane(split->RowCount() - 1, split->ColumnCount() - 1));
      ASSERT_NE(target, nullptr);
      target->setFocus(Qt::MouseFocusReason);
      ASSERT_EQ(frame->ActiveView(), target);
    }
    EXPECT_EQ(split->RowCount(), c.rows);
    EXPECT_EQ(split->ColumnCount(), c.cols);
    EXPECT_EQ(CVekKlineSplitWnd::OwnerOf(split) != nullptr, c.splits.size() > 1);
    QMdiSubWindow* window = frame->MdiArea()->activeSubWindow();
    const int windows = static_cast<int>(frame->MdiArea()->subWindowList().size());
    QPointer<CPlimoKlineShowView> first = frame->FirstChartView();
    ASSERT_NE(first, target);

    // The menu bar taking the focus leaves the pane active; 分析 and 画线 reach it, not the others.
    frame->MainMenu()->setFocus();
    EXPECT_EQ(frame->ActiveView(), target);
    ASSERT_TRUE(Choose(ID_KV_AXIS_LOG));
    EXPECT_EQ(target->Kline()->m_axisType, 2);
    EXPECT_NE(first->Kline()->m_axisType, 2);
    ASSERT_TRUE(Choose(702));
    EXPECT_EQ(target->m_nDrawTool, 2);
    EXPECT_NE(first->m_nDrawTool, 2);
    target->DoCommand(702, 0, KlineRoute::Frame);  // off again

    // The frame's key in the pane: Ctrl+Q shows the cost distribution.
    target->setFocus();
    target->m_nPanelTab = 0;
    QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(target->m_nShowPanel == 1 && target->m_nPanelTab == 5 && PanelTabKind(target->m_layout, 5) == 2);
    // A period short code (the keyboard wizard's 95, the 60-minute chart) goes to the pane too.
    board->RunShortCode("95");
    EXPECT_EQ(target->m_nPeriod, PERIOD_MIN60);
    EXPECT_NE(first->m_nPeriod, PERIOD_MIN60);

    // Esc goes to the board and keeps the split; Enter there shows the stock in the first view.
    QTest::keyClick(target, Qt::Key_Escape);
    ASSERT_EQ(frame->ActiveView(), board);
    int row = 0;
    for (int r = 1; r <= board->GetPageRowCount() && !row; ++r) {
      std::string code;
      int kind = 0;
      if (board->GetRowStock(r, &code, &kind) && code == "600004") row = r;
    }
    ASSERT_GT(row, 0);
    board->Grid()->SetFocusRow(row);
    EXPECT_TRUE(board->OnBoardKey(Qt::Key_Return, Qt::NoModifier));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_strCode, "600004");
    EXPECT_EQ(target->m_strCode, "600000");
    EXPECT_EQ(frame->ActiveView(), first);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), window);
    EXPECT_EQ(static_cast<int>(frame->MdiArea()->subWindowList().size()), windows);

    // 重建当前窗格: a pane of a nested split is replaced in its place; a pane of the window's own
    // split closes the window, and the pane's stock opens in a window of its own.
    target->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(frame->ActiveView(), target);
    ASSERT_TRUE(Choose(ID_KV_MONTH));
    ASSERT_EQ(target->m_nPeriod, PERIOD_MONTH);
    QPointer<CPlimoKlineShowView> old = target;
    ASSERT_TRUE(Choose(ID_KV_REBUILD_PANE));
    settle();
    EXPECT_FALSE(old);
    auto* now = qobject_cast<CPlimoKlineShowView*>(frame->ActiveView());
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->m_nPeriod, PERIOD_MONTH) << "the period of the view closed last";
    if (c.splits.size() > 1) {
      EXPECT_EQ(split->GetPane(c.rows - 1, c.cols - 1), now);
      EXPECT_EQ(frame->MdiArea()->activeSubWindow(), window);
    } else {
      EXPECT_EQ(now->m_strCode, "600000");
      EXPECT_EQ(CVekKlineSplitWnd::OwnerOf(now), nullptr);
      EXPECT_EQ(now->parentWidget(), frame->MdiArea()->activeSubWindow());
      EXPECT_EQ(frame->Views().klineViews, std::vector<CPlimoKlineShowView*>{now});
      EXPECT_EQ(now->m_nShowPanel, 1) << "the only chart has its side panel";
    }
    EXPECT_EQ(static_cast<int>(frame->MdiArea()->subWindowList().size()), windows);
  }
  CloseAllButTheBoard();
  settle();
}

// Another pane of the same window taking the focus is a change of the active view: the status
// bar's tabs, the left bar and the window's caption follow the chart in it.
TEST_F(MenuTest, PaneTakingTheFocusSetsTheTabsAndTheLeftBar) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  GiveChartData(frame->Stores().Doc());
  frame->OnShowStockChart("600000", KIND_SH_A * 10 + 2);
  ASSERT_TRUE(Choose(ID_KV_SPLIT_SIDE));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* split = CVekKlineSplitWnd::OwnerOf(frame->ActiveView());
  ASSERT_NE(split, nullptr);
  auto* day = qobject_cast<CPlimoKlineShowView*>(split->GetPane(0, 0));
  auto* minute = qobject_cast<CPlimoKlineShowView*>(split->GetPane(0, 1));
  ASSERT_TRUE(day && minute);
  minute->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(Choose(ID_KV_MINUTE_CHART));
  ASSERT_EQ(minute->m_nPeriod, PERIOD_MINUTE_CHART);
  ASSERT_NE(day->m_nPeriod, PERIOD_MINUTE_CHART);
  minute->ShowStock("600004", true, true);
  CMainStatusBar* bar = frame->StatusBar();
  ASSERT_NE(bar, nullptr);
  QMdiSubWindow* window = frame->MdiArea()->activeSubWindow();
  for (int round = 0; round < 2; ++round) {
    day->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(bar->Tabs().Kline());
    EXPECT_EQ(SkinLeftDefaultBar(), 2);
    EXPECT_EQ(window->windowTitle().toStdString(), "600000(600000)");
    minute->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(bar->Tabs().Kline());
    EXPECT_EQ(SkinLeftDefaultBar(), 1);
    EXPECT_EQ(window->windowTitle().toStdString(), "600004(600004)");
  }
  CloseAllButTheBoard();
}

// A dialog that acted for the chart gives the keyboard back to it when it closes, with or without
// a window manager (offscreen nothing makes the frame active again, as on a bare X display): the
// chart's tips, which need its focus, come at once after an overlay is added.
TEST_F(MenuTest, TheChartHasTheKeyboardAgainWhenADialogOverItCloses) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  GiveChartData(frame->Stores().Doc());
  frame->OnWizardIndexTimer();
  frame->OnShowStockChart("600000", KIND_SH_A * 10 + 2);
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  const struct {
    const char* name;
    std::function<void()> open;
    std::function<void(QWidget*)> answer;  // the dialog open over the chart
    int overlays;                          // added
  } cases[] = {
      {"the keyboard wizard, Ctrl+Enter on a typed code", [&] { QTest::keyClick(chart, Qt::Key_6); },
       [](QWidget* w) {
         auto* wizard = qobject_cast<CKeyboardWizardDlg*>(w);
         ASSERT_NE(wizard, nullptr);
         QTest::keyClicks(wizard->Edit(), "00004");
         QTest::keyClick(wizard->Edit(), Qt::Key_Return, Qt::ControlModifier);
       },
       1},
      {"叠加指定品种's chooser (the chart's menu)",
       [&] {
         ASSERT_TRUE(chart->CommandState(ID_KV_OVERLAY_CHOSEN).enabled);
         chart->DoCommand(ID_KV_OVERLAY_CHOSEN);
       },
       [](QWidget* w) {
         auto* chooser = dynamic_cast<CStockSelectDlg*>(w);
         ASSERT_NE(chooser, nullptr);
         const QList<QListWidgetItem*> found = chooser->StockList()->findItems("600004", Qt::MatchContains);
         ASSERT_FALSE(found.isEmpty());
         found.front()->setSelected(true);
         chooser->accept();
       },
       1},
      // The frame coming to the front gives the chart in front the keyboard, wherever the frame's
      // focus went behind the dialog.
      {"a dialog while the board took the frame's focus behind it",
       [&] {
         QDialog dialog(frame.get());
         dialog.exec();
       },
       [&](QWidget* w) {
         board->Grid()->setFocus();
         static_cast<QDialog*>(w)->accept();
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame->activateWindow();
    chart->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(zvtest::WaitFor([&] { return QApplication::focusWidget() == chart; }));
    const int overlays = chart->Kline()->m_overlayCount;
    // The dialog is answered once it has the keyboard.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || QApplication::activeWindow() != modal) return;
      answer.stop();
      c.answer(modal);
      if (modal->isVisible()) static_cast<QDialog*>(modal)->reject();
    });
    answer.start();
    c.open();
    answer.stop();
    EXPECT_EQ(chart->Kline()->m_overlayCount, overlays + c.overlays);
    EXPECT_TRUE(zvtest::WaitFor([&] { return QApplication::focusWidget() == chart; }))
        << QApplication::focusWidget() << " instead of " << chart;
    chart->TitleTip()->Show("tip", QPoint(5, 5));
    EXPECT_TRUE(chart->TitleTip()->IsPending());
    chart->TitleTip()->Hide();
  }
  CloseAllButTheBoard();
}

// The board filled again behind a chart (a reply, its timer, a watch list changed from the chart)
// leaves the keyboard with the chart and stays behind it.
TEST_F(MenuTest, TheBoardFilledBehindAChartLeavesItTheKeyboard) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  frame->OnShowStockChart("600000", KIND_SH_A * 10 + 2);
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  QMdiSubWindow* chartWindow = frame->MdiArea()->activeSubWindow();
  const struct {
    const char* name;
    int tab;
  } cases[] = {{"its page filled again", REPORT_TAB_SH}, {"another page", REPORT_TAB_WATCH}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chart->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), chart);
    board->ShowPage(c.tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), chart);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), chartWindow);
    EXPECT_EQ(frame->ActiveView(), chart);
  }
  // A picked list to see (显示牌 of a picking) brings the board forward; in front it takes the
  // keyboard as it fills.
  frame->SetPickedStocks({MakeStockListItem("600004", KIND_SH_A)});
  EXPECT_EQ(frame->ActiveView(), board);
  EXPECT_EQ(board->CurrentTab(), REPORT_TAB_CONDITION);
  EXPECT_EQ(QApplication::focusWidget(), board->Grid());
  CloseAllButTheBoard();
}

// Maximising, restoring and minimising a split window hides and shows it, and Qt passes the focus
// on to the next pane meanwhile: the pane the user clicked stays the active one, with the focus,
// the caption and the frame's commands, in each split.
TEST_F(MenuTest, SplitWindowKeepsItsActivePaneThroughMaximiseRestoreAndMinimise) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  GiveChartData(frame->Stores().Doc());
  const struct {
    const char* name;
    std::vector<int> splits;
    int row, col;  // of the pane clicked, in the innermost split
  } cases[] = {
      {"左右分割", {ID_KV_SPLIT_SIDE}, 0, 0},
      {"四周期同列", {ID_KV_SPLIT_FOUR}, 1, 0},
      {"a pane split again", {ID_KV_SPLIT_STACK, ID_KV_SPLIT_SIDE}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CloseAllButTheBoard();
    frame->OnShowStockChart("600000", KIND_SH_A * 10 + 2);
    CVekKlineSplitWnd* split = nullptr;
    for (int id : c.splits) {
      ASSERT_TRUE(Choose(id)) << id;
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      split = CVekKlineSplitWnd::OwnerOf(frame->ActiveView());
      ASSERT_NE(split, nullptr);
    }
    auto* target = qobject_cast<CPlimoKlineShowView*>(split->GetPane(c.row, c.col));
    ASSERT_NE(target, nullptr);
    target->setFocus(Qt::MouseFocusReason);
    target->ShowStock("600004", true, true);
    ASSERT_EQ(frame->ActiveView(), target);
    QMdiSubWindow* window = frame->MdiArea()->activeSubWindow();
    ASSERT_TRUE(window->isMaximized());
    const struct {
      const char* step;
      void (QWidget::*act)();
    } steps[] = {{"restored", &QWidget::showNormal},     {"maximised", &QWidget::showMaximized},
                 {"minimised", &QWidget::showMinimized}, {"maximised from minimised", &QWidget::showMaximized},
                 {"minimised", &QWidget::showMinimized}, {"restored from minimised", &QWidget::showNormal}};
    for (const auto& s : steps) {
      SCOPED_TRACE(s.step);
      (window->*s.act)();
      QCoreApplication::processEvents();
      EXPECT_EQ(frame->ActiveView(), target);
      if (!window->isMinimized()) {
        EXPECT_EQ(QApplication::focusWidget(), target);
        EXPECT_EQ(window->windowTitle().toStdString(), target->windowTitle().toStdString());
      }
    }
    // The frame's chart commands reach that pane.
    ASSERT_TRUE(Choose(ID_KV_AXIS_LOG));
    EXPECT_EQ(target->Kline()->m_axisType, 2);
    for (CPlimoKlineShowView* pane : frame->findChildren<CPlimoKlineShowView*>())
      EXPECT_EQ(pane->Kline()->m_axisType == 2, pane == target);
  }
  CloseAllButTheBoard();
}

// A state that changes with no input event reaches the frame's sub-bar once the event loop
// runs: the chart turned to its minute chart by a call (as a reply or a timer does), then
// redrawn, has no ex-rights command. The chart's sub bar is the second one: the board's
// first comes back with the board.
TEST_F(MenuTest, SubBarStatesFollowChangesWithoutInput) {
  // A frame whose chart sub-bar holds the ex-rights and the minute-chart buttons.
  frame.reset();
  ASSERT_EQ(
      zvtest::RunCommand(ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool --root " + root.path() +
                         " config write version=2 toolbartype=2 '<toolbar>' 'Z;3;" + std::to_string(ID_ADD_WATCH_ALL) +
                         ";z.bmp;0;' '<toolbar2>' 'A;1;" + std::to_string(ID_KV_CHUQUAN) +
                         ";a.bmp;0;' 'B;2;" + std::to_string(ID_KV_MINUTE_CHART) + ";b.bmp;0;' 2>&1"),
      "");
  ASSERT_TRUE(zv::WritePrivateProfileString("SubBar_1", "BtCount", "1", SkinIniPath()));
  ASSERT_TRUE(zv::WritePrivateProfileString("SubBar_2", "BtCount", "2", SkinIniPath()));
  OpenFrame();
  EXPECT_EQ(frame->ShownSubBar(), 1);
  ASSERT_NE(frame->SubBarStates(), nullptr);
  GiveChartData(frame->Stores().Doc());
  frame->OnShowStockChart("600000", KIND_SH_A * 10 + 2);
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->ShownSubBar() == 2; }));
  CSkinBarStates* states = frame->SubBarStates();
  ASSERT_NE(states, nullptr);
  chart->ComposePicture();
  QApplication::processEvents();
  ASSERT_EQ(states->States(), (std::vector<int>{1, 1}));
  chart->SetPeriod(PERIOD_MINUTE_CHART);
  chart->ComposePicture();
  QApplication::processEvents();
  EXPECT_EQ(states->States(), (std::vector<int>{0, 1}));
  chart->SetPeriod(PERIOD_DAY);
  chart->ComposePicture();
  QApplication::processEvents();
  EXPECT_EQ(states->States(), (std::vector<int>{1, 1}));
}

// The chart's menus over a stock with day bars and a day of minutes, in the K-line and the minute
// chart: the frame's 分析, 画线 and 功能 while the chart is active, and every context menu the chart
// builds. Each item runs on a fresh chart; an enabled item must bring what its entry names (a
// window, a prompt, a field of the chart that changes); an enabled item without an entry fails, and
// so does a greyed item whose entry says its work is built there.
TEST_F(MenuTest, EveryEnabledChartMenuItemDoesItsWork) {
  frame->resize(1000, 700);
  frame->show();
  EffectWatch watch(*frame, prompt);
  CPlimoDoc& doc = frame->Stores().Doc();
  GiveChartData(doc);
  const KlineLayoutSettings layout = doc.m_sysCfg.klineLayout;
  const auto lists = [&] {
    std::vector<StockListItem> items;
    doc.m_blockStore.GetChooseMarkedStocks(items);
    return std::to_string(items.size());
  };

  // A fresh chart of 600000, as the settings were at the start.
  QPointer<CPlimoKlineShowView> chart;
  auto open = [&](int period) {
    CloseAllButTheBoard();
    EXPECT_TRUE(frame->Views().klineViews.empty());
    doc.m_sysCfg.klineLayout = layout;
    doc.m_sysCfg.params.crossCursorQuote = 0;
    frame->ChartShared().simulated.clear();
    prompt.answers.clear();
    TakeOffWatchLists(*frame, *board);
    frame->OnShowStockChart("600000", KIND_SH_A * 10 + (period == PERIOD_MINUTE_CHART ? 1 : 2));
    chart = frame->FirstChartView();
    if (!chart) return;
    QCoreApplication::processEvents();
    if (!chart->SelfLines()->m_lines.empty()) {
      prompt.answers = {zv::PA_YES};
      chart->SelfLines()->m_hasSelection = 0;
      chart->SelfLines()->DeleteAllLines();
      prompt.answers.clear();
    }
    chart->SetPeriod(period);
    prompt.asked.clear();
  };
  // Spans marked with the mouse, a selected trend line, an overlaid stock.
  auto select = [](CPlimoKlineShowView* v) {
    if (v->m_nPeriod == PERIOD_MINUTE_CHART) {
      v->m_downPoint = QPoint(40, v->m_nTitleHeight + 20);
      v->m_dragPoint = QPoint(160, v->m_nTitleHeight + 40);
      return;
    }
    const int W = v->m_klineLayout.nWidth, n = v->Kline()->m_visibleBars;
    v->m_downPoint = QPoint(10 * W / n + 1, v->m_nTitleHeight + 20);
    v->m_dragPoint = QPoint(30 * W / n + 1, v->m_nTitleHeight + 40);
  };
  auto drawLine = [](CPlimoKlineShowView* v) {
    v->DoCommand(702, 0, KlineRoute::Frame);
    const float bw = v->SelfLines()->m_barWidth;
    const int top = v->m_nTitleHeight, bottom = v->m_klineLayout.nBottom[0] - 3;
    const QPoint a(static_cast<int>(5.5 * bw), top + (bottom - top) / 4), b(static_cast<int>(20.5 * bw), top + (bottom - top) / 2);
    QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(v, (a + b) / 2);
    QTest::mouseMove(v, b);
    QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, b);
    v->SelfLines()->m_hasSelection = 1;
    v->SelfLines()->m_selected = 0;
  };
  auto overlay = [this](CPlimoKlineShowView* v) {
    prompt.answers = {zv::PA_NO};  // keep the axis
    v->AddOverlayStock("600004", KIND_SH_A);
    prompt.answers.clear();
    v->m_nOverlayAtMouse = 0;
  };
  // A picture of another period before this one, and one after it (back again).
  auto earlier = [](CPlimoKlineShowView* v) {
    v->ComposePicture();
    v->DoCommand(ID_KV_WEEK, 0, KlineRoute::Frame);
    v->ComposePicture();
  };
  auto later = [&](CPlimoKlineShowView* v) {
    earlier(v);
    v->GoViewHistory(true);
    v->ComposePicture();
  };
  auto zoomed = [&](CPlimoKlineShowView* v) {
    select(v);
    v->DoCommand(ID_KV_ZOOM, 0, KlineRoute::View);
  };
  // The window the menu is for shows an indicator with a buy line, which the optimisation takes.
  auto signalLine = [&doc](CPlimoKlineShowView* v) {
    if (!FindFormula(&doc, FORMULAR_INDICATOR, "BUYLOW")) AddBuyLowIndicator(doc);
    ChartWindowSlot& slot = v->m_layout.klineSlots[v->MenuWindow()];
    zv::CopyGbkField(slot.indicator, sizeof slot.indicator, "BUYLOW");
  };

  // A system indicator's editor opens after a question.
  auto goOn = [this](CPlimoKlineShowView*) { prompt.answers = {zv::PA_YES}; };
  // Three sub-chart indicators are the common ones the sub-charts' menu offers.
  int common = 0;
  for (CFormularContent* f : doc.m_formulaLists[FORMULAR_INDICATOR])
    if (f) f->m_block.commonFlag = f->m_block.mainChart == 0 && common++ < 3;
  ASSERT_GT(common, 0);

  using Prepare = std::function<void(CPlimoKlineShowView*)>;
  struct Case {
    int first, last;         // ids
    std::string what;        // among the effects seen: "window:CLASS", "title:TEXT", "prompt:TEXT", "chart:FIELD"
    Prepare prepare = {};    // the state in which the item has work to do
    bool option = false;     // one of a set of options: the one in force (ticked) does nothing again
    std::set<std::string> greyedIn = {};  // menus where the item is rightly greyed
  };
  const std::string minuteMenu = "minute chart's frame menu";
  const std::set<std::string> klineOnly = {minuteMenu};
  const Case cases[] = {
      // 分析周期, the frame's and the context menu's
      {ID_KV_MINUTE_CHART, ID_KV_MINUTE_CHART, "chart:period", {}, true},
      {ID_KV_TICK_CHART, ID_KV_MIN1_KLINE, "chart:period", {}, true},
      {ID_KV_MIN5, ID_KV_MIN5, "chart:period", {}, true},
      {ID_KV_MIN15, ID_KV_MIN60, "chart:period", {}, true},
      {ID_KV_DAY, ID_KV_DAY, "chart:period", {}, true},
      {ID_KV_WEEK, ID_KV_WEEK, "chart:period", {}, true},
      {ID_KV_MONTH, ID_KV_MONTH, "chart:period", {}, true},
      {ID_KV_YEAR, ID_KV_YEAR, "chart:period", {}, true},
      {ID_KV_MULTI_DAY, ID_KV_MULTI_DAY, "chart:period", {}, true},
      {ID_KV_CYCLE_MIN1, ID_KV_CYCLE_MIN1, "chart:period", {}, true},
      {ID_KV_CYCLE_MIN5, ID_KV_CYCLE_YEAR, "chart:period", {}, true},
      {ID_KV_LAYOUT_SWITCH, ID_KV_LAYOUT_SWITCH, "chart:period"},
      // 窗口组合, 坐标
      {ID_KV_ONE_WINDOW, ID_KV_ONE_WINDOW, "chart:windows", {}, true},
      {ID_KV_TWO_WINDOWS, ID_KV_TWO_WINDOWS, "chart:windows", {}, true},
      {ID_KV_THREE_WINDOWS, ID_KV_THREE_WINDOWS, "chart:windows", {}, true},
      {ID_KV_FOUR_WINDOWS, ID_KV_FOUR_WINDOWS, "chart:windows", {}, true},
      {ID_BASIC_QUOTE_FIVE_WINDOWS, ID_BASIC_QUOTE_FIVE_WINDOWS, "chart:windows", {}, true},
      {ID_KV_AXIS_PLAIN, ID_KV_AXIS_PLAIN, "chart:axis", {}, true, klineOnly},
      {ID_KV_AXIS_PERCENT, ID_KV_AXIS_LOG, "chart:axis", {}, true, klineOnly},
      {ID_KV_MENU_AXIS_PLAIN, ID_KV_MENU_AXIS_LOG, "chart:axis", {}, true},
      // The rest of 分析
      {ID_KV_SINGLE_STOCK, ID_KV_SINGLE_STOCK, "chart:multi", [](CPlimoKlineShowView* v) { v->EnterMultiStock(); }},
      {ID_KV_MULTI_STOCK, ID_KV_MULTI_STOCK, "chart:multi"},
      {ID_KV_SELECT_INDICATOR, ID_KV_SELECT_INDICATOR, "title:选择指标", {}, false, klineOnly},
      {ID_KV_CHUQUAN, ID_KV_CHUQUAN, "chart:ex-rights", {}, false, klineOnly},
      {ID_KV_QUOTE_PANEL, ID_KV_QUOTE_PANEL, "chart:panel"},
      {ID_KV_CROSS_HAIR, ID_KV_CROSS_HAIR, "chart:cross-hair"},
      {ID_KV_LAYOUT_CROSS, ID_KV_LAYOUT_CROSS, "chart:cross-hair"},
      {ID_KV_PAN_MODE, ID_KV_PAN_MODE, "title:设置图形的最大值、最小值", {}, false, klineOnly},
      {ID_KV_MENU_PAN_MODE, ID_KV_MENU_PAN_MODE, "title:设置图形的最大值、最小值"},
      {ID_KV_ADD_OVERLAY, ID_KV_ADD_OVERLAY, "title:股票选择"},
      {ID_KV_OVERLAY_CHOSEN, ID_KV_OVERLAY_CHOSEN, "title:股票选择"},
      {ID_KV_REMOVE_OVERLAY, ID_KV_REMOVE_OVERLAY, "chart:overlays", overlay},
      {ID_KV_OVERLAY_DELETE, ID_KV_OVERLAY_DELETE, "chart:overlays", overlay},
      {ID_KV_MENU_REMOVE_OVERLAYS, ID_KV_MENU_REMOVE_OVERLAYS, "chart:overlays", overlay},
      {ID_KV_OVERLAY_INDEX, ID_KV_OVERLAY_INDEX, "chart:overlays"},
      {ID_CHOOSE_STOCK, ID_CHOOSE_STOCK, "title:股票选择"},
      {ID_KV_SAVE_PICTURE, ID_KV_SAVE_PICTURE, "window:QFileDialog"},
      {ID_PRINT, ID_PRINT, "window:QPrintDialog"},
      {ID_PRINT_PREVIEW, ID_PRINT_PREVIEW, "window:QPrintPreviewDialog"},
      // 画线
      {ID_KV_DRAW_TOOLBAR, ID_KV_DRAW_TOOLBAR, "chart:drawing bar", {}, false, klineOnly},
      {ID_KV_TOOL_FIRST, ID_KV_TOOL_FIRST, "chart:tool", [](CPlimoKlineShowView* v) { v->DoCommand(702, 0, KlineRoute::Frame); }, true, klineOnly},
      {700, 702, "chart:tool", {}, false, klineOnly},
      {703, 703, "chart:tool", drawLine, false, klineOnly},
      {704, 721, "chart:tool", {}, false, klineOnly},
      {723, 724, "chart:tool", {}, false, klineOnly},
      {ID_KV_TOOL_DELETE, ID_KV_TOOL_DELETE, "chart:lines",
       [&](CPlimoKlineShowView* v) {
         drawLine(v);
         prompt.answers = {zv::PA_YES};  // the frame's item deletes every line, after asking
       },
       false, klineOnly},
      // 功能
      {ID_KV_PATTERN_LIST, ID_KV_PATTERN_LIST, "title:K线组合", {}, false, klineOnly},
      {ID_KV_PICK_INDICATE, ID_KV_PICK_INDICATE, "title:条件选股指示"},
      {ID_KV_MENU_PICK_INDICATE, ID_KV_MENU_PICK_INDICATE, "title:条件选股指示"},
      {ID_KV_COST_DISTRIBUTION, ID_KV_COST_DISTRIBUTION, "chart:panel"},
      {ID_KV_TICK_TRADES, ID_KV_TICK_TRADES, "window:CTickTradeDlg"},
      {ID_KV_PERIOD_STATS, ID_KV_PERIOD_STATS, "title:时段统计", select},
      {ID_KV_RANGE_STATS, ID_KV_RANGE_STATS, "title:指标区间统计", select, false, klineOnly},
      {ID_KV_ADD_SIM_BARS, ID_KV_ADD_SIM_BARS, "title:增加模拟K线"},
      {ID_KV_DELETE_SIM_BARS, ID_KV_DELETE_SIM_BARS, "chart:simulated",
       [](CPlimoKlineShowView* v) {
         KlineRecord bar{};
         bar.time = v->m_pBars.empty() ? 0 : v->m_pBars.back().time + 86400;
         bar.open = bar.high = bar.low = bar.close = 11;
         v->AddSimKlines(&bar, 1, -1);
       }},
      {ID_KV_SPLIT_SIDE, ID_KV_SPLIT_SIDE, "split:1x2"},
      {ID_KV_SPLIT_STACK, ID_KV_SPLIT_STACK, "split:2x1"},
      {ID_KV_SPLIT_FOUR, ID_KV_SPLIT_FOUR, "split:2x2"},
      {ID_KV_REBUILD_PANE, ID_KV_REBUILD_PANE, "chart:replaced"},  // outside a split the window closes
      {ID_NINE_SHOW, ID_NINE_SHOW, "window:CNineShowDlg"},
      // The context menus' own
      {ID_KV_ZOOM, ID_KV_ZOOM, "chart:zoom", select},
      {ID_KV_COLUMN_PERIOD, ID_KV_COLUMN_PERIOD, "view:CPlimoReportView", select},
      {ID_ADD_WATCH_ALL, ID_ADD_WATCH_ALL, "lists"},  // asked first, answered OK
      {ID_WATCH_GROUP_FIRST, ID_WATCH_GROUP_LAST, "lists"},
      {ID_KV_BELONG_SECTORS, ID_KV_BELONG_SECTORS, "title:所属板块"},
      {ID_KV_SET_ALERT, ID_KV_SET_ALERT, "title:预警系统"},
      {ID_KV_EXPORT_DATA, ID_KV_EXPORT_DATA, "title:输出数据"},
      {ID_KV_EDIT_FORMULA, ID_KV_EDIT_FORMULA, "title:指标公式编辑器", goOn, false, {"K-line main window", "K-line main window with an overlay"}},
      {ID_KV_INDICATOR_EDIT, ID_KV_INDICATOR_EDIT, "title:指标公式编辑器", goOn},
      {ID_KV_INDICATOR_NOTE, ID_KV_INDICATOR_NOTE, "title:公式注释"},
      {ID_KV_INDICATOR_DELETE, ID_KV_INDICATOR_DELETE, "chart:indicators"},
      {ID_KV_INDICATOR_PARAMS, ID_KV_INDICATOR_PARAMS, "title:修改指标参数"},
      {ID_KV_COMMON_INDICATOR, ID_KV_MENU_PICK_INDICATE - 1, "chart:indicators", {}, true},
      {ID_KV_MINUTE_TREND, ID_KV_MINUTE_ADL, "chart:minute windows", {}, true},
      {ID_KV_TREND_ALERT, ID_KV_TREND_ALERT, "chart:line style"},
      {ID_KV_LINE_SOLID, ID_KV_LINE_WIDTH3, "chart:line style", {}, true},
      {ID_KV_LINE_COLOR, ID_KV_LINE_COLOR, "window:QColorDialog"},
      {ID_KV_PANEL_KIND_FIRST, ID_KV_PANEL_KIND_LAST, "chart:panel", {}, true},
      {ID_KV_REMOVE_INDICATOR_OVERLAY, ID_KV_REMOVE_INDICATOR_OVERLAY, "chart:indicators"},
      {ID_KV_OPTIMIZE_PARAMS, ID_KV_OPTIMIZE_PARAMS, "title:参数优化", signalLine},
      // 分析's view history and zoom
      {ID_KV_HISTORY_BACK, ID_KV_HISTORY_BACK, "chart:period", earlier},
      {ID_KV_HISTORY_FORWARD, ID_KV_HISTORY_FORWARD, "chart:period", later},
      {ID_KV_UNZOOM, ID_KV_UNZOOM, "chart:zoom", zoomed, false, klineOnly},
  };
  std::map<const Case*, int> met;
  auto entry = [&](int id) -> const Case* {
    for (const Case& c : cases)
      if (id >= c.first && id <= c.last) return &c;
    return nullptr;
  };

  int ran = 0;
  // One item, found `enabled`/`checked` in `where`; `run` chooses it.
  auto judge = [&](const std::string& where, int id, bool enabled, bool checked, const std::function<void()>& run) {
    const Case* c = entry(id);
    if (c) ++met[c];
    if (!enabled) {
      EXPECT_TRUE(!c || c->greyedIn.count(where)) << "greyed although its work is built";
      return;
    }
    if (!c) {
      ADD_FAILURE() << "enabled, but no one said what it does";
      return;
    }
    if (checked && c->option) return;
    ASSERT_TRUE(chart);
    const std::map<std::string, std::string> before = ChartFields(*chart);
    const std::string listsBefore = lists();
    std::set<std::string> seen = watch.Run(run);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!chart || !chart->isVisible()) {
      seen.insert("chart:replaced");
    } else {
      for (const auto& [field, value] : ChartFields(*chart))
        if (!before.count(field) || before.at(field) != value) seen.insert("chart:" + field);
    }
    if (lists() != listsBefore) seen.insert("lists");
    ++ran;
    bool found = false;
    for (const std::string& s : seen) found |= s.rfind(c->what, 0) == 0;
    EXPECT_TRUE(found) << "wanted " << c->what << ", saw " << Joined(seen);
  };

  // The frame's chart pop-ups, in the K-line and the minute chart.
  auto chartPopups = [&] {
    std::vector<QMenu*> out;
    for (QAction* a : frame->MainMenu()->actions())
      if (a->menu() && (a->text() == QString::fromUtf8("分析") || a->text() == QString::fromUtf8("画线") || a->text() == QString::fromUtf8("功能")))
        out.push_back(a->menu());
    return out;
  };
  for (int period : {PERIOD_DAY, PERIOD_MINUTE_CHART}) {
    const std::string where = period == PERIOD_DAY ? "K-line chart's frame menu" : minuteMenu;
    open(period);
    ASSERT_TRUE(chart) << where;
    ASSERT_EQ(chartPopups().size(), 3u) << where;
    std::vector<std::pair<int, std::string>> items;
    std::function<void(QMenu*)> collect = [&](QMenu* m) {
      for (QAction* a : m->actions()) {
        if (a->menu()) collect(a->menu());
        else if (a->data().isValid() && !a->isSeparator()) items.emplace_back(a->data().toInt(), a->text().toStdString());
      }
    };
    for (QMenu* m : chartPopups()) collect(m);
    ASSERT_GT(items.size(), 60u) << where;
    for (const auto& [id, text] : items) {
      SCOPED_TRACE(where + ": " + std::to_string(id) + " " + text);
      open(period);
      ASSERT_TRUE(chart);
      if (const Case* c = entry(id); c && c->prepare) c->prepare(chart);
      QAction* a = nullptr;
      std::function<void(QMenu*)> find = [&](QMenu* m) {
        emit m->aboutToShow();
        for (QAction* x : m->actions()) {
          if (x->menu()) find(x->menu());
          else if (!a && x->data().isValid() && x->data().toInt() == id) a = x;
        }
      };
      for (QMenu* m : chartPopups()) find(m);
      ASSERT_NE(a, nullptr);
      judge(where, id, a->isEnabled(), a->isChecked(), [&] { a->trigger(); });
    }
  }

  // The chart's context menus: the menu of each place the mouse can open one.
  struct Place {
    std::string name;
    int period, sub;
    Prepare setup;
  };
  auto at = [](int region) {
    return [region](CPlimoKlineShowView* v) {
      v->m_nHitRegion = region;
      v->m_nMenuWindow = region - 5;
    };
  };
  const Place places[] = {
      {"K-line periods", PERIOD_DAY, 0, {}},
      {"K-line span", PERIOD_DAY, 1, select},
      {"K-line main window", PERIOD_DAY, 2, at(5)},
      {"K-line main window with an overlay", PERIOD_DAY, 2, [&](CPlimoKlineShowView* v) { at(5)(v); overlay(v); }},
      {"K-line sub-chart", PERIOD_DAY, 2, at(6)},
      {"K-line sub-chart with an overlaid indicator", PERIOD_DAY, 2,
       [&](CPlimoKlineShowView* v) {
         at(6)(v);
         v->Kline()->m_secondFormula[1] = "MACD";
       }},
      {"K-line axis", PERIOD_DAY, 3, {}},
      {"K-line drawn line", PERIOD_DAY, 5, drawLine},
      {"K-line title", PERIOD_DAY, 6, {}},
      {"K-line indicator title", PERIOD_DAY, 9, at(6)},
      {"K-line side panel", PERIOD_DAY, 100, [](CPlimoKlineShowView* v) { v->m_nPanelTab = 4; }},
      {"minute periods", PERIOD_MINUTE_CHART, 0, {}},
      {"minute span", PERIOD_MINUTE_CHART, 8, select},
      {"minute price window", PERIOD_MINUTE_CHART, 2, at(5)},
      {"minute lower window", PERIOD_MINUTE_CHART, 4, at(6)},
      {"minute lower window with an overlay", PERIOD_MINUTE_CHART, 4,
       [&](CPlimoKlineShowView* v) {
         at(6)(v);
         overlay(v);
       }},
      {"minute title", PERIOD_MINUTE_CHART, 6, {}},
      {"minute side panel", PERIOD_MINUTE_CHART, 100, [](CPlimoKlineShowView* v) { v->m_nPanelTab = 4; }},
  };
  std::function<void(const std::vector<ViewMenuItem>&, std::vector<ViewMenuItem>&)> flatten =
      [&](const std::vector<ViewMenuItem>& in, std::vector<ViewMenuItem>& out) {
        for (const ViewMenuItem& it : in) {
          if (it.id == -1) flatten(it.children, out);
          else if (it.id != 0) out.push_back(it);
        }
      };
  for (const Place& p : places) {
    open(p.period);
    ASSERT_TRUE(chart) << p.name;
    if (p.setup) p.setup(chart);
    std::vector<ViewMenuItem> items;
    flatten(chart->BuildContextMenu(p.sub), items);
    EXPECT_FALSE(items.empty()) << p.name;
    for (const ViewMenuItem& item : items) {
      SCOPED_TRACE(p.name + ": " + std::to_string(item.id) + " " + item.text);
      open(p.period);
      ASSERT_TRUE(chart);
      if (p.setup) p.setup(chart);
      if (const Case* c = entry(item.id); c && c->prepare) c->prepare(chart);
      std::vector<ViewMenuItem> now;
      flatten(chart->BuildContextMenu(p.sub), now);
      const auto it = std::find_if(now.begin(), now.end(), [&](const ViewMenuItem& x) { return x.id == item.id; });
      ASSERT_TRUE(it != now.end()) << "gone from the menu";
      const int id = item.id;
      judge(p.name, id, it->enabled, it->checked, [&] { chart->DoCommand(id, 0, KlineRoute::View); });
    }
  }
  for (const Case& c : cases) EXPECT_TRUE(met.count(&c)) << "no menu offers " << c.first << ".." << c.last;
  EXPECT_GT(ran, 120);
  open(PERIOD_DAY);
}

// Every bar button the frame knows and every key it takes, over the board (first row of Shanghai A
// in focus) and over a 60-minute chart with data: what the frame offers enabled must do what the
// entry names; "-" marks a place where the button or key is rightly greyed.
TEST_F(MenuTest, EveryEnabledButtonAndKeyDoesItsWork) {
  frame->resize(1000, 700);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  EffectWatch watch(*frame, prompt);
  CPlimoDoc& doc = frame->Stores().Doc();
  GiveChartData(doc);
  const KlineLayoutSettings layout = doc.m_sysCfg.klineLayout;
  const std::string offline = "prompt:当前未连接到服务器，无法查看！";
  const std::string noBase = "prompt:没有该股票的基本资料。";
  const std::string addWatch = "prompt:把\"600000\"添加到自选股?";

  // The two places, each fresh: the board alone, or a 60-minute chart of 600000 over it.
  QPointer<CPlimoKlineShowView> chart;
  auto place = [&](bool onChart) {
    CloseAllButTheBoard();
    doc.m_sysCfg.klineLayout = layout;
    prompt.answers.clear();
    if (frame->IsFullScreen()) frame->OnCommand(ID_TOGGLE_FULLSCREEN);
    TakeOffWatchLists(*frame, *board);
    QApplication::setActiveWindow(frame.get());
    board->m_nShMarket = 1;
    board->ShowPage(REPORT_TAB_SH);
    board->ShowColumnSet(0);
    board->m_bAutoPageTurn = false;
    board->Grid()->SetFocusRow(1);
    board->Grid()->setFocus();
    chart = nullptr;
    if (onChart) {
      frame->OnShowStockChart("600000", KIND_SH_A * 10 + 7);  // 60 minutes: no button shows it
      chart = frame->FirstChartView();
      if (chart) chart->setFocus();
    }
    // The focus arrives with the window's activation, which may take more than one turn of events.
    QWidget* const focus = onChart ? static_cast<QWidget*>(chart.data()) : board->Grid();
    EXPECT_TRUE(zvtest::WaitFor([&] { return QApplication::focusWidget() == focus; }))
        << QApplication::focusWidget() << " instead of " << focus;
    prompt.asked.clear();
  };

  struct Case {
    int id;
    std::string onBoard, onChart;  // what must be seen; "-": greyed there
    std::function<void()> prepare = {};  // a state the command changes
    bool option = false;  // one of a set of options: the one in force does nothing again
  };
  const std::string greyed = "-";
  std::vector<Case> buttons = {
      {ID_BTN_TOOL_MENU, "menu:tool", "menu:tool"},
      {ID_BTN_DAILY_READ, offline, offline},
      {ID_BTN_SCHOOL, offline, offline},
      {ID_BTN_NEWS, offline, offline},
      {ID_BTN_HOME_PAGE1, greyed, greyed},  // no home page configured
      {ID_BTN_HOME_PAGE2, greyed, greyed},
      {ID_BTN_MAIL, offline, offline},
      {ID_BTN_MIN1_KLINE, greyed, "chart:period"},
      {ID_BTN_DAY, greyed, "chart:period"},
      {ID_BTN_WEEK, greyed, "chart:period"},
      {ID_BTN_MONTH, greyed, "chart:period"},
      {ID_BTN_YEAR, greyed, "chart:period"},
      {ID_BTN_WATCH_ALL, addWatch, addWatch},
      {ID_BTN_DRAW_TOOLBAR, greyed, "chart:drawing bar"},
      {ID_BTN_FORMULA, "title:公式管理", "title:公式管理"},
      {ID_BTN_COMPANY_INFO, noBase, noBase},
      {ID_BTN_CHUQUAN, greyed, "chart:ex-rights"},
      {ID_BTN_TRADE, "prompt:没有设置委托路径", "prompt:没有设置委托路径"},
      {ID_BTN_DOWNLOAD, "window:CDownloadDlg", "window:CDownloadDlg"},
      {ID_BTN_SH_A, "board", "view:CPlimoReportView"},
      {ID_BTN_PICKER, "title:选股器", "title:选股器"},
      {ID_BTN_CLOSE_CHILD, greyed, "view:CPlimoReportView"},  // the board's window stays
      {ID_BTN_PERIOD_MENU, "menu:period", "menu:period"},
      {ID_BTN_BOARD, greyed, "view:CPlimoReportView"},
      {ID_BTN_MINUTE, "view:CPlimoKlineShowView", "chart:period"},
      {ID_BTN_ANALYSIS, "view:CPlimoKlineShowView", "chart:period"},
      {ID_BTN_F10, noBase, noBase},
      {ID_BTN_REFRESH, offline, offline},  // the information page tried last, again
      {ID_BTN_ALL_A_SHARES, "board", "view:CPlimoReportView"},
      {ID_BTN_FUNDS, "board", "view:CPlimoReportView"},
      {ID_BTN_B_SHARES, "board", "view:CPlimoReportView"},
      {ID_BTN_BONDS, "board", "view:CPlimoReportView"},
      {ID_BTN_GROWTH_BOARD, "board", "view:CPlimoReportView"},
      {ID_BTN_WATCH_LIST, "board", "view:CPlimoReportView"},
  };
  for (int id = ID_BTN_INFO_DAILY_STOCK; id <= ID_BTN_INFO_NOTICES; ++id) buttons.push_back({id, offline, offline});
  for (int id = ID_BTN_INFO_INDUSTRY; id <= ID_BTN_INFO_LAST; ++id)
    if (InfoPageOfCommand(id, nullptr, nullptr)) buttons.push_back({id, offline, offline});
  // Pictures of the day chart and then of the week chart (a period without bars is not drawn,
  // so the 60-minute chart leaves none).
  auto earlierPicture = [&] {
    for (int id : {ID_KV_DAY, ID_KV_WEEK}) {
      chart->DoCommand(id, 0, KlineRoute::Frame);
      chart->ComposePicture();
    }
  };
  const std::vector<Case> keys = {
      {ID_KV_ONE_WINDOW, greyed, "chart:windows", {}, true},
      {ID_KV_TWO_WINDOWS, greyed, "chart:windows", {}, true},
      {ID_KV_THREE_WINDOWS, greyed, "chart:windows", {}, true},
      {ID_KV_FOUR_WINDOWS, greyed, "chart:windows", {}, true},
      {ID_BASIC_QUOTE_FIVE_WINDOWS, "board", "chart:windows", [&] { if (!chart) board->ShowColumnSet(1); }, true},
      {ID_KV_MIN5, greyed, "chart:period", {}, true},
      {ID_ALARM_SYSTEM, "title:预警系统", "title:预警系统"},
      {ID_SECTOR_MANAGE, "title:板块管理", "title:板块管理"},
      {ID_EDIT_COPY, greyed, greyed},  // the board's grid keeps no selection to copy
      {ID_DATA_MANAGE, "title:数据管理", "title:数据管理"},
      {ID_FORMULA_MANAGER, "title:公式管理", "title:公式管理"},
      {ID_KEY_CTRL_H, greyed, greyed},
      {ID_KV_QUOTE_PANEL, greyed, "chart:panel"},
      {ID_KV_AXIS_LOG, greyed, "chart:axis", {}, true},
      {ID_KV_SINGLE_STOCK, greyed, "chart:multi", [&] { if (chart) chart->EnterMultiStock(); }},
      {ID_KV_MULTI_STOCK, greyed, "chart:multi", {}, true},
      {ID_KV_AXIS_PLAIN, greyed, "chart:axis", {}, true},
      {ID_SETTINGS_SHEET, "title:属性设置", "title:属性设置"},
      {ID_KV_AXIS_PERCENT, greyed, "chart:axis", {}, true},
      {ID_KV_COST_DISTRIBUTION, greyed, "chart:panel", {}, true},
      {ID_WATCH_TYPES, "title:自选股管理", "title:自选股管理"},
      {ID_EDIT_PASTE, greyed, greyed},  // the board's cells are not edited
      {ID_ZOOM_IN_KEY, greyed, greyed},
      {ID_EDIT_UNDO, greyed, greyed},
      {ID_EDIT_CUT, greyed, greyed},
      {ID_COMPANY_INFO, noBase, noBase},
      {ID_KV_CHUQUAN, greyed, "chart:ex-rights"},
      {ID_TRADE, "prompt:没有设置委托路径", "prompt:没有设置委托路径"},
      {ID_KEY_F3, greyed, greyed},
      {ID_KEY_F4, greyed, greyed},
      {127, "board", "board"},
      {ID_FORMULA_COLUMN, greyed, greyed},  // the board shows no formula column to edit
      {ID_CONDITION_PICK, "title:条件选股", "title:条件选股"},
      {ID_PICK_TEST, "title:条件选股评测", "title:条件选股评测"},
      {ID_SWITCH_KIND, "board", "board"},
      {ID_AUTO_PAGE, "board", "chart:auto page"},
      {ID_NEW_CHART_WINDOW, "view:CPlimoKlineShowView", "view:CPlimoKlineShowView"},
      {ID_TOGGLE_FULLSCREEN, "full screen", "full screen"},
      {ID_QUOTE_FINANCE, "board", "board"},
      {ID_KV_DRAW_TOOLBAR, greyed, "chart:drawing bar"},
      {ID_KV_YEAR, greyed, "chart:period", {}, true},
      {ID_ADD_WATCH_ALL, addWatch, addWatch},
      {ID_KV_HISTORY_BACK, greyed, "chart:period", [&] { if (chart) earlierPicture(); }},
      {ID_KV_HISTORY_FORWARD, greyed, "chart:period",
       [&] {
         if (!chart) return;
         earlierPicture();
         chart->GoViewHistory(true);
         chart->ComposePicture();
       }},
      {ID_KV_UNZOOM, greyed, "chart:zoom",
       [&] {
         if (!chart) return;
         earlierPicture();  // a chart with bars to zoom into
         const int W = chart->m_klineLayout.nWidth, n = std::max(1, chart->Kline()->m_visibleBars);
         chart->m_downPoint = QPoint(10 * W / n + 1, chart->m_nTitleHeight + 20);
         chart->m_dragPoint = QPoint(30 * W / n + 1, chart->m_nTitleHeight + 40);
         chart->DoCommand(ID_KV_ZOOM, 0, KlineRoute::View);
       }},
  };

  // Runs `id` (enabled as `enabled`) in the place and checks it against `what`.
  int ran = 0;
  auto judge = [&](const std::string& what, int id, bool option, const std::function<void()>& run) {
    bool checked = false;
    const bool enabled = frame->CommandEnabled(id, &checked);
    if (!enabled) {
      EXPECT_EQ(what, greyed) << "greyed although its work is built";
      return;
    }
    if (what == greyed) {
      ADD_FAILURE() << "enabled, but no one said what it does";
      return;
    }
    if (checked && option) return;
    const std::map<std::string, std::string> chartBefore = chart ? ChartFields(*chart) : std::map<std::string, std::string>{};
    const std::string boardBefore = BoardState(*board);
    const QString clip = QGuiApplication::clipboard()->text();
    QGuiApplication::clipboard()->setText("before");
    // A popup counts when it was shown: a late activation change of the loaded machine may close it
    // before the check.
    bool toolShown = false, periodShown = false;
    const QMetaObject::Connection toolSeen =
        QObject::connect(frame->ToolMenu(), &QMenu::aboutToShow, [&] { toolShown = true; });
    const QMetaObject::Connection periodSeen =
        QObject::connect(frame->PeriodMenu(), &QMenu::aboutToShow, [&] { periodShown = true; });
    std::set<std::string> seen = watch.Run(run);
    QObject::disconnect(toolSeen);
    QObject::disconnect(periodSeen);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (toolShown || (frame->ToolMenu() && frame->ToolMenu()->isVisible())) seen.insert("menu:tool");
    if (periodShown || (frame->PeriodMenu() && frame->PeriodMenu()->isVisible())) seen.insert("menu:period");
    if (frame->ToolMenu()) frame->ToolMenu()->hide();
    if (frame->PeriodMenu()) frame->PeriodMenu()->hide();
    if (QGuiApplication::clipboard()->text() != "before") seen.insert("clipboard");
    QGuiApplication::clipboard()->setText(clip);
    if (frame->Board() && BoardState(*board) != boardBefore) seen.insert("board");
    if (chart && chart->isVisible()) {
      for (const auto& [field, value] : ChartFields(*chart))
        if (!chartBefore.count(field) || chartBefore.at(field) != value) seen.insert("chart:" + field);
    }
    ++ran;
    bool found = false;
    for (const std::string& s : seen) found |= s.rfind(what, 0) == 0;
    EXPECT_TRUE(found) << "wanted " << what << ", saw " << Joined(seen);
  };

  std::set<int> listed;
  for (const Case& c : buttons) listed.insert(c.id);
  for (bool onChart : {false, true}) {
    const std::string where = onChart ? "over the chart" : "over the board";
    // Every id of the bars' ranges: an enabled one must be listed.
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{ID_BTN_TOOL_MENU, ID_BTN_TOOL_LAST}, {ID_BTN_MIN1_KLINE, ID_BTN_CHART_LAST},
                                                                    {ID_BTN_WATCH_ALL, ID_BTN_BAR_LAST}, {ID_BTN_BOARD, ID_BTN_NAV_LAST},
                                                                    {ID_BTN_INFO_INDUSTRY, ID_BTN_INFO_LAST}, {ID_BTN_ALL_A_SHARES, ID_BTN_WATCH_LIST}})
      for (int id = from; id <= to; ++id) {
        ASSERT_EQ(OwnerOf(id, false), CommandOwner::Button) << id;
        if (listed.count(id)) continue;
        place(onChart);
        EXPECT_FALSE(frame->CommandEnabled(id)) << where << ": button " << id << " enabled, but no one said what it does";
      }
    for (const Case& c : buttons) {
      SCOPED_TRACE(where + ": button " + std::to_string(c.id));
      place(onChart);
      ASSERT_EQ(static_cast<bool>(chart), onChart);
      if (c.prepare) c.prepare();
      judge(onChart ? c.onChart : c.onBoard, c.id, c.option, [&] { frame->OnCommand(c.id); });
    }
    // Keys: the frame's accelerators as a user presses them (the action runs the command when enabled).
    for (QAction* a : frame->actions()) {
      if (a->shortcut().isEmpty() || !a->data().isValid()) continue;
      const int id = a->data().toInt();
      SCOPED_TRACE(where + ": key " + a->shortcut().toString().toStdString() + " " + std::to_string(id));
      if (id == ID_CALCULATOR) continue;  // the desktop's calculator: started, not tested
      const auto c = std::find_if(keys.begin(), keys.end(), [&](const Case& k) { return k.id == id; });
      place(onChart);
      if (c == keys.end()) {
        EXPECT_FALSE(frame->CommandEnabled(id)) << "enabled, but no one said what it does";
        continue;
      }
      if (c->prepare) c->prepare();
      judge(onChart ? c->onChart : c->onBoard, id, c->option, [&] { a->trigger(); });
    }
  }
  EXPECT_GT(ran, 80);
  place(false);
}
