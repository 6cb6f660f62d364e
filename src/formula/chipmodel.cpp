/*
 * Builds a chip distribution, in which traded volume is spread over a grid of price cells and
 * earlier cells are decayed by each bar's turnover, and keeps two lists of flame-line settings in
 * a small binary file. GetKlineHighLow finds the capped price range of the bars, and
 * GetChipGridScale turns that range into cells per price unit and a cell count. AddBarToChips then
 * takes the bars one at a time in order, with bar 0 seeding the grid with the whole capital. The
 * fixed-grid variant takes scale and count from the caller and does not rescale to capital.
 */
#include "formula/chipmodel.h"

#include <cstring>
#include <string>

#include "platform/paths.h"

// Integer-producing expressions are evaluated in double from their float operands (no
// rounding in between), then truncated; everything else is float arithmetic, each
// operation rounded.
static int TruncD(double x) {
  // NaN gives 0 and out-of-range values clamp to the int limits, so the conversion never
  // overflows; other values truncate toward zero.
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return int(x);
}

void GetKlineHighLow(const KlineRecord* bars, int count, float* high, float* low) {
  if (!bars) return;
  // high and low are in-out values that the caller seeds and that only widen here; a null bars
  // leaves them as given and uncapped.
  for (int i = 0; i < count; ++i) {
    if (bars[i].high > *high) *high = bars[i].high;
    if (bars[i].low < *low) *low = bars[i].low;
  }
  if (*high > 200000.0f) *high = 200000.0f;
  if (*low < 0.001f) *low = 0.001f;
}

int GetChipGridScale(float high, float low, float* scale) {
  const float range = high - low;
  float s;
  if (range < 10.0f)
    s = 100.0f;
  else if (range < 20.0f)
    s = 50.0f;
  else if (range < 40.0f)
    s = 20.0f;
  else if (range < 100.0f)
    s = 10.0f;
  else if (range < 1000.0f)
    s = 1.0f;
  else
    s = 0.01f;
  *scale = s;
  // The +10 adds headroom cells: a range of 5.3 at scale 100 gives 540 cells, and a range of 150
  // at scale 1 gives 160.
  return TruncD((double(high) - double(low)) * double(s) + 10.0);
}

// Steps 2 to 9 of a bar; false when the grid was left unchanged.
static bool ChipStep(const KlineRecord* bar, float* cells, float capital, float gridHigh,
                     float gridLow, int barIndex, float volumeFactor, int count, float scale) {
  const int lowCell = TruncD(double(gridLow) * double(scale));
  const float volume = bar->volume, high = bar->high, low = bar->low;
  // Zero, negative or NaN volume, and a bar reaching above the grid, leave the cells unchanged.
  if (!(volume > 0.0f)) return false;
  if (high > gridHigh) return false;
  int start = TruncD(double(scale) * double(low) + 0.5);
  const int n = TruncD((double(high) - double(low)) * double(scale) + 0.5);
  // A bar spanning less than half a cell, such as one whose high equals its low, adds nothing.
  if (n < 1) return false;
  if (start < lowCell) start = lowCell;
  start -= lowCell;
  float u = volumeFactor * volume / float(n);
  // Bar 0 spreads the whole capital instead of its own volume, which seeds the grid.
  if (barIndex == 0) u = capital / float(n);
  // Example: volumeFactor 1, volume 200 and capital 1000 give t 0.8, so a grid summing to 1000
  // decays to 800; a 10.00-10.05 bar at scale 100 (n 5, u 40) then adds back 200. t reaches 1 only
  // when the turnover term is not positive.
  float t = 1.0f - volumeFactor * volume / capital;
  if (t < 0.0f) t = 0.0f;
  if (t >= 1.0f) return false;
  for (int i = 0; i < count; ++i) cells[i] = cells[i] * t;
  // Bars above the capped grid were skipped, so start + n stays inside the headroom; the
  // bound only guards a grid that was not made from these bars.
  const int end = start + n < count ? start + n : count;
  for (int i = start < 0 ? 0 : start; i < end; ++i) cells[i] = cells[i] + u;
  return true;
}

void AddBarToChipsFixedGrid(const KlineRecord* bar, float* cells, float capital, float gridHigh,
                            float gridLow, int barIndex, float volumeFactor, int count,
                            float scale) {
  ChipStep(bar, cells, capital, gridHigh, gridLow, barIndex, volumeFactor, count, scale);
}

void AddBarToChips(const KlineRecord* bar, float* cells, float capital, float gridHigh,
                   float gridLow, int barIndex, float volumeFactor) {
  float scale;
  const int count = GetChipGridScale(gridHigh, gridLow, &scale);
  if (count < 1) return;
  if (!ChipStep(bar, cells, capital, gridHigh, gridLow, barIndex, volumeFactor, count, scale))
    return;
  // Float rounding lets the total drift, so each bar that changed the grid rescales the cells back
  // to capital; a zero or NaN sum is left as it is.
  float sum = 0.0f;
  for (int i = 0; i < count; ++i) sum = sum + cells[i];
  if (!(sum > 0.0f)) return;
  const float factor = capital / sum;
  for (int i = 0; i < count; ++i) cells[i] = cells[i] * factor;
}

namespace {
const char* kSettingsFile = "chengben.che";

bool ReadI32(const std::string& s, size_t& at, int32_t& v) {
  // Reads little-endian regardless of the host and fails when fewer than four bytes remain.
  if (s.size() - at < 4) return false;
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t(uint8_t(s[at + size_t(i)])) << (8 * i);
  std::memcpy(&v, &u, 4);
  at += 4;
  return true;
}

bool ReadList(const std::string& s, size_t& at, std::vector<CFlameLine>& out) {
  int32_t count;
  if (!ReadI32(s, at, count) || count < 0) return false;
  // Checking the count against the remaining bytes first lets the reads below go unchecked and
  // keeps the list no larger than the file allows.
  if (size_t(count) > (s.size() - at) / 8) return false;
  out.clear();
  for (int32_t i = 0; i < count; ++i) {
    CFlameLine l;
    int32_t colour = 0;
    ReadI32(s, at, l.days);
    ReadI32(s, at, colour);
    l.colour = uint32_t(colour);
    out.push_back(l);
  }
  return true;
}

void PutI32(std::string& s, int32_t v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  for (int i = 0; i < 4; ++i) s.push_back(char((u >> (8 * i)) & 0xFF));
}
}  // namespace

void CChipSettings::LoadSettings() {
  std::string bytes;
  // An unreadable file leaves the current lists untouched, while a damaged one clears both.
  if (!zv::ReadWholeFile(zv::StorePath(kSettingsFile), bytes)) return;
  std::vector<CFlameLine> a, b;
  size_t at = 0;
  // An empty file holds two empty lists; anything short or left over is damage.
  const bool ok = bytes.empty() || (ReadList(bytes, at, a) && ReadList(bytes, at, b) && at == bytes.size());
  if (!ok) a.clear(), b.clear();
  m_flameLines1 = std::move(a);
  m_flameLines2 = std::move(b);
}

bool CChipSettings::SaveSettings() const {
  std::string s;
  // Writes the layout LoadSettings reads: for each list an int32 count followed by days and colour
  // pairs, all little-endian.
  PutI32(s, int32_t(m_flameLines1.size()));
  for (const CFlameLine& l : m_flameLines1) PutI32(s, l.days), PutI32(s, int32_t(l.colour));
  PutI32(s, int32_t(m_flameLines2.size()));
  for (const CFlameLine& l : m_flameLines2) PutI32(s, l.days), PutI32(s, int32_t(l.colour));
  return zv::WriteFileAtomic(zv::StorePath(kSettingsFile), s.data(), s.size());
}
