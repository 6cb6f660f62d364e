// Formula text: compiled, and when it compiles, run over a fixed series of bars.
#include <string>
#include <vector>

#include "formula/formularengine.h"

namespace {
// Built once per process: 120 daily bars whose close cycles every 17 bars from 10.0 to 11.6, so
// every input runs over the same series.
const std::vector<KlineRecord>& Bars() {
  static const std::vector<KlineRecord> bars = [] {
    std::vector<KlineRecord> v(120);
    for (size_t i = 0; i < v.size(); ++i) {
      float c = 10.0f + float(i % 17) * 0.1f;
      v[i] = KlineRecord{};
      v[i].time = 1577862000 + int32_t(i) * 86400;
      v[i].open = c - 0.05f;
      v[i].high = c + 0.2f;
      v[i].low = c - 0.2f;
      v[i].close = c;
      v[i].volume = 1000.0f + float(i);
      v[i].amount = v[i].volume * c;
    }
    return v;
  }();
  return bars;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs longer than 4096 bytes are skipped at once.
  if (size > 4096) return 0;
  const auto& bars = Bars();
  CFormularEngineExt e(0, int(bars.size()) - 1, bars.data(), std::string(reinterpret_cast<const char*>(data), size));
  e.Compile();
  // Calculate runs only when Compile left no error position, meaning m_errorPos is negative.
  if (e.m_errorPos < 0) e.Calculate();
  return 0;
}
