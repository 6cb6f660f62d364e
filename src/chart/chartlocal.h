#pragma once
// Small helpers and colour slots that the chart's drawing files share.
#include <string>

namespace chartlocal {

// Slots of the chart colour table.
constexpr int COLOR_BACK = 0, COLOR_TEXT = 1, COLOR_AXIS = 2, COLOR_UP = 13, COLOR_FLAT = 14, COLOR_DOWN = 15;

inline std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The price-adjustment overlays draw on the main chart's own scale.
inline bool IsPriceAdjustName(const std::string& n) { return n == "QLDJ" || n == "HLDJ" || n == "QEDJ" || n == "HEDJ"; }

}  // namespace chartlocal
