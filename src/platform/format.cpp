/*
 * Formatting helpers: printf into a std::string through a stack buffer with a heap retry, a
 * trimmed three-decimal float, and per-channel colour darkening or lightening that leaves the top
 * byte untouched.
 */
#include "platform/format.h"

#include <cstdarg>
#include <cstdio>

namespace zv {

std::string FormatFloat(float value) {
  std::string s = Format("%.3f", static_cast<double>(value));
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // Small negatives round to "-0.000", which trims to "-0", so they are shown as "0"; for example
  // -0.0001 gives "0".
  if (s == "-0") s = "0";
  return s;
}

std::string Format(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) return {};
  // vsnprintf returns the full length the output needs. When that fits with its NUL in the
  // 256-byte buffer it is used directly. Otherwise the argument list is restarted and printed
  // again into a string one byte longer, then the NUL is cut.
  if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
  std::string s(static_cast<size_t>(n) + 1, '\0');
  va_start(ap, fmt);
  std::vsnprintf(s.data(), s.size(), fmt, ap);
  va_end(ap);
  s.resize(static_cast<size_t>(n));
  return s;
}

namespace {
template <class F>
uint32_t MapChannels(uint32_t c, F f) {
  // Only the three low channels are mapped. For example, Darken 0x00804020 by 0.5 maps 0x20 to
  // 0x10, 0x40 to 0x20 and 0x80 to 0x40, giving 0x00402010.
  uint32_t out = c & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const double ch = static_cast<double>((c >> shift) & 0xFF);
    out |= (static_cast<uint32_t>(f(ch)) & 0xFF) << shift;
  }
  return out;
}
}  // namespace

uint32_t DarkenColor(uint32_t colour, double factor) {
  // The negated test also turns away NaN.
  if (!(factor > 0.0 && factor <= 1.0)) return colour;
  return MapChannels(colour, [&](double c) { return c - factor * c; });
}

uint32_t LightenColor(uint32_t colour, double factor) {
  if (!(factor > 0.0 && factor <= 1.0)) return colour;
  return MapChannels(colour, [&](double c) { return c + factor * (255.0 - c); });
}

}  // namespace zv
