/*
 * Gives the picking dialogs one way to run modally and to be created: Run calls the hooks'
 * runModal when one is set, else exec. The refresh checks the dialog's dynamic type and refreshes
 * the tree only for the two pick dialogs; any other dialog is ignored.
 */
#include "pickingui/pickingui.h"

#include <QDialog>
#include <utility>

#include "pickingui/conditiondlgbase.h"
#include "pickingui/picktestdlg.h"
#include "pickingui/stockpickdlg.h"

int PickingUiHooks::Run(QDialog& dialog) const { return runModal ? runModal(dialog) : dialog.exec(); }

QDialog* NewStockPickDialog(CPlimoDoc* doc, const PickingUiHooks& hooks, QWidget* parent, IKeyboardWizard* wizard,
                            PickedStocksFn showPicked) {
  return new CStockPickDlg(doc, hooks, parent, wizard, std::move(showPicked));
}
QDialog* NewPickTestDialog(CPlimoDoc* doc, const PickingUiHooks& hooks, QWidget* parent, IKeyboardWizard* wizard) {
  return new CPickTestDlg(doc, hooks, parent, wizard);
}

void RefreshPickDialogTree(QDialog* dialog) {
  if (auto* pick = dynamic_cast<CStockPickDlg*>(dialog)) pick->RefreshFormulaTree();
  if (auto* test = dynamic_cast<CPickTestDlg*>(dialog)) test->RefreshFormulaTree();
}

