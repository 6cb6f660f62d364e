#pragma once
// Text colours that stay readable on their background.
#include <cstdint>

namespace zv {

// Contrast ratio of two COLORREFs (0x00BBGGRR) by relative luminance: 1 (same) to 21.
double ContrastRatio(uint32_t a, uint32_t b);

// colour itself when it reads on background (ratio >= 4.5), else colour blended toward white
// (dark background) or black (light background) just far enough: the hue of a scheme's
// colour stays recognisable while dark red on black turns light red.
uint32_t LegibleColour(uint32_t colour, uint32_t background);

}  // namespace zv
