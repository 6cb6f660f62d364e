/*
 * Implements the off-screen buffer painter and the one-call drawing helpers on top of QPainter.
 * Most outlines go through zv::LineExcl, which leaves out a line's end pixel, so edges chained
 * corner to corner paint each shared corner once. CBufferDC paints into its own ARGB image from a
 * successful Create until Release or destruction ends the painter, and BlitTo copies a region of
 * that image to another painter. The helpers do nothing, or return false, when the painter is
 * null, and several save and restore the painter's state around their changes.
 */
#include "controls/draw/effectdc.h"

#include <QFont>
#include <cstring>
#include <cstdlib>

#include "controls/draw/syscolor.h"

namespace zv {

// Example: (0,0) to (4,2) gives steps 4, so the line ends at (3,1), three quarters of the way.
// Integer division truncates toward zero, so negative deltas shorten the same way.
void LineExcl(QPainter& p, int x1, int y1, int x2, int y2) {
  const int dx = x2 - x1, dy = y2 - y1;
  // A zero-length line returns here, before steps is used as a divisor.
  if (dx == 0 && dy == 0) return;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  // The last pixel of a line of `steps` pixels stops one step short of the end point.
  const int ex = x1 + dx * (steps - 1) / steps, ey = y1 + dy * (steps - 1) / steps;
  p.drawLine(x1, y1, ex, ey);
}

// Centre wins over right and vertical centre over bottom; with neither bit the text goes left and
// top. Example: DT_RIGHT|DT_BOTTOM gives Qt::AlignRight|Qt::AlignBottom.
int AlignmentOfFormat(uint32_t f) {
  int a = 0;
  a |= (f & DT_CENTER) ? Qt::AlignHCenter : (f & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  a |= (f & DT_VCENTER) ? Qt::AlignVCenter : (f & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  return a;
}

}  // namespace zv

using zv::LineExcl;
using zv::ToQColor;

CBufferDC::~CBufferDC() {
  if (isActive()) end();
}

// A second Create first ends painting on the previous buffer. The image takes only the rectangle's
// size, so buffer pixel (0,0) stands for rect's top-left. m_selected turns true only once begin
// succeeds, and Release relies on it.
bool CBufferDC::Create(QPainter* target, const QRect& rect, const QBrush* brush, const void* userData) {
  if (isActive()) end();
  m_selected = false;
  if (!target || rect.width() <= 0 || rect.height() <= 0) return false;
  m_rect = rect;
  m_bitmap = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
  if (m_bitmap.isNull() || !begin(&m_bitmap)) return false;
  m_selected = true;
  // The fill is brush when given, else the target's current brush. A NoBrush fill leaves the image
  // transparent instead, so unpainted pixels let the target show through after BlitTo.
  const QBrush fill = brush ? *brush : target->brush();
  if (fill.style() != Qt::NoBrush) fillRect(QRect(QPoint(0, 0), rect.size()), fill);
  else m_bitmap.fill(Qt::transparent);
  setFont(target->font());
  if (userData) {
    // Exactly 64 bytes are read, so the caller's block must be at least that long.
    std::memcpy(m_userData, userData, sizeof m_userData);
    m_hasUserData = 1;
  }
  return true;
}

// rect gives the destination and the size, and without source also the buffer origin. Example:
// rect (10,10,50,20) with no source copies buffer pixels (10,10)-(59,29); with source (0,0) it
// copies the buffer's top-left 50x20 block to (10,10).
bool CBufferDC::BlitTo(QPainter* target, const QRect& rect, const QPoint* source) const {
  if (!target || m_bitmap.isNull()) return false;
  const QPoint src = source ? *source : rect.topLeft();
  target->drawImage(rect.topLeft(), m_bitmap, QRect(src, rect.size()));
  return true;
}

// Clears the user data on every call. Returns false only when no Create has succeeded since the
// last Release.
bool CBufferDC::Release() {
  m_hasUserData = 0;
  if (!m_selected) return false;
  if (isActive()) end();
  m_selected = false;
  return true;
}

// Fills the whole box with GDI-style exclusive right and bottom edges, then outlines it inset
// pixels in. A raised box has black bottom and right edges and white top and left edges; a sunken
// box swaps them.
void CEffectDC::Draw3DBox(QPainter* dc, int left, int top, int right, int bottom, int inset, COLORREF fill,
                          bool raised) {
  if (!dc) return;
  dc->fillRect(QRect(left, top, right - left, bottom - top), ToQColor(fill));
  const int l = left + inset, t = top + inset, r = right - inset, b = bottom - inset;
  const QPen black(Qt::black, 0), white(Qt::white, 0);
  dc->setPen(raised ? black : white);
  LineExcl(*dc, l, b, r, b);
  LineExcl(*dc, r, b, r, t);
  dc->setPen(raised ? white : black);
  LineExcl(*dc, l, t, r, t);
  LineExcl(*dc, l, b, l, t);
}

// A negative height counts as its magnitude, and 0 becomes 1 pixel. With shadow, black text sits
// at (x, y) and the coloured text one pixel left and one down over it; without shadow only the
// offset coloured text is drawn.
void CEffectDC::DrawEmbossedText(QPainter* dc, int x, int y, const QString& text, int height, COLORREF colour,
                                 bool shadow) {
  if (!dc) return;
  dc->save();
  QFont f(QStringLiteral("Arial"));
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(std::max(1, std::abs(height)));
  dc->setFont(f);
  dc->setBackgroundMode(Qt::TransparentMode);
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
  // A rectangle far larger than the text lets drawText place the string by its top-left corner
  // without wrapping or clipping it.
  const QRect big(0, 0, 32767, 32767);
  if (shadow) {
    dc->setPen(Qt::black);
    dc->drawText(big.translated(x, y), flags, text);
  }
  dc->setPen(ToQColor(colour));
  dc->drawText(big.translated(x - 1, y + 1), flags, text);
  dc->restore();
}

// The rectangle is drawn one pixel narrower and shorter so the outline stays inside rect's
// exclusive right and bottom. Corner sizes are full ellipse sizes, halved into Qt radii: cw 10 and
// ch 6 give radii 5 and 3.
void CEffectDC::DrawRoundRect(QPainter* dc, const QRect& rect, int cw, int ch, COLORREF fill) {
  if (!dc) return;
  dc->save();
  dc->setPen(QPen(Qt::black, 0));
  dc->setBrush(ToQColor(fill));
  dc->drawRoundedRect(QRect(rect.left(), rect.top(), rect.width() - 1, rect.height() - 1), cw / 2.0, ch / 2.0);
  dc->restore();
}

// Mode 7 XORs the pen colour into the destination; mode 6 inverts the destination whatever the
// colour; any other mode draws plainly. Each segment leaves out its end pixel, so a shared vertex
// is drawn once and an XOR polyline does not cancel itself at the joints.
void CEffectDC::DrawPolyline(QPainter* dc, const QPoint* points, int count, int drawMode, COLORREF colour) {
  if (!dc || !points || count < 2) return;
  dc->save();
  dc->setPen(QPen(ToQColor(colour), 0));
  if (drawMode == 7) dc->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  else if (drawMode == 6) dc->setCompositionMode(QPainter::RasterOp_NotDestination);
  for (int i = 1; i < count; ++i) LineExcl(*dc, points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y());
  dc->restore();
}

// The 4-pixel inset is written back into *rect, so the caller sees the shrunk rectangle. Only the
// alignment bits and DT_SINGLELINE take effect. Only the background mode is restored afterwards.
void CEffectDC::DrawTextInset(QPainter* dc, const QString& text, QRect* rect, uint32_t format) {
  if (!dc || !rect) return;
  rect->setTop(rect->top() + 4);
  rect->setBottom(rect->bottom() - 4);
  const Qt::BGMode old = dc->backgroundMode();
  dc->setBackgroundMode(Qt::TransparentMode);
  dc->drawText(*rect, zv::AlignmentOfFormat(format) | ((format & DT_SINGLELINE) ? Qt::TextSingleLine : 0), text);
  dc->setBackgroundMode(old);
}

// Rectangles smaller than 2x2 give false. r and b are exclusive edges, and the face fill covers
// the inside of the two-pixel border.
bool CEffectDC::DrawEtchedFrame(QPainter* dc, QRect rect) {
  if (!dc || rect.width() < 2 || rect.height() < 2) return false;
  const QColor shadow = ToQColor(zv::GetSysColor(zv::COLOR_BTNSHADOW));
  const QColor light = ToQColor(zv::GetSysColor(zv::COLOR_BTNHIGHLIGHT));
  const int l = rect.left(), t = rect.top(), r = l + rect.width(), b = t + rect.height();
  dc->save();
  dc->fillRect(QRect(l + 2, t + 2, r - l - 4, b - t - 4), ToQColor(zv::GetSysColor(zv::COLOR_BTNFACE)));
  // Etched: a sunken outer line pair and a raised inner one.
  dc->setPen(QPen(shadow, 0));
  // Shadow lines: outer left and top, then inner right and bottom at r-2 and b-2.
  LineExcl(*dc, l, b - 1, l, t);
  LineExcl(*dc, l, t, r, t);
  LineExcl(*dc, r - 2, t + 1, r - 2, b - 1);
  LineExcl(*dc, l + 1, b - 2, r - 1, b - 2);
  // Highlight lines: inner left and top, then outer right and bottom at r-1 and b-1.
  dc->setPen(QPen(light, 0));
  LineExcl(*dc, l + 1, b - 2, l + 1, t + 1);
  LineExcl(*dc, l + 1, t + 1, r - 1, t + 1);
  LineExcl(*dc, r - 1, t, r - 1, b);
  LineExcl(*dc, l, b - 1, r, b - 1);
  dc->restore();
  return true;
}

bool CEffectDC::DrawLine(QPainter* dc, int x1, int y1, int x2, int y2) {
  if (!dc) return false;
  LineExcl(*dc, x1, y1, x2, y2);
  return true;
}

// The shadow and face colours are read from the palette when the pens are built, so they keep
// those colours afterwards.
ThreeDPens::ThreeDPens()
    : black(Qt::black, 0),
      shadow(ToQColor(zv::GetSysColor(zv::COLOR_BTNSHADOW)), 0),
      white(Qt::white, 0),
      face(ToQColor(zv::GetSysColor(zv::COLOR_BTNFACE)), 0) {}

// Returns 2 even when it draws nothing, so callers can inset by the frame width unconditionally.
// The outer ring is drawn first; each ++/-- group shrinks the rectangle by one on every side for
// the inner ring, and the reverse group undoes it between the top-left and bottom-right passes.
int Draw3DFrame(QPainter* dc, const ThreeDPens* pens, QRect rect, bool sunken) {
  if (!dc || !pens) return 2;
  int l = rect.left(), t = rect.top(), r = l + rect.width(), b = t + rect.height();
  const QPen old = dc->pen();
  auto topLeft = [&](const QPen& pen) {
    dc->setPen(pen);
    LineExcl(*dc, l, t, r, t);
    LineExcl(*dc, l, t, l, b);
  };
  if (sunken) {
    topLeft(pens->shadow);
    ++l, ++t, --r, --b;
    topLeft(pens->black);
    --l, --t, ++r, ++b;
    dc->setPen(pens->white);
    LineExcl(*dc, r - 1, t, r - 1, b);
    LineExcl(*dc, l, b - 1, r, b - 1);
    ++l, ++t, --r, --b;
    dc->setPen(pens->face);
    LineExcl(*dc, r - 1, t, r - 1, b);
    LineExcl(*dc, l, b - 1, r, b - 1);
  } else {
    topLeft(pens->face);
    ++l, ++t, --r, --b;
    topLeft(pens->white);
    --l, --t, ++r, ++b;
    dc->setPen(pens->black);
    // In the raised frame the bottom-right lines run at r and b, one pixel further out than the
    // sunken ones. The vertical line runs to b+1 so its excluded end still reaches row b.
    LineExcl(*dc, r, t, r, b + 1);
    LineExcl(*dc, l, b, r, b);
    ++l, ++t, --r, --b;
    dc->setPen(pens->shadow);
    LineExcl(*dc, r, t, r, b + 1);
    LineExcl(*dc, l, b, r, b);
  }
  dc->setPen(old);
  return 2;
}

// The four edges form a closed loop inside the exclusive right and bottom edges. Each edge starts
// on the pixel the previous one left out, so each corner is drawn once. With a null pen the
// painter's current pen is used.
void DrawRectOutline(QPainter* dc, int left, int top, int right, int bottom, const QPen* pen) {
  if (!dc) return;
  const QPen old = dc->pen();
  if (pen) dc->setPen(*pen);
  LineExcl(*dc, left, top, right - 1, top);
  LineExcl(*dc, right - 1, top, right - 1, bottom - 1);
  LineExcl(*dc, right - 1, bottom - 1, left, bottom - 1);
  LineExcl(*dc, left, bottom - 1, left, top);
  if (pen) dc->setPen(old);
}

// Example: (0,0,10,6) outlines x 0..9 and y 0..5, then fills (1,1) with size 8x4.
void DrawFilledFrame(QPainter* dc, int left, int top, int right, int bottom, COLORREF fill, const QPen* pen) {
  if (!dc) return;
  DrawRectOutline(dc, left, top, right, bottom, pen);
  dc->fillRect(QRect(left + 1, top + 1, right - left - 2, bottom - top - 2), ToQColor(fill));
}
