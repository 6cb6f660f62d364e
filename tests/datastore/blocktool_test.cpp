// zorvan-tool watch and sector over a fixture data root.
#include <gtest/gtest.h>

#include "block_fixture.h"
#include "datastore/stockkind.h"
#include "support/runcommand.h"

namespace {

using zvtest::BlockFixture;

class BlockTool : public BlockFixture {
 protected:
  // Every run points the tool at this fixture's data root, so the tool reads and changes the same
  // files the fixture built.
  zvtest::ToolRun Run(const std::string& args) { return zvtest::RunTool("--root " + root.path() + " " + args); }
};

TEST_F(BlockTool, WatchListsAreListedChangedAndRefused) {
  // The fixture's store is closed first, and from then on the test works only through the tool
  // process.
  CloseAll();
  // A list line is "name,count". An empty root has the five default lists.
  EXPECT_EQ(Run("watch lists").out, "自选股1,0\n自选股2,0\n自选股3,0\n自选股4,0\n自选股5,0\n");
  EXPECT_EQ(Run("watch create 长线").rc, 0);
  zvtest::ToolRun r = Run("watch create 长线");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "自选股分类名称已经存在!\n");
  EXPECT_EQ(Run("watch add 长线 SH 600000").rc, 0);
  EXPECT_EQ(Run("watch add 长线 SZ 000001").rc, 0);
  r = Run("watch add 长线 SH 600000");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "该股票已经在此自选股中!\n");
  EXPECT_EQ(Run("watch add 无此 SH 600000").rc, 1);
  EXPECT_EQ(Run("watch add 长线 SH ../x").rc, 1);
  // A member line is "code,kind", in the order the stocks were added.
  EXPECT_EQ(Run("watch show 长线").out, "600000,1\n000001,4\n");
  EXPECT_EQ(Run("watch remove 长线 SH 600000").rc, 0);
  EXPECT_EQ(Run("watch remove 长线 SH 600000").rc, 1);
  EXPECT_EQ(Run("watch lists").out, "自选股1,0\n自选股2,0\n自选股3,0\n自选股4,0\n自选股5,0\n长线,1\n");
  EXPECT_EQ(Run("watch delete 长线").rc, 0);
  EXPECT_EQ(Run("watch delete 长线").rc, 1);
  EXPECT_EQ(Run("watch frobnicate").rc, 2);
}

TEST_F(BlockTool, SectorsAreCreatedListedComputedAndDeleted) {
  // The index bars give the history its dates, and the stocks' three closes line up with them.
  WriteDays(doc.IndexSymbol(0), KIND_SH_INDEX, {3000, 3001, 3002});
  AddStock("600000", KIND_SH_A, 100, 50, {10, 10, 12})->price = 20;
  AddStock("600001", KIND_SH_A, 100, 50, {5, 5, 5})->price = 10;
  AddStock("399001", KIND_SZ_INDEX);
  CloseAll();

  zvtest::ToolRun r = Run("sector create 科技 --weight equal SH:600000 SH:600001");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "8K0000,2\n");
  EXPECT_EQ(Run("sector list").out, "8K0000,科技,2,equal\n");
  EXPECT_EQ(Run("sector members 科技").out, "600000,1\n600001,1\n");
  // These numbers match 1000 × (20 + 10) / 15 = 2000 from the prices set above, 1000 × (12 + 5) /
  // 15 for the last closes, and the base sum 10 + 5 = 15.
  EXPECT_EQ(Run("sector index 科技").out, "8K0000,2000,1133.3334,15\n");
  // The history starts at the base bar, where both second closes are the base, at 1000. The next
  // bar is 1000 × (12 + 5) / (10 + 5) = 1133.3334.
  EXPECT_EQ(Run("sector history 科技").out,
            "time,open,high,low,close,volume,amount\n"
            "2024-01-03,1000,1000,1000,1000,200,1500\n"
            "2024-01-04,1133.3334,1133.3334,1133.3334,1133.3334,200,1700\n");

  r = Run("sector create 指数 --weight total SZ:399001");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("指数类将不能增加到板块中!"), std::string::npos);
  r = Run("sector create a/b");
  EXPECT_EQ(r.rc, 1);
  EXPECT_FALSE(r.err.empty());
  // An unknown weighting is a usage error with code 2, unlike the refused operations, which give
  // 1.
  EXPECT_EQ(Run("sector create x --weight heavy").rc, 2);
  EXPECT_EQ(Run("sector create y SH:999999").rc, 1);
  EXPECT_EQ(Run("sector delete 科技").rc, 0);
  EXPECT_EQ(Run("sector delete 科技").rc, 1);
  EXPECT_EQ(Run("sector list").out, "8K0001,指数,0,total\n");
}

}  // namespace
