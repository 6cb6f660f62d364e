// zorvan-tool formula list / export / import, through the real executable.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "formula/formulalib.h"
#include "support/runcommand.h"
#include "support/tempdir.h"

namespace {

int Tool(const std::string& root, const std::string& args, std::string& out) {
  zvtest::ToolRun r = zvtest::RunTool("--root '" + root + "' " + args);
  out = std::move(r.out);
  return r.rc;
}

bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

}  // namespace

TEST(FormulaLibTool, ListExportImport) {
  zvtest::TempDir a, b;
  std::string out;
  // A new root lists the system indicators with their groups.
  ASSERT_EQ(Tool(a.path(), "formula list", out), 0);
  EXPECT_TRUE(HasLine(out, "0\t趋势指标\tMACD")) << out;
  EXPECT_TRUE(HasLine(out, "0\t超买超卖\tKDJ")) << out;
  EXPECT_TRUE(HasLine(out, "1\t01 指标选股\tMA金叉")) << out;
  EXPECT_TRUE(HasLine(out, "2\tK线形态\t锤头")) << out;
  // Export two of them, protected, and import them into a root whose library is empty.
  const std::string ts = a.file("two.ts");
  ASSERT_EQ(Tool(a.path(), "formula export '" + ts + "' MACD KDJ --protect", out), 0);
  EXPECT_EQ(Tool(a.path(), "formula export '" + ts + "' MACD", out), 1);  // exists: not replaced
  EXPECT_EQ(Tool(a.path(), "formula export '" + a.file("x.ts") + "' NOSUCH", out), 1);
  {
    zv::SetDataRoot(b.path());
    FormularList lists[FORMULAR_KIND_COUNT];
    for (int kind : {FORMULAR_INDICATOR, FORMULAR_CONDITION, FORMULAR_KLINEMODE})
      ASSERT_TRUE(SerializeFormularLibrary(lists, kind, false));  // an empty library
  }
  ASSERT_EQ(Tool(b.path(), "formula import '" + ts + "'", out), 0);
  EXPECT_EQ(out, "imported: 2 new formulas\n");
  ASSERT_EQ(Tool(b.path(), "formula list", out), 0);
  EXPECT_EQ(out, "0\t超买超卖\tKDJ\n0\t趋势指标\tMACD\n");
  // A second import of the same file keeps what is there.
  ASSERT_EQ(Tool(b.path(), "formula import '" + ts + "'", out), 0);
  EXPECT_EQ(out, "imported: 0 new formulas\n");
  EXPECT_EQ(Tool(b.path(), "formula import '" + b.file("missing.ts") + "'", out), 1);
  EXPECT_EQ(Tool(b.path(), "formula import", out), 2);
}

TEST(FormulaLibTool, ExportOntoAnExistingFileSaysWhy) {
  zvtest::TempDir a;
  const std::string ts = a.file("one.ts");
  std::string out;
  ASSERT_EQ(Tool(a.path(), "formula export '" + ts + "' MACD", out), 0);
  const zvtest::ToolRun r = zvtest::RunTool("--root '" + a.path() + "' formula export '" + ts + "' MACD");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("exists"), std::string::npos) << r.err;
  EXPECT_EQ(Tool(a.path(), "formula export '" + ts + "' MACD --overwrite", out), 0);
}
