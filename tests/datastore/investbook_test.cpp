/*
 * Tests the fee rules, the investment book and the account list over a temporary data root.
 * FakeMarket answers the book's stock lookups from a map and, for one code, halves the closes and
 * doubles the volumes of bars dated before a split date. The fee tests compare EntryFee,
 * BackTestFeeRate and GetFeeRateSum against DefaultFeeRates and the 400-byte rate file. The book
 * tests add trade and cash records, then check positions, cash, lookup by kind and the saved file
 * of a 48-byte header and 64-byte records. The account tests add, log into, change and remove
 * entries of a list stored as 40-byte entries, and check what Load skips and reports.
 */
#include "datastore/files/investbook.h"
#include "datastore/quotes/tradetime.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <map>

#include "datastore/stockkind.h"

#include "platform/format.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "support/tempdir.h"

namespace {

// A stock table of a few stocks; one of them split 1:1 (10 bonus shares per 10) on a date.
class FakeMarket : public IInvestMarket {
 public:
  // Keyed by code and kind together, so one code under two kinds gives two separate entries.
  std::map<std::pair<std::string, int>, InvestStockInfo> stocks;
  std::string splitCode;
  int32_t splitDate = 0;

  bool FindStock(const std::string& code, int kind, InvestStockInfo& out) const override {
    auto it = stocks.find({code, kind});
    if (it == stocks.end()) return false;
    out = it->second;
    return true;
  }
  // The kind is ignored; only bars of splitCode dated before splitDate change, so a bar at 10.00
  // for 1000 becomes 5.00 for 2000.
  void AdjustForChuquan(const std::string& code, int, KlineRecord* bars, int count) const override {
    if (code != splitCode) return;
    for (int i = 0; i < count; ++i)
      if (bars[i].time < splitDate) {
        bars[i].close /= 2;
        bars[i].volume *= 2;
      }
  }
};

// Returns an empty string when the file can't be read, since the read's result is ignored.
std::string FileBytes(const std::string& path) {
  std::string s;
  zv::ReadWholeFile(path, s);
  return s;
}

// Each fee is taken on the amount price × shares; for the Shanghai A share, 10.00 × 1000 = 10000
// yields 85, a rate of 0.0085, the same rate BackTestRate expects for that stock.
TEST(FeeRules, WorkedExamples) {
  const FeeRates d = DefaultFeeRates();
  struct Case {
    const char* what;
    int kind;
    const char* code;
    double price, shares;
    double fee;
  } cases[] = {
      {"Shanghai A share", KIND_SH_A, "600000", 10.00, 1000, 85.00},
      {"Shenzhen A share, minimum commission", KIND_SZ_A, "000001", 10.00, 100, 9.00},
      {"Shanghai code 5xxxxx is a fund", KIND_SH_A, "510050", 1.00, 1000, 6.00},
      {"Shanghai B share, minimums", KIND_SH_B, "900901", 1.00, 100, 0.3 + 20 + 1},
      {"Shenzhen bond", KIND_SZ_BOND, "100213", 100.0, 100, 20.0},
      {"fund kind 8 has no class", KIND_SH_FUND, "500001", 1.0, 1000, 0},
      {"index kind 10 above 9", KIND_SZ_INDEX2, "399300", 10.0, 100, 7.5},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(EntryFee(d, true, c.kind, c.code, c.price * c.shares), c.fee, 1e-9) << c.what;
  // With the second argument false, as for a stock not found, the fee is 0 even on 10000.
  EXPECT_EQ(EntryFee(d, false, KIND_SH_A, "600000", 10000), 0) << "unknown stock";
}

// The kind-8 fund 500001 gets a back-test rate of 0.0075, although EntryFee and GetFeeRateSum give
// it 0; an index and the false flag give 0.
TEST(FeeRules, BackTestRate) {
  const FeeRates d = DefaultFeeRates();
  EXPECT_NEAR(BackTestFeeRate(d, true, KIND_SZ_B, "200002"), 0.0123, 1e-12);
  EXPECT_NEAR(BackTestFeeRate(d, true, KIND_SH_A, "600000"), 0.0085, 1e-12);
  EXPECT_NEAR(BackTestFeeRate(d, true, KIND_SH_FUND, "500001"), 0.0075, 1e-12);
  EXPECT_EQ(BackTestFeeRate(d, true, KIND_SZ_INDEX, "399001"), 0);
  EXPECT_EQ(BackTestFeeRate(d, false, KIND_SH_A, "600000"), 0);
  // 510050 is classed as a fund by its code, as in WorkedExamples, even though its kind is the
  // Shanghai A kind.
  EXPECT_NEAR(GetFeeRateSum(d, KIND_SH_A, "510050"), 0.0045, 1e-12);
  EXPECT_EQ(GetFeeRateSum(d, KIND_SH_FUND, "500001"), 0);
}

// FeeRatePath resolves under the TempRoot made first, so the missing file is created there from
// the defaults, 400 bytes long.
TEST(FeeRules, RateFileCreatedFromDefaultsAndRead) {
  zvtest::TempRoot root;
  const std::string path = FeeRatePath();
  FeeRates r = LoadOrCreateFeeRates(path);
  ASSERT_EQ(zv::FileSize(path), 400);
  const FeeRates defaults = DefaultFeeRates();
  EXPECT_EQ(std::memcmp(&r, &defaults, sizeof r), 0);
  // Golden bytes: the Shenzhen B share's transfer fee 0.005 at 200 + 40 + 24.
  const std::string bytes = FileBytes(path);
  double v;
  std::memcpy(&v, bytes.data() + 264, 8);
  EXPECT_EQ(v, 0.005);
  // One edited rate must survive a write and a reload, so the file is really read rather than the
  // defaults returned.
  r.blocks[0].classes[FEE_A_SHARE].commission = 0.0003;
  ASSERT_TRUE(WriteFeeRates(r, path));
  FeeRates back = LoadOrCreateFeeRates(path);
  EXPECT_EQ(back.blocks[0].classes[FEE_A_SHARE].commission, 0.0003);
  // A five-byte file is refused: ReadFeeRates returns false.
  std::ofstream(path, std::ios::trunc) << "short";
  FeeRates keep = DefaultFeeRates();
  EXPECT_FALSE(ReadFeeRates(keep, path));
}

// 600999 is not in the market, so it has no last price and its whole cost floats as loss. Cost is
// 10.00 × 1000 + 30 = 10030, cost price 10.03, and break-even divides by the 1000 shares less
// 0.75%: 10030 / 992.5 ≈ 10.106, shown as 10.11.
TEST(InvestBook, UnknownStockCostAndBreakEven) {
  FakeMarket market;
  CInvestBook book;
  ASSERT_TRUE(book.Add(MakeTradeRecord(1700000000, 1, "600999", KIND_SH_A, "X", 10.00, 1000, 30)));
  const auto pos = book.Positions(market, DefaultFeeRates());
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_NEAR(pos[0].cost, 10030.0, 1e-9);
  EXPECT_NEAR(pos[0].costPrice, 10.03, 1e-9);
  EXPECT_NEAR(pos[0].breakEven, 10030.0 / (0.9925 * 1000), 1e-9);
  EXPECT_EQ(zv::Format("%.2f", pos[0].breakEven), "10.11");
  EXPECT_EQ(pos[0].lastPrice, 0);
  EXPECT_NEAR(pos[0].floating, -10030.0, 1e-9);
}

TEST(InvestBook, PositionsCashAndRows) {
  FakeMarket market;
  market.stocks[{"600000", KIND_SH_A}] = {"PF", 12.0, KIND_SH_A};
  market.stocks[{"000001", KIND_SZ_A}] = {"PA", 20.0, KIND_SZ_A};
  CInvestBook book;
  // Records get indices 0 to 6 in the order added: cash, five trades, cash; the two refused adds
  // below take no slot.
  ASSERT_TRUE(book.Add(MakeCashRecord(1700000000, 1, 100000)));
  ASSERT_TRUE(book.Add(MakeTradeRecord(1700000100, 1, "600000", KIND_SH_A, "PF", 10, 1000, 85)));
  ASSERT_TRUE(book.Add(MakeTradeRecord(1700000200, 1, "000001", KIND_SZ_A, "PA", 20, 100, 9)));
  ASSERT_TRUE(book.Add(MakeTradeRecord(1700000300, -1, "000001", KIND_SZ_A, "PA", 22, 100, 9)));
  // The same code under another kind is another position.
  ASSERT_TRUE(book.Add(MakeTradeRecord(1700000400, 1, "600000", KIND_SZ_A, "other", 5, 200, 5)));
  ASSERT_TRUE(book.Add(MakeTradeRecord(1700000500, -1, "600000", KIND_SH_A, "PF", 11, 400, 40)));
  ASSERT_TRUE(book.Add(MakeCashRecord(1700000600, -1, 1000)));
  // An empty code and a zero cash amount are both refused by Add.
  EXPECT_FALSE(book.Add(MakeTradeRecord(1700000700, 1, "", KIND_SH_A, "", 1, 1, 0))) << "no code";
  EXPECT_FALSE(book.Add(MakeCashRecord(1700000800, 1, 0))) << "no amount";

  const auto pos = book.Positions(market, DefaultFeeRates());
  ASSERT_EQ(pos.size(), 2u) << "000001 was sold in full";
  EXPECT_EQ(pos[0].code, "600000");
  EXPECT_EQ(pos[0].kind, KIND_SH_A);
  EXPECT_NEAR(pos[0].shares, 600, 1e-9);
  // Selling 400 of 1000 takes the proceeds 11 × 400 = 4400 off the cost and adds its fee of 40, so
  // 10085 − 4400 + 40 = 5725 stays on the 600 shares left; market value is 600 × 12 = 7200.
  EXPECT_NEAR(pos[0].cost, 10000 + 85 - 4400 + 40, 1e-9);
  EXPECT_NEAR(pos[0].marketValue, 7200, 1e-9);
  // The 0.0085 matches the Shanghai A share rate, so break-even here is 5725 / (0.9915 × 600).
  EXPECT_NEAR(pos[0].breakEven, pos[0].cost / ((1 - 0.0085) * 600), 1e-9);
  EXPECT_EQ(pos[1].kind, KIND_SZ_A);
  EXPECT_EQ(pos[1].name, "other");
  EXPECT_EQ(pos[1].lastPrice, 0) << "not in the table under that kind";

  // Buys take amount plus fee, sales add amount less fee, and cash records add or take their
  // amount: 100000 − 10085 − 2009 + 2191 − 1005 + 4360 − 1000 = 92452.
  const double cash = 100000 - 10085 - 2009 + (2200 - 9) - 1005 + (4400 - 40) - 1000;
  EXPECT_NEAR(book.Cash(), cash, 1e-9);

  // NthOfKind counts from 1 and returns the record index: the second cash record is at index 6 and
  // the third trade at index 3, and asking for a sixth trade out of five gives -1.
  EXPECT_EQ(book.NthOfKind(ENTRY_CASH, 2), 6);
  EXPECT_EQ(book.NthOfKind(ENTRY_TRADE, 3), 3);
  EXPECT_EQ(book.NthOfKind(ENTRY_TRADE, 6), -1);
  // Removing the second trade drops index 2 (time 1700000200) and shifts the later records down
  // without reordering them.
  ASSERT_TRUE(book.RemoveNthOfKind(ENTRY_TRADE, 2));
  EXPECT_EQ(book.Records().size(), 6u);
  EXPECT_EQ(book.Records()[1].time, 1700000100);
  EXPECT_EQ(book.Records()[2].time, 1700000300) << "order kept";
}

// The first trade, dated before splitDate, is shown as if the split had already happened (10 → 5,
// 1000 → 2000 shares); the second, after it, stays at 6.
TEST(InvestBook, TradeRowsAdjustedForLaterExRights) {
  FakeMarket market;
  market.splitCode = "600000";
  market.splitDate = 1700086400;
  CInvestBook book;
  book.Add(MakeTradeRecord(1700000000, 1, "600000", KIND_SH_A, "PF", 10, 1000, 0));
  book.Add(MakeTradeRecord(1700100000, 1, "600000", KIND_SH_A, "PF", 6, 500, 0));
  const auto rows = book.TradeRows(market);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FLOAT_EQ(rows[0].adjustedPrice, 5);
  EXPECT_FLOAT_EQ(rows[0].adjustedShares, 2000);
  EXPECT_FLOAT_EQ(rows[1].adjustedPrice, 6) << "after the event: unchanged";
  // Adjustment touches only the rows; the stored record keeps 10 × 1000 = 10000.
  EXPECT_EQ(book.Records()[0].price * book.Records()[0].shares, 10000) << "amounts stay unadjusted";
}

TEST(InvestBook, ReopensUnchangedAfterSave) {
  zvtest::TempRoot root;
  const std::string path = AccountFilePath("book");
  zv::MakeDirs(zv::StorePath("Data/Account/"));
  CInvestBook book;
  // Before any save the file is absent, so Load reports Missing.
  EXPECT_EQ(book.Load(path), CInvestBook::LoadResult::Missing);
  book.Add(MakeTradeRecord(1700000000, 1, "600000", KIND_SH_A, zv::Utf8ToGbk("浦发银行"), 10, 1000, 30));
  book.Add(MakeCashRecord(1700000600, 1, 5000.5));
  ASSERT_TRUE(book.Save(path, "Secret"));
  // The saved file is a 48-byte header plus 64 bytes per record, 48 + 128 = 176, and the password
  // text does not appear in it as given.
  EXPECT_EQ(zv::FileSize(path), 48 + 2 * 64);
  EXPECT_EQ(FileBytes(path).find("Secret"), std::string::npos);
  CInvestBook back;
  ASSERT_EQ(back.Load(path), CInvestBook::LoadResult::Ok);
  ASSERT_EQ(back.Records().size(), 2u);
  // Records must come back byte for byte, including the GBK name and the fractional cash amount.
  EXPECT_EQ(std::memcmp(back.Records().data(), book.Records().data(), 2 * 64), 0);
  EXPECT_EQ(back.Records()[1].Amount(), 5000.5);
  // The login check ignores letter case, so the book saved with Secret accepts secret.
  EXPECT_TRUE(CheckAccountPassword("secret", back.Header().password));
  EXPECT_FALSE(CheckAccountPassword("other", back.Header().password));
  // A cut file: the whole records present are taken.
  const std::string bytes = FileBytes(path);
  // Keeping the header, one full record and 10 bytes of the next makes Load report Damaged, yet it
  // keeps the one whole record.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), 48 + 64 + 10);
  CInvestBook cut;
  EXPECT_EQ(cut.Load(path), CInvestBook::LoadResult::Damaged);
  EXPECT_EQ(cut.Records().size(), 1u);
}

// A direction of INT32_MIN from a file would overflow when the cash negates it: it reads as a sale.
TEST(InvestBook, DirectionFromFileReadsAsPlusOrMinusOne) {
  zvtest::TempRoot root;
  const std::string path = AccountFilePath("book");
  zv::MakeDirs(zv::StorePath("Data/Account/"));
  CInvestBook book;
  book.Add(MakeTradeRecord(1700000000, 1, "600000", KIND_SH_A, "", 10, 100, 0));
  book.Add(MakeTradeRecord(1700000600, -1, "600000", KIND_SH_A, "", 12, 100, 0));
  book.Add(MakeCashRecord(1700001200, 1, 500));
  ASSERT_TRUE(book.Save(path, ""));
  std::string bytes = FileBytes(path);
  // The buy gets 7, the sale INT32_MIN and the cash record 0, each patched at the direction field
  // of its 64-byte slot after the 48-byte header.
  const int32_t directions[3] = {7, INT32_MIN, 0};
  for (int i = 0; i < 3; ++i)
    std::memcpy(bytes.data() + 48 + 64 * i + offsetof(TradeRecord, direction), &directions[i], 4);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  CInvestBook back;
  ASSERT_EQ(back.Load(path), CInvestBook::LoadResult::Ok);
  ASSERT_EQ(back.Records().size(), 3u);
  // A positive value reads as 1, a negative one as -1 and zero as 1, so the cash record still
  // counts as a deposit.
  EXPECT_EQ(back.Records()[0].direction, 1);
  EXPECT_EQ(back.Records()[1].direction, -1);
  EXPECT_EQ(back.Records()[2].direction, 1);
  // Cash is then −10 × 100 for the buy, +12 × 100 for the sale and +500 deposited.
  EXPECT_DOUBLE_EQ(back.Cash(), -1000.0 + 1200.0 + 500.0);
}

// The list and the books hold password hashes and a user's trades: readable by the owner only,
// a temporary left behind by a killed write included.
TEST(Accounts, ListAndBooksWrittenForTheOwnerOnly) {
  zvtest::TempRoot root;
  // Returns only the permission bits, or -1 when the path does not exist.
  const auto mode = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  };
  zv::MakeDirs(zv::StorePath("Data/Account/"));
  // A leftover 0644 temporary beside the account's book, as a killed write would leave, must not
  // pass its mode on: the list and the book are checked at 0600.
  std::ofstream(AccountFilePath("alpha") + ".tmp") << "old";
  ::chmod((AccountFilePath("alpha") + ".tmp").c_str(), 0644);
  CAccountList list;
  list.Load();
  // Add writes both the list and a new empty book, so loading that book right after succeeds.
  ASSERT_EQ(list.Add("alpha", "pw"), AccountResult::Ok);
  EXPECT_EQ(mode(AccountListPath()), 0600);
  EXPECT_EQ(mode(AccountFilePath("alpha")), 0600);
  CInvestBook book;
  ASSERT_EQ(book.Load(AccountFilePath("alpha")), CInvestBook::LoadResult::Ok);
  book.Add(MakeCashRecord(1700000000, 1, 10));
  ASSERT_TRUE(book.Save(AccountFilePath("alpha"), "pw"));
  EXPECT_EQ(mode(AccountFilePath("alpha")), 0600);
}

// Names read back from the list become file names: one written from outside that is no file
// name is left out, and the caller learns of it.
TEST(Accounts, ListSkipsNamesThatAreNoFileNames) {
  zvtest::TempRoot root;
  CAccountList list;
  list.Load();
  ASSERT_EQ(list.Add("one", "1"), AccountResult::Ok);
  ASSERT_EQ(list.Add("two", "2"), AccountResult::Ok);
  std::string bytes = FileBytes(AccountListPath());
  // Two entries fill 80 bytes, 40 per entry; overwriting the first 16 bytes puts a path-like name
  // into the first entry.
  ASSERT_EQ(bytes.size(), 80u);
  char bad[16] = "../../../x";
  std::memcpy(bytes.data(), bad, sizeof bad);
  std::ofstream(AccountListPath(), std::ios::binary | std::ios::trunc).write(bytes.data(), 80);
  CAccountList back;
  back.Load();
  // Load drops the bad entry, so the remaining one moves to index 0 and still logs in, and one
  // notice carries the refused name.
  ASSERT_EQ(back.Entries().size(), 1u);
  EXPECT_EQ(back.Name(0), "two");
  EXPECT_TRUE(back.CheckLogin(0, "2"));
  const zv::Notices told = back.TakeNotices();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].text.find("../../../x"), std::string::npos);
  EXPECT_EQ(back.Find("../../../x"), -1);
}

// The length limit is 15 bytes, and 16 fail. Leading spaces, trailing dots, control bytes, path
// and drive separators, wildcard characters and a lone lead byte with no second byte are all
// refused.
TEST(Accounts, NamesCheckedLikeFileNames) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {{"stock1", true},    {zv::Utf8ToGbk("我的帐户"), true}, {"", false},
               {"a/b", false},      {"a\\b", false},                   {"..", false},
               {"c:x", false},      {"what?", false},                  {"a*", false},
               {"1234567890123456", false}, {"123456789012345", true}, {" lead", false},
               {"dot.", false},     {"tab\t", false},                  {std::string("\xCE"), false}};
  for (const Case& c : cases) EXPECT_EQ(IsValidAccountName(c.name), c.ok) << c.name;
}

TEST(Accounts, AddLoginChangeRemove) {
  zvtest::TempRoot root;
  CAccountList list;
  list.Load();
  EXPECT_TRUE(list.Entries().empty());
  // Names compare without regard to Latin letter case, so ALPHA collides with Alpha; an empty
  // password is allowed.
  ASSERT_EQ(list.Add("Alpha", "PassWord1"), AccountResult::Ok);
  EXPECT_EQ(list.Add("ALPHA", "x"), AccountResult::Exists);
  EXPECT_EQ(list.Add("bad/name", "x"), AccountResult::BadName);
  ASSERT_EQ(list.Add("beta", ""), AccountResult::Ok);

  const std::string file = AccountFilePath("Alpha");
  // A new account's book is only its 48-byte header with no records, and the two list entries make
  // 80 bytes without the clear password text.
  EXPECT_EQ(zv::FileSize(file), 48);
  CInvestBook empty;
  ASSERT_EQ(empty.Load(file), CInvestBook::LoadResult::Ok);
  EXPECT_EQ(empty.Header().recordCount, 0);
  EXPECT_EQ(zv::FileSize(AccountListPath()), 80);
  EXPECT_EQ(FileBytes(AccountListPath()).find("PassWord1"), std::string::npos);

  CAccountList again;
  again.Load();
  ASSERT_EQ(again.Entries().size(), 2u);
  EXPECT_EQ(again.Name(0), "Alpha");
  EXPECT_EQ(again.Entries()[0].createDate, TodayYmd());
  EXPECT_TRUE(again.CheckLogin(0, "password1")) << "case of Latin letters ignored";
  EXPECT_FALSE(again.CheckLogin(0, "password2"));
  EXPECT_TRUE(again.CheckLogin(1, ""));
  EXPECT_EQ(again.Find("BETA"), 1);

  EXPECT_EQ(again.ChangePassword(0, "wrong", "new"), AccountResult::WrongPassword);
  again.SetRemember(0, true);
  // A password change clears the remember flag set just before it.
  ASSERT_EQ(again.ChangePassword(0, "PassWord1", "new"), AccountResult::Ok);
  EXPECT_EQ(again.Entries()[0].remember, 0);
  CAccountList third;
  third.Load();
  EXPECT_TRUE(third.CheckLogin(0, "NEW"));
  EXPECT_FALSE(third.CheckLogin(0, "PassWord1"));

  // After the first removal, beta moves to index 0; its book is deleted by hand, and Remove still
  // succeeds.
  ASSERT_EQ(third.Remove(0), AccountResult::Ok);
  EXPECT_FALSE(zv::FileExists(file));
  std::remove(AccountFilePath("beta").c_str());
  ASSERT_EQ(third.Remove(0), AccountResult::Ok) << "a file already gone";
  CAccountList none;
  none.Load();
  EXPECT_TRUE(none.Entries().empty());
}

TEST(Accounts, ListReadsWholeEntriesOnly) {
  zvtest::TempRoot root;
  CAccountList list;
  list.Load();
  ASSERT_EQ(list.Add("one", "1"), AccountResult::Ok);
  ASSERT_EQ(list.Add("two", "2"), AccountResult::Ok);
  // Five stray bytes past the two 40-byte entries are ignored rather than read as a third entry.
  std::ofstream(AccountListPath(), std::ios::binary | std::ios::app).write("12345", 5);
  ASSERT_EQ(zv::FileSize(AccountListPath()), 85);
  CAccountList back;
  back.Load();
  ASSERT_EQ(back.Entries().size(), 2u);
  EXPECT_TRUE(back.CheckLogin(1, "2"));
}

}  // namespace

namespace {

// A name refused on load is told with its odd bytes escaped: a control byte must not reach the
// message, and a trailing half character must not swallow the closing quote after it.
TEST(Accounts, SkippedNameIsToldEscaped) {
  zvtest::TempRoot root;
  const std::string han = zv::Utf8ToGbk("版");
  struct Case {
    std::string name, shown;
  };
  // Control bytes and 0x7F become \xHH, and a backslash becomes \x5C so that a shown \x can only
  // come from escaping. A complete double-byte character stays as it is; only a lone trailing lead
  // byte is escaped.
  const Case cases[] = {{std::string("a\x07") + "b\x1B[2J", "a\\x07b\\x1B[2J"},
                        {"ab" + han + "\xCE", "ab" + han + "\\xCE"},
                        {han + "*", han + "*"},
                        {"x\\y\x7F", "x\\x5Cy\\x7F"}};
  std::string file;
  for (const Case& c : cases) {
    // Entries are written raw, zero-padded to AccountListEntry's size, so names that Add would
    // refuse reach Load.
    AccountListEntry e{};
    std::memcpy(e.name, c.name.data(), c.name.size());
    file.append(reinterpret_cast<const char*>(&e), sizeof e);
  }
  zv::MakeDirs(zv::StorePath("cfg/"));
  std::ofstream(AccountListPath(), std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
  CAccountList list;
  list.Load();
  // Every name is refused, so the list is empty and there is one notice per entry, in file order.
  EXPECT_TRUE(list.Entries().empty());
  const zv::Notices told = list.TakeNotices();
  ASSERT_EQ(told.size(), std::size(cases));
  for (size_t i = 0; i < told.size(); ++i)
    EXPECT_EQ(told[i].text,
              zv::Utf8ToGbk("帐户列表中的帐户名“") + cases[i].shown + zv::Utf8ToGbk("”不能作为文件名，已略过."))
        << i;
}

}  // namespace
