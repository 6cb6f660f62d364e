#include "net/klinedownload.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/quotes/realtimedata.h"
#include "datastore/stockkind.h"
#include "net/downloadsocket.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"

using namespace zv::net;

namespace {

// GBK texts for the status line, the log and the questions; the ones containing %s are filled in
// by Format.
const std::string kStarting = zv::Utf8ToGbk("开始下载数据...");
const std::string kRestarting = zv::Utf8ToGbk("重新开始下载数据...");
const std::string kNeedPeriod = zv::Utf8ToGbk("必须选择至少一种K线类型");
const std::string kGaveUp = zv::Utf8ToGbk("与服务器的连接被断开，请重试..");
const std::string kCancelQuestion = zv::Utf8ToGbk("数据正在下载中，确定要取消下载吗？");
const std::string kConfirm = zv::Utf8ToGbk("确认");
// 下载服务器列表信息：%s
const std::string kListLog = zv::Utf8ToGbk("下载服务器列表信息：");
// 下载服务器信息：%s
const std::string kServerLog = zv::Utf8ToGbk("下载服务器信息：");
const std::string kFromServer = zv::Utf8ToGbk("当前正从%s服务器开始下载！");
const std::string kStartPeriod = zv::Utf8ToGbk("开始下载%s...");
const std::string kDayBars = zv::Utf8ToGbk("日K线");
const std::string kMin5Bars = zv::Utf8ToGbk("五分钟K线");
const std::string kDone = zv::Utf8ToGbk("下载完成");
const std::string kHint = zv::Utf8ToGbk("提示");
const std::string kCancelled = zv::Utf8ToGbk("下载取消!");
const std::string kTimedOut = zv::Utf8ToGbk("%s下载超时");
const std::string kDownloading = zv::Utf8ToGbk("正在下载%s...");
const std::string kPeriodDone = zv::Utf8ToGbk("下载接收完毕,市场类型:[%s].");
const std::string kIncomplete = zv::Utf8ToGbk("您的数据不完整，将会影响选股结果，是否要先补全数据?");
const std::string kCompleteAtExit = zv::Utf8ToGbk("是否要补全K线数据?");

// Relative path, resolved through zv::StorePath.
const char* const kUserCfg = "cfg\\user.cfg";

// Fills in one %s argument; snprintf cuts anything past 511 bytes.
std::string Format(const std::string& fmt, const std::string& arg) {
  char text[512];
  std::snprintf(text, sizeof text, fmt.c_str(), arg.c_str());
  return text;
}

// Period 1 means five-minute bars; any other value means day bars.
const std::string& BarsName(int period) { return period == 1 ? kMin5Bars : kDayBars; }

// Rebuilds t's local calendar date, yearsBack years earlier, through zv::MakeLocalTime from year,
// month and day alone.
std::time_t MidnightOf(std::time_t t, int yearsBack = 0) {
  std::tm tm = zv::LocalTm(t);
  return zv::MakeLocalTime(tm.tm_year + 1900 - yearsBack, tm.tm_mon + 1, tm.tm_mday);
}

}  // namespace

// ---------------------------------------------------------------- server choice

void IDownloadHost::RequestServerList(CKlineDownload& download, int request) {
  std::string text;
  // Answered synchronously, so OnServerList has already run, and set m_listFailed, before
  // OnDownloadCommand reads it.
  const bool ok = FetchServerList(text);
  download.OnServerList(request, ok, text);
}

void IDownloadHost::ChooseServer(CKlineDownload& download, const std::vector<ServerEntry>& servers) {
  // An empty list connects nowhere, and the socket stays unconnected.
  if (!servers.empty()) download.ConnectDownloadServer(servers.front().name);
}

// ---------------------------------------------------------------- user.cfg

void ReadUserCfg(int32_t& day, int32_t& min5) {
  // Both values start at 0, so a missing or short file reads as 0 for whatever it lacks.
  day = min5 = 0;
  std::string bytes;
  if (!zv::ReadWholeFile(zv::StorePath(kUserCfg), bytes)) return;
  // Bytes 0 to 3 hold the day date and bytes 4 to 7 the five-minute date, in the machine's byte
  // order.
  if (bytes.size() >= 4) std::memcpy(&day, bytes.data(), 4);
  if (bytes.size() >= 8) std::memcpy(&min5, bytes.data() + 4, 4);
}

bool WriteUserCfg(int32_t day, int32_t min5) {
  char bytes[8];
  std::memcpy(bytes, &day, 4);
  std::memcpy(bytes + 4, &min5, 4);
  zv::MakeDirs(zv::StorePath("cfg\\"));
  return zv::WriteFileAtomic(zv::StorePath(kUserCfg), bytes, sizeof bytes);
}

bool OfferCompletionBeforePicking(std::time_t now, DownloadRange& range, const zv::Confirm& confirm) {
  int32_t day, min5;
  ReadUserCfg(day, min5);
  // The older of the two dates decides, so one incomplete period is enough for the question.
  const std::time_t completed = std::min(day, min5);
  const std::time_t yesterday = MidnightOf(now) - 86400;
  // A completed date at yesterday's midnight or later offers nothing.
  if (yesterday <= completed) return false;
  if (!zv::Ask(confirm, kIncomplete)) return false;
  // Starts the day after the completed date, but no earlier than three years back. Ends at
  // yesterday's last second (midnight + 86399).
  range.start = static_cast<int32_t>(std::max(completed, MidnightOf(now, 3)) + 86400);
  range.end = static_cast<int32_t>(yesterday + 86399);
  range.day = range.min5 = 1;
  return true;
}

bool OfferCompletionAtExit(std::time_t now, int32_t dataDate, const std::string& caption, DownloadRange& range,
                           const zv::Confirm& confirm) {
  // 0 means the index's last quote time is unknown.
  if (dataDate <= 0) return false;
  int32_t day, min5;
  ReadUserCfg(day, min5);
  const int32_t completed = std::min(day, min5);
  // 15:15 on the local day of the data date.
  const std::time_t close = MidnightOf(dataDate) + 15 * 3600 + 15 * 60;
  // Nothing is offered when the completed date already reaches the data date or when now is not
  // yet past that 15:15.
  if (dataDate <= completed || now <= close) return false;
  if (!zv::Ask(confirm, kCompleteAtExit, caption)) return false;
  // Unlike before picking, the start keeps the completed date itself. Only the periods behind
  // dataDate are asked for: with day equal to dataDate and an older min5, range.day is 0 and
  // range.min5 is 1.
  range.start = static_cast<int32_t>(std::max<std::time_t>(completed, MidnightOf(now, 3)));
  range.end = dataDate;
  range.day = day < dataDate ? 1 : 0;
  range.min5 = min5 < dataDate ? 1 : 0;
  return true;
}

// ---------------------------------------------------------------- CKlineDownload

CKlineDownload::CKlineDownload(IDownloadHost& host, CKlineFileSet& klines, IDownloadUi* ui, IPasswordVault* vault)
    : m_host(host), m_klines(klines), m_ui(ui ? ui : &m_nullUi), m_vault(vault) {
  // Dates are seconds since 1970, kept in 32 bits.
  m_endDate = static_cast<int32_t>(zv::Clock().Now());
  m_startDate = m_endDate - 30 * 86400;
  ResetRequest();
}

CKlineDownload::~CKlineDownload() {
  m_socket.reset();
  m_dropped.clear();
}

void CKlineDownload::SetUi(IDownloadUi* ui) { m_ui = ui ? ui : &m_nullUi; }

void CKlineDownload::Log(const std::string& gbk) { CPlimoDoc::WriteLog(gbk); }

void CKlineDownload::ResetRequest() {
  m_request = DownloadRequest{};
  // Each of the 13 kind slots holds its own index.
  for (int i = 0; i < 13; ++i) m_request.kinds[i] = i;
}

void CKlineDownload::SetStartButton(bool idle) {
  m_running = !idle;
  // The button is only updated when no retry cycle is counting (m_retryCount -1); the running flag
  // changes either way.
  if (m_retryCount == -1) m_ui->ShowStartButton(m_running);
}

void CKlineDownload::OnInitDialog() {
  if (m_closeWhenDone) OnStart();
}

void CKlineDownload::OnStart() {
  // While a download runs, the button cancels it.
  if (m_running) {
    // A cancel ends a retry cycle as well: nothing restarts behind the user's back.
    m_retryTimerOn = false;
    m_retryCount = -1;
    OnDownloadCommand(kCommandCancel, nullptr);
    if (m_closeWhenDone) m_ui->EndDialog(kEndCancelled);
    return;
  }
  // At least one period must be checked.
  if (!m_dayChecked && !m_min5Checked) {
    m_ui->TellUser({zv::PI_NONE, kNeedPeriod});
    return;
  }
  // -1 means a fresh start: progress, period, request and per-period completion all start over.
  if (m_retryCount == -1) {
    m_base = 0;
    m_received = 0;
    m_period = 0;
    ResetRequest();
    std::fill(std::begin(m_periodComplete), std::end(m_periodComplete), false);
    Status(kStarting);
  } else {
    // A restart goes on with the period that broke; its progress continues from here.
    m_base = m_received;
    Status(kRestarting);
  }
  SetStartButton(false);
  // The dialog's values are read at every start, so a restart uses any dates changed meanwhile.
  const DownloadRange range{m_startDate, m_endDate, m_dayChecked ? 1 : 0, m_min5Checked ? 1 : 0};
  OnDownloadCommand(kCommandStart, &range);
}

bool CKlineDownload::OnCloseRequest() {
  if (m_running) {
    // Headless, ConfirmCancel answers false, so a running download keeps the dialog open.
    if (!m_ui->ConfirmCancel(kCancelQuestion, kConfirm)) return false;
    OnDownloadCommand(kCommandCancel, nullptr);
    SetStartButton(true);
  }
  m_retryTimerOn = false;
  m_retryCount = -1;
  return true;
}

void CKlineDownload::OnTimer() {
  // Sockets parked by DropSocket are freed only while no socket handler is on the stack.
  if (m_handlerDepth == 0) m_dropped.clear();
  const std::time_t now = zv::Clock().Now();
  // The time-out only reports in the status text; the socket stays and no retry starts.
  if (m_timeoutOn && now >= m_timeoutDue) {
    m_timeoutOn = false;
    Status(Format(kTimedOut, BarsName(m_period)));
  }
  if (m_retryTimerOn && now >= m_retryDue) {
    // The next retry falls due kRetrySeconds later; StartRetryTimer would not rearm a timer
    // already on.
    m_retryDue = now + kRetrySeconds;
    OnRetryTimer();
  }
}

void CKlineDownload::StartRetryTimer() {
  // Arming twice keeps the first due time.
  if (m_retryTimerOn) return;
  m_retryTimerOn = true;
  m_retryDue = zv::Clock().Now() + kRetrySeconds;
}

void CKlineDownload::OnRetryTimer() {
  // Clearing the flag makes OnStart start again instead of cancelling.
  m_running = false;
  OnStart();
  // Counted after the start: at 15 this restart runs, the count becomes 16, and the cycle has
  // reached its last restart.
  ++m_retryCount;
  // The last restart is under way: the timer stops, and its failure ends the cycle.
  if (m_retryCount > kMaxRestarts) {
    m_retryTimerOn = false;
    // With no socket left after that restart, no socket event will report its failure, so the
    // cycle ends here.
    if (!m_socket) Failure();
  }
}

void CKlineDownload::Failure() {
  // Past the last restart the cycle ends, and the count goes back to -1 so the button follows
  // again.
  if (m_retryCount > kMaxRestarts) {
    m_retryCount = -1;
    m_retryTimerOn = false;
    m_timeoutOn = false;
    Status(kGaveUp);
    SetStartButton(true);
    return;
  }
  // The first failure starts the count at 1.
  if (m_retryCount == -1) m_retryCount = 1;
  StartRetryTimer();
}

void CKlineDownload::DropSocket() {
  m_socketConnected = false;
  if (!m_socket) return;
  m_socket->Close();
  // Closed now but kept alive in m_dropped, since this can run inside the socket's own handler;
  // OnTimer or the next command frees it.
  m_dropped.push_back(std::move(m_socket));
}

int CKlineDownload::OnDownloadCommand(int command, const DownloadRange* range) {
  if (m_handlerDepth == 0) m_dropped.clear();
  if (command == kCommandCancel) {
    m_timeoutOn = false;
    DropSocket();
    SetStartButton(true);
    Status(kCancelled);
    m_ui->SetServerText({});
    return 1;
  }
  // Other commands, and a start without a range, do nothing and report 1.
  if (command != kCommandStart || !range) return 1;
  m_job = DownloadJob{range->start, range->end, range->day, range->min5};
  m_servers.clear();
  // A socket left unconnected by a start whose list could not be fetched is not reused: every
  // start fetches the list again.
  DropSocket();
  m_socket = std::make_unique<CDownloadSocket>(*this, m_vault);
  // Set only by OnServerList. With a host that answers at once it decides the result; otherwise it
  // is still false here.
  m_listFailed = false;
  // Each start gets a new number, so a late answer to an earlier start is dropped.
  m_host.RequestServerList(*this, ++m_listRequest);
  return m_listFailed ? 0 : 1;
}

void CKlineDownload::OnServerList(int request, bool ok, const std::string& text) {
  // Also dropped when the socket is gone (a cancel) or already connected.
  if (request != m_listRequest || !m_socket || m_socketConnected) return;
  if (!ok) {
    m_listFailed = true;
    return;
  }
  Log(kListLog + text);
  m_servers = ParseServerList(text);
  m_host.ChooseServer(*this, m_servers);
}

void CKlineDownload::ConnectDownloadServer(const std::string& name) {
  // Only a name from the current list connects; any other name clears the list and connects
  // nowhere.
  auto it = std::find_if(m_servers.begin(), m_servers.end(), [&](const ServerEntry& e) { return e.name == name; });
  if (it == m_servers.end()) {
    m_servers.clear();
    return;
  }
  // Copied before clearing the list, which would invalidate the iterator.
  const ServerEntry entry = *it;
  m_servers.clear();
  Log(kServerLog + name);
  m_ui->SetServerText(Format(kFromServer, name));
  if (!m_socket) return;
  // The socket keeps a pointer to m_job.
  m_socket->SetRange(&m_job);
  m_socket->Connect(MakeConnectInfo(nullptr, entry.address, entry.port, "", ""));
}

void CKlineDownload::OnSocketConnected(CDownloadSocket* socket) {
  // Events from sockets that were already replaced are ignored.
  if (socket != m_socket.get()) return;
  // The retry count stays: a server that accepts and then breaks off every time is restarted
  // at most 15 times too. A completed period ends the cycle.
  m_retryTimerOn = false;
  m_socketConnected = true;
  // Starts at the current period, so a restart goes on with the period that broke.
  StartKlineDownload(m_period);
}

void CKlineDownload::OnSocketFailed(CDownloadSocket* socket) {
  if (!socket || socket != m_socket.get()) return;
  // A refused connection resets the button; a connection lost mid-download leaves it to cancel.
  if (!m_socketConnected) SetStartButton(true);
  DropSocket();
  Failure();
}

void CKlineDownload::OnSocketProxyFailed(CDownloadSocket* socket) {
  if (socket == m_socket.get()) DropSocket();
}

void CKlineDownload::StartKlineDownload(int index) {
  // Without day bars, index 0 moves on to five-minute bars. An index past 1, or a period not asked
  // for, finishes the job.
  if (index == 0 && !m_job.day) index = 1;
  const bool wanted = (index == 0 && m_job.day) || (index == 1 && m_job.min5);
  if (!wanted) {
    FinishKlineDownload();
    return;
  }
  m_period = index;
  Status(Format(kStartPeriod, BarsName(index)));
  m_ui->SetProgress(0, 0);
  // -1: the server's total is unknown until this request's first batch.
  m_periodTotal = -1;
  m_periodComplete[index] = false;
  m_writeFailed[index] = false;
  SendDownloadRequest(m_job.start, m_job.end, index == 1 ? 1 : 0);
  m_timeoutOn = true;
  // Each request rearms the kTimeoutSeconds wait.
  m_timeoutDue = zv::Clock().Now() + kTimeoutSeconds;
}

int CKlineDownload::SendDownloadRequest(int32_t start, int32_t end, int32_t fiveMinute) {
  m_request.fiveMinute = fiveMinute;
  m_request.startDate = start;
  m_request.endDate = end;
  if (!m_socket) return 0;
  const Bytes packet = EncodeClientPacket(RT_DOWNLOAD_KLINE, &m_request, sizeof m_request);
  const int n = m_socket->Send(packet.data(), static_cast<int>(packet.size()));
  // Returns the payload bytes sent, without the packet header; a short or failed send gives 0.
  return n > static_cast<int>(sizeof(PacketHeader)) ? n - static_cast<int>(sizeof(PacketHeader)) : 0;
}

void CKlineDownload::FinishKlineDownload() {
  m_timeoutOn = false;
  Status(kDone);
  m_ui->SetServerText({});  // no server is being downloaded from any more
  DropSocket();
  // Only a period whose every batch reached the K-line files counts as complete.
  int32_t day, min5;
  // Starts from the stored dates, so a period not completed now keeps its old date.
  ReadUserCfg(day, min5);
  if (m_job.day && m_periodComplete[0] && !m_writeFailed[0]) {
    day = m_job.end;
    // The host hears only of day bars whose every batch reached the files.
    m_host.DayBarsDownloaded();
  }
  if (m_job.min5 && m_periodComplete[1] && !m_writeFailed[1]) min5 = m_job.end;
  WriteUserCfg(day, min5);
  SetStartButton(true);
  if (m_closeWhenDone)
    m_ui->EndDialog(kEndDone);
  else
    m_ui->TellUser({zv::PI_INFO, kDone, kHint});
}

void CKlineDownload::OnDownloadData(const uint8_t* body, int32_t length) {
  // A body shorter than DownloadDataHead is logged and dropped; no restart follows.
  if (length < static_cast<int32_t>(sizeof(DownloadDataHead)) || !body) {
    Log("DealServerResponse: reply 50 of " + std::to_string(length) + " bytes dropped (needs 8)");
    return;
  }
  DownloadDataHead head;
  ReadBody(body, static_cast<size_t>(length), head);
  // Counters that cannot be (negative, more sent than the total, a total that changes within
  // one request) come from a broken server: the batch is refused and the download restarts.
  if (head.sent < 0 || head.total < 0 || head.sent > head.total || (m_periodTotal >= 0 && head.total != m_periodTotal)) {
    Log("DealServerResponse: reply 50 refused, counters " + std::to_string(head.sent) + "/" +
        std::to_string(head.total) + (m_periodTotal >= 0 ? " of " + std::to_string(m_periodTotal) : std::string()));
    m_timeoutOn = false;
    DropSocket();
    Failure();
    return;
  }
  // The first valid batch of a request fixes its total for the batches after it.
  m_periodTotal = head.total;
  // With m_base 300 and a batch reporting 120 of 500, progress shows 420 of 800.
  const int64_t received = head.sent + m_base;
  const int64_t total = head.total + m_base;
  m_received = received;
  const int period = m_period == 1 ? 1 : 0;
  const uint8_t* records = body + sizeof head;
  // Records are 32 bytes each; a trailing partial record is ignored.
  const size_t bytes = (static_cast<size_t>(length) - sizeof head) / 32 * 32;
  int lastKind = KIND_UNKNOWN;
  std::vector<KlineRecord> bars;
  const auto writeStart = std::chrono::steady_clock::now();
  for (const StockGroup& g : SplitStockGroups(records, bytes, 32)) {
    // A group whose code is refused or whose kind is negative is skipped, and its bars are not
    // written.
    lastKind = IsAcceptableCode(g.code.c_str(), g.code.size() + 1) ? GetStockKind(g.market, g.code) : KIND_UNKNOWN;
    if (g.count == 0 || lastKind < 0) continue;
    bars.resize(g.count);
    // A group's bars follow its head record, starting at record index head + 1.
    std::memcpy(bars.data(), records + (g.head + 1) * 32, g.count * 32);
    // The last argument tells day bars (period 0) from five-minute ones; a failed write keeps the
    // period from being recorded as complete.
    if (WriteKline(m_klines, g.code, lastKind, bars.data(), static_cast<int>(g.count), period == 0))
      m_barsWritten[period] += static_cast<int64_t>(g.count);
    else
      m_writeFailed[period] = true;
  }
  m_writeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - writeStart).count();
  m_ui->SetProgress(received, total);
  m_timeoutOn = true;
  m_timeoutDue = zv::Clock().Now() + kTimeoutSeconds;
  Status(Format(kDownloading, BarsName(m_period)));
  // The period is done only when the server's sent count reaches its total.
  if (received != total) return;
  // Named after the kind of the last group in this final batch; empty when that kind was unknown.
  Status(Format(kPeriodDone, lastKind >= 0 ? m_ui->KindDisplayName(lastKind) : std::string()));
  if (m_period <= 1) m_periodComplete[m_period] = true;
  ++m_period;
  // A completed period ends any retry cycle and resets the request's fields.
  m_retryCount = -1;
  ResetRequest();
  // Index 2 reaches FinishKlineDownload through StartKlineDownload.
  StartKlineDownload(m_period);
}
