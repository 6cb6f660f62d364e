#pragma once
// Helpers of the formula tests: a fixed random source and a hand byte builder.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/securerandom.h"

namespace zvtest {

// Every random byte is the same value while it lives.
class FixedRandom : public zv::IRandomSource {
 public:
  explicit FixedRandom(uint8_t value = 0) : m_value(value) { zv::SetRandomSource(this); }
  ~FixedRandom() override { zv::SetRandomSource(nullptr); }
  bool Fill(void* out, size_t size) override {
    std::memset(out, m_value, size);
    return true;
  }

 private:
  uint8_t m_value;
};

// Little-endian bytes written by hand, independent of the archive writer.
struct Bytes {
  std::string s;
  Bytes& u8(int v) { s.push_back(static_cast<char>(v)); return *this; }
  Bytes& u16(int v) { u8(v & 0xFF); return u8((v >> 8) & 0xFF); }
  Bytes& i32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) u8(static_cast<int>((u >> (8 * i)) & 0xFF));
    return *this;
  }
  Bytes& f32(float f) {
    int32_t v;
    std::memcpy(&v, &f, 4);
    return i32(v);
  }
  Bytes& str(const std::string& t) {  // texts below 255 bytes only
    u8(static_cast<int>(t.size()));
    s += t;
    return *this;
  }
  Bytes& raw(const std::string& t) { s += t; return *this; }
  Bytes& newClass() { u16(0xFFFF).u16(1).u16(16); return raw("CFormularContent"); }
  Bytes& classRef() { return u16(0x8001); }
};

}  // namespace zvtest

#include <vector>

#include "platform/services.h"

namespace zvtest {

// Records what the cores tell the user while it lives.
class CapturedNotes : public zv::INotifier {
 public:
  CapturedNotes() { zv::SetNotifier(this); }
  ~CapturedNotes() override { zv::SetNotifier(nullptr); }
  void Notify(int, const std::string& text) override { notes.push_back(text); }
  std::vector<std::string> notes;
};

}  // namespace zvtest
