/*
 * Receives a server connection's bytes into the framer's buffer, cuts them into frames and hands
 * each frame to OnPacket. ReadOnce reads into the buffer and calls ParsePackets. A frame-rule
 * status or a receive failure goes through EndConnection, which logs, closes and raises OnClose.
 * m_inClose stops OnClose from running inside itself while it drains the last bytes.
 * m_readDeferred remembers a read refused while a handler was running, so OnReceive can make it up
 * later. A proxy layer is swapped in only while the socket has no handle.
 */
#include "net/packetsocket.h"

#include <algorithm>
#include <cstdio>

#include "net/proxylayer.h"
#include "platform/gbk.h"
#include "platform/log.h"

using namespace zv::net;

CPacketSocket::CPacketSocket(IPasswordVault* vault) : m_vault(vault) {}

CPacketSocket::~CPacketSocket() {
  // The layer dies with this object, before the base would close through it.
  CPacketSocket::Close();
}

bool CPacketSocket::Connect(const char* host, unsigned port) {
  m_framer.Reset();
  // Taken after the reset, so ParsePackets reports only the drops from this connection's frames.
  m_droppedSeen = m_framer.Dropped();
  return CAsyncSocketEx::Connect(host, port);
}

void CPacketSocket::Close() {
  CAsyncSocketEx::Close();
  m_framer.Reset();
  // A deferral left from the ended connection must not cause a read on the next one.
  m_readDeferred = false;
}

bool CPacketSocket::AdoptLayer(std::unique_ptr<CSocketLayer> layer) {
  // Layers change only between connections, never under a live handle.
  if (GetSocketHandle() != INVALID_SOCKET) return false;
  // The chain may still name the old layer (attached, never created): forget it first.
  CAsyncSocketEx::Close();
  m_pProxyLayer = std::move(layer);
  // A null layer means a direct connection, which succeeds without attaching anything.
  return !m_pProxyLayer || AttachLayer(m_pProxyLayer.get());
}

bool CPacketSocket::SetConnectSettings(const ProxyConfig& config) {
  if (GetSocketHandle() != INVALID_SOCKET) return false;
  m_proxy = config;
  if (!config.useProxy) return AdoptLayer(nullptr);
  auto layer = std::make_unique<CProxySocketLayer>();
  // Texts up to their first zero byte and at most 63 characters.
  auto field = [](const char(&f)[64]) { return zv::FieldString(f, 63); };
  const std::string host = field(config.host);
  // The password is cut to 63 bytes, the same limit as the other text fields.
  if (config.auth)
    layer->SetProxy(config.type, host, config.port, field(config.user), LoadProxyPassword(config, m_vault).substr(0, 63));
  else
    layer->SetProxy(config.type, host, config.port);
  return AdoptLayer(std::move(layer));
}

// The default ignores every frame; derived sockets override it to handle frames.
void CPacketSocket::OnPacket(int32_t, const uint8_t*, int32_t) {}

void CPacketSocket::OnReceive(int error) {
  // An error in the notification ends the connection without trying a read.
  if (error) {
    char text[64];
    std::snprintf(text, sizeof text, zv::Utf8ToGbk("Socket Receive 失败，错误代码:%d").c_str(), error);
    ReportError(text);
    EndConnection(error, "receive error");
    return;
  }
  ReadOnce();
  // Reads refused while a handler ran (the buffer was full) are made up once it is compacted.
  if (!m_framer.Parsing()) {
    // Each make-up read may parse again and be refused again, so the loop runs until no deferral
    // is left or the socket closes.
    while (m_readDeferred && GetSocketHandle() != INVALID_SOCKET) {
      m_readDeferred = false;
      ReadOnce();
    }
  }
}

void CPacketSocket::ReadOnce() {
  // Example: with 3000 bytes free, room is 3000; with 1 MiB free, room is kMaxRead (8192).
  size_t room = std::min<size_t>(kMaxRead, m_framer.FreeSpace());
  if (room == 0) {
    // A full buffer during a handler's run is compacted when parsing ends, so the read waits;
    // otherwise no whole frame fits.
    if (m_framer.Parsing()) {
      m_readDeferred = true;
      return;
    }
    EndConnection(WSAECONNABORTED, "receive buffer full without a whole frame");
    return;
  }
  int n = Receive(m_framer.WritePtr(), static_cast<int>(room));
  // Zero bytes means the peer ended the connection.
  if (n == 0) {
    ReportError(zv::Utf8ToGbk("Socket Receive 失败,长度为0！"));
    EndConnection(0, "connection closed by the server");
    return;
  }
  if (n < 0) {
    int e = GetLastSocketError();
    // Nothing to read right now is not an error.
    if (e == WSAEWOULDBLOCK) return;
    ReportError(zv::Utf8ToGbk("Socket Receive 失败,长度为0！"));
    // A zero error becomes WSAECONNRESET so OnClose does not treat the failure as a clean close.
    EndConnection(e ? e : WSAECONNRESET, "receive failed");
    return;
  }
  m_framer.Commit(static_cast<size_t>(n));
  ParsePackets();
}

void CPacketSocket::ParsePackets() {
  // A nested call from inside a handler leaves the running Parse to finish; bytes committed
  // meanwhile stay buffered.
  if (m_framer.Parsing()) return;
  if (m_framer.Buffered() < sizeof(ServerPacketHeader)) ReportError(zv::Utf8ToGbk("Socket Receive 包长度不对！"));
  PacketFramer::Status st = m_framer.Parse([this](int32_t type, const uint8_t* body, int32_t len) {
    // A handler may close the socket, and no later frame of the batch is delivered after that.
    if (GetSocketHandle() != INVALID_SOCKET) OnPacket(type, body, len);
  });
  if (m_framer.Dropped() != m_droppedSeen) {
    m_droppedSeen = m_framer.Dropped();
    char text[64];
    std::snprintf(text, sizeof text, zv::Utf8ToGbk("解压缩失败，错误码：%d").c_str(), m_framer.LastInflateError());
    ReportError(text);
    zv::WriteLog("CPacketSocket: a compressed frame body was dropped (zlib " +
                 std::to_string(m_framer.LastInflateError()) + ")");
  }
  // The connection already ended inside a handler; Close has reset the framer.
  if (GetSocketHandle() == INVALID_SOCKET) return;
  switch (st) {
    // Ok leaves any partial frame buffered for the next read.
    case PacketFramer::Status::Ok: break;
    case PacketFramer::Status::BadMark:
      ReportError(zv::Utf8ToGbk("Socket Receive 包头的标志位错误！"));
      EndConnection(WSAECONNABORTED, "frame header marks wrong");
      break;
    case PacketFramer::Status::BadLength:
      EndConnection(WSAECONNABORTED, "frame body length out of range");
      break;
    case PacketFramer::Status::Overflow:
      EndConnection(WSAECONNABORTED, "receive buffer full without a whole frame");
      break;
  }
}

void CPacketSocket::EndConnection(int error, const std::string& why) {
  zv::WriteLog("CPacketSocket: " + why + ", connection closed (error " + std::to_string(error) + ")");
  Close();
  // Close runs first, so the base OnClose finds no handle and skips draining; derived overrides
  // still get the notification.
  if (!m_inClose) OnClose(error);
}

void CPacketSocket::OnClose(int error) {
  if (GetSocketHandle() == INVALID_SOCKET || m_inClose) return;
  m_inClose = true;
  // Only a clean close drains. Example: 0xA00000 / 8192 = 1280, so at most 1281 reads.
  if (error == 0) {
    // Bounded: every read takes up to kMaxRead bytes out of what the transport holds.
    for (size_t i = 0; i <= RECEIVE_BUFFER_SIZE / kMaxRead && GetSocketHandle() != INVALID_SOCKET; ++i) {
      size_t room = std::min<size_t>(kMaxRead, m_framer.FreeSpace());
      if (room == 0) break;
      int n = Receive(m_framer.WritePtr(), static_cast<int>(room));
      // No more data, or a failure: stop draining.
      if (n <= 0) break;
      m_framer.Commit(static_cast<size_t>(n));
      ParsePackets();
    }
  }
  // A handler or a frame error may already have closed the socket.
  if (GetSocketHandle() != INVALID_SOCKET) {
    zv::WriteLog("CPacketSocket: connection closed by the server (error " + std::to_string(error) + ")");
    Close();
  }
  m_inClose = false;
}
