// The cipher plug-in: "EncryptNoUrl" / "DecryptNoUrl" for the lines of the client
// configuration, "Encrypt" for the information-page token.
//
// It keeps deployment settings from casual reading and editing; it is not meant to keep
// secrets. Each byte (1..255, never 0 in a C text) is shifted within 1..255 by a keystream,
// so the output has the input's length and never holds a NUL. "Encrypt" writes the shifted
// bytes as upper-case hex, which a URL query takes unescaped.
//
// Results live in one buffer that stays valid until the next call: the host makes one call at a
// time and copies the result before the next. (A thread_local buffer is dynamic TLS in a library
// that may be unloaded, which the leak checker's tracer of the sanitizer build crashes on.)
#include <cstdint>
#include <cstring>
#include <string>

#define ZV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// xorshift32 from a fixed seed; each byte position gets a shift in 0..254.
class KeyStream {
 public:
  unsigned Next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return (m_state >> 8) % 255u;
  }

 private:
  uint32_t m_state = 0x6D2B79F5u;
};

std::string Shift(const char* text, bool forward) {
  std::string out;
  if (!text) return out;
  size_t n = std::strlen(text);
  out.resize(n);
  KeyStream k;
  for (size_t i = 0; i < n; ++i) {
    unsigned v = static_cast<unsigned char>(text[i]) - 1u;  // 0..254
    unsigned s = k.Next();
    v = forward ? (v + s) % 255u : (v + 255u - s) % 255u;
    out[i] = static_cast<char>(v + 1u);
  }
  return out;
}

std::string g_result;

}  // namespace

ZV_EXPORT const char* EncryptNoUrl(const char* plain) {
  g_result = Shift(plain, true);
  return g_result.c_str();
}

#ifndef ZV_CIPHER_WITHOUT_DECRYPT
ZV_EXPORT const char* DecryptNoUrl(const char* enciphered) {
  g_result = Shift(enciphered, false);
  return g_result.c_str();
}
#endif

ZV_EXPORT const char* Encrypt(const char* token) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shifted = Shift(token, true);
  g_result.clear();
  for (unsigned char c : shifted) {
    g_result += kHex[c >> 4];
    g_result += kHex[c & 15];
  }
  return g_result.c_str();
}
