/*
 * Measures contrast between two 0x00BBGGRR colours by relative luminance. A colour below a 4.5
 * ratio is blended toward white or black in 5% steps until it reads.
 */
#include "platform/colour.h"

#include <cmath>

namespace zv {

namespace {

// Turns one colour byte into linear light. Shift 0 is red and shift 16 is blue.
double Channel(uint32_t c, int shift) {
  const double v = static_cast<double>((c >> shift) & 0xFF) / 255.0;
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double Luminance(uint32_t c) { return 0.2126 * Channel(c, 0) + 0.7152 * Channel(c, 8) + 0.0722 * Channel(c, 16); }

uint32_t Blend(uint32_t c, uint32_t target, double t) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double a = (c >> shift) & 0xFF, b = (target >> shift) & 0xFF;
    out |= static_cast<uint32_t>(std::lround(a + (b - a) * t)) << shift;
  }
  return out;
}

constexpr double kReadable = 4.5;

}  // namespace

double ContrastRatio(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

uint32_t LegibleColour(uint32_t colour, uint32_t background) {
  colour &= 0xFFFFFF;
  background &= 0xFFFFFF;
  if (ContrastRatio(colour, background) >= kReadable) return colour;
  // Backgrounds below 0.18 luminance count as dark and push the colour toward white.
  const uint32_t target = Luminance(background) < 0.18 ? 0xFFFFFF : 0x000000;
  // Step 20 is the target itself, so it is returned only if no nearer blend reaches 4.5.
  for (int step = 1; step <= 20; ++step) {
    const uint32_t c = Blend(colour, target, step / 20.0);
    if (ContrastRatio(c, background) >= kReadable) return c;
  }
  return target;
}

}  // namespace zv
