// The options sheet and the investment book's dialogs for "render dialog".
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <map>

#include "controls/edits/numericedit.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/investbook.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "render_dialog.h"
#include "settings/accountdlg.h"
#include "settings/accountlogindlg.h"
#include "settings/investmanagedlg.h"
#include "settings/investtradeadddlg.h"
#include "settings/investtraderatedlg.h"
#include "settings/optionsface.h"
#include "settings/optionsheet.h"

namespace {

// Two stocks with prices; the third code of the book is one the table does not know.
class FixtureMarket : public IInvestMarket {
 public:
  // Only two code and kind pairs are known, so a known code with another kind and any other code,
  // such as the book's 600999, return false and leave out as it was.
  bool FindStock(const std::string& code, int kind, InvestStockInfo& out) const override {
    if (code == "600000" && kind == KIND_SH_A) out = {zv::Utf8ToGbk("浦发银行"), 10.85, kind};
    else if (code == "000001" && kind == KIND_SZ_A) out = {zv::Utf8ToGbk("平安银行"), 12.40, kind};
    else return false;
    return true;
  }
};

// The sheet opens on the given page and gets its pages from AddPages after construction, so it is
// returned already filled; the unique_ptr to COPTION converts to one to QWidget on return.
std::unique_ptr<QWidget> Sheet(zvtool::DialogFixture& fx, int page) {
  auto& doc = fx.Make<CPlimoDoc>();
  auto sheet = std::make_unique<COPTION>(&doc, zv::UiText(zv::Utf8ToGbk("属性设置")), nullptr, page);
  sheet->AddPages();
  return sheet;
}

// The book holds one cash record with 100000 and one with 5000, buys of 1000 and 2000 shares, a
// sale of 400 shares of 600000, and a buy of 600999 with an empty name that the market cannot
// price, all added in time order.
std::unique_ptr<QWidget> Book(zvtool::DialogFixture& fx, int tab) {
  auto& market = fx.Make<FixtureMarket>();
  auto dlg = std::make_unique<CInvestManageDlg>(nullptr, market);
  CInvestBook& b = dlg->m_book;
  b.Add(MakeCashRecord(1709600000, 1, 100000));
  b.Add(MakeTradeRecord(1709610000, 1, "600000", KIND_SH_A, zv::Utf8ToGbk("浦发银行"), 10.00, 1000, 85));
  b.Add(MakeTradeRecord(1709700000, 1, "000001", KIND_SZ_A, zv::Utf8ToGbk("平安银行"), 11.50, 2000, 99.5));
  b.Add(MakeTradeRecord(1709800000, -1, "600000", KIND_SH_A, zv::Utf8ToGbk("浦发银行"), 10.60, 400, 44.5));
  b.Add(MakeTradeRecord(1709900000, 1, "600999", KIND_SH_A, "", 10.00, 1000, 30));
  b.Add(MakeCashRecord(1709950000, -1, 5000));
  // While signals are blocked, adding the three tabs and choosing the current one reach no
  // connected slot, so no table is filled for a tab bar that is still half built.
  dlg->m_tab->blockSignals(true);
  for (const char* t : {"成交明细", "持仓统计", "资金存取"}) dlg->m_tab->addTab(zv::UiText(zv::Utf8ToGbk(t)));
  dlg->m_tab->setCurrentIndex(tab);
  dlg->m_tab->blockSignals(false);
  dlg->setWindowTitle(zv::UiText(zv::Utf8ToGbk("投资管理 - Data/Account/demo.acc")));
  // The blocked tab change filled nothing, so the table for the chosen tab is filled here exactly
  // once.
  dlg->FillTable(tab);
  return dlg;
}

// Pages 0, 1 and 2 open the sheet on the three pages that the descriptions name.
ZORVAN_RENDER_DIALOG("options-sheet", "属性设置 on its page 外观设置 with the preview",
                     [](zvtool::DialogFixture& fx) { return Sheet(fx, 0); });
ZORVAN_RENDER_DIALOG("options-parameters", "属性设置 on its page 系统参数",
                     [](zvtool::DialogFixture& fx) { return Sheet(fx, 1); });
ZORVAN_RENDER_DIALOG("options-setup", "属性设置 on its page 系统设置",
                     [](zvtool::DialogFixture& fx) { return Sheet(fx, 2); });
ZORVAN_RENDER_DIALOG("options-appearance-light", "外观设置 with the scheme 白黑 chosen", [](zvtool::DialogFixture& fx) {
  auto& doc = fx.Make<CPlimoDoc>();
  auto page = std::make_unique<CSYSFACE>(&doc);
  page->m_schemeCombo->setCurrentIndex(2);
  return std::unique_ptr<QWidget>(page.release());
});

ZORVAN_RENDER_DIALOG("account-login", "用户登录 opened out with two accounts", [](zvtool::DialogFixture&) {
  // The two accounts are added after Load and before the login dialog is made, and OnSettings
  // opens the dialog out before the first account is chosen.
  CAccountList list;
  list.Load();
  list.Add("demo", "pw");
  list.Add(zv::Utf8ToGbk("长线"), "pw");
  auto dlg = std::make_unique<CAccountLoginDlg>();
  dlg->OnSettings();
  dlg->m_accountCombo->setCurrentIndex(0);
  return std::unique_ptr<QWidget>(dlg.release());
});
ZORVAN_RENDER_DIALOG("account-new", "增加帐户", [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CAccountDlg>();
  dlg->m_nameEdit->setText("demo");
  return std::unique_ptr<QWidget>(dlg.release());
});
ZORVAN_RENDER_DIALOG("account-password", "修改密码 of an account", [](zvtool::DialogFixture&) {
  // The mode and the name are set before OnInitDialog runs, so the dialog starts from them.
  auto dlg = std::make_unique<CAccountDlg>();
  dlg->m_nMode = 1;
  dlg->m_strName = "demo";
  dlg->OnInitDialog();
  return std::unique_ptr<QWidget>(dlg.release());
});

ZORVAN_RENDER_DIALOG("invest-book", "投资管理: 成交明细 of a small book", [](zvtool::DialogFixture& fx) { return Book(fx, 0); });
ZORVAN_RENDER_DIALOG("invest-book-positions", "投资管理: 持仓统计 at the latest prices",
                     [](zvtool::DialogFixture& fx) { return Book(fx, 1); });
ZORVAN_RENDER_DIALOG("invest-book-cash", "投资管理: 资金存取 and the remaining cash",
                     [](zvtool::DialogFixture& fx) { return Book(fx, 2); });

ZORVAN_RENDER_DIALOG("invest-trade-add", "增加: a buy with amount and fee computed", [](zvtool::DialogFixture& fx) {
  auto& market = fx.Make<FixtureMarket>();
  // The time is set before OnInitDialog, the stock is one the market knows, and a price of 10.00
  // with 1000 shares gives an amount of 10000.
  auto dlg = std::make_unique<CTradeAddDlg>(market);
  dlg->m_time = 1709610000;
  dlg->OnInitDialog();
  dlg->SetStock("600000", KIND_SH_A);
  dlg->m_priceEdit->setText("10.00");
  dlg->m_sharesEdit->setText("1000");
  return std::unique_ptr<QWidget>(dlg.release());
});
ZORVAN_RENDER_DIALOG("invest-trade-edit-cash", "编辑: a deposit", [](zvtool::DialogFixture& fx) {
  auto& market = fx.Make<FixtureMarket>();
  auto dlg = std::make_unique<CTradeAddDlg>(market);
  // Edit mode with entry kind 1 carries the 100000 of the cash record in m_dFee.
  dlg->m_bEdit = 1;
  dlg->m_nEntryKind = 1;
  dlg->m_time = 1709600000;
  dlg->m_dFee = 100000;
  dlg->OnInitDialog();
  return std::unique_ptr<QWidget>(dlg.release());
});
ZORVAN_RENDER_DIALOG("invest-fee-rates", "交易费率 with a rate being edited", [](zvtool::DialogFixture&) {
  // OnDblClickGrid(0, 1) opens the cell at row 0, column 1 for editing.
  auto dlg = std::make_unique<CTradeRateDlg>();
  dlg->OnDblClickGrid(0, 1);
  return std::unique_ptr<QWidget>(dlg.release());
});

}  // namespace
