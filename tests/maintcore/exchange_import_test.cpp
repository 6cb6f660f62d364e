// Exchange files, their pieces, export and import through the K-line store.
#include <filesystem>
#include <fstream>

#include "datastore/maintenance/dataexport.h"
#include "datastore/maintenance/dataimport.h"
#include "datastore/maintenance/exchangefile.h"
#include "maint_fixture.h"
#include "platform/paths.h"

namespace {

using zvtest::MaintFixture;

// The result of ReadWholeFile is ignored, so a failed read shows up only as a content mismatch at
// the caller.
std::string ReadAll(const std::string& p) {
  std::string s;
  zv::ReadWholeFile(p, s);
  return s;
}

class ExchangeTest : public MaintFixture {
 protected:
  // 8K0001 gets bars but is never added to the stock table. Export leaves it out, so files hold
  // two blocks, not three.
  void SeedMarket() {
    AddStock("600000", KIND_SH_A);
    AddStock("000001", KIND_SZ_A);
    Put("600000", KIND_SH_A, {At(2024, 1, 2, 10), At(2024, 1, 3, 10.5f), At(2024, 1, 4, 11)});
    Put("000001", KIND_SZ_A, {At(2024, 1, 3, 8), At(2024, 1, 5, 8.25f)});
    Put("8K0001", KIND_SH_A, {At(2024, 1, 3, 1)});
  }
  // The period runs from 1999 to the fixture clock's present, so every seeded bar falls inside it.
  ExportOptions DayExport(const std::string& file) {
    ExportOptions o;
    o.fileName = file;
    o.from = zv::MakeLocalTime(1999, 1, 1, 1, 1, 1);
    o.to = clock.Now();
    o.days = 6400;
    return o;
  }
  ImportOptions DayImport(const std::string& file) {
    ImportOptions o;
    o.source = file;
    o.from = zv::MakeLocalTime(1999, 1, 1, 1, 1, 1);
    o.to = clock.Now();
    return o;
  }
};

// The first run fails because the out folder does not exist yet; the export does not create
// directories.
TEST_F(ExchangeTest, DayFileLayoutAndSectorsLeftOut) {
  SeedMarket();
  CDataExport x(doc.KlineFiles(), progress);
  std::string shown;
  ASSERT_EQ(RunShown(x, DayExport(root.file("out/data.txt")), &shown), ExportOutcome::kFailed);  // no folder yet
  std::filesystem::create_directories(root.file("out"));
  ASSERT_EQ(RunShown(x, DayExport(root.file("out/data.txt")), &shown), ExportOutcome::kDone);
  // The .txt extension is replaced by .day, and the path actually written is reported back.
  EXPECT_EQ(shown, root.file("out/data.day"));
  std::string f = ReadAll(root.file("out/data.day"));
  // magic, 2 blocks, 8 zero bytes; block: code[8], market, n, bars
  ASSERT_EQ(f.size(), 16u + (16 + 3 * 32) + (16 + 2 * 32));
  uint32_t w[4];
  std::memcpy(w, f.data(), 16);
  EXPECT_EQ(w[0], 0x01F99301u);
  EXPECT_EQ(w[1], 2u);
  EXPECT_EQ(w[2] | w[3], 0u);
  // The code is padded with NULs to eight bytes.
  EXPECT_EQ(std::string(f.data() + 16, 8), std::string("600000\0\0", 8));
  int32_t market, n;
  std::memcpy(&market, f.data() + 24, 4);
  std::memcpy(&n, f.data() + 28, 4);
  EXPECT_EQ(market, 0x4853);
  EXPECT_EQ(n, 3);
  // The second block starts at 16 + 16 + 3 * 32 = 128, and its market word sits 8 bytes in, at
  // 136.
  std::memcpy(&market, f.data() + 16 + 16 + 96 + 8, 4);
  EXPECT_EQ(market, 0x5A53);
}

TEST_F(ExchangeTest, ExportThenImportIntoEmptyRootGivesTheSameBars) {
  SeedMarket();
  zvtest::TempDir out;
  CDataExport x(doc.KlineFiles(), progress);
  ASSERT_EQ(RunShown(x, DayExport(out.file("StockData.day"))), ExportOutcome::kDone);
  ExportOptions m = DayExport(out.file("StockData.min"));
  // With dayData false the export writes five-minute bars to a .min file.
  m.dayData = false;
  Put("600000", KIND_SH_A, [] {
    std::vector<KlineRecord> v;
    // Bar i falls on day 2 + i / 48, offset by 300 s * (i % 48). That makes 48 bars each on Jan 2
    // and Jan 3 and 4 on Jan 4.
    for (int i = 0; i < 100; ++i) v.push_back(At(2024, 1, 2 + i / 48, 5, 9, 35 + 0 * i));
    for (int i = 0; i < 100; ++i) v[static_cast<size_t>(i)].time += 300 * (i % 48);
    return v;
  }(), false);
  ASSERT_EQ(RunShown(x, m), ExportOutcome::kDone);
  const auto sh = Bars("600000", KIND_SH_A), sz = Bars("000001", KIND_SZ_A), sh5 = Bars("600000", KIND_SH_A, false);

  // The fixture's stores are closed and reopened with a second, empty root, so the import starts
  // from empty files. The end of the test restores the fixture's root.
  CloseAll();
  zvtest::TempRoot second;
  OpenAll();
  CDataImport imp(doc.KlineFiles(), &doc.m_stockData, progress);
  ASSERT_EQ(RunShown(imp, DayImport(out.file("StockData.day"))), ImportOutcome::kDone);
  // Only the two listed stocks come back, because 8K0001 was never exported.
  EXPECT_EQ(imp.StocksStored(), 2);
  EXPECT_TRUE(SameBars(Bars("600000", KIND_SH_A), sh));
  EXPECT_TRUE(SameBars(Bars("000001", KIND_SZ_A), sz));
  EXPECT_TRUE(Bars("8K0001", KIND_SH_A).empty());
  ImportOptions mi = DayImport(out.file("StockData.min"));
  mi.fileType = 1;
  mi.mode = 1;  // the five-minute import takes the whole file whatever the period
  // The period is a single day in 2020, far from the 2024 bars, yet the bars are stored.
  mi.from = mi.to = zv::MakeLocalTime(2020, 1, 1);
  ASSERT_EQ(RunShown(imp, mi), ImportOutcome::kDone);
  ASSERT_EQ(sh5.size(), 100u);
  auto got5 = Bars("600000", KIND_SH_A, false);
  // 100 bars were exported but 96 come back: the four bars of the partial Jan 4 are missing.
  ASSERT_EQ(got5.size(), 96u);  // two whole days
  EXPECT_EQ(std::memcmp(got5.data(), sh5.data(), 96 * sizeof(KlineRecord)), 0);
  CloseAll();
  zv::SetDataRoot(root.path());
  OpenAll();
}

TEST_F(ExchangeTest, PiecesSplitAtTheFloppySizeAndJoinBack) {
  zvtest::TempDir d;
  // 1457000 bytes fits one piece, and one byte more needs a second piece. The source is removed
  // after splitting either way.
  for (int64_t len : {int64_t{1457000}, int64_t{1457001}}) {
    std::string src = d.file("src.day"), body(static_cast<size_t>(len), 'x');
    body[static_cast<size_t>(len - 1)] = 'y';
    { std::ofstream(src, std::ios::binary) << body; }
    int pieces = SplitExchangeFile(d.path(), src, true);
    EXPECT_EQ(pieces, len == 1457000 ? 1 : 2);
    EXPECT_FALSE(zv::FileExists(src));
    if (pieces == 2) {
      // The single overflow byte gives a second piece of 9 bytes.
      EXPECT_EQ(zv::FileSize(d.file("QX_Disk2.day")), 9);
    }
    // Joining starts from the last piece's name. The trailing 'y' proves that the final byte
    // survives the round trip.
    ASSERT_TRUE(JoinExchangePieces(d.file(pieces == 2 ? "QX_Disk2.day" : "QX_Disk1.day"), d.file("joined")));
    EXPECT_EQ(ReadAll(d.file("joined")), body);
  }
  std::filesystem::remove(d.file("QX_Disk2.day"));
  // After the last split made two pieces, removing piece 2 makes the join fail and leaves no
  // output file.
  EXPECT_FALSE(JoinExchangePieces(d.file("QX_Disk1.day"), d.file("joined2")));
  EXPECT_FALSE(zv::FileExists(d.file("joined2")));
}

// The imported bars replace the stored ones within their span, so an import corrects a wrong
// stored bar (a holiday's); earlier and later stored bars remain.
TEST_F(ExchangeTest, ImportReplacesTheStoredBarsWithinItsSpan) {
  // Within the period Jan 5..9, mode 1 swaps the stored bars for the file's. Jan 5, 6, 8 and 9 get
  // close 2 and Jan 7, which the file lacks, disappears. Jan 2 and 12 lie outside the period, so
  // the stored close 1 stays.
  AddStock("600000", KIND_SH_A);
  // Stored: every weekday from 2003-12-01 to 2004-02-27 with close 1.
  std::vector<KlineRecord> stored;
  for (std::time_t t = zv::MakeLocalTime(2003, 12, 1); t <= zv::MakeLocalTime(2004, 2, 27); t += 86400) {
    std::tm tm = zv::LocalTm(t);
    if (tm.tm_wday != 0 && tm.tm_wday != 6) stored.push_back(At(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 1));
  }
  Put("600000", KIND_SH_A, stored);
  // The file has 2004-01-02 .. 2004-01-12 but lacks 2004-01-07, with close 2.
  std::vector<KlineRecord> file;
  for (int d : {2, 5, 6, 8, 9, 12}) file.push_back(At(2004, 1, d, 2));
  zvtest::TempDir t;
  {
    CExchangeFileWriter w;
    ASSERT_TRUE(w.Create(t.file("a.day"), true));
    ASSERT_TRUE(w.AddDayBlock("600000", MARKET_SH, file.data(), 6));
    ASSERT_TRUE(w.Finish());
  }
  ImportOptions o = DayImport(t.file("a.day"));
  o.mode = 1;
  o.from = zv::MakeLocalTime(2004, 1, 5);
  o.to = zv::MakeLocalTime(2004, 1, 9);
  CDataImport imp(doc.KlineFiles(), &doc.m_stockData, progress);
  ASSERT_EQ(RunShown(imp, o), ImportOutcome::kDone);
  auto now = Bars("600000", KIND_SH_A);
  // Exactly one stored bar is lost, the one for Jan 7.
  ASSERT_EQ(now.size(), stored.size() - 1);
  for (const KlineRecord& b : now) {
    int d = TimeToYmd(b.time);
    EXPECT_NE(d, 20040107) << "a stored bar within the span that the file lacks";
    bool imported = d == 20040105 || d == 20040106 || d == 20040108 || d == 20040109;
    EXPECT_EQ(b.close, imported ? 2.0f : 1.0f) << d;
  }
  EXPECT_EQ(TimeToYmd(now.front().time), 20031201);
  EXPECT_EQ(TimeToYmd(now.back().time), 20040227);
}

// Answering no for 600000, whose bars lie ahead of the clock, keeps its stored bars and counts it
// as refused. 600001 is imported anyway.
TEST_F(ExchangeTest, ADeclinedOrCancelledStockStaysAsItWas) {
  AddStock("600000", KIND_SH_A);
  AddStock("600001", KIND_SH_A);
  Put("600000", KIND_SH_A, {At(2024, 1, 2, 1), At(2024, 1, 3, 1)});
  const auto before = Bars("600000", KIND_SH_A);
  zvtest::TempDir t;
  std::vector<KlineRecord> ahead = {At(2024, 1, 3, 5), At(2024, 6, 9, 5)};  // four days ahead of the clock
  std::vector<KlineRecord> fine = {At(2024, 1, 4, 7)};
  {
    CExchangeFileWriter w;
    ASSERT_TRUE(w.Create(t.file("a.day"), true));
    ASSERT_TRUE(w.AddDayBlock("600000", MARKET_SH, ahead.data(), 2));
    ASSERT_TRUE(w.AddDayBlock("600001", MARKET_SH, fine.data(), 1));
    ASSERT_TRUE(w.Finish());
  }
  prompts.answerYes = false;
  CDataImport imp(doc.KlineFiles(), &doc.m_stockData, progress);
  ASSERT_EQ(RunShown(imp, DayImport(t.file("a.day"))), ImportOutcome::kDone);
  EXPECT_TRUE(SameBars(Bars("600000", KIND_SH_A), before));
  EXPECT_EQ(Bars("600001", KIND_SH_A).size(), 1u);
  EXPECT_EQ(imp.StocksRefused(), 1);

  // Stopped after the first stock: the second is untouched.
  Put("600001", KIND_SH_A, {At(2024, 1, 2, 3)});
  const auto second = Bars("600001", KIND_SH_A);
  prompts.answerYes = true;
  progress.steps = 0;
  // With stopAfter 1 the progress cancels after the first stock. 600000 now merges to Jan 2, Jan 3
  // and Jun 9 (3 bars), and 600001 keeps its new bar.
  progress.stopAfter = 1;
  ASSERT_EQ(RunShown(imp, DayImport(t.file("a.day"))), ImportOutcome::kCancelled);
  EXPECT_EQ(Bars("600000", KIND_SH_A).size(), 3u);
  EXPECT_TRUE(SameBars(Bars("600001", KIND_SH_A), second));
}

// Each case must fail with exactly one notice, and the text must match exactly, including trailing
// spaces.
TEST_F(ExchangeTest, RefusalsComeBeforeAnyRead) {
  struct Case {
    const char* source;
    int fileType;
    bool anyMarket;
    int mode;
    int fromDay;  // days after the clock's date for the period start
    const char* message;
  } cases[] = {
      {"x.day", 0, false, 0, 0, "请选择范围! "},
      {"x.day", 0, true, 1, 1, "开始时间不正确,请重新设置!"},
      {"", 0, true, 0, 0, "文件名不应为空!"},
      {"StockData.Day", 0, true, 0, 0, "非合法日线数据!"},
      {"StockData.MIN", 1, true, 0, 0, "非合法五分钟数据!"},
      {"/nonexistent/StockData.DAY", 0, true, 0, 0, "路径中包括错误的路径，请重新设置"},
  };
  for (const Case& c : cases) {
    prompts.asked.clear();
    ImportOptions o = DayImport(c.source);
    o.fileType = c.fileType;
    o.shanghai = o.shenzhen = c.anyMarket;
    o.mode = c.mode;
    // A nonzero fromDay moves the start to an hour after the clock's present.
    if (c.fromDay) o.from = clock.Now() + 3600;
    CDataImport imp(doc.KlineFiles(), &doc.m_stockData, progress);
    EXPECT_NE(RunShown(imp, o), ImportOutcome::kDone) << c.message;
    ASSERT_EQ(Asked().size(), 1u) << c.message;
    EXPECT_EQ(Asked()[0], c.message);
  }
}

TEST(ImportChecks, ExtensionsAndDates) {
  // Codes: 0 day, 1 min, 2 1mn, 3 dad, 4 refused. Day is accepted in lower case or all capitals
  // and min only in lower case. Trailing spaces are ignored.
  struct { const char* path; int ext; } ext[] = {{"a.day", 0}, {"a.DAY  ", 0}, {"a.Day", 4}, {"a.min", 1}, {"a.MIN", 4},
                                                 {"a.1mn", 2}, {"a.1MN", 2},   {"a.dad", 3}, {"a.DAD", 3}, {"day", 4}};
  for (const auto& c : ext) EXPECT_EQ(CDataImport::CheckExtension(c.path), c.ext) << c.path;
  ::setenv("TZ", "Asia/Shanghai", 1);
  ::tzset();
  int32_t t = 0;
  // The accepted range starts at 19901202 and maps to 09:30 local time. 20380101 is refused.
  EXPECT_FALSE(CDataImport::DateToTime(19901201, &t));
  EXPECT_FALSE(CDataImport::DateToTime(20380101, &t));
  ASSERT_TRUE(CDataImport::DateToTime(19901202, &t));
  EXPECT_EQ(t, zv::MakeLocalTime(1990, 12, 2, 9, 30));
  // Codes containing dots or slashes are refused, so a code cannot name a path.
  EXPECT_FALSE(IsImportableCode("../../x"));
  EXPECT_FALSE(IsImportableCode("60/000"));
  EXPECT_TRUE(IsImportableCode("600000"));
}

TEST_F(ExchangeTest, ExportRefusals) {
  struct Case {
    bool sh, sz;
    int mode;
    bool day;
    int startAfterToday;
    const char* name;
    const char* message;
  } cases[] = {
      {false, false, 0, true, 0, "a", "请选择范围 "},
      {true, true, 1, true, 2, "a", "没有数据!"},
      {true, true, 0, false, 2, "a", "没有数据!"},  // the five-minute writer tests dates in both modes
      {true, true, 0, true, 0, "", "文件名不应为空!"},
  };
  for (const Case& c : cases) {
    prompts.asked.clear();
    ExportOptions o = DayExport(c.name);
    o.shanghai = c.sh;
    o.shenzhen = c.sz;
    o.mode = c.mode;
    o.dayData = c.day;
    if (c.startAfterToday) o.from = o.to = clock.Now() + 86400 * c.startAfterToday;
    CDataExport x(doc.KlineFiles(), progress);
    EXPECT_EQ(RunShown(x, o), ExportOutcome::kRefused) << c.message;
    ASSERT_EQ(Asked().size(), 1u) << c.message;
    EXPECT_EQ(Asked()[0], c.message);
  }
  // A dot in a directory name is not taken as an extension, so .day is appended.
  EXPECT_EQ(CDataExport::CorrectExtension("D:/out.v2/data", true), "D:/out.v2/data.day");
  EXPECT_EQ(CDataExport::CorrectExtension("D:/out/data.txt", false), "D:/out/data.min");
  // No to the overwrite question leaves the old file.
  { std::ofstream(root.file("old.day")) << "keep"; }
  // Answering no to the overwrite question refuses the export and leaves the old file untouched.
  prompts.answerYes = false;
  CDataExport x(doc.KlineFiles(), progress);
  EXPECT_EQ(RunShown(x, DayExport(root.file("old.day"))), ExportOutcome::kRefused);
  EXPECT_EQ(ReadAll(root.file("old.day")), "keep");
  // A relative name goes into the data root.
  EXPECT_EQ(RunShown(x, DayExport("StockData.day")), ExportOutcome::kDone);
  EXPECT_TRUE(zv::FileExists(root.file("StockData.day")));
}

}  // namespace
