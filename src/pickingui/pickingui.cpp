#include "pickingui/pickingui.h"

#include "pickingui/conditiondlgbase.h"
#include "pickingui/picktestdlg.h"
#include "pickingui/stockpickdlg.h"

QDialog* NewStockPickDialog(CPlimoDoc* doc, QWidget* parent, IKeyboardWizard* wizard) {
  return new CStockPickDlg(doc, parent, wizard);
}
QDialog* NewPickTestDialog(CPlimoDoc* doc, QWidget* parent, IKeyboardWizard* wizard) {
  return new CPickTestDlg(doc, parent, wizard);
}

void RefreshPickDialogTree(QDialog* dialog) {
  if (auto* pick = dynamic_cast<CStockPickDlg*>(dialog)) pick->RefreshFormulaTree();
  if (auto* test = dynamic_cast<CPickTestDlg*>(dialog)) test->RefreshFormulaTree();
}

void SetPickedStocksHandler(std::function<void(const std::vector<StockListItem>&)> handler) {
  PickingHooks().showPicked = std::move(handler);
}

void ShowPickedStocks(const std::vector<StockListItem>& list) {
  if (PickingHooks().showPicked) PickingHooks().showPicked(list);
}
