// zorvan-tool formula check / run, through the real executable.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

#include "datastore/document/plimodoc.h"
#include "support/runcommand.h"
#include "support/tempdir.h"

namespace {

// Runs the tool and keeps only standard output in `out`, so the exact comparisons below see the
// printed result without stderr; the `zvtest::` qualification reaches the runner rather than this
// two-argument helper.
int RunTool(const std::string& args, std::string& out) {
  zvtest::ToolRun r = zvtest::RunTool(args);
  out = std::move(r.out);
  return r.rc;
}

// A valid text gives exit 0 and `OK`. Lower-case names are accepted. An unclosed bracket gives
// exit 1 and position 8, which is the full length of `x:ma(c,5`, so the error sits at the end of
// the text.
TEST(FormulaTool, Check) {
  std::string out;
  EXPECT_EQ(RunTool("formula check --text 'X:MA(CLOSE,5);'", out), 0);
  EXPECT_EQ(out, "OK\n");
  EXPECT_EQ(RunTool("formula check --text 'x:ma(c,5'", out), 1);
  EXPECT_EQ(out, "ERROR 8 括号不匹配,多(\n");
}

// Each column is named after its line, lower-cased (`M` becomes `m`); an unnamed expression
// becomes `l1`. With N=2 the first bar has no average and prints empty. The next two are
// (1+2)/2=1.5 and (2+4)/2=3. `c/3` prints as a float: 1/3 gives 0.33333334.
TEST(FormulaTool, RunPrintsOneRowPerBar) {
  zvtest::TempDir dir;
  std::string csv = dir.file("bars.csv");
  // The last row carries a minute stamp, and the `time` column echoes each stamp exactly as it was
  // read.
  std::ofstream(csv) << "time,open,high,low,close,volume,amount\n"
                        "2024-03-01,1,2,0.5,1,100,100\n"
                        "2024-03-04,2,3,1.5,2,100,200\n"
                        "2024-03-05 10:30,3,4,2.5,4,100,400\n";
  std::string out;
  ASSERT_EQ(RunTool("formula run --bars " + csv + " --text 'M:MA(C,N);c/3' --param N=2", out), 0);
  EXPECT_EQ(out,
            "time,m,l1\n"
            "2024-03-01,,0.33333334\n"
            "2024-03-04,1.5,0.6666667\n"
            "2024-03-05 10:30,3,1.3333334\n");
  // A dangling operator is refused with code 3 and exit 1.
  EXPECT_EQ(RunTool("formula run --bars " + csv + " --text 'x:c+'", out), 1);
  EXPECT_EQ(out, "ERROR 3 缺少参数\n");
}

// Stderr as well, for the messages of a refused file.
int RunToolAll(const std::string& args, std::string& out) {
  // Refusals of a bar file go to stderr, so both streams are joined to find them.
  const zvtest::ToolRun r = zvtest::RunTool(args);
  out = r.out + r.err;
  return r.rc;
}

// Every malformed file must fail with exit 1, name the file and a 1-based line as `path:line: `,
// and print no result.
TEST(FormulaTool, RunRefusesAMalformedBarFileNamingTheLine) {
  zvtest::TempDir dir;
  const std::string head = "time,open,high,low,close,volume,amount\n";
  struct Case {
    std::string text;
    int line;
  } cases[] = {
      {head + "2024-03-01,1,2,0.5,1,100,100\n2024-03-04,2,3,x,2,100,200\n", 3},
      {head + "2024-03-01,1,2,0.5,1,100,100\n\n2024-02-30,2,3,1,2,100,200\n", 4},
      {head + "2024-03-01 10:61,1,2,0.5,1,100,100\n", 2},
      {head + "2024-03-01,1,2,0.5,1,100\n", 2},
      {"2024-03-01,1,2,0.5,1,100,100\n", 1},  // no header
  };
  for (const Case& c : cases) {
    // Every case writes to the same name; `std::ofstream` truncates, so no bytes carry over from
    // the previous case.
    std::string csv = dir.file("bad.csv");
    std::ofstream(csv) << c.text;
    std::string out;
    EXPECT_EQ(RunToolAll("formula run --bars " + csv + " --text 'x:c'", out), 1) << c.text;
    EXPECT_NE(out.find(csv + ":" + std::to_string(c.line) + ": "), std::string::npos) << out;
    EXPECT_EQ(out.find("time,x"), std::string::npos) << out;  // no result printed
  }
  std::string out;
  EXPECT_EQ(RunToolAll("formula run --bars " + dir.file("missing.csv") + " --text 'x:c'", out), 1);
  EXPECT_NE(out.find("cannot open"), std::string::npos) << out;
}

// Day bars are stamped at the close like the bars of the store; minute bars at their minute.
TEST(FormulaTool, RunGivesBarsTheirTimeOfDay) {
  zvtest::TempDir dir;
  std::string csv = dir.file("bars.csv");
  // The lines end in CR LF, which the reader must accept like plain LF.
  std::ofstream(csv) << "time,open,high,low,close,volume,amount\r\n"
                        "2024-03-01,1,2,0.5,1,100,100\r\n"
                        "2024-03-04 09:35,2,3,1.5,2,100,200\r\n";
  std::string out;
  // The day bar reads hour 15 and minute 0, while the minute bar keeps 9:35. `date` is
  // (year−1900)·10000+month·100+day, so 2024-03-01 gives 124·10000+300+1=1240301.
  ASSERT_EQ(RunTool("formula run --bars " + csv + " --text 'hr:hour;mi:minute;dt:date'", out), 0);
  EXPECT_EQ(out,
            "time,hr,mi,dt\n"
            "2024-03-01,15,0,1240301\n"
            "2024-03-04 09:35,9,35,1240304\n");
}

// References, the live quote and the chips of a stock of the data root.
TEST(FormulaTool, RunWithAStockOfTheDataRoot) {
  // The block below writes the store under this root and closes it before the tool is started on
  // the same root.
  zvtest::TempRoot root;
  {
    CPlimoDoc doc;
    doc.CreateFolders();
    ASSERT_EQ(doc.m_stockData.Open(root.path()), 1);
    StockRecord* s = nullptr;
    ASSERT_EQ(doc.m_stockData.FindOrAddStock("600000", s, 1), 1);
    // This price is what `dynainfo(7)` prints on every row.
    s->price = 10.25f;
    BaseInfoRecord* info = nullptr;
    ASSERT_EQ(doc.m_stockData.GetBaseInfo("600000", 1, info), 1);
    // The tradable share count is what the turnover used by `winner` is measured against.
    info->fin.tradableAShares = 10.0f;
    doc.m_stockData.Close();
  }
  std::string csv = root.file("bars.csv");
  std::ofstream(csv) << "time,open,high,low,close,volume,amount\n"
                        "2024-03-01,9.5,10.5,9.5,10,50,100\n"
                        "2024-03-04,10,10.5,10,10.5,20,200\n";
  const std::string run = "--root " + root.path() + " formula run --bars " + csv;
  std::string out;
  // `--stock SH:600000` selects the record stored above. The referenced line `"MA.MA1"` with these
  // arguments equals the close on both rows (10, then 10.5).
  ASSERT_EQ(RunToolAll(run + " --text 'p:dynainfo(7);w:winner(9.99);d:\"MA.MA1\"(1,2,2,2)' --stock SH:600000", out), 0)
      << out;
  EXPECT_EQ(out,
            "time,p,w,d\n"
            // 9.99 as a float lies in cell 48: 49 cells of 10, then of 9.8 after 2 % turnover.
            "2024-03-01,10.25,0.49,10\n"
            "2024-03-04,10.25,0.4801997,10.5\n");
  // A code that was never stored is refused by name.
  EXPECT_EQ(RunToolAll(run + " --text 'p:dynainfo(7)' --stock SH:699999", out), 1);
  EXPECT_NE(out.find("not in the stock table"), std::string::npos) << out;
  // Without `--stock` there are no chips, so `winner` fails the run.
  EXPECT_EQ(RunToolAll(run + " --text 'w:winner(c)'", out), 1);  // no stock: no chips
  // A reference to an unknown formula name is reported as an ERROR.
  EXPECT_EQ(RunToolAll(run + " --text 'x:\"NOSUCH\"'", out), 1);
  EXPECT_NE(out.find("ERROR"), std::string::npos) << out;
}

}  // namespace
