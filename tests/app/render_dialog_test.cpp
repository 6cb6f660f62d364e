// zorvan-tool render dialog: every registered dialog draws headless into a picture that shows
// something, and the command refuses what it cannot draw.
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <sstream>

#include "support/runcommand.h"
#include "support/tempdir.h"

namespace {

std::vector<std::string> ListedDialogs() {
  const zvtest::ToolRun r = zvtest::RunTool("render dialog --list");
  EXPECT_EQ(r.rc, 0) << r.err;
  std::vector<std::string> names;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    EXPECT_NE(tab, std::string::npos) << "no description: " << line;
    names.push_back(line.substr(0, tab));
  }
  return names;
}

// Each dialog is one run of the tool; the list is dealt out over shards so that no single test
// runs them all one after another on a loaded machine.
constexpr int kShards = 8;
class RenderDialogShard : public ::testing::TestWithParam<int> {};

TEST_P(RenderDialogShard, EveryListedDialogDrawsAPicture) {
  const std::vector<std::string> names = ListedDialogs();
  ASSERT_GE(names.size(), static_cast<size_t>(kShards));
  zvtest::TempRoot root;
  for (size_t i = static_cast<size_t>(GetParam()); i < names.size(); i += kShards) {
    const std::string& name = names[i];
    SCOPED_TRACE(name);
    const std::string out = root.file(name + ".png");
    const zvtest::ToolRun r = zvtest::RunTool("render dialog '" + name + "' --out '" + out + "'");
    ASSERT_EQ(r.rc, 0) << r.err;
    QImage image(QString::fromStdString(out));
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 80);
    EXPECT_GE(image.height(), 40);
    // A dialog that drew nothing but its background is one colour; any text or frame adds more.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 3; y += 2)
      for (int x = 0; x < image.width() && colours.size() < 3; x += 2) colours.insert(image.pixel(x, y));
    EXPECT_GE(colours.size(), 3);
  }
}
INSTANTIATE_TEST_SUITE_P(RenderDialog, RenderDialogShard, ::testing::Range(0, kShards));

TEST(RenderDialog, RefusesUnknownNamesAndMissingOutput) {
  zvtest::TempRoot root;
  const struct {
    std::string args;
    int rc;
  } cases[] = {
      {"render dialog no-such-dialog --out '" + root.file("x.png") + "'", 2},
      {"render dialog risk-tip", 2},
      {"render dialog risk-tip --out '" + root.file("x.png") + "' --size 0x10", 2},
      {"render dialog risk-tip --out /nonexistent-folder/x.png", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(zvtest::RunTool(c.args).rc, c.rc);
  }
}

TEST(RenderDialog, SizeOptionSetsThePictureSize) {
  zvtest::TempRoot root;
  const std::string out = root.file("sized.png");
  ASSERT_EQ(zvtest::RunTool("render dialog net-set --size 500x320 --out '" + out + "'").rc, 0);
  QImage image(QString::fromStdString(out));
  EXPECT_EQ(image.size(), QSize(500, 320));
}

}  // namespace
