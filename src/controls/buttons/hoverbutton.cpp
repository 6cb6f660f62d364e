/*
 * A push button drawn with a classic raised bevel that switches to hover colours while the pointer
 * is over it. Move, release and leave events all feed OnMouseMove, which keeps the hover and
 * capture flags; DrawItem combines those with the press, focus and enabled state. At its first
 * show, PreSubclassWindow notes once whether the button is the default, which adds the black outer
 * frame.
 */
#include "controls/buttons/hoverbutton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "controls/draw/effectdc.h"
#include "controls/draw/syscolor.h"

using zv::LineExcl;
using zv::ToQColor;

CHoverButton::CHoverButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  // The normal colours are read once here; hover colours come from the class constants.
  m_normalBk = zv::GetSysColor(zv::COLOR_BTNFACE);
  m_normalText = zv::GetSysColor(zv::COLOR_BTNTEXT);
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
}

CHoverButton::~CHoverButton() = default;

void CHoverButton::PreSubclassWindow() {
  if (m_attached) return;
  m_attached = true;
  if (isDefault()) m_default = 1;
}

void CHoverButton::showEvent(QShowEvent* e) {
  PreSubclassWindow();
  QPushButton::showEvent(e);
}

void CHoverButton::DrawItem(QPainter& p, const QRect& item, bool pressed, bool focused, bool disabled) const {
  // GDI rectangle edges: right and bottom exclusive.
  int l = item.left(), t = item.top(), r = item.left() + item.width(), b = item.top() + item.height();
  p.save();
  p.setBackgroundMode(Qt::TransparentMode);
  // The one-pixel black frame goes on the outer edge, then the box shrinks by one on each side so
  // the bevel lies inside it. For an 80x24 item, the frame spans pixels 0..79 and 0..23, and the
  // box becomes l=1, t=1, r=79, b=23.
  if (focused || m_default) {
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
    ++l, ++t, --r, --b;
  }
  const bool lit = m_hovering || pressed;
  p.fillRect(QRect(l, t, r - l, b - t), ToQColor(lit ? kHoverBackground : m_normalBk));
  // A pressed button gets a flat shadow outline in place of the bevel.
  if (pressed) {
    p.setPen(QPen(ToQColor(zv::GetSysColor(zv::COLOR_BTNSHADOW)), 0));
    p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
  } else {
    // The bevel has two rings: highlight and 3D light on the top and left, dark shadow and shadow
    // on the bottom and right.
    auto pen = [&](int sys) { p.setPen(QPen(ToQColor(zv::GetSysColor(sys)), 0)); };
    pen(zv::COLOR_BTNHIGHLIGHT);
    LineExcl(p, l, b - 1, l, t);
    LineExcl(p, l, t, r, t);
    pen(zv::COLOR_3DLIGHT);
    LineExcl(p, l + 1, b - 1, l + 1, t + 1);
    LineExcl(p, l + 1, t + 1, r, t + 1);
    pen(zv::COLOR_3DDKSHADOW);
    LineExcl(p, l, b - 1, r - 1, b - 1);
    LineExcl(p, r - 1, b - 1, r - 1, t - 1);
    pen(zv::COLOR_BTNSHADOW);
    LineExcl(p, l + 1, b - 2, r - 2, b - 2);
    LineExcl(p, r - 2, b - 2, r - 2, t);
  }
  const QString caption = text();
  if (!caption.isEmpty()) {
    QRect cr = item;
    if (pressed) cr.translate(1, 1);
    const QFontMetrics fm(font());
    // Ampersands are left out of the measurement because the mnemonic flag hides them when
    // drawing, and the caption is centred on that measured size.
    const QString shown = QString(caption).remove(QLatin1Char('&'));
    const QSize sz(fm.horizontalAdvance(shown), fm.height());
    const QRect text(cr.left() + (cr.width() - sz.width()) / 2, cr.top() + (cr.height() - sz.height()) / 2, sz.width(),
                     sz.height());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (disabled) {
      // The embossed look: a light copy one pixel down-right under the shadow-coloured text.
      p.setPen(ToQColor(zv::GetSysColor(zv::COLOR_BTNHIGHLIGHT)));
      p.drawText(text.translated(1, 1), flags, caption);
      p.setPen(ToQColor(zv::GetSysColor(zv::COLOR_BTNSHADOW)));
    } else {
      p.setPen(ToQColor(lit ? kHoverText : m_normalText));
    }
    p.drawText(text, flags, caption);
  }
  // The focus frame sits 3 pixels inside the current box.
  if (focused) {
    QStyleOptionFocusRect o;
    o.rect = QRect(l + 3, t + 3, r - l - 6, b - t - 6);
    o.palette = palette();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
  }
  p.restore();
}

void CHoverButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawItem(p, rect(), isDown(), hasFocus(), !isEnabled());
}

void CHoverButton::OnMouseMove(bool leftHeld, bool overButton) {
  // A press that started elsewhere does not light the button.
  if (leftHeld && !m_hovering) return;
  // The first move over the button lights it and takes the capture flag.
  if (!m_captured) {
    if (!overButton) return;
    m_hovering = 1;
    m_captured = true;
    update();
    return;
  }
  if (!overButton) {
    if (m_hovering) {
      m_hovering = 0;
      update();
    }
    // While the button is held the capture stays, so the release is still seen.
    if (!leftHeld) m_captured = false;
  }
}

void CHoverButton::OnCaptureChanged() {
  // Only the capture flag is dropped and the button repainted; m_hovering keeps its value.
  if (m_hovering) {
    m_captured = false;
    update();
  }
}

void CHoverButton::mouseMoveEvent(QMouseEvent* e) {
  OnMouseMove(e->buttons() & Qt::LeftButton, rect().contains(e->position().toPoint()));
  QPushButton::mouseMoveEvent(e);
}

void CHoverButton::mouseReleaseEvent(QMouseEvent* e) {
  QPushButton::mouseReleaseEvent(e);
  // After the base class handles the release, a release outside the button counts as leaving it
  // with no button held, which clears both the hover and the capture.
  if (!rect().contains(e->position().toPoint())) OnMouseMove(false, false);
}

void CHoverButton::leaveEvent(QEvent* e) {
  // Qt reports the pointer leaving instead of moves over other windows.
  OnMouseMove(QApplication::mouseButtons() & Qt::LeftButton, false);
  QPushButton::leaveEvent(e);
}
