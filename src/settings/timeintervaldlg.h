#pragma once
// The interval dialog ("时间间隔设置"): one interval in minutes, 1 to 60. The opener sets
// m_nInterval, runs it and reads m_nInterval after OK.
#include <QDialog>

class QLineEdit;

class CTimeIntervalDlg : public QDialog {
 public:
  explicit CTimeIntervalDlg(QWidget* parent = nullptr);
  int exec() override;  // shows m_nInterval first
  void Step(int delta);  // the up-down control, kept inside 1..60
  void accept() override;
  QLineEdit* Edit() const { return m_edit; }
  int m_nInterval = 1;

 private:
  QLineEdit* m_edit = nullptr;
};

// The nine-pane ranking's question: the interval for a pane, preset; 0 when cancelled.
int AskRankingInterval(int preset, QWidget* parent = nullptr);
