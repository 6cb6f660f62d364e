#pragma once
// 快捷选股: the small modeless window of a picking-scheme run, its progress, its status line and
// 查看, which hands the picked stocks to the frame.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datastore/records.h"

class QLabel;
class QProgressBar;
class QPushButton;

class CQuickSelectDlg : public QDialog {
 public:
  explicit CQuickSelectDlg(QWidget* parent = nullptr);
  ~CQuickSelectDlg() override;

  void SetRange(int n);
  void SetText(const std::string& gbk);
  void SetPos(int i);
  // Takes the picked stocks; 查看 is enabled when there is one.
  void SetResult(std::vector<StockListItem> list);
  void EnableView(bool enable);
  void OnView();
  bool Running() const;

  // Set by the frame: the run is cancelled (Yes to the close question), the window is going
  // (the frame's run fields are cleared), the picked stocks go to the board.
  std::function<void()> cancelRun;
  std::function<void()> closing;
  std::function<void(const std::vector<StockListItem>&)> showPicked;

  std::string m_statusText;
  std::unique_ptr<std::vector<StockListItem>> m_pResult;
  QProgressBar* m_progress;
  QLabel* m_status;
  QPushButton* m_view;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  bool m_viewing = false;
};
