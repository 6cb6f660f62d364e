// One writer per data root, from the tool's side: every writing command is refused while another
// process holds the root and writes nothing; the reading commands run beside it; once the holder
// is killed (kill -9) the writers run; and a running writer holds the root against the others.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "datastore/quotes/realtimedata.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/rootlock.h"
#include "support/filesnapshot.h"
#include "support/rootholder.h"
#include "support/runcommand.h"
#include "support/tempdir.h"

namespace {

// A root with a stock table of one share and its day bars.
class RootTool : public ::testing::Test {
 protected:
  void SetUp() override {
    CRealTimeData table;
    table.Open("");
    ASSERT_TRUE(table.IsOpen());
    table.AddOrRenameStock("600000", zv::Utf8ToGbk("浦发银行").c_str(), "PFYH", KIND_SH_A);
    table.Close();
    ASSERT_EQ(Tool("kline put SH 600000 day < " ZORVAN_TEST_DATA "/SH600000-day.csv").rc, 0);
    std::ofstream(scratch.file("pw")) << "pw\npw\n";
    std::ofstream(scratch.file("skin.ini")) << "[Skin]\r\nStyle=1\r\n";
  }
  zvtest::ToolRun Tool(const std::string& args) { return zvtest::RunTool("--root " + root.path() + " " + args); }
  // The commands this build of the tool has (the usage lists each).
  bool Built(const std::string& command) {
    return zvtest::RunTool("").err.find("\n  " + command + " ") != std::string::npos;
  }
  zvtest::TempRoot root;
  zvtest::TempDir scratch;
};

TEST_F(RootTool, WritersRefusedWhileTheRootIsHeldReadersRunAndAKilledHolderFreesIt) {
  const std::string in = scratch.path() + "/";
  const std::string writers[] = {
      "kline put SH 600000 day < " ZORVAN_TEST_DATA "/SH600000-day.csv",
      "data import " + in + "x.day",
      "data cleanup --compact --yes",
      "data cleanup --kind min5 --tests price",
      "data fin import " + in + "x.fin",
      "data chu import " + in + "x.chu",
      "close-day",
      "wizard 600",
      "watch lists",
      "watch create mine",
      "sector list",
      "sector create S --weight equal SH:600000",
      "config write version=2",
      "config set server x",
      "settings init --force",
      "profile set " + root.file("cfg/system.ini") + " Deploy HomePage x",
      "profile add-missing " + in + "skin.ini " + root.file("plugin/Skin.ini"),
      "template import " + in + "x.mt",
      "formula import " + in + "x.ts",
      "account new a < " + in + "pw",
      "account show a < " + in + "pw",
      "account trade a buy SH:600000 100 10 < " + in + "pw",
      "alarm list",
      "alarm scan",
      "backtest --formula 'c>0' --codes SH:600000",
      "optimize MA --param 1 --from 1 --to 2 --step 1 --rounds 1 SH:600000",
      "servers --base http://127.0.0.1:1/x",
      "session --server 127.0.0.1:1 --user demo --password demo --seconds 0",
      "download --server 127.0.0.1:1 --from 20240102 --to 20240103",
  };
  const std::string readers[] = {
      "kline get SH 600000 week",
      "data export --kind day --out " + in + "out.day",
      "stocks",
      "formula list",
      "settings dump",
      "kind SH 600000",
      "profile set " + in + "own.ini Section Key Value",  // a file outside the root
  };

  zvtest::RootHolder terminal("zorvan");
  ASSERT_TRUE(terminal.Holding());
  const auto before = zvtest::FileSnapshot(root.path());
  const std::string why = "is in use by zorvan (pid " + std::to_string(terminal.Pid()) + ")";
  for (const std::string& args : writers) {
    const std::string command = args.substr(0, args.find(' '));
    if (!Built(command)) continue;  // session and download need the Qt half of the network
    const zvtest::ToolRun r = Tool(args);
    EXPECT_EQ(r.rc, 1) << args << "\n" << r.err;
    EXPECT_NE(r.err.find("zorvan-tool " + command + ": the data root " + root.path() + " " + why), std::string::npos)
        << args << "\n" << r.err;
    EXPECT_NE(r.err.find("nothing done"), std::string::npos) << args << "\n" << r.err;
    EXPECT_TRUE(zvtest::FileSnapshot(root.path()) == before) << args << ": the root changed";
  }
  for (const std::string& args : readers) {
    const zvtest::ToolRun r = Tool(args);
    EXPECT_EQ(r.rc, 0) << args << "\n" << r.err;
    EXPECT_EQ(r.err.find("in use"), std::string::npos) << args << "\n" << r.err;
  }
  EXPECT_TRUE(zvtest::FileSnapshot(root.path()) == before) << "a reader changed the root";

  // The holder dies without a word: its line stays in the file, the root is free all the same.
  terminal.Kill();
  std::string line;
  ASSERT_TRUE(zv::ReadWholeFile(zv::RootLock::Path(), line));
  EXPECT_EQ(line.rfind(" zorvan\n"), line.size() - 8) << line;
  const zvtest::ToolRun compact = Tool("data cleanup --compact --yes");
  EXPECT_EQ(compact.rc, 0) << compact.err;
  const zvtest::ToolRun put = Tool(writers[0]);
  EXPECT_EQ(put.rc, 0) << put.err;
  const zvtest::ToolRun watch = Tool("watch create mine");
  EXPECT_EQ(watch.rc, 0) << watch.err;
}

// A writing command holds the root from before it reads its input to its end: meanwhile the
// terminal and every other writer are refused and told which command it is (two writers
// allocating blocks at once could cross-link a file).
TEST_F(RootTool, ARunningWriterHoldsTheRoot) {
  FILE* put = ::popen(("exec " ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool --root " + root.path() +
                       " kline put SH 600001 day")
                          .c_str(),
                      "w");
  ASSERT_NE(put, nullptr);
  // The command takes the root when it starts, before it waits for its bars; its line in the
  // lock file says when (a try of the lock here could make it refuse itself).
  std::string line;
  for (int i = 0; i < 3000 && line.find(" zorvan-tool kline put\n") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    zv::ReadWholeFile(zv::RootLock::Path(), line);
  }
  zv::RootLock terminal;
  ASSERT_EQ(terminal.TryTake("zorvan"), zv::RootLock::Outcome::kHeld) << line;
  EXPECT_EQ(terminal.HolderName(), "zorvan-tool kline put");
  EXPECT_GT(terminal.HolderPid(), 0);
  const zvtest::ToolRun other = Tool("data cleanup --compact --yes");
  EXPECT_EQ(other.rc, 1);
  EXPECT_NE(other.err.find("is in use by zorvan-tool kline put (pid " + std::to_string(terminal.HolderPid()) + ")"),
            std::string::npos)
      << other.err;

  std::string bars;
  ASSERT_TRUE(zv::ReadWholeFile(ZORVAN_TEST_DATA "/SH600000-day.csv", bars));
  std::fwrite(bars.data(), 1, bars.size(), put);
  const int status = ::pclose(put);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(terminal.TryTake("zorvan"), zv::RootLock::Outcome::kTaken);
  EXPECT_EQ(Tool("kline get SH 600001 day").out, Tool("kline get SH 600000 day").out);
}

}  // namespace
