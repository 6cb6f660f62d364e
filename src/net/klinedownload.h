#pragma once
// The history download: what the download dialog and the main frame do between them, without
// a window or a timer. The dialog's side (dates, periods, the start/cancel button, the retry
// every 5 s, at most 15 restarts in a row, closing) and the frame's side (the server list,
// the download connection, day bars then five-minute bars, the time-out, cancel, and the
// dates of the last complete download in "cfg\user.cfg"). The batches the server sends are
// written to the K-line files as they arrive.
//
// The Qt dialog owns one object, shows what IDownloadUi is told, forwards its button, close
// and timer (OnTimer, a few times a second; waits are read from zv::Clock()).
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "net/connconfig.h"
#include "net/protocol.h"
#include "platform/notice.h"

class CDownloadSocket;
class CKlineFileSet;

// The range the dialog hands to the frame (MSG_DOWNLOAD_COMMAND 1).
struct DownloadRange {
  int32_t start = 0;  // seconds since 1970
  int32_t end = 0;
  int32_t day = 0;    // 1: day K-lines
  int32_t min5 = 0;   // 1: five-minute K-lines
};

// The running download, lent to the download socket.
struct DownloadJob {
  int32_t start = 0;
  int32_t end = 0;
  int32_t day = 0;
  int32_t min5 = 0;
};


// The download dialog as the download sees it. Texts are GBK. Defaults do nothing (headless).
class IDownloadUi {
 public:
  virtual ~IDownloadUi() = default;
  virtual void SetStatusText(const std::string& /*gbk*/) {}
  // "取消下载" while running, "开始下载" otherwise.
  virtual void ShowStartButton(bool /*running*/) {}
  // Records received and expected, counted across restarts (so beyond 32 bits).
  virtual void SetProgress(int64_t /*position*/, int64_t /*total*/) {}
  virtual void SetServerText(const std::string& /*gbk*/) {}
  // A dialog that closes itself when done ends with this code (1025 done, 1 cancelled).
  virtual void EndDialog(int /*code*/) {}
  virtual std::string KindDisplayName(int /*kind*/) { return {}; }
  // What the download has to tell or ask the user; the dialog shows it. Headless: nothing
  // shown, and a question is answered Cancel.
  virtual void TellUser(const zv::Notice& /*notice*/) {}
  virtual bool ConfirmCancel(const std::string& /*question*/, const std::string& /*caption*/) { return false; }
};

// The frame's side that needs the outside: the server list from the web server and the
// choice of the fastest server.
class IDownloadHost {
 public:
  virtual ~IDownloadHost() = default;
  // The download-server list text; false when it cannot be fetched.
  virtual bool FetchServerList(std::string& /*text*/) { return false; }
  // Asks for the list of the start numbered request; the answer goes to
  // CKlineDownload::OnServerList, now or later (a GUI must not wait on the web). This default
  // answers at once from FetchServerList.
  virtual void RequestServerList(class CKlineDownload& download, int request);
  // Probes the servers and calls CKlineDownload::ConnectDownloadServer with the chosen name
  // (now or later). This default takes the first entry at once.
  virtual void ChooseServer(class CKlineDownload& download, const std::vector<ServerEntry>& servers);
  // Every batch of day bars reached the K-line files (the base of the five-day averages changed).
  virtual void DayBarsDownloaded() {}
};

class CKlineDownload {
 public:
  enum { kCommandStart = 1, kCommandCancel = 2 };
  static constexpr int kRetrySeconds = 5;
  static constexpr int kMaxRestarts = 15;
  static constexpr int kTimeoutSeconds = 2000;  // 2,000,000 ms without data
  static constexpr int kEndDone = 1025;
  static constexpr int kEndCancelled = 1;  // IDOK

  // The dialog as constructed: end date now, start 30 days earlier, both periods checked.
  // The bars go to klines; vault: the proxy password's (none: a proxy asks without one).
  CKlineDownload(IDownloadHost& host, CKlineFileSet& klines, IDownloadUi* ui = nullptr,
                 IPasswordVault* vault = nullptr);
  ~CKlineDownload();
  CKlineDownload(const CKlineDownload&) = delete;
  CKlineDownload& operator=(const CKlineDownload&) = delete;

  void SetUi(IDownloadUi* ui);
  IDownloadUi& Ui() { return *m_ui; }

  // ---- the dialog's side
  void SetStartDate(int32_t t) { m_startDate = t; }
  void SetEndDate(int32_t t) { m_endDate = t; }
  void SetPeriods(bool day, bool min5) {
    m_dayChecked = day;
    m_min5Checked = min5;
  }
  // Shown and kept; they do not enter the request.
  void SetMarkets(bool shanghai, bool shenzhen) {
    m_shChecked = shanghai;
    m_szChecked = shenzhen;
  }
  void SetCloseWhenDone() { m_closeWhenDone = true; }
  bool IsCloseWhenDone() const { return m_closeWhenDone; }
  int32_t StartDate() const { return m_startDate; }
  int32_t EndDate() const { return m_endDate; }
  bool DayChecked() const { return m_dayChecked; }
  bool Min5Checked() const { return m_min5Checked; }

  // The dialog was shown: a close-when-done dialog starts at once.
  void OnInitDialog();
  // The start/cancel button.
  void OnStart();
  // The dialog is asked to close; false when the user keeps it open.
  bool OnCloseRequest();
  // Called a few times a second: the retry and time-out waits, and sockets dropped earlier are
  // released.
  void OnTimer();

  bool IsRunning() const { return m_running; }
  // Running flag := not idle; the button follows while no retry is pending.
  void SetStartButton(bool idle);
  int RetryCount() const { return m_retryCount; }
  bool RetryPending() const { return m_retryTimerOn; }

  // ---- the frame's side
  // 1 start with range, 2 cancel. 1 when done, 0 when the server list cannot be fetched.
  int OnDownloadCommand(int command, const DownloadRange* range);
  // The list asked for by start number request; an answer to an earlier start or one that
  // arrives after a cancel is dropped.
  void OnServerList(int request, bool ok, const std::string& text);
  void ConnectDownloadServer(const std::string& name);
  void StartKlineDownload(int index);
  void FinishKlineDownload();
  int SendDownloadRequest(int32_t start, int32_t end, int32_t fiveMinute);

  int DownloadPeriod() const { return m_period; }
  int64_t RecordsReceived() const { return m_received; }
  int64_t DownloadBase() const { return m_base; }
  const DownloadJob& Job() const { return m_job; }
  const DownloadRequest& Request() const { return m_request; }
  CDownloadSocket* Socket() const { return m_socket.get(); }
  bool TimeoutRunning() const { return m_timeoutOn; }
  // Bars written to the K-line files by this object, per period (0 day, 1 five-minute).
  int64_t BarsWritten(int period) const { return m_barsWritten[period ? 1 : 0]; }
  // Time spent writing batches into the K-line files.
  double WriteSeconds() const { return m_writeSeconds; }

  // ---- from the download socket
  void OnSocketConnected(CDownloadSocket* socket);
  void OnSocketFailed(CDownloadSocket* socket);  // a failed connect or a lost connection
  void OnSocketProxyFailed(CDownloadSocket* socket);
  // One RT_DOWNLOAD_DATA body.
  void OnDownloadData(const uint8_t* body, int32_t length);
  // Socket handlers are running: nothing is released meanwhile.
  void EnterSocketHandler() { ++m_handlerDepth; }
  void LeaveSocketHandler() { --m_handlerDepth; }

 private:
  void DropSocket();
  void StartRetryTimer();
  void OnRetryTimer();
  void Failure();
  void Status(const std::string& gbk) { m_ui->SetStatusText(gbk); }
  void Log(const std::string& gbk);
  void ResetRequest();

  IDownloadHost& m_host;
  CKlineFileSet& m_klines;
  IDownloadUi m_nullUi;
  IDownloadUi* m_ui;
  IPasswordVault* m_vault;

  // dialog
  int32_t m_startDate;
  int32_t m_endDate;
  bool m_dayChecked = true;
  bool m_min5Checked = true;
  bool m_shChecked = true;
  bool m_szChecked = true;
  bool m_running = false;
  int m_retryCount = -1;
  bool m_closeWhenDone = false;
  bool m_retryTimerOn = false;
  std::time_t m_retryDue = 0;

  // frame
  DownloadJob m_job;
  std::vector<ServerEntry> m_servers;
  int m_listRequest = 0;
  bool m_listFailed = false;
  std::unique_ptr<CDownloadSocket> m_socket;
  std::vector<std::unique_ptr<CDownloadSocket>> m_dropped;
  bool m_socketConnected = false;
  int m_handlerDepth = 0;
  int m_period = 0;  // g_nDownloadPeriod
  DownloadRequest m_request{};
  // The server counts from 0 again after a restart: its counters add to the records before it.
  int64_t m_received = 0;
  int64_t m_base = 0;
  int32_t m_periodTotal = -1;  // the server's total of this request, once its first batch came
  bool m_timeoutOn = false;
  std::time_t m_timeoutDue = 0;
  // Per period of the job: completed, and whether every batch reached the K-line files.
  bool m_periodComplete[2] = {false, false};
  bool m_writeFailed[2] = {false, false};
  int64_t m_barsWritten[2] = {0, 0};
  double m_writeSeconds = 0;
};

// ---- "cfg\user.cfg": the dates up to which day and five-minute K-lines are complete.
// Missing values read as 0.
void ReadUserCfg(int32_t& day, int32_t& min5);
bool WriteUserCfg(int32_t day, int32_t min5);

// ---- offers to complete the local K-lines (the question goes to confirm).
// Before condition picking: true when the user wants the missing days first; range gets the
// dialog's dates (both periods).
bool OfferCompletionBeforePicking(std::time_t now, DownloadRange& range, const zv::Confirm& confirm);
// Before exit, with the time of the Shanghai composite's last quote (0 when it is not in the
// stock table) and the short product caption as the question's title: true when the user
// wants the completion; range holds the dates and the periods to download (close when done).
bool OfferCompletionAtExit(std::time_t now, int32_t dataDate, const std::string& caption, DownloadRange& range,
                           const zv::Confirm& confirm);
