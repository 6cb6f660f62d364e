#pragma once
// The connection to a quote server: the session's socket, or a timing probe of the server
// selection. Keeps the record of its last connect so that a lost session can be opened again
// once, after a wait that the owner's timer drives (the socket owns no thread or timer).
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "net/packetsocket.h"

class CQuoteSession;

// What CMainFrame::ConnectServer hands to the socket. Texts are cut to 259 characters.
struct ConnectInfo {
  CQuoteSession* owner = nullptr;  // null for a probe socket
  char host[260] = {};
  char user[260] = {};
  char password[260] = {};
  int32_t port = 0;
};
ConnectInfo MakeConnectInfo(CQuoteSession* owner, const std::string& host, int port,
                            const std::string& user, const std::string& password);

class CQuoteSocket : public CPacketSocket {
 public:
  // 0 first connection from the login dialog, 1 reconnecting after a loss, 2 the user logs
  // in again while a session is open.
  enum { kFirstLogin = 0, kReconnecting = 1, kRelogin = 2 };
  static constexpr int kReconnectDelaySeconds = 5;

  // Frames of a probe socket go to this function instead of a session.
  using ProbeReplyFn = std::function<void(int32_t type, const uint8_t* body, int32_t length)>;

  explicit CQuoteSocket(IPasswordVault* vault = nullptr) : CPacketSocket(vault) {}
  void SetProbeHandler(ProbeReplyFn fn) { m_probeReply = std::move(fn); }

  bool Connect(const ConnectInfo& info);
  using CPacketSocket::Connect;
  // Lost session: state 1, one more attempt, the waiter starts (due after 5 s of the clock).
  void StartReconnect();
  bool Reconnect();
  void ResetReconnectCount() { m_attempts = 0; }
  // The waiter, called from the owner's timer: reconnects once the wait is over. True when
  // it ran the reconnect.
  bool PollReconnect();
  bool ReconnectWaiting() const { return m_waiting; }

  void OnConnect(int error) override;
  int OnLayerCallback(CSocketLayer* layer, int type, int code, intptr_t param) override;
  void OnPacket(int32_t type, const uint8_t* body, int32_t length) override;

  int ReconnectState() const { return m_reconnectState; }
  void SetReconnectState(int state) { m_reconnectState = state; }
  int Attempts() const { return m_attempts; }
  bool IsProbe() const { return m_probe; }
  const ConnectInfo& Record() const { return m_info; }

 private:
  void Status(const std::string& text);

  int m_reconnectState = kFirstLogin;
  int m_attempts = 0;
  ConnectInfo m_info;
  bool m_probe = false;
  bool m_waiting = false;
  int64_t m_reconnectDue = 0;  // steady milliseconds
  ProbeReplyFn m_probeReply;
};
