#pragma once
// What the frame calls of the picking dialogs, without their headers (the chart library has
// record types of the same names for its indication results).
#include <functional>
#include <string>
#include <vector>

#include "datastore/records.h"
#include "formulaui/formulaui.h"

class CPlimoDoc;
class IKeyboardWizard;
class QDialog;
class QWidget;

// Modal runs and choices of the picking dialogs, handed to each by its owner (the terminal's
// picking host, the tool, a test); tests answer them without a window. An empty member means
// exec() and the desktop's file dialog.
struct PickingUiHooks {
  // A modal dialog of this area (additional conditions, results, details, stock chooser).
  std::function<int(QDialog&)> runModal;
  // Save (true) or open a "*.TJZ" file; empty when cancelled.
  std::function<std::string(QWidget* parent, bool save)> chooseSetFile;
  // What the dialogs' formula trees and notes run with.
  FormulaUi formulas;

  int Run(QDialog& dialog) const;
};

// Where a picking dialog's 显示牌 hands its picked stocks (the frame's MSG_SET_PICKED_STOCKS).
using PickedStocksFn = std::function<void(const std::vector<StockListItem>&)>;

// 条件选股 and 条件选股评测, modeless, deleted when closed; typing on their stock lists runs wizard.
QDialog* NewStockPickDialog(CPlimoDoc* doc, const PickingUiHooks& hooks, QWidget* parent, IKeyboardWizard* wizard,
                            PickedStocksFn showPicked);
QDialog* NewPickTestDialog(CPlimoDoc* doc, const PickingUiHooks& hooks, QWidget* parent, IKeyboardWizard* wizard);
// Empties and refills a picking dialog's formula tree after formulas changed.
void RefreshPickDialogTree(QDialog* dialog);
// Fills in the formula manager's 公式导出 and the formula editor's 其它公式 (选择指标) of `ui`;
// the dialogs run with `hooks` (read at each run; null: none) and the formula services they are
// opened with. The hooks outlive `ui`'s use.
void AddFormulaPickDialogs(FormulaUi& ui, const PickingUiHooks* hooks);
