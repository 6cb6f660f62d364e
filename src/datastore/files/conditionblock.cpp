/*
 * Reads and writes the condition-list files: one index of list names, and one file per list
 * holding stock entries. Both use little-endian int32 fields and fixed-size records.
 * ReadConditionBlocks reads the index at ConditionIndexPath and parses its names. For each name
 * that passes the file-name check and is not the index's own name, it reads and parses that list's
 * file. A block is made for every name in the index, even when its file is missing or refused, so
 * the caller sees every name the index holds.
 */
#include "datastore/files/conditionblock.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/gbk.h"
#include "platform/paths.h"

namespace {

// Writes the low byte first whatever the host byte order, and GetInt reads the same way; e.g. 258
// becomes the bytes 02 01 00 00.
void PutInt(std::string& out, int32_t v) {
  char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  out.append(b, 4);
}

// The caller must make sure that at + 4 does not pass the end of bytes; no bounds check is made
// here.
int32_t GetInt(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return static_cast<int32_t>(v);
}

// An index entry is a 12-byte name plus two blanks (14 bytes). A list entry is a 6-byte code, a
// 4-byte kind and two blanks (12 bytes).
constexpr size_t kIndexEntry = 14, kListEntry = 12;

}  // namespace

std::string ConditionIndexName() { return zv::Utf8ToGbk("条件选股"); }

// The name is appended after the folder's conversion: a GBK trail byte may be 0x5C, which
// the conversion would take for a separator.
std::string ConditionIndexPath() { return ConditionListPath(ConditionIndexName() + ".DAT"); }

bool IsConditionIndexFileName(const std::string& gbkName) {
  return strcasecmp(gbkName.c_str(), (ConditionIndexName() + ".DAT").c_str()) == 0;
}

std::string ConditionListPath(const std::string& gbkName) { return zv::StorePath("data\\block\\") + gbkName; }

std::string ConditionListBytes(const std::vector<ConditionBlockItem>& items) {
  std::string out;
  out.reserve(4 + kListEntry * items.size());
  PutInt(out, static_cast<int32_t>(items.size()));
  for (const ConditionBlockItem& it : items) {
    char code[6] = {};
    // The code is copied up to its first NUL or 6 bytes, whichever comes first, and the rest of
    // the field stays zero. A longer code is cut at 6 bytes.
    std::memcpy(code, it.code, std::min(sizeof code, strnlen(it.code, sizeof it.code)));
    out.append(code, sizeof code);
    PutInt(out, it.kind);
    out.append("  ", 2);
  }
  return out;
}

std::vector<ConditionBlockItem> ParseConditionList(std::string_view bytes) {
  std::vector<ConditionBlockItem> items;
  if (bytes.size() < 4) return items;
  const int32_t count = GetInt(bytes, 0);
  // The count is not checked against the size. A negative count gives no entries, and a count too
  // large stops at the last entry that fits. The test asks only for the code and kind (10 bytes),
  // so the last entry may lack its two blanks.
  for (int32_t j = 0; j < count; ++j) {
    const size_t at = 4 + kListEntry * static_cast<size_t>(j);
    if (at + 10 > bytes.size()) break;
    ConditionBlockItem it{};
    std::memcpy(it.code, bytes.data() + at, 6);
    it.kind = GetInt(bytes, at + 6);
    items.push_back(it);
  }
  return items;
}

std::string ConditionIndexBytes(const std::vector<std::string>& names) {
  // The four tag bytes are written here, but ParseConditionIndex skips them without comparing
  // them.
  std::string out("AOX\x0E", 4);
  PutInt(out, static_cast<int32_t>(names.size()));
  for (const std::string& name : names) {
    char field[12] = {};
    // A name longer than 12 bytes is cut. A name of exactly 12 bytes is stored without a
    // terminator, which the parser allows for by reading with strnlen bounded at 12.
    std::memcpy(field, name.data(), std::min(sizeof field, name.size()));
    out.append(field, sizeof field);
    out.append("  ", 2);
  }
  return out;
}

std::vector<std::string> ParseConditionIndex(std::string_view bytes) {
  std::vector<std::string> names;
  if (bytes.size() < 8) return names;
  const int32_t count = GetInt(bytes, 4);
  // The count is refused outside 0..99, so a damaged count cannot make the loop run through a huge
  // range.
  if (count < 0 || count >= 100) return names;
  for (int32_t i = 0; i < count; ++i) {
    const size_t at = 8 + kIndexEntry * static_cast<size_t>(i);
    if (at + 12 > bytes.size()) break;
    names.emplace_back(bytes.data() + at, strnlen(bytes.data() + at, 12));
  }
  return names;
}

bool ReadConditionBlocks(std::vector<CConditionBlock*>& out) {
  std::string index;
  if (!zv::ReadWholeFile(ConditionIndexPath(), index)) return false;
  for (const std::string& name : ParseConditionIndex(index)) {
    // The block is made before the name is checked, so an unusable or unreadable list still shows
    // up with no stocks.
    auto* block = new CConditionBlock(name);
    std::string bytes;
    // A name the index holds is still checked before it becomes a path (appended to the folder,
    // so a GBK trail byte 0x5C stays in the name), and the index itself is no list.
    const bool usable = zv::IsSafeFileName(name) && !IsConditionIndexFileName(name);
    if (usable && zv::ReadWholeFile(ConditionListPath(name), bytes)) block->m_items = ParseConditionList(bytes);
    out.push_back(block);
  }
  return true;
}
