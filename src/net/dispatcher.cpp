// CQuoteSession::DealServerResponse: every reply of the quote server applied to the stores.
// Each type is checked for its fixed size or its header record before anything is read; a
// body too short for its type is dropped with a log line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/quotes/realtimedata.h"
#include "datastore/quotes/stockcompute.h"
#include "datastore/stockkind.h"
#include "net/datanotice.h"
#include "net/klinedownload.h"
#include "net/quotesession.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/services.h"

using namespace zv::net;

namespace {

// These texts are converted from UTF-8 to GBK once, at static initialization. The status bar, the
// log and the notices below receive them in that form.
const std::string kBadPassword = zv::Utf8ToGbk("用户名/密码错误");
const std::string kDisabled = zv::Utf8ToGbk("您的帐户已被禁用，如有问题，请联系客服人员");
const std::string kUnknownStatus = zv::Utf8ToGbk("服务器返回了未知的帐户状态，无法为您登录，请联系客服人员");
const std::string kLoginOk = zv::Utf8ToGbk("程序登录成功，发送行情初始化请求...");
const std::string kInitializing = zv::Utf8ToGbk("正在初始化...");
const std::string kClearing = zv::Utf8ToGbk("收到初始化包,开始清除股票...");
const std::string kCleared = zv::Utf8ToGbk("清除完毕...");
const std::string kSyncCloud = zv::Utf8ToGbk("正在同步云自选股...");
const std::string kRefuseLog = zv::Utf8ToGbk("CMainFrame::DealServerResponse.RT_REFUSE:服务器拒绝登录...");
const std::string kPendingLogin = zv::Utf8ToGbk("您的帐户在其他地方登录，服务器已断开您的连接！");
const std::string kHint = zv::Utf8ToGbk("提示");
const std::string kDataDate = zv::Utf8ToGbk("数据日期");

// Copies 4 bytes so that a field at any offset in a body can be read without an aligned-pointer
// cast. The value comes out in the host's byte order.
int32_t ReadInt(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Local midnight of t's day.
int32_t DayStartOf(int32_t t) {
  // Rebuilds the time from t's local year, month and day only, so any moment of a day maps to that
  // day's 00:00.
  std::tm tm = zv::LocalTm(t);
  return static_cast<int32_t>(zv::MakeLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
}

// Keeps t's local date and replaces the clock time with h:m:00. OnQuotes uses it with 9:25 and
// OnHistMinute with 9:30 as cut-offs on the same day as the record.
int32_t AtTimeOfDay(int32_t t, int h, int m) {
  std::tm tm = zv::LocalTm(t);
  return static_cast<int32_t>(zv::MakeLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, h, m, 0));
}

}  // namespace

// Returns false when the body may be read. A negative length or one below need is logged with its
// type, counted in m_counters.dropped and reported as true, so callers simply break or return.
bool CQuoteSession::Short(int32_t type, int32_t length, size_t need) {
  if (length >= 0 && static_cast<size_t>(length) >= need) return false;
  char text[96];
  std::snprintf(text, sizeof text, "DealServerResponse: reply %d of %d bytes dropped (needs %zu)", type,
                length, need);
  Log(text);
  ++m_counters.dropped;
  return true;
}

int CQuoteSession::DealServerResponse(int32_t type, const uint8_t* body, int32_t length) {
  // A non-empty body must have a pointer. A zero length with a null body still reaches the
  // handlers, and their own size checks decide.
  if (length < 0 || (length > 0 && !body)) return 0;
  switch (type) {
    case RT_LOGIN: OnLogin(body, length); break;
    case RT_WELCOME: SendLoginRequest(); break;
    case RT_INIT: OnInitPackage(body, length); break;
    case RT_REPORT:
    case RT_REPORT_SUB: OnQuotes(type, body, length); break;
    case RT_DAY_KLINE:
    case RT_MIN5_KLINE: OnKline(type, body, length); break;
    case RT_MINUTE: {
      // The body is cut into 16-byte records whose first is the group head. For example, length 80
      // gives n = 5: the head and four minute records.
      if (Short(type, length, sizeof(MinuteGroupHead))) break;
      int n = length / 16;
      if (n > 1) {
        // The full length goes along with the count, so the compute side knows the bytes it may
        // read.
        m_compute.UpdateMinuteData(body, n, static_cast<size_t>(length));
        if (m_ui->FirstKlineView().open) m_ui->KlineRedraw();
      }
      break;
    }
    case RT_CHUQUAN: {
      if (Short(type, length, sizeof(ChuquanGroupHead))) break;
      // Records here are 20 bytes with a head first, so at least 40 bytes are needed before
      // anything is applied.
      int n = length / 20;
      if (n > 1) m_compute.UpdateChuquanData(body, n, static_cast<size_t>(length));
      break;
    }
    case RT_NOTIFY: {
      if (Short(type, length, 4)) break;
      m_ui->PlayAlertSound();
      // -1 means no notice is showing. Only the first notice stores its value and starts the
      // flash; later ones only sound until m_noticeValue is set back to -1.
      if (m_noticeValue == -1) {
        m_noticeValue = ReadInt(body);
        m_ui->StartNoticeFlash(m_noticeValue);
      }
      break;
    }
    case RT_REFUSE: {
      // A short notice is used as far as it goes: the refusal holds even without its text.
      RefuseNotice r;
      ReadBodyPrefix(body, static_cast<size_t>(length), r);
      Log(kRefuseLog);
      // The connection closes before the user is told, and the program quits after the message. A
      // pending login below closes without quitting.
      CloseConnection();
      m_ui->TellUser({zv::PI_NONE, FieldText(r.text, sizeof r.text)});
      m_ui->QuitProgram();
      break;
    }
    case RT_HIST_MINUTE: OnHistMinute(body, length); break;
    case RT_TICK:
    case RT_TICK_SUB: OnTicks(type, body, length); break;
    case RT_PENDING_LOGIN:
      Log("CMainFrame::DealServerResponse.RT_PENDING_LOGIN: lt_close");
      CloseConnection();
      m_ui->TellUser({zv::PI_ERROR, kPendingLogin, kHint});
      break;
    case RT_REPORT_ORDER: {
      size_t n = RecordCount<ReportOrderCode>(static_cast<size_t>(length));
      // The order is rebuilt from nothing, so a reply with no whole record leaves an empty server
      // order before the board applies it.
      m_serverOrder.clear();
      for (size_t i = 0; i < n; ++i) {
        ReportOrderCode c;
        ReadRecord(body, static_cast<size_t>(length), i, c);
        m_serverOrder.push_back(FieldText(c.code, sizeof c.code));
      }
      m_ui->BoardApplyServerOrder();
      m_ui->BoardInvalidate();
      break;
    }
    case RT_NINESHOW_DATA: {
      if (Short(type, length, sizeof(NineShowData))) break;
      // The first int is the request number. A reply to a request other than the awaited one is
      // ignored, and only the bytes after that int are kept.
      if (ReadInt(body) != m_nineShowAwaited) break;
      m_nineShowData.assign(body + 4, body + sizeof(NineShowData));
      m_ui->NineShowArrived();
      break;
    }
    case RT_MARKET_STATS: OnMarketStats(body, length); break;
    // Unlike the init package, this clears the day even when its close-of-day job is done.
    case RT_CLEAR_DATA: ClearDayData(false); break;
    case RT_CLOUD_STOCK: OnCloudStock(body, length); break;
    case RT_CHOOSE_XML: OnChooseXml(body, length); break;
    case RT_DATA_NOTICE: {
      if (Short(type, length, sizeof(DataFileNotice))) break;
      DataFileNotice n;
      ReadBody(body, static_cast<size_t>(length), n);
      // The UI learns of the notice first; the data-notice handler, when one exists, acts on it
      // after.
      m_ui->DataFileNoticeArrived(n);
      if (m_dataNotice) m_dataNotice->Handle(n);
      break;
    }
    case RT_SERVER_ADDRESS: OnServerAddress(body, length); break;
    case RT_DOWNLOAD_DATA:
      if (m_download) m_download->OnDownloadData(body, length);
      break;
    default: break;  // RT_PING and types without a use
  }
  // The result is 0 on every path, including dropped and unknown replies.
  return 0;
}

void CQuoteSession::OnLogin(const uint8_t* body, int32_t length) {
  if (Short(RT_LOGIN, length, sizeof(LoginReply))) return;
  // The session id and the status are kept before the status is judged, so a refused login still
  // records them.
  LoginReply r{};
  ReadBody(body, static_cast<size_t>(length), r);
  m_webSessionId = r.webSessionId;
  m_counters.lastLoginStatus = r.status;
  // Only 0 and 1 are accepted. -1 re-enables the login button for a retry, 3 reports a disabled
  // account, and any other value reports an unknown status; every refusal closes the connection.
  if (r.status != 0 && r.status != 1) {
    ++m_counters.refusedLogins;
    if (r.status == -1) {
      m_ui->SetStatusText(kBadPassword);
      m_ui->EnableLoginButton();
    } else if (r.status == 3) {
      m_ui->SetStatusText(kDisabled);
    } else {
      m_ui->SetStatusText(kUnknownStatus);
    }
    Log("CMainFrame::DealServerResponse.RT_LOGIN: lt_close");
    CloseConnection();
    return;
  }
  ++m_counters.logins;
  m_ui->SavePasswordChoice();
  // A first login asks for the init package and, while the main frame has not been shown, handles
  // the command line. A reconnect only hides the dialog and renews the subscriptions.
  if (m_socket.ReconnectState() == CQuoteSocket::kFirstLogin) {
    Log(kLoginOk);
    m_ui->SetStatusText(kLoginOk);
    SendInitRequest();
    if (!m_bShownOnce) m_ui->ProcessCommandLine();
  } else {
    m_ui->HideLoginDialog();
    RestoreSubscriptions();
  }
  m_heartbeatOn = true;
  // The first heartbeat falls kHeartbeatSeconds after now on the steady clock. The minute and
  // 5-minute request lists start empty; the day list is left as it is.
  m_nextHeartbeat = zv::Clock().SteadyMs() + kHeartbeatSeconds * 1000;
  m_minuteList.clear();
  m_min5List.clear();
}

void CQuoteSession::ClearDayData(bool keepClosedDay) {
  // The day's part of every record goes (codes, names and the indexes stay), with the day's
  // minute tables and live ticks; a login keeps a day whose close-of-day job is done.
  if (m_doc.m_stockData.IsOpen()) m_doc.ClearReadData(keepClosedDay);
}

// The package is not size-checked. n counts whole QuoteRecords, a trailing partial record is
// ignored, and an empty package still completes the start-up steps below.
void CQuoteSession::OnInitPackage(const uint8_t* body, int32_t length) {
  Log("LoginToWeb...");
  m_bWebLogin = true;
  Log("Login ok");
  m_ui->UpdateScrollNews();
  m_ui->SetStatusText(kInitializing);
  Log(kClearing);
  // Clearing happens before any record is fed in, and a day whose close-of-day job is done is
  // kept.
  ClearDayData(true);
  Log(kCleared);
  const int n = length / static_cast<int>(sizeof(QuoteRecord));
  m_ui->SetProgressRange(n);
  CRealTimeData& table = m_doc.m_stockData;
  for (int i = 0; i < n; ++i) {
    const uint8_t* q = body + static_cast<size_t>(i) * sizeof(QuoteRecord);
    uint16_t market;
    std::memcpy(&market, q + offsetof(QuoteRecord, market), 2);
    // The 10 code bytes go into a zeroed 11-byte buffer, so the code is always NUL-terminated.
    char code[11] = {};
    std::memcpy(code, q + offsetof(QuoteRecord, code), 10);
    int kind = IsAcceptableCode(code, 10) ? GetStockKind(market, code) : KIND_UNKNOWN;
    // A code that is not acceptable counts as KIND_UNKNOWN. Only kinds within
    // 0..STOCK_KIND_COUNT-1 are counted.
    if (kind >= 0 && kind < STOCK_KIND_COUNT) table.IncReceivedCount(kind);
    // Init records are fed with 0, so no ticks are recorded for them.
    m_compute.ReceiveQuote(q, sizeof(QuoteRecord), 0);
    // Progress steps at records 0, 10, 20 and so on, about one step per ten of the n set as the
    // range.
    if (i % 10 == 0) m_ui->StepProgress();
    m_lastQuoteTime = ReadInt(q + offsetof(QuoteRecord, time));
    // The status changes once, at two-thirds of the records: for n = 300, at i = 200.
    if (i == (n / 3) * 2) m_ui->SetStatusText(kSyncCloud);
  }
  // The server's watch notices and lists that follow rebuild the marks.
  m_doc.m_blockStore.ClearChooseMarks();
  // The package cleared the day's ticks and minutes of the stocks still shown from before (a
  // login again): without them the next pushed trade would stand alone, its cumulative volume
  // taken as one trade's and one minute's. A new connection also holds no subscription yet.
  ResubscribePushList();
  m_counters.stocksReceived += n;
  ++m_counters.initPackages;
  m_ui->HideLoginDialog();
  if (!m_bShownOnce) {
    m_ui->ShowMainFrame();
    m_bShownOnce = true;
  }
  // The server is told that init is done only after every record is applied and the main frame is
  // shown.
  SendPacket(RT_INIT_DONE, nullptr, 0);
  m_bDataReceived = true;
  m_ui->BoardSendPageRequest(1);
  m_ui->StartFrameTimers();
  RequestMinuteData("1A0001", KIND_SH_INDEX);
  RequestMinuteData("399001", KIND_SZ_INDEX);
}

void CQuoteSession::OnQuotes(int32_t type, const uint8_t* body, int32_t length) {
  // Quotes are ignored until the main frame has been shown and at least one whole record has
  // arrived.
  if (!m_bShownOnce || length < static_cast<int32_t>(sizeof(QuoteRecord))) return;
  // The first record's time decides for the whole packet: -1 drops it, and 0 stands for the local
  // clock.
  int32_t t = ReadInt(body + offsetof(QuoteRecord, time));
  if (t == -1) return;
  if (m_ui->BoardWidePage()) m_ui->BoardSendPageRequest(0);
  if (t == 0) t = static_cast<int32_t>(zv::Clock().Now());
  // Ticks are recorded only for RT_REPORT from 9:25 of the record's day; RT_REPORT_SUB never
  // records them.
  const int recordTicks = type == RT_REPORT && t >= AtTimeOfDay(t, 9, 25) ? 1 : 0;
  // From 15:00 every current-minute slot of the trade time is set to 239.
  if (zv::LocalTm(t).tm_hour >= 15)
    for (auto& m : m_doc.m_tradeTime.curMinute) m = 239;
  // OnTicks compares tick times with this day start.
  m_dayStart = DayStartOf(t);
  const int n = length / static_cast<int>(sizeof(QuoteRecord));
  for (int i = 0; i < n; ++i) {
    const uint8_t* q = body + static_cast<size_t>(i) * sizeof(QuoteRecord);
    m_compute.ReceiveQuote(q, sizeof(QuoteRecord), recordTicks);
    m_lastQuoteTime = ReadInt(q + offsetof(QuoteRecord, time));
  }
  m_counters.quotesApplied += n;
  m_ui->BoardInvalidate();
}

void CQuoteSession::OnKline(int32_t type, const uint8_t* body, int32_t length) {
  if (Short(type, length, sizeof(KlineReplyHead))) return;
  // Records are 32 bytes and the first is the head. For example, 352 bytes give n = 11: the head
  // and 10 bars.
  const int n = length / 32;
  KlineReplyHead head;
  ReadBody(body, static_cast<size_t>(length), head);
  const std::string code = FieldText(head.code, sizeof head.code);
  const bool codeOk = IsAcceptableCode(head.code, sizeof head.code);
  const int kind = codeOk ? GetStockKind(head.market, code) : KIND_UNKNOWN;
  if (codeOk) m_ui->KlineAnswered(code);
  // Any chart window may have asked: the panes of a split window, a second window, a grid.
  const std::vector<KlineViewInfo> views = m_ui->KlineViews();
  // The grid's cells are drawn from the store: their bars are kept like the shown stock's.
  const bool wanted = std::any_of(views.begin(), views.end(), [&](const KlineViewInfo& v) { return v.WantsBars(code); });
  // Bars are stored only for a known kind, when some chart wants the code, and when at least one
  // bar came.
  if (kind >= 0 && wanted && n > 1) {
    std::vector<KlineRecord> bars(static_cast<size_t>(n - 1));
    for (int i = 1; i < n; ++i) {
      KlineRecord& b = bars[static_cast<size_t>(i - 1)];
      // Only the first 28 bytes of each 32-byte slot are kept; the rest of the KlineRecord is
      // zeroed.
      std::memcpy(&b, body + static_cast<size_t>(i) * 32, sizeof b);
      std::memset(reinterpret_cast<uint8_t*>(&b) + 28, 0, sizeof b - 28);
    }
    const bool day = type == RT_DAY_KLINE;
    WriteKline(m_doc.KlineFiles(), code, kind, bars.data(), n - 1, day);
    // The matching request of the day or 5-minute list is marked as answered.
    for (SubscribeItem& s : day ? m_dayList : m_min5List)
      if (s.code == code) s.received = true;
  }
  // Each chart that shows or overlays the code reads it again (once per shown code); grids redraw.
  std::vector<std::string> shown;
  // Any open multi-stock view sets the flag when bars came, yet the redraw happens once after the
  // loop.
  bool redraw = false;
  for (const KlineViewInfo& view : views) {
    if (!view.open) continue;
    std::string again;
    if (!view.multiStock) {
      // A single-stock chart reads its own code again when bars came, or reads its shown code
      // again when the reply's code is one of its indicators.
      if (view.code == code && n > 1) again = code;
      else if (view.HasIndicator(code)) again = view.code;
    } else if (n > 1) {
      redraw = true;
    }
    // The list holds each code once, so a stock shown in two panes is read again only once.
    if (!again.empty() && std::find(shown.begin(), shown.end(), again) == shown.end()) shown.push_back(again);
  }
  for (const std::string& c : shown) m_ui->KlineShowStock(c);
  if (redraw) m_ui->KlineRedraw();
}

void CQuoteSession::OnHistMinute(const uint8_t* body, int32_t length) {
  // Records are 16 bytes. The head carries the code at offset 6, and the date is taken from the
  // first minute record.
  if (Short(RT_HIST_MINUTE, length, 16)) return;
  const int n = length / 16;
  if (n <= 1) return;
  HisMinuteData data;
  char code[11] = {};
  std::memcpy(code, body + 6, 10);
  data.code = code;
  data.label = kDataDate;
  WireHistMinuteItem first;
  std::memcpy(&first, body + 16, sizeof first);
  data.date = first.time;
  float prevTotal = 0;
  for (int i = 1; i < n; ++i) {
    WireHistMinuteItem it;
    std::memcpy(&it, body + static_cast<size_t>(i) * 16, sizeof it);
    // Minutes before 9:30 of their own day are skipped, and prevTotal does not move for them.
    if (it.time < AtTimeOfDay(it.time, 9, 30)) continue;
    // Volumes arrive as running totals, and each point's own volume is the difference from the
    // last kept total. For example, totals 100 then 250 give 100 and 150.
    data.points.push_back({it.time, it.price, it.volume - prevTotal, it.volume});
    prevTotal = it.volume;
  }
  // The data is built even when no dialog exists to take it.
  if (m_ui->HasHisMinuteDialog()) m_ui->SetHisMinuteData(std::move(data));
}

void CQuoteSession::OnTicks(int32_t type, const uint8_t* body, int32_t length) {
  if (Short(type, length, sizeof(TickReplyHead))) return;
  // Ticks are 24-byte records after a 24-byte head. The first int of each record is its time.
  const int n = length / 24;
  if (n <= 1) return;
  TickReplyHead head;
  ReadBody(body, static_cast<size_t>(length), head);
  if (!IsAcceptableCode(head.code, sizeof head.code)) return;
  const std::string code = FieldText(head.code, sizeof head.code);
  const int kind = GetStockKind(head.market, code);
  if (kind < 0) return;
  bool today = false;
  // The batch is replayed only when some tick falls on or after m_dayStart, which OnQuotes set
  // from the last quotes.
  for (int i = 1; i < n && !today; ++i) today = ReadInt(body + static_cast<size_t>(i) * 24) >= m_dayStart;
  if (!today) return;
  // The head is skipped: n - 1 ticks and the bytes after the head.
  m_compute.ReplayTicks(code.c_str(), kind, body + 24, n - 1, static_cast<size_t>(length) - 24);
  const KlineViewInfo view = m_ui->FirstKlineView();
  bool redrawn = false;
  // Only the first chart view is updated here. Its tick list is freed, then it reads the code
  // again if it shows it, or redraws if it is multi-stock.
  if (view.open) {
    m_ui->KlineFreeTickList();
    if (!view.multiStock && view.code == code) m_ui->KlineShowStock(code);
    else if (view.multiStock) {
      m_ui->KlineRedraw();
      redrawn = true;
    }
  }
  // A minute chart laying the stock over its own draws the day's ticks it now has.
  const std::vector<KlineViewInfo> views = m_ui->KlineViews();
  // A second redraw is skipped when the multi-stock view has already redrawn.
  if (!redrawn && std::any_of(views.begin(), views.end(), [&](const KlineViewInfo& v) {
        return v.open && !v.multiStock && v.HasMinuteOverlay(code);
      }))
    m_ui->KlineRedraw();
  m_ui->RefreshTickTrade();
}

void CQuoteSession::OnMarketStats(const uint8_t* body, int32_t length) {
  if (Short(RT_MARKET_STATS, length, sizeof(MarketStats))) return;
  MarketStats s;
  ReadBody(body, static_cast<size_t>(length), s);
  MarketBreadthTables& b = m_doc.m_stockData.Breadth();
  // The 2 × 4 tables are copied field by field into the document's breadth tables.
  for (int m = 0; m < 2; ++m)
    for (int c = 0; c < 4; ++c) {
      b.rising[m][c] = s.items[m][c].rising;
      b.falling[m][c] = s.items[m][c].falling;
      b.unchanged[m][c] = s.items[m][c].unchanged;
      b.amount[m][c] = s.items[m][c].amount;
    }
}

void CQuoteSession::OnServerAddress(const uint8_t* body, int32_t length) {
  if (Short(RT_SERVER_ADDRESS, length, sizeof(ServerAddressUpdate))) return;
  ServerAddressUpdate u;
  ReadBody(body, static_cast<size_t>(length), u);
  auto take = [](std::string& slot, const char* field) {
    // Each address field is read as at most 200 bytes. An empty one leaves the current address in
    // place.
    std::string t = FieldText(field, 200);
    if (!t.empty()) slot = t;
  };
  // Kept for this session only; the terminal asks the user before anything is stored.
  take(m_addresses.server, u.quoteServer);
  take(m_addresses.bakServer, u.backupQuoteServer);
  take(m_addresses.infoServer, u.infoServer);
  take(m_addresses.bakInfoServer, u.backupInfoServer);
  // The UI receives the whole set, including addresses the reply left unchanged.
  m_ui->ServerAddressesOffered(m_addresses);
}

void CQuoteSession::OnCloudStock(const uint8_t* body, int32_t length) {
  size_t n = RecordCount<StockCodeEntry>(static_cast<size_t>(length));
  for (size_t i = 0; i < n; ++i) {
    StockCodeEntry e;
    ReadRecord(body, static_cast<size_t>(length), i, e);
    std::string t = FieldText(e.text, sizeof e.text);
    // Entries are a two-letter market prefix and a code in either case. For example, "SZ000001"
    // becomes market SZ with code "000001"; texts under 3 bytes and other prefixes are skipped.
    if (t.size() < 3) continue;
    std::string prefix = t.substr(0, 2);
    zv::GbkAsciiLower(prefix);
    uint16_t market;
    if (prefix == "sh") market = MARKET_SH;
    else if (prefix == "sz") market = MARKET_SZ;
    else continue;
    std::string code = t.substr(2);
    // The size passed counts the terminating NUL of code.
    if (!IsAcceptableCode(code.c_str(), code.size() + 1)) continue;
    const int kind = GetStockKind(market, code);
    m_doc.m_blockStore.SetChooseMark(code.c_str(), kind);
    m_ui->AddToWatchListQuiet(code, kind);
  }
}

void CQuoteSession::OnChooseXml(const uint8_t* body, int32_t length) {
  // Bodies under 10 bytes are ignored without counting as dropped.
  if (length < 10) return;
  std::string text(reinterpret_cast<const char*>(body), static_cast<size_t>(length));
  std::vector<ChooseList> lists;
  // When the store refuses the text, the reply counts as dropped and no stock is added to the
  // watch list.
  if (!m_doc.m_blockStore.ReplaceChooseXml(text, &lists)) {
    ++m_counters.dropped;
    return;
  }
  for (const ChooseList& l : lists)
    for (const ChooseStock& s : l.stocks) m_ui->AddToWatchListQuiet(s.code, s.kind);
  // Stocks of every list are added quietly, then the UI hears once that the lists have arrived.
  m_ui->WatchListsArrived();
}
