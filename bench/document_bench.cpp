// The document's periodic work, keyboard-wizard rebuild and lookup, and the close-of-day job
// over a table of 5,000 stocks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

// GB2312 characters from the table's letter ranges, so names give real initials.
std::string Name(int i) {
  // Four two-byte characters. The lead byte stays in 0xB0..0xD7 because c < 0xD7F9-0xB0A1, and the
  // trail byte is recomputed into 0xA1..0xFE. For i=0, k=0: code 0xB0A1 and trail 0xA1 + 161%94 =
  // 0xE4.
  std::string s;
  for (int k = 0; k < 4; ++k) {
    const int c = (i * 7 + k * 131) % (0xD7F9 - 0xB0A1);
    const int code = 0xB0A1 + c;
    const auto lead = static_cast<char>(code >> 8), trail = static_cast<char>(0xA1 + (code & 0xFF) % 0x5E);
    s += lead;
    s += trail;
  }
  return s;
}

struct Market {
  zvtest::TempRoot root;
  zv::ManualClock clock{zv::MakeLocalTime(2026, 12, 14, 10, 30)};
  std::unique_ptr<CPlimoDoc> doc = std::make_unique<CPlimoDoc>();

  explicit Market(int stocks) {
    zv::SetupTimeZone();
    zv::SetClock(&clock);
    // On failure the document stays closed; each benchmark checks IsDocumentOpen and skips.
    if (!doc->OnNewDocument()) return;
    // Runs startup steps until StartupStep returns false.
    while (doc->StartupStep(0)) {
    }
    CRealTimeData& t = doc->m_stockData;
    for (int i = 0; i < stocks; ++i) {
      char code[8];
      const bool sh = i % 2 == 0;
      // Even i gives 600000+i (KIND_SH_A) and odd i gives 1+i (KIND_SZ_A): i=0 gives 600000 and
      // i=1 gives 000002.
      std::snprintf(code, sizeof code, "%06u", static_cast<unsigned>(sh ? 600000 + i : 1 + i) % 1000000u);
      const int kind = sh ? KIND_SH_A : KIND_SZ_A;
      const std::string name = Name(i);
      // The short key is PinyinInitials of the generated name, limited to 7.
      t.AddOrRenameStock(code, name.c_str(), CPlimoDoc::PinyinInitials(name, 7).c_str(), kind);
      StockRecord* r = nullptr;
      t.FindStock(code, r, kind);
      r->prevClose = 10;
      r->open = r->high = r->low = 10.1f;
      r->price = 10.2f;
      r->volume = 1000;
      r->amount = 1000 * 1020;
      // Every quote is stamped with the manual clock's current time.
      r->quoteTime = static_cast<int32_t>(clock.Now());
    }
    for (const char* code : {"1A0001", "1A0002", "1A0003"}) t.AddOrRenameStock(code, "I", "", KIND_SH_INDEX);
    for (const char* code : {"399001", "399002"}) t.AddOrRenameStock(code, "I", "", KIND_SZ_INDEX);
  }
  // The clock is cleared after the document closes and before the clock member is destroyed.
  ~Market() {
    doc->OnCloseDocument();
    doc.reset();
    zv::SetClock(nullptr);
  }
};

void BM_DoTimerWork5000(benchmark::State& state) {
  Market m(5000);
  if (!m.doc->IsDocumentOpen()) return state.SkipWithError("document does not open");
  for (auto _ : state) {
    // The clock moves on each iteration, so every DoTimerWork call sees time pass.
    m.clock.Advance(5);
    m.doc->DoTimerWork();
  }
}
BENCHMARK(BM_DoTimerWork5000)->Unit(benchmark::kMicrosecond);

void BM_KeyWizardRebuild5000(benchmark::State& state) {
  Market m(5000);
  if (!m.doc->IsDocumentOpen()) return state.SkipWithError("document does not open");
  for (auto _ : state) {
    m.doc->RebuildKeyWizardIndex(1);
    // 300 indicators, as the formula editor adds them.
    for (int i = 0; i < 300; ++i) m.doc->AddKeyWizardFormula(i % 2 ? "IND" + std::to_string(i) : Name(i + 9000));
  }
}
BENCHMARK(BM_KeyWizardRebuild5000)->Unit(benchmark::kMillisecond);

void BM_KeyWizardLookup(benchmark::State& state) {
  Market m(5000);
  if (!m.doc->IsDocumentOpen()) return state.SkipWithError("document does not open");
  m.doc->RebuildKeyWizardIndex(1);
  // Prefixes are cycled in order; found accumulates match counts so the lookups are not optimised
  // away.
  const char* typed[] = {"6", "60", "600", "6001", "0", "00", "S", "SH", "Z", "ZG", "MA"};
  size_t i = 0, found = 0;
  for (auto _ : state) {
    found += m.doc->LookupKeyWizard(typed[i++ % std::size(typed)]).size();
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_KeyWizardLookup)->Unit(benchmark::kMicrosecond);

void BM_CloseJob5000(benchmark::State& state) {
  Market m(5000);
  if (!m.doc->IsDocumentOpen()) return state.SkipWithError("document does not open");
  m.doc->DoCloseJob();  // warm: the files hold every symbol
  for (auto _ : state) m.doc->DoCloseJob();
}
BENCHMARK(BM_CloseJob5000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
