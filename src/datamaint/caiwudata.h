#pragma once
// Page "财务数据": one stock's 33 financial values; export to and import from the financial
// files; extraction from the F10 texts. Its work is in datastore/maintenance/caiwufile.h.
#include <QWidget>
#include <memory>

#include "datamaint/maintcommon.h"

class CPlimoDoc;
class QLabel;
class QPushButton;
class QTreeWidget;

class CCaiwuData : public QWidget {
 public:
  // wizard: run for a character typed into the code field.
  explicit CCaiwuData(CPlimoDoc& doc, IKeyboardWizard* wizard = nullptr, QWidget* parent = nullptr);
  ~CCaiwuData() override;

  // The stock-code field changed.
  void ShowStock();
  void ExportFile(const std::string& path);
  void ImportFile(const std::string& path);
  void AutoExtract();

  QTreeWidget* m_list;
  zvmaint::CStockCodeEdit* m_code;
  QLabel* m_name;
  QPushButton* m_extract;
  QPushButton* m_import;
  QPushButton* m_export;
  QProgressBar* m_progressBar;
  QLabel* m_status;

 private:
  CPlimoDoc& m_doc;
  std::unique_ptr<zvmaint::CPageProgress> m_progress;
};
