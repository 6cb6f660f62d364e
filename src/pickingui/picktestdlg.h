#pragma once
// 条件选股评测: buy and sell conditions back-tested over a date range on a range of stocks,
// with progress and a stop; a completed run opens the result dialog. Modeless; the frame
// keeps one.
#include "pickingui/conditiondlgbase.h"

class QDateTimeEdit;
class QLineEdit;
class QProgressBar;

class QCheckBox;

class CPickTestDlg : public CConditionDlgBase {
 public:
  CPickTestDlg(CPlimoDoc* doc, const PickingUiHooks& hooks, QWidget* parent = nullptr,
               IKeyboardWizard* wizard = nullptr);
  ~CPickTestDlg() override;

  void OnInitDialog() override;
  void OnStockListChanged() override;
  void RefreshFormulaTree();
  // Button 1: a test, or the stop of the running one.
  void OnTest();
  void OnAdditional();

  uint8_t running = 0;
  bool m_stopped = false;  // the last test was stopped before its last stock
  int total = 0;
  int m_doneCount = 0;

  QLineEdit *m_totalEdit, *m_profitEdit, *m_periodEdit;
  QDateTimeEdit *m_startEdit, *m_endEdit;
  QRadioButton *m_buyRadio, *m_sellRadio;
  QPushButton *m_testButton, *m_closeButton, *m_noteButton, *m_additionalButton, *m_addStocks, *m_delStocks;
  QProgressBar* m_progress;
  QLabel* m_status;
  QCheckBox* m_optimizeCheck;  // 加入条件时优化参数, hidden: the base's optimisation mode stays off

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void EnableRunControls(bool enable);
  void StoreDates();
  bool Refuse(const char* utf8, QWidget* focus);
};
