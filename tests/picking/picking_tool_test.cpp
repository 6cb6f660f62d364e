// zorvan-tool pick, backtest and alarm through the real executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "formula/formulalib.h"
#include "picking/conditionset.h"
#include "picking_fixture.h"
#include "support/filesnapshot.h"
#include "support/runcommand.h"

namespace {

// Exit code; stdout into out, stderr into err.
int RunTool(const std::string& args, std::string& out, std::string& err) {
  // Moves the captured streams out of the run record, so the caller's out and err are replaced on
  // every call rather than appended to.
  zvtest::ToolRun r = zvtest::RunTool(args);
  out = std::move(r.out);
  err = std::move(r.err);
  return r.rc;
}

// Builds 39 closes falling by 0.1 from 20.0 to 16.2, then one last bar. With 40, ma5 goes from
// 16.4 to 21.08 and ma20 from 17.15 to 18.245, so ma5 crosses above. With 16, ma5 is 16.28 and
// stays under ma20's 17.045. Forty bars put the last one on day 39, 2020-02-09.
std::vector<float> Crossing(bool crosses) {
  std::vector<float> v;
  for (int k = 0; k < 39; ++k) v.push_back(20.0f - 0.1f * k);
  v.push_back(crosses ? 40.0f : 16.0f);
  return v;
}

// A root that holds K-line files only (no stock table), as a fresh data folder might.
class PickTool : public ::testing::Test {
 protected:
  // Writes K-line files only; asserting that the stock table is absent keeps the kind-based pick
  // at the end of the first test a usage error.
  void SetUp() override {
    zv::SetupTimeZone();
    ASSERT_TRUE(klines.Open());
    Write("600000", KIND_SH_A, Crossing(true));
    Write("600001", KIND_SH_A, Crossing(false));
    Write("000001", KIND_SZ_A, Crossing(true));
    Write("000002", KIND_SZ_A, Crossing(false));
    // Six bars are too few for either condition-set condition and are the series the back-test
    // trades are traced on.
    Write("600100", KIND_SH_A, {10, 11, 10, 12, 13, 11});
    klines.Close();
    ASSERT_FALSE(zv::FileExists(zv::StorePath("cfg\\stockdat.dat")));
  }
  // Builds one bar a day from day 0 at 15:00 local and writes it as day bars into this fixture's
  // own set, not a document's.
  void Write(const std::string& code, int kind, const std::vector<float>& closes) {
    std::vector<KlineRecord> bars;
    for (size_t i = 0; i < closes.size(); ++i)
      bars.push_back(zvtest::CloseBar(zvtest::PickDay(static_cast<int>(i)), closes[i]));
    ASSERT_TRUE(WriteKline(klines, code, kind, bars.data(), static_cast<int>(bars.size()), true));
  }
  // Prefixes --root so that each run reads this test's temporary root.
  int Run(const std::string& args) { return RunTool("--root " + root.path() + " " + args, out, err); }

  zvtest::TempRoot root;
  zvtest::TempDir scratch;
  CKlineFileSet klines;  // the root's files, written before the tool runs
  std::string out, err;
};

TEST_F(PickTool, PicksTheCodesThatMeetTheFormula) {
  // Codes come out in the order they were given on stdout, and the count goes to stderr.
  ASSERT_EQ(Run("pick --formula 'CROSS(MA(C,5),MA(C,20))' --codes SH:600000,SH:600001,SZ:000001,SZ:000002"), 0);
  EXPECT_EQ(out, "SH:600000\nSZ:000001\n");
  EXPECT_EQ(err, "picked 2 of 4\n");
  // Until the cross: nothing today; within a window that holds the last day, both.
  ASSERT_EQ(Run("pick --formula 'cross(ma(c,5),ma(c,20))' --codes SH:600000 --history 20200101 20200208"), 0);
  // The window ends on day 38, the day before the crossing bar, so no stock is picked.
  EXPECT_EQ(out, "");
  // This window holds day 39, so only the crossing stock of the two meets the formula.
  ASSERT_EQ(Run("pick --formula 'cross(ma(c,5),ma(c,20))' --codes SH:600000,SZ:000002 --history 20200201 20200209"), 0);
  EXPECT_EQ(out, "SH:600000\n");
  // An unbalanced formula is a formula error (1) with a position message; a missing formula or an
  // unknown market prefix is usage (2).
  EXPECT_EQ(Run("pick --formula 'ma(c,' --codes SH:600000"), 1);
  EXPECT_NE(err.find("the formula at"), std::string::npos);
  EXPECT_EQ(Run("pick --codes SH:600000"), 2);
  EXPECT_EQ(Run("pick --formula c --codes XX:600000"), 2);
  EXPECT_EQ(Run("pick --formula c --kind 1"), 2);  // no stock table here
  EXPECT_NE(err.find("cfg/stockdat.dat"), std::string::npos);
}

TEST_F(PickTool, ConditionSetFileWithItsAndOr) {
  FormularList list;
  for (auto [name, text] : {std::pair{"XMA", "cross(ma(c,5),ma(c,20));"}, std::pair{"LOW", "c<17;"}}) {
    auto f = std::make_unique<CFormularContent>();
    f->m_name = name;
    f->m_source = text;
    list.push_back(std::move(f));
  }
  // The library is saved where the tool looks up the named conditions; the set refers to them only
  // by name.
  ASSERT_TRUE(SaveFormularLibrary(zv::StorePath("cfg\\scr.dat"), list));
  CConditionSet set;
  set.m_conditions = {MakeConditionItem(nullptr, COND_SCREEN, "XMA"), MakeConditionItem(nullptr, COND_SCREEN, "LOW")};
  // Bar counts are set by hand here; 600100's six bars fall short of both 30 and 11.
  set.m_conditions[0].barsNeeded = 30;
  set.m_conditions[1].barsNeeded = 11;
  const std::string path = scratch.file("two.TJZ");
  // With these arguments the outcome is an or of the two conditions: crossing stocks meet XMA, and
  // the others end at 16, under 17. So all four picks below come from that.
  ASSERT_TRUE(set.SaveConditions(path, 1, 1, 0, 0));
  const std::string codes = " --codes SH:600000,SH:600001,SZ:000001,SZ:000002,SH:600100";
  ASSERT_EQ(Run("pick --tjz " + path + codes), 0);
  // SH:600100 has too few bars for either condition: skipped, so not picked.
  EXPECT_EQ(out, "SH:600000\nSH:600001\nSZ:000001\nSZ:000002\n");
  // Saved as an and, no stock both crosses and closes under 17: the crossing ones end at 40.
  ASSERT_TRUE(set.SaveConditions(path, 0, 0, 0, 0));
  ASSERT_EQ(Run("pick --tjz " + path + codes), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "picked 0 of 5\n");
  // A condition naming a formula missing from the library fails the whole run with 1 instead of
  // picking nothing.
  set.m_conditions[1] = MakeConditionItem(nullptr, COND_SCREEN, "GONE");
  ASSERT_TRUE(set.SaveConditions(path, 0, 0, 0, 0));
  EXPECT_EQ(Run("pick --tjz " + path + codes), 1);
}

TEST_F(PickTool, BacktestPrintsTheTrades) {
  // Buy where close rises, sell where it falls. 11 on day 1 is sold at 10 on day 2 (−9.091 %). 12
  // on day 3 is held through 13 and sold at 11 on day 5 (−8.333 %). The mean is −8.712 %.
  ASSERT_EQ(Run("backtest --formula 'c>ref(c,1)' --sell 'c<ref(c,1)' --codes SH:600100 --entry 4 --target 10 --days 5"), 0);
  EXPECT_EQ(out,
            "code,buy_time,sell_time,buy_price,sell_price,bars_held,return_pct,result,stop_exit\n"
            "SH:600100,2020-01-02,2020-01-03,11.000,10.000,1,-9.091,1,0\n"
            "SH:600100,2020-01-04,2020-01-06,12.000,11.000,2,-8.333,1,0\n"
            "# stocks 1, results 1, trades 2, successes 0 (0.00 %), mean trade return -8.712 %; over the stock table: "
            "average return 0.000 %, win rate 0.00 %, trades per result 2\n");
  // Without --sell the fee comes off each return in points: 12→13 gives 8.333 − 0.5 = 7.833,
  // marked 0, while the losing trades are marked 1.
  ASSERT_EQ(Run("backtest --formula 'c>ref(c,1)' --codes SH:600100 --entry 4 --fee 0.5 --days 2 --target 5"), 0);
  EXPECT_EQ(out.substr(0, out.find('#')),
            "code,buy_time,sell_time,buy_price,sell_price,bars_held,return_pct,result,stop_exit\n"
            "SH:600100,2020-01-02,2020-01-03,11.000,10.000,1,-9.591,1,0\n"
            "SH:600100,2020-01-04,2020-01-05,12.000,13.000,1,7.833,0,0\n"
            "SH:600100,2020-01-05,2020-01-06,13.000,11.000,1,-15.885,1,0\n");
  EXPECT_EQ(Run("backtest --formula c --sell c --mode 0 --codes SH:600100"), 2);
}

// Every numeric option is checked, finite and in range, before it is converted: a value that is
// not a number, infinite, beyond an int or outside what the option means is a usage error (2),
// never a run on a wrapped or undefined number.
TEST_F(PickTool, NumericOptionsAreCheckedBeforeTheyAreConverted) {
  std::ofstream(scratch.file("bars.csv")) << "time,open,high,low,close,volume,amount\n2024-01-02,1,1,1,1,1,1\n";
  // Each prefix is a command that runs on its own, so only the appended option can make it fail.
  const std::string bt = "backtest --formula 'c>ref(c,1)' --codes SH:600100 ";
  const std::string opt = "optimize MA --param 1 --from 1 --to 10 --step 1 SH:600100 ";
  const std::string run = "formula run --bars " + scratch.file("bars.csv") + " --text c ";
  // clang-format off
  const std::string cases[] = {
      bt + "--days nan", bt + "--days 3e9", bt + "--days 1e30", bt + "--days 10000001", bt + "--days 2.5",
      bt + "--target nan", bt + "--target -1", bt + "--stop-loss 1e30", bt + "--fee -inf", bt + "--entry nan",
      bt + "--entry 10", bt + "--kind 4294967297",
      opt + "--rounds 1e30", opt + "--rounds nan", opt + "--rounds 3 --hold nan", opt + "--rounds 3 --hold 3e9",
      opt + "--rounds 3 --hold 100001",
      "optimize MA --param 1 --from nan --to 10 --step 1 --rounds 3 SH:600100",
      "optimize MA --param 1 --from 1 --to 10 --step inf --rounds 3 SH:600100",
      "alarm add N --price nan,10 --codes SH:600100", "alarm add N --price 1,1e39 --codes SH:600100",
      "data export --out " + scratch.file("x.day") + " --days nan",
      "data export --out " + scratch.file("x.day") + " --days 3e9",
      run + "--period 4294967301", run + "--param N=nan",
      "account trade a buy SH:600000 100 10 --date 4294969286-1-1",
      "close-day --market-time '4294969286-01-02 09:30:00'",
      "close-day --market-time '2024-01-02 4294967305:30:00'"};
  // clang-format on
  for (const std::string& c : cases) {
    // Values just past 32 bits would pass if wrapped: 4294967297 is 2^32 + 1, 4294969286 becomes
    // year 1990 and 4294967305 hour 9. Stderr must not hold the undefined-behaviour sanitizer's
    // "runtime error" text.
    EXPECT_EQ(Run(c), 2) << c << "\n" << err;
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << c << "\n" << err;
  }
  // The same options with values in range are taken.
  EXPECT_EQ(Run(bt + "--days 5 --target 10 --stop-loss 5 --fee 0.5 --entry 4"), 0) << err;
}

// Uses the document fixture so that the root has a stock table with prices.
class AlarmTool : public zvtest::PickingTest {};

TEST_F(AlarmTool, AddListScanRemove) {
  // Against the band 10,20: 9.99 is at or below 10 and 20.00 at or above 20, while 15 lies inside
  // and is never reported.
  AddStock("600000", 1, 9.99f, 10);
  AddStock("600001", 1, 20.0f, 10);
  AddStock("600002", 1, 15.0f, 10);
  // Closed before the tool process opens the same table.
  doc->m_stockData.Close();
  std::string out, err;
  auto run = [&](const std::string& args) { return RunTool("--root " + root.path() + " " + args, out, err); };
  ASSERT_EQ(run("alarm add P --price 10,20 --codes SH:600000,SH:600001,SH:600002 --popup"), 0);
  EXPECT_EQ(out, "added P watching 3 stocks\n");
  // A band whose lower bound exceeds its upper is rejected with 1.
  EXPECT_EQ(run("alarm add Q --price 20,10 --codes SH:600000"), 1);
  EXPECT_EQ(run("alarm add P --rise -5,5"), 1);  // the name exists
  ASSERT_EQ(run("alarm scan"), 0);
  EXPECT_EQ(out, "SH:600000,P,9.99\nSH:600001,P,20.00\n");
  ASSERT_EQ(run("alarm list"), 0);
  EXPECT_EQ(out, "condition 0,P,and,sound=0,popup=1,keep=0,conditions=1,stocks=3\nhits 2\n");
  ASSERT_EQ(run("alarm scan"), 0);  // marked stocks are not watched again
  EXPECT_EQ(out, "");
  ASSERT_EQ(run("alarm remove P"), 0);
  ASSERT_EQ(run("alarm list"), 0);
  // The two hits outlive the removed condition.
  EXPECT_EQ(out, "hits 2\n");
  EXPECT_EQ(run("alarm remove P"), 1);
}

// Reading commands leave the data root as they found it: stock table, company file, every
// K-line file (day and minute), settings and formula libraries byte for byte.
class ReadOnlyTool : public zvtest::PickingTest {};

TEST_F(ReadOnlyTool, PickWritesNothing) {
  AddStock("600000", KIND_SH_A, 10, 9);
  AddStock("600001", KIND_SH_A, 11, 10);
  AddStock("000001", KIND_SZ_A, 12, 11);
  WriteCloses("600000", KIND_SH_A, Crossing(true));
  WriteCloses("600001", KIND_SH_A, Crossing(false));
  WriteCloses("000001", KIND_SZ_A, Crossing(true));
  std::vector<KlineRecord> fives;  // 09:35 .. 11:10 of day 3
  // 19500 s is 5 h 25 min, so 15:00 of day 3 minus it is 09:35; k = 19 adds 95 min, giving 11:10.
  for (int k = 0; k < 20; ++k) fives.push_back(zvtest::CloseBar(zvtest::PickDay(3) - 19500 + 300 * k, 10));
  // The last argument false stores these as minute bars, so only 600000 has any for the min5 pick.
  ASSERT_TRUE(WriteKline(doc->KlineFiles(), "600000", KIND_SH_A, fives.data(), 20, false));
  // Written so the settings files are part of the snapshot the runs are compared to.
  doc->WriteSettings();
  doc->KlineFiles().Close();
  doc->m_stockData.Close();
  // Taken only after every file is closed, so the bytes are what the tool will find.
  const auto before = zvtest::FileSnapshot(root.path());
  ASSERT_TRUE(before.count("cfg/stockdat.dat"));
  std::string out, err;
  const std::pair<const char*, const char*> runs[] = {
      {"pick --formula 'cross(ma(c,5),ma(c,20))' --kind 1 --kind 4", "SH:600000\nSZ:000001\n"},
      {"pick --formula 'c>0' --codes SH:600000,SZ:000001 --period min5", "SH:600000\n"},
      {"pick --formula 'c>0' --codes SH:600001 --history 20200101 20200301", "SH:600001\n"}};
  // Each run is checked on its own: same file count (nothing added), no file gone, and every
  // file's bytes unchanged.
  for (const auto& [args, picked] : runs) {
    ASSERT_EQ(RunTool("--root " + root.path() + " " + args, out, err), 0) << args << "\n" << err;
    EXPECT_EQ(out, picked) << args;
    const auto after = zvtest::FileSnapshot(root.path());
    ASSERT_EQ(after.size(), before.size()) << args;
    for (const auto& [name, bytes] : before) {
      auto it = after.find(name);
      ASSERT_NE(it, after.end()) << args << ": " << name << " is gone";
      EXPECT_EQ(it->second.size(), bytes.size()) << args << ": " << name;
      EXPECT_TRUE(it->second == bytes) << args << ": " << name << " changed";
    }
  }
}

}  // namespace
