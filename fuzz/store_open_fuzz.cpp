// Opening a data root whose stock table, base information, K-line or tick file holds the fuzz
// bytes. The first byte picks the file; K-line and tick files are laid over a file the
// stores themselves wrote, so the bytes reach the index as well as the header.
#include <cstring>
#include <string>

#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"
#include "fuzz_support.h"
#include "net/sessionstores.h"

namespace {

const char* const kFiles[] = {"cfg\\stockdat.dat", "cfg\\company.dat", "Data\\sh\\day_kline.dat",
                              "Data\\sz\\minute_kline.dat", "Data\\sh\\tick.dat"};

// The bytes of a store file the stores wrote for a few stocks, made once per file kind.
std::string Template(int which) {
  static std::string made[5];
  static bool done[5] = {};
  if (done[which]) return made[which];
  done[which] = true;
  zvfuzz::ClearRoot();
  {
    CSessionStores stores;
    if (stores.Open()) {
      for (int s = 0; s < 3; ++s) {
        KlineRecord bars[30] = {};
        for (int i = 0; i < 30; ++i) {
          bars[i].time = 1577862000 + i * 86400 + (which == 3 ? 0 : 0);
          bars[i].open = bars[i].high = bars[i].low = bars[i].close = 10.0f + float(i);
          bars[i].volume = 100;
        }
        const char* code = s == 0 ? "600000" : s == 1 ? "600001" : "000001";
        CKlineFileSet& files = stores.Doc().KlineFiles();
        if (CKlineDataFile* f = files.MarketFile(MARKET_SH, true)) f->WriteKlines(code, bars, 30);
        if (CKlineDataFile* f = files.MarketFile(MARKET_SZ, false)) f->WriteKlines(code, bars, 30);
      }
    }
  }
  zv::ReadWholeFile(zv::StorePath(kFiles[which]), made[which]);
  return made[which];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  zvfuzz::DataRoot();
  const int which = data[0] % 5;
  ++data;
  --size;
  std::string bytes = which >= 2 ? Template(which) : std::string();
  if (bytes.size() < size) bytes.resize(size);
  std::memcpy(bytes.data(), data, size);
  zvfuzz::ClearRoot();
  zvfuzz::WriteFile(kFiles[which], reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  CSessionStores stores;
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
  }
  return 0;
}
