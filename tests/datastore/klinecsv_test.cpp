/*
 * Tests of the bar CSV layer. They cover Beijing-time parsing and formatting of day and minute
 * times, line-numbered errors that leave the output empty, and an exact round trip through
 * FormatKlineCsv over a sample file. They also run the command-line tool's kline put and get as a
 * child process against the fixture's temporary root, checking exit codes, stderr and the bytes of
 * the store files.
 */
#include "datastore/files/klinecsv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/wait.h>

#include "datastore/kline_fixture.h"

using namespace zvtest;

namespace {

TEST(KlineCsv, ParsesDayAndMinuteTimesInBeijingTime) {
  zv::SetupTimeZone();
  int32_t t = 0;
  // A day time alone is placed at 15:00 Beijing, which is 07:00 UTC.
  ASSERT_TRUE(zv::ParseKlineCsvTime("1999-11-10", false, &t));
  // 1999-11-10 15:00 Beijing = 07:00 UTC = 942217200.
  EXPECT_EQ(t, 942217200);
  ASSERT_TRUE(zv::ParseKlineCsvTime("2021-03-01 09:35", true, &t));
  EXPECT_EQ(t, 1614562500);  // 01:35 UTC
  EXPECT_EQ(zv::FormatKlineCsvTime(1614562500, true), "2021-03-01 09:35");
  EXPECT_EQ(zv::FormatKlineCsvTime(942217200, false), "1999-11-10");
  // Refused day forms include one-digit days, month 13, February 30, slashes, two-digit years, a
  // minute form, empty text, the years 2040 and 1969, and trailing text.
  for (const char* bad : {"1999-11-1", "1999-13-01", "1999-02-30", "1999/11/10", "99-11-10", "2021-03-01 09:35",
                          "", "2040-01-01", "1969-12-31", "1999-11-10x"})
    EXPECT_FALSE(zv::ParseKlineCsvTime(bad, false, &t)) << bad;
  // Minute times need a two-digit hour from 00 to 23 and minutes from 00 to 59, joined to the date
  // by a space.
  for (const char* bad : {"2021-03-01", "2021-03-01 24:00", "2021-03-01 09:60", "2021-03-01T09:35", "2021-03-01 9:35"})
    EXPECT_FALSE(zv::ParseKlineCsvTime(bad, true, &t)) << bad;
}

TEST(KlineCsv, MalformedLineIsReportedByNumber) {
  zv::SetupTimeZone();
  const std::string head = "time,open,high,low,close,volume,amount\n";
  struct { std::string text; int line; } cases[] = {
      {"time,open\n", 1},
      {"", 1},
      {head + "1999-11-10,1,2,0.5,1.5,100,150\n1999-11-11,1,2,0.5,1.5,100\n", 3},
      {head + "1999-11-10,1,2,0.5,1.5,100,150,7\n", 2},
      {head + "1999-11-10,1,2,x,1.5,100,150\n", 2},
      {head + "\n1999-11-10,1,2,0.5,1.5,100,150\n1999-11-31,1,2,0.5,1.5,100,150\n", 4},
      {head + "1999-11-10,1,2,0.5,1.5,100,nan\n", 2},
      {head + "1999-11-10,1,2,0.5,1.5,,150\n", 2},
  };
  for (auto& c : cases) {
    std::vector<KlineRecord> bars;
    zv::KlineCsvError err;
    EXPECT_FALSE(zv::ParseKlineCsv(c.text, false, &bars, &err)) << c.text;
    EXPECT_EQ(err.line, c.line) << c.text;
    EXPECT_FALSE(err.message.empty());
    EXPECT_TRUE(bars.empty());
  }
  std::vector<KlineRecord> bars;
  // A space before a number, a CRLF end and a trailing blank line are all accepted. The CSV has no
  // buy-volume column, so buyVolume stays 0.
  ASSERT_TRUE(zv::ParseKlineCsv(head + "1999-11-10, 29.5,29.8,27,27.75,174085000,4859102208\r\n\n", false, &bars, nullptr));
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].open, 29.5f);
  EXPECT_EQ(bars[0].amount, 4859102208.0f);
  EXPECT_EQ(bars[0].buyVolume, 0.0f);
}

TEST(KlineCsv, FormatReadsBackExactly) {
  zv::SetupTimeZone();
  std::string text;
  ASSERT_TRUE(zv::ReadWholeFile(ZORVAN_TEST_DATA "/SH600000-day.csv", text));
  std::vector<KlineRecord> bars, again;
  ASSERT_TRUE(zv::ParseKlineCsv(text, false, &bars, nullptr));
  ASSERT_EQ(bars.size(), 6119u);
  // Formatting then parsing must reproduce every byte of all 6119 bars.
  ASSERT_TRUE(zv::ParseKlineCsv(zv::FormatKlineCsv(bars.data(), static_cast<int>(bars.size()), false), false, &again, nullptr));
  ASSERT_EQ(again.size(), bars.size());
  for (size_t i = 0; i < bars.size(); ++i) ASSERT_TRUE(SameBar(bars[i], again[i])) << i;
}

// ---------------------------------------------------------------------------------------------
// zorvan-tool kline

class KlineTool : public KlineTest {
 protected:
  int Run(const std::string& args, const std::string& in = "", const std::string& out = "") {
    // Standard input comes from the given file or /dev/null, and standard output goes to the given
    // file or is discarded. Standard error always goes to err.txt, which Err() reads.
    std::string cmd = std::string(ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool --root '") + root.path() + "' " +
                      args + (in.empty() ? " </dev/null" : " <'" + in + "'") + (out.empty() ? " >/dev/null" : " >'" + out + "'") +
                      " 2>'" + root.file("err.txt") + "'";
    int rc = std::system(cmd.c_str());
    // A child that did not exit normally is reported as -1.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string Err() {
    std::string s;
    zv::ReadWholeFile(root.file("err.txt"), s);
    return s;
  }
};

TEST_F(KlineTool, PutThenGetGivesTheBarsBack) {
  std::string text;
  ASSERT_TRUE(zv::ReadWholeFile(ZORVAN_TEST_DATA "/SH600000-day.csv", text));
  std::vector<KlineRecord> bars;
  ASSERT_TRUE(zv::ParseKlineCsv(text, false, &bars, nullptr));
  ASSERT_EQ(Run("kline put SH 600000 day", ZORVAN_TEST_DATA "/SH600000-day.csv"), 0) << Err();
  ASSERT_EQ(Run("kline get SH 600000 day", "", root.file("out.csv")), 0) << Err();
  std::string out;
  ASSERT_TRUE(zv::ReadWholeFile(root.file("out.csv"), out));
  std::vector<KlineRecord> back;
  ASSERT_TRUE(zv::ParseKlineCsv(out, false, &back, nullptr));
  // The store keeps the newest 6240 bars at most; this file has fewer.
  ASSERT_EQ(back.size(), bars.size());
  for (size_t i = 0; i < bars.size(); ++i) {
    ASSERT_EQ(back[i].time, bars[i].time) << i;
    ASSERT_EQ(back[i].close, bars[i].close) << i;
    ASSERT_EQ(back[i].amount, bars[i].amount) << i;
  }
  // Stored in the Shanghai day file only.
  CKlineDataFile sz(KLINE_FILE_DAY, MARKET_SZ);
  ASSERT_TRUE(sz.Open(root.file("data/sz/day_kline.dat")));
  // -1 means the Shanghai symbol has no entry in the Shenzhen day file.
  EXPECT_EQ(sz.LookupIndexEntry("600000"), -1);
}

TEST_F(KlineTool, FiveMinuteBarsMergeIntoTheStore) {
  std::ofstream(root.file("a.csv")) << "time,open,high,low,close,volume,amount\n"
                                       "2021-03-01 09:35,1,2,0.5,1.5,100,150\n"
                                       "2021-03-01 09:40,1.5,2,1,1.75,200,350\n";
  std::ofstream(root.file("b.csv")) << "time,open,high,low,close,volume,amount\n"
                                       "2021-03-01 09:45,2,3,1,2.5,300,750\n"
                                       "2021-03-01 09:40,9,9,9,9,9,81\n";  // unordered: sorted
  ASSERT_EQ(Run("kline put SZ 000001 min5", root.file("a.csv")), 0) << Err();
  // The second file's 09:40 bar replaces the first file's, and its unordered rows come out in time
  // order.
  ASSERT_EQ(Run("kline put SZ 000001 min5", root.file("b.csv")), 0) << Err();
  ASSERT_EQ(Run("kline get SZ 000001 min5", "", root.file("out.csv")), 0) << Err();
  std::string out;
  ASSERT_TRUE(zv::ReadWholeFile(root.file("out.csv"), out));
  EXPECT_EQ(out,
            "time,open,high,low,close,volume,amount\n"
            "2021-03-01 09:35,1,2,0.5,1.5,100,150\n"
            "2021-03-01 09:40,9,9,9,9,9,81\n"
            "2021-03-01 09:45,2,3,1,2.5,300,750\n");
}

TEST_F(KlineTool, MalformedLineWritesNothing) {
  std::ofstream(root.file("a.csv")) << "time,open,high,low,close,volume,amount\n"
                                       "2021-03-01,1,2,0.5,1.5,100,150\n";
  ASSERT_EQ(Run("kline put SH 600000 day", root.file("a.csv")), 0) << Err();
  std::string before;
  ASSERT_TRUE(zv::ReadWholeFile(root.file("data/sh/day_kline.dat"), before));
  std::ofstream(root.file("b.csv")) << "time,open,high,low,close,volume,amount\n"
                                       "2021-03-02,1,2,0.5,1.5,100,150\n"
                                       "2021-03-03,1,2,0.5,1.5,100,150\n"
                                       "2021-03-04,1,2,0.5,oops,100,150\n";
  EXPECT_EQ(Run("kline put SH 600000 day", root.file("b.csv")), 1);
  EXPECT_NE(Err().find("line 4"), std::string::npos) << Err();
  std::string after;
  ASSERT_TRUE(zv::ReadWholeFile(root.file("data/sh/day_kline.dat"), after));
  EXPECT_EQ(before, after);
  // Refused arguments.
  EXPECT_EQ(Run("kline put SH 60000a day", root.file("a.csv")), 1);
  EXPECT_EQ(Run("kline put XX 600000 day", root.file("a.csv")), 2);
  EXPECT_EQ(Run("kline get SH 600000 fortnight"), 2);
}

}  // namespace
