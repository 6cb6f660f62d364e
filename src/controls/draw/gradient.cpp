/*
 * Paints shaded fills derived from one base colour. FillGradientRect handles plain rectangles,
 * while round and tab buttons build a QPainterPath and pass it to a shared filler. Stop colours
 * come from LightenColor and DarkenColor, and every fill is antialiased inside save/restore, so
 * the caller's painter state is kept.
 */
#include "controls/draw/gradient.h"

#include <QLinearGradient>
#include <QPainter>

#include "controls/draw/syscolor.h"

namespace zv {

// The third argument is unused. Style 1 brightens toward the middle and returns to the base at the
// bottom; every other style runs from light to dark. With stops at 0, 0.25, 0.5 and 1, the second
// half of those styles is flat dark.
void FillGradientRect(QPainter* dc, const QRect& rect, int, int style, COLORREF c) {
  if (!dc || rect.isEmpty()) return;
  COLORREF stops[4];
  if (style == 1) {
    stops[0] = c;
    stops[1] = LightenColor(c, 0.15);
    stops[2] = LightenColor(c, 0.25);
    stops[3] = c;
  } else {
    stops[0] = LightenColor(c, 0.25);
    stops[1] = LightenColor(c, 0.1);
    stops[2] = DarkenColor(c, 0.25);
    stops[3] = DarkenColor(c, 0.25);
  }
  // Style 2 runs across the width; every other style, style 1 included, runs down the height.
  QLinearGradient g = style == 2 ? QLinearGradient(rect.left(), rect.top(), rect.left() + rect.width(), rect.top())
                                 : QLinearGradient(rect.left(), rect.top(), rect.left(), rect.top() + rect.height());
  const double pos[4] = {0.0, 0.25, 0.5, 1.0};
  for (int i = 0; i < 4; ++i) g.setColorAt(pos[i], ToQColor(stops[i]));
  dc->save();
  dc->setRenderHint(QPainter::Antialiasing, true);
  dc->fillRect(rect, g);
  dc->restore();
}

namespace {

// The gradient always runs vertically from top+1 to bottom-1. Styles 0 and 3 brighten at the
// middle, and 1 and 4 are slightly lighter at the top and bottom than at the middle. Style 5 is
// flat: base for tabs, darkened by .35 for round buttons. Style 6 goes dark to light, reaching
// full light at 0.75. Any other style is flat base.
void DrawShapedButton(QPainter* dc, const QPainterPath& path, int left, int top, int bottom, int style,
                      COLORREF base, bool border, COLORREF borderColour, bool tab) {
  COLORREF s[3];
  switch (style) {
    case 0: case 3: s[0] = base; s[1] = LightenColor(base, 0.5); s[2] = base; break;
    case 1: case 4: s[0] = LightenColor(base, 0.05); s[1] = base; s[2] = LightenColor(base, 0.05); break;
    case 5:
      if (tab) s[0] = s[1] = s[2] = base;
      else s[0] = s[1] = s[2] = DarkenColor(base, 0.35);
      break;
    case 6: s[0] = DarkenColor(base, 0.35); s[1] = LightenColor(base, 0.35); s[2] = LightenColor(base, 0.35); break;
    default: s[0] = s[1] = s[2] = base; break;
  }
  QLinearGradient g(left + 1, top + 1, left + 1, bottom - 1);
  g.setColorAt(0.0, ToQColor(s[0]));
  g.setColorAt(style == 6 ? 0.75 : 0.5, ToQColor(s[1]));
  g.setColorAt(1.0, ToQColor(s[2]));
  dc->save();
  dc->setRenderHint(QPainter::Antialiasing, true);
  dc->fillPath(path, g);
  // The border is drawn after the fill, with no brush, so it does not cover the gradient.
  if (border) {
    dc->setPen(QPen(ToQColor(borderColour), 1.0));
    dc->setBrush(Qt::NoBrush);
    dc->drawPath(path);
  }
  dc->restore();
}

}  // namespace

// Styles above 4 shift the shape's top down a pixel, while the gradient still starts from the
// unshifted top.
void DrawRoundButton(QPainter* dc, int left, int top, int right, int bottom, int radius, int style,
                     COLORREF base, bool border, COLORREF borderColour) {
  if (!dc) return;
  const QPainterPath path = MakeRoundRectPath(left, style > 4 ? top + 1 : top, right, bottom, radius);
  DrawShapedButton(dc, path, left, top, bottom, style, base, border, borderColour, false);
}

// tab is true here, which keeps style 5 at the plain base colour.
void DrawTabButton(QPainter* dc, int left, int top, int right, int bottom, int radius, int style,
                   COLORREF base, bool border, COLORREF borderColour) {
  if (!dc) return;
  const QPainterPath path = MakeTabPath(left, style > 4 ? top + 1 : top, right, bottom, radius);
  DrawShapedButton(dc, path, left, top, bottom, style, base, border, borderColour, true);
}

// Width and height are two less than the edge differences, and radius r gives corner boxes of
// diameter 2r. Example: left 0, right 50, r 4 gives w 48, d 8, and right-hand corner boxes
// spanning x 40..48.
QPainterPath MakeRoundRectPath(int left, int top, int right, int bottom, int r) {
  const int d = 2 * r, w = right - left - 2, h = bottom - top - 2;
  QPainterPath p;
  p.arcMoveTo(left, top, d, d, 180);
  // Qt's angles run counter-clockwise; the arcs sweep clockwise on screen.
  p.arcTo(left, top, d, d, 180, -90);
  p.arcTo(left + w - d, top, d, d, 90, -90);
  p.arcTo(left + w - d, top + h - d, d, d, 0, -90);
  p.arcTo(left, top + h - d, d, d, 270, -90);
  p.closeSubpath();
  return p;
}

// The radius is ignored; the curve size d equals the height h. The path runs left along the top,
// down the left side, round the bottom-left with an arc of diameter h, and along the bottom. A
// cubic curve then sweeps back up to the start at left+w+d, past right by h-2 pixels.
QPainterPath MakeTabPath(int left, int top, int right, int bottom, int) {
  const int w = right - left - 2, h = bottom - top - 2, d = h;
  QPainterPath p;
  p.moveTo(left + w + d, top);
  p.lineTo(left, top);
  p.lineTo(left, top + h - d);
  p.arcTo(left, top + h - d, d, d, 180, 90);
  p.lineTo(left + d / 2, top + h);
  p.lineTo(left + w - d / 2, top + h);
  p.cubicTo(left + w, top + h, left + w + d / 2, top + h / 3, left + w + d, top);
  p.closeSubpath();
  return p;
}

}  // namespace zv
