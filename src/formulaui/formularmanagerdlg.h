/*
 * Declares the formula manager dialog. Its selection fields are public and are refreshed from the
 * tree by OnSelChangedTree, and Button looks up each button by the numeric id it was created with.
 */
#pragma once
// 公式管理: the formula tree with the tabs 分类, 全部, 常用, the buttons around it and the note
// of the selected formula.
#include <QDialog>
#include <string>

#include "formulaui/formulaui.h"

class CFormularContent;
class CFormularTreeCtrl;
class CPlimoDoc;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;

class CFormularManagerDlg : public QDialog {
 public:
  CFormularManagerDlg(CPlimoDoc* doc, const FormulaUi& ui, QWidget* parent = nullptr);

  CFormularTreeCtrl* Tree() const { return m_tree; }
  QTabBar* Tabs() const { return m_tabs; }
  QPushButton* Button(int id) const;
  QPlainTextEdit* NoteEdit() const { return m_noteEdit; }

  void OnInitDialog();
  void OnTabChange(int tab);
  void OnSelChangedTree();
  void OnNewFormular();
  void OnModifyFormular();
  void OnDeleteFormular();
  void OnImport();
  void OnCommonIndicators();
  void OnOK();
  void OnCancel();

  std::string m_strDescription;  // GBK
  std::string m_strNote;         // GBK
  // Holds -1 - kind when the selection lies under a kind root; the range that enables 新增公式 is
  // checked against it.
  int m_curRootData = -1;
  // Points into the document's formula list and is not owned here; OnSelChangedTree resets it on
  // every selection change.
  CFormularContent* m_pCurFormular = nullptr;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void SaveLibraries();
  void ShowTexts();
  CPlimoDoc* m_doc;
  FormulaUi m_ui;
  CFormularTreeCtrl* m_tree;
  QTabBar* m_tabs;
  QLineEdit* m_description;
  QPlainTextEdit* m_noteEdit;
  std::vector<std::pair<int, QPushButton*>> m_buttons;
};
