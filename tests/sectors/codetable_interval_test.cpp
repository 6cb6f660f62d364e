// The code table page and its three changes with their protections, the list-name check, and
// the interval dialog's range.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include "datastore/block_fixture.h"
#include "platform/gbk.h"
#include "settings/codetablepage.h"
#include "settings/sectorlogic.h"
#include "settings/sectorservices.h"
#include "settings/timeintervaldlg.h"

namespace {

// Registers itself as the global prompt for its lifetime and unregisters in the destructor, so
// every message box raised during a test lands in asked instead of on screen.
struct TablePrompt : zv::IPrompt {
  TablePrompt() { zv::SetPrompt(this); }
  ~TablePrompt() override { zv::SetPrompt(nullptr); }
  // Each text is converted from GBK to UTF-8 before it is stored, so expectations can be written
  // as UTF-8 literals; a yes/no box is answered from yes, and any other button set gets OK.
  int Ask(const std::string& text, const std::string&, int buttons, int) override {
    asked.push_back(zv::GbkToUtf8(text));
    return buttons == zv::PB_YESNO ? (yes ? zv::PA_YES : zv::PA_NO) : zv::PA_OK;
  }
  std::vector<std::string> asked;
  bool yes = true;
};

// The prompt member is constructed before SetUp runs, so messages raised while the page is built
// are captured too.
class CodeTable : public zvtest::BlockFixture {
 protected:
  void SetUp() override {
    zvtest::BlockFixture::SetUp();
    // The two Shanghai A shares are added with the larger code first, so the listing test shows
    // the page sorts instead of keeping insertion order.
    for (const char* c : {"600010", "600001"}) doc.m_stockData.AddOrRenameStock(c, c, "PY", KIND_SH_A);
    doc.m_stockData.AddOrRenameStock("1A0001", "SZZS", "SZZS", KIND_SH_INDEX);
    doc.m_stockData.AddOrRenameStock("000001", "PAYH", "PAYH", KIND_SZ_A);
    doc.m_stockData.AddOrRenameStock("399001", "SZCZ", "SZCZ", KIND_SZ_INDEX);
    // A sector record sits in the same table so the listing test can show that sectors are left
    // out of both tabs.
    doc.m_stockData.AddOrRenameStock("8K0000", "SECTOR", "", KIND_SECTOR);
    // The key wizard index is rebuilt after the additions, so InWizard finds every seeded code
    // from the start.
    doc.RebuildKeyWizardIndex(1);
  }
  void TearDown() override { zvtest::BlockFixture::TearDown(); }
  // Reads column 0 of each top-level row in display order.
  std::vector<std::string> Codes(const CSymbolContrast& page) {
    std::vector<std::string> out;
    for (int i = 0; i < page.List()->topLevelItemCount(); ++i) out.push_back(page.List()->topLevelItem(i)->text(0).toStdString());
    return out;
  }
  // Makes every row whose code matches current; if no row matches, the current item is left as it
  // was.
  void Select(CSymbolContrast& page, const std::string& code) {
    for (int i = 0; i < page.List()->topLevelItemCount(); ++i)
      if (page.List()->topLevelItem(i)->text(0).toStdString() == code) page.List()->setCurrentItem(page.List()->topLevelItem(i));
  }
  // Counts only an entry of kind 0 whose key equals the code exactly, so other entry kinds or
  // partial key matches do not make a code count as present.
  bool InWizard(const std::string& code) {
    for (const KeyWizardMatch& m : doc.LookupKeyWizard(code))
      if (m.item->entryKind == 0 && std::string(m.item->key) == code) return true;
    return false;
  }
  TablePrompt prompt;
};

// Tab 0 puts the index before the A shares, and the A shares ascend by code; tab 1 puts 399001
// before 000001, which shows kind is ranked ahead of code.
TEST_F(CodeTable, ListsAnExchangeByKindThenCodeWithoutSectors) {
  CSymbolContrast page(&doc);
  EXPECT_EQ(Codes(page), (std::vector<std::string>{"1A0001", "600001", "600010"}));
  page.Tabs()->setCurrentIndex(1);
  EXPECT_EQ(Codes(page), (std::vector<std::string>{"399001", "000001"}));
  // Without a stock information dialog adding and editing are greyed.
  EXPECT_FALSE(page.AddButton()->isEnabled());
  // The page here is built without services, so no stock information dialog is available.
  EXPECT_FALSE(page.EditButton()->isEnabled());
}

TEST_F(CodeTable, DeleteKeepsTheMainIndexesAndShownStocks) {
  std::string shown = "600010";
  SectorDialogServices services;
  // The page asks this callback whether a code is in use; because it captures shown by reference,
  // clearing shown later lifts the protection.
  services.isStockShown = [&](const std::string& code) { return code == shown; };
  CSymbolContrast page(&doc, services);
  const struct {
    int tab;
    const char* code;
    const char* message;
    bool gone;
  } cases[] = {
      {0, "1A0001", "该股票不允许删除!", false},
      {1, "399001", "该股票不允许删除!", false},
      {0, "600010", "该股票信息正在使用，您不能删除!", false},
      {0, "600001", nullptr, true},
      {1, "000001", nullptr, true},
  };
  // Every case first gets the confirmation question; protected codes then get a second, refusing
  // message, while a null message means the deletion goes through with no further prompt.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    page.Tabs()->setCurrentIndex(c.tab);
    Select(page, c.code);
    prompt.asked.clear();
    page.OnDeleteCode();
    std::vector<std::string> expected = {"真的要删除这支股票吗？"};
    if (c.message) expected.push_back(c.message);
    EXPECT_EQ(prompt.asked, expected);
    // The kind is derived from the tab and the first digit: tab 0 with "1A0001" gives
    // KIND_SH_INDEX, and tab 1 with "000001" gives KIND_SZ_A, matching SetUp.
    const int kind = c.tab == 0 ? (c.code[0] == '1' ? KIND_SH_INDEX : KIND_SH_A) : (c.code[0] == '3' ? KIND_SZ_INDEX : KIND_SZ_A);
    EXPECT_EQ(Find(c.code, kind) == nullptr, c.gone);
    // The wizard entry must go together with the table record, and it must stay for every refused
    // deletion.
    EXPECT_EQ(InWizard(c.code), !c.gone);
    const std::vector<std::string> codes = Codes(page);
    EXPECT_EQ(std::find(codes.begin(), codes.end(), c.code) == codes.end(), c.gone);
  }
  // Nothing selected: the information message alone.
  page.List()->clearSelection();
  prompt.asked.clear();
  page.OnDeleteCode();
  EXPECT_EQ(prompt.asked, (std::vector<std::string>{"请首先选择须删除的股票项!"}));
  // A code the table no longer holds fails and its row stays.
  page.Tabs()->setCurrentIndex(0);
  // The record is removed directly from the table while its row stays on the page, and clearing
  // shown lifts the in-use check, so the delete reaches the table and fails there.
  doc.m_stockData.DeleteStock("600010", KIND_SH_A);
  shown.clear();
  Select(page, "600010");
  prompt.asked.clear();
  page.OnDeleteCode();
  EXPECT_EQ(prompt.asked.back(), "删除失败!");
  // Two rows remain on tab 0, 1A0001 and 600010, because 600001 was deleted in the loop.
  EXPECT_EQ(Codes(page).size(), 2u);
}

TEST_F(CodeTable, AddAndEditGoToTheTableAndTheWizard) {
  struct Answer {
    std::string code, name, pinyin;
  } answer{"600100", zv::Utf8ToGbk("同方股份"), "TFGF"};
  bool sawModify = false;
  SectorDialogServices services;
  // Stands in for the stock information dialog: on add it supplies the code, on edit it keeps the
  // selected code and replaces only the name and pinyin; returning true counts as accepted.
  services.runStockInfo = [&](std::string& code, std::string& name, std::string& pinyin, bool modify, bool) {
    sawModify = modify;
    if (!modify) code = answer.code;
    name = answer.name;
    pinyin = answer.pinyin;
    return true;
  };
  CSymbolContrast page(&doc, services);
  page.OnAddCode();
  EXPECT_EQ(prompt.asked, (std::vector<std::string>{"你真的决定增加新的股票代码吗?"}));
  EXPECT_EQ(Codes(page).front(), "600100");  // at the top, not at its sorted place
  StockRecord* s = Find("600100", KIND_SH_A);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->pinyin), "TFGF");
  EXPECT_TRUE(InWizard("600100"));

  // A code of no kind of the exchange reaches neither store.
  answer.code = "X1";
  prompt.asked.clear();
  page.OnAddCode();
  EXPECT_EQ(prompt.asked.back(), "该代码不属于本交易所的任何股票类别，不能增加!");
  EXPECT_FALSE(InWizard("X1"));

  // The table stores the new name in GBK, while the list's second column shows the same name as
  // UTF-8.
  Select(page, "600001");
  answer.name = zv::Utf8ToGbk("新名");
  page.OnEditCode();
  EXPECT_TRUE(sawModify);
  EXPECT_EQ(std::string(Find("600001", KIND_SH_A)->name), zv::Utf8ToGbk("新名"));
  EXPECT_EQ(page.List()->currentItem()->text(1).toStdString(), "新名");
}

// The typed text is UTF-8 and out comes back in GBK: "长线" becomes 4 bytes. Unsafe names are still
// copied to out, and only the empty name leaves out empty.
TEST(SectorNames, CheckedLikeFileNamesAndCutAtACharacterBoundary) {
  std::string longName;
  // The limit is 255 bytes: 300 bytes cut at 255 would split a two-byte character, so 150
  // characters give 254 bytes, while a leading "x" fits 1 + 254 = 255 exactly.
  for (int i = 0; i < 150; ++i) longName += "银";  // 300 GBK bytes
  const struct {
    std::string typed;
    ListNameCheck check;
    size_t bytes;
  } cases[] = {
      {"", ListNameCheck::Empty, 0},       {"长线", ListNameCheck::Ok, 4},    {"a/b", ListNameCheck::Unsafe, 3},
      {"a\\b", ListNameCheck::Unsafe, 3},  {"..", ListNameCheck::Unsafe, 2},  {".", ListNameCheck::Unsafe, 1},
      {"a\tb", ListNameCheck::Unsafe, 3},  {"c:d", ListNameCheck::Unsafe, 3}, {longName, ListNameCheck::Ok, 254},
      {"x" + longName, ListNameCheck::Ok, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string out;
    EXPECT_EQ(CheckListName(c.typed, out), c.check);
    EXPECT_EQ(out.size(), c.bytes);
    EXPECT_EQ(zv::Utf8ToGbk(zv::GbkToUtf8(out)), out);  // no half character
  }
}

// Weighting 0 divides each row's fourth field by the sum of that field, so 300/400 = 0.750 and
// 100/400 = 0.250. Weighting 1 uses the fifth field, 100/200 = 0.500 each. Weighting 2 is equal,
// and an unknown weighting such as 7 yields empty texts.
TEST(SectorWeights, FollowTheWeighting) {
  const std::vector<SectorMemberRow> rows = {{"1", "", 1, 300, 100}, {"2", "", 1, 100, 100}};
  const struct {
    int weighting;
    std::vector<std::string> texts;
  } cases[] = {
      {0, {"   0.750", "   0.250"}}, {1, {"   0.500", "   0.500"}}, {2, {"   0.500", "   0.500"}}, {7, {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(ComputeSectorWeights(rows, c.weighting).texts, c.texts) << c.weighting;
  // A single row whose fields are zero sums to 0, so its weight text is empty rather than a ratio.
  EXPECT_EQ(ComputeSectorWeights({{"1", "", 1, 0, 0}}, 0).texts, (std::vector<std::string>{""}));
}

// Surrounding spaces are accepted, as in " 60 ". Fractions, signs, empty text and values outside
// 1..60 are refused, and m is checked only when parsing succeeds.
TEST(TimeInterval, TakesWholeMinutesFromOneToSixty) {
  const struct {
    const char* text;
    bool ok;
    int minutes;
  } cases[] = {{"5", true, 5}, {" 60 ", true, 60}, {"1", true, 1}, {"0", false, 0},
               {"61", false, 0}, {"", false, 0},   {"2.5", false, 0}, {"-3", false, 0}, {"1000", false, 0}};
  for (const auto& c : cases) {
    int m = 0;
    EXPECT_EQ(ParseInterval(c.text, m), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(m, c.minutes) << c.text;
    }
  }
  // This test has no fixture, so a prompt is installed here before the dialog can raise a message.
  TablePrompt prompt;
  CTimeIntervalDlg dlg;
  dlg.m_nInterval = 5;
  dlg.Edit()->setText("0");
  // Accepting "0" shows the range message, leaves the dialog unaccepted and keeps m_nInterval at
  // its earlier 5.
  dlg.accept();
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(prompt.asked, (std::vector<std::string>{"请输入一个介于 1 和 60 之间的整数。"}));
  EXPECT_EQ(dlg.m_nInterval, 5);
  dlg.Edit()->setText("60");
  // Stepping up from 60 keeps the text at 60, so the upper bound holds for the spin buttons too;
  // stepping down then gives 59, which accept stores.
  dlg.Step(1);
  EXPECT_EQ(dlg.Edit()->text().toStdString(), "60");
  dlg.Step(-1);
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nInterval, 59);
}

}  // namespace
