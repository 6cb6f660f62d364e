// The terminal is its data root's one writer: it claims the root's lock before it writes; a
// command of zorvan-tool writing the root is named to the user, who waits (OK tries again) or
// ends; a second terminal on the root hands over to the first without a question.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/plimoapp.h"
#include "app_support.h"
#include "platform/gbk.h"
#include "platform/rootlock.h"
#include "platform/services.h"
#include "support/rootholder.h"
#include "support/tempdir.h"

namespace {

struct Answers : zv::IPrompt {
  Answers() { zv::SetPrompt(this); }
  ~Answers() override { zv::SetPrompt(nullptr); }
  int Ask(const std::string& text, const std::string&, int buttons, int) override {
    asked.push_back(zv::GbkToUtf8(text));
    EXPECT_EQ(buttons, zv::PB_OKCANCEL);
    return answer(asked.size());
  }
  std::function<int(size_t)> answer;  // by the number of the question
  std::vector<std::string> asked;
};

TEST(RootClaim, ATerminalWaitsForAToolWriterThenHoldsTheRootAgainstTheNext) {
  apptest::App();
  zvtest::TempRoot root;
  zvtest::RootHolder tool("zorvan-tool data cleanup");
  ASSERT_TRUE(tool.Holding());
  const std::string who = "zorvan-tool data cleanup（进程 " + std::to_string(tool.Pid()) + "）";
  Answers prompt;
  // OK while the command still runs asks again; it then ends by a kill -9, and OK goes on.
  prompt.answer = [&](size_t n) {
    if (n == 2) tool.Kill();
    return zv::PA_OK;
  };
  CPlimoApp terminal;
  EXPECT_EQ(terminal.ClaimDataRoot(), CPlimoApp::RootClaim::kOwn);
  ASSERT_EQ(prompt.asked.size(), 2u);
  EXPECT_NE(prompt.asked[0].find("数据目录 " + root.path() + " 正由 " + who + " 写入"), std::string::npos)
      << prompt.asked[0];

  // The terminal holds the root now: a writing command is refused and told it is the terminal.
  zv::RootLock writer;
  EXPECT_EQ(writer.TryTake("zorvan-tool kline put"), zv::RootLock::Outcome::kHeld);
  EXPECT_EQ(writer.HolderName(), "zorvan");
  EXPECT_EQ(writer.HolderPid(), ::getpid());

  // A second terminal on the root brings the first to the front and ends: no question.
  CPlimoApp second;
  EXPECT_EQ(second.ClaimDataRoot(), CPlimoApp::RootClaim::kOtherTerminal);
  EXPECT_EQ(prompt.asked.size(), 2u);
}

TEST(RootClaim, CancelWhileAToolWritesEndsTheTerminal) {
  apptest::App();
  zvtest::TempRoot root;
  zvtest::RootHolder tool("zorvan-tool session");
  ASSERT_TRUE(tool.Holding());
  Answers prompt;
  prompt.answer = [](size_t) { return zv::PA_CANCEL; };
  CPlimoApp terminal;
  EXPECT_EQ(terminal.ClaimDataRoot(), CPlimoApp::RootClaim::kGivenUp);
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_NE(prompt.asked[0].find("zorvan-tool session"), std::string::npos) << prompt.asked[0];
  zv::RootLock writer;
  EXPECT_EQ(writer.TryTake("zorvan"), zv::RootLock::Outcome::kHeld);
  EXPECT_EQ(writer.HolderName(), "zorvan-tool session");
}

}  // namespace
