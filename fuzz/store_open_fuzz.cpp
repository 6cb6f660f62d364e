// Opening a data root whose stock table, base information, K-line or tick file holds the fuzz
// bytes, then reading and writing bars and reading ticks. The first byte picks the file; the
// stock table and the company file are the bytes that follow, a K-line or tick file is given
// as an image (store_image.h), so that a short input reaches its index and blocks. The seeds
// (corpus/store_open_fuzz/seed-*) are files the stores wrote: store_open_seeds makes them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"
#include "fuzz_support.h"
#include "net/sessionstores.h"
#include "store_image.h"

namespace {

const char* const kFiles[] = {"cfg\\stockdat.dat", "cfg\\company.dat", "Data\\sh\\day_kline.dat",
                              "Data\\sz\\minute_kline.dat", "Data\\sh\\tick.dat"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  zvfuzz::DataRoot();
  const int which = data[0] % 5;
  ++data;
  --size;
  const std::string bytes =
      which >= 2 ? zvfuzz::ExpandImage(data, size) : std::string(reinterpret_cast<const char*>(data), size);
  zvfuzz::ClearRoot();
  zvfuzz::WriteFile(kFiles[which], reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  CSessionStores stores;
  // A start on a new day empties the tick files before anything reads them.
  stores.Doc().m_bKeepDayAtOpen = which == 4;
  if (stores.Open()) {
    KlineRecord* out = nullptr;
    CKlineFileSet& files = stores.Doc().KlineFiles();
    for (CKlineDataFile* f : {files.MarketFile(MARKET_SH, true), files.MarketFile(MARKET_SZ, false)})
      if (f)
        for (const char* code : {"600000", "600001", "000001"}) {
          f->ReadKlines(code, &out, -1, 0);
          KlineRecord bar{};
          bar.time = 1577862000 + 40 * 86400;
          bar.close = 1;
          f->WriteKlines(code, &bar, 1);
        }
    FreeKlines(out);
    std::vector<TickRecord> ticks;
    for (bool shanghai : {true, false})
      if (CTickDataFile* t = stores.Doc().TickFiles().MarketFile(shanghai))
        for (const char* code : {"600000", "600001", "000001"}) t->ReadTicksOldestFirst(code, ticks);
  }
  return 0;
}
