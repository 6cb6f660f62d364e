#pragma once
// The shaded look of the painted surfaces: antialiased linear gradients derived from one base
// colour, rounded buttons and tab shapes. Colour arithmetic is zv::LightenColor/DarkenColor.
#include <QPainterPath>
#include <QRect>

#include "controls/grid/gridtypes.h"
#include "platform/format.h"

class QPainter;

namespace zv {

// Style 1: top to bottom base, lighten .15, lighten .25, base. Style 2: left to right
// lighten .25, lighten .1, darken .25, darken .25; any other style the same stops top to bottom.
void FillGradientRect(QPainter* dc, const QRect& rect, int ignored, int style, COLORREF colour);
// border: outlined in borderColour (the skin's "bdColor").
void DrawRoundButton(QPainter* dc, int left, int top, int right, int bottom, int radius, int style,
                     COLORREF base, bool border, COLORREF borderColour);
void DrawTabButton(QPainter* dc, int left, int top, int right, int bottom, int radius, int style,
                   COLORREF base, bool border, COLORREF borderColour);
QPainterPath MakeRoundRectPath(int left, int top, int right, int bottom, int radius);
QPainterPath MakeTabPath(int left, int top, int right, int bottom, int radius);

}  // namespace zv
