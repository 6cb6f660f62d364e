#include "platform/damagedfile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "datastore/prompt_recorder.h"
#include "platform/paths.h"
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

}  // namespace
