// zorvan-tool render kline, through the real executable over a data root with imported bars.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "formula/formulalib.h"
#include "platform/format.h"
#include "platform/gbk.h"
#include "support/runcommand.h"
#include "support/tempdir.h"

namespace {

// Runs the real executable with these arguments and returns its exit code, moving what it printed
// into out. The tests read 0 as success, 2 as a refused argument and 1 as a failure at run time.
int RunTool(const std::string& args, std::string& out) {
  zvtest::ToolRun r = zvtest::RunTool(args);
  out = std::move(r.out);
  return r.rc;
}

// Splits output at each newline with getline, so a trailing newline adds no empty last entry; the
// tests then match whole label lines exactly.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Each test gets a fresh temporary data root, and SetUp imports 120 day bars for SH 600000 into it
// through the tool's own kline put command.
class RenderTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // 120 day bars from 2024-01-02 (weekdays only); the highest high is bar 100's.
    std::ostringstream csv;
    csv << "time,open,high,low,close,volume,amount\n";
    // day counts calendar days after January 2 and i counts bars; the loop skips a day whenever
    // (day + 2) % 7 is 6 or 0, which are Saturday and Sunday when 1 is Monday.
    int day = 0;
    for (int i = 0; i < 120; ++i, ++day) {
      while ((day + 2) % 7 == 6 || (day + 2) % 7 == 0) ++day;  // 2024-01-01 was a Monday
      // Closes cycle through 10.0 to 10.6 with period 7, and bar 100 gets 3 more: 100 % 7 = 2
      // gives 10.2 + 3 = 13.2, so the highest high is 13.4. The lowest low is 10.0 - 0.2 = 9.8.
      const double c = 10 + (i % 7) * 0.1 + (i == 100 ? 3 : 0);
      char date[16];
      // tm_year 124 is 2024, counted from 1900. mktime normalises a tm_mday past the month's end,
      // so day 60 gives tm_mday 62, which becomes March 2.
      std::tm tm{};
      tm.tm_year = 124;
      tm.tm_mon = 0;
      tm.tm_mday = 2 + day;
      std::mktime(&tm);
      std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
      // Columns are time, open, high, low, close, volume and amount; open equals close. Volume is
      // 100000 + i, so bar 100 has 100100, the value the cursor check expects.
      csv << date << "," << c << "," << c + 0.2 << "," << c - 0.2 << "," << c << "," << 100000 + i << ",1000000\n";
      if (i == 0) first = date;
      if (i == 119) last = date;
    }
    std::ofstream(dir.file("bars.csv")) << csv.str();
    std::string out;
    // The CSV is fed through stdin redirection. ASSERT_EQ inside SetUp stops the test when the
    // import fails, so no render runs over an empty root.
    ASSERT_EQ(RunTool("--root " + dir.path() + " kline put SH 600000 day < " + dir.file("bars.csv"), out), 0);
  }
  zvtest::TempDir dir;
  std::string first, last;
};

TEST_F(RenderTool, LabelsAreThePricesAndDatesShown) {
  std::string out;
  // With --labels the tool prints every text it draws, one per line, instead of writing a picture,
  // so the assertions below look for exact lines.
  ASSERT_EQ(RunTool("--root " + dir.path() + " render kline SH:600000 --sub VOL,MACD,KDJ --size 1000x700 --labels", out), 0);
  const auto lines = Lines(out);
  auto has = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) != lines.end(); };
  // 82 slots show bars 43..119: the first time label is bar 43's date, the high label bar 100's.
  EXPECT_EQ(lines.at(0).substr(0, 8), "2024/03/") << out;
  EXPECT_TRUE(has("13.40")) << out;  // 10 + 2*0.1 + 3 + 0.2
  EXPECT_TRUE(has("9.800")) << out;  // the lowest low, below 10: three decimals
  // Each indicator title ends in two spaces, and has() needs the whole line to match.
  EXPECT_TRUE(has("MA(5,10,20,60)  ")) << out;
  EXPECT_TRUE(has("MACD(12,26,9)  ")) << out;
  EXPECT_TRUE(has("KDJ(9,3,3)  ")) << out;
  EXPECT_TRUE(has("VOL(5,10)  ")) << out;
  EXPECT_TRUE(has("20.00") && has("80.00")) << out;  // KDJ's reference levels
  // The cursor's values replace the last bar's in the titles.
  ASSERT_EQ(RunTool("--root " + dir.path() + " render kline SH:600000 --sub VOL --size 1000x700 --cursor 100 --labels", out), 0);
  // With the cursor on bar 100, the volume title shows that bar's volume, 100000 + 100, rather
  // than the last bar's.
  EXPECT_NE(out.find("VOLUME1 100100"), std::string::npos) << out;
}

TEST_F(RenderTool, WritesAPictureAndRefusesBadArguments) {
  std::string out;
  const std::string png = dir.file("k.png");
  // A successful run with --out writes a picture file; loading it back checks that the image
  // matches the requested --size.
  ASSERT_EQ(RunTool("--root " + dir.path() + " render kline SH:600000 --period 6 --bars 40 --size 640x480 --out " + png, out), 0);
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width(), 640);
  EXPECT_EQ(img.height(), 480);
  EXPECT_EQ(RunTool("--root " + dir.path() + " render kline SH:600000 --size 640x480", out), 2);  // no --out
  // XX is not a known market prefix, so the tool refuses the code with exit code 2.
  EXPECT_EQ(RunTool("--root " + dir.path() + " render kline XX:600000 --size 640x480 --labels", out), 2);
  EXPECT_EQ(RunTool("--root " + dir.path() + " render kline SH:600000 --period 9 --size 640x480 --labels", out), 2);
  EXPECT_EQ(RunTool("--root " + dir.path() + " render nosuch", out), 2);
}

// The drawing commands' numbers are checked, finite and in range, before they are converted: a
// usage error (2), never a picture drawn with a wrapped or undefined number.
TEST_F(RenderTool, NumericOptionsAreCheckedBeforeTheyAreConverted) {
  std::string out;
  const std::string root = "--root " + dir.path() + " ";
  const std::string png = " --out " + dir.file("x.png");
  // Each case puts a non-finite value, a value past the 32-bit range, a huge value or a negative
  // one into a single numeric option. Every other argument is valid, so that option alone causes
  // the refusal.
  const std::string cases[] = {
      "render frame --style nan --size 400x300" + png,
      "render frame --style 4294967297 --size 400x300" + png,
      "render frame --caption-left 1e30 --size 400x300" + png,
      "render frame --caption-height -1 --size 400x300" + png,
      "render kline SH:600000 --chips 1 --capital nan --size 640x480 --labels",
      "render kline SH:600000 --chips 1 --capital inf --size 640x480 --labels",
      "render minute SH:600000 --windows nan --size 700x400 --labels",
      "render minute SH:600000 --windows 4294967299 --size 700x400 --labels",
      "render minute SH:600000 --panel 1e30 --size 700x400 --labels",
      "render multi SH:600000 --period nan --size 700x400 --labels",
      "render multi SH:600000 --period 4294967301 --size 700x400 --labels",
      "render widgets --tab nan" + png,
      "render widgets --tab 4294967297" + png,
      "session --server 127.0.0.1:1 --user u --password p --seconds 3000000",
  };
  // Every case must end with exit code 2. The failing argument line is printed beside the failure.
  for (const std::string& c : cases) EXPECT_EQ(RunTool(root + c, out), 2) << c;
}

TEST_F(RenderTool, MinuteMultiAndChipPanelPictures) {
  std::string out;
  const std::string png = dir.file("m.png");
  // Each entry pairs an argument list with its expected exit code; entries that expect 0 write the
  // picture to png.
  const std::pair<std::string, int> runs[] = {
      {"render minute SH:600000 --size 700x400 --out " + png, 0},
      {"render minute SH:600000 --panel 1 --size 900x400 --out " + png, 0},
      {"render multi SH:600000,SZ:000001,SH:600001,SH:600002,SH:600003 --size 700x400 --out " + png, 0},
      {"render multi SH:600000,SZ:000001 --period 5 --size 700x400 --out " + png, 0},
      {"render kline SH:600000 --chips 1 --capital 1000000 --size 700x400 --out " + png, 0},
      {"render minute SH:600000 --size 700x400", 2},                // no --out
      {"render minute SH:600000 --day 2024011 --size 700x400 --labels", 2},
      {"render minute SH:600000 --panel 7 --size 700x400 --labels", 2},
      {"render multi SH:600000,XX:1 --size 700x400 --labels", 2},
      {"render kline SH:600000 --chips 3 --size 700x400 --labels", 2},
  };
  for (const auto& [args, rc] : runs) {
    // The old picture is deleted before each run, so a file left by an earlier run cannot pass the
    // image checks.
    std::remove(png.c_str());
    EXPECT_EQ(RunTool("--root " + dir.path() + " " + args, out), rc) << args;
    if (rc != 0) continue;
    QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull()) << args;
    // Only the --panel 1 run asks for 900x400; every other successful run expects 700x400.
    EXPECT_EQ(img.size(), args.find("900x400") != std::string::npos ? QSize(900, 400) : QSize(700, 400)) << args;
  }
  // The side panel of every tab and kind; the strip's captions follow the kind chosen.
  for (int tab = 0; tab <= 6; ++tab) {
    std::remove(png.c_str());
    EXPECT_EQ(RunTool("--root " + dir.path() + " render kline SH:600000 --panel " + std::to_string(tab) +
                          " --size 900x700 --out " + png, out), 0) << tab;
    const QImage img(QString::fromStdString(png));
    EXPECT_FALSE(img.isNull()) << tab;
    if (tab == 6 && !img.isNull()) {
      // The featured-formula report's headings stand at the top of the otherwise cleared panel.
      const QRgb background = img.pixel(img.width() - 3, 400);
      int written = 0;
      for (int y = 0; y < 60; ++y)
        for (int x = img.width() - 160; x < img.width() - 20; ++x) written += img.pixel(x, y) != background;
      EXPECT_GT(written, 50);
    }
  }
  // Panel 5 with kind 6 prints the strip's captions; each of the six single characters must appear
  // as its own line.
  ASSERT_EQ(RunTool("--root " + dir.path() + " render kline SH:600000 --panel 5 --kind 6 --size 900x700 --labels", out), 0);
  const auto texts = Lines(out);
  for (const char* caption : {"细", "价", "指", "势", "财", "扇"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), caption), texts.end()) << caption << "\n" << out;
  ASSERT_EQ(RunTool("--root " + dir.path() + " render minute SH:600000 --panel 4 --kind 3 --size 900x600 --labels", out), 0);
  EXPECT_NE(out.find("只能在日K线周期显示"), std::string::npos) << out;  // chips need day bars
  // Each of these panel, kind and chips combinations must be refused with exit code 2.
  for (const char* bad : {" render kline SH:600000 --panel 7 --size 900x700 --labels",
                          " render kline SH:600000 --kind 2 --size 900x700 --labels",
                          " render kline SH:600000 --panel 4 --kind 9 --size 900x700 --labels",
                          " render kline SH:600000 --panel 4 --chips 1 --size 900x700 --labels",
                          " render minute SH:600000 --kind 1 --size 900x700 --labels"})
    EXPECT_EQ(RunTool("--root " + dir.path() + bad, out), 2) << bad;
  // A history day without its tick file is an error, said so.
  EXPECT_EQ(RunTool("--root " + dir.path() + " render minute SH:600000 --day 20240102 --size 700x400 --labels", out), 1);
}


// Tab 6 lists the featured screening formulas of the data root's library that hold on the
// stock, under their two headings, in the K-line picture; the minute chart's period has no
// place in the formulas' period table, so there both groups show "无", as in the terminal.
TEST_F(RenderTool, TabSixShowsTheFeaturedFormulasOfTheLibrary) {
  // Builds a formula library in memory: three formulas in two groups. Group and note texts are
  // converted to GBK before being stored.
  FormularList library;
  const struct {
    const char* group;
    const char* name;
    const char* source;
    const char* notes;
  } formulas[] = {{"01 指标选股", "ABOVE5", "c>5;", "收盘高于5"},
                  {"01 指标选股", "BELOW5", "c<5;", "收盘低于5"},
                  {"02 特色选股公式", "HIGH20", "c>20;", "收盘高于20"}};
  for (const auto& f : formulas) {
    auto c = std::make_unique<CFormularContent>();
    c->m_name = f.name;
    c->m_source = f.source;
    c->m_group = zv::Utf8ToGbk(f.group);
    c->m_notes = zv::Utf8ToGbk(f.notes);
    library.push_back(std::move(c));
  }
  std::filesystem::create_directories(dir.file("cfg"));
  // The library is saved as cfg/scr.dat under the data root, where the render command reads it.
  ASSERT_TRUE(SaveFormularLibrary(dir.file("cfg/scr.dat"), library));
  std::string out;
  ASSERT_EQ(RunTool("--root " + dir.path() + " render kline SH:600000 --panel 6 --size 900x700 --labels", out), 0);
  // Returns the lines that follow the first line exactly equal to heading, or an empty list when
  // that heading is missing.
  auto after = [&](const std::string& text, const std::string& heading) {
    const auto lines = Lines(text);
    const auto at = std::find(lines.begin(), lines.end(), heading);
    return at == lines.end() ? std::vector<std::string>{} : std::vector<std::string>(at + 1, lines.end());
  };
  // This local first hides the fixture's member. No close is below 5 or above 20 (closes run from
  // 10.0 to 13.2), so only ABOVE5 holds, shown with its note indented two spaces, and the second
  // heading shows 无.
  const std::vector<std::string> first = after(out, "特色选股评测");
  ASSERT_GE(first.size(), 4u) << out;
  EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 4),
            (std::vector<std::string>{"ABOVE5", "  收盘高于5", "选股综合评测", "无"}))
      << out;
  ASSERT_EQ(RunTool("--root " + dir.path() + " render minute SH:600000 --panel 6 --size 900x700 --labels", out), 0);
  // On the minute chart both headings show only 无, and nothing follows them.
  EXPECT_EQ(after(out, "特色选股评测"), (std::vector<std::string>{"无", "选股综合评测", "无"})) << out;
  // The picture: the report's text stands in the panel.
  const std::string png = dir.file("m6.png");
  ASSERT_EQ(RunTool("--root " + dir.path() + " render minute SH:600000 --panel 6 --size 900x700 --out " + png, out), 0);
  const QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  // The same pixel count as the tab 6 check above: at least 51 differing pixels in the top strip
  // show that the report's text was drawn.
  const QRgb background = img.pixel(img.width() - 3, 400);
  int written = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = img.width() - 160; x < img.width() - 20; ++x) written += img.pixel(x, y) != background;
  EXPECT_GT(written, 50);
}

}  // namespace
