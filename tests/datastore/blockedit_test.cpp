// A sector changed in place: slot, code and pseudo-stock stay; the members are replaced whole or
// not at all.
#include <gtest/gtest.h>

#include <algorithm>

#include "block_fixture.h"
#include "platform/gbk.h"

namespace {

using zvtest::BlockFixture;

// Starts every test with one sector, "edited", at code 8K0001 with members 600000 and 600001 at
// weighting 1. Stocks are added that each refusal rule can trip on: 600009 has no base information
// and 1A0001 is an index.
class BlockEdit : public BlockFixture {
 protected:
  void SetUp() override {
    BlockFixture::SetUp();
    for (const char* c : {"600000", "600001", "600002", "600003"}) AddStock(c, KIND_SH_A, 100, 50, {10, 10, 11});
    AddStock("000002", KIND_SZ_A, 80, 40, {5, 5});
    doc.m_stockData.AddOrRenameStock("600009", "N", "", KIND_SH_A);  // no base information
    doc.m_stockData.AddOrRenameStock("1A0001", "I", "", KIND_SH_INDEX);
    // "first" takes the lowest slot, so "edited" lands one slot higher, at 8K0001.
    ASSERT_TRUE(Store().AddNewBlock("first", 2, {Item("600000", 1)}, &first));
    ASSERT_TRUE(Store().AddNewBlock("edited", 1, {Item("600000", 1), Item("600001", 1)}, &code));
    ASSERT_EQ(code, "8K0001");
    // A lower slot falls free: the edited sector must not move into it.
    ASSERT_TRUE(Store().DeleteBlockAndStock(first.c_str()));
    // Prompts raised during setup are cleared so that each test counts only its own.
    prompts.asked.clear();
  }
  // Sorted so that comparisons do not depend on the order in which the store keeps members.
  std::vector<std::string> Members() {
    std::vector<StockListItem> items;
    Store().GetStocksOfBlock(items, code.c_str());
    std::vector<std::string> out;
    for (const StockListItem& it : items) out.emplace_back(it.code);
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string first, code;
};

TEST_F(BlockEdit, KeepsSlotCodeAndPseudoStockAndReplacesTheMembers) {
  ASSERT_TRUE(Store().UpdateBlock(code.c_str(), "renamed", 0,
                                  {Item("600001", 1), Item("600002", 1), Item("000002", KIND_SZ_A)}));
  EXPECT_TRUE(prompts.asked.empty());
  BlockRecord* b = nullptr;
  ASSERT_TRUE(Store().FindBlockByName(b, "renamed"));
  EXPECT_STREQ(b->code, "8K0001");
  EXPECT_EQ(b->weighting, 0);
  EXPECT_EQ(b->memberCount, 3);
  EXPECT_EQ(Members(), (std::vector<std::string>{"000002", "600001", "600002"}));
  EXPECT_EQ(Store().GetBlockCount(), 1);
  // The stock that left no longer lists the sector; the weight total follows the weighting.
  std::vector<StockListItem> of;
  Store().GetBlocksOfStock(of, "01600000");
  EXPECT_TRUE(of.empty());
  // Weighting 0 weighs by total shares: 100 for 600001, 100 for 600002 and 80 for 000002 give 280.
  EXPECT_FLOAT_EQ(Store().GetBlockWeightTotal(code.c_str()), 280.0f);
  StockRecord* p = Find(code, KIND_SECTOR);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "renamed");
  // The keyboard wizard finds the sector under its code with its new name.
  bool found = false;
  // found keeps the result of the last sector match, which must carry the new name.
  for (const KeyWizardMatch& m : doc.LookupKeyWizard(code))
    if (m.item->stockKind == KIND_SECTOR) found = std::string(m.item->name) == "renamed";
  EXPECT_TRUE(found);
  // After closing and reopening everything, the new member list must come back from the files.
  Reopen();
  EXPECT_EQ(Members(), (std::vector<std::string>{"000002", "600001", "600002"}));
}

TEST_F(BlockEdit, AnyRefusedMemberOrNameLeavesTheSectorAsItWas) {
  const struct {
    const char* what;
    std::string name;
    int weighting;
    std::vector<StockListItem> members;
    const char* message;  // UTF-8
  } cases[] = {
      {"an index", "x", 1, {Item("600002", 1), Item("1A0001", KIND_SH_INDEX)}, "指数类将不能增加到板块中!"},
      {"no base information", "x", 1, {Item("600002", 1), Item("600009", 1)}, "600009 暂时没有财务数据，无法添加到板块！"},
      {"not in the table", "x", 1, {Item("600002", 1), Item("688888", 1)}, "688888 不在股票代码表中，板块没有修改!"},
      {"a path in the name", "a/b", 1, {Item("600002", 1)},
       "板块名称不能为空，也不能含有路径分隔符、\".\"、\"..\"或控制字符!"},
      {"an empty name", "", 1, {Item("600002", 1)}, "板块名称不能为空，也不能含有路径分隔符、\".\"、\"..\"或控制字符!"},
      {"a bad weighting", "x", 3, {Item("600002", 1)}, "板块权重设置不正确!"},
  };
  // Each case must fail with exactly one message and leave the members, the weighting and the
  // member count as SetUp made them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prompts.asked.clear();
    EXPECT_FALSE(Store().UpdateBlock(code.c_str(), c.name, c.weighting, c.members));
    // The store only records notices; this passes them to the recorder, where they can be counted.
    ShowStoreNotices();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(zv::GbkToUtf8(prompts.asked[0]), c.message);
    EXPECT_EQ(Members(), (std::vector<std::string>{"600000", "600001"}));
    BlockRecord* b = nullptr;
    ASSERT_TRUE(Store().FindBlockByName(b, "edited"));
    EXPECT_EQ(b->weighting, 1);
    EXPECT_EQ(b->memberCount, 2);
  }
  // Another live sector's name is refused; the sector's own name passes.
  ASSERT_TRUE(Store().AddNewBlock("other", 2, {}));
  prompts.asked.clear();
  EXPECT_FALSE(Store().UpdateBlock(code.c_str(), "other", 1, {Item("600002", 1)}));
  ShowStoreNotices();
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(zv::GbkToUtf8(prompts.asked[0]), "请选择正确板块名称! 板块名称不能重复");
  // Keeping the sector's own name is allowed, and the members are replaced by the single one
  // given.
  EXPECT_TRUE(Store().UpdateBlock(code.c_str(), "edited", 1, {Item("600002", 1)}));
  EXPECT_EQ(Members(), (std::vector<std::string>{"600002"}));
  EXPECT_FALSE(Store().UpdateBlock("8K0099", "edited", 1, {}));  // no such sector
  ShowStoreNotices();
}

}  // namespace
