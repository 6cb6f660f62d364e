// zorvan-tool account: the book driven from the command line, passwords on standard input.
#include <gtest/gtest.h>

#include <fstream>

#include "datastore/files/investbook.h"
#include "platform/paths.h"
#include "support/runcommand.h"
#include "support/tempdir.h"

namespace {

class AccountTool : public ::testing::Test {
 protected:
  zvtest::TempRoot root;
  // Runs the tool with the lines as its standard input.
  zvtest::ToolRun Run(const std::string& args, const std::string& input) {
    const std::string in = root.file("stdin.txt");
    std::ofstream(in, std::ios::trunc) << input;
    return zvtest::RunTool("--root " + root.path() + " " + args + " <" + in);
  }
};

TEST_F(AccountTool, NewTradeShow) {
  EXPECT_EQ(Run("account new book1", "pw1\npw2\n").rc, 1) << "the two passwords differ";
  EXPECT_EQ(Run("account new 'a/b'", "p\np\n").rc, 1) << "not a file name";
  auto made = Run("account new book1", "Pw1\nPw1\n");
  ASSERT_EQ(made.rc, 0) << made.err;
  EXPECT_EQ(Run("account new BOOK1", "x\nx\n").rc, 1) << "the name exists";

  auto bad = Run("account trade book1 buy SH:600999 1000 10.00 --fee 30", "wrong\n");
  EXPECT_EQ(bad.rc, 1);
  EXPECT_NE(bad.err.find("wrong password"), std::string::npos);
  auto buy = Run("account trade book1 buy SH:600999 1000 10.00 --fee 30 --date 2024-03-05", "pw1\n");
  ASSERT_EQ(buy.rc, 0) << buy.err;
  EXPECT_EQ(Run("account trade book1 hold SH:600999 1 1", "pw1\n").rc, 2);
  EXPECT_EQ(Run("account trade book1 buy XX:600999 1 1", "pw1\n").rc, 2);

  auto show = Run("account show book1", "Pw1\n");
  ASSERT_EQ(show.rc, 0) << show.err;
  EXPECT_NE(show.out.find("2024-3-5,SH:600999,,buy,10.00,1000.00,10000.00,30.00\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("SH:600999,,0.00,10.03,10.11,1000.00,0.00,-10030.00\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("cash,-10030.00\n"), std::string::npos) << show.out;
  // The book reopens unchanged and holds no clear password.
  EXPECT_EQ(Run("account show book1", "pw1\n").out, show.out);
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(AccountFilePath("book1"), bytes));
  EXPECT_EQ(bytes.size(), 48u + 64u);
  EXPECT_EQ(bytes.find("pw1"), std::string::npos);
  EXPECT_EQ(bytes.find("Pw1"), std::string::npos);

  // Without a fee the rates give it: a stock the table does not know pays nothing.
  ASSERT_EQ(Run("account trade book1 sell SH:600999 400 11", "pw1\n").rc, 0);
  auto after = Run("account show book1", "pw1\n");
  EXPECT_NE(after.out.find("SH:600999,,0.00,9.38,9.45,600.00,0.00,-5630.00\n"), std::string::npos) << after.out;
}

// The list's spelling names the book whatever case the command line gives: one book, the one the
// terminal's dialog opens.
TEST_F(AccountTool, TradeUnderAnotherCaseWritesTheStoredBook) {
  ASSERT_EQ(Run("account new Alice", "pw\npw\n").rc, 0);
  auto buy = Run("account trade alice buy SH:600999 100 10 --fee 0", "pw\n");
  ASSERT_EQ(buy.rc, 0) << buy.err;
  EXPECT_FALSE(zv::FileExists(AccountFilePath("alice")));
  CInvestBook book;
  ASSERT_EQ(book.Load(AccountFilePath("Alice")), CInvestBook::LoadResult::Ok);
  EXPECT_EQ(book.Records().size(), 1u);
  auto show = Run("account show ALICE", "pw\n");
  ASSERT_EQ(show.rc, 0) << show.err;
  EXPECT_NE(show.out.find("cash,-1000.00\n"), std::string::npos) << show.out;
}

}  // namespace
