#pragma once
// Page "导入数据": day and five-minute bars from an exchange file, its pieces, or another
// program's day data, into the K-line store. Its work is CDataImport.
#include <QWidget>
#include <memory>

#include "datamaint/maintcommon.h"
#include "datastore/maintenance/dataimport.h"

class CPlimoDoc;
class QComboBox;
class QDateTimeEdit;
class QPushButton;
class QRadioButton;

class CImportData : public QWidget {
 public:
  // Imports into the document's K-line files, with its stock table.
  explicit CImportData(CPlimoDoc& doc, QWidget* parent = nullptr);
  ~CImportData() override;

  void OnSelchangeFileType();
  void OnSelchangeFormat();
  void OnBrowse();
  // Button 1: starts an import, or asks the running one to stop.
  void OnImport();
  bool Running() const { return m_running; }
  ImportOptions Options() const;

  QComboBox* m_fileType;
  QComboBox* m_format;
  zvmaint::CExchangeList* m_markets;
  QLineEdit* m_source;
  QRadioButton* m_all;
  QRadioButton* m_period;
  QDateTimeEdit* m_from;
  QDateTimeEdit* m_to;
  QProgressBar* m_progressBar;
  QPushButton* m_button;
  std::string m_folder;  // the folder last chosen for folder formats

 private:
  CPlimoDoc& m_doc;
  std::unique_ptr<zvmaint::CPageProgress> m_progress;
  CDataImport* m_work = nullptr;
  bool m_running = false;
};
