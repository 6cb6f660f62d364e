#pragma once
// The fee rates (dialog 292, "交易费率"): both exchanges' five classes in a grid, edited on a
// copy; only OK writes "cfg\rate.dat".
#include <QDialog>

#include "datastore/files/investbook.h"

class CNumericEdit;
class QLabel;
class QTabBar;
class QTableWidget;

class CTradeRateDlg : public QDialog {
 public:
  // Reads the file; without one the defaults.
  explicit CTradeRateDlg(QWidget* parent = nullptr);
  void OnInitDialog();
  void OnSelchangeTab(int tab);
  void OnDblClickGrid(int row, int column);
  void OnKillfocusEdit();
  // Writes the file; false after telling the user it could not be written.
  bool OnOK();
  // The back-test's total rate of a stock (percent is the caller's business).
  double GetFeeRate(bool known, int kind, const std::string& code) const {
    return BackTestFeeRate(m_rates, known, kind, code);
  }

  FeeRates m_rates;
  int m_nEditRow = -1;
  int m_nEditCol = -1;
  CNumericEdit* m_edit;   // 1143
  QLabel* m_editLabel;    // 1151
  QTabBar* m_tab;         // 1043
  QTableWidget* m_grid;   // 1010

 protected:
  void accept() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void FillCells();
};
