#pragma once
// Placing a window that opens at the mouse cursor without letting it leave the screen.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace zv {

enum class CursorAnchor { TopLeft, TopRight };

// Top-left corner for a window of `size` whose `anchor` corner sits at `cursor`, pushed back
// inside `screen`; a window larger than the screen keeps its top-left corner on it.
QPoint PlaceAtCursor(QPoint cursor, QSize size, const QRect& screen, CursorAnchor anchor);

// Moves `w` (sized already) to the cursor, on the screen under the cursor.
void MoveToCursor(QWidget& w, CursorAnchor anchor);

}  // namespace zv
