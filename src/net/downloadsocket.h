#pragma once
// The connection to a download server: connects (through the proxy when one is set), lets its
// owner send the K-line request once connected, and hands the download batches (type 50, and
// nothing else) to the owner. Every failure goes to the owner, which drops the socket and
// releases it later, never inside one of the socket's own handlers.
#include <cstdint>

#include "net/packetsocket.h"
#include "net/quotesocket.h"

class CKlineDownload;
struct DownloadJob;

class CDownloadSocket : public CPacketSocket {
 public:
  explicit CDownloadSocket(CKlineDownload& owner, IPasswordVault* vault = nullptr);
  ~CDownloadSocket() override;

  // The outcome arrives as OnConnect (or a proxy notice); false when the socket could not even
  // be made or the connection failed at once.
  bool Connect(const ConnectInfo& info);
  using CPacketSocket::Connect;
  void SetRange(DownloadJob* job) { m_job = job; }
  DownloadJob* GetRange() const { return m_job; }
  const ConnectInfo& Record() const { return m_info; }

  void OnConnect(int error) override;
  void OnClose(int error) override;
  int OnLayerCallback(CSocketLayer* layer, int type, int code, intptr_t param) override;
  void OnPacket(int32_t type, const uint8_t* body, int32_t length) override;

  // Objects alive in the process (tests check that failures do not pile them up).
  static int LiveCount();

 private:
  CKlineDownload& m_owner;
  ConnectInfo m_info;
  DownloadJob* m_job = nullptr;
};
