#pragma once
// The import prompt (overwrite a formula of the same name?), the spin edit laid over a value of
// the parameter view, and the read-only text with a copy button.
#include <QDialog>
#include <QWidget>
#include <string>

#include "formula/formulaexchange.h"
#include "formulaui/formulaui.h"

class CNumericEdit;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;

// 导入公式: m_nResult 1 overwrite, 0 keep, 2 overwrite all.
class CImportFormularDlg : public QDialog {
 public:
  explicit CImportFormularDlg(QWidget* parent = nullptr);
  std::string m_strPrompt;  // GBK: name + "公式已存在，是否要覆盖？"
  int m_nResult = 0;
  void OnOverwrite();
  void OnKeep();
  void OnOverwriteAll();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QLabel* m_prompt;
};

// The import's question through CImportFormularDlg; install while an import runs.
class CImportFormularPrompt : public IImportFormularPrompt {
 public:
  CImportFormularPrompt(QWidget* parent, const FormulaUi& ui) : m_parent(parent), m_ui(ui) {}
  int AskOverwrite(const std::string& text) override;

 private:
  QWidget* m_parent;
  const FormulaUi& m_ui;
};

// A borderless child with a numeric edit and up and down arrows; never closes itself.
class CSpinEditDlg : public QWidget {
 public:
  explicit CSpinEditDlg(QWidget* parent);
  std::string GetText() const;
  // The edit shows text; the arrows step within lower..upper.
  void SetValue(const std::string& text, int lower, int upper);
  void FocusEdit();
  CNumericEdit* Edit() const { return m_edit; }
  void StepBy(int steps);

 protected:
  void keyPressEvent(class QKeyEvent* e) override;

 private:
  CNumericEdit* m_edit;
  QToolButton* m_up;
  QToolButton* m_down;
  int m_lower = -1000, m_upper = 1000;
};

// A read-only text (another formula's source) that 拷贝 copies to the clipboard.
class CTextCopyDlg : public QDialog {
 public:
  explicit CTextCopyDlg(QWidget* parent = nullptr);
  std::string m_strText;     // GBK
  std::string m_strCaption;  // GBK
  QPlainTextEdit* Edit() const { return m_edit; }
  void OnCopy();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QPlainTextEdit* m_edit;
};
