/*
 * Implements the quote session's outgoing side: login, init, heartbeat, the views' data requests
 * and the replay of subscriptions after a lost connection. Every request goes through SendPacket,
 * which writes a header from MakePacketHeader and then the body on the session's CQuoteSocket.
 * OnTimer, called from outside, paces the heartbeat by zv::Clock and lets the socket's reconnect
 * waiter fire; a failed heartbeat closes the connection and starts that waiter. The session
 * records what it asked for (minute, day and five-minute lists, push list, report page, self and
 * picked stocks, nine-show id) so RestoreSubscriptions can send it again on a new connection.
 */
#include "net/quotesession.h"

#include <algorithm>
#include <cstring>

#include "datastore/document/plimodoc.h"
#include "datastore/quotes/stockcompute.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"

using namespace zv::net;

namespace {

const std::string kInitSendFailed = zv::Utf8ToGbk("发送初始化请求失败！");

// Code of a list entry: the characters after the two-letter prefix.
std::string EntryCode(const StockCodeEntry& e) {
  // e.text is a fixed array read by its size; a text of two characters or fewer gives an empty
  // code, and "SH600000" gives "600000".
  std::string t = FieldText(e.text, sizeof e.text);
  return t.size() > 2 ? t.substr(2) : std::string();
}

}  // namespace

bool KlineViewInfo::HasIndicator(const std::string& c) const {
  return std::find(indicators.begin(), indicators.end(), c) != indicators.end();
}

bool KlineViewInfo::HasMinuteOverlay(const std::string& c) const {
  return std::find(minuteOverlays.begin(), minuteOverlays.end(), c) != minuteOverlays.end();
}

// Only an open view wants bars, and grid codes count only in multi-stock mode, so a code found
// only in gridCodes of a single-stock view is not wanted.
bool KlineViewInfo::WantsBars(const std::string& c) const {
  return open && (code == c || HasIndicator(c) ||
                  (multiStock && std::find(gridCodes.begin(), gridCodes.end(), c) != gridCodes.end()));
}

// A null ui falls back to the member m_nullUi, so m_ui is never null and callers need no checks;
// registering makes this session the block store's watch-list sync, and the destructor unregisters
// before closing the socket.
CQuoteSession::CQuoteSession(CPlimoDoc& doc, CStockDataCompute& compute, ISessionUi* ui, IPasswordVault* vault)
    : m_doc(doc), m_compute(compute), m_ui(ui ? ui : &m_nullUi), m_socket(vault) {
  m_doc.m_blockStore.SetWatchListSync(this);
}

CQuoteSession::~CQuoteSession() {
  m_doc.m_blockStore.SetWatchListSync(nullptr);
  m_socket.Close();
}

void CQuoteSession::Log(const std::string& text) { CPlimoDoc::WriteLog(text); }

void CQuoteSession::SetCredentials(const std::string& user, const std::string& password) {
  m_user = user;
  m_password = password;
}

// The credentials are stored first so a later SendLoginRequest uses them; the result only says
// whether the connect started, and OnConnect reports how it ended.
bool CQuoteSession::ConnectServer(const std::string& host, int port, const std::string& user,
                                  const std::string& password) {
  SetCredentials(user, password);
  return m_socket.Connect(MakeConnectInfo(this, host, port, user, password));
}

// A failed header send returns its negative result. The body goes out only after the whole header
// was taken, and only positive body counts are added: a 40-byte body taken in full gives
// sizeof(PacketHeader) + 40, while a failed body send leaves just the header count.
int CQuoteSession::SendPacket(int32_t type, const void* body, size_t length) {
  PacketHeader h = MakePacketHeader(type, static_cast<int32_t>(length));
  int sent = m_socket.Send(&h, sizeof h);
  if (sent < 0) return sent;
  if (length && sent == static_cast<int>(sizeof h)) {
    int n = m_socket.Send(body, static_cast<int>(length));
    if (n > 0) sent += n;
  }
  return sent;
}

// Built from the credentials and client tag set earlier.
int CQuoteSession::SendLoginRequest() {
  LoginRequest r = MakeLoginRequest(m_user, m_password, m_clientTag);
  int n = SendPacket(RT_LOGIN, &r, sizeof r);
  std::memset(&r, 0, sizeof r);  // the password does not linger on the stack
  return n;
}

// Success is judged on the header alone, as the init packet has no body; a failure is logged and
// shown on the login dialog, but the connection stays open.
int CQuoteSession::SendInitRequest() {
  int n = SendPacket(RT_INIT, nullptr, 0);
  if (n < static_cast<int>(sizeof(PacketHeader))) {
    Log(kInitSendFailed);
    m_ui->SetStatusText(kInitSendFailed);
  }
  return n;
}

void CQuoteSession::CloseConnection() {
  m_socket.Close();
  m_heartbeatOn = false;
  m_bConnected = false;
}

// The next due time is taken from the clock after the check rather than added to the old one, so a
// late poll never causes a burst: with pollMs 200 a heartbeat goes out roughly every 5000 to 5200
// ms. The reconnect waiter is polled on every call whatever the heartbeat state, and each attempt
// it fires is counted.
void CQuoteSession::OnTimer() {
  if (m_heartbeatOn && zv::Clock().SteadyMs() >= m_nextHeartbeat) {
    m_nextHeartbeat = zv::Clock().SteadyMs() + kHeartbeatSeconds * 1000;
    OnHeartbeatTimer();
  }
  if (m_socket.PollReconnect()) ++m_counters.reconnects;
}

// A heartbeat counts as sent only when the whole header went out. Otherwise the link is taken as
// lost: the heartbeat stops, the connection closes, the socket's attempt count is reset and a
// delayed reconnect begins, which OnTimer's PollReconnect fires later.
void CQuoteSession::OnHeartbeatTimer() {
  if (!m_bConnected) return;
  int n = SendPacket(RT_HEARTBEAT, nullptr, 0);
  if (n >= static_cast<int>(sizeof(PacketHeader))) {
    ++m_counters.heartbeats;
    return;
  }
  m_heartbeatOn = false;
  Log("CMainFrame::OnTimer: lt_close");
  CloseConnection();
  m_socket.ResetReconnectCount();
  m_socket.StartReconnect();
}

// Any kind not listed gives -1, which WireMarket turns into MARKET_NONE and SendCloudStock turns
// into no request.
int CQuoteSession::GetMarketCode(int kind) {
  switch (kind) {
    case 0: case 1: case 2: case 6: case 8: return MARKET_SH;
    case 3: case 4: case 5: case 7: case 9: return MARKET_SZ;
    case 12: return MARKET_BL;
    default: return -1;
  }
}

static uint16_t WireMarket(int kind) {
  int m = CQuoteSession::GetMarketCode(kind);
  return m < 0 ? MARKET_NONE : static_cast<uint16_t>(m);
}

// Nothing is sent or recorded while disconnected; otherwise every call appends a pending entry,
// even for a code already listed.
void CQuoteSession::RequestMinuteData(const std::string& code, int kind) {
  if (!m_bConnected) return;
  m_minuteList.push_back({code, kind, false});
  StockRequest r = MakeStockRequest(code, WireMarket(kind), 0, 0);
  SendPacket(RT_MINUTE, &r, sizeof r);
}

// With alternative zero the pair is tracked in the day list for period 0 or the five-minute list
// for any other period. A pair already received is not asked again, and a new pair is recorded as
// pending. For example, period 1 with a pair in m_min5List marked received returns without
// sending. Alternative requests skip the lists and are always sent.
void CQuoteSession::RequestKline(const std::string& code, int kind, int alternative, int32_t start,
                                 int32_t end, int period) {
  if (!m_bConnected) return;
  if (!alternative) {
    auto& list = period == 0 ? m_dayList : m_min5List;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const SubscribeItem& s) { return s.code == code && s.kind == kind; });
    if (it != list.end() && it->received) return;
    if (it == list.end()) list.push_back({code, kind, false});
  }
  StockRequest r = MakeStockRequest(code, WireMarket(kind), start, end);
  int32_t type = period == 0 ? (alternative ? RT_DAY_KLINE_ALT : RT_DAY_KLINE)
                             : (alternative ? RT_MIN5_KLINE_ALT : RT_MIN5_KLINE);
  SendPacket(type, &r, sizeof r);
}

// The range runs from time to 23:59:59 local time on the same day; the year and month are
// converted back from std::tm's offsets.
void CQuoteSession::RequestHistMinute(const std::string& code, int kind, int32_t time) {
  if (!m_bConnected) return;
  std::tm tm = zv::LocalTm(time);
  int32_t end = static_cast<int32_t>(zv::MakeLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 23, 59, 59));
  StockRequest r = MakeStockRequest(code, WireMarket(kind), time, end);
  SendPacket(RT_HIST_MINUTE, &r, sizeof r);
}

// Entries match on all their text bytes. Removing erases only the last match, and adding skips a
// duplicate. The packet is sent either way, even when the list did not change.
void CQuoteSession::SubscribeStock(const StockCodeEntry& entry, int remove) {
  auto same = [&](const StockCodeEntry& e) { return std::memcmp(e.text, entry.text, sizeof e.text) == 0; };
  auto rit = std::find_if(m_pushList.rbegin(), m_pushList.rend(), same);
  if (remove) {
    // std::next(rit).base() is the forward iterator of the element rit points at.
    if (rit != m_pushList.rend()) m_pushList.erase(std::next(rit).base());
  } else if (rit == m_pushList.rend()) {
    m_pushList.push_back(entry);
  }
  SendPacket(remove ? RT_UNSUBSCRIBE : RT_SUBSCRIBE, &entry, sizeof entry);
}

// An empty list sends a header with no body.
void CQuoteSession::SendSubscribeList(const std::vector<StockCodeEntry>& list) {
  SendPacket(RT_SUBSCRIBE, list.data(), list.size() * sizeof(StockCodeEntry));
}

void CQuoteSession::SendCloudStock(const std::string& code, int kind, int add) {
  int market = GetMarketCode(kind);
  if (market < 0) return;
  // add 1 puts 0 on the wire, and any other value puts 1.
  CloudStockRequest r = MakeCloudStockRequest(add == 1 ? 0 : 1, static_cast<uint16_t>(market), code);
  SendPacket(RT_CLOUD_STOCK, &r, sizeof r);
}

void CQuoteSession::UploadChooseXml() {
  std::string text;
  if (!zv::ReadWholeFile(zv::StorePath("cfg\\CHOOSE.xml"), text)) return;
  SendPacket(RT_CHOOSE_XML, text.data(), text.size());
}

void CQuoteSession::SendReportPage(const ReportPageRequest& request) {
  // Kept so RestoreSubscriptions can repeat the last page.
  m_pageRequest = request;
  SendPacket(RT_REPORT_PAGE, &request, sizeof request);
}

void CQuoteSession::SendSelfStocks(const std::vector<StockCodeEntry>& list) {
  // The address check lets RestoreSubscriptions pass m_selfStocks itself without assigning it to
  // itself.
  if (&list != &m_selfStocks) m_selfStocks = list;
  SendPacket(RT_SELF_STOCKS, list.data(), list.size() * sizeof(StockCodeEntry));
}

void CQuoteSession::SendPickedStocks(const std::vector<StockCodeEntry>& list) {
  if (&list != &m_pickedStocks) m_pickedStocks = list;
  SendPacket(RT_PICKED_STOCKS, list.data(), list.size() * sizeof(StockCodeEntry));
}

// Sets both the awaited and the remembered id, and drops bytes collected for any earlier id.
void CQuoteSession::RequestNineShow(int32_t id) {
  SendPacket(RT_NINESHOW, &id, sizeof id);
  m_nineShowAwaited = id;
  m_nineShowId = id;
  m_nineShowData.clear();
}

void CQuoteSession::RestoreSubscriptions() {
  // Copied so the argument of SendReportPage does not alias the m_pageRequest it assigns.
  const ReportPageRequest page = m_pageRequest;
  SendReportPage(page);
  // Self stocks are resent only for pageKind 1 and picked stocks only for pageKind 3; a nine-show
  // request is repeated whenever one was made (id not -1).
  if (page.pageKind == 1 && !m_selfStocks.empty()) SendSelfStocks(m_selfStocks);
  if (page.pageKind == 3 && !m_pickedStocks.empty()) SendPickedStocks(m_pickedStocks);
  ResubscribePushList();
  if (m_nineShowId != -1) RequestNineShow(m_nineShowId);
}

void CQuoteSession::ResubscribePushList() {
  if (m_pushList.empty()) return;
  // The server answers a subscription with the stock's ticks of the day so far.
  SendSubscribeList(m_pushList);
  const std::vector<StockCodeEntry> push = m_pushList;
  for (const StockCodeEntry& e : push) {
    // Any entry not starting with "SH" is taken as Shenzhen; GetStockKind turns market and code
    // into the kind. While disconnected, RequestMinuteData sends nothing.
    uint16_t market = std::strncmp(e.text, "SH", 2) == 0 ? MARKET_SH : MARKET_SZ;
    std::string code = EntryCode(e);
    RequestMinuteData(code, GetStockKind(market, code));
  }
}
