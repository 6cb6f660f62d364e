// zorvan-tool data: export then import into an empty root gives the same bars byte for byte;
// the refusals of the financial and ex-rights files; cleanup prints what it changed.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "datastore/files/klinedatafile.h"
#include "datastore/quotes/realtimedata.h"
#include "datastore/stockkind.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "support/runcommand.h"
#include "support/tempdir.h"

namespace {

std::string Root(const zvtest::TempDir& d) { return " --root " + d.path() + " "; }

TEST(DataTool, ExportImportCleanupAndFinancialFiles) {
  zvtest::TempDir a, b, out;
  const std::string csv = ZORVAN_TEST_DATA "/SH600000-day.csv";
  ASSERT_EQ(zvtest::RunTool(Root(a) + "kline put SH 600000 day < " + csv).rc, 0);
  auto x = zvtest::RunTool(Root(a) + "data export --kind day --out " + out.file("x.day"));
  ASSERT_EQ(x.rc, 0) << x.err;
  EXPECT_EQ(x.out, "exported 1 stocks to " + out.file("x.day") + "\n");
  auto i = zvtest::RunTool(Root(b) + "data import " + out.file("x.day"));
  ASSERT_EQ(i.rc, 0) << i.err;
  EXPECT_EQ(i.out, "imported 1 stocks\n");
  // The bars of the K-line file, byte for byte: the day file's series region of the stock.
  std::string fa, fb;
  ASSERT_TRUE(zv::ReadWholeFile(a.path() + "/data/sh/day_kline.dat", fa));
  ASSERT_TRUE(zv::ReadWholeFile(b.path() + "/data/sh/day_kline.dat", fb));
  const size_t dataStart = 262160;
  ASSERT_GT(fa.size(), dataStart);
  auto bars = [&](const std::string& f) { return zvtest::RunTool(Root(f == fa ? a : b) + "kline get SH 600000 day").out; };
  EXPECT_EQ(bars(fa), bars(fb));
  EXPECT_EQ(fa.substr(dataStart, 6000 * 32), fb.substr(dataStart, 6000 * 32));

  auto c = zvtest::RunTool(Root(b) + "data cleanup --tests price --from 20100104 --to 20100104");
  ASSERT_EQ(c.rc, 0) << c.err;
  EXPECT_NE(c.out.find("SH600000 "), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("1 stocks changed"), std::string::npos) << c.out;

  // Financial and ex-rights files: the refusals reach the user on standard error.
  auto none = zvtest::RunTool(Root(b) + "data chu export " + out.file("q.chu"));
  EXPECT_NE(none.rc, 0);
  EXPECT_FALSE(zv::FileExists(out.file("q.chu")));
  auto f = zvtest::RunTool(Root(b) + "data fin import " + out.file("missing.fin"));
  EXPECT_NE(f.rc, 0);
  EXPECT_NE(f.err.find("引入财务文件不可读!"), std::string::npos) << f.err;
}

// A file whose every stock is refused stores nothing: the import has failed and must say so by
// its exit code, as every other failed command does; one stock stored is a success.
TEST(DataTool, ImportOfOnlyRefusedStocksFails) {
  zvtest::TempDir a, b, out;
  const std::string csv = ZORVAN_TEST_DATA "/SH600000-day.csv";
  ASSERT_EQ(zvtest::RunTool(Root(a) + "kline put SH 600000 day < " + csv).rc, 0);
  ASSERT_EQ(zvtest::RunTool(Root(a) + "data export --kind day --out " + out.file("x.day")).rc, 0);
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(out.file("x.day"), bytes));
  const size_t at = bytes.find("600000");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 6, "60000!");
  std::ofstream(out.file("bad.day"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  auto bad = zvtest::RunTool(Root(b) + "data import " + out.file("bad.day"));
  EXPECT_EQ(bad.out, "imported 0 stocks, 1 refused\n");
  EXPECT_NE(bad.rc, 0);
  EXPECT_NE(bad.err.find("refused"), std::string::npos) << bad.err;
  auto good = zvtest::RunTool(Root(b) + "data import " + out.file("x.day"));
  EXPECT_EQ(good.rc, 0) << good.err;
}

// Day bars of the two markets written in an order the stock table does not have, with stocks
// that no table lists; the stocks' bars as a reader finds them.
class CompactTool : public ::testing::Test {
 protected:
  using Bars = std::vector<KlineRecord>;
  struct Stock {
    uint16_t market;
    const char* code;
  };
  static constexpr Stock kStocks[] = {{MARKET_SH, "600002"}, {MARKET_SH, "600009"}, {MARKET_SH, "600001"},
                                      {MARKET_SZ, "000002"}, {MARKET_SZ, "000001"}};

  void SetUp() override {
    zv::SetupTimeZone();
    CKlineFileSet set;
    ASSERT_TRUE(set.Open());
    for (size_t s = 0; s < std::size(kStocks); ++s) {
      // 300 days: two blocks each, with closes that tell the stocks apart.
      Bars bars(300);
      for (int d = 0; d < 300; ++d) {
        KlineRecord& b = bars[size_t(d)];
        b.time = static_cast<int32_t>(zv::MakeLocalTime(2020, 1, 1, 15) + int64_t{d} * 86400);
        b.open = b.high = b.low = b.close = float(10 * s + d % 7 + 1);
        b.volume = 100;
      }
      ASSERT_TRUE(set.MarketFile(kStocks[s].market, true)->WriteKlines(kStocks[s].code, bars.data(), 300));
    }
    ASSERT_TRUE(set.Close());
  }

  static void MakeTable(const std::vector<std::pair<std::string, int>>& stocks) {
    CRealTimeData table;
    ASSERT_TRUE(table.Open(""));
    for (const auto& [code, kind] : stocks) ASSERT_TRUE(table.AddOrRenameStock(code.c_str(), "", "", kind));
    ASSERT_TRUE(table.Close());
  }

  static std::map<std::string, Bars> Read() {
    std::map<std::string, Bars> out;
    CKlineFileSet set;
    set.SetReadOnly(true);
    EXPECT_TRUE(set.Open());
    for (const Stock& s : kStocks) {
      KlineRecord* p = nullptr;
      const int n = set.UseMarketFile(s.market, true)->ReadKlines(s.code, &p, -1, 0);
      out[s.code].assign(p, p + std::max(n, 0));
      FreeKlines(p);
    }
    return out;
  }

  static std::string File(uint16_t market) {
    return zv::StorePath(market == MARKET_SH ? "Data\\sh\\day_kline.dat" : "Data\\sz\\day_kline.dat");
  }
  // The entry count and the symbols of the entries in use.
  static std::vector<std::string> Index(uint16_t market) {
    std::string bytes;
    EXPECT_TRUE(zv::ReadWholeFile(File(market), bytes));
    int32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    std::vector<std::string> symbols;
    for (int n = 0; n < count; ++n) symbols.push_back(bytes.c_str() + 16 + 64 * n);
    return symbols;
  }

  static bool Same(const Bars& a, const Bars& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(KlineRecord)) == 0;
  }

  zvtest::TempRoot root;
};

// --compact compacts both day files after the stock table: its stocks first, in table order,
// the others dropped, and says how many series and bars it dropped; every stock of the table
// reads back the same bars.
TEST_F(CompactTool, CompactsAfterTheStockTable) {
  MakeTable({{"600002", KIND_SH_A}, {"600001", KIND_SH_A}, {"000001", KIND_SZ_A}});
  ASSERT_EQ(Index(MARKET_SH), (std::vector<std::string>{"600002", "600009", "600001"}));
  const auto before = Read();
  const zvtest::ToolRun r = zvtest::RunTool("--root " + root.path() + " data cleanup --compact");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find("整理完成"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "dropped the series of 2 stocks the stock table does not list (600 bars)\n");
  EXPECT_EQ(Index(MARKET_SH), (std::vector<std::string>{"600001", "600002"}));
  EXPECT_EQ(Index(MARKET_SZ), (std::vector<std::string>{"000001"}));
  const auto after = Read();
  for (const char* code : {"600001", "600002", "000001"}) EXPECT_TRUE(Same(after.at(code), before.at(code))) << code;
  for (const char* code : {"600009", "000002"}) {
    EXPECT_EQ(before.at(code).size(), 300u) << code;
    EXPECT_TRUE(after.at(code).empty()) << code;
  }
}

// Without a table that lists stocks nothing says which entries to keep: the command fails,
// says why, and leaves the K-line files as they were.
TEST_F(CompactTool, RefusesWithoutAStockTable) {
  for (bool emptyTable : {false, true}) {
    if (emptyTable) MakeTable({});
    std::string sh, sz;
    ASSERT_TRUE(zv::ReadWholeFile(File(MARKET_SH), sh));
    ASSERT_TRUE(zv::ReadWholeFile(File(MARKET_SZ), sz));
    const zvtest::ToolRun r = zvtest::RunTool("--root " + root.path() + " data cleanup --compact");
    EXPECT_NE(r.rc, 0) << emptyTable;
    EXPECT_NE(r.err.find("stock table"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("整理完成"), std::string::npos) << r.err;
    std::string shAfter, szAfter;
    ASSERT_TRUE(zv::ReadWholeFile(File(MARKET_SH), shAfter));
    ASSERT_TRUE(zv::ReadWholeFile(File(MARKET_SZ), szAfter));
    EXPECT_TRUE(shAfter == sh && szAfter == sz) << emptyTable;
    EXPECT_EQ(zv::FileExists(zv::StorePath("cfg\\stockdat.dat")), emptyTable) << "a table was created";
  }
}

}  // namespace
