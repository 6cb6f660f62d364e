/*
 * Maps the system colour indexes to roles of the application palette and returns them as COLORREF
 * values. The palette is read again on every call.
 */
#include "controls/draw/syscolor.h"

#include <QGuiApplication>
#include <QPalette>

namespace zv {

COLORREF GetSysColor(int index) {
  const QPalette pal = QGuiApplication::palette();
  switch (index) {
    // The window background is the Base role, while the menu takes the Window role.
    case COLOR_WINDOW: return ToColorRef(pal.color(QPalette::Base));
    case COLOR_MENU: return ToColorRef(pal.color(QPalette::Window));
    case COLOR_WINDOWTEXT: return ToColorRef(pal.color(QPalette::WindowText));
    case COLOR_HIGHLIGHT: return ToColorRef(pal.color(QPalette::Highlight));
    case COLOR_BTNFACE: return ToColorRef(pal.color(QPalette::Button));
    case COLOR_BTNSHADOW: return ToColorRef(pal.color(QPalette::Mid));
    case COLOR_BTNTEXT: return ToColorRef(pal.color(QPalette::ButtonText));
    case COLOR_BTNHIGHLIGHT: return ToColorRef(pal.color(QPalette::Light));
    case COLOR_3DDKSHADOW: return ToColorRef(pal.color(QPalette::Shadow));
    case COLOR_3DLIGHT: return ToColorRef(pal.color(QPalette::Midlight));
    // An unknown index yields 0, which is black as a COLORREF.
    default: return 0;
  }
}

}  // namespace zv
