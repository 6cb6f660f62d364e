#pragma once
// "除权信息设置": one ex-rights record (values per 10 shares, rights price per share).
#include <QDialog>

#include "datastore/maintenance/chuquanfile.h"

class QDateEdit;
class QLineEdit;
class QRadioButton;

class CChuquanInfoDlg : public QDialog {
 public:
  explicit CChuquanInfoDlg(QWidget* parent = nullptr);

  // Fills the controls from the members (before running), and the members from the controls.
  void LoadControls();
  void accept() override;

  ChuquanDialogValues m_values;
  char m_mode = 0;  // 'M' while a record is edited

  QDateEdit* m_date;
  QLineEdit* m_bonus;
  QLineEdit* m_rights;
  QLineEdit* m_dividend;
  QLineEdit* m_price;
  QRadioButton* m_order[3];
};
