// The sector dialogs over a small market: weights, members the chooser and the keyboard hand
// over, saving a new sector and changing one in place, the management dialog's ways out, and the
// belonging-sectors dialog taking the board to a sector.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "quoteboard/boardstate.h"
#include "quoteboard/reportpage.h"
#include "quoteboard/reportview.h"
#include "controls/grid/gridctrl.h"
#include "controls/stockselect/stockselect.h"
#include "datastore/block_fixture.h"
#include "platform/gbk.h"
#include "support/fakewizard.h"
#include "support/scriptedprompt.h"
#include "support/viewshell.h"
#include "settings/sectorbelongdlg.h"
#include "settings/sectorlogic.h"
#include "settings/sectormanagedlg.h"
#include "settings/sectorpropertydlg.h"
#include "settings/sectorservices.h"

namespace {

// Converts a UTF-8 literal to GBK, the form in which the block store keeps names, as the name
// check further down compares them.
std::string G(const char* utf8) { return zv::Utf8ToGbk(utf8); }

using ScriptedPrompt = zvtest::ScriptedPrompt;

// A single-stock entry is packed with the bitwise complement of its kind; the chooser test also
// packs a plain non-negative value, which its case calls a whole market.
ChosenStockEntry Stock(const char* code, int kind) { return PackChosenEntry(code, ~kind); }

class SectorDialogs : public zvtest::BlockFixture {
 protected:
  void SetUp() override {
    zvtest::BlockFixture::SetUp();
    // All four Shanghai A shares get the same figures, 100 and 40, so every weighting gives them
    // equal weights.
    for (const char* c : {"600000", "600001", "600002", "600003"}) AddStock(c, KIND_SH_A, 100, 40, {10, 10, 11});
    // 000002 has base information whose share figures are zero, and 000005 has no base
    // information; the chooser test refuses both with the same message.
    AddStock("000002", KIND_SZ_A, 0, 0);  // base information without shares
    doc.m_stockData.AddOrRenameStock("000005", "NOINFO", "", KIND_SZ_A);
    doc.m_stockData.AddOrRenameStock("1A0001", "INDEX", "", KIND_SH_INDEX);
  }
  // The board is destroyed first, then the shell is detached from the document, and only after
  // both does the base teardown run.
  void TearDown() override {
    board.reset();
    doc.SetShell(nullptr);
    zvtest::BlockFixture::TearDown();
  }
  // The shell is attached before InitReport, because initialising the view registers it as the
  // shell's report view, which the second assertion checks.
  void OpenBoard() {
    doc.SetShell(&shell);
    board = std::make_unique<CPlimoReportView>();
    board->resize(900, 400);
    ASSERT_EQ(board->InitReport(&doc, &boardState), 0);
    ASSERT_EQ(shell.views.reportView, board.get());
  }
  // Strips only leading spaces, because weight texts are right-aligned ("   0.250" becomes
  // "0.250"); a text of spaces only becomes empty.
  static std::string Trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b);
  }
  // Column 4 holds each member's weight text.
  std::vector<std::string> WeightColumn(const CBlockPropertyDlg& dlg) {
    std::vector<std::string> out;
    for (int r = 0; r < dlg.MemberList()->topLevelItemCount(); ++r) out.push_back(Trimmed(dlg.RowTexts(r)[4]));
    return out;
  }
  ScriptedPrompt script;
  zvtest::ViewShell shell;
  CBoardState boardState;  // outlives the board, as the frame's does
  std::unique_ptr<CPlimoReportView> board;
};

TEST_F(SectorDialogs, EqualWeightsOfFourMembersShowAQuarterEach) {
  BlockRecord scratch{};
  zv::CopyGbkField(scratch.code, sizeof scratch.code, "8K0000");
  // The dialog starts at weighting 1, as m_nWeighting shows; the scratch record only supplies the
  // code the new sector will take.
  CBlockPropertyDlg dlg(&doc, scratch, 1);
  EXPECT_EQ(dlg.m_nWeighting, 1);
  dlg.OnAddStocks({Stock("600000", 1), Stock("600001", 1), Stock("600002", 1), Stock("600003", 1)});
  // Members with share figures pass without any prompt.
  EXPECT_TRUE(script.asked.empty());
  // Float shares, all equal: a quarter each already.
  EXPECT_EQ(WeightColumn(dlg), (std::vector<std::string>(4, "0.250")));
  dlg.SetWeighting(2);
  EXPECT_EQ(WeightColumn(dlg), (std::vector<std::string>(4, "0.250")));
  // Under weighting 2 each member counts 1, so the sum is 4 and each row shows 1/4 = 0.250.
  EXPECT_FLOAT_EQ(dlg.m_fWeightSum, 4.0f);
  // Columns 2 and 3 show the share figures from AddStock with two decimals, padded to six
  // characters: 40 becomes " 40.00".
  EXPECT_EQ(dlg.RowTexts(0)[2], "100.00");
  EXPECT_EQ(dlg.RowTexts(0)[3], " 40.00");
}

TEST_F(SectorDialogs, ChooserHandOverRefusesIndexesAndStocksWithoutSharesWithTheirMessages) {
  const struct {
    const char* what;
    std::vector<ChosenStockEntry> entries;
    std::vector<std::string> messages;
    int rows;
  } cases[] = {
      {"an index", {Stock("1A0001", KIND_SH_INDEX)}, {"指数类将不能增加到板块中!"}, 0},
      {"no total shares", {Stock("000002", KIND_SZ_A)}, {"深圳A股 000002 暂时没有财务数据，无法添加到板块！"}, 0},
      {"no base information", {Stock("000005", KIND_SZ_A)}, {"深圳A股 000005 暂时没有财务数据，无法添加到板块！"}, 0},
      {"a whole market and an unknown stock", {PackChosenEntry("x", 1), Stock("688888", 1)}, {}, 0},
      {"a stock twice", {Stock("600000", 1), Stock("600000", 1)}, {}, 1},
  };
  // Each case builds a fresh scratch record and dialog, so rows and messages from one case never
  // carry into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    script.asked.clear();
    BlockRecord scratch{};
    CBlockPropertyDlg dlg(&doc, scratch, 1);
    dlg.OnAddStocks(c.entries);
    EXPECT_EQ(script.asked, c.messages);
    EXPECT_EQ(dlg.MemberList()->topLevelItemCount(), c.rows);
  }
}

// Each OnTypedChar call asks the wizard once and consumes the next queued answer. The first 600001
// is added, the index is refused with its message, the repeated 600001 is dropped silently, and
// the unknown "60000" adds nothing, so one row and one message remain.
TEST_F(SectorDialogs, TypedCodesGoThroughTheSameChecks) {
  std::vector<std::pair<std::string, int>> answers = {{"600001", 1}, {"1A0001", 0}, {"600001", 1}, {"60000", 1}};
  zvtest::FakeKeyboardWizard wizard([&](char, bool, std::string& code, int& kind) {
    code = answers.front().first;
    kind = answers.front().second;
    answers.erase(answers.begin());
    return true;
  });
  BlockRecord scratch{};
  CBlockPropertyDlg dlg(&doc, scratch, 1, nullptr, &wizard);
  for (int i = 0; i < 4; ++i) dlg.OnTypedChar('6', false);
  EXPECT_EQ(dlg.MemberList()->topLevelItemCount(), 1);
  EXPECT_EQ(script.asked, (std::vector<std::string>{"指数类将不能增加到板块中!"}));
}

TEST_F(SectorDialogs, NewSectorIsSavedOnlyWhenSomethingChangedAndNamesAreChecked) {
  BlockRecord scratch{};
  zv::CopyGbkField(scratch.code, sizeof scratch.code, "8K0000");
  {
    CBlockPropertyDlg dlg(&doc, scratch, 1);
    dlg.accept();  // nothing changed: closes without a sector
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Store().GetBlockCount(), 0);
  }
  const struct {
    const char* name;  // UTF-8
    const char* message;
  } refused[] = {
      {"", "请选择正确板块数据!"},
      {"a/b", "板块名称不能含有路径分隔符、\":\"或控制字符，也不能是\".\"或\"..\"!"},
      {"..", "板块名称不能含有路径分隔符、\":\"或控制字符，也不能是\".\"或\"..\"!"},
  };
  // With members present, accept checks the name and refuses each of these with its own message;
  // the dialog stays unaccepted and nothing reaches the store.
  CBlockPropertyDlg dlg(&doc, scratch, 1);
  dlg.OnAddStocks({Stock("600000", 1), Stock("600001", 1)});
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    script.asked.clear();
    dlg.NameEdit()->setText(QString::fromUtf8(r.name));
    dlg.accept();
    EXPECT_EQ(script.asked, (std::vector<std::string>{r.message}));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Store().GetBlockCount(), 0);
  }
  // A long name is cut at a character boundary to what a file name takes.
  QString longName;
  for (int i = 0; i < 200; ++i) longName += QString::fromUtf8("银");
  dlg.NameEdit()->setText(longName);
  dlg.accept();
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  // The sector keeps the code given in the scratch record, and the store also gets a KIND_SECTOR
  // stock record under that code.
  EXPECT_EQ(dlg.Code(), "8K0000");
  BlockRecord* b = nullptr;
  ASSERT_TRUE(Store().FindBlockByCode(b, "8K0000"));
  EXPECT_EQ(std::string(b->name), zv::Utf8ToGbk(longName.left(127).toStdString()));
  EXPECT_EQ(b->memberCount, 2);
  EXPECT_EQ(b->weighting, 1);
  EXPECT_NE(Find("8K0000", KIND_SECTOR), nullptr);

  // A second new sector of the same name is refused.
  script.asked.clear();
  // The same scratch record and the same typed name are used again, and the store still holds only
  // the first sector.
  CBlockPropertyDlg again(&doc, scratch, 1);
  again.NameEdit()->setText(longName);
  again.accept();
  EXPECT_EQ(script.asked, (std::vector<std::string>{"请选择正确板块名称! 板块名称不能重复"}));
  EXPECT_EQ(Store().GetBlockCount(), 1);
}

TEST_F(SectorDialogs, ChangingASectorKeepsItsCodeSlotAndBoardPage) {
  std::string first, code;
  ASSERT_TRUE(Store().AddNewBlock(G("甲"), 1, {Item("600000", 1)}, &first));
  ASSERT_TRUE(Store().AddNewBlock(G("乙"), 1, {Item("600000", 1), Item("600001", 1)}, &code));
  // Deleting the first sector frees slot 0; after the edit, the second sector must still carry its
  // own code instead of moving into the freed slot.
  ASSERT_TRUE(Store().DeleteBlockAndStock(first.c_str()));  // slot 0 free
  OpenBoard();
  // The board shows this sector's page and records its code in the shared state, which the end of
  // the test checks again.
  board->ShowSectorPage(&doc, code, 1);
  ASSERT_EQ(boardState.m_szCurSector, code);

  CBlockManageDlg manage(&doc);
  // The manager raises the document's flag for as long as it is open.
  EXPECT_EQ(doc.m_bSectorDlgOpen, 1);
  ASSERT_EQ(manage.BlockList()->topLevelItemCount(), 1);
  // Column 2 names the weighting, and for weighting 1 it shows this label.
  EXPECT_EQ(manage.BlockList()->topLevelItem(0)->text(2).toStdString(), "流通股本");
  manage.BlockList()->setCurrentItem(manage.BlockList()->topLevelItem(0));
  // Stands in for running the property dialog modally: the lambda edits the open dialog and
  // returns its result, as the real run would.
  manage.runPropertyDialog = [&](CBlockPropertyDlg& dlg) {
    EXPECT_EQ(dlg.MemberList()->topLevelItemCount(), 2);
    // The two members have equal share figures, so each gets half.
    EXPECT_EQ(WeightColumn(dlg), (std::vector<std::string>{"0.500", "0.500"}));
    dlg.NameEdit()->setText(QString::fromUtf8("丙"));
    dlg.OnAddStocks({Stock("600002", 1)});
    dlg.MemberList()->topLevelItem(0)->setSelected(true);  // 600000 leaves
    dlg.OnDeleteStock();
    dlg.SetWeighting(2);
    dlg.accept();
    return dlg.result();
  };
  manage.OnModifyBlock();
  ASSERT_EQ(manage.BlockList()->topLevelItemCount(), 1);
  // The row keeps its code and shows the new name, weighting 2's label and a member count of 2:
  // 600001 stays and 600002 is added.
  EXPECT_EQ(manage.BlockList()->topLevelItem(0)->text(0).toStdString(), code);
  EXPECT_EQ(manage.BlockList()->topLevelItem(0)->text(1).toStdString(), "丙");
  EXPECT_EQ(manage.BlockList()->topLevelItem(0)->text(2).toStdString(), "相等权重");
  EXPECT_EQ(manage.BlockList()->topLevelItem(0)->text(3).toStdString(), "2");
  std::vector<StockListItem> members;
  Store().GetStocksOfBlock(members, code.c_str());
  ASSERT_EQ(members.size(), 2u);
  // The remaining member comes first and the added one follows it.
  EXPECT_STREQ(members[0].code, "600001");
  EXPECT_STREQ(members[1].code, "600002");

  // Closing refills the board: the same sector still open under its code, its new member listed.
  manage.accept();
  EXPECT_EQ(doc.m_bSectorDlgOpen, 0);
  EXPECT_EQ(boardState.m_szCurSector, code);
  int32_t index = -1;
  EXPECT_TRUE(board->FindRowByCode("600002", &index, KIND_SH_A));
  EXPECT_FALSE(board->FindRowByCode("600000", &index, KIND_SH_A));
}

TEST_F(SectorDialogs, EveryWayOutOfTheManagerClearsItsFlagAndRefillsTheBoard) {
  OpenBoard();
  board->ShowPage(REPORT_TAB_SECTOR);
  // Rows already on the sector page; each pass adds one sector.
  const int before = board->GetPageRowCount();
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    auto dlg = std::make_unique<CBlockManageDlg>(&doc);
    EXPECT_EQ(doc.m_bSectorDlgOpen, 1);
    dlg->runPropertyDialog = [&](CBlockPropertyDlg& p) {
      p.NameEdit()->setText(QString("S%1").arg(way));
      p.OnAddStocks({Stock("600000", 1)});
      p.accept();
      return p.result();
    };
    dlg->OnAddBlock();
    EXPECT_EQ(board->GetPageRowCount(), before + way);  // not refilled yet
    // The three passes leave by accept, reject and close in turn, and each must clear the flag and
    // refill the board.
    if (way == 0) dlg->accept();
    if (way == 1) dlg->reject();
    if (way == 2) dlg->close();
    EXPECT_EQ(doc.m_bSectorDlgOpen, 0);
    EXPECT_EQ(board->GetPageRowCount(), before + way + 1);
  }
}

TEST_F(SectorDialogs, ManagerAsksForASelectionAndDeletesOnlyOnYes) {
  std::string code;
  ASSERT_TRUE(Store().AddNewBlock("D", 2, {Item("600000", 1)}, &code));
  CBlockManageDlg dlg(&doc);
  // With no selection, each of the three actions shows only its own "choose first" message and
  // changes nothing.
  dlg.BlockList()->clearSelection();
  dlg.OnModifyBlock();
  dlg.OnDeleteBlock();
  dlg.OnRefreshDayLine();
  EXPECT_EQ(script.asked, (std::vector<std::string>{"请选择正确的板块!", "请选择将删除的板块!", "请选择正确的刷新板块!"}));
  dlg.BlockList()->setCurrentItem(dlg.BlockList()->topLevelItem(0));
  // Only the first question is answered No; the second delete runs once the queue is empty.
  script.answers = {zv::PA_NO};
  dlg.OnDeleteBlock();
  EXPECT_EQ(Store().GetBlockCount(), 1);
  dlg.OnDeleteBlock();  // Yes
  EXPECT_EQ(Store().GetBlockCount(), 0);
  // Deletion also removes the sector's KIND_SECTOR stock record and the manager's row.
  EXPECT_EQ(Find(code, KIND_SECTOR), nullptr);
  EXPECT_EQ(dlg.BlockList()->topLevelItemCount(), 0);
}

TEST_F(SectorDialogs, BelongingSectorsListAndTakeTheBoardToTheSector) {
  std::string a, b;
  // 600000 belongs to both sectors, while 600001 belongs only to the first.
  ASSERT_TRUE(Store().AddNewBlock(G("银行"), 2, {Item("600000", 1), Item("600001", 1)}, &a));
  ASSERT_TRUE(Store().AddNewBlock(G("上海"), 2, {Item("600000", 1)}, &b));
  OpenBoard();
  board->ShowPage(REPORT_TAB_SH);
  int maximized = 0;
  SectorDialogServices services;
  services.maximizeBoard = [&] { ++maximized; };
  // Given the board state, the dialog can switch the board's current sector.
  services.boardState = &boardState;

  // For a code the table lacks, the label keeps its placeholder text and the list stays empty.
  CBelongBlockDlg missing(&doc, services);
  missing.SetStock("688888", KIND_SH_A);
  EXPECT_EQ(missing.StockLabel()->text().toStdString(), "STOCK_NAME");
  EXPECT_EQ(missing.BelongList()->topLevelItemCount(), 0);

  CBelongBlockDlg dlg(&doc, services);
  dlg.SetStock("600000", KIND_SH_A);
  // The label joins the stored name with the code in parentheses.
  EXPECT_EQ(dlg.StockLabel()->text().toStdString(), "S(600000)");
  ASSERT_EQ(dlg.BelongList()->topLevelItemCount(), 2);
  // The first row lists the first sector with its two members, and the header text carries a
  // trailing space.
  EXPECT_EQ(dlg.BelongList()->topLevelItem(0)->text(0).toStdString(), "银行");
  EXPECT_EQ(dlg.BelongList()->topLevelItem(0)->text(1).toStdString(), "2");
  EXPECT_EQ(dlg.BelongList()->headerItem()->text(0).toStdString(), "板块名称 ");

  dlg.OnDblclkList(-1);  // below the rows: nothing
  EXPECT_EQ(maximized, 0);
  // Row 1 is the second sector: a double click maximizes the board once, switches it to the sector
  // tab and makes that sector current.
  dlg.OnDblclkList(1);
  EXPECT_EQ(maximized, 1);
  EXPECT_EQ(board->CurrentTab(), REPORT_TAB_SECTOR);
  EXPECT_EQ(boardState.m_szCurSector, b);
  EXPECT_FALSE(dlg.Waiting());  // found at once: no second click a second later
  int32_t index = -1;
  // The board now lists the sector's member.
  EXPECT_TRUE(board->FindRowByCode("600000", &index, KIND_SH_A));
}

}  // namespace
