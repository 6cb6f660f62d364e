#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <algorithm>

#include "skin/skinmdi.h"
#include "skinfixture.h"
#include "support/qtwait.h"

using SkinGeometry = SkinWindowFixture;

namespace {

const SkinRect kW{0, 0, 1000, 700};

struct RectCase {
  int bgStyle;
  int capLeft;
  int code;
  SkinRect expect;
};

}  // namespace

// Caption buttons, icon and the buttons of a maximised child: no font enters them.
TEST_F(SkinGeometry, CaptionElementsByStyle) {
  const RectCase cases[] = {
      {0, 0, 0, {874, 2, 914, 22}},       {0, 0, 1, {914, 2, 934, 22}},       {0, 0, 2, {934, 2, 954, 22}},
      {0, 0, 3, {954, 2, 994, 22}},       {0, 0, 240, {6, 6, 24, 24}},        {3, 0, 240, {6, 6, 42, 42}},
      {0, 120, 3, {954, 2, 994, 22}},     {4, 0, 241, {914, 48, 934, 68}},    {5, 120, 242, {934, 48, 954, 68}},
      {3, 0, 243, {954, 38, 994, 58}},    {50, 0, 240, {6, 6, 42, 42}},       {0, 0, 99, {}},
      {50, 120, 0, {874, 2, 914, 22}},
  };
  for (const RectCase& c : cases) {
    Install(c.bgStyle, c.capLeft);
    EXPECT_EQ(Frame()->GetItemRect(c.code, kW), c.expect) << "style " << c.bgStyle << " code " << c.code;
    UninstallFerralSkin();
  }
}

TEST_F(SkinGeometry, ChildButtonsMoveLeftOfTheRightBar) {
  Install(0, 0);
  const std::vector<std::u16string> titles = {u"右"};
  auto t = Ptrs(titles);
  ShowRightBar(1, t.data());
  EXPECT_EQ(Frame()->GetItemRect(243, kW), (SkinRect{934, 38, 974, 58}));
  EXPECT_EQ(Frame()->GetItemRect(241, kW), (SkinRect{894, 38, 914, 58}));
}

TEST_F(SkinGeometry, DialogButtonsKeepTheirPlaceWithoutBoxes) {
  Install(0, 0);
  QDialog dialog;
  dialog.resize(400, 300);
  CSkinFrame frame;
  frame.Attach(&dialog, false);
  const SkinRect w{0, 0, 400, 300};
  frame.WindowTraits() = {false, false, false, true};
  EXPECT_EQ(frame.GetItemRect(3, w), (SkinRect{374, 2, 394, 22}));
  frame.WindowTraits() = {false, true, false, true};
  EXPECT_EQ(frame.GetItemRect(3, w), (SkinRect{374, 2, 394, 22}));
  EXPECT_TRUE(frame.GetItemRect(2, w).IsEmpty());
  EXPECT_EQ(frame.GetItemRect(1, w), (SkinRect{354, 2, 374, 22}));
  frame.WindowTraits() = {false, true, true, true};
  EXPECT_EQ(frame.GetItemRect(3, w), (SkinRect{374, 2, 394, 22}));
  EXPECT_EQ(frame.GetItemRect(2, w), (SkinRect{354, 2, 374, 22}));
  EXPECT_EQ(frame.GetItemRect(1, w), (SkinRect{334, 2, 354, 22}));
}

// Separators, half-height pairs and the hot button's extra room, in each vertical layout.
TEST_F(SkinGeometry, SubBarColumns) {
  const std::vector<std::u16string> titles = {u"a", u"-", u"c", u"d", u"e", u"f"};
  const std::vector<std::u16string> files = {u"a.png", u"", u"c.png", u"d.png", u"e.png", u"f.png"};
  const int32_t widths[] = {2, 0, 1, 1, 1, 1}, ids[] = {-1, -1, -1, -1, -1, -1}, half[] = {0, 0, 0, 1, 1, 0};
  struct Case {
    int bgStyle;
    int hot;
    int code;
    SkinRect expect;
  } cases[] = {
      {0, 0, 141, {30, 32, 94, 64}},   {0, 0, 142, {103, 32, 105, 64}}, {0, 0, 143, {112, 32, 144, 64}},
      {0, 0, 144, {150, 32, 182, 47}}, {0, 0, 145, {150, 49, 182, 64}}, {0, 0, 146, {188, 32, 220, 64}},
      {0, 141, 141, {30, 29, 100, 64}}, {0, 141, 143, {118, 32, 150, 64}},
      {3, 0, 141, {90, 4, 154, 26}},   {3, 0, 144, {210, 4, 242, 14}},  {3, 0, 145, {210, 16, 242, 26}},
      {4, 0, 143, {192, 32, 224, 64}}, {5, 0, 143, {112, 32, 144, 64}}, {50, 0, 143, {232, 39, 264, 71}},
  };
  for (const Case& c : cases) {
    Install(c.bgStyle, 80);
    auto t = Ptrs(titles);
    auto f = Ptrs(files);
    ShowSubBarEx(6, t.data(), f.data(), widths, ids, half);
    Frame()->m_hotItem = c.hot;
    Frame()->m_decorationOffset = 30;
    EXPECT_EQ(Frame()->GetItemRect(c.code, kW), c.expect) << "style " << c.bgStyle << " code " << c.code;
    UninstallFerralSkin();
  }
}

TEST_F(SkinGeometry, SubBarEndsBeforeItsLimit) {
  Install(0, 80);
  const std::vector<std::u16string> titles = {u"a", u"b"};
  const std::vector<std::u16string> files = {u"a.png", u"b.png"};
  auto t = Ptrs(titles);
  auto f = Ptrs(files);
  const int32_t widths[] = {29, 1};  // 30 + 928 = 958: fits before 980; the second would end at 998
  ShowSubBar(2, t.data(), f.data(), widths);
  EXPECT_EQ(Frame()->GetItemRect(141, kW), (SkinRect{30, 32, 958, 64}));
  EXPECT_TRUE(Frame()->GetItemRect(142, kW).IsEmpty());
}

TEST_F(SkinGeometry, SideBarsStackByTextLength) {
  for (int style : {0, 4}) {
    Install(style, 0);
    const std::vector<std::u16string> titles = {u"行情", u"F10", u"资讯"};
    auto t = Ptrs(titles);
    ShowLeftBar(3, t.data());
    ShowRightBar(1, t.data());
    const int h = QFontMetrics(Frame()->m_menuFont).height() / 2 + 1;
    const int y0 = 60 + (style >= 4 ? 10 : 0);
    EXPECT_EQ(Frame()->GetItemRect(201, kW), (SkinRect{3, y0, 33, y0 + 4 * h + 8}));
    const int y1 = y0 + 4 * h + 8;
    EXPECT_EQ(Frame()->GetItemRect(202, kW), (SkinRect{3, y1, 33, y1 + 3 * h + 8}));
    EXPECT_EQ(Frame()->GetItemRect(221, kW), (SkinRect{967, y0, 997, y0 + 4 * h + 8}));
    EXPECT_TRUE(Frame()->GetItemRect(222, kW).IsEmpty());
    UninstallFerralSkin();
  }
}

namespace {

QMenuBar* MakeMenuBar(QWidget* parent, std::initializer_list<const char16_t*> titles) {
  auto* bar = new QMenuBar(parent);
  for (const char16_t* t : titles) bar->addMenu(QString::fromUtf16(t))->addAction(QStringLiteral("x"));
  return bar;
}

}  // namespace

// The menu bar and the navigation bar: right-aligned in a second row, or after the title.
TEST_F(SkinGeometry, MenuAndNavigationFollowTheCaptionSide) {
  for (int style : {0, 3, 4, 5, 50}) {
    for (int capLeft : {0, 120}) {
      Install(style, capLeft);
      QMenuBar* bar = MakeMenuBar(win.get(), {u"系统", u"查看", u"帮助"});
      ShowMenuBar(bar);
      const std::vector<std::u16string> titles = {u"首页", u"行情"};
      auto t = Ptrs(titles);
      ShowNavigationBar(10, 0, 2, t.data());
      Frame()->m_decorationOffset = 30;
      const QFontMetrics fm(Frame()->m_menuFont);
      const QStringList caps = Frame()->MenuCaptions();
      ASSERT_EQ(caps.size(), 3);
      int menuWidth = 0;
      for (const QString& c : caps) menuWidth += fm.horizontalAdvance(c) + 6;
      const int end = capLeft == 0 ? 900 : (style == 4 ? 100 : style == 5 ? 60 : Frame()->TitleWidth() + 80) + menuWidth;
      int y = capLeft == 0 ? 40 : 4;
      if (style == 3) y = 34;
      const int shift = style == 50 ? 30 - 100 : 0;
      const SkinRect last = Frame()->GetItemRect(183, kW);
      const SkinRect first = Frame()->GetItemRect(181, kW);
      SCOPED_TRACE(testing::Message() << "style " << style << " capLeft " << capLeft);
      EXPECT_EQ(last.right, end + shift);
      EXPECT_EQ(last.left, end + shift - fm.horizontalAdvance(caps[2]) - 6);
      EXPECT_EQ(first.left, end + shift - menuWidth);
      EXPECT_EQ(first.top, y);
      EXPECT_EQ(first.bottom, y + fm.height() + 10);
      EXPECT_TRUE(Frame()->GetItemRect(184, kW).IsEmpty());

      // At the left the bar begins right of a style's logo.
      const int x0 = capLeft == 0 ? 10 + std::max(30, Frame()->LogoRect(kW).right + 6)
                                  : Frame()->TitleWidth() + 10 + 60 + menuWidth;
      const SkinRect nav0 = Frame()->GetItemRect(23, kW), nav1 = Frame()->GetItemRect(24, kW);
      const int dx = style == 50 ? 150 : 0, dy = style == 50 ? 2 : 0;
      EXPECT_EQ(nav0, (SkinRect{x0 + dx, 2 + dy, x0 + fm.horizontalAdvance(QString::fromUtf16(u"首页")) + 20 + dx,
                                2 + fm.height() + 10 + dy}));
      EXPECT_EQ(nav1.left, x0 + fm.horizontalAdvance(QString::fromUtf16(u"首页")) + 20 + dx);
      EXPECT_TRUE(Frame()->GetItemRect(25, kW).IsEmpty());
      UninstallFerralSkin();
    }
  }
}

TEST(SkinTitle, CaptionTextAndCutting) {
  struct Cut {
    const char* text;
    int room;
    const char* shown;
    int width;
  } cuts[] = {
      {"ABCDEFGHIJKL", 100, "ABCDEFGHI...", 100},  // 10 left, the last becomes "..."
      {"ABCDE", 30, "ABC", 30},                    // 3 left: no dots
      {"ABCD", 30, "ABC", 30},
      {"ABCDEFG", 70, "ABCDEFG", 70},              // fits
      {"ABC", -5, "", 0},
  };
  for (const Cut& c : cuts) {
    QString text = QString::fromLatin1(c.text);
    const int w = SkinFitTitle(text, c.room, [](const QString& t) { return 10 * static_cast<int>(t.size()); });
    EXPECT_EQ(text, QString::fromLatin1(c.shown)) << c.text;
    EXPECT_EQ(w, c.width) << c.text;
  }
  struct Title {
    const char16_t* text;
    bool mainFrame;
    const char16_t* caption;
  } titles[] = {
      {u"Zorvan - [动态显示牌]", true, u"Zorvan"},
      {u"行情 终端-附加", true, u"行情"},
      {u"无横线 标题", true, u"无横线 标题"},
      {u"-开头", true, u""},
      // Other windows keep the whole title: the dash belongs to the name.
      {u"综合排名-上证A股", false, u"综合排名-上证A股"},
      {u"投资管理 - data/account/acc1.acc", false, u"投资管理 - data/account/acc1.acc"},
  };
  for (const Title& t : titles)
    EXPECT_EQ(SkinCaptionTitle(QString::fromUtf16(t.text), t.mainFrame), QString::fromUtf16(t.caption));
}

using SkinInput = SkinWindowFixture;

namespace {

QPoint Center(const SkinRect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

}  // namespace

TEST_F(SkinInput, ClickingTheThirdSubBarButtonSendsItsDefaultCommand) {
  Install(0, 80);
  const std::vector<std::u16string> titles = {u"行情", u"分析", u"资讯", u"隔"};
  const std::vector<std::u16string> files = {u"hq.png", u"fx.png", u"zx.png", u""};
  auto t = Ptrs(titles);
  auto f = Ptrs(files);
  const int32_t widths[] = {1, 1, 1, 0};
  ShowSubBar(4, t.data(), f.data(), widths);
  win->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
  const SkinRect w{0, 0, win->width(), win->height()};
  QTest::mouseClick(win.get(), Qt::LeftButton, {}, Center(Frame()->GetItemRect(143, w)));
  EXPECT_EQ(recorder.ids, std::vector<int>{20003});
  QTest::mouseClick(win.get(), Qt::LeftButton, {}, Center(Frame()->GetItemRect(144, w)));
  EXPECT_EQ(recorder.ids, std::vector<int>{20003});  // a separator sends nothing
  EnableSubBar(0, 0);
  const QPoint p = Center(Frame()->GetItemRect(141, w));
  EXPECT_EQ(Frame()->HitTest(p.x(), p.y()), SkinHit::Client);
  QTest::mouseClick(win.get(), Qt::LeftButton, {}, p);
  EXPECT_EQ(recorder.ids, std::vector<int>{20003});
}

TEST_F(SkinInput, BarButtonsSendTheirIdsOrDefaults) {
  Install(0, 0);
  const std::vector<std::u16string> titles = {u"甲", u"乙"};
  auto t = Ptrs(titles);
  ShowLeftBar(2, t.data());
  const int32_t ids[] = {-1, 777}, enabled[] = {1, 1};
  ShowRightBarEx(2, t.data(), ids, enabled);
  const int32_t navIds[] = {-1, 555}, navEnabled[] = {1, 0};
  ShowNavigationBarEx(0, 0, 2, t.data(), navIds, navEnabled);
  win->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
  const SkinRect w{0, 0, win->width(), win->height()};
  for (int code : {201, 221, 222, 23, 24, 22})
    QTest::mouseClick(win.get(), Qt::LeftButton, {}, Center(Frame()->GetItemRect(code == 22 ? 0 : code, w)));
  // The disabled second navigation button is no target.
  EXPECT_EQ(recorder.ids, (std::vector<int>{30001, 30001, 777, 102, 101}));
}

TEST_F(SkinInput, CaptionButtonsActOnTheWindow) {
  Install(0, 0);
  win->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
  const SkinRect w{0, 0, win->width(), win->height()};
  QTest::mouseClick(win.get(), Qt::LeftButton, {}, Center(Frame()->GetItemRect(2, w)));
  EXPECT_TRUE(win->isMaximized());
  const SkinRect wm{0, 0, win->width(), win->height()};
  QTest::mouseClick(win.get(), Qt::LeftButton, {}, Center(Frame()->GetItemRect(2, wm)));
  EXPECT_FALSE(win->isMaximized());
  QTest::mouseDClick(win.get(), Qt::LeftButton, {}, QPoint(300, 10));
  EXPECT_TRUE(win->isMaximized());
  win->showNormal();
  QTest::mouseClick(win.get(), Qt::LeftButton, {}, Center(Frame()->GetItemRect(3, {0, 0, win->width(), win->height()})));
  EXPECT_FALSE(win->isVisible());
}

TEST_F(SkinInput, TheMainWindowCannotBeDraggedSmallerThan850By650) {
  Install(0, 0);
  win->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
  win->resize(400, 300);
  EXPECT_EQ(win->size(), QSize(850, 650));
  win->resize(1000, 800);
  const QPoint corner(997, 797);
  EXPECT_EQ(Frame()->HitTest(corner.x(), corner.y()), SkinHit::BottomRight);
  QTest::mousePress(win.get(), Qt::LeftButton, {}, corner);
  QTest::mouseMove(win.get(), corner + QPoint(-60, -50));
  EXPECT_EQ(win->size(), QSize(940, 750));
  QTest::mouseMove(win.get(), corner + QPoint(-600, -600));
  QTest::mouseRelease(win.get(), Qt::LeftButton, {}, corner + QPoint(-600, -600));
  EXPECT_EQ(win->size(), QSize(850, 650));
  // From the left edge the right edge stays put.
  const QRect before = win->geometry();
  QTest::mousePress(win.get(), Qt::LeftButton, {}, QPoint(2, 300));
  QTest::mouseMove(win.get(), QPoint(300, 300));
  QTest::mouseRelease(win.get(), Qt::LeftButton, {}, QPoint(300, 300));
  EXPECT_EQ(win->width(), 850);
  EXPECT_EQ(win->geometry().right(), before.right());
}

TEST_F(SkinInput, AltFOpensTheSystemMenuAndArrowsWalkTheBar) {
  Install(0, 120);
  QMenuBar* bar = MakeMenuBar(win.get(), {u"系统", u"查看", u"工具", u"文件", u"帮助"});
  ShowMenuBar(bar);
  EXPECT_FALSE(bar->isVisible());  // the skin draws it
  win->show();
  win->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
  const QList<QAction*> items = bar->actions();
  QTest::keyClick(win.get(), Qt::Key_F, Qt::AltModifier);
  // " 系统" and " 文件" both answer F: the later item wins.
  ASSERT_TRUE(zvtest::WaitFor([&] { return items[3]->menu()->isVisible(); }, 30000));
  EXPECT_EQ(MenuBarState().openItem, 184);
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Left, Qt::AltModifier);
  ASSERT_TRUE(zvtest::WaitFor([&] { return items[2]->menu()->isVisible(); }, 30000));
  EXPECT_FALSE(items[3]->menu()->isVisible());
  // Any other key closes a menu-bar popup.
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
  ASSERT_TRUE(zvtest::WaitFor([&] { return !items[2]->menu()->isVisible(); }, 30000));
  // A bar without the key's title opens nothing and keeps the position.
  QTest::keyClick(win.get(), Qt::Key_Z, Qt::AltModifier);
  QTest::qWait(20);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(MenuBarState().lastKeyItem, 183);
}

TEST_F(SkinInput, PressingAMenuItemOpensItsPopupUnderIt) {
  Install(0, 120);
  QMenuBar* bar = MakeMenuBar(win.get(), {u"系统", u"查看"});
  ShowMenuBar(bar);
  win->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
  const SkinRect r = Frame()->GetItemRect(182, {0, 0, win->width(), win->height()});
  QTest::mousePress(win.get(), Qt::LeftButton, {}, Center(r));
  QMenu* popup = bar->actions()[1]->menu();
  ASSERT_TRUE(zvtest::WaitFor([&] { return popup->isVisible(); }, 30000));
  EXPECT_EQ(popup->pos(), win->mapToGlobal(QPoint(r.left, r.bottom)));
  popup->close();
}

// Moving onto another title while a popup is open opens that title's popup below the title, as a
// press does: a popup laid over the title's lowest pixels would put its first item under the
// pointer, and the click meant for the title would run that item.
TEST_F(SkinInput, MovingOntoAnotherTitleOpensItsPopupBelowThePointer) {
  Install(0, 120);
  QMenuBar* bar = MakeMenuBar(win.get(), {u"系统", u"查看"});
  ShowMenuBar(bar);
  win->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
  const SkinRect w{0, 0, win->width(), win->height()};
  const SkinRect first = Frame()->GetItemRect(181, w), second = Frame()->GetItemRect(182, w);
  QTest::mousePress(win.get(), Qt::LeftButton, {}, Center(first));
  ASSERT_TRUE(zvtest::WaitFor([&] { return bar->actions()[0]->menu()->isVisible(); }, 30000));
  QMenu* popup = bar->actions()[1]->menu();
  int ran = 0;
  QObject::connect(popup->actions()[0], &QAction::triggered, [&] { ++ran; });
  // The pointer enters the second title along its lowest row.
  const QPoint low(Center(second).x(), second.bottom - 1);
  QTest::mouseMove(win.get(), low);
  ASSERT_TRUE(zvtest::WaitFor([&] { return popup->isVisible(); }, 30000));
  EXPECT_EQ(popup->pos(), win->mapToGlobal(QPoint(second.left, second.bottom)));
  EXPECT_FALSE(popup->geometry().contains(win->mapToGlobal(low)));
  EXPECT_EQ(ran, 0);
  popup->close();
}

// A chosen item ends the menu mode (as the command it sends does): the pointer crossing another
// title opens nothing, and the first click on a title opens its popup. A press outside the popup
// that lands on a title opens that title's popup; on the open title it closes the popup.
TEST_F(SkinInput, AfterAMenuChoiceTheFirstClickOnATitleOpensIt) {
  Install(0, 120);
  QMenuBar* bar = MakeMenuBar(win.get(), {u"系统", u"查看", u"工具"});
  ShowMenuBar(bar);
  win->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
  const SkinRect w{0, 0, win->width(), win->height()};
  const QList<QAction*> items = bar->actions();
  QMenu* first = items[0]->menu();
  QMenu* second = items[1]->menu();
  QMenu* third = items[2]->menu();
  int ran = 0;
  QObject::connect(first->actions()[0], &QAction::triggered, [&] { ++ran; });
  QTest::mouseClick(win.get(), Qt::LeftButton, {}, Center(Frame()->GetItemRect(181, w)));
  ASSERT_TRUE(zvtest::WaitFor([&] { return first->isVisible(); }, 30000));
  QTest::mouseClick(first, Qt::LeftButton, {}, first->actionGeometry(first->actions()[0]).center());
  ASSERT_TRUE(zvtest::WaitFor([&] { return !first->isVisible(); }, 30000));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(MenuBarState().openItem, 0);
  const QPoint title2 = Center(Frame()->GetItemRect(182, w));
  QTest::mouseMove(win.get(), title2);
  EXPECT_FALSE(second->isVisible());  // a move opens synchronously, or not at all
  QTest::mouseClick(win.get(), Qt::LeftButton, {}, title2);
  ASSERT_TRUE(zvtest::WaitFor([&] { return second->isVisible(); }, 30000));
  // A press on another title while a popup is open: that title's popup.
  QTest::mousePress(second, Qt::LeftButton, {}, second->mapFromGlobal(win->mapToGlobal(Center(Frame()->GetItemRect(183, w)))));
  ASSERT_TRUE(zvtest::WaitFor([&] { return third->isVisible(); }, 30000));
  EXPECT_FALSE(second->isVisible());
  // A press on the open title closes it and ends the menu mode.
  QTest::mousePress(third, Qt::LeftButton, {}, third->mapFromGlobal(win->mapToGlobal(Center(Frame()->GetItemRect(183, w)))));
  ASSERT_TRUE(zvtest::WaitFor([&] { return !third->isVisible(); }, 30000));
  EXPECT_EQ(MenuBarState().openItem, 0);
}

// Esc in a menu-bar popup closes it and ends the menu mode: the pointer crossing another title
// opens nothing, and the first click on that title opens its popup.
TEST_F(SkinInput, AfterEscInAPopupTheFirstClickOnATitleOpensIt) {
  Install(0, 120);
  QMenuBar* bar = MakeMenuBar(win.get(), {u"系统", u"查看"});
  ShowMenuBar(bar);
  win->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
  const SkinRect w{0, 0, win->width(), win->height()};
  QMenu* first = bar->actions()[0]->menu();
  QMenu* second = bar->actions()[1]->menu();
  QTest::mouseClick(win.get(), Qt::LeftButton, {}, Center(Frame()->GetItemRect(181, w)));
  QTRY_VERIFY(first->isVisible());
  QTest::keyClick(first, Qt::Key_Escape);
  QTRY_VERIFY(!first->isVisible());
  EXPECT_EQ(MenuBarState().openItem, 0);
  const QPoint title2 = Center(Frame()->GetItemRect(182, w));
  QTest::mouseMove(win.get(), title2);
  EXPECT_FALSE(second->isVisible());
  QTest::mouseClick(win.get(), Qt::LeftButton, {}, title2);
  QTRY_VERIFY(second->isVisible());
  second->close();
}

TEST_F(SkinGeometry, DialogsGrowToTheSmallestSizeUnlessTheirTitleKeepsIt) {
  Install(3, 0);
  QDialog small;
  small.resize(120, 80);
  small.show();
  ASSERT_NE(FindSkinWnd(&small), nullptr);
  EXPECT_EQ(small.contentsRect().size(), QSize(200, 150));
  QDialog flow;
  flow.setWindowTitle(QStringLiteral("资金流向"));
  flow.resize(120, 80);
  flow.show();
  EXPECT_EQ(flow.contentsRect().size(), QSize(120, 80));
  QDialog renamed;
  renamed.setWindowTitle(QStringLiteral("Velmar"));
  renamed.show();
  EXPECT_EQ(renamed.windowTitle(), QStringLiteral("Stelk"));
  EXPECT_EQ(SkinDialogTitle(QStringLiteral("Velmar"), 0), QStringLiteral("Ombrel"));
}

// A dialog's caption measures its whole title; the main frame's stops before its document part.
TEST_F(SkinGeometry, ADialogCaptionKeepsTheTitleAfterItsDash) {
  Install(0, 0);
  win->setWindowTitle(QStringLiteral("Zorvan - [动态显示牌]"));
  QDialog ranking;
  ranking.setWindowTitle(QStringLiteral("综合排名-上证A股"));
  ranking.resize(600, 400);
  ranking.show();
  SKINWNDINFO* r = FindSkinWnd(&ranking);
  ASSERT_NE(r, nullptr);
  const QFontMetrics fm(r->frame->m_captionFont);
  EXPECT_EQ(r->frame->TitleWidth(), fm.horizontalAdvance(QStringLiteral("综合排名-上证A股")));
  EXPECT_EQ(Frame()->TitleWidth(), QFontMetrics(Frame()->m_captionFont).horizontalAdvance(QStringLiteral("Zorvan ")));
}

TEST_F(SkinInput, HoverMarksTheElementUnderThePointerAndTheClientClearsIt) {
  Install(0, 80);
  const std::vector<std::u16string> titles = {u"行情", u"分析"};
  const std::vector<std::u16string> files = {u"hq.png", u"fx.png"};
  auto t = Ptrs(titles);
  auto f = Ptrs(files);
  const int32_t widths[] = {1, 1};
  ShowSubBar(2, t.data(), f.data(), widths);
  auto* client = new QWidget;
  win->setCentralWidget(client);
  win->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
  const SkinRect w{0, 0, win->width(), win->height()};
  QTest::mouseMove(win.get(), Center(Frame()->GetItemRect(142, w)));
  EXPECT_EQ(Frame()->m_hotItem, 142);
  QTest::mouseMove(win.get(), Center(Frame()->GetItemRect(3, w)));
  EXPECT_EQ(Frame()->m_hotItem, SkinHit::Close);
  // The client lies inside the frame, below the sub bar.
  EXPECT_GE(client->geometry().top(), Frame()->GetItemRect(141, w).bottom);
  QTest::mouseMove(client, QPoint(50, 50));
  EXPECT_EQ(Frame()->m_hotItem, SkinHit::Client);
}

TEST_F(SkinGeometry, AThemeWithoutCornersIsStretchedOverTheWindowAndAKeyCutsTheRegion) {
  Install(0, 80);
  win->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
  auto paint = [&] {
    QImage image(win->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    Frame()->DrawFrame(p, QRegion());
    return image;
  };
  const QImage plain = paint();
  // blue.png: a 3-pixel edge of (10, 20, 40) around a blue gradient; 240 wide, here 1000.
  SetBkImg(u"blue.png", -1, 0x804020, 0, 0, 0, 0);
  const QImage themed = paint();
  EXPECT_NE(plain.pixel(500, 1), themed.pixel(500, 1));
  EXPECT_EQ(themed.pixel(500, 1), qRgb(10, 20, 40));
  EXPECT_EQ(themed.pixel(1, 400), qRgb(10, 20, 40));
  EXPECT_EQ(themed.pixel(998, 698), qRgb(10, 20, 40));
  // Without a key the window is a rectangle with rounded corners.
  EXPECT_FALSE(win->mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(win->mask().contains(QPoint(3, 3)));
  // With the edge colour as the key (a COLORREF), the edge leaves the window's region.
  SetBkImg(u"blue.png", 0x28140A, 0x804020, 0, 0, 0, 0);
  EXPECT_FALSE(win->mask().contains(QPoint(1, 300)));
  EXPECT_FALSE(win->mask().contains(QPoint(500, 1)));
  EXPECT_TRUE(win->mask().contains(QPoint(500, 300)));
}

// MDI children inside the skinned frame: the skin's caption and border instead of Qt's title bar,
// the caption buttons where the skinned dialogs have them, no caption at all while maximised
// (the frame draws the child's buttons), and the area in the frame's background colour.
TEST_F(SkinInput, MdiChildrenWearTheSkinsCaptionAndTheAreaTheFramesBackground) {
  Install(0, 0);
  auto* mdi = new QMdiArea;
  const QBrush own = mdi->background();
  win->setCentralWidget(mdi);
  InitFerralSkin(0x804020, 0x303030, 0x606060, 0, win.get(), mdi);
  QPointer<QMdiSubWindow> child = mdi->addSubWindow(new QWidget);
  child->setWindowTitle(QStringLiteral("综合排名-上证A股"));
  child->resize(500, 300);
  win->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
  EXPECT_EQ(mdi->background().color(), SkinColor(SkinLightenColor(0x804020, 0.15)));
  EXPECT_EQ(child->contentsMargins(), QMargins(kSkinChildBorder, kSkinChildCaption, kSkinChildBorder, kSkinChildBorder));
  // The caption is the skin's gradient, as the frame paints it.
  QImage expected(child->size(), QImage::Format_RGB32);
  expected.fill(Qt::black);
  {
    QPainter p(&expected);
    CSkinFrame::DrawBackground(p, kSkinChildCaption / double(child->height()), {0, 0, child->width(), child->height()});
  }
  const QImage shot = child->grab().toImage().convertToFormat(QImage::Format_RGB32);
  for (int y : {3, 12, 25}) EXPECT_EQ(shot.pixel(100, y), expected.pixel(100, y)) << y;
  // Close sits 20 pixels wide at the right, left of the 6-pixel edge.
  const QRect close = SkinChildCaptionPart(QStyle::SC_TitleBarCloseButton, 500, true, true, false);
  EXPECT_EQ(close, QRect(500 - 26, 2, 20, 20));
  const QRect max = SkinChildCaptionPart(QStyle::SC_TitleBarMaxButton, 500, true, true, false);
  // The subwindow acts on a caption button only when the pointer was over it before the press, as a
  // real pointer always is; a bare click would be dropped whatever the style's geometry.
  QTest::mouseMove(child, max.center());
  QTest::mouseClick(child, Qt::LeftButton, {}, max.center());
  ASSERT_TRUE(zvtest::WaitFor([&] { return child->isMaximized(); }, 30000));
  EXPECT_EQ(child->contentsMargins(), QMargins());
  const SkinRect w{0, 0, win->width(), win->height()};
  EXPECT_FALSE(Frame()->GetItemRect(SkinHit::ChildClose, w).IsEmpty());
  child->showNormal();
  ASSERT_TRUE(zvtest::WaitFor([&] { return !child->isMaximized(); }, 30000));
  // A captionless view with a border: the border in the skin's colour.
  auto* view = new QFrame;
  view->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  QMdiSubWindow* framed = mdi->addSubWindow(view);
  framed->resize(300, 200);
  framed->show();
  const QImage edge = view->grab().toImage();
  EXPECT_EQ(edge.pixelColor(0, 50), SkinColor(0x804020));
  EXPECT_EQ(edge.pixelColor(view->width() - 1, 50), SkinColor(0x804020));
  delete framed;
  QTest::mouseMove(child, close.center());
  QTest::mouseClick(child, Qt::LeftButton, {}, close.center());
  ASSERT_TRUE(zvtest::WaitFor([&] { return !child || !child->isVisible(); }, 30000));
  UninstallFerralSkin();
  EXPECT_EQ(mdi->background(), own);
}
