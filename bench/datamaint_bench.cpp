// Data maintenance over 2,000 stocks x 1,000 day bars: export to an exchange file (goal 2 s),
// import of that file into an empty root with the store writes (goal 10 s), cleanup where
// nothing is removed (goal 3 s).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "datastore/files/klinedatafile.h"
#include "datastore/maintenance/datacleanup.h"
#include "datastore/maintenance/dataexport.h"
#include "datastore/maintenance/dataimport.h"
#include "daybars.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

constexpr int kStocks = 2000;
constexpr int kBars = 1000;

// Yes to every question but the offer to cut the file into pieces.
bool YesButSplit(const std::string& question, const std::string&) {
  return question != zv::Utf8ToGbk("分解生成的数据文件吗？");
}

std::string Code(int i) {
  char s[8];
  std::snprintf(s, sizeof s, "%06d", 600000 + i % 1000 + (i >= 1000 ? -600000 + 1 : 0));
  return s;
}

// A data root whose day files hold kStocks stocks (half Shanghai, half Shenzhen).
struct FilledRoot {
  zvtest::TempRoot root;
  zv::ManualClock clock{2114380800};
  CKlineFileSet klines;
  FilledRoot() {
    zv::SetupTimeZone();
    zv::SetClock(&clock);
    klines.Open();
    for (int i = 0; i < kStocks; ++i) {
      KlineArray bars = zvbench::WeekdayWalk(kBars, static_cast<uint32_t>(i + 1));
      std::string code = Code(i);
      CKlineDataFile* f = klines.UseMarketFile(i < 1000 ? MARKET_SH : MARKET_SZ, true);
      f->WriteKlines(code, bars.data(), static_cast<int>(bars.size()));
    }
  }
  ~FilledRoot() {
    klines.Close();
    zv::SetClock(nullptr);
  }
};

ExportOptions AllDays(const std::string& file) {
  ExportOptions o;
  o.fileName = file;
  o.days = 6400;
  o.from = 1;
  o.to = 2114380800;
  return o;
}

void BM_ExportDay(benchmark::State& state) {
  FilledRoot r;
  zv::SilentProgress none;
  for (auto _ : state) {
    CDataExport x(r.klines, none);
    if (x.Run(AllDays(r.root.file("out.day")), nullptr, YesButSplit) != ExportOutcome::kDone || x.BlocksWritten() != kStocks)
      state.SkipWithError("export failed");
  }
}
BENCHMARK(BM_ExportDay)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportDayIntoEmptyRoot(benchmark::State& state) {
  zvtest::TempDir keep;
  std::string file = keep.file("all.day");
  {
    FilledRoot r;
    zv::SilentProgress none;
    CDataExport x(r.klines, none);
    if (x.Run(AllDays(file), nullptr, YesButSplit) != ExportOutcome::kDone) {
      state.SkipWithError("export failed");
      return;
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto empty = std::make_unique<zvtest::TempRoot>();
    zv::ManualClock clock{2114380800};
    zv::SetClock(&clock);
    CKlineFileSet klines;
    klines.Open();
    zv::SilentProgress none;
    ImportOptions o;
    o.source = file;
    o.from = 1;
    o.to = 2114380800;
    state.ResumeTiming();
    CDataImport imp(klines, nullptr, none);
    ImportOutcome got = imp.Run(o);
    klines.Close();
    // Checked after the timed part: SkipWithError may not meet a paused timer.
    state.counters["stored"] = imp.StocksStored();
    if (got != ImportOutcome::kDone) state.counters["failed"] = 1;
    state.PauseTiming();
    zv::SetClock(nullptr);
    empty.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportDayIntoEmptyRoot)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CleanupNothingRemoved(benchmark::State& state) {
  FilledRoot r;
  zv::SilentProgress none;
  CleanupOptions o;
  o.negativePrice = o.negativeVolume = o.invalidDate = o.brokenOrder = true;
  for (auto _ : state) {
    CDataCleanup c(r.klines, none);
    if (c.Run(o, YesButSplit) != CleanupOutcome::kDone || !c.Changes().empty()) state.SkipWithError("cleanup changed bars");
  }
}
BENCHMARK(BM_CleanupNothingRemoved)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
