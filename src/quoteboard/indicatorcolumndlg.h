#pragma once
// Dialog 231: defines or edits a user formula column of the quote board (indicator, output line,
// period, parameters) and computes it over the market with "计算".
#include <QDialog>
#include <string>

#include "datastore/records.h"
#include "picking/indicatorcolumn.h"

class CPlimoDoc;
class QComboBox;
class QDoubleSpinBox;
class QPlainTextEdit;
class QProgressBar;
class QTreeWidget;

class CIndicatorColumnDlg : public QDialog {
 public:
  // existing: the definition belongs to the column (its line and period are kept on show).
  CIndicatorColumnDlg(CPlimoDoc* doc, const ConditionItem& item, int columnId, bool existing, QWidget* parent = nullptr);

  // Shows an indicator: its lines, the eleven periods, its note and parameters; without keep
  // the first line and the day period are chosen.
  void ShowFormular(const std::string& name, bool keep);
  // "计算": the choices into m_item, the column computed, the dialog closed with OK.
  void accept() override;
  void reject() override;

  QTreeWidget* IndicatorList() const { return m_list; }
  QComboBox* LineBox() const { return m_lineBox; }
  QComboBox* PeriodBox() const { return m_periodBox; }
  QDoubleSpinBox* Param(int i) const { return m_params[i]; }

  ConditionItem m_item;
  int m_columnId;
  bool m_bExisting;
  std::string m_strLineName;  // GBK
  bool m_bCalculating = false;
  IndicatorColumnPeriod m_period;  // the run's column range when the dialog was made

 private:
  CPlimoDoc* m_pDoc;
  QTreeWidget* m_list = nullptr;
  QComboBox* m_lineBox = nullptr;
  QComboBox* m_periodBox = nullptr;
  QPlainTextEdit* m_note = nullptr;
  QDoubleSpinBox* m_params[8] = {};
  int m_paramCount = 0;
  QProgressBar* m_progress = nullptr;
};

// Dialog 240: recomputes an existing column over every stock kind, up to now, without asking:
// it starts when shown and closes with OK when done.
class CIndicatorCalcDlg : public QDialog {
 public:
  CIndicatorCalcDlg(CPlimoDoc* doc, const ConditionItem& column, int columnId, QWidget* parent = nullptr);

  // The computation itself; the stocks computed (as CalcIndicatorColumn).
  int OnStartColumnCalc();
  void reject() override;
  QProgressBar* Progress() const { return m_progress; }

  ConditionItem m_column;
  int m_columnId;
  bool m_bCalculating = false;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  CPlimoDoc* m_pDoc;
  QProgressBar* m_progress = nullptr;
  bool m_started = false;
};
