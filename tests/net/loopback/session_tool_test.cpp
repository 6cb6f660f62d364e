// zorvan-tool session against zorvan-testserver, then zorvan-tool stocks over the same root.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "support/runcommand.h"
#include "support/tempdir.h"
#include "support/testserver.h"

namespace {

const std::string kTool = ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool";

}  // namespace

TEST(SessionTool, LeavesTheMarketTheServerSentWithItsLastPushes) {
  zvtest::TempDir root;
  zvtest::TestServer server({"--tick-ms", "0", "--market-time", "2026-12-14 10:30:00"});
  ASSERT_TRUE(server.Running());
  const std::string cmd = "TZ=Asia/Shanghai " + kTool + " --root " + root.path() +
                          " session --server 127.0.0.1:" + std::to_string(server.Port()) +
                          " --user demo --password demo --seconds 120 --until-quotes 3 2>/dev/null";
  std::string summary;
  std::thread tool([&] { summary = zvtest::RunCommand(cmd); });
  // Once the initial data are in, two pushes; the second one for 600000 is its last.
  bool initDone = false;
  std::string seen;
  // The tool stays until it has applied the three pushes, so its start-up may take what a slow
  // machine needs; the bound only keeps a broken tool from hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
  while (!initDone && std::chrono::steady_clock::now() < deadline) {
    seen += server.Command("requests") + " ";
    initDone = seen.find(" 13") != std::string::npos;
    if (!initDone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(initDone);
  EXPECT_EQ(server.Command("send report SH600000 11.11"), "ok 1");
  EXPECT_EQ(server.Command("send report SH600000 11.22"), "ok 1");
  EXPECT_EQ(server.Command("send report SZ000001 22.33"), "ok 1");
  tool.join();
  EXPECT_NE(summary.find("login: status 0 accepted"), std::string::npos) << summary;
  EXPECT_NE(summary.find("quotes applied: 3"), std::string::npos) << summary;
  EXPECT_NE(summary.find("reconnects: 0"), std::string::npos) << summary;

  std::istringstream rows(zvtest::RunCommand(kTool + " --root " + root.path() + " stocks"));
  std::string line;
  std::getline(rows, line);
  EXPECT_EQ(line, "code,kind,name,prev_close,open,high,low,price,volume,amount");
  std::map<std::string, std::string> price;  // "SH600000" -> price text
  while (std::getline(rows, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string x;
    while (std::getline(ss, x, ',')) f.push_back(x);
    ASSERT_EQ(f.size(), 10u) << line;
    const int kind = std::stoi(f[1]);
    const bool sz = kind == 3 || kind == 4 || kind == 5 || kind == 7 || kind == 9 || kind == 10;
    price[(sz ? "SZ" : "SH") + f[0]] = f[7];
  }
  std::string received = summary.substr(summary.find("stocks received: ") + 17);
  EXPECT_EQ(price.size(), static_cast<size_t>(std::stoi(received)));
  ASSERT_GT(price.size(), 2000u);
  // Every security at the server's price: the pushed ones at their last push.
  int mismatches = 0;
  for (auto& [code, text] : price) {
    std::istringstream a(server.Command("quote " + code));
    std::string ok, served;
    a >> ok >> served;
    if (ok != "ok" || std::stof(served) != std::stof(text)) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(price["SH600000"], "11.22");
  EXPECT_EQ(price["SZ000001"], "22.33");
}

TEST(SessionTool, RefusesAnImpossibleQuoteCount) {
  for (const char* count : {"-1", "x", ""}) {
    const zvtest::ToolRun run = zvtest::RunTool(
        "session --server 127.0.0.1:1 --user demo --password demo --seconds 1 --until-quotes '" +
        std::string(count) + "'");
    EXPECT_EQ(run.rc, 2) << count;
    EXPECT_NE(run.err.find("--until-quotes N"), std::string::npos) << count << run.err;
  }
}
