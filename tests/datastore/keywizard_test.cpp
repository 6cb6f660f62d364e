// Pinyin initials, polyphone corrections and the keyboard wizard's sorted index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document_fixture.h"

namespace {

using zvtest::DocumentFixture;

std::string G(const char* utf8) { return zv::Utf8ToGbk(utf8); }

TEST(PinyinInitials, TableRangesSingleCodesAndPolyphones) {
  const struct {
    std::string text;
    std::string initials;
  } cases[] = {
      {G("工商银行"), "GSYH"},             // G S Y X, then 银行: YX -> YH
      {"A B", "AB"},                       // blanks dropped
      {"A\tB", "A\tB"},                    // other bytes kept
      {std::string("AB\nCD"), "AB"},       // the walk stops at a line feed
      {G("Ａ１"), "A1"},                   // full-width letter and digit
      {G("爱尔眼科"), "AEYK"},  {G("东阿阿胶"), "DEEJ"}, {G("中国重工"), "ZGZG"},
      {G("重庆路桥"), "CQLQ"},  {G("西藏药业"), "XZYY"}, {G("乐凯胶片"), "LKJP"},
      {G("中国重汽"), "ZGZQ"},  {G("一重集团"), "YZJT"},
      {std::string("\xb0\xa1") + "\x80", "A"},  // a lead byte at the very end ends the walk
      {"\xff\xff" + G("深"), "S"},             // a character outside the table is dropped
  };
  for (const auto& c : cases) EXPECT_EQ(CPlimoDoc::PinyinInitials(c.text), c.initials) << zv::GbkToUtf8(c.text);
}

TEST(PinyinInitials, CutToTheCallersField) {
  // Eight ASCII letters in an eight-byte field leave room for seven and the terminator.
  char field[8];
  std::memset(field, 'x', sizeof field);
  CPlimoDoc::GetPinyinInitials("ABCDEFGH", field, sizeof field);
  EXPECT_STREQ(field, "ABCDEFG");
  EXPECT_EQ(CPlimoDoc::PinyinInitials(G("上海浦东发展银行股份有限公司")).size(), 11u);
}

class WizardTest : public DocumentFixture {
 protected:
  static std::vector<std::string> Keys(const std::vector<KeyWizardItem*>& list) {
    std::vector<std::string> out;
    for (const KeyWizardItem* e : list) out.push_back(zv::FieldString(e->key, sizeof e->key));
    return out;
  }
  static bool Sorted(const std::vector<KeyWizardItem*>& list) {
    const auto keys = Keys(list);
    return std::is_sorted(keys.begin(), keys.end());
  }
};

TEST_F(WizardTest, RebuildHoldsCommandsStocksAndStaysSortedThroughEdits) {
  CPlimoDoc& d = Open();
  AddStock("600000", KIND_SH_A, "浦发银行");
  AddStock("000001", KIND_SZ_A, "平安银行");
  AddStock("601398", KIND_SH_A, "工商银行");
  d.RebuildKeyWizardIndex(1);
  EXPECT_EQ(d.m_keyCommands.size(), 35u);
  EXPECT_EQ(d.m_keyCodes.size(), 38u);
  EXPECT_EQ(d.m_keyPinyin.size(), 3u);
  EXPECT_TRUE(Sorted(d.m_keyCodes));
  EXPECT_TRUE(Sorted(d.m_keyPinyin));
  EXPECT_EQ(Keys(d.m_keyPinyin), (std::vector<std::string>{"GSYH", "PAYH", "PFYH"}));

  d.AddKeyWizardItem("600036", KIND_SH_A, G("招商银行"), "ZSYX");
  d.AddKeyWizardItem("600036", KIND_SH_A, G("招商银行"), "ZSYX");  // present already
  d.AddKeyWizardItem(" ", KIND_SH_A, G("空"), "K");                 // no code: nothing
  const auto codes = Keys(d.m_keyCodes);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "600036"), 1);
  EXPECT_EQ(d.m_keyPinyin.size(), 4u);
  EXPECT_EQ(Keys(d.m_keyPinyin).back(), "ZSYH");  // corrected on the way in

  EXPECT_TRUE(d.ModifyKeyWizardItem("600036", KIND_SH_A, G("阿招商"), "AZS"));
  EXPECT_TRUE(Sorted(d.m_keyPinyin));
  EXPECT_EQ(Keys(d.m_keyPinyin).front(), "AZS");
  EXPECT_TRUE(d.RemoveKeyWizardItem("600036", KIND_SH_A, G("阿招商"), "AZS"));
  EXPECT_FALSE(d.RemoveKeyWizardItem("600036", KIND_SH_A, G("阿招商"), "AZS"));
  EXPECT_FALSE(d.RemoveKeyWizardItem("", KIND_SH_A, "x", ""));
  EXPECT_EQ(d.m_keyCodes.size(), 38u);
  EXPECT_TRUE(Sorted(d.m_keyCodes));
  EXPECT_TRUE(Sorted(d.m_keyPinyin));
}

TEST_F(WizardTest, IndicatorEntriesKeysAndSuffixes) {
  CPlimoDoc& d = Open();
  d.AddKeyWizardFormula("MACD");
  d.AddKeyWizardFormula("EXPMA");
  d.AddKeyWizardFormula(G("威廉指标"));
  d.AddKeyWizardFormula("0123456789ABCDEF_LONG_NAME");
  struct Want {
    std::string key, name;
  };
  std::vector<Want> want = {{"0123456789A", "0123456789ABCDEF_LONG_N"},  // cut to the fields
                            {"EXPMA", "EXPMA" + G("线")},
                            {"MACD", "MACD" + G("指标")},
                            {"WLZB", G("威廉指标")}};
  ASSERT_EQ(d.m_keyPinyin.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(zv::FieldString(d.m_keyPinyin[i]->key, 12), want[i].key);
    EXPECT_EQ(zv::FieldString(d.m_keyPinyin[i]->name, 24), want[i].name);
    EXPECT_EQ(d.m_keyPinyin[i]->entryKind, 3);
  }
  EXPECT_TRUE(d.RemoveKeyWizardFormula(G("威廉指标")));  // found by its name, keyed by initials
  EXPECT_TRUE(d.RemoveKeyWizardFormula("MACD"));
  EXPECT_FALSE(d.RemoveKeyWizardFormula("MACD"));
  EXPECT_EQ(d.m_keyPinyin.size(), 2u);
}

TEST_F(WizardTest, LookupListsPrefixMatchesFirstThenKeysHoldingTheText) {
  CPlimoDoc& d = Open();
  AddStock("600000", KIND_SH_A, "浦发银行");
  AddStock("000600", KIND_SZ_A, "建投能源");
  AddStock("160600", KIND_SZ_FUND, "基金");
  AddStock("900901", KIND_SH_B, "云赛B股");
  d.RebuildKeyWizardIndex(1);
  std::vector<std::string> got;
  for (const KeyWizardMatch& m : d.LookupKeyWizard("60")) got.push_back(zv::FieldString(m.item->key, 12));
  EXPECT_EQ(got, (std::vector<std::string>{"60", "600000", "000600", "160600"}));
  EXPECT_TRUE(d.LookupKeyWizard("60")[1].prefix);
  EXPECT_FALSE(d.LookupKeyWizard("60")[2].prefix);
  // A leading letter searches the letters list; limits hold.
  ASSERT_EQ(d.LookupKeyWizard("PF").size(), 1u);
  EXPECT_EQ(zv::FieldString(d.LookupKeyWizard("PF")[0].item->name, 24), "600000");
  EXPECT_EQ(d.LookupKeyWizard("9", 2).size(), 2u);
  EXPECT_TRUE(d.LookupKeyWizard("").empty());
  EXPECT_TRUE(d.LookupKeyWizard("123456789012345").empty());
  // The shown name of a stock entry comes from the table; a removed stock shows nothing.
  EXPECT_EQ(d.KeyWizardShownName(*d.LookupKeyWizard("PF")[0].item), G("浦发银行"));
  d.m_stockData.RemoveStock("600000", KIND_SH_A);
  EXPECT_EQ(d.KeyWizardShownName(*d.LookupKeyWizard("PF")[0].item), "");
}

// The quote application names new stocks through the document's wizard hooks.
TEST_F(WizardTest, NewStocksOfTheQuoteApplicationJoinTheIndex) {
  CPlimoDoc& d = Open();
  d.RebuildKeyWizardIndex(1);
  QuoteRecord q{};
  q.market = MARKET_SH;
  std::snprintf(q.code, sizeof q.code, "601398");
  zv::CopyGbkField(q.name, sizeof q.name, G("工商银行"));
  q.prevClose = 5;
  q.open = q.high = q.low = q.price = 5.1f;
  q.volume = 10;
  q.time = static_cast<int32_t>(clock.Now());
  d.m_stockCompute.ReceiveQuote(q, 0);
  const auto m = d.LookupKeyWizard("GSYH");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(zv::FieldString(m[0].item->name, 24), "601398");
}

}  // namespace
