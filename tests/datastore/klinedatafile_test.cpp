#include "datastore/files/klinedatafile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "datastore/document/indexsymbols.h"
#include "datastore/files/klineblockcheck.h"
#include "datastore/kline_fixture.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/services.h"
#include "support/filesizelimit.h"
#include "support/filesnapshot.h"

using namespace zvtest;

namespace {

// ---------------------------------------------------------------------------------------------
// Free helpers

TEST(KlineHelpers, FindKlinePosTable) {
  // Five-minute keys are the times themselves.
  KlineRecord bars[3] = {Bar(10, 1), Bar(20, 1), Bar(30, 1)};
  struct { int t; int pos; bool isNew; } cases[] = {
      {5, 0, true}, {10, 0, false}, {15, 1, true}, {20, 1, false}, {25, 2, true}, {30, 2, false}, {35, -1, true}};
  for (auto c : cases) {
    bool isNew = !c.isNew;
    EXPECT_EQ(FindKlinePos(&c.t, bars, 3, &isNew, false), c.pos) << c.t;
    EXPECT_EQ(isNew, c.isNew) << c.t;
  }
  // One bar.
  bool isNew = true;
  int t = 10;
  EXPECT_EQ(FindKlinePos(&t, bars, 1, &isNew, false), 0);
  EXPECT_FALSE(isNew);
}

TEST(KlineHelpers, DayKeysCompareByBeijingDay) {
  zv::SetupTimeZone();
  // 2020-01-02 00:30 Beijing is 2020-01-01 16:30 UTC: the same day as 2020-01-02 15:00 Beijing.
  int32_t early = static_cast<int32_t>(zv::MakeLocalTime(2020, 1, 2, 0, 30));
  int32_t late = static_cast<int32_t>(zv::MakeLocalTime(2020, 1, 2, 23, 59));
  EXPECT_EQ(GetDayNumber(early, true), GetDayNumber(late, true));
  EXPECT_EQ(GetDayNumber(early, true), (early + 28800) / 86400);
  EXPECT_EQ(GetDayNumber(early, false), early);
  KlineRecord bars[2] = {Bar(Day(0), 1), Bar(Day(1), 1)};
  int t = Day(1, 9);
  bool isNew = true;
  EXPECT_EQ(FindKlinePos(&t, bars, 2, &isNew, true), 1);
  EXPECT_FALSE(isNew);
}

TEST(KlineHelpers, RepairBuyVolumesTable) {
  struct { float volume, buy, want; } cases[] = {
      {1000, 1500, 500}, {1000, 0.5f, 500}, {1000, 0, 0}, {1000, -3, 500}, {1000, 1000, 1000}, {1000, 1, 1},
      {1000, 999, 999}};
  for (auto c : cases) {
    KlineRecord r = Bar(1, 1, c.volume, c.buy);
    RepairBuyVolumes(&r, 1);
    EXPECT_EQ(r.buyVolume, c.want) << c.buy;
  }
}

TEST(KlineHelpers, NormalizeSymbolRefusesWhatDoesNotConform) {
  struct { const char* in; const char* out; } cases[] = {
      {"600000", "600000"}, {"1A0001", "1A0001"}, {"399001", "399001"}, {"0001", "0001"}, {"8K0012", "8K0012"},
      {"60000a", ""}, {"6a0000", ""}, {"A00000", ""}, {"60 000", ""}, {"12345", ""}, {"1234567", ""}, {"", ""},
      {"1a01", ""}};
  for (auto c : cases) EXPECT_EQ(NormalizeSymbol(c.in), c.out) << c.in;
}

// ---------------------------------------------------------------------------------------------
// File layout, open and repair

class KlineFile : public KlineTest {};

TEST_F(KlineFile, NewFileIsHeaderAndEmptyIndex) {
  auto f = OpenFile(KLINE_FILE_DAY);
  f->Close();
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(root.file("k.dat"), bytes));
  ASSERT_EQ(bytes.size(), 262160u);
  const unsigned char head[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x99, 0x02, 0xEC, 0x03, 240, 0, 0x00, 0x10};
  EXPECT_EQ(std::memcmp(bytes.data(), head, 16), 0);
  EXPECT_EQ(bytes.find_first_not_of('\xFF', 16), std::string::npos);
}

// The block check: a block number two entries list is reported once, under the later entry;
// a file whose series keep their own blocks gives nothing.
TEST_F(KlineFile, BlockCheckReportsABlockTwoSeriesShare) {
  CKlineDataFile f(KLINE_FILE_DAY, MARKET_SH);
  ASSERT_TRUE(f.Open(root.file("k.dat")));
  auto a = DayBars(0, 300);
  ASSERT_TRUE(f.WriteKlines("600000", a.data(), 300));
  ASSERT_TRUE(f.WriteKlines("600001", a.data(), 10));
  ASSERT_TRUE(f.WriteKlines("600002", a.data(), 10));
  EXPECT_EQ(KlineSharedBlockReport(f), "");
  KlineIndexEntry first{}, third{};
  ASSERT_TRUE(f.ReadIndexEntry(0, &first));
  ASSERT_TRUE(f.ReadIndexEntry(2, &third));
  ASSERT_NE(first.blocks[1], 0xFFFF);
  third.blocks[0] = first.blocks[1];
  ASSERT_TRUE(f.WriteIndexEntry(2, &third));
  EXPECT_EQ(KlineSharedBlockReport(f), "600002=" + std::to_string(first.blocks[1]) + "  ");
}

TEST_F(KlineFile, WrongMagicOrImpossibleHeaderIsKeptAsideAndReplaced) {
  struct { int kind; int32_t count, blocks, magic; } cases[] = {
      {KLINE_FILE_MIN5, 0, 0, 12345}, {KLINE_FILE_DAY, 0, 0, 12345}, {KLINE_FILE_DAY, -1, 0, DATAFILE_MAGIC},
      {KLINE_FILE_DAY, 4097, 0, DATAFILE_MAGIC}, {KLINE_FILE_MIN5, 0, 106497, DATAFILE_MAGIC},
      {KLINE_FILE_DAY, 0, -2, DATAFILE_MAGIC}};
  int i = 0;
  for (auto c : cases) {
    std::string name = "bad" + std::to_string(i++) + ".dat";
    {
      auto f = OpenFile(c.kind, name);
      ASSERT_TRUE(f->WriteKlines("600000", DayBars(0, 3).data(), 3));
    }
    DataFileHeader h{c.count, c.blocks, c.magic, 240, 4096};
    PatchBytes(root.file(name), 0, &h, sizeof h);
    long long size = zv::FileSize(root.file(name));
    ui.notified.clear();
    auto f = OpenFile(c.kind, name);
    EXPECT_EQ(ui.notified.size(), 1u) << name;
    EXPECT_TRUE(ReadAll(*f, "600000").empty()) << name;
    EXPECT_EQ(zv::FileSize(root.file(name)), 262160) << name;
    int aside = 0;
    for (auto& e : std::filesystem::directory_iterator(root.path()))
      if (e.path().filename().string().rfind(name + ".bad.", 0) == 0) {
        ++aside;
        EXPECT_EQ(static_cast<long long>(e.file_size()), size);
      }
    EXPECT_EQ(aside, 1) << name;
  }
}

// Code that holds the file as a market data file opens it the same way: validated, repaired and,
// when asked, emptied to a new file's header and index.
TEST_F(KlineFile, OpenedAsAMarketDataFileItIsStillValidated) {
  {
    auto f = OpenFile(KLINE_FILE_DAY);
    ASSERT_TRUE(f->WriteKlines("600000", DayBars(0, 3).data(), 3));
  }
  DataFileHeader h{0, 0, 12345, 240, 4096};
  PatchBytes(root.file("k.dat"), 0, &h, sizeof h);
  CKlineDataFile file(KLINE_FILE_DAY, MARKET_SH);
  CMarketDataFile& base = file;
  ui.notified.clear();
  ASSERT_TRUE(base.Open(root.file("k.dat")));
  EXPECT_EQ(ui.notified.size(), 1u);  // kept aside and replaced
  EXPECT_EQ(file.GetMagic(), DATAFILE_MAGIC);
  EXPECT_EQ(zv::FileSize(root.file("k.dat")), 262160);

  ASSERT_TRUE(file.WriteKlines("600000", DayBars(0, 3).data(), 3));
  ASSERT_TRUE(base.Close());
  ASSERT_TRUE(base.Open(root.file("k.dat"), 0, nullptr, true));
  EXPECT_TRUE(ReadAll(file, "600000").empty());
  EXPECT_EQ(file.GetMagic(), DATAFILE_MAGIC);
  EXPECT_EQ(zv::FileSize(root.file("k.dat")), 262160);
}

// An open either gives the caller the reason or tells the user, never both: a file the system
// refuses gives its error number in silence; a damaged one kept aside is told and gives none.
TEST_F(KlineFile, OpenGivesTheReasonOrTellsTheUserNeverBoth) {
  {
    auto f = OpenFile(KLINE_FILE_DAY);
    ASSERT_TRUE(f->WriteKlines("600000", DayBars(0, 3).data(), 3));
  }
  DataFileHeader damaged{0, 0, 12345, 240, 4096};
  PatchBytes(root.file("k.dat"), 0, &damaged, sizeof damaged);
  struct { const char* name; bool opens; int osError; size_t told; } cases[] = {
      {"no/such/dir/k.dat", false, ENOENT, 0}, {"k.dat", true, 0, 1}};
  for (auto c : cases) {
    CKlineDataFile f(KLINE_FILE_DAY, MARKET_SH);
    ui.notified.clear();
    ui.asked.clear();
    int osError = -1;
    EXPECT_EQ(f.Open(root.file(c.name), 0, &osError), c.opens) << c.name;
    EXPECT_EQ(osError, c.osError) << c.name;
    EXPECT_EQ(ui.notified.size(), c.told) << c.name;
    EXPECT_TRUE(ui.asked.empty()) << c.name;
  }
}

TEST_F(KlineFile, CapacityOutOfRangeIsNotImpossible) {
  {
    auto f = OpenFile(KLINE_FILE_DAY);
    ASSERT_TRUE(f->WriteKlines("600000", DayBars(0, 3).data(), 3));
  }
  uint16_t cap = 9;
  PatchBytes(root.file("k.dat"), 14, &cap, 2);
  auto f = OpenFile(KLINE_FILE_DAY);
  EXPECT_TRUE(ui.notified.empty());
  EXPECT_EQ(ReadAll(*f, "600000").size(), 3u);
  EXPECT_EQ(f->GetIndexCapacity(), 4096);
}

TEST_F(KlineFile, TruncatedFileKeepsTheBlocksPresent) {
  // A: 960 bars in blocks 0..3; B: 1440 bars in blocks 4..9.
  auto a = DayBars(0, 960), b = DayBars(0, 1440, 50);
  {
    auto f = OpenFile(KLINE_FILE_DAY);
    ASSERT_TRUE(f->WriteKlines("600000", a.data(), 960));
    ASSERT_TRUE(f->WriteKlines("600001", b.data(), 1440));
  }
  ASSERT_EQ(ReadHeader(root.file("k.dat")).blockCount, 10);
  std::filesystem::resize_file(root.file("k.dat"), 262160 + 7680 * 8 + 3840);  // 8.5 blocks
  auto f = OpenFile(KLINE_FILE_DAY);
  EXPECT_EQ(ReadHeader(root.file("k.dat")).blockCount, 9);
  ExpectSeries(*f, "600000", a);
  // B keeps blocks 4..7 whole and the first half of block 8: 4 * 240 + 120 bars.
  b.resize(1080);
  ExpectSeries(*f, "600001", b);
  KlineIndexEntry e = ReadEntry(root.file("k.dat"), 1);
  EXPECT_EQ(e.count, 1080);
  EXPECT_EQ(e.blocks[4], 8);
  EXPECT_EQ(e.blocks[5], 0xFFFF);
  // New bars go on from there without touching A.
  auto more = DayBars(1080, 300, 50);
  ASSERT_TRUE(f->WriteKlines("600001", more.data(), 300));
  b.insert(b.end(), more.begin(), more.end());
  ExpectSeries(*f, "600001", b);
  ExpectSeries(*f, "600000", a);
}

TEST_F(KlineFile, CrossLinkedBlockIsCutFromTheLaterEntry) {
  auto a = DayBars(0, 500), b = DayBars(0, 300, 70);
  {
    auto f = OpenFile(KLINE_FILE_DAY);
    ASSERT_TRUE(f->WriteKlines("600000", a.data(), 500));  // blocks 0,1,2
    ASSERT_TRUE(f->WriteKlines("000001", b.data(), 300));  // blocks 3,4
  }
  KlineIndexEntry e = ReadEntry(root.file("k.dat"), 1);
  e.blocks[1] = 1;  // names A's second block
  PatchBytes(root.file("k.dat"), 16 + 64, &e, sizeof e);
  auto f = OpenFile(KLINE_FILE_DAY);
  ExpectSeries(*f, "600000", a);
  b.resize(240);
  ExpectSeries(*f, "000001", b);
  EXPECT_FALSE(f->IsRepairPending());
  // Writing to B now takes a fresh block instead of A's.
  auto more = DayBars(240, 100, 70);
  ASSERT_TRUE(f->WriteKlines("000001", more.data(), 100));
  ExpectSeries(*f, "600000", a);
  b.insert(b.end(), more.begin(), more.end());
  ExpectSeries(*f, "000001", b);
}

// The copies of a file kept aside in the root ("<name>.bad.<stamp>").
std::vector<std::string> AsideCopies(const TempRoot& root, const std::string& name) {
  std::vector<std::string> v;
  for (auto& e : std::filesystem::directory_iterator(root.path()))
    if (e.path().filename().string().rfind(name + ".bad.", 0) == 0) v.push_back(e.path().string());
  return v;
}

// 600000: 500 bars in blocks 0, 1, 2; 600001: 300 bars in blocks 3, 4.
void WriteTwoSeries(const std::string& path) {
  CKlineDataFile f(KLINE_FILE_DAY, MARKET_SH);
  ASSERT_TRUE(f.Open(path));
  ASSERT_TRUE(f.WriteKlines("600000", DayBars(0, 500).data(), 500));
  ASSERT_TRUE(f.WriteKlines("600001", DayBars(0, 300, 50).data(), 300));
  KlineIndexEntry e{};
  ASSERT_TRUE(f.ReadIndexEntry(1, &e));
  ASSERT_EQ(e.blocks[0], 3);
}

// A capacity the file denies (off the growth steps, or a grown index over blocks the entries
// name) is as impossible a header as a wrong magic: the whole file is kept aside and replaced,
// never repaired by cutting every series the supposed index covers.
TEST_F(KlineFile, ACapacityTheEntriesDenyKeepsTheWholeFileAside) {
  for (uint16_t cap : {uint16_t{16384}, uint16_t{4096 + 2 * 120}}) {
    const std::string name = "cap" + std::to_string(cap) + ".dat";
    WriteTwoSeries(root.file(name));
    PatchBytes(root.file(name), 14, &cap, 2);
    std::string damaged;
    ASSERT_TRUE(zv::ReadWholeFile(root.file(name), damaged));
    ui.notified.clear();
    auto f = OpenFile(KLINE_FILE_DAY, name);
    EXPECT_EQ(ui.notified.size(), 1u) << cap;
    EXPECT_EQ(zv::FileSize(root.file(name)), 262160) << cap;
    EXPECT_EQ(f->GetIndexCapacity(), 4096) << cap;
    const auto aside = AsideCopies(root, name);
    ASSERT_EQ(aside.size(), 1u) << cap;
    std::string kept;
    ASSERT_TRUE(zv::ReadWholeFile(aside[0], kept));
    EXPECT_TRUE(kept == damaged) << cap;
  }
}

// A repair that cuts bars keeps a copy of the damaged file aside before it writes anything and
// tells the user which stocks lost how many; one that cuts no bar keeps no copy and says nothing.
TEST_F(KlineFile, ARepairThatCutsBarsKeepsACopyAsideFirstAndTellsTheUser) {
  const char* const keeperNamed = "600001 与 600000 共用数据块，该块归 600000，其K线可能混有 600001 的数据";
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
    size_t bars;       // of 600001 after the repair
    const char* told;  // the cut the user reads, "" for none
    bool sharedBlock = false;  // the stock that keeps a block 600001 also named is named as well
  } cases[] = {
      {"crosslink.dat",  // 600001's first block is 600000's: all its bars go, its own blocks too
       [](const std::string& p) {
         KlineIndexEntry e = ReadEntry(p, 1);
         e.blocks[0] = 0;
         PatchBytes(p, 16 + 64, &e, sizeof e);
       },
       0, "1 只股票的 300 根K线（600001）", true},
      {"crossspare.dat",  // 600000 lists 600001's first block past its bars: it shows none of them
       [](const std::string& p) {
         KlineIndexEntry e = ReadEntry(p, 0);
         e.blocks[3] = 3;
         PatchBytes(p, 16, &e, sizeof e);
       },
       0, "1 只股票的 300 根K线（600001）"},
      {"negative.dat",  // the count is lost, not the bars: its two blocks hold 240 + 60
       [](const std::string& p) {
         KlineIndexEntry e = ReadEntry(p, 1);
         e.count = -1;
         PatchBytes(p, 16 + 64, &e, sizeof e);
       },
       0, "1 只股票的 300 根K线（600001）"},
      {"truncated.dat",  // block 4 is gone
       [](const std::string& p) { std::filesystem::resize_file(p, 262160 + 7680 * 4); }, 240,
       "1 只股票的 60 根K线（600001）"},
      {"count.dat",  // a count past the listed blocks holds no bar
       [](const std::string& p) {
         KlineIndexEntry e = ReadEntry(p, 1);
         e.count = 5000;
         PatchBytes(p, 16 + 64, &e, sizeof e);
       },
       300, ""},
  };
  for (const Case& c : cases) {
    const std::string path = root.file(c.name);
    WriteTwoSeries(path);
    c.damage(path);
    std::string damaged;
    ASSERT_TRUE(zv::ReadWholeFile(path, damaged));
    CKlineDataFile f(KLINE_FILE_DAY, MARKET_SH);
    std::vector<zv::Notice> told;
    f.SetTeller([&](const zv::Notice& n) { told.push_back(n); });
    ASSERT_TRUE(f.Open(path)) << c.name;
    ExpectSeries(f, "600000", DayBars(0, 500));
    EXPECT_EQ(ReadAll(f, "600001").size(), c.bars) << c.name;
    const auto aside = AsideCopies(root, c.name);
    if (!*c.told) {
      EXPECT_TRUE(told.empty()) << c.name;
      EXPECT_TRUE(aside.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(aside.size(), 1u) << c.name;
    std::string kept;
    ASSERT_TRUE(zv::ReadWholeFile(aside[0], kept));
    EXPECT_TRUE(kept == damaged) << c.name;
    ASSERT_EQ(told.size(), 1u) << c.name;
    EXPECT_EQ(told[0].icon, zv::PI_WARNING);
    const std::string text = zv::GbkToUtf8(told[0].text);
    EXPECT_NE(text.find(c.told), std::string::npos) << text;
    EXPECT_NE(text.find(aside[0]), std::string::npos) << text;
    EXPECT_EQ(text.find(keeperNamed) != std::string::npos, c.sharedBlock) << text;
  }
  EXPECT_TRUE(ui.notified.empty());
}

// A set without a teller hands what its files told at the open to the caller with the result.
TEST_F(KlineFile, ASetGivesARepairsNoticeWithItsOpen) {
  ASSERT_TRUE(zv::MakeDirs(root.file("data/sh")));
  const std::string path = root.file("data/sh/day_kline.dat");
  WriteTwoSeries(path);
  KlineIndexEntry e = ReadEntry(path, 1);
  e.blocks[0] = 0;
  PatchBytes(path, 16 + 64, &e, sizeof e);
  CKlineFileSet set;
  zv::Notices told;
  ASSERT_TRUE(set.Open(&told));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(zv::GbkToUtf8(told[0].text).find("600001"), std::string::npos);
  EXPECT_TRUE(set.Close());
}

// No copy, no repair: the file is refused as it stands (the user told), not cut.
TEST_F(KlineFile, ARepairWithoutACopyAsideRefusesTheFileUntouched) {
  const std::string path = root.file("k.dat");
  WriteTwoSeries(path);
  KlineIndexEntry e = ReadEntry(path, 1);
  e.blocks[0] = 0;
  PatchBytes(path, 16 + 64, &e, sizeof e);
  std::string damaged;
  ASSERT_TRUE(zv::ReadWholeFile(path, damaged));
  CKlineDataFile f(KLINE_FILE_DAY, MARKET_SH);
  std::vector<zv::Notice> told;
  f.SetTeller([&](const zv::Notice& n) { told.push_back(n); });
  // The copy cannot be written whole: no file may grow past 4096 bytes while the file opens.
  bool opened;
  {
    FileSizeLimit limit(4096);
    opened = f.Open(path);
  }
  EXPECT_FALSE(opened);
  EXPECT_FALSE(f.IsOpen());
  std::string after;
  ASSERT_TRUE(zv::ReadWholeFile(path, after));
  EXPECT_TRUE(after == damaged);
  EXPECT_TRUE(AsideCopies(root, "k.dat").empty());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].icon, zv::PI_ERROR);
  EXPECT_NE(zv::GbkToUtf8(told[0].text).find("无法另存"), std::string::npos);
}

// A damaged file goes aside, but no new one can be written in its place: the user reads that it
// was kept and the store not opened, never that a new file was made. Given room, the next open
// starts afresh.
TEST_F(KlineFile, ADamagedFileWithoutANewOneInItsPlaceIsToldSo) {
  {
    auto f = OpenFile(KLINE_FILE_DAY);
    ASSERT_TRUE(f->WriteKlines("600000", DayBars(0, 3).data(), 3));
  }
  const DataFileHeader impossible{0, 0, 12345, 240, 4096};
  PatchBytes(root.file("k.dat"), 0, &impossible, sizeof impossible);
  CKlineDataFile f(KLINE_FILE_DAY, MARKET_SH);
  ui.notified.clear();
  bool opened;
  {
    FileSizeLimit limit(4096);  // a new file's header and index take 262160 bytes
    opened = f.Open(root.file("k.dat"));
  }
  EXPECT_FALSE(opened);
  EXPECT_FALSE(f.IsOpen());
  const auto aside = AsideCopies(root, "k.dat");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadHeader(aside[0]).magic, 12345);
  ASSERT_EQ(ui.notified.size(), 1u);
  const std::string text = zv::GbkToUtf8(ui.notified[0]);
  EXPECT_NE(text.find("已另存为 " + aside[0] + "，但无法新建空文件，未打开"), std::string::npos) << text;
  EXPECT_EQ(text.find("并新建了空文件"), std::string::npos) << text;
  ASSERT_TRUE(f.Open(root.file("k.dat")));
  EXPECT_EQ(zv::FileSize(root.file("k.dat")), 262160);
  EXPECT_TRUE(ReadAll(f, "600000").empty());
}

TEST_F(KlineFile, DamagedFreeSlotNeverHandsOnBlocksOfLiveEntries) {
  auto a = DayBars(0, 300), b = DayBars(0, 100, 50);
  {
    auto f = OpenFile(KLINE_FILE_DAY);
    ASSERT_TRUE(f->WriteKlines("600000", a.data(), 300));  // blocks 0,1
    ASSERT_TRUE(f->WriteKlines("600001", b.data(), 100));  // block 2
  }
  // The free slot after the live entries is zero-filled: "block 0" over and over.
  KlineIndexEntry zero{};
  PatchBytes(root.file("k.dat"), 16 + 64 * 2, &zero, sizeof zero);
  auto c = DayBars(0, 50, 90);
  {
    auto f = OpenFile(KLINE_FILE_DAY);
    ASSERT_TRUE(f->WriteKlines("600002", c.data(), 50));
    ExpectSeries(*f, "600000", a);
    ExpectSeries(*f, "600002", c);
  }
  auto f = OpenFile(KLINE_FILE_DAY);
  ExpectSeries(*f, "600000", a);
  ExpectSeries(*f, "600001", b);
  ExpectSeries(*f, "600002", c);
  KlineIndexEntry e = ReadEntry(root.file("k.dat"), 2);
  EXPECT_EQ(e.blocks[0], 3);
  EXPECT_EQ(e.blocks[1], KLINE_NO_BLOCK);
}

TEST_F(KlineFile, TimesOutsideTheTradingEraAreRefusedWhenWrittenAndWhenRead) {
  auto f = OpenFile(KLINE_FILE_DAY);
  std::vector<KlineRecord> early = {Bar(TRADING_ERA_FIRST - 86400, 5), Bar(INT32_MIN, 6)};
  EXPECT_FALSE(f->WriteKlines("600000", early.data(), 2));
  auto a = DayBars(0, 3);
  std::vector<KlineRecord> mixed = {Bar(TRADING_ERA_FIRST - 1, 7), a[0], a[1], a[2], Bar(INT32_MAX, 8)};
  EXPECT_TRUE(f->WriteKlines("600000", mixed.data(), 5));
  ExpectSeries(*f, "600000", a);
  f.reset();
  // A damaged block: the last bar's time is far in the future.
  KlineIndexEntry e = ReadEntry(root.file("k.dat"), 0);
  int32_t late = TRADING_ERA_END + 100;
  PatchBytes(root.file("k.dat"), 262160 + e.blocks[0] * 7680 + 2 * 32, &late, 4);
  f = OpenFile(KLINE_FILE_DAY);
  ExpectSeries(*f, "600000", {a[0], a[1]});
  KlineRecord* p = nullptr;
  EXPECT_EQ(f->ReadKlineRange("600000", &p, a[0].time, INT32_MAX, 0, 0), 2);
  FreeKlines(p);
}

TEST_F(KlineFile, HeaderBehindTheIndexNeverHandsOutABlockInUse) {
  auto a = DayBars(0, 500);
  {
    auto f = OpenFile(KLINE_FILE_DAY);
    ASSERT_TRUE(f->WriteKlines("600000", a.data(), 500));
  }
  int32_t blocks = 1;  // header says one block, the entry names three
  PatchBytes(root.file("k.dat"), 4, &blocks, 4);
  auto f = OpenFile(KLINE_FILE_DAY);
  EXPECT_EQ(ReadHeader(root.file("k.dat")).blockCount, 3);
  auto b = DayBars(0, 240, 90);
  ASSERT_TRUE(f->WriteKlines("600001", b.data(), 240));
  ExpectSeries(*f, "600000", a);
  ExpectSeries(*f, "600001", b);
}

TEST_F(KlineFile, CountBeyondListedBlocksIsCut) {
  auto a = DayBars(0, 300);
  {
    auto f = OpenFile(KLINE_FILE_DAY);
    ASSERT_TRUE(f->WriteKlines("600000", a.data(), 300));
  }
  KlineIndexEntry e = ReadEntry(root.file("k.dat"), 0);
  e.count = 5000;
  PatchBytes(root.file("k.dat"), 16, &e, sizeof e);
  auto f = OpenFile(KLINE_FILE_DAY);
  EXPECT_EQ(ReadEntry(root.file("k.dat"), 0).count, 480);
  // The unwritten rest of the second block holds no bar of the era: reads skip it.
  EXPECT_EQ(ReadAll(*f, "600000").size(), 300u);
}

// ---------------------------------------------------------------------------------------------
// Retention and growth

TEST_F(KlineFile, BlocksPerStockFollowsRetention) {
  struct { int kind; int days; int blocks; } cases[] = {
      {KLINE_FILE_DAY, 0, 2}, {KLINE_FILE_DAY, 60000, 26}, {KLINE_FILE_DAY, -1, 26}, {KLINE_FILE_DAY, 720, 4},
      {KLINE_FILE_DAY, 239, 2}, {KLINE_FILE_DAY, 480, 3}, {KLINE_FILE_MIN5, 15, 4}, {KLINE_FILE_MIN5, -5, 26},
      {KLINE_FILE_MIN5, 0, 2}, {KLINE_FILE_MIN5, 130, 26}, {KLINE_FILE_MIN5, 60000, 26}};
  for (auto c : cases) {
    CKlineDataFile f(c.kind, MARKET_SH);
    f.SetRetentionDays(c.days);
    EXPECT_EQ(f.GetBlocksPerStock(), c.blocks) << c.kind << " " << c.days;
  }
}

TEST_F(KlineFile, FullChainReusesItsOldestBlock) {
  auto f = OpenFile(KLINE_FILE_DAY, "k.dat", 0);  // 2 blocks
  auto bars = DayBars(0, 1200);
  ASSERT_TRUE(f->WriteKlines("600000", bars.data(), 480));
  KlineIndexEntry before = ReadEntry(root.file("k.dat"), 0);
  ASSERT_TRUE(f->WriteKlines("600000", &bars[480], 1));
  // The newest bar went to a block the series did not use; the oldest block, dropped from the
  // series, stays the stock's spare.
  KlineIndexEntry after = ReadEntry(root.file("k.dat"), 0);
  EXPECT_EQ(after.blocks[0], before.blocks[1]);
  EXPECT_EQ(after.blocks[2], before.blocks[0]);
  EXPECT_EQ(after.blocks[3], KLINE_NO_BLOCK);
  EXPECT_EQ(after.count, 241);
  ExpectSeries(*f, "600000", std::vector<KlineRecord>(bars.begin() + 240, bars.begin() + 481));
  // Day after day the chain turns over its three blocks: the file never grows again.
  for (int i = 481; i < 1200; ++i) ASSERT_TRUE(f->WriteKlines("600000", &bars[i], 1));
  ExpectSeries(*f, "600000", std::vector<KlineRecord>(bars.begin() + 720, bars.end()));
  EXPECT_EQ(ReadHeader(root.file("k.dat")).blockCount, 3);
}

TEST_F(KlineFile, LoweredRetentionDropsOldestBlocksAtNextWrite) {
  auto f = OpenFile(KLINE_FILE_DAY);
  auto bars = DayBars(0, 1300);
  ASSERT_TRUE(f->WriteKlines("600000", bars.data(), 1200));  // 5 blocks
  f->SetRetentionDays(300);  // 2 blocks
  // Reads still give everything until the next write.
  EXPECT_EQ(ReadAll(*f, "600000").size(), 1200u);
  EXPECT_FALSE(f->WriteKlines("600000", nullptr, 0));
  ExpectSeries(*f, "600000", std::vector<KlineRecord>(bars.begin() + 720, bars.begin() + 1200));
  ASSERT_TRUE(f->WriteKlines("600000", &bars[1200], 100));
  // 580 bars need three blocks: the oldest 240 go.
  ExpectSeries(*f, "600000", std::vector<KlineRecord>(bars.begin() + 960, bars.end()));
  EXPECT_EQ(ReadHeader(root.file("k.dat")).blockCount, 5);
}

TEST_F(KlineFile, IndexGrowsPastInitialCapacityKeepingEveryStock) {
  auto f = OpenFile(KLINE_FILE_MIN5);
  const int n = 4096 + 130;
  auto sym = [](int i) {
    char s[8];
    std::snprintf(s, sizeof s, "%06d", i);
    return std::string(s);
  };
  for (int i = 0; i < n; ++i) {
    KlineRecord b[2] = {Bar(Day(0, 10) + i, static_cast<float>(i)), Bar(Day(0, 10) + 300 + i, 1)};
    ASSERT_TRUE(f->WriteKlines(sym(i), b, 2)) << i;
  }
  EXPECT_EQ(f->GetIndexCapacity(), 4096 + 240);
  EXPECT_EQ(ReadHeader(root.file("k.dat")).indexCapacity, 4096 + 240);
  f.reset();
  f = OpenFile(KLINE_FILE_MIN5);
  EXPECT_EQ(f->GetIndexCapacity(), 4096 + 240);
  for (int i = 0; i < n; ++i) {
    auto v = ReadAll(*f, sym(i));
    ASSERT_EQ(v.size(), 2u) << i;
    ASSERT_EQ(v[0].time, Day(0, 10) + i);
    ASSERT_EQ(v[0].close, static_cast<float>(i));
  }
  // Blocks 0 and 1 became index: no entry names them.
  for (int i = 0; i < n; ++i) {
    KlineIndexEntry e = ReadEntry(root.file("k.dat"), i);
    ASSERT_GE(e.blocks[0], 2) << i;
  }
}

TEST_F(KlineFile, CompactionKeepsTableStocksFirstAndHandsDroppedSlotsOn) {
  auto f = OpenFile(KLINE_FILE_DAY);
  auto sym = [](int i) {
    char s[8];
    std::snprintf(s, sizeof s, "%06d", i);
    return std::string(s);
  };
  auto bar = DayBars(0, 1);
  for (int i = 0; i < 4096; ++i) ASSERT_TRUE(f->WriteKlines(sym(i), bar.data(), 1));
  // The table owns 3 stocks of kind 1 and one of kind 0 (listed first).
  f->SetStockSource([&](int kind) -> std::vector<std::string> {
    if (kind == 1) return {sym(500), sym(7), sym(4000), "999999"};
    if (kind == 0) return {sym(12)};
    return {};
  });
  int32_t blocks = ReadHeader(root.file("k.dat")).blockCount;
  KlineIndexEntry firstDropped = ReadEntry(root.file("k.dat"), 0);  // entry of 000000
  ASSERT_TRUE(f->WriteKlines("600000", bar.data(), 1));
  EXPECT_EQ(f->GetEntrySymbol(0), sym(12));
  EXPECT_EQ(f->GetEntrySymbol(1), sym(500));
  EXPECT_EQ(f->GetEntrySymbol(2), sym(7));
  EXPECT_EQ(f->GetEntrySymbol(3), sym(4000));
  EXPECT_EQ(f->GetEntrySymbol(4), "600000");
  EXPECT_EQ(ReadHeader(root.file("k.dat")).entryCount, 5);
  // The new symbol took over 000000's slot and block: no new block was handed out.
  KlineIndexEntry e = ReadEntry(root.file("k.dat"), 4);
  EXPECT_EQ(e.blocks[0], firstDropped.blocks[0]);
  EXPECT_EQ(ReadHeader(root.file("k.dat")).blockCount, blocks);
  ExpectSeries(*f, "600000", bar);
  ExpectSeries(*f, sym(4000), bar);
  EXPECT_TRUE(ReadAll(*f, sym(1)).empty());
}

TEST_F(KlineFile, FullIndexRefusesNewSymbolsAndKeepsTheOthers) {
  {
    auto f = OpenFile(KLINE_FILE_DAY);
    ASSERT_TRUE(f->WriteKlines("600000", DayBars(0, 5).data(), 5));
  }
  // Every one of 16384 entries in use (all but the first under one filler symbol), blocks 0..102
  // turned into index, the series of 600000 moved to block 103.
  KlineIndexEntry first = ReadEntry(root.file("k.dat"), 0);
  std::string block(7680, '\0');
  {
    std::ifstream in(root.file("k.dat"), std::ios::binary);
    in.seekg(262160);
    in.read(block.data(), 7680);
  }
  std::string index(64 * 16384, '\xFF');
  first.blocks[0] = 103;
  std::memcpy(index.data(), &first, 64);
  for (int n = 1; n < 16384; ++n) {
    KlineIndexEntry e{};
    std::memcpy(e.symbol, "999999", 7);
    e.count = 0;
    std::memset(e.blocks, 0xFF, sizeof e.blocks);
    std::memcpy(index.data() + 64 * n, &e, 64);
  }
  PatchBytes(root.file("k.dat"), 16, index.data(), index.size());
  PatchBytes(root.file("k.dat"), 262160 + 7680L * 103, block.data(), block.size());
  DataFileHeader h{16384, 104, DATAFILE_MAGIC, 240, 16384};
  PatchBytes(root.file("k.dat"), 0, &h, sizeof h);
  auto f = OpenFile(KLINE_FILE_DAY);
  EXPECT_TRUE(ui.notified.empty());
  EXPECT_EQ(f->GetIndexCapacity(), 16384);
  EXPECT_EQ(ReadAll(*f, "600000").size(), 5u);
  EXPECT_FALSE(f->WriteKlines("600001", DayBars(0, 5).data(), 5));
  EXPECT_FALSE(f->GrowIndex());
  ASSERT_TRUE(f->WriteKlines("600000", DayBars(5, 1).data(), 1));
  EXPECT_EQ(ReadAll(*f, "600000").size(), 6u);
  EXPECT_EQ(ReadHeader(root.file("k.dat")).entryCount, 16384);
}

// ---------------------------------------------------------------------------------------------
// Symbols

TEST_F(KlineFile, NonConformingSymbolIsRefusedNotShared) {
  auto f = OpenFile(KLINE_FILE_DAY);
  auto bars = DayBars(0, 2);
  EXPECT_FALSE(f->WriteKlines("60000a", bars.data(), 2));
  EXPECT_FALSE(f->WriteKlines("60000b", bars.data(), 2));
  EXPECT_FALSE(f->WriteKlines("12345", bars.data(), 2));
  KlineRecord* out = reinterpret_cast<KlineRecord*>(0x10);  // must stay untouched
  EXPECT_EQ(f->ReadKlines("60000a", &out, -1, 0), 0);
  EXPECT_EQ(f->ReadKlineRange("60000a", &out, 0, 2000000000, 0, 0), 0);
  EXPECT_EQ(f->ReadKlinesBefore("60000a", &out, 2000000000, 5, 0), 0);
  EXPECT_EQ(out, reinterpret_cast<KlineRecord*>(0x10));
  EXPECT_EQ(ReadHeader(root.file("k.dat")).entryCount, 0);
  EXPECT_EQ(f->LookupIndexEntry("0Z0000"), -1);
  ASSERT_TRUE(f->WriteKlines("1A0001", bars.data(), 2));
  EXPECT_EQ(f->GetEntrySymbol(0), "1A0001");
  // A seven-character symbol is cut to six when it gets an entry.
  KlineIndexEntry e;
  EXPECT_EQ(f->FindIndexEntry("6000001", &e), 1);
  EXPECT_STREQ(e.symbol, "600000");
}

TEST_F(KlineFile, ReadingAnUnknownSymbolGivesItAnEmptyEntry) {
  auto f = OpenFile(KLINE_FILE_DAY);
  KlineRecord* out = nullptr;
  EXPECT_EQ(f->ReadKlines("600000", &out, -1, 0), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(f->LookupIndexEntry("600000"), 0);
  EXPECT_EQ(ReadEntry(root.file("k.dat"), 0).count, 0);
}

// A read-only reader keeps the index it read with the symbol map; a write after that (here
// through the same file) must still be seen, and the reads add nothing for unknown symbols.
TEST_F(KlineFile, ReadOnlyReadersSeeWritesMadeAfterTheirIndexWasRead) {
  auto f = OpenFile(KLINE_FILE_DAY);
  std::vector<KlineRecord> three = {Bar(Day(1), 1), Bar(Day(2), 2), Bar(Day(3), 3)};
  ASSERT_TRUE(f->WriteKlines("600000", three.data(), 3));
  f->FreeIndexMap();
  f->SetReadOnlyReads(true);
  ExpectSeries(*f, "600000", three);
  KlineRecord* out = nullptr;
  EXPECT_EQ(f->ReadKlines("600001", &out, -1, 0), 0);
  EXPECT_EQ(f->LookupIndexEntry("600001"), -1);
  std::vector<KlineRecord> more = {Bar(Day(4), 4)};
  const bool wrote = f->WriteKlines("600000", more.data(), 1);
  three.push_back(more[0]);
  ExpectSeries(*f, "600000", three);
  ASSERT_TRUE(wrote);
}

// ---------------------------------------------------------------------------------------------
// Writing and reading series

TEST_F(KlineFile, WriteReplacesAppendsAndInsertsByDay) {
  auto f = OpenFile(KLINE_FILE_DAY);
  // Stored days 1..10 without day 5.
  std::vector<KlineRecord> stored;
  for (int d = 1; d <= 10; ++d)
    if (d != 5) stored.push_back(Bar(Day(d), static_cast<float>(d)));
  ASSERT_TRUE(f->WriteKlines("600000", stored.data(), 9));
  KlineRecord given[3] = {Bar(Day(4, 10), 40), Bar(Day(5), 50), Bar(Day(6), 60)};
  ASSERT_TRUE(f->WriteKlines("600000", given, 3));
  std::vector<KlineRecord> want = {stored[0], stored[1], stored[2], given[0], given[1], given[2]};
  for (int i = 5; i < 9; ++i) want.push_back(stored[static_cast<size_t>(i)]);
  ExpectSeries(*f, "600000", want);

  // Same day as the last bar: replaced, count unchanged.
  KlineRecord last = Bar(Day(10, 11), 99);
  ASSERT_TRUE(f->WriteKlines("600000", &last, 1));
  want.back() = last;
  ExpectSeries(*f, "600000", want);

  // From before the first to after the last: the given bars are the series.
  KlineRecord all[2] = {Bar(Day(0), 1), Bar(Day(20), 2)};
  ASSERT_TRUE(f->WriteKlines("600000", all, 2));
  ExpectSeries(*f, "600000", {all[0], all[1]});
}

TEST_F(KlineFile, DayWriteKeepsOneBarPerDateAndDropsOldDates) {
  auto f = OpenFile(KLINE_FILE_DAY);
  int32_t old = static_cast<int32_t>(zv::MakeLocalTime(1980, 1, 1, 15));
  KlineRecord given[5] = {Bar(old, 1), Bar(Day(1, 10), 2), Bar(Day(1, 15), 3), Bar(Day(2), 4), Bar(Day(1, 16), 5)};
  ASSERT_TRUE(f->WriteKlines("600000", given, 5));
  ExpectSeries(*f, "600000", {Bar(Day(1, 10), 2), Bar(Day(2), 4)});
  // One bar alone is not checked for order, but a time before 1990 is refused.
  KlineRecord one = Bar(old, 7);
  EXPECT_FALSE(f->WriteKlines("600001", &one, 1));
  ExpectSeries(*f, "600001", {});
}

TEST_F(KlineFile, FiveMinuteFileMatchesExactTimes) {
  auto f = OpenFile(KLINE_FILE_MIN5);
  int32_t t0 = static_cast<int32_t>(zv::MakeLocalTime(2021, 3, 1, 9, 35));
  KlineRecord a[3] = {Bar(t0, 1), Bar(t0 + 300, 2), Bar(t0 + 600, 3)};
  ASSERT_TRUE(f->WriteKlines("600000", a, 3));
  KlineRecord b = Bar(t0 + 400, 9);  // between two bars: inserted
  ASSERT_TRUE(f->WriteKlines("600000", &b, 1));
  ExpectSeries(*f, "600000", {a[0], a[1], b, a[2]});
}

TEST_F(KlineFile, FutureBarAsksAndNoLeavesFileUntouched) {
  auto f = OpenFile(KLINE_FILE_DAY);
  clock.Set(Day(10));
  auto bars = DayBars(0, 3);
  ASSERT_TRUE(f->WriteKlines("600000", bars.data(), 3));
  EXPECT_TRUE(ui.asked.empty());
  KlineRecord ahead[2] = {Bar(Day(11), 1), Bar(Day(12), 2)};  // 1 day ahead is fine, 2 is not
  std::string before;
  ASSERT_TRUE(zv::ReadWholeFile(root.file("k.dat"), before));
  ui.answerYes = false;
  EXPECT_FALSE(f->WriteKlines("600000", ahead, 2, zv::PromptConfirm()));
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.asked[0], "\xCA\xFD\xBE\xDD\xCA\xB1\xBC\xE4\xB4\xED\xCE\xF3\xA3\xAC\xCA\xC7\xB7\xF1\xBC\xCC\xD0\xF8\xD0\xB4\xC8\xEB\xA3\xBF");
  std::string after;
  ASSERT_TRUE(zv::ReadWholeFile(root.file("k.dat"), after));
  EXPECT_EQ(before, after);
  ui.answerYes = true;
  EXPECT_TRUE(f->WriteKlines("600000", ahead, 2, zv::PromptConfirm()));
  EXPECT_EQ(ReadAll(*f, "600000").size(), 5u);
}

// Bars ahead of the clock are one question before the write, whatever their number; without
// anyone to answer it they are refused and nothing is written.
TEST_F(KlineFile, FutureBarsAreOneQuestionAndRefusedWithoutAnAnswer) {
  auto f = OpenFile(KLINE_FILE_DAY);
  clock.Set(Day(10));
  auto bars = DayBars(0, 3);
  ASSERT_TRUE(f->WriteKlines("600000", bars.data(), 3));
  KlineRecord ahead[3] = {Bar(Day(12), 1), Bar(Day(13), 2), Bar(Day(14), 3)};
  std::string before;
  ASSERT_TRUE(zv::ReadWholeFile(root.file("k.dat"), before));
  EXPECT_FALSE(f->WriteKlines("600000", ahead, 3));
  EXPECT_TRUE(ui.asked.empty());
  std::string after;
  ASSERT_TRUE(zv::ReadWholeFile(root.file("k.dat"), after));
  EXPECT_EQ(before, after);
  int asked = 0;
  EXPECT_TRUE(f->WriteKlines("600000", ahead, 3, [&](const std::string&, const std::string&) { return ++asked, true; }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ReadAll(*f, "600000").size(), 6u);
}

TEST_F(KlineFile, ReadOperationsEdgeCases) {
  auto f = OpenFile(KLINE_FILE_DAY);
  auto bars = DayBars(10, 600);
  ASSERT_TRUE(f->WriteKlines("600000", bars.data(), 600));
  KlineRecord* out = reinterpret_cast<KlineRecord*>(0x10);
  EXPECT_EQ(f->ReadKlines("600000", &out, 0, 5), 0);
  EXPECT_EQ(out, reinterpret_cast<KlineRecord*>(0x10));
  out = nullptr;
  EXPECT_EQ(f->ReadKlines("600000", &out, 5, 0), 5);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(SameBar(out[i], bars[595 + static_cast<size_t>(i)]));
  EXPECT_EQ(f->ReadKlines("600000", &out, 9999, 3), 600);
  EXPECT_TRUE(SameBar(out[599], bars[599]));
  // Before the first bar: an allocated, empty result.
  EXPECT_EQ(f->ReadKlinesBefore("600000", &out, Day(5), 10, 0), 0);
  EXPECT_NE(out, nullptr);
  // Up to a day in the middle (by day key, any hour).
  EXPECT_EQ(f->ReadKlinesBefore("600000", &out, Day(300, 1), 4, 0), 4);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(SameBar(out[i], bars[287 + static_cast<size_t>(i)]));
  EXPECT_EQ(f->ReadKlinesBefore("600000", &out, Day(12), 10, 0), 3);
  EXPECT_TRUE(SameBar(out[0], bars[0]));
  EXPECT_TRUE(SameBar(out[2], bars[2]));
  // Ranges: both ends included by day; an end after the series runs to its end.
  EXPECT_EQ(f->ReadKlineRange("600000", &out, Day(20, 0), Day(29, 23), 0, 0), 10);
  EXPECT_TRUE(SameBar(out[0], bars[10]));
  EXPECT_TRUE(SameBar(out[9], bars[19]));
  EXPECT_EQ(f->ReadKlineRange("600000", &out, Day(500), Day(5000), 0, 0), 110);
  EXPECT_TRUE(SameBar(out[109], bars[599]));
  EXPECT_EQ(f->ReadKlineRange("600000", &out, Day(700), Day(5000), 0, 0), 0);
  EXPECT_EQ(f->ReadKlineRange("600000", &out, Day(0), Day(5), 0, 0), 0);
  EXPECT_EQ(f->ReadKlineRangeOfEntry(0, &out, Day(0), Day(10), 0), 1);
  EXPECT_EQ(f->ReadKlinesOfEntry(0, &out, 7), 7);
  FreeKlines(out);
}

TEST_F(KlineFile, BuyPartsRepairedExceptMainIndices) {
  auto f = OpenFile(KLINE_FILE_DAY);
  KlineRecord bars[3] = {Bar(Day(0), 1, 1000, 1500), Bar(Day(1), 1, 1000, 0.5f), Bar(Day(2), 1, 1000, 0)};
  ASSERT_TRUE(f->WriteKlines("600000", bars, 3));
  auto v = ReadAll(*f, "600000");
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].buyVolume, 500);
  EXPECT_EQ(v[1].buyVolume, 500);
  EXPECT_EQ(v[2].buyVolume, 0);
  std::string main = DefaultIndexSymbol(0);
  ASSERT_FALSE(main.empty());
  KlineRecord idx[2] = {Bar(Day(0), 1, 1000), Bar(Day(1), 1, 1000)};
  idx[0].breadth.advancing = 700;
  idx[0].breadth.declining = 300;
  idx[1].breadth.advancing = 0;
  idx[1].breadth.declining = 1;  // as a float a tiny positive number: a stock would be "repaired"
  KlineRecord copy[2] = {idx[0], idx[1]};
  ASSERT_TRUE(f->WriteKlines(main, idx, 2));
  ExpectSeries(*f, main, {copy[0], copy[1]});
}

TEST_F(KlineFile, DeleteKeepsTheRestWithoutAskingAboutTheFuture) {
  auto f = OpenFile(KLINE_FILE_DAY);
  clock.Set(Day(400));
  auto bars = DayBars(0, 300);
  bars.push_back(Bar(Day(410), 5));  // ahead of the clock, written with Yes
  ui.answerYes = true;
  ASSERT_TRUE(f->WriteKlines("600000", bars.data(), 301, zv::PromptConfirm()));
  ui.asked.clear();
  ui.answerYes = false;
  ASSERT_TRUE(f->DeleteKlineAtTime("600000", bars[0].time));
  bars.erase(bars.begin());
  ExpectSeries(*f, "600000", bars);
  ASSERT_TRUE(f->DeleteKlineAt("600000", 250));
  bars.erase(bars.begin() + 250);
  ExpectSeries(*f, "600000", bars);
  EXPECT_TRUE(ui.asked.empty());
  EXPECT_FALSE(f->DeleteKlineAtTime("600000", bars[0].time + 1));  // not an exact time
  EXPECT_FALSE(f->DeleteKlineAt("600000", 299));
  ExpectSeries(*f, "600000", bars);
}

TEST_F(KlineFile, ReadWithTodaysRoomSkipsPlaceholderBars) {
  auto f = OpenFile(KLINE_FILE_MIN5);
  int32_t d0 = static_cast<int32_t>(zv::MakeLocalTime(2021, 3, 1));
  KlineRecord bars[5] = {Bar(d0 + 9 * 3600 + 30 * 60, 1), Bar(d0 + 9 * 3600 + 35 * 60, 2),
                         Bar(d0 + 11 * 3600 + 35 * 60, 3), Bar(d0 + 13 * 3600 + 5 * 60, 4),
                         Bar(d0 + 86400 + 9 * 3600 + 30 * 60, 5)};
  ASSERT_TRUE(f->WriteKlines("600000", bars, 5));
  KlineRecord* out = nullptr;
  int n = f->ReadKlines("600000", &out, -1, 48);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(out[0].close, 1);  // the first bar read is kept
  EXPECT_EQ(out[1].close, 2);
  EXPECT_EQ(out[2].close, 4);
  EXPECT_EQ(f->ReadKlines("600000", &out, -1, 0), 5);
  FreeKlines(out);
}

// ---------------------------------------------------------------------------------------------
// The four files

TEST_F(KlineFile, OpeningASetCreatesFoldersAndRoutesKinds) {
  CKlineFileSet four;
  ASSERT_TRUE(four.Open());
  for (const char* p : {"data/sh/day_kline.dat", "data/sz/day_kline.dat", "data/sh/minute_kline.dat",
                        "data/sz/minute_kline.dat"})
    EXPECT_EQ(zv::FileSize(root.file(p)), 262160) << p;
  EXPECT_TRUE(std::filesystem::is_directory(root.file("data/sh/f10")));
  EXPECT_TRUE(std::filesystem::is_directory(root.file("data/sz/f10")));
  for (int kind : {3, 4, 5, 7}) {
    EXPECT_EQ(four.UseFile(kind, true), four.UseMarketFile(MARKET_SZ, true)) << kind;
    EXPECT_EQ(four.UseFile(kind, false), four.UseMarketFile(MARKET_SZ, false)) << kind;
  }
  for (int kind : {0, 1, 2, 6, 8, 9, 10, 12}) {
    EXPECT_EQ(four.UseFile(kind, true), four.UseMarketFile(MARKET_SH, true)) << kind;
    EXPECT_EQ(four.UseFile(kind, false), four.UseMarketFile(MARKET_SH, false)) << kind;
  }
  four.Close();
  EXPECT_EQ(four.UseMarketFile(MARKET_SH, true), nullptr);
  EXPECT_EQ(four.UseFile(1, true), nullptr);
  // The retention a set is given reaches its open files.
  CKlineFileSet set;
  ASSERT_TRUE(set.Open());
  set.SetRetention(0, 15);
  EXPECT_EQ(set.MarketFile(MARKET_SH, true)->GetBlocksPerStock(), 2);
  EXPECT_EQ(set.MarketFile(MARKET_SZ, false)->GetBlocksPerStock(), 4);
}

// A reader's set opens only the files it reads, repairs a damaged index in memory and writes,
// creates and reports nothing: missing, damaged and bar-less files all read as empty.
TEST_F(KlineFile, ReadersOpenOnlyWhatTheyReadAndWriteNothing) {
  auto a = DayBars(0, 300);
  ASSERT_TRUE(zv::MakeDirs(root.file("data/sh")));
  ASSERT_TRUE(zv::MakeDirs(root.file("data/sz")));
  {
    CKlineDataFile f(KLINE_FILE_DAY, MARKET_SH);
    ASSERT_TRUE(f.Open(root.file("data/sh/day_kline.dat")));
    ASSERT_TRUE(f.WriteKlines("600000", a.data(), 300));
    ASSERT_TRUE(f.WriteKlines("600001", a.data(), 10));
  }
  // Entry 0 counts past its two blocks; the Shenzhen day file has no possible header.
  KlineIndexEntry e = ReadEntry(root.file("data/sh/day_kline.dat"), 0);
  e.count = 5000;
  PatchBytes(root.file("data/sh/day_kline.dat"), 16, &e, sizeof e);
  std::string bad(KLINE_DATA_OFFSET + 7680, '\x07');
  std::ofstream(root.file("data/sz/day_kline.dat"), std::ios::binary) << bad;
  std::ofstream(root.file("data/sh/minute_kline.dat"), std::ios::binary) << std::string(100, '\0');
  const auto before = FileSnapshot(root.path());
  const auto dirs = [&] {
    std::vector<std::string> v;
    for (auto& d : std::filesystem::recursive_directory_iterator(root.path())) v.push_back(d.path().string());
    std::sort(v.begin(), v.end());
    return v;
  };
  const auto dirsBefore = dirs();

  CKlineFileSet set;
  set.SetReadOnly(true);
  ASSERT_TRUE(set.Open());
  struct { uint16_t market; bool day; size_t bars; const char* sym; } reads[] = {
      {MARKET_SH, true, 300, "600000"}, {MARKET_SH, true, 10, "600001"}, {MARKET_SH, true, 0, "600002"},
      {MARKET_SZ, true, 0, "000001"},   {MARKET_SH, false, 0, "600000"}, {MARKET_SZ, false, 0, "000001"}};
  for (auto r : reads) {
    CKlineDataFile* f = set.UseMarketFile(r.market, r.day);
    ASSERT_NE(f, nullptr) << r.sym;
    EXPECT_EQ(ReadAll(*f, r.sym).size(), r.bars) << r.sym << " " << r.day;
  }
  ExpectSeries(*set.UseMarketFile(MARKET_SH, true), "600000", a);
  EXPECT_FALSE(set.UseMarketFile(MARKET_SZ, true)->IsOpen());
  EXPECT_FALSE(set.UseMarketFile(MARKET_SZ, false)->IsOpen());
  // The damaged file is told (to the set's teller, none here), the missing one and the repair
  // that cuts no bar are not.
  EXPECT_EQ(set.UseMarketFile(MARKET_SZ, true)->TakeNotices().size(), 1u);
  EXPECT_TRUE(set.UseMarketFile(MARKET_SZ, false)->TakeNotices().empty());
  EXPECT_TRUE(set.UseMarketFile(MARKET_SH, true)->TakeNotices().empty());
  EXPECT_TRUE(set.Close());
  EXPECT_TRUE(ui.asked.empty());
  EXPECT_TRUE(ui.notified.empty());
  EXPECT_TRUE(FileSnapshot(root.path()) == before);
  EXPECT_EQ(dirs(), dirsBefore);
}

// The K-line files opened for reading, the stock table listing only 600001 (a compaction would
// move it to the front and drop 600000's symbol): the Shanghai day file, or null.
CKlineDataFile* OpenReadersSetListingOnly600001(CKlineFileSet& set) {
  set.SetReadOnly(true);
  if (!set.Open()) return nullptr;
  set.SetStockSource([](int kind) -> std::vector<std::string> {
    return kind == 1 ? std::vector<std::string>{"600001"} : std::vector<std::string>{};
  });
  return set.UseMarketFile(MARKET_SH, true);
}

// A reader's set asked to compact (as a writer's index-full path would) writes nothing, asks
// nothing and keeps its file's write stamp, so the entries it read stay in use.
TEST_F(KlineFile, AReadersSetAskedToCompactLeavesItsFilesAlone) {
  auto a = DayBars(0, 300), b = DayBars(0, 10, 40);
  ASSERT_TRUE(zv::MakeDirs(root.file("data/sh")));
  {
    CKlineDataFile f(KLINE_FILE_DAY, MARKET_SH);
    ASSERT_TRUE(f.Open(root.file("data/sh/day_kline.dat")));
    ASSERT_TRUE(f.WriteKlines("600000", a.data(), 300));
    ASSERT_TRUE(f.WriteKlines("600001", b.data(), 10));
  }
  const auto before = FileSnapshot(root.file("data"));
  CKlineFileSet set;
  CKlineDataFile* f = OpenReadersSetListingOnly600001(set);
  ASSERT_NE(f, nullptr);
  ExpectSeries(*f, "600000", a);
  const uint64_t stamp = f->WriteCount();
  set.Compact(true, true, true);
  EXPECT_EQ(f->WriteCount(), stamp);
  EXPECT_EQ(f->LookupIndexEntry("600000"), 0);
  EXPECT_EQ(f->LookupIndexEntry("600001"), 1);
  ExpectSeries(*f, "600000", a);
  ExpectSeries(*f, "600001", b);
  EXPECT_TRUE(set.Close());
  EXPECT_TRUE(ui.asked.empty());
  EXPECT_TRUE(FileSnapshot(root.file("data")) == before);
}

// A reader's file whose symbol map is dropped (a refused compaction drops it) builds it again
// from the index repaired in memory, never from the damaged entries as stored.
TEST_F(KlineFile, AReadersRebuiltIndexIsTheRepairedOne) {
  auto a = DayBars(0, 500), b = DayBars(0, 300, 70);
  ASSERT_TRUE(zv::MakeDirs(root.file("data/sh")));
  const std::string path = root.file("data/sh/day_kline.dat");
  {
    CKlineDataFile f(KLINE_FILE_DAY, MARKET_SH);
    ASSERT_TRUE(f.Open(path));
    ASSERT_TRUE(f.WriteKlines("600000", a.data(), 500));  // blocks 0,1,2
    ASSERT_TRUE(f.WriteKlines("600001", b.data(), 300));  // blocks 3,4
  }
  KlineIndexEntry e = ReadEntry(path, 1);
  e.blocks[1] = 1;  // names 600000's second block
  PatchBytes(path, 16 + 64, &e, sizeof e);
  b.resize(240);
  CKlineFileSet set;
  CKlineDataFile* f = OpenReadersSetListingOnly600001(set);
  ASSERT_NE(f, nullptr);
  ExpectSeries(*f, "600001", b);
  set.Compact(true, false, true);
  ExpectSeries(*f, "600001", b);
  ExpectSeries(*f, "600000", a);
  f->FreeIndexMap();
  ExpectSeries(*f, "600001", b);
  // What the repair in memory leaves out is told once, not at every rebuild.
  const zv::Notices told = f->TakeNotices();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(zv::GbkToUtf8(told[0].text).find("1 只股票的 60 根K线（600001），文件未改动"), std::string::npos);
  EXPECT_NE(zv::GbkToUtf8(told[0].text).find("600001 与 600000 共用数据块"), std::string::npos);
  EXPECT_TRUE(set.Close());
  EXPECT_TRUE(ui.asked.empty());
  EXPECT_EQ(ReadEntry(path, 1).blocks[1], 1);
}

// Looking a file up (and a compaction, which only looks) opens nothing in a reader's set; only
// the first use opens the one file used.
TEST_F(KlineFile, AReadersLookupsOpenNothingUntilAFileIsUsed) {
  auto a = DayBars(0, 30);
  ASSERT_TRUE(zv::MakeDirs(root.file("data/sh")));
  for (const char* p : {"data/sh/day_kline.dat", "data/sh/minute_kline.dat"}) {
    CKlineDataFile f(KLINE_FILE_DAY, MARKET_SH);
    ASSERT_TRUE(f.Open(root.file(p)));
    ASSERT_TRUE(f.WriteKlines("600000", a.data(), 30));
  }
  CKlineFileSet set;
  set.SetReadOnly(true);
  ASSERT_TRUE(set.Open());
  const auto looked = [&](uint16_t market, bool day) {
    return set.MarketFile(market, day) || set.File(market == MARKET_SZ ? KIND_SZ_A : KIND_SH_A, day);
  };
  set.Compact(true, true, true);
  set.Compact(true, true, false);
  for (bool day : {true, false})
    for (uint16_t market : {MARKET_SH, MARKET_SZ}) EXPECT_FALSE(looked(market, day)) << market << day;

  CKlineDataFile* used = set.UseFile(KIND_SH_A, false);
  ASSERT_NE(used, nullptr);
  EXPECT_TRUE(used->IsOpen());
  EXPECT_EQ(ReadAll(*used, "600000").size(), 30u);
  EXPECT_EQ(set.UseMarketFile(MARKET_SH, false), used);
  EXPECT_EQ(set.MarketFile(MARKET_SH, false), used);
  EXPECT_EQ(set.File(KIND_SH_A, false), used);
  EXPECT_FALSE(looked(MARKET_SH, true));
  EXPECT_FALSE(looked(MARKET_SZ, true));
  EXPECT_FALSE(looked(MARKET_SZ, false));
  EXPECT_TRUE(set.Close());
  EXPECT_TRUE(ui.asked.empty());
}

// Only-reading is a set's own switch, before its open or after: a read of a symbol its file
// lacks adds no entry, while a file outside the set still adds the entry a read asks for.
TEST_F(KlineFile, AReadOnlySetLeavesOtherFilesAddingEntries) {
  auto a = DayBars(0, 30);
  ASSERT_TRUE(zv::MakeDirs(root.file("data/sh")));
  {
    CKlineDataFile f(KLINE_FILE_DAY, MARKET_SH);
    ASSERT_TRUE(f.Open(root.file("data/sh/day_kline.dat")));
    ASSERT_TRUE(f.WriteKlines("600000", a.data(), 30));
  }
  auto own = OpenFile(KLINE_FILE_DAY);
  const struct {
    bool switchAfterOpen;
    const char* symbol;
  } cases[] = {{false, "600001"}, {true, "600002"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switchAfterOpen);
    CKlineFileSet set;
    if (!c.switchAfterOpen) set.SetReadOnly(true);
    ASSERT_TRUE(set.Open());
    if (c.switchAfterOpen) set.SetReadOnly(true);
    CKlineDataFile* day = set.UseMarketFile(MARKET_SH, true);
    ASSERT_NE(day, nullptr);
    KlineIndexEntry e{};
    EXPECT_TRUE(day->ReadEntryOf(c.symbol, &e));
    EXPECT_EQ(day->LookupIndexEntry(c.symbol), -1);
    EXPECT_EQ(ReadAll(*day, "600000").size(), 30u);
    EXPECT_TRUE(own->ReadEntryOf(c.symbol, &e));
    EXPECT_GE(own->LookupIndexEntry(c.symbol), 0);
    EXPECT_TRUE(set.Close());
  }
}

TEST_F(KlineFile, AFileThatDoesNotOpenIsReportedAndLeftNull) {
  // A folder where the Shenzhen five-minute file should be.
  ASSERT_TRUE(zv::MakeDirs(root.file("data/sz/minute_kline.dat")));
  zv::Notices told;
  CKlineFileSet four;
  EXPECT_FALSE(four.Open(&told));
  zv::ShowNotices(told);
  EXPECT_NE(four.UseMarketFile(MARKET_SH, true), nullptr);
  EXPECT_NE(four.UseMarketFile(MARKET_SH, false), nullptr);
  EXPECT_EQ(four.UseMarketFile(MARKET_SZ, false), nullptr);
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.asked[0], std::string("\xB4\xF2\xBF\xAA\xC9\xEE\xDB\xDA" "5\xB7\xD6\xD6\xD3K\xCF\xDF\xCE\xC4\xBC\xFE\xCA\xB1\xB3\xF6\xB4\xED "));
  four.Close();
}

}  // namespace
