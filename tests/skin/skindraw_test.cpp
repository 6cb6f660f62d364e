/*
 * Checks the skin's free drawing helpers on plain QImages: colour lightening and darkening, menu
 * captions, paths, gradient fills that also shrink the caller's SkinRect, key-colour regions,
 * recolouring, greyscale and the guard on image names. Only the last test touches shared state,
 * the host folder, and it puts that back when done.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "skin/skindraw.h"
#include "skin/skinframe.h"
#include "skin/skinstate.h"
#include "support/tempdir.h"

// Each case pins one rounding rule: lightening moves every channel toward 255 by factor times the
// gap, darkening toward 0 by factor times the channel, and the fraction is dropped; a factor
// outside (0, 1] returns the input whole.
TEST(SkinColor, LightenAndDarkenTruncateAndBound) {
  struct Case {
    uint32_t color;
    double factor;
    bool lighten;
    uint32_t expect;
  } cases[] = {
      {0x00000000, 0.5, true, 0x007F7F7F},   // 127.5 truncates
      {0x00646464, 0.35, true, 0x009A9A9A},  // 100 + 54.25 = 154
      {0x00FFFFFF, 0.35, false, 0x00A5A5A5},  // 255 - 89.25 = 165
      {0x00123456, 1.0, true, 0x00FFFFFF},
      {0x00123456, 1.0, false, 0x00000000},
      {0xAB123456, 0.0, true, 0xAB123456},  // out of (0, 1]: unchanged, top byte too
      {0xAB123456, 1.5, false, 0xAB123456},
      {0xAB0000FF, 0.5, false, 0x0000007F},  // a computed colour has no top byte
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.lighten ? SkinLightenColor(c.color, c.factor) : SkinDarkenColor(c.color, c.factor), c.expect)
        << std::hex << c.color << " " << c.factor;
}

// The key in the caption follows the title's text, not its mnemonic: 系统 shows F and 显示(&V) shows
// P, while a title with no known key, such as a(b)c(&D), just loses its (&D); a title that is only
// a mnemonic, or empty, gives an empty caption.
TEST(SkinMenuCaption, KnownTitlesGetTheirKeys) {
  struct Case {
    const char16_t* text;
    const char16_t* caption;
  } cases[] = {
      {u"文件(&F)", u" 文件(F)▼ "}, {u"系统", u" 系统(F)▼ "},     {u"帮助", u" 帮助(H)▼ "},
      {u"新闻中心", u" 新闻中心▼ "}, {u"(&X)", u""},              {u"", u""},
      {u"显示(&V)", u" 显示(P)▼ "}, {u"a(b)c(&D)", u" a(b)c▼ "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetMenuItemCaption(QString::fromUtf16(c.text)), QString::fromUtf16(c.caption))
        << QString::fromUtf16(c.text).toStdString();
}

TEST(SkinPaths, RoundRectWithoutRadiusIsTheInnerRectangle) {
  // SkinRect is left, top, right, bottom: 10..110 and 20..70 give 100 by 50, and the path's box is
  // 98 by 48.
  const QRectF box = CreateRoundRectPath(0, {10, 20, 110, 70}).boundingRect();
  EXPECT_EQ(box, QRectF(10, 20, 98, 48));  // right and bottom 2 pixels inside
  const QRectF rounded = CreateRoundRectPath(5, {10, 20, 110, 70}).boundingRect();
  EXPECT_EQ(rounded, QRectF(10, 20, 98, 48));
}

TEST(SkinPaths, ArrowsPointTheirWayAndAnUnknownDirectionIsEmpty) {
  const SkinRect r{0, 0, 10, 20};
  EXPECT_TRUE(CreateArrowPath(4, r).isEmpty());
  // Direction 0 points left: the tip is the left middle.
  EXPECT_TRUE(CreateArrowPath(0, r).contains(QPointF(8, 10)));
  EXPECT_FALSE(CreateArrowPath(0, r).contains(QPointF(1, 2)));
  EXPECT_TRUE(CreateArrowPath(3, r).contains(QPointF(5, 3)));   // down: wide at the top
  EXPECT_FALSE(CreateArrowPath(3, r).contains(QPointF(1, 18)));
}

TEST(SkinGradients, FillsChangeTheCallersRectangleAsTheStyleSays) {
  QImage image(60, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  SkinRect r{0, 0, 40, 40};
  // Style 2 with 5 trims one pixel off top and bottom (0,0,40,40 becomes 0,1,40,39); with 3 in
  // place of 5 the rectangle comes back as it went in.
  FillGradientShape(p, &r, 2, 5, 0x808080, 1, 0);
  EXPECT_EQ(r, (SkinRect{0, 1, 40, 39}));
  r = {0, 0, 40, 40};
  FillGradientShape(p, &r, 2, 3, 0x808080, 1, 0);
  EXPECT_EQ(r, (SkinRect{0, 0, 40, 40}));
  r = {0, 0, 40, 40};
  // Arrow 4 insets 5 pixels left and right and 7 top and bottom; arrow 2 swaps them, 7 and 5.
  FillGradientArrow(p, &r, 4, 0, 0x808080);  // nothing drawn, rectangle still shrunk
  EXPECT_EQ(r, (SkinRect{5, 7, 35, 33}));
  r = {0, 0, 40, 40};
  FillGradientArrow(p, &r, 2, 0, 0x808080);
  EXPECT_EQ(r, (SkinRect{7, 5, 33, 35}));
  // An unknown style fills black.
  image.fill(Qt::white);
  r = {0, 0, 40, 40};
  FillGradientShape(p, &r, 0, 2, 0x00FF00, 0, 0);
  p.end();
  EXPECT_EQ(image.pixel(20, 20), qRgb(0, 0, 0));
}

TEST(SkinBitmaps, RegionLeavesOutKeyPixelsAndTheLastColumn) {
  QImage image(4, 2, QImage::Format_RGB32);
  image.fill(qRgb(1, 2, 3));
  image.setPixel(1, 0, qRgb(255, 0, 255));  // the key splits row 0
  const QRegion region = BitmapToRegion(image, 0xFF00FF);
  EXPECT_TRUE(region.contains(QPoint(0, 0)));
  EXPECT_FALSE(region.contains(QPoint(1, 0)));
  EXPECT_TRUE(region.contains(QPoint(2, 0)));
  EXPECT_FALSE(region.contains(QPoint(3, 0)));  // last column never
  // Row 0 keeps columns 0 and 2 around the key and row 1 keeps columns 0 to 2, so the box is 3 by
  // 2 for a 4 by 2 image.
  EXPECT_EQ(region.boundingRect(), QRect(0, 0, 3, 2));
  QImage keys(3, 3, QImage::Format_RGB32);
  keys.fill(qRgb(255, 0, 255));
  EXPECT_TRUE(BitmapToRegion(keys, 0xFF00FF).isEmpty());
}

TEST(SkinBitmaps, RecolorAndGrayscale) {
  QImage image(3, 1, QImage::Format_RGB32);
  image.fill(qRgb(0, 100, 200));
  // The rectangle's right edge is exclusive: 0..2 covers columns 0 and 1, and a factor of 1.0
  // turns them white.
  RecolorBitmap(image, 1.0, 0, 0, 2, 1);
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(2, 0), qRgb(0, 100, 200));  // outside the rectangle
  RecolorBitmap(image, 0.0, 0, 0, 3, 1);
  EXPECT_EQ(image.pixel(2, 0), qRgb(0, 100, 200));
  RecolorBitmap(image, 0.5, 2, 0, 3, 1);
  // A factor of 0.5 moves each channel halfway to 255 and truncates: 0+127.5, 100+77.5 and
  // 200+27.5 give 127, 177 and 227.
  EXPECT_EQ(image.pixel(2, 0), qRgb(127, 177, 227));
  QImage grey(1, 1, QImage::Format_ARGB32);
  grey.setPixel(0, 0, qRgba(200, 100, 50, 77));
  GrayscaleBitmap(grey);
  // Here g is (15400 + 15000 + 1450 + 128) / 256 = 124, and the alpha of 77 passes through
  // untouched.
  const int g = (77 * 200 + 150 * 100 + 29 * 50 + 128) / 256;
  EXPECT_EQ(grey.pixel(0, 0), qRgba(g, g, g, 77));
}

// Image names come from Skin.ini and are joined to plugin/Img/: a name that climbs out is refused,
// even when the file it reaches exists.
TEST(SkinImages, NamesWithDotDotAreRefused) {
  zvtest::TempDir d;
  QDir().mkpath(QString::fromStdString(d.file("plugin/Img")));
  QImage dot(2, 2, QImage::Format_RGB32);
  dot.fill(Qt::red);
  ASSERT_TRUE(dot.save(QString::fromStdString(d.file("plugin/Img/own.png"))));
  ASSERT_TRUE(dot.save(QString::fromStdString(d.file("plugin/outside.png"))));
  const QString saved = SkinHostFolder();
  // SkinHostFolder() returns a reference, so the test points it at the temporary tree and restores
  // it at the end; every ASSERT comes before this swap, so no early return leaves it changed.
  SkinHostFolder() = QString::fromStdString(d.path());
  EXPECT_FALSE(LoadSkinImage(QStringLiteral("Img"), QStringLiteral("own.png")).isNull());
  EXPECT_TRUE(LoadSkinImage(QStringLiteral("Img"), QStringLiteral("../outside.png")).isNull());
  EXPECT_TRUE(LoadSkinImage(QStringLiteral("Img"), QStringLiteral("x/../../outside.png")).isNull());
  SkinHostFolder() = saved;
}
