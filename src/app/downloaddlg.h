#pragma once
// Dialog 457 "数据下载": the range and periods of a history download, its start/cancel button,
// progress and status. The download itself (frame side included) is the CKlineDownload it owns;
// the dialog only shows what that tells it and forwards the button, the close and a polling
// timer that drives the retry (every 5 s) and the frame's 2,000,000 ms time-out.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

#include "net/klinedownload.h"

class QCheckBox;
class QDate;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
namespace zv::net {
class KlineDownloadTimer;
}

class CDownloadDlg : public QDialog, public IDownloadUi {
  Q_OBJECT
 public:
  enum { IDD = 457 };

  // The bars go to klines; vault: the proxy password's (null: none).
  CDownloadDlg(IDownloadHost& host, CKlineFileSet& klines, QWidget* parent = nullptr, IPasswordVault* vault = nullptr);
  ~CDownloadDlg() override;

  CKlineDownload& Download() { return m_download; }
  void SetStartDate(int32_t t);
  void SetEndDate(int32_t t);
  void SetPeriods(bool day, bool min5);
  void SetCloseWhenDone() { m_download.SetCloseWhenDone(); }
  bool IsCloseWhenDone() const { return m_download.IsCloseWhenDone(); }
  bool IsRunning() const { return m_download.IsRunning(); }
  void SetStartButton(bool idle) { m_download.SetStartButton(idle); }

  // Button 1255.
  void OnStart();
  QString StatusText() const;
  QString ServerText() const;

  // IDownloadUi
  void SetStatusText(const std::string& gbk) override;
  void ShowStartButton(bool running) override;
  void SetProgress(int64_t position, int64_t total) override;
  void SetServerText(const std::string& gbk) override;
  void EndDialog(int code) override;
  std::string KindDisplayName(int kind) override;
  void TellUser(const zv::Notice& notice) override;
  bool ConfirmCancel(const std::string& question, const std::string& caption) override;

  QDateEdit* m_startEdit = nullptr;  // 1134
  QDateEdit* m_endEdit = nullptr;    // 1011
  QCheckBox* m_dayBox = nullptr;     // 1268
  QCheckBox* m_min5Box = nullptr;    // 1269
  QCheckBox* m_shBox = nullptr;      // 1106
  QCheckBox* m_szBox = nullptr;      // 1105
  QPushButton* m_startButton = nullptr;  // 1255
  QProgressBar* m_progress = nullptr;    // 1062
  QLabel* m_status = nullptr;            // 1251
  QLabel* m_note = nullptr;              // 1283
  QLabel* m_server = nullptr;            // 1284

 public slots:
  // The close: a running download is cancelled only when the user agrees.
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void ReadControls();

  CKlineDownload m_download;
  std::unique_ptr<zv::net::KlineDownloadTimer> m_timer;
  bool m_initialised = false;
};
