#pragma once
// 条件选股: the stocks of a range on which the chosen conditions hold, on the latest bar or on
// some bar of a date window; results to the quote board or into a named condition-result
// list; an advanced panel combines stored lists. Modeless; the frame keeps one.
#include <QPointer>
#include <ctime>
#include <vector>

#include "pickingui/conditiondlgbase.h"
#include "pickingui/pickingui.h"

class CStockPickRun;
class QDateEdit;
class QLineEdit;
class QProgressBar;

// The dates both picking dialogs share for the program's run (start 2010-01-01 08:00, end the
// program's start).
int32_t& RememberedStartDate();
int32_t& RememberedEndDate();

class CStockPickDlg : public CConditionDlgBase {
 public:
  // showPicked: where 显示牌 hands the picked stocks (none: nowhere).
  CStockPickDlg(CPlimoDoc* doc, const PickingUiHooks& hooks, QWidget* parent = nullptr,
                IKeyboardWizard* wizard = nullptr, PickedStocksFn showPicked = {});
  ~CStockPickDlg() override;

  void OnInitDialog() override;
  void OnStockListChanged() override;
  // Button 3: a run, or the stop of the running one.
  void OnPick();
  void OnSetOperation();
  void OnShowSetResult();
  void OnStoreSetResult();
  void OnToggleAdvanced();
  void RefreshFormulaTree();
  // The list combos (1091, 1092, 1012, 1014) from the document's condition-result lists.
  void FillListCombos();

  std::vector<StockListItem> m_results;
  std::vector<StockListItem> m_setResult;
  uint8_t m_running = 0;
  bool m_stopped = false;  // the last run was stopped before its last stock
  int m_doneCount = 0, m_pickedCount = 0, m_totalCount = 0;
  int m_historyMode = 0;
  uint8_t m_advanced = 0;

  QLineEdit *m_totalEdit, *m_doneEdit, *m_pickedEdit;
  QRadioButton *m_todayRadio, *m_historyRadio;
  QDateEdit *m_startEdit, *m_endEdit;
  QPushButton *m_pickButton, *m_advancedButton, *m_closeButton, *m_noteButton, *m_addStocks, *m_delStocks;
  QPushButton *m_setButton, *m_storeSetButton;
  QProgressBar* m_progress;
  QComboBox *m_target, *m_setA, *m_setOp, *m_setB, *m_setTarget;
  QListWidget* m_setList;
  QWidget* m_advancedPanel;
  QLabel* m_status;

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void EnableRunControls(bool enable);
  void ShowCounts();
  void StoreDates();
  CStockPickRun* m_run = nullptr;
  PickedStocksFn m_showPicked;
};
