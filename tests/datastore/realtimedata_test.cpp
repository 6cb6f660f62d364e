/*
 * Tests for the mapped stock table. Each test opens a table under a temporary data root, drives it
 * through its public calls, and checks the results both through the API and through raw bytes of
 * cfg/stockdat.dat. A table is closed by letting it leave an inner block, so a second table in the
 * same test sees what the clean close wrote. Copying the file while it is still open stands in for
 * what a crash leaves behind. The fixture's PromptRecorder captures notices about damaged files,
 * and later tests run the command-line tool and a sector-list hook against the same file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "datastore/quotes/realtimedata.h"
#include "datastore/records.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "prompt_recorder.h"
#include "support/runcommand.h"
#include "support/tempdir.h"

namespace {

// Byte sizes of the file header and of one stock record. A new table of 2000 slots takes 8736 +
// 3136 × 2000 = 6280736 bytes.
constexpr long long kHeader = 8736;
constexpr long long kRec = 3136;

// Formats n as a six-digit, zero-padded code: 5 gives "000005" and 600007 gives "600007".
std::string Code6(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06d", n);
  return buf;
}

// Files whose name begins with prefix in dir.
std::vector<std::string> FilesStarting(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    // rfind starting at position 0 can only match at the start of the name, so this is a prefix
    // test.
    if (n.rfind(prefix, 0) == 0) out.push_back(n);
  }
  return out;
}

// Reads a raw 4-byte int in host byte order at a byte offset. v starts at 0, so a read that gets
// nothing returns 0.
int32_t ReadInt(const std::string& path, long long offset) {
  std::ifstream f(path, std::ios::binary);
  f.seekg(offset);
  int32_t v = 0;
  f.read(reinterpret_cast<char*>(&v), 4);
  return v;
}

// Overwrites 4 bytes in place. Opening with in|out keeps the rest of the file instead of
// truncating it.
void WriteInt(const std::string& path, long long offset, int32_t v) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(offset);
  f.write(reinterpret_cast<const char*>(&v), 4);
}

// Members are built in declaration order, so root exists before the recorder registers itself, and
// the recorder unregisters before root is destroyed.
class StockTableTest : public ::testing::Test {
 protected:
  std::string StockFile() const { return root.file("cfg/stockdat.dat"); }
  zvtest::TempRoot root;
  zvtest::PromptRecorder prompts;
};

TEST_F(StockTableTest, NewTableHasItsSizeAndIsMarkedOpenUntilClosed) {
  {
    CRealTimeData t;
    // Open returns 1 because no file exists yet and a new table is created. The size check then
    // pins capacity 2000 at 8736 + 3136 × 2000 bytes.
    ASSERT_EQ(t.Open(""), 1);
    ASSERT_TRUE(t.IsOpen());
    EXPECT_EQ(zv::FileSize(StockFile()), 6280736);
    StockDatHeader* h = t.GetHeader();
    EXPECT_EQ(h->magic, 12345678);
    EXPECT_EQ(h->capacity, 2000);
    EXPECT_EQ(h->count, 0);
    EXPECT_EQ(h->lastMinute[0], 2);
    EXPECT_EQ(h->minuteStats[2][239].values[0], 9911);
    // While the table is open, the word at byte 28 reads 87654321. After the destructor runs it
    // reads 12345678 again, and the crash test relies on this difference.
    EXPECT_EQ(ReadInt(StockFile(), 28), 87654321);
  }
  EXPECT_EQ(ReadInt(StockFile(), 28), 12345678);
  // A clean reopen marks it open again.
  CRealTimeData t;
  t.Open("");
  EXPECT_EQ(ReadInt(StockFile(), 28), 87654321);
}

TEST_F(StockTableTest, CodesAddedInAnyOrderAreFoundAndIndexedInCodeOrder) {
  CRealTimeData t;
  t.Open("");
  std::vector<int> nums;
  // The codes run 600000, 600007, … 602093, so 600001 is never among them and its lookup below
  // must fail. The fixed seed 5 makes the shuffled insertion order repeatable.
  for (int i = 0; i < 300; ++i) nums.push_back(600000 + i * 7);
  std::mt19937 rng(5);
  std::shuffle(nums.begin(), nums.end(), rng);
  for (int n : nums) {
    StockRecord* r = nullptr;
    ASSERT_EQ(t.FindOrAddStock(Code6(n).c_str(), r, 1), 1);
  }
  // Slots keep the order of addition.
  for (size_t i = 0; i < nums.size(); ++i) EXPECT_EQ(std::string(t.RecordAt(static_cast<int>(i))->code), Code6(nums[i]));
  EXPECT_EQ(t.GetStockCount(1), 300);
  EXPECT_EQ(t.GetHeader()->kindCount[1], 300);
  std::vector<StockIndexEntry> list(300);
  ASSERT_EQ(t.GetKindStocks(list.data(), 1), 1);
  // A strictly increasing strcmp between neighbours proves the kind list is sorted and free of
  // duplicates, whatever the insertion order was.
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(std::strcmp(list[i - 1].code, list[i].code), 0);
  for (int n : nums) {
    StockRecord* r = nullptr;
    ASSERT_EQ(t.FindStock(Code6(n).c_str(), r, 1), 1) << n;
    EXPECT_EQ(std::string(r->code), Code6(n));
  }
  StockRecord* r = nullptr;
  EXPECT_EQ(t.FindStock("600001", r, 1), 0);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(t.FindStock("600000", r, 4), 0);   // a code is a stock only with its kind
  EXPECT_EQ(t.FindStock("600000", r, -1), 0);
  // Kind 13 is the combined pseudo-kind counted in the pseudo-kind test, and adding a code under
  // it is refused.
  EXPECT_EQ(t.FindOrAddStock("600000", r, 13), 0);
}

// What is read from the kind lists (the first index code) is kept against the change stamp: it
// moves whenever a list may have changed, and only then.
TEST_F(StockTableTest, TheChangeStampMovesWhenAKindListChanges) {
  CRealTimeData t, other;
  // Two fresh tables already differ, so a stamp saved from one table never matches another.
  EXPECT_NE(t.ChangeStamp(), other.ChangeStamp());
  StockRecord* r = nullptr;
  const struct {
    const char* what;
    std::function<void()> run;
    bool moves;
  } steps[] = {
      {"the open of a new table", [&] { t.Open(""); }, true},
      {"a new code", [&] { t.FindOrAddStock("399005", r, 3); }, true},
      {"a code found", [&] { t.FindStock("399005", r, 3); }, false},
      {"a code added again", [&] { t.FindOrAddStock("399005", r, 3); }, false},
      {"a name changed", [&] { t.RenameStock("399005", "X", "X", 3); }, false},
      {"a missing code removed", [&] { t.DeleteStock("399009", 3); }, false},
      {"a code removed", [&] { t.DeleteStock("399005", 3); }, true},
      {"the close", [&] { t.Close(); }, true},
      {"the open of the table", [&] { t.Open(""); }, true},
  };
  // Each step saves the stamp, runs, and compares. For example, the first add of 399005 moves the
  // stamp. Finding it, adding it again or renaming it does not, because none of these change a
  // kind list's membership.
  for (const auto& s : steps) {
    const uint64_t before = t.ChangeStamp();
    s.run();
    EXPECT_EQ(t.ChangeStamp() != before, s.moves) << s.what;
  }
  EXPECT_NE(t.ChangeStamp(), other.ChangeStamp());
}

TEST_F(StockTableTest, TableGrowsPastItsCapacityAndKeepsEveryStockAfterReopen) {
  // 2350 is 350 more than the default capacity of 2000, which forces the table to grow while
  // records are being written.
  const int n = 2350;
  {
    CRealTimeData t;
    t.Open("");
    for (int i = 0; i < n; ++i) {
      StockRecord* r = nullptr;
      ASSERT_EQ(t.FindOrAddStock(Code6(i).c_str(), r, 4), 1) << i;
      // Each price is written right after its add, so it has to survive every later growth and the
      // reopen.
      r->price = static_cast<float>(i);
    }
    EXPECT_GE(t.GetCapacity(), n);
    // Records written before the re-map are still there.
    StockRecord* r = nullptr;
    ASSERT_EQ(t.FindStock(Code6(5).c_str(), r, 4), 1);
    EXPECT_EQ(r->price, 5.0f);
  }
  CRealTimeData t;
  t.Open("");
  EXPECT_EQ(t.GetSlotCount(), n);
  // After reopen the test expects at least 100 free slots beyond the 2350 used. That means
  // capacity ≥ 2450 and a file of at least 8736 + 3136 × 2450 bytes.
  EXPECT_GE(t.GetCapacity(), n + 100);
  EXPECT_GE(zv::FileSize(StockFile()), kHeader + kRec * (n + 100));
  for (int i = 0; i < n; ++i) {
    StockRecord* r = nullptr;
    ASSERT_EQ(t.FindStock(Code6(i).c_str(), r, 4), 1) << i;
    EXPECT_EQ(r->price, static_cast<float>(i));
  }
}

// 1950 records fit into 2000 slots with only 50 free. The reopen raises capacity to exactly 2100
// and the file to 8736 + 3136 × 2100 bytes.
TEST_F(StockTableTest, OpenKeepsAHundredFreeSlots) {
  {
    CRealTimeData t;
    t.Open("");
    for (int i = 0; i < 1950; ++i) {
      StockRecord* r = nullptr;
      ASSERT_EQ(t.FindOrAddStock(Code6(i).c_str(), r, 4), 1);
    }
    EXPECT_EQ(t.GetCapacity(), 2000);
  }
  CRealTimeData t;
  t.Open("");
  EXPECT_EQ(t.GetCapacity(), 2100);
  EXPECT_EQ(zv::FileSize(StockFile()), kHeader + kRec * 2100);
}

// Reads the whole file as a byte string, for exact before/after comparison.
std::string FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Read-only: no open reserve, growth on demand in memory, and nothing reaches the file (the
// close neither renumbers nor compacts it, nor marks it).
TEST_F(StockTableTest, ReadOnlyTableFindsAndAddsWithoutWriting) {
  {
    CRealTimeData t;
    t.Open("");
    for (int i = 0; i < 1950; ++i) {
      StockRecord* r = nullptr;
      ASSERT_EQ(t.FindOrAddStock(Code6(i).c_str(), r, 4), 1);
      r->price = float(i);
    }
    ASSERT_EQ(t.DeleteStock(Code6(7).c_str(), 4), 1);  // the close moves the last record into its slot
  }
  // Snapshot taken after the clean close has compacted the table to 1949 slots.
  const std::string before = FileBytes(StockFile());
  {
    CRealTimeData t;
    t.SetReadOnly(true);
    ASSERT_EQ(t.Open(""), 1);
    // With 1949 slots, a writable open would grow to keep 100 free. Read-only stays at 2000.
    EXPECT_EQ(t.GetCapacity(), 2000);
    for (int i = 0; i < 1950; ++i) {
      StockRecord* r = nullptr;
      // Deleted code 7 is not found. Every other code is found with its price, including 1949,
      // which the close moved into slot 7.
      ASSERT_EQ(t.FindStock(Code6(i).c_str(), r, 4), int(i != 7)) << i;
      if (r && i != 7) {
        EXPECT_EQ(r->price, float(i));
      }
    }
    // Two hundred new codes push past 2000 slots, so capacity grows to at least 1949 + 200, but
    // only in memory.
    for (int i = 5000; i < 5200; ++i) {
      StockRecord* r = nullptr;
      ASSERT_EQ(t.FindOrAddStock(Code6(i).c_str(), r, 4), 1) << i;
      r->price = float(i);
    }
    EXPECT_GE(t.GetCapacity(), 1949 + 200);
    StockRecord* r = nullptr;
    ASSERT_EQ(t.FindStock(Code6(5100).c_str(), r, 4), 1);
    EXPECT_EQ(r->price, 5100.0f);
    ASSERT_EQ(t.FindStock(Code6(1949).c_str(), r, 4), 1);
    EXPECT_EQ(r->price, 1949.0f);
    EXPECT_TRUE(t.Close());
  }
  // The file is byte-identical after the read-only close. The next writable open still sees 1949
  // slots and no code 5000.
  EXPECT_TRUE(FileBytes(StockFile()) == before);
  {
    CRealTimeData t;
    t.Open("");
    EXPECT_EQ(t.GetSlotCount(), 1949);
    StockRecord* r = nullptr;
    EXPECT_EQ(t.FindStock(Code6(5000).c_str(), r, 4), 0);
  }
  // A damaged table is refused, not set aside (that is a write).
  WriteInt(StockFile(), 24, 5);  // capacity below the count
  const std::string damaged = FileBytes(StockFile());
  CRealTimeData t;
  t.SetReadOnly(true);
  EXPECT_EQ(t.Open(""), 0);
  EXPECT_TRUE(FileBytes(StockFile()) == damaged);
  // Only one file with this prefix exists, so no ".bad." copy was made, and exactly one notice was
  // raised.
  EXPECT_EQ(FilesStarting(root.file("cfg"), "stockdat").size(), 1u);
  ASSERT_EQ(prompts.notified.size(), 1u);
  EXPECT_EQ(zv::GbkToUtf8(prompts.notified[0]), "cfg/stockdat.dat 已损坏；只读使用，文件留在原处未改动。");
}

// A copy of the live file taken while the table is open is what a crash leaves behind.
TEST_F(StockTableTest, TableLeftMarkedOpenIsRebuiltAndDropsWhatCannotBeIndexed) {
  // A second temporary dir gets a copy of the still-open table, then the data root is switched to
  // it.
  zvtest::TempDir crashed;
  {
    CRealTimeData t;
    t.Open("");
    StockRecord* r = nullptr;
    t.FindOrAddStock("600000", r, 1);
    t.FindOrAddStock("000001", r, 4);
    t.FindOrAddStock("000002", r, 4);
    t.FindOrAddStock("8K0001", r, 12);  // sector pseudo-stock: not kept after a crash
    t.FindOrAddStock("600001", r, 1);
    std::strcpy(r->code, "600000");     // a second record of a code already indexed
    t.FindOrAddStock("600002", r, 1);
    r->kind = 11;                       // a kind the classification never gives
    std::filesystem::create_directories(crashed.file("cfg"));
    std::filesystem::copy_file(StockFile(), crashed.file("cfg/stockdat.dat"));
  }
  // The copy still carries the open mark at byte 28, which makes the next open rebuild the index
  // instead of trusting it.
  ASSERT_EQ(ReadInt(crashed.file("cfg/stockdat.dat"), 28), 87654321);
  zv::SetDataRoot(crashed.path());
  CRealTimeData t;
  t.Open("");
  StockRecord* r = nullptr;
  EXPECT_EQ(t.FindStock("600000", r, 1), 1);
  EXPECT_EQ(t.SlotOf(r), 0);  // the first slot keeps the code
  EXPECT_EQ(t.FindStock("000001", r, 4), 1);
  EXPECT_EQ(t.FindStock("000002", r, 4), 1);
  EXPECT_EQ(t.FindStock("8K0001", r, 12), 0);
  EXPECT_EQ(t.FindStock("600002", r, 11), 0);
  EXPECT_EQ(t.GetStockCount(1), 1);
  // Three stocks survive: 600000 of kind 1, and 000001 and 000002 of kind 4. Slots 3 to 5 hold the
  // sector, the duplicate 600000 and the kind-11 record. They stay in place flagged deleted until
  // the clean close compacts them.
  EXPECT_EQ(t.GetTotalStockCount(), 3);
  EXPECT_EQ(t.RecordAt(3)->deleted, 1);
  EXPECT_EQ(t.RecordAt(4)->deleted, 1);
  EXPECT_EQ(t.RecordAt(5)->deleted, 1);
  t.Close();
  CRealTimeData again;
  again.Open("");
  EXPECT_EQ(again.GetSlotCount(), 3);  // compacted at the clean close
  EXPECT_EQ(again.GetTotalStockCount(), 3);
}

// After a clean close, the same sector kind 12 and kind 11 records that a crash rebuild drops are
// kept.
TEST_F(StockTableTest, CleanlyClosedTableKeepsSectorsAndOddKinds) {
  {
    CRealTimeData t;
    t.Open("");
    StockRecord* r = nullptr;
    t.FindOrAddStock("8K0001", r, 12);
    t.FindOrAddStock("600002", r, 11);
  }
  CRealTimeData t;
  t.Open("");
  StockRecord* r = nullptr;
  EXPECT_EQ(t.FindStock("8K0001", r, 12), 1);
  EXPECT_EQ(t.FindStock("600002", r, 11), 1);
}

TEST_F(StockTableTest, DamagedHeadersAreKeptAsideAndReported) {
  struct Case {
    const char* what;
    long long offset;
    int32_t value;
  };
  // Magic sits at byte 0, count at 20 and kindCount[1] at 44 + 4. Each damage is written into a
  // freshly built one-stock table.
  const Case cases[] = {
      {"wrong magic", 0, 0},
      {"count beyond capacity", 20, 999999},
      {"negative count", 20, -5},
      {"negative kind count", 44 + 4, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh root and recorder per case, so kept-aside files and notices are counted for that
    // case alone.
    zvtest::TempRoot fresh;
    zvtest::PromptRecorder rec;
    {
      CRealTimeData t;
      t.Open("");
      StockRecord* r = nullptr;
      t.FindOrAddStock("600000", r, 1);
    }
    WriteInt(fresh.file("cfg/stockdat.dat"), c.offset, c.value);
    CRealTimeData t;
    // Open still succeeds. The damaged file is kept aside under a ".bad." name, a new empty table
    // replaces it, and one notice naming stockdat.dat is raised.
    t.Open("");
    ASSERT_TRUE(t.IsOpen());
    EXPECT_EQ(t.GetSlotCount(), 0);
    EXPECT_EQ(t.GetHeader()->magic, 12345678);
    auto kept = FilesStarting(fresh.file("cfg"), "stockdat.dat.bad.");
    ASSERT_EQ(kept.size(), 1u);
    // The kept copy is the untouched old file, still 8736 + 3136 × 2000 bytes.
    EXPECT_EQ(zv::FileSize(fresh.file("cfg/" + kept[0])), kHeader + kRec * 2000);
    ASSERT_EQ(rec.notified.size(), 1u);
    EXPECT_NE(rec.notified[0].find("stockdat.dat"), std::string::npos);
  }
}

TEST_F(StockTableTest, DeletedStockStaysFlaggedWhileRunningAndIsGoneAfterCleanClose) {
  {
    CRealTimeData t;
    t.Open("");
    StockRecord* r = nullptr;
    t.FindOrAddStock("600000", r, 1);
    t.FindOrAddStock("600001", r, 1);
    t.FindOrAddStock("600002", r, 1);
    EXPECT_EQ(t.DeleteStock("600001", 1), 1);
    // A second delete of the same code returns 0, and the slot count stays 3 until the close.
    EXPECT_EQ(t.DeleteStock("600001", 1), 0);
    EXPECT_EQ(t.FindStock("600001", r, 1), 0);
    EXPECT_EQ(t.GetSlotCount(), 3);
    EXPECT_EQ(t.RecordAt(1)->deleted, 1);
    EXPECT_EQ(t.FindStock("600002", r, 1), 1);
    // Positions are renumbered at once: with 600001 gone, 600002 is second in the kind-1 list, at
    // position 1.
    EXPECT_EQ(r->position, 1);  // renumbered
  }
  CRealTimeData t;
  t.Open("");
  StockRecord* r = nullptr;
  EXPECT_EQ(t.GetSlotCount(), 2);
  EXPECT_EQ(t.FindStock("600001", r, 1), 0);
  ASSERT_EQ(t.FindStock("600002", r, 1), 1);
  EXPECT_EQ(t.SlotOf(r), 1);  // the last slot moved into the hole
  EXPECT_EQ(t.FindStock("600000", r, 1), 1);
}

TEST_F(StockTableTest, SecondOpenClearsTheDayButKeepsCodesNamesAndDeletions) {
  CRealTimeData t;
  t.Open("");
  StockRecord* r = nullptr;
  t.AddOrRenameStock("600000", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", "PFYH", 1);  // 浦发银行
  t.FindOrAddStock("600000", r, 1);
  r->price = 10.5f;
  r->bid[0].price = 10.4f;
  r->minutes[10].price = 10.2f;
  r->lastMinuteIndex = 10;
  r->minutesReady = 1;
  t.FindOrAddStock("600001", r, 1);
  t.DeleteStock("600001", 1);
  // A second open of an open table returns 0. It clears price, book and minute data, but keeps the
  // code, its name and pinyin, and the deletion flag of slot 1.
  EXPECT_EQ(t.OpenStockFile(), 0);
  ASSERT_EQ(t.FindStock("600000", r, 1), 1);
  EXPECT_STREQ(r->name, "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0");
  EXPECT_STREQ(r->pinyin, "PFYH");
  EXPECT_EQ(r->price, 0.0f);
  EXPECT_EQ(r->bid[0].price, 0.0f);
  EXPECT_EQ(r->minutes[10].price, 0.0f);
  EXPECT_EQ(r->minutesReady, 0);
  EXPECT_EQ(t.RecordAt(1)->deleted, 1);
}

TEST_F(StockTableTest, ListsAndCountsOfPseudoKinds) {
  CRealTimeData t;
  t.Open("");
  // Two kind-1 codes and six kind-4 codes are added. Kind 13 then counts all 8, and kinds 15 and
  // 16 count 2 each.
  const char* sh[] = {"600001", "600000"};
  const char* sz[] = {"300001", "000001", "002001", "300002", "002002"};
  for (auto c : sh) t.AddOrRenameStock(c, "A", "", 1);
  for (auto c : sz) t.AddOrRenameStock(c, "B", "", 4);
  // 投票: a shareholder voting code
  t.AddOrRenameStock("000003", "\xB2\xE2\xCA\xD4\xCD\xB6\xC6\xB1", "", 4);
  EXPECT_EQ(t.GetStockCount(13), 8);
  EXPECT_EQ(t.GetStockCount(15), 2);
  EXPECT_EQ(t.GetStockCount(16), 2);
  std::vector<StockIndexEntry> list(t.GetStockCount(13));
  t.GetKindStocks(list.data(), 13);
  std::vector<std::string> codes;
  for (auto& e : list) codes.push_back(e.code);
  // The kind-13 list holds the kind-1 codes first, then the kind-4 codes, each part in code order.
  EXPECT_EQ(codes, (std::vector<std::string>{"600000", "600001", "000001", "000003", "002001", "002002",
                                             "300001", "300002"}));
  std::vector<StockIndexEntry> growth(2);
  t.GetKindStocks(growth.data(), 16);
  EXPECT_STREQ(growth[0].code, "300001");
  EXPECT_STREQ(growth[1].code, "300002");

  std::vector<StockIndexEntry> ex(t.GetStockCount(4));
  int count = 0;
  // GetKindStocksEx leaves out the voting code found by its name. Kind 4 gives 6 − 1 = 5 entries
  // and kind 13 gives 7 of 8.
  t.GetKindStocksEx(ex.data(), 4, count);
  EXPECT_EQ(count, t.GetStockCount(4) - 1);
  for (int i = 0; i < count; ++i) EXPECT_STRNE(ex[i].code, "000003");
  std::vector<StockIndexEntry> ex13(8);
  t.GetKindStocksEx(ex13.data(), 13, count);
  EXPECT_EQ(count, 7);
  count = 0;
  t.GetKindStocksEx(ex13.data(), 17, count);
  EXPECT_EQ(count, 0);  // the caller's preset stays

  // Kind 4 in code order is 000001, 000003, 002001, …, so 002001 sits at index 2. An absent code
  // gives −1.
  EXPECT_EQ(t.FindStockPos(4, "002001"), 2);
  EXPECT_EQ(t.FindStockPos(4, "002003"), -1);
  StockRecord* r = nullptr;
  // Index 1 of kind 1 is 600001, after 600000. Index 2 is past both entries, so the call returns 0
  // and clears r.
  EXPECT_EQ(t.GetStockByIndex(1, 1, r), 1);
  EXPECT_STREQ(r->code, "600001");
  EXPECT_EQ(t.GetStockByIndex(1, 2, r), 0);
  EXPECT_EQ(r, nullptr);
}

TEST_F(StockTableTest, UnreceivedCountAndBreadth) {
  CRealTimeData t;
  t.Open("");
  for (int i = 0; i < 4; ++i) t.AddOrRenameStock(Code6(600000 + i).c_str(), "", "", 1);
  // The unreceived count reads 0 until the first receipt, then 4 − received: 3 after one, 0 after
  // four.
  EXPECT_EQ(t.GetUnreceivedCount(1), 0);
  t.IncReceivedCount(1);
  EXPECT_EQ(t.GetUnreceivedCount(1), 3);
  for (int i = 0; i < 3; ++i) t.IncReceivedCount(1);
  EXPECT_EQ(t.GetUnreceivedCount(1), 0);
  t.IncReceivedCount(40);  // ignored

  t.Breadth().unchanged[0][0] = 17;
  t.Breadth().amount[1][2] = 2.5e6f;
  t.Breadth().rising[1][0] = 3;
  // As these writes and reads pair up, GetBreadthStat(stat, row, col) reads rising for stat 0,
  // unchanged for 1 and amount for 3. An out-of-range row such as 9 gives 0.
  EXPECT_EQ(t.GetBreadthStat(1, 0, 0), 17);
  EXPECT_EQ(t.GetBreadthStat(3, 1, 2), 2.5e6);
  EXPECT_EQ(t.GetBreadthStat(0, 9, 0), 0);
  // Only row 1 is cleared: rising[1][0] drops to 0 while unchanged[0][0] keeps 17.
  t.ClearBreadth(1);
  EXPECT_EQ(t.GetBreadthStat(0, 1, 0), 0);
  EXPECT_EQ(t.GetBreadthStat(1, 0, 0), 17);
}

TEST_F(StockTableTest, StockListFileAddsRenamesAndSkips) {
  zv::MakeDirs(root.file("cfg"));
  // The file starts with 52 zero bytes before the fixed-size StockIdRecord entries.
  std::string data(13 * 4, '\0');
  // Builds one entry. Each field gets at most its width in bytes with no terminating NUL, the
  // position is a bogus 77, and the blank byte is a space.
  auto add = [&](int kind, const char* code, const char* name, const char* pinyin) {
    StockIdRecord e{};
    e.kind = static_cast<uint8_t>(kind);
    std::memcpy(e.code, code, std::min<size_t>(6, std::strlen(code)));
    std::memcpy(e.name, name, std::min<size_t>(8, std::strlen(name)));
    std::memcpy(e.pinyin, pinyin, std::min<size_t>(4, std::strlen(pinyin)));
    e.position = 77;
    e.blank = ' ';
    data.append(reinterpret_cast<const char*>(&e), sizeof e);
  };
  add(1, "600000", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", "PFYH");  // 浦发银行
  // Kind 11 is skipped and a code with a space is rejected, so only two stocks load.
  add(11, "600009", "X", "X");
  add(4, "00 001", "BAD", "B");
  add(4, "000001", "\xC6\xBD\xB0\xB2\xD2\xF8\xD0\xD0", "PAYH");  // 平安银行
  data.append("tail", 4);  // a partial record at the end is ignored
  std::ofstream(root.file("cfg/stockID.dat"), std::ios::binary) << data;

  CRealTimeData t;
  t.Open("");  // a new table loads the list
  StockRecord* r = nullptr;
  ASSERT_EQ(t.FindStock("600000", r, 1), 1);
  EXPECT_STREQ(r->name, "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0");
  EXPECT_STREQ(r->pinyin, "PFYH");
  EXPECT_EQ(r->position, 0);  // the file's positions are ignored
  EXPECT_EQ(t.FindStock("600009", r, 11), 0);
  EXPECT_EQ(t.FindStock("00 001", r, 4), 0);
  EXPECT_EQ(t.GetTotalStockCount(), 2);

  // Renaming and then reloading shows that LoadStockID overwrites the name and pinyin of existing
  // codes from the file.
  t.RenameStock("000001", "old", "O", 4);
  EXPECT_EQ(t.LoadStockID(), 1);
  ASSERT_EQ(t.FindStock("000001", r, 4), 1);
  EXPECT_STREQ(r->name, "\xC6\xBD\xB0\xB2\xD2\xF8\xD0\xD0");
  EXPECT_STREQ(r->pinyin, "PAYH");
}

TEST_F(StockTableTest, NamesAreCutAtACharacterBoundary) {
  CRealTimeData t;
  t.Open("");
  // Five double-byte characters (10 bytes) do not fit the 10-byte field with its NUL.
  const char* name = "\xC9\xEE\xB7\xA2\xD5\xB9\xA3\xC1\xC9\xCF";
  // Pinyin "SFZAABCDEFGH" is cut to its first 7 bytes.
  ASSERT_EQ(t.AddOrRenameStock("000001", name, "SFZAABCDEFGH", 4), 1);
  StockRecord* r = nullptr;
  t.FindStock("000001", r, 4);
  // Eight bytes, four characters, are kept. A ninth byte would split a double-byte character.
  EXPECT_STREQ(r->name, "\xC9\xEE\xB7\xA2\xD5\xB9\xA3\xC1");
  EXPECT_STREQ(r->pinyin, "SFZAABC");
}

TEST_F(StockTableTest, MonitorFlags) {
  CRealTimeData t;
  t.Open("");
  t.AddOrRenameStock("600000", "", "", 1);
  t.AddOrRenameStock("1A0001", "", "", 0);
  StockRecord* r = nullptr;
  // Returns 1 for a known code and kind, and 0 for the missing 600009.
  EXPECT_EQ(t.SetMonitorFlag("600000", 1, 5), 1);
  EXPECT_EQ(t.SetMonitorFlag("1A0001", 0, 1), 1);
  EXPECT_EQ(t.SetMonitorFlag("600009", 1, 1), 0);
  t.FindStock("600000", r, 1);
  EXPECT_EQ(r->monitorFlag, 1);
  // r still points at the same record, so the cleared flag shows through it. The kind-0 record
  // keeps its flag.
  t.ClearMonitorFlags();
  EXPECT_EQ(r->monitorFlag, 0);
  t.FindStock("1A0001", r, 0);
  EXPECT_EQ(r->monitorFlag, 1);  // index kinds keep theirs
}

TEST_F(StockTableTest, ExRightsItemsAreAddedChangedAndDeletedThroughTheTable) {
  CRealTimeData t;
  t.Open("");
  t.AddOrRenameStock("600000", "", "", 1);
  ChuquanRecord* items = nullptr;
  // −1 means no base-information record exists yet. The first AddChuquan creates it, while a code
  // that is not in the table is refused with 0.
  EXPECT_EQ(t.GetChuquanList("600000", 1, items), -1);  // no base information yet
  EXPECT_EQ(t.AddChuquan("600009", 1, ChuquanRecord{}), 0);

  auto item = [](int date, float dividend) {
    ChuquanRecord c{};
    c.date = date;
    c.dividend = dividend;
    return c;
  };
  ASSERT_EQ(t.AddChuquan("600000", 1, item(100, 0.1f)), 1);
  ASSERT_EQ(t.AddChuquan("600000", 1, item(200, 0.2f)), 1);
  ASSERT_EQ(t.AddChuquan("600000", 1, item(300, 0.3f)), 1);
  BaseInfoRecord* b = nullptr;
  ASSERT_EQ(t.FindBaseInfo("600000", 1, b), 1);
  // The key the test expects: "01" followed by the six-digit code.
  EXPECT_STREQ(b->key, "01600000");
  ASSERT_EQ(t.GetChuquanList("600000", 1, items), 3);
  EXPECT_EQ(items[2].date, 300);

  // Item 1 (date 200) is replaced by date 250, and index 3 is past the three items, so it is
  // refused. Deleting index 0 then removes date 100, leaving 250 and 300.
  EXPECT_EQ(t.ModifyChuquan("600000", 1, item(250, 0.25f), 1), 1);
  EXPECT_EQ(t.ModifyChuquan("600000", 3, item(1, 1), 1), 0);
  EXPECT_EQ(t.DeleteChuquan("600000", 0, 1), 1);
  ASSERT_EQ(t.GetChuquanList("600000", 1, items), 2);
  EXPECT_EQ(items[0].date, 250);
  EXPECT_EQ(items[0].dividend, 0.25f);
  EXPECT_EQ(items[1].date, 300);
  EXPECT_EQ(t.DeleteChuquan("600000", 2, 1), 0);

  std::vector<ChuquanRecord> many(80);
  for (int i = 0; i < 80; ++i) many[i] = item(i, 0);
  // Eighty items fill the list exactly. One more by AddChuquan, or a list of 81, is refused.
  ASSERT_EQ(t.SetChuquanList("600000", many.data(), 80, 1), 1);
  EXPECT_EQ(t.GetChuquanList("600000", 1, items), 80);
  EXPECT_EQ(t.AddChuquan("600000", 1, item(999, 0)), 0);  // the 81st is refused
  EXPECT_EQ(t.SetChuquanList("600000", many.data(), 81, 1), 0);
}

// Ex-rights items are stored with the table and are found again after a clean close and reopen.
TEST_F(StockTableTest, ExRightsSurviveReopenAndRelink) {
  {
    CRealTimeData t;
    t.Open("");
    t.AddOrRenameStock("000001", "", "", 4);
    ChuquanRecord c{};
    c.date = 1234;
    c.bonusShares = 0.5f;
    ASSERT_EQ(t.AddChuquan("000001", 4, c), 1);
  }
  CRealTimeData t;
  t.Open("");
  ChuquanRecord* items = nullptr;
  ASSERT_EQ(t.GetChuquanList("000001", 4, items), 1);
  EXPECT_EQ(items[0].date, 1234);
  EXPECT_EQ(items[0].bonusShares, 0.5f);
}

TEST_F(StockTableTest, FinancialDataIsCopiedByKey) {
  CRealTimeData t;
  t.Open("");
  t.AddOrRenameStock("600000", "", "", 1);
  // A 148-byte financial record: bytes 0–7 hold the key, total shares sit at offset 16 and
  // earnings per share at 132. A key with no matching stock, or a buffer of only 100 bytes, is
  // refused.
  uint8_t src[148] = {};
  std::memcpy(src, "01600000", 8);
  float total = 12345.0f, eps = 0.42f;
  std::memcpy(src + 16, &total, 4);
  std::memcpy(src + 132, &eps, 4);
  ASSERT_EQ(t.SetCaiwuData(src, sizeof src), 1);
  BaseInfoRecord* b = nullptr;
  ASSERT_EQ(t.GetBaseInfo("600000", 1, b), 1);
  EXPECT_EQ(b->fin.totalShares, 12345.0f);
  EXPECT_EQ(b->fin.earningsPerShare, 0.42f);
  std::memcpy(src, "01600009", 8);
  EXPECT_EQ(t.SetCaiwuData(src, sizeof src), 0);
  EXPECT_EQ(t.SetCaiwuData(src, 100), 0);
}

}  // namespace

namespace {

// Builds a kind-1 stock with quotes, two kind-4 stocks (one with a comma in its name) and one
// deleted code, then runs the tool.
TEST_F(StockTableTest, ToolPrintsTheTableAsCsv) {
  {
    CRealTimeData t;
    t.Open("");
    t.AddOrRenameStock("600000", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", "PFYH", 1);  // 浦发银行
    t.AddOrRenameStock("000002", "\xCD\xF2\xBF\xC6\xA3\xC1", "WKA", 4);          // 万科Ａ
    t.AddOrRenameStock("000001", "a,b", "", 4);
    t.AddOrRenameStock("000009", "gone", "", 4);
    t.DeleteStock("000009", 4);
    StockRecord* r = nullptr;
    t.FindStock("600000", r, 1);
    r->prevClose = 10.0f;
    r->open = 10.1f;
    r->high = 10.5f;
    r->low = 9.9f;
    r->price = 10.25f;
    r->volume = 12345;
    r->amount = 1.5e6f;
  }
  const std::string header = "code,kind,name,prev_close,open,high,low,price,volume,amount\n";
  // Output lists kind 1 before kind 4 and codes in order within a kind. It leaves out deleted
  // 000009, quotes the name with a comma, prints names as UTF-8 and writes floats in shortest
  // form.
  EXPECT_EQ(zvtest::RunToolOutput("--root " + root.path() + " stocks"),
            header + "600000,1,浦发银行,10,10.1,10.5,9.9,10.25,12345,1500000\n"
                     "000001,4,\"a,b\",0,0,0,0,0,0,0\n"
                     "000002,4,万科Ａ,0,0,0,0,0,0,0\n");
  EXPECT_EQ(zvtest::RunToolOutput("--root " + root.path() + " stocks 4"),
            header + "000001,4,\"a,b\",0,0,0,0,0,0,0\n000002,4,万科Ａ,0,0,0,0,0,0,0\n");
  // An unknown kind 19 exits with 2. A root with no table exits with 1.
  int rc = 0;
  zvtest::RunToolOutput("--root " + root.path() + " stocks 19", &rc);
  EXPECT_EQ(rc, 2);
  zvtest::TempDir empty;
  zvtest::RunToolOutput("--root " + empty.path() + " stocks", &rc);
  EXPECT_EQ(rc, 1);
}

}  // namespace

namespace {

// Sector hook that hands back whatever list the test stores in live, and always succeeds.
struct FakeSectors : ISectorListHooks {
  bool LiveSectors(std::vector<LiveSector>& out) override {
    out = live;
    return true;
  }
  std::vector<LiveSector> live;
};

TEST_F(StockTableTest, SectorPseudoStocksFollowTheLiveSectorsAfterACleanClose) {
  {
    CRealTimeData t;
    t.Open("");
    t.AddOrRenameStock("8K0001", "A", "", 12);
    t.AddOrRenameStock("8K0002", "B", "", 12);
    t.AddOrRenameStock("8K0005", "E", "", 12);
    t.AddOrRenameStock("600000", "S", "", 1);
  }
  FakeSectors sectors;
  // Live sectors are 8K0002, renamed B2, and the new 8K0003. The open drops 8K0001 and 8K0005 and
  // leaves kind-1 stock 600000 untouched.
  sectors.live = {{"8K0002", "B2"}, {"8K0003", "C"}};
  CRealTimeData t;
  t.SetSectorList(&sectors);
  t.Open("");
  std::vector<StockIndexEntry> list(t.GetStockCount(12));
  ASSERT_EQ(list.size(), 2u);
  t.GetKindStocks(list.data(), 12);
  EXPECT_STREQ(list[0].code, "8K0002");
  EXPECT_STREQ(t.RecordOf(list[0])->name, "B2");
  EXPECT_STREQ(list[1].code, "8K0003");
  EXPECT_STREQ(t.RecordOf(list[1])->name, "C");
  EXPECT_EQ(t.RecordOf(list[1])->kind, 12);
  StockRecord* r = nullptr;
  EXPECT_EQ(t.FindStock("8K0005", r, 12), 0);
  EXPECT_EQ(t.FindStock("600000", r, 1), 1);
}

}  // namespace
