// zorvan-tool formula check / run, through the real executable.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/tempdir.h"

namespace {

std::string Tool() { return ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool"; }

int RunTool(const std::string& args, std::string& out) {
  out.clear();
  FILE* p = ::popen((Tool() + " " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = ::pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(FormulaTool, Check) {
  std::string out;
  EXPECT_EQ(RunTool("formula check --text 'X:MA(CLOSE,5);'", out), 0);
  EXPECT_EQ(out, "OK\n");
  EXPECT_EQ(RunTool("formula check --text 'x:ma(c,5'", out), 1);
  EXPECT_EQ(out, "ERROR 8 括号不匹配,多(\n");
}

TEST(FormulaTool, RunPrintsOneRowPerBar) {
  zvtest::TempDir dir;
  std::string csv = dir.file("bars.csv");
  std::ofstream(csv) << "time,open,high,low,close,volume,amount\n"
                        "2024-03-01,1,2,0.5,1,100,100\n"
                        "2024-03-04,2,3,1.5,2,100,200\n"
                        "2024-03-05 10:30,3,4,2.5,4,100,400\n";
  std::string out;
  ASSERT_EQ(RunTool("formula run --bars " + csv + " --text 'M:MA(C,N);c/3' --param N=2", out), 0);
  EXPECT_EQ(out,
            "time,m,l1\n"
            "2024-03-01,,0.333333343\n"
            "2024-03-04,1.5,0.666666687\n"
            "2024-03-05 10:30,3,1.33333337\n");
  EXPECT_EQ(RunTool("formula run --bars " + csv + " --text 'x:c+'", out), 1);
  EXPECT_EQ(out, "ERROR 3 缺少参数\n");
}

}  // namespace
