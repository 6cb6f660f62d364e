// The frame with the bars the terminal ships: in every style the navigation bar offers, no two
// elements of the caption, the bars and the menu bar lie over each other.
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "skin/skinexports.h"
#include "skin/skinframe.h"
#include "skin/skinpreview.h"
#include "skin/skinstate.h"

namespace {

// A rectangle with the name that failure messages and the presence check use to find it.
struct Element {
  std::string name;
  SkinRect rect;
};

// Returns each item rectangle the frame gives for window rectangle w, skipping empty ones, so an
// item that is not laid out can neither collide nor count as present. The caption buttons come
// first, then the logo, the title, the five bar rows and, when childMaximized is true, the child
// buttons.
std::vector<Element> ElementsOf(const CSkinFrame& frame, SkinRect w, bool childMaximized) {
  std::vector<Element> out;
  auto add = [&](const std::string& name, SkinRect r) {
    if (!r.IsEmpty()) out.push_back({name, r});
  };
  // Codes 0 to 3 ask for the caption buttons; the array index gives each one its name.
  const char* const buttons[] = {"settings", "minimise", "maximise", "close"};
  for (int code = 0; code <= 3; ++code) add(buttons[code], frame.GetItemRect(code, w));
  add("logo", frame.LogoRect(w));
  add("title", frame.TitleRect(w));
  const SkinBars& bars = SkinBarTables();
  // Each row's prefix ends in a blank, so names come out as "nav 0" or "menu 3". The menu count
  // comes from its hit range, not from the bar tables.
  const struct {
    const char* name;
    int first, count;
  } rows[] = {{"nav ", SkinHit::NavFirst, bars.navCount},
              {"sub ", SkinHit::SubFirst, bars.subCount},
              {"menu ", SkinHit::MenuFirst, SkinHit::MenuLast - SkinHit::MenuFirst + 1},
              {"left ", SkinHit::LeftBarFirst, bars.leftCount},
              {"right ", SkinHit::RightBarFirst, bars.rightCount}};
  for (const auto& row : rows)
    for (int k = 0; k < row.count; ++k) add(row.name + std::to_string(k), frame.GetItemRect(row.first + k, w));
  // The test passes true here, so "child close" must be among the elements.
  if (childMaximized) {
    add("child minimise", frame.GetItemRect(SkinHit::ChildMin, w));
    add("child restore", frame.GetItemRect(SkinHit::ChildRestore, w));
    add("child close", frame.GetItemRect(SkinHit::ChildClose, w));
  }
  return out;
}

// Edges count as half-open, so rectangles that only touch do not overlap. For a {0,0,10,10} and b
// {10,0,20,10}, a.left < b.right holds but b.left < a.right is 10 < 10, which is false.
bool Overlap(SkinRect a, SkinRect b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// The loops cover 5 styles × 2 views × 3 sizes × 2 titles, which is 60 frames.
TEST(SkinLayout, ShippedBarsLieApartInEveryStyle) {
  // The shipped bars really are there (a missing resource would make every check pass).
  const SkinShippedLayout& shipped = ShippedSkinLayout();
  // These counts make sure the bar tables are not empty before any layout is judged.
  ASSERT_EQ(shipped.nav.Count(), 17);
  ASSERT_EQ(shipped.left.Count(), 11);
  ASSERT_EQ(shipped.right.Count(), 11);
  ASSERT_EQ(shipped.sub[0].Count(), 19);
  ASSERT_EQ(shipped.sub[1].Count(), 13);

  for (int style = 0; style <= 4; ++style)  // the start and 样式一 to 样式四
    for (bool chart : {false, true})
      for (QSize size : {QSize(1024, 768), QSize(1600, 1000), QSize(1920, 1080)})
        for (const QString& title : {QStringLiteral("Zorvan"), QStringLiteral("Zorvan 行情分析终端")}) {
          SkinPreviewOptions o;
          o.bgStyle = style;
          o.chart = chart;
          o.size = size;
          o.title = title;
          auto win = MakeSkinPreviewFrame(o);
          // Pending events are handled before the rectangles are read.
          QApplication::processEvents();
          CSkinFrame* frame = MainFrameSkin();
          ASSERT_NE(frame, nullptr);
          // The window is measured in its own coordinates, with its origin at 0,0.
          const SkinRect w{0, 0, win->width(), win->height()};
          const std::vector<Element> elements = ElementsOf(*frame, w, true);
          // The configuration is added to every failure reported in this loop body.
          SCOPED_TRACE(testing::Message() << "style " << style << (chart ? " chart " : " board ") << w.right << "x"
                                          << w.bottom << " title " << title.toStdString());
          // Every bar shows at least its first buttons.
          for (const char* first : {"nav 0", "sub 0", "menu 0", "left 0", "right 0", "title", "child close"})
            EXPECT_TRUE(
                std::any_of(elements.begin(), elements.end(), [&](const Element& e) { return e.name == first; }))
                << first << " missing";
          // Each pair is compared once, since j starts above i: n elements give n(n−1)/2 checks.
          // The bounds check lets an edge equal the window's right or bottom.
          for (size_t i = 0; i < elements.size(); ++i) {
            const SkinRect& a = elements[i].rect;
            EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= w.right && a.bottom <= w.bottom)
                << elements[i].name << " leaves the window";
            for (size_t j = i + 1; j < elements.size(); ++j)
              EXPECT_FALSE(Overlap(a, elements[j].rect))
                  << elements[i].name << " (" << a.left << "," << a.top << "," << a.right << "," << a.bottom
                  << ") over " << elements[j].name << " (" << elements[j].rect.left << "," << elements[j].rect.top
                  << "," << elements[j].rect.right << "," << elements[j].rect.bottom << ")";
          }
          // Runs at the end of each combination, before the next preview is built.
          UninstallFerralSkin();
        }
}

// A text button of a sub bar stands out from what lies under it in every style: white letters
// on the light band of 样式三 could not be read.
TEST(SkinLayout, SubBarTextsStandOutInEveryStyle) {
  const SkinShippedLayout& shipped = ShippedSkinLayout();
  // Makes 10 previews, using the shipped caption offset and height.
  for (int style = 0; style <= 4; ++style)
    for (bool chart : {false, true}) {
      SkinPreviewOptions o;
      o.bgStyle = style;
      o.chart = chart;
      o.capLeft = shipped.capLeft;
      o.cyCaption = shipped.cyCaption;
      auto win = MakeSkinPreviewFrame(o);
      QApplication::processEvents();
      // The rendered window is grabbed so its pixels can be sampled.
      const QImage image = win->grab().toImage();
      CSkinFrame* frame = MainFrameSkin();
      ASSERT_NE(frame, nullptr);
      const SkinRect w{0, 0, win->width(), win->height()};
      // The chart view uses the 13-item sub bar and the board view the 19-item one.
      const SkinShippedLayout::Bar& bar = shipped.sub[chart ? 1 : 0];
      int texts = 0;
      for (int k = 0; k < bar.Count(); ++k) {
        // Only text buttons are checked: an item with width 0, or whose file name contains a dot,
        // is skipped.
        if (bar.widths[k] == 0 || QString::fromStdU16String(bar.files[k]).contains(QLatin1Char('.'))) continue;
        const SkinRect r = frame->GetItemRect(SkinHit::SubFirst + k, w);
        if (r.IsEmpty()) continue;
        ++texts;
        // The letters are the pixels farthest from the item's most common shade.
        std::vector<int> shades;
        // The scan reaches 3 rows below the item and is clipped to the image.
        for (int y = r.top; y < r.bottom + 3 && y < image.height(); ++y)
          for (int x = r.left; x < r.right && x < image.width(); ++x) shades.push_back(qGray(image.pixel(x, y)));
        ASSERT_FALSE(shades.empty());
        // The median shade is taken as the ground. For shades {30,30,30,230} the middle index 2
        // gives 30, and apart becomes 200, which passes the 100 bound.
        std::nth_element(shades.begin(), shades.begin() + shades.size() / 2, shades.end());
        const int ground = shades[shades.size() / 2];
        int apart = 0;
        for (int v : shades) apart = std::max(apart, std::abs(v - ground));
        EXPECT_GE(apart, 100) << "style " << style << (chart ? " chart" : " board") << " sub "
                              << QString::fromStdU16String(bar.titles[k]).toStdString() << " on shade " << ground;
      }
      // Without at least one text button, the check above could pass with nothing tested.
      EXPECT_GT(texts, 0) << "style " << style;
      UninstallFerralSkin();
    }
}
