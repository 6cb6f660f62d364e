// Condition blocks: the index of names and one file per block under data/block.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "document_fixture.h"
#include "platform/paths.h"

namespace {

using zvtest::DocumentFixture;

std::string Folder() { return zv::StorePath("data\\block\\"); }
std::string IndexPath() { return Folder() + zv::Utf8ToGbk("条件选股.DAT"); }

// Index layout: a four-byte signature, then the count as a native int32, given apart from the
// names so the two can disagree, then one 14-byte entry per name holding up to 12 name bytes,
// zero-padded, followed by two spaces.
void WriteIndex(const std::vector<std::string>& names, int32_t count) {
  std::string out = "AOX\x0f";
  out.append(reinterpret_cast<const char*>(&count), 4);
  for (const std::string& n : names) {
    char e[14] = {};
    std::memcpy(e, n.data(), std::min<size_t>(n.size(), 12));
    e[12] = e[13] = ' ';
    out.append(e, sizeof e);
  }
  zv::MakeDirs(Folder());
  ASSERT_TRUE(zv::WriteFileAtomic(IndexPath(), out.data(), out.size()));
}

// Block layout: a native int32 count, then 12-byte entries made of a six-byte code, a four-byte
// kind and two spaces. The count may claim more entries than follow.
void WriteBlock(const std::string& name, int32_t count, const std::vector<std::pair<std::string, int32_t>>& items) {
  std::string out(reinterpret_cast<const char*>(&count), 4);
  for (const auto& [code, kind] : items) {
    char e[12] = {};
    std::memcpy(e, code.data(), 6);
    std::memcpy(e + 6, &kind, 4);
    e[10] = e[11] = ' ';
    out.append(e, sizeof e);
  }
  ASSERT_TRUE(zv::WriteFileAtomic(Folder() + name, out.data(), out.size()));
}

TEST_F(DocumentFixture, MissingIndexIsCreatedWithEightBytes) {
  Open();
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(IndexPath(), bytes));
  // Only the signature and a zero count.
  EXPECT_EQ(bytes, std::string("AOX\x0f\0\0\0\0", 8));
  EXPECT_TRUE(doc->m_conditionBlocks.empty());
}

TEST_F(DocumentFixture, IndexCountsLoadUpToNinetyNine) {
  // Ninety-nine entries load; a count of 100 loads no block at all.
  for (int n : {99, 100}) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back("B" + std::to_string(i));
    WriteIndex(names, n);
    CPlimoDoc& d = Open();
    EXPECT_EQ(d.m_conditionBlocks.size(), n == 99 ? 99u : 0u) << n;
    Close();
  }
}

TEST_F(DocumentFixture, BlockFilesGiveTheirItems) {
  WriteIndex({"two", "short", "missing", "ABCDEFGHIJK"}, 4);
  zv::MakeDirs(Folder());
  WriteBlock("two", 2, {{"600000", 1}, {"000001", 4}});
  WriteBlock("short", 3, {{"600036", 1}});  // claims three, holds one
  // An eleven-character name still reaches its file.
  WriteBlock("ABCDEFGHIJK", 1, {{"000002", 4}});
  CPlimoDoc& d = Open();
  ASSERT_EQ(d.m_conditionBlocks.size(), 4u);
  const CConditionBlock& two = *d.m_conditionBlocks[0];
  ASSERT_EQ(two.m_items.size(), 2u);
  EXPECT_STREQ(two.m_items[0].code, "600000");
  EXPECT_EQ(two.m_items[0].kind, 1);
  EXPECT_STREQ(two.m_items[1].code, "000001");
  EXPECT_EQ(two.m_items[1].kind, 4);
  EXPECT_EQ(d.m_conditionBlocks[1]->m_items.size(), 1u);
  EXPECT_TRUE(d.m_conditionBlocks[2]->m_items.empty());
  EXPECT_EQ(d.m_conditionBlocks[3]->m_strName, "ABCDEFGHIJK");
  EXPECT_EQ(d.m_conditionBlocks[3]->m_items.size(), 1u);
}

// Names from the index never reach a path outside the folder.
TEST_F(DocumentFixture, IndexNamesThatAreNoFileNamesLoadEmpty) {
  // A file a traversing name would reach: one entry.
  zv::MakeDirs(root.file("cfg"));
  // A well-formed one-item block of 16 bytes: count 1, code 600000, kind 1 and two spaces.
  std::string outside("\1\0\0\0" "600000\1\0\0\0  ", 16);
  ASSERT_TRUE(zv::WriteFileAtomic(root.file("cfg/s"), outside.data(), outside.size()));
  // A path leading out of the folder, the parent name and the index's own name each load as a
  // block with no items.
  WriteIndex({"../../cfg/s", "..", zv::Utf8ToGbk("条件选股.DAT")}, 3);
  CPlimoDoc& d = Open();
  ASSERT_EQ(d.m_conditionBlocks.size(), 3u);
  for (const CConditionBlock* b : d.m_conditionBlocks) EXPECT_TRUE(b->m_items.empty()) << b->m_strName;
}

}  // namespace
