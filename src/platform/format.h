#pragma once
// Small number and colour formatting shared by the drawing code (no Qt).
#include <cstdint>
#include <string>

namespace zv {

// "%.3f" with trailing zeros and then a trailing "." removed: 3.500 -> "3.5", 12.000 -> "12".
std::string FormatFloat(float value);
// printf into a std::string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// COLORREF (0x00BBGGRR) arithmetic: each channel c becomes c - f*c (Darken) or
// c + f*(255 - c) (Lighten), truncated; a factor outside (0, 1] leaves the colour unchanged.
uint32_t DarkenColor(uint32_t colour, double factor);
uint32_t LightenColor(uint32_t colour, double factor);

}  // namespace zv
