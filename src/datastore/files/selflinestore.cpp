/*
 * Keeps each stock's drawn lines in two fixed-layout files through stdio streams: slot 0 of m_file
 * for Shanghai and slot 1 for Shenzhen. A file holds a magic and an entry count, then 12-byte
 * index entries at SELFLINE_INDEX_OFFSET, then one fixed slot per entry from SELFLINE_SLOT_OFFSET.
 * Each index entry is an 8-byte code field followed by a line count. LoadLines finds or claims a
 * code's entry and returns its number, and SaveLines takes that number to write the lines back. A
 * file failing its head check is set aside and reopened through OpenOne.
 */
#include "datastore/files/selflinestore.h"

#include <cstring>

#include "platform/damagedfile.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace {

// True only when the seek worked and every byte moved; a short read or write counts as a failure.
bool ReadAt(std::FILE* fp, int64_t offset, void* data, size_t n) {
  return std::fseek(fp, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(data, 1, n, fp) == n;
}

bool WriteAt(std::FILE* fp, int64_t offset, const void* data, size_t n) {
  return std::fseek(fp, static_cast<long>(offset), SEEK_SET) == 0 && std::fwrite(data, 1, n, fp) == n;
}

// Copies at most 7 bytes of the code with zero padding, so the field always ends in a zero. For
// example, "600000" takes six bytes and two zeros. Codes sharing their first 7 bytes share an
// entry.
void CodeField(const std::string& code, char out[8]) {
  std::memset(out, 0, 8);
  std::memcpy(out, code.data(), code.size() < 7 ? code.size() : 7);
}

}  // namespace

std::string SelfLineRecord::Text() const {
  // The text is the 32 bytes after the record's first 16 and ends at the first zero; SetText keeps
  // at most 31 bytes so a zero always follows.
  const char* p = reinterpret_cast<const char*>(this) + 16;
  return std::string(p, strnlen(p, 32));
}

void SelfLineRecord::SetText(const std::string& gbk) {
  char* p = reinterpret_cast<char*>(this) + 16;
  std::memset(p, 0, 32);
  std::memcpy(p, gbk.data(), gbk.size() < 31 ? gbk.size() : 31);
}

CSelfLineStore::~CSelfLineStore() { Close(); }

void CSelfLineStore::Close() {
  for (File& f : m_file) {
    if (f.fp) std::fclose(f.fp);
    // Path, stream and entry count are reset together.
    f = File{};
  }
  m_opened = false;
}

void CSelfLineStore::Open(const std::string& shPath, const std::string& szPath) {
  Close();
  m_opened = true;
  OpenOne(m_file[0], shPath.empty() ? zv::StorePath("data\\sh\\self_LINE.DAT") : shPath);
  OpenOne(m_file[1], szPath.empty() ? zv::StorePath("data\\sz\\self_LINE.DAT") : szPath);
}

bool CSelfLineStore::OpenOne(File& f, const std::string& path) {
  f.path = path;
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) zv::MakeDirs(path.substr(0, slash));
  // Opens an existing file for update and creates it with w+b only when that fails.
  f.fp = std::fopen(path.c_str(), "r+b");
  if (!f.fp) f.fp = std::fopen(path.c_str(), "w+b");
  if (!f.fp) {
    zv::WriteLog("drawn lines: cannot open " + path);
    return false;
  }
  std::fseek(f.fp, 0, SEEK_END);
  const long size = std::ftell(f.fp);
  // An empty file, or one whose size ftell cannot give, receives a head of the magic and count 0,
  // with zeros up to the first slot.
  if (size <= 0) {
    // A new file: head and an all-zero index.
    std::vector<char> image(static_cast<size_t>(SELFLINE_SLOT_OFFSET), 0);
    const int32_t head[2] = {SELFLINE_MAGIC, 0};
    std::memcpy(image.data(), head, sizeof head);
    if (!WriteAt(f.fp, 0, image.data(), image.size()) || std::fflush(f.fp) != 0) {
      std::fclose(f.fp);
      f.fp = nullptr;
      return false;
    }
    f.entryCount = 0;
    return true;
  }
  int32_t count = -1;
  // The count at offset 4 must lie in 0..SELFLINE_INDEX_ENTRIES, and the file must hold that many
  // slots. For example, count 3 needs SELFLINE_SLOT_OFFSET plus three slots.
  if (size < SELFLINE_SLOT_OFFSET || !ReadAt(f.fp, 4, &count, 4) || count < 0 ||
      count > SELFLINE_INDEX_ENTRIES ||
      size < SELFLINE_SLOT_OFFSET + static_cast<int64_t>(count) * SELFLINE_SLOT_BYTES)
    return Damaged(f);
  f.entryCount = count;
  return true;
}

bool CSelfLineStore::Damaged(File& f) {
  // The stream is closed before the file is set aside; OpenOne is handed over as the reopen step.
  std::fclose(f.fp);
  f.fp = nullptr;
  return !zv::SetDamagedFileAside(f.path, "drawn lines " + f.path, [&] { return OpenOne(f, f.path); }).empty();
}

int CSelfLineStore::LoadLines(bool shanghai, const std::string& code, std::vector<SelfLineRecord>& lines) {
  lines.clear();
  File& f = m_file[shanghai ? 0 : 1];
  if (!f.fp || code.empty()) return -1;
  char want[8];
  CodeField(code, want);
  int found = -1, freeEntry = -1;
  int32_t stored = 0;
  // The whole index is read in one call, 12 bytes per entry.
  std::vector<char> index(static_cast<size_t>(f.entryCount) * 12);
  if (!index.empty() && !ReadAt(f.fp, SELFLINE_INDEX_OFFSET, index.data(), index.size())) return -1;
  for (int k = 0; k < f.entryCount; ++k) {
    const char* e = index.data() + static_cast<size_t>(k) * 12;
    int32_t n;
    std::memcpy(&n, e + 8, 4);
    // Remembers the last entry with no lines seen before a match, for reuse when the code is
    // absent.
    if (n == 0) freeEntry = k;
    if (std::strncmp(e, want, 8) == 0) {
      found = k;
      stored = n;
      break;
    }
  }
  // An absent code takes that empty entry or appends a new one with a zeroed slot and a rewritten
  // count. Either way the entry is returned with no lines.
  if (found < 0) {
    const int32_t zero = 0;
    if (freeEntry >= 0) {
      found = freeEntry;
    } else {
      if (f.entryCount >= SELFLINE_INDEX_ENTRIES) return -1;  // full: never written over slot 0
      found = f.entryCount;
      std::vector<char> slot(static_cast<size_t>(SELFLINE_SLOT_BYTES), 0);
      if (!WriteAt(f.fp, SELFLINE_SLOT_OFFSET + found * SELFLINE_SLOT_BYTES, slot.data(), slot.size()))
        return -1;
      f.entryCount += 1;
      WriteAt(f.fp, 4, &f.entryCount, 4);
    }
    WriteAt(f.fp, SELFLINE_INDEX_OFFSET + 12 * found, want, 8);
    WriteAt(f.fp, SELFLINE_INDEX_OFFSET + 12 * found + 8, &zero, 4);
    std::fflush(f.fp);
    return found;
  }
  // A stored count out of range reads as no lines.
  if (stored < 0 || stored > SELFLINE_MAX_LINES) stored = 0;
  lines.resize(static_cast<size_t>(stored));
  if (stored > 0 && !ReadAt(f.fp, SELFLINE_SLOT_OFFSET + found * SELFLINE_SLOT_BYTES, lines.data(),
                            sizeof(SelfLineRecord) * static_cast<size_t>(stored)))
    lines.clear();
  return found;
}

int CSelfLineStore::SaveLines(bool shanghai, int entry, const std::string& code,
                              const std::vector<SelfLineRecord>& lines) {
  File& f = m_file[shanghai ? 0 : 1];
  // The entry must come from LoadLines on the same file.
  if (!f.fp || entry < 0 || entry >= f.entryCount) return 0;
  const int32_t n = static_cast<int32_t>(lines.size());
  char field[8];
  CodeField(code, field);
  bool ok = WriteAt(f.fp, 4, &f.entryCount, 4) && WriteAt(f.fp, SELFLINE_INDEX_OFFSET + 12 * entry, field, 8);
  ok = ok && WriteAt(f.fp, SELFLINE_INDEX_OFFSET + 12 * entry + 8, &n, 4);
  // The index already holds the new count, so a list over SELFLINE_MAX_LINES writes no lines and
  // returns 0; LoadLines later reads that count as none.
  if (!ok || n > SELFLINE_MAX_LINES) {
    std::fflush(f.fp);
    return 0;
  }
  if (n > 0) ok = WriteAt(f.fp, SELFLINE_SLOT_OFFSET + entry * SELFLINE_SLOT_BYTES, lines.data(),
                          sizeof(SelfLineRecord) * lines.size());
  std::fflush(f.fp);
  // The number of lines written, or 0 for an empty list or any failure.
  return ok ? n : 0;
}
