#pragma once
// Dialog 3211: the name of a new condition-result list, offered as the first free "条件股N".
#include <QDialog>
#include <string>

class CPlimoDoc;
class QLineEdit;

// The first "条件股" + n (n = 1, 2, ...) that names none of the document's lists (GBK).
std::string DefaultConditionListName(const CPlimoDoc& doc);
// The typed name (UTF-8, at most 10 characters) without its blanks, as GBK; "" when nothing is left.
std::string CleanConditionListName(const std::string& utf8);

class CNewCondBlockDlg : public QDialog {
 public:
  CNewCondBlockDlg(const CPlimoDoc* doc, QWidget* parent = nullptr);
  QLineEdit* Edit() const { return m_edit; }
  // An empty or all-blank name is refused ("板块名不能为空") and the dialog stays open.
  void accept() override;
  std::string m_strName;  // GBK, after OK

 private:
  QLineEdit* m_edit = nullptr;
};
