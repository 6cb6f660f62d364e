/*
 * Serialises scalars, strings and class tags into a growing byte string, and reads them back from
 * a view with bounds checks. Writer and reader both start the map count at 1 and bump it once for
 * each new class and once for each object. Because of this, the class indexes the writer emits are
 * the ones the reader assigns. All scalars are little-endian, byte by byte, so the host's byte
 * order plays no part.
 */
#include "platform/archive.h"

#include <cstring>

namespace zv {

namespace {
constexpr uint16_t kNullTag = 0;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
// Object and class indexes a map can hold (the format's limit).
constexpr uint32_t kMaxMapCount = 0x3FFFFFFE;
// Names over 64 bytes are refused by both the writer and the reader.
constexpr size_t kMaxClassName = 64;
}  // namespace

void ArchiveWriter::WriteBytes(const void* data, size_t size) {
  m_data.append(static_cast<const char*>(data), size);
}

void ArchiveWriter::WriteU16(uint16_t v) {
  uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  WriteBytes(b, 2);
}

void ArchiveWriter::WriteU32(uint32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                  static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  WriteBytes(b, 4);
}

void ArchiveWriter::WriteFloat(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  WriteU32(u);
}

void ArchiveWriter::WriteString(std::string_view s) {
  // A 10-byte string gets prefix 0A. A 300-byte string gets FF 2C 01. A 70000-byte string gets FF
  // FF FF followed by four length bytes. A word of 0xFFFE is never written, because the reader
  // takes it as a wide string.
  if (s.size() < 0xFF) {
    WriteU8(static_cast<uint8_t>(s.size()));
  } else if (s.size() < 0xFFFE) {
    WriteU8(0xFF);
    WriteU16(static_cast<uint16_t>(s.size()));
  } else {
    if (s.size() >= 0xFFFFFFFFu) throw ArchiveError("string too long for the archive");
    WriteU8(0xFF);
    WriteU16(0xFFFF);
    WriteU32(static_cast<uint32_t>(s.size()));
  }
  WriteBytes(s.data(), s.size());
}

// For example, the first object of a class at map count 1 gives that class index 1, and the object
// takes 2. A later object of the same class is then tagged 0x8001. An index of 0x7FFF or more does
// not fit beside the high bit, so it goes as 0x7FFF followed by 0x80000000 | index.
void ArchiveWriter::WriteObjectTag(std::string_view className, uint16_t schema) {
  if (m_mapCount >= kMaxMapCount) throw ArchiveError("too many objects in one archive");
  size_t i = 0;
  for (; i < m_classes.size(); ++i)
    if (m_classes[i] == className) break;
  if (i < m_classes.size()) {
    uint32_t index = m_classIndex[i];
    if (index < kBigObjectTag) {
      WriteU16(static_cast<uint16_t>(kClassTag | index));
    } else {
      WriteU16(kBigObjectTag);
      WriteU32(kBigClassTag | index);
    }
  } else {
    if (className.size() > kMaxClassName) throw ArchiveError("class name too long");
    WriteU16(kNewClassTag);
    WriteU16(schema);
    WriteU16(static_cast<uint16_t>(className.size()));
    WriteBytes(className.data(), className.size());
    m_classes.emplace_back(className);
    m_classIndex.push_back(m_mapCount++);
  }
  ++m_mapCount;  // the object itself
}

// The size is taken as uint64_t so that a 32-bit length read from the file compares without
// narrowing.
void ArchiveReader::Need(uint64_t size) const {
  if (size > Remaining()) throw ArchiveError("unexpected end of archive");
}

void ArchiveReader::ReadBytes(void* out, size_t size) {
  Need(size);
  if (size) std::memcpy(out, m_data.data() + m_pos, size);
  m_pos += size;
}

uint8_t ArchiveReader::ReadU8() {
  Need(1);
  return static_cast<uint8_t>(m_data[m_pos++]);
}

uint16_t ArchiveReader::ReadU16() {
  uint8_t b[2];
  ReadBytes(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t ArchiveReader::ReadU32() {
  uint8_t b[4];
  ReadBytes(b, 4);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

float ArchiveReader::ReadFloat() {
  uint32_t u = ReadU32();
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

std::string ArchiveReader::ReadString() {
  uint64_t len = ReadU8();
  if (len == 0xFF) {
    len = ReadU16();
    // Wide strings are not supported and are rejected.
    if (len == 0xFFFE) throw ArchiveError("wide string in archive");
    if (len == 0xFFFF) {
      len = ReadU32();
      if (len == 0xFFFFFFFFu) throw ArchiveError("string length out of range");
    }
  }
  Need(len);
  std::string s(m_data.substr(m_pos, static_cast<size_t>(len)));
  m_pos += static_cast<size_t>(len);
  return s;
}

// A new-class tag must carry exactly the expected name and schema and may not repeat a class. A
// reference must resolve to a loaded class with that name.
void ArchiveReader::ReadObjectTag(std::string_view className, uint16_t schema) {
  uint16_t tag = ReadU16();
  if (tag == kNewClassTag) {
    uint16_t fileSchema = ReadU16();
    uint16_t len = ReadU16();
    if (len == 0 || len > kMaxClassName) throw ArchiveError("bad class name length");
    Need(len);
    std::string_view name = m_data.substr(m_pos, len);
    m_pos += len;
    if (name != className) throw ArchiveError("unexpected class in archive");
    if (fileSchema != schema) throw ArchiveError("unexpected schema in archive");
    for (auto& c : m_classes)
      if (c == name) throw ArchiveError("class defined twice in archive");
    if (m_mapCount >= kMaxMapCount) throw ArchiveError("too many objects in archive");
    m_classes.emplace_back(name);
    m_classIndex.push_back(m_mapCount++);
  } else {
    uint32_t index;
    if (tag == kBigObjectTag) {
      uint32_t big = ReadU32();
      // A big tag without the class bit refers to an object, which is not accepted here.
      if (!(big & kBigClassTag)) throw ArchiveError("object reference where an object belongs");
      index = big & ~kBigClassTag;
    } else if (tag & kClassTag) {
      index = tag & static_cast<uint16_t>(~kClassTag);
    } else if (tag == kNullTag) {
      throw ArchiveError("null object in archive");
    } else {
      throw ArchiveError("object reference where an object belongs");
    }
    size_t i = 0;
    for (; i < m_classIndex.size(); ++i)
      if (m_classIndex[i] == index) break;
    if (i == m_classIndex.size()) throw ArchiveError("reference to an unknown class");
    if (m_classes[i] != className) throw ArchiveError("unexpected class in archive");
  }
  if (m_mapCount >= kMaxMapCount) throw ArchiveError("too many objects in archive");
  ++m_mapCount;
}

void ArchiveReader::CheckCount(uint64_t count, size_t minBytes) const {
  // A minimum of 0 counts as 1 byte. Dividing instead of multiplying avoids overflow: with 10
  // bytes left and 4 bytes per item, at most 2 items pass.
  if (minBytes == 0) minBytes = 1;
  if (count > Remaining() / minBytes) throw ArchiveError("count exceeds the bytes left");
}

}  // namespace zv
