#pragma once
// Page "数据整理": removes invalid bars from the K-line files by the chosen tests, or compacts
// their indexes. Its work is CDataCleanup.
#include <QWidget>
#include <memory>

#include "datamaint/maintcommon.h"
#include "datastore/maintenance/datacleanup.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;

class CClearData : public QWidget {
 public:
  // Cleans or compacts the bars of klines.
  explicit CClearData(CKlineFileSet& klines, QWidget* parent = nullptr);
  ~CClearData() override;

  void OnSelchangeMode();
  void OnClean();
  CleanupOptions Options() const;

  QComboBox* m_fileType;
  QComboBox* m_mode;
  zvmaint::CExchangeList* m_markets;
  QCheckBox* m_negativePrice;
  QCheckBox* m_negativeVolume;
  QCheckBox* m_invalidDate;
  QCheckBox* m_brokenOrder;
  QCheckBox* m_inRange;
  QDateTimeEdit* m_from;
  QDateTimeEdit* m_to;
  QProgressBar* m_progressBar;
  QPushButton* m_button;
  QLabel* m_rangeLabel;
  QLabel* m_testsLabel;
  QLabel* m_fromLabel;
  QLabel* m_toLabel;

 private:
  CKlineFileSet& m_klines;
  std::unique_ptr<zvmaint::CPageProgress> m_progress;
  bool m_running = false;
};
