#include "platform/rootlock.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/paths.h"
#include "support/rootholder.h"
#include "support/tempdir.h"

namespace {

using Outcome = zv::RootLock::Outcome;

std::string FileText(const std::string& path) {
  std::string text;
  zv::ReadWholeFile(path, text);
  return text;
}

// Whoever holds the root, another process or another object of this one, the next writer is
// refused and told who; the holder's kill -9 frees the root though its line stays in the file.
TEST(RootLock, OneWriterAtATimeAndAKilledHolderLeavesTheRootFree) {
  zvtest::TempDir dir;
  zv::SetDataRoot(dir.file("new/root"));  // a missing root is made
  zvtest::RootHolder holder("zorvan-tool data cleanup");
  ASSERT_TRUE(holder.Holding());
  zv::RootLock mine;
  EXPECT_EQ(mine.TryTake("zorvan"), Outcome::kHeld);
  EXPECT_FALSE(mine.Held());
  EXPECT_EQ(mine.HolderName(), "zorvan-tool data cleanup");
  EXPECT_EQ(mine.HolderPid(), holder.Pid());

  const pid_t dead = holder.Pid();
  holder.Kill();
  EXPECT_EQ(FileText(zv::RootLock::Path()), std::to_string(dead) + " zorvan-tool data cleanup\n");
  ASSERT_EQ(mine.TryTake("zorvan"), Outcome::kTaken);
  EXPECT_TRUE(mine.Held());
  EXPECT_EQ(FileText(zv::RootLock::Path()), std::to_string(::getpid()) + " zorvan\n");

  zv::RootLock other;
  EXPECT_EQ(other.TryTake("zorvan-tool kline put"), Outcome::kHeld);
  EXPECT_EQ(other.HolderName(), "zorvan");
  EXPECT_EQ(other.HolderPid(), ::getpid());

  mine.Release();
  EXPECT_TRUE(zv::FileExists(zv::RootLock::Path()));
  EXPECT_EQ(FileText(zv::RootLock::Path()), "");
  EXPECT_EQ(other.TryTake("zorvan-tool kline put"), Outcome::kTaken);
}

// A look at who holds the root makes nothing and never keeps a writer out: a missing lock file
// stays missing, a held root names its holder, a dead holder's stale line counts for nothing.
TEST(RootLock, AProbeNamesTheHolderAndTakesNothing) {
  zvtest::TempDir dir;
  zv::SetDataRoot(dir.file("root"));
  zv::RootLock look;
  EXPECT_FALSE(look.Probe());
  EXPECT_FALSE(std::filesystem::exists(dir.file("root")));

  zvtest::RootHolder holder("zorvan");
  ASSERT_TRUE(holder.Holding());
  ASSERT_TRUE(look.Probe());
  EXPECT_FALSE(look.Held());
  EXPECT_EQ(look.HolderName(), "zorvan");
  EXPECT_EQ(look.HolderPid(), holder.Pid());
  holder.Kill();
  EXPECT_FALSE(look.Probe());
  EXPECT_EQ(look.HolderName(), "");
  EXPECT_EQ(look.HolderPid(), 0);

  zv::RootLock writer;
  EXPECT_EQ(writer.TryTake("zorvan-tool kline put"), Outcome::kTaken);
  EXPECT_TRUE(look.Probe());
  EXPECT_EQ(look.HolderName(), "zorvan-tool kline put");
  writer.Release();
  EXPECT_FALSE(look.Probe());
  EXPECT_EQ(writer.TryTake("zorvan"), Outcome::kTaken);  // the look let go of what it had
}

// A program the terminal starts (the updater, a calculator) outlives it; it must not keep the
// root locked after the terminal has let go.
TEST(RootLock, AProgramTheHolderStartsDoesNotKeepTheRoot) {
  zvtest::TempRoot root;
  zv::RootLock mine;
  ASSERT_EQ(mine.TryTake("zorvan"), Outcome::kTaken);
  pid_t child = -1;
  char sleepName[] = "sleep", seconds[] = "60";
  char* argv[] = {sleepName, seconds, nullptr};
  ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  mine.Release();
  zv::RootLock next;
  EXPECT_EQ(next.TryTake("zorvan"), Outcome::kTaken);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// The holder's line is written into the lock file itself: a link in its place is not followed
// and leaves what it names as it was, and what is no file cannot be locked.
TEST(RootLock, NoLinkFollowedAndNoFolderTaken) {
  zvtest::TempRoot root;
  const std::string victim = root.file("victim.txt");
  std::ofstream(victim) << "keep me";
  std::filesystem::create_symlink(victim, zv::RootLock::Path());
  zv::RootLock lock;
  EXPECT_EQ(lock.TryTake("zorvan"), Outcome::kError);
  EXPECT_NE(lock.Error().find("zorvan.lock"), std::string::npos) << lock.Error();
  EXPECT_EQ(FileText(victim), "keep me");

  std::filesystem::remove(zv::RootLock::Path());
  std::filesystem::create_directory(zv::RootLock::Path());
  EXPECT_EQ(lock.TryTake("zorvan"), Outcome::kError);
  EXPECT_NE(lock.Error().find("zorvan.lock"), std::string::npos) << lock.Error();
}

}  // namespace
