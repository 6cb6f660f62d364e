/*
 * Tests the stock chooser. The source lists come from the document: market pages, sectors, the
 * watch list, and the condition lists with the current page. Each source is identified by a number
 * that StocksOfSource turns back into stocks. Chosen entries are packed into a fixed text buffer
 * that is cut at a GBK character boundary. The dialog has a single-choice mode that returns one
 * code and kind, and a multi-choice mode that passes selected stocks, or else selected sources, to
 * onAddStocks. Typed characters go to a keyboard wizard.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <cstring>

#include "controls/stockselect/stockselect.h"
#include "controls/stockselect/stockselectdlg.h"
#include "controls/uitext.h"
#include "datastore/block_fixture.h"
#include "datastore/files/conditionblock.h"
#include "platform/gbk.h"
#include "support/fakewizard.h"

namespace {

std::string G(const char* utf8) { return zv::Utf8ToGbk(utf8); }

class Chooser : public zvtest::BlockFixture {
 protected:
  void SetUp() override {
    BlockFixture::SetUp();
    AddStock("600001", KIND_SH_A);
    AddStock("600002", KIND_SH_A);
    AddStock("000001", KIND_SZ_A);
    // Sector S1 holds one Shanghai and one Shenzhen stock, and 000001 is also marked as a
    // watch-list stock.
    ASSERT_TRUE(Store().AddNewBlock("S1", 0, {Item("600002", KIND_SH_A), Item("000001", KIND_SZ_A)}));
    Store().SetChooseMark("000001", KIND_SZ_A);
  }
  // The condition blocks are created with new inside the tests, so they are deleted here before
  // the base fixture tears down.
  void TearDown() override {
    for (CConditionBlock* b : doc.m_conditionBlocks) delete b;
    doc.m_conditionBlocks.clear();
    BlockFixture::TearDown();
  }
  static std::vector<std::string> Codes(const std::vector<ChooserStock>& stocks) {
    std::vector<std::string> out;
    for (const ChooserStock& s : stocks) out.push_back(s.code);
    return out;
  }
};

TEST_F(Chooser, SourcesAndTheStocksTheyHold) {
  std::vector<std::string> sectors;
  const std::vector<StockSourceEntry> markets = MarketSourceEntries(doc, sectors);
  ASSERT_EQ(sectors, std::vector<std::string>{"S1"});
  // The numbers are the source ids: 0 to 9 for market lists, 12 for sector indices, 20 for the
  // watch list, and 1000 plus the index for each sector. The list order sets the rows used below,
  // with row 1 for Shanghai A, row 6 for Shenzhen A and row 11 for the watch list.
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {G("上证指数"), 0}, {G("上证Ａ股"), 1}, {G("上证Ｂ股"), 2}, {G("上证债券"), 6}, {G("上证基金"), 8},
      {G("深证指数"), 3}, {G("深证Ａ股"), 4}, {G("深证Ｂ股"), 5}, {G("深证债券"), 7}, {G("深圳基金"), 9},
      {G("板块指数"), 12}, {G("自选股"), 20}, {"S1", 1000}};
  ASSERT_EQ(markets.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(markets[i].text, expected[i].first) << i;
    EXPECT_EQ(markets[i].data, expected[i].second) << i;
  }

  const struct {
    int32_t data;
    std::vector<std::string> codes;
  } cases[] = {
      {1, {"600001", "600002"}}, {4, {"000001"}}, {2, {}}, {20, {"000001"}}, {1000, {"600002", "000001"}},
      {1001, {}},  // no such sector
      {3000, {}},  // the board's page is a hand-over, not a list of the chooser
  };
  // Sector ids out of range and the current-page id 3000 both give empty lists.
  for (const auto& c : cases) EXPECT_EQ(Codes(StocksOfSource(doc, c.data, sectors)), c.codes) << c.data;
  const std::vector<ChooserStock> sh = StocksOfSource(doc, 1, sectors);
  EXPECT_EQ(sh[0].kind, KIND_SH_A);
  EXPECT_EQ(sh[0].name, "S");

  doc.m_conditionBlocks.push_back(new CConditionBlock("L1"));
  doc.m_conditionBlocks.push_back(new CConditionBlock("L2"));
  // The current page comes first with id 3000, then the condition lists with 2000 plus their
  // index, so L2 is 2001.
  const std::vector<StockSourceEntry> picks = PickSourceEntries(doc);
  ASSERT_EQ(picks.size(), 3u);
  EXPECT_EQ(picks[0].text, G("当前页"));
  EXPECT_EQ(picks[0].data, 3000);
  EXPECT_EQ(picks[2].text, "L2");
  EXPECT_EQ(picks[2].data, 2001);
}

// Text is kept to nine bytes at most. Ten bytes of GBK hold five characters, but only four fit
// whole, so eight bytes are kept. "A" plus four characters is exactly nine.
TEST_F(Chooser, HandedOverEntriesAreCutAtACharacterBoundary) {
  const struct {
    std::string text, expect;
    int32_t code;
  } cases[] = {
      {"600001", "600001", ~1},
      {"ABCDEFGHIJK", "ABCDEFGHI", 1000},
      {G("一二三四五"), G("一二三四"), 1001},  // 10 bytes: the fifth character would be cut in half
      {"A" + G("一二三四五"), "A" + G("一二三四"), 1002},
  };
  for (const auto& c : cases) {
    const ChosenStockEntry e = PackChosenEntry(c.text, c.code);
    EXPECT_EQ(std::string(e.text), c.expect) << c.text;
    EXPECT_EQ(e.rangeCode, c.code);
    // The rest of the buffer must be zero, with no leftover bytes.
    for (size_t i = c.expect.size(); i < sizeof e.text; ++i) EXPECT_EQ(e.text[i], 0) << i;
  }
}

TEST_F(Chooser, SingleChoiceNeedsAStockAndReturnsItsCodeAndKind) {
  CStockSelectDlg dlg(&doc, nullptr, 1, 0, 1);
  EXPECT_EQ(dlg.Tabs()->count(), 1);
  // Row 1 of the source list is Shanghai A, which holds the two fixture stocks.
  ASSERT_EQ(dlg.SourceList()->currentRow(), 1);  // opens on Shanghai A
  ASSERT_EQ(dlg.StockList()->count(), 2);
  dlg.accept();
  // Accepting with no stock selected shows a prompt and leaves the dialog open.
  EXPECT_EQ(prompts.asked, std::vector<std::string>{G("请正确选择股票代码")});
  EXPECT_NE(dlg.result(), QDialog::Accepted);

  dlg.SourceList()->clearSelection();
  dlg.SourceList()->item(6)->setSelected(true);  // Shenzhen A
  dlg.OnClickSourceList();
  ASSERT_EQ(dlg.StockList()->count(), 1);
  dlg.StockList()->item(0)->setSelected(true);
  dlg.OnAdd();  // no hand-over in single-choice mode
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_strResultCode, "000001");
  EXPECT_EQ(dlg.m_nResultKind, KIND_SZ_A);
}

// A typed character runs the wizard; its stock is selected when the shown list holds it, and
// the character is taken even when nothing is selected. Other tabs leave typing alone.
TEST_F(Chooser, TypedCodeSelectsTheStockInTheShownList) {
  std::vector<std::string> asked;
  std::string answer;
  int answerKind = KIND_SH_A;
  zvtest::FakeKeyboardWizard wizard([&](char first, bool letter, std::string& text, int& kind) {
    asked.push_back(std::string(1, first) + (letter ? "L" : "D"));
    text = answer;
    kind = answerKind;
    return !answer.empty();
  });
  CStockSelectDlg dlg(&doc, nullptr, 0, 0, 1, &wizard);
  // The shown list is Shanghai A, so only its two codes can be selected.
  ASSERT_EQ(dlg.StockList()->count(), 2);  // Shanghai A
  const struct {
    char typed;
    std::string answer;
    int kind;
    bool taken;
    int selectedRow;
  } cases[] = {
      {'6', "600002", KIND_SH_A, true, 1},
      {'a', "600009", KIND_SH_A, true, -1},  // no such stock
      {'0', "000001", KIND_SZ_A, true, -1},  // not in the list shown
      {'0', "", KIND_SH_A, true, -1},        // wizard cancelled
      {'+', "600002", KIND_SH_A, false, -1},
  };
  for (const auto& c : cases) {
    dlg.StockList()->clearSelection();
    answer = c.answer;
    answerKind = c.kind;
    EXPECT_EQ(dlg.OnTypedChar(c.typed), c.taken) << c.typed << c.answer;
    const QList<QListWidgetItem*> sel = dlg.StockList()->selectedItems();
    if (c.selectedRow < 0) {
      EXPECT_TRUE(sel.isEmpty()) << c.answer;
    } else {
      ASSERT_EQ(sel.size(), 1) << c.answer;
      EXPECT_EQ(dlg.StockList()->row(sel.front()), c.selectedRow);
    }
  }
  // The '+' key never reaches the wizard, and the letter 'a' arrives upper-cased with the letter
  // flag set.
  EXPECT_EQ(asked, (std::vector<std::string>{"6D", "AL", "0D", "0D"}));
  // A key pressed in either list reaches the wizard rather than the list's own search.
  answer = "600001";
  dlg.StockList()->clearSelection();
  // A real key event goes through the list widget, so asked grows to five and 600001 in row 0 is
  // selected.
  QTest::keyClick(dlg.StockList(), Qt::Key_6, Qt::NoModifier);
  ASSERT_EQ(asked.size(), 5u);
  ASSERT_EQ(dlg.StockList()->selectedItems().size(), 1);
  EXPECT_EQ(dlg.StockList()->row(dlg.StockList()->selectedItems().front()), 0);
  dlg.SelectTab(1);
  // Typing on the other tab goes untaken and the wizard is not asked.
  EXPECT_FALSE(dlg.OnTypedChar('6'));
  EXPECT_EQ(asked.size(), 5u);
}

TEST_F(Chooser, AddHandsOverStocksElseTheChosenSources) {
  std::vector<std::vector<ChosenStockEntry>> handed;
  auto run = [&](auto&& choose) {
    // Multi-choice mode shows two tabs. Accept leaves the dialog open, and the hand-over happens
    // only in OnAdd.
    CStockSelectDlg dlg(&doc, nullptr, 0, 0, 0);
    EXPECT_EQ(dlg.Tabs()->count(), 2);
    dlg.onAddStocks = [&](const std::vector<ChosenStockEntry>& e) { handed.push_back(e); };
    choose(dlg);
    dlg.accept();  // "确定" does nothing in multi-choice mode
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.OnAdd();
  };
  // Stocks selected: only they go, each with the inverted kind, though a source is selected too.
  run([](CStockSelectDlg& dlg) {
    dlg.StockList()->item(1)->setSelected(true);
    dlg.SourceList()->item(11)->setSelected(true);
  });
  // No stock selected: the selected sources go with their own codes.
  run([](CStockSelectDlg& dlg) {
    dlg.StockList()->clearSelection();
    dlg.SourceList()->clearSelection();
    dlg.SourceList()->item(1)->setSelected(true);
    dlg.SourceList()->item(11)->setSelected(true);
  });
  // Nothing at all is selected.
  run([](CStockSelectDlg& dlg) { dlg.SourceList()->clearSelection(); });
  ASSERT_EQ(handed.size(), 3u);
  ASSERT_EQ(handed[0].size(), 1u);
  EXPECT_STREQ(handed[0][0].text, "600002");
  // A single stock carries its kind bit-inverted, ~1 here, which keeps it apart from source ids 0
  // and up.
  EXPECT_EQ(handed[0][0].rangeCode, ~KIND_SH_A);
  ASSERT_EQ(handed[1].size(), 2u);
  // A source entry carries its own text, at most eight bytes here, and its source id.
  EXPECT_EQ(std::string(handed[1][0].text), G("上证Ａ股").substr(0, 8));
  EXPECT_EQ(handed[1][0].rangeCode, 1);
  EXPECT_EQ(std::string(handed[1][1].text), G("自选股"));
  EXPECT_EQ(handed[1][1].rangeCode, 20);
  EXPECT_TRUE(handed[2].empty());  // nothing chosen: an empty hand-over, and the chooser closes
}

}  // namespace
