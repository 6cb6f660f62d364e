#pragma once
// The back-test's results: statistics per stock with their averages and a summary text
// (统计数据 / 详细列表), and the trades of one stock (条件选股测试明细). They change nothing.
#include <QDialog>

#include "picking/backteststats.h"
#include "pickingui/pickingui.h"  // PickingUiHooks

class CPlimoDoc;
class QPlainTextEdit;
class IKeyboardWizard;
class QTabBar;
class QTableWidget;

class CPickTestResultDlg : public QDialog {
 public:
  // wizard: run for a digit or letter typed on the grid.
  CPickTestResultDlg(const CConditionSet& test, CPlimoDoc* doc, const PickingUiHooks& hooks, QWidget* parent = nullptr,
                     IKeyboardWizard* wizard = nullptr);

  void OnTabChanged(int tab);
  void FillGrid();
  void OnHeadingClicked(int column);
  // A typed digit or letter: the wizard's stock is selected in the grid.
  bool OnTypedChar(char c);
  void SelectStock(const std::string& code, int kind);
  // Enter on a stock row of 详细列表.
  void OpenDetail(int row);
  void accept() override;

  CPickTestStats m_stats;
  const CConditionSet& m_test;
  CPlimoDoc* m_doc;
  PickingUiHooks m_hooks;
  IKeyboardWizard* m_wizard;
  QTabBar* m_tabs;
  QPlainTextEdit* m_text;
  QTableWidget* m_grid;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class CPickTestDetailDlg : public QDialog {
 public:
  explicit CPickTestDetailDlg(QWidget* parent = nullptr);
  void SetResult(const CPickTestResult& result, const std::string& gbkName);
  QTableWidget* m_grid;
};
