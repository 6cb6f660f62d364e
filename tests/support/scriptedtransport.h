/*
 * A scripted socket transport. Wire holds everything one fake connection shares with the test,
 * FakeTransport reads and writes it, and FactoryFor returns a factory that binds every transport
 * it makes to the same Wire. Send appends to sent only while connected is set. Receive serves
 * inbox first, then receiveError, then a close, then would-block. Post and Lookup only queue
 * closures on posted, so nothing they carry runs until the test calls Drain. Event calls the sink
 * directly, so it needs a live transport: destruction clears sink.
 */
#pragma once
// A socket transport scripted by the test: the test injects events and peer bytes, sees what
// was sent, and runs posted work (notices, lookups) only when it drains the queue.
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/asyncsocket.h"

namespace zvtest {

using namespace zv::net;

struct Wire {
  std::string host;
  uint16_t port = 0;
  int connects = 0;
  std::string sent;
  std::string inbox;         // bytes the peer has sent and the transport holds
  bool connected = false;
  bool peerClosed = false;
  int receiveError = 0;      // a receive fails with this once the inbox is empty
  int receives = 0;
  int destroyed = 0;
  std::deque<std::function<void()>> posted;
  ISocketTransportSink* sink = nullptr;
  std::map<std::string, uint32_t> names;  // what Lookup resolves
  std::vector<std::string> lookups;

  void Event(int ev, int err = 0) { sink->OnTransportEvent(ev, err); }
  void Drain() {
    // At most 1000 closures run per call, so closures that keep posting more cannot hold the test
    // in this loop. Ones posted during the drain run in the same call while the bound allows.
    for (int i = 0; i < 1000 && !posted.empty(); ++i) {
      // The closure is moved out and popped before it runs, so a closure that posts again sees a
      // queue without itself.
      auto fn = std::move(posted.front());
      posted.pop_front();
      fn();
    }
  }
};

class FakeTransport : public ISocketTransport {
 public:
  FakeTransport(Wire& w, ISocketTransportSink& s) : m_w(w) { m_w.sink = &s; }
  ~FakeTransport() override {
    ++m_w.destroyed;
    m_w.sink = nullptr;
  }
  int Connect(const std::string& host, uint16_t port) override {
    m_w.host = host;
    m_w.port = port;
    ++m_w.connects;
    return 0;
  }
  int Send(const void* data, int length) override {
    if (!m_w.connected) {
      SetLastSocketError(WSAENOTCONN);
      return -1;
    }
    m_w.sent.append(static_cast<const char*>(data), length);
    return length;
  }
  int Receive(void* buffer, int size) override {
    ++m_w.receives;
    if (!m_w.inbox.empty()) {
      // With 10 bytes held and size 4, Receive returns 4 and leaves 6 in the inbox.
      int n = std::min<int>(size, static_cast<int>(m_w.inbox.size()));
      std::memcpy(buffer, m_w.inbox.data(), n);
      m_w.inbox.erase(0, n);
      return n;
    }
    if (m_w.receiveError) {
      SetLastSocketError(m_w.receiveError);
      return -1;
    }
    if (m_w.peerClosed) return 0;
    SetLastSocketError(WSAEWOULDBLOCK);
    return -1;
  }
  // A closed peer adds one, so Pending never reads 0 after a close and a reader is led on to the
  // Receive that returns 0.
  int64_t Pending() override { return static_cast<int64_t>(m_w.inbox.size()) + (m_w.peerClosed ? 1 : 0); }
  bool LocalAddress(std::string& a, unsigned& p) override {
    a = "127.0.0.1";
    p = 5555;
    return true;
  }
  bool PeerAddress(std::string& a, unsigned& p) override {
    a = m_w.host;
    p = m_w.port;
    return true;
  }
  bool ShutDown() override { return true; }
  void Post(std::function<void()> fn) override { m_w.posted.push_back(std::move(fn)); }
  void Lookup(const std::string& name, std::function<void(int, uint32_t)> done) override {
    m_w.lookups.push_back(name);
    auto it = m_w.names.find(name);
    // A name absent from names fails with WSAHOST_NOT_FOUND and address 0. Either answer reaches
    // done only through Post, so only Drain delivers it.
    const int error = it == m_w.names.end() ? WSAHOST_NOT_FOUND : 0;
    const uint32_t address = error ? 0 : it->second;
    Post([done = std::move(done), error, address] { done(error, address); });
  }

 private:
  Wire& m_w;
};

inline TransportFactory FactoryFor(Wire& w) {
  return [&w](ISocketTransportSink& s) { return std::make_unique<FakeTransport>(w, s); };
}

}  // namespace zvtest
