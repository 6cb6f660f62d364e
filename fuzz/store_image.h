#pragma once
// A block store file (K-line or tick file) as a short fuzz input. Such a file is mostly bytes
// 0xFF (the empty index entries and the unused slots of blocks) and its data area begins past an
// index of 262 KB or more, so an input lists only the bytes that are not 0xFF:
//   uint32 length of the file, then runs of: uint32 offset, uint16 size, size bytes
// (little-endian), laid over a file of that length filled with 0xFF. Bytes past the length are
// dropped; the last run may be cut short.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace zvfuzz {

// Room for the index and some 90 blocks: longer files only make each run slower.
constexpr uint32_t kMaxImageLength = 1u << 20;

inline std::string ExpandImage(const uint8_t* data, size_t size) {
  auto take = [&](int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes && size > 0; ++i, ++data, --size) v |= uint32_t{*data} << (8 * i);
    return v;
  };
  std::string file(take(4) % (kMaxImageLength + 1), '\xFF');
  while (size > 0) {
    const uint32_t offset = take(4);
    const size_t n = std::min<size_t>(take(2), size);
    if (offset < file.size()) std::memcpy(file.data() + offset, data, std::min<size_t>(n, file.size() - offset));
    data += n;
    size -= n;
  }
  return file;
}

// The image of a file of at most kMaxImageLength bytes: a run ends at 8 bytes 0xFF in a row
// (a run's head costs 6).
inline std::string MakeImage(const std::string& file) {
  std::string out;
  auto put = [&out](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(static_cast<uint32_t>(file.size()), 4);
  size_t i = 0;
  while (i < file.size()) {
    if (file[i] == '\xFF') {
      ++i;
      continue;
    }
    size_t j = i, ffs = 0;
    for (; j < file.size() && ffs < 8 && j - i < 0xFFFF; ++j) ffs = file[j] == '\xFF' ? ffs + 1 : 0;
    const size_t end = j - ffs;
    put(static_cast<uint32_t>(i), 4);
    put(static_cast<uint32_t>(end - i), 2);
    out.append(file, i, end - i);
    i = end;
  }
  return out;
}

}  // namespace zvfuzz
