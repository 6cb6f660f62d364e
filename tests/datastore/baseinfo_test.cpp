/*
 * Checks the base-information store kept in cfg/company.dat: its size and header words when
 * created, keyed lookup, creation order, rebuilding a file that was left open, growth, handling of
 * a bad magic word, and the two F10 text parsers. Most tests drive CBaseInfoData directly. Some go
 * through CRealTimeData, which links stock-table records to base records and imports F10 text into
 * them. The fixture's PromptRecorder captures notices and questions so tests can count them. Files
 * are read back with raw byte reads at fixed offsets to check the header.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "datastore/quotes/baseinfo.h"
#include "datastore/quotes/realtimedata.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "prompt_recorder.h"
#include "support/tempdir.h"

namespace {

// Reads a 4-byte integer in native byte order at a byte offset; if the file cannot be opened, the
// read does nothing and the result stays 0.
int32_t ReadInt(const std::string& path, long long offset) {
  std::ifstream f(path, std::ios::binary);
  f.seekg(offset);
  int32_t v = 0;
  f.read(reinterpret_cast<char*>(&v), 4);
  return v;
}

// Zero-pads to six digits, so 42 gives "000042"; the 8-byte buffer holds the six digits and the
// terminator, which covers every number the tests pass.
std::string Code6(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06d", n);
  return buf;
}

class BaseInfoTest : public ::testing::Test {
 protected:
  std::string File() const { return root.file("cfg/company.dat"); }
  // Converts the UTF-8 text to GBK before writing; the directory part, cut at the last '/', is
  // created first.
  void WriteF10(const std::string& rel, const std::string& utf8) {
    std::string path = root.file(rel);
    zv::MakeDirs(path.substr(0, path.rfind('/')));
    std::ofstream(path, std::ios::binary) << zv::Utf8ToGbk(utf8);
  }
  // A store of one record whose magic word was then overwritten with magic.
  void WriteStoreWithMagic(int32_t magic) {
    {
      // The inner scope destroys the store, so its file is closed and written before the fstream
      // below opens it.
      CBaseInfoData s;
      s.Open("");
      BaseInfoRecord* r = nullptr;
      s.FindOrCreate("600000", 1, r);
    }
    // Opening with in|out does not truncate, so only bytes 0..3 change and the record created
    // above stays in the file.
    std::fstream f(File(), std::ios::binary | std::ios::in | std::ios::out);
    f.write(reinterpret_cast<const char*>(&magic), 4);
  }
  zvtest::TempRoot root;
  zvtest::PromptRecorder prompts;
};

TEST_F(BaseInfoTest, NewStoreSizeAndStateWords) {
  {
    CBaseInfoData s;
    // Open returns 1 on success. 4800040 is 40 header bytes plus 2000 records of 2400 bytes each,
    // matching the 40 + capacity × 2400 formula used further down.
    ASSERT_EQ(s.Open(""), 1);
    EXPECT_EQ(zv::FileSize(File()), 4800040);
    EXPECT_EQ(ReadInt(File(), 0), 12345678);
    EXPECT_EQ(ReadInt(File(), 4), 87654321);
    EXPECT_EQ(ReadInt(File(), 12), 2000);
    EXPECT_EQ(ReadInt(File(), 16), 80);
    EXPECT_EQ(s.GetRecordCount(), 0);
  }
  // Once the store is destroyed the word at offset 4 equals the magic word; while it was open it
  // held 87654321, the value the crash test below relies on.
  EXPECT_EQ(ReadInt(File(), 4), 12345678);
}

TEST_F(BaseInfoTest, RecordsCreatedInAnyOrderAreFoundAndKeepCreationOrder) {
  // The codes are out of key order, and the kinds differ, so lookup cannot depend on insertion
  // order.
  const char* codes[] = {"600010", "000001", "600000", "300001", "1A0001"};
  const int kinds[] = {1, 4, 1, 4, 0};
  {
    CBaseInfoData s;
    s.Open("");
    for (int i = 0; i < 5; ++i) {
      BaseInfoRecord* r = nullptr;
      ASSERT_EQ(s.FindOrCreate(codes[i], kinds[i], r), 1);
      r->fin.totalShares = static_cast<float>(i + 1);
    }
    BaseInfoRecord* r = nullptr;
    // A known code under a different kind is a different key; a failed Find resets r to nullptr.
    EXPECT_EQ(s.Find("600000", 4, r), 0);
    EXPECT_EQ(r, nullptr);
    // Keys are the kind as two digits followed by the code, so kind 0 with "1A0001" gives
    // "001A0001"; record numbers follow creation order, not key order.
    EXPECT_STREQ(s.GetRecordAt(1)->key, "04000001");
    EXPECT_STREQ(s.GetRecordAt(4)->key, "001A0001");
  }
  // A second open must find every record from the file, and RecordNumber must still equal the
  // creation index.
  CBaseInfoData s;
  s.Open("");
  for (int i = 0; i < 5; ++i) {
    BaseInfoRecord* r = nullptr;
    ASSERT_EQ(s.Find(codes[i], kinds[i], r), 1) << codes[i];
    EXPECT_EQ(r->fin.totalShares, static_cast<float>(i + 1));
    EXPECT_EQ(s.RecordNumber(r), i);
  }
}

TEST_F(BaseInfoTest, StoreLeftOpenIsRebuiltBySorting) {
  zvtest::TempDir crashed;
  {
    CBaseInfoData s;
    s.Open("");
    BaseInfoRecord* r = nullptr;
    s.FindOrCreate("600010", 1, r);
    s.FindOrCreate("600001", 1, r);
    // r still points to the record of 600001 here; only the imported field is set, and the
    // restored field is checked after reopening.
    r->fin.netAssetsPerShareImported = 3.5f;
    s.FindOrCreate("000001", 4, r);
    std::filesystem::create_directories(crashed.file("cfg"));
    // The copy is taken while s is still open, so the copied state word still says open, as the
    // assertion below checks.
    std::filesystem::copy_file(File(), crashed.file("cfg/company.dat"));
  }
  ASSERT_EQ(ReadInt(crashed.file("cfg/company.dat"), 4), 87654321);
  // Points the data root at the crashed copy so that Open reads that file instead of the
  // fixture's.
  zv::SetDataRoot(crashed.path());
  CBaseInfoData s;
  ASSERT_EQ(s.Open(""), 1);
  BaseInfoRecord* r = nullptr;
  ASSERT_EQ(s.Find("600001", 1, r), 1);
  EXPECT_EQ(r->fin.netAssetsPerShare, 3.5f);  // the kept copy restored
  EXPECT_EQ(s.Find("600010", 1, r), 1);
  EXPECT_EQ(s.Find("000001", 4, r), 1);
  BaseInfoRecord* n = nullptr;
  // The three surviving records occupy numbers 0..2, so a new record must take number 3.
  ASSERT_EQ(s.FindOrCreate("600005", 1, n), 1);
  EXPECT_EQ(s.RecordNumber(n), 3);  // no record in use is overwritten
}

TEST_F(BaseInfoTest, OpeningWithFewFreeRecordsAddsAHundred) {
  {
    CBaseInfoData s;
    s.Open("");
    // 1950 records in a capacity of 2000 leave 50 free; on the next open the capacity grows by
    // 100, to 2100, so the file becomes 40 + 2100 × 2400 = 5040040 bytes.
    for (int i = 0; i < 1950; ++i) {
      BaseInfoRecord* r = nullptr;
      ASSERT_EQ(s.FindOrCreate(Code6(i).c_str(), 4, r), 1);
    }
  }
  CBaseInfoData s;
  s.Open("");
  EXPECT_EQ(s.GetFileHeader()->capacity, 2100);
  EXPECT_EQ(zv::FileSize(File()), 40 + 2100LL * 2400);
}

TEST_F(BaseInfoTest, GrowingKeepsEveryStockLinkedToItsOwnRecord) {
  CRealTimeData t;
  t.Open("");
  // 2001 stocks exceed the initial capacity of 2000, so the store grows during the loop. The
  // second loop reads every link again, so a link still aimed at a record from before the growth
  // would show a wrong totalShares or key.
  const int n = 2001;
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(t.AddOrRenameStock(Code6(i).c_str(), "", "", 4), 1);
    BaseInfoRecord* b = nullptr;
    ASSERT_EQ(t.GetBaseInfo(Code6(i).c_str(), 4, b), 1) << i;
    b->fin.totalShares = static_cast<float>(i);
  }
  EXPECT_EQ(t.BaseInfo().GetFileHeader()->capacity, 2100);
  for (int i = 0; i < n; ++i) {
    StockRecord* r = nullptr;
    ASSERT_EQ(t.FindStock(Code6(i).c_str(), r, 4), 1);
    BaseInfoRecord* b = t.LinkedBaseInfo(r);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->fin.totalShares, static_cast<float>(i));
    EXPECT_EQ(std::string(b->key), "04" + Code6(i));
  }
}

TEST_F(BaseInfoTest, WrongMagicIsKeptAsideAndReported) {
  // With magic 42 the store still opens, but empty. The damaged file is renamed with the prefix
  // company.dat.bad., and exactly one notice is sent.
  WriteStoreWithMagic(42);
  CBaseInfoData s;
  ASSERT_EQ(s.Open(""), 1);
  EXPECT_EQ(s.GetRecordCount(), 0);
  int kept = 0;
  for (auto& e : std::filesystem::directory_iterator(root.file("cfg")))
    kept += e.path().filename().string().rfind("company.dat.bad.", 0) == 0;
  EXPECT_EQ(kept, 1);
  ASSERT_EQ(prompts.notified.size(), 1u);
}

// A read-only store (a reading command beside the terminal) refuses a damaged file, says so and
// leaves it where it is: setting it aside is a write.
TEST_F(BaseInfoTest, ReadOnlyStoreLeavesADamagedFileWhereItIs) {
  WriteStoreWithMagic(42);
  std::string damaged;
  ASSERT_TRUE(zv::ReadWholeFile(File(), damaged));
  CBaseInfoData s;
  s.SetReadOnly(true);
  // In read-only mode Open returns 0. The bytes must be identical afterwards, and cfg must hold a
  // single entry, so no .bad copy was made.
  EXPECT_EQ(s.Open(""), 0);
  std::string now;
  ASSERT_TRUE(zv::ReadWholeFile(File(), now));
  EXPECT_TRUE(now == damaged);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.file("cfg")), std::filesystem::directory_iterator()),
            1);
  ASSERT_EQ(prompts.notified.size(), 1u);
  EXPECT_EQ(zv::GbkToUtf8(prompts.notified[0]), "cfg/company.dat 已损坏；只读使用，文件留在原处未改动。");
}

TEST_F(BaseInfoTest, OldMagicIsAccepted) {
  // 55555555 opens silently: the record written before the overwrite is found, and no notice is
  // sent.
  WriteStoreWithMagic(55555555);
  CBaseInfoData s;
  s.Open("");
  BaseInfoRecord* r = nullptr;
  EXPECT_EQ(s.Find("600000", 1, r), 1);
  EXPECT_TRUE(prompts.notified.empty());
}

// ---- F10 -------------------------------------------------------------------------------------

const char* const kBarTable =
    "博经闻 上市公司资料 600000\r\n"
    "\r\n"
    "二、股本结构情况\r\n"
    "名称＼年度          │2003-06-30│2002-12-31│\r\n"
    "总股本(万股)        │ 391500.00│ 391500.00│\r\n"
    "流通Ａ股(万股)      │  91500.50│  91500.00│\r\n"
    "职工股(万股)        │        --│          │\r\n"
    "每股净值(元)        │      3.52│      3.40│\r\n"
    "\r\n"
    "三、\\t资产负债表\r\n"
    "总资产(万元)        │ 12345.60 │\r\n"
    "股东权益比率(％)    │   45.5   │\r\n"
    "\r\n"
    "四、利润及利润分配表\r\n"
    "每股收益(元)        │      0.12│\r\n"
    "净利润(万元)        │   4698.00│\r\n"
    "\r\n"
    "注：年中期指标未经审计\r\n";

TEST_F(BaseInfoTest, BarTableTextFillsTheFinancialBlock) {
  BaseInfoRecord rec{};
  // Values of the 万 layout go in as they are. "--" in the employee row gives 0. The per-share net
  // value fills both the parsed field and the imported copy.
  CBaseInfoData::ParseBarTableF10(zv::Utf8ToGbk(kBarTable), &rec);
  EXPECT_FLOAT_EQ(rec.fin.totalShares, 391500.0f);
  EXPECT_FLOAT_EQ(rec.fin.tradableAShares, 91500.5f);
  EXPECT_FLOAT_EQ(rec.fin.employeeShares, 0.0f);
  EXPECT_FLOAT_EQ(rec.fin.netAssetsPerShare, 3.52f);
  EXPECT_FLOAT_EQ(rec.fin.netAssetsPerShareImported, 3.52f);
  EXPECT_FLOAT_EQ(rec.fin.totalAssets, 12345.6f);  // no unit change in this layout
  EXPECT_FLOAT_EQ(rec.fin.equityRatio, 45.5f);
  EXPECT_FLOAT_EQ(rec.fin.netProfit, 4698.0f);
  EXPECT_FLOAT_EQ(rec.fin.earningsPerShare, 0.24f);  // half-year figure doubled
}

// Pads by size() to fixed widths of 24 and 44: "|short" gets 18 spaces. size() counts UTF-8 bytes,
// so the column positions the parser sees after the GBK conversion differ on lines with Chinese
// labels.
std::string PipeLine(const std::string& label, const std::string& value) {
  std::string line = "|" + label;
  while (line.size() < 24) line += ' ';
  line += "|" + value;
  while (line.size() < 44) line += ' ';
  line += "|2002-12-31      |";
  return line + "\r\n";
}

TEST_F(BaseInfoTest, PipeTableTextFillsTheFinancialBlockInTenThousands) {
  std::string text = "万国股市测评 个股资料 000001\r\n";
  text += "=主要财务指标=\r\n";
  text += PipeLine("-------------------", "----------------");
  text += PipeLine("指标(单位:千元)", " 2003-06-30");
  text += PipeLine("每股收益    (元)", " 0.1200 yuan");
  text += PipeLine("净利润", " 12340");
  text += PipeLine("未分配利润", " 50000");
  text += PipeLine("short", "1");
  text += "|x|1\r\n";  // 49 characters or fewer: passed over
  text += "\r\n";
  text += "=股本结构=\r\n";
  text += PipeLine("总股本", " 391500");
  text += PipeLine("流通Ａ股", "  91500.5 ");
  text += " 代码:000001 the section ends here\r\n";
  text += PipeLine("国有股", " 777");
  text += "=经营业绩=\r\n";
  text += PipeLine("主营收入", " 20000");
  text += "\r\n";
  text += "=公司资产负债情况=\r\n";
  text += PipeLine("总资产", " 99990");
  text += PipeLine("资本公积金", " 123456789012345678901234567890123456789012");
  BaseInfoRecord rec{};
  CBaseInfoData::ParsePipeTableF10(zv::Utf8ToGbk(text), &rec);
  // Money rows under the 千元 header come out divided by ten: 12340 becomes 1234 and 50000 becomes
  // 5000.
  EXPECT_FLOAT_EQ(rec.fin.earningsPerShare, 0.12f);
  EXPECT_FLOAT_EQ(rec.fin.netProfit, 1234.0f);
  EXPECT_FLOAT_EQ(rec.fin.undistributedProfit, 5000.0f);
  EXPECT_FLOAT_EQ(rec.fin.totalShares, 391500.0f);  // shares keep their unit
  EXPECT_FLOAT_EQ(rec.fin.tradableAShares, 91500.5f);
  EXPECT_FLOAT_EQ(rec.fin.stateShares, 0.0f);  // after the code line
  EXPECT_FLOAT_EQ(rec.fin.mainRevenue, 2000.0f);
  EXPECT_FLOAT_EQ(rec.fin.totalAssets, 9999.0f);
  EXPECT_FLOAT_EQ(rec.fin.capitalReserve, 0.0f);  // out of range: not a number
  // Derived after both sections are read: undistributed profit over total shares, 5000 / 391500.
  EXPECT_FLOAT_EQ(rec.fin.undistributedPerShare, 5000.0f / 391500.0f);
}

TEST_F(BaseInfoTest, ImportThroughTheTableReadsTheStocksFile) {
  // F10 files are looked up under data/sh/f10 or data/sz/f10, by code and kind.
  WriteF10("data/sh/f10/600000.TXT", kBarTable);
  WriteF10("data/sz/f10/000001.TXT", "某公司资料\r\n二、股本结构情况\r\n总股本(万股) │ 5│\r\n");
  CRealTimeData t;
  t.Open("");
  t.AddOrRenameStock("600000", "", "", 1);
  t.AddOrRenameStock("000001", "", "", 4);
  t.AddOrRenameStock("000002", "", "", 4);
  StockRecord* r = nullptr;
  t.FindStock("600000", r, 1);
  t.ImportStockF10(r);
  BaseInfoRecord* b = t.LinkedBaseInfo(r);
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(b->fin.totalShares, 391500.0f);

  t.FindStock("000001", r, 4);
  t.ImportStockF10(r);  // no vendor banner: nothing parsed
  b = t.LinkedBaseInfo(r);
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(b->fin.totalShares, 0.0f);
  // ImportF10Text returns 0 when nothing is parsed, when the file is missing, and for a code
  // holding a path part.
  EXPECT_EQ(t.BaseInfo().ImportF10Text("000001", 4, b), 0);
  EXPECT_EQ(t.BaseInfo().ImportF10Text("000002", 4, b), 0);  // missing file
  EXPECT_EQ(t.BaseInfo().ImportF10Text("../600000", 1, b), 0);
  // None of these imports may ask the user anything.
  EXPECT_TRUE(prompts.asked.empty());
}

}  // namespace
