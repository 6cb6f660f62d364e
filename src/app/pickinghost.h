#pragma once
// The main frame's side of stock picking: 条件选股 (ID_CONDITION_PICK, F7: the data completeness
// offer first, then the one modeless picking dialog), 条件选股评测 (ID_PICK_TEST, Ctrl+F7: the one
// back-test dialog), the picked stocks to the boards, the formula trees refilled after formulas
// changed, and the formula manager's export dialog.
#include <QDialog>
#include <QPointer>

class CMainFrame;

class CFramePickingHost {
 public:
  explicit CFramePickingHost(CMainFrame& frame);
  ~CFramePickingHost();
  bool CanPick() const;
  void OnConditionPick();
  void OnPickTest();
  void RefreshFormulaTrees();
  // The open dialogs (CStockPickDlg, CPickTestDlg), or null.
  QDialog* PickDialog() const { return m_pick; }
  QDialog* TestDialog() const { return m_test; }

 private:
  void ShowOne(QPointer<QDialog>& dialog, bool test);
  CMainFrame& m_frame;
  QPointer<QDialog> m_pick;
  QPointer<QDialog> m_test;
};
