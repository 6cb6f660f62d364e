/*
 * Paints the caption's news strip, with an envelope beside "盘中消息" only while flashing, and a coin
 * with the site name. Draw is shared by paintEvent and Render, so the widget and the test image
 * match. HitArea maps an x position to one of the two link areas, for both the hand cursor and the
 * left-click signal.
 */
#include "app/captionnewsmark.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

CCaptionNewsMark::CCaptionNewsMark(QWidget* parent) : QWidget(parent) {
  setFixedSize(170, kHeight);
  setMouseTracking(true);
}

void CCaptionNewsMark::SetFlash(bool on) {
  if (m_flash == on) return;
  m_flash = on;
  update();
}

int CCaptionNewsMark::HitArea(int x) {
  // Areas are half-open: x 60..69 and 140..169 of the 170-wide strip belong to neither area.
  if (x >= 0 && x < 60) return 0;
  if (x >= 70 && x < 140) return 1;
  return -1;
}

void CCaptionNewsMark::Draw(QPainter& p) const {
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(11);
  p.setFont(font);
  p.setPen(QColor(255, 255, 255));
  // The text stays at x 18 whether or not the envelope is drawn, so flashing does not shift it.
  if (m_flash) {
    // icon 474: a small red envelope
    p.fillRect(QRect(0, 1 + 2, 15, 9), QColor(220, 30, 30));
    p.setPen(QColor(255, 230, 120));
    p.drawLine(0, 3, 7, 8);
    p.drawLine(14, 3, 7, 8);
    p.setPen(QColor(255, 255, 255));
  }
  p.drawText(QRect(18, 1, 52, 16), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("盘中消息"));
  // icon 475: a gold coin
  p.setBrush(QColor(230, 180, 40));
  p.setPen(QColor(160, 110, 10));
  p.drawEllipse(QRect(70, 0 + 3, 13, 13));
  p.setPen(QColor(255, 255, 255));
  p.drawText(QRect(88, 1, 82, 16), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("Hexlor财富网"));
}

void CCaptionNewsMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setClipRect(rect());
  Draw(p);
}

QImage CCaptionNewsMark::Render() const {
  QImage image(width(), height(), QImage::Format_RGB32);
  // The image is filled first, so pixels Draw leaves untouched have a defined dark colour.
  image.fill(QColor(0x20, 0x20, 0x20));
  QPainter p(&image);
  p.setClipRect(image.rect());
  Draw(p);
  return image;
}

void CCaptionNewsMark::mouseMoveEvent(QMouseEvent* e) {
  if (HitArea(e->position().toPoint().x()) >= 0) setCursor(Qt::PointingHandCursor);
  else unsetCursor();
}

void CCaptionNewsMark::mousePressEvent(QMouseEvent* e) {
  const int area = HitArea(e->position().toPoint().x());
  // Only a left press inside an area emits; other buttons and the gaps do nothing.
  if (area >= 0 && e->button() == Qt::LeftButton) emit areaClicked(area);
}
