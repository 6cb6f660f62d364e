/*
 * Implements the quote socket's connect, delayed reconnect and callbacks on top of CPacketSocket.
 * Connect reloads the proxy settings each time and keeps a copy of ConnectInfo for Reconnect. A
 * socket with no owner session is a probe and shows no texts. StartReconnect and PollReconnect
 * form a clock-based waiter driven by the session's OnTimer. OnConnect ends a connect by marking
 * the session connected or reporting the error code. OnPacket hands each packet to the owner
 * session or, for a probe, to m_probeReply.
 */
#include "net/quotesocket.h"

#include <cstdio>
#include <cstring>

#include "net/quotesession.h"
#include "platform/gbk.h"
#include "platform/services.h"

using namespace zv::net;

namespace {

// Copies at most size - 1 bytes and always terminates, so size must be at least 1: size 4 with
// "abcdef" gives "abc".
void CopyCut(char* field, size_t size, const std::string& text) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

const std::string kConnectFailed = zv::Utf8ToGbk("连接服务器失败，错误代码:%d");
const std::string kLostRelogin = zv::Utf8ToGbk("与服务器的连接被断开，请重新登录。。。");
const std::string kConnecting = zv::Utf8ToGbk("正在连接服务器，请稍候...");
const std::string kCreateFailed = zv::Utf8ToGbk("创建Socket失败，无法连接...");
const std::string kCreateReport = zv::Utf8ToGbk("Socket Create 失败！");

// Proxy notices by code.
std::string ProxyText(int code) {
  switch (code) {
    case 1: return zv::Utf8ToGbk("无法连接到代理服务器");
    case 2:  // 请求失败，代理服务器无法连接目标服务器
      return zv::Utf8ToGbk("请求失败，代理服务器无法连接目标服务器");
    case 4:  // 无法确定代理服务器的认证类型
      return zv::Utf8ToGbk("无法确定代理服务器的认证类型");
    case 5:  // 代理服务器用户名或者密码错
      return zv::Utf8ToGbk("代理服务器用户名或者密码错");
    case 6: return zv::Utf8ToGbk("代理服务器需要密码");
    case 7: return zv::Utf8ToGbk("无法解析代理主机");
    default:  // 连接到代理服务器时出错
      return zv::Utf8ToGbk("连接到代理服务器时出错");
  }
}

}  // namespace

ConnectInfo MakeConnectInfo(CQuoteSession* owner, const std::string& host, int port,
                            const std::string& user, const std::string& password) {
  ConnectInfo info;
  info.owner = owner;
  CopyCut(info.host, sizeof info.host, host);
  CopyCut(info.user, sizeof info.user, user);
  CopyCut(info.password, sizeof info.password, password);
  info.port = port;
  return info;
}

void CQuoteSocket::Status(const std::string& text) {
  if (!m_probe && m_info.owner) m_info.owner->Ui().SetStatusText(text);
}

bool CQuoteSocket::Connect(const ConnectInfo& info) {
  if (GetSocketHandle() != INVALID_SOCKET) Close();
  ProxyConfig proxy{};
  CProxyConfig().Load(proxy);
  SetConnectSettings(proxy);
  if (&info != &m_info) m_info = info;
  m_probe = m_info.owner == nullptr;
  // Status texts are left out for a probe and during a reconnect.
  const bool showTexts = !m_probe && m_reconnectState != kReconnecting;
  if (!Create()) {
    ReportError(kCreateReport);
    if (showTexts) Status(kCreateFailed);
    return false;
  }
  if (m_info.port <= 0 || m_info.port > 65535 ||
      !CPacketSocket::Connect(m_info.host, static_cast<unsigned>(m_info.port))) {
    // WSAEWOULDBLOCK means the nonblocking connect is under way, so true is returned and OnConnect
    // reports the outcome later.
    if (GetLastSocketError() != WSAEWOULDBLOCK) {
      ReportError(ProxyInUse() ? "Error: Can't connect to proxy server." : "Error: Can't connect to server.");
      return false;
    }
    return true;
  }
  if (showTexts) Status(kConnecting);
  return true;
}

void CQuoteSocket::StartReconnect() {
  m_reconnectState = kReconnecting;
  ++m_attempts;
  m_waiting = true;
  m_reconnectDue = zv::Clock().SteadyMs() + kReconnectDelaySeconds * 1000;
}

bool CQuoteSocket::PollReconnect() {
  if (!m_waiting || zv::Clock().SteadyMs() < m_reconnectDue) return false;
  m_waiting = false;
  Reconnect();
  return true;
}

bool CQuoteSocket::Reconnect() {
  ConnectInfo copy = m_info;
  return Connect(copy);
}

// Success resets the attempt count. A failure during a reconnect asks the user to log in again. A
// failure on a first connect shows the code, re-enables the login button and closes the
// connection.
void CQuoteSocket::OnConnect(int error) {
  if (m_probe) {
    if (error) {
      char text[96];
      std::snprintf(text, sizeof text, kConnectFailed.c_str(), error);
      ReportError(text);
    }
    return;
  }
  CQuoteSession* s = m_info.owner;
  if (!s) return;
  if (!error) {
    s->SetConnected(true);
    m_attempts = 0;
    return;
  }
  if (m_reconnectState == kReconnecting) {
    s->Ui().ShowLoginAgain();
    s->Ui().SetStatusText(kLostRelogin);
    return;
  }
  char text[96];
  std::snprintf(text, sizeof text, kConnectFailed.c_str(), error);
  s->Ui().SetStatusText(text);
  s->Ui().EnableLoginButton();
  s->CloseConnection();
}

int CQuoteSocket::OnLayerCallback(CSocketLayer* layer, int type, int code, intptr_t) {
  // Only type 1 notices from the proxy layer reach the status line, with the text chosen by code.
  if (type == 1 && !m_probe && layer && layer == ProxyLayer()) Status(ProxyText(code));
  return 1;
}

void CQuoteSocket::OnPacket(int32_t type, const uint8_t* body, int32_t length) {
  if (m_info.owner) m_info.owner->DealServerResponse(type, body, length);
  else if (m_probeReply) m_probeReply(type, body, length);
}
