#pragma once
// COLORREF (0x00BBGGRR) at the Qt edge, and the system colours the controls read when they are
// constructed, taken from the application palette.
#include <QColor>

#include "controls/grid/gridtypes.h"

namespace zv {

inline QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline COLORREF ToColorRef(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

enum SysColorIndex {
  COLOR_WINDOW = 5,
  COLOR_MENU = 4,
  COLOR_WINDOWTEXT = 8,
  COLOR_HIGHLIGHT = 13,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_BTNTEXT = 18,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
};

COLORREF GetSysColor(int index);

}  // namespace zv
