// zorvan-tool formula list / export / import, through the real executable.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "formula/formulalib.h"
#include "support/tempdir.h"

namespace {

int Tool(const std::string& root, const std::string& args, std::string& out) {
  out.clear();
  std::string cmd = std::string(ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool") + " --root '" + root +
                    "' " + args + " 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = ::pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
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
  // Export two of them, protected, and import them into a root whose library is empty.
  const std::string ts = a.file("two.ts");
  ASSERT_EQ(Tool(a.path(), "formula export '" + ts + "' MACD KDJ --protect", out), 0);
  EXPECT_EQ(Tool(a.path(), "formula export '" + ts + "' MACD", out), 1);  // exists: not replaced
  EXPECT_EQ(Tool(a.path(), "formula export '" + a.file("x.ts") + "' NOSUCH", out), 1);
  {
    zv::SetDataRoot(b.path());
    FormularList lists[FORMULAR_KIND_COUNT];
    ASSERT_TRUE(SerializeFormularLibrary(lists, 0, false));  // an empty indicator library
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
  const std::string cmd = std::string(ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool") + " --root '" + a.path() +
                          "' formula export '" + ts + "' MACD 2>&1 >/dev/null";
  std::string err;
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) err.append(buf, n);
  const int st = ::pclose(p);
  EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 1);
  EXPECT_NE(err.find("exists"), std::string::npos) << err;
  EXPECT_EQ(Tool(a.path(), "formula export '" + ts + "' MACD --overwrite", out), 0);
}
