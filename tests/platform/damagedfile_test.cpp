#include "platform/damagedfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "datastore/prompt_recorder.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/rootlock.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

TEST(DamagedFile, KeptAsideToldAndLoggedOrRefused) {
  zvtest::TempRoot root;
  zvtest::PromptRecorder ui;
  const std::string path = zv::StorePath("cfg\\x.dat");
  zv::MakeDirs(zv::StorePath("cfg\\"));
  ASSERT_TRUE(zv::WriteFileAtomic(path, "junk", 4));
  const std::string kept = zv::SetDamagedFileAside(path, "cfg/x.dat");
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.rfind(path + ".bad.", 0), 0u);
  EXPECT_FALSE(zv::FileExists(path));
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(kept, bytes));
  EXPECT_EQ(bytes, "junk");
  ASSERT_EQ(ui.notified.size(), 1u);
  EXPECT_NE(ui.notified[0].find(kept), std::string::npos);
  std::string log;
  zv::ReadWholeFile(zv::StorePath("log.txt"), log);
  EXPECT_NE(log.find("cfg/x.dat is damaged, kept aside as " + kept), std::string::npos);

  // Nothing can be moved: the caller is told to refuse, and the user hears why.
  EXPECT_EQ(zv::SetDamagedFileAside(path, "cfg/x.dat"), "");
  ASSERT_EQ(ui.notified.size(), 2u);
  EXPECT_NE(ui.notified[1].find("cfg/x.dat"), std::string::npos);
  zv::ReadWholeFile(zv::StorePath("log.txt"), log);
  EXPECT_NE(log.find("could not be kept aside"), std::string::npos);
}

// The user reads what became of the store: a new empty file made, none made (the store must
// refuse, though the file is aside), or, for a store that writes its next file itself, only
// where the damaged one went.
TEST(DamagedFile, TellsWhetherTheStoreStartedAfresh) {
  zvtest::TempRoot root;
  zvtest::PromptRecorder ui;
  zv::MakeDirs(zv::StorePath("cfg\\"));
  const std::string path = zv::StorePath("cfg\\x.dat");
  struct {
    std::function<bool()> startAfresh;
    bool refused;
    const char* told;
    int icon;
  } cases[] = {
      {[&] { return zv::WriteFileAtomic(path, "", 0); }, false, "，并新建了空文件。", zv::PI_WARNING},
      {[] { return false; }, true, "，但无法新建空文件，未打开。", zv::PI_ERROR},
      {{}, false, "。", zv::PI_WARNING},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(zv::WriteFileAtomic(path, "junk", 4));
    ui.notified.clear();
    ui.notifiedIcons.clear();
    const std::string kept = zv::SetDamagedFileAside(path, "cfg/x.dat", c.startAfresh);
    EXPECT_EQ(kept.empty(), c.refused) << c.told;
    ASSERT_EQ(ui.notified.size(), 1u);
    const std::string told = zv::GbkToUtf8(ui.notified[0]);
    EXPECT_EQ(told.find("cfg/x.dat 已损坏，已另存为 " + path + ".bad."), 0u) << told;
    ASSERT_GE(told.size(), std::strlen(c.told));
    EXPECT_EQ(told.substr(told.size() - std::strlen(c.told)), c.told) << told;
    EXPECT_EQ(told.find("新建了空文件") != std::string::npos, c.startAfresh && !c.refused) << told;
    EXPECT_EQ(ui.notifiedIcons.at(0), c.icon) << told;
  }
}

// A process that only reads the root runs beside its writer: the damaged file stays as it is, no
// fresh one is started, nothing is logged into the root, and the caller is told to refuse.
TEST(DamagedFile, AReaderLeavesItWhereItIs) {
  zvtest::TempRoot root;
  zvtest::PromptRecorder ui;
  zv::MakeDirs(zv::StorePath("cfg\\"));
  const std::string path = zv::StorePath("cfg\\x.dat");
  ASSERT_TRUE(zv::WriteFileAtomic(path, "junk", 4));
  struct Reading {
    Reading() { zv::SetReadsRootOnly(true); }
    ~Reading() { zv::SetReadsRootOnly(false); }
  } reading;
  bool started = false;
  EXPECT_EQ(zv::SetDamagedFileAside(path, "cfg/x.dat", [&] { return started = true; }), "");
  EXPECT_FALSE(started);
  EXPECT_EQ(zv::SetDamagedFileAside(path, "cfg/x.dat"), "");
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, "junk");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(zv::StorePath("cfg\\")),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_FALSE(zv::FileExists(zv::StorePath("log.txt")));
  ASSERT_EQ(ui.notified.size(), 2u);
  EXPECT_EQ(zv::GbkToUtf8(ui.notified[0]), "cfg/x.dat 已损坏；只读使用，文件留在原处未改动。");
}

}  // namespace
