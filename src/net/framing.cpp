/*
 * Holds the out-of-line parts of PacketFramer: a constructor that allocates nothing, Reset,
 * Append, zlib inflation and the compaction after each parse. Parse calls Inflate for compressed
 * bodies and Finish once at its end. Reset raises the generation so that a parse in progress
 * stops.
 */
#include "net/framing.h"

#include <zlib.h>

namespace zv::net {

PacketFramer::PacketFramer(size_t capacity, size_t inflateCapacity)
    : m_capacity(capacity),
      m_inflateCapacity(inflateCapacity) {}

void PacketFramer::Reset() {
  m_count = 0;
  m_offset = 0;
  m_status = Status::Ok;
  ++m_generation;
}

size_t PacketFramer::Append(const void* data, size_t n) {
  if (n > FreeSpace()) n = FreeSpace();
  if (n) std::memcpy(WritePtr(), data, n);
  m_count += n;
  return n;
}

bool PacketFramer::Inflate(const uint8_t* body, int32_t length, size_t& outLength) {
  if (!m_inflate) m_inflate.reset(new uint8_t[m_inflateCapacity]);
  uLongf dest = static_cast<uLongf>(m_inflateCapacity);
  int rc = uncompress(m_inflate.get(), &dest, body, static_cast<uLong>(length));
  if (rc != Z_OK) {
    m_inflateError = rc;
    ++m_dropped;
    return false;
  }
  outLength = dest;
  return true;
}

PacketFramer::Status PacketFramer::Finish(Status s) {
  // Once per parse: what is left moves to the start, so the buffer begins at a frame boundary.
  if (m_offset) {
    size_t rest = m_count - m_offset;
    if (rest) std::memmove(m_buf.get(), m_buf.get() + m_offset, rest);
    m_count = rest;
    m_offset = 0;
  }
  // A full buffer that yields no whole frame turns an Ok parse into Overflow.
  if (s == Status::Ok && m_count == m_capacity) s = Status::Overflow;
  m_status = s;
  return s;
}

}  // namespace zv::net
