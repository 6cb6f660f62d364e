// The sector store file, its stock records, sectors and members.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "block_fixture.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/paths.h"

namespace {

using zvtest::BlockFixture;

// Expected prompt texts are written in UTF-8 and converted to GBK, so they compare byte for byte
// with the GBK notices the store records.
std::string G(const char* utf8) { return zv::Utf8ToGbk(utf8); }

// The read's result is ignored. Callers check the size or content of what comes back instead of
// relying on the read succeeding.
std::string ReadFile(const std::string& rel) {
  std::string s;
  zv::ReadWholeFile(zv::StorePath(rel), s);
  return s;
}

// ASSERT_TRUE inside a helper only returns from the helper. A failed write marks the test failed
// but does not stop the calling test.
void WriteFile(const std::string& rel, const std::string& data) {
  ASSERT_TRUE(zv::WriteFileAtomic(zv::StorePath(rel), data.data(), data.size()));
}

BlockFileHeader HeaderOf(const std::string& bytes) {
  BlockFileHeader h{};
  std::memcpy(&h, bytes.data(), sizeof h);
  return h;
}

// Returns a pointer into the string itself, so edits made through it change the bytes that are
// later written back. The pointer is valid only while the string is not resized.
BlockStockRecord* RecordIn(std::string& bytes, int n) {
  return reinterpret_cast<BlockStockRecord*>(bytes.data() + CBlockStore::kRecordsOffset + n * sizeof(BlockStockRecord));
}

using BlockStore = BlockFixture;

TEST_F(BlockStore, AFreshRootGetsAnEmptyStoreAndTheDefaultFiles) {
  std::string bytes = ReadFile("cfg\\block.dat");
  // The fresh file is exactly the fixed part. Capacity is 0, so no stock records follow the 1024
  // sector slots.
  ASSERT_EQ(bytes.size(), 337948u);
  BlockFileHeader h = HeaderOf(bytes);
  EXPECT_EQ(h.magic, 12345678u);
  EXPECT_EQ(h.state, 87654321u);  // open
  EXPECT_EQ(h.count, 0);
  EXPECT_EQ(h.capacity, 0);
  for (int i = 0; i < CBlockStore::kMaxBlocks; ++i) {
    uint32_t state;
    // Sector slots start at byte 28 and take 328 bytes each. Their first word is the slot state,
    // and every slot of an empty store reads 0xFFFFFFFF.
    std::memcpy(&state, bytes.data() + 28 + i * 328, 4);
    ASSERT_EQ(state, 0xFFFFFFFFu) << i;
  }
  EXPECT_TRUE(zv::FileExists(zv::StorePath("cfg\\block.def")));
  EXPECT_EQ(prompts.notified.size(), 2u);  // both missing files were reported
  EXPECT_EQ(Store().GetBlockCount(), 0);
  // Only the closed file is read back here, to see what the clean close wrote.
  Store().Close();
  EXPECT_EQ(HeaderOf(ReadFile("cfg\\block.dat")).state, 12345678u);
}

// Blank lines are dropped, both CRLF and LF endings are split, and a long line is cut to whole
// characters.
TEST_F(BlockStore, BlockDefLinesAreKeptInOrderAndCutAtACharacterBoundary) {
  CloseAll();
  std::string longLine = "[[";
  // The line is 2 + 40×2 = 82 bytes, and each character starts at an even offset (2, 4 … 78). A
  // 79-byte cut would keep only the lead byte at offset 78, so the line is cut back to 78 bytes.
  for (int i = 0; i < 40; ++i) longLine += "\xb0\xa1";  // byte 79 would split a character
  WriteFile("cfg\\block.def", "\r\n[A]\r\n\r\nSector1\n" + longLine + "\n");
  OpenAll();
  const auto& lines = Store().BlockDefLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[A]");
  EXPECT_EQ(lines[1], "Sector1");
  EXPECT_EQ(lines[2], longLine.substr(0, 78));
}

// The second Open runs without a Close in between. It remaps the file and rebuilds the records,
// but the menu lines read by the first Open stay, even though block.def changed.
TEST_F(BlockStore, ASecondOpenRemapsAndRebuildsButKeepsTheMenuLines) {
  WriteFile("cfg\\block.def", "[A]\r\n");
  Store().Close();
  Store().Open("");
  ASSERT_EQ(Store().BlockDefLines(), std::vector<std::string>{"[A]"});
  // The mark gives the file a record that must still be found after the second Open.
  Store().SetChooseMark("600000", KIND_SH_A);
  WriteFile("cfg\\block.def", "[B]\r\n");
  std::filesystem::remove(zv::StorePath("log.txt"));
  Store().Open("");
  EXPECT_EQ(Store().BlockDefLines(), std::vector<std::string>{"[A]"});
  EXPECT_NE(ReadFile("log.txt").find("InsertStockItemCorrect"), std::string::npos);
  BlockStockRecord* r = nullptr;
  EXPECT_TRUE(Store().FindBlockStock("600000", KIND_SH_A, r));
}

TEST_F(BlockStore, AnUncleanFileIsRebuiltFromItsRecordsAtOpen) {
  for (const char* code : {"600001", "000002", "600000"})
    ASSERT_TRUE(Store().SetChooseMark(code, GetStockKind(code[0] == '6' ? MARKET_SH : MARKET_SZ, code)));
  // What a crash leaves: the open word, ordinals that were never written, a repeated record.
  std::string crashed = ReadFile("cfg\\block.dat");
  ASSERT_EQ(HeaderOf(crashed).state, 87654321u);
  // Zeroed ordinals stand for ordinals never written. Only the rebuild from the records themselves
  // can recover the order.
  for (int i = 0; i < 3; ++i) RecordIn(crashed, i)->ordinal = 0;
  *RecordIn(crashed, 3) = *RecordIn(crashed, 0);
  // The copy differs from record 0 only in its watch mark. The rebuild keeps one record per key,
  // so the count goes from the 4 claimed in the header to 3.
  RecordIn(crashed, 3)->watchMark = 0xFFFF;
  BlockFileHeader h = HeaderOf(crashed);
  h.count = 4;
  std::memcpy(crashed.data(), &h, sizeof h);
  CloseAll();
  WriteFile("cfg\\block.dat", crashed);
  std::filesystem::remove(zv::StorePath("log.txt"));
  OpenAll();

  std::string log = ReadFile("log.txt");
  EXPECT_NE(log.find("InsertStockItemCorrect"), std::string::npos);
  EXPECT_NE(log.find("stock count:4"), std::string::npos);
  EXPECT_EQ(Store().GetStockRecordCount(), 3);
  EXPECT_EQ(Store().GetHeader()->count, 3);
  std::vector<StockListItem> marked;
  Store().GetChooseMarkedStocks(marked);
  ASSERT_EQ(marked.size(), 3u);  // key order: kind prefix, then code
  EXPECT_STREQ(marked[0].code, "600000");
  EXPECT_STREQ(marked[1].code, "600001");
  EXPECT_STREQ(marked[2].code, "000002");
  // New records go after the kept ones and do not overwrite them.
  ASSERT_TRUE(Store().SetChooseMark("600010", KIND_SH_A));
  EXPECT_EQ(Store().GetChooseMarkCount(), 4);
}

// A header whose state is 12345678 opens by the stored ordinals, with no rebuild. The magic
// 55555555 is accepted as well as 12345678.
TEST_F(BlockStore, ACleanFileOpensByOrdinalsAndTheOtherMagicIsAccepted) {
  for (const char* code : {"600003", "600001", "600002"}) Store().SetChooseMark(code, KIND_SH_A);
  CloseAll();
  std::string bytes = ReadFile("cfg\\block.dat");
  uint32_t magic = 55555555;
  std::memcpy(bytes.data(), &magic, 4);
  WriteFile("cfg\\block.dat", bytes);
  std::filesystem::remove(zv::StorePath("log.txt"));
  OpenAll();
  EXPECT_NE(ReadFile("log.txt").find("InsertItemPoint"), std::string::npos);
  EXPECT_EQ(ReadFile("log.txt").find("InsertStockItemCorrect"), std::string::npos);
  ASSERT_EQ(Store().GetStockRecordCount(), 3);
  // The records were marked in the order 600003, 600001, 600002, but they come back by key.
  // 01600001 is first and 01600003 is third.
  EXPECT_STREQ(Store().GetStockRecordAt(0)->key, "01600001");
  EXPECT_STREQ(Store().GetStockRecordAt(2)->key, "01600003");
}

TEST_F(BlockStore, AFileOfAnotherKindIsKeptAsideAndReplaced) {
  Store().SetChooseMark("600000", KIND_SH_A);
  CloseAll();
  std::string bytes = ReadFile("cfg\\block.dat");
  // Changing the first byte makes the magic neither accepted value. The file is renamed aside, an
  // empty store takes its place and one notice is shown.
  bytes[0] = 1;
  WriteFile("cfg\\block.dat", bytes);
  prompts.notified.clear();
  OpenAll();
  EXPECT_EQ(prompts.notified.size(), 1u);
  EXPECT_EQ(Store().GetStockRecordCount(), 0);
  int aside = 0;
  for (auto& e : std::filesystem::directory_iterator(zv::StorePath("cfg\\")))
    aside += e.path().filename().string().rfind("block.dat.bad.", 0) == 0;
  EXPECT_EQ(aside, 1);
}

// The capacity grows in steps of 50. The first record sets it to 50, and the 51st grows it to 100,
// making the file 337948 + 100×164 = 354348 bytes.
TEST_F(BlockStore, AFullStoreGrowsAndKeepsEveryRecordAfterCloseAndReopen) {
  auto code = [](int i) { return std::to_string(600000 + i); };
  ASSERT_TRUE(Store().SetChooseMark(code(0).c_str(), KIND_SH_A));
  EXPECT_EQ(Store().GetHeader()->capacity, 50);
  for (int i = 1; i < 50; ++i) ASSERT_TRUE(Store().SetChooseMark(code(i).c_str(), KIND_SH_A));
  EXPECT_EQ(zv::FileSize(zv::StorePath("cfg\\block.dat")), 337948 + 50 * 164);
  ASSERT_TRUE(Store().SetChooseMark(code(50).c_str(), KIND_SH_A));
  EXPECT_EQ(Store().GetHeader()->capacity, 100);
  EXPECT_EQ(zv::FileSize(zv::StorePath("cfg\\block.dat")), 337948 + 100 * 164);
  Reopen();
  EXPECT_EQ(Store().GetStockRecordCount(), 51);
  for (int i = 0; i <= 50; ++i) {
    BlockStockRecord* r = nullptr;
    ASSERT_TRUE(Store().FindBlockStock(code(i).c_str(), KIND_SH_A, r)) << i;
    // A watch mark of 63 means marked, and 0xFFFF in the first sector entry means the stock is in
    // no sector.
    EXPECT_EQ(r->watchMark, 63);
    EXPECT_EQ(r->sectors[0], 0xFFFF);
  }
}

TEST_F(BlockStore, UnusedRecordsVanishAtACleanClose) {
  AddStock("600000", KIND_SH_A, 100, 50, {10, 10});
  std::string sector;
  ASSERT_TRUE(Store().AddNewBlock("S", 2, {Item("600000", KIND_SH_A)}, &sector));
  for (const char* c : {"600001", "600002", "600003"}) Store().SetChooseMark(c, KIND_SH_A);
  // 600002 is now unmarked and in no sector, so it is dropped at the clean close. 600000 is
  // unmarked too, but its sector membership keeps it.
  Store().RemoveChooseStock("600002", KIND_SH_A);
  Store().RemoveChooseStock("600000", KIND_SH_A);  // still in a sector
  // Unmarking does not remove a record at once, so all four remain until Close.
  EXPECT_EQ(Store().GetStockRecordCount(), 4);
  CloseAll();
  std::string bytes = ReadFile("cfg\\block.dat");
  ASSERT_EQ(HeaderOf(bytes).state, 12345678u);
  ASSERT_EQ(HeaderOf(bytes).count, 3);
  std::vector<std::string> keys;
  for (int i = 0; i < 3; ++i) keys.push_back(RecordIn(bytes, i)->key);
  // The keys are sorted here because this test does not check the order in which the kept records
  // are written.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"01600000", "01600001", "01600003"}));
  OpenAll();
  BlockStockRecord* r = nullptr;
  EXPECT_FALSE(Store().FindBlockStock("600002", KIND_SH_A, r));
  ShowStoreNotices();
  ASSERT_TRUE(Store().FindBlockStock("600000", KIND_SH_A, r));
  // A record's sector entries hold sector numbers, the slot index parsed from the 8Kxxxx code.
  EXPECT_EQ(r->sectors[0], CodeToNumber(sector));
  // The stock table links to the moved records.
  EXPECT_EQ(Store().LinkedRecord(Find("600000", KIND_SH_A)), r);
}

// 1024 slots are coded 8K0000 to 8K1023. When every slot is taken, the next add is refused with
// one prompt and the count stays at 1024.
TEST_F(BlockStore, The1024thSectorIsCreatedThe1025thRefusedAndAFreedSlotReused) {
  for (int i = 0; i < 1024; ++i) ASSERT_TRUE(Store().AddNewBlock("B" + std::to_string(i), 2, {})) << i;
  EXPECT_TRUE(prompts.asked.empty());
  EXPECT_FALSE(Store().AddNewBlock("one more", 2, {}));
  ShowStoreNotices();
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0], G("没有可增加板块数，请删除某些不用板块后再增加新板块!"));
  EXPECT_EQ(Store().GetBlockCount(), 1024);

  ASSERT_TRUE(Store().DeleteBlockAndStock("8K0005"));
  EXPECT_EQ(Find("8K0005", KIND_SECTOR), nullptr);
  // The freed slot 5 is the only free one, and the next add takes it. It reuses the code 8K0005
  // and creates a new pseudo-stock named after the sector.
  EXPECT_EQ(Store().FindFreeBlockSlot(), 5);
  std::string code;
  ASSERT_TRUE(Store().AddNewBlock("again", 2, {}, &code));
  EXPECT_EQ(code, "8K0005");
  BlockRecord* b = nullptr;
  ASSERT_TRUE(Store().FindBlockByName(b, "again"));
  EXPECT_STREQ(b->code, "8K0005");
  StockRecord* p = Find("8K0005", KIND_SECTOR);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "again");
}

// FindBlockByCode needs the exact code of an occupied slot. GetBlockByCode needs only a number
// from 0 to 1023 after "8K", so "8K00001" parses to 1 and "8K1023" passes although slot 1023 is
// empty.
TEST_F(BlockStore, SlotLookupsByCodeNameAndNumber) {
  ASSERT_TRUE(Store().AddNewBlock("A", 0, {}));
  ASSERT_TRUE(Store().AddNewBlock("B", 1, {}));
  BlockRecord* b = nullptr;
  struct Row {
    const char* code;
    bool byCode, byNumber;
  } rows[] = {{"8K0001", true, true}, {"8K1023", false, true}, {"8K1024", false, false},
              {"8K", false, false},   {"8Kx1", false, false},  {"8K00001", false, true}};
  for (const Row& r : rows) {
    EXPECT_EQ(Store().FindBlockByCode(b, r.code) == 1, r.byCode) << r.code;
    EXPECT_EQ(Store().GetBlockByCode(b, r.code) == 1, r.byNumber) << r.code;
  }
  EXPECT_TRUE(Store().BlockNameExists("B"));
  // The second argument excludes that slot from the name check. Excluding 8K0001, the slot that
  // holds "B", finds no other "B"; excluding 8K0000 still finds it.
  EXPECT_FALSE(Store().BlockNameExists("B", "8K0001"));
  ShowStoreNotices();
  EXPECT_TRUE(Store().BlockNameExists("B", "8K0000"));
  // Names are compared case by case, so "b" does not match "B".
  EXPECT_FALSE(Store().BlockNameExists("b"));
  ShowStoreNotices();
  EXPECT_STREQ(Store().GetBlockAt(1)->name, "B");
  // Only slots 0 and 1 hold sectors, so index 2 gives null.
  EXPECT_EQ(Store().GetBlockAt(2), nullptr);
  std::vector<std::string> codes, names;
  Store().GetBlockCodeList(codes);
  Store().GetBlockNameList(names);
  EXPECT_EQ(codes, (std::vector<std::string>{"8K0000", "8K0001"}));
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
}

TEST_F(BlockStore, MembersJoinOnceLeaveCleanlyAndKeepTheirWatchMark) {
  StockRecord* s = AddStock("600000", KIND_SH_A, 100, 50, {10, 11, 12});
  AddStock("000001", KIND_SZ_INDEX);
  doc.m_stockData.AddOrRenameStock("600009", "N", "", KIND_SH_A);  // no base information
  Store().SetChooseMark("600000", KIND_SH_A);
  std::string a, b;
  ASSERT_TRUE(Store().AddNewBlock("A", 0, {}, &a));
  ASSERT_TRUE(Store().AddNewBlock("B", 2, {}, &b));

  ASSERT_TRUE(Store().AddStockToBlock(s, a.c_str()));
  // Adding a stock that is already a member returns true but adds no second entry. The count stays
  // 1 and the base sum stays 1100.
  ASSERT_TRUE(Store().AddStockToBlock(s, a.c_str()));  // already a member: nothing changes
  EXPECT_EQ(Store().GetBlockStockCount(a.c_str()), 1);
  BlockRecord* slot = nullptr;
  Store().GetBlockByCode(slot, a.c_str());
  EXPECT_FLOAT_EQ(slot->baseSum, 11.0f * 100);  // second stored close times total shares
  ASSERT_TRUE(Store().AddStockToBlock(s, b.c_str()));

  EXPECT_FALSE(Store().AddStockToBlock(Find("000001", KIND_SZ_INDEX), a.c_str()));
  ShowStoreNotices();
  EXPECT_EQ(prompts.asked.back(), G("指数类将不能增加到板块中!"));
  EXPECT_FALSE(Store().AddStockToBlock(Find("600009", KIND_SH_A), a.c_str()));
  ShowStoreNotices();
  EXPECT_FALSE(Store().AddStockToBlock(s, "8K0077"));  // never created
  ShowStoreNotices();
  EXPECT_EQ(prompts.asked.back(), G("板块代码不正确! 不能从该板块中增加股票"));

  std::vector<StockListItem> of;
  ASSERT_TRUE(Store().GetBlocksOfStock(of, "01600000"));
  ASSERT_EQ(of.size(), 2u);
  // In these items the code field carries the sector's name and the kind field carries its member
  // count.
  EXPECT_STREQ(of[0].code, "A");
  EXPECT_EQ(of[0].kind, 1);  // member count
  EXPECT_STREQ(of[1].code, "B");

  std::vector<StockListItem> members;
  Store().GetStocksOfBlockByName(members, "B");
  ASSERT_EQ(members.size(), 1u);
  EXPECT_STREQ(members[0].code, "600000");
  EXPECT_EQ(members[0].kind, KIND_SH_A);

  // A stock with no record at all is an error. Removing a stock that has a record but is not a
  // member returns true.
  EXPECT_FALSE(Store().RemoveStockFromBlock("600001", KIND_SH_A, a.c_str()));  // no record
  ShowStoreNotices();
  ASSERT_TRUE(Store().RemoveStockFromBlock("600000", KIND_SH_A, a.c_str()));
  ASSERT_TRUE(Store().RemoveStockFromBlock("600000", KIND_SH_A, a.c_str()));  // not a member
  EXPECT_EQ(Store().GetBlockStockCount(a.c_str()), 0);
  EXPECT_FLOAT_EQ(slot->baseSum, 0.0f);
  BlockStockRecord* r = Store().LinkedRecord(s);
  ASSERT_NE(r, nullptr);
  // Removing the stock from A moves B's number up to the first sector entry, and the next entry is
  // 0xFFFF.
  EXPECT_EQ(r->sectors[0], CodeToNumber(b));
  EXPECT_EQ(r->sectors[1], 0xFFFF);
  ASSERT_TRUE(Store().DeleteBlock(b.c_str()));
  EXPECT_EQ(r->sectors[0], 0xFFFF);
  EXPECT_EQ(r->watchMark, 63);
}

// One record holds at most 63 sectors, so the 64th join is refused with a single prompt and no
// member is added.
TEST_F(BlockStore, AStockJoinsAtMost63Sectors) {
  StockRecord* s = AddStock("600000", KIND_SH_A, 100, 50, {10, 11});
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(Store().AddNewBlock("B" + std::to_string(i), 2, {}));
  // This builds the codes 8K0000 to 8K0062, zero-padded to four digits.
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(Store().AddStockToBlock(s, ("8K" + std::string(i < 10 ? "000" : "00") + std::to_string(i)).c_str()));
  prompts.asked.clear();
  EXPECT_FALSE(Store().AddStockToBlock(s, "8K0063"));
  ShowStoreNotices();
  EXPECT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(Store().GetBlockStockCount("8K0063"), 0);
  // The stock was never marked, so its mark still reads 0xFFFF even after 63 joins.
  EXPECT_EQ(Store().LinkedRecord(s)->watchMark, 0xFFFF);
}

// A new member's base price is its second stored close if it has at least two bars. Otherwise it
// is its last close, then its current price, and with nothing known it is -1 and the stock adds
// nothing to the base sum.
TEST_F(BlockStore, AJoiningStockTakesAValidBase) {
  struct Row {
    std::vector<float> closes;
    float price;
    float base;
    float baseSum;
  } rows[] = {
      {{10, 12, 13}, 0, 12, 12},  // its second stored close
      {{9}, 0, 9, 9},             // one bar: its last close
      {{}, 7, 7, 7},              // no bars: its current price
      {{}, 0, -1, 0},             // nothing known: out of the base sum
  };
  int n = 0;
  for (const Row& row : rows) {
    const std::string code = std::to_string(600100 + n);
    StockRecord* s = AddStock(code, KIND_SH_A, 100, 50, row.closes);
    s->price = row.price;
    std::string sector;
    ASSERT_TRUE(Store().AddNewBlock("E" + std::to_string(n++), 2, {Item(code, KIND_SH_A)}, &sector));
    BlockStockRecord* r = nullptr;
    ASSERT_TRUE(Store().FindBlockStock(code.c_str(), KIND_SH_A, r));
    EXPECT_FLOAT_EQ(r->basePrice, row.base) << code;
    BlockRecord* b = nullptr;
    Store().GetBlockByCode(b, sector.c_str());
    EXPECT_FLOAT_EQ(b->baseSum, row.baseSum) << code;
    EXPECT_EQ(b->memberCount, 1);
  }
}

TEST_F(BlockStore, SectorNamesAreCheckedAndCutToTheirFields) {
  // Each bad name is refused with exactly one prompt: empty, either slash, "." or "..", or a
  // control byte.
  for (const char* bad : {"", "a/b", "a\\b", "..", ".", "x\x01y"}) {
    prompts.asked.clear();
    EXPECT_FALSE(Store().AddNewBlock(bad, 2, {})) << bad;
    ShowStoreNotices();
    EXPECT_EQ(prompts.asked.size(), 1u) << bad;
  }
  ASSERT_TRUE(Store().AddNewBlock("X", 2, {}));
  EXPECT_FALSE(Store().AddNewBlock("X", 2, {}));  // duplicate
  ShowStoreNotices();
  EXPECT_EQ(Store().GetBlockCount(), 1);

  // 41 characters of 板: whole in the slot, cut at a character boundary in the pseudo-stock's
  // name (10 bytes) and in a list item's text (79 bytes).
  std::string longName;
  for (int i = 0; i < 41; ++i) longName += "\xb0\xe5";
  AddStock("600000", KIND_SH_A, 100, 50, {10, 10});
  ASSERT_TRUE(Store().AddNewBlock(longName, 2, {Item("600000", KIND_SH_A)}));
  // The slot keeps all 82 bytes. The expected 8 bytes of the pseudo-stock name are 4 whole
  // characters, and 78 of 79 in the list item stops before a split character.
  EXPECT_EQ(std::string(Store().GetBlockAt(1)->name), longName);
  StockRecord* p = Find("8K0001", KIND_SECTOR);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p->name), longName.substr(0, 8));
  std::vector<StockListItem> of;
  Store().GetBlocksOfStock(of, "01600000");
  ASSERT_EQ(of.size(), 1u);
  EXPECT_EQ(std::string(of[0].code), longName.substr(0, 78));
}

TEST_F(BlockStore, AnImportedSectorReplacesOneOfTheSameName) {
  AddStock("600000", KIND_SH_A, 100, 50, {10, 10});
  AddStock("000002", KIND_SZ_A, 100, 50, {10, 10});
  ASSERT_TRUE(Store().AddNewBlock("first", 2, {}));
  ASSERT_TRUE(Store().AddNewBlock("imp", 2, {}));
  // The import file starts with a 4-byte count followed by that many BlockExportEntry records.
  // Each record holds a 6-byte code and a kind.
  std::string file(4, '\0');
  const int32_t count = 3;
  std::memcpy(file.data(), &count, 4);
  for (auto [code, kind] : {std::pair<const char*, int32_t>{"600000", 1}, {"000002", 4}, {"999999", 1}}) {
    BlockExportEntry e{};
    std::memcpy(e.code, code, 6);
    e.kind = kind;
    e.filler[0] = e.filler[1] = ' ';
    file.append(reinterpret_cast<const char*>(&e), sizeof e);
  }
  ASSERT_TRUE(zv::MakeDirs(zv::StorePath("data\\block\\")));
  WriteFile("data\\block\\imp", file);
  BlockRecord* b = nullptr;
  // The stock 999999 is unknown and is skipped, so 2 of the 3 entries become members. The existing
  // "imp" in slot 1 is deleted before the slot is chosen.
  ASSERT_TRUE(Store().CreateBlock(zv::StorePath("data\\block"), "imp", b, 1));
  EXPECT_STREQ(b->code, "8K0001");  // the old "imp" was deleted: its slot is the lowest free
  EXPECT_EQ(b->memberCount, 2);
  EXPECT_EQ(b->weighting, 1);
  EXPECT_EQ(Find("8K0001", KIND_SECTOR), nullptr);  // the caller creates the new pseudo-stock
  EXPECT_EQ(Store().GetBlockCount(), 2);
  // A name that climbs out of the directory is refused.
  EXPECT_FALSE(Store().CreateBlock(zv::StorePath("data\\block"), "../imp", b, 1));
  ShowStoreNotices();
}

// "乗板块": its first character's trail byte is 0x5C, which is no path separator; the import
// reads the file of exactly that name. A real backslash stays refused.
TEST_F(BlockStore, ASectorNameWithTrailByte5CIsAcceptedAndARealBackslashIsNot) {
  AddStock("600000", KIND_SH_A, 100, 50, {10, 10});
  const std::string name = zv::Utf8ToGbk("乗板块");
  // This checks the trail byte the test depends on before the name is used.
  ASSERT_EQ(name.substr(0, 2), "\x81\x5c");
  ASSERT_TRUE(Store().AddNewBlock(name, 2, {}));
  EXPECT_TRUE(Store().BlockNameExists(name.c_str()));
  EXPECT_FALSE(Store().AddNewBlock(zv::Utf8ToGbk("板块\\x"), 2, {}));
  ShowStoreNotices();

  std::string file(4, '\0');
  const int32_t count = 1;
  std::memcpy(file.data(), &count, 4);
  BlockExportEntry e{};
  std::memcpy(e.code, "600000", 6);
  e.kind = KIND_SH_A;
  file.append(reinterpret_cast<const char*>(&e), sizeof e);
  ASSERT_TRUE(zv::WriteFileAtomic(zv::StorePath("") + name, file.data(), file.size()));
  BlockRecord* b = nullptr;
  ASSERT_TRUE(Store().CreateBlock("", name, b, 1));
  EXPECT_EQ(b->memberCount, 1);
}

// DeleteBlock leaves the pseudo-stock in place. A clean reopen removes pseudo-stocks with no
// sector and keeps one per sector, named after it.
TEST_F(BlockStore, PseudoStocksFollowTheSectorsAcrossACleanReopen) {
  ASSERT_TRUE(Store().AddNewBlock("A", 2, {}));
  ASSERT_TRUE(Store().AddNewBlock("B", 2, {}));
  ASSERT_TRUE(Store().DeleteBlock("8K0000"));  // the pseudo-stock is left behind
  ASSERT_NE(Find("8K0000", KIND_SECTOR), nullptr);
  Reopen();
  EXPECT_EQ(Find("8K0000", KIND_SECTOR), nullptr);
  ASSERT_NE(Find("8K0001", KIND_SECTOR), nullptr);
  EXPECT_STREQ(Find("8K0001", KIND_SECTOR)->name, "B");
  EXPECT_EQ(doc.m_stockData.GetStockCount(KIND_SECTOR), 1);
}

}  // namespace
