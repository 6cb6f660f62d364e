#pragma once
// What other areas call of the formula management: the editor for one formula, the manager,
// a formula's note, and the services their owner hands them (modal runs, file choices, the
// listener told after formulas changed, the picking dialogs they open). Names are GBK.
#include <functional>
#include <string>

class CFormularContent;
class CPlimoDoc;
class QDialog;
class QString;
class QWidget;

struct FormulaUi;

// Runs a modal dialog of this area and returns its result code; tests drive the dialog instead.
using FormulaDialogRunner = std::function<int(QDialog& dialog)>;

// File choices of the imports and exports: save or open, the filter, the start folder and the
// proposed file name. Returns the chosen path, empty when cancelled.
using FormulaFileChooser =
    std::function<QString(QWidget* parent, bool save, const QString& filter, const QString& folder,
                          const QString& fileName)>;

// Told after formulas or their groups changed (open picking dialogs refill their trees) and
// after the manager closed with 关闭 (charts show the current stock again).
struct FormulaChangeListener {
  std::function<void()> refreshPickDialogs;
  std::function<void()> refreshCharts;
  // The period of the first open chart, -1 when none (the period the editor shows values of).
  std::function<int()> firstChartPeriod;
};

// The manager's 公式导出: the formula export dialog of the picking dialogs, given the services
// the manager runs with.
using FormulaExportDialog = std::function<void(QWidget* parent, CPlimoDoc* doc, const FormulaUi& ui)>;

// The editor's 其它公式: the picking dialogs' 选择指标 over every kind, giving the chosen formula
// (null when cancelled).
using FormulaSelectDialog = std::function<CFormularContent*(QWidget* parent, CPlimoDoc* doc, const FormulaUi& ui)>;

// What the formula dialogs ask of their owner (the terminal's formula host, the tool, a test),
// handed to every entry function and dialog of this area. An empty member means the plain
// behaviour: exec(), the desktop's file dialog, nobody told, 公式导出 and 其它公式 greyed.
struct FormulaUi {
  FormulaDialogRunner runDialog;
  FormulaFileChooser chooseFile;
  FormulaChangeListener listener;
  FormulaExportDialog exportDialog;
  FormulaSelectDialog selectDialog;

  int Run(QDialog& dialog) const;
  QString ChooseFile(QWidget* parent, bool save, const QString& filter, const QString& folder,
                     const QString& fileName) const;
  void RefreshPickDialogs() const;
  void RefreshCharts() const;
  int FirstChartPeriod() const;
};

// The formula manager (公式管理), modal.
void OpenFormulaManager(QWidget* parent, CPlimoDoc* doc, const FormulaUi& ui);

// A formula's note read-only (公式注释); false when there is no such formula.
bool ShowFormulaNote(QWidget* parent, const FormulaUi& ui, CPlimoDoc* doc, int kind, const std::string& name);

// The same for a formula the caller holds (the chart's 指标用法 / note command).
bool ShowFormulaNote(QWidget* parent, const FormulaUi& ui, const CFormularContent* formula);
