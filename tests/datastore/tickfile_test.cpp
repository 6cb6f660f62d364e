// Tick packing, deal side and the tick file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

#include "datastore/files/tickdatafile.h"
#include "datastore/prompt_recorder.h"
#include "periods_fixture.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "support/filesizelimit.h"
#include "support/runcommand.h"
#include "support/tempdir.h"

using zvtest::Bj;
using zvtest::FakeDoc;

namespace {

StockRecord Quote(const char* code, float price, float volume, std::initializer_list<PriceLevel> bids,
                  std::initializer_list<PriceLevel> asks, int32_t time = 0) {
  StockRecord r{};
  std::memset(&r, 0, sizeof r);
  std::strncpy(r.code, code, sizeof r.code - 1);
  r.kind = 1;
  r.price = price;
  r.volume = volume;
  r.quoteTime = time;
  int i = 0;
  for (const PriceLevel& l : bids) r.bid[i++] = l;
  i = 0;
  for (const PriceLevel& l : asks) r.ask[i++] = l;
  return r;
}

TEST(TickPacking, OneBidOneAskAndFourEmptyLevels) {
  StockRecord r = Quote("600000", 10.01f, 5000, {{10.00f, 300}}, {{10.02f, 150}});
  TickRecord t{};
  ConvertTickRecord(r, t, 1, nullptr);
  EXPECT_NEAR(t.maxPriceDistance, 0.01f, 1e-5);
  EXPECT_FLOAT_EQ(t.maxQueueVolume, 300);
  const int8_t prices[6] = {125, 127, 127, -125, 127, 127};
  const uint8_t vols[6] = {255, 0, 0, 128, 0, 0};  // 150 is half the largest: 127.5 + 0.5
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(t.priceCodes[i], prices[i]) << i;
    EXPECT_EQ(t.volumeCodes[i], vols[i]) << i;
  }
  StockRecord back{};
  ConvertTickRecord(back, t, 0, nullptr);
  EXPECT_NEAR(back.bid[0].price, 10.00f, 1e-4);
  EXPECT_NEAR(back.ask[0].price, 10.02f, 1e-4);
  EXPECT_FLOAT_EQ(back.bid[1].price, 0);
  EXPECT_FLOAT_EQ(back.ask[2].price, 0);
  EXPECT_FLOAT_EQ(back.bid[0].volume, 300);
  EXPECT_FLOAT_EQ(back.ask[0].volume, 151);  // 128 * 300 / 255 + 0.5 = 151.09, cut
  EXPECT_FLOAT_EQ(back.volume, 5000);
  EXPECT_FLOAT_EQ(back.price, 10.01f);
}

TEST(TickPacking, NoLevelsGiveZeroCodesAndIndexStoresAmount) {
  StockRecord r = Quote("600000", 10, 100, {}, {});
  TickRecord t{};
  ConvertTickRecord(r, t, 1, nullptr);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(t.priceCodes[i], 0);
    EXPECT_EQ(t.volumeCodes[i], 0);
  }
  StockRecord idx = Quote("1A0001", 3000, 1e6f, {}, {});
  idx.amount = 2.5e9f;
  ConvertTickRecord(idx, t, 1, nullptr);
  EXPECT_FLOAT_EQ(t.volume, 2.5e5f);
}

// Values that do not fit a code must never reach a float-to-integer cast (the sanitizer build
// traps on it) and must come back as finite values.
TEST(TickPacking, NonFiniteAndHugeLevelsPackIntoValidCodes) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    PriceLevel bid, ask;
  } cases[] = {
      {"infinite volume", {10.00f, inf}, {10.02f, 150}},
      {"NaN volume", {10.00f, nan}, {10.02f, 150}},
      {"NaN price", {nan, 300}, {10.02f, 150}},
      {"infinite price", {-inf, 300}, {10.02f, 150}},
      {"huge volume", {10.00f, 3e38f}, {10.02f, 1e-30f}},
  };
  for (const Case& c : cases) {
    StockRecord r = Quote("600000", 10.01f, 5000, {c.bid}, {c.ask});
    TickRecord t{};
    ConvertTickRecord(r, t, 1, nullptr);
    EXPECT_TRUE(std::isfinite(t.maxQueueVolume)) << c.name;
    EXPECT_TRUE(std::isfinite(t.maxPriceDistance)) << c.name;
    for (int i = 0; i < 6; ++i)
      EXPECT_TRUE(t.priceCodes[i] == TICK_NO_PRICE || (t.priceCodes[i] >= -125 && t.priceCodes[i] <= 125)) << c.name;
    StockRecord back{};
    ConvertTickRecord(back, t, 0, nullptr);
    for (const PriceLevel& l : {back.bid[0], back.ask[0]})
      EXPECT_TRUE(std::isfinite(l.price) && std::isfinite(l.volume)) << c.name;
  }
}

TEST(TickPacking, DamagedStoredScaleUnpacksToFiniteVolumes) {
  for (float scale : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 3e38f}) {
    TickRecord t{};
    t.price = 10;
    t.maxPriceDistance = 0.01f;
    t.maxQueueVolume = scale;
    for (int i = 0; i < 6; ++i) {
      t.priceCodes[i] = 1;
      t.volumeCodes[i] = 255;
    }
    StockRecord back{};
    ConvertTickRecord(back, t, 0, nullptr);
    EXPECT_TRUE(std::isfinite(back.bid[0].volume)) << scale;
    EXPECT_GE(back.bid[0].volume, 0) << scale;
  }
}

struct DealCase {
  const char* name;
  float price;         // of the tick
  bool withPrevious;
  float prevDistance;  // 0: the previous tick has no queue
  int expectSide;
  float expectVolume;
};

class DealTable : public ::testing::TestWithParam<DealCase> {};

TEST_P(DealTable, SideAndVolume) {
  const DealCase& c = GetParam();
  // Previous tick: 10.01 with bid 1 at 10.00 and ask 1 at 10.02, cumulative volume 1000.
  StockRecord pr = Quote("600000", 10.01f, 1000, {{10.00f, 10}}, {{10.02f, 10}});
  TickRecord prev{};
  ConvertTickRecord(pr, prev, 1, nullptr);
  if (c.prevDistance == 0) {
    prev.maxPriceDistance = 0;
  }
  TickRecord t = prev;
  t.price = c.price;
  t.volume = 1300;
  int side = 99;
  float v = CalcTickDeal(t, c.withPrevious ? &prev : nullptr, side);
  EXPECT_EQ(side, c.expectSide) << c.name;
  EXPECT_FLOAT_EQ(v, c.expectVolume) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Ticks, DealTable,
                         ::testing::Values(DealCase{"at the previous ask 1: buy", 10.02f, true, 1, 1, 300},
                                           DealCase{"above the ask: buy", 10.05f, true, 1, 1, 300},
                                           DealCase{"at the previous bid 1: sell", 10.00f, true, 1, -1, 300},
                                           DealCase{"between: neither", 10.01f, true, 1, 0, 300},
                                           DealCase{"first tick: side 0, whole volume", 10.02f, false, 1, 0, 1300},
                                           DealCase{"no queue, price up: buy", 10.03f, true, 0, 1, 300},
                                           DealCase{"no queue, price down: sell", 9.99f, true, 0, -1, 300},
                                           DealCase{"no queue, same price: neither", 10.01f, true, 0, 0, 300}));

TEST(TickDeal, VolumeThatFellCountsZero) {
  TickRecord a{}, b{};
  a.volume = 500;
  a.price = b.price = 10;
  b.volume = 400;
  int side = 0;
  EXPECT_FLOAT_EQ(CalcTickDeal(b, &a, side), 0);
}

// ---------------------------------------------------------------------------------------
// The file

class TickFile : public ::testing::Test {
 protected:
  void SetUp() override { path = root.file("tick.dat"); }

  std::unique_ptr<CTickDataFile> OpenNew() {
    auto f = std::make_unique<CTickDataFile>(MARKET_SH, true);
    EXPECT_TRUE(f->Open(path));
    return f;
  }
  void Write(CTickDataFile& f, const char* code, int n, int32_t t0 = 1000000) {
    StockRecord r = Quote(code, 10, 0, {{9.99f, 10}}, {{10.01f, 10}});
    r.tickSlot = -1;
    for (int i = 0; i < n; ++i) {
      r.volume = static_cast<float>(i + 1);
      r.price = 10 + 0.01f * (i % 50);
      r.quoteTime = t0 + i;
      ASSERT_TRUE(f.WriteTick(r, false)) << i;
    }
  }
  // Header and entries read straight from the bytes.
  std::string Bytes() {
    std::string s;
    zv::ReadWholeFile(path, s);
    return s;
  }
  static int32_t I32(const std::string& s, size_t off) {
    int32_t v;
    std::memcpy(&v, s.data() + off, 4);
    return v;
  }
  static uint16_t U16(const std::string& s, size_t off) {
    uint16_t v;
    std::memcpy(&v, s.data() + off, 2);
    return v;
  }

  FakeDoc doc;
  zvtest::TempRoot root;
  CTickFileSet tickFiles;  // the root's live files
  std::string path;
};

TEST_F(TickFile, NewFileHasTheHeadAndAnEmptyIndex) {
  auto f = OpenNew();
  std::string s = Bytes();
  ASSERT_EQ(s.size(), 327696u);
  EXPECT_EQ(I32(s, 0), 0);
  EXPECT_EQ(I32(s, 4), 0);
  EXPECT_EQ(I32(s, 8), 0x03EC0299);
  EXPECT_EQ(U16(s, 12), 240);
  EXPECT_EQ(U16(s, 14), 4096);
  EXPECT_EQ(static_cast<uint8_t>(s[16]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(s[327695]), 0xFF);
}

// A file that never got a tick is a whole file: a reopen keeps it and tells nobody.
TEST_F(TickFile, EmptyFileReopensAsItIs) {
  OpenNew().reset();
  zvtest::PromptRecorder ui;
  auto f = OpenNew();
  f->Close();
  EXPECT_TRUE(ui.notified.empty());
  for (auto& e : std::filesystem::directory_iterator(root.path()))
    EXPECT_EQ(e.path().filename().string().find(".bad."), std::string::npos);
  EXPECT_EQ(Bytes().size(), 327696u);
}

TEST_F(TickFile, TicksLieWhereTheLayoutSaysAndTheSecondBlockComesAtTick241) {
  auto f = OpenNew();
  Write(*f, "600000", 240);
  EXPECT_EQ(I32(Bytes(), 4), 1);
  Write(*f, "600001", 1);  // takes block 1
  Write(*f, "600000", 1, 2000000);
  std::string s = Bytes();
  EXPECT_EQ(I32(s, 0), 2);
  EXPECT_EQ(I32(s, 4), 3);
  // Entry 0: "600000", 241 ticks in blocks 0 and 2.
  EXPECT_EQ(std::string(s.data() + 16), "600000");
  EXPECT_EQ(I32(s, 16 + 8), 241);
  EXPECT_EQ(U16(s, 16 + 16), 0);
  EXPECT_EQ(U16(s, 16 + 18), 2);
  EXPECT_EQ(U16(s, 16 + 20), 0xFFFF);
  // Tick 240 of 600000 at the start of block 2; tick 239 at the end of block 0.
  EXPECT_EQ(I32(s, 327696 + 7680 * 2 + 8), 2000000);
  EXPECT_EQ(I32(s, 327696 + 32 * 239 + 8), 1000000 + 239);
  EXPECT_EQ(I32(s, 327696 + 7680 * 1 + 8), 1000000);  // 600001's first tick
}

TEST_F(TickFile, SeventhousandSixHundredEightyFirstTickIsRefused) {
  auto f = OpenNew();
  Write(*f, "600000", 7680);
  Write(*f, "600001", 1);
  StockRecord r = Quote("600000", 99, 1, {}, {}, 42);
  r.tickSlot = -1;
  EXPECT_FALSE(f->WriteTick(r, false));
  std::string s = Bytes();
  EXPECT_EQ(I32(s, 16 + 8), 7680);
  EXPECT_EQ(I32(s, 4), 33);
  // Nothing went over block 0 or the other symbol's block.
  EXPECT_EQ(I32(s, 327696 + 8), 1000000);
  EXPECT_EQ(I32(s, 327696 + 7680 * 32 + 8), 1000000);
  std::string log;
  zv::ReadWholeFile(root.file("log.txt"), log);
  EXPECT_NE(log.find("600000"), std::string::npos);
}

TEST_F(TickFile, SymbolBeyondTheIndexIsRefused) {
  auto f = OpenNew();
  // Fill the index through the header: 4096 entries in use, each naming a distinct symbol.
  TickIndexEntry e{};
  for (int n = 0; n < 4096; ++n) {
    char code[8];
    std::snprintf(code, sizeof code, "%06d", n);
    ASSERT_EQ(f->FindIndexEntry(code, e), n);
  }
  Write(*f, "000000", 1);
  EXPECT_EQ(f->FindIndexEntry("999999", e), -1);
  StockRecord r = Quote("999999", 5, 1, {}, {}, 77);
  EXPECT_FALSE(f->WriteTick(r, false));
  std::string s = Bytes();
  EXPECT_EQ(I32(s, 0), 4096);
  EXPECT_EQ(I32(s, 327696 + 8), 1000000);  // block 0 untouched
  TickList list;
  EXPECT_EQ(f->ReadNewTicks("000000", list, true), 1);
}

TEST_F(TickFile, IncrementalReadSkipsZeroPricesOnce) {
  auto f = OpenNew();
  StockRecord r = Quote("600000", 10, 1, {}, {}, 100);
  r.tickSlot = -1;
  ASSERT_TRUE(f->WriteTick(r, false));
  r.price = 0;
  r.quoteTime = 101;
  ASSERT_TRUE(f->WriteTick(r, false));
  r.price = 11;
  r.quoteTime = 102;
  ASSERT_TRUE(f->WriteTick(r, false));
  TickList list;
  EXPECT_EQ(f->ReadNewTicks("600000", list, true), 2);
  EXPECT_EQ(list.front().time, 102);  // newest at the head
  EXPECT_EQ(f->ReadNewTicks("600000", list, false), 2);
  EXPECT_EQ(f->ReadNewTicks("600000", list, false), 2);
  r.price = 12;
  r.quoteTime = 103;
  ASSERT_TRUE(f->WriteTick(r, false));
  EXPECT_EQ(f->ReadNewTicks("600000", list, false), 3);
  EXPECT_EQ(list.front().time, 103);
  EXPECT_EQ(f->ReadNewTicks("12345", list, false), 0);
}

TEST_F(TickFile, TicksWrittenAnewAreReadAgainFromTheFirst) {
  auto f = OpenNew();
  StockRecord r = Quote("600000", 10.5f, 45000, {}, {}, 5000);  // a push: the day's volume so far
  r.tickSlot = -1;
  ASSERT_TRUE(f->WriteTick(r, false));
  TickList list;
  ASSERT_EQ(f->ReadNewTicks("600000", list, true), 1);
  // The day's ticks replayed over it, more or fewer than the list held: the list is the file's.
  for (int replayed : {4, 2}) {
    SCOPED_TRACE(replayed);
    for (int i = 0; i < replayed; ++i) {
      r.price = 10 + 0.1f * i;
      r.volume = 100.0f * (i + 1);
      r.quoteTime = 1000 + i;
      ASSERT_TRUE(f->WriteTick(r, i == 0));
    }
    ASSERT_EQ(f->ReadNewTicks("600000", list, false), replayed);
    const float first = GetTickAt(list, 0, replayed).volume, newest = list.front().volume;
    EXPECT_EQ(first, 100.0f);
    EXPECT_EQ(newest, 100.0f * replayed);
    EXPECT_EQ(list.consumed(), replayed);
  }
  // Appended ticks are still read incrementally.
  const unsigned generation = list.generation();
  r.volume = 900;
  r.quoteTime = 2000;
  ASSERT_TRUE(f->WriteTick(r, false));
  EXPECT_EQ(f->ReadNewTicks("600000", list, false), 3);
  EXPECT_EQ(list.generation(), generation);
}

TEST_F(TickFile, EntriesAreWrittenOnlyOverTheirOwnSymbol) {
  auto f = OpenNew();
  TickIndexEntry a{}, b{};
  ASSERT_EQ(f->FindIndexEntry("600000", a), 0);
  ASSERT_EQ(f->FindIndexEntry("600001", b), 1);
  a.count = 5;
  EXPECT_FALSE(f->WriteIndexEntry(1, a));  // entry 1 belongs to 600001
  EXPECT_FALSE(f->WriteIndexEntry(2, a));  // not in use
  EXPECT_TRUE(f->WriteIndexEntry(0, a));
  EXPECT_EQ(I32(Bytes(), 16 + 80 + 8), 0);
  EXPECT_EQ(f->GetSymbolTickCount("600000"), 5);
  // A code of another length is cut to six characters; a tick of a bad symbol is refused.
  EXPECT_EQ(f->FindIndexEntry("6000019", b), 1);
  TickIndexEntry bad{};
  std::memset(&bad, 0xFF, sizeof bad);
  std::memcpy(bad.symbol, "12345", 6);
  bad.count = 0;
  EXPECT_FALSE(f->AppendTick(bad, TickRecord{}));
  EXPECT_EQ(I32(Bytes(), 4), 0);
}

TEST_F(TickFile, ResetStartsTheSymbolAgainAndTheSlotIsRepaired) {
  auto f = OpenNew();
  Write(*f, "600000", 3);
  StockRecord r = Quote("600000", 10, 1, {}, {}, 500);
  r.tickSlot = 77;  // stale
  ASSERT_TRUE(f->WriteTick(r, true));
  EXPECT_EQ(r.tickSlot, 0);
  EXPECT_EQ(f->GetSymbolTickCount("600000"), 1);
  EXPECT_EQ(I32(Bytes(), 4), 1);  // the block is reused
}

TEST_F(TickFile, ReopenKeepsTheTicksAndClearAllEmptiesThem) {
  {
    auto f = OpenNew();
    Write(*f, "600000", 5);
  }
  auto f = OpenNew();
  EXPECT_EQ(f->GetSymbolTickCount("600000"), 5);
  f->ClearAll();
  std::string s = Bytes();
  EXPECT_EQ(I32(s, 0), 0);
  EXPECT_EQ(I32(s, 4), 0);
  EXPECT_EQ(static_cast<uint8_t>(s[16]), 0xFF);
  Write(*f, "600001", 1);
  EXPECT_EQ(std::string(Bytes().data() + 16), "600001");
  EXPECT_EQ(f->GetSymbolTickCount("600000"), 0);
}

TEST_F(TickFile, BadHeadIsReinitialised) {
  {
    auto f = OpenNew();
    Write(*f, "600000", 5);
  }
  std::fstream io(path, std::ios::in | std::ios::out | std::ios::binary);
  int32_t bad = 5000;  // more entries than the index holds
  io.write(reinterpret_cast<const char*>(&bad), 4);
  io.close();
  zvtest::PromptRecorder ui;
  auto f = OpenNew();
  EXPECT_EQ(I32(Bytes(), 0), 0);
  TickList list;
  EXPECT_EQ(f->ReadNewTicks("600000", list, true), 0);
  // The damaged file was kept aside and the user told, not overwritten in silence.
  EXPECT_EQ(ui.notified.size(), 1u);
  int aside = 0;
  for (auto& e : std::filesystem::directory_iterator(root.path()))
    aside += e.path().filename().string().rfind("tick.dat.bad.", 0) == 0;
  EXPECT_EQ(aside, 1);
}

// No room for the new file once the damaged one is aside: the file is not open and the user is
// told that no new file was made.
TEST_F(TickFile, BadHeadWithoutRoomForANewFileIsNotOpened) {
  {
    auto f = OpenNew();
    Write(*f, "600000", 5);
  }
  const int32_t bad = 5000;
  std::fstream(path, std::ios::in | std::ios::out | std::ios::binary).write(reinterpret_cast<const char*>(&bad), 4);
  zvtest::PromptRecorder ui;
  CTickDataFile f(MARKET_SH, true);
  bool opened;
  {
    zvtest::FileSizeLimit limit(4096);  // a new file's head and index take 327696 bytes
    opened = f.Open(path);
  }
  EXPECT_FALSE(opened);
  EXPECT_FALSE(f.IsOpen());
  ASSERT_EQ(ui.notified.size(), 1u);
  EXPECT_NE(zv::GbkToUtf8(ui.notified[0]).find("但无法新建空文件，未打开"), std::string::npos);
}

TEST_F(TickFile, FileCutShortKeepsTheBlocksThatFit) {
  {
    auto f = OpenNew();
    Write(*f, "600000", 240 * 2);  // blocks 0, 1
    Write(*f, "600001", 240 * 3);  // blocks 2, 3, 4
  }
  // 3.5 blocks of data are left.
  std::filesystem::resize_file(path, 327696 + 7680 * 3 + 3840);
  auto f = OpenNew();
  std::string s = Bytes();
  EXPECT_EQ(I32(s, 4), 4);
  EXPECT_EQ(f->GetSymbolTickCount("600000"), 480);
  // 600001 keeps slots 0 and 1 (blocks 2 and 3); slot 2 named block 4.
  EXPECT_EQ(f->GetSymbolTickCount("600001"), 480);
  EXPECT_EQ(U16(s, 16 + 80 + 16 + 4), 0xFFFF);
  // Block 3 is half there: its first 120 ticks are read.
  TickList list;
  EXPECT_EQ(f->ReadNewTicks("600001", list, true), 360);
}

// A reader (OpenTickFile: the charts, the picking, the tool's ticks) may read the live file while
// the session writes it: it cuts a short file in memory only, adds no symbol, and leaves a
// damaged file where it is for the writer to set aside.
TEST_F(TickFile, AReaderWritesNothing) {
  const std::string live = zv::StorePath("data\\sh\\tick.dat");
  zv::MakeDirs(zv::StorePath("data\\sh\\"));
  {
    CTickDataFile f(MARKET_SH, true);
    ASSERT_TRUE(f.Open(live));
    Write(f, "600000", 240 * 2);  // blocks 0, 1
    Write(f, "600001", 240 * 3);  // blocks 2, 3, 4
  }
  std::filesystem::resize_file(live, 327696 + 7680 * 3 + 3840);
  std::string before, logBefore, logAfter;
  ASSERT_TRUE(zv::ReadWholeFile(live, before));
  zv::ReadWholeFile(zv::StorePath("log.txt"), logBefore);
  {
    std::unique_ptr<CTickDataFile> f(OpenTickFile("", true, true));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetSymbolTickCount("600001"), 480);  // slot 2 named block 4, which is gone
    TickList list;
    EXPECT_EQ(f->ReadNewTicks("600001", list, true), 360);
    EXPECT_EQ(f->ReadNewTicks("600999", list, true), 0);
  }
  std::string after;
  ASSERT_TRUE(zv::ReadWholeFile(live, after));
  EXPECT_TRUE(after == before);

  std::fstream io(live, std::ios::in | std::ios::out | std::ios::binary);
  const int32_t bad = 5000;  // more entries than the index holds
  io.write(reinterpret_cast<const char*>(&bad), 4);
  io.close();
  ASSERT_TRUE(zv::ReadWholeFile(live, before));
  zvtest::PromptRecorder ui;
  EXPECT_EQ(OpenTickFile("", true, true), nullptr);
  ASSERT_TRUE(zv::ReadWholeFile(live, after));
  EXPECT_TRUE(after == before);
  EXPECT_TRUE(ui.notified.empty());
  zv::ReadWholeFile(zv::StorePath("log.txt"), logAfter);
  EXPECT_EQ(logAfter, logBefore);
}

TEST_F(TickFile, HistoryFileIsNotCreatedByReading) {
  EXPECT_EQ(OpenTickFile("20240102", true, false), nullptr);
  EXPECT_FALSE(zv::FileExists(zv::StorePath("data\\historysh\\20240102.hst")));
  EXPECT_EQ(OpenTickFile("../../x", true, false), nullptr);
  CTickDataFile ro(MARKET_SZ, false);
  EXPECT_FALSE(ro.Open(root.file("missing.hst")));
  EXPECT_FALSE(zv::FileExists(root.file("missing.hst")));
}

class ProgressRecorder : public zv::IProgress {
 public:
  void Begin(const std::string&, int) override { ++begun; }
  void Step(int position, const std::string& text) override { steps.emplace_back(position, text); }
  bool Cancelled() override { return false; }
  void End() override { ++ended; }
  int begun = 0, ended = 0;
  std::vector<std::pair<int, std::string>> steps;
};

TEST_F(TickFile, HistoryFileCopiesTheLiveTicksAndPrunesOldDays) {
  zv::ManualClock clock(Bj(2024, 5, 10, 16, 0));
  zv::SetClock(&clock);
  doc.tickDays = 2;
  ASSERT_TRUE(tickFiles.Open());
  CTickDataFile* live = GetTickFile(tickFiles, "600000", 1);
  ASSERT_NE(live, nullptr);
  Write(*live, "600000", 300);
  Write(*live, "600001", 2);
  const std::string dir = zv::StorePath("data\\historysh\\");
  zv::MakeDirs(dir);
  for (const char* d : {"20240507", "20240508", "20240509", "20240510"}) {
    std::ofstream(dir + d + ".hst") << "old";
  }
  ProgressRecorder progress;
  EXPECT_TRUE(PrepareHistoryTickFile(tickFiles, true, doc, &progress));
  // Today's stale file was replaced; of the three older days the oldest one went.
  EXPECT_FALSE(zv::FileExists(dir + "20240507.hst"));
  EXPECT_TRUE(zv::FileExists(dir + "20240508.hst"));
  std::unique_ptr<CTickDataFile> h(OpenTickFile("20240510", true, false));
  ASSERT_NE(h, nullptr);
  TickList list;
  EXPECT_EQ(h->ReadNewTicks("600000", list, true), 300);
  EXPECT_EQ(GetTickAt(list, 0, 300).time, 1000000);
  EXPECT_EQ(GetTickAt(list, 299, 300).time, 1000000 + 299);
  EXPECT_EQ(h->ReadNewTicks("600001", list, true), 2);
  ASSERT_EQ(progress.steps.size(), 2u);
  EXPECT_EQ(progress.steps[1].second, "600001");
  EXPECT_EQ(progress.steps[1].first, 50);
  tickFiles.Close();
  EXPECT_EQ(GetTickFile(tickFiles, "600000", 1), nullptr);
  zv::SetClock(nullptr);
}

// The job run again the same day merges the live ticks into the date's file: never fewer ticks
// of a stock than the file holds. Each case is a stock: ticks stored by the first run, then what
// the live file holds at the second, at seconds after 10:00.
TEST_F(TickFile, HistoryFileRunAgainKeepsOrAddsTheStoredTicks) {
  zv::ManualClock clock(Bj(2024, 5, 10, 16, 0));
  zv::SetClock(&clock);
  const int32_t t0 = Bj(2024, 5, 10, 10, 0);
  using Times = std::vector<int>;
  const Times day = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, further = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  struct Case {
    const char* code;
    Times stored, live;
    Times kept;  // negative: the live file's tick of that second
  } cases[] = {
      {"600001", day, {}, day},                                              // the live file emptied since
      {"600002", day, {9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, -9, -10}},           // the server sent the last two again
      {"600003", day, {11, 12}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -11, -12}},  // traded on since
      {"600004", day, {3, 8}, day},                                          // a sparse list within the day
      {"600005", day, {3, 12}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -12}},        // sparse within, one later
      {"600006", day, further, {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12}},  // recorded further
      {"600007", {}, {1, 2, 3}, {-1, -2, -3}},                                        // first seen at the second run
  };

  ASSERT_TRUE(tickFiles.Open());
  CTickDataFile* live = GetTickFile(tickFiles, "600000", 1);
  ASSERT_NE(live, nullptr);
  // The first run's ticks cost 10.xx, the second's 20.xx.
  auto writeTicks = [&](const char* code, const Times& times, float base) {
    StockRecord r = Quote(code, base, 0, {{base - 0.01f, 10}}, {{base + 0.01f, 10}});
    r.tickSlot = -1;
    for (int x : times) {
      r.price = base + 0.01f * static_cast<float>(x);
      r.volume = static_cast<float>(100 * x);
      r.quoteTime = t0 + x;
      ASSERT_TRUE(live->WriteTick(r, false));
    }
  };
  for (const Case& c : cases) writeTicks(c.code, c.stored, 10);
  ASSERT_TRUE(PrepareHistoryTickFile(tickFiles, true, doc, nullptr));
  live->ClearAll();
  for (const Case& c : cases) writeTicks(c.code, c.live, 20);
  clock.Advance(600);
  ASSERT_TRUE(PrepareHistoryTickFile(tickFiles, true, doc, nullptr));

  std::unique_ptr<CTickDataFile> h(OpenTickFile("20240510", true, false));
  ASSERT_NE(h, nullptr);
  std::vector<TickRecord> got;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    h->ReadTicksOldestFirst(c.code, got);
    Times seen;
    for (const TickRecord& t : got) seen.push_back(t.price > 15 ? t0 - t.time : t.time - t0);
    EXPECT_EQ(seen, c.kept);
  }
  // Written aside and put in place: nothing is left beside the date's file.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(zv::StorePath("data\\historysh\\")))
    files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  zv::SetClock(nullptr);
}

TEST_F(TickFile, LiveFileThatDoesNotOpenIsReportedAndLeftClosed) {
  zvtest::PromptRecorder prompts;
  // A folder where the Shenzhen file should be.
  ASSERT_TRUE(zv::MakeDirs(zv::StorePath("Data\\sz\\tick.dat")));
  zv::Notices told;
  EXPECT_FALSE(tickFiles.Open(&told));
  zv::ShowNotices(told);
  EXPECT_NE(GetTickFile(tickFiles, "600000", 1), nullptr);
  EXPECT_EQ(GetTickFile(tickFiles, "000001", 4), nullptr);
  EXPECT_EQ(GetLiveTickCount(tickFiles, "000001", 4), 0);
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0], "\xB4\xF2\xBF\xAA\xCE\xC4\xBC\xFE\xCA\xB1\xB3\xF6\xB4\xED");  // 打开文件时出错
  tickFiles.Close();
}

TEST_F(TickFile, LiveFilesByMarketOfTheKind) {
  ASSERT_TRUE(tickFiles.Open());
  EXPECT_EQ(GetTickFile(tickFiles, "000001", 4)->GetMarket(), MARKET_SZ);
  EXPECT_EQ(GetTickFile(tickFiles, "600000", 1)->GetMarket(), MARKET_SH);
  EXPECT_TRUE(zv::FileExists(zv::StorePath("Data\\sz\\tick.dat")));
  Write(*GetTickFile(tickFiles, "000001", 4), "000001", 3);
  EXPECT_EQ(GetLiveTickCount(tickFiles, "000001", 4), 3);
  EXPECT_EQ(GetLiveTickCount(tickFiles, "000001", 1), 0);
  tickFiles.Close();
}

}  // namespace

namespace {

TEST(TicksTool, PrintsTheDaysTicksOfTheLiveOrAHistoryFile) {
  FakeDoc doc;
  zvtest::TempRoot root;
  CTickFileSet tickFiles;
  ASSERT_TRUE(tickFiles.Open());
  StockRecord r = Quote("600000", 10.01f, 1000, {{10.00f, 5}}, {{10.02f, 7}}, Bj(2024, 5, 6, 9, 30, 5));
  ASSERT_TRUE(GetTickFile(tickFiles, "600000", 1)->WriteTick(r, false));
  r.price = 10.02f;
  r.volume = 1300;
  r.quoteTime = Bj(2024, 5, 6, 9, 31, 0);
  ASSERT_TRUE(GetTickFile(tickFiles, "600000", 1)->WriteTick(r, false));
  tickFiles.Close();
  int rc = -1;
  std::string out = zvtest::RunToolOutput("--root " + root.path() + " ticks SH 600000", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out,
            "time,price,volume,amount,bid1,ask1\n"
            "2024-05-06 09:30:05,10.010,1000,1001000.00,10.000,10.020\n"
            "2024-05-06 09:31:00,10.020,300,300600.00,10.000,10.020\n");
  // A history day: the same format from data/historysz/YYYYMMDD.hst.
  zv::MakeDirs(zv::StorePath("data\\historysz\\"));
  {
    CTickDataFile h(MARKET_SZ, true);
    ASSERT_TRUE(h.Open(zv::StorePath("data\\historysz\\20240503.hst")));
    StockRecord s = Quote("000001", 8.5f, 40, {}, {}, Bj(2024, 5, 3, 14, 0));
    ASSERT_TRUE(h.WriteTick(s, false));
  }
  out = zvtest::RunToolOutput("--root " + root.path() + " ticks SZ 000001 --date 2024-05-03", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out, "time,price,volume,amount,bid1,ask1\n2024-05-03 14:00:00,8.500,40,34000.00,0.000,0.000\n");
  zvtest::RunToolOutput("--root " + root.path() + " ticks SZ 000001 --date 2024-05-04", &rc);
  EXPECT_EQ(rc, 1);
  zvtest::RunToolOutput("--root " + root.path() + " ticks SZ 000001 --date ../../etc", &rc);
  EXPECT_EQ(rc, 2);
}

}  // namespace

// Oldest first across blocks another symbol interleaves, a tick without price passed over, and a
// reused vector that held more before cut to this call's ticks.
TEST_F(TickFile, TicksOldestFirstFollowTheBlocksInOrder) {
  auto f = OpenNew();
  Write(*f, "600000", 240);             // block 0
  Write(*f, "600001", 5, 5000000);      // block 1
  Write(*f, "600000", 10, 2000000);     // block 2
  StockRecord gap = Quote("600000", 0, 1, {}, {}, 3000000);
  gap.tickSlot = -1;
  ASSERT_TRUE(f->WriteTick(gap, false));
  Write(*f, "600000", 1, 4000000);

  struct Case {
    const char* code;
    int count;
    int32_t first, last;
  } cases[] = {{"600000", 251, 1000000, 4000000}, {"600001", 5, 5000000, 5000004}, {"000999", 0, 0, 0},
               {"60000012345", 0, 0, 0}};
  std::vector<TickRecord> out(400);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(f->ReadTicksOldestFirst(c.code, out), c.count);
    ASSERT_EQ(out.size(), static_cast<size_t>(c.count));
    if (c.count == 0) continue;
    EXPECT_EQ(out.front().time, c.first);
    EXPECT_EQ(out.back().time, c.last);
    for (size_t i = 1; i < out.size(); ++i) ASSERT_LT(out[i - 1].time, out[i].time) << i;
  }
  f->ReadTicksOldestFirst("600000", out);
  EXPECT_EQ(out[239].time, 1000000 + 239);  // end of block 0
  EXPECT_EQ(out[240].time, 2000000);        // start of block 2, past 600001's block
}
