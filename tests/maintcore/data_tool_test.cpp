// zorvan-tool data: export then import into an empty root gives the same bars byte for byte;
// the refusals of the financial and ex-rights files; cleanup prints what it changed.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/paths.h"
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

}  // namespace
