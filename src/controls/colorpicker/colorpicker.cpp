/*
 * Implements the colour picker: a swatch control whose arrow strip, when pressed, opens a
 * self-deleting popup grid of sixteen fixed colours. The control draws into an off-screen buffer
 * and places the popup just below itself. The popup grabs the mouse once shown and tracks a hot
 * cell as the mouse moves. On a release over a cell it passes that colour to the owner's SetColor,
 * which emits command only when the colour differs. PickerHitTest and the popup's Render share the
 * cell geometry: 16-pixel cells on a 19-pixel pitch starting 3 pixels in.
 */
#include "controls/colorpicker/colorpicker.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "controls/draw/effectdc.h"
#include "controls/draw/syscolor.h"

using zv::LineExcl;
using zv::ToQColor;

namespace zv {

// Row-major, so the first four entries form the popup's top row.
const COLORREF PickerColors[16] = {0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF, 0x000000,
                                   0x7F0000, 0x007F00, 0x7F7F00, 0x00007F, 0x7F007F, 0x007F7F, 0x7F7F7F, 0x3F3F3F};

// Tests every cell, so the 3-pixel gaps return -1. Example: (25, 4) lies in column 1 (22..37) and
// row 0 (3..18), giving 1; (20, 4) falls in the gap after column 0 and gives -1.
int PickerHitTest(int x, int y) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const int l = 3 + 19 * j, t = 3 + 19 * i;
      if (x >= l && x < l + 16 && y >= t && y < t + 16) return i * 4 + j;
    }
  return -1;
}

// Returns the first match; the fallback 0 makes an unknown colour open the popup with cell 0 hot
// and selected.
int PickerIndexOf(COLORREF colour) {
  for (int i = 0; i < 16; ++i)
    if (PickerColors[i] == colour) return i;
  return 0;
}

}  // namespace zv

namespace {
// The last cell starts at 3 + 19 * 3 = 60 and ends at 76; a 3-pixel margin gives 79.
constexpr int kPopupSize = 79;
}

CCapturePopupWnd::CCapturePopupWnd(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
  // With this attribute, the queued close in OnCaptureChanged also destroys the object.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setMouseTracking(true);
}

void CCapturePopupWnd::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The grab is taken only once visible; from then on every press reaches this popup, which is how
  // a press outside is seen.
  grabMouse();
}

void CCapturePopupWnd::OnCaptureChanged() {
  releaseMouse();
  // The close is queued, so the popup is not deleted while OnLButtonUp is still running after this
  // call.
  QTimer::singleShot(0, this, &QWidget::close);
}

void CCapturePopupWnd::mousePressEvent(QMouseEvent* e) {
  // Uses the virtual IsOutside; a press inside does nothing here, and CColorPopupWnd inherits this
  // handler without the border offset.
  if (IsOutside(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()))) OnCaptureChanged();
}

CColorPopupWnd::CColorPopupWnd(COLORREF colour, CColorPickerCtrl* owner) : m_pOwner(owner) {
  // An unknown colour maps to cell 0, and m_color then holds the table colour, not the one passed.
  m_selected = m_hot = zv::PickerIndexOf(colour);
  m_color = zv::PickerColors[m_selected];
  setFixedSize(kPopupSize + 2, kPopupSize + 2);  // one-pixel border on each side
}

// If the buffer cannot be created, the image is returned unpainted.
void CColorPopupWnd::Render(QImage& image) {
  image = QImage(kPopupSize, kPopupSize, QImage::Format_RGB32);
  QPainter target(&image);
  CBufferDC dc;
  const QBrush face(ToQColor(zv::GetSysColor(zv::COLOR_BTNFACE)));
  if (!dc.Create(&target, QRect(0, 0, kPopupSize, kPopupSize), &face, nullptr)) return;
  for (int k = 0; k < 16; ++k) {
    // Same geometry and order (row * 4 + column) as PickerHitTest, so the drawn cell and the hit
    // cell agree.
    const int x = 3 + 19 * (k % 4), y = 3 + 19 * (k / 4);
    QRect r(x, y, 16, 16);
    ThreeDPens pens;
    Draw3DFrame(&dc, &pens, r, true);
    // The 3-D frame takes the outer 2 pixels, leaving a 12x12 colour patch.
    r.adjust(2, 2, -2, -2);
    dc.fillRect(r, ToQColor(zv::PickerColors[k]));
    if (k == m_hot) {
      const QPen white(Qt::white, 0), black(Qt::black, 0);
      DrawRectOutline(&dc, r.left() - 1, r.top() - 1, r.left() + r.width() + 1, r.top() + r.height() + 1, &white);
      DrawRectOutline(&dc, r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), &black);
    }
  }
  dc.BlitTo(&target, QRect(0, 0, kPopupSize, kPopupSize), nullptr);
  dc.Release();
}

void CColorPopupWnd::paintEvent(QPaintEvent*) {
  QImage img;
  Render(img);
  QPainter p(this);
  p.fillRect(rect(), Qt::black);  // the border
  // Offset by one so the black fill shows as a border; the mouse handlers subtract the same pixel.
  p.drawImage(1, 1, img);
}

void CColorPopupWnd::OnMouseMove(int x, int y) {
  const int k = HitTest(x, y);
  // Gaps and points outside keep the last hot cell, and a repaint happens only on a change.
  if (k != -1 && k != m_hot) {
    m_hot = k;
    update();
  }
}

bool CColorPopupWnd::OnLButtonUp(int x, int y) {
  if (IsOutside(x, y)) return false;
  const int k = HitTest(x, y);
  if (k == -1) return false;  // a gap: the popup stays open
  // m_pOwner is a QPointer, so a destroyed owner is skipped.
  if (m_pOwner) m_pOwner->SetColor(zv::PickerColors[k]);
  m_selected = k;
  OnCaptureChanged();
  return true;
}

void CColorPopupWnd::mouseMoveEvent(QMouseEvent* e) {
  OnMouseMove(static_cast<int>(e->position().x()) - 1, static_cast<int>(e->position().y()) - 1);
}

void CColorPopupWnd::mouseReleaseEvent(QMouseEvent* e) {
  OnLButtonUp(static_cast<int>(e->position().x()) - 1, static_cast<int>(e->position().y()) - 1);
}

CColorPickerCtrl::CColorPickerCtrl(QWidget* parent, int id) : QWidget(parent), m_id(id) {
  // paintEvent covers every pixel with the rendered image, so Qt need not erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CColorPickerCtrl::SetColor(COLORREF colour) {
  if (colour == m_color) return;
  m_color = colour;
  update();
  emit command(m_id, 1);
}

CColorPopupWnd* CColorPickerCtrl::OnLButtonDown(int x, int y) {
  const int w = width(), h = height();
  // Only the 8-pixel strip inside the bevel counts; for a 60x20 control, x 50..57 with y 2..17
  // opens the popup.
  if (x < w - 10 || x >= w - 2 || y < 2 || y >= h - 2) return nullptr;
  // The popup is parentless; it is placed in screen coordinates 2 pixels below the control's
  // bottom-left.
  auto* popup = new CColorPopupWnd(m_color, this);
  popup->move(mapToGlobal(QPoint(0, h + 2)));
  popup->show();
  // The popup deletes itself on close, so the returned pointer is usable only while it is open.
  return popup;
}

void CColorPickerCtrl::Draw(QPainter& dc) {
  const int w = width(), h = height();
  auto pen = [&](const QColor& c) { dc.setPen(QPen(c, 0)); };
  const QColor face = ToQColor(zv::GetSysColor(zv::COLOR_BTNFACE));
  const QColor shadow = ToQColor(zv::GetSysColor(zv::COLOR_BTNSHADOW));
  pen(face);
  LineExcl(dc, 1, 1, w - 1, 1);
  LineExcl(dc, 1, 1, 1, h - 1);
  pen(Qt::white);
  LineExcl(dc, 2, 2, w - 2, 2);
  LineExcl(dc, 2, 2, 2, h - 2);
  pen(Qt::black);
  LineExcl(dc, w - 1, 1, w - 1, h);
  LineExcl(dc, 1, h - 1, w - 1, h - 1);
  pen(shadow);
  LineExcl(dc, w - 2, 2, w - 2, h - 1);
  LineExcl(dc, 2, h - 2, w - 2, h - 2);
  // The arrow rows, centred on h / 2, narrow by one pixel on each side per row to form a downward
  // point.
  const int m = h / 2;
  pen(Qt::black);
  LineExcl(dc, w - 11, m - 1, w - 6, m - 1);
  LineExcl(dc, w - 10, m, w - 7, m);
  LineExcl(dc, w - 9, m + 1, w - 8, m + 1);
  pen(Qt::white);
  LineExcl(dc, w - 13, 5, w - 13, h - 5);
  pen(shadow);
  LineExcl(dc, w - 14, 5, w - 14, h - 5);
  dc.setPen(QPen(Qt::black, 0));
  dc.setBrush(ToQColor(m_color));
  // The swatch stops 18 pixels short of the right edge, leaving room for the separator and arrow.
  dc.drawRect(QRect(5, 5, w - 18 - 5 - 1, h - 5 - 5 - 1));
  dc.setBrush(Qt::NoBrush);
}

void CColorPickerCtrl::Render(QImage& image) {
  // std::max keeps the image non-null for a zero-size widget.
  image = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
  QPainter target(&image);
  CBufferDC dc;
  const QBrush face(ToQColor(zv::GetSysColor(zv::COLOR_BTNFACE)));
  if (!dc.Create(&target, rect(), &face, nullptr)) return;
  Draw(dc);
  dc.BlitTo(&target, rect(), nullptr);
  dc.Release();
}

void CColorPickerCtrl::paintEvent(QPaintEvent*) {
  QImage img;
  Render(img);
  QPainter(this).drawImage(0, 0, img);
}

void CColorPickerCtrl::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton)
    OnLButtonDown(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
}
