/*
 * Implements an event-driven socket over a pluggable transport, with an optional chain of layers
 * between them. Calls such as Connect, Send and Receive enter the first attached layer and travel
 * down through m_pNextLayer to the transport. Transport events enter the last layer through
 * DeliverEvent and climb through m_pPrevLayer handlers to the socket's own handlers, filtered by
 * its event mask. Layers can be attached only while there is no handle, and Close detaches them
 * all. Posted notices and name lookups hold a weak copy of the socket's token, so they are dropped
 * once Close releases it. The last error is kept per thread.
 */
#include "net/asyncsocket.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/gbk.h"

namespace zv::net {

namespace {
// Kept per thread, so a read returns the calling thread's value.
thread_local int t_lastError = 0;
// Guards the default factory, which any thread may replace.
std::mutex g_factoryLock;
TransportFactory g_factory;
// Handles are counted up from 1 and not reused, so no live socket holds INVALID_SOCKET.
std::atomic<SOCKET> g_nextHandle{1};
}  // namespace

int GetLastSocketError() { return t_lastError; }
void SetLastSocketError(int error) { t_lastError = error; }

void SetDefaultTransportFactory(TransportFactory factory) {
  std::lock_guard<std::mutex> lock(g_factoryLock);
  g_factory = std::move(factory);
}

// Returns a copy under the lock, so the factory itself is called after the lock is released.
static TransportFactory DefaultFactory() {
  std::lock_guard<std::mutex> lock(g_factoryLock);
  return g_factory;
}

bool ParseDottedAddress(const std::string& text, uint32_t& address) {
  unsigned a[4];
  char tail;
  if (std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &a[0], &a[1], &a[2], &a[3], &tail) != 4)
    return false;
  for (unsigned v : a)
    if (v > 255) return false;
  for (char c : text)
    if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  address = (a[0] << 24) | (a[1] << 16) | (a[2] << 8) | a[3];
  return true;
}

std::string DottedAddress(uint32_t address) {
  // 16 bytes hold the longest form, 15 characters plus the terminator.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", address >> 24, (address >> 16) & 255,
                (address >> 8) & 255, address & 255);
  return buf;
}

void ISocketTransport::Lookup(const std::string& name, std::function<void(int, uint32_t)> done) {
  uint32_t address = 0;
  const bool dotted = ParseDottedAddress(name, address);
  // Posted, so done never runs within Lookup. A name that is not dotted text answers
  // WSAHOST_NOT_FOUND with address 0.
  Post([done = std::move(done), dotted, address] { done(dotted ? 0 : WSAHOST_NOT_FOUND, address); });
}

}  // namespace zv::net

using namespace zv::net;

// ---------------------------------------------------------------- CAsyncSocketEx

CAsyncSocketEx::CAsyncSocketEx() = default;

// Closing on destruction releases the token, so pending notices for this socket are dropped.
CAsyncSocketEx::~CAsyncSocketEx() { Close(); }

bool CAsyncSocketEx::Create(unsigned port, int socketType, int eventMask, const char* address) {
  if (m_handle != INVALID_SOCKET) {
    ReportError(zv::Utf8ToGbk("Socket 句柄非法！"));
    SetLastSocketError(WSAEALREADY);
    return false;
  }
  // Only the arguments every caller passes are accepted; any other port, type or address fails
  // with WSAEINVAL.
  if (port != 0 || socketType != 1 || (address && *address)) {
    SetLastSocketError(WSAEINVAL);
    return false;
  }
  // A per-socket factory overrides the default one.
  TransportFactory factory = m_factory ? m_factory : DefaultFactory();
  if (factory) m_transport = factory(*this);
  if (!m_transport) {
    ReportError(zv::Utf8ToGbk("Socket 初始化错误！"));
    SetLastSocketError(WSANOTINITIALISED);
    return false;
  }
  m_handle = g_nextHandle++;
  // This token is what posted notices and lookup callbacks watch to tell whether the socket is
  // still open.
  m_token = std::make_shared<int>(0);
  m_eventMask = eventMask;
  // If a layer fails to create, Close undoes everything, including detaching the layers.
  if (m_pFirstLayer && !m_pFirstLayer->Create()) {
    Close();
    return false;
  }
  return true;
}

bool CAsyncSocketEx::Connect(const char* host, unsigned port) {
  if (m_handle == INVALID_SOCKET) {
    SetLastSocketError(WSAENOTSOCK);
    return false;
  }
  if (m_pFirstLayer) return m_pFirstLayer->Connect(host, port);
  uint32_t addr;
  // Dotted text goes through ConnectAddr, which returns false, while a name returns true. Both
  // start the connect and leave WSAEWOULDBLOCK as the last error, so callers recognise a started
  // connect by that error.
  if (ParseDottedAddress(host ? host : "", addr)) return ConnectAddr(addr, port);
  // A name is looked up without blocking; the outcome arrives as one OnConnect.
  int rc = m_transport->Connect(host ? host : "", static_cast<uint16_t>(port));
  if (rc) {
    SetLastSocketError(rc);
    return false;
  }
  SetLastSocketError(WSAEWOULDBLOCK);
  return true;
}

bool CAsyncSocketEx::ConnectAddr(uint32_t address, unsigned port) {
  if (m_handle == INVALID_SOCKET) {
    SetLastSocketError(WSAENOTSOCK);
    return false;
  }
  if (m_pFirstLayer) return m_pFirstLayer->ConnectAddr(address, port);
  int rc = m_transport->Connect(DottedAddress(address), static_cast<uint16_t>(port));
  SetLastSocketError(rc ? rc : WSAEWOULDBLOCK);
  return false;  // never connected at once
}

int CAsyncSocketEx::Receive(void* buffer, int size, int flags) {
  if (m_handle == INVALID_SOCKET) {
    SetLastSocketError(WSAENOTSOCK);
    return -1;
  }
  if (m_pFirstLayer) return m_pFirstLayer->Receive(buffer, size, flags);
  return m_transport->Receive(buffer, size);
}

int CAsyncSocketEx::Send(const void* data, int length, int flags) {
  if (m_handle == INVALID_SOCKET) {
    SetLastSocketError(WSAENOTSOCK);
    return -1;
  }
  if (m_pFirstLayer) return m_pFirstLayer->Send(data, length, flags);
  return m_transport->Send(data, length);
}

void CAsyncSocketEx::Close() {
  // Layers close top-down before the transport is destroyed. Releasing the token makes queued
  // notices and lookup callbacks do nothing. Clearing the layer pointers means layers must be
  // attached again before the next Create.
  if (m_pFirstLayer) m_pFirstLayer->Close();
  m_transport.reset();
  m_token.reset();
  m_handle = INVALID_SOCKET;
  m_pFirstLayer = nullptr;
  m_pLastLayer = nullptr;
}

bool CAsyncSocketEx::AttachLayer(CSocketLayer* layer) {
  // Each new layer goes below the layers attached before it, nearest the transport. Attaching A
  // then B sends calls A to B to transport, and events B to A to socket.
  if (!layer || m_handle != INVALID_SOCKET) return false;
  layer->m_pOwnerSocket = this;
  layer->m_pNextLayer = nullptr;
  layer->m_pPrevLayer = m_pLastLayer;
  if (m_pLastLayer)
    m_pLastLayer->m_pNextLayer = layer;
  else
    m_pFirstLayer = layer;
  m_pLastLayer = layer;
  return true;
}

bool CAsyncSocketEx::GetSockName(std::string& address, unsigned& port) {
  if (!m_transport) {
    SetLastSocketError(WSAENOTSOCK);
    return false;
  }
  return m_transport->LocalAddress(address, port);
}

int CAsyncSocketEx::OnLayerCallback(CSocketLayer*, int, int, intptr_t) { return 1; }

void CAsyncSocketEx::OnTransportEvent(int event, int error) {
  if (m_handle == INVALID_SOCKET || !m_transport) return;
  // A read event with nothing to read never reaches a handler.
  if (event == FD_READ && error == 0 && m_transport->Pending() <= 0) return;
  // Events enter the bottom layer, which climbs back to the socket through PassUp.
  if (m_pLastLayer) {
    m_pLastLayer->DeliverEvent(event, error);
    return;
  }
  // Without layers the handler is called directly, with no event-mask test.
  CallHandler(event, error);
}

void CAsyncSocketEx::CallHandler(int event, int error) {
  switch (event) {
    case FD_CLOSE: OnClose(error); break;
    case FD_CONNECT: OnConnect(error); break;
    case FD_READ:
    case FD_FORCEREAD: OnReceive(error); break;
    case FD_WRITE: OnSend(error); break;
    case FD_ACCEPT: OnAccept(error); break;
    default: break;
  }
}

bool CAsyncSocketEx::PostNotice(CSocketLayer* target, int event, int error) {
  if (m_handle == INVALID_SOCKET || !m_transport) return false;
  // The weak token lets the queued call see whether Close ran in between; this pointer is used
  // only while the token is alive.
  std::weak_ptr<int> alive = m_token;
  m_transport->Post([this, alive, target, event, error] {
    if (alive.expired() || m_handle == INVALID_SOCKET) return;
    if (target) {
      target->DeliverEvent(event, error);
    } else {
      // FD_FORCEREAD lies outside the mask's bits, so it is tested as FD_READ: 0x8000 becomes 1.
      int bit = event == FD_FORCEREAD ? FD_READ : event;
      if (m_eventMask & bit) CallHandler(event, error);
    }
  });
  return true;
}

// ---------------------------------------------------------------- CSocketLayer

void CSocketLayer::PassUp(int event, int error) {
  // The previous layer's handler by default calls its own PassUp, so an event that no layer
  // overrides climbs all the way to the socket.
  if (m_pPrevLayer) {
    switch (event) {
      case FD_CLOSE: m_pPrevLayer->OnClose(error); break;
      case FD_CONNECT: m_pPrevLayer->OnConnect(error); break;
      case FD_READ:
      case FD_FORCEREAD: m_pPrevLayer->OnReceive(error); break;
      case FD_WRITE: m_pPrevLayer->OnSend(error); break;
      case FD_ACCEPT: m_pPrevLayer->OnAccept(error); break;
      default: break;
    }
    return;
  }
  if (!m_pOwnerSocket) return;
  int bit = event == FD_FORCEREAD ? FD_READ : event;
  if (m_pOwnerSocket->m_eventMask & bit) m_pOwnerSocket->CallHandler(event, error);
}

void CSocketLayer::OnAccept(int error) { PassUp(FD_ACCEPT, error); }
void CSocketLayer::OnClose(int error) { PassUp(FD_CLOSE, error); }
void CSocketLayer::OnConnect(int error) { PassUp(FD_CONNECT, error); }
void CSocketLayer::OnReceive(int error) { PassUp(FD_READ, error); }
void CSocketLayer::OnSend(int error) { PassUp(FD_WRITE, error); }

bool CSocketLayer::Close() { return PassClose(); }
bool CSocketLayer::ConnectAddr(uint32_t address, unsigned port) { return PassConnectAddr(address, port); }
bool CSocketLayer::Connect(const char* host, unsigned port) { return PassConnect(host, port); }
bool CSocketLayer::Create() { return PassCreate(); }
int CSocketLayer::Receive(void* buffer, int size, int flags) { return PassReceive(buffer, size, flags); }
int CSocketLayer::Send(const void* data, int length, int flags) { return PassSend(data, length, flags); }

bool CSocketLayer::GetPeerName(std::string& address, unsigned& port) {
  if (m_pNextLayer) return m_pNextLayer->GetPeerName(address, port);
  if (!m_pOwnerSocket || !m_pOwnerSocket->m_transport) {
    SetLastSocketError(WSAENOTSOCK);
    return false;
  }
  return m_pOwnerSocket->m_transport->PeerAddress(address, port);
}

bool CSocketLayer::ShutDown() {
  if (m_pNextLayer) return m_pNextLayer->ShutDown();
  if (!m_pOwnerSocket || !m_pOwnerSocket->m_transport) {
    SetLastSocketError(WSAENOTSOCK);
    return false;
  }
  return m_pOwnerSocket->m_transport->ShutDown();
}

void CSocketLayer::DeliverEvent(int event, int error) {
  // Once an error is latched, every later event is dropped until PassCreate or PassClose clears
  // it. The error is latched even when the state test below then drops this event.
  if (m_nCriticalError) return;
  if (error) m_nCriticalError = error;
  switch (event) {
    case FD_READ:
    case FD_FORCEREAD:
      // Each event passes only in the state that expects it: reads, writes and closes while
      // Connected, accepts while Listening, and connects while Connecting.
      if (m_nLayerState != Connected) return;
      if (error) ChangeState(Aborted);
      OnReceive(error);
      break;
    case FD_WRITE:
      if (m_nLayerState != Connected) return;
      if (error) ChangeState(Aborted);
      OnSend(error);
      break;
    case FD_ACCEPT:
      if (m_nLayerState != Listening) return;
      ChangeState(error ? Aborted : Connected);
      OnAccept(error);
      break;
    case FD_CONNECT:
      if (m_nLayerState != Connecting) return;
      ChangeState(error ? Aborted : Connected);
      OnConnect(error);
      break;
    case FD_CLOSE:
      if (m_nLayerState != Connected) return;
      ChangeState(error ? Aborted : Closed);
      OnClose(error);
      break;
    default: break;
  }
}

bool CSocketLayer::PassConnect(const char* host, unsigned port) {
  if (m_pNextLayer) return m_pNextLayer->Connect(host, port);
  if (!m_pOwnerSocket || !m_pOwnerSocket->m_transport) {
    SetLastSocketError(WSAENOTSOCK);
    return false;
  }
  // Only the bottom layer reaches the transport, so only that layer moves to Connecting here.
  int rc = m_pOwnerSocket->m_transport->Connect(host ? host : "", static_cast<uint16_t>(port));
  if (rc) {
    SetLastSocketError(rc);
    return false;
  }
  ChangeState(Connecting);
  SetLastSocketError(WSAEWOULDBLOCK);
  // A started connect also returns false, with WSAEWOULDBLOCK; the outcome arrives later as
  // FD_CONNECT.
  return false;
}

bool CSocketLayer::PassConnectAddr(uint32_t address, unsigned port) {
  if (m_pNextLayer) return m_pNextLayer->ConnectAddr(address, port);
  return PassConnect(DottedAddress(address).c_str(), port);
}

// Whether data may pass this layer now; sets the socket error when not.
bool CSocketLayer::CanPassData() {
  if (m_nCriticalError) {
    SetLastSocketError(m_nCriticalError);
    return false;
  }
  if (m_nLayerState == NoSocket) {
    SetLastSocketError(WSAENOTSOCK);
    return false;
  }
  // Closed and Aborted pass this test; only a latched error stops them.
  if (m_nLayerState == Unconnected || m_nLayerState == Connecting || m_nLayerState == Listening) {
    SetLastSocketError(WSAENOTCONN);
    return false;
  }
  if (!m_pNextLayer && (!m_pOwnerSocket || !m_pOwnerSocket->m_transport)) {
    SetLastSocketError(WSAENOTSOCK);
    return false;
  }
  return true;
}

int CSocketLayer::PassSend(const void* data, int length, int flags) {
  if (!CanPassData()) return -1;
  if (m_pNextLayer) return m_pNextLayer->Send(data, length, flags);
  return m_pOwnerSocket->m_transport->Send(data, length);
}

int CSocketLayer::PassReceive(void* buffer, int size, int flags) {
  if (!CanPassData()) return -1;
  if (m_pNextLayer) return m_pNextLayer->Receive(buffer, size, flags);
  return m_pOwnerSocket->m_transport->Receive(buffer, size);
}

bool CSocketLayer::PassCreate() {
  m_nCriticalError = 0;
  // Creation runs from the bottom up: the lower layer becomes Unconnected before this one, and a
  // failure below leaves this layer's state unchanged.
  if (m_pNextLayer && !m_pNextLayer->Create()) return false;
  ChangeState(Unconnected);
  return true;
}

bool CSocketLayer::PassClose() {
  m_nCriticalError = 0;
  // Close runs top-down, with each layer clearing its error and going to NoSocket before the next
  // layer closes.
  ChangeState(NoSocket);
  if (m_pNextLayer) return m_pNextLayer->Close();
  return true;
}

bool CSocketLayer::LookupName(const std::string& name, std::function<void(int, uint32_t)> done) {
  if (!m_pOwnerSocket || !m_pOwnerSocket->m_transport) {
    SetLastSocketError(WSAENOTSOCK);
    return false;
  }
  std::weak_ptr<int> alive = m_pOwnerSocket->m_token;
  m_pOwnerSocket->m_transport->Lookup(name, [alive, done = std::move(done)](int error, uint32_t address) {
    // A lookup that finishes after Close is dropped.
    if (!alive.expired()) done(error, address);
  });
  return true;
}

bool CSocketLayer::PostEvent(int event, int error, bool passUp) {
  if (!m_pOwnerSocket || m_pOwnerSocket->GetSocketHandle() == INVALID_SOCKET) return false;
  // The state changes now, when the event is posted, not when it is delivered.
  if (event == FD_CLOSE) {
    if (error) {
      ChangeState(Aborted);
      m_nCriticalError = error;
    } else {
      ChangeState(Closed);
    }
  } else if (event == FD_CONNECT && error) {
    ChangeState(Aborted);
    m_nCriticalError = error;
  }
  CSocketLayer* target = passUp ? m_pPrevLayer : this;
  // With passUp on the first layer the target is the socket itself (null).
  return m_pOwnerSocket->PostNotice(target, event, error);
}

int CSocketLayer::NotifyOwner(int type, int code, intptr_t param) {
  if (!m_pOwnerSocket) return 0;
  // The owner's callback may make socket calls; restoring the error keeps the one the caller is
  // about to report.
  int saved = GetLastSocketError();
  int rc = m_pOwnerSocket->OnLayerCallback(this, type, code, param);
  SetLastSocketError(saved);
  return rc;
}

void CSocketLayer::ChangeState(int state) {
  // A repeated state sends no notice; otherwise the owner gets type 0 with the new and old states.
  if (state == m_nLayerState) return;
  int old = m_nLayerState;
  m_nLayerState = state;
  NotifyOwner(0, state, old);
}
