// The pixel-free arithmetic of the chart: axis steps and labels, time-axis classes and marks,
// bar time texts and the bytes of an older-bars request.
#include <gtest/gtest.h>

#include <cstring>

#include "chart/chartscale.h"
#include "chart/vekklineshowkline.h"
#include "platform/format.h"
#include "platform/services.h"
#include "support/hexbytes.h"

namespace {

int32_t Local(int y, int mo, int d, int h, int mi) { return static_cast<int32_t>(zv::MakeLocalTime(y, mo, d, h, mi, 0)); }

TEST(ChartScale, AxisStepRounding) {
  // Every expected step is the next value at or above the raw step from a 1, 2, 5 series: 9.09
  // becomes 10 and 0.015 becomes 0.02. Here the minor count is 3 for the 2-based steps (0.02, 200)
  // and 4 for the others.
  struct Case { double raw, step; int minor; } cases[] = {
      {9.09, 10, 4}, {0.5667, 1, 4}, {0.015, 0.02, 3}, {0.03, 0.05, 4}, {0.005, 0.01, 4}, {150, 200, 3}};
  for (const auto& c : cases) {
    AxisStep s = RoundAxisStep(c.raw, true);
    ASSERT_TRUE(s.ok) << c.raw;
    EXPECT_NEAR(s.step, c.step, 1e-9) << c.raw;
    EXPECT_EQ(s.minor, c.minor) << c.raw;
  }
}

// Each case pins the label mode and divisor ComputeValueAxis picks for a range and height, then
// every label text in order.
TEST(ChartScale, ValueAxisLabelLists) {
  struct Case {
    float min, max;
    int height;
    int mode, divisor;
    std::vector<std::string> labels;
    std::vector<bool> green;
  } cases[] = {
      {0, 100, 300, LABEL_INTEGERS, 0, {"10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}, {}},
      {9.3f, 12.7f, 150, LABEL_DECIMALS, 0, {"10.00", "11.00", "12.00"}, {}},
      {-0.8f, 0.6f, 120, LABEL_DECIMALS, 0, {"0.50", "0.00", "0.50"}, {true, false, false}},
      {0, 25000000, 300, LABEL_DIVIDED, 1000, {"5000", "10000", "15000", "20000", "25000"}, {}},
  };
  for (const auto& c : cases) {
    ValueAxis a = ComputeValueAxis(c.min, c.max, c.height, 30);
    EXPECT_EQ(a.mode, c.mode) << c.min << ".." << c.max;
    EXPECT_EQ(a.divisor, c.divisor) << c.min << ".." << c.max;
    std::vector<std::string> labels;
    // Labels carry no sign. In the -0.8..0.6 case the value -0.5 prints as "0.50" and is told
    // apart only by the green flag, which the test checks when a case lists flags.
    for (size_t i = 0; i < a.values.size(); ++i) {
      bool green = false;
      labels.push_back(ValueAxisLabel(a, a.values[i], &green));
      if (!c.green.empty()) {
        EXPECT_EQ(green, c.green[i]) << labels.back();
      }
    }
    EXPECT_EQ(labels, c.labels) << c.min << ".." << c.max;
  }
  // A magnitude beyond 999999995904 gets no axis, nor does an empty range.
  EXPECT_EQ(ComputeValueAxis(0, 1.1e12f, 300, 30).mode, LABEL_NONE);
  EXPECT_EQ(ComputeValueAxis(5, 5, 300, 30).mode, LABEL_NONE);
}

TEST(ChartScale, PercentAndLogAxes) {
  ScaledAxis a;
  // The percent labels count from the base 10: level 10 is 0%, 11 is 10% and 12 is 20%.
  ASSERT_TRUE(ComputePercentAxis(9, 12, 10, 120, 30, &a));
  EXPECT_EQ(a.stepPercent, 10);
  ASSERT_EQ(a.levels.size(), 3u);
  EXPECT_NEAR(a.levels[0], 10, 1e-6);
  EXPECT_NEAR(a.levels[2], 12, 1e-6);
  EXPECT_EQ(a.labels, (std::vector<std::string>{"0%", "10%", "20%"}));

  ScaledAxis l;
  // Going from 5 to 40 is a factor of 8 over six rows. Its sixth root is about 1.414, and the axis
  // takes the two-decimal ratio 1.42, so the exact ratio and its "%.2f" text agree.
  ASSERT_TRUE(ComputeLogAxis(5, 40, 150, 30, &l));  // 6 rows
  EXPECT_NEAR(l.ratio, 1.42, 1e-9);
  EXPECT_EQ(zv::Format("%.2f", l.ratio), "1.42");
  EXPECT_EQ(l.labels.back(), "40.00");
  for (size_t i = 1; i < l.levels.size(); ++i) EXPECT_NEAR(l.levels[i] / l.levels[i - 1], 1.42, 1e-9);
  EXPECT_GT(l.levels.front(), 5);
  EXPECT_FALSE(ComputeLogAxis(0, 40, 150, 30, &l));  // the log axis needs a positive range
}

TEST(ChartScale, TimeAxisClasses) {
  // 600 pixels over 55 per label gives about 10.9 label slots for ClassifyTimeAxis.
  const double labelSlots = 600.0 / 55;
  struct Case { int span; int period, multiDay; TimeAxisClass cls; } cases[] = {
      {10, 5, 50, TIME_DAY},        {50, 5, 50, TIME_WEEK},       {120, 5, 50, TIME_MONTH},
      {500, 6, 50, TIME_QUARTER},   {5000, 7, 50, TIME_YEAR},     {10681, 5, 50, TIME_NONE},
      {120, 8, 50, TIME_NONE},      {120, 35, 50, TIME_INTRADAY}, {3, 25, 50, TIME_INTRADAY},
      {120, 15, -5, TIME_INTRADAY}, {120, 15, 5, TIME_MONTH},
  };
  // Period and the multi-day value decide the class as much as span does. Period 8 gives no axis,
  // periods 25 and 35 are intraday, and period 15 is intraday for -5 but month for 5.
  for (const auto& c : cases) EXPECT_EQ(ClassifyTimeAxis(c.span, labelSlots, c.period, c.multiDay), c.cls) << c.span << " " << c.period;
}

// With labelsOnly the result keeps just the labelled marks. Otherwise it also keeps the grid-only
// boundaries whose text was dropped.
std::vector<std::string> Texts(const std::vector<TimeAxisMark>& marks, bool labelsOnly) {
  std::vector<std::string> out;
  for (const auto& m : marks)
    if (m.label || !labelsOnly) out.push_back(m.text);
  return out;
}

TEST(ChartScale, TimeAxisDayLabelsAndOverlap) {
  zv::SetupTimeZone();
  KlineArray bars(4);
  const int32_t days[][3] = {{2023, 12, 30}, {2023, 12, 31}, {2024, 1, 1}, {2024, 1, 2}};
  for (int i = 0; i < 4; ++i) bars[static_cast<size_t>(i)].time = Local(days[i][0], days[i][1], days[i][2], 15, 0);
  // Seven pixels a character: "2023/12/30" is 70 pixels wide.
  auto width = [](const std::string& s) { return static_cast<int>(s.size()) * 7; };
  TimeAxisClass cls;
  // 400 pixels over 4 bars is 100 a bar. The full date shows at the first bar and again where the
  // year changes, and only the day elsewhere.
  auto wide = BuildTimeAxisMarks(bars.data(), 0, 3, 4, 400, 55, 5, 50, width, &cls);
  EXPECT_EQ(cls, TIME_DAY);
  EXPECT_EQ(Texts(wide, true), (std::vector<std::string>{"2023/12/30", "31", "2024/01/01", "02"}));
  EXPECT_EQ(wide[0].x, 52);
  EXPECT_EQ(wide[1].x, 150);
  // 25 pixels a bar: the labels of bars 1 and 2 fall inside the first label and are skipped,
  // while their boundaries stay (grid lines).
  auto narrow = BuildTimeAxisMarks(bars.data(), 0, 3, 4, 100, 55, 5, 50, width, &cls);
  EXPECT_EQ(Texts(narrow, false).size(), 4u);
  EXPECT_EQ(Texts(narrow, true), (std::vector<std::string>{"2023/12/30", "02"}));
}

TEST(ChartScale, TimeAxisIntradayHourAndHalfHour) {
  zv::SetupTimeZone();
  auto minuteBars = [](int startMinute, int n) {
    KlineArray b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)].time = Local(2024, 1, 2, 9, 0) + (startMinute + i) * 60;
    return b;
  };
  auto width = [](const std::string& s) { return static_cast<int>(s.size()) * 6; };
  KlineArray a = minuteBars(30, 120);  // 09:30 .. 11:29
  // Period 35 classes as intraday. The first mark carries the date, and later marks fall on the
  // hour and half hour.
  auto marks = BuildTimeAxisMarks(a.data(), 0, 119, 120, 1200, 55, 35, 50, width);
  EXPECT_EQ(Texts(marks, true), (std::vector<std::string>{"01/02-09:30", "10:00", "10:30", "11:00"}));
  // From 10:15 the half hour comes only 15 bars after the start: no label there.
  KlineArray b = minuteBars(75, 60);  // 10:15 .. 11:14
  marks = BuildTimeAxisMarks(b.data(), 0, 59, 60, 1200, 55, 35, 50, width);
  // With labelsOnly false only two marks come back, so the skipped 10:30 boundary leaves no grid
  // mark either.
  EXPECT_EQ(Texts(marks, false), (std::vector<std::string>{"01/02-10:15", "11:00"}));
}

TEST(ChartScale, BarTimeTexts) {
  zv::SetupTimeZone();
  // Periods 5 and 7, and 15 with a positive multi-day value, give the date form. Period 1 gives
  // month, day and time. Period 15 with -5, and 25, give only the time.
  const int32_t day = Local(2011, 3, 10, 15, 0);
  EXPECT_EQ(FormatBarTimeText(day, 5, 50), "2011/03/10,4");
  EXPECT_EQ(FormatBarTimeText(day, 7, 50), "2011/03/10,4");
  EXPECT_EQ(FormatBarTimeText(day, 15, 5), "2011/03/10,4");
  EXPECT_EQ(FormatBarTimeText(day, 1, 50), "03/10/ 15:00");
  EXPECT_EQ(FormatBarTimeText(day, 15, -5), "15:00");
  EXPECT_EQ(FormatBarTimeText(day, 25, 50), "15:00");
}

TEST(ChartScale, HistoryRequestFrame) {
  zv::SetupTimeZone();
  uint8_t frame[30];
  ASSERT_TRUE(BuildHistoryRequest("600000", 1, 5, Local(2011, 3, 10, 9, 30), frame));
  // The whole 30-byte frame for code 600000, market 1 and period 5 is compared byte for byte.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(frame), 30),
            zvtest::Hex("ee 04 00 00 00 dd 14 00 00 00 36 30 30 30 30 30 00 00 00 00 53 48 98 53 f4 4c 70 25 77 4d"));
  // A 30-minute chart asks for five-minute bars of 5 days, a week chart for day bars of 300.
  struct Case { int period; uint8_t type; int span; } cases[] = {{3, 8, 5}, {1, 8, 3}, {4, 8, 8}, {6, 4, 300}, {8, 4, 1000}};
  const int32_t t = Local(2011, 3, 10, 9, 30);
  for (const auto& c : cases) {
    // Market 4 with code 000001 writes 'S' and 'Z' at bytes 20 and 21. Byte 1 holds the bar type
    // asked for.
    ASSERT_TRUE(BuildHistoryRequest("000001", 4, c.period, t, frame)) << c.period;
    EXPECT_EQ(frame[1], c.type) << c.period;
    int32_t start;
    // The start time is read from byte 22 with memcpy, since the frame offset need not be aligned
    // for an int32_t.
    std::memcpy(&start, frame + 22, 4);
    // Start is the request time less span days: period 6 goes back 300 × 86400 seconds.
    EXPECT_EQ(start, t - c.span * 86400) << c.period;
    EXPECT_EQ(frame[20], 'S');
    EXPECT_EQ(frame[21], 'Z');
  }
  // Periods 0, 15, 25 and 35 have no history request and fail.
  for (int period : {0, 15, 25, 35}) EXPECT_FALSE(BuildHistoryRequest("600000", 1, period, t, frame)) << period;
  EXPECT_FALSE(BuildHistoryRequest("6000001234", 1, 5, t, frame));  // does not fit the field
  EXPECT_FALSE(BuildHistoryRequest("600000", 13, 5, t, frame));     // no market of the kind
}

TEST(ChartScale, FormatFloatTrimsZeros) {
  // Trailing zeros and a bare point are dropped. A tiny negative value prints as "0", not "-0".
  struct Case { float v; const char* s; } cases[] = {{3.5f, "3.5"}, {12.0f, "12"}, {0.5f, "0.5"}, {-0.0001f, "0"}, {2.125f, "2.125"}};
  for (const auto& c : cases) EXPECT_EQ(zv::FormatFloat(c.v), c.s);
  // Lightening black by 0.5 gives 0x7F per channel, and darkening white by 0.25 gives 0xBF. A
  // darken factor above 1 leaves the colour unchanged.
  EXPECT_EQ(zv::LightenColor(0x000000, 0.5), 0x7F7F7Fu);
  EXPECT_EQ(zv::DarkenColor(0xFFFFFF, 0.25), 0xBFBFBFu);
  EXPECT_EQ(zv::DarkenColor(0x123456, 1.5), 0x123456u);
}

}  // namespace
