#pragma once
// What other areas call of the formula management: the editor for one formula, the manager,
// a formula's note, and the seams tests and the terminal fill in (modal runs, file choices,
// the listener told after formulas changed). Names are GBK.
#include <functional>
#include <string>

class CFormularContent;
class CPlimoDoc;
class QDialog;
class QString;
class QWidget;

// Opens the editor for the formula `name` of kind (FormularKind 0..2) of the document, as the
// tree's 修改公式 does: system-indicator question, password, editor; on OK the libraries are
// saved and the listener told. period: the chart's KlinePeriod (-1 none). True when stored.
// An empty name opens the editor for a new formula of that kind.
bool OpenFormulaEditor(QWidget* parent, CPlimoDoc* doc, int kind, const std::string& name, int period = -1);

// The formula manager (公式管理), modal.
void OpenFormulaManager(QWidget* parent, CPlimoDoc* doc);

// A formula's note read-only (公式注释); false when there is no such formula.
bool ShowFormulaNote(QWidget* parent, CPlimoDoc* doc, int kind, const std::string& name);

// The same for a formula the caller holds (the chart's 指标用法 / note command).
bool ShowFormulaNote(QWidget* parent, const CFormularContent* formula);

// Runs every modal dialog of this area; tests install a runner that drives the dialog and
// returns its result code. nullptr restores exec().
using FormulaDialogRunner = std::function<int(QDialog& dialog)>;
void SetFormulaDialogRunner(FormulaDialogRunner runner);
int RunFormulaDialog(QDialog& dialog);

// File choices of the imports and exports: save or open, the filter, the start folder and the
// proposed file name. Returns the chosen path, empty when cancelled. nullptr restores the
// desktop's file dialog.
using FormulaFileChooser =
    std::function<QString(QWidget* parent, bool save, const QString& filter, const QString& folder,
                          const QString& fileName)>;
void SetFormulaFileChooser(FormulaFileChooser chooser);
QString ChooseFormulaFile(QWidget* parent, bool save, const QString& filter, const QString& folder,
                          const QString& fileName);

// Told after formulas or their groups changed (open picking dialogs refill their trees) and
// after the manager closed with 关闭 (charts show the current stock again). The terminal's
// host installs it.
struct FormulaChangeListener {
  std::function<void()> refreshPickDialogs;
  std::function<void()> refreshCharts;
  // The period of the first open chart, -1 when none (the period the editor shows values of).
  std::function<int()> firstChartPeriod;
};
void SetFormulaChangeListener(FormulaChangeListener listener);
const FormulaChangeListener& FormulaListener();

// The manager's 公式导出: the formula export dialog of the picking dialogs, installed by whoever
// links them (the terminal, the tool); without one the button stays greyed.
using FormulaExportDialog = std::function<void(QWidget* parent, CPlimoDoc* doc)>;
void SetFormulaExportDialog(FormulaExportDialog run);
const FormulaExportDialog& FormulaExportDialogRunner();

// The editor's 其它公式: the picking dialogs' 选择指标 over every kind, giving the chosen formula
// (null when cancelled); installed as the export dialog is, and without one the button stays
// greyed.
using FormulaSelectDialog = std::function<CFormularContent*(QWidget* parent, CPlimoDoc* doc)>;
void SetFormulaSelectDialog(FormulaSelectDialog run);
const FormulaSelectDialog& FormulaSelectDialogRunner();
