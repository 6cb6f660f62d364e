#include "net/quotesocket.h"

#include <cstdio>
#include <cstring>

#include "net/quotesession.h"
#include "platform/services.h"

using namespace zv::net;

namespace {

void CopyCut(char* field, size_t size, const std::string& text) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

// 连接服务器失败，错误代码:%d
const char* const kConnectFailed =
    "\xC1\xAC\xBD\xD3\xB7\xFE\xCE\xF1\xC6\xF7\xCA\xA7\xB0\xDC\xA3\xAC\xB4\xED\xCE\xF3\xB4\xFA\xC2\xEB:%d";
// 与服务器的连接被断开，请重新登录。。。
const char* const kLostRelogin =
    "\xD3\xEB\xB7\xFE\xCE\xF1\xC6\xF7\xB5\xC4\xC1\xAC\xBD\xD3\xB1\xBB\xB6\xCF\xBF\xAA\xA3\xAC\xC7\xEB\xD6\xD8"
    "\xD0\xC2\xB5\xC7\xC2\xBC\xA1\xA3\xA1\xA3\xA1\xA3";
// 正在连接服务器，请稍候...
const char* const kConnecting = "\xD5\xFD\xD4\xDA\xC1\xAC\xBD\xD3\xB7\xFE\xCE\xF1\xC6\xF7\xA3\xAC\xC7\xEB\xC9\xD4\xBA\xF2...";
// 创建Socket失败，无法连接...
const char* const kCreateFailed = "\xB4\xB4\xBD\xA8Socket\xCA\xA7\xB0\xDC\xA3\xAC\xCE\xDE\xB7\xA8\xC1\xAC\xBD\xD3...";
// Socket Create 失败！
const char* const kCreateReport = "Socket Create \xCA\xA7\xB0\xDC\xA3\xA1";

// Proxy notices by code.
const char* ProxyText(int code) {
  switch (code) {
    case 1: return "\xCE\xDE\xB7\xA8\xC1\xAC\xBD\xD3\xB5\xBD\xB4\xFA\xC0\xED\xB7\xFE\xCE\xF1\xC6\xF7";  // 无法连接到代理服务器
    case 2:  // 请求失败，代理服务器无法连接目标服务器
      return "\xC7\xEB\xC7\xF3\xCA\xA7\xB0\xDC\xA3\xAC\xB4\xFA\xC0\xED\xB7\xFE\xCE\xF1\xC6\xF7\xCE\xDE\xB7\xA8\xC1\xAC"
             "\xBD\xD3\xC4\xBF\xB1\xEA\xB7\xFE\xCE\xF1\xC6\xF7";
    case 4:  // 无法确定代理服务器的认证类型
      return "\xCE\xDE\xB7\xA8\xC8\xB7\xB6\xA8\xB4\xFA\xC0\xED\xB7\xFE\xCE\xF1\xC6\xF7\xB5\xC4\xC8\xCF\xD6\xA4\xC0\xE0\xD0\xCD";
    case 5:  // 代理服务器用户名或者密码错
      return "\xB4\xFA\xC0\xED\xB7\xFE\xCE\xF1\xC6\xF7\xD3\xC3\xBB\xA7\xC3\xFB\xBB\xF2\xD5\xDF\xC3\xDC\xC2\xEB\xB4\xED";
    case 6: return "\xB4\xFA\xC0\xED\xB7\xFE\xCE\xF1\xC6\xF7\xD0\xE8\xD2\xAA\xC3\xDC\xC2\xEB";  // 代理服务器需要密码
    case 7: return "\xCE\xDE\xB7\xA8\xBD\xE2\xCE\xF6\xB4\xFA\xC0\xED\xD6\xF7\xBB\xFA";  // 无法解析代理主机
    default:  // 连接到代理服务器时出错
      return "\xC1\xAC\xBD\xD3\xB5\xBD\xB4\xFA\xC0\xED\xB7\xFE\xCE\xF1\xC6\xF7\xCA\xB1\xB3\xF6\xB4\xED";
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
  const bool showTexts = !m_probe && m_reconnectState != kReconnecting;
  if (!Create()) {
    ReportError(kCreateReport);
    if (showTexts) Status(kCreateFailed);
    return false;
  }
  if (m_info.port <= 0 || m_info.port > 65535 ||
      !CPacketSocket::Connect(m_info.host, static_cast<unsigned>(m_info.port))) {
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

void CQuoteSocket::OnConnect(int error) {
  if (m_probe) {
    if (error) {
      char text[96];
      std::snprintf(text, sizeof text, kConnectFailed, error);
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
  std::snprintf(text, sizeof text, kConnectFailed, error);
  s->Ui().SetStatusText(text);
  s->Ui().EnableLoginButton();
  s->CloseConnection();
}

int CQuoteSocket::OnLayerCallback(CSocketLayer* layer, int type, int code, intptr_t) {
  if (type == 1 && !m_probe && layer && layer == ProxyLayer()) Status(ProxyText(code));
  return 1;
}

void CQuoteSocket::OnPacket(int32_t type, const uint8_t* body, int32_t length) {
  if (m_info.owner) m_info.owner->DealServerResponse(type, body, length);
  else if (m_probeReply) m_probeReply(type, body, length);
}
