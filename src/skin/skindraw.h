#pragma once
// Drawing helpers every skin painter uses: colour rules, path builders, gradient fills, the
// haloed caption text, menu-bar captions, and the bitmap filters. No state; the gradients read
// the border colour of the skin state.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QRegion>
#include <QString>
#include <cstdint>

class QPainter;
class QWidget;

// A rectangle as the geometry is written: right and bottom lie outside it.
struct SkinRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool IsEmpty() const { return right <= left || bottom <= top; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
  bool operator==(const SkinRect&) const = default;
};

// COLORREF: red in the low byte.
inline QColor SkinColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
uint32_t SkinLightenColor(uint32_t color, double factor);
uint32_t SkinDarkenColor(uint32_t color, double factor);

QPainterPath CreateRoundRectPath(int radius, SkinRect r);
QPainterPath CreateTabPath(int flag, SkinRect r);
QPainterPath CreateRectPath(SkinRect r);
QPainterPath CreateArrowPath(int direction, SkinRect r);
QPainterPath CreateSlantBandPath(int top, int bottom, SkinRect r);
QPainterPath CreateSlantBandPathLow(int top, int bottom, SkinRect r);
QPainterPath CreateHangingTabPath(int left, int right, SkinRect r);
QPainterPath CreateBulgeTabPath(int left, int right, SkinRect r);
QPainterPath CreateCurveBandPath(int offset, SkinRect r);
QPainterPath CreateCurveCornerPath(SkinRect r);

void FillGradientShape(QPainter& p, SkinRect* r, int radius, int style, uint32_t color, int border,
                       uint32_t borderColor);
void FillGradientTab(QPainter& p, SkinRect* r, int flag, int style, uint32_t color);
void FillGradientBar(QPainter& p, SkinRect r, int kind, int border, uint32_t color);
void FillGradientArrow(QPainter& p, SkinRect* r, int direction, int pressed, uint32_t color);
// White bold text with a soft black halo, top-left at (x, y); w and h are its measured extent.
void DrawTextPath(QPainter& p, int x, int y, const QString& text, int w, int h);

// The menu bar's caption of a top-level item text: " 文件(F)▼ " and the like; empty for an
// item that is nothing but its "(&X)" part.
QString GetMenuItemCaption(const QString& itemText);
QIcon GetWindowIcon(const QWidget* window);

// 32-bit images only (Format_RGB32 / ARGB32).
void GrayscaleBitmap(QImage& image);
void RecolorBitmap(QImage& image, double factor, int left, int top, int right, int bottom);
QRegion BitmapToRegion(const QImage& image, uint32_t key);  // key as 0x00RRGGBB
