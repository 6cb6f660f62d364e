/*
 * Converts between GBK-family text (through iconv's GB18030 converter) and UTF-8. It also fills
 * fixed byte fields and changes ASCII case without splitting a double-byte character. IsGbkLead
 * sets a character's width: a lead byte with any byte after it counts as two, anything else as
 * one.
 */
#include "platform/gbk.h"

#include <cstring>
#include <iconv.h>

namespace zv {
namespace {
std::string Convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  // If the converter cannot be opened, the input comes back unchanged.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  // Room starts at twice the input plus 16 and doubles on E2BIG. used is recomputed after each
  // call because a resize can move the buffer, so dst is rebuilt from used every pass.
  out.resize(in.size() * 2 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  size_t used = 0;
  while (srcLeft > 0) {
    char* dst = out.data() + used;
    size_t dstLeft = out.size() - used;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    used = out.size() - dstLeft;
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {
      // Invalid or incomplete byte: show it as '?' and go on.
      if (out.size() - used < 4) out.resize(out.size() * 2);
      out[used++] = '?';
      ++src;
      --srcLeft;
    }
  }
  iconv_close(cd);
  out.resize(used);
  return out;
}
}  // namespace

std::string GbkToUtf8(std::string_view gbk) { return Convert("UTF-8", "GB18030", gbk); }
std::string Utf8ToGbk(std::string_view utf8) { return Convert("GB18030", "UTF-8", utf8); }

size_t GbkPrefixLength(std::string_view text, size_t maxBytes) {
  size_t i = 0;
  size_t limit = text.size() < maxBytes ? text.size() : maxBytes;
  while (i < limit) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A NUL ends the prefix early, so a field copy stops at the text's first NUL.
    if (c == 0) break;
    // A lead byte that is the text's last byte counts as one. For example, with 'A' then a
    // two-byte character and maxBytes 2, i reaches 1, the pair would need 3 > 2, so the result is
    // 1.
    size_t w = (IsGbkLead(c) && i + 1 < text.size()) ? 2 : 1;
    if (i + w > limit) break;
    i += w;
  }
  return i;
}

void CopyGbkField(char* field, size_t fieldSize, std::string_view text) {
  if (fieldSize == 0) return;
  // Taking at most fieldSize - 1 bytes leaves room for the terminator. The memset writes it and
  // zeroes every byte after it.
  size_t n = GbkPrefixLength(text, fieldSize - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, fieldSize - n);
}

std::string FieldString(const char* field, size_t fieldSize) {
  size_t n = 0;
  while (n < fieldSize && field[n] != 0) ++n;
  return std::string(field, n);
}

namespace {
// Maps the ASCII letters from..from+25 to to..to+25, stepping over double-byte characters.
void MapAsciiLetters(std::string& text, char from, char to) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The trail byte is skipped because GBK trail bytes can fall in the ASCII letter range and
    // must not be case-mapped.
    if (IsGbkLead(c) && i + 1 < text.size()) {
      ++i;
      continue;
    }
    if (c >= from && c <= from + 25) text[i] = static_cast<char>(c - from + to);
  }
}
}  // namespace

void GbkAsciiLower(std::string& text) { MapAsciiLetters(text, 'A', 'a'); }

void GbkAsciiUpper(std::string& text) { MapAsciiLetters(text, 'a', 'A'); }

}  // namespace zv
