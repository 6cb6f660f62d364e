#pragma once
// Cutting the server's byte stream into frames: a fixed receive buffer that always starts at
// a frame boundary, frames cut from a read offset and the buffer compacted once per parse,
// zlib bodies inflated into a fixed buffer. Bytes in, frames out; no sockets. The buffers are
// allocated when first needed: a socket that never receives (a probe of an unreachable server)
// costs nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "net/protocol.h"

namespace zv::net {

class PacketFramer {
 public:
  enum class Status {
    Ok,         // every complete frame was delivered; a partial one may wait
    BadMark,    // a header without its 0xEE / 0xDD marks
    BadLength,  // a body length below 0 or above MAX_FRAME_BODY
    Overflow,   // the buffer is full and holds no whole frame
  };

  explicit PacketFramer(size_t capacity = RECEIVE_BUFFER_SIZE,
                        size_t inflateCapacity = INFLATE_BUFFER_SIZE);
  PacketFramer(const PacketFramer&) = delete;
  PacketFramer& operator=(const PacketFramer&) = delete;

  // Forgets every buffered byte and a failed state (a new connection).
  void Reset();

  // Receiving straight into the buffer: at most FreeSpace() bytes at WritePtr(), then Commit.
  uint8_t* WritePtr() {
    if (!m_buf) m_buf.reset(new uint8_t[m_capacity]);
    return m_buf.get() + m_count;
  }
  size_t FreeSpace() const { return m_capacity - m_count; }
  void Commit(size_t n) { m_count += n <= FreeSpace() ? n : FreeSpace(); }
  // Copies as much of data as fits; returns the bytes taken.
  size_t Append(const void* data, size_t n);

  size_t Buffered() const { return m_count - m_offset; }
  size_t Capacity() const { return m_capacity; }
  bool Parsing() const { return m_parsing; }
  bool HasReceiveBuffer() const { return m_buf != nullptr; }
  bool HasInflateBuffer() const { return m_inflate != nullptr; }
  Status LastStatus() const { return m_status; }
  // Frames whose body did not inflate (or inflated beyond the inflate buffer), and zlib's code.
  size_t Dropped() const { return m_dropped; }
  int LastInflateError() const { return m_inflateError; }

  // Delivers every complete frame as fn(type, body, length); the body is valid during the call
  // only. fn may Append (a nested receive) or Reset; a call from inside fn does nothing.
  template <class Fn>
  Status Parse(Fn&& fn);

 private:
  // Inflates a compressed body; false (and counted as dropped) when zlib refuses it.
  bool Inflate(const uint8_t* body, int32_t length, size_t& outLength);
  Status Finish(Status s);

  std::unique_ptr<uint8_t[]> m_buf;
  std::unique_ptr<uint8_t[]> m_inflate;
  size_t m_capacity;
  size_t m_inflateCapacity;
  size_t m_count = 0;   // bytes held
  size_t m_offset = 0;  // start of the first frame not yet delivered
  uint64_t m_generation = 0;
  bool m_parsing = false;
  Status m_status = Status::Ok;
  size_t m_dropped = 0;
  int m_inflateError = 0;
};

template <class Fn>
PacketFramer::Status PacketFramer::Parse(Fn&& fn) {
  if (m_parsing) return Status::Ok;
  if (m_status != Status::Ok) return m_status;
  m_parsing = true;
  const uint64_t gen = m_generation;
  Status result = Status::Ok;
  while (gen == m_generation && m_count - m_offset >= sizeof(ServerPacketHeader)) {
    const uint8_t* p = m_buf.get() + m_offset;
    ServerPacketHeader h;
    std::memcpy(&h, p, sizeof h);
    if (h.mark != PACKET_MARK_BEGIN || h.mark2 != PACKET_MARK_TYPE_END) {
      result = Status::BadMark;
      break;
    }
    if (h.length < 0 || h.length > MAX_FRAME_BODY) {
      result = Status::BadLength;
      break;
    }
    const size_t frame = sizeof h + static_cast<size_t>(h.length);
    if (m_count - m_offset < frame) break;
    const uint8_t* body = p + sizeof h;
    if (h.compressed == 1 && h.length != 0) {
      size_t n = 0;
      if (Inflate(body, h.length, n)) fn(h.type, m_inflate.get(), static_cast<int32_t>(n));
    } else {
      fn(h.type, body, h.length);
    }
    // A handler that reset the buffer (a reconnect) has left nothing of this frame to remove.
    if (gen == m_generation) m_offset += frame;
  }
  m_parsing = false;
  return Finish(result);
}

}  // namespace zv::net
