#pragma once
// Random bytes from the system's secure source (getrandom); tests install a fixed source.
#include <cstddef>
#include <cstdint>

namespace zv {

class IRandomSource {
 public:
  virtual ~IRandomSource() = default;
  // Fills all size bytes; false when the source failed.
  virtual bool Fill(void* out, size_t size) = 0;
};

// The installed source, or getrandom when none is installed.
IRandomSource& RandomSource();
// nullptr restores the system source. The caller keeps ownership.
void SetRandomSource(IRandomSource* source);

// Fills out from RandomSource(); false when it failed (out is then zero-filled).
bool SecureRandomBytes(void* out, size_t size);
// A value below bound (bound > 0), without modulo bias.
uint32_t SecureRandomBelow(uint32_t bound);

}  // namespace zv
