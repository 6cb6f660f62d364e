#pragma once
// Dialogs that choose formulas: 选股器 (one screening formula by name), 导出公式 (formulas
// ticked in the tree written to a "*.ts" file) and 选择指标 (one formula, with 修改公式).
#include <QDialog>
#include <string>

#include "controls/misc/iconlistbox.h"
#include "pickingui/conditiondlgbase.h"
#include "pickingui/pickingui.h"  // AddFormulaPickDialogs

class QLabel;
class QListWidget;
class QLineEdit;
class QCheckBox;
class QPlainTextEdit;

class CStockPickerDlg : public QDialog {
 public:
  explicit CStockPickerDlg(CPlimoDoc* doc, QWidget* parent = nullptr);
  // Lists the document's screening formulas as they are now: the frame keeps one dialog and
  // calls this before every run.
  void OnInitDialog();
  void OnSelchangeList();
  void accept() override;
  CFormularContent* m_pFormula = nullptr;
  CPlimoDoc* m_doc;
  CIconListBox* m_list;  // names in the items' data, drawn by the list
  QLabel* m_description;
};

class CExportFormularDlg : public CConditionDlgBase {
 public:
  CExportFormularDlg(CPlimoDoc* doc, const PickingUiHooks& hooks, QWidget* parent = nullptr);
  void OnInitDialog() override;
  void OnSelchanged();
  void OnExport();
  QCheckBox *m_passwordCheck, *m_fullCheck;
  QLineEdit *m_password, *m_shortText;
  QPlainTextEdit *m_noteText, *m_sourceText;
};

class CSelectIndicatorDlg : public CConditionDlgBase {
 public:
  CSelectIndicatorDlg(CPlimoDoc* doc, const PickingUiHooks& hooks, QWidget* parent = nullptr,
                      bool indicatorsOnly = false);
  void OnInitDialog() override;
  void OnSelchanged();
  void OnModify();
  void accept() override;
  CFormularContent* GetSelectedFormular() const { return m_pCurFormula; }
  int m_indicatorsOnly = 0;
  QPushButton *m_modifyButton, *m_noteButton;
};

