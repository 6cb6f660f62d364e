#pragma once
// What the frame calls of the picking dialogs, without their headers (the chart library has
// record types of the same names for its indication results).
#include <functional>
#include <vector>

#include "datastore/records.h"

class CPlimoDoc;
class IKeyboardWizard;
class QDialog;
class QWidget;

// Where a picking dialog's 显示牌 hands its picked stocks (the frame's MSG_SET_PICKED_STOCKS).
using PickedStocksFn = std::function<void(const std::vector<StockListItem>&)>;

// 条件选股 and 条件选股评测, modeless, deleted when closed; typing on their stock lists runs wizard.
QDialog* NewStockPickDialog(CPlimoDoc* doc, QWidget* parent, IKeyboardWizard* wizard, PickedStocksFn showPicked);
QDialog* NewPickTestDialog(CPlimoDoc* doc, QWidget* parent, IKeyboardWizard* wizard);
// Empties and refills a picking dialog's formula tree after formulas changed.
void RefreshPickDialogTree(QDialog* dialog);
// Installs the formula manager's 公式导出 and the formula editor's 其它公式 (选择指标).
void InstallFormulaPickDialogs();
