// The main frame and the login dialog offscreen, against zorvan-testserver on 127.0.0.1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDateEdit>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSize>
#include <QTest>
#include <QWindow>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "app/alertsound.h"
#include "app/captionnewsmark.h"
#include "app/childframe.h"
#include "app/companyinfo.h"
#include "app/downloaddlg.h"
#include "app/framecommands.h"
#include "app/idleloader.h"
#include "app/infopages.h"
#include "app/keyboardwizarddlg.h"
#include "app/mainframe.h"
#include "app/mainmenu.h"
#include "app/messages.h"
#include "app/netsetdlg.h"
#include "app/pickedstocks.h"
#include "app/qtservices.h"
#include "app/risktipdlg.h"
#include "app/selserver.h"
#include "app/skin.h"
#include "app/updatehandoff.h"
#include "app_support.h"
#include "controls/dragdrop/draglistctrl.h"
#include "controls/edits/progressdlg.h"
#include "controls/grid/gridctrl.h"
#include "controls/grid/gridgeometry.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/conditionblock.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/quotes/ninerank.h"
#include "datastore/stockkind.h"
#include "formula/formularcontent.h"
#include "net/protocol.h"
#include "net/qt/qtsockettransport.h"
#include "net/qt/qtwebget.h"
#include "net/quotesession.h"
#include "net/webrequest.h"
#include "pickingui/formulapickdlgs.h"
#include "pickingui/quickselectdlg.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/services.h"
#include "quoteboard/nineshowdlg.h"
#include "quoteboard/reportview.h"
#include "support/qtwait.h"
#include "support/runcommand.h"
#include "support/tempdir.h"
#include "support/testserver.h"
#include "taview/hisminutedlg.h"
#include "taview/klineshowview.h"

namespace {

const std::string kTool = ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool";

using apptest::App;
using apptest::Recorder;

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    std::filesystem::create_directories(root.file("plugin"));
    std::filesystem::create_symlink(ZORVAN_BINARY_DIR "/plugin/libEncrypt.so", root.file("plugin/libEncrypt.so"));
  }
  void WriteConfig(const std::string& args) {
    ASSERT_EQ(zvtest::RunCommand(kTool + " --root " + root.path() + " config write " + args + " 2>&1"), "");
  }
  // A frame over the version 2 configuration.
  void CreateFrame(CMainFrame& frame) {
    WriteConfig("version=2");
    ASSERT_TRUE(frame.Create());
  }
  // The same, shown and exposed (at the size given, if any).
  void ShowFrame(CMainFrame& frame, QSize size = {}) {
    ASSERT_NO_FATAL_FAILURE(CreateFrame(frame));
    if (size.isValid()) frame.resize(size);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }
  zvtest::TempRoot root;
  Recorder prompt;
};

TEST_F(FrameTest, MissingConfigurationTellsTheUserAndStops) {
  CMainFrame frame;
  EXPECT_FALSE(frame.Create());
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0], "缺少配置信息，请联系客服处理。");
}

// What the session hands the frame for the user (a refusal, a pending login) is shown.
TEST_F(FrameTest, SessionWordsReachTheUser) {
  CMainFrame frame;
  static_cast<ISessionUi&>(frame).TellUser({zv::PI_ERROR, zv::Utf8ToGbk("帐号已在别处登录")});
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0], "帐号已在别处登录");
}

TEST_F(FrameTest, ConfigurationWithoutToolbarStartsWithEmptySubBars) {
  WriteConfig("tname=行情终端 version=4");
  CMainFrame frame;
  ASSERT_TRUE(frame.Create());
  EXPECT_TRUE(prompt.asked.empty());
  EXPECT_EQ(frame.windowTitle().toStdString(), "行情终端");
  EXPECT_EQ(frame.Endpoints().edition, 4);
  EXPECT_TRUE(frame.Config().subBars[0].empty() && frame.Config().subBars[1].empty());
}

namespace {

struct ShowCounter : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) ++count;
    return false;
  }
};

}  // namespace

// The frame installs its progress window: the stores' long work (the close-of-day job) shows in
// it, locked while it runs, and it is the headless default again once the frame is gone.
TEST_F(FrameTest, TheCloseOfDayJobShowsTheFramesProgressWindow) {
  WriteConfig("tname=Zorvan");
  zv::ManualClock clock(1797393600);  // Wednesday 2026-12-16 12:00 in Beijing
  zv::SetClock(&clock);
  {
    CMainFrame frame;
    ASSERT_TRUE(frame.Create());
    auto* window = dynamic_cast<CDataRecvDlg*>(&zv::Progress());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &frame);
    QStringList seen;
    QObject::connect(window, &QWidget::windowTitleChanged, [&](const QString& t) {
      seen << t;
      EXPECT_EQ(window->CanClose(), 0);  // locked while the job runs
    });
    ShowCounter shows;
    window->installEventFilter(&shows);
    frame.Stores().Doc().DoCloseJob();
    EXPECT_TRUE(seen.contains(QStringLiteral("沪深日线收盘作业"))) << seen.join(u',').toStdString();
    EXPECT_GE(shows.count, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->CanClose(), 1);
  }
  EXPECT_EQ(dynamic_cast<CDataRecvDlg*>(&zv::Progress()), nullptr);
  zv::SetClock(nullptr);
}

// Records, for every message box that is shown and that is raised, whether the frame's window
// was up (mapped) by then.
struct WindowUpAtBox : QObject {
  explicit WindowUpAtBox(QWidget* frame) : frame(frame) { QApplication::instance()->installEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!qobject_cast<QMessageBox*>(o) || !static_cast<QWidget*>(o)->isWindow()) return false;
    const bool up = frame->windowHandle() && frame->windowHandle()->isExposed();
    if (e->type() == QEvent::Show) atShow.push_back(up);
    if (e->type() == QEvent::ZOrderChange) atRaise.push_back(up);
    return false;
  }
  QWidget* frame;
  std::vector<bool> atShow, atRaise;
};

// What the stores tell without asking reaches the user through the frame: a damaged sector file
// kept aside and rebuilt at the start in a box beside the frame once it shows (nothing waits on
// the box), and a save of the settings that failed at the close in an OK box.
TEST_F(FrameTest, StoreWarningsReachTheUser) {
  WriteConfig("version=2");
  {
    CMainFrame frame;
    ASSERT_TRUE(frame.Create());
  }
  const std::string blocks = zv::StorePath("cfg\\block.dat");
  ASSERT_TRUE(zv::FileExists(blocks));
  {
    std::ofstream out(blocks, std::ios::binary | std::ios::trunc);
    out << std::string(4096, 'x');
  }
  prompt.asked.clear();
  {
    CMainFrame frame;
    ASSERT_TRUE(frame.Create());
    EXPECT_TRUE(prompt.asked.empty());
    const auto shown = [&] {
      std::vector<std::string> texts;
      for (QMessageBox* box : frame.findChildren<QMessageBox*>())
        if (box->isVisible()) texts.push_back(box->text().toStdString());
      return texts;
    };
    EXPECT_TRUE(shown().empty()) << "the note waits for the frame";
    // The box lies over the frame: owned by it, shown only once the frame's own window is up (a
    // window manager puts a box mapped before its owner under the owner as that comes up), and
    // raised after that (without a window manager, the frame raised after it would cover it).
    WindowUpAtBox watch(&frame);
    frame.show();
    ASSERT_TRUE(zvtest::WaitFor([&] { return !shown().empty(); }, 5000)) << "never shown";
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NE(shown()[0].find("cfg/block.dat 已损坏，已另存为"), std::string::npos) << shown()[0];
    EXPECT_EQ(watch.atShow, std::vector<bool>{true});
    ASSERT_TRUE(zvtest::WaitFor([&] { return !watch.atRaise.empty(); }, 5000)) << "never raised";
    EXPECT_TRUE(watch.atRaise.back());
    for (QMessageBox* box : frame.findChildren<QMessageBox*>()) EXPECT_EQ(box->parentWidget(), &frame);
    // The settings file cannot be replaced: a folder with something in it stands in its place.
    const std::string settings = zv::StorePath("cfg\\sysCfg.dat");
    std::filesystem::remove(settings);
    std::filesystem::create_directories(settings + "/inside");
  }
  EXPECT_EQ(prompt.asked, std::vector<std::string>{"系统配置文件 cfg/sysCfg.dat 保存失败"});
}

// Questions and boxes open over the frame once it shows, over the dialog the user works in
// beside it (the login again), or over the modal window open then, so that any window system
// keeps them above it and answering one leaves that window in front; not over the start-up's
// note on the empty sector file, which may close first.
TEST_F(FrameTest, PromptBoxesOpenOverTheFrameOrTheModalWindow) {
  CMainFrame frame;
  ASSERT_NO_FATAL_FAILURE(ShowFrame(frame));
  const std::string question = zv::Utf8ToGbk("本页面加载分析数据量较大");
  std::unique_ptr<QMessageBox> box(
      CQtPrompt::MakeBox(question, zv::Utf8ToGbk("提示"), zv::PB_OKCANCEL, zv::PI_QUESTION));
  EXPECT_EQ(box->parentWidget(), &frame);
  EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
  // The active window decides, unless it is a note.
  QDialog beside;  // a window of its own, as the login dialog is
  QMessageBox note(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("板块数据不存在"), QMessageBox::Ok,
                   &frame);
  note.setModal(false);
  const struct {
    QWidget* active;
    QWidget* owner;
  } cases[] = {{&beside, &beside}, {&note, &frame}, {&frame, &frame}};
  for (const auto& c : cases) {
    c.active->show();
    c.active->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.active)) << c.active->metaObject()->className();
    std::unique_ptr<QMessageBox> made(CQtPrompt::MakeBox(question, {}, zv::PB_OK, zv::PI_INFO));
    EXPECT_EQ(made->parentWidget(), c.owner) << c.active->metaObject()->className();
  }
  // Nor a minimised window, out of sight.
  beside.showMinimized();
  beside.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&beside));
  std::unique_ptr<QMessageBox> overMinimised(CQtPrompt::MakeBox(question, {}, zv::PB_OK, zv::PI_INFO));
  EXPECT_EQ(overMinimised->parentWidget(), &frame);
  beside.hide();
  note.hide();
  QDialog modal(&frame);
  modal.setModal(true);
  modal.show();
  std::unique_ptr<QMessageBox> over(CQtPrompt::MakeBox(question, {}, zv::PB_OK, zv::PI_INFO));
  EXPECT_EQ(over->parentWidget(), &modal);
}

// A dialog the terminal keeps opens again centred on the frame, also when the window system left
// its closed window elsewhere: under a window manager the risk tip of a login again was seen at
// the screen's corner, its window at (0, 0) while the dialog still had its centred place.
TEST_F(FrameTest, DialogsShownAgainOpenCentredOnTheFrame) {
  CMainFrame frame;
  ASSERT_NO_FATAL_FAILURE(ShowFrame(frame, {1200, 800}));
  CDialogPlacement placement;
  QApplication::instance()->installEventFilter(&placement);
  CRiskTipDlg tip(nullptr, &frame);
  for (int shown = 1; shown <= 2; ++shown) {
    tip.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tip)) << shown;
    const QPoint off = tip.windowHandle()->geometry().center() - frame.geometry().center();
    EXPECT_LE(off.manhattanLength(), 60) << shown << ": " << off.x() << "," << off.y();
    tip.done(QDialog::Accepted);
    tip.windowHandle()->setPosition(0, 0);  // where the window manager left the closed window
  }
}

// A note told while a modal window is open (the count after an export from 公式管理) must be
// closable there: a box beside the frame would be blocked until that window closes.
TEST_F(FrameTest, NotesWhileAModalWindowIsOpenAreBoxesOverIt) {
  CMainFrame frame;
  ASSERT_NO_FATAL_FAILURE(ShowFrame(frame));
  const auto framesBoxes = [&frame] { return frame.findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly).size(); };
  const qsizetype before = framesBoxes();
  zv::Notifier().Notify(zv::PI_INFO, zv::Utf8ToGbk("板块数据文件保存失败"));
  EXPECT_TRUE(prompt.asked.empty()) << "no modal window: a box beside the frame";
  EXPECT_EQ(framesBoxes(), before + 1);

  QDialog modal(&frame);
  modal.setModal(true);
  modal.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &modal);
  zv::Notifier().Notify(zv::PI_INFO, zv::Utf8ToGbk("一共在文件里写了8个公式"));
  EXPECT_EQ(prompt.asked, std::vector<std::string>{"一共在文件里写了8个公式"});
  EXPECT_EQ(framesBoxes(), before + 1) << "nothing more beside the blocked frame";
}

// The placeholder template opens an empty view that typing cannot fill.
TEST_F(FrameTest, PlaceholderTemplateOpensAnEmptyReadOnlyView) {
  CMainFrame frame;
  ASSERT_NO_FATAL_FAILURE(CreateFrame(frame));
  CChildFrame* child = frame.OpenPlaceholderFrame();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Resource(), IDR_MARROWIN_TEMPLATE);
  auto* view = qobject_cast<CMarrowinView*>(child->widget());
  ASSERT_NE(view, nullptr);
  QTest::keyClicks(view, "600000");
  EXPECT_TRUE(view->toPlainText().isEmpty());
  EXPECT_TRUE(view->isReadOnly());
}

// The pointer at the chart's right edge makes the first placeholder view the active one; moved
// anywhere else over the chart, it closes that view. Without a placeholder nothing changes.
TEST_F(FrameTest, ChartRightEdgePeeksAtThePlaceholderView) {
  CMainFrame frame;
  ASSERT_NO_FATAL_FAILURE(ShowFrame(frame, {1200, 800}));
  frame.Stores().Doc().m_stockData.AddOrRenameStock("600000", "A", "", KIND_SH_A);
  ASSERT_EQ(frame.OnShowStockChart("600000", 12), 0);
  CPlimoKlineShowView* chart = frame.FirstChartView();
  ASSERT_NE(chart, nullptr);
  QMdiSubWindow* chartFrame = frame.SubWindowOf(chart);
  ASSERT_NE(chartFrame, nullptr);
  QMdiArea* mdi = frame.MdiArea();
  const auto moveTo = [&](int x) {
    const QPointF at(x, chart->height() / 2);
    QMouseEvent e(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &e);
  };
  moveTo(chart->width() - 1);
  EXPECT_EQ(mdi->activeSubWindow(), chartFrame);

  const struct {
    int fromRight;  // pixels left of the view's right edge
    bool peeks;
  } cases[] = {{1, true}, {5, true}, {6, false}, {chart->width() / 2, false}};
  for (const auto& c : cases) {
    QPointer<CChildFrame> placeholder = frame.OpenPlaceholderFrame();
    ASSERT_TRUE(placeholder);
    QPointer<CChildFrame> second = frame.OpenPlaceholderFrame();  // only the first is meant
    mdi->setActiveSubWindow(chartFrame);
    moveTo(chart->width() - c.fromRight);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (c.peeks) {
      ASSERT_TRUE(placeholder) << c.fromRight;
      EXPECT_EQ(mdi->activeSubWindow(), placeholder.data()) << c.fromRight;
    } else {
      EXPECT_TRUE(!placeholder || placeholder->isHidden()) << c.fromRight;
      EXPECT_EQ(mdi->activeSubWindow(), chartFrame) << c.fromRight;
    }
    ASSERT_TRUE(second && !second->isHidden()) << c.fromRight;
    for (QPointer<CChildFrame> f : {placeholder, second})
      if (f) f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame.Views().placeholderViews, 0) << c.fromRight;
  }
}

TEST_F(FrameTest, ShowStockChartOpensOneChartViewAndReusesIt) {
  CMainFrame frame;
  ASSERT_NO_FATAL_FAILURE(CreateFrame(frame));
  CPlimoDoc& doc = frame.Stores().Doc();
  doc.m_stockData.AddOrRenameStock("600000", "A", "", KIND_SH_A);
  doc.m_stockData.AddOrRenameStock("000001", "B", "", KIND_SZ_A);
  EXPECT_EQ(frame.OnShowStockChart("600000", 12), 0);
  EXPECT_EQ(frame.ChartPeriod(), 5);
  EXPECT_EQ(doc.m_curStockCode, "600000");
  CPlimoKlineShowView* view = frame.FirstChartView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->m_strCode, "600000");
  EXPECT_EQ(view->m_nStockKind, KIND_SH_A);
  EXPECT_EQ(view->m_nPeriod, 5);
  ASSERT_EQ(frame.MdiArea()->subWindowList().size(), 1);
  EXPECT_EQ(frame.MdiArea()->activeSubWindow()->windowTitle().toStdString(), "A(600000)");

  frame.OnShowStockChart("000001", 40);  // key 0 keeps the period, the open view shows it
  EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 1);
  EXPECT_EQ(view->m_strCode, "000001");
  EXPECT_EQ(view->m_nStockKind, KIND_SZ_A);
  EXPECT_EQ(view->m_nPeriod, 5);
  frame.OnShowStockChart("000001", 49);  // key 9: month
  EXPECT_EQ(view->m_nPeriod, 7);

  // Closing the view leaves its period as the one the next view opens in.
  delete frame.MdiArea()->subWindowList().front();
  EXPECT_EQ(frame.FirstChartView(), nullptr);
  EXPECT_EQ(frame.ChartPeriod(), 7);
  frame.OnShowStockChart("600000", 10);
  ASSERT_NE(frame.FirstChartView(), nullptr);
  EXPECT_EQ(frame.FirstChartView()->m_nPeriod, 7);
}

// Bars that arrive for a stock reach every chart that shows it: each pane of the four-period
// split reads the five-minute history the session has just stored, not only the first chart.
TEST_F(FrameTest, ArrivedBarsReachEveryPaneThatShowsTheStock) {
  CMainFrame frame;
  ASSERT_NO_FATAL_FAILURE(CreateFrame(frame));
  CPlimoDoc& doc = frame.Stores().Doc();
  doc.m_stockData.AddOrRenameStock("600000", "A", "", KIND_SH_A);
  ASSERT_TRUE(apptest::WriteMovingDays(doc.KlineFiles(), "600000", KIND_SH_A, 300, 2023, 1, 2));
  ASSERT_EQ(frame.OnShowStockChart("600000", KIND_SH_A * 10 + 2), 0);
  frame.FirstChartView()->DoCommand(ID_KV_SPLIT_FOUR);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  std::map<int, CPlimoKlineShowView*> byPeriod;
  for (CPlimoKlineShowView* v : frame.Views().klineViews) byPeriod[v->m_nPeriod] = v;
  ASSERT_EQ(byPeriod.size(), 4u);
  ASSERT_TRUE(byPeriod.count(PERIOD_MIN5) && byPeriod.count(PERIOD_MIN60));
  EXPECT_NE(frame.FirstChartView()->m_nPeriod, PERIOD_MIN5);
  EXPECT_NE(frame.FirstChartView()->m_nPeriod, PERIOD_MIN60);

  // Five days of five-minute bars, as a reply writes them.
  std::vector<KlineRecord> bars;
  for (int d = 0; d < 5; ++d)
    for (int k = 0; k < 48; ++k) {
      KlineRecord b{};
      b.time = static_cast<int32_t>(zv::MakeLocalTime(2023, 12, 4 + d, k < 24 ? 9 : 13, k < 24 ? 30 : 0) +
                                    (k % 24 + 1) * 300);
      b.open = b.close = 10 + static_cast<float>(k % 7) / 10;
      b.high = b.close + 0.1f;
      b.low = b.close - 0.1f;
      b.volume = 100;
      b.amount = 100000;
      bars.push_back(b);
    }
  ASSERT_TRUE(WriteKline(doc.KlineFiles(), "600000", KIND_SH_A, bars.data(), static_cast<int>(bars.size()), false));
  const int before5 = byPeriod[PERIOD_MIN5]->m_barCount, before60 = byPeriod[PERIOD_MIN60]->m_barCount;
  frame.KlineShowStock("600000");
  EXPECT_EQ(byPeriod[PERIOD_MIN5]->m_barCount, before5 + 240);
  EXPECT_EQ(byPeriod[PERIOD_MIN60]->m_barCount, before60 + 20);
}

// The skin's left bar marks the active view: the board, a chart by what it shows, no button for
// a chart of several stocks; a chart opened by a double click takes the mark, and closing it
// gives the mark back to the board.
TEST_F(FrameTest, LeftBarMarksTheActiveView) {
  CMainFrame frame;
  ASSERT_NO_FATAL_FAILURE(ShowFrame(frame, {1200, 800}));
  frame.Stores().Doc().m_stockData.AddOrRenameStock("600000", "A", "", KIND_SH_A);
  frame.ProcessCommandLine();
  CPlimoReportView* board = frame.Board();
  ASSERT_NE(board, nullptr);
  board->ShowPage(REPORT_TAB_SH);
  ASSERT_EQ(board->GetPageRowCount(), 1);
  EXPECT_EQ(SkinLeftDefaultBar(), 0);

  GridRect cell;
  ASSERT_TRUE(board->Grid()->GetCellRect(1, 1, cell));
  QTest::mouseDClick(board->Grid()->viewport(), Qt::LeftButton, {},
                     QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
  CPlimoKlineShowView* chart = frame.FirstChartView();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(frame.ActiveView(), chart);
  EXPECT_EQ(SkinLeftDefaultBar(), 2) << "the day chart the double click opened";

  frame.OnShowStockChart("600000", KIND_SH_A * 10 + 1);  // the same view turns to the minute chart
  EXPECT_EQ(chart->m_nPeriod, PERIOD_MINUTE_CHART);
  EXPECT_EQ(SkinLeftDefaultBar(), 1);
  chart->EnterMultiStock();
  chart->ComposePicture();
  EXPECT_EQ(SkinLeftDefaultBar(), -1);
  chart->LeaveMultiStock();
  chart->ComposePicture();
  EXPECT_EQ(SkinLeftDefaultBar(), 1);

  frame.SubWindowOf(chart)->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(frame.FirstChartView(), nullptr);
  ASSERT_EQ(frame.ActiveView(), board);
  EXPECT_EQ(SkinLeftDefaultBar(), 0);
}

// A board button of the left bar marks itself, over the board and when it brings the board forward
// from a chart, and keeps the mark while the board stays in front; a chart coming forward takes it.
TEST_F(FrameTest, LeftBarBoardButtonKeepsItsMark) {
  std::filesystem::copy_file(ZORVAN_BINARY_DIR "/plugin/Skin.ini", SkinIniPath());
  CMainFrame frame;
  ASSERT_NO_FATAL_FAILURE(ShowFrame(frame, {1200, 800}));
  frame.Stores().Doc().m_stockData.AddOrRenameStock("600000", "A", "", KIND_SH_A);
  frame.ProcessCommandLine();
  CPlimoReportView* board = frame.Board();
  ASSERT_NE(board, nullptr);
  frame.OnShowStockChart("600000", KIND_SH_A * 10);
  CPlimoKlineShowView* chart = frame.FirstChartView();
  ASSERT_NE(chart, nullptr);
  const SkinBar left = ReadSkinSideBar("LeftBar", true);
  int buttons = 0;
  for (int i = 0; i < left.count; ++i) {
    const int id = left.ids[static_cast<size_t>(i)];
    if (BarButtonAction(id).kind != ButtonAction::ShortCode) continue;
    SCOPED_TRACE(id);
    ++buttons;
    frame.MdiArea()->setActiveSubWindow(frame.SubWindowOf(chart));
    ASSERT_EQ(frame.ActiveView(), chart);
    ASSERT_EQ(SkinLeftDefaultBar(), 2);
    ASSERT_TRUE(frame.OnCommand(id));  // as the skin sends a click on the bar
    ASSERT_EQ(frame.ActiveView(), board);
    EXPECT_EQ(SkinLeftDefaultBar(), i);
    frame.CommandStatesChanged();
    EXPECT_EQ(SkinLeftDefaultBar(), i);
    ASSERT_TRUE(frame.OnCommand(id));  // again, over the board
    EXPECT_EQ(SkinLeftDefaultBar(), i);
  }
  EXPECT_EQ(buttons, 6);
}

// The board's calls reach the frame's windows: Enter opens the chart, a period short code
// goes to the active chart view, F10 shows the stock's base-information text.
TEST_F(FrameTest, BoardOpensChartsBaseInformationAndChartPeriods) {
  CMainFrame frame;
  ASSERT_NO_FATAL_FAILURE(CreateFrame(frame));
  CPlimoDoc& doc = frame.Stores().Doc();
  doc.m_stockData.AddOrRenameStock("600000", "A", "", KIND_SH_A);
  doc.m_stockData.AddOrRenameStock("600001", "B", "", KIND_SH_A);
  frame.ProcessCommandLine();
  CPlimoReportView* board = frame.Board();
  ASSERT_NE(board, nullptr);
  board->ShowPage(REPORT_TAB_SH);
  ASSERT_EQ(board->GetPageRowCount(), 2);
  EXPECT_EQ(frame.FormulaColumnAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F6));

  board->Grid()->SetFocusRow(2);
  EXPECT_TRUE(board->OnBoardKey(Qt::Key_Return, Qt::NoModifier));
  CPlimoKlineShowView* chart = frame.FirstChartView();
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->m_strCode, "600001");
  ASSERT_EQ(frame.MdiArea()->activeSubWindow()->widget(), chart);
  board->RunShortCode("95");  // the 60-minute chart
  EXPECT_EQ(chart->m_nPeriod, 4);

  board->Grid()->SetFocusRow(1);
  board->OnCommand(ID_COMPANY_INFO);
  EXPECT_EQ(prompt.asked, std::vector<std::string>{"没有该股票的基本资料。"});
  EXPECT_EQ(frame.CompanyInfoWindow(), nullptr);
  std::filesystem::create_directories(root.file("data/sh/f10"));
  std::ofstream(root.file("data/sh/f10/600000.TXT"), std::ios::binary) << zv::Utf8ToGbk("公司概况：主营业务");
  board->OnCommand(ID_COMPANY_INFO);
  ASSERT_NE(frame.CompanyInfoWindow(), nullptr);
  EXPECT_EQ(frame.CompanyInfoWindow()->Text()->toPlainText(), QStringLiteral("公司概况：主营业务"));
  EXPECT_EQ(doc.m_curStockCode, "600000");
}

// The stores open without their staged steps; the frame's idle loader runs them one per turn
// of the event loop. The document's periodic work then feeds the status bar's strip, and the
// close-of-day job makes an open chart reload.
TEST_F(FrameTest, StagedLoadingInIdleTurnsAndTheDocumentReachesTheFrame) {
  CMainFrame frame;
  ASSERT_NO_FATAL_FAILURE(CreateFrame(frame));
  CPlimoDoc& doc = frame.Stores().Doc();
  EXPECT_EQ(doc.m_startupStep, 0);
  EXPECT_FALSE(zv::FileExists(ConditionIndexPath()));
  EXPECT_TRUE(frame.StartupLoader().Running());
  ASSERT_TRUE(zvtest::WaitFor([&] { return !frame.StartupLoader().Running(); }));
  EXPECT_EQ(frame.StartupLoader().Count(), 5);
  EXPECT_EQ(doc.m_startupStep, 5);
  EXPECT_TRUE(zv::FileExists(ConditionIndexPath()));

  const struct {
    const char* code;
    int kind;
    float price, prevClose, amount;
  } indexes[] = {{"1A0001", KIND_SH_INDEX, 3010, 3000, 2.5e10f}, {"399001", KIND_SZ_INDEX, 10400, 10500, 1.5e10f}};
  for (const auto& x : indexes) {
    doc.m_stockData.AddOrRenameStock(x.code, "I", "", x.kind);
    StockRecord* r = nullptr;
    ASSERT_TRUE(doc.m_stockData.FindStock(x.code, r, x.kind) && r);
    r->price = x.price;
    r->prevClose = x.prevClose;
    r->amount = x.amount;
  }
  doc.DoTimerWork();
  CMainStatusBar* bar = frame.StatusBar();
  EXPECT_FLOAT_EQ(bar->Index(0), 3010);
  EXPECT_FLOAT_EQ(bar->Change(0), 10);
  EXPECT_FLOAT_EQ(bar->Amount(0), 250);
  EXPECT_FLOAT_EQ(bar->Index(1), 10400);
  EXPECT_FLOAT_EQ(bar->Change(1), -100);
  EXPECT_FLOAT_EQ(bar->Amount(1), 150);
  EXPECT_EQ(CMainStatusBar::AmountText(bar->Amount(0)), "250.0亿");
  // With the third index present every amount keeps that unit: the strip and the bar's "亿" agree.
  doc.m_stockData.AddOrRenameStock("399005", "I", "", KIND_SZ_INDEX2);
  StockRecord* third = nullptr;
  ASSERT_TRUE(doc.m_stockData.FindStock("399005", third, KIND_SZ_INDEX2) && third);
  third->price = 5000;
  third->amount = 7e9f;
  doc.DoTimerWork();
  EXPECT_FLOAT_EQ(bar->Amount(0), 250);
  EXPECT_FLOAT_EQ(bar->Amount(1), 150);
  EXPECT_EQ(CMainStatusBar::AmountText(bar->Amount(0)), "250.0亿");

  // A day bar written after the chart loaded appears once the job tells the charts.
  doc.m_stockData.AddOrRenameStock("600000", "A", "", KIND_SH_A);
  frame.OnShowStockChart("600000", 12);
  CPlimoKlineShowView* view = frame.FirstChartView();
  ASSERT_NE(view, nullptr);
  const int before = view->m_barCount;
  ASSERT_TRUE(apptest::WriteMovingDays(doc.KlineFiles(), "600000", KIND_SH_A, 1, 2020, 3, 2));
  EXPECT_EQ(view->m_barCount, before);
  doc.Shell().NotifyChartWindows(200);
  EXPECT_EQ(view->m_barCount, before + 1);
}

// "键盘精灵返回报价牌": with the option on, a stock chosen in the wizard is shown on the board;
// off, it opens in a chart.
TEST_F(FrameTest, WizardOptionShowsTheChosenStockOnTheBoard) {
  CMainFrame frame;
  ASSERT_NO_FATAL_FAILURE(CreateFrame(frame));
  CPlimoDoc& doc = frame.Stores().Doc();
  doc.m_stockData.AddOrRenameStock("600001", "B", "", KIND_SH_A);
  doc.m_stockData.AddOrRenameStock("000001", "C", "", KIND_SZ_A);
  frame.ProcessCommandLine();
  CPlimoReportView* board = frame.Board();
  ASSERT_NE(board, nullptr);
  frame.runKeyboardWizard = [](char) {
    WizardChoice w;
    w.chosen = w.isStock = true;
    w.text = "600001";
    w.stockKind = KIND_SH_A;
    return w;
  };
  ASSERT_NE(frame.WizardReturnAction(), nullptr);
  EXPECT_EQ(FindMenuAction(frame.MainMenu(), 1022), frame.WizardReturnAction());
  EXPECT_FALSE(frame.WizardReturnsToBoard());
  frame.WizardReturnAction()->trigger();
  EXPECT_TRUE(frame.WizardReturnsToBoard());
  // Opening the menu keeps the option usable and shows it ticked.
  emit qobject_cast<QMenu*>(FindMenuAction(frame.MainMenu(), ID_TOGGLE_FULLSCREEN)->parent())->aboutToShow();
  EXPECT_TRUE(frame.WizardReturnAction()->isEnabled());
  EXPECT_TRUE(frame.WizardReturnAction()->isCheckable());
  EXPECT_TRUE(frame.WizardReturnAction()->isChecked());
  board->ShowPage(REPORT_TAB_SZ);
  EXPECT_EQ(frame.OnTypedKey('6'), 1);
  EXPECT_EQ(frame.FirstChartView(), nullptr);
  EXPECT_EQ(board->CurrentTab(), REPORT_TAB_SH);
  int index = -1;
  ASSERT_TRUE(board->FindRowByCode("600001", &index, KIND_SH_A));
  EXPECT_EQ(board->Grid()->GetFocusCell().row, index + 1);

  frame.WizardReturnAction()->trigger();
  EXPECT_EQ(frame.OnTypedKey('6'), 1);
  ASSERT_NE(frame.FirstChartView(), nullptr);
  EXPECT_EQ(frame.FirstChartView()->m_strCode, "600001");
}

// A character typed in the frame runs the board's own handling: "10" from the wizard is F10 too.
TEST_F(FrameTest, TypedTenOnTheFrameShowsTheBaseInformation) {
  CMainFrame frame;
  ASSERT_NO_FATAL_FAILURE(CreateFrame(frame));
  CPlimoDoc& doc = frame.Stores().Doc();
  doc.m_stockData.AddOrRenameStock("600000", "A", "", KIND_SH_A);
  frame.ProcessCommandLine();
  CPlimoReportView* board = frame.Board();
  ASSERT_NE(board, nullptr);
  board->ShowPage(REPORT_TAB_SH);
  board->Grid()->SetFocusRow(1);
  std::filesystem::create_directories(root.file("data/sh/f10"));
  std::ofstream(root.file("data/sh/f10/600000.TXT"), std::ios::binary) << zv::Utf8ToGbk("公司概况：主营业务");
  std::string typed;
  frame.runKeyboardWizard = [&](char c) {
    typed += c;
    WizardChoice w;
    w.chosen = true;
    w.text = "10";
    return w;
  };
  EXPECT_EQ(frame.OnTypedKey('1'), 1);
  EXPECT_EQ(typed, "1");
  ASSERT_NE(frame.CompanyInfoWindow(), nullptr);
  EXPECT_EQ(frame.CompanyInfoWindow()->Text()->toPlainText(), QStringLiteral("公司概况：主营业务"));
  EXPECT_EQ(frame.FirstChartView(), nullptr);
  EXPECT_EQ(frame.OnTypedKey('+'), 0);
  EXPECT_EQ(typed, "1");
}

class LoginTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_TRUE(server.Running());
    zv::WritePrivateProfileString("System", "URL", "news.xml", zv::StorePath("plugin\\Skin.ini"));
    const std::string base = "http://127.0.0.1:" + std::to_string(server.WebPort()) + "/qernwalz";
    WriteConfig("server=" + base + " bakserver=http://127.0.0.1:1/x infoserver=" + base +
                " welcome=欢迎");
  }
  void Start(IPasswordVault* vault = nullptr) {
    frame = std::make_unique<CMainFrame>(vault);
    ASSERT_TRUE(frame->Create()) << (prompt.asked.empty() ? "" : prompt.asked[0]);
    frame->runRiskTip = [this](CRiskTipDlg& tip) { riskTips.push_back(tip.Text()->toPlainText().toStdString()); };
    frame->ShowLoginDlg();
    dlg = frame->LoginDlg();
    ASSERT_TRUE(zvtest::WaitFor([&] { return dlg->ListLoaded(); }));
  }
  // Logs in as demo with the password to be kept, then reads the stored connection record.
  void LoginKeepingPassword(ConnConfig& record) {
    dlg->m_user->setText("demo");
    dlg->m_password->setText("demo");
    dlg->m_savePassword->setChecked(true);
    dlg->OnLogin();
    ASSERT_TRUE(zvtest::WaitFor([&] { return frame->FrameShown(); }));
    ASSERT_EQ(ReadConnConfig(record), 1);
  }
  zvtest::TestServer server{{"--web-port", "0", "--account", "demo:demo"}};
  std::unique_ptr<CMainFrame> frame;  // made once the plug-in is in place
  CLoginDlg* dlg = nullptr;
  std::vector<std::string> riskTips;  // texts of the risk tips shown
};

TEST_F(LoginTest, ListFromTheWebThenFromTheCacheAndLogin) {
  const std::string port = std::to_string(server.Port());
  server.Command("web servers A#127.0.0.1#1;Z#127.0.0.1#0;B#127.0.0.1#" + port + ";");
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(dlg->Servers().size(), 2u);  // the entry of port 0 is left out
  EXPECT_EQ(dlg->m_serverBox->count(), 2);
  EXPECT_EQ(dlg->m_serverBox->itemText(1), "B");
  dlg->m_serverBox->setCurrentIndex(1);
  dlg->m_user->setText("demo");
  dlg->m_password->setText("demo");
  dlg->OnLogin();
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->FrameShown(); }));
  EXPECT_TRUE(frame->Connected());
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_TRUE(zvtest::WaitFor([&] { return frame->Session()->Counters().stocksReceived > 0; }));
  // The status bar's news comes from the web role after the login.
  EXPECT_TRUE(zvtest::WaitFor([&] { return !frame->StatusBar()->ScrollText().isEmpty(); }));
  EXPECT_EQ(frame->StatusBar()->News().Items().size(), 3u);

  // The web role gone, the list comes from the cache with the saved server chosen.
  server.Command("web servers -");
  CLoginDlg again(*frame, frame->Endpoints());
  again.Init();
  ASSERT_TRUE(zvtest::WaitFor([&] { return again.ListLoaded(); }));
  ASSERT_EQ(again.Servers().size(), 2u);
  EXPECT_EQ(again.m_serverBox->currentIndex(), 1);
  EXPECT_EQ(again.m_user->text(), "demo");
}

TEST_F(LoginTest, ReturnInThePasswordFieldLogsInAgain) {
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg->m_user->setText("demo");
  dlg->m_password->setText("demo");
  dlg->activateWindow();
  dlg->m_password->setFocus();
  QTest::keyClick(dlg->m_password, Qt::Key_Return);
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->FrameShown() && frame->Connected(); }));
  ASSERT_TRUE(zvtest::WaitFor([&] { return !dlg->isVisible(); }));
  const int logins = frame->Session()->Counters().initPackages;
  // The login again over the running session, as the menu opens it.
  frame->ShowLoginDlg();
  ASSERT_TRUE(dlg->isVisible());
  ASSERT_TRUE(zvtest::WaitFor([&] { return dlg->ListLoaded(); }));
  dlg->m_password->setText("demo");
  dlg->m_password->setFocus();
  QTest::keyClick(dlg->m_password, Qt::Key_Return);
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->Session()->Counters().initPackages > logins; }));
  EXPECT_TRUE(zvtest::WaitFor([&] { return !dlg->isVisible(); }));
}

// The first login by the button (it takes the focus and passes it on to 脱机 once disabled); the
// login again opens with the password filled in (as a saved one is) and Return means 登录 there,
// never the button the focus passed to.
TEST_F(LoginTest, ReturnLogsInAgainAfterAFirstLoginByTheButton) {
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg->m_user->setText("demo");
  dlg->m_password->setText("demo");
  dlg->activateWindow();
  ASSERT_TRUE(zvtest::WaitFor([&] { return dlg->ListLoaded(); }));
  QTest::mouseClick(dlg->m_login, Qt::LeftButton);
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->FrameShown() && frame->Connected(); }));
  ASSERT_TRUE(zvtest::WaitFor([&] { return !dlg->isVisible(); }));
  const int logins = frame->Session()->Counters().initPackages;
  frame->ShowLoginDlg();
  ASSERT_TRUE(dlg->isVisible());
  ASSERT_TRUE(zvtest::WaitFor([&] { return dlg->ListLoaded(); }));
  // The password as a saved one fills it in: Return at once, wherever the dialog put the focus.
  dlg->m_password->setText("demo");
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  ASSERT_EQ(focus->window(), dlg);
  QTest::keyClick(focus, Qt::Key_Return);
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->Session()->Counters().initPackages > logins; }));
  EXPECT_TRUE(zvtest::WaitFor([&] { return !dlg->isVisible(); }));
}

// 重新登录 over a chart: when the login closes (and the board fills again behind the chart), the
// chart has the keyboard, with or without a window manager; Esc there brings the board forward.
TEST_F(LoginTest, TheChartHasTheKeyboardAfterTheLoginAgain) {
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg->m_user->setText("demo");
  dlg->m_password->setText("demo");
  dlg->OnLogin();
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->FrameShown() && frame->Connected(); }));
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  frame->OnShowStockChart("600000", KIND_SH_A * 10 + 2);
  CPlimoKlineShowView* chart = frame->FirstChartView();
  ASSERT_NE(chart, nullptr);
  QMdiSubWindow* chartWindow = frame->MdiArea()->activeSubWindow();
  chart->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(zvtest::WaitFor([&] { return QApplication::focusWidget() == chart; }));

  const int logins = frame->Session()->Counters().initPackages;
  ASSERT_TRUE(frame->OnCommand(ID_RELOGIN));
  ASSERT_TRUE(zvtest::WaitFor([&] { return dlg->ListLoaded() && QApplication::activeWindow() == dlg; }));
  dlg->m_password->setText("demo");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->Session()->Counters().initPackages > logins && !dlg->isVisible(); }));
  EXPECT_TRUE(zvtest::WaitFor([&] { return QApplication::focusWidget() == chart; }))
      << QApplication::focusWidget() << " instead of " << chart;
  EXPECT_EQ(frame->MdiArea()->activeSubWindow(), chartWindow);
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, Qt::Key_Escape);
  EXPECT_EQ(frame->ActiveView(), frame->Board());
}

// 登录 at the login again with the password left empty is refused before anything else: the
// running session stays connected.
TEST_F(LoginTest, RefusedInputAtTheLoginAgainKeepsTheSession) {
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg->m_user->setText("demo");
  dlg->m_password->setText("demo");
  ASSERT_TRUE(zvtest::WaitFor([&] { return dlg->ListLoaded(); }));
  dlg->OnLogin();
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->FrameShown() && frame->Connected(); }));
  frame->ShowLoginDlg();
  ASSERT_TRUE(zvtest::WaitFor([&] { return dlg->ListLoaded(); }));
  dlg->m_password->clear();
  prompt.asked.clear();
  dlg->OnLogin();
  EXPECT_EQ(prompt.asked, std::vector<std::string>{"用户名和密码不能为空。"});
  QTest::qWait(200);
  EXPECT_TRUE(frame->Connected());
  EXPECT_TRUE(dlg->m_login->isEnabled());
}

// Esc at the login again minimises the dialog; 重新登录 then brings it back in front, not
// minimised out of sight.
TEST_F(LoginTest, LoginAgainAfterEscComesBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg->m_user->setText("demo");
  dlg->m_password->setText("demo");
  dlg->OnLogin();
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->FrameShown() && frame->Connected(); }));
  ASSERT_TRUE(zvtest::WaitFor([&] { return !dlg->isVisible(); }));
  frame->OnCommand(ID_RELOGIN);
  ASSERT_TRUE(dlg->isVisible());
  QTest::keyClick(dlg, Qt::Key_Escape);
  ASSERT_TRUE(dlg->isMinimized());
  frame->OnCommand(ID_RELOGIN);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_FALSE(dlg->isMinimized());
  EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
}

TEST_F(LoginTest, WrongPasswordShowsTheServersText) {
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg->m_user->setText("demo");
  dlg->m_password->setText("wrong");
  dlg->OnLogin();
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->Session()->Counters().refusedLogins > 0; }));
  ASSERT_TRUE(zvtest::WaitFor([&] { return dlg->m_login->isEnabled(); }));
  EXPECT_FALSE(frame->FrameShown());
  EXPECT_EQ(dlg->StatusText().toStdString(), "用户名/密码错误");
}

TEST_F(LoginTest, OfflineStartShowsTheFrame) {
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg->OnOffline();
  EXPECT_TRUE(frame->FrameShown());
  EXPECT_FALSE(frame->Connected());
  EXPECT_FALSE(dlg->isVisible());
}

TEST_F(LoginTest, PasswordNotRememberedWithoutKeyring) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ConnConfig record;
  ASSERT_NO_FATAL_FAILURE(LoginKeepingPassword(record));
  EXPECT_EQ(record.savePassword, 0);  // no vault installed: nothing kept
  EXPECT_EQ(record.password[0], '\0');
  EXPECT_EQ(dlg->m_passwordNote->text().toStdString(), "没有可用的密钥环，密码未保存。");
}

// The vault the frame was made with is the one its login dialog keeps the password in and reads
// it back from; nothing reaches the file.
TEST_F(LoginTest, PasswordRememberedInTheFramesVault) {
  struct MapVault : IPasswordVault {
    bool Store(const std::string& k, const std::string& p) override {
      kept[k] = p;
      return true;
    }
    bool Fetch(const std::string& k, std::string& p) override {
      if (!kept.count(k)) return false;
      p = kept[k];
      return true;
    }
    void Erase(const std::string& k) override { kept.erase(k); }
    std::map<std::string, std::string> kept;
  } vault;
  ASSERT_NO_FATAL_FAILURE(Start(&vault));
  ConnConfig record;
  ASSERT_NO_FATAL_FAILURE(LoginKeepingPassword(record));
  EXPECT_EQ(record.savePassword, 1);
  EXPECT_EQ(record.password[0], '\0');
  EXPECT_EQ(vault.kept[kLoginPasswordKey], "demo");
  EXPECT_TRUE(dlg->m_passwordNote->text().isEmpty());
  CLoginDlg again(*frame, frame->Endpoints(), &vault);
  again.Init();
  EXPECT_EQ(again.m_password->text(), "demo");
  EXPECT_TRUE(again.m_savePassword->isChecked());
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The chart's requests as the server saw them: subscriptions (24, 25), minute data (5) and
// bars (4 day, 8 five-minute), in order.
// Other windows ask for the indices' minutes too: only items naming one of `codes` count.
std::vector<std::string> ChartRequests(zvtest::TestServer& server, const std::vector<std::string>& codes) {
  std::vector<std::string> out;
  std::istringstream in(server.Command("requests"));
  std::string item;
  in >> item;  // "ok"
  while (in >> item)
    for (const char* type : {"4:", "5:", "8:", "24:", "25:"})
      for (const std::string& code : codes)
        if (item.rfind(type, 0) == 0 && item.find(code) != std::string::npos) out.push_back(item);
  return out;
}

// The frame hands its data host the web server the login chose: a notice's files from there are
// fetched and applied (both versions stored), not refused as foreign.
TEST_F(LoginTest, DataNoticeFilesFromTheLoginsWebServerAreApplied) {
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg->m_user->setText("demo");
  dlg->m_password->setText("demo");
  dlg->OnLogin();
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->Session()->Counters().initPackages > 0; }, 20000));
  const std::string base = "http://127.0.0.1:" + std::to_string(server.WebPort()) + "/data/";
  ASSERT_EQ(server.Command("send data-notice 2026121600001-p " + base + "power.dat 2026121600001-f " + base +
                           "cwsj.fin"),
            "ok 1");
  const std::string ini = zv::StorePath("cfg\\system.ini");
  const bool applied = zvtest::WaitFor([&] {
    return zv::GetPrivateProfileString("PLIMO", "power", "", ini) == "2026121600001-p" &&
           zv::GetPrivateProfileString("PLIMO", "fin", "", ini) == "2026121600001-f";
  }, 20000);
  std::string log;
  zv::ReadWholeFile(zv::StorePath("log.txt"), log);
  EXPECT_TRUE(applied) << log.substr(std::min(log.find("data "), log.size()));
}

TEST_F(LoginTest, ChartViewAsksForItsStockAndTheAnswersFillIt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg->m_user->setText("demo");
  dlg->m_password->setText("demo");
  dlg->OnLogin();
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->Session()->Counters().initPackages > 0; }, 20000));
  CPlimoDoc& doc = frame->Stores().Doc();
  StockRecord* rec = nullptr;
  ASSERT_GT(doc.m_stockData.GetStockByIndex(KIND_SH_A, 1, rec), 0);
  const std::string other = zv::FieldString(rec->code, sizeof rec->code);
  ASSERT_NE(other, "600000");
  const std::vector<std::string> codes = {"600000", other};
  ASSERT_TRUE(zvtest::WaitFor([&] { return ChartRequests(server, codes).empty(); }));
  frame->OnShowStockChart("600000", 10);
  CPlimoKlineShowView* view = frame->FirstChartView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->m_nPeriod, 5);
  std::vector<std::string> seen;
  auto collect = [&] {
    for (const std::string& r : ChartRequests(server, codes)) seen.push_back(r);
  };
  ASSERT_TRUE(zvtest::WaitFor([&] {
    collect();
    return view->m_nBars > 100;
  }, 20000)) << view->m_nBars;
  // The answer shows the stock again, which asks for no bars a second time. In trading hours a
  // pushed tick may show it once more while the bars are on their way: that repeat is no new ask.
  QTest::qWait(300);
  collect();
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"24:SH600000", "5:600000", "4:600000"}));
  const int32_t last = view->m_pBars[static_cast<size_t>(view->m_nBars - 1)].time;
  EXPECT_GT(last, static_cast<int32_t>(zv::Clock().Now()) - 10 * 86400) << "the server's recent bars are shown";

  // Enter on a day bar under the cross-hair: that day's minutes come into the frame's window.
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Left);
  QTest::keyClick(view, Qt::Key_Left);
  const int32_t day = view->m_pBars[static_cast<size_t>(view->Kline()->m_cursorBar)].time;
  QTest::keyClick(view, Qt::Key_Return);
  CHisMinuteDlg* minutes = nullptr;
  ASSERT_TRUE(zvtest::WaitFor([&] {
    minutes = frame->HasHisMinuteDialog() ? view->Host()->HisMinuteDialog() : nullptr;
    return minutes && minutes->Data();
  }, 10000));
  EXPECT_EQ(minutes->Data()->code, "600000");
  ASSERT_FALSE(minutes->Data()->points.empty());
  EXPECT_EQ(zv::LocalTm(minutes->Data()->date).tm_yday, zv::LocalTm(day).tm_yday);
  EXPECT_EQ(minutes->DayBar().time, day);

  // Another stock in the same view: the old one is dropped once the new one is subscribed.
  view->ShowStock(other, true, true);
  seen.clear();
  ASSERT_TRUE(zvtest::WaitFor([&] {
    collect();
    return view->m_strCode == other && view->m_nBars > 100 && seen.size() >= 4;
  }, 20000)) << view->m_strCode << " " << view->m_nBars;
  QTest::qWait(300);
  collect();
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"25:SH600000", "24:SH" + other, "5:" + other, "4:" + other}));
}

// 叠加对应大盘 on the minute chart puts the index on the session's push list (what a reconnect and
// a login again subscribe anew) and asks for its minutes; taking the overlay away takes it off.
TEST_F(LoginTest, AnIndexLaidOverTheMinuteChartIsOnThePushListWhileItIsShown) {
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg->m_user->setText("demo");
  dlg->m_password->setText("demo");
  dlg->OnLogin();
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->Session()->Counters().initPackages > 0; }, 20000));
  frame->OnShowStockChart("600000", 10);
  CPlimoKlineShowView* view = frame->FirstChartView();
  ASSERT_NE(view, nullptr);
  view->SetPeriod(PERIOD_MINUTE_CHART);
  auto pushed = [&] {
    const std::vector<StockCodeEntry>& list = frame->Session()->PushList();
    return std::any_of(list.begin(), list.end(), [](const StockCodeEntry& e) {
      return std::string(e.text, strnlen(e.text, sizeof e.text)) == "SH1A0001";
    });
  };
  ASSERT_FALSE(pushed());
  const std::vector<std::string> index = {"1A0001"};
  ASSERT_TRUE(zvtest::WaitFor([&] { return ChartRequests(server, index).empty(); }));

  view->DoCommand(ID_KV_OVERLAY_INDEX);
  ASSERT_EQ(view->Minute()->m_overlayCount, 1);
  EXPECT_TRUE(pushed());
  EXPECT_EQ(frame->KlineViews().at(0).minuteOverlays, index);
  std::vector<std::string> seen;
  EXPECT_TRUE(zvtest::WaitFor([&] {
    for (const std::string& r : ChartRequests(server, index)) seen.push_back(r);
    return std::find(seen.begin(), seen.end(), "24:SH1A0001") != seen.end();
  }));
  // The login's own ask for the index's minutes may reach the server only now.
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"5:1A0001", "24:SH1A0001"}));

  view->DoCommand(ID_KV_REMOVE_OVERLAY);
  EXPECT_EQ(view->Minute()->m_overlayCount, 0);
  EXPECT_FALSE(pushed());
  seen.clear();
  EXPECT_TRUE(zvtest::WaitFor([&] {
    for (const std::string& r : ChartRequests(server, index)) seen.push_back(r);
    return !seen.empty();
  }));
  EXPECT_EQ(seen, std::vector<std::string>{"25:SH1A0001"});
}

TEST_F(LoginTest, BoardFillsAndTheWizardFindsATypedCode) {
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg->m_user->setText("demo");
  dlg->m_password->setText("demo");
  dlg->OnLogin();
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->FrameShown(); }));
  CPlimoReportView* board = frame->Board();
  ASSERT_NE(board, nullptr);
  // The page fills as the initial package is applied, not at the board's next refresh.
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->Session()->Counters().initPackages > 0; }, 20000));
  EXPECT_EQ(board->GetPageRowCount(), frame->Stores().Doc().m_stockData.GetStockCount(KIND_SH_A));
  EXPECT_GT(board->GetPageRowCount(), 100);
  // Timer 101 after the initial package builds the wizard's index from the stock table.
  CPlimoDoc& doc = frame->Stores().Doc();
  ASSERT_TRUE(zvtest::WaitFor([&] { return doc.m_keyCodes.size() > 100 && !frame->WizardIndexTimerRunning(); }));

  CKeyboardWizardDlg wizard(doc, frame.get());
  wizard.SetFirstChar('6');
  wizard.show();
  EXPECT_EQ(wizard.Edit()->text(), "6");
  EXPECT_EQ(wizard.Edit()->selectedText(), "");
  QTest::keyClicks(wizard.Edit(), "00000");
  EXPECT_EQ(wizard.Edit()->text(), "600000");
  ASSERT_GE(wizard.Search().RowCount(), 1);
  EXPECT_STREQ(wizard.Search().RowItem(0)->key, "600000");
  EXPECT_EQ(wizard.List()->count(), wizard.Search().RowCount());
  QTest::keyClick(wizard.Edit(), Qt::Key_Return);
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
  ASSERT_TRUE(wizard.Chosen());
  EXPECT_EQ(wizard.Choice().text, "600000");
  EXPECT_TRUE(wizard.Choice().isStock);
  EXPECT_EQ(wizard.Choice().stockKind, KIND_SH_A);
  EXPECT_EQ(doc.m_curStockKind, KIND_SH_A);

  // Deleting the last character closes the window without a choice.
  CKeyboardWizardDlg second(doc, frame.get());
  second.SetFirstChar('a');
  second.show();
  EXPECT_EQ(second.Edit()->text(), "A");
  EXPECT_TRUE(second.Search().LettersMode());
  QTest::keyClick(second.Edit(), Qt::Key_Backspace);
  EXPECT_EQ(second.result(), QDialog::Rejected);
  EXPECT_FALSE(second.Chosen());

  // A digit typed on the board goes to the wizard; a short code runs on the board.
  std::string typed;
  frame->runKeyboardWizard = [&](char c) {
    typed += c;
    WizardChoice w;
    w.chosen = true;
    w.text = "61";
    return w;
  };
  board->ShowPage(REPORT_TAB_SZ);
  frame->activateWindow();
  board->Grid()->setFocus();
  ASSERT_TRUE(zvtest::WaitFor([&] { return QApplication::focusWidget() == board->Grid(); }));
  QTest::keyClick(board->Grid(), Qt::Key_6, Qt::NoModifier);
  EXPECT_EQ(typed, "6");
  EXPECT_EQ(board->CurrentTab(), REPORT_TAB_SH);
  QTest::keyClick(board->Grid(), Qt::Key_Down);  // not a character: the grid keeps it
  QTest::keyClick(board->Grid(), Qt::Key_Period);
  EXPECT_EQ(typed, "6");
  EXPECT_EQ(frame->OnTypedKey('-'), 0);

  // Picked stocks: the condition page, the document's list, the page sent twice.
  server.Command("requests");
  auto item = [](const char* code, int kind) {
    StockListItem it{};
    std::strncpy(it.code, code, sizeof it.code - 1);
    it.kind = kind;
    return it;
  };
  frame->SetPickedStocks({item("600000", KIND_SH_A), item("000001", KIND_SZ_A)});
  EXPECT_EQ(board->CurrentTab(), REPORT_TAB_CONDITION);
  ASSERT_EQ(doc.m_pickedStocks.size(), 2u);
  EXPECT_EQ(board->State().m_pageStockMaps[2].size(), 2u);
  std::string requests;
  ASSERT_TRUE(zvtest::WaitFor([&] {
    requests += server.Command("requests");
    return Count(requests, "52:SH600000") >= 2;
  }));
  EXPECT_EQ(Count(requests, "52:SH600000"), 2u) << requests;

  // A server notice: the chime, then the caption's news mark flashes every second.
  EXPECT_FALSE(frame->NoticeFlashRunning());
  server.Command("send notify 7");
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->NoticeFlashRunning(); }));
  EXPECT_EQ(frame->AlertSound()->Plays(), 1);
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->NewsMark()->Flash(); }, 30000));
  ASSERT_TRUE(zvtest::WaitFor([&] { return !frame->NewsMark()->Flash(); }, 30000));
}

// 查看 of the quick-select dialog: the picked page goes out as a message, then once more zero-filled.
TEST_F(LoginTest, QuickSelectViewSendsThePickedPageTwice) {
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg->m_user->setText("demo");
  dlg->m_password->setText("demo");
  dlg->OnLogin();
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->FrameShown(); }));
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->Session()->Counters().initPackages > 0; }, 20000));
  CPlimoDoc& doc = frame->Stores().Doc();
  ASSERT_TRUE(apptest::WriteMovingDays(doc.KlineFiles(), "600000", KIND_SH_A, 12, 2024, 3, 4));
  auto* f = new CFormularContent;
  f->m_name = "ANYCLOSE";
  f->m_source = "c>0;";
  f->ResetPeriodParams();
  doc.m_formulaLists[FORMULAR_CONDITION].push_back(f);
  frame->PickingHost().Hooks().runModal = [f](QDialog& d) {
    static_cast<CStockPickerDlg&>(d).m_pFormula = f;
    return static_cast<int>(QDialog::Accepted);
  };
  server.Command("requests");
  ASSERT_TRUE(frame->OnCommand(ID_STOCK_PICKER));
  frame->PickingHost().Hooks().runModal = nullptr;
  CQuickSelectDlg* quick = frame->PickingHost().QuickSelectDialog();
  ASSERT_NE(quick, nullptr);
  ASSERT_TRUE(quick->m_view->isEnabled()) << quick->m_status->text().toStdString();
  quick->m_view->click();
  EXPECT_EQ(frame->Board()->CurrentTab(), REPORT_TAB_CONDITION);
  ASSERT_EQ(doc.m_pickedStocks.size(), 1u);
  std::string requests;
  ASSERT_TRUE(zvtest::WaitFor([&] {
    requests += server.Command("requests");
    return Count(requests, "52:SH600000") >= 2;
  }));
  EXPECT_EQ(Count(requests, "52:SH600000"), 2u) << requests;
}

TEST(CaptionNewsMark, AreasAndFlash) {
  App();
  EXPECT_EQ(CCaptionNewsMark::HitArea(0), 0);
  EXPECT_EQ(CCaptionNewsMark::HitArea(59), 0);
  EXPECT_EQ(CCaptionNewsMark::HitArea(65), -1);
  EXPECT_EQ(CCaptionNewsMark::HitArea(70), 1);
  EXPECT_EQ(CCaptionNewsMark::HitArea(140), -1);
  CCaptionNewsMark mark;
  const QImage off = mark.Render();
  mark.SetFlash(true);
  const QImage on = mark.Render();
  // The notice icon sits at the left edge only while flashing; the site text never moves.
  EXPECT_NE(on.copy(0, 0, 16, 20), off.copy(0, 0, 16, 20));
  EXPECT_EQ(on.copy(70, 0, 100, 20), off.copy(70, 0, 100, 20));
}

// Three quote servers whose welcome comes at once, after 120 ms and after 300 ms, and one that
// refuses connections: five probes each, ranked by the sums. The sums lie 600 ms apart or more:
// on a loaded machine the fast server's own replies can be late by a few hundred milliseconds.
class SelectionTest : public FrameTest {
 protected:
  std::vector<ServerEntry> Entries() {
    return {{"slow", "127.0.0.1", slow.Port()},
            {"dead", "127.0.0.1", 1},
            {"medium", "127.0.0.1", medium.Port()},
            {"fast", "127.0.0.1", fast.Port()}};
  }
  zvtest::TestServer fast;
  zvtest::TestServer medium{{"--slow-welcome", "120"}};
  zvtest::TestServer slow{{"--slow-welcome", "300"}};
};

TEST_F(SelectionTest, RanksByTheSumOfFiveWelcomes) {
  ASSERT_TRUE(fast.Running() && medium.Running() && slow.Running());
  CSelServer sel;
  std::vector<std::string> winners;
  sel.SetServerList(Entries(), "demo", "demo", [&](const std::string& name) { winners.push_back(name); });
  sel.Open(false);
  EXPECT_TRUE(sel.Measuring());
  EXPECT_EQ(sel.CellText(0, 1).toStdString(), "slow(127.0.0.1)");
  EXPECT_EQ(sel.CellText(0, 2).toStdString(), "正在连接...");
  ASSERT_TRUE(zvtest::WaitFor([&] { return !sel.Measuring(); }));
  ASSERT_EQ(winners, std::vector<std::string>{"fast"});
  const auto& rows = sel.Rows();
  ASSERT_EQ(rows.size(), 4u);
  const char* order[] = {"fast", "medium", "slow", "dead"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rows[i].server.name, order[i]) << i;
  EXPECT_EQ(rows[0].replies, 5);
  EXPECT_EQ(rows[1].replies, 5);
  EXPECT_GE(rows[1].total, 500u);  // five waits of about 120 ms (timers may fire a little early)
  EXPECT_GE(rows[2].total, 1000u);  // five waits of about 300 ms, or fewer answers and a penalty
  EXPECT_EQ(rows[3].replies, 0);
  EXPECT_EQ(rows[3].total, 2500u);
  EXPECT_EQ(sel.CellText(0, 0).toStdString(), "1");
  EXPECT_EQ(sel.CellText(0, 1).toStdString(), "fast(127.0.0.1)");
  EXPECT_EQ(sel.CellText(0, 2).toStdString(), "快(" + std::to_string(rows[0].total) + ")");
  EXPECT_EQ(sel.CellText(0, 3).toStdString(), "空闲");
  EXPECT_EQ(sel.CellText(3, 2).toStdString(), "未知");
  EXPECT_EQ(sel.CellText(3, 3).toStdString(), "未知");

  // "测试" measures again from zero.
  sel.OnTest();
  EXPECT_TRUE(sel.Measuring());
  for (const ServerProbe& r : sel.Rows()) EXPECT_EQ(r.replies, 0);
  EXPECT_EQ(sel.CellText(0, 2).toStdString(), "正在连接...");
  ASSERT_TRUE(zvtest::WaitFor([&] { return !sel.Measuring(); }));
  EXPECT_EQ(winners.size(), 2u);
  EXPECT_EQ(sel.Rows()[0].server.name, "fast");
}

TEST_F(SelectionTest, LoginDialogTakesTheFastestOnItsOwn) {
  WriteConfig("server=http://127.0.0.1:1/x bakserver=http://127.0.0.1:1/y");
  CMainFrame frame;
  ASSERT_TRUE(frame.Create());
  CLoginDlg* dlg = frame.LoginDlg();
  dlg->SetServers(Entries());
  EXPECT_EQ(dlg->m_serverBox->currentText().toStdString(), "slow");
  ASSERT_TRUE(zvtest::WaitFor([&] { return dlg->ServerSelection() && dlg->ServerSelection()->Opened(); }));
  EXPECT_FALSE(dlg->ServerSelection()->isVisible());
  ASSERT_TRUE(zvtest::WaitFor([&] { return !dlg->ServerSelection()->Measuring(); }));
  EXPECT_EQ(dlg->m_serverBox->currentText().toStdString(), "fast");

  // Opened by the user it is shown, and a login under way keeps the user's choice.
  dlg->m_serverBox->setCurrentIndex(0);
  dlg->OnSelectServer();
  EXPECT_TRUE(dlg->ServerSelection()->isVisible());
  dlg->m_user->clear();
  dlg->OnLogin();  // refused for the empty user name, but the dialog is busy now
  ASSERT_TRUE(zvtest::WaitFor([&] { return !dlg->ServerSelection()->Measuring(); }));
  EXPECT_EQ(dlg->m_serverBox->currentText().toStdString(), "slow");
  EXPECT_TRUE(dlg->ServerSelection()->isVisible());
}

TEST_F(FrameTest, ProxySettingsKeptInTheConnectionRecord) {
  {
    CNetSetDlg dlg;
    EXPECT_FALSE(dlg.m_useCheck->isChecked());
    EXPECT_EQ(dlg.m_portEdit->text(), "80");
    EXPECT_FALSE(dlg.m_hostEdit->isEnabled());
    dlg.m_useCheck->click();
    EXPECT_TRUE(dlg.m_hostEdit->isEnabled());
    EXPECT_FALSE(dlg.m_userEdit->isEnabled());
    dlg.m_authCheck->click();
    EXPECT_TRUE(dlg.m_userEdit->isEnabled());
    dlg.m_hostEdit->setText("proxy.local");
    dlg.m_types[3]->setChecked(true);
    dlg.m_userEdit->setText("u");
    dlg.m_portEdit->setText("70000");
    EXPECT_FALSE(dlg.OnOK());  // out of range: told, the dialog stays
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(root.file("cfg/conCfg.dat")));
    dlg.m_portEdit->setText("3128");
    EXPECT_TRUE(dlg.OnOK());
  }
  ProxyConfig p{};
  ASSERT_EQ(CProxyConfig().Load(p), 1);
  EXPECT_EQ(p.useProxy, 1);
  EXPECT_STREQ(p.host, "proxy.local");
  EXPECT_EQ(p.port, 3128);
  EXPECT_EQ(p.type, 4);
  EXPECT_EQ(p.auth, 1);
  EXPECT_STREQ(p.user, "u");
  // Switched off, the fields stay for the next time.
  CNetSetDlg again;
  EXPECT_TRUE(again.m_useCheck->isChecked());
  EXPECT_EQ(again.m_hostEdit->text(), "proxy.local");
  EXPECT_TRUE(again.m_types[3]->isChecked());
  again.m_useCheck->click();
  EXPECT_TRUE(again.OnOK());
  ASSERT_EQ(CProxyConfig().Load(p), 1);
  EXPECT_EQ(p.useProxy, 0);
  EXPECT_EQ(p.port, 3128);
}

TEST_F(FrameTest, UpdateCheckAskedOnlyWithAnUpdateService) {
  zvtest::TestServer web{{"--web-port", "0"}};
  ASSERT_TRUE(web.Running());
  const std::string base = "http://127.0.0.1:" + std::to_string(web.WebPort()) + "/qernwalz/";
  web.Command("web update 9.0 TRUE");
  CQtWebGet get;
  std::filesystem::create_directories(root.file("cfg"));
  const std::string ini = zv::StorePath("cfg\\system.ini");
  zv::WritePrivateProfileString("update", "version", "1.0", ini);
  EXPECT_EQ(CheckForUpdate(get, base, 2000), 0);  // no [update] URL: nothing asked
  zv::WritePrivateProfileString("update", "URL", "update.xml", ini);
  EXPECT_EQ(CheckForUpdate(get, base, 2000), 2);
  web.Command("web update 9.0 FALSE");
  EXPECT_EQ(CheckForUpdate(get, base, 2000), 1);
  zv::WritePrivateProfileString("update", "version", "9.0", ini);
  EXPECT_EQ(CheckForUpdate(get, base, 2000), 0);
  // No updater in the data root: nothing runs.
  EXPECT_FALSE(StartUpdater(base));
}

TEST_F(FrameTest, PendingUpdaterInstalledOnlyWithItsDigest) {
  const std::string pending = root.file("Update.exe.upg"), updater = root.file("Update.exe");
  auto write = [](const std::string& path, const std::string& bytes, int mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), static_cast<mode_t>(mode));
  };
  std::filesystem::create_directories(root.file("cfg"));
  const std::string ini = zv::StorePath("cfg\\system.ini");
  write(pending, "#!/bin/sh\nexit 0\n", 0755);
  EXPECT_FALSE(InstallPendingUpdater());  // no digest in the settings
  // sha256 of "#!/bin/sh\nexit 0\n"
  const std::string digest = zvtest::RunCommand("sha256sum " + pending + " | cut -c1-64");
  ASSERT_EQ(digest.size(), 65u);
  zv::WritePrivateProfileString("update", "sha256", std::string(64, '0'), ini);
  EXPECT_FALSE(InstallPendingUpdater());  // another digest
  EXPECT_TRUE(std::filesystem::exists(pending));
  zv::WritePrivateProfileString("update", "sha256", digest.substr(0, 64), ini);
  write(updater, "old", 0755);
  EXPECT_FALSE(InstallPendingUpdater());  // an existing updater is not replaced
  std::filesystem::remove(updater);
  EXPECT_TRUE(InstallPendingUpdater());
  EXPECT_FALSE(std::filesystem::exists(pending));
  EXPECT_TRUE(IsTrustedProgram(updater));
  struct Case {
    int mode;
    bool trusted;
  } cases[] = {{0755, true}, {0775, false}, {0757, false}, {0644, false}};
  for (const Case& c : cases) {
    ::chmod(updater.c_str(), static_cast<mode_t>(c.mode));
    std::string why;
    EXPECT_EQ(IsTrustedProgram(updater, &why), c.trusted) << std::oct << c.mode << " " << why;
  }
  ::chmod(updater.c_str(), 0755);
  ::chmod(root.path().c_str(), 0777);  // another user could put a program of theirs in its place
  EXPECT_FALSE(IsTrustedProgram(updater));
  ::chmod(root.path().c_str(), 0700);
  std::filesystem::create_symlink(updater, root.file("link"));
  EXPECT_FALSE(IsTrustedProgram(root.file("link")));
  EXPECT_FALSE(IsTrustedProgram(root.file("none")));
}

TEST(IdleLoader, OneStepPerTurnUntilDone) {
  App();
  CIdleLoader loader;
  std::vector<int> counts;
  int timerTicks = 0;
  QTimer other;  // other events keep running between the steps
  QObject::connect(&other, &QTimer::timeout, [&] { ++timerTicks; });
  other.start(0);
  loader.Start([&](int count) {
    counts.push_back(count);
    return count < 4;
  });
  EXPECT_TRUE(loader.Running());
  ASSERT_TRUE(zvtest::WaitFor([&] { return !loader.Running(); }));
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_GE(timerTicks, 4);
  // A step that throws ends the loading, not the program.
  loader.Start([](int) -> bool { throw std::runtime_error("step"); });
  EXPECT_FALSE(loader.OnIdle());
  EXPECT_FALSE(loader.Running());
}

TEST_F(LoginTest, ShortCode81OpensTheRankingWhichTheServersAnswerOrders) {
  server.Command("web servers B#127.0.0.1#" + std::to_string(server.Port()) + ";");
  ASSERT_NO_FATAL_FAILURE(Start());
  dlg->m_user->setText("demo");
  dlg->m_password->setText("demo");
  dlg->OnLogin();
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->FrameShown(); }));
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->Session()->Counters().stocksReceived > 0; }));
  ASSERT_NE(frame->Views().reportView, nullptr);
  std::string requests;
  auto requested = [&](const std::string& item) {
    return zvtest::WaitFor([&] {
      requests += server.Command("requests");
      return requests.find(" " + item) != std::string::npos;
    });
  };
  frame->Views().reportView->RunShortCode("81");
  CNineShowDlg* nine = frame->Ranking()->NineShowDlg();
  ASSERT_NE(nine, nullptr);
  EXPECT_TRUE(nine->isVisible());
  EXPECT_EQ(nine->windowTitle().toStdString(), "综合排名-上证A股");
  EXPECT_TRUE(requested("26:1"));
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->Session()->NineShowBytes().size() == NINE_SHOW_DATA_BYTES; }));
  // The answer arrived and re-ordered the panes: each pane's top rows are its block's codes.
  const uint8_t* data = frame->Session()->NineShowBytes().data();
  for (int pane = 0; pane < NINE_PANES; ++pane) {
    std::vector<std::string> expected;
    for (int e = 0; e < 5; ++e) {
      const char* code = reinterpret_cast<const char*>(data) + 80 * pane + 8 * e;
      expected.emplace_back(code, strnlen(code, 7));
    }
    EXPECT_EQ(nine->Panes()->PaneCodes(pane, 5), expected) << pane;
  }
  nine->close();
  EXPECT_FALSE(nine->isVisible());
  EXPECT_TRUE(requested("26:-1"));
  requests.clear();
  frame->Views().reportView->RunShortCode("89");
  EXPECT_EQ(frame->Ranking()->NineShowDlg(), nine);  // one window, shown again
  EXPECT_TRUE(nine->isVisible());
  EXPECT_EQ(nine->windowTitle().toStdString(), "综合排名-板块指数");
  EXPECT_TRUE(requested("26:12"));
}

// A window the wizard's results are dropped on, as the chart view takes them.
class DropRecorder : public QWidget, public IKlineDropTarget {
 public:
  int OnKlineShowCode(int code, const std::string& text) override {
    drops.emplace_back(code, text);
    return 0;
  }
  std::vector<std::pair<int, std::string>> drops;
};

TEST(KeyboardWizard, DraggedResultsCarryTheirCodeToTheChart) {
  App();
  // A stock by code and by pinyin, an indicator, a short command.
  KeyWizardItem items[4] = {};
  auto set = [](KeyWizardItem& it, const std::string& key, const std::string& name, int entryKind, int kind) {
    std::strncpy(it.key, key.c_str(), sizeof it.key - 1);
    std::strncpy(it.name, name.c_str(), sizeof it.name - 1);
    it.entryKind = static_cast<uint8_t>(entryKind);
    it.stockKind = static_cast<uint8_t>(kind);
  };
  set(items[0], "600000", "600000", 0, 1);
  set(items[1], "61", zv::Utf8ToGbk("沪A涨幅"), 1, 0);
  set(items[2], "PFYH", "600000", 2, 1);
  set(items[3], "QSX", zv::Utf8ToGbk("趋势线"), 3, 0);
  const std::vector<KeyWizardItem*> digits = {&items[0], &items[1]}, letters = {&items[2], &items[3]};
  zvtest::TempRoot root;
  CPlimoDoc doc;
  doc.m_stockData.Open("");
  StockRecord* rec = nullptr;
  doc.m_stockData.FindOrAddStock("600000", rec, 1);
  doc.m_keyCodes = digits;
  doc.m_keyPinyin = letters;
  struct Unlist {  // the items live here, not in the document
    CPlimoDoc& doc;
    ~Unlist() {
      doc.m_keyCodes.clear();
      doc.m_keyPinyin.clear();
      doc.m_stockData.Close();
    }
  } unlist{doc};
  DropRecorder chart;
  chart.setGeometry(600, 0, 300, 300);
  chart.show();
  struct Case {
    char first;
    const char* typed;
    int code;
    std::string text;
  } cases[] = {
      {'6', "00000", KBWIZARD_DROP_STOCK, " 1600000"},                // a stock: its kind as %2d, then the code
      {'P', "FYH", KBWIZARD_DROP_STOCK, " 1600000"},                  // the same stock by its pinyin
      {'Q', "SX", KBWIZARD_DROP_INDICATOR, zv::Utf8ToGbk("趋势线")},  // an indicator: its name
      {'6', "1", KBWIZARD_DROP_NOTHING, "61"},                         // a short command: nothing for a chart
  };
  for (const Case& c : cases) {
    CKeyboardWizardDlg wizard(doc);
    wizard.SetDropTarget(&chart);
    wizard.SetFirstChar(c.first);
    wizard.setGeometry(0, 0, 200, 200);
    wizard.show();
    QTest::keyClicks(wizard.Edit(), c.typed);
    ASSERT_GE(wizard.Search().SelectedRow(), 0) << c.typed;
    CDragListCtrl& list = *wizard.DragList();
    list.OnBeginDrag(wizard.Search().SelectedRow(), QPoint(5, 5));
    EXPECT_EQ(list.m_dropCode, c.code) << c.typed;
    EXPECT_EQ(list.m_dragText, c.text) << c.typed;
    const QPoint onChart = chart.mapToGlobal(QPoint(150, 150));
    list.OnMouseMove(onChart, false);
    list.EndDrag(onChart);
    ASSERT_FALSE(chart.drops.empty()) << c.typed;
    EXPECT_EQ(chart.drops.back(), std::make_pair(c.code, list.m_dragText));
    // The drop closes the wizard without a choice of its own.
    ASSERT_TRUE(zvtest::WaitFor([&] { return !wizard.isVisible(); }));
    EXPECT_FALSE(wizard.Chosen());
  }
  EXPECT_EQ(chart.drops.size(), 4u);
}

TEST_F(LoginTest, RiskTipAndInformationPagesOnceLoggedIn) {
  server.Command("web servers B#127.0.0.1#" + std::to_string(server.Port()) + ";");
  ASSERT_NO_FATAL_FAILURE(Start());
  std::vector<WebPageRequest> pages;
  frame->openWebPage = [&](const WebPageRequest& r) { pages.push_back(r); };
  dlg->m_user->setText("demo");
  dlg->m_password->setText("demo");
  dlg->OnLogin();
  ASSERT_TRUE(zvtest::WaitFor([&] { return frame->FrameShown(); }));
  // Timer 102 after the initial package: the service's tip, shown once.
  ASSERT_TRUE(zvtest::WaitFor([&] { return !riskTips.empty(); }));
  EXPECT_EQ(riskTips, std::vector<std::string>{"Risk notice.\nInvest with care.\n"});
  EXPECT_FALSE(frame->RiskTipTimerRunning());

  CPlimoReportView* board = frame->Board();
  ASSERT_TRUE(zvtest::WaitFor([&] { return board->GetPageRowCount() > 2; }));
  board->Grid()->SetFocusCell(2, 1);
  const std::string focused = zv::FieldString(frame->Board()->State().m_hReportRows[1].code, 8);
  ASSERT_TRUE(frame->OnCommand(ID_INFO_TREND));  // 大势研判
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].title, "大势研判");
  EXPECT_EQ(pages[0].url, frame->Endpoints().infoBase + "/status.php");
  ASSERT_EQ(pages[0].form.size(), 3u);
  EXPECT_EQ(pages[0].form[0], (std::pair<std::string, std::string>{"a", "zx_012"}));
  EXPECT_EQ(pages[0].form[1].first, "k");
  EXPECT_FALSE(pages[0].form[1].second.empty());  // the token, enciphered by the plug-in
  EXPECT_EQ(pages[0].form[1].second.find("|"), std::string::npos);
  EXPECT_EQ(pages[0].form[2], (std::pair<std::string, std::string>{"stockid", focused}));

  // The caption's news mark: the notice area opens the day's news, the site area the home page.
  frame->NewsMark()->areaClicked(0);
  frame->NewsMark()->areaClicked(1);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[1].url.rfind(frame->Endpoints().webBase + "/newscenter.aspx?count=", 0), 0u) << pages[1].url;
  EXPECT_TRUE(pages[1].form.empty());
  EXPECT_EQ(pages[2].url.rfind(frame->Endpoints().webBase + "/?count=", 0), 0u) << pages[2].url;
  EXPECT_TRUE(prompt.asked.empty()) << prompt.asked[0];
}

// ---- the history download

int32_t Day(int y, int m, int d, int h = 0, int min = 0) {
  return static_cast<int32_t>(zv::MakeLocalTime(y, m, d, h, min, 0));
}

// A host whose list never comes: the dialog stays in its running state.
struct PendingListHost : IDownloadHost {
  int requests = 0;
  void RequestServerList(CKlineDownload&, int) override { ++requests; }
};

TEST_F(FrameTest, DownloadDialogSendsTheCheckedPeriodsAndAsksBeforeCancelling) {
  zv::ManualClock clock(Day(2026, 12, 14, 10, 30));
  zv::SetClock(&clock);
  PendingListHost host;
  CKlineFileSet klines;  // nothing arrives: the list is never answered
  {
    CDownloadDlg dlg(host, klines);
    dlg.show();
    EXPECT_EQ(dlg.StatusText().toStdString(), "请选择下载范围和类型后点击开始下载");
    EXPECT_EQ(dlg.m_startEdit->date(), QDate(2026, 11, 14));
    EXPECT_EQ(dlg.m_endEdit->date(), QDate(2026, 12, 14));
    for (QCheckBox* box : {dlg.m_dayBox, dlg.m_min5Box, dlg.m_shBox, dlg.m_szBox}) EXPECT_TRUE(box->isChecked());

    dlg.m_dayBox->setChecked(false);
    dlg.m_min5Box->setChecked(false);
    dlg.OnStart();
    EXPECT_EQ(prompt.asked, std::vector<std::string>{"必须选择至少一种K线类型"});
    EXPECT_EQ(host.requests, 0);
    EXPECT_FALSE(dlg.IsRunning());

    // Only five-minute bars, from a day picked (the time of day stays); the markets do not count.
    dlg.m_min5Box->setChecked(true);
    dlg.m_shBox->setChecked(false);
    dlg.m_startEdit->setDate(QDate(2026, 12, 1));
    dlg.OnStart();
    EXPECT_EQ(host.requests, 1);
    const DownloadJob& job = dlg.Download().Job();
    EXPECT_EQ(job.day, 0);
    EXPECT_EQ(job.min5, 1);
    EXPECT_EQ(job.start, Day(2026, 12, 1, 10, 30));
    EXPECT_EQ(job.end, Day(2026, 12, 14, 10, 30));
    EXPECT_EQ(dlg.m_startButton->text().toStdString(), "取消下载");
    EXPECT_EQ(dlg.StatusText().toStdString(), "开始下载数据...");

    // Closing a running download asks: Cancel keeps it, OK cancels it.
    prompt.asked.clear();
    prompt.answers = {zv::PA_CANCEL};
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.IsRunning());
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsRunning());
    EXPECT_EQ(prompt.asked, std::vector<std::string>(2, "数据正在下载中，确定要取消下载吗？"));
    EXPECT_EQ(dlg.StatusText().toStdString(), "下载取消!");
    EXPECT_EQ(dlg.m_startButton->text().toStdString(), "开始下载");
    dlg.show();
    dlg.close();  // idle: nothing asked
    EXPECT_EQ(prompt.asked.size(), 2u);
  }
  {
    // Close when done: the range is fixed and the download starts as the dialog shows; a cancel
    // ends it with IDOK.
    CDownloadDlg dlg(host, klines);
    dlg.SetCloseWhenDone();
    dlg.show();
    EXPECT_EQ(host.requests, 2);
    EXPECT_TRUE(dlg.IsRunning());
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.m_startEdit, dlg.m_endEdit, dlg.m_dayBox, dlg.m_min5Box,
                                                      dlg.m_shBox, dlg.m_szBox})
      EXPECT_FALSE(w->isEnabled());
    dlg.OnStart();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), CKlineDownload::kEndCancelled);
  }
  zv::SetClock(nullptr);
}

// Command ID_DATA_DOWNLOAD against the test server: the download-server list from the web role, the
// fastest server chosen, day bars written, "cfg/user.cfg" rewritten; then a server that stops
// sending runs into the time-out, which reports and cancels nothing.
TEST_F(FrameTest, DataDownloadCommandFetchesFromTheDownloadServer) {
  zvtest::TestServer server{
      {"--web-port", "0", "--download-port", "0", "--tick-ms", "0", "--market-time", "2026-12-14 10:30:00"}};
  ASSERT_TRUE(server.Running());
  server.Command("web download-servers none#127.0.0.1#0;test#127.0.0.1#" + std::to_string(server.Port("download")) + ";");
  WriteConfig("version=2");
  zv::ManualClock clock(Day(2026, 12, 14, 10, 30));
  zv::SetClock(&clock);
  {
    CMainFrame frame;
    frame.Endpoints().webBase = "http://127.0.0.1:" + std::to_string(server.WebPort()) + "/qernwalz";
    ASSERT_TRUE(frame.Create());
    ASSERT_TRUE(frame.CommandEnabled(ID_DATA_DOWNLOAD));
    ASSERT_TRUE(frame.OnCommand(ID_DATA_DOWNLOAD));
    CDownloadDlg* dlg = frame.DownloadDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    const int32_t end = Day(2026, 12, 11) + 86399;
    dlg->SetStartDate(Day(2026, 12, 11));
    dlg->SetEndDate(end);
    dlg->SetPeriods(true, false);
    dlg->OnStart();
    ASSERT_TRUE(zvtest::WaitFor([&] { return !prompt.asked.empty(); }, 30000));
    EXPECT_EQ(prompt.asked, std::vector<std::string>{"下载完成"});
    EXPECT_EQ(dlg->StatusText().toStdString(), "下载完成");
    EXPECT_EQ(dlg->ServerText().toStdString(), "");  // no download is starting any more
    EXPECT_GT(dlg->Download().BarsWritten(0), 1000);
    EXPECT_EQ(dlg->Download().BarsWritten(1), 0);
    int32_t day = -1, min5 = -1;
    ReadUserCfg(day, min5);
    EXPECT_EQ(day, end);
    EXPECT_EQ(min5, 0);

    // A year of day bars from a server that sends one batch, then waits.
    server.Command("download-pace 600000");
    dlg->SetStartDate(Day(2025, 12, 1));
    dlg->OnStart();
    ASSERT_TRUE(zvtest::WaitFor([&] { return dlg->StatusText().toStdString() == "正在下载日K线..."; }, 30000));
    EXPECT_TRUE(frame.DownloadTimeoutRunning());
    clock.Advance(CKlineDownload::kTimeoutSeconds - 1);
    dlg->Download().OnTimer();
    EXPECT_EQ(dlg->StatusText().toStdString(), "正在下载日K线...");
    clock.Advance(1);
    dlg->Download().OnTimer();
    EXPECT_EQ(dlg->StatusText().toStdString(), "日K线下载超时");
    EXPECT_FALSE(frame.DownloadTimeoutRunning());
    EXPECT_TRUE(dlg->IsRunning());

    // ID_DATA_DOWNLOAD again asks before it cancels and replaces the running dialog.
    prompt.asked.clear();
    ASSERT_TRUE(frame.OnCommand(ID_DATA_DOWNLOAD));
    EXPECT_EQ(prompt.asked, std::vector<std::string>{"数据正在下载中，确定要取消下载吗？"});
    ASSERT_NE(frame.DownloadDialog(), nullptr);
    EXPECT_FALSE(frame.DownloadDialog()->IsRunning());
    ReadUserCfg(day, min5);
    EXPECT_EQ(day, end);  // a cancel leaves the completed dates alone
  }
  zv::SetClock(nullptr);
}

// The offers to complete the K-lines: before picking (Cancel abandons it) and at exit, where
// a running download is cancelled only with the user's consent and the close then goes on.
TEST_F(FrameTest, CompletionOffersRunTheDownloadDialogModally) {
  WriteConfig("version=2");
  zv::ManualClock clock(Day(2026, 12, 14, 16, 0));
  zv::SetClock(&clock);
  {
    CMainFrame frame;
    frame.Endpoints().webBase.clear();
    ASSERT_TRUE(frame.Create());
    ASSERT_TRUE(WriteUserCfg(Day(2026, 12, 14, 15), Day(2026, 12, 1, 15)));
    std::vector<std::string> runs;
    int answer = QDialog::Rejected;
    frame.runDownloadModal = [&](CDownloadDlg& dlg) {
      EXPECT_EQ(frame.DownloadDialog(), &dlg);
      const CKlineDownload& d = dlg.Download();
      runs.push_back(std::to_string(d.StartDate()) + " " + std::to_string(d.EndDate()) + " " +
                     std::to_string(d.DayChecked()) + std::to_string(d.Min5Checked()) +
                     std::to_string(dlg.IsCloseWhenDone()));
      return answer;
    };
    prompt.answers = {zv::PA_YES};
    EXPECT_FALSE(frame.CompleteDataBeforePicking());
    EXPECT_EQ(prompt.asked, std::vector<std::string>{"您的数据不完整，将会影响选股结果，是否要先补全数据?"});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], std::to_string(Day(2026, 12, 2, 15)) + " " + std::to_string(Day(2026, 12, 14) - 1) + " 110");
    EXPECT_EQ(frame.DownloadDialog(), nullptr);

    CPlimoDoc& doc = frame.Stores().Doc();
    doc.m_stockData.AddOrRenameStock("1A0001", "SH", "", KIND_SH_INDEX);
    StockRecord* index = nullptr;
    ASSERT_GT(doc.m_stockData.FindStock("1A0001", index, KIND_SH_INDEX), 0);
    index->quoteTime = Day(2026, 12, 14, 15, 0);

    ASSERT_TRUE(frame.OnCommand(ID_DATA_DOWNLOAD));
    CDownloadDlg* open = frame.DownloadDialog();
    open->OnStart();  // no web base: the list never comes and the download stays running
    ASSERT_TRUE(open->IsRunning());
    prompt.asked.clear();
    prompt.answers = {zv::PA_YES, zv::PA_YES, zv::PA_CANCEL};
    frame.close();
    EXPECT_EQ(prompt.asked, (std::vector<std::string>{"提示：是否要退出系统？", "是否要补全K线数据?",
                                                      "数据正在下载中，确定要取消下载吗？"}));
    EXPECT_EQ(frame.DownloadDialog(), open);
    EXPECT_TRUE(open->IsRunning());
    EXPECT_EQ(runs.size(), 1u);

    prompt.answers = {zv::PA_YES, zv::PA_YES, zv::PA_OK};
    answer = CKlineDownload::kEndDone;
    frame.close();
    ASSERT_EQ(runs.size(), 2u);
    // Only the five-minute bars lag behind the index's last quote; the dialog closes when done.
    EXPECT_EQ(runs[1], std::to_string(Day(2026, 12, 1, 15)) + " " + std::to_string(Day(2026, 12, 14, 15)) + " 011");
    EXPECT_EQ(frame.DownloadDialog(), nullptr);
  }
  zv::SetClock(nullptr);
}

}  // namespace

namespace {

// The frame with the skin plug-in beside it: frameless, its menu bar drawn by the skin, and
// a press on the skin's settings button reaching the frame's command 101 (the tool pop-up).
TEST_F(FrameTest, WithTheSkinPlugInTheFrameIsSkinnedAndItsButtonsRunFrameCommands) {
  WriteConfig("version=2");
  std::filesystem::create_symlink(ZORVAN_BINARY_DIR "/plugin/libFerralSkin.so", root.file("plugin/libFerralSkin.so"));
  SkinInstall();
  ASSERT_TRUE(SkinLibraryLoaded());
  {
    CMainFrame frame;
    ASSERT_TRUE(frame.Create());
    EXPECT_TRUE(frame.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_GT(frame.contentsMargins().top(), 0);
    frame.resize(1200, 800);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QMenuBar* bar = frame.findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    // The settings button lies left of the three caption buttons: x from R - 126 to R - 86.
    QTest::mouseClick(&frame, Qt::LeftButton, {}, QPoint(frame.width() - 106, 12));
    ASSERT_TRUE(zvtest::WaitFor([&] { return QApplication::activePopupWidget() != nullptr; }, 30000));
    QApplication::activePopupWidget()->close();
    SkinUninstall();
    EXPECT_FALSE(frame.windowFlags().testFlag(Qt::FramelessWindowHint));
  }
  // Later tests of this program run unskinned.
  SkinForgetLibrary();
}

// The skin library runs inside the terminal: in a plugin folder that others may write it is not
// loaded, and the terminal runs unskinned.
TEST_F(FrameTest, SkinPlugInOthersMayReplaceIsNotLoaded) {
  WriteConfig("version=2");
  std::filesystem::create_symlink(ZORVAN_BINARY_DIR "/plugin/libFerralSkin.so", root.file("plugin/libFerralSkin.so"));
  std::filesystem::permissions(root.file("plugin"), std::filesystem::perms(0777));
  SkinInstall();
  EXPECT_FALSE(SkinLibraryLoaded());
  std::filesystem::permissions(root.file("plugin"), std::filesystem::perms(0755));
}

TEST_F(FrameTest, WithoutTheSkinPlugInTheFrameKeepsTheDesktopFrame) {
  WriteConfig("version=2");
  SkinInstall();
  EXPECT_FALSE(SkinLibraryLoaded());
  CMainFrame frame;
  ASSERT_TRUE(frame.Create());
  EXPECT_FALSE(frame.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(frame.contentsMargins(), QMargins());
}

}  // namespace
