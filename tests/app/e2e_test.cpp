// The real terminal under a virtual X server: login through the dialog with typed keys, the
// board fills, the risk tip shows and closes, a typed code opens the keyboard wizard and Esc
// closes it; while it runs a writing command of zorvan-tool is refused, a reading one runs and a
// second terminal on the root hands over to it and ends; SIGTERM closes the terminal with exit
// code 0, leaves the stores marked clean and the root free for the tool's writers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "datastore/records.h"
#include "platform/paths.h"

#include "support/runcommand.h"
#include "support/tempdir.h"
#include "support/testserver.h"

namespace {

TEST(Terminal, LoginThroughTheDialogAndCloseOnSigterm) {
  if (zvtest::RunCommand("command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && echo yes") != "yes\n")
    GTEST_SKIP() << "xvfb-run or xdotool missing";
  zvtest::TempDir root;
  zvtest::TestServer server({"--web-port", "0", "--account", "demo:demo"});
  ASSERT_TRUE(server.Running());
  std::filesystem::create_directories(root.file("plugin"));
  std::filesystem::create_symlink(ZORVAN_BINARY_DIR "/plugin/libEncrypt.so", root.file("plugin/libEncrypt.so"));
  const std::string base = "http://127.0.0.1:" + std::to_string(server.WebPort()) + "/qernwalz";
  ASSERT_EQ(zvtest::RunCommand(ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool --root " + root.path() +
                               " config write tname=Zorvan server=" + base + " infoserver=" + base + " 2>&1"),
            "");
  const std::string script = root.file("drive.sh");
  {
    std::ofstream s(script);
    // The tests run offscreen; the terminal here needs the virtual X server.
    s << "unset QT_QPA_PLATFORM\nexport ZORVAN_HOME=" << root.path() << " TZ=Asia/Shanghai\n"
      << ZORVAN_BINARY_DIR "/src/app/zorvan >/dev/null 2>&1 & pid=$!\n"
      // A window just shown may refuse the focus (BadMatch) for a moment: try again.
      << "focus() { for i in $(seq 40); do xdotool windowfocus --sync $1 2>/dev/null && return 0; sleep 0.25; "
         "done; return 1; }\n"
      << "for i in $(seq 300); do w=$(xdotool search --onlyvisible --name '^登录Zorvan$' | head -1); "
         "[ -n \"$w\" ] && break; sleep 0.1; done\n"
      // The test touches "listed" once the terminal asked for its server list; a fixed sleep
      // lost that race on loaded machines.
      << "for i in $(seq 600); do [ -f " << root.file("listed") << " ] && break; sleep 0.1; done\n"
      << "focus $w; xdotool key Tab; xdotool type demo; xdotool key Tab; xdotool type demo; xdotool key Return\n"
      // A Return before the list's reply reached the dialog is refused with an error box while the
      // dialog stays: close the box and log in again. Only then: the day's risk tip shows after
      // the dialog has gone.
      << "for i in $(seq 600); do [ $(xdotool search --onlyvisible --name '^Zorvan$' | wc -l) -gt 0 ] && "
         "echo shown && break\n"
      << "  b=$(xdotool search --onlyvisible --name '^错误$' | head -1)\n"
      << "  if [ -n \"$b\" ] && xdotool search --onlyvisible --name '^登录Zorvan$' >/dev/null; then\n"
      << "    focus $b; xdotool key Return; sleep 1; focus $w; xdotool key Return; echo retried\n"
      << "  fi\n"
      << "  sleep 0.1; done\n"
      << "sleep 2\n"  // the initial package and the first pages
      // The day's risk tip comes a second after the initial package; "确定" closes it.
      << "for i in $(seq 300); do t=$(xdotool search --onlyvisible --name '风险提示' | head -1); "
         "[ -n \"$t\" ] && echo tip && break; sleep 0.1; done\n"  // bounds, not delays: a slow machine waits longer
      << "focus $t; xdotool key Return\n"
      << "for i in $(seq 300); do [ $(xdotool search --onlyvisible --name '风险提示' | wc -l) -eq 0 ] && "
         "echo tipclosed && break; sleep 0.1; done\n"
      << "f=$(xdotool search --onlyvisible --name '^Zorvan$' | head -1); focus $f\n"
      << "xdotool type --delay 50 600000\n"
      << "for i in $(seq 300); do [ $(xdotool search --onlyvisible --name '键盘精灵' | wc -l) -gt 0 ] && "
         "echo wizard && break; sleep 0.1; done\n"
      << "xdotool key Escape\n"
      << "for i in $(seq 300); do [ $(xdotool search --onlyvisible --name '键盘精灵' | wc -l) -eq 0 ] && "
         "echo closed && break; sleep 0.1; done\n"
      << "tool=" ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool\n"
      << "$tool --root " << root.path() << " data cleanup --compact --yes 2>" << root.file("cleanup.err")
      << "; echo cleanup=$?\n"
      << "$tool --root " << root.path() << " kline get SH 600000 day >/dev/null; echo get=$?\n"
      // A second start that did not hand over would wait on a box: timeout says so (124).
      << "timeout 60 " ZORVAN_BINARY_DIR "/src/app/zorvan >/dev/null 2>&1; echo second=$?\n"
      << "kill -0 $pid && echo first-runs\n"
      << "kill -TERM $pid; wait $pid; echo rc=$?\n"
      << "$tool --root " << root.path() << " kline put SH 600000 day < " ZORVAN_TEST_DATA "/SH600000-day.csv"
      << "; echo put=$?\n";
  }
  std::string out;
  std::thread drive([&] {
    out = zvtest::RunCommand("timeout 240 xvfb-run -a -s '-screen 0 1024x768x24' sh " + script + " 2>/dev/null");
  });
  std::string asked;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (asked.find("ClientServerList") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    asked += server.Command("web requests");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::ofstream(root.file("listed")) << asked;
  drive.join();
  EXPECT_NE(out.find("shown"), std::string::npos) << out;
  EXPECT_NE(out.find("tip\n"), std::string::npos) << out;
  EXPECT_NE(out.find("tipclosed"), std::string::npos) << out;
  EXPECT_NE(out.find("wizard"), std::string::npos) << out;
  EXPECT_NE(out.find("\nclosed\n"), std::string::npos) << out;  // not the tip's "tipclosed"
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
  // One writer per root: the tool while the terminal ran, and after it.
  EXPECT_NE(out.find("cleanup=1\n"), std::string::npos) << out;
  std::string refusal;
  zv::ReadWholeFile(root.file("cleanup.err"), refusal);
  EXPECT_NE(refusal.find("is in use by zorvan (pid "), std::string::npos) << refusal;
  EXPECT_NE(out.find("get=0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("second=0\nfirst-runs\n"), std::string::npos) << out;
  EXPECT_NE(out.find("put=0\n"), std::string::npos) << out;

  // The stock table holds the quotes the board showed and, like the sector store, was closed
  // cleanly.
  std::ifstream table(root.file("cfg/stockdat.dat"), std::ios::binary);
  StockDatHeader h{};
  ASSERT_TRUE(table.read(reinterpret_cast<char*>(&h), sizeof h));
  EXPECT_EQ(h.closeWord, STORE_CLOSED_WORD);
  int priced = 0;
  StockRecord r{};
  for (int i = 0; i < h.count && table.read(reinterpret_cast<char*>(&r), sizeof r); ++i) priced += r.price > 0;
  EXPECT_GT(priced, 100);
  std::ifstream blocks(root.file("cfg/block.dat"), std::ios::binary);
  BlockFileHeader b{};
  ASSERT_TRUE(blocks.read(reinterpret_cast<char*>(&b), sizeof b));
  EXPECT_EQ(b.state, static_cast<uint32_t>(STORE_CLOSED_WORD));
}

}  // namespace
