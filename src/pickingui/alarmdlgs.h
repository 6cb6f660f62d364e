#pragma once
// The alert dialogs: 预警系统 (conditions, hits, start and stop of the scan), 设置预警条件 on the
// condition base, 预警方法 and the warning popup 预警警告. The scan and the store are the core's
// (picking/alarmscan.h); the frame owns one system dialog and one popup at most.
#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>

#include "picking/alarmscan.h"
#include "pickingui/conditiondlgbase.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

class CAlarmMethodDlg : public QDialog {
 public:
  // sound, popup, keepMonitoring
  CAlarmMethodDlg(const uint8_t (&flags)[3], QWidget* parent = nullptr);
  void Read(uint8_t (&flags)[3]) const;
  QCheckBox *m_sound, *m_popup, *m_keep;
};

class CAlarmConditionDlg : public CConditionDlgBase {
 public:
  CAlarmConditionDlg(CPlimoDoc* doc, const PickingUiHooks& hooks, const CAlarmStore& store,
                     QWidget* parent = nullptr, IKeyboardWizard* wizard = nullptr);
  void OnInitDialog() override;
  void OnStockListChanged() override;
  void LoadCondition(const CAlarmCondition& c);
  void SaveCondition(CAlarmCondition& c) const;
  void OnMethod();
  // 确定's checks; true when the editor may close.
  bool Check();
  void accept() override;

  int m_index = -1;  // the edited condition, -1 new
  uint8_t m_flags[4] = {1, 1, 0, 0};
  std::vector<StockListItem> m_stocks;
  QLineEdit* m_name;
  QPushButton *m_methodButton, *m_addStocks, *m_delStocks;

 private:
  const CAlarmStore& m_store;
};

class CAlarmSystemDlg : public QDialog {
 public:
  // wizard: handed to the condition editor's stock list.
  CAlarmSystemDlg(CAlarmStore& store, CAlarmScan& scan, CPlimoDoc* doc, const PickingUiHooks& hooks,
                  QWidget* parent = nullptr, IKeyboardWizard* wizard = nullptr);
  // "预警%d" with the smallest free number below 1000, empty when all are used.
  static std::string NextAlarmName(const CAlarmStore& store);
  void FormatAlarmHit(int index);
  static QString NowAndChange(float now, float hit);
  void AddConditionRow(int index);
  void RefreshRows();
  void ToggleAlarm();
  void ShowRunState();
  void OnAddCondition();
  void OnEditCondition();
  void OnDeleteCondition();
  void OnClearHits();
  void OnClearAll();
  std::string HitsText() const;  // GBK, tab-separated rows
  // The editor's modal run; tests answer it.
  std::function<int(CAlarmConditionDlg&)> runEditor;

  QTreeWidget *m_conditions, *m_hits;
  QPushButton *m_add, *m_edit, *m_delete, *m_clear, *m_clearAll, *m_toggle, *m_close;

 private:
  bool Refuse();
  CAlarmStore& m_store;
  CAlarmScan& m_scan;
  CPlimoDoc* m_doc;
  PickingUiHooks m_hooks;
  IKeyboardWizard* m_wizard;
  QTimer m_refresh;
};

class CAlarmWarnDlg : public QDialog {
 public:
  explicit CAlarmWarnDlg(QWidget* parent = nullptr);
  void AddLine(const QString& text, int kind);
  // 分析窗口: the chosen (else last) line's code to openChart; false when nothing opened.
  bool OnAnalyse();
  std::function<void(const std::string& code, int kind)> openChart;
  std::function<void()> openSystem;
  QListWidget* m_list;
  QTimer m_life;
};
