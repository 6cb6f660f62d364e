#pragma once
// The system parameter page of the options sheet (dialog 224, "系统参数"): the document's
// parameters as the page's copies, checked field by field in the page's order.
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "datastore/document/optionvalues.h"

class CPlimoDoc;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;

class CVekSysSetParameterPage : public QWidget {
 public:
  explicit CVekSysSetParameterPage(CPlimoDoc* doc, QWidget* parent = nullptr);

  // Controls to values in the page's order; at the first failing check: false, the message
  // (UTF-8) and the control's id; the values before it are taken.
  bool SaveData(std::string* message = nullptr, int* failedId = nullptr);
  // The data exchange the sheet runs: on failure tells the user and focuses the control.
  bool Exchange();
  void OnSelchangeStatMode();
  void OnBrowse();
  void ShowStatMode();

  const ParamValues& Values() const { return m_values; }
  QWidget* Control(int id) const;

  // Runs the prepared open-file dialog; tests answer it. Empty = cancelled.
  std::function<QString(QFileDialog&)> runOpenFile;

 private:
  void FillControls();

  CPlimoDoc* m_pDoc;
  ParamValues m_values;
  std::map<int, QLineEdit*> m_edits;
  std::map<int, QLabel*> m_labels;
  QComboBox* m_statCombo;
  QComboBox* m_midCombo;
  QComboBox* m_openCombo;
};
