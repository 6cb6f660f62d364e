// The drawn-lines files: the new file's bytes, entry take-over and append, byte-exact round
// trips, the damaged head and the full index.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../support/tempdir.h"
#include "datastore/files/selflinestore.h"

namespace {

// Reads the whole file as raw bytes, so tests can check sizes and offsets exactly.
std::string Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Reads a 4-byte int at a byte offset in host order; memcpy avoids an unaligned read.
int32_t IntAt(const std::string& b, size_t off) {
  int32_t v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}

// Starts from a zeroed record so every byte is set, which lets tests compare records with memcmp;
// period, colour and multiDay are fixed so only the given fields differ.
SelfLineRecord Line(int tool, int32_t time, float v1, int off2, float v2) {
  SelfLineRecord r{};
  r.tool = tool;
  r.period = 5;
  r.time1 = time;
  r.value1 = v1;
  r.offset2 = off2;
  r.value2 = v2;
  r.color = 0x00FFFF;
  r.multiDay = 50;
  return r;
}

class SelfLineStoreTest : public ::testing::Test {
 protected:
  // Open creates both market files in the fresh root; passing true as the market flag below
  // selects the first one, the sh file.
  void SetUp() override { store.Open(sh(), sz()); }
  std::string sh() const { return root.path() + "/data/sh/self_LINE.DAT"; }
  std::string sz() const { return root.path() + "/data/sz/self_LINE.DAT"; }
  zvtest::TempRoot root;
  CSelfLineStore store;
};

TEST_F(SelfLineStoreTest, NewFileIsHeadAndEmptyIndex) {
  store.Close();
  const std::string b = Bytes(sh());
  // 24584 bytes is an 8-byte head plus 2048 index entries of 12 bytes each (an 8-byte code and a
  // 4-byte line count, as the offsets in the next test show); the int at offset 4 is the entry
  // count.
  ASSERT_EQ(b.size(), 24584u);
  EXPECT_EQ(IntAt(b, 0), 6911);
  EXPECT_EQ(IntAt(b, 4), 0);
  EXPECT_EQ(b.find_first_not_of('\0', 8), std::string::npos);
}

TEST_F(SelfLineStoreTest, FirstStockBecomesEntryZeroAndRoundTrips) {
  std::vector<SelfLineRecord> lines;
  // LoadLines returns the entry index the stock uses, here 0 since the index is empty, and fills
  // lines with what that entry holds.
  EXPECT_EQ(store.LoadLines(true, "600000", lines), 0);
  EXPECT_TRUE(lines.empty());
  std::vector<SelfLineRecord> mine = {Line(2, 1704178800, 10.5f, 3, 11.25f), Line(0, 1704265200, 9.0f, -3, 8.5f)};
  SelfLineRecord note = Line(21, 1704351600, 10.0f, 0, 0);
  note.SetText("\xc2\xf2\xc8\xeb");  // two GBK characters
  mine.push_back(note);
  EXPECT_EQ(store.SaveLines(true, 0, "600000", mine), 3);
  store.Close();

  const std::string b = Bytes(sh());
  // Each entry owns a block of 48 records of 48 bytes, 2304 bytes, placed after the index, so
  // entry 0's records start at 24584.
  ASSERT_EQ(b.size(), 24584u + 2304u);
  EXPECT_EQ(IntAt(b, 4), 1);
  EXPECT_EQ(std::string(b.data() + 8, 8), std::string("600000\0\0", 8));
  EXPECT_EQ(IntAt(b, 16), 3);
  EXPECT_EQ(std::memcmp(b.data() + 24584, mine.data(), 3 * 48), 0);

  store.Open(sh(), sz());
  std::vector<SelfLineRecord> back;
  EXPECT_EQ(store.LoadLines(true, "600000", back), 0);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(std::memcmp(back.data(), mine.data(), 3 * 48), 0);
  EXPECT_EQ(back[2].Text(), "\xc2\xf2\xc8\xeb");
  // Saving what was read writes the same bytes.
  EXPECT_EQ(store.SaveLines(true, 0, "600000", back), 3);
  store.Close();
  EXPECT_EQ(Bytes(sh()), b);
  // The other market's file is untouched.
  EXPECT_EQ(Bytes(sz()).size(), 24584u);
}

TEST_F(SelfLineStoreTest, FreeEntryIsTakenOverBeforeAppending) {
  std::vector<SelfLineRecord> lines;
  const std::vector<SelfLineRecord> one = {Line(1, 1704178800, 10, 0, 0)};
  for (const char* code : {"000001", "000002", "000003"}) {
    const int e = store.LoadLines(false, code, lines);
    store.SaveLines(false, e, code, one);
  }
  EXPECT_EQ(store.EntryCount(false), 3);
  // 000002 deletes its last line: its entry becomes free for the next new stock.
  EXPECT_EQ(store.SaveLines(false, 1, "000002", {}), 0);
  EXPECT_EQ(store.LoadLines(false, "300001", lines), 1);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(store.EntryCount(false), 3);
  // No free entry left: the next one is appended.
  store.SaveLines(false, 1, "300001", one);
  // 3 is the next index after entries 0 to 2, so appending raises the count to 4.
  EXPECT_EQ(store.LoadLines(false, "300002", lines), 3);
  EXPECT_EQ(store.EntryCount(false), 4);
  // The others keep their entries.
  EXPECT_EQ(store.LoadLines(false, "000003", lines), 2);
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(SelfLineStoreTest, CountAboveFortyEightReadsAsNoLines) {
  std::vector<SelfLineRecord> lines;
  store.LoadLines(true, "600000", lines);
  store.SaveLines(true, 0, "600000", {Line(2, 1, 1, 1, 1)});
  store.Close();
  {
    // Overwrites entry 0's line count at offset 16 with 49, one above what its block can hold.
    std::fstream f(sh(), std::ios::in | std::ios::out | std::ios::binary);
    const int32_t n = 49;
    f.seekp(16);
    f.write(reinterpret_cast<const char*>(&n), 4);
  }
  store.Open(sh(), sz());
  // The stock still maps to entry 0, but its count is rejected, so no records are read.
  EXPECT_EQ(store.LoadLines(true, "600000", lines), 0);
  EXPECT_TRUE(lines.empty());
  // A list above 48 is never written.
  std::vector<SelfLineRecord> many(49, Line(2, 1, 1, 1, 1));
  EXPECT_EQ(store.SaveLines(true, 0, "600000", many), 0);
}

TEST_F(SelfLineStoreTest, DamagedHeadIsKeptAsideAndStartedAfresh) {
  store.Close();
  // Each value is written as the head's entry count: 2049 exceeds the 2048 entries and -1 is
  // negative.
  for (int32_t bad : {2049, -1}) {
    {
      std::fstream f(sh(), std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(4);
      f.write(reinterpret_cast<const char*>(&bad), 4);
    }
    store.Open(sh(), sz());
    EXPECT_TRUE(store.IsOpen(true));
    EXPECT_EQ(store.EntryCount(true), 0);
    store.Close();
    // Each damaged file is moved aside under a self_LINE.DAT.bad name and replaced by a new empty
    // one, so the two rounds leave two files aside.
    EXPECT_EQ(Bytes(sh()).size(), 24584u);
  }
  int aside = 0;
  for (const auto& e : std::filesystem::directory_iterator(root.path() + "/data/sh"))
    aside += e.path().filename().string().rfind("self_LINE.DAT.bad", 0) == 0;
  EXPECT_EQ(aside, 2);
}

TEST_F(SelfLineStoreTest, FullIndexRefusesANewStockAndKeepsSlotZero) {
  std::vector<SelfLineRecord> lines;
  const std::vector<SelfLineRecord> one = {Line(2, 7, 1, 1, 2)};
  // Fills all 2048 entries with one stock each; LoadLines returns k because each new code takes
  // the next slot.
  for (int k = 0; k < 2048; ++k) {
    const std::string code = std::to_string(600000 + k);
    ASSERT_EQ(store.LoadLines(true, code, lines), k);
    store.SaveLines(true, k, code, one);
  }
  // With no free slot LoadLines returns -1, and saving to entry -1 writes nothing.
  EXPECT_EQ(store.LoadLines(true, "688999", lines), -1);
  EXPECT_EQ(store.SaveLines(true, -1, "688999", one), 0);
  EXPECT_EQ(store.EntryCount(true), 2048);
  // Entry 0 keeps its one line, the record whose time1 is 7.
  EXPECT_EQ(store.LoadLines(true, "600000", lines), 0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].time1, 7);
}

TEST(SelfLineRecordText, KeepsAtMostThirtyOneBytes) {
  SelfLineRecord r{};
  // Text longer than 31 bytes is cut to its first 31.
  r.SetText(std::string(40, 'x'));
  EXPECT_EQ(r.Text(), std::string(31, 'x'));
  r.SetText("abc");
  EXPECT_EQ(r.Text(), "abc");
}

}  // namespace
