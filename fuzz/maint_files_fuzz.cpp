// The data-maintenance readers of outside files: the exchange day and five-minute files, the
// ex-rights files (own and other program's), the financial files (own and other program's),
// and the other program's day file. The first byte picks the reader; the stores are a table
// with a few stocks and the K-line files, opened once.
#include <cstring>
#include <string>

#include "datastore/files/klinedatafile.h"
#include "datastore/maintenance/caiwufile.h"
#include "datastore/maintenance/chuquanfile.h"
#include "datastore/maintenance/dataimport.h"
#include "datastore/quotes/realtimedata.h"
#include "fuzz_support.h"
#include "platform/notice.h"
#include "platform/services.h"

namespace {

// The harness's table and K-line files, opened once for every input.
struct Stores {
  CRealTimeData table;
  CKlineFileSet klines;
};

Stores& OpenStores() {
  static Stores* stores = [] {
    zvfuzz::DataRoot();
    zvfuzz::ClearRoot();
    auto* s = new Stores;
    s->table.Open("");
    s->table.AddOrRenameStock("600000", "A", "", 1);
    s->table.AddOrRenameStock("000002", "B", "", 4);
    s->klines.Open();
    return s;
  }();
  return *stores;
}

const char* const kNames[] = {"in.day", "in.min", "in.chu", "in.pwr", "in.cai", "in.fin", "in.dad"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Stores& stores = OpenStores();
  CRealTimeData& table = stores.table;
  const int which = data[0] % 7;
  zvfuzz::WriteFile(kNames[which], data + 1, size - 1);
  const std::string path = zv::StorePath(kNames[which]);
  zv::SilentProgress quiet;
  zv::Notices told;
  switch (which) {
    case 0:
    case 1:
    case 6: {
      ImportOptions o;
      o.fileType = which == 1 ? 1 : 0;
      o.format = which == 6 ? IMPORT_FXJ : IMPORT_SYSTEM;
      o.source = path;
      o.from = 1;
      o.to = 2000000000;
      CDataImport imp(stores.klines, &table, quiet);
      imp.Run(o);
      break;
    }
    case 2:
    case 3: ImportChuquanFile(table, path, told); break;
    default: ImportCaiwuFile(table, path, told); break;
  }
  return 0;
}
