#pragma once
// 模板另存为: saves the chart's indicator list as a named template and manages the list of
// templates (rename, delete, move, import and export of "*.mt" files).
#include <QDialog>
#include <string>

#include "formulaui/formulaui.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class CTemplateSaveDlg : public QDialog {
 public:
  explicit CTemplateSaveDlg(const FormulaUi& ui, QWidget* parent = nullptr);
  std::string m_strFormulas;  // GBK comma list of the chart's indicators, set before the run

  QLineEdit* NameEdit() const { return m_name; }
  QListWidget* List() const { return m_list; }
  void OnOK();
  void OnModify();
  void OnDelete();
  void OnMoveUp();
  void OnMoveDown();
  void OnImport();
  void OnExport();
  void Reload(int select);

 private:
  FormulaUi m_ui;
  QLineEdit* m_name;
  QListWidget* m_list;
};
