#include "pickingui/pickingui.h"

#include <utility>

#include "pickingui/conditiondlgbase.h"
#include "pickingui/picktestdlg.h"
#include "pickingui/stockpickdlg.h"

QDialog* NewStockPickDialog(CPlimoDoc* doc, QWidget* parent, IKeyboardWizard* wizard, PickedStocksFn showPicked) {
  return new CStockPickDlg(doc, parent, wizard, std::move(showPicked));
}
QDialog* NewPickTestDialog(CPlimoDoc* doc, QWidget* parent, IKeyboardWizard* wizard) {
  return new CPickTestDlg(doc, parent, wizard);
}

void RefreshPickDialogTree(QDialog* dialog) {
  if (auto* pick = dynamic_cast<CStockPickDlg*>(dialog)) pick->RefreshFormulaTree();
  if (auto* test = dynamic_cast<CPickTestDlg*>(dialog)) test->RefreshFormulaTree();
}

