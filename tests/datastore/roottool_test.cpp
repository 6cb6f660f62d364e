// One writer per data root, from the tool's side: every writing command is refused while another
// process holds the root and writes nothing; the reading commands run beside it; once the holder
// is killed (kill -9) the writers run; and a running writer holds the root against the others.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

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
  // The tool started in the background on the root, its standard input or output ("w", "r") ours.
  FILE* Start(const std::string& args, const char* mode) {
    return ::popen(("exec " ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool --root " + root.path() + " " + args).c_str(),
                   mode);
  }
  // The lock file's line once it names holder: a command takes the root when it starts, and its
  // line says when (a try of the lock here could make it refuse itself).
  static std::string HolderLine(const std::string& holder) {
    std::string line;
    for (int i = 0; i < 3000 && line.find(" " + holder) == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      zv::ReadWholeFile(zv::RootLock::Path(), line);
    }
    return line;
  }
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
  const zvtest::ToolRun holder = Tool("holder");
  EXPECT_EQ(holder.rc, 0) << holder.err;
  EXPECT_EQ(holder.out, std::to_string(terminal.Pid()) + " zorvan\n");
  EXPECT_TRUE(zvtest::FileSnapshot(root.path()) == before) << "a reader changed the root";

  // The holder dies without a word: its line stays in the file, the root is free all the same.
  terminal.Kill();
  std::string line;
  ASSERT_TRUE(zv::ReadWholeFile(zv::RootLock::Path(), line));
  EXPECT_EQ(line.rfind(" zorvan\n"), line.size() - 8) << line;
  const zvtest::ToolRun nobody = Tool("holder");
  EXPECT_EQ(nobody.rc, 1) << nobody.err;
  EXPECT_EQ(nobody.out, "");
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
  FILE* put = Start("kline put SH 600001 day", "w");
  ASSERT_NE(put, nullptr);
  // Taken before the command waits for its bars.
  const std::string line = HolderLine("zorvan-tool kline put\n");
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

// The holder's line stays in a file all may read and goes into every refused writer's message: a
// password, a user name or an address given to a writer reaches neither, wherever it stands.
TEST_F(RootTool, TheHolderIsNamedByItsCommandAndVerbNeverByAWordTheUserGave) {
  if (!Built("session")) GTEST_SKIP() << "session needs the Qt half of the network";
  // A quote server that takes the connection and never answers: the session holds the root.
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(server, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof at;
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(server, 8), 0);
  ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&at), &len), 0);
  const std::string address = "127.0.0.1:" + std::to_string(ntohs(at.sin_port));

  const std::string secret = "S3cretWord";
  const std::string cases[] = {
      "session --password " + secret + " --server " + address + " --user demo --seconds 60",
      "session --server " + address + " --password " + secret + " --user demo --seconds 60",
      "session --server " + address + " --user demo --seconds 60 --password " + secret,
      "session --user " + secret + " --password demo --server " + address + " --seconds 60",
      "session --proxy socks5://demo:" + secret + "@" + address + " --server " + address +
          " --user demo --password demo --seconds 60",
  };
  for (const std::string& args : cases) {
    SCOPED_TRACE(args);
    std::ofstream(zv::RootLock::Path(), std::ios::trunc).close();  // the last holder's line goes
    FILE* session = Start(args + " 2>/dev/null", "r");
    ASSERT_NE(session, nullptr);
    const std::string line = HolderLine("zorvan-tool session");
    const int pid = std::atoi(line.c_str());
    EXPECT_EQ(line, std::to_string(pid) + " zorvan-tool session\n");
    const zvtest::ToolRun refused = Tool("watch lists");
    EXPECT_EQ(refused.rc, 1) << refused.err;
    EXPECT_NE(refused.err.find("in use by zorvan-tool session (pid " + std::to_string(pid) + ")"), std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find(secret), std::string::npos) << refused.err;
    if (pid > 0) ::kill(pid, SIGKILL);
    ::pclose(session);
    std::string left;
    zv::ReadWholeFile(zv::RootLock::Path(), left);
    EXPECT_EQ(left.find(secret), std::string::npos) << left;
  }
  ::close(server);
}

}  // namespace
