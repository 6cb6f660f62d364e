// The controls half of the skin: scroll-bar geometry, menu item sizes, the progress text, the
// information box's line breaker, and the style on real widgets offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QStyleOptionFrame>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

#include "skin/skincontrols.h"
#include "skin/skinexports.h"
#include "skin/skinparttwo.h"
#include "skin/skinstate.h"

namespace {

// Builds a geometry from the length along the bar, the thickness, the range, the page and the
// position. A length of 334 with a thickness of 17 leaves a 300-pixel track between two 17-pixel
// arrows.
SkinScrollGeometry Bar(int len, int w, int mn, int mx, int pg, int pos) {
  SkinScrollGeometry g;
  g.length = len, g.thickness = w, g.minimum = mn, g.maximum = mx, g.page = pg, g.position = pos;
  return g;
}

TEST(SkinScrollGeometry, ThumbAndArrowTable) {
  struct Case {
    const char* what;
    SkinScrollGeometry g;
    int thumb, offset, arrow;
  };
  // The expected values follow from a track of length minus two arrows. 0..9 has 10 positions, so
  // the thumb is 300/10 = 30; 0..10 has 11, so 300/11 = 27. The offset is (track − thumb) × (pos −
  // min) / (max − min), truncated, e.g. 273 × 5 / 10 = 136. A 16-pixel track shows no thumb, and
  // 30 pixels split into two 15-pixel arrows.
  const Case cases[] = {
      {"0-9999 on a 300-px track: minimum thumb", Bar(334, 17, 0, 9999, 0, 0), 20, 0, 17},
      {"0-99 with page 100: no thumb", Bar(334, 17, 0, 99, 100, 0), 0, 0, 17},
      {"0-9 on 300 px: proportional thumb", Bar(334, 17, 0, 9, 0, 0), 30, 0, 17},
      {"position at maximum touches the second arrow", Bar(334, 17, 0, 9, 0, 9), 30, 270, 17},
      {"middle position", Bar(334, 17, 0, 10, 0, 5), 27, 136, 17},
      {"track under 20 px: no thumb", Bar(50, 17, 0, 9, 0, 0), 0, 0, 17},
      {"no track: the arrows share the length", Bar(30, 17, 0, 9, 0, 5), 0, 0, 15},
      {"range from 10: at the minimum the thumb is at the start", Bar(334, 17, 10, 20, 0, 10), 27, 0, 17},
      {"range of 0 divides by nothing", Bar(334, 17, 5, 5, 0, 4), 300, 0, 17},
  };
  // Each row is checked first; then the five parts must tile the bar from 0 to its length with no
  // gap, even when the thumb or the track has zero size.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.g.ThumbLength(), c.thumb);
    EXPECT_EQ(c.g.ThumbOffset(), c.offset);
    EXPECT_EQ(c.g.ArrowLength(), c.arrow);
    // The five parts tile the bar without gaps.
    EXPECT_EQ(c.g.Part(kScrollLineUp).top, 0);
    EXPECT_EQ(c.g.Part(kScrollPageUp).top, c.g.Part(kScrollLineUp).bottom);
    EXPECT_EQ(c.g.Part(kScrollThumb).top, c.g.Part(kScrollPageUp).bottom);
    EXPECT_EQ(c.g.Part(kScrollPageDown).top, c.g.Part(kScrollThumb).bottom);
    EXPECT_EQ(c.g.Part(kScrollLineDown).top, c.g.Part(kScrollPageDown).bottom);
    EXPECT_EQ(c.g.Part(kScrollLineDown).bottom, c.g.length);
  }
  // At the maximum, the thumb ends exactly where the down arrow starts: 17 + 270 + 30 = 317.
  EXPECT_EQ(Bar(334, 17, 0, 9, 0, 9).Part(kScrollThumb).bottom, Bar(334, 17, 0, 9, 0, 9).Part(kScrollLineDown).top);
}

TEST(SkinScrollGeometry, HitTestAndDrag) {
  // The parts span: up arrow 0..16, page up 17..166, thumb 167..196, page down 197..316, down
  // arrow 317..333.
  const SkinScrollGeometry g = Bar(334, 17, 0, 9, 0, 5);  // thumb 30 at offset 150: 167..197
  struct Hit {
    int along, part;
  };
  // A position before the bar gives -1, while any position past its end still hits the down arrow.
  for (const Hit& h : {Hit{-1, -1}, Hit{0, kScrollLineUp}, Hit{16, kScrollLineUp}, Hit{17, kScrollPageUp},
                       Hit{166, kScrollPageUp}, Hit{167, kScrollThumb}, Hit{196, kScrollThumb},
                       Hit{197, kScrollPageDown}, Hit{316, kScrollPageDown}, Hit{317, kScrollLineDown},
                       Hit{333, kScrollLineDown}, Hit{5000, kScrollLineDown}}) {
    EXPECT_EQ(g.HitTest(h.along), h.part) << "at " << h.along;
  }
}

TEST(SkinProgress, PercentTextRoundsHalfUp) {
  struct Case {
    int lower, upper, pos;
    const char* text;
  };
  // Percentages round half up, so 1/3 gives 33 and 2/3 gives 67. The empty range 5..5 gives 0, a
  // position past the upper bound is capped at 100, and each text ends with a space.
  for (const Case& c : {Case{0, 100, 0, "0% "}, Case{0, 100, 100, "100% "}, Case{0, 3, 1, "33% "},
                        Case{0, 3, 2, "67% "}, Case{10, 20, 15, "50% "}, Case{5, 5, 5, "0% "},
                        Case{0, 100, 150, "100% "}}) {
    EXPECT_EQ(SkinProgressText(c.lower, c.upper, c.pos).toStdString(), c.text) << c.lower << ".." << c.upper;
  }
}

// Every unit 10 px wide.
int Units(const QString& s) { return static_cast<int>(s.size()) * 10; }

// Turns the breaker's start and length pairs back into substrings, so the cases can compare whole
// lines as text.
std::vector<QString> Lines(const QString& text, int max) {
  std::vector<QString> out;
  for (const SkinTextLine& l : SkinBreakLines(text, max, Units)) out.push_back(text.mid(l.start, l.length));
  return out;
}

TEST(SkinLineBreaker, Table) {
  const QString emoji = QString::fromUtf8("😀");  // two UTF-16 units
  struct Case {
    const char* what;
    QString text;
    int max;
    std::vector<QString> lines;
  };
  // Widths are 10 pixels per UTF-16 unit, so a width of 30 holds three units and 40 holds four CJK
  // characters. A 20-pixel emoji cannot share a 20-pixel line with a letter, and at a width of 10
  // each emoji still takes a line of its own.
  const Case cases[] = {
      {"empty text draws nothing", QString(), 30, {}},
      {"wraps at the width", "abcdef", 30, {"abc", "def"}},
      {"CR LF is one break and short lines are kept", "abcd\r\nef\r\ngh", 100, {"abcd", "ef", "gh"}},
      {"a blank line stays", "a\n\nb", 100, {"a", "", "b"}},
      {"lone CR and LF break", "a\rb\nc", 100, {"a", "b", "c"}},
      {"trailing break starts no line", "ab\n", 100, {"ab"}},
      {"CJK characters", QString::fromUtf8("风险提示文字"), 40, {QString::fromUtf8("风险提示"), QString::fromUtf8("文字")}},
      {"a pair is never split", "a" + emoji + "b", 20, {"a", emoji, "b"}},
      {"a character wider than the line still advances", emoji + emoji, 10, {emoji, emoji}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Lines(c.text, c.max), c.lines);
  }
}

TEST(SkinLineBreaker, LoneHalfAtTheEndIsNotReadPast) {
  QString text = QStringLiteral("ab");
  text.append(QChar(0xD83D));  // a high surrogate with nothing after it
  std::vector<int> measured;
  // Records the length of every string measured, to show the breaker never asks for more than the
  // three units present.
  const auto lines = SkinBreakLines(text, 1000, [&](const QString& s) {
    measured.push_back(static_cast<int>(s.size()));
    return Units(s);
  });
  ASSERT_EQ(lines.size(), 1u);
  // The lone high surrogate stays on the line as its third unit.
  EXPECT_EQ(lines[0].length, 3);
  for (int m : measured) EXPECT_LE(m, 3);
}

struct SkinStyleFixture : ::testing::Test {
  void SetUp() override {
    // Clears any state left by earlier tests before installing, and TearDown resets again so that
    // flags changed inside a test do not carry over.
    ResetSkinState();
    // As the terminal installs it: push buttons and scroll bars.
    InstallFerralSkinEx(0x804020, 0x303030, 0x606060, 0, 40, 6, 6, 0, kSkinButtons | kSkinScrollBars);
    ASSERT_NE(SkinControlStyle(), nullptr);
    // The install replaces the application style with the skin's style object.
    ASSERT_EQ(QApplication::style(), SkinControlStyle());
  }
  void TearDown() override {
    UninstallFerralSkin();
    ResetSkinState();
  }
};

TEST_F(SkinStyleFixture, UninstallGivesBackAPlainStyle) {
  // After this, the application style is no longer of the skin's class and SkinControlStyle
  // reports null.
  UninstallFerralSkin();
  EXPECT_EQ(dynamic_cast<CSkinControlStyle*>(QApplication::style()), nullptr);
  EXPECT_EQ(SkinControlStyle(), nullptr);
}

TEST_F(SkinStyleFixture, ScrollBarInAViewUsesTheSkinGeometryAndDrags) {
  QMainWindow win;
  auto* list = new QListWidget;
  // Two hundred rows give the list a vertical scroll bar whose width can be measured.
  for (int i = 0; i < 200; ++i) list->addItem(QString::number(i));
  win.setCentralWidget(list);
  QScrollBar bar(Qt::Vertical, &win);
  // The same 17 by 334 bar with the range 0..9999 as the table's first row.
  bar.setGeometry(0, 0, 17, 334);
  bar.setRange(0, 9999);
  bar.setPageStep(0);
  bar.show();
  win.resize(300, 400);
  win.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
  EXPECT_TRUE(CSkinControlStyle::Skinned(&bar));
  // The list's own scroll bar inside a main window takes the skin's grid bar width.
  EXPECT_EQ(list->verticalScrollBar()->width(), kSkinGridBarWidth);

  QStyleOptionSlider o;
  o.initFrom(&bar);
  o.orientation = Qt::Vertical, o.minimum = 0, o.maximum = 9999, o.pageStep = 0, o.sliderPosition = 0;
  const QRect thumb = bar.style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, &bar);
  // The thumb sits just below the 17-pixel up arrow and has the 20-pixel minimum length.
  EXPECT_EQ(thumb, QRect(0, 17, 17, 20));

  // Down arrow: one step; the thumb dragged far past the end: the maximum.
  QSignalSpy moved(&bar, &QScrollBar::valueChanged);
  // A y of 330 lies in the down arrow (317..333), so one click steps the value by exactly one.
  QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(8, 330));
  EXPECT_EQ(bar.value(), 1);
  bar.setValue(0);
  // A y of 25 grabs the thumb at 17..36. A move to y 2000, far past the end of the bar, clamps the
  // value to the maximum.
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(8, 25));
  QMouseEvent move(QEvent::MouseMove, QPointF(8, 2000), bar.mapToGlobal(QPointF(8, 2000)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&bar, &move);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(8, 2000));
  EXPECT_EQ(bar.value(), 9999);
  // At least three changes are expected: the step to 1, the reset to 0 and the drag.
  EXPECT_GE(moved.count(), 3);
}

TEST_F(SkinStyleFixture, ScrollBarOfAScrollAreaInADialogKeepsTheStandardLook) {
  QDialog dlg;
  auto* list = new QListWidget(&dlg);
  auto* layout = new QVBoxLayout(&dlg);
  layout->addWidget(list);
  QScrollBar own(Qt::Vertical, &dlg);
  // A scroll area's bar inside a dialog keeps the standard style, unlike a free-standing bar in
  // the same dialog.
  EXPECT_FALSE(CSkinControlStyle::Skinned(list->verticalScrollBar()));
  EXPECT_TRUE(CSkinControlStyle::Skinned(&own));  // a bar of its own in a dialog is skinned
  SkinFlags() = kSkinButtons;
  EXPECT_FALSE(CSkinControlStyle::Skinned(&own));  // unless the flag is off
}

TEST(SkinMenuCaption, TheShortcutStartsAtTheFirstTabStopPastAGap) {
  struct Case {
    int text, shortcut, gap, tab, shortcutX, width;
  } cases[] = {
      {30, 0, 4, 48, 0, 30},     // no shortcut: the text alone
      {30, 20, 4, 48, 48, 68},   // room before the first stop
      {45, 20, 4, 48, 96, 116},  // 45 + 4 passes the stop at 48: the next one
      {44, 20, 4, 48, 48, 68},   // exactly the gap
      {0, 20, 4, 48, 48, 68},
  };
  for (const Case& c : cases) {
    // With a shortcut, shortcutX is the first multiple of tab that is at or past text + gap: 45 +
    // 4 = 49 moves on to 96, while 44 + 4 = 48 stays at 48. The width is shortcutX plus the
    // shortcut's width, or the text alone when there is no shortcut.
    const SkinMenuCaption m = SkinLayoutMenuCaption(c.text, c.shortcut, c.gap, c.tab);
    EXPECT_EQ(m.shortcutX, c.shortcutX) << c.text;
    EXPECT_EQ(m.width, c.width) << c.text;
  }
}

// Popup captions with a shortcut after a tab: the item is wide enough for the shortcut at its tab
// stop, and the shortcut is drawn whole, apart from the text.
TEST_F(SkinStyleFixture, MenuItemsTakeTheWholeCaptionWithItsShortcut) {
  QMenu menu;
  const char* const captions[] = {"加入到自选股\tCTRL-Z", "技术分析(&E)\tEnter", "报价牌(&I)\tCtrl+I",
                                  "一图组合\tALT+1",       "五图组合\tALT+5",   "自选股",
                                  "多股票组合\tAlt+M",     "移动成本分布(Q)\tCtrl+Q"};
  for (const char* c : captions) menu.addAction(QString::fromUtf8(c));
  menu.ensurePolished();
  menu.adjustSize();
  menu.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  // The font is read after the menu is shown, so the grab below and these metrics share the
  // polished font.
  const QFontMetrics fm = menu.fontMetrics();
  const QImage shot = menu.grab().toImage();
  const int space = fm.horizontalAdvance(u' ');
  for (QAction* a : menu.actions()) {
    SCOPED_TRACE(a->text().toStdString());
    const QRect item = menu.actionGeometry(a);
    const QString text = a->text().section(u'\t', 0, 0);
    // The text starts 24 pixels into the item, and textEnd is where its drawn text would end with
    // the mnemonic marker hidden.
    const int textEnd = item.left() + 24 + fm.boundingRect(QRect(), Qt::TextShowMnemonic, text).width();
    // The rightmost dark pixel of the row: the end of the shortcut, or of the text without one.
    int rightmost = -1;
    // Scans each row, minus a margin at the top and bottom, for pixels darker than grey 80 to find
    // where drawing stops.
    for (int y = item.top() + 2; y < item.bottom() - 1; ++y)
      for (int x = item.left() + 24; x < item.right(); ++x)
        if (qGray(shot.pixel(x, y)) < 80) rightmost = std::max(rightmost, x);
    ASSERT_GE(rightmost, 0);
    // Nothing dark lies within two pixels of the item's right edge, so the caption is not clipped.
    EXPECT_LT(rightmost, item.right() - 2);
    if (!a->text().contains(u'\t')) continue;
    const QString shortcut = a->text().section(u'\t', 1);
    // The shortcut must reach at least one space plus its own width beyond the text, allowing 3
    // pixels of slack.
    EXPECT_GE(rightmost, textEnd + space + fm.horizontalAdvance(shortcut) - 3);
    // Nothing dark in the gap right after the text.
    for (int y = item.top() + 2; y < item.bottom() - 1; ++y)
      for (int x = textEnd + 1; x < textEnd + space; ++x) EXPECT_GE(qGray(shot.pixel(x, y)), 80) << x;
  }
}

TEST_F(SkinStyleFixture, MenuItemSizesAndColumns) {
  QMenu menu;
  QAction* open = menu.addAction(QString::fromUtf8("打开文件"));
  QAction* sep = menu.addSeparator();
  QAction* close = menu.addAction(QString::fromUtf8("关闭"));
  menu.ensurePolished();
  menu.adjustSize();
  // Items and separators take the skin's fixed heights, and the item after a separator starts
  // below both of them.
  EXPECT_EQ(menu.actionGeometry(open).height(), kSkinMenuItemHeight);
  EXPECT_EQ(menu.actionGeometry(sep).height(), kSkinMenuSeparatorHeight);
  EXPECT_EQ(menu.actionGeometry(close).top(), kSkinMenuItemHeight + kSkinMenuSeparatorHeight);
  const int widest = std::max(menu.fontMetrics().horizontalAdvance(open->text()),
                              menu.fontMetrics().horizontalAdvance(close->text()));
  // Each item is as wide as the widest caption plus the skin's extra width.
  EXPECT_EQ(menu.actionGeometry(open).width(), widest + kSkinMenuExtraWidth);

  QMenu big;
  // 65 items do not fit in one column. The expected layout puts 30 rows in each column, so items
  // 30 and 60 each start a new column at the top.
  for (int i = 0; i < 65; ++i) big.addAction(QString::number(i));
  big.ensurePolished();
  big.adjustSize();
  const QList<QAction*> a = big.actions();
  EXPECT_EQ(big.actionGeometry(a[29]).left(), big.actionGeometry(a[0]).left());
  EXPECT_EQ(big.actionGeometry(a[29]).top(), 29 * kSkinMenuItemHeight);
  EXPECT_GT(big.actionGeometry(a[30]).left(), big.actionGeometry(a[29]).left());
  EXPECT_EQ(big.actionGeometry(a[30]).top(), 0);
  EXPECT_GT(big.actionGeometry(a[60]).left(), big.actionGeometry(a[59]).left());
  EXPECT_EQ(big.actionGeometry(a[60]).top(), 0);
}

TEST_F(SkinStyleFixture, ButtonFaceIsTheGreyGradient) {
  QWidget host;
  host.resize(120, 60);
  QPushButton button(QString::fromUtf8("确定"), &host);
  button.setGeometry(10, 10, 80, 30);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  // The skinned button carries its caption as its tool tip.
  EXPECT_EQ(button.toolTip(), button.text());
  const QImage img = button.grab().toImage();
  // Near the bottom of the face, away from the text: the gradient's light end, RGB(195,195,195).
  const QColor c = img.pixelColor(8, 25);
  EXPECT_NEAR(c.red(), 195, 6);
  EXPECT_NEAR(c.green(), 195, 6);
  EXPECT_NEAR(c.blue(), 195, 6);
  // The top runs dark.
  EXPECT_LT(img.pixelColor(40, 3).red(), 150);
}

TEST_F(SkinStyleFixture, ProgressBarPaintsRedBarOnGreenBackground) {
  QProgressBar bar;
  // The bar is one third full, so x 30 of 300 lies in the filled part and x 270 lies outside it.
  bar.setRange(0, 3);
  bar.setValue(1);
  bar.resize(300, 20);
  const QImage img = bar.grab().toImage();
  const QColor inBar = img.pixelColor(30, 2), outside = img.pixelColor(270, 2);
  EXPECT_GT(inBar.red(), 200);
  EXPECT_LT(inBar.green(), 120);
  EXPECT_LT(outside.red(), 120);
  EXPECT_GT(outside.green(), 120);
}

TEST_F(SkinStyleFixture, InfoBoxShowsAndHidesAndLetsTheMouseThrough) {
  const std::u16string title = u"<a href=\"x\">公告</a>", text = u"<b>text</b>";
  // Showing opens a 500 by 400 box that passes mouse input through. Calling with 0 and null
  // pointers hides it again.
  ShowAdsInfo(5, title.c_str(), text.c_str(), nullptr);
  QWidget* box = SkinInfoBoxWindow();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->size(), QSize(500, 400));
  EXPECT_TRUE(box->windowFlags() & Qt::WindowTransparentForInput);
  EXPECT_EQ(SkinInfoTexts().title, QString::fromStdU16String(title));  // kept as given, not parsed
  ShowAdsInfo(0, nullptr, nullptr, nullptr);
  EXPECT_FALSE(box->isVisible());
}

// Controls the terminal leaves unskinned (its flags are buttons and scroll bars) switch on with
// their flags.
TEST_F(SkinStyleFixture, DormantEditAndLabelFollowTheirFlags) {
  QWidget host;
  // other exists only to take the focus, so that edit is unfocused when the mouse enters it.
  QLineEdit other(&host), edit(QStringLiteral("600000"), &host);
  QLabel label(QStringLiteral("text"), &host);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  const QColor plainText = label.palette().color(QPalette::WindowText);
  // The fixture's flags exclude edits and labels, so attaching either of them fails.
  EXPECT_FALSE(SkinAttachControl(&edit));
  EXPECT_FALSE(SkinAttachControl(&label));

  // Turning on the edit and label flags lets attaching succeed and gives the label text the colour
  // (255,0,64), which differs from its default.
  SkinFlags() |= kSkinEdits | kSkinStatics;
  other.setFocus();
  ASSERT_TRUE(SkinAttachControl(&edit));
  ASSERT_TRUE(SkinAttachControl(&label));
  EXPECT_TRUE(CSkinControlStyle::Skinned(&edit));
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 0, 64));
  EXPECT_NE(plainText, QColor(255, 0, 64));
  // Moving onto the unfocused edit takes the focus and selects all its text.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), edit.mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(&edit, &enter);
  EXPECT_TRUE(edit.hasFocus());
  EXPECT_EQ(edit.selectedText(), edit.text());
}

// The edit flag's flat border: an edit's lies on its outer pixels, an IP address control's 2 pixels
// inside left, top and right and 1 above the bottom; the control's own fields get none.
TEST_F(SkinStyleFixture, IpAddressControlGetsTheEditBorderInsetAndItsFieldsNone) {
  SkinFlags() |= kSkinEdits;
  QWidget host;
  QFrame ip(&host);
  ip.setProperty(kSkinIpAddressProperty, true);
  QLineEdit field(&ip), edit(&host);
  // The frame marked with the IP address property is attached, while the line edits inside it are
  // refused.
  EXPECT_TRUE(SkinAttachControl(&ip));
  EXPECT_FALSE(SkinAttachControl(&field));
  EXPECT_FALSE(CSkinControlStyle::Skinned(&field));
  EXPECT_TRUE(CSkinControlStyle::Skinned(&ip));
  const QColor normal(200, 200, 200), hot(0, 0, 200);
  struct Case {
    QWidget* w;
    bool hover;
    QPoint corner, farCorner;  // where the coloured frame's top-left and bottom-right pixels lie
    QColor colour;
  };
  const QSize size(60, 22);
  const Case cases[] = {
      {&edit, false, {0, 0}, {59, 21}, normal},
      {&edit, true, {0, 0}, {59, 21}, hot},
      {&ip, false, {2, 2}, {57, 20}, normal},
      {&ip, true, {2, 2}, {57, 20}, hot},
  };
  for (const Case& c : cases) {
    // Each case paints the line-edit frame alone onto black. The frame's colour lands on both
    // corners and white fills the pixel just inside, while for the IP control the inset leaves the
    // outer corner black.
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::black);
    QStyleOptionFrame o;
    o.initFrom(c.w);
    o.rect = QRect(QPoint(), size);
    o.state = QStyle::State_Enabled | QStyle::State_Sunken | (c.hover ? QStyle::State_MouseOver : QStyle::State_None);
    {
      QPainter p(&img);
      QApplication::style()->drawPrimitive(QStyle::PE_FrameLineEdit, &o, &p, c.w);
    }
    SCOPED_TRACE(c.w == &ip ? "ip" : "edit");
    EXPECT_EQ(img.pixelColor(c.corner), c.colour);
    EXPECT_EQ(img.pixelColor(c.farCorner), c.colour);
    EXPECT_EQ(img.pixelColor(c.corner + QPoint(1, 1)), QColor(Qt::white));
    if (c.corner != QPoint(0, 0)) {
      EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));
    }
  }
}

// Width in pixels of the red heading the box paints.
int HeadingWidth(const std::u16string& title) {
  // Shows the box with this title and an empty text, renders it, then measures the span of
  // strongly red pixels in the top 100 rows.
  ShowAdsInfo(5, title.c_str(), u"", nullptr);
  QWidget* box = SkinInfoBoxWindow();
  QImage img(box->size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  box->render(&img);
  int left = img.width(), right = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) left = std::min(left, x), right = std::max(right, x);
    }
  // When no red pixel is found the result is not positive, which the caller guards against.
  return right - left + 1;
}

TEST_F(SkinStyleFixture, InfoBoxDrawsMarkupAsItsCharacters) {
  // "AB" alone is the baseline, and the tagged title has nine characters against its two.
  const int plain = HeadingWidth(u"AB");
  const int tagged = HeadingWidth(u"<b>AB</b>");
  ASSERT_GT(plain, 0);
  // The tags are drawn as characters: far wider than the two letters alone.
  EXPECT_GT(tagged, plain * 3);
}

}  // namespace
