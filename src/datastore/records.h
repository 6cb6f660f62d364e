#pragma once
// Packed records the data store shares with the other subsystems. Sizes are those of the
// files and packets; every one is checked at compile time.
#include <cstdint>

#pragma pack(push, 1)

// One bar: the element of every K-line array between the files, the period converter,
// the charts and the formula engine.
struct KlineRecord {
  int32_t time;    // seconds since 1970 (UTC)
  float open;
  float high;
  float low;
  float close;
  float volume;
  float amount;
  union {
    float buyVolume;  // stocks: the outer (buy) part of the volume
    struct {
      uint16_t advancing;  // main indices: rising issues
      uint16_t declining;  // main indices: falling issues
    } breadth;
  };
};
static_assert(sizeof(KlineRecord) == 32);

#pragma pack(pop)

// Market codes: two ASCII letters as a little-endian 16-bit word.
constexpr uint16_t MARKET_SH = 0x4853;  // "SH"
constexpr uint16_t MARKET_SZ = 0x5A53;  // "SZ"
constexpr uint16_t MARKET_EB = 0x4245;  // "EB"
