#pragma once
// GBK (code page 936) is the byte form of text in files, on the wire and in the cores;
// UTF-8 only at the UI edge, and only through these helpers.
#include <cstddef>
#include <string>
#include <string_view>

namespace zv {

std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// Length of the longest prefix of text (at most maxBytes bytes) that ends on a character
// boundary: a GBK lead byte is never separated from its trail byte.
size_t GbkPrefixLength(std::string_view text, size_t maxBytes);

// Copy text into a fixed field of fieldSize bytes, cut at a character boundary, always
// NUL-terminated, the rest zero-filled.
void CopyGbkField(char* field, size_t fieldSize, std::string_view text);

// The text of a fixed field: up to the first NUL or the field's end.
std::string FieldString(const char* field, size_t fieldSize);

// Lower-cases ASCII letters only; the trail byte of a double-byte character is left alone.
void GbkAsciiLower(std::string& text);
// Upper-cases ASCII letters only; the trail byte of a double-byte character is left alone.
void GbkAsciiUpper(std::string& text);

inline bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace zv
