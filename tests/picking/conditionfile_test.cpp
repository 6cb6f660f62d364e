// Condition set files and the back-test settings file: layouts, names and refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

#include "picking/conditionset.h"
#include "picking_fixture.h"
#include "platform/notice.h"
#include "support/hexbytes.h"

namespace {

using zvtest::PromptRecorder;

// Reads the whole file into a string without checking the read's result, so the tests judge a file
// by its contents and its size alone.
std::string FileBytes(const std::string& path) {
  std::string s;
  zv::ReadWholeFile(path, s);
  return s;
}

// Builds a set of three conditions whose order the tests depend on: a screen condition on UP, an
// indicator condition on MA2 for side 1, and a fundamental condition that names no formula.
// Parameter 0 of UP is changed from its formula default of 1 to 3, so the round trip shows the
// item's own values being kept.
class ConditionFile : public zvtest::PickingTest {
 protected:
  void SetUp() override {
    PickingTest::SetUp();
    AddFormula(FORMULAR_CONDITION, "UP", "c>ref(c,n);", {{"n", 1}});
    AddFormula(FORMULAR_INDICATOR, "MA2", "a:ma(c,5);");
    ConditionItem a = MakeConditionItem(doc.get(), COND_SCREEN, "UP");
    a.params[0] = 3;
    a.barsNeeded = 14;
    ConditionItem b = MakeConditionItem(doc.get(), COND_INDICATOR, "MA2");
    b.relation = REL_CROSS_UP;
    b.value1 = 12.5f;
    b.side = 1;
    ConditionItem c{};
    c.kind = COND_FUNDAMENTAL;
    c.line = 6;
    c.periodIndex = CONDITION_DAY_INDEX;
    c.value1Line = c.value2Line = -1;
    set = std::make_unique<CConditionSet>(doc.get());
    // Position matters: the test that drops the item without a formula expects the indicator item
    // first and the fundamental item second.
    set->m_conditions = {a, b, c};
    set->m_andOr = 1;
  }
  std::unique_ptr<CConditionSet> set;
};

// A set file holds one and/or byte followed by the raw 124-byte image of each ConditionItem. With
// the third argument 1, the period and profit passed to the save are not written. Saving the
// loaded set again with targets 0 and 0 gives the same bytes, which shows that the records come
// back unchanged.
TEST_F(ConditionFile, NamedSetRoundTripsByteForByte) {
  const std::string path = root.file("three.TJZ");
  ASSERT_TRUE(set->SaveConditions(path, set->m_andOr, 1, 20, 10));
  const std::string bytes = FileBytes(path);
  // 1 + 3 × 124 = 373 bytes: the flag, then three records, and nothing after them.
  ASSERT_EQ(bytes.size(), 1u + 3 * 124);
  EXPECT_EQ(bytes[0], 1);
  // The 372 bytes of records are compared with the vector's memory directly, so the file is a
  // plain memory copy of the items.
  EXPECT_EQ(std::memcmp(bytes.data() + 1, set->m_conditions.data(), 372), 0);

  CConditionSet other(doc.get());
  ASSERT_EQ(other.LoadConditions(path, 1), 1);
  EXPECT_EQ(other.m_andOr, 1);
  ASSERT_EQ(other.m_conditions.size(), 3u);
  ASSERT_TRUE(other.SaveConditions(root.file("again.TJZ"), other.m_andOr, 1, 0, 0));
  EXPECT_EQ(FileBytes(root.file("again.TJZ")), bytes);
}

TEST_F(ConditionFile, IndicationFileCarriesTheTargetsBehindTheConditions) {
  const std::string path = zv::StorePath("cfg\\SaveTjxg.dat");
  // With the third argument 0, the file gains eight bytes after the 373 bytes of flag and records.
  // They hold the period and the profit given here, and the loader returns them through its
  // pointer arguments.
  ASSERT_TRUE(set->SaveConditions(path, 0, 0, 15, 7.5f));
  const std::string bytes = FileBytes(path);
  ASSERT_EQ(bytes.size(), 381u);
  EXPECT_EQ(bytes.substr(373), zvtest::Hex("0f000000 0000f040"));
  CConditionSet other(doc.get());
  int32_t period = 0;
  float profit = 0;
  ASSERT_EQ(other.LoadConditions(path, 0, &period, &profit), 1);
  EXPECT_EQ(other.m_conditions.size(), 3u);
  EXPECT_EQ(other.m_andOr, 0);
  EXPECT_EQ(period, 15);
  EXPECT_EQ(profit, 7.5f);
  // Replaced silently.
  PromptRecorder prompt;
  set->m_conditions.resize(1);
  ASSERT_TRUE(set->SaveConditions(path, 0, 0, 15, 7.5f));
  // 1 + 124 + 8 = 133 bytes: the shorter save replaces the old 381-byte file completely, and the
  // recorder shows that no question was asked.
  EXPECT_EQ(FileBytes(path).size(), 1u + 124 + 8);
  EXPECT_TRUE(prompt.asked.empty());
}

// An empty set saves only the flag byte. Loading it into a set that already holds two items leaves
// that set empty, so a load replaces the items and does not append to them.
TEST_F(ConditionFile, EmptySetAndShortTrailingRecord) {
  set->m_conditions.clear();
  const std::string path = root.file("empty.TJZ");
  ASSERT_TRUE(set->SaveConditions(path, 1, 1, 0, 0));
  EXPECT_EQ(FileBytes(path), std::string(1, '\x01'));
  CConditionSet other(doc.get());
  other.m_conditions.resize(2);
  ASSERT_EQ(other.LoadConditions(path, 0), 1);
  EXPECT_TRUE(other.m_conditions.empty());
  EXPECT_EQ(other.m_andOr, 1);

  std::string bytes(1, '\0');
  // After the flag come 174 bytes, one whole record plus a 50-byte fragment. The load still
  // succeeds, keeps one record and ignores the fragment.
  bytes += std::string(124 + 50, '\0');
  ASSERT_TRUE(zv::WriteFileAtomic(path, bytes.data(), bytes.size()));
  ASSERT_EQ(other.LoadConditions(path, 0), 1);
  EXPECT_EQ(other.m_conditions.size(), 1u);
}

// A missing file makes the load return 0 and leaves the three conditions already in the set. With
// argument 1, a "file not found" notice is queued. It reaches the user only once TakeNotices is
// passed to ShowNotices.
TEST_F(ConditionFile, MissingFileIsReportedOnlyWithTheUi) {
  PromptRecorder prompt;
  EXPECT_EQ(set->LoadConditions(root.file("none.TJZ"), 0), 0);
  EXPECT_TRUE(prompt.asked.empty());
  EXPECT_EQ(set->m_conditions.size(), 3u);
  EXPECT_EQ(set->LoadConditions(root.file("none.TJZ"), 1), 0);
  EXPECT_TRUE(prompt.asked.empty()) << "the set tells its dialog, which tells the user";
  zv::ShowNotices(set->TakeNotices());
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(zv::GbkToUtf8(prompt.asked[0]), "找不到文件" + root.file("none.TJZ"));
}

// The formula lists are rebuilt with MA2 only, so the UP screen condition no longer has a formula.
// A load with the UI drops it and keeps the fundamental item, which needs no formula. The notice
// counts the dropped condition from 1.
TEST_F(ConditionFile, LoadingWithTheUiDropsConditionsWithoutFormula) {
  const std::string path = root.file("s.TJZ");
  ASSERT_TRUE(set->SaveConditions(path, 0, 1, 0, 0));
  ClearFormularLists(doc.get());
  AddFormula(FORMULAR_INDICATOR, "MA2", "a:ma(c,5);");
  PromptRecorder prompt;
  ASSERT_EQ(set->LoadConditions(path, 1), 1);
  zv::ShowNotices(set->TakeNotices());
  ASSERT_EQ(set->m_conditions.size(), 2u);
  EXPECT_EQ(set->m_conditions[0].kind, COND_INDICATOR);
  EXPECT_EQ(set->m_conditions[1].kind, COND_FUNDAMENTAL);
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(zv::GbkToUtf8(prompt.asked[0]), "第1个指标不存在，无法加入！");
}

// A name without an extension gets ".TJZ" appended, and ".tjz" in any case is kept as typed. Any
// other extension is refused with a "wrong file extension, please re-enter" notice and the
// function returns false.
TEST_F(ConditionFile, NamesOfSavedSets) {
  const struct {
    std::string typed;
    std::string written;  // "" refused
  } cases[] = {{"abc", "abc.TJZ"}, {"set.tjz", "set.tjz"}, {"SET.TJZ", "SET.TJZ"}, {"x.txt", ""},
               {"a.b", ""},        {"abcd", "abcd.TJZ"}};
  PromptRecorder prompt;
  for (const auto& c : cases) {
    prompt.asked.clear();
    const bool saved = set->SaveConditionSet(root.file(c.typed));
    zv::ShowNotices(set->TakeNotices());
    EXPECT_EQ(saved, !c.written.empty()) << c.typed;
    if (c.written.empty()) {
      ASSERT_EQ(prompt.asked.size(), 1u) << c.typed;
      EXPECT_EQ(zv::GbkToUtf8(prompt.asked[0]), "文件扩展名不对，请重新输入！");
    } else {
      EXPECT_TRUE(zv::FileExists(root.file(c.written))) << c.typed;
    }
  }
  // Checked bare, without a folder, "a.b" is too short to carry a ".TJZ" extension.
  std::string shortPath = "a.b";
  EXPECT_EQ(CheckConditionSetPath(shortPath), TJZ_PATH_TOO_SHORT);
  // A dot inside a folder name does not count as an extension. The path is extended in place
  // through its reference argument.
  std::string dotted = "/tmp/x.y/name";
  EXPECT_EQ(CheckConditionSetPath(dotted), TJZ_PATH_OK);
  EXPECT_EQ(dotted, "/tmp/x.y/name.TJZ");
}

TEST_F(ConditionFile, EmptyListAndOverwriteQuestion) {
  const std::string path = root.file("keep.TJZ");
  ASSERT_TRUE(zv::WriteFileAtomic(path, "old", 3));
  // With a confirmation hook set, an existing file raises the question at once, before any notices
  // are shown. The recorder's default No keeps "old", and Yes writes the full 373 bytes.
  set->m_confirmReplace = zv::PromptConfirm();
  {
    PromptRecorder no;
    EXPECT_FALSE(set->SaveConditionSet(path));
    ASSERT_EQ(no.asked.size(), 1u);
    EXPECT_EQ(zv::GbkToUtf8(no.asked[0]), path + "文件已存在，是否替换？");
    EXPECT_EQ(FileBytes(path), "old");
  }
  {
    PromptRecorder yes;
    yes.answerYes = true;
    EXPECT_TRUE(set->SaveConditionSet(path));
    EXPECT_EQ(FileBytes(path).size(), 373u);
  }
  PromptRecorder prompt;
  set->m_conditions.clear();
  // An empty set is refused with a "no usable condition combination" notice, and no file is
  // created.
  EXPECT_FALSE(set->SaveConditionSet(root.file("none")));
  zv::ShowNotices(set->TakeNotices());
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(zv::GbkToUtf8(prompt.asked[0]), "没有可用的条件组合！");
  EXPECT_FALSE(zv::FileExists(root.file("none.TJZ")));
}

TEST_F(ConditionFile, UnwritableSetIsReported) {
  PromptRecorder prompt;
  // A folder that does not exist gives the same "file not found" notice as a missing file on load,
  // carrying the full path.
  EXPECT_FALSE(set->SaveConditionSet(root.file("no/such/folder/x.TJZ")));
  zv::ShowNotices(set->TakeNotices());
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(zv::GbkToUtf8(prompt.asked[0]), "找不到文件" + root.file("no/such/folder/x.TJZ"));
}

// With no settings file, the loader returns the defaults.
TEST_F(ConditionFile, BackTestSettingsFile) {
  BuySellAdditional defaults{};
  defaults.SetDefaults();
  BuySellAdditional r = LoadBuySellAdditional();
  EXPECT_EQ(std::memcmp(&r, &defaults, sizeof r), 0);

  const std::string path = zv::StorePath("cfg\\buySellAdditional.dat");
  // 71 bytes is one short of the 72-byte record, so the file is ignored and the defaults come
  // back.
  std::string shortFile(71, '\x07');
  ASSERT_TRUE(zv::WriteFileAtomic(path, shortFile.data(), shortFile.size()));
  r = LoadBuySellAdditional();
  EXPECT_EQ(std::memcmp(&r, &defaults, sizeof r), 0);

  BuySellAdditional mine = defaults;
  mine.buyPrice = 3;
  mine.maxDays = 15;
  mine.otherPrice[1] = 77;
  std::memset(mine.reserved2, 0x5A, sizeof mine.reserved2);
  ASSERT_TRUE(SaveBuySellAdditional(mine));
  std::string bytes = FileBytes(path);
  ASSERT_EQ(bytes.size(), 72u);
  EXPECT_EQ(bytes.substr(48, 4), zvtest::Hex("00007041"));  // 15.0f
  // Bytes past the 72-byte record are ignored: a longer file loads and a shorter one does not.
  bytes += "tail";
  ASSERT_TRUE(zv::WriteFileAtomic(path, bytes.data(), bytes.size()));
  r = LoadBuySellAdditional();
  EXPECT_EQ(std::memcmp(&r, &mine, sizeof r), 0);
  // A CConditionSet built afterwards holds the saved buyPrice of 3, so construction reads the
  // settings file.
  EXPECT_EQ(CConditionSet().m_buySellAdditional.buyPrice, 3);
}

// The maximum days become a bar count in every buy-and-sell back-test: a value the settings
// dialog cannot give (0 to 10000) is replaced by the default when the file is read, and logged;
// the rest of the record stays.
TEST_F(ConditionFile, BackTestMaximumDaysOutOfRangeTakeTheDefault) {
  const std::string path = zv::StorePath("cfg\\buySellAdditional.dat");
  const struct {
    float value;
    float loaded;
  } cases[] = {
      {0.0f, 0.0f},
      {15.0f, 15.0f},
      {10000.0f, 10000.0f},
      {std::numeric_limits<float>::quiet_NaN(), 20.0f},
      {std::numeric_limits<float>::infinity(), 20.0f},
      {-1.0f, 20.0f},
      {1e10f, 20.0f},
      {10000.5f, 20.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    BuySellAdditional mine{};
    mine.SetDefaults();
    mine.buyPrice = 3;
    mine.maxDaysOn = 1;
    mine.maxDays = c.value;
    ASSERT_TRUE(SaveBuySellAdditional(mine));
    // The log is deleted before each load, so any "maximum days" entry can only come from that
    // load. Values from 0 to 10000 inclusive pass. NaN, infinity, -1, 1e10 and 10000.5 all fall
    // back to 20.
    std::remove(zv::StorePath("log.txt").c_str());
    const BuySellAdditional r = LoadBuySellAdditional();
    EXPECT_EQ(r.maxDays, c.loaded);
    EXPECT_EQ(r.buyPrice, 3);
    EXPECT_EQ(r.maxDaysOn, 1);
    std::string log;
    zv::ReadWholeFile(zv::StorePath("log.txt"), log);
    EXPECT_EQ(log.find("maximum days") != std::string::npos, c.loaded != c.value);
  }
}

}  // namespace
