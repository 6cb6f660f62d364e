// zorvan-tool download and session --proxy against zorvan-testserver, through microsocks when
// it is installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "support/proxyservers.h"
#include "support/runcommand.h"
#include "support/tempdir.h"
#include "support/testserver.h"

namespace {

const std::string kTool = ZORVAN_BINARY_DIR "/tools/zorvan-tool/zorvan-tool";

// stdout of the command and its exit code.
std::pair<std::string, int> RunTool(const std::string& command) {
  int rc = -1;
  std::string out = zvtest::RunCommand("TZ=Asia/Shanghai " + command, &rc);
  return {out, rc};
}

// The day part "S B H" of the server's digest -> B.
std::string ServedDayBars(zvtest::TestServer& server) {
  std::istringstream in(server.Command("download-served"));
  std::string ok, label, stocks, bars;
  in >> ok >> label >> stocks >> bars;
  return bars;
}

}  // namespace

TEST(DownloadTool, DownloadsDirectAndThroughAProxy) {
  zvtest::TempDir root;
  zvtest::TestServer server({"--tick-ms", "0", "--market-time", "2026-12-14 10:30:00", "--download-port", "0"});
  ASSERT_TRUE(server.Running());
  const std::string target = " --server 127.0.0.1:" + std::to_string(server.Port("download"));
  const std::string range = " --from 20261210 --to 20261211 --day";

  auto [out, rc] = RunTool(kTool + " --root " + root.path() + " download" + target + range + " 2>/dev/null");
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "day bars written: " + ServedDayBars(server) + "\n");

  auto bad = RunTool(kTool + " --root " + root.path() + " download" + target + range + " --proxy ftp://x:1 2>&1");
  EXPECT_EQ(bad.second, 2);
  EXPECT_NE(bad.first.find("--proxy scheme must be"), std::string::npos) << bad.first;

  zvtest::ProxyServer proxy(zvtest::ProxyKind::Microsocks, "alice", "s3cret");
  if (!proxy.Installed()) GTEST_SKIP() << proxy.Why();
  ASSERT_TRUE(proxy.Running()) << proxy.Why();
  const std::string via = " --proxy socks5://alice:s3cret@127.0.0.1:" + std::to_string(proxy.Port());
  auto through = RunTool(kTool + " --root " + root.path() + " download" + target + range + via + " 2>/dev/null");
  EXPECT_EQ(through.second, 0) << through.first;
  EXPECT_EQ(through.first, "day bars written: " + ServedDayBars(server) + "\n");

  auto session = RunTool(kTool + " --root " + root.path() + " session --server 127.0.0.1:" +
                     std::to_string(server.Port()) + " --user demo --password demo --seconds 60 --until-quotes 0" + via + " 2>/dev/null");
  EXPECT_EQ(session.second, 0) << session.first;
  EXPECT_NE(session.first.find("login: status 0 accepted"), std::string::npos) << session.first;

  // A wrong proxy password ends the download at once, with a failure.
  auto refused = RunTool(kTool + " --root " + root.path() + " download" + target + range +
                     " --proxy socks5://alice:wrong@127.0.0.1:" + std::to_string(proxy.Port()) + " 2>&1");
  EXPECT_EQ(refused.second, 1);
  EXPECT_NE(refused.first.find("status: 无法连接服务器"), std::string::npos) << refused.first;
  EXPECT_EQ(refused.first.find("wrong"), std::string::npos);  // the password is never printed
}
