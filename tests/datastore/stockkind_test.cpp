/*
 * Checks the code-classification helpers: the kind a code has in each market, the market and index
 * or B-share status of each kind, the conversion of four-character Shenzhen codes, two-digit kind
 * prefixes, period codes and names, and capital from a base-info record. IndexSymbolTest covers
 * IndexSymbols, whose four main-index codes start from built-in defaults. These codes may be
 * overridden once from a text file under the test's TempRoot, and may be replaced through a
 * kind-keyed table callback whose answers are cached per stamp. Each test builds its own objects,
 * so no state passes between them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

#include "datastore/document/indexsymbols.h"
#include "datastore/stockkind.h"
#include "support/tempdir.h"

namespace {

TEST(StockKind, ClassifiesCodesByMarket) {
  struct Case { uint16_t market; const char* code; int kind; };
  // The same code can change kind with the market: 8K0003 is kind 1 in Shanghai but 12 in
  // Shenzhen, in the EB market and in market 0, while 600000 is kind 1 only in Shanghai. Shenzhen
  // takes four- and six-character codes but not five-character ones.
  const Case cases[] = {
      // Shanghai
      {MARKET_SH, "600000", 1}, {MARKET_SH, "900901", 2}, {MARKET_SH, "500001", 8},
      {MARKET_SH, "1A0001", 0}, {MARKET_SH, "1B0002", 0}, {MARKET_SH, "1C0003", 0},
      {MARKET_SH, "010504", 6}, {MARKET_SH, "7A0001", 0}, {MARKET_SH, "700001", 6},
      {MARKET_SH, "800001", 1}, {MARKET_SH, "8K0003", 1}, {MARKET_SH, "A00001", -1},
      // Shenzhen, six characters
      {MARKET_SZ, "000001", 4}, {MARKET_SZ, "300001", 4}, {MARKET_SZ, "002001", 4},
      {MARKET_SZ, "399001", 3}, {MARKET_SZ, "170001", 9}, {MARKET_SZ, "184688", 9},
      {MARKET_SZ, "100001", 7}, {MARKET_SZ, "200002", 5}, {MARKET_SZ, "8K0003", 12},
      {MARKET_SZ, "600000", -1},
      // Shenzhen, four characters
      {MARKET_SZ, "2D01", 10}, {MARKET_SZ, "2A01", 3}, {MARKET_SZ, "2B01", 3},
      {MARKET_SZ, "2C01", 3}, {MARKET_SZ, "9901", 3}, {MARKET_SZ, "0001", 4},
      {MARKET_SZ, "4001", 4}, {MARKET_SZ, "6001", 4}, {MARKET_SZ, "2012", 5},
      {MARKET_SZ, "1001", 7}, {MARKET_SZ, "9801", 7}, {MARKET_SZ, "8K01", 7},
      // Other lengths and markets
      {MARKET_SZ, "00001", -1}, {MARKET_SZ, "8K00031", 12}, {MARKET_SZ, "", -1},
      {MARKET_EB, "8K0003", 12}, {MARKET_EB, "600000", -1}, {MARKET_EB, "", -1},
      {MARKET_SH, "", -1}, {0, "8K0001", 12},
      // A first byte of 0x80 or more (a GBK lead byte, say) is no code, in either market.
      {MARKET_SH, "\x80" "00001", -1}, {MARKET_SH, "\xC9\xCF" "0001", -1}, {MARKET_SH, "\xFF" "00000", -1},
      {MARKET_SZ, "\x80" "00001", -1}, {MARKET_SZ, "\xB0\xE5" "01", -1}, {MARKET_SZ, "\x90" "001", -1},
      {MARKET_SH, "\x7F" "00001", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetStockKind(c.market, c.code), c.kind) << std::hex << c.market << " " << c.code;
}

TEST(StockKind, FixedFieldEndsAtNul) {
  // The view ends at the first NUL, so the bytes after it, x here and 99 below, are ignored.
  char field[8] = {'6', '0', '0', '0', '0', '0', 0, 'x'};
  EXPECT_EQ(GetStockKind(MARKET_SH, std::string_view(field, sizeof field)), 1);
  char sz[8] = {'2', 'D', '0', '1', 0, '9', '9', 0};
  EXPECT_EQ(GetStockKind(MARKET_SZ, std::string_view(sz, sizeof sz)), 10);
}

TEST(StockKind, MarketsAndIndexKinds) {
  const uint16_t markets[] = {MARKET_SH, MARKET_SH, MARKET_SH, MARKET_SZ, MARKET_SZ, MARKET_SZ,
                              MARKET_SH, MARKET_SZ, MARKET_EB, MARKET_EB, MARKET_EB, MARKET_EB,
                              MARKET_EB};
  // Kinds 0 to 12 map to markets by this table; kinds out of range, -1 and 13, fall to EB.
  for (int k = 0; k <= 12; ++k) EXPECT_EQ(GetMarketOfKind(k), markets[k]) << k;
  EXPECT_EQ(GetMarketOfKind(-1), MARKET_EB);
  EXPECT_EQ(GetMarketOfKind(13), MARKET_EB);
  for (int k = -1; k <= 20; ++k) {
    // Over the range -1 to 20, only kinds 0, 3, 10 and 12 are index kinds, and only 2 and 5 are
    // B-share kinds.
    EXPECT_EQ(IsIndexKind(k), k == 0 || k == 3 || k == 10 || k == 12) << k;
    EXPECT_EQ(IsBShareKind(k), k == 2 || k == 5) << k;
  }
  // The letters lie in memory in reading order.
  EXPECT_EQ(std::memcmp(&MARKET_SH, "SH", 2), 0);
  EXPECT_EQ(std::memcmp(&MARKET_SZ, "SZ", 2), 0);
  EXPECT_EQ(std::memcmp(&MARKET_EB, "EB", 2), 0);
}

TEST(StockKind, ConvertsOldShenzhenCodes) {
  struct Case { const char* in; const char* out; };
  // Codes that are not four characters long, and some four-character ones such as 4201, 6001, 1501
  // and 2D01, come back unchanged. The 99 codes follow no single prefix: 9905 becomes 399305, but
  // 9906 becomes 399106.
  const Case cases[] = {
      {"0001", "000001"}, {"4001", "174001"}, {"4501", "174501"}, {"4601", "184601"},
      {"4701", "184701"}, {"4201", "4201"},   {"2012", "200012"}, {"1601", "101601"},
      {"1701", "101701"}, {"1901", "101901"}, {"1201", "131201"}, {"1301", "131301"},
      {"1401", "131401"}, {"1801", "131801"}, {"5001", "125001"}, {"3001", "030001"},
      {"7001", "070001"}, {"8001", "080001"}, {"9901", "090901"}, {"1001", "111001"},
      {"6001", "6001"},   {"1501", "1501"},   {"2D01", "2D01"},   {"9905", "399305"},
      {"2A01", "399001"}, {"2A03", "399003"}, {"0696", "001696"}, {"0896", "001896"},
      {"1990", "131990"}, {"9906", "399106"}, {"9911", "399110"}, {"9923", "399230"},
      {"9931", "399131"}, {"9939", "399139"}, {"000001", "000001"}, {"", ""}, {"123", "123"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertSzCode4To6(c.in), c.out) << c.in;
}

TEST(StockKind, Prefixes) {
  // Only two-digit strings naming 00 to 10, 12 or 20 are kinds; 11 and 13 are refused both ways,
  // as is a wrong length or a letter.
  EXPECT_EQ(PrefixToKind("11"), -1);
  EXPECT_EQ(PrefixToKind("20"), 20);
  EXPECT_EQ(PrefixToKind("12"), 12);
  EXPECT_EQ(PrefixToKind("00"), 0);
  EXPECT_EQ(PrefixToKind("10"), 10);
  EXPECT_EQ(PrefixToKind("1"), -1);
  EXPECT_EQ(PrefixToKind("012"), -1);
  EXPECT_EQ(PrefixToKind("13"), -1);
  EXPECT_EQ(PrefixToKind("a1"), -1);
  EXPECT_EQ(KindToPrefix(11), "");
  EXPECT_EQ(KindToPrefix(12), "12");
  EXPECT_EQ(KindToPrefix(20), "20");
  EXPECT_EQ(KindToPrefix(-1), "");
  EXPECT_EQ(KindToPrefix(13), "");
  const char* expected[] = {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10"};
  for (int k = 0; k <= 10; ++k) {
    EXPECT_EQ(KindToPrefix(k), expected[k]);
    EXPECT_EQ(PrefixToKind(expected[k]), k);
  }
}

// Each test gets its own TempRoot, where IndexSymbolTxt.txt is written when a test needs an
// override.
class IndexSymbolTest : public ::testing::Test {
 protected:
  zvtest::TempRoot root;
};

TEST_F(IndexSymbolTest, DefaultsWithoutFileOrTable) {
  // Entries 0 to 3 come from the defaults, other entries give an empty string, and
  // DefaultIndexSymbol agrees for each.
  const IndexSymbols symbols;
  EXPECT_EQ(symbols.Symbol(0), "1A0001");
  EXPECT_EQ(symbols.Symbol(1), "399001");
  EXPECT_EQ(symbols.Symbol(2), "399001");
  EXPECT_EQ(symbols.Symbol(3), "100001");
  EXPECT_EQ(symbols.Symbol(4), "");
  EXPECT_EQ(symbols.Symbol(-1), "");
  for (int n = -1; n <= 4; ++n) EXPECT_EQ(DefaultIndexSymbol(n), symbols.Symbol(n)) << n;
}

TEST_F(IndexSymbolTest, OverrideFileTakesCodesFollowedByABlank) {
  // Leading and doubled blanks are skipped, and a code is taken only when a blank ends it.
  std::ofstream(root.file("IndexSymbolTxt.txt")) << "  1A0002 399005  399106 399333";
  const IndexSymbols symbols;
  EXPECT_EQ(symbols.Symbol(0), "1A0002");
  EXPECT_EQ(symbols.Symbol(1), "399005");
  EXPECT_EQ(symbols.Symbol(2), "399106");
  EXPECT_EQ(symbols.Symbol(3), "100001");  // the last code has no blank after it
  // The file is read once only.
  std::ofstream(root.file("IndexSymbolTxt.txt")) << "X Y Z W ";
  EXPECT_EQ(symbols.Symbol(0), "1A0002");
  EXPECT_EQ(DefaultIndexSymbol(0), "1A0001");  // the shipped code stays
}

TEST_F(IndexSymbolTest, TableReplacesEntriesOneToThree) {
  // The callback is asked for kind 3 for entry 1 and for kind 10 for entries 2 and 3; an empty
  // answer leaves the entry as it stood, and entry 0 is never replaced, so "bad" never shows.
  std::string sz = "399002", sz2 = "";  // kind 10 empty
  const IndexSymbols symbols(
      [&](int kind) -> std::string {
        if (kind == 3) return sz;
        if (kind == 10) return sz2;
        return "bad";
      },
      nullptr);
  EXPECT_EQ(symbols.Symbol(0), "1A0001");
  EXPECT_EQ(symbols.Symbol(1), "399002");
  EXPECT_EQ(symbols.Symbol(2), "399001");
  sz = "";
  sz2 = "2D01";
  // Once kind 10 answers 2D01, entries 2 and 3 both take it.
  EXPECT_EQ(symbols.Symbol(2), "2D01");
  EXPECT_EQ(symbols.Symbol(3), "2D01");
  EXPECT_EQ(symbols.Symbol(1), "399002");  // replaced once, kept while kind 3 is empty
}

TEST_F(IndexSymbolTest, MainIndexCodesAreTheFirstThreeSymbols) {
  const IndexSymbols symbols;
  // IsMain matches the whole code, so a code one character short or long fails.
  for (auto [code, main] : {std::pair<const char*, bool>{"1A0001", true},
                            {"399001", true},
                            {"100001", false},  // symbol 3 is not a main index
                            {"1A000", false},
                            {"1A00011", false},
                            {"", false}}) {
    EXPECT_EQ(symbols.IsMain(code), main) << code;
    EXPECT_EQ(IsDefaultMainIndex(code), main) << code;
  }
}

// With the table's stamp each entry asks the table once while the stamp stands and again at the
// first lookup after it moved; symbols over another table (another document) ask afresh;
// without a stamp every lookup asks.
TEST_F(IndexSymbolTest, EachEntryAsksTheTableOncePerStamp) {
  std::string sz = "399002", sz2 = "2D01";
  uint64_t stamp = 7;
  int asks[11] = {};
  auto table = [&](int kind) -> std::string {
    // asks counts the calls for each kind, showing when the cached answer is used and when the
    // table is asked again.
    ++asks[kind];
    return kind == 3 ? sz : sz2;
  };
  const IndexSymbols symbols(table, [&] { return stamp; });
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(symbols.IsMain("2D01"));
    EXPECT_FALSE(symbols.IsMain("600000"));
    EXPECT_EQ(symbols.Symbol(1), "399002");
  }
  // Nine lookups, yet kinds 3 and 10 were each asked only once while the stamp stood at 7.
  EXPECT_EQ(asks[3], 1);
  EXPECT_EQ(asks[10], 1);
  sz = "399003";
  ++stamp;  // the table changed: seen at the next lookup, asked once more
  EXPECT_TRUE(symbols.IsMain("399003"));
  EXPECT_FALSE(symbols.IsMain("399002"));
  EXPECT_EQ(asks[3], 2);
  EXPECT_EQ(asks[10], 2);
  // A second object over a different table keeps its own entries, even with the same stamp.
  const IndexSymbols other([](int kind) -> std::string { return kind == 3 ? "399009" : ""; }, [&] { return stamp; });
  EXPECT_TRUE(other.IsMain("399009"));
  EXPECT_FALSE(symbols.IsMain("399009"));  // each over its own table
  const IndexSymbols unstamped(table, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(unstamped.Symbol(1), "399003");
  // Without a stamp, each of the three lookups asked for kind 3, taking its count from 2 to 5.
  EXPECT_EQ(asks[3], 5);
}

TEST(StockKind, IndexCodes) {
  // Codes starting 1A, 1B, 1C or 399 count, even 399 alone, while 1A0 does not.
  for (const char* c : {"1A0001", "1B01", "1C0003", "399001", "399", "3990"}) EXPECT_TRUE(IsIndexCode(c)) << c;
  for (const char* c : {"1A0", "600000", "000001", "39", "398001", "", "2D01"}) EXPECT_FALSE(IsIndexCode(c)) << c;
}

TEST(StockKind, CodeToNumber) {
  // The two leading characters are skipped and digits are read up to the first non-digit; with no
  // digits the result is 0.
  EXPECT_EQ(CodeToNumber("8K0012"), 12);
  EXPECT_EQ(CodeToNumber("8K1023"), 1023);
  EXPECT_EQ(CodeToNumber("8K"), 0);
  EXPECT_EQ(CodeToNumber("8Kab"), 0);
  EXPECT_EQ(CodeToNumber(""), 0);
  EXPECT_EQ(CodeToNumber("8K0012X"), 12);
  // Only the 12 characters after the first two count: the 13th digit is dropped.
  EXPECT_EQ(CodeToNumber("8K0000000000015"), 1);
}

TEST(StockKind, PeriodToIndex) {
  const int codes[] = {25, 35, 1, 2, 3, 4, 5, 6, 7, 8, 15};
  // Period codes 25, 35, 1 to 8 and 15 map to indexes 0 to 10 in that order; other codes give -1.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(PeriodToIndex(codes[i]), i);
  for (int p : {0, 9, 10, 14, 16, 24, 36, -1}) EXPECT_EQ(PeriodToIndex(p), -1) << p;
}

// The chart's title row and the view's period title both read these.
TEST(StockKind, PeriodNames) {
  const std::pair<int, const char*> cases[] = {{1, "5分钟"}, {4, "60分钟"}, {5, "日线"}, {8, "年线"}, {15, "多日线"},
                                               {25, "分笔"},  {35, "1分钟"}, {0, ""},    {9, ""},     {-1, ""}};
  // Unknown periods give an empty string, not a null pointer.
  for (const auto& [period, name] : cases) EXPECT_STREQ(PeriodName(period), name) << period;
}

TEST(StockKind, CapitalFromBaseInfo) {
  StockRecord stock{};
  BaseInfoRecord info{};
  info.fin.tradableAShares = 1234.5f;
  info.fin.bShares = 77.0f;
  // The financial block starts at byte 16 of the record; tradable A shares at 40, B at 48.
  float raw;
  std::memcpy(&raw, reinterpret_cast<const char*>(&info) + 40, 4);
  EXPECT_EQ(raw, 1234.5f);
  std::memcpy(&raw, reinterpret_cast<const char*>(&info) + 48, 4);
  EXPECT_EQ(raw, 77.0f);
  stock.kind = 1;
  // Kind 1 takes tradable A shares times 100, so 1234.5 gives 123450.
  EXPECT_FLOAT_EQ(GetCapital(&stock, &info), 123450.0f);
  stock.kind = 5;
  // Kinds 5 and 2, the B-share kinds, take B shares times 100, so 77 gives 7700.
  EXPECT_FLOAT_EQ(GetCapital(&stock, &info), 7700.0f);
  stock.kind = 2;
  EXPECT_FLOAT_EQ(GetCapital(&stock, &info), 7700.0f);
  // A null stock or a null info record gives 0.
  EXPECT_EQ(GetCapital(&stock, nullptr), 0.0f);
  EXPECT_EQ(GetCapital(nullptr, &info), 0.0f);
}

}  // namespace
