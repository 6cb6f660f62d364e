#pragma once
// Page "导出数据": day or five-minute bars of the chosen exchanges into an exchange file. Its
// work is CDataExport.
#include <QWidget>
#include <memory>

#include "datamaint/maintcommon.h"
#include "datastore/maintenance/dataexport.h"

class QComboBox;
class QDateTimeEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class CExportData : public QWidget {
 public:
  // Exports the bars of klines.
  explicit CExportData(CKlineFileSet& klines, QWidget* parent = nullptr);
  ~CExportData() override;

  void OnSelchangeFileType();
  void OnBrowse();
  void OnExport();
  ExportOptions Options() const;

  QComboBox* m_fileType;
  QComboBox* m_format;
  zvmaint::CExchangeList* m_markets;
  QRadioButton* m_recent;
  QSpinBox* m_days;
  QRadioButton* m_period;
  QDateTimeEdit* m_from;
  QDateTimeEdit* m_to;
  QLineEdit* m_fileName;
  QProgressBar* m_progressBar;
  QPushButton* m_button;

 private:
  CKlineFileSet& m_klines;
  std::unique_ptr<zvmaint::CPageProgress> m_progress;
  bool m_running = false;
};
