#pragma once
// One account's investment book (dialog 285, "投资收益管理"): trades adjusted for later
// ex-rights events, positions valued at the latest prices, cash; entries added, changed and
// deleted in memory; the file is rewritten whole (through a temporary) when the dialog closes.
#include <QDialog>
#include <functional>
#include <string>

#include "datastore/files/investbook.h"

class CTradeAddDlg;
class IKeyboardWizard;
class CTradeRateDlg;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableWidget;

class CInvestManageDlg : public QDialog {
 public:
  // wizard: run for a character typed into the code field, and in the trade dialog's.
  CInvestManageDlg(QWidget* parent, const IInvestMarket& market, IKeyboardWizard* wizard = nullptr);
  // Reads m_strFile (set by the opener with m_szPassword) and the fee rates; shows the trades.
  void OnInitDialog();
  void FillTable(int tab);
  void OnAddTrade();
  void OnEditTrade();
  void OnDeleteTrade();
  void OnFeeRate();
  // A character typed into the cash tab's code field: how many shares the cash buys.
  bool OnCodeChar(char c);
  void ShowAffordable(const std::string& code, int kind);
  // Rewrites the account file; false after telling the user.
  bool SaveBook();
  int CurrentTab() const;

  int32_t m_nQuoteKind = 0;
  double m_dCash = 0;
  std::string m_strFile;
  std::string m_szPassword;
  CInvestBook m_book;
  FeeRates m_rates;

  // The entry and rate dialogs; tests answer them.
  std::function<bool(CTradeAddDlg& dlg)> runTradeDlg;
  std::function<void(CTradeRateDlg& dlg)> runRateDlg;

  QTabBar* m_tab;          // 1050
  QTableWidget* m_grid;    // 1010
  QLabel* m_status;        // 1152
  QLineEdit* m_codeEdit;   // 1140
  QLabel* m_affordable;    // 1146
  QPushButton* m_add;      // 1028
  QPushButton* m_edit;     // 1004
  QPushButton* m_delete;   // 1029

 protected:
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  int CurrentDataRow() const;  // 1-based; 0 when the row's first cell is empty
  const IInvestMarket& m_market;
  IKeyboardWizard* m_wizard;
  bool m_saved = false;
};
