/*
 * Drawing helpers for the skin. Packed colors are lightened or darkened one byte at a time. Path
 * builders produce rounded rectangles, tabs, arrows, bands and curves, and the gradient fillers
 * combine those paths with three-stop linear gradients. The file also makes a cached picture of
 * white text with a black halo, formats menu-bar captions, and converts images to grayscale,
 * lightens them or turns them into a region that leaves out a key color. Fillers that shrink their
 * rectangle return the change through the SkinRect pointer.
 */
#include "skin/skindraw.h"

#include <QFont>
#include <QHash>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "skin/skinstate.h"

namespace {

// A factor of 0 or below, or above 1, returns the color unchanged. Otherwise each of the low three
// bytes moves toward 255 or 0 by the factor, and the top byte comes out as 0. Example: lightening
// byte 0x20 (32) by 0.5 gives 32 + 223 * 0.5 = 143.5, truncated to 143. Darkening it gives 32 - 16
// = 16.
uint32_t MapChannels(uint32_t color, double factor, bool lighten) {
  if (factor <= 0 || factor > 1) return color;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int c = static_cast<int>((color >> shift) & 0xFF);
    const int v = lighten ? static_cast<int>(c + (255 - c) * factor) : static_cast<int>(c - c * factor);
    out |= static_cast<uint32_t>(v & 0xFF) << shift;
  }
  return out;
}

// GDI+ angles run clockwise from +x; Qt's run counter-clockwise.
void GdiArc(QPainterPath& path, double x, double y, double w, double h, double start, double sweep) {
  // The negated start and sweep turn clockwise GDI+ angles into Qt's counter-clockwise ones.
  path.arcTo(QRectF(x, y, w, h), -start, -sweep);
}

// The first point opens the path; every later point extends it with a line.
void MoveOrLine(QPainterPath& path, QPointF p) {
  if (path.elementCount() == 0) path.moveTo(p);
  else path.lineTo(p);
}

QLinearGradient ThreeStops(QPointF a, QPointF b, QColor c0, QColor mid, QColor c1, double midPos) {
  QLinearGradient g(a, b);
  // RepeatSpread repeats the ramp beyond the a..b segment instead of padding it with the end
  // colors.
  g.setSpread(QGradient::RepeatSpread);
  g.setColorAt(0, c0);
  g.setColorAt(midPos, mid);
  g.setColorAt(1, c1);
  return g;
}

void Prepare(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, true);
}

}  // namespace

uint32_t SkinLightenColor(uint32_t color, double factor) { return MapChannels(color, factor, true); }
uint32_t SkinDarkenColor(uint32_t color, double factor) { return MapChannels(color, factor, false); }

// The shape ends 2 pixels short of r.right and r.bottom. Example: radius 3 with r = (0,0,20,10)
// gives d = 6. The right arcs start at x = 20 - 6 - 2 = 12 and reach x = 18, and the bottom arcs
// start at y = 2 and reach y = 8.
QPainterPath CreateRoundRectPath(int radius, SkinRect r) {
  QPainterPath path;
  const int d = 2 * radius;
  if (d == 0) {
    // Zero-sized arcs collapse to their corner points.
    path.moveTo(r.left, r.top);
    path.lineTo(r.right - 2, r.top);
    path.lineTo(r.right - 2, r.bottom - 2);
    path.lineTo(r.left, r.bottom - 2);
    path.closeSubpath();
    return path;
  }
  // Starts at the 180-degree point of the top-left circle, so the first arc joins the path without
  // a stray line.
  path.arcMoveTo(QRectF(r.left, r.top, d, d), 180);
  GdiArc(path, r.left, r.top, d, d, 180, 90);
  GdiArc(path, r.right - d - 2, r.top, d, d, 270, 90);
  GdiArc(path, r.right - d - 2, r.bottom - d - 2, d, d, 0, 90);
  GdiArc(path, r.left, r.bottom - d - 2, d, d, 90, 90);
  // Closes the left edge back up to where the first arc began.
  path.lineTo(r.left, r.top + radius);
  path.closeSubpath();
  return path;
}

// Draws 10-pixel rounded top corners. A non-zero flag drops the right side to r.bottom + 20 and
// curves back up to r.bottom - 10 on the left. A flag of 0 mirrors this.
QPainterPath CreateTabPath(int flag, SkinRect r) {
  QPainterPath path;
  path.arcMoveTo(QRectF(r.left, r.top, 10, 10), 180);
  GdiArc(path, r.left, r.top, 10, 10, 180, 90);
  GdiArc(path, r.right - 12, r.top, 10, 10, 270, 90);
  if (flag != 0) {
    path.lineTo(r.right - 2, r.bottom + 20);
    path.cubicTo(r.right - 2, r.bottom + 15, r.left, r.bottom, r.left, r.bottom - 10);
  } else {
    path.lineTo(r.right - 2, r.bottom - 10);
    path.cubicTo(r.right - 2, r.bottom, r.left, r.bottom + 15, r.left, r.bottom + 20);
  }
  path.closeSubpath();
  return path;
}

QPainterPath CreateRectPath(SkinRect r) {
  QPainterPath path;
  path.moveTo(r.left, r.top);
  path.lineTo(r.right, r.top);
  path.lineTo(r.right, r.bottom);
  path.lineTo(r.left, r.bottom);
  path.lineTo(r.left, r.top);
  path.closeSubpath();
  return path;
}

// Direction 0 points left, 1 up, 2 right and 3 down. Any other value gives an empty path.
QPainterPath CreateArrowPath(int direction, SkinRect r) {
  const int mx = r.left + (r.right - r.left) / 2;
  const int my = r.top + (r.bottom - r.top) / 2;
  QPointF pts[3];
  switch (direction) {
    case 0: pts[0] = {double(r.left), double(my)}, pts[1] = {double(r.right), double(r.top)}, pts[2] = {double(r.right), double(r.bottom)}; break;
    case 1: pts[0] = {double(r.left), double(r.bottom)}, pts[1] = {double(mx), double(r.top)}, pts[2] = {double(r.right), double(r.bottom)}; break;
    case 2: pts[0] = {double(r.left), double(r.top)}, pts[1] = {double(r.right), double(my)}, pts[2] = {double(r.left), double(r.bottom)}; break;
    case 3: pts[0] = {double(r.left), double(r.top)}, pts[1] = {double(r.right), double(r.top)}, pts[2] = {double(mx), double(r.bottom)}; break;
    default: return QPainterPath();
  }
  QPainterPath path;
  path.moveTo(pts[0]);
  path.lineTo(pts[1]);
  path.lineTo(pts[2]);
  path.closeSubpath();
  return path;
}

namespace {

// A quadrilateral with a vertical right edge: the top edge starts at left + p, shifted down by dy,
// and the bottom edge starts at left + q at bottom + low.
QPainterPath Band(SkinRect r, int p, int q, int dy, int low) {
  QPainterPath path;
  path.moveTo(r.left + p, r.top + dy);
  path.lineTo(r.right, r.top + dy);
  path.lineTo(r.right, r.bottom + low);
  path.lineTo(r.left + q, r.bottom + low);
  path.closeSubpath();
  return path;
}

}  // namespace

QPainterPath CreateSlantBandPath(int top, int bottom, SkinRect r) { return Band(r, top, bottom, 0, 32); }
QPainterPath CreateSlantBandPathLow(int top, int bottom, SkinRect r) { return Band(r, top, bottom, 28, 60); }

// Here h is the height less 2, and the curves' control points sit h/5 below the top.
QPainterPath CreateHangingTabPath(int p, int q, SkinRect r) {
  const int h = r.bottom - r.top - 2;
  QPainterPath path;
  path.moveTo(r.left + p, r.top);
  path.cubicTo(r.left + p + 20, r.top + h / 5, r.left + p + 25, r.bottom - 2, r.left + p + 40, r.bottom - 2);
  // The path has already been started by moveTo, so this always adds a line along the bottom.
  MoveOrLine(path, QPointF(r.right - q - 2, r.bottom - 2));
  path.cubicTo(r.right - q + 13, r.bottom - 2, r.right - q + 18, r.top + h / 5, r.right - q + 38, r.top);
  path.closeSubpath();
  return path;
}

QPainterPath CreateBulgeTabPath(int p, int q, SkinRect r) {
  const int h = r.bottom - r.top - 2;
  QPainterPath path;
  path.moveTo(r.left + p, r.top);
  path.cubicTo(r.left + p + 20, r.top + h / 5, r.left + p + 25, r.bottom - 2, r.left + p + 40, r.bottom - 2);
  // The middle control point lies 3h below the top, which pulls the bottom edge down into a bulge
  // between the two ends.
  path.cubicTo(r.left + (r.right - r.left - q - 2) / 2, r.top + 3 * h, r.right - q + 18, r.bottom - 2,
               r.right - q + 38, r.top);
  path.closeSubpath();
  return path;
}

// Drops from the top at left + p to the bottom over 50 pixels, then runs straight to r.right and
// back along the top.
QPainterPath CreateCurveBandPath(int p, SkinRect r) {
  const int h = r.bottom - r.top - 2;
  QPainterPath path;
  path.moveTo(r.left + p, r.top);
  path.cubicTo(r.left + p + 20, r.top + h / 10, r.left + p + 30, r.bottom - 2, r.left + p + 50, r.bottom - 2);
  path.lineTo(r.left + p + 80, r.bottom - 2);
  path.lineTo(r.right, r.bottom - 2);
  path.lineTo(r.right, r.top);
  path.lineTo(r.left + p, r.top);
  path.closeSubpath();
  return path;
}

// The right edge bows out to right + 10 and meets the bottom a third of the way in from the left.
QPainterPath CreateCurveCornerPath(SkinRect r) {
  const int h = r.bottom - r.top - 2;
  QPainterPath path;
  path.moveTo(r.left, r.top);
  path.lineTo(r.right, r.top);
  path.cubicTo(r.right + 10, r.top + h / 2, r.left + 5 * (r.right - r.left) / 6, r.bottom - 2,
               r.left + (r.right - r.left) / 3, r.bottom - 2);
  path.lineTo(r.left, r.bottom - 2);
  path.lineTo(r.left, r.top);
  path.closeSubpath();
  return path;
}

namespace {

// Top-to-bottom three-stop fill shared by the rounded shapes and the tabs; style 6 is the same
// dark-to-light ramp in both.
struct GradientStops {
  QColor s0{Qt::black}, s1{Qt::black}, s2{Qt::black};
  double mid = 0.5;
};

// Darkens the top stop by 0.35 and lightens the middle and bottom stops by 0.35.
GradientStops DarkToLightStops(uint32_t c) {
  GradientStops g;
  g.s0 = SkinColor(SkinDarkenColor(c, 0.35));
  g.s1 = g.s2 = SkinColor(SkinLightenColor(c, 0.35));
  return g;
}

// Styles 5 and up draw one pixel inside the rectangle, which the caller sees through `r`.
void FillVerticalGradient(QPainter& p, SkinRect* r, int style, const GradientStops& st,
                          QPainterPath (*shape)(SkinRect, int), int shapeArg, const QPen* pen) {
  // The gradient is built before the inset below, so it spans the original rectangle.
  const QLinearGradient g = ThreeStops(QPointF(r->left + 1, r->top + 1), QPointF(r->left + 1, r->bottom - 1), st.s0,
                                       st.s1, st.s2, st.mid);
  // Only the path moves 1 pixel in from the top and the bottom.
  if (style >= 5) r->top += 1, r->bottom -= 1;
  const QPainterPath path = shape(*r, shapeArg);
  p.save();
  Prepare(p);
  p.fillPath(path, g);
  if (pen) p.strokePath(path, *pen);
  p.restore();
}

}  // namespace

// A border color of 0 means the state's border color. Style 4 then sets it back to 0, so it
// strokes with color 0. Styles other than 3 to 6 keep the default black stops. A border is drawn
// only when `border` is 1.
void FillGradientShape(QPainter& p, SkinRect* r, int radius, int style, uint32_t c, int border,
                       uint32_t borderColor) {
  if (borderColor == 0) borderColor = SkinState().bdColor;
  GradientStops st;
  switch (style) {
    case 3: st.s0 = SkinColor(c), st.s1 = SkinColor(SkinLightenColor(c, 0.5)), st.s2 = SkinColor(c); break;
    case 4:
      st.s0 = SkinColor(SkinLightenColor(c, 0.35)), st.s1 = SkinColor(SkinDarkenColor(c, 0.15));
      st.s2 = SkinColor(SkinDarkenColor(c, 0.35));
      borderColor = 0;
      break;
    case 5: st = DarkToLightStops(c); break;
    case 6:
      st = DarkToLightStops(c);
      st.mid = 0.75;
      break;
    default: break;
  }
  const QPen pen(SkinColor(borderColor), 1.0);
  FillVerticalGradient(
      p, r, style, st, [](SkinRect rc, int rad) { return CreateRoundRectPath(rad, rc); }, radius,
      border == 1 ? &pen : nullptr);
}

// The tab is always stroked with the state's border color. Styles 0/3 and 1/4 share their stops.
void FillGradientTab(QPainter& p, SkinRect* r, int flag, int style, uint32_t c) {
  GradientStops st;
  switch (style) {
    case 0:
    case 3: st.s0 = SkinColor(c), st.s1 = SkinColor(SkinLightenColor(c, 0.5)), st.s2 = SkinColor(c); break;
    case 1:
    case 4: st.s0 = st.s2 = SkinColor(SkinLightenColor(c, 0.05)), st.s1 = SkinColor(c); break;
    case 5: st.s0 = st.s2 = SkinColor(c), st.s1 = SkinColor(SkinLightenColor(c, 0.15)); break;
    case 6:
      st = DarkToLightStops(c);
      st.mid = 0.75;
      break;
    default: break;
  }
  const QPen pen(SkinColor(SkinState().bdColor), 1.0);
  FillVerticalGradient(
      p, r, style, st, [](SkinRect rc, int fl) { return CreateTabPath(fl, rc); }, flag, &pen);
}

void FillGradientBar(QPainter& p, SkinRect r, int kind, int border, uint32_t c) {
  const QColor base = SkinColor(c), light = SkinColor(SkinLightenColor(c, 0.5));
  const bool plain = kind == 0 || kind == 3;
  const QPointF a(r.left, r.top);
  const QPointF b = kind == 0 || kind == 1 ? QPointF(r.right, r.top) : QPointF(r.left, r.bottom);
  const QLinearGradient g =
      ThreeStops(a, b, plain ? base : light, plain ? light : base, plain ? base : light, kind == 3 ? 0.5 : 0.25);
  const QPainterPath path = CreateRectPath(r);
  p.save();
  Prepare(p);
  p.fillPath(path, g);
  if (border == 1) p.strokePath(path, QPen(Qt::black, 1.0));
  p.restore();
}

void FillGradientArrow(QPainter& p, SkinRect* r, int direction, int pressed, uint32_t c) {
  const bool across = direction == 0 || direction == 2;
  const int dx = across ? 7 : 5, dy = across ? 5 : 7;
  // Shrinks the rectangle by 7 along the arrow's axis and 5 across it, and the caller sees the
  // change. Example: a left arrow in 20x14 becomes 6x4.
  r->left += dx, r->right -= dx, r->top += dy, r->bottom -= dy;
  const QPainterPath path = CreateArrowPath(direction, *r);
  const QPointF a(r->left, r->top);
  const QPointF b = across ? QPointF(r->right, r->top) : QPointF(r->left, r->bottom);
  const QLinearGradient g = ThreeStops(a, b, SkinColor(c), SkinColor(SkinLightenColor(c, 0.5)), SkinColor(c),
                                       pressed ? 0.5 : 0.25);
  p.save();
  Prepare(p);
  p.fillPath(path, g);
  p.strokePath(path, QPen(SkinColor(c), 1.0));
  p.restore();
}

namespace {

// The halo and the white text over it, as one picture with its top-left at the text's.
QImage HaloText(const QString& text, int w, int h) {
  QFont font(QStringLiteral("黑体"));
  font.setPixelSize(20);
  font.setBold(true);
  const QFontMetrics fm(font);
  // At least 1 pixel wide and one font line tall, so an empty text with zero sizes still makes a
  // valid image.
  QImage out(std::max(w + 30, 1), std::max(h, fm.height()), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  // Example: w = 70 and h = 30 give a 66x20 halo. The text is drawn into it at 2/3 scale and then
  // stretched to 100x30.
  const int bw = static_cast<int>((w + 30) / 1.5), bh = static_cast<int>(h / 1.5);
  if (bw > 0 && bh > 0) {
    // Drawn small and enlarged: the enlargement blurs the black text into a halo.
    QImage halo(bw, bh, QImage::Format_ARGB32_Premultiplied);
    halo.fill(Qt::transparent);
    QPainterPath shape;
    shape.addText(0, fm.ascent(), font, text);
    QPainter hp(&halo);
    hp.setRenderHint(QPainter::Antialiasing);
    hp.setTransform(QTransform::fromScale(0.6666667, 0.6666667));
    hp.strokePath(shape, QPen(Qt::black, 3.0));
    hp.fillPath(shape, Qt::black);
    hp.end();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRect(0, 0, w + 30, h), halo);
  }
  QPainterPath front;
  front.addText(0, fm.ascent(), font, text);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillPath(front, Qt::white);
  return out;
}

}  // namespace

void DrawTextPath(QPainter& p, int x, int y, const QString& text, int w, int h) {
  // Titles change seldom: each picture is made once.
  static QHash<QString, QImage> cache;
  // The key holds both the text and the size, so the same title drawn at another size gets its own
  // picture.
  const QString key = text + QLatin1Char('\n') + QString::number(w) + QLatin1Char('x') + QString::number(h);
  auto it = cache.find(key);
  if (it == cache.end()) {
    // Once more than 32 pictures are held, the whole cache is dropped.
    if (cache.size() > 32) cache.clear();
    it = cache.insert(key, HaloText(text, w, h));
  }
  p.drawImage(x, y, *it);
}

// Example: "文件(&F)\tCtrl+F" is cut at the tab and then at the last '(' to "文件". That title is
// known, so the result is " 文件(F)▼ ". An empty remainder gives an empty string.
QString GetMenuItemCaption(const QString& itemText) {
  QString text = itemText;
  const int tab = text.indexOf(QLatin1Char('\t'));
  if (tab >= 0) text.truncate(tab);
  const int paren = text.lastIndexOf(QLatin1Char('('));
  if (paren >= 0) text.truncate(paren);
  if (text.isEmpty()) return QString();
  static const struct {
    const char16_t* title;
    const char16_t* key;
  } kKeys[] = {{u"文件", u"(F)"}, {u"系统", u"(F)"}, {u"画面", u"(P)"}, {u"显示", u"(P)"}, {u"查看", u"(V)"},
               {u"资讯", u"(Z)"}, {u"选股", u"(X)"}, {u"数据", u"(S)"}, {u"全球", u"(Q)"}, {u"测评", u"(C)"},
               {u"工具", u"(G)"}, {u"窗口", u"(W)"}, {u"帮助", u"(H)"}};
  QString out = QLatin1Char(' ') + text;
  for (const auto& k : kKeys)
    if (text == QString::fromUtf16(k.title)) {
      out += QString::fromUtf16(k.key);
      break;
    }
  return out + QString::fromUtf16(u"▼ ");
}

QIcon GetWindowIcon(const QWidget* window) {
  if (!window) return QIcon();
  return window->windowIcon();
}

void GrayscaleBitmap(QImage& image) {
  // Images that are not 32-bit are converted first, so the loop below can read each pixel as a
  // QRgb.
  if (image.depth() != 32) image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb px = row[x];
      // The weights add up to 256, and the +128 rounds the result. Example: white gives (256 * 255
      // + 128) / 256 = 255. Alpha is kept.
      const int g = (77 * qRed(px) + 150 * qGreen(px) + 29 * qBlue(px) + 128) / 256;
      row[x] = qRgba(g, g, g, qAlpha(px));
    }
  }
}

void RecolorBitmap(QImage& image, double factor, int left, int top, int right, int bottom) {
  // The rectangle is clamped to the image, with right and bottom exclusive. Images that are not
  // 32-bit are left unchanged rather than converted.
  if (image.depth() != 32 || factor <= 0 || factor > 1) return;
  left = std::max(left, 0), top = std::max(top, 0);
  right = std::min(right, image.width()), bottom = std::min(bottom, image.height());
  for (int y = top; y < bottom; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = left; x < right; ++x) {
      const QRgb px = row[x];
      // Moves each channel toward 255 by the factor, using the same formula as SkinLightenColor.
      auto up = [factor](int c) { return static_cast<int>(c + (255 - c) * factor) & 0xFF; };
      // The top byte is cleared: on an opaque format that is still opaque.
      row[x] = (image.hasAlphaChannel() ? 0u : 0xFF000000u) | (up(qRed(px)) << 16) | (up(qGreen(px)) << 8) |
               up(qBlue(px));
    }
  }
}

// Each row adds 1-pixel-high rectangles for its runs of pixels whose low 24 bits differ from
// `key`. Pixels equal to the key end a run and are left out. Images that are not 32-bit give an
// empty region.
QRegion BitmapToRegion(const QImage& image, uint32_t key) {
  QRegion region;
  if (image.depth() != 32) return region;
  const int width = image.width();
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int x = 0;
    while (x < width) {
      if (x >= width - 1) {
        ++x;
        continue;
      }
      const int s = x;
      while (x < width - 1 && (row[x] & 0xFFFFFF) != key) ++x;
      if (x > s) region += QRect(s, y, x - s, 1);
      ++x;
    }
  }
  return region;
}
