#include "net/downloadsocket.h"

#include <atomic>

#include "net/klinedownload.h"
#include "platform/gbk.h"

using namespace zv::net;

namespace {

std::atomic<int> g_live{0};

const std::string kCreateFailed = zv::Utf8ToGbk("创建Socket失败，无法连接服务器");
const std::string kConnecting = zv::Utf8ToGbk("连接服务器...");
const std::string kNoServer = zv::Utf8ToGbk("无法连接服务器");

// The owner may drop this socket inside the call: it must not be released before the
// handler has returned.
class HandlerScope {
 public:
  explicit HandlerScope(CKlineDownload& o) : m_o(o) { m_o.EnterSocketHandler(); }
  ~HandlerScope() { m_o.LeaveSocketHandler(); }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

 private:
  CKlineDownload& m_o;
};

}  // namespace

CDownloadSocket::CDownloadSocket(CKlineDownload& owner, IPasswordVault* vault) : CPacketSocket(vault), m_owner(owner) {
  ++g_live;
}

CDownloadSocket::~CDownloadSocket() {
  Close();
  --g_live;
}

int CDownloadSocket::LiveCount() { return g_live.load(); }

bool CDownloadSocket::Connect(const ConnectInfo& info) {
  HandlerScope scope(m_owner);
  ProxyConfig proxy{};
  CProxyConfig().Load(proxy);
  SetConnectSettings(proxy);
  if (&info != &m_info) m_info = info;
  if (!Create()) {
    ReportError(zv::Utf8ToGbk("Socket Create 失败！"));
    m_owner.Ui().SetStatusText(kCreateFailed);
    m_owner.SetStartButton(true);
    return false;
  }
  m_owner.Ui().SetStatusText(kConnecting);
  const bool portOk = m_info.port > 0 && m_info.port <= 65535;
  if (portOk && (CPacketSocket::Connect(m_info.host, static_cast<unsigned>(m_info.port)) ||
                 GetLastSocketError() == WSAEWOULDBLOCK))
    return true;
  // Nothing will follow a connection that failed at once (a proxy notice has dropped the
  // socket already): it fails like a refused one.
  if (GetSocketHandle() != INVALID_SOCKET) m_owner.OnSocketFailed(this);
  return false;
}

void CDownloadSocket::OnConnect(int error) {
  HandlerScope scope(m_owner);
  if (error)
    m_owner.OnSocketFailed(this);
  else
    m_owner.OnSocketConnected(this);
}

void CDownloadSocket::OnClose(int error) {
  HandlerScope scope(m_owner);
  // What the server sent before it closed is delivered first (it may finish the download,
  // and the owner then ignores this socket).
  CPacketSocket::OnClose(error);
  m_owner.OnSocketFailed(this);
}

int CDownloadSocket::OnLayerCallback(CSocketLayer* layer, int type, int, intptr_t) {
  if (type == 1 && layer && layer == ProxyLayer()) {
    HandlerScope scope(m_owner);
    m_owner.Ui().SetStatusText(kNoServer);
    m_owner.SetStartButton(true);
    m_owner.OnSocketProxyFailed(this);
  }
  return 1;
}

void CDownloadSocket::OnPacket(int32_t type, const uint8_t* body, int32_t length) {
  if (type != RT_DOWNLOAD_DATA) return;
  HandlerScope scope(m_owner);
  m_owner.OnDownloadData(body, length);
}
