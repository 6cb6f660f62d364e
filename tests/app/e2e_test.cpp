// The real terminal under a virtual X server: login through the dialog with typed keys, the
// main window appears, SIGTERM closes it with exit code 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
      << "for i in $(seq 300); do w=$(xdotool search --onlyvisible --name 'Zorvan' | head -1); "
         "[ -n \"$w\" ] && break; sleep 0.1; done\n"
      << "sleep 1\n"  // the server list arrives
      << "xdotool windowfocus $w; sleep 0.3; xdotool key Tab; xdotool type demo; xdotool key Tab; "
         "xdotool type demo; xdotool key Return\n"
      << "for i in $(seq 300); do [ $(xdotool search --onlyvisible --name '^Zorvan$' | wc -l) -gt 0 ] && "
         "echo shown && break; sleep 0.1; done\n"
      << "kill -TERM $pid; wait $pid; echo rc=$?\n";
  }
  const std::string out =
      zvtest::RunCommand("timeout 120 xvfb-run -a -s '-screen 0 1024x768x24' sh " + script + " 2>/dev/null");
  EXPECT_NE(out.find("shown"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
}

}  // namespace
