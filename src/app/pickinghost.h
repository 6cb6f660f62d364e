#pragma once
// The main frame's side of stock picking: 条件选股 (ID_CONDITION_PICK, F7: the data completeness
// offer first, then the one modeless picking dialog), 条件选股评测 (ID_PICK_TEST, Ctrl+F7: the one
// back-test dialog), the picked stocks to the boards, the formula trees refilled after formulas
// changed, the formula manager's export dialog, and the picking schemes: 选股器 (33003) and the
// skin bar's fixed schemes run one screening formula over the A shares in 快捷选股.
#include <QDialog>
#include <QPointer>
#include <memory>
#include <string>

#include "datastore/records.h"
#include "pickingui/pickingui.h"

class CFrameFormulaHost;
class IFrameServices;
class CQuickSelectDlg;
class CStockPickerDlg;

class CFramePickingHost {
 public:
  // Adds the picking dialogs and the tree refill to the formula host's services.
  CFramePickingHost(IFrameServices& frame, CFrameFormulaHost& formulas);
  ~CFramePickingHost();
  bool CanPick() const;
  void OnConditionPick();
  void OnPickTest();
  void RefreshFormulaTrees();
  // 选股器: the picker, then the chosen formula as a scheme.
  void OnStockPicker();
  // A fixed scheme by its command (ID_SCHEME_*).
  void OnPickingScheme(int command);
  void RunStockPicking(const ConditionItem& condition, const std::string& title);
  void CancelPicking();
  bool PickingRunning() const { return m_schemeRunning; }
  CQuickSelectDlg* QuickSelectDialog() const;
  CStockPickerDlg* StockPicker() const { return m_picker.get(); }
  // The open dialogs (CStockPickDlg, CPickTestDlg), or null.
  QDialog* PickDialog() const { return m_pick; }
  QDialog* TestDialog() const { return m_test; }
  // The modal runs and file choices of the terminal's picking dialogs (tests answer them here).
  PickingUiHooks& Hooks() { return m_hooks; }
  // What a picking dialog is built with: the hooks and the formula services.
  PickingUiHooks DialogHooks() const;

 private:
  void ShowOne(QPointer<QDialog>& dialog, bool test);
  IFrameServices& m_frame;
  CFrameFormulaHost& m_formulas;
  PickingUiHooks m_hooks;
  QPointer<QDialog> m_pick;
  QPointer<QDialog> m_test;
  std::unique_ptr<CStockPickerDlg> m_picker;
  QPointer<QDialog> m_quick;
  bool m_schemeRunning = false;
};
