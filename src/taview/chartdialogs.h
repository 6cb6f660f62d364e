#pragma once
// The technical-analysis view's dialogs: simulated bars and usable periods, the indicator
// parameters, range and period statistics, the data export, the fixed value ranges, the note
// text box and the K-line pattern list. Their rules without pixels are in chartdialoglogic.h;
// the view opens them from its command table (klinecommands.h).
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chart/klineviewbase.h"
#include "taview/chartdialoglogic.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;
class CFormularContent;
class CPlimoKlineShowView;

// 增加模拟K线: appends made-up bars behind the shown stock's own bars; stays open for more.
class CAddSimKlineDlg : public QDialog {
 public:
  explicit CAddSimKlineDlg(CPlimoKlineShowView* view);
  SimKlineFields Fields() const;
  void SetFields(const SimKlineFields& f);
  // 增加: validates, adds the bars and shows the stock again; false when nothing was added.
  bool OnAdd();

  QLineEdit* m_open;
  QLineEdit* m_high;
  QLineEdit* m_low;
  QLineEdit* m_close;
  QLineEdit* m_volume;
  QLineEdit* m_amount;
  QLineEdit* m_bid;
  QLineEdit* m_ask;
  QSpinBox* m_count;
  QDateTimeEdit* m_start;

 private:
  CPlimoKlineShowView* m_view;
};

// 修改指标参数: the parameters of window w's indicator, tried on the chart as they are typed.
class CIndicatorParamDlg : public QDialog {
 public:
  CIndicatorParamDlg(CPlimoKlineShowView* view, int window, QPoint at);
  CFormularContent* Formula() const { return m_formula; }
  int ParamCount() const { return m_count; }
  QLineEdit* Edit(int i) const { return m_edits[static_cast<size_t>(i)]; }
  // The buttons.
  void OnRestoreDefaults();  // 恢复缺省
  void OnSetDefaults();      // 设为缺省: restores and closes
  void OnCloseWindow();      // 关闭窗口: stores (limits enforced), saves the library, closes
  QCheckBox* m_perPeriodCheck;

 protected:
  void reject() override;  // Esc and the close box: as 设为缺省

 private:
  void OnEdited(int i);
  CPlimoKlineShowView* m_view;
  CFormularContent* m_formula = nullptr;
  int m_window, m_count = 0;
  float m_opening[8] = {};
  bool m_initialised = false;
  std::array<QLabel*, 8> m_labels{};
  std::array<QLineEdit*, 8> m_edits{};
  std::array<QSpinBox*, 8> m_spins{};
};

// The range statistics of one indicator line (modeless).
class CTimeRangeDlg : public QDialog {
 public:
  explicit CTimeRangeDlg(CPlimoKlineShowView* view);
  ~CTimeRangeDlg() override;
  // The range from the mouse selection (false) or the pickers (true); the average, or -1.
  float Calculate(bool fromPickers);
  int m_window = 0;
  int m_period;
  RangeStats m_stats;
  int m_first = -1, m_last = -1;
  QDateTimeEdit* m_startPicker;
  QDateTimeEdit* m_endPicker;
  QComboBox* m_lines;
  QLineEdit* m_fields[5];  // count, sum, average, maximum, minimum

 private:
  CPlimoKlineShowView* m_view;
  bool m_filling = false;
};

// 输出数据: window w's data in a grid and in a tab-separated file.
class COutputDataDlg : public QDialog {
 public:
  COutputDataDlg(CPlimoKlineShowView* view, int window);
  // 复制到excel: asks for the file and writes it; false when nothing was written.
  bool OnCopyToExcel();
  const std::vector<std::vector<std::string>>& Rows() const { return m_rows; }
  QTableWidget* m_grid;
  // The save dialog (empty: cancelled); tests answer it.
  std::function<std::string()> m_askFileName;

 private:
  std::vector<std::vector<std::string>> m_rows;  // UTF-8
};

// 设置图形的最大值、最小值: fixed value ranges of the windows for the pan mode.
class CChartRangeDlg : public QDialog {
 public:
  explicit CChartRangeDlg(CPlimoKlineShowView* view);
  void accept() override;
  QLineEdit* m_max[5];
  QLineEdit* m_min[5];

 private:
  CPlimoKlineShowView* m_view;
  int m_windows;
};

// The borderless text box of the note tool.
class CInputBoxDlg : public QDialog {
 public:
  CInputBoxDlg(QWidget* parent, QPoint screen);
  std::string Text() const;  // UTF-8, the edit's whole text
  QLineEdit* m_edit;

 private:
  void OnChanged();
  std::string m_held;  // GBK
};

// K线组合: the pattern formulas; the chosen one marks the bars where it holds.
class CKlinePatternListDlg : public QDialog {
 public:
  explicit CKlinePatternListDlg(CPlimoKlineShowView* view);
  ~CKlinePatternListDlg() override;
  void SelectPattern(const CFormularContent* formula);
  CFormularContent* SelectedPattern() const;
  // The bars (indexes) whose pattern output reaches 0.1, from the visible bars.
  std::vector<int> MarkedBars() const;
  void DrawPatternMarks(QPainter& p) const;
  // The frame's active view changed: hidden under a view of another kind, shown again with its
  // own chart (not on the minute chart, which has no bars to mark).
  void OnActiveViewChanged(QWidget* active);
  QListWidget* m_list;
  int m_lineCount = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CPlimoKlineShowView* m_view;
};

// 时段统计 (modeless): the chart engine's statistics between two moments.
class CPeriodStatDlg : public QDialog, public PeriodStatFields {
 public:
  CPeriodStatDlg(CPlimoKlineShowView* view, int mode);
  ~CPeriodStatDlg() override;
  // Shows the strings the statistics wrote.
  void ShowValues();
  // A picker changed: the new moment, the statistics again.
  void OnPickerChanged(bool last);
  int m_mode;  // 0 K-line chart, 1 minute chart
  int m_period;
  QDateTimeEdit* m_from;
  QDateTimeEdit* m_to;
  QLineEdit* m_values[12];  // in the order of the fields below

 private:
  CPlimoKlineShowView* m_view;
};
