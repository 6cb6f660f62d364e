#pragma once
// The small formula dialogs: the password asked before a protected formula opens, a formula's
// note (read-only or editable), and the choice of the common indicators.
#include <QDialog>
#include <string>
#include <vector>

class CPlimoDoc;
class CFormularContent;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

// 请输入密码: OK only when the typed text equals the expected password byte for byte.
class CFormularPasswordDlg : public QDialog {
 public:
  explicit CFormularPasswordDlg(QWidget* parent = nullptr);
  std::string m_strExpected;  // GBK; never shown nor logged
  QLineEdit* Edit() const { return m_edit; }
  void OnOK();

 private:
  QLineEdit* m_edit;
};

// 公式注释: the text is read-only unless m_bReadOnly is cleared.
class CFormularNoteDlg : public QDialog {
 public:
  explicit CFormularNoteDlg(QWidget* parent = nullptr);
  std::string m_strText;  // GBK, set before and read after the dialog
  uint8_t m_bReadOnly = 1;
  QPlainTextEdit* Edit() const { return m_edit; }
  void OnOK();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QPlainTextEdit* m_edit;
};

// The common-indicator choice without a window: one flag per indicator of the list.
class CCommonIndicatorModel {
 public:
  explicit CCommonIndicatorModel(const std::vector<CFormularContent*>& list);
  // Sets the flags of the rows (indexes of the whole list); returns the names already common.
  std::vector<std::string> Add(const std::vector<int>& rows);
  // Clears the flag of the first indicator of each name.
  void Remove(const std::vector<std::string>& names);
  // The common names in list order.
  std::vector<std::string> CommonNames() const;
  // Writes the flags into the formulas.
  void Apply() const;
  const std::vector<int>& Flags() const { return m_flags; }

 private:
  const std::vector<CFormularContent*>& m_list;
  std::vector<int> m_flags;
};

class CCommonIndicatorDlg : public QDialog {
 public:
  CCommonIndicatorDlg(CPlimoDoc* doc, QWidget* parent = nullptr);
  QListWidget* AllList() const { return m_all; }
  QListWidget* CommonList() const { return m_common; }
  void OnAdd();
  void OnRemove();
  void OnOK();

 private:
  void RebuildCommon();
  CPlimoDoc* m_doc;
  CCommonIndicatorModel m_model;
  QListWidget* m_all;
  QListWidget* m_common;
};
