#pragma once
// The quote session: the main frame's side of the conversation with the quote server. It
// logs in, takes the initial package, keeps the connection alive, restores every
// subscription after a lost connection, offers the requests of the views, and applies every
// reply to the document's stores (DealServerResponse). It owns no window, thread or timer:
// what it would tell the login dialog, the frame or the views goes through ISessionUi, and
// OnTimer is called periodically by the Qt layer (qt/quotesessiontimer.h), with time from
// zv::Clock().
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "datastore/quotes/blockstore.h"
#include "net/protocol.h"
#include "net/quotesocket.h"
#include "net/webrequest.h"

namespace zv {
struct Notice;
}
class CKlineDownload;
class CPlimoDoc;
class CStockDataCompute;
class CDataNoticeHandler;

struct SubscribeItem {
  std::string code;
  int32_t kind = -1;
  bool received = false;
};

struct HisMinutePoint {
  int32_t time;
  float price;
  float volume;       // of the minute
  float totalVolume;  // of the day
};
struct HisMinuteData {
  std::string code;
  std::string label;  // GBK
  int32_t date = 0;
  std::vector<HisMinutePoint> points;
};

// A technical-analysis view as the dispatcher needs to know it.
struct KlineViewInfo {
  bool open = false;
  bool multiStock = false;
  std::string code;
  std::vector<std::string> indicators;      // codes of overlaid stocks
  std::vector<std::string> minuteOverlays;  // codes of the stocks laid over its minute chart
  std::vector<std::string> gridCodes;       // codes of the multi-stock grid's cells
  bool HasIndicator(const std::string& c) const;
  bool HasMinuteOverlay(const std::string& c) const;
  // Bars that arrive for this code are written: the shown stock, an overlay or a grid cell.
  bool WantsBars(const std::string& c) const;
};

// Server addresses of the four slots (quote, backup quote, information, backup information).
struct ServerAddresses {
  std::string server, bakServer, infoServer, bakInfoServer;
};

// The login dialog, the frame and the views as the session sees them. Every method has a
// do-nothing default, which is the headless behaviour.
class ISessionUi {
 public:
  virtual ~ISessionUi() = default;
  // Login dialog.
  virtual void SetStatusText(const std::string& /*gbk*/) {}
  virtual void EnableLoginButton() {}
  virtual void ShowLoginAgain() {}  // the dialog's timer 101: shown again, login enabled
  virtual void HideLoginDialog() {}
  virtual void SavePasswordChoice() {}
  virtual void SetProgressRange(int /*total*/) {}
  virtual void StepProgress() {}
  // Frame and application.
  virtual void ProcessCommandLine() {}
  virtual void ShowMainFrame() {}
  virtual void UpdateScrollNews() {}
  virtual void StartFrameTimers() {}  // timers 101 (100 ms) and 102 (1000 ms)
  virtual void QuitProgram() {}
  // A word from the server for the user (a refusal, a pending login); the frame shows it.
  virtual void TellUser(const zv::Notice& /*notice*/) {}
  virtual void PlayAlertSound() {}
  virtual void StartNoticeFlash(int32_t /*value*/) {}
  // Quote board.
  virtual bool BoardWidePage() { return false; }
  virtual void BoardSendPageRequest(int /*wide*/) {}
  virtual void BoardInvalidate() {}
  virtual void BoardApplyServerOrder() {}
  // The store already carries the watch mark; the board only shows the stock.
  virtual void AddToWatchListQuiet(const std::string& /*code*/, int /*kind*/) {}
  // Technical-analysis views and dialogs.
  virtual KlineViewInfo FirstKlineView() { return {}; }
  // Every open technical-analysis view, the first one first.
  virtual std::vector<KlineViewInfo> KlineViews() {
    const KlineViewInfo first = FirstKlineView();
    return first.open ? std::vector<KlineViewInfo>{first} : std::vector<KlineViewInfo>{};
  }
  virtual void KlineShowStock(const std::string& /*code*/) {}
  virtual void KlineRedraw() {}
  // Every K-line answer of the server, by its code (bars or none): the chart's pending
  // older-history request ends with it.
  virtual void KlineAnswered(const std::string& /*code*/) {}
  virtual void KlineFreeTickList() {}
  virtual bool HasHisMinuteDialog() { return false; }
  virtual void SetHisMinuteData(HisMinuteData /*data*/) {}
  virtual void RefreshTickTrade() {}
  virtual void NineShowArrived() {}
  // Left to the terminal: the GUI asks the user whether to store the offered addresses.
  virtual void ServerAddressesOffered(const ServerAddresses& /*addresses*/) {}
  virtual void DataFileNoticeArrived(const DataFileNotice& /*notice*/) {}
  virtual void WatchListsArrived() {}
};

// Counts of what the session did, for the tool's summary and for tests.
struct SessionCounters {
  int logins = 0;            // accepted logins
  int refusedLogins = 0;
  int32_t lastLoginStatus = 0x7fffffff;
  int initPackages = 0;
  int stocksReceived = 0;    // quotes of the initial packages
  int quotesApplied = 0;     // pushed quotes
  int reconnects = 0;
  int heartbeats = 0;
  int dropped = 0;           // replies dropped as malformed
};

// The session is also the store's way to the server's copy of the watch lists.
class CQuoteSession : public IWatchListSync {
 public:
  static constexpr int kHeartbeatSeconds = 5;

  // vault: the proxy password's (none: a proxy asks without one).
  CQuoteSession(CPlimoDoc& doc, CStockDataCompute& compute, ISessionUi* ui = nullptr, IPasswordVault* vault = nullptr);
  ~CQuoteSession() override;
  CQuoteSession(const CQuoteSession&) = delete;
  CQuoteSession& operator=(const CQuoteSession&) = delete;

  ISessionUi& Ui() { return *m_ui; }
  CQuoteSocket& Socket() { return m_socket; }
  void SetClientTag(const std::string& tag) { m_clientTag = tag; }
  // RT_DATA_NOTICE is handed to it (blocking, on this thread) besides the UI; none by default.
  void SetDataNoticeHandler(CDataNoticeHandler* handler) { m_dataNotice = handler; }

  // Login and connection.
  void SetCredentials(const std::string& user, const std::string& password);
  bool ConnectServer(const std::string& host, int port, const std::string& user,
                     const std::string& password);
  int SendLoginRequest();
  int SendInitRequest();
  void CloseConnection();
  void SetConnected(bool on) { m_bConnected = on; }
  bool IsConnected() const { return m_bConnected; }

  // Timers: OnTimer is called often (a few times a second); it runs the heartbeat every five
  // seconds of the clock while the heartbeat is on, and the reconnect waiter.
  void OnTimer();
  void OnHeartbeatTimer();
  bool HeartbeatRunning() const { return m_heartbeatOn; }

  // Requests of the views.
  static int GetMarketCode(int kind);
  void RequestMinuteData(const std::string& code, int kind);
  void RequestKline(const std::string& code, int kind, int alternative, int32_t start, int32_t end,
                    int period);
  void RequestHistMinute(const std::string& code, int kind, int32_t time);
  void SubscribeStock(const StockCodeEntry& entry, int remove);
  void SendSubscribeList(const std::vector<StockCodeEntry>& list);
  void SendCloudStock(const std::string& code, int kind, int add) override;
  // Sends "cfg\CHOOSE.xml" whole; nothing when it cannot be read.
  void UploadChooseXml() override;
  void SendReportPage(const ReportPageRequest& request);
  void SendSelfStocks(const std::vector<StockCodeEntry>& list);
  void SendPickedStocks(const std::vector<StockCodeEntry>& list);
  void RequestNineShow(int32_t id);
  void RestoreSubscriptions();
  // The subscriptions of the stocks shown (charts, grids, alerts) sent again, with their
  // minutes asked for: the answers bring back their day's ticks and minutes.
  void ResubscribePushList();

  // A whole frame (header and body) in one send: a request built elsewhere, such as the
  // chart's older-history request. The bytes the socket took.
  int SendFrame(const void* frame, int length) { return m_socket.Send(frame, length); }

  // Every reply of the quote server. The body is read during the call only.
  int DealServerResponse(int32_t type, const uint8_t* body, int32_t length);

  // Download batches (they come on the download connection) go to the running download.
  void SetDownload(CKlineDownload* download) { m_download = download; }

  // State.
  const std::vector<SubscribeItem>& MinuteList() const { return m_minuteList; }
  const std::vector<SubscribeItem>& DayKlineList() const { return m_dayList; }
  const std::vector<SubscribeItem>& Min5KlineList() const { return m_min5List; }
  const std::vector<StockCodeEntry>& PushList() const { return m_pushList; }
  int32_t WebSessionId() const { return m_webSessionId; }
  // Whether the information pages' web login is done (set by the init package and by a web
  // login the frame ran), and that login's address for this session's account.
  bool WebLoggedIn() const { return m_bWebLogin; }
  void SetWebLoggedIn(bool on) { m_bWebLogin = on; }
  std::string WebLoginAddress(const std::string& base) const { return WebLoginUrl(base, m_user, m_password); }
  int32_t DayStart() const { return m_dayStart; }
  int32_t LastQuoteTime() const { return m_lastQuoteTime; }
  bool DataReceived() const { return m_bDataReceived; }
  bool ShownOnce() const { return m_bShownOnce; }
  void SetShownOnce(bool on) { m_bShownOnce = on; }
  int32_t NoticeValue() const { return m_noticeValue; }
  void ClearNotice() { m_noticeValue = -1; }
  int32_t NineShowId() const { return m_nineShowId; }
  const std::vector<uint8_t>& NineShowBytes() const { return m_nineShowData; }
  const std::vector<std::string>& ServerOrder() const { return m_serverOrder; }
  // Addresses offered by the server, valid for this session only (never stored here).
  const ServerAddresses& SessionAddresses() const { return m_addresses; }
  void SetSessionAddresses(const ServerAddresses& a) { m_addresses = a; }
  const SessionCounters& Counters() const { return m_counters; }

 private:
  int SendPacket(int32_t type, const void* body, size_t length);
  void Log(const std::string& text);
  // The day's data cleared (the initial package, the server's clear order); keepClosedDay keeps a
  // day whose close-of-day job is done (CPlimoDoc::ClearReadData).
  void ClearDayData(bool keepClosedDay);
  void OnLogin(const uint8_t* body, int32_t length);
  void OnInitPackage(const uint8_t* body, int32_t length);
  void OnQuotes(int32_t type, const uint8_t* body, int32_t length);
  void OnKline(int32_t type, const uint8_t* body, int32_t length);
  void OnHistMinute(const uint8_t* body, int32_t length);
  void OnTicks(int32_t type, const uint8_t* body, int32_t length);
  void OnMarketStats(const uint8_t* body, int32_t length);
  void OnServerAddress(const uint8_t* body, int32_t length);
  void OnCloudStock(const uint8_t* body, int32_t length);
  void OnChooseXml(const uint8_t* body, int32_t length);
  // A body shorter than its type needs: dropped with a log line.
  bool Short(int32_t type, int32_t length, size_t need);

  CPlimoDoc& m_doc;
  CStockDataCompute& m_compute;
  ISessionUi m_nullUi;
  ISessionUi* m_ui;
  CQuoteSocket m_socket;

  std::string m_user;
  std::string m_password;  // memory only; never logged
  std::string m_clientTag = "Zorvan|PC|100";
  bool m_bConnected = false;
  bool m_heartbeatOn = false;
  int64_t m_nextHeartbeat = 0;  // steady milliseconds
  int32_t m_webSessionId = 0;
  int32_t m_dayStart = 0;
  int32_t m_lastQuoteTime = 0;
  bool m_bDataReceived = false;
  bool m_bShownOnce = false;
  bool m_bWebLogin = false;
  int32_t m_noticeValue = -1;
  std::vector<SubscribeItem> m_minuteList;
  std::vector<SubscribeItem> m_dayList;
  std::vector<SubscribeItem> m_min5List;

  // Kept so that they can be sent again after a reconnect.
  ReportPageRequest m_pageRequest{};
  bool m_havePageRequest = false;
  std::vector<StockCodeEntry> m_selfStocks;
  std::vector<StockCodeEntry> m_pickedStocks;
  std::vector<StockCodeEntry> m_pushList;
  int32_t m_nineShowId = -1;
  int32_t m_nineShowAwaited = -1;
  std::vector<uint8_t> m_nineShowData;
  std::vector<std::string> m_serverOrder;

  CKlineDownload* m_download = nullptr;

  ServerAddresses m_addresses;
  SessionCounters m_counters;
  CDataNoticeHandler* m_dataNotice = nullptr;
};
