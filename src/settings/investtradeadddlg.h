#pragma once
// Entry or change of one trade or cash movement (dialog 291, "增加" / "编辑"); amount and fee
// follow price, shares and code from the fee rates while the user types.
#include <QDialog>
#include <cstdint>
#include <string>

#include "datastore/files/investbook.h"

class CNumericEdit;
class IKeyboardWizard;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabBar;

class CTradeAddDlg : public QDialog {
 public:
  // wizard: run for a digit or letter typed into the code field; without one it is typed.
  explicit CTradeAddDlg(const IInvestMarket& market, QWidget* parent = nullptr, IKeyboardWizard* wizard = nullptr);
  // The opener sets the members first (a change: m_bEdit = 1 and the record's values).
  void OnInitDialog();
  void OnSelchangeTab(int tab);
  void OnChangePrice();
  // A character typed into the code field: the keyboard wizard chooses the stock.
  bool OnCodeChar(char c);
  // Stock chosen: code, kind, name shown.
  void SetStock(const std::string& code, int kind);
  // Limits checked; false (dialog stays) with the message told.
  bool OnOK();

  int32_t m_nStockKind = 0;
  double m_dFee = 0;
  double m_dPrice = 0;
  double m_dShares = 0;
  int32_t m_nEntryKind = 0;
  int32_t m_bEdit = 0;
  int32_t m_time;
  int32_t m_nDirection = 1;
  std::string m_strName;  // GBK
  int32_t m_bRecalc = 0;
  FeeRates m_rates;
  std::string m_strCode;

  QTabBar* m_tab;            // 1043
  QRadioButton* m_buy;       // 1137
  QRadioButton* m_sell;      // 1138
  QDateEdit* m_date;         // 1134
  QLabel* m_codeLabel;       // 1119
  QLineEdit* m_codeEdit;     // 1140
  CNumericEdit* m_priceEdit;   // 1139
  CNumericEdit* m_sharesEdit;  // 1141
  CNumericEdit* m_amountEdit;  // 1142
  CNumericEdit* m_feeEdit;     // 1143
  QLabel* m_feeLabel;        // 1148

 protected:
  void accept() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void InitFields();
  void SetCashLayout(bool cash);
  const IInvestMarket& m_market;
  IKeyboardWizard* m_wizard;
  QWidget* m_tradeOnly[10];
};
