/*
 * Backs LocalCal::Offset with one zone-offset table shared by every LocalCal. The table has one
 * slot per 40-day window since the epoch and is cleared whenever TZ changes. Each object caches
 * the last window it found.
 */
#include "datastore/files/localcal.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/services.h"

namespace {

constexpr int64_t kWindow = 40LL * 86400;
constexpr int64_t kWindows = 2000;  // 1970 .. about 2189
// Slot markers: kUnknown means not asked yet, and kMixed means the window's two ends disagree.
constexpr long kUnknown = -999999;
constexpr long kMixed = -999998;

struct OffsetTable {
  std::string zone;  // TZ the table was filled under
  std::vector<long> offsets = std::vector<long>(kWindows, kUnknown);
};

OffsetTable& Table() {
  static OffsetTable table;
  const char* tz = std::getenv("TZ");
  std::string zone = tz ? tz : "";
  if (zone != table.zone) {
    table.zone = zone;
    table.offsets.assign(kWindows, kUnknown);
  }
  return table;
}

long LibOffset(int64_t t) { return zv::LocalTm(static_cast<std::time_t>(t)).tm_gmtoff; }

}  // namespace

LocalCal::LocalCal() { Table(); }

long LocalCal::Offset(int64_t t) {
  if (t >= m_lo && t < m_hi) return m_off;
  // A negative time gets w = -1 and goes to the library, as does any time past the table. For
  // example, t = 100 days falls in window 2.
  const int64_t w = t >= 0 ? t / kWindow : -1;
  if (w < 0 || w >= kWindows) return LibOffset(t);
  std::vector<long>& offsets = Table().offsets;
  long& slot = offsets[static_cast<size_t>(w)];
  if (slot == kUnknown) {
    const long a = LibOffset(w * kWindow), b = LibOffset((w + 1) * kWindow - 1);
    slot = a == b ? a : kMixed;
  }
  if (slot == kMixed) return LibOffset(t);
  m_lo = w * kWindow;
  m_hi = m_lo + kWindow;
  m_off = slot;
  return slot;
}
