#pragma once
// 参数优化: the parameters of a formula with their steps, ranges and optimise marks, the rounds
// and the holding period, the run with its progress and the result text. The search itself is
// CParamOptimizer (picking/paramoptimize.h).
#include <QDialog>
#include <QPointer>
#include <vector>

#include "datastore/document/pickingstate.h"
#include "formula/formularcontent.h"
#include "picking/paramoptimize.h"
#include "pickingui/pickingui.h"  // PickingUiHooks

class CPlimoDoc;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

class CParamOptimizeDlg : public QDialog {
 public:
  explicit CParamOptimizeDlg(CPlimoDoc* doc, QWidget* parent = nullptr);
  ~CParamOptimizeDlg() override;

  // False after telling the user when the target cannot be optimised.
  bool SetOptimizeTarget(const ConditionItem* condition, const KlineRecord* bars, int count, CFormularContent* formula,
                         int period, TickList* ticks, const std::vector<StockListItem>& stocks);
  // The condition dialogs' way: a run started at once; 1 when it completed and the user took
  // the values into the condition.
  static int OptimizeCondition(CPlimoDoc* doc, const PickingUiHooks& hooks, ConditionItem* condition,
                               const std::vector<StockListItem>& stocks, QWidget* parent = nullptr);

  void OnInitDialog();
  void OnRunButton();
  int RunOptimize();
  void OnListClick(int row, int column);
  void OnOK();
  // The list into the formula and the settings copy; false when the rounds are out of range.
  bool ApplyList();
  // Refused while a run goes on; puts back what OK did not keep.
  void reject() override;

  CParamOptimizer m_opt;
  CPlimoDoc* m_doc;
  // The document's settings copy ("data\ParamSetting.par"); the dialog's own without a document.
  ParamSettingRecord m_ownSettings = FreshParamSettings();
  ParamSettingRecord& m_settings;
  uint8_t m_done = 0;
  uint8_t m_autoRun = 0;
  int m_checkValue = 0;
  // The trial values of the last completed run: 取消 takes them out of the formula again.
  float m_found[FORMULAR_MAX_PARAMS] = {};
  QTableWidget* m_list;
  QLineEdit *m_rounds, *m_hold;
  QCheckBox* m_check;
  QPushButton* m_runButton;
  QProgressBar* m_progress;
  QPlainTextEdit* m_result;
  QTimer* m_timer;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  // What of the formula the dialog changes: trials, and the list's steps and marks.
  struct FormulaState {
    uint8_t trialFlag = 0;
    float trialValues[FORMULAR_MAX_PARAMS] = {};
    float step[FORMULAR_MAX_PARAMS] = {};
    uint8_t optimize[FORMULAR_MAX_PARAMS] = {};
    bool operator==(const FormulaState&) const = default;
  };
  FormulaState StateOfFormula() const;
  // Trials only, or the list's steps and marks too; charts are told when anything changed.
  void PutBack(const FormulaState& state, bool listToo);
  // The state to put back, and trial values to start from when none are in use.
  void TakeFormula(bool fromCondition, int period);
  // The formula stamp moves when the formula differs from what the charts were last told.
  void TellCharts();
  bool ReadControls();
  void ShowResultText(const std::string& gbk);
  bool m_initialised = false;
  FormulaState m_kept;  // as the dialog found the formula, or as OK last kept it
  FormulaState m_told;  // as the charts last saw it
};
