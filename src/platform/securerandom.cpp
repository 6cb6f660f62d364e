/*
 * Fills buffers from getrandom, or from the source installed with SetRandomSource, and draws
 * values below a bound by rejection; the installed source is a plain global pointer that is
 * neither owned nor freed here.
 */
#include "platform/securerandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace zv {

namespace {
class SystemRandom : public IRandomSource {
 public:
  bool Fill(void* out, size_t size) override {
    auto* p = static_cast<unsigned char*>(out);
    // getrandom may return fewer bytes than asked, or fail with EINTR when a signal arrives, so
    // the loop continues until every byte is written; any other error ends it with false.
    while (size > 0) {
      ssize_t n = ::getrandom(p, size, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      p += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
};

SystemRandom g_system;
IRandomSource* g_source = nullptr;
}  // namespace

IRandomSource& RandomSource() { return g_source ? *g_source : g_system; }
void SetRandomSource(IRandomSource* source) { g_source = source; }

bool SecureRandomBytes(void* out, size_t size) {
  if (RandomSource().Fill(out, size)) return true;
  std::memset(out, 0, size);
  return false;
}

uint32_t SecureRandomBelow(uint32_t bound) {
  if (bound <= 1) return 0;
  // Values at or above the largest multiple of bound are drawn again.
  const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  // For bound 10, UINT32_MAX % 10 is 5, so limit is 4294967290 and the six values from there up
  // are drawn again.
  for (int tries = 0; tries < 64; ++tries) {
    uint32_t v;
    if (!SecureRandomBytes(&v, sizeof v)) return 0;
    if (v < limit) return v % bound;
  }
  // After 64 rejected draws, or any failed fill, the result is 0.
  return 0;
}

}  // namespace zv
