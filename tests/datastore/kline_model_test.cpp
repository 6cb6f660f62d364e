// Random writes, merges, trims, deletes and reads over many symbols, checked at every step
// against an in-memory model of the series, with the files closed and reopened now and then.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cmath>
#include <cstdlib>
#include <random>

#include "datastore/kline_fixture.h"

using namespace zvtest;

namespace {

// Reference model of the stores. Day files key bars by Beijing day and minute files by exact time.
// A write replaces the keyed span it covers. Each series is cut from its oldest end to whole
// blocks of 240 bars.
struct Model {
  int kind;
  int days = KLINE_RETENTION_UNLIMITED;
  std::map<std::string, std::vector<KlineRecord>> series;

  bool byDay() const { return kind == KLINE_FILE_DAY; }
  // Adding 28800 seconds (eight hours) before dividing by a day makes the key a Beijing calendar
  // day. For example, 00:30 Beijing is 16:30 UTC of the day before, yet it gets the same key as
  // 15:00 of its own day.
  int key(int32_t t) const { return byDay() ? static_cast<int>((int64_t{t} + 28800) / 86400) : t; }
  int blocks() const {
    // Five-minute files hold 48 bars a day. For example, 1000 days gives 1000/240 + 1 = 5 blocks,
    // and 25 minute-days gives 1200/240 + 1 = 6. A negative (unlimited) setting gives 26, and
    // every result is held to the range 2..26.
    int b = days < 0 ? 26 : kind == KLINE_FILE_DAY ? days / 240 + 1 : days * 48 / 240 + 1;
    return std::clamp(b, 2, 26);
  }
  int trims = 0;
  void trim(std::vector<KlineRecord>& v, int maxBlocks) {
    // Blocks in use round up. For example, 500 bars with a limit of 2 use 3 blocks, lose their
    // oldest 240 bars and keep 260.
    int used = (static_cast<int>(v.size()) + 239) / 240;
    if (used > maxBlocks) {
      v.erase(v.begin(), v.begin() + 240 * (used - maxBlocks));
      ++trims;
    }
  }
  void write(const std::string& sym, std::vector<KlineRecord> given) {
    auto& v = series[sym];
    // Every write trims first, the empty one included, because the retention may have shrunk since
    // the series was last written.
    trim(v, blocks());
    if (given.empty()) return;
    // Within one day-file write only the first bar of each day is kept. Any bar whose day is not
    // after the last kept day is dropped.
    if (byDay() && given.size() > 1) {
      std::vector<KlineRecord> once;
      for (auto& b : given)
        if (once.empty() || key(b.time) > key(once.back().time)) once.push_back(b);
      given = once;
    }
    // Every stored bar keyed between the first and last given keys is replaced, even in gaps the
    // run skips. Older bars stay in front and newer bars stay behind.
    int lo = key(given.front().time), hi = key(given.back().time);
    std::vector<KlineRecord> out;
    for (auto& b : v)
      if (key(b.time) < lo) out.push_back(b);
    out.insert(out.end(), given.begin(), given.end());
    for (auto& b : v)
      if (key(b.time) > hi) out.push_back(b);
    trim(out, blocks());
    v = out;
  }
};

class KlineModel : public KlineTest, public ::testing::WithParamInterface<int> {};

TEST_P(KlineModel, AgreesWithInMemorySeriesAtEveryStep) {
  const int kind = GetParam();
  Model model{kind};
  clock.Set(zv::MakeLocalTime(2037, 12, 1));  // no bar of the run lies ahead of it
  // ZORVAN_MODEL_SEED runs other sequences by hand.
  unsigned seed = kind == KLINE_FILE_DAY ? 20240601u : 777u;
  // The variable's number is added to the fixed seed, so 0 or a non-numeric value repeats the
  // default run.
  if (const char* s = std::getenv("ZORVAN_MODEL_SEED")) seed += static_cast<unsigned>(std::atoi(s));
  std::mt19937 rng(seed);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto file = OpenFile(kind);
  std::vector<std::string> symbols;
  for (int i = 0; i < 30; ++i) {
    char s[8];
    // Every fifth symbol is four digits wide: i=0 gives 0100, and i=1 gives 000137.
    std::snprintf(s, sizeof s, i % 5 == 0 ? "%04d" : "%06d", 100 + i * 37);
    symbols.push_back(s);
  }
  // Slot n of a five-minute series: 48 bars a day, 09:35 to 15:00.
  int32_t base = static_cast<int32_t>(zv::MakeLocalTime(2015, 1, 5));
  // Day slots are consecutive calendar days, weekends included, at 09:00 plus 10 minutes per
  // jitter step. Minute slots ignore the jitter: slots 0..23 run from 09:35 to 11:30 and slots
  // 24..47 from 13:05 to 15:00.
  auto timeOf = [&](int slot, int hourJitter) -> int32_t {
    if (kind == KLINE_FILE_DAY) return base + slot * 86400 + 9 * 3600 + hourJitter * 600;
    int day = slot / 48, k = slot % 48;
    int minute = k < 24 ? 9 * 60 + 35 + 5 * k : 13 * 60 + 5 + 5 * (k - 24);
    return base + day * 86400 + minute * 60;
  };
  auto mkBar = [&](int32_t t) {
    float c = static_cast<float>(rnd(100, 9999)) / 100;
    float vol = static_cast<float>(rnd(10, 1000000));
    return Bar(t, c, vol, std::min(vol, std::floor(vol * static_cast<float>(rnd(0, 100)) / 100)));
  };
  const int steps = 5000;
  for (int step = 0; step < steps; ++step) {
    const std::string& sym = symbols[static_cast<size_t>(rnd(0, static_cast<int>(symbols.size()) - 1))];
    auto& mv = model.series[sym];
    int op = rnd(0, 99);
    SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op) + " " + sym);
    if (op < 45) {
      // A run of bars somewhere around the stored series (often after it, sometimes inside).
      int first = mv.empty() ? rnd(0, 2000) : 0;
      if (!mv.empty()) {
        int lastSlot = 0;
        // the slot of the newest stored bar is found by scanning: slots are dense enough
        while (timeOf(lastSlot, 0) < mv.back().time) ++lastSlot;
        // A run starts up to 400 slots before the newest stored slot or up to 3 after it, so it
        // often overlaps stored bars.
        first = std::max(0, lastSlot + rnd(-400, 3));
      }
      // One write in ten is 200 to 700 bars long, which pushes series across block boundaries and
      // into trims.
      int n = rnd(0, 9) == 0 ? rnd(200, 700) : rnd(1, 30);
      std::vector<KlineRecord> given;
      int slot = first;
      for (int i = 0; i < n; ++i) {
        given.push_back(mkBar(timeOf(slot, rnd(0, 5))));
        // Day files now and then get a second bar of one day.
        if (kind == KLINE_FILE_DAY && rnd(0, 30) == 0) given.push_back(mkBar(timeOf(slot, 6)));
        slot += rnd(0, 4) == 0 ? 2 : 1;
      }
      // The file is given its own copy, so the model's input stays as generated whatever the file
      // does with the buffer.
      std::vector<KlineRecord> copy = given;
      ASSERT_TRUE(file->WriteKlines(sym, copy.data(), static_cast<int>(copy.size())));
      model.write(sym, given);
    } else if (op < 50) {
      // An empty write reports failure, yet the model still trims, because the file is expected to
      // apply its retention here too.
      EXPECT_FALSE(file->WriteKlines(sym, nullptr, 0));
      model.write(sym, {});
    } else if (op < 55 && !mv.empty()) {
      int i = rnd(0, static_cast<int>(mv.size()) - 1);
      ASSERT_TRUE(file->DeleteKlineAt(sym, i));
      mv.erase(mv.begin() + i);
    } else if (op < 60 && !mv.empty()) {
      int i = rnd(0, static_cast<int>(mv.size()) - 1);
      ASSERT_TRUE(file->DeleteKlineAtTime(sym, mv[static_cast<size_t>(i)].time));
      mv.erase(mv.begin() + i);
    } else if (op < 62) {
      static const int dayChoices[] = {-1, 700, 1000, 60000, 1500};
      static const int minChoices[] = {-1, 15, 25, 60000, 12};
      int d = kind == KLINE_FILE_DAY ? dayChoices[rnd(0, 4)] : minChoices[rnd(0, 4)];
      file->SetRetentionDays(d);
      model.days = d;
    } else if (op < 64) {
      file.reset();
      file = OpenFile(kind, "k.dat", model.days);
      EXPECT_TRUE(ui.notified.empty());
    } else if (op < 75) {
      int n = rnd(-1, 800);
      KlineRecord* out = nullptr;
      int got = file->ReadKlines(sym, &out, n, 0);
      // Negative counts mean all bars, and larger counts are capped. For example, asking for 800
      // bars of a 300-bar series must return the newest 300.
      int want = n < 0 ? static_cast<int>(mv.size()) : std::min(n, static_cast<int>(mv.size()));
      ASSERT_EQ(got, want);
      for (int i = 0; i < want; ++i)
        ASSERT_TRUE(SameBar(out[i], mv[mv.size() - static_cast<size_t>(want) + static_cast<size_t>(i)])) << i << " of " << want << " t " << out[i].time << " want " << mv[mv.size() - static_cast<size_t>(want) + static_cast<size_t>(i)].time << " c " << out[i].close << " " << out[i].buyVolume << " vs " << mv[mv.size() - static_cast<size_t>(want) + static_cast<size_t>(i)].close << " " << mv[mv.size() - static_cast<size_t>(want) + static_cast<size_t>(i)].buyVolume;
      FreeKlines(out);
    } else if (op < 85) {
      int32_t a = timeOf(rnd(0, 7500), rnd(0, 5)), b = timeOf(rnd(0, 7500), rnd(0, 5));
      if (a > b) std::swap(a, b);
      std::vector<KlineRecord> want;
      for (auto& r : mv)
        if (model.key(r.time) >= model.key(a) && model.key(r.time) <= model.key(b)) want.push_back(r);
      KlineRecord* out = nullptr;
      int got = file->ReadKlineRange(sym, &out, a, b, 0, 3);
      ASSERT_EQ(got, static_cast<int>(want.size()));
      for (size_t i = 0; i < want.size(); ++i) ASSERT_TRUE(SameBar(out[i], want[i])) << i;
      FreeKlines(out);
    } else if (op < 95) {
      int32_t e = timeOf(rnd(0, 7500), rnd(0, 5));
      int n = rnd(1, 600);
      std::vector<KlineRecord> want;
      for (auto& r : mv)
        if (model.key(r.time) <= model.key(e)) want.push_back(r);
      // Only the newest n bars at or before e are kept.
      if (static_cast<int>(want.size()) > n) want.erase(want.begin(), want.end() - n);
      KlineRecord* out = nullptr;
      int got = file->ReadKlinesBefore(sym, &out, e, n, 0);
      ASSERT_EQ(got, static_cast<int>(want.size()));
      for (size_t i = 0; i < want.size(); ++i) ASSERT_TRUE(SameBar(out[i], want[i])) << i;
      FreeKlines(out);
    } else {
      ExpectSeries(*file, sym, mv);
    }
  }
  file.reset();
  // A final reopen checks every symbol the run ever touched.
  file = OpenFile(kind, "k.dat", model.days);
  for (auto& [sym, v] : model.series) ExpectSeries(*file, sym, v);
  EXPECT_TRUE(ui.asked.empty());
  // The run went through full chains, not only short series.
  EXPECT_GT(model.trims, 20);
}

INSTANTIATE_TEST_SUITE_P(Files, KlineModel, ::testing::Values(KLINE_FILE_DAY, KLINE_FILE_MIN5));

}  // namespace
