// The investment book's dialogs offscreen: accounts, login, entries, positions, fee rates, and
// the book written back when it closes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabBar>
#include <QTableWidget>

#include "controls/edits/numericedit.h"
#include "datastore/files/investbook.h"
#include "datastore/prompt_recorder.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "settings/accountdlg.h"
#include "settings/accountlogindlg.h"
#include "settings/investmanagedlg.h"
#include "settings/investtradeadddlg.h"
#include "settings/investtraderatedlg.h"
#include "support/tempdir.h"

namespace {

// A market with a single listing: FindStock succeeds only for code 600000 of KIND_SH_A, filling in
// the name PF, the price 12.0 and the kind that was asked for. Every other pair returns false and
// leaves out untouched.
class OneStockMarket : public IInvestMarket {
 public:
  bool FindStock(const std::string& code, int kind, InvestStockInfo& out) const override {
    if (code != "600000" || kind != KIND_SH_A) return false;
    out = {"PF", 12.0, kind};
    return true;
  }
};

// Returns the cell's text, or an empty string when the cell has no item, so a check on an unfilled
// cell fails as a text mismatch instead of dereferencing null.
std::string Cell(QTableWidget* g, int row, int col) {
  const QTableWidgetItem* it = g->item(row, col);
  return it ? it->text().toStdString() : "";
}

TEST(InvestDialogs, AccountsAndLogin) {
  // The temporary root keeps each test's account and rate files apart, and the recorder catches
  // message boxes so that none of them blocks offscreen.
  zvtest::TempRoot root;
  zvtest::PromptRecorder prompt;
  CAccountLoginDlg login;
  // Stands in for the modal account dialog: it fills in the name, the password and a matching
  // confirmation, then returns whatever OnOK decides.
  login.runAccountDlg = [](CAccountDlg& dlg) {
    dlg.m_nameEdit->setText("Main");
    dlg.m_passwordEdit->setText("Pw");
    dlg.m_confirmEdit->setText("Pw");
    return dlg.OnOK();
  };
  login.OnAddAccount();
  ASSERT_EQ(login.m_accountCombo->count(), 1);
  // A freshly created account file is expected to be 48 bytes long.
  EXPECT_EQ(zv::FileSize(AccountFilePath("Main")), 48);
  // Adding the same name again is refused with exactly one recorded prompt, and no second combo
  // entry appears.
  login.OnAddAccount();
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(zv::GbkToUtf8(prompt.asked[0]), "该帐户名已经存在!");

  std::string openedFile, openedPassword;
  login.runInvestManage = [&](const std::string& f, const std::string& p) {
    openedFile = f;
    openedPassword = p;
  };
  // With no account selected, OnOK returns false and shows no prompt, so the recorded count stays
  // at one.
  EXPECT_FALSE(login.OnOK()) << "no account chosen: nothing happens";
  EXPECT_EQ(prompt.asked.size(), 1u);
  login.m_accountCombo->setCurrentIndex(0);
  login.m_passwordEdit->setText("wrong");
  EXPECT_FALSE(login.OnOK());
  EXPECT_EQ(zv::GbkToUtf8(prompt.asked.back()), "密码输入错误.");
  // Login accepts the letters in the other case, and runInvestManage receives the account's file
  // and the password exactly as it was typed.
  login.m_passwordEdit->setText("pW");
  ASSERT_TRUE(login.OnOK()) << "case of Latin letters ignored";
  EXPECT_EQ(openedFile, AccountFilePath("Main"));
  EXPECT_EQ(openedPassword, "pW");

  // The password dialog: repetition exact, previous password checked against the hash.
  CAccountDlg dlg;
  // Mode 1 is the change-password form for an existing name, so the name edit is disabled once
  // OnInitDialog has run.
  dlg.m_nMode = 1;
  dlg.m_strName = "Main";
  dlg.OnInitDialog();
  EXPECT_FALSE(dlg.m_nameEdit->isEnabled());
  // The old password is checked against account 0 as stored by the login dialog.
  dlg.checkOldPassword = [&login](const std::string& old) { return login.m_accounts.CheckLogin(0, old); };
  dlg.m_passwordEdit->setText("New");
  // Unlike login, the confirmation must match exactly, so New against new is refused.
  dlg.m_confirmEdit->setText("new");
  EXPECT_FALSE(dlg.OnOK());
  EXPECT_EQ(zv::GbkToUtf8(prompt.asked.back()), "密码输入无效或帐户名称为空.");
  dlg.m_confirmEdit->setText("New");
  dlg.m_oldEdit->setText("nope");
  EXPECT_FALSE(dlg.OnOK());
  EXPECT_EQ(zv::GbkToUtf8(prompt.asked.back()), "只有正确输入原来的密码，才有权限进行修改.");
  dlg.m_oldEdit->setText("Pw");
  EXPECT_TRUE(dlg.OnOK());

  // Delete: asked first; No keeps it.
  login.m_accountList->selectRow(0);
  // answerYes is still unset, so the first delete leaves the account in place. Only after
  // answerYes is set does the second delete remove both the combo entry and the file on disk.
  login.OnDeleteAccount();
  EXPECT_EQ(login.m_accountCombo->count(), 1);
  prompt.answerYes = true;
  login.OnDeleteAccount();
  EXPECT_EQ(login.m_accountCombo->count(), 0);
  EXPECT_FALSE(zv::FileExists(AccountFilePath("Main")));
}

TEST(InvestDialogs, EntryComputesAmountAndFee) {
  zvtest::TempRoot root;
  OneStockMarket market;
  CTradeAddDlg dlg(market);
  dlg.OnInitDialog();
  // OnInitDialog writes the default rates file when none exists, and that file is 400 bytes here.
  EXPECT_EQ(zv::FileSize(FeeRatePath()), 400) << "the rates file is made from the defaults";
  dlg.SetStock("600000", KIND_SH_A);
  // The edits recompute as they change: a price of 10 and 1000 shares give an amount of 10000.00,
  // and the default rates give a fee of 85.00.
  dlg.m_priceEdit->setText("10");
  dlg.m_sharesEdit->setText("1000");
  EXPECT_EQ(dlg.m_amountEdit->text(), "10000.00");
  EXPECT_EQ(dlg.m_feeEdit->text(), "85.00");
  // An empty price leaves the last computed fee in place instead of zeroing it.
  dlg.m_priceEdit->clear();
  EXPECT_EQ(dlg.m_feeEdit->text(), "85.00") << "clearing the price changes nothing";
  dlg.m_priceEdit->setText("10");
  // A typed fee overrides the computed one, and OnOK keeps 80.5. The name is filled in from the
  // market lookup.
  dlg.m_feeEdit->setText("80.5");
  ASSERT_TRUE(dlg.OnOK());
  EXPECT_EQ(dlg.m_dFee, 80.5) << "the user's fee counts";
  EXPECT_EQ(dlg.m_strName, "PF");
  dlg.m_sharesEdit->setText("20000000");
  // Created just before the failing OnOK so that its prompt about the share limit is captured.
  zvtest::PromptRecorder prompt;
  EXPECT_FALSE(dlg.OnOK()) << "shares above 10000000";

  // A change shows the stored fee, whatever the rates say now.
  CTradeAddDlg edit(market);
  // In edit mode the dialog shows the stored fee of 12.34 instead of recomputing it, and it offers
  // only one tab.
  edit.m_bEdit = 1;
  edit.m_strCode = "600000";
  edit.m_nStockKind = KIND_SH_A;
  edit.m_dPrice = 10;
  edit.m_dShares = 1000;
  edit.m_dFee = 12.34;
  edit.OnInitDialog();
  EXPECT_EQ(edit.m_feeEdit->text(), "12.34");
  EXPECT_EQ(edit.m_tab->count(), 1);
}

TEST(InvestDialogs, EntryOpensWithItsTopRightCornerAtTheCursorOnTheScreen) {
  zvtest::TempRoot root;
  OneStockMarket market;
  CTradeAddDlg dlg(market);
  ASSERT_TRUE(dlg.screen());
  const QRect screen = dlg.screen()->availableGeometry();
  // A point three quarters of the way across the screen and near its top, leaving room on its left
  // for the whole dialog.
  const QPoint inside(screen.left() + screen.width() * 3 / 4, screen.top() + 20);
  QCursor::setPos(inside);
  ASSERT_EQ(QCursor::pos(), inside) << "the platform must let the test move the cursor";
  dlg.OnInitDialog();
  // Guards the main expectation: the frame must fit to the left of the cursor for its top-right
  // corner to land exactly on the cursor.
  ASSERT_LT(dlg.frameGeometry().width(), inside.x() - screen.left());
  EXPECT_EQ(dlg.frameGeometry().topRight(), inside);
  // At the bottom left corner the dialog is pushed back up and right onto the screen.
  QCursor::setPos(screen.bottomLeft());
  // OnInitDialog places the dialog anew on every call, so this second call moves it away from the
  // first position.
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.frameGeometry().left(), screen.left());
  EXPECT_EQ(dlg.frameGeometry().bottom(), screen.bottom());
}

TEST(InvestDialogs, BookAddsShowsAndWritesOnClose) {
  zvtest::TempRoot root;
  zvtest::PromptRecorder prompt;
  OneStockMarket market;
  // The accounts folder must exist before the book's file can be written into it.
  zv::MakeDirs(zv::StorePath("Data/Account/"));
  const std::string file = AccountFilePath("b");
  {
    // The dialog lives only in this scope. After it is rejected and destroyed, the file is read
    // back below to see what was written.
    CInvestManageDlg dlg(nullptr, market);
    dlg.m_strFile = file;
    dlg.m_szPassword = "pw";
    dlg.OnInitDialog();
    // The first entry is a purchase of 1000 shares at 10. Grid column 1 shows the code and column
    // 7 shows the fee of 85.00.
    dlg.runTradeDlg = [](CTradeAddDlg& t) {
      t.SetStock("600000", KIND_SH_A);
      t.m_priceEdit->setText("10");
      t.m_sharesEdit->setText("1000");
      return t.OnOK();
    };
    dlg.OnAddTrade();
    EXPECT_EQ(Cell(dlg.m_grid, 0, 1), "600000");
    EXPECT_EQ(Cell(dlg.m_grid, 0, 7), "85.00");
    // The second entry uses tab 1 of the trade dialog, a cash movement whose fee edit carries the
    // amount of 50000.
    dlg.runTradeDlg = [](CTradeAddDlg& t) {
      t.m_tab->setCurrentIndex(1);
      t.m_feeEdit->setText("50000");
      return t.OnOK();
    };
    dlg.OnAddTrade();
    EXPECT_EQ(dlg.CurrentTab(), 2) << "a cash movement shows its tab";
    EXPECT_EQ(Cell(dlg.m_grid, 0, 2), "50000.00");
    // The remaining cash of 39915.00 is the 50000 deposited minus the purchase: 10000 plus the 85
    // fee, which is 10085.
    EXPECT_EQ(dlg.m_status->text().toStdString(), "剩余资金：39915.00, 能够买入股票");

    dlg.m_tab->setCurrentIndex(1);
    // Tab 1 of the book shows positions. The second figure divides the same 10085 by 0.9915 of the
    // shares: 10085 / 991.5 = 10.17.
    EXPECT_EQ(Cell(dlg.m_grid, 0, 3), "10.09");  // (10000 + 85) / 1000
    EXPECT_EQ(Cell(dlg.m_grid, 0, 4), "10.17");  // 10085 / (0.9915 * 1000)
    dlg.m_grid->setCurrentCell(0, 0);
    prompt.answerYes = true;
    // Deleting while the position tab is current removes nothing, even though the prompt is
    // answered Yes.
    dlg.OnDeleteTrade();
    EXPECT_EQ(dlg.m_book.Records().size(), 2u) << "the position tab removes nothing";
    dlg.reject();
  }
  CInvestBook back;
  ASSERT_EQ(back.Load(file), CInvestBook::LoadResult::Ok);
  ASSERT_EQ(back.Records().size(), 2u);
  // The stored password hash accepts PW for the pw that was set, the same case folding that login
  // uses. Record 1 is the cash movement.
  EXPECT_TRUE(CheckAccountPassword("PW", back.Header().password));
  EXPECT_EQ(back.Records()[1].Amount(), 50000);
}

TEST(InvestDialogs, RatesWrittenOnlyByOk) {
  zvtest::TempRoot root;
  {
    CTradeRateDlg dlg;
    // Double-clicking a cell opens the in-place edit, with a label naming that cell's row and
    // column.
    dlg.OnDblClickGrid(0, 1);
    EXPECT_EQ(dlg.m_editLabel->text().toStdString(), "A股 的 佣金");
    dlg.m_edit->setText("0.00025");
    // Losing focus writes the typed value into the grid only; nothing reaches the disk until OK.
    dlg.OnKillfocusEdit();
    EXPECT_EQ(dlg.m_grid->item(0, 1)->text(), "0.00025") << "typed text kept until the tab changes";
    dlg.reject();
  }
  // Because reject left no rates file, the next dialog starts again from the defaults.
  EXPECT_FALSE(zv::FileExists(FeeRatePath())) << "Cancel writes nothing";
  CTradeRateDlg dlg;
  // Tab 1 selects the second block of rates, and cell (1,3) of that block maps to the B-share
  // transfer fee.
  dlg.m_tab->setCurrentIndex(1);
  dlg.OnDblClickGrid(1, 3);
  dlg.m_edit->setText("0.002");
  dlg.OnKillfocusEdit();
  ASSERT_TRUE(dlg.OnOK());
  FeeRates r;
  ASSERT_TRUE(ReadFeeRates(r, FeeRatePath()));
  EXPECT_EQ(r.blocks[1].classes[FEE_B_SHARE].transferFee, 0.002);
  // OK writes the whole table, so the untouched first block keeps its A-share commission of
  // 0.0035.
  EXPECT_EQ(r.blocks[0].classes[FEE_A_SHARE].commission, 0.0035);
}

}  // namespace
