// zorvan-tool render grid: what a user would read off the board, and the picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

#include "board_fixture.h"
#include "platform/paths.h"

using namespace zvtest;

namespace {

// Runs the built tool as a child process against the fixture's root, so each test reads back only
// what the tool prints or writes.
class RenderGridTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three Shanghai A shares with rising, falling and no change, in a closed table.
    const struct {
      const char* code;
      const char* name;
      float last;
    } stocks[] = {{"600000", "浦东发展", 10.5f}, {"600001", "邯郸钢铁", 9.5f}, {"600002", "齐鲁石化", 10.0f}};
    for (const auto& s : stocks) {
      const int slot = fx.Add(s.code, KIND_SH_A, s.name);
      StockRecord* r = fx.Stock(slot);
      r->prevClose = 10.0f;
      r->price = s.last;
    }
    // The table is closed before any command runs, which leaves the data where the separate tool
    // process can read it.
    fx.doc.m_stockData.Close();
  }
  // Returns the tool's exit code, with stdout captured in out.txt and stderr dropped. The result
  // is -1 when the process did not exit normally.
  int Run(const std::string& args, std::string* out = nullptr) {
    const std::string file = fx.root.file("out.txt");
    const std::string cmd = std::string(ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool --root '") +
                            fx.root.path() + "' render grid " + args + " >'" + file + "' 2>/dev/null";
    const int rc = std::system(cmd.c_str());
    // The output file is read even after a failure, so a test can show what was printed.
    if (out) zv::ReadWholeFile(file, *out);
    // std::system returns a wait status, which has to be unpacked with WIFEXITED and WEXITSTATUS
    // before it can be compared with an exit code.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  BoardFixture fx;
};

TEST_F(RenderGridTool, CellsAsCsvSortedByRise) {
  std::string out;
  // Column 5014 holds the rise, so the rows come out in the order 600000 (+5%), 600002 (0%),
  // 600001 (-5%).
  ASSERT_EQ(Run("--kind 1 --sort 5014 --size 900x200 --cells", &out), 0);
  std::istringstream in(out);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "row,column_id,text,colour");
  // Lines are matched whole, so each check fixes row, column, text and colour together.
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("0,5001,代  码,#c0c0c0")) << out.substr(0, 300);
  EXPECT_TRUE(has("0,5002,证券名称,#c0c0c0"));
  // Largest rise first, as a first header click asks.
  EXPECT_TRUE(has("1,5001,600000,#c0c0c0"));
  EXPECT_TRUE(has("1,5002,浦东发展,#c0c0c0"));
  // (10.5 - 10.0) / 10.0 gives 5.00%, right-aligned and drawn in the rise colour. The fall in row
  // 3 comes out in green.
  EXPECT_TRUE(has("1,5014,  5.00%,#ff3c3c"));
  EXPECT_TRUE(has("2,5001,600002,#c0c0c0"));
  EXPECT_TRUE(has("3,5014, -5.00%,#00e600"));
  // Only three stocks exist, so no fourth data row is written.
  EXPECT_FALSE(has("4,5001,"));
}

TEST_F(RenderGridTool, PngOfTheBoard) {
  const std::string png = fx.root.file("board.png");
  ASSERT_EQ(Run("--kind 1 --size 640x120 --out '" + png + "'"), 0);
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(640, 120));
}

TEST_F(RenderGridTool, BadArguments) {
  // These cases exit with status 2: a size without a height, a kind outside the known range, no
  // output chosen, and a sort column the board lacks.
  EXPECT_EQ(Run("--kind 1 --size 640 --cells"), 2);
  EXPECT_EQ(Run("--kind 40 --size 640x100 --cells"), 2);
  EXPECT_EQ(Run("--kind 1 --size 640x100"), 2);          // neither --out nor --cells
  EXPECT_EQ(Run("--kind 1 --size 640x100 --sort 5050 --cells"), 2);  // not on the board
}

}  // namespace

namespace {

// Runs without --root: decoding short code 63 needs no data files, and the result is printed as
// key=value lines.
TEST(ShortCodeTool, PrintsWhatTheBoardDoes) {
  TempDir dir;
  const std::string file = dir.file("out.txt");
  const std::string cmd = std::string(ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool shortcode ") + "63 >'" + file + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string out;
  zv::ReadWholeFile(file, out);
  EXPECT_EQ(out, "kind=market-page\npage=1 深圳A股\nstock_kind=4\n");
}

}  // namespace

namespace {

// The board command draws the whole Shanghai page rather than just the grid.
TEST_F(RenderGridTool, BoardDrawsTheShanghaiPage) {
  const std::string png = fx.root.file("board.png");
  const std::string cmd = std::string(ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool --root '") + fx.root.path() +
                          "' render board --size 640x240 --out '" + png + "' 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  QImage image(QString::fromStdString(png));
  ASSERT_EQ(image.size(), QSize(640, 240));
  // Setting ZV_KEEP_BOARD_PNG to a path keeps a copy of the picture for inspection.
  if (const char* keep = std::getenv("ZV_KEEP_BOARD_PNG")) image.save(keep);
  // Rows of text in three price colours over the background, not an empty frame.
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  // The background plus three price colours makes four, so more than four distinct pixels shows
  // that text was drawn in them.
  EXPECT_GT(colours.size(), 4);
}

}  // namespace

namespace {

// Checks that the board command applies the sort, column-set and page options to its --cells
// output.
TEST_F(RenderGridTool, BoardCellsFollowSortColumnsAndConditionPage) {
  auto board = [&](const std::string& args, std::string& out) {
    const std::string file = fx.root.file("board.txt");
    const std::string cmd = std::string(ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool --root '") + fx.root.path() +
                            "' render board " + args + " >'" + file + "' 2>/dev/null";
    const int rc = std::system(cmd.c_str());
    zv::ReadWholeFile(file, out);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  };
  std::string out;
  ASSERT_EQ(board("--sort 5014 --size 900x200 --cells", out), 0);
  // Sorted by rise, 600000 leads in row 1 and 600001 falls to row 3.
  EXPECT_NE(out.find("1,5001,600000,"), std::string::npos) << out.substr(0, 300);
  EXPECT_NE(out.find("3,5001,600001,"), std::string::npos);

  // The share-capital set: its columns and no quote columns.
  ASSERT_EQ(board("--columns 1 --size 900x200 --cells", out), 0);
  // Column set 1 carries column 5038 in its header and leaves out 5007.
  EXPECT_NE(out.find("0,5038,"), std::string::npos);
  EXPECT_EQ(out.find("0,5007,"), std::string::npos);

  // A condition list written as the board writes it.
  zv::MakeDirs(zv::StorePath("data\\block\\"));
  const std::string index = std::string("AOX\x0E", 4) + std::string("\x01\0\0\0", 4) + "picked" + std::string(6, '\0') + "  ";
  const std::string list = std::string("\x01\0\0\0", 4) + "600001" + std::string("\x01\0\0\0", 4) + "  ";
  ASSERT_TRUE(zv::WriteFileAtomic(fx.root.file("data/block/") + "\xCC\xF5\xBC\xFE\xD1\xA1\xB9\xC9.DAT", index.data(), index.size()));
  ASSERT_TRUE(zv::WriteFileAtomic(fx.root.file("data/block/picked"), list.data(), list.size()));
  // The condition page shows only the listed stock, so the other two codes must be missing
  // everywhere.
  ASSERT_EQ(board("--page condition:picked --size 900x200 --cells", out), 0);
  EXPECT_NE(out.find("1,5001,600001,"), std::string::npos) << out.substr(0, 300);
  EXPECT_EQ(out.find(",600000,"), std::string::npos);
  EXPECT_EQ(out.find(",600002,"), std::string::npos);
  // A condition list the index does not name is rejected with status 2.
  EXPECT_EQ(board("--page condition:nothing --size 900x200 --cells", out), 2);
  EXPECT_EQ(board("--sort 5050 --size 900x200 --cells", out), 2);  // not on the board
}

}  // namespace

namespace {

// The aggregate tabs list the stocks of their kind through the tool, as the board shows them.
TEST_F(RenderGridTool, BoardAggregateTabsListTheirKind) {
  // The table was closed in SetUp, so it is reopened for the added stocks and closed again before
  // the tool reads it.
  fx.doc.m_stockData.Open("");
  const struct { const char* code; int kind; } more[] = {
      {"900901", KIND_SH_B}, {"200002", KIND_SZ_B}, {"002496", KIND_SZ_A}, {"300295", KIND_SZ_A},
      {"500001", KIND_SH_FUND}, {"184688", KIND_SZ_FUND}, {"010100", KIND_SH_BOND}, {"100213", KIND_SZ_BOND}};
  for (const auto& m : more) fx.Add(m.code, m.kind);
  fx.doc.m_stockData.Close();
  // Each tab number is paired with the codes it should list in row order, and two of the tabs mix
  // Shanghai and Shenzhen kinds.
  const struct { int tab; std::vector<std::string> codes; } cases[] = {
      {3, {"900901", "200002"}}, {4, {"002496"}}, {5, {"300295"}}, {6, {"500001", "184688"}}, {7, {"010100", "100213"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    const std::string file = fx.root.file("tab.txt");
    const std::string cmd = std::string(ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool --root '") + fx.root.path() +
                            "' render board --tab " + std::to_string(c.tab) + " --size 900x200 --cells >'" + file +
                            "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string out;
    zv::ReadWholeFile(file, out);
    std::vector<std::string> codes;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      // Row numbers must follow on from one another, so only the consecutive first rows whose code
      // cell is filled are collected.
      const std::string tag = std::to_string(codes.size() + 1) + ",5001,";
      if (line.rfind(tag, 0) == 0 && line.size() > tag.size() && line[tag.size()] != ',')  // empty rows end the list
        codes.push_back(line.substr(tag.size(), 6));
    }
    EXPECT_EQ(codes, c.codes) << out.substr(0, 300);
  }
}

}  // namespace
