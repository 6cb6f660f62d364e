#include "datastore/files/klinedatafile.h"
#include "platform/damagedfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <new>
#include <system_error>
#include <unordered_set>

#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/services.h"


namespace {

const std::string kFutureBarQuestion = zv::Utf8ToGbk("数据时间错误，是否继续写入？");
const std::string kShDayOpenError = zv::Utf8ToGbk("打开上海日线文件时出错");
const std::string kSzDayOpenError = zv::Utf8ToGbk("打开深圳日线文件时出错");
const std::string kShMinOpenError = zv::Utf8ToGbk("打开上海5分钟K线文件时出错");
const std::string kSzMinOpenError = zv::Utf8ToGbk("打开深圳5分钟K线文件时出错 ");

// Local calendar facts of a time, with localtime called once per local day.
class LocalDayCache {
 public:
  void Get(int32_t t, int* secondOfDay, int* yyyymmdd) {
    if (!m_valid || !(t >= m_dayStart && t < m_dayStart + 86400)) {
      m_valid = true;
      std::tm tm = zv::LocalTm(t);
      int sec = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
      m_dayStart = static_cast<int64_t>(t) - sec;
      m_date = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
    }
    if (secondOfDay) *secondOfDay = static_cast<int>(t - m_dayStart);
    if (yyyymmdd) *yyyymmdd = m_date;
  }

 private:
  bool m_valid = false;
  int64_t m_dayStart = 0;
  int m_date = 0;
};

void ClearList(KlineIndexEntry* e, int from) {
  for (int j = from; j < KLINE_MAX_BLOCKS; ++j) e->blocks[j] = KLINE_NO_BLOCK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Free helpers

int GetDayNumber(int time, bool byDay) {
  if (!byDay) return time;
  return static_cast<int>((static_cast<int64_t>(time) + 28800) / 86400);
}

int FindKlinePos(const int* time, const KlineRecord* records, int count, bool* isNew, bool byDay) {
  bool dummy;
  if (!isNew) isNew = &dummy;
  *isNew = false;
  if (!time || !records || count < 1) {
    *isNew = true;
    return 0;
  }
  int key = GetDayNumber(*time, byDay);
  if (key < GetDayNumber(records[0].time, byDay)) {
    *isNew = true;
    return 0;
  }
  if (key > GetDayNumber(records[count - 1].time, byDay)) {
    *isNew = true;
    return -1;
  }
  int lo = 0, hi = count - 1;
  while (lo < hi - 1) {
    int mid = (lo + hi) / 2;
    int k = GetDayNumber(records[mid].time, byDay);
    if (key < k)
      hi = mid;
    else if (key > k)
      lo = mid;
    else
      return mid;
  }
  if (key == GetDayNumber(records[lo].time, byDay)) return lo;
  if (key == GetDayNumber(records[hi].time, byDay)) return hi;
  *isNew = true;
  return hi;
}

void RepairBuyVolumes(KlineRecord* records, int count) {
  if (!records) return;
  for (int i = 0; i < count; ++i) {
    KlineRecord& r = records[i];
    if (r.buyVolume > r.volume || (r.buyVolume < 1.0f && r.buyVolume != 0.0f)) r.buyVolume = r.volume / 2;
  }
}

KlineRecord* AllocKlines(int count) {
  if (count < 1) count = 1;
  return static_cast<KlineRecord*>(::operator new(static_cast<size_t>(count) * sizeof(KlineRecord)));
}

void FreeKlines(KlineRecord* records) { ::operator delete(records); }

std::string NormalizeSymbol(const std::string& symbol) {
  if (symbol.size() != 4 && symbol.size() != 6) return {};
  for (size_t i = 0; i < symbol.size(); ++i) {
    char c = symbol[i];
    bool ok = (c >= '0' && c <= '9') || (i == 1 && c >= 'A' && c <= 'Z');
    if (!ok) return {};
  }
  return symbol;
}

// ---------------------------------------------------------------------------------------------
// File, header, index

CKlineDataFile::CKlineDataFile(int fileKind, uint16_t market) : m_fileKind(fileKind), m_market(market) {}

CKlineDataFile::~CKlineDataFile() {
  FreeIndexMap();
  if (HasHandle()) CMarketDataFile::Close();
}

bool CKlineDataFile::InitHeader() {
  std::string bytes(KLINE_DATA_OFFSET, '\xFF');
  DataFileHeader h{0, 0, DATAFILE_MAGIC, static_cast<uint16_t>(KLINE_BLOCK_RECORDS),
                   static_cast<uint16_t>(DATAFILE_INDEX_CAPACITY)};
  std::memcpy(bytes.data(), &h, sizeof h);
  FreeIndexMap();
  m_nCapacity = DATAFILE_INDEX_CAPACITY;
  // A file that already is an empty one stays untouched: opening it must not rewrite it.
  if (GetLength() == static_cast<int64_t>(bytes.size())) {
    std::string present(bytes.size(), '\0');
    if (ReadAt(0, present.data(), static_cast<uint32_t>(present.size())) == present.size() && present == bytes)
      return true;
  }
  return WriteAt(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool CKlineDataFile::KeepAsideAndRecreate(const std::string& path, int* osError) {
  std::string abs = m_strPath;
  CMarketDataFile::Close();
  // The user is told what became of the file: nothing goes back to the caller.
  const bool fresh = !zv::SetDamagedFileAside(abs, abs, [&] {
                        return CMarketDataFile::Open(path, 0, osError, true) && InitHeader();
                      }).empty();
  // Not opened, as the user was told.
  if (!fresh && HasHandle()) CMarketDataFile::Close();
  return fresh;
}

bool CKlineDataFile::HeaderPossible(int* capacity, std::vector<KlineIndexEntry>* entries) {
  DataFileHeader h{};
  if (ReadAt(0, &h, sizeof h) != sizeof h) return false;
  // A capacity out of range is mended (the initial one), not a sign of a foreign file.
  const int cap = h.indexCapacity >= DATAFILE_INDEX_CAPACITY && h.indexCapacity <= DATAFILE_MAX_CAPACITY
                      ? h.indexCapacity
                      : DATAFILE_INDEX_CAPACITY;
  if (h.magic != DATAFILE_MAGIC || h.entryCount < 0 || h.entryCount > cap || h.blockCount < 0 ||
      h.blockCount > KLINE_MAX_BLOCKS_USED)
    return false;
  if (capacity) *capacity = cap;
  if (entries) entries->clear();
  // Too short for a bar: the file starts afresh (or reads as empty) anyway.
  if (GetLength() <= KLINE_DATA_OFFSET) return true;
  // A grown index covers the data blocks at the front of the data area, and the growth first
  // moves each block out of the entry that lists it. So an index that runs past the end of the
  // file, or one over a block an entry in use names, was never grown there: the capacity is
  // wrong, and a repair would take the data blocks under it for index and cut every series there.
  const int indexBlocks = IndexBlocksOf(cap);
  if (indexBlocks > 0 && EntryOffset(cap) > GetLength()) return false;
  // The entries are read once, for this check and for the repair that follows.
  std::vector<KlineIndexEntry> read(static_cast<size_t>(h.entryCount));
  const uint32_t bytes = static_cast<uint32_t>(h.entryCount) * 64;
  // Unread, they deny a grown index; under the initial one the repair refuses them.
  if (h.entryCount > 0 && ReadAt(EntryOffset(0), read.data(), bytes) != bytes) return indexBlocks == 0;
  for (const KlineIndexEntry& e : read)
    for (int j = 0; j < KLINE_MAX_BLOCKS && e.blocks[j] != KLINE_NO_BLOCK; ++j)
      if (e.blocks[j] < indexBlocks) return false;
  if (entries) *entries = std::move(read);
  return true;
}

bool CKlineDataFile::Open(const std::string& path, unsigned openFlags, int* osError, bool truncate) {
  FreeIndexMap();
  m_bRepairPending = true;
  m_nCapacity = DATAFILE_INDEX_CAPACITY;
  if (!CMarketDataFile::Open(path, openFlags, osError, truncate)) return false;
  int64_t length = GetLength();
  if (length == 0) {
    if (!InitHeader()) return false;
  } else {
    std::vector<KlineIndexEntry> entries;
    if (!HeaderPossible(nullptr, &entries)) {
      if (!KeepAsideAndRecreate(path, osError)) return false;
    } else if (length <= KLINE_DATA_OFFSET) {
      // Too short to hold a single bar: nothing to keep.
      if (!InitHeader()) return false;
    } else {
      m_nCapacity = GetCapacity();
      if (!RepairIndex(entries, true)) {
        // Told to the user already: the file stays as it is for someone to look at.
        CMarketDataFile::Close();
        return false;
      }
    }
  }
  m_nCapacity = GetCapacity();
  m_bRepairPending = false;
  return true;
}

int CKlineDataFile::ListedBlocks(const KlineIndexEntry& e) {
  int n = 0;
  while (n < KLINE_MAX_BLOCKS && e.blocks[n] != KLINE_NO_BLOCK) ++n;
  return n;
}

int CKlineDataFile::SeriesCount(const KlineIndexEntry& e) {
  int c = e.count;
  if (c < 0) return 0;
  return std::min(c, ListedBlocks(e) * KLINE_BLOCK_RECORDS);
}

// Bars the listed blocks of a series hold, whatever its count says: the slots with a time a
// reader would show (a new block's slots are 0xFF, a hole's 0). Only blocks of the data area
// that are present count, the last as far as its records reach; one that cannot be read counts
// whole, so that a loss is never missed.
int CKlineDataFile::HeldBars(const KlineIndexEntry& e, int present, int lastBlockRecords) {
  std::vector<KlineRecord> bars(KLINE_BLOCK_RECORDS);
  std::vector<uint16_t> seen;
  int held = 0;
  for (int j = 0; j < KLINE_MAX_BLOCKS && e.blocks[j] != KLINE_NO_BLOCK; ++j) {
    const int b = e.blocks[j];
    if (b >= present || b < IndexBlocks() || std::find(seen.begin(), seen.end(), b) != seen.end()) continue;
    seen.push_back(static_cast<uint16_t>(b));
    const int records = b == present - 1 ? lastBlockRecords : KLINE_BLOCK_RECORDS;
    const uint32_t bytes = static_cast<uint32_t>(records) * sizeof(KlineRecord);
    if (ReadAt(RecordOffset(b, 0), bars.data(), bytes) != bytes) {
      held += records;
      continue;
    }
    for (int r = 0; r < records; ++r) held += InTradingEra(bars[static_cast<size_t>(r)].time) ? 1 : 0;
  }
  return held;
}

// Brings the header and the entries in use into agreement with the bytes present: blocks past
// the end, inside the index area or named twice cut their series there; counts beyond the
// listed blocks are cut, a negative count (its length lost) becomes 0; blocks used covers every
// block an entry names. A repair that cuts bars first keeps a copy of the file aside and is
// told to the user; without the copy it is not made and the file is refused.
bool CKlineDataFile::RepairIndex(std::vector<KlineIndexEntry>& entries, bool write) {
  int64_t length = GetLength();
  int present = static_cast<int>((length - KLINE_DATA_OFFSET + KLINE_BLOCK_BYTES - 1) / KLINE_BLOCK_BYTES);
  // Whole records present in the last block (240 unless the file was cut inside it).
  int lastBlockRecords = static_cast<int>((length - KLINE_DATA_OFFSET - int64_t{present - 1} * KLINE_BLOCK_BYTES) /
                                          static_cast<int64_t>(sizeof(KlineRecord)));
  const int count = GetCount();
  // Fewer than the count: they could not be read.
  if (static_cast<int>(entries.size()) != count) return false;
  const int usedBefore = GetBlocksUsed();
  int used = std::min(usedBefore, present);
  int firstData = IndexBlocks();
  std::vector<int> changed;
  // For each block named so far, the entry that keeps it, plus one.
  std::vector<int> keeper(static_cast<size_t>(std::max(present, 1)), 0);
  int highest = -1;
  int64_t barsCut = 0;
  auto symbolOf = [](const KlineIndexEntry& e) { return std::string(e.symbol, strnlen(e.symbol, sizeof e.symbol)); };
  std::vector<std::string> cutSymbols;
  // A stock cut at a block another keeps, and that other: its series runs on through the block,
  // which may hold the cut stock's bars (its time then runs backwards there).
  std::vector<std::pair<std::string, std::string>> sharedWith;
  for (int n = 0; n < count; ++n) {
    KlineIndexEntry& e = entries[static_cast<size_t>(n)];
    const KlineIndexEntry before = e;
    const int barsBefore = e.count < 0 ? HeldBars(e, present, lastBlockRecords) : SeriesCount(e);
    int j = 0;
    int owner = -1;
    for (; j < KLINE_MAX_BLOCKS && e.blocks[j] != KLINE_NO_BLOCK; ++j) {
      int b = e.blocks[j];
      if (b >= present || b < firstData) break;
      if (keeper[static_cast<size_t>(b)]) {
        owner = keeper[static_cast<size_t>(b)] - 1;
        break;
      }
      keeper[static_cast<size_t>(b)] = n + 1;
      highest = std::max(highest, b);
    }
    const int sharedBlock = owner >= 0 ? e.blocks[j] : -1;
    if (j < KLINE_MAX_BLOCKS && e.blocks[j] != KLINE_NO_BLOCK) ClearList(&e, j);
    int limit = j * KLINE_BLOCK_RECORDS;
    for (int q = 0; q < j; ++q)
      if (e.blocks[q] == present - 1 && lastBlockRecords < KLINE_BLOCK_RECORDS) {
        // The series goes on only as far as the records the cut block still holds.
        limit = q * KLINE_BLOCK_RECORDS + lastBlockRecords;
        if (e.count > limit) ClearList(&e, q + 1);
        break;
      }
    if (e.count < 0) e.count = 0;
    if (e.count > limit) e.count = limit;
    if (e.count < barsBefore) {
      barsCut += barsBefore - e.count;
      cutSymbols.push_back(symbolOf(e));
      if (owner >= 0 && owner != n) {
        const KlineIndexEntry& o = entries[static_cast<size_t>(owner)];
        const int at = static_cast<int>(std::find(o.blocks, o.blocks + KLINE_MAX_BLOCKS, sharedBlock) - o.blocks);
        if (at * KLINE_BLOCK_RECORDS < o.count) sharedWith.emplace_back(cutSymbols.back(), symbolOf(o));
      }
    }
    if (write && std::memcmp(&before, &e, sizeof e) != 0) changed.push_back(n);
  }
  used = std::max(used, highest + 1);
  if (barsCut > 0) {
    // Up to five codes name the stocks for the user.
    std::string codes;
    for (size_t i = 0; i < cutSymbols.size() && i < 5; ++i) codes += (i ? " " : "") + cutSymbols[i];
    if (cutSymbols.size() > 5) codes += " ...";
    const std::string counts = std::to_string(cutSymbols.size()) + zv::Utf8ToGbk(" 只股票的 ") +
                               std::to_string(barsCut) + zv::Utf8ToGbk(" 根K线（") + codes + zv::Utf8ToGbk("）");
    // Both stocks of a shared block are named: the one cut and the one whose bars may not be its own.
    std::string shared;
    for (size_t i = 0; i < sharedWith.size() && i < 5; ++i) {
      const auto& [cut, keeps] = sharedWith[i];
      shared += cut + zv::Utf8ToGbk(" 与 ") + keeps + zv::Utf8ToGbk(" 共用数据块，该块归 ") + keeps +
                zv::Utf8ToGbk("，其K线可能混有 ") + cut + zv::Utf8ToGbk(" 的数据。");
    }
    const std::string head = zv::Utf8ToGbk("K线文件 ") + m_strPath + zv::Utf8ToGbk(" 的索引有误，");
    if (!write) {
      if (!m_readerCutTold)
        Tell(zv::PI_WARNING, head + zv::Utf8ToGbk("读出时略去了 ") + counts + zv::Utf8ToGbk("，文件未改动。") + shared);
      m_readerCutTold = true;
    } else {
      const std::string kept = zv::KeepAsideCopy(m_strPath);
      if (kept.empty()) {
        zv::WriteLog("kline file " + m_strPath + ": repair would cut " + std::to_string(barsCut) +
                     " bars and no copy could be kept aside: not opened");
        Tell(zv::PI_ERROR, head + zv::Utf8ToGbk("修复会截去 ") + counts +
                               zv::Utf8ToGbk("，但修复前的文件无法另存，未打开。") + shared);
        return false;
      }
      zv::WriteLog("kline file " + m_strPath + ": repair cuts " + std::to_string(barsCut) + " bars, kept aside as " +
                   kept);
      for (const auto& [cut, keeps] : sharedWith)
        zv::WriteLog("kline file " + m_strPath + ": " + cut + " cut at a block " + keeps + " keeps");
      Tell(zv::PI_WARNING, head + zv::Utf8ToGbk("修复截去了 ") + counts + zv::Utf8ToGbk("；修复前的文件已另存为 ") +
                               kept + zv::Utf8ToGbk("。") + shared);
    }
  }
  if (write) {
    if (used != usedBefore) SetBlocksUsed(used);
    for (int n : changed) {
      zv::WriteLog("kline file " + m_strPath + ": entry " + std::to_string(n) + " cut back");
      WriteAt(EntryOffset(n), &entries[static_cast<size_t>(n)], sizeof entries[0]);
    }
  }
  return true;
}

bool CKlineDataFile::OpenForReading(const std::string& path) {
  FreeIndexMap();
  m_readerCutTold = false;
  m_bRepairPending = true;
  m_nCapacity = DATAFILE_INDEX_CAPACITY;
  if (!CMarketDataFile::Open(path, DATAFILE_OPEN_READ, nullptr, false)) return false;
  if (!LoadReaderIndex()) {
    // Left where it is for the next writer to set aside.
    Tell(zv::PI_WARNING, zv::Utf8ToGbk("K线文件 ") + m_strPath + zv::Utf8ToGbk(" 已损坏，未读取，文件未改动。"));
    CMarketDataFile::Close();
    return false;
  }
  m_bRepairPending = false;
  return true;
}

bool CKlineDataFile::LoadReaderIndex() {
  m_pSymbolMap = std::make_unique<std::unordered_map<std::string, int>>();
  m_readerEntries.clear();
  std::vector<KlineIndexEntry> entries;
  // Too short to hold a bar: an empty file, read as one.
  if (GetLength() > KLINE_DATA_OFFSET) {
    int capacity = DATAFILE_INDEX_CAPACITY;
    if (!HeaderPossible(&capacity, &entries)) return false;
    m_nCapacity = capacity;
    if (!RepairIndex(entries, false)) entries.clear();
  }
  m_pSymbolMap->reserve(entries.size() * 2);
  for (size_t n = 0; n < entries.size(); ++n) {
    const char* sym = entries[n].symbol;
    (*m_pSymbolMap)[std::string(sym, strnlen(sym, sizeof entries[n].symbol))] = static_cast<int>(n);
  }
  m_readerEntries = std::move(entries);
  m_readerWrites = m_writes;
  return true;
}

void CKlineDataFile::FreeIndexMap() {
  m_pSymbolMap.reset();
  m_readerEntries.clear();
  ForgetFreeBlocks();
}

void CKlineDataFile::BuildIndexMap() {
  // A reader's file never mends its index on disk: its entries come only through the repair
  // in memory, never as stored (a header gone impossible since the open reads as empty).
  if (IsReadOnly()) {
    LoadReaderIndex();
    return;
  }
  m_pSymbolMap = std::make_unique<std::unordered_map<std::string, int>>();
  int count = GetCount();
  if (count <= 0) return;
  std::vector<KlineIndexEntry> entries(static_cast<size_t>(count));
  if (ReadAt(EntryOffset(0), entries.data(), static_cast<uint32_t>(count * 64)) != static_cast<uint32_t>(count * 64))
    return;
  m_pSymbolMap->reserve(static_cast<size_t>(count) * 2);
  for (int n = 0; n < count; ++n) {
    const char* s = entries[static_cast<size_t>(n)].symbol;
    (*m_pSymbolMap)[std::string(s, strnlen(s, sizeof entries[0].symbol))] = n;
  }
  m_readerEntries.clear();
  if (m_readOnlyReads) {
    m_readerEntries = std::move(entries);
    m_readerWrites = m_writes;
  }
}

int CKlineDataFile::LookupIndexEntry(const std::string& symbol) {
  if (!HasHandle()) return -1;
  if (!m_pSymbolMap) BuildIndexMap();
  auto it = m_pSymbolMap->find(symbol);
  return it == m_pSymbolMap->end() ? -1 : it->second;
}

bool CKlineDataFile::ReadIndexEntry(int n, KlineIndexEntry* out) {
  if (n < 0 || n >= m_nCapacity) return false;
  return ReadAt(EntryOffset(n), out, sizeof *out) == sizeof *out;
}

bool CKlineDataFile::ReadEntryOf(const std::string& symbol, KlineIndexEntry* out) {
  if (!m_readOnlyReads) return FindIndexEntry(symbol, out) >= 0;
  const std::string sym = NormalizeSymbol(symbol);
  if (sym.empty() || !HasHandle()) return false;
  const int n = LookupIndexEntry(sym);
  if (n >= 0 && size_t(n) < m_readerEntries.size() && m_readerWrites == m_writes) {
    *out = m_readerEntries[size_t(n)];
    return true;
  }
  if (n >= 0) return ReadIndexEntry(n, out);
  // A reader of a symbol the file lacks sees an empty series; reading never adds the entry.
  *out = KlineIndexEntry{};
  std::memcpy(out->symbol, sym.data(), std::min(sym.size(), sizeof out->symbol - 1));
  std::fill(std::begin(out->blocks), std::end(out->blocks), KLINE_NO_BLOCK);
  return true;
}

int CKlineDataFile::FindIndexEntry(const std::string& symbol, KlineIndexEntry* out) {
  int n = LookupIndexEntry(symbol);
  if (n >= 0) return ReadIndexEntry(n, out) ? n : -1;
  return AddIndexEntry(symbol, out);
}

// A slot taken over from a dropped symbol may list blocks that are no longer its own to use;
// a damaged slot may even name blocks that live entries own, or one block many times. The list
// is cut at the first block that is out of range, repeated, or named by a live entry, so no
// write ever lands in another series.
bool CKlineDataFile::SanitizeList(KlineIndexEntry* e) {
  if (e->blocks[0] == KLINE_NO_BLOCK) return false;
  int used = GetBlocksUsed();
  int firstData = IndexBlocks();
  std::vector<uint8_t> taken(static_cast<size_t>(std::max(used, 1)), 0);
  int count = GetCount();
  std::vector<KlineIndexEntry> live(static_cast<size_t>(std::max(count, 0)));
  if (count > 0 &&
      ReadAt(EntryOffset(0), live.data(), static_cast<uint32_t>(count * 64)) != static_cast<uint32_t>(count * 64)) {
    ClearList(e, 0);
    return true;
  }
  for (const KlineIndexEntry& o : live)
    for (int j = 0; j < KLINE_MAX_BLOCKS && o.blocks[j] != KLINE_NO_BLOCK; ++j)
      if (o.blocks[j] < used) taken[o.blocks[j]] = 1;
  for (int j = 0; j < KLINE_MAX_BLOCKS && e->blocks[j] != KLINE_NO_BLOCK; ++j) {
    int b = e->blocks[j];
    if (b >= used || b < firstData || taken[static_cast<size_t>(b)]) {
      ClearList(e, j);
      return true;
    }
    taken[static_cast<size_t>(b)] = 1;
  }
  return false;
}

int CKlineDataFile::AddIndexEntry(const std::string& symbol, KlineIndexEntry* out) {
  if (!HasHandle()) return -1;
  std::string sym = symbol;
  if (sym.size() != 4 && sym.size() != 6) sym = sym.substr(0, 6);
  sym = NormalizeSymbol(sym);
  if (sym.empty()) return -1;
  int existing = LookupIndexEntry(sym);
  if (existing >= 0) return ReadIndexEntry(existing, out) ? existing : -1;

  int n = GetCount();
  if (n >= m_nCapacity) {
    if (m_nCapacity == DATAFILE_INDEX_CAPACITY) {
      if (m_set) {
        m_set->Compact(m_market == MARKET_SH, m_market == MARKET_SZ, true);
        m_set->Compact(m_market == MARKET_SH, m_market == MARKET_SZ, false);
      } else {
        CompactIndex();
      }
      n = GetCount();
    }
    if (n >= m_nCapacity) {
      if (!GrowIndex()) {
        zv::WriteLog("kline file " + m_strPath + ": index full, symbol " + sym + " refused");
        return -1;
      }
      n = GetCount();
    }
  }
  char head[12] = {};
  std::memcpy(head, sym.data(), sym.size());
  if (!WriteAt(EntryOffset(n), head, sizeof head)) return -1;
  KlineIndexEntry e{};
  if (!ReadIndexEntry(n, &e)) return -1;
  if (SanitizeList(&e) && !WriteAt(EntryOffset(n), &e, sizeof e)) return -1;
  if (!SetCount(n + 1)) return -1;
  // The slot's blocks (a dropped symbol's) are the new symbol's now.
  for (uint16_t b : e.blocks) m_freeBlocks.erase(b);
  if (!m_pSymbolMap) BuildIndexMap();
  (*m_pSymbolMap)[sym] = n;
  *out = e;
  return n;
}

bool CKlineDataFile::WriteIndexEntry(int n, const KlineIndexEntry* entry) {
  if (!entry || n < 0) return false;
  if (m_pSymbolMap) {
    // The map mirrors the entries in use: the symbol must be the one entry n holds.
    auto it = m_pSymbolMap->find(std::string(entry->symbol, strnlen(entry->symbol, sizeof entry->symbol)));
    if (it == m_pSymbolMap->end() || it->second != n) return false;
    return WriteAt(EntryOffset(n), entry, sizeof *entry);
  }
  if (n >= GetCount()) return false;
  char stored[8];
  if (ReadAt(EntryOffset(n), stored, sizeof stored) != sizeof stored) return false;
  if (strncmp(stored, entry->symbol, sizeof stored) != 0) return false;
  return WriteAt(EntryOffset(n), entry, sizeof *entry);
}

std::string CKlineDataFile::GetEntrySymbol(int n) {
  if (n < 0 || n >= GetCount()) return {};
  char s[8];
  if (ReadAt(EntryOffset(n), s, sizeof s) != sizeof s) return {};
  return std::string(s, strnlen(s, sizeof s));
}

int CKlineDataFile::GetBlocksPerStock() const {
  int days = m_retentionDays;
  int blocks;
  if (days < 0)
    blocks = KLINE_MAX_BLOCKS;
  else if (m_fileKind == KLINE_FILE_DAY)
    blocks = days / KLINE_BLOCK_RECORDS + 1;
  else
    blocks = static_cast<int>(int64_t{days} * 48 / KLINE_BLOCK_RECORDS + 1);
  return std::clamp(blocks, 2, KLINE_MAX_BLOCKS);
}

int CKlineDataFile::TakeBlock(std::vector<uint16_t>* spares, bool* grown) {
  *grown = false;
  if (!spares->empty()) {
    const int b = spares->front();
    spares->erase(spares->begin());
    return b;
  }
  if (!m_freeKnown) FindFreeBlocks();
  if (!m_freeBlocks.empty()) {
    const int b = *m_freeBlocks.begin();
    m_freeBlocks.erase(m_freeBlocks.begin());
    return b;
  }
  const int used = std::max(GetBlocksUsed(), IndexBlocks());
  // Block numbers are 16-bit with 0xFFFF as the end mark.
  if (used >= KLINE_NO_BLOCK || used >= KLINE_MAX_BLOCKS_USED) return -1;
  *grown = true;
  return used;
}

void CKlineDataFile::FindFreeBlocks() {
  m_freeBlocks.clear();
  m_freeKnown = true;
  const int used = GetBlocksUsed(), firstData = IndexBlocks(), count = GetCount();
  if (used <= firstData || count < 0) return;
  std::vector<KlineIndexEntry> entries(static_cast<size_t>(count));
  if (count > 0 &&
      ReadAt(EntryOffset(0), entries.data(), static_cast<uint32_t>(count * 64)) != static_cast<uint32_t>(count * 64))
    return;
  std::vector<uint8_t> listed(static_cast<size_t>(used), 0);
  for (const KlineIndexEntry& e : entries)
    for (uint16_t b : e.blocks)
      if (b < used) listed[b] = 1;
  for (int b = firstData; b < used; ++b)
    if (!listed[static_cast<size_t>(b)]) m_freeBlocks.insert(static_cast<uint16_t>(b));
}

bool CKlineDataFile::GrowIndex() {
  if (!HasHandle() || m_nCapacity + KLINE_GROW_STEP > DATAFILE_MAX_CAPACITY) return false;
  ForgetFreeBlocks();  // the block that becomes index may be one of them
  int k = IndexBlocks();
  int used = GetBlocksUsed();
  if (k < used) {
    int count = GetCount();
    std::vector<KlineIndexEntry> entries(static_cast<size_t>(count));
    if (count > 0 &&
        ReadAt(EntryOffset(0), entries.data(), static_cast<uint32_t>(count * 64)) != static_cast<uint32_t>(count * 64))
      return false;
    for (int n = 0; n < count; ++n) {
      KlineIndexEntry& e = entries[static_cast<size_t>(n)];
      int j = 0;
      while (j < KLINE_MAX_BLOCKS && e.blocks[j] != k) ++j;
      if (j == KLINE_MAX_BLOCKS) continue;
      if (used >= KLINE_NO_BLOCK) return false;
      std::string bytes(KLINE_BLOCK_BYTES, '\0');
      if (ReadAt(RecordOffset(k, 0), bytes.data(), KLINE_BLOCK_BYTES) != static_cast<uint32_t>(KLINE_BLOCK_BYTES))
        return false;
      if (!WriteAt(RecordOffset(used, 0), bytes.data(), KLINE_BLOCK_BYTES)) return false;
      if (!SetBlocksUsed(used + 1)) return false;
      e.blocks[j] = static_cast<uint16_t>(used);
      if (!WriteAt(EntryOffset(n), &e, sizeof e)) return false;
      break;
    }
  } else {
    // Block k was never handed out; it must never be handed out now that it is index.
    if (!SetBlocksUsed(k + 1)) return false;
  }
  std::string empty(KLINE_BLOCK_BYTES, '\xFF');
  if (!WriteAt(RecordOffset(k, 0), empty.data(), KLINE_BLOCK_BYTES)) return false;
  if (!SetCapacity(static_cast<uint16_t>(m_nCapacity + KLINE_GROW_STEP))) return false;
  m_nCapacity += KLINE_GROW_STEP;
  return true;
}

namespace {

const char kCompactSuffix[] = ".compact-";

}  // namespace

bool CKlineDataFile::CompactIndex(KlineCompactDrop* dropped) {
  // A file of a set keeps its set's table; a file of its own, its own. A reader's file is never
  // rewritten.
  const KlineStockCodesFn& stockSource = m_set ? m_set->StockSource() : m_stockSource;
  if (!HasHandle() || IsReadOnly()) return false;
  const int count = GetCount();
  if (count <= 0) return true;
  if (!stockSource) return false;
  std::vector<KlineIndexEntry> entries(static_cast<size_t>(count));
  if (ReadAt(EntryOffset(0), entries.data(), static_cast<uint32_t>(count * 64)) != static_cast<uint32_t>(count * 64))
    return false;
  static const int kShKinds[] = {0, 1, 2, 6, 8, 12, 9, 10};
  static const int kSzKinds[] = {3, 4, 5, 7, 9};
  std::vector<int> kinds;
  if (m_market == MARKET_SZ)
    kinds.assign(std::begin(kSzKinds), std::end(kSzKinds));
  else
    kinds.assign(std::begin(kShKinds), std::end(kShKinds));
  std::vector<uint8_t> kept(static_cast<size_t>(count), 0);
  std::vector<int> keep;
  size_t listed = 0;
  for (int kind : kinds) {
    const std::vector<std::string> codes = stockSource(kind);
    listed += codes.size();
    for (const std::string& code : codes) {
      int n = LookupIndexEntry(code);
      if (n < 0 || n >= count || kept[static_cast<size_t>(n)]) continue;
      kept[static_cast<size_t>(n)] = 1;
      keep.push_back(n);
    }
  }
  // A table without a stock of the file's market is an empty or missing one, not an order to
  // drop every series.
  if (listed == 0) {
    zv::WriteLog("kline file " + m_strPath + ": no stocks in the table, index not compacted");
    return false;
  }
  std::vector<KlineIndexEntry> ordered;
  ordered.reserve(entries.size());
  for (int n : keep) ordered.push_back(entries[static_cast<size_t>(n)]);
  for (int n = 0; n < count; ++n)
    if (!kept[static_cast<size_t>(n)]) ordered.push_back(entries[static_cast<size_t>(n)]);
  if (static_cast<int>(keep.size()) == count && std::memcmp(ordered.data(), entries.data(), entries.size() * 64) == 0)
    return true;
  const bool done = ReplaceWithIndex(ordered, static_cast<int32_t>(keep.size()));
  // Entry numbers changed (or the file was closed): the map is built again at the next lookup.
  FreeIndexMap();
  if (!done) return false;
  KlineCompactDrop drop;
  for (size_t k = keep.size(); k < ordered.size(); ++k) {
    ++drop.stocks;
    drop.bars += SeriesCount(ordered[k]);
  }
  zv::WriteLog("kline file " + m_strPath + ": compacted, the series of " + std::to_string(drop.stocks) +
               " stocks not in the table dropped (" + std::to_string(drop.bars) + " bars)");
  if (dropped) {
    dropped->stocks += drop.stocks;
    dropped->bars += drop.bars;
  }
  return true;
}

// The index cannot be rewritten in place: a kill inside that write would leave entries of the
// old order and the new one, some stocks named twice and others not at all. A copy of the file
// gets the new index and count and replaces the file by one rename, after an fsync; a kill
// leaves the old file or the new one, and at worst a copy that the next open of the set removes.
bool CKlineDataFile::ReplaceWithIndex(const std::vector<KlineIndexEntry>& ordered, int32_t count) {
  const std::string path = m_strPath;
  struct stat st{};
  if (::fstat(m_hFile, &st) != 0) return false;
  std::string tmp = path + kCompactSuffix + "XXXXXX";
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    zv::WriteLog("kline file " + path + ": no copy for the compaction, errno " + std::to_string(errno));
    return false;
  }
  bool ok = ::fchmod(fd, st.st_mode & 07777) == 0 && zv::CopyFileBytes(m_hFile, fd, st.st_size) &&
            zv::WriteAllAt(fd, ordered.data(), ordered.size() * sizeof ordered[0], EntryOffset(0)) &&
            zv::WriteAllAt(fd, &count, sizeof count, offsetof(DataFileHeader, entryCount)) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    zv::WriteLog("kline file " + path + ": compaction not written, errno " + std::to_string(errno));
    ::unlink(tmp.c_str());
    return false;
  }
  const std::string dir = path.substr(0, path.rfind('/') + 1);
  zv::SyncToDisk(dir.empty() ? "." : dir);
  // The object goes on with the new file.
  if (!CMarketDataFile::Open(path)) {
    zv::WriteLog("kline file " + path + ": not open again after its compaction");
    return false;
  }
  return true;
}

void CKlineDataFile::RemoveCompactionCopies(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string prefix = p.filename().string() + kCompactSuffix;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(p.parent_path(), ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
      std::filesystem::remove(e.path(), ec);
  }
}

// ---------------------------------------------------------------------------------------------
// Series access

bool CKlineDataFile::ReadRun(const KlineIndexEntry& e, int pos, int n, KlineRecord* dst) {
  bool ok = true;
  while (n > 0) {
    int list = pos / KLINE_BLOCK_RECORDS;
    int slot = pos % KLINE_BLOCK_RECORDS;
    int first = e.blocks[list];
    int take = std::min(n, KLINE_BLOCK_RECORDS - slot);
    // Blocks that follow one another in the file join the same call.
    for (int l = list; take < n && l + 1 < KLINE_MAX_BLOCKS && e.blocks[l + 1] == e.blocks[l] + 1; ++l)
      take = std::min(n, take + KLINE_BLOCK_RECORDS);
    uint32_t bytes = static_cast<uint32_t>(take) * sizeof(KlineRecord);
    if (ReadAt(RecordOffset(first, slot), dst, bytes) != bytes) {
      std::memset(static_cast<void*>(dst), 0, bytes);
      ok = false;
    }
    dst += take;
    pos += take;
    n -= take;
  }
  return ok;
}

int CKlineDataFile::KeyAt(const KlineIndexEntry& e, int pos, bool* ok) {
  int32_t t = 0;
  *ok = ReadAt(RecordOffset(e.blocks[pos / KLINE_BLOCK_RECORDS], pos % KLINE_BLOCK_RECORDS), &t, sizeof t) == sizeof t;
  return GetDayNumber(t, ByDay());
}

int CKlineDataFile::SeriesBound(const KlineIndexEntry& e, int key, bool upper, int* keyAt) {
  int cnt = SeriesCount(e);
  if (cnt == 0) return 0;
  int nb = (cnt + KLINE_BLOCK_RECORDS - 1) / KLINE_BLOCK_RECORDS;
  auto before = [&](int k) { return upper ? k <= key : k < key; };
  KlineRecord bars[KLINE_BLOCK_RECORDS];
  // The newest block is read whole at once: most lookups end in it.
  int p = nb - 1;
  int m = cnt - p * KLINE_BLOCK_RECORDS;
  if (!ReadRun(e, p * KLINE_BLOCK_RECORDS, m, bars)) return cnt;
  if (!before(GetDayNumber(bars[0].time, ByDay()))) {
    for (--p; p >= 0; --p) {
      bool ok = true;
      int k = KeyAt(e, p * KLINE_BLOCK_RECORDS, &ok);
      if (ok && before(k)) break;
    }
    if (p < 0) {
      if (keyAt) {
        bool ok = true;
        *keyAt = nb == 1 ? GetDayNumber(bars[0].time, ByDay()) : KeyAt(e, 0, &ok);
      }
      return 0;
    }
    m = KLINE_BLOCK_RECORDS;
    if (!ReadRun(e, p * KLINE_BLOCK_RECORDS, m, bars)) return (p + 1) * KLINE_BLOCK_RECORDS;
  }
  int lo = 0, hi = m;  // first bar in [lo, m) that is not "before"
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (before(GetDayNumber(bars[mid].time, ByDay())))
      lo = mid + 1;
    else
      hi = mid;
  }
  int pos = p * KLINE_BLOCK_RECORDS + lo;
  if (keyAt && pos < cnt) {
    if (lo < m) {
      *keyAt = GetDayNumber(bars[lo].time, ByDay());
    } else {
      bool ok = true;
      *keyAt = KeyAt(e, pos, &ok);
    }
  }
  return pos;
}

int CKlineDataFile::FindTimePos(const KlineIndexEntry& entry, int time, bool* isNew) {
  bool dummy;
  if (!isNew) isNew = &dummy;
  *isNew = true;
  int cnt = SeriesCount(entry);
  if (cnt == 0) return 0;
  int key = GetDayNumber(time, ByDay());
  int found = 0;
  int pos = SeriesBound(entry, key, false, &found);
  if (pos >= cnt) return -1;
  *isNew = found != key;
  return pos;
}

namespace {
// Drops bars whose times lie outside the trading era (a damaged block).
int KeepEraBars(KlineRecord* bars, int n) {
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    if (!InTradingEra(bars[i].time)) continue;
    if (kept != i) bars[kept] = bars[i];
    ++kept;
  }
  return kept;
}

// Drops bars stamped 9:30:00 or 11:35:00 after the first (today's placeholders).
int DropPlaceholderBars(KlineRecord* bars, int n) {
  LocalDayCache cache;
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    int sec = 0;
    cache.Get(bars[i].time, &sec, nullptr);
    if (i > 0 && (sec == 9 * 3600 + 30 * 60 || sec == 11 * 3600 + 35 * 60)) continue;
    if (kept != i) bars[kept] = bars[i];
    ++kept;
  }
  return kept;
}
}  // namespace

int CKlineDataFile::ReadKlines(const std::string& symbol, KlineRecord** out, int count, int extra) {
  if (!out || (symbol.size() != 4 && symbol.size() != 6)) return 0;
  KlineIndexEntry e;
  if (!ReadEntryOf(symbol, &e)) return 0;
  int cnt = SeriesCount(e);
  int m = (count < 0 || count > cnt) ? cnt : count;
  if (m == 0) return 0;
  FreeKlines(*out);
  *out = AllocKlines(m + 1 + std::max(extra, 0));
  ReadRun(e, cnt - m, m, *out);
  m = KeepEraBars(*out, m);
  if (extra == 48) m = DropPlaceholderBars(*out, m);
  if (!IsMainIndex(symbol)) RepairBuyVolumes(*out, m);
  return m;
}

int CKlineDataFile::ReadKlineRange(const std::string& symbol, KlineRecord** out, int from, int to, int,
                                   int extra) {
  if (!out || (symbol.size() != 4 && symbol.size() != 6)) return 0;
  KlineIndexEntry e;
  if (!ReadEntryOf(symbol, &e)) return 0;
  extra = std::max(extra, 0);
  FreeKlines(*out);
  *out = nullptr;
  int cnt = SeriesCount(e);
  int s = cnt ? SeriesBound(e, GetDayNumber(from, ByDay()), false) : 0;
  int end = cnt ? SeriesBound(e, GetDayNumber(to, ByDay()), true) : 0;
  int n = end - s;
  if (s >= cnt || n < 1) {
    *out = AllocKlines(extra + 1);
    return 0;
  }
  *out = AllocKlines(n + extra);
  ReadRun(e, s, n, *out);
  n = KeepEraBars(*out, n);
  if (!IsMainIndex(symbol)) RepairBuyVolumes(*out, n);
  return n;
}

int CKlineDataFile::ReadKlinesBefore(const std::string& symbol, KlineRecord** out, int end, int count, int extra) {
  if (!out || (symbol.size() != 4 && symbol.size() != 6)) return 0;
  KlineIndexEntry e;
  if (!ReadEntryOf(symbol, &e)) return 0;
  if (count < 1) return 0;
  FreeKlines(*out);
  *out = AllocKlines(count + std::max(extra, 0));
  int last = SeriesBound(e, GetDayNumber(end, ByDay()), true);  // bars [0, last) qualify
  int n = std::min(count, last);
  if (n > 0) ReadRun(e, last - n, n, *out);
  n = KeepEraBars(*out, std::max(n, 0));
  if (!IsMainIndex(symbol)) RepairBuyVolumes(*out, n);
  return n;
}

int CKlineDataFile::ReadKlinesOfEntry(int n, KlineRecord** out, int count) {
  std::string sym = GetEntrySymbol(n);
  if (sym.empty()) return 0;
  return ReadKlines(sym, out, count, 0);
}

int CKlineDataFile::ReadKlineRangeOfEntry(int n, KlineRecord** out, int from, int to, int extra) {
  std::string sym = GetEntrySymbol(n);
  if (sym.size() != 4 && sym.size() != 6) return 0;
  return ReadKlineRange(sym, out, from, to, 0, extra);
}

bool CKlineDataFile::WriteKlines(const std::string& symbol, KlineRecord* records, int count,
                                 const zv::Confirm& confirmFuture) {
  return WriteSeries(symbol, records, count, confirmFuture, false);
}

bool CKlineDataFile::ReplaceKlines(const std::string& symbol, KlineRecord* records, int count,
                                   const zv::Confirm& confirmFuture) {
  return WriteSeries(symbol, records, count, confirmFuture, true);
}

bool CKlineDataFile::WriteSeries(const std::string& symbol, KlineRecord* records, int count,
                                 const zv::Confirm& confirmFuture, bool whole) {
  if (symbol.size() != 4 && symbol.size() != 6) return false;
  if (records && count > 0) {
    int inEra = KeepEraBars(records, count);
    if (inEra != count)
      zv::WriteLog("kline file " + m_strPath + ": " + std::to_string(count - inEra) + " bars of " + symbol +
                   " outside 1990..2037 refused");
    count = inEra;
    if (count == 0) return false;
    const int64_t limit = static_cast<int64_t>(zv::Clock().Now()) + 86400;
    const bool ahead = std::any_of(records, records + count, [limit](const KlineRecord& b) { return b.time > limit; });
    if (ahead && !zv::Ask(confirmFuture, kFutureBarQuestion)) return false;
  }
  KlineIndexEntry e;
  int n = FindIndexEntry(symbol, &e);
  if (n < 0) return false;

  // The retention setting was lowered: the oldest blocks go behind the others, for reuse.
  int cnt = SeriesCount(e);
  const KlineIndexEntry stored = e;
  int allowed = GetBlocksPerStock();
  if (cnt > allowed * KLINE_BLOCK_RECORDS) {
    int u = (cnt + KLINE_BLOCK_RECORDS - 1) / KLINE_BLOCK_RECORDS;
    int x = u - allowed;
    std::rotate(e.blocks, e.blocks + x, e.blocks + u);
    cnt -= x * KLINE_BLOCK_RECORDS;
    e.count = cnt;
  }
  if (whole && (!records || count < 1)) return CommitSeries(n, stored, e, 0, nullptr, 0, allowed);
  if (!records || count < 1) {
    if (std::memcmp(&e, &stored, sizeof e) != 0) WriteIndexEntry(n, &e);
    return false;
  }

  if (ByDay() && count > 1) {
    LocalDayCache cache;
    int prev = 19800101;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      int date = 0;
      cache.Get(records[i].time, nullptr, &date);
      if (date <= prev) continue;
      prev = date;
      if (kept != i) records[kept] = records[i];
      ++kept;
    }
    count = kept;
    if (count < 1) return false;
  }

  int s = 0, end = cnt;
  if (!whole) {
    int firstKey = GetDayNumber(records[0].time, ByDay());
    int lastKey = GetDayNumber(records[count - 1].time, ByDay());
    int found = 0;
    s = SeriesBound(e, firstKey, false, &found);
    if (s >= cnt) {
      end = cnt;
    } else if (firstKey == lastKey) {
      end = s;
      if (found == firstKey) {
        bool ok = true;
        for (++end; end < cnt && KeyAt(e, end, &ok) == firstKey && ok;) ++end;
      }
    } else {
      end = SeriesBound(e, lastKey, true);
    }
    end = std::max(end, s);
  }

  bool index = IsMainIndex(symbol);
  if (!index) RepairBuyVolumes(records, count);
  int tail = cnt - end;
  if (tail <= 0) return CommitSeries(n, stored, e, s, records, count, allowed);
  std::vector<KlineRecord> bars(records, records + count);
  bars.resize(static_cast<size_t>(count + tail));
  if (!ReadRun(e, end, tail, bars.data() + count)) return false;
  if (!index) RepairBuyVolumes(bars.data() + count, tail);
  return CommitSeries(n, stored, e, s, bars.data(), static_cast<int>(bars.size()), allowed);
}

// A series changes copy-on-write, so that a kill at any write leaves the stored series or the
// new one. No block a reader of the stored entry follows is written, except its slots past
// the count (where an append goes). The other bars go into whole blocks that no entry in use
// lists: the entry's spares, free blocks, or new blocks at the end of the file (written before
// the header counts them). Then one write of the 64-byte entry switches to the new series; the
// blocks it no longer names stay listed behind it as the stock's spares, or, when the list is
// full, become free blocks. The files are written with pwrite, not mapped: each write is in
// the file once the call returns, whatever becomes of the process.
bool CKlineDataFile::CommitSeries(int n, const KlineIndexEntry& stored, const KlineIndexEntry& cur, int keep,
                                  const KlineRecord* src, int m, int maxBlocks) {
  constexpr int R = KLINE_BLOCK_RECORDS;
  const int curCount = SeriesCount(cur);
  keep = std::clamp(keep, 0, curCount);
  m = std::max(m, 0);
  const int total = keep + m;
  const int need = (total + R - 1) / R;
  const int first = std::max(0, need - maxBlocks);  // blocks dropped off the front
  const int storedLive = (SeriesCount(stored) + R - 1) / R;
  std::vector<uint16_t> spares;
  for (int j = storedLive; j < KLINE_MAX_BLOCKS && stored.blocks[j] != KLINE_NO_BLOCK; ++j)
    spares.push_back(stored.blocks[j]);

  // Blocks taken from the free ones and not switched to are found again by the next search.
  auto fail = [this] {
    ForgetFreeBlocks();
    return false;
  };
  KlineIndexEntry next = stored;
  next.count = total - first * R;
  ClearList(&next, 0);
  std::vector<KlineRecord> bars(R), old(R);
  for (int g = first; g < need; ++g) {
    const int a = g * R;
    int b = std::min(total, a + R);
    const int live = std::min(b, curCount);  // [a, live) are bars of the current series
    if (a < live && !ReadRun(cur, a, live - a, old.data())) return fail();
    for (int p = a; p < b; ++p) bars[p - a] = p < keep ? old[p - a] : src[p - keep];
    int block = -1, from = 0;
    if (a < live && std::memcmp(old.data(), bars.data(), size_t(live - a) * sizeof(KlineRecord)) == 0) {
      block = cur.blocks[g];  // its bars stay; only slots past the count are written
      from = live - a;
    }
    bool grown = false;
    if (block < 0) {
      block = TakeBlock(&spares, &grown);
      if (block < 0) return fail();
      std::memset(static_cast<void*>(bars.data() + (b - a)), 0xFF, size_t(R - (b - a)) * sizeof(KlineRecord));
      b = a + R;  // whole: a new block reaches its full length at once
    }
    if (b - a > from &&
        !WriteAt(RecordOffset(block, from), bars.data() + from, uint32_t(b - a - from) * sizeof(KlineRecord)))
      return fail();
    if (grown && !SetBlocksUsed(block + 1)) return fail();
    next.blocks[g - first] = static_cast<uint16_t>(block);
  }

  // The blocks the new series does not name: spares behind it, the rest free.
  std::vector<uint16_t> released;
  int listed = need - first;
  for (int j = 0; j < KLINE_MAX_BLOCKS && stored.blocks[j] != KLINE_NO_BLOCK; ++j) {
    const uint16_t b = stored.blocks[j];
    if (std::find(next.blocks, next.blocks + listed, b) != next.blocks + listed) continue;
    if (listed < KLINE_MAX_BLOCKS) next.blocks[listed++] = b;
    else released.push_back(b);
  }
  if (std::memcmp(&next, &stored, sizeof next) == 0) return true;
  if (!WriteIndexEntry(n, &next)) return fail();
  if (m_freeKnown) m_freeBlocks.insert(released.begin(), released.end());
  return true;
}

bool CKlineDataFile::IsMainIndex(const std::string& symbol) const {
  const IndexSymbols* indices = m_set ? m_set->Indices() : nullptr;
  return indices ? indices->IsMain(symbol) : IsDefaultMainIndex(symbol);
}

bool CKlineDataFile::DeleteAt(int n, KlineIndexEntry* e, const std::string& symbol, int index) {
  int cnt = SeriesCount(*e);
  if (index < 0 || index >= cnt) return false;
  int tail = cnt - index - 1;
  std::vector<KlineRecord> bars(static_cast<size_t>(tail));
  if (tail > 0) {
    if (!ReadRun(*e, index + 1, tail, bars.data())) return false;
    if (!IsMainIndex(symbol)) RepairBuyVolumes(bars.data(), tail);
  }
  // A deletion keeps what a lowered retention would drop at the next write.
  return CommitSeries(n, *e, *e, index, bars.data(), tail, KLINE_MAX_BLOCKS);
}

bool CKlineDataFile::DeleteKlineAt(const std::string& symbol, int index) {
  if (symbol.size() != 4 && symbol.size() != 6) return false;
  KlineIndexEntry e;
  int n = FindIndexEntry(symbol, &e);
  if (n < 0) return false;
  return DeleteAt(n, &e, symbol, index);
}

bool CKlineDataFile::DeleteKlineAtTime(const std::string& symbol, int time) {
  if (symbol.size() != 4 && symbol.size() != 6) return false;
  KlineIndexEntry e;
  int n = FindIndexEntry(symbol, &e);
  if (n < 0) return false;
  int cnt = SeriesCount(e);
  if (cnt == 0) return false;
  std::vector<KlineRecord> bars(static_cast<size_t>(cnt));
  if (!ReadRun(e, 0, cnt, bars.data())) return false;
  for (int i = 0; i < cnt; ++i)
    if (bars[static_cast<size_t>(i)].time == time) return DeleteAt(n, &e, symbol, i);
  return false;
}

// ---------------------------------------------------------------------------------------------
// The four files

namespace {
// Shanghai day, Shenzhen day, Shanghai five-minute, Shenzhen five-minute.
const char* KlineFilePath(int i) {
  static const char* const paths[] = {"Data\\sh\\day_kline.dat", "Data\\sz\\day_kline.dat",
                                      "Data\\sh\\minute_kline.dat", "Data\\sz\\minute_kline.dat"};
  return paths[i];
}
}  // namespace

CKlineFileSet::~CKlineFileSet() { Close(); }

namespace {
int KlineFileSlot(uint16_t market, bool dayFile) { return (dayFile ? 0 : 2) + (market == MARKET_SZ ? 1 : 0); }
uint16_t KlineFileMarket(int kind) { return GetMarketOfKind(kind) == MARKET_SZ ? MARKET_SZ : MARKET_SH; }
}  // namespace

std::string CKlineFileSet::FilePath(uint16_t market, bool dayFile) {
  return zv::StorePath(KlineFilePath(KlineFileSlot(market, dayFile)));
}

CKlineDataFile* CKlineFileSet::MarketFile(uint16_t market, bool dayFile) const {
  return m_files[KlineFileSlot(market, dayFile)];
}

CKlineDataFile* CKlineFileSet::File(int kind, bool dayFile) const { return MarketFile(KlineFileMarket(kind), dayFile); }

CKlineDataFile* CKlineFileSet::UseMarketFile(uint16_t market, bool dayFile) {
  const int i = KlineFileSlot(market, dayFile);
  if (m_reading && !m_files[i]) {
    // A reader opens a file when it first reads from it; one it cannot open reads as empty.
    m_files[i] = new CKlineDataFile(i < 2 ? KLINE_FILE_DAY : KLINE_FILE_MIN5, i % 2 ? MARKET_SZ : MARKET_SH);
    m_files[i]->SetFileSet(this);
    m_files[i]->SetReadOnlyReads(true);
    m_files[i]->SetTeller(m_teller);
    m_files[i]->SetRetentionDays(i < 2 ? m_dayRetention : m_min5Retention);
    m_files[i]->OpenForReading(zv::StorePath(KlineFilePath(i)));
  }
  return m_files[i];
}

CKlineDataFile* CKlineFileSet::UseFile(int kind, bool dayFile) { return UseMarketFile(KlineFileMarket(kind), dayFile); }

void CKlineFileSet::SetTeller(std::function<void(const zv::Notice&)> teller) {
  m_teller = std::move(teller);
  for (CKlineDataFile* f : m_files)
    if (f) f->SetTeller(m_teller);
}

void CKlineFileSet::SetReadOnly(bool on) {
  m_readOnly = on;
  for (CKlineDataFile* f : m_files)
    if (f) f->SetReadOnlyReads(on);
}

void CKlineFileSet::SetRetention(int dayDays, int min5Days) {
  m_dayRetention = dayDays;
  m_min5Retention = min5Days;
  for (int i = 0; i < 4; ++i)
    if (m_files[i]) m_files[i]->SetRetentionDays(i < 2 ? dayDays : min5Days);
}

bool CKlineFileSet::Compact(bool shanghai, bool shenzhen, bool dayFiles, KlineCompactDrop* dropped) {
  bool ok = true;
  for (uint16_t market : {MARKET_SH, MARKET_SZ}) {
    if (!(market == MARKET_SH ? shanghai : shenzhen)) continue;
    CKlineDataFile* f = MarketFile(market, dayFiles);
    ok = f && f->IsOpen() && f->CompactIndex(dropped) && ok;
  }
  return ok;
}

bool CKlineFileSet::Open(zv::Notices* notices) {
  struct Slot {
    int kind;
    uint16_t market;
    const std::string& error;
  } slots[] = {
      {KLINE_FILE_DAY, MARKET_SH, kShDayOpenError},
      {KLINE_FILE_DAY, MARKET_SZ, kSzDayOpenError},
      {KLINE_FILE_MIN5, MARKET_SH, kShMinOpenError},
      {KLINE_FILE_MIN5, MARKET_SZ, kSzMinOpenError},
  };
  // A reader creates no folder and opens each file at its first read (UseMarketFile).
  if (m_readOnly &&
      (m_reading || std::none_of(std::begin(m_files), std::end(m_files), [](auto* f) { return f; }))) {
    m_reading = true;
    return true;
  }
  for (int i = 0; i < 4; ++i)
    if (!m_files[i]) {
      m_files[i] = new CKlineDataFile(slots[i].kind, slots[i].market);
      m_files[i]->SetFileSet(this);
      m_files[i]->SetReadOnlyReads(m_readOnly);
      m_files[i]->SetTeller(m_teller);
      m_files[i]->SetRetentionDays(slots[i].kind == KLINE_FILE_DAY ? m_dayRetention : m_min5Retention);
    }
  for (const char* dir : {"DATA\\SH\\", "DATA\\SZ\\", "DATA\\SH\\f10\\", "DATA\\SZ\\f10\\"})
    zv::MakeDirs(zv::StorePath(dir));
  bool all = true;
  for (int i = 0; i < 4; ++i) {
    if (m_files[i]->IsOpen()) continue;
    // A copy a killed compaction left behind is never the file.
    if (!m_readOnly) CKlineDataFile::RemoveCompactionCopies(zv::StorePath(KlineFilePath(i)));
    const bool opened = m_files[i]->Open(zv::StorePath(KlineFilePath(i)));
    // Without a teller what the open told (a repair, why it refused) goes with the result.
    if (notices) notices->Append(m_files[i]->TakeNotices());
    if (!opened) {
      delete m_files[i];
      m_files[i] = nullptr;
      if (notices) notices->Add(zv::PI_ERROR, slots[i].error);
      all = false;
    }
  }
  return all;
}

bool CKlineFileSet::Close() {
  m_reading = false;
  bool ok = true;
  for (CKlineDataFile*& f : m_files) {
    if (f && !f->Close()) {
      zv::WriteLog("closing a kline file failed");
      ok = false;
    }
    delete f;
    f = nullptr;
  }
  return ok;
}
