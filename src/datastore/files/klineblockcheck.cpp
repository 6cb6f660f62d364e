/*
 * Walks the index entries in use in order and reports each block number an earlier entry already
 * listed; entries that cannot be read are skipped.
 */
#include "datastore/files/klineblockcheck.h"

#include <cstdint>
#include <cstring>
#include <set>

#include "datastore/files/klinedatafile.h"
#include "datastore/records.h"

std::string KlineSharedBlockReport(CKlineDataFile& file) {
  std::string report;
  std::set<uint16_t> seen;
  const int32_t used = file.IsOpen() ? file.GetCount() : 0;
  for (int32_t n = 0; n < used; ++n) {
    KlineIndexEntry e{};
    if (!file.ReadIndexEntry(n, &e)) continue;
    const std::string symbol(e.symbol, strnlen(e.symbol, sizeof e.symbol));
    for (uint16_t block : e.blocks) {
      // 0xFFFF ends an entry's block list, so nothing after it is checked.
      if (block == 0xFFFF) break;
      if (!seen.insert(block).second) report += symbol + "=" + std::to_string(block) + "  ";
    }
  }
  return report;
}
