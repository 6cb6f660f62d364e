// Formula library files and protected text: reading and writing a library of a few hundred
// formulas, and enciphering a formula source.
#include <benchmark/benchmark.h>

#include "formula/formulalib.h"
#include "formula/systemformulas.h"

namespace {

// Builds `copies` sets of the indicator system formulas and suffixes each name with its copy
// index, so names stay distinct across sets; for example, in copy 3 every name X becomes X3. With
// protectedText set, each formula also gets passwordFlag 1 and a password.
FormularList Library(int copies, bool protectedText) {
  FormularList list;
  for (int c = 0; c < copies; ++c) {
    FormularList one;
    AppendSystemFormulas(FORMULAR_INDICATOR, one);
    for (auto& f : one) {
      f->m_name += std::to_string(c);
      if (protectedText) {
        f->m_block.passwordFlag = 1;
        f->m_password = "pw";
      }
      list.push_back(std::move(f));
    }
  }
  return list;
}

void BM_WriteLibrary(benchmark::State& state) {
  // Items per iteration are the formulas in the list, so the reported rate is formulas written per
  // second.
  FormularList list = Library(static_cast<int>(state.range(0)), false);
  for (auto _ : state) benchmark::DoNotOptimize(WriteFormularLibrary(list));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_WriteLibrary)->Arg(20);

void BM_ReadLibrary(benchmark::State& state) {
  FormularList list = Library(static_cast<int>(state.range(0)), false);
  // The library is serialized once, outside the loop, so only the read is timed.
  std::string bytes = WriteFormularLibrary(list);
  for (auto _ : state) {
    // A fresh list and group set are made in each iteration, so every read fills empty containers.
    FormularList back;
    FormularGroups groups;
    ReadFormularLibrary(bytes, back, &groups);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_ReadLibrary)->Arg(20);

void BM_ReadProtectedLibrary(benchmark::State& state) {
  // This is the same read as the plain benchmark except that every formula carries the password
  // flag, so the gap between the two is the cost of protected text.
  FormularList list = Library(static_cast<int>(state.range(0)), true);
  std::string bytes = WriteFormularLibrary(list);
  for (auto _ : state) {
    FormularList back;
    FormularGroups groups;
    ReadFormularLibrary(bytes, back, &groups);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_ReadProtectedLibrary)->Arg(20);

void BM_EncipherSource(benchmark::State& state) {
  CFormularContent f;
  f.m_block.passwordFlag = 1;
  const std::string source(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    // CipherText is handed t itself, so copying the source first makes every run encipher the
    // plain 200 or 4000 'x' characters rather than the previous run's output.
    std::string t = source;
    f.CipherText(t, false);
    benchmark::DoNotOptimize(t.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncipherSource)->Arg(200)->Arg(4000);

}  // namespace
