#include "controls/misc/placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace zv {

QPoint PlaceAtCursor(QPoint cursor, QSize size, const QRect& screen, CursorAnchor anchor) {
  int x = anchor == CursorAnchor::TopRight ? cursor.x() - size.width() + 1 : cursor.x();
  int y = cursor.y();
  if (screen.isEmpty()) return {x, y};
  // Right/bottom first, then left/top, so an oversized window stays anchored at the top left.
  x = std::max(std::min(x, screen.right() - size.width() + 1), screen.left());
  y = std::max(std::min(y, screen.bottom() - size.height() + 1), screen.top());
  return {x, y};
}

void MoveToCursor(QWidget& w, CursorAnchor anchor) {
  const QPoint cursor = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(cursor);
  if (!screen) screen = w.screen();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  // The size a dialog gets when shown, so the corner lands where the cursor is.
  if (!w.testAttribute(Qt::WA_Resized)) w.adjustSize();
  // A window's move() places its frame, so the frame's size is the one to keep on the screen.
  const QSize outer = w.frameGeometry().size().expandedTo(w.size());
  w.move(PlaceAtCursor(cursor, outer, area, anchor));
}

}  // namespace zv
