// Windows opened at the mouse cursor stay on the screen.
#include <gtest/gtest.h>

#include "controls/misc/placement.h"

namespace {

// One row of the table: the cursor, the window size and which corner of the window is pinned to
// the cursor, with the top-left point expected back.
struct PlaceCase {
  const char* what;
  QPoint cursor;
  QSize size;
  zv::CursorAnchor anchor;
  QPoint expected;
};

TEST(PlaceAtCursor, AnchorsTheCornerAtTheCursorAndKeepsTheWindowOnTheScreen) {
  // Width 1600 and height 1000 give a window of 300 by 200 the range 0 to 1300 for x and 0 to 800
  // for y.
  const QRect screen(0, 0, 1600, 1000);  // right() 1599, bottom() 999
  const QSize dlg(300, 200);
  using A = zv::CursorAnchor;
  // A top-right anchor puts the window's right column on the cursor: 500 - 300 + 1 = 201. Any
  // overhang is pushed back, so y 801 + 200 passes 1000 and becomes 800.
  const PlaceCase cases[] = {
      {"top left in the middle", {500, 400}, dlg, A::TopLeft, {500, 400}},
      {"top right in the middle", {500, 400}, dlg, A::TopRight, {201, 400}},
      {"top right near the left edge", {100, 400}, dlg, A::TopRight, {0, 400}},
      {"top left near the right edge", {1500, 400}, dlg, A::TopLeft, {1300, 400}},
      {"top left at the bottom right corner", {1599, 999}, dlg, A::TopLeft, {1300, 800}},
      {"exactly fits at the bottom", {500, 800}, dlg, A::TopLeft, {500, 800}},
      {"one pixel over the bottom", {500, 801}, dlg, A::TopLeft, {500, 800}},
      {"top right at the right edge fits", {1599, 0}, dlg, A::TopRight, {1300, 0}},
      {"cursor left of the screen", {-50, -20}, dlg, A::TopLeft, {0, 0}},
      {"larger than the screen keeps its top left on it", {700, 500}, {2000, 1200}, A::TopRight, {0, 0}},
  };
  for (const PlaceCase& c : cases)
    EXPECT_EQ(zv::PlaceAtCursor(c.cursor, c.size, screen, c.anchor), c.expected) << c.what;
}

// The same clamping, measured from a screen whose origin is not zero.
TEST(PlaceAtCursor, SecondScreenWithOffsetOrigin) {
  // A screen right of the first one: its own edges bound the window, not 0,0.
  const QRect screen(1600, 100, 1280, 900);  // right() 2879, bottom() 999
  // 1650 - 300 + 1 = 1351 lies left of the screen's 1600, so x stops at 1600.
  EXPECT_EQ(zv::PlaceAtCursor({1650, 150}, {300, 200}, screen, zv::CursorAnchor::TopRight), QPoint(1600, 150));
  // 2800 + 300 passes 2880 and 950 + 200 passes 1000, so both are pulled back to 2580 and 800.
  EXPECT_EQ(zv::PlaceAtCursor({2800, 950}, {300, 200}, screen, zv::CursorAnchor::TopLeft), QPoint(2580, 800));
  // A cursor above the screen's top at y 100 moves the window down to 100.
  EXPECT_EQ(zv::PlaceAtCursor({2000, 50}, {300, 200}, screen, zv::CursorAnchor::TopLeft), QPoint(2000, 100));
}

}  // namespace
