#pragma once
// Off-screen painting and the small one-call drawing primitives of the controls. A "device
// context" here is a QPainter; lines exclude their end point as the controls' layouts expect.
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QString>
#include <cstdint>

#include "controls/grid/gridtypes.h"

namespace zv {

// A line from (x1, y1) towards (x2, y2) without its last pixel; the painter's pen.
void LineExcl(QPainter& p, int x1, int y1, int x2, int y2);
// Qt alignment of DT_* text format bits.
int AlignmentOfFormat(uint32_t format);

}  // namespace zv

// Paints into an image of the target rectangle's size and copies it out in one step. The
// object is the painter of that image between Create and Release.
class CBufferDC : public QPainter {
 public:
  CBufferDC() = default;
  ~CBufferDC();
  // Fills with brush, or when null with the target's current brush; copies 64 bytes of
  // userData when given. false when target is null or the rectangle is empty.
  bool Create(QPainter* target, const QRect& rect, const QBrush* brush, const void* userData);
  // Copies the buffer to (rect.left, rect.top) of target; source is the buffer's origin of
  // the copy, (rect.left, rect.top) when null.
  bool BlitTo(QPainter* target, const QRect& rect, const QPoint* source) const;
  bool Release();
  const void* GetUserData() const { return m_hasUserData ? m_userData : nullptr; }
  const QImage& Image() const { return m_bitmap; }

 private:
  unsigned char m_userData[64] = {};
  int32_t m_hasUserData = 0;
  bool m_selected = false;  // the buffer image is being painted
  QImage m_bitmap;
  QRect m_rect;
};

class CEffectDC {
 public:
  static void Draw3DBox(QPainter* dc, int left, int top, int right, int bottom, int inset, COLORREF fill,
                        bool raised);
  static void DrawEmbossedText(QPainter* dc, int x, int y, const QString& text, int height, COLORREF colour,
                               bool shadow);
  static void DrawRoundRect(QPainter* dc, const QRect& rect, int cornerWidth, int cornerHeight, COLORREF fill);
  // drawMode: 13 copy, 7 XOR, 6 invert the destination.
  static void DrawPolyline(QPainter* dc, const QPoint* points, int count, int drawMode, COLORREF colour);
  // Moves rect's top down and its bottom up by 4 (in the caller's rectangle) and draws into it.
  static void DrawTextInset(QPainter* dc, const QString& text, QRect* rect, uint32_t format);
  static bool DrawEtchedFrame(QPainter* dc, QRect rect);
  static bool DrawLine(QPainter* dc, int x1, int y1, int x2, int y2);
};

// Four one-pixel pens: black, button shadow, white, button face.
struct ThreeDPens {
  ThreeDPens();
  QPen black, shadow, white, face;
};

// Two-pixel raised or sunken frame inside rect; returns its width, 2.
int Draw3DFrame(QPainter* dc, const ThreeDPens* pens, QRect rect, bool sunken);
// Edges are the GDI rectangle's: right and bottom exclusive.
void DrawRectOutline(QPainter* dc, int left, int top, int right, int bottom, const QPen* pen);
void DrawFilledFrame(QPainter* dc, int left, int top, int right, int bottom, COLORREF fill, const QPen* pen);
