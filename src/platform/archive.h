#pragma once
// The persistent-object archive the formula files are written in: little-endian
// scalars, length-prefixed byte strings and class tags (new class 0xFFFF with schema and
// name, later references 0x8000 | index). The reader works on bytes in memory, bounds every
// length and count by the bytes left, and throws ArchiveError on anything malformed.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ArchiveWriter {
 public:
  void WriteBytes(const void* data, size_t size);
  void WriteU8(uint8_t v) { WriteBytes(&v, 1); }
  void WriteU16(uint16_t v);
  void WriteU32(uint32_t v);
  void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
  void WriteFloat(float v);
  // Length prefix (byte; 0xFF + word; 0xFF 0xFFFF + dword) and the bytes, no terminator.
  void WriteString(std::string_view s);
  // The tag of an object about to be written: the class in full the first time, a reference
  // to it afterwards. Counts the object in the archive's map, as the reader numbers it.
  void WriteObjectTag(std::string_view className, uint16_t schema);

  const std::string& Data() const { return m_data; }
  std::string& Data() { return m_data; }

 private:
  std::string m_data;
  std::vector<std::string> m_classes;  // names by map index
  std::vector<uint32_t> m_classIndex;
  uint32_t m_mapCount = 1;
};

class ArchiveReader {
 public:
  explicit ArchiveReader(std::string_view data) : m_data(data) {}

  void ReadBytes(void* out, size_t size);
  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
  float ReadFloat();
  std::string ReadString();
  // Reads an object's class tag and accepts only className with schema (the one class of
  // the file, in full or as a reference to it).
  void ReadObjectTag(std::string_view className, uint16_t schema);
  // Refuses count items of at least minBytes each when fewer bytes are left.
  void CheckCount(uint64_t count, size_t minBytes) const;

  size_t Position() const { return m_pos; }
  size_t Remaining() const { return m_data.size() - m_pos; }
  bool AtEnd() const { return m_pos == m_data.size(); }

 private:
  void Need(uint64_t size) const;
  std::string_view m_data;
  size_t m_pos = 0;
  std::vector<std::string> m_classes;  // loaded classes
  std::vector<uint32_t> m_classIndex;  // their map indexes
  uint32_t m_mapCount = 1;
};

}  // namespace zv
