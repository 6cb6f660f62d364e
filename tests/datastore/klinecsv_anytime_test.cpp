// The bar CSV with day and minute times mixed in one text.
#include <gtest/gtest.h>

#include "datastore/files/klinecsv.h"
#include "platform/services.h"

namespace {

TEST(KlineCsvAnyTime, EachBarKeepsTheFormOfItsTime) {
  zv::SetupTimeZone();
  // Both CRLF and LF line ends are accepted, and the blank line is skipped.
  const std::string text =
      "time,open,high,low,close,volume,amount\r\n"
      "1999-11-10,1,2,0.5,1.5,100,150\r\n"
      "\r\n"
      "2021-03-01 09:35,2,3,1.5,2.5,200,500\r\n"
      "2021-03-01 15:00,3,4,2.5,3.5,300,1050\n";
  std::vector<KlineRecord> bars;
  std::vector<bool> minute;
  zv::KlineCsvError err;
  ASSERT_TRUE(zv::ParseKlineCsvAnyTime(text, &bars, &minute, &err)) << err.line << " " << err.message;
  ASSERT_EQ(bars.size(), 3u);
  // A bare date marks a day bar and gets 15:00 Beijing time, while minute times keep their minute.
  EXPECT_EQ(minute, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(bars[0].time, 942217200);   // 1999-11-10 15:00 Beijing = 07:00 UTC
  EXPECT_EQ(bars[1].time, 1614562500);  // 2021-03-01 01:35 UTC
  EXPECT_EQ(bars[2].time, 1614582000);  // 2021-03-01 07:00 UTC: same instant as a day bar
  EXPECT_EQ(bars[2].close, 3.5f);
  EXPECT_EQ(bars[2].amount, 1050.0f);
}

TEST(KlineCsvAnyTime, MalformedLineIsReportedByNumberAndNothingIsKept) {
  zv::SetupTimeZone();
  const std::string head = "time,open,high,low,close,volume,amount\n";
  struct {
    std::string text;
    int line;
  } cases[] = {
      {"", 1},
      {"1999-11-10,1,2,0.5,1.5,100,150\n", 1},
      {head + "1999-11-10,1,2,0.5,1.5,100,150\n1999-11-10 9:35,1,2,0.5,1.5,100,150\n", 3},
      {head + "1999-11-10 09:35,1,2,0.5,1.5,100,150\n\n1999-11-10T09:35,1,2,0.5,1.5,100,150\n", 4},
      {head + "1999-11-10,1,2,0.5,1.5,100,150\n1999-11-31,1,2,0.5,1.5,100,150\n", 3},
      {head + "1999-11-10,1,2,0.5,1.5,100,150,1\n", 2},
  };
  for (auto& c : cases) {
    std::vector<KlineRecord> bars;
    // The list starts out non-empty to show that a failure clears it.
    std::vector<bool> minute{true};
    zv::KlineCsvError err;
    EXPECT_FALSE(zv::ParseKlineCsvAnyTime(c.text, &bars, &minute, &err)) << c.text;
    EXPECT_EQ(err.line, c.line) << c.text;
    EXPECT_FALSE(err.message.empty());
    EXPECT_TRUE(bars.empty());
    EXPECT_TRUE(minute.empty());
  }
}

}  // namespace
