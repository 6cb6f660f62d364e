#pragma once
// The chart view's small windows beside the side panel: the tick trades table, the data
// window following the cross-hair, and the flame-line settings of the cost distribution.
// Their rules without pixels are in panedialoglogic.h.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <vector>

#include "formula/chipmodel.h"
#include "taview/panedialoglogic.h"

class CPlimoKlineShowView;
class QComboBox;
class QLineEdit;
class QTabBar;
class QFrame;
class QSpinBox;

// "分笔成交": the day's ticks of one view, column after column. The view owns it: the dialog
// goes with its view and never reads a closed one.
class CTickTradeDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CTickTradeDlg(QWidget* parent = nullptr);
  void SetView(CPlimoKlineShowView* view);
  CPlimoKlineShowView* View() const { return m_pView.data(); }
  void Refresh();
  bool IsAtEnd() const;
  // The table into an image of the client size (the paint and the tests).
  void PaintTable(QPainter& p);

  int32_t m_nRow = 0, m_nCol = 0, m_nOffset = 0;
  int32_t m_nRequestOffset = -1;  // -1 follows the newest ticks

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QPointer<CPlimoKlineShowView> m_pView;
};

// The data window: the values of the bar or minute under the cross-hair. Closing it (Esc,
// the close box) switches the view's cross-hair off; it is only hidden.
class CDataWindowDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CDataWindowDlg(CPlimoKlineShowView* view, QWidget* parent = nullptr);
  // The rows of the view's chart now (minute chart in period 0); empty without a record or
  // without bars.
  std::vector<DataWindowRow> Rows() const;
  int RowHeight() const;
  void Place();  // at (100, 280), 148 wide, twelve rows high

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  void accept() override {}

 private:
  void CrossHairOff();
  CPlimoKlineShowView* m_pView;
};

// "增加数据": the days and colour of a new flame line.
class CFlameAddDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CFlameAddDlg(QWidget* parent = nullptr);
  uint32_t m_colour = 0;  // COLORREF
  int m_days = 10;
  QSpinBox* m_pDays = nullptr;
  // The colour dialog (starts at black); tests answer it. false when cancelled.
  std::function<bool(uint32_t*)> m_chooseColour;
  void OnSetColour();
  void accept() override;
};

// "火焰山设置": both flame-line sets; OK writes "chengben.che".
class CFlameSetDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CFlameSetDlg(QWidget* parent = nullptr);
  void OnSelchangeTab(int tab);
  void OnSelchangeLine(int entry);
  void OnAddLine();
  void OnDeleteLine();
  void accept() override;
  std::vector<CFlameLine>& CurrentSet();
  // Runs the add dialog (exec()); tests drive it instead.
  std::function<int(CFlameAddDlg&)> m_runAdd;

  CChipSettings m_settings;
  QTabBar* m_pTab = nullptr;
  QComboBox* m_pLines = nullptr;
  QLineEdit* m_pDays = nullptr;
  QFrame* m_pSwatch = nullptr;

 private:
  void ShowLine();
};
