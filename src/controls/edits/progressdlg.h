#pragma once
// The data-receiving window (the terminal's progress interface) and the pick evaluation's
// progress window.
#include <QDialog>
#include <QString>

#include "platform/services.h"

class QLabel;
class QProgressBar;

// Modeless: a status text, a percentage and a bar. The user cannot close it while the owner
// keeps its can-close flag at 0; it deletes itself once closed when made with `new`.
class CDataRecvDlg : public QDialog, public zv::IProgress {
  Q_OBJECT

 public:
  explicit CDataRecvDlg(QWidget* parent = nullptr);
  ~CDataRecvDlg() override;

  void SetProgress(const QString& text, int percent);
  // Shows the warning and keeps the window while the can-close flag is 0.
  bool OnClose();
  void SetCanClose(bool can) { m_canClose = can ? 1 : 0; }
  int CanClose() const { return m_canClose; }
  QString StatusText() const { return m_status; }
  QString PercentText() const { return m_percent; }
  int BarValue() const;
  // The bar alone: owners that report no text hide the status and percentage lines.
  void HideTexts();

  // IProgress: Begin shows the window and locks it, Step moves the bar (position of the
  // total given to Begin), End unlocks and closes it. Nothing here can cancel a transfer.
  void Begin(const std::string& title, int total) override;
  void Step(int position, const std::string& text) override;
  bool Cancelled() override { return false; }
  void End() override;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void accept() override;
  void reject() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QString m_status;
  QString m_percent;
  int m_canClose = 1;
  int m_total = 100;
  QProgressBar* m_bar = nullptr;
  QLabel* m_statusLabel = nullptr;
  QLabel* m_percentLabel = nullptr;
};

class CProgressDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CProgressDlg(QWidget* parent = nullptr, const QString& caption = QString());
  // Ignored when both bounds are 0 or less and upper is below lower.
  void SetRange(int lower, int upper, bool update);
  // Only a position from lower to upper inclusive is taken.
  void SetPos(int pos);
  void SetFull() { SetPos(m_upper); }
  void Close() { QDialog::accept(); }
  int Lower() const { return m_lower; }
  int Upper() const { return m_upper; }
  int Pos() const { return m_pos; }
  QProgressBar* Bar() const { return m_bar; }

 private:
  int m_lower = 0;
  int m_upper = 100;
  int m_pos = 0;
  QProgressBar* m_bar = nullptr;
};
