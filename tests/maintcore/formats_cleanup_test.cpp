// Other programs' day files (fixtures built from their layouts) and the cleanup tests.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "datastore/files/klinedatafile.h"
#include "datastore/maintenance/datacleanup.h"
#include "datastore/maintenance/dataimport.h"
#include "maint_fixture.h"
#include "platform/paths.h"

namespace {

using zvtest::MaintFixture;

// Appends the four bytes of v as they lie in memory, so every fixture word is in the host's byte
// order; PutF does the same with a float's bits.
void Put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void PutF(std::string& s, float v) { s.append(reinterpret_cast<const char*>(&v), 4); }
// Writes the bytes unchanged. The temporary stream closes the file at the end of the statement, so
// the file is complete before any import reads it.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class FormatsTest : public MaintFixture {
 protected:
  // The import window runs from 1999-01-01 to the fixture clock's now, so one options set serves
  // every format.
  ImportOptions Options(int format, const std::string& source) {
    ImportOptions o;
    o.format = format;
    o.source = source;
    o.from = zv::MakeLocalTime(1999, 1, 1);
    o.to = clock.Now();
    return o;
  }
  // Registers the two codes the fixtures write, one Shanghai A and one Shenzhen A stock.
  void SetUp() override {
    MaintFixture::SetUp();
    AddStock("600000", KIND_SH_A);
    AddStock("000002", KIND_SZ_A);
  }
};

// 40 bytes: date, open, high, low, close (x1000), amount/1000, volume, unused, last field, unused.
std::string Qianlong(uint32_t date, uint32_t close, uint32_t volume) {
  std::string r;
  // Ten words in file order, with prices in thousandths. A close of 10000 therefore reads as 10.0,
  // with high 10.1 and low 9.9. The amount word 50 reads back as 50 * 1000 = 50000.
  for (uint32_t v : {date, close, close + 100, close - 100, close, 50u, volume, 0u, 0x00020001u, 0u}) Put32(r, v);
  return r;
}

TEST_F(FormatsTest, QianlongFolder) {
  zvtest::TempDir d;
  // Of these four records, the volume-0 one and the 1990 one are expected to go, leaving
  // 2024-01-02 and 2024-01-04.
  Write(d.file("600000.day"),
        Qianlong(20240102, 10000, 500) + Qianlong(20240103, 11000, 0) + Qianlong(19901201, 9000, 5) +
            Qianlong(20240104, 12000, 600));
  Write(d.file("000002.day"), Qianlong(20240102, 5000, 100));
  // Not a .day file, so nothing is imported from it, yet it still counts toward the folder total
  // checked below.
  Write(d.file("notes.txt"), "x");
  Write(d.file("12345.day"), Qianlong(20240102, 5000, 100));  // a title of 5 characters is passed over
  CDataImport imp(doc.KlineFiles(), &doc.m_stockData, progress);
  ASSERT_EQ(RunShown(imp, Options(IMPORT_QIANLONG, d.path())), ImportOutcome::kDone);
  EXPECT_EQ(progress.totals.at(0), 4);  // every entry of the folder counts, not only the .day files
  auto b = Bars("600000", KIND_SH_A);
  ASSERT_EQ(b.size(), 2u);  // volume 0 and 19901201 dropped
  // A day bar is stamped at 09:30 local time on its date.
  EXPECT_EQ(b[0].time, zv::MakeLocalTime(2024, 1, 2, 9, 30));
  EXPECT_FLOAT_EQ(b[0].close, 10.0f);
  EXPECT_FLOAT_EQ(b[0].high, 10.1f);
  EXPECT_FLOAT_EQ(b[0].amount, 50000.0f);
  EXPECT_EQ(b[1].close, 12.0f);
  EXPECT_EQ(Bars("000002", KIND_SZ_A).size(), 1u);
}

TEST_F(FormatsTest, ShenglongComplementsAndOrdersOpenCloseHighLow) {
  zvtest::TempDir d;
  std::string r;
  // Each word is stored bit-inverted. In file order the words are date, open, close, high, low
  // (x1000), amount/1000, volume and a zero. So 10000, 10500, 11000 and 9000 become open 10, close
  // 10.5, high 11 and low 9, and 7 becomes an amount of 7000.
  for (uint32_t v : {20240102u, 10000u, 10500u, 11000u, 9000u, 7u, 300u, 0u}) Put32(r, ~v);
  // Eight zero bytes bring the record to 40 bytes.
  r.append(8, '\0');
  Write(d.file("600000.day"), r);
  CDataImport imp(doc.KlineFiles(), &doc.m_stockData, progress);
  ASSERT_EQ(RunShown(imp, Options(IMPORT_SHENGLONG, d.path())), ImportOutcome::kDone);
  auto b = Bars("600000", KIND_SH_A);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_FLOAT_EQ(b[0].open, 10.0f);
  EXPECT_FLOAT_EQ(b[0].close, 10.5f);
  EXPECT_FLOAT_EQ(b[0].high, 11.0f);
  EXPECT_FLOAT_EQ(b[0].low, 9.0f);
  EXPECT_FLOAT_EQ(b[0].amount, 7000.0f);
  EXPECT_FLOAT_EQ(b[0].volume, 300.0f);
}

TEST_F(FormatsTest, HuijinTitlesAndWholeRecords) {
  zvtest::TempDir d;
  // Builds one 29-byte record: the date word, five floats (the first the open, the last the
  // average price), the volume word and one pad byte.
  auto rec = [](uint32_t date, float close, uint32_t vol) {
    std::string r;
    Put32(r, date);
    for (float v : {close, close + 1, close - 1, close, 2.5f}) PutF(r, v);
    Put32(r, vol);
    r.push_back('\0');
    return r;
  };
  // Unlike the first format, a volume-0 bar is kept here, with amount 0. The amount is volume *
  // average * 100, so 40 * 2.5 * 100 = 10000.
  std::string two = rec(20240102, 10, 0) + rec(20240103, 11, 40);
  ASSERT_EQ(two.size(), 58u);
  Write(d.file("SH600000"), two + "x");                 // 59 bytes: still two records
  // 28 bytes is one byte short of a record, so this stock gets no bars.
  Write(d.file("SZ000002"), rec(20240102, 5, 1).substr(0, 28));  // no whole record
  Write(d.file("SH60000"), two);                        // a title of 7 characters
  CDataImport imp(doc.KlineFiles(), &doc.m_stockData, progress);
  ASSERT_EQ(RunShown(imp, Options(IMPORT_HUIJIN, d.path())), ImportOutcome::kDone);
  auto b = Bars("600000", KIND_SH_A);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].volume, 0.0f);
  EXPECT_EQ(b[0].amount, 0.0f);
  EXPECT_FLOAT_EQ(b[1].amount, 40 * 2.5f * 100);
  EXPECT_TRUE(Bars("000002", KIND_SZ_A).empty());
}

// Prices read as floats from another program's file: not a number, infinite, negative or beyond
// any quote is refused, bar by bar, in both float formats.
TEST_F(FormatsTest, FloatFormatsRefuseBarsWithoutAPlausiblePrice) {
  // Each value is put in turn into one bar's prices, and none of those bars may be stored.
  const float bad[] = {NAN, INFINITY, -INFINITY, -1.0f, 1e30f};
  zvtest::TempDir d;
  std::string huijin;
  auto rec = [&huijin](uint32_t date, float open, float close, float average) {
    Put32(huijin, date);
    for (float v : {open, close, close, close, average}) PutF(huijin, v);
    Put32(huijin, 10);
    huijin.push_back('\0');
  };
  rec(20240102, 10, 10, 2.5f);
  // rec copies the close into high, low and close, so each of these bars carries its bad value
  // three times.
  for (size_t i = 0; i < 5; ++i) rec(20240103 + static_cast<uint32_t>(i), 10, bad[i], 2.5f);
  // Here only the open is bad.
  rec(20240110, bad[0], 10, 2.5f);
  rec(20240111, 10, 10, NAN);  // the amount comes of the average price
  Write(d.file("SH600000"), huijin);
  CDataImport imp(doc.KlineFiles(), &doc.m_stockData, progress);
  ASSERT_EQ(RunShown(imp, Options(IMPORT_HUIJIN, d.path())), ImportOutcome::kDone);
  auto b = Bars("600000", KIND_SH_A);
  // Only the first, wholly valid bar of the file remains.
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(TimeToYmd(b[0].time), 20240102);

  std::string f;
  // The file begins with a 16-byte head of four words; the third (1 here) matches the number of
  // stock heads that follow. Each stock then has a 32-byte head, made of four 0xFF bytes and the
  // code at offset 6, followed by its 32-byte KlineRecord bars copied raw.
  Put32(f, 0x33FC198C);
  Put32(f, 0);
  Put32(f, 1);
  Put32(f, 0);
  std::string head(32, '\0');
  std::memset(head.data(), 0xFF, 4);
  std::memcpy(head.data() + 6, "000002", 6);
  f += head;
  KlineRecord good = At(2024, 1, 2, 5);
  f.append(reinterpret_cast<const char*>(&good), 32);
  for (size_t i = 0; i < 5; ++i) {
    KlineRecord k = At(2024, 1, 3 + static_cast<int>(i), 5);
    (i % 2 ? k.high : k.low) = bad[i];
    f.append(reinterpret_cast<const char*>(&k), 32);
  }
  KlineRecord vol = At(2024, 1, 9, 5);
  // A bar with good prices but an infinite volume is refused as well.
  vol.volume = INFINITY;
  f.append(reinterpret_cast<const char*>(&vol), 32);
  Write(root.file("p.dad"), f);
  // The same importer object runs a second job here.
  ASSERT_EQ(RunShown(imp, Options(IMPORT_FXJ, root.file("p.dad"))), ImportOutcome::kDone);
  auto z = Bars("000002", KIND_SZ_A);
  ASSERT_EQ(z.size(), 1u);
  EXPECT_EQ(TimeToYmd(z[0].time), 20240102);
}

TEST_F(FormatsTest, FxjDadStoresEveryStockAndABadHeadLosesOnlyItsOwnBars) {
  AddStock("600001", KIND_SH_A);
  std::string f;
  Put32(f, 0x33FC198C);
  Put32(f, 0);
  // 4 counts every stock head below, the refused one included.
  Put32(f, 4);
  Put32(f, 0);
  auto head = [&f](const char* code) {
    std::string r(32, '\0');
    std::memset(r.data(), 0xFF, 4);
    std::memcpy(r.data() + 6, code, std::strlen(code));
    f += r;
  };
  auto bar = [&f](int y, int m, int d, float close) {
    KlineRecord k = At(y, m, d, close);
    f.append(reinterpret_cast<const char*>(&k), 32);
  };
  head("600000");
  bar(2024, 1, 2, 1);
  bar(2024, 6, 20, 1);  // after today: dropped
  head("60000");         // five characters: refused, alone
  bar(2024, 1, 2, 9);
  head("000002");
  bar(2024, 1, 3, 2);
  head("600001");
  bar(2024, 1, 4, 3);
  // The upper-case extension is accepted like the lower-case one.
  Write(root.file("a.DAD"), f);
  CDataImport imp(doc.KlineFiles(), &doc.m_stockData, progress);
  ASSERT_EQ(RunShown(imp, Options(IMPORT_FXJ, root.file("a.DAD"))), ImportOutcome::kDone);
  EXPECT_EQ(Bars("600000", KIND_SH_A).size(), 1u);
  EXPECT_EQ(Bars("000002", KIND_SZ_A).size(), 1u);
  EXPECT_EQ(Bars("600001", KIND_SH_A).size(), 1u);  // the last stock too
  // Sixteen zero bytes lack the file's leading word, so the job fails and tells the user.
  Write(root.file("b.dad"), std::string(16, '\0'));
  // Clears the questions from the first run, so the first entry noted is this run's message.
  prompts.asked.clear();
  EXPECT_EQ(RunShown(imp, Options(IMPORT_FXJ, root.file("b.dad"))), ImportOutcome::kFailed);
  EXPECT_EQ(Asked().at(0), "不是分析家日线数据文件格式!");
}

class CleanupTest : public MaintFixture {};

TEST_F(CleanupTest, EachTestRemovesItsBars) {
  // The cleanup's "now" is 2024-06-05 10:00. In the date case, 1987-12-31 is too early and
  // 2024-06-06 is ahead of now, so only 1988-01-01 is kept.
  const std::time_t now = zv::MakeLocalTime(2024, 6, 5, 10);
  struct Case {
    const char* name;
    std::vector<KlineRecord> bars;
    CleanupOptions o;
    std::vector<int> keptDays;
  };
  CleanupOptions date, order, price, range, vol;
  // Each options set turns on exactly one test, so each case shows that test alone.
  date.invalidDate = order.brokenOrder = price.negativePrice = range.inRange = vol.negativeVolume = true;
  // Both bounds are at noon on 2001-03-05, yet the bar at midnight of that day is removed while
  // the days on either side stay.
  range.from = range.to = zv::MakeLocalTime(2001, 3, 5, 12);
  KlineRecord neg = At(2001, 3, 6, 1), zero = At(2001, 3, 7, 0), negVol = At(2001, 3, 8, 1);
  KlineRecord nan = At(2001, 3, 9, 1), inf = At(2001, 3, 12, 1), minusInf = At(2001, 3, 13, 1);
  // neg (open 0, close -0.01) is refused. zero, with every price 0, is kept by both the price test
  // and the volume test.
  neg.open = 0;
  neg.close = -0.01f;
  nan.high = NAN;
  inf.low = INFINITY;
  minusInf.open = -INFINITY;
  negVol.volume = -1;
  Case cases[] = {
      {"date", {At(1987, 12, 31, 1), At(1988, 1, 1, 1), At(2024, 6, 6, 1)}, date, {19880101}},
      {"order", {At(2001, 3, 5, 1), At(2001, 3, 2, 1), At(2001, 3, 6, 1)}, order, {20010305, 20010306}},
      {"price", {neg, zero, nan, inf, minusInf}, price, {20010307}},
      {"range", {At(2001, 3, 4, 1), At(2001, 3, 5, 1), At(2001, 3, 6, 1)}, range, {20010304, 20010306}},
      {"volume", {negVol, zero}, vol, {20010307}},
  };
  for (Case& c : cases) {
    // Works on a copy so each case's list stays as written.
    std::vector<KlineRecord> bars = c.bars;
    CDataCleanup::CleanBars(bars, c.o, now);
    std::vector<int> days;
    for (const KlineRecord& b : bars) days.push_back(TimeToYmd(b.time));
    EXPECT_EQ(days, c.keptDays) << c.name;
  }
}

TEST_F(CleanupTest, RewritesOnlyChangedStocksAndNoLosesNothing) {
  AddStock("600000", KIND_SH_A);
  AddStock("600001", KIND_SH_A);
  // The bar with close -1 on 2001-03-02 is the only one the negative-price test removes.
  Put("600000", KIND_SH_A, {At(2001, 3, 1, 1), At(2001, 3, 2, -1), At(2001, 3, 5, 1)});
  Put("600001", KIND_SH_A, {At(2001, 3, 1, 1), At(2001, 3, 2, 2)});
  const auto untouched = Bars("600001", KIND_SH_A);
  CleanupOptions o;
  o.negativePrice = true;

  prompts.answerYes = false;  // No to "是否真的要进行整理？"
  CDataCleanup c(doc.KlineFiles(), progress);
  // Answering No leaves all three bars where they are.
  EXPECT_EQ(RunShown(c, o), CleanupOutcome::kRefused);
  EXPECT_EQ(Bars("600000", KIND_SH_A).size(), 3u);

  prompts.answerYes = true;
  std::string before;
  zv::ReadWholeFile(zv::StorePath("data\\sh\\day_kline.dat"), before);
  ASSERT_EQ(RunShown(c, o), CleanupOutcome::kDone);
  // Only 600000 changed. after is its bar count once cleaned, 3 - 1 = 2; 600001 is not rewritten,
  // so its bars stay byte-equal.
  ASSERT_EQ(c.Changes().size(), 1u);
  EXPECT_EQ(c.Changes()[0].code, "600000");
  EXPECT_EQ(c.Changes()[0].after, 2);
  EXPECT_EQ(Bars("600000", KIND_SH_A).size(), 2u);
  EXPECT_TRUE(SameBars(Bars("600001", KIND_SH_A), untouched));

  // Nothing to remove: the file's bytes stay as they are.
  CloseAll();
  // The files are closed while their bytes are read and opened again for the run.
  zv::ReadWholeFile(zv::StorePath("data\\sh\\day_kline.dat"), before);
  OpenAll();
  // This run finds nothing to remove, so no change is listed and the bytes read after it must
  // equal those read before.
  ASSERT_EQ(RunShown(c, o), CleanupOutcome::kDone);
  EXPECT_TRUE(c.Changes().empty());
  CloseAll();
  std::string after;
  zv::ReadWholeFile(zv::StorePath("data\\sh\\day_kline.dat"), after);
  EXPECT_EQ(after, before);
  OpenAll();
}

TEST_F(CleanupTest, NoToTheFutureBarQuestionKeepsTheStock) {
  AddStock("600000", KIND_SH_A);
  // The 2024-06-20 bar lies ahead of the clock and needs a Yes to be written at all.
  prompts.answerYes = true;
  Put("600000", KIND_SH_A, {At(2001, 3, 2, -1), At(2001, 3, 5, 1), At(2024, 6, 20, 1)});
  const auto before = Bars("600000", KIND_SH_A);
  ASSERT_EQ(before.size(), 3u);
  // Yes to the confirmation, No to the bars-ahead question.
  struct Script : zv::IPrompt {
    int Ask(const std::string& t, const std::string&, int, int) override {
      asked.push_back(zv::GbkToUtf8(t));
      // Only the first question, the confirmation, gets Yes.
      return asked.size() == 1 ? zv::PA_YES : zv::PA_NO;
    }
    std::vector<std::string> asked;
  } script;
  zv::SetPrompt(&script);
  CleanupOptions o;
  o.negativePrice = true;
  CDataCleanup c(doc.KlineFiles(), progress);
  EXPECT_EQ(RunShown(c, o), CleanupOutcome::kDone);
  // Restored before the checks, because script is a local that ends with the test.
  zv::SetPrompt(&prompts);
  EXPECT_EQ(script.asked.at(1), "数据时间错误，是否继续写入？");
  // The stock whose rewrite was declined counts as skipped and keeps all three bars, the negative
  // one included.
  EXPECT_EQ(c.Skipped(), 1);
  EXPECT_TRUE(SameBars(Bars("600000", KIND_SH_A), before));
}

TEST_F(CleanupTest, MessagesInOrder) {
  CleanupOptions none;
  // With no market chosen, the job stops before the confirmation question.
  none.shanghai = none.shenzhen = false;
  CDataCleanup c(doc.KlineFiles(), progress);
  prompts.answerYes = true;
  EXPECT_EQ(RunShown(c, none), CleanupOutcome::kRefused);
  CleanupOptions noTest;
  // The default options pass the market check and get the confirmation, then stop because no test
  // is chosen.
  EXPECT_EQ(RunShown(c, noTest), CleanupOutcome::kRefused);
  CleanupOptions compact;
  // Compaction (mode 1) runs to its end even with no market and no test.
  compact.mode = 1;
  compact.shanghai = compact.shenzhen = false;
  EXPECT_EQ(RunShown(c, compact), CleanupOutcome::kDone);
  EXPECT_EQ(Asked(), (std::vector<std::string>{"请选择范围！", "是否真的要进行整理？", "没有指定条件", "整理完成"}));
}

// A compaction that has no stock table to go by (none, or one without stocks, which would drop
// every entry) leaves the file alone and says it is not done; with the table it compacts.
TEST_F(CleanupTest, CompactionWithoutATableIsNotDone) {
  // 600001 is written first, so it is entry 0 of the file.
  Put("600001", KIND_SH_A, {At(2020, 1, 2, 1)});
  Put("600000", KIND_SH_A, {At(2020, 1, 2, 2)});
  CKlineDataFile* f = doc.KlineFiles().UseFile(KIND_SH_A, true);
  CDataCleanup c(doc.KlineFiles(), progress);
  CleanupOptions compact;
  compact.mode = 1;
  // An empty function and one that lists no stocks both count as having no table.
  for (const KlineStockCodesFn& none : {KlineStockCodesFn{}, KlineStockCodesFn([](int) {
                                          return std::vector<std::string>{};
                                        })}) {
    doc.KlineFiles().SetStockSource(none);
    EXPECT_EQ(RunShown(c, compact), CleanupOutcome::kFailed);
    EXPECT_EQ(c.Dropped().stocks, 0);
    EXPECT_EQ(f->GetCount(), 2);
    EXPECT_EQ(f->GetEntrySymbol(0), "600001");
  }
  // Only 600000 is listed, so 600001 and its single bar are dropped.
  doc.KlineFiles().SetStockSource([](int kind) {
    return kind == KIND_SH_A ? std::vector<std::string>{"600000"} : std::vector<std::string>{};
  });
  EXPECT_EQ(RunShown(c, compact), CleanupOutcome::kDone);
  EXPECT_EQ(c.Dropped().stocks, 1);
  EXPECT_EQ(c.Dropped().bars, 1);
  EXPECT_EQ(f->GetCount(), 1);
  EXPECT_EQ(f->GetEntrySymbol(0), "600000");
  EXPECT_EQ(Bars("600000", KIND_SH_A).size(), 1u);
  EXPECT_EQ(Asked(), (std::vector<std::string>{"整理未完成", "整理未完成", "整理完成"}));
}

}  // namespace
