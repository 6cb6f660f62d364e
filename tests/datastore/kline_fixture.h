/*
 * Shared helpers for the K-line file tests. Bars are built from a close price alone, with the
 * other prices and the amount derived from it. Series are read back through CKlineDataFile and
 * compared byte for byte with the expected bars. Other helpers read or patch the file's bytes
 * directly, bypassing the class. KlineTest installs a manual clock in SetUp and removes it in
 * TearDown, so OpenFile and any time-dependent call must run between the two.
 */
#pragma once
// Helpers of the K-line file tests: bars by date, files opened in a temporary root, raw access
// to the bytes on disk.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "datastore/files/klinedatafile.h"
#include "datastore/prompt_recorder.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace zvtest {

// Only the close is free: open is close - 0.5, high close + 1, low close - 1 and amount volume ×
// close. For example, close 10 at the default volume gives open 9.5, high 11, low 9 and amount
// 10000. Fields not set here stay zero.
inline KlineRecord Bar(int32_t time, float close, float volume = 1000, float buy = 400) {
  KlineRecord r{};
  r.time = time;
  r.open = close - 0.5f;
  r.high = close + 1;
  r.low = close - 1;
  r.close = close;
  r.volume = volume;
  r.amount = volume * close;
  r.buyVolume = buy;
  return r;
}

// Beijing 15:00 of 2020-01-01 plus d days.
inline int32_t Day(int d, int hour = 15) {
  // Each step of d adds one whole day of 86400 seconds to the base time, and d may be negative.
  return static_cast<int32_t>(zv::MakeLocalTime(2020, 1, 1, hour) + int64_t{d} * 86400);
}

inline std::vector<KlineRecord> DayBars(int from, int n, float base = 10) {
  std::vector<KlineRecord> v;
  // Closes rise by one per bar and wrap every 1000 bars. For example, from base 10, bar 1003
  // closes at 13.
  for (int i = 0; i < n; ++i) v.push_back(Bar(Day(from + i), base + static_cast<float>(i % 1000)));
  return v;
}

// The raw bytes are compared, so a difference in any field, even one a caller never set, counts as
// a mismatch.
inline bool SameBar(const KlineRecord& a, const KlineRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Reads a whole series into a vector.
inline std::vector<KlineRecord> ReadAll(CKlineDataFile& f, const std::string& sym) {
  KlineRecord* p = nullptr;
  // A count of -1 asks for the whole series. The buffer the file hands back is copied into the
  // vector and then released with FreeKlines.
  int n = f.ReadKlines(sym, &p, -1, 0);
  std::vector<KlineRecord> v(p, p + n);
  FreeKlines(p);
  return v;
}

inline void ExpectSeries(CKlineDataFile& f, const std::string& sym, const std::vector<KlineRecord>& want) {
  std::vector<KlineRecord> got = ReadAll(f, sym);
  // ASSERT_* inside this void helper leaves only the helper. The calling test keeps running unless
  // it checks for fatal failures itself.
  ASSERT_EQ(got.size(), want.size()) << sym;
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_TRUE(SameBar(got[i], want[i])) << sym << " bar " << i << " time " << got[i].time << " want " << want[i].time;
}

inline DataFileHeader ReadHeader(const std::string& path) {
  DataFileHeader h{};
  std::ifstream f(path, std::ios::binary);
  // A short or missing file leaves the rest of the header zero.
  f.read(reinterpret_cast<char*>(&h), sizeof h);
  return h;
}

inline KlineIndexEntry ReadEntry(const std::string& path, int n) {
  KlineIndexEntry e{};
  std::ifstream f(path, std::ios::binary);
  // The offset assumes 64-byte entries after the first 16 bytes, so entry 2 is read from byte 144.
  f.seekg(16 + 64 * n);
  f.read(reinterpret_cast<char*>(&e), sizeof e);
  return e;
}

inline void PatchBytes(const std::string& path, long offset, const void* data, size_t size) {
  // Opening with in|out needs the file to exist already. The bytes are overwritten in place and
  // the file is not truncated.
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(offset);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A test with a fresh root, a clock in 2030 (no bar is ahead of it) and scripted prompts.
class KlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zv::SetupTimeZone();
    zv::SetClock(&clock);
  }
  void TearDown() override {
    // The global clock is cleared so that no later test sees a pointer to this fixture's clock
    // after it is destroyed.
    zv::SetClock(nullptr);
  }
  std::unique_ptr<CKlineDataFile> OpenFile(int kind, const std::string& name = "k.dat", int days = KLINE_RETENTION_UNLIMITED) {
    auto f = std::make_unique<CKlineDataFile>(kind, MARKET_SH);
    // The retention is applied before Open. If Open fails, a non-fatal failure is recorded, but
    // the object is still returned.
    f->SetRetentionDays(days);
    EXPECT_TRUE(f->Open(root.file(name)));
    return f;
  }
  TempRoot root;
  PromptRecorder ui;
  zv::ManualClock clock{zv::MakeLocalTime(2030, 1, 1)};
};

}  // namespace zvtest
