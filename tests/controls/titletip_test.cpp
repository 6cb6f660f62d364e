// Tip windows: the delayed multi-line tip and the grid's cell tip.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

#include "controls/titletip.h"
#include "grid_fixture.h"
#include "support/qtwait.h"

using namespace zvtest;

namespace {

// Gives a test a top-level widget that is shown, exposed, active and focused. The tip's Show does
// nothing unless some window has focus, as NothingWithoutAFocusedWindow checks.
class FocusedWindow {
 public:
  FocusedWindow() {
    w.resize(400, 300);
    w.setFocusPolicy(Qt::StrongFocus);
    w.show();
    (void)QTest::qWaitForWindowExposed(&w);
    // Activation and focus come only after exposure, so that QApplication::focusWidget() can
    // become w. The first test asserts this before it relies on it.
    w.activateWindow();
    w.setFocus();
    (void)QTest::qWaitForWindowActive(&w);
  }
  QWidget w;
};

TEST(ZTitleTip, ShowsTwoHundredMillisecondsLaterBesideThePoint) {
  FocusedWindow win;
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  CZTitleTip tip;
  tip.Create(&win.w);
  // Each "\n" ends one line, so this text yields two lines and no empty third one. Show only arms
  // the delay: the tip is pending and not yet visible.
  tip.Show("第一行\nsecond\n", QPoint(100, 50));
  EXPECT_FALSE(tip.isVisible());
  EXPECT_TRUE(tip.IsPending());
  EXPECT_EQ(tip.Lines(), (QStringList{"第一行", "second"}));
  // Allows a generous 30 s for the delayed show on a slow machine. The delay itself is
  // CZTitleTip::kShowDelayMs.
  ASSERT_TRUE(WaitFor([&] { return tip.isVisible(); }, 30000));
  // The tip is placed 15 pixels right of and below the widget-relative point after mapping it to
  // global coordinates, so (100, 50) becomes the global point plus (15, 15).
  EXPECT_EQ(tip.pos(), win.w.mapToGlobal(QPoint(100, 50)) + QPoint(15, 15));
  tip.Hide();
  // Without the final newline the text after the last one is not a line.
  tip.Show("first\nsecond", QPoint(0, 0));
  EXPECT_EQ(tip.Lines(), QStringList{"first"});
  tip.Hide();
}

TEST(ZTitleTip, HideCancelsAPendingShow) {
  FocusedWindow win;
  CZTitleTip tip;
  tip.Create(&win.w);
  tip.Show("a\n", QPoint(10, 10));
  tip.Hide();
  EXPECT_FALSE(tip.IsPending());
  // Waits the whole delay plus a 150 ms margin, so a timer that had not been cancelled would
  // already have fired.
  QTest::qWait(CZTitleTip::kShowDelayMs + 150);
  EXPECT_FALSE(tip.isVisible());
}

TEST(ZTitleTip, NothingWithoutAFocusedWindow) {
  // No FocusedWindow and no Create call here. Asserting that no focus widget is left over from
  // earlier tests keeps the case meaningful.
  ASSERT_EQ(QApplication::focusWidget(), nullptr);
  CZTitleTip tip;
  tip.Show("a\n", QPoint(10, 10));
  EXPECT_FALSE(tip.IsPending());
}

// A tip never stands over an open menu: none while one is open, nor when one opened during
// the delay.
TEST(ZTitleTip, NothingWhileAMenuIsOpen) {
  FocusedWindow win;
  CZTitleTip tip;
  tip.Create(&win.w);
  QMenu menu;
  menu.addAction(QStringLiteral("item"));
  // Runs both orders: the menu opened before the Show call, and the menu opened while the show is
  // still pending.
  for (bool openFirst : {true, false}) {
    SCOPED_TRACE(openFirst ? "menu open, then the tip asked for" : "tip pending, then the menu opened");
    if (openFirst) menu.popup(win.w.mapToGlobal(QPoint(20, 20)));
    tip.Show("a\n", QPoint(10, 10));
    if (!openFirst) menu.popup(win.w.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == &menu; }));
    // Calls the timer handler directly instead of waiting, so the check runs while the menu is
    // certainly the active popup.
    tip.OnTimer();  // the delay's end
    EXPECT_FALSE(tip.isVisible());
    menu.close();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == nullptr; }));
  }
  // Closed, the tips come again.
  win.w.activateWindow();
  // Closing the popup can leave focus elsewhere, so the window is activated and focused again
  // before the final Show is expected to succeed.
  win.w.setFocus();
  ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &win.w; }));
  tip.Show("a\n", QPoint(10, 10));
  ASSERT_TRUE(WaitFor([&] { return tip.isVisible(); }, 5000));
  tip.Hide();
}

class GridTip : public ::testing::Test {
 protected:
  // Tips are enabled before the grid is shown, and each test then uses the five-row grid at
  // 500x300.
  void SetUp() override {
    fx.Build(5);
    fx.grid->EnableTitleTips(true);
    fx.Show(500, 300);
  }
  GridFixture fx;
};

TEST_F(GridTip, OnlyATextThatDoesNotFitGetsATipOverItsCell) {
  CGridCtrl& g = *fx.grid;
  CGridTitleTip* tip = g.GetTitleTip();
  ASSERT_NE(tip, nullptr);
  GridRect code;
  ASSERT_TRUE(g.GetCellRect(2, 1, code));
  QTest::mouseMove(g.viewport(), QPoint(code.left + 5, code.top + 5));
  EXPECT_FALSE(tip->isVisible());  // "600001" fits its column
  // A 20-pixel column 1 is too narrow for the code text, so hovering the same cell now raises the
  // tip.
  g.SetColumnWidth(1, 20);
  ASSERT_TRUE(g.GetCellRect(2, 1, code));
  QTest::mouseMove(g.viewport(), QPoint(code.left + 4, code.top + 4));
  ASSERT_TRUE(tip->isVisible());
  // The tip's top-left sits exactly on the cell's top-left in global coordinates. It is wider than
  // the cell, and its text carries one space on each side.
  EXPECT_EQ(tip->geometry().topLeft(), g.viewport()->mapToGlobal(QPoint(code.left, code.top)));
  EXPECT_GT(tip->width(), code.Width());
  EXPECT_EQ(tip->Text(), " 600001 ");
  // A key reaches the grid and hides the tip.
  g.SetFocusCell(2, 3);
  QTest::keyClick(&g, Qt::Key_Down);
  EXPECT_FALSE(tip->isVisible());
  EXPECT_EQ(g.GetFocusRow(), 3);
}

TEST_F(GridTip, AClickOnTheTipIsAClickOnTheCellBelow) {
  CGridCtrl& g = *fx.grid;
  g.SetColumnWidth(1, 20);
  GridRect code;
  ASSERT_TRUE(g.GetCellRect(4, 1, code));
  QTest::mouseMove(g.viewport(), QPoint(code.left + 4, code.top + 4));
  CGridTitleTip* tip = g.GetTitleTip();
  ASSERT_TRUE(tip->isVisible());
  // (4, 4) is in the tip's own coordinates. The click hides the tip, and the grid's focus becomes
  // row 4, column 3.
  QTest::mouseClick(tip, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  EXPECT_FALSE(tip->isVisible());
  EXPECT_EQ(g.GetFocusCell(), CGridCellPos(4, 3));
}

}  // namespace
