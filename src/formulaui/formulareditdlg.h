#pragma once
// The formula editor: name, description, password, common flag, up to 8 parameters, the
// horizontal lines of an indicator and the formula text with its colouring, tips, test and
// store. CIndicatorEditDlg is the indicator form with the note button. The rules are
// formula/formulaedit.h; this is the window around them.
#include <QDialog>
#include <string>
#include <vector>

#include "formula/formulaedit.h"
#include "formulaui/formulaui.h"

class CFormularTipEdit;
class CNumericEdit;
class CPlimoDoc;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class CFormulaHighlighter;

class CFormularEditDlg : public QDialog {
 public:
  CFormularEditDlg(CPlimoDoc* doc, const FormulaUi& ui, QWidget* parent = nullptr, bool indicatorTemplate = false);
  ~CFormularEditDlg() override;

  // Set by the caller before OnInitDialog.
  int m_nEditKind = EDIT_KIND_CONDITION;
  int m_nIndex = -1;
  int m_nPeriod = -1;
  std::string m_strKindText;  // GBK group
  // The stored formula after OK (owned by the document's list).
  CFormularContent* m_pFormular = nullptr;

  void OnInitDialog();
  // Test (测试公式): true when it passed; result text, focus and selection as the test says.
  bool OnTestFormular();
  void OnOK();
  void OnInsertFunction();
  void OnPasswordCheck();
  void OnRestoreDefault();
  void OnOtherFormular();
  void OnPeriods();
  void OnParamWizard();
  void OnNote();
  void OnTabChange(int tab);
  // Colours the formula text by the engine's tokens (after each change while enabled).
  void Recolour();

  // For tests and the render fixture.
  QLineEdit* NameEdit() const { return m_name; }
  QLineEdit* ParamEdit(int visibleRow, int column) const;
  CFormularTipEdit* TextEdit() const { return m_text; }
  QLineEdit* LineEdit() const { return m_lines; }
  QLabel* ResultLabel() const { return m_result; }
  QTabBar* ParamTabs() const { return m_tabs; }
  QPushButton* Button(int id) const;
  const FormularEditState& State() const { return m_state; }
  const FormularTestResult& LastTest() const { return m_test; }
  const std::vector<FormularColourRun>& ColourRuns() const { return m_runs; }

 private:
  void ReadControls();
  void UpdateControls();
  void ShowRows();
  void StoreVisibleRows();
  void FocusError();

  CPlimoDoc* m_doc;
  FormulaUi m_ui;
  bool m_indicatorTemplate;
  bool m_inited = false;
  bool m_colouring = false;
  int m_tab = 0;
  FormularEditState m_state;
  FormularTestResult m_test;
  std::vector<FormularColourRun> m_runs;
  QString m_caption;

  QLineEdit* m_name;
  QCheckBox* m_password;
  QLineEdit* m_passwordEdit;
  QLineEdit* m_description;
  QLineEdit* m_group;
  QCheckBox* m_common;
  QRadioButton* m_main;
  QRadioButton* m_sub;
  QTabBar* m_tabs;
  QLineEdit* m_rows[4][4];  // visible row, column name/max/min/default
  CFormularTipEdit* m_text;
  CFormulaHighlighter* m_highlighter;
  QLineEdit* m_lines;
  QLabel* m_linesLabel;
  QLabel* m_result;
  QPlainTextEdit* m_note;
  QLabel* m_noteLabel;
  QComboBox* m_term;
  std::vector<std::pair<int, QPushButton*>> m_buttons;
};

class CIndicatorEditDlg : public CFormularEditDlg {
 public:
  CIndicatorEditDlg(CPlimoDoc* doc, const FormulaUi& ui, QWidget* parent = nullptr)
      : CFormularEditDlg(doc, ui, parent, true) {
    m_nEditKind = EDIT_KIND_INDICATOR;
  }
};

// Byte positions of a GBK text to character positions of its QString (one per byte, and one
// past the end).
std::vector<int> GbkBytesToChars(const std::string& gbk);
