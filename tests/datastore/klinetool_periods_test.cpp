// zorvan-tool kline get by period, with and without ex-rights adjustment.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "datastore/files/klinecsv.h"
#include "datastore/quotes/realtimedata.h"
#include "periods_fixture.h"
#include "platform/paths.h"
#include "support/tempdir.h"

namespace {

// Fixture that runs the built tool as a child process against a fresh temporary data root; SetUp
// switches to the Beijing-time zone first, so the test's own day and week grouping uses the same
// local dates.
class KlineGetTool : public ::testing::Test {
 protected:
  void SetUp() override { zvtest::UseBeijingTime(); }
  // Builds one shell command. An empty `in` or `out` binds /dev/null, and stderr is always
  // discarded. It returns the tool's exit status, or -1 when the child did not exit normally.
  int Run(const std::string& args, const std::string& in = "", const std::string& out = "") {
    std::string cmd = std::string(ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool --root '") + root.path() + "' " +
                      args + (in.empty() ? " </dev/null" : " <'" + in + "'") +
                      (out.empty() ? " >/dev/null" : " >'" + out + "'") + " 2>/dev/null";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  // Sends a get command's output to out.csv under the root and parses it; `minute` selects the
  // minute time format. A nonzero exit or a failed parse records a failure but still returns
  // whatever bars were parsed, possibly none.
  std::vector<KlineRecord> Get(const std::string& args, bool minute) {
    std::vector<KlineRecord> bars;
    EXPECT_EQ(Run(args, "", root.file("out.csv")), 0) << args;
    std::string text;
    zv::ReadWholeFile(root.file("out.csv"), text);
    EXPECT_TRUE(zv::ParseKlineCsv(text, minute, &bars, nullptr)) << text.substr(0, 200);
    return bars;
  }
  zvtest::TempRoot root;
};

TEST_F(KlineGetTool, WeeksAndMultiDayBarsOfTheStoredDays) {
  ASSERT_EQ(Run("kline put SH 600000 day", ZORVAN_TEST_DATA "/SH600000-day.csv"), 0);
  std::vector<KlineRecord> days = Get("kline get SH 600000 day", false);
  ASSERT_EQ(days.size(), 6119u);
  // Independent grouping: calendar weeks from Sunday, in local days.
  std::map<int64_t, std::pair<double, float>> weeks;  // week start -> volume, last close
  for (const KlineRecord& d : days) {
    std::tm tm = zv::LocalTm(d.time);
    // The day number minus tm_wday is the day number of that week's Sunday. For a Wednesday
    // (tm_wday 3) on day N, the key is N-3, so Sunday through Saturday share one key.
    int64_t start = (d.time + 28800) / 86400 - tm.tm_wday;
    weeks[start].first += d.volume;
    weeks[start].second = d.close;
  }
  std::vector<KlineRecord> w = Get("kline get SH 600000 week", false);
  // std::map keeps the week keys ascending, so the i-th expected week lines up with the tool's
  // i-th chronological bar.
  ASSERT_EQ(w.size(), weeks.size());
  size_t i = 0;
  for (const auto& [start, v] : weeks) {
    // The relative tolerance of 1e-5 allows for float drift between two summations of thousands of
    // volumes.
    ASSERT_NEAR(w[i].volume, v.first, v.first * 1e-5) << i;
    ASSERT_FLOAT_EQ(w[i].close, v.second) << i;
    ++i;
  }
  std::vector<KlineRecord> d7 = Get("kline get SH 600000 days:7", false);
  // days:7 chunks by bar count from the first stored bar, not by calendar. 6119 bars give
  // (6119+6)/7 = 875 bars, and the last one holds only 6119 - 874*7 = 1 day.
  ASSERT_EQ(d7.size(), (days.size() + 6) / 7);
  EXPECT_FLOAT_EQ(d7[0].open, days[0].open);
  EXPECT_FLOAT_EQ(d7[1].open, days[7].open);
  EXPECT_FLOAT_EQ(d7.back().close, days.back().close);
  // Exit code 2 marks rejected arguments: a zero count, a non-numeric count, an unknown adjust
  // mode, and --adjust given to put.
  EXPECT_EQ(Run("kline get SH 600000 days:0"), 2);
  EXPECT_EQ(Run("kline get SH 600000 days:x"), 2);
  EXPECT_EQ(Run("kline get SH 600000 day --adjust sideways"), 2);
  EXPECT_EQ(Run("kline put SH 600000 week --adjust back"), 2);
}

// The three bars 09:35..09:45 form one 15-minute bar labelled by its end, 09:45: high
// max(2,2.5,3)=3, low 0.5, close 2.5, volume 100+200+300=600. The 09:50 bar opens the next one,
// labelled 10:00.
TEST_F(KlineGetTool, FifteenMinutesFromFiveMinuteBars) {
  std::ofstream(root.file("a.csv")) << "time,open,high,low,close,volume,amount\n"
                                       "2021-03-01 09:35,1,2,0.5,1.5,100,150\n"
                                       "2021-03-01 09:40,1.5,2.5,1,1.75,200,350\n"
                                       "2021-03-01 09:45,2,3,1,2.5,300,750\n"
                                       "2021-03-01 09:50,2,3,1,2.25,400,900\n";
  ASSERT_EQ(Run("kline put SZ 000001 min5", root.file("a.csv")), 0);
  std::vector<KlineRecord> q = Get("kline get SZ 000001 min15", true);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(zv::FormatKlineCsvTime(q[0].time, true), "2021-03-01 09:45");
  EXPECT_FLOAT_EQ(q[0].high, 3);
  EXPECT_FLOAT_EQ(q[0].low, 0.5f);
  EXPECT_FLOAT_EQ(q[0].close, 2.5f);
  EXPECT_FLOAT_EQ(q[0].volume, 600);
  EXPECT_EQ(zv::FormatKlineCsvTime(q[1].time, true), "2021-03-01 10:00");
}

TEST_F(KlineGetTool, AdjustUsesTheItemsOfTheStockTable) {
  std::ofstream(root.file("a.csv")) << "time,open,high,low,close,volume,amount\n"
                                       "2021-03-01,10,10,10,10,100,100000\n"
                                       "2021-03-02,5,5,5,5,200,100000\n";
  ASSERT_EQ(Run("kline put SH 600000 day", root.file("a.csv")), 0);
  {
    CRealTimeData table;
    ASSERT_EQ(table.Open(""), 1);
    StockRecord* r = nullptr;
    ASSERT_EQ(table.FindOrAddStock("600000", r, 1), 1);
    ChuquanRecord item{};
    item.date = zvtest::Bj(2021, 3, 2);
    item.bonusShares = 1;
    ASSERT_EQ(table.AddChuquan("600000", 1, item), 1);
    table.Close();
  }
  // With one bonus share on 03-02, back adjustment halves the earlier bar (close 10 to 5, volume
  // 100 to 200), while forward adjustment doubles the later bar (close 5 to 10, volume 200 to
  // 100). The unadjusted series keeps 10.
  std::vector<KlineRecord> none = Get("kline get SH 600000 day", false);
  std::vector<KlineRecord> back = Get("kline get SH 600000 day --adjust back", false);
  std::vector<KlineRecord> fwd = Get("kline get SH 600000 day --adjust forward", false);
  ASSERT_EQ(none.size(), 2u);
  ASSERT_EQ(back.size(), 2u);
  ASSERT_EQ(fwd.size(), 2u);
  EXPECT_FLOAT_EQ(none[0].close, 10);
  EXPECT_FLOAT_EQ(back[0].close, 5);
  EXPECT_FLOAT_EQ(back[0].volume, 200);
  EXPECT_FLOAT_EQ(back[1].close, 5);
  EXPECT_FLOAT_EQ(fwd[0].close, 10);
  EXPECT_FLOAT_EQ(fwd[1].close, 10);
  EXPECT_FLOAT_EQ(fwd[1].volume, 100);
}

}  // namespace
