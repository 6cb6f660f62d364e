// Financial and ex-rights files, the record dialog's checks and the page's edits.
#include <fstream>

#include "datastore/maintenance/caiwufile.h"
#include "datastore/maintenance/chuquanfile.h"
#include "datastore/maintenance/stockinfocheck.h"
#include "datastore/stockkind.h"
#include "maint_fixture.h"
#include "platform/paths.h"

namespace {

using zvtest::MaintFixture;

// Creates or truncates the file and writes the bytes unchanged in binary mode. The temporary
// stream is closed at the end of the statement, so the file is complete before the next line reads
// it.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
// Appends the object bytes of v in host byte order: 2 bytes for a uint16_t, and 4 for an int32_t
// or a float. The PWR test builds its file from these pieces.
template <class T>
void Append(std::string& s, const T& v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The fixture supplies doc, root, AddStock, Find and Asked, which records the notices shown to the
// user.
class CaiwuTest : public MaintFixture {};

// Export writes only stocks that have base information. 600009 is added without any, so the count
// is 2, not 3.
TEST_F(CaiwuTest, ExportAndImportRoundTrip) {
  AddStock("600000", KIND_SH_A, 1000, 400);
  AddStock("000002", KIND_SZ_A, 2000, 900);
  doc.m_stockData.AddOrRenameStock("600009", "N", "", KIND_SH_A);  // no base information
  int n = 0;
  ASSERT_EQ(ExportCaiwuFile(doc.m_stockData, root.file("c.cai"), &n), CaiwuExportResult::kDone);
  EXPECT_EQ(n, 2);
  std::string f;
  zv::ReadWholeFile(root.file("c.cai"), f);
  // A 16-byte header, then 148 bytes per stock: 16 + 2 * 148 = 312.
  ASSERT_EQ(f.size(), 16u + 2 * 148);
  uint32_t w[4];
  std::memcpy(w, f.data(), 16);
  // The header holds a magic word, then four version characters at offsets 4..7, then the record
  // count, then a zero word.
  EXPECT_EQ(w[0], 0x03EBE9FDu);
  EXPECT_EQ(std::string(f.data() + 4, 4), "v2.0");
  EXPECT_EQ(w[2], 2u);
  EXPECT_EQ(w[3], 0u);
  // The first record starts at offset 16. Building a std::string from a char pointer stops at the
  // first NUL, so this compares the leading text of the record.
  EXPECT_EQ(std::string(f.data() + 16), "01600000");

  BaseInfoRecord* b = nullptr;
  doc.m_stockData.FindBaseInfo("600000", KIND_SH_A, b);
  ASSERT_TRUE(b);
  // Setting a wrong value first proves that the import writes back the 1000 that AddStock gave and
  // the file carries.
  b->fin.totalShares = 1;
  ASSERT_EQ(ImportCaiwuFile(doc.m_stockData, root.file("c.cai"), zvtest::ShownNotices()), 1);
  EXPECT_EQ(b->fin.totalShares, 1000.0f);

  // A wrong version changes nothing.
  std::string bad = f;
  // Offset 7 is the last version character, so the text becomes "v2.1". The import then returns 0
  // and totalShares keeps the seeded 1.
  bad[7] = '1';
  Write(root.file("v.cai"), bad);
  b->fin.totalShares = 1;
  EXPECT_EQ(ImportCaiwuFile(doc.m_stockData, root.file("v.cai"), zvtest::ShownNotices()), 0);
  EXPECT_EQ(b->fin.totalShares, 1.0f);
  // Twenty zero bytes are not recognised as a financial file at all, which gives the second,
  // different notice.
  Write(root.file("x.dat"), std::string(20, '\0'));
  EXPECT_EQ(ImportCaiwuFile(doc.m_stockData, root.file("x.dat"), zvtest::ShownNotices()), 0);
  // The notices come in the order of the two failed imports, one each.
  EXPECT_EQ(Asked(), (std::vector<std::string>{"财务数据版本不符!", "不是Zorvan财务数据文件!"}));
}

// With no stock holding base information, the export reports kNoData and does not create the file.
TEST_F(CaiwuTest, NoDataLeavesNoFile) {
  int n = -1;
  EXPECT_EQ(ExportCaiwuFile(doc.m_stockData, root.file("c.cai"), &n), CaiwuExportResult::kNoData);
  EXPECT_FALSE(zv::FileExists(root.file("c.cai")));
}

TEST_F(CaiwuTest, FinRecordsMapOntoTheValues) {
  AddStock("000002", KIND_SZ_A, 5, 5);
  AddStock("000001", KIND_SZ_INDEX, 5, 5);
  std::string f(8, '\0');
  auto rec = [&f](const char* market, const char* code, float base) {
    std::string r(166, '\0');
    std::memcpy(r.data(), market, 2);
    std::memcpy(r.data() + 4, code, 6);
    for (int i = 0; i < 37; ++i) {
      float v = base + static_cast<float>(i);
      std::memcpy(r.data() + 18 + 4 * i, &v, 4);
    }
    f += r;
  };
  rec("SZ", "000002", 100);
  // The index's record is not counted: the import returns 1, for 000002 only.
  rec("SZ", "399001", 100);  // an index: unchanged
  Write(root.file("c.FIN"), f);
  BaseInfoRecord* b = nullptr;
  doc.m_stockData.FindBaseInfo("000002", KIND_SZ_A, b);
  ASSERT_TRUE(b);
  // Seeding 7 into fields that no source value feeds shows that the import sets them to 0 rather
  // than keeping the old value.
  b->fin.publicAShares = b->fin.surplusReserve = 7;
  ASSERT_EQ(ImportCaiwuFile(doc.m_stockData, root.file("c.FIN"), zvtest::ShownNotices()), 1);
  EXPECT_EQ(b->fin.totalShares, 100.0f);        // F0
  EXPECT_EQ(b->fin.tradableAShares, 106.0f);    // F6
  EXPECT_EQ(b->fin.employeeShares, 107.0f);     // F7
  EXPECT_FLOAT_EQ(b->fin.totalAssets, 10.9f);   // F9 / 10
  EXPECT_FLOAT_EQ(b->fin.mainProfit, 12.0f);    // F20 / 10
  EXPECT_EQ(b->fin.netAssetsPerShareImported, 133.0f);  // F33
  EXPECT_EQ(b->fin.publicAShares, 0.0f);
  EXPECT_EQ(b->fin.surplusReserve, 0.0f);
  // Only the imported net-assets field takes F33; the plain one stays 0.
  EXPECT_EQ(b->fin.netAssetsPerShare, 0.0f);
}

// Every one of the 33 values against the import's table (source index, divided by ten); -1 none.
TEST(FxjCaiwuMap, EveryValueComesFromItsSource) {
  // want[i] describes output value i. src is the index into the 37 inputs, -1 means the value is
  // set to 0, and tenth means divided by ten. Since every input 100 + i is distinct, each output
  // shows which input it came from: v[10] = f[9] / 10 = 10.9.
  const struct {
    int src;
    bool tenth;
  } want[33] = {{0, false},  {1, false},  {2, false},  {3, false},  {7, false}, {-1, false}, {6, false},
                {5, false},  {4, false},  {-1, false}, {9, true},   {10, true}, {13, true},  {11, true},
                {12, true},  {14, true},  {15, true},  {18, true},  {16, true}, {-1, false}, {-1, false},
                {35, false}, {17, false}, {19, true},  {20, true},  {21, true}, {27, true},  {29, true},
                {30, true},  {32, false}, {36, false}, {31, false}, {33, false}};
  float f[37], v[33];
  for (int i = 0; i < 37; ++i) f[i] = 100.0f + static_cast<float>(i);
  MapFxjCaiwuValues(f, v);
  for (int i = 0; i < 33; ++i) {
    const float expected = want[i].src < 0 ? 0.0f : want[i].tenth ? f[want[i].src] / 10.0f : f[want[i].src];
    EXPECT_EQ(v[i], expected) << "value " << i;
  }
}

// The data notice's financial block gives a stock without base information its capital (what
// turnover and the chip model divide by).
TEST_F(CaiwuTest, FinBlockGivesAStockWithoutBaseInformationItsCapital) {
  // The stock has no base information, so its capital starts at 0.
  doc.m_stockData.AddOrRenameStock("600010", "N", "", KIND_SH_A);
  StockRecord* s = Find("600010", KIND_SH_A);
  ASSERT_TRUE(s);
  EXPECT_EQ(GetCapital(s, doc.m_stockData.LinkedBaseInfo(s)), 0.0f);
  // A block with an 8-byte header and one 166-byte record. Only F6 is set, at offset 18 + 6 * 4 =
  // 42, to 5000.
  std::string block(8, '\0');
  std::string r(166, '\0');
  std::memcpy(r.data(), "SH", 2);
  std::memcpy(r.data() + 4, "600010", 6);
  const float tradable = 5000;
  std::memcpy(r.data() + 18 + 6 * 4, &tradable, 4);
  block += r;
  // The bytes are imported directly, without a file, and one stock is stored.
  EXPECT_EQ(ImportFxjCaiwuBytes(doc.m_stockData, block), 1);
  s = Find("600010", KIND_SH_A);
  // The 5000 in F6 yields a capital of 500000, a hundredfold factor, even though no base record
  // existed before.
  EXPECT_EQ(GetCapital(s, doc.m_stockData.LinkedBaseInfo(s)), 500000.0f);
}

class ChuquanTest : public MaintFixture {};

TEST_F(ChuquanTest, ExportReadBackKeepsRecordsAndOrder) {
  AddStock("600000", KIND_SH_A);
  AddStock("000002", KIND_SZ_A);
  // a has the later date but is listed first. The read-back order a, b shows that export and
  // import keep the stored order without sorting by date.
  ChuquanRecord a{1, ChuquanDateOfDay(2020, 6, 1), 0.1f, 0.2f, 5, 0.05f, 0};
  ChuquanRecord b{2, ChuquanDateOfDay(2019, 6, 1), 0.3f, 0, 0, 0, 0};
  ASSERT_TRUE(doc.m_stockData.SetChuquanList("600000", std::vector<ChuquanRecord>{a, b}.data(), 2, KIND_SH_A));
  ASSERT_TRUE(doc.m_stockData.SetChuquanList("000002", &b, 1, KIND_SZ_A));
  int n = 0;
  ASSERT_EQ(ExportChuquanFile(doc.m_stockData, root.file("q.chu"), &n), ChuquanExportResult::kDone);
  EXPECT_EQ(n, 2);
  std::string f;
  zv::ReadWholeFile(root.file("q.chu"), f);
  // An 8-byte file header, then for each stock a 16-byte header and 32 bytes per record: 8 + (16 +
  // 64) + (16 + 32) = 136.
  EXPECT_EQ(f.size(), 8u + 16 + 2 * 32 + 16 + 32);
  // Clearing 600000's list means the read-back can only pass if the import restored both records.
  doc.m_stockData.SetChuquanList("600000", nullptr, 0, KIND_SH_A);
  ASSERT_EQ(ImportChuquanFile(doc.m_stockData, root.file("q.chu"), zvtest::ShownNotices()), 1);
  ChuquanRecord* items = nullptr;
  ASSERT_EQ(doc.m_stockData.GetChuquanList("600000", KIND_SH_A, items), 2);
  EXPECT_EQ(std::memcmp(&items[0], &a, sizeof a), 0);
  EXPECT_EQ(std::memcmp(&items[1], &b, sizeof b), 0);
}

// PWR layout built here: a 2-byte magic word and 6 zero bytes, then per stock an int32 -1 marker,
// a 12-byte symbol with a market prefix and 4 zero bytes, and per event an int32 date and four
// floats (20 bytes).
TEST_F(ChuquanTest, PwrStocksEachStoredEvenAfterAnUnknownOne) {
  AddStock("600000", KIND_SH_A);
  AddStock("000002", KIND_SZ_A);
  std::string f;
  Append(f, uint16_t{0xC832});
  f.append(6, '\0');
  auto head = [&f](const char* sym) {
    Append(f, int32_t{-1});
    char s[12] = {};
    std::memcpy(s, sym, std::strlen(sym));
    f.append(s, 12);
    f.append(4, '\0');
  };
  auto ev = [&f](int32_t date, float bonus) {
    Append(f, date);
    for (float v : {bonus, 0.0f, 0.0f, 0.1f}) Append(f, v);
  };
  head("SH600000");
  ev(ChuquanDateOfDay(2020, 1, 6), 0.5f);
  ev(ChuquanDateOfDay(2021, 1, 6), 0.2f);
  // A symbol missing from the stock table sits between two known stocks. Its events must be
  // skipped without losing the stock that follows.
  head("sh609999");  // not in the table
  ev(ChuquanDateOfDay(2020, 1, 6), 0.5f);
  head("SZ000002");
  ev(ChuquanDateOfDay(2022, 1, 6), 0.3f);
  Write(root.file("p.PWR"), f);
  ASSERT_EQ(ImportChuquanFile(doc.m_stockData, root.file("p.PWR"), zvtest::ShownNotices()), 1);
  ChuquanRecord* items = nullptr;
  EXPECT_EQ(doc.m_stockData.GetChuquanList("600000", KIND_SH_A, items), 2);
  ASSERT_EQ(doc.m_stockData.GetChuquanList("000002", KIND_SZ_A, items), 1);  // the last stock too
  // The first float of a PWR event becomes bonusShares unchanged: 0.3.
  EXPECT_FLOAT_EQ(items[0].bonusShares, 0.3f);
  // The extension selects the reader. The lower-case .pwr still goes to the PWR reader, as its
  // notice shows, while .chu reaches the own-format check.
  Write(root.file("bad.pwr"), std::string(8, '\0'));
  EXPECT_EQ(ImportChuquanFile(doc.m_stockData, root.file("bad.pwr"), zvtest::ShownNotices()), 0);
  Write(root.file("bad.chu"), std::string(8, '\0'));
  EXPECT_EQ(ImportChuquanFile(doc.m_stockData, root.file("bad.chu"), zvtest::ShownNotices()), 0);
  EXPECT_EQ(Asked(), (std::vector<std::string>{"不是分析家的除权数据格式!", "不是Zorvan除权数据格式!"}));
  // The count pointer is left out here. Stored lists exist, so the export succeeds.
  EXPECT_EQ(ExportChuquanFile(doc.m_stockData, root.file("none.chu")), ChuquanExportResult::kDone);
}

// Per case: all zero gives kAllZero, rights without a price gives kRightsPair, a Sunday gives
// kWeekend, and rights with a price pass.
TEST_F(ChuquanTest, DialogChecksAndPageEdits) {
  struct Case {
    float bonus, rights, dividend, price;
    int wday;  // 0 Sunday
    ChuquanDialogCheck want;
  } cases[] = {
      {0, 0, 0, 0, 1, ChuquanDialogCheck::kAllZero},  {0, 2, 0, 0, 1, ChuquanDialogCheck::kRightsPair},
      {1, 0, 0, 0, 0, ChuquanDialogCheck::kWeekend},  {1, 0, 0, 0, 1, ChuquanDialogCheck::kOk},
      {0, 2, 0, 8, 1, ChuquanDialogCheck::kOk},
  };
  for (const Case& c : cases) {
    ChuquanDialogValues v;
    v.bonusPer10 = c.bonus;
    v.rightsPer10 = c.rights;
    v.dividendPer10 = c.dividend;
    v.rightsPrice = c.price;
    // wday counts days from Sunday 2024-06-02, so wday 1 is Monday 2024-06-03.
    v.date = ChuquanDateOfDay(2024, 6, 2 + c.wday);  // 2024-06-02 was a Sunday
    EXPECT_EQ(CheckChuquanDialog(v, false, false), c.want) << c.bonus << " " << c.rights << " " << c.wday;
  }
  EXPECT_FALSE(IsNonNegativeText("-1"));
  EXPECT_TRUE(IsNonNegativeText("1.5"));

  AddStock("600000", KIND_SH_A);
  ChuquanDialogValues v;
  // A bonus of 10 per ten shares is stored as 1.0 per share, while the row text shows the per-ten
  // figure again, padded to six characters.
  v.bonusPer10 = 10;
  v.date = ChuquanDateOfDay(2024, 6, 3);
  ChuquanRecord r = MakeChuquanRecord(v);
  EXPECT_EQ(r.bonusShares, 1.0f);
  EXPECT_EQ(ChuquanRowTexts(r)[1], " 10.00");
  EXPECT_EQ(ChuquanRowTexts(r)[0], "2024/06/03");
  EXPECT_EQ(AddChuquanItem(doc.m_stockData, "600000", KIND_SH_A, r), ChuquanEditResult::kDone);
  // A second record on the same day is refused with kSameDay, and an all-zero record is dropped.
  EXPECT_EQ(AddChuquanItem(doc.m_stockData, "600000", KIND_SH_A, r), ChuquanEditResult::kSameDay);
  EXPECT_EQ(AddChuquanItem(doc.m_stockData, "600000", KIND_SH_A, ChuquanRecord{}), ChuquanEditResult::kDropped);
  v.date = ChuquanDateOfDay(2024, 7, 1);
  ASSERT_EQ(AddChuquanItem(doc.m_stockData, "600000", KIND_SH_A, MakeChuquanRecord(v)), ChuquanEditResult::kDone);
  // Editing row 1 to the date of row 0 replaces row 0 and leaves row 1.
  v.date = ChuquanDateOfDay(2024, 6, 3);
  v.bonusPer10 = 5;
  // Receives the row that the edit finally occupies. Here it is 0, the row whose date was taken.
  int target = -1;
  ASSERT_EQ(EditChuquanItem(doc.m_stockData, "600000", KIND_SH_A, 1, MakeChuquanRecord(v), &target),
            ChuquanEditResult::kDone);
  EXPECT_EQ(target, 0);
  ChuquanRecord* items = nullptr;
  ASSERT_EQ(doc.m_stockData.GetChuquanList("600000", KIND_SH_A, items), 2);
  // Row 0 now holds 5 / 10 = 0.5 and row 1 is still the July record with 1.0, so the count stays
  // 2.
  EXPECT_FLOAT_EQ(items[0].bonusShares, 0.5f);
  EXPECT_FLOAT_EQ(items[1].bonusShares, 1.0f);
}

// The duplicate check matches the whole code within one market. "60" matches nothing, and 600000
// is not found under Shenzhen.
TEST_F(ChuquanTest, StockInfoChecks) {
  AddStock("600000", KIND_SH_A);
  EXPECT_TRUE(IsDuplicateStockCode(&doc.m_stockData, "600000", MARKET_SH, true));
  EXPECT_FALSE(IsDuplicateStockCode(&doc.m_stockData, "600000", MARKET_SZ, false));
  EXPECT_FALSE(IsDuplicateStockCode(&doc.m_stockData, "60", MARKET_SH, true));
  EXPECT_EQ(CheckStockInfo("", "x"), StockInfoCheck::kEmptyCode);
  EXPECT_EQ(CheckStockInfo("60000", "x"), StockInfoCheck::kCodeLength);
  // "1A0001" passes the code checks, so only emptiness and a length of six are required, not
  // digits.
  EXPECT_EQ(CheckStockInfo("1A0001", ""), StockInfoCheck::kEmptyName);
  EXPECT_EQ(CheckStockInfo("1A0001", "N"), StockInfoCheck::kOk);
  EXPECT_STREQ(StockInfoMessage(StockInfoCheck::kCodeLength, false), "深圳股票代码必须为六位数字,请重新输入...?");
  // FitPinyin cuts the text to seven characters.
  EXPECT_EQ(FitPinyin("ABCDEFGH"), "ABCDEFG");
}

}  // namespace
