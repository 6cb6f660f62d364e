// Writes the seeds of store_open_fuzz into FOLDER: K-line and tick files that the stores wrote
// for a few stocks (the codes the harness reads), and copies of them damaged as files are found
// damaged, each as an image (store_image.h) behind the byte that picks the file.
//   store_open_seeds FOLDER
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/records.h"
#include "fuzz_support.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "store_image.h"

namespace {

// The harness's first byte for each file.
constexpr char kShDay = 2, kSzMin5 = 3, kShTick = 4;

std::string g_folder;
int g_written = 0;

void Seed(const std::string& name, char which, const std::string& file) {
  const std::string image = zvfuzz::MakeImage(file);
  if (file.empty() || zvfuzz::ExpandImage(reinterpret_cast<const uint8_t*>(image.data()), image.size()) != file) {
    std::fprintf(stderr, "store_open_seeds: %s: no file, or its image is not the file\n", name.c_str());
    return;
  }
  const std::string bytes = which + image;
  std::ofstream(g_folder + "/seed-" + name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  ++g_written;
}

std::string Bytes(const char* rel) {
  std::string s;
  zv::ReadWholeFile(zv::StorePath(rel), s);
  return s;
}

KlineRecord Bar(int32_t time, float close) {
  KlineRecord b{};
  b.time = time;
  b.open = close - 0.1f;
  b.high = close + 0.2f;
  b.low = close - 0.2f;
  b.close = close;
  b.volume = 1000;
  b.amount = 1000 * close;
  b.buyVolume = 400;
  return b;
}

// Bars one day (or five minutes) apart from 2020-01-02 15:00 Beijing time.
std::vector<KlineRecord> Bars(int n, int step, float base) {
  std::vector<KlineRecord> v;
  for (int i = 0; i < n; ++i) v.push_back(Bar(1577948400 + i * step, base + float(i % 17) * 0.1f));
  return v;
}

// A fresh root holding what fill writes through a K-line set.
std::string KlineFile(const char* rel, const std::function<void(CKlineFileSet&)>& fill) {
  zvfuzz::ClearRoot();
  CKlineFileSet set;
  if (!set.Open()) return {};
  fill(set);
  set.Close();
  return Bytes(rel);
}

void Patch(std::string& file, size_t offset, const void* data, size_t size) {
  if (offset + size <= file.size()) std::memcpy(file.data() + offset, data, size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: store_open_seeds FOLDER\n");
    return 2;
  }
  g_folder = argv[1];
  std::filesystem::create_directories(g_folder);
  zvfuzz::DataRoot();

  // Inputs stay below the 8 KB that scripts/fuzz allows: a series of two blocks (241 bars or
  // more) is in the five-minute seed and the ticks only.
  // Shanghai day bars: a series that a deletion left a spare block, two of a few bars.
  auto shDay = [](CKlineFileSet& set) {
    CKlineDataFile* f = set.MarketFile(MARKET_SH, true);
    auto a = Bars(60, 86400, 10), b = Bars(30, 86400, 20), c = Bars(5, 86400, 30);
    f->WriteKlines("600000", a.data(), int(a.size()));
    f->WriteKlines("600001", b.data(), int(b.size()));
    f->DeleteKlineAt("600001", 3);
    f->WriteKlines("000001", c.data(), int(c.size()));
  };
  const std::string day = KlineFile("Data\\sh\\day_kline.dat", shDay);
  Seed("sh-day", kShDay, day);
  // The file cut inside the third bar of its last block (000001's).
  Seed("sh-day-cut", kShDay, day.substr(0, day.size() - KLINE_BLOCK_BYTES + 2 * sizeof(KlineRecord) + 7));
  // 600001's entry names 600000's block.
  {
    std::string f = day;
    KlineIndexEntry a{}, b{};
    std::memcpy(&a, f.data() + KLINE_INDEX_OFFSET, sizeof a);
    std::memcpy(&b, f.data() + KLINE_INDEX_OFFSET + 64, sizeof b);
    b.blocks[0] = a.blocks[0];
    Patch(f, KLINE_INDEX_OFFSET + 64, &b, sizeof b);
    Seed("sh-day-crosslinked", kShDay, f);
  }
  // A capacity in range that the entries do not fill.
  {
    std::string f = day;
    const uint16_t capacity = 16384;
    Patch(f, offsetof(DataFileHeader, indexCapacity), &capacity, sizeof capacity);
    Seed("sh-day-capacity", kShDay, f);
  }
  // The index grown by one step: block 0 became index entries.
  Seed("sh-day-grown", kShDay, KlineFile("Data\\sh\\day_kline.dat", [&](CKlineFileSet& set) {
         shDay(set);
         set.MarketFile(MARKET_SH, true)->GrowIndex();
       }));

  // Shenzhen five-minute bars over several days, in two blocks.
  Seed("sz-min5", kSzMin5, KlineFile("Data\\sz\\minute_kline.dat", [](CKlineFileSet& set) {
         CKlineDataFile* f = set.MarketFile(MARKET_SZ, false);
         auto a = Bars(244, 300, 8);
         f->WriteKlines("000001", a.data(), int(a.size()));
       }));

  // Shanghai ticks: two blocks of one stock, a few of another.
  {
    zvfuzz::ClearRoot();
    CTickFileSet set;
    if (set.Open()) {
      CTickDataFile* f = set.MarketFile(true);
      for (auto [code, n] : {std::pair<const char*, int>{"600000", 242}, {"600001", 3}}) {
        TickIndexEntry e{};
        const int entry = f->FindIndexEntry(code, e);
        for (int i = 0; i < n && entry >= 0; ++i) {
          TickRecord t{};
          t.volume = float(100 * (i + 1));
          t.price = 10 + float(i % 7) * 0.01f;
          t.time = 1577928600 + 3 * i;
          t.maxQueueVolume = 500;
          t.maxPriceDistance = 0.05f;
          std::memset(t.priceCodes, 10, sizeof t.priceCodes);
          std::memset(t.volumeCodes, 100, sizeof t.volumeCodes);
          f->AppendTick(e, t);
        }
        if (entry >= 0) f->WriteIndexEntry(entry, e);
      }
      set.Close();
      Seed("sh-tick", kShTick, Bytes("Data\\sh\\tick.dat"));
    }
  }

  zvfuzz::ClearRoot();
  std::filesystem::remove_all(zvfuzz::DataRoot());
  std::printf("%d seeds written to %s\n", g_written, g_folder.c_str());
  return g_written == 7 ? 0 : 1;
}
