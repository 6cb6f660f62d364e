#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/securerandom.h"

using namespace zv;

namespace {
// Hands out the bytes of a script, then fails.
class ScriptedRandom : public IRandomSource {
 public:
  explicit ScriptedRandom(std::string bytes) : m_bytes(std::move(bytes)) {}
  bool Fill(void* out, size_t size) override {
    if (m_pos + size > m_bytes.size()) return false;
    std::memcpy(out, m_bytes.data() + m_pos, size);
    m_pos += size;
    return true;
  }

 private:
  std::string m_bytes;
  size_t m_pos = 0;
};
}  // namespace

TEST(SecureRandom, SystemSourceGivesVaryingBytes) {
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    std::string b(16, '\0');
    ASSERT_TRUE(SecureRandomBytes(b.data(), b.size()));
    seen.insert(b);
  }
  EXPECT_EQ(seen.size(), 8u);
}

TEST(SecureRandom, InjectedSourceAndUnbiasedBound) {
  // 0xFFFFFFFF lies above the largest multiple of 20 and is drawn again; 45 % 20 = 5.
  std::string script = std::string(4, '\xFF') + std::string("\x2D\x00\x00\x00", 4);
  ScriptedRandom s(script);
  SetRandomSource(&s);
  EXPECT_EQ(SecureRandomBelow(20), 5u);
  char buf[4] = {1, 2, 3, 4};
  EXPECT_FALSE(SecureRandomBytes(buf, 4));  // script exhausted: zero-filled, reported
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
  SetRandomSource(nullptr);
  EXPECT_TRUE(SecureRandomBytes(buf, 4));
}
