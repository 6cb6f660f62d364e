#pragma once
// The common base of the server connections: collects the received bytes, cuts them into
// server frames and hands each to OnPacket. A connection that the peer ends, a receive error,
// or a stream that breaks the frame rules (bad marks, a length out of range, a full buffer
// without a whole frame) ends the connection with a log line and an OnClose.
#include <memory>

#include "net/asyncsocket.h"
#include "net/framing.h"
#include "net/connconfig.h"

class CPacketSocket : public CAsyncSocketEx {
 public:
  // vault: where the proxy password comes from (none: a proxy asks without one).
  explicit CPacketSocket(IPasswordVault* vault = nullptr);
  ~CPacketSocket() override;

  // Empties the receive buffer, then connects.
  bool Connect(const char* host, unsigned port) override;
  // Closing also forgets the frames not yet delivered: they belong to the ended connection.
  void Close() override;
  void OnReceive(int error) override;
  // Reads what the peer sent before it closed, delivers it, then closes. Derived sockets that
  // override it call it first.
  void OnClose(int error) override;
  // One frame; the body is valid during the call only.
  virtual void OnPacket(int32_t type, const uint8_t* body, int32_t length);
  void ParsePackets();

  // The layer for the next connection, owned by the socket; an earlier one is released first.
  // Refused while the socket has a handle.
  bool AdoptLayer(std::unique_ptr<CSocketLayer> layer);
  // Keeps a copy of the proxy setting and, when it is in use, attaches a new proxy layer for
  // the next connection (without one, the earlier layer is released). Before each connect,
  // while the socket has no handle.
  bool SetConnectSettings(const ProxyConfig& config);
  bool ProxyInUse() const { return m_proxy.useProxy != 0; }
  CSocketLayer* ProxyLayer() const { return m_pProxyLayer.get(); }

  zv::net::PacketFramer& Framer() { return m_framer; }

  static constexpr int kMaxRead = 8192;

 private:
  void ReadOnce();
  // Closes with a log line and tells the derived socket through OnClose.
  void EndConnection(int error, const std::string& why);

  zv::net::PacketFramer m_framer;
  std::unique_ptr<CSocketLayer> m_pProxyLayer;
  ProxyConfig m_proxy{};
  IPasswordVault* m_vault;
  bool m_inClose = false;
  bool m_readDeferred = false;
  size_t m_droppedSeen = 0;
};
