#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "datastore/quotes/tradetime.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

// Seconds since 1970 of a Beijing wall-clock time, computed without the C library's zones.
std::time_t Beijing(int y, int mo, int d, int h, int mi) {
  // days_from_civil (Howard Hinnant's algorithm)
  y -= mo <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long days = era * 146097 + doe - 719468;
  return days * 86400 + h * 3600 + mi * 60 - 8 * 3600;
}

class TradeTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("ZORVAN_TZ");
    zv::SetupTimeZone();
    zv::SetClock(&clock);
  }
  void TearDown() override { zv::SetClock(nullptr); }
  void WriteTimes(const std::string& text) {
    zv::MakeDirs(root.file("cfg"));
    std::ofstream(root.file("cfg/Stocktime.dat"), std::ios::binary) << text;
  }
  // Trading minute of market m + 1 (or index 0) at a Beijing time of 2026-12-14.
  int At(const TradingTimeTable& t, int index, int h, int mi) {
    clock.Set(Beijing(2026, 12, 14, h, mi) + 37);  // seconds are ignored
    return GetTradeMinute(t, index);
  }
  zvtest::TempRoot root;
  zv::ManualClock clock;
};

void ExpectDefaultTable(const TradingTimeTable& t) {
  EXPECT_EQ(t.minutesPerDay, 240);
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(t.curMinute[m], 0);
    EXPECT_EQ(t.lastMinute[m], 0);
    EXPECT_EQ(t.amLastMinute[m], 119);
    EXPECT_EQ(t.dayLastMinute[m], 239);
    EXPECT_EQ(t.startAHour[m], 9);
    EXPECT_EQ(t.startAMin[m], 30);
    EXPECT_EQ(t.endAHour[m], 11);
    EXPECT_EQ(t.endAMin[m], 30);
    EXPECT_EQ(t.startBHour[m], 13);
    EXPECT_EQ(t.startBMin[m], 0);
    EXPECT_EQ(t.endBHour[m], 15);
    EXPECT_EQ(t.endBMin[m], 0);
    EXPECT_EQ(t.startAOfDay[m], 570);
    EXPECT_EQ(t.endAOfDay[m], 690);
    EXPECT_EQ(t.startBOfDay[m], 780);
  }
}

TEST_F(TradeTimeTest, MissingFileGivesDefaults) {
  TradingTimeTable t;
  t.startAHour[1] = 3;  // earlier contents do not survive
  LoadTradeTimes(t);
  ExpectDefaultTable(t);
}

TEST_F(TradeTimeTest, FileWithDefaultTimesEqualsMissingFile) {
  std::string text = "start_A_hour= 7\n";  // before the first section: ignored
  for (const char* s : {"[ShangHai]", "[ShenZhen]", "[ShenZhenEB]"})
    text += std::string(s) +
            "\nstart_A_hour= 9\nstart_A_min= 30\nend_A_hour= 11\nend_A_min= 30\n"
            "start_B_hour= 13\nstart_B_min= 0\nend_B_hour= 15\nend_B_min= 0\n";
  WriteTimes(text);
  TradingTimeTable t;
  LoadTradeTimes(t);
  ExpectDefaultTable(t);
}

TEST_F(TradeTimeTest, DefaultClockThroughTheDay) {
  TradingTimeTable t;
  LoadTradeTimes(t);
  struct Case { int h, mi, minute; };
  const Case cases[] = {
      {0, 0, -88},  {8, 0, -88},   {8, 2, -88},   {8, 3, -87},   {9, 0, -30},   {9, 29, -1},
      {9, 30, 0},   {10, 0, 30},   {11, 29, 119}, {11, 30, 119}, {12, 0, 119},  {12, 59, 119},
      {13, 0, 120}, {13, 1, 121},  {14, 0, 180},  {14, 59, 239}, {15, 0, 239},  {15, 1, 239},
      {18, 0, 239}, {23, 59, 239},
  };
  for (const auto& c : cases)
    for (int m = 1; m <= 3; ++m) EXPECT_EQ(At(t, m, c.h, c.mi), c.minute) << c.h << ":" << c.mi << " market " << m;
  EXPECT_EQ(At(t, 0, 9, 30), 570);
  EXPECT_EQ(At(t, 0, 0, 0), 0);
  EXPECT_EQ(At(t, 0, 23, 59), 1439);
}

TEST_F(TradeTimeTest, MarketsKeepTheirOwnSessions) {
  // Shenzhen's afternoon starts at 13:30; the third market trades in the morning only and
  // its keys are written in mixed case.
  WriteTimes("[ShangHai]\n[SHENZHEN] start_B_min= 30\n[shenzheneb] START_A_HOUR= 10 Start_A_Min= 0 "
             "start_B_hour= -1 end_A_hour=12\n");
  TradingTimeTable t;
  LoadTradeTimes(t);
  EXPECT_EQ(t.dayLastMinute[0], 239);
  EXPECT_EQ(t.dayLastMinute[1], 209);
  EXPECT_EQ(t.startBOfDay[1], 810);
  // "end_A_hour=12" has no blank after the sign: not a key, so the morning still ends 11:30.
  EXPECT_EQ(t.startAOfDay[2], 600);
  EXPECT_EQ(t.amLastMinute[2], 89);
  EXPECT_EQ(t.dayLastMinute[2], 89);
  EXPECT_EQ(t.minutesPerDay, 240);

  EXPECT_EQ(At(t, 2, 13, 10), 119);  // only the hour is compared with the afternoon start
  EXPECT_EQ(At(t, 2, 13, 29), 119);
  EXPECT_EQ(At(t, 2, 13, 30), 120);
  EXPECT_EQ(At(t, 2, 15, 0), 209);
  EXPECT_EQ(At(t, 1, 13, 10), 130);
  EXPECT_EQ(At(t, 3, 9, 59), -1);
  EXPECT_EQ(At(t, 3, 10, 0), 0);
  EXPECT_EQ(At(t, 3, 11, 29), 89);
  EXPECT_EQ(At(t, 3, 14, 0), 89);
}

TEST_F(TradeTimeTest, MinutesStayInsideTheMinuteTables) {
  // A file that would run past 240 minutes, or end before it starts, is held to the tables.
  WriteTimes("[ShangHai] end_B_hour= 22 [ShenZhen] end_A_hour= 8 start_B_hour= 13 end_B_hour= 12 "
             "[ShenZhenEB] start_A_hour= abc " + std::string(300, 'x') + "\n");
  TradingTimeTable t;
  LoadTradeTimes(t);
  EXPECT_EQ(t.dayLastMinute[0], 239);
  EXPECT_EQ(t.amLastMinute[1], 0);
  EXPECT_EQ(t.dayLastMinute[1], 0);
  EXPECT_EQ(t.startAHour[2], 0);  // malformed value counts as 0
  EXPECT_EQ(t.amLastMinute[2], 239);
  for (int m = 1; m <= 3; ++m)
    for (int h = 0; h < 24; ++h) {
      int minute = At(t, m, h, 45);
      EXPECT_GE(minute, -88);
      EXPECT_LT(minute, 240);
    }
}

TEST_F(TradeTimeTest, DatesAreBeijingDates) {
  EXPECT_EQ(TimeToYmd(0), 0);
  EXPECT_EQ(TimeToYmd(-100), 0);
  EXPECT_EQ(TimeToYmd(static_cast<int32_t>(Beijing(2026, 12, 14, 23, 59))), 20261214);
  EXPECT_EQ(TimeToYmd(static_cast<int32_t>(Beijing(2026, 12, 15, 0, 0))), 20261215);
  EXPECT_EQ(TimeToYmd(1), 19700101);
  clock.Set(Beijing(2027, 1, 1, 0, 30));  // still 2026 in UTC
  EXPECT_EQ(TodayYmd(), 20270101);
}

}  // namespace
