/*
 * Tests the condition stock lists kept under the data root: a list file holds a 4-byte count, then
 * for each stock 6 code bytes, a 4-byte little-endian kind and two 0x20 bytes; the index file
 * holds a 4-byte tag, a count, then 12-byte names each followed by two 0x20 bytes.
 * SaveConditionResult checks and cuts the name, writes the list file, then the index, then updates
 * the document's m_conditionBlocks; a refused name or failed write leaves earlier state in place.
 * Removing stocks, deleting lists and the name dialog act on the same document and files.
 */
#include "quoteboard/conditionlists.h"
#include "quoteboard/newcondblockdlg.h"
#include "quoteboard/reportpage.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <filesystem>

#include "datastore/files/conditionblock.h"
#include "datastore/prompt_recorder.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "support/hexbytes.h"
#include "support/tempdir.h"

namespace {

using zvtest::Hex;

// Builds a list item with all other fields zeroed; snprintf cuts the code to the field's size.
StockListItem Stock(const char* code, int kind) {
  StockListItem s{};
  std::snprintf(s.code, sizeof s.code, "%s", code);
  s.kind = kind;
  return s;
}

std::string Read(const std::string& path) {
  std::string bytes;
  zv::ReadWholeFile(path, bytes);
  return bytes;
}

// A fresh temp root has no block folder, so it is made before the atomic write.
void Write(const std::string& path, const std::string& bytes) {
  zv::MakeDirs(zv::StorePath("data\\block\\"));
  ASSERT_TRUE(zv::WriteFileAtomic(path, bytes.data(), bytes.size()));
}

// Each test gets its own data root and a prompt recorder that keeps message texts in asked, so
// tests can check which messages were raised.
class ConditionLists : public ::testing::Test {
 protected:
  zvtest::TempRoot root;
  zvtest::PromptRecorder prompts;
  CPlimoDoc doc;
  // An index written by the document at start: tag "AOX" 0x0F, one list "ab".
  const std::string index1 = Hex("414F580F 01000000 616200000000000000000000 2020");
};

TEST_F(ConditionLists, ListAndIndexFilesRoundTripByteForByte) {
  const std::string list = Hex(
      "02000000"
      "363030303031 01000000 2020"
      "303030303032 04000000 2020");
  const std::vector<ConditionBlockItem> items = ParseConditionList(list);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_STREQ(items[1].code, "000002");
  EXPECT_EQ(items[1].kind, KIND_SZ_A);
  // Writing the parsed items gives back the same bytes, count and padding included.
  EXPECT_EQ(ConditionListBytes(items), list);

  const std::string index = Hex("414F580E 02000000 616263000000000000000000 2020 414243444546474849505152 2020");
  const std::vector<std::string> names = ParseConditionIndex(index);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1], "ABCDEFGHIPQR");  // a full 12-byte name has no terminator
  EXPECT_EQ(ConditionIndexBytes(names), index);

  // A file shorter than its count gives the entries present; an index of 100 lists none.
  EXPECT_EQ(ParseConditionList(list.substr(0, 4 + 12 + 5)).size(), 1u);
  EXPECT_TRUE(ParseConditionIndex(Hex("414F580E 64000000")).empty());
}

TEST_F(ConditionLists, SavingANewListAppendsToTheIndexAndKeepsItsBytes) {
  // Seeding the index first makes the save append to it, and the result keeps the seeded tag byte
  // 0x0F.
  Write(ConditionIndexPath(), index1);
  doc.m_conditionBlocks.push_back(new CConditionBlock("ab"));
  // The document already holds "ab", matching the seeded index, so "xy" is the second list.
  ASSERT_EQ(SaveConditionResult(doc, {Stock("600001", KIND_SH_A), Stock("000002", KIND_SZ_A)}, "xy"),
            ConditionSaveResult::Saved);
  EXPECT_EQ(Read(ConditionIndexPath()),
            Hex("414F580F 02000000 616200000000000000000000 2020 787900000000000000000000 2020"));
  EXPECT_EQ(Read(ConditionListPath("xy")), Hex("02000000 363030303031 01000000 2020 303030303032 04000000 2020"));
  ASSERT_EQ(doc.m_conditionBlocks.size(), 2u);
  EXPECT_EQ(doc.m_conditionBlocks[1]->m_strName, "xy");
  EXPECT_EQ(doc.m_conditionBlocks[1]->m_items.size(), 2u);

  // The same name again replaces the stocks; the index stays as it was.
  const std::string before = Read(ConditionIndexPath());
  // Saving under a name that already exists gives Replaced and rewrites only that list file and
  // its items.
  ASSERT_EQ(SaveConditionResult(doc, {Stock("600003", KIND_SH_A)}, "xy"), ConditionSaveResult::Replaced);
  EXPECT_EQ(Read(ConditionIndexPath()), before);
  EXPECT_EQ(Read(ConditionListPath("xy")), Hex("01000000 363030303033 01000000 2020"));
  EXPECT_EQ(doc.m_conditionBlocks.size(), 2u);
  ASSERT_EQ(doc.m_conditionBlocks[1]->m_items.size(), 1u);
  EXPECT_STREQ(doc.m_conditionBlocks[1]->m_items[0].code, "600003");
}

TEST_F(ConditionLists, NamesAreCutAtACharacterBoundaryAndCheckedBeforeTheyBecomePaths) {
  // Seven two-byte characters: 14 bytes, cut to six characters so index and file agree.
  const std::string longName = zv::Utf8ToGbk("一二三四五六七");
  ASSERT_EQ(SaveConditionResult(doc, {Stock("600001", KIND_SH_A)}, longName), ConditionSaveResult::Saved);
  // Twelve bytes are six GBK characters; in the index the name starts at byte 8, after tag and
  // count, and is followed by two 0x20 bytes.
  const std::string cut = longName.substr(0, 12);
  EXPECT_TRUE(zv::FileExists(ConditionListPath(cut)));
  EXPECT_FALSE(zv::FileExists(ConditionListPath(longName)));
  EXPECT_EQ(Read(ConditionIndexPath()).substr(8, 14), cut + "  ");
  EXPECT_EQ(doc.m_conditionBlocks.back()->m_strName, cut);

  // An odd byte count is cut before a split character.
  EXPECT_EQ(CutConditionName("a" + longName), "a" + longName.substr(0, 10));

  // Reserved names, path parts and control characters are refused; an empty name counts as a
  // cancel.
  struct Case { std::string name; ConditionSaveResult result; } refused[] = {
      {zv::Utf8ToGbk("条件选股"), ConditionSaveResult::ReservedName},
      {"..", ConditionSaveResult::BadName},
      {"../x", ConditionSaveResult::BadName},
      {"a\nb", ConditionSaveResult::BadName},
      {"", ConditionSaveResult::Cancelled},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(SaveConditionResult(doc, {Stock("600001", KIND_SH_A)}, c.name), c.result) << c.name;
  }
  EXPECT_EQ(doc.m_conditionBlocks.size(), 1u);
  // None of the refused names leaves a file outside the block folder or a new block in the
  // document.
  EXPECT_FALSE(std::filesystem::exists(zv::StorePath("data\\x")));
}

// A name whose GBK trail byte is 0x5C ("乗") is saved and read back with its stocks; a list the
// index names after the index's own file is never read as a list.
TEST_F(ConditionLists, ATrailByte5CNameIsReadBackAndTheIndexFileIsNoList) {
  const std::string name = zv::Utf8ToGbk("乗选");
  ASSERT_EQ(SaveConditionResult(doc, {Stock("600001", KIND_SH_A)}, name), ConditionSaveResult::Saved);
  // The index names the saved list and an entry named after the index file; that entry comes back
  // with no items.
  Write(ConditionIndexPath(), ConditionIndexBytes({name, zv::Utf8ToGbk("条件选股.dat")}));
  std::vector<CConditionBlock*> read;
  ASSERT_TRUE(ReadConditionBlocks(read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0]->m_strName, name);
  EXPECT_EQ(read[0]->m_items.size(), 1u);
  EXPECT_TRUE(read[1]->m_items.empty());
  for (CConditionBlock* b : read) delete b;
  // Removing a stock from such a list never writes the index.
  doc.m_conditionBlocks.push_back(new CConditionBlock(zv::Utf8ToGbk("条件选股.DAT")));
  doc.m_conditionBlocks.back()->m_items.push_back(ConditionBlockItem{});
  std::snprintf(doc.m_conditionBlocks.back()->m_items[0].code, 7, "600001");
  const std::string index = Read(ConditionIndexPath());
  EXPECT_FALSE(RemoveFromConditionList(doc, zv::Utf8ToGbk("条件选股.DAT"), "600001"));
  EXPECT_EQ(Read(ConditionIndexPath()), index);
}

TEST_F(ConditionLists, TheEightyFirstListIsRefusedBeforeAnythingChangesButAReplaceGoesThrough) {
  std::vector<std::string> names;
  // Eighty lists in the document and in the index reach the limit that the message below names.
  for (int i = 0; i < 80; ++i) {
    names.push_back("L" + std::to_string(i));
    doc.m_conditionBlocks.push_back(new CConditionBlock(names.back()));
  }
  Write(ConditionIndexPath(), ConditionIndexBytes(names));
  const std::string index = Read(ConditionIndexPath());
  EXPECT_EQ(SaveConditionResult(doc, {Stock("600001", KIND_SH_A)}, "new"), ConditionSaveResult::TooMany);
  EXPECT_FALSE(zv::FileExists(ConditionListPath("new")));
  EXPECT_EQ(Read(ConditionIndexPath()), index);
  EXPECT_EQ(doc.m_conditionBlocks.size(), 80u);
  ASSERT_FALSE(prompts.asked.empty());
  EXPECT_EQ(prompts.asked.back(), zv::Utf8ToGbk("系统提供最大条件选股数为80，请删除不用条件选股后再增加！"));

  // At the limit a save under an existing name is still taken as a replace.
  EXPECT_EQ(SaveConditionResult(doc, {Stock("600001", KIND_SH_A)}, "L5"), ConditionSaveResult::Replaced);
  EXPECT_EQ(doc.m_conditionBlocks[5]->m_items.size(), 1u);
}

TEST_F(ConditionLists, AFileThatCannotBeWrittenLeavesTheListsAsTheyWere) {
  // A folder where the list file would go: the list cannot be written.
  ASSERT_TRUE(zv::MakeDirs(ConditionListPath("busy") + "/x"));
  EXPECT_EQ(SaveConditionResult(doc, {Stock("600001", KIND_SH_A)}, "busy"), ConditionSaveResult::WriteFailed);
  EXPECT_TRUE(doc.m_conditionBlocks.empty());

  // The index cannot be written: the new list file is taken away again and nothing is added.
  std::filesystem::remove_all(ConditionListPath("busy"));
  // A folder at the index path lets the list file be written but fails the index write; the list
  // file is then removed again.
  ASSERT_TRUE(zv::MakeDirs(ConditionIndexPath() + "/x"));
  EXPECT_EQ(SaveConditionResult(doc, {Stock("600001", KIND_SH_A)}, "fresh"), ConditionSaveResult::WriteFailed);
  EXPECT_FALSE(zv::FileExists(ConditionListPath("fresh")));
  EXPECT_TRUE(doc.m_conditionBlocks.empty());
  ASSERT_GE(prompts.asked.size(), 2u);

  // Deleting a list whose index cannot be rewritten keeps the list.
  doc.m_conditionBlocks.push_back(new CConditionBlock("kept"));
  // Deleting needs the index rewritten; when that fails, the block stays in the document.
  EXPECT_FALSE(DeleteConditionList(doc, "kept"));
  EXPECT_EQ(doc.m_conditionBlocks.size(), 1u);
}

TEST_F(ConditionLists, DeletingRewritesTheIndexAndLeavesTheListFile) {
  ASSERT_EQ(SaveConditionResult(doc, {Stock("600001", KIND_SH_A)}, "a"), ConditionSaveResult::Saved);
  ASSERT_EQ(SaveConditionResult(doc, {Stock("600001", KIND_SH_A), Stock("600002", KIND_SH_A)}, "b"),
            ConditionSaveResult::Saved);
  EXPECT_TRUE(RemoveFromConditionList(doc, "b", "600001"));
  EXPECT_EQ(Read(ConditionListPath("b")), Hex("01000000 363030303032 01000000 2020"));
  EXPECT_FALSE(RemoveFromConditionList(doc, "b", "600009"));

  EXPECT_TRUE(DeleteConditionList(doc, "a"));
  // After deleting "a" the index holds only "b", with tag byte 0x0E, while the list file of "a"
  // stays on disk.
  EXPECT_EQ(Read(ConditionIndexPath()), Hex("414F580E 01000000 620000000000000000000000 2020"));
  EXPECT_TRUE(zv::FileExists(ConditionListPath("a")));
  ASSERT_EQ(doc.m_conditionBlocks.size(), 1u);
  // A second delete of the same name finds no list and returns false.
  EXPECT_FALSE(DeleteConditionList(doc, "a"));
}

}  // namespace

namespace {

// The name dialog offers the first free "条件股N" and keeps a typed name without its blanks.
TEST_F(ConditionLists, NameDialogOffersTheFirstFreeNameAndRefusesBlanks) {
  // The first free number is taken: with 1 and 3 in use the offer is 2, and "条件股" without a number
  // blocks nothing.
  EXPECT_EQ(DefaultConditionListName(doc), zv::Utf8ToGbk("条件股1"));
  for (const char* taken : {"条件股1", "条件股3", "条件股"}) doc.m_conditionBlocks.push_back(new CConditionBlock(zv::Utf8ToGbk(taken)));
  EXPECT_EQ(DefaultConditionListName(doc), zv::Utf8ToGbk("条件股2"));

  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {{"a b c", "abc"}, {"   ", ""}, {"", ""}, {" 强势 股 ", "强势股"}, {"一二三四五六七八九十十一", "一二三四五六七八九十"}};
  for (const auto& c : cases) EXPECT_EQ(CleanConditionListName(c.typed), zv::Utf8ToGbk(c.kept)) << c.typed;

  CNewCondBlockDlg dlg(&doc);
  EXPECT_EQ(dlg.Edit()->text(), QStringLiteral("条件股2"));
  dlg.Edit()->setText(QStringLiteral("  "));
  // Accepting an all-blank name raises the message and leaves the dialog unaccepted.
  dlg.accept();
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(prompts.asked, std::vector<std::string>{zv::Utf8ToGbk("板块名不能为空")});
  dlg.Edit()->setText(QStringLiteral("我的 表"));
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_strName, zv::Utf8ToGbk("我的表"));
  for (CConditionBlock* b : doc.m_conditionBlocks) delete b;
  doc.m_conditionBlocks.clear();
}

}  // namespace
