#pragma once
// 设置附加条件: the back-test's entry price per side, loss limit, profit target, bar limit,
// fees and capital (the 72-byte record of "cfg\buySellAdditional.dat").
#include <QDialog>

#include "formula/formularcontent.h"  // BuySellAdditional

class CConditionSet;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabBar;
class QWidget;

class CAdditionalConditionDlg : public QDialog {
 public:
  // owner: its record is edited and receives the result (null: the defaults).
  explicit CAdditionalConditionDlg(CConditionSet* owner, QWidget* parent = nullptr);

  void OnTabChanged(int tab);
  void OnEntryChanged(int choice);
  void OnCheck();
  void SetSideColour(uint32_t colorref);
  // Writes the file and hands the record to the owner; false when a field is refused.
  bool OnOK();
  void accept() override;

  BuySellAdditional m_record;
  CConditionSet* m_owner;
  QTabBar* m_tabs;
  QComboBox* m_entry;
  QCheckBox *m_lossCheck, *m_profitCheck, *m_barsCheck, *m_feeCheck, *m_reinvestCheck, *m_capitalCheck;
  QLineEdit *m_lossEdit, *m_profitEdit, *m_barsEdit, *m_capitalEdit;
  QWidget* m_swatch;

 private:
  void ShowSide();
};
