#pragma once
// The terminal's one TCP socket class and its layer chain. The socket is event-driven: the
// bottom of the chain is a transport (a QTcpSocket in the Qt event loop, see qt/) that reports
// connect, read, write and close events; every call of the socket passes down through the
// attached layers and every event comes back up through them. Each socket belongs to the
// thread that created it; the transport delivers its events on that thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zv::net {

// Event codes and error numbers are fixed values: the numbers reach the user in status texts
// and the layers compare them.
constexpr int FD_READ = 1;
constexpr int FD_WRITE = 2;
constexpr int FD_OOB = 4;
constexpr int FD_ACCEPT = 8;
constexpr int FD_CONNECT = 16;
constexpr int FD_CLOSE = 32;
constexpr int FD_ALL_EVENTS = 0x3F;
constexpr int FD_FORCEREAD = 0x8000;  // posted by layers: a read without the pending-bytes test

constexpr int WSAEINVAL = 10022;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;

// The calling thread's last socket error.
int GetLastSocketError();
void SetLastSocketError(int error);

using SOCKET = int64_t;
constexpr SOCKET INVALID_SOCKET = -1;

class ISocketTransportSink {
 public:
  virtual void OnTransportEvent(int event, int error) = 0;

 protected:
  ~ISocketTransportSink() = default;
};

// One connection at the bottom of the chain. Closing is destroying it.
class ISocketTransport {
 public:
  virtual ~ISocketTransport() = default;
  // Starts connecting (a name is looked up without blocking); 0, or an error number. The
  // outcome arrives as exactly one FD_CONNECT event.
  virtual int Connect(const std::string& host, uint16_t port) = 0;
  // Bytes taken, or -1 with the last socket error set (WSAENOTCONN while not connected).
  virtual int Send(const void* data, int length) = 0;
  // Bytes read; 0 once the peer has closed and nothing is left; -1 with WSAEWOULDBLOCK when
  // nothing is waiting, or with another error.
  virtual int Receive(void* buffer, int size) = 0;
  virtual int64_t Pending() = 0;
  virtual bool LocalAddress(std::string& address, unsigned& port) = 0;
  virtual bool PeerAddress(std::string& address, unsigned& port) = 0;
  // Graceful close of the sending side.
  virtual bool ShutDown() = 0;
  // Runs fn later from the thread's event loop, never within this call.
  virtual void Post(std::function<void()> fn) = 0;
  // Looks a host name up without blocking: done(0, IPv4 address in host byte order) or
  // done(error, 0) runs later from the event loop, never within this call and never after the
  // transport is gone. This base answers WSAHOST_NOT_FOUND for everything but dotted text.
  virtual void Lookup(const std::string& name, std::function<void(int error, uint32_t address)> done);
};

using TransportFactory = std::function<std::unique_ptr<ISocketTransport>(ISocketTransportSink&)>;
// The transport every socket creates from now on (the Qt one in the programs).
void SetDefaultTransportFactory(TransportFactory factory);

// Dotted IPv4 text <-> address in host byte order.
bool ParseDottedAddress(const std::string& text, uint32_t& address);
std::string DottedAddress(uint32_t address);

}  // namespace zv::net

class CSocketLayer;

class CAsyncSocketEx : protected zv::net::ISocketTransportSink {
 public:
  CAsyncSocketEx();
  virtual ~CAsyncSocketEx();
  CAsyncSocketEx(const CAsyncSocketEx&) = delete;
  CAsyncSocketEx& operator=(const CAsyncSocketEx&) = delete;

  // Every caller passes port 0, a stream socket, all events and no address; binding to a
  // local port or address is not offered.
  bool Create(unsigned port = 0, int socketType = 1, int eventMask = zv::net::FD_ALL_EVENTS,
              const char* address = nullptr);
  virtual bool Connect(const char* host, unsigned port);
  // IPv4 address in host byte order.
  virtual bool ConnectAddr(uint32_t address, unsigned port);
  virtual int Receive(void* buffer, int size, int flags = 0);
  virtual int Send(const void* data, int length, int flags = 0);
  virtual void Close();

  bool AttachLayer(CSocketLayer* layer);
  bool GetSockName(std::string& address, unsigned& port);
  zv::net::SOCKET GetSocketHandle() const { return m_handle; }
  int GetEventMask() const { return m_eventMask; }
  // Diagnostic texts of the socket classes never reach the user; the last one is kept for
  // inspection only.
  void ReportError(const std::string& text) { m_lastReport = text; }
  const std::string& LastReport() const { return m_lastReport; }

  // The transport of this socket only (tests); otherwise the default factory is used.
  void SetTransportFactory(zv::net::TransportFactory factory) { m_factory = std::move(factory); }

  virtual void OnAccept(int) {}
  virtual void OnClose(int) {}
  virtual void OnConnect(int) {}
  virtual void OnReceive(int) {}
  virtual void OnSend(int) {}
  // type 0: a layer changed its state (code the new state, param the old one); type 1: a
  // layer-specific notice (param a const char* text, or 0).
  virtual int OnLayerCallback(CSocketLayer* layer, int type, int code, intptr_t param);

 protected:
  void OnTransportEvent(int event, int error) override;

 private:
  friend class CSocketLayer;
  // The socket's own handler for an event (no layer).
  void CallHandler(int event, int error);
  // A layer notice, handled later from the event loop and dropped once the socket is closed.
  bool PostNotice(CSocketLayer* target, int event, int error);

  std::unique_ptr<zv::net::ISocketTransport> m_transport;
  zv::net::TransportFactory m_factory;
  std::shared_ptr<int> m_token;  // lives while the handle does; notices hold a weak copy
  zv::net::SOCKET m_handle = zv::net::INVALID_SOCKET;
  int m_eventMask = 0;
  CSocketLayer* m_pFirstLayer = nullptr;
  CSocketLayer* m_pLastLayer = nullptr;
  std::string m_lastReport;
};

class CSocketLayer {
 public:
  enum LayerState {
    NoSocket = 0,
    Unconnected = 1,  // created
    Connecting = 2,
    Listening = 3,
    Connected = 4,
    Closed = 5,
    Aborted = 6,
  };

  CSocketLayer() = default;
  virtual ~CSocketLayer() = default;
  CSocketLayer(const CSocketLayer&) = delete;
  CSocketLayer& operator=(const CSocketLayer&) = delete;

  int GetLayerState() const { return m_nLayerState; }
  int GetCriticalError() const { return m_nCriticalError; }

  // Events coming up (towards the socket).
  virtual void OnAccept(int error);
  virtual void OnClose(int error);
  virtual void OnConnect(int error);
  virtual void OnReceive(int error);
  virtual void OnSend(int error);
  // Calls going down (towards the network).
  virtual bool Close();
  virtual bool ConnectAddr(uint32_t address, unsigned port);
  virtual bool Connect(const char* host, unsigned port);
  virtual bool Create();
  virtual bool GetPeerName(std::string& address, unsigned& port);
  virtual int Receive(void* buffer, int size, int flags);
  virtual int Send(const void* data, int length, int flags);
  virtual bool ShutDown();

  // An event from below: state bookkeeping, then the layer's handler.
  void DeliverEvent(int event, int error);

 protected:
  bool PassConnect(const char* host, unsigned port);
  bool PassConnectAddr(uint32_t address, unsigned port);
  bool CanPassData();
  int PassSend(const void* data, int length, int flags);
  int PassReceive(void* buffer, int size, int flags);
  bool PassCreate();
  bool PassClose();
  // A name lookup through the socket's transport; done is dropped once the socket is closed.
  bool LookupName(const std::string& name, std::function<void(int error, uint32_t address)> done);
  // Posts an event to be delivered later: to the previous layer (the socket for the first
  // layer) when passUp, else to this layer.
  bool PostEvent(int event, int error, bool passUp);
  int NotifyOwner(int type, int code, intptr_t param);
  void ChangeState(int state);

  CAsyncSocketEx* m_pOwnerSocket = nullptr;
  int m_nLayerState = NoSocket;
  int m_nCriticalError = 0;
  CSocketLayer* m_pNextLayer = nullptr;
  CSocketLayer* m_pPrevLayer = nullptr;

 private:
  friend class CAsyncSocketEx;
  // Passes an event to the previous layer's handler, or the socket's when in its mask.
  void PassUp(int event, int error);
};

