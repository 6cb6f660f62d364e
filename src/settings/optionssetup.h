#pragma once
// The setup page of the options sheet (dialog 321, "系统设置"): sixteen switches as copies.
#include <QWidget>
#include <map>

#include "datastore/document/optionvalues.h"

class CPlimoDoc;
class QCheckBox;
class QRadioButton;

class CSYSSETUP : public QWidget {
 public:
  explicit CSYSSETUP(CPlimoDoc* doc, QWidget* parent = nullptr);
  // Controls to values (nothing to check).
  void SaveData();
  const SetupValues& Values() const { return m_values; }
  QCheckBox* Check(int id) const { return m_checks.at(id); }
  QRadioButton* m_chartStyle[3];  // 1096, 1097, 1020
  QRadioButton* m_chartCount[2];  // 1098, 1099

 private:
  SetupValues m_values;
  std::map<int, QCheckBox*> m_checks;
};
