// Drawing helpers: gradients, the off-screen buffer and primitives, the BMP writer.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "../support/hexbytes.h"
#include "../support/tempdir.h"
#include "controls/draw/dibsection.h"
#include "controls/draw/effectdc.h"
#include "controls/draw/gradient.h"
#include "controls/draw/syscolor.h"
#include "platform/paths.h"

namespace {

// Reads a pixel back as a COLORREF, whose byte order the tests' constants follow: the blue brush
// in the BufferDC test reads back as 0xFF0000.
COLORREF Px(const QImage& img, int x, int y) { return zv::ToColorRef(img.pixelColor(x, y)); }

// Channel distance, for antialiased gradient ends.
int Dist(COLORREF a, COLORREF b) {
  // The largest difference of the three colour bytes; the top byte is never looked at. For
  // example, 0x406080 against 0x416082 gives 2.
  int d = 0;
  for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
  return d;
}

// The fill gives every pixel a known colour, so anything left undrawn can be told apart from what
// was drawn.
QImage Canvas(int w, int h, QColor fill = Qt::white) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(fill);
  return img;
}

TEST(Gradient, StyleChoosesDirectionAndStops) {
  const COLORREF base = 0x406080;
  struct Case {
    int style;
    bool horizontal;
    COLORREF first, last;
  } cases[] = {
      {2, true, zv::LightenColor(base, 0.25), zv::DarkenColor(base, 0.25)},
      {0, false, zv::LightenColor(base, 0.25), zv::DarkenColor(base, 0.25)},
      {1, false, base, base},
  };
  // Style 2 runs left to right and style 0 runs top to bottom, each from the base lightened by a
  // quarter to the base darkened by a quarter. Style 1 starts and ends at the base itself.
  for (const Case& c : cases) {
    QImage img = Canvas(200, 200);
    {
      QPainter p(&img);
      zv::FillGradientRect(&p, QRect(0, 0, 200, 200), 0, c.style, base);
    }
    // The far end of the gradient is the top-right corner for a horizontal one and the bottom-left
    // corner for a vertical one. A tolerance of 3 allows for antialiasing at the ends.
    const int lastX = c.horizontal ? 199 : 0, lastY = c.horizontal ? 0 : 199;
    EXPECT_LE(Dist(Px(img, 0, 0), c.first), 3) << c.style;
    EXPECT_LE(Dist(Px(img, lastX, lastY), c.last), 3) << c.style;
    // Across the gradient's direction nothing changes.
    const int crossX = c.horizontal ? 0 : 199, crossY = c.horizontal ? 199 : 0;
    // The corner across the direction must equal (0, 0) exactly: the bottom-left corner for a
    // horizontal gradient, the top-right corner for a vertical one.
    EXPECT_EQ(Px(img, 0, 0), Px(img, crossX, crossY)) << c.style;
  }
  // Style 1 is lighter in its middle than at its ends.
  QImage img = Canvas(10, 200);
  {
    QPainter p(&img);
    zv::FillGradientRect(&p, QRect(0, 0, 10, 200), 0, 1, base);
  }
  // With both ends at the base, the midpoint (y = 100 of 200) reaches the lightened colour.
  EXPECT_LE(Dist(Px(img, 5, 100), zv::LightenColor(base, 0.25)), 3);
}

TEST(Gradient, RoundButtonOutlineOnlyWithBorderFlag) {
  const COLORREF red = 0x0000FF;
  for (bool border : {false, true}) {
    QImage img = Canvas(60, 30, Qt::black);
    {
      QPainter p(&img);
      // Style 5: every stop is the base darkened, so the fill has no red at all.
      zv::DrawRoundButton(&p, 0, 0, 60, 30, 4, 5, 0x00FF00, border, red);
    }
    // Row 1 is sampled between x = 10 and x = 49, away from the rounded corners of radius 4. Any
    // red found there can only come from the outline.
    int red = 0;
    for (int x = 10; x < 50; ++x) red = std::max(red, img.pixelColor(x, 1).red());
    EXPECT_EQ(red > 0x40, border);
    // Bits 8 to 15 of a COLORREF hold the green channel.
    EXPECT_GT((Px(img, 30, 15) >> 8) & 0xFF, 0x80u);  // the green fill inside
  }
  const QPainterPath tab = zv::MakeTabPath(0, 0, 60, 22, 3);
  // The tab's curve ends at (left + w + d, top) = (78, 0): wider than its box by the height.
  EXPECT_EQ(tab.boundingRect().right(), 78.0);
}

TEST(BufferDC, FillsCopiesAndReleases) {
  QImage target = Canvas(20, 10, Qt::black);
  QPainter tp(&target);
  tp.setBrush(QColor(0, 0, 255));
  CBufferDC buf;
  // Release reports false when nothing has been created, and GetUserData is then null.
  EXPECT_FALSE(buf.Release());  // nothing created
  EXPECT_EQ(buf.GetUserData(), nullptr);
  const char data[64] = "block";
  ASSERT_TRUE(buf.Create(&tp, QRect(0, 0, 20, 10), nullptr, data));
  ASSERT_NE(buf.GetUserData(), nullptr);
  EXPECT_STREQ(static_cast<const char*>(buf.GetUserData()), "block");
  buf.fillRect(QRect(5, 0, 5, 10), Qt::green);
  // Blits the buffer, with its green band, back onto the target painter.
  ASSERT_TRUE(buf.BlitTo(&tp, QRect(0, 0, 20, 10), nullptr));
  EXPECT_TRUE(buf.Release());
  EXPECT_EQ(buf.GetUserData(), nullptr);
  tp.end();
  EXPECT_EQ(Px(target, 0, 0), 0xFF0000u);  // the target's brush filled the buffer
  EXPECT_EQ(Px(target, 6, 3), 0x00FF00u);
  // Without a painter, BlitTo refuses.
  EXPECT_FALSE(buf.BlitTo(nullptr, QRect(0, 0, 1, 1), nullptr));
}

TEST(EffectDC, BoxEdgesTextInsetAndFrames) {
  for (bool raised : {true, false}) {
    QImage img = Canvas(20, 20);
    {
      QPainter p(&img);
      CEffectDC::Draw3DBox(&p, 0, 0, 10, 10, 0, 0xC0C0C0, raised);
    }
    // Inset 0: bottom and right edges on the border's own line at x = 10 / y = 10, the
    // end point excluded; top and left the other colour.
    const COLORREF dark = raised ? 0x000000 : 0xFFFFFF, light = raised ? 0xFFFFFF : 0x000000;
    EXPECT_EQ(Px(img, 5, 10), dark);
    EXPECT_EQ(Px(img, 10, 5), dark);
    EXPECT_EQ(Px(img, 5, 0), light);
    EXPECT_EQ(Px(img, 0, 5), light);
    EXPECT_EQ(Px(img, 5, 5), 0xC0C0C0u);
  }
  QImage img = Canvas(40, 40);
  QPainter p(&img);
  QRect r(0, 0, 40, 30);
  // The 30-pixel-high rect comes back 22 pixels high with its top at 4, so 4 pixels are taken off
  // at the top and 4 at the bottom.
  CEffectDC::DrawTextInset(&p, QStringLiteral("x"), &r, DT_SINGLELINE);
  EXPECT_EQ(r.height(), 22);
  EXPECT_EQ(r.top(), 4);
  ThreeDPens pens;
  // A raised 10 by 10 frame is expected to report 2.
  EXPECT_EQ(Draw3DFrame(&p, &pens, QRect(0, 0, 10, 10), false), 2);
  p.end();
  // Raised: black right edge on x = r (10) itself, white inner top-left.
  EXPECT_EQ(Px(img, 10, 5), 0x000000u);
  EXPECT_EQ(Px(img, 1, 5), 0xFFFFFFu);
}

// A row of two 24-bit pixels takes 6 bytes, padded to 8. The two rows take 16 bytes, and with the
// 14-byte file header and the 40-byte info header the whole file is 70 bytes.
TEST(DibSection, BmpHeaderOf24BitPictureByteForByte) {
  QImage img(2, 2, QImage::Format_RGB888);
  img.setPixelColor(0, 0, QColor(255, 0, 0));
  img.setPixelColor(1, 0, QColor(0, 255, 0));
  img.setPixelColor(0, 1, QColor(0, 0, 255));
  img.setPixelColor(1, 1, QColor(255, 255, 255));
  CDibSection dib;
  ASSERT_TRUE(dib.SetBitmap(img));
  zvtest::TempDir dir;
  const std::string path = dir.file("a.bmp");
  ASSERT_TRUE(dib.SaveBmpFile(path));
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(path, bytes));
  const std::string want = zvtest::Hex(
      "424D 46000000 0000 0000 36000000"
      "28000000 02000000 02000000 0100 1800 00000000 10000000 00000000 00000000 00000000 00000000"
      // bottom row first: blue, white, 2 pad bytes; then red, green, pad
      "FF0000 FFFFFF 0000  0000FF 00FF00 0000");
  EXPECT_EQ(bytes, want);
}

TEST(DibSection, PixelOffsetByDepth) {
  struct Case {
    QImage::Format format;
    uint32_t offset;
    int colors;
  } cases[] = {{QImage::Format_RGB32, 54, 0}, {QImage::Format_ARGB32, 54, 0}, {QImage::Format_Indexed8, 1078, 256}};
  zvtest::TempDir dir;
  for (const Case& c : cases) {
    QImage img(3, 1, c.format);
    if (c.format == QImage::Format_Indexed8) {
      img.setColorTable({qRgb(1, 2, 3), qRgb(200, 100, 50)});
      img.setPixel(0, 0, 0);
      img.setPixel(1, 0, 1);
      img.setPixel(2, 0, 1);
    } else {
      img.fill(QColor(10, 20, 30));
    }
    CDibSection dib;
    ASSERT_TRUE(dib.SetBitmap(img));
    EXPECT_EQ(dib.ColorCount(), c.colors);
    const std::string path = dir.file("d.bmp");
    ASSERT_TRUE(dib.SaveBmpFile(path));
    std::string b;
    ASSERT_TRUE(zv::ReadWholeFile(path, b));
    ASSERT_GE(b.size(), 54u);
    // Reads a little-endian 32-bit field of the file.
    const auto u32 = [&](size_t o) {
      return uint32_t(uint8_t(b[o])) | uint32_t(uint8_t(b[o + 1])) << 8 | uint32_t(uint8_t(b[o + 2])) << 16 |
             uint32_t(uint8_t(b[o + 3])) << 24;
    };
    EXPECT_EQ(u32(10), c.offset);
    // The size field at byte 2 must equal the file's actual length.
    EXPECT_EQ(u32(2), b.size());
    EXPECT_EQ(b.size(), c.offset + dib.Header().biSizeImage);
    if (c.colors) {  // the colour table follows the header, blue first
      // Entry 1 is qRgb(200, 100, 50), stored as blue 50, green 100, red 200, then a zero byte.
      EXPECT_EQ(b.substr(54 + 4, 4), zvtest::Hex("32 64 C8 00"));
      // The three palette indices 0, 1, 1 at the pixel offset.
      EXPECT_EQ(b.substr(1078, 3), zvtest::Hex("00 01 01"));
    }
    CDibSection back;
    ASSERT_TRUE(back.LoadBmpFile(path));
    // Loading the saved file gives the same picture back.
    EXPECT_EQ(back.ToImage(), dib.ToImage());
  }
}

TEST(DibSection, TopDownInputStoredBottomUpAndBadFilesRefused) {
  // A 1 x 2 32-bit bitmap given top-down (negative height): red above, blue below.
  DibInfoHeader h{40, 1, -2, 1, 32, 0, 0, 0, 0, 0, 0};
  // Each pixel is stored blue, green, red, then a fourth byte: red in the first row, blue in the
  // second.
  const uint8_t px[8] = {0, 0, 255, 0, 255, 0, 0, 0};
  CDibSection dib;
  ASSERT_TRUE(dib.SetBitmap(reinterpret_cast<const uint8_t*>(&h), sizeof h, px, sizeof px));
  // A negative height marks top-down input. Once stored, the height is positive and the rows run
  // bottom-up.
  EXPECT_EQ(dib.Header().biHeight, 2);
  EXPECT_EQ(dib.Bits()[0], 255);  // the bottom row (blue) comes first
  const QImage img = dib.ToImage();
  EXPECT_EQ(img.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(0, 1), QColor(0, 0, 255));

  zvtest::TempDir dir;
  // An empty section has nothing to save and refuses to do so.
  EXPECT_FALSE(CDibSection().SaveBmpFile(dir.file("empty.bmp")));
  const std::string bad[] = {"", "BM", zvtest::Hex("424D 00000000 0000 0000 FFFF0000") + std::string(40, '\0'),
                             "XX" + std::string(60, '\0')};
  // Each of these files must fail to load and leave the section empty.
  for (const std::string& b : bad) {
    ASSERT_TRUE(zv::WriteFileAtomic(dir.file("bad.bmp"), b.data(), b.size()));
    CDibSection d;
    EXPECT_FALSE(d.LoadBmpFile(dir.file("bad.bmp"))) << b.size();
    EXPECT_TRUE(d.IsEmpty());
  }
}

TEST(DibSection, DefaultPalettesHaveTheirSizes) {
  CDibSection dib;
  ASSERT_TRUE(dib.SetBitmap(QImage(1, 1, QImage::Format_RGB32)));
  // A request for 2 or 16 entries gets exactly that many, while 200 gets 256. The last entry of
  // the 256 is white in its red and blue, and the first has no red.
  for (auto [n, want] : {std::pair{2, 2}, {16, 16}, {200, 256}}) {
    ASSERT_TRUE(dib.CreateDefaultPalette(n));
    EXPECT_EQ(dib.Palette().GetEntryCount(), want);
  }
  const auto& e = dib.Palette().Entries();
  EXPECT_EQ(e.front().red, 0);
  EXPECT_EQ(e.back().red, 255);
  EXPECT_EQ(e.back().blue, 255);
}

}  // namespace
