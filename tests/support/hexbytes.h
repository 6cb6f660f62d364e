/*
 * Turns hand-written hex text into the bytes it spells, two digits per byte with the high digit
 * first, and makes zero-filled strings. Only blanks and newlines may appear between digits, so "0
 * 1 ff" gives 0x01 and 0xFF.
 */
#pragma once
// Golden bytes written by hand: hex pairs, blanks ignored.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace zvtest {

inline std::string Hex(const std::string& text) {
  std::string out;
  int hi = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c == ' ' || c == '\n') continue;
    else throw std::invalid_argument("bad hex text");
    if (hi < 0) {
      hi = v;
    } else {
      out += static_cast<char>(hi * 16 + v);
      hi = -1;
    }
  }
  if (hi >= 0) throw std::invalid_argument("odd hex digits");
  return out;
}

inline std::string Zeros(size_t n) { return std::string(n, '\0'); }

}  // namespace zvtest
