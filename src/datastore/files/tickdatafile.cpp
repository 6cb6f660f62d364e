// Tick files and the packing of a stock record into a 32-byte tick.
#include "datastore/files/tickdatafile.h"
#include "platform/damagedfile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/mman.h>

#include "datastore/files/periodcontext.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/services.h"

// ---------------------------------------------------------------------------------------
// Packing

namespace {

// An index has no queue: its tick carries the cumulative amount at offset 16 and the market's
// rising and falling counts of the current minute at offset 12, which the index bar builder
// of the period conversion reads back. No level has a price.
void PackIndexTick(const StockRecord& r, TickRecord& t, IPeriodContext* periods) {
  const int market = GetMarketOfKind(r.kind) == MARKET_SZ ? 1 : 0;
  MarketMinuteCount mc{0, 0};
  if (const MarketMinuteCount* counts = periods ? periods->GetMarketMinuteCounts(market) : nullptr) {
    int m = periods->TradingDay() ? periods->CurMinute(market) : periods->LastMinute(0);
    mc = counts[std::clamp(m, 0, TRADE_MINUTES - 1)];
  }
  std::memcpy(&t.maxQueueVolume, &mc, sizeof mc);
  t.maxPriceDistance = r.amount;
  for (int i = 0; i < 6; ++i) {
    t.priceCodes[i] = static_cast<int8_t>(TICK_NO_PRICE);
    t.volumeCodes[i] = 0;
  }
}

// A code from a ratio, clamped before the conversion: NaN and values outside the code's range
// are undefined in a float-to-integer cast.
int ClampedCode(double x, int lo, int hi) {
  if (!(x == x)) return 0;
  return static_cast<int>(std::clamp(x, double(lo), double(hi)));
}

// Unpacked queue volumes are whole shares; a damaged or huge scale gives 0 or the float itself.
float WholeVolume(double v) {
  if (std::fabs(v) < 1e15) return static_cast<float>(static_cast<int64_t>(v));
  return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
}

}  // namespace

void ConvertTickRecord(StockRecord& r, TickRecord& t, int direction, const TickRecord* previous,
                       IPeriodContext* periods) {
  if (direction == 1) {
    t.price = r.price;
    t.time = r.quoteTime;
    t.volume = IsIndexCode(r.code) ? r.amount / 10000 : r.volume;
    const PriceLevel levels[6] = {r.bid[0], r.bid[1], r.bid[2], r.ask[0], r.ask[1], r.ask[2]};
    float distance = 0, maxVol = 0;
    // Non-finite levels count as empty: the record must still pack into finite codes.
    for (const PriceLevel& l : levels) {
      const float lp = l.price, lv = l.volume, d = std::fabs(lp - r.price);
      if (lp >= 0.001f && d > distance && std::isfinite(d)) distance = d;
      if (lv > maxVol && std::isfinite(lv)) maxVol = lv;
    }
    t.maxPriceDistance = distance;
    t.maxQueueVolume = maxVol;
    if (IsIndexCode(r.code)) {
      PackIndexTick(r, t, periods);
      return;
    }
    for (int i = 0; i < 6; ++i) {
      if (distance > 0)
        t.priceCodes[i] = !(levels[i].price >= 0.01f) || !std::isfinite(levels[i].price)
                              ? static_cast<int8_t>(TICK_NO_PRICE)
                              : static_cast<int8_t>(ClampedCode((r.price - levels[i].price) * 125 / distance, -125, 125));
      else
        t.priceCodes[i] = 0;
      t.volumeCodes[i] =
          maxVol > 0 ? static_cast<uint8_t>(ClampedCode(levels[i].volume * 255 / maxVol + 0.5f, 0, 255)) : 0;
    }
    return;
  }
  r.price = t.price;
  r.volume = t.volume;
  int side = 0;
  r.curVolume = CalcTickDeal(t, previous, side);
  r.tradeDirection = side == 1 ? 0 : side == -1 ? 1 : 2;
  float q[12];
  UnpackTickLevels(t, q);
  for (int i = 0; i < 3; ++i) {
    r.bid[i] = {q[i], q[3 + i]};
    r.ask[i] = {q[6 + i], q[9 + i]};
  }
}

void UnpackTickLevels(const TickRecord& t, float out[12]) {
  for (int i = 0; i < 6; ++i) {
    const float price = t.maxPriceDistance > 0 && t.priceCodes[i] != TICK_NO_PRICE
                            ? t.price - t.priceCodes[i] * t.maxPriceDistance / 125
                            : 0.0f;
    const float volume =
        t.maxQueueVolume > 0 ? WholeVolume(t.volumeCodes[i] * t.maxQueueVolume / 255 + 0.5f) : 0.0f;
    // Codes 0..2 are the bid levels, 3..5 the ask levels.
    const int at = i < 3 ? i : 3 + i;
    out[at] = price;
    out[at + 3] = volume;
  }
}

float CalcTickDeal(const TickRecord& tick, const TickRecord* p, int& side) {
  side = 0;
  if (!p) return tick.volume;
  float v = tick.volume - p->volume;
  if (v < 0) v = 0;
  const float d = p->maxPriceDistance;
  if (d > 0) {
    const float ask1 = p->priceCodes[3] == TICK_NO_PRICE ? 0.0f : p->price - p->priceCodes[3] * d / 125;
    const float bid1 = p->priceCodes[0] == TICK_NO_PRICE ? 0.0f : p->price - p->priceCodes[0] * d / 125;
    if ((tick.price >= ask1 && ask1 > 0) || (ask1 > 0 && bid1 < 0.01f))
      side = 1;
    else if (tick.price <= bid1)
      side = -1;
  } else {
    side = tick.price < p->price ? -1 : tick.price > p->price ? 1 : 0;
  }
  return v;
}

// ---------------------------------------------------------------------------------------
// The file

namespace {

bool SymbolLengthOk(size_t n) { return n == 4 || n == 6; }

std::string EntrySymbol(const TickIndexEntry& e) {
  return std::string(e.symbol, strnlen(e.symbol, sizeof e.symbol));
}

int64_t TickOffset(const TickIndexEntry& e, int i) {
  return TICK_DATA_OFFSET + TICK_BLOCK_BYTES * e.blocks[i / TICKS_PER_BLOCK] +
         32LL * (i % TICKS_PER_BLOCK);
}

}  // namespace

CTickDataFile::CTickDataFile(uint16_t market, bool canCreate) : m_market(market), m_bCanCreate(canCreate) {}

CTickDataFile::~CTickDataFile() { UnmapIndex(); }

// The index area is mapped shared: an entry update is a store into the page cache instead of
// a write call, and every other object on the file reads the same pages.
void CTickDataFile::MapIndex() {
  UnmapIndex();
  if (!HasHandle() || GetLength() < TICK_DATA_OFFSET) return;
  void* p = ::mmap(nullptr, TICK_DATA_OFFSET, PROT_READ | PROT_WRITE, MAP_SHARED, m_hFile, 0);
  if (p != MAP_FAILED) m_index = static_cast<uint8_t*>(p);
}

void CTickDataFile::UnmapIndex() {
  if (m_index) ::munmap(m_index, TICK_DATA_OFFSET);
  m_index = nullptr;
}

bool CTickDataFile::Close() {
  UnmapIndex();
  return CMarketDataFile::Close();
}

bool CTickDataFile::PutEntry(int n, const TickIndexEntry& e) {
  if (m_index) {
    std::memcpy(m_index + 16 + 80LL * n, &e, sizeof e);
    return true;
  }
  if (!WriteAt(16 + 80LL * n, &e, sizeof e)) return false;
  Remember(n, e);
  return true;
}

bool CTickDataFile::Initialise() {
  std::vector<uint8_t> head(16 + static_cast<size_t>(m_nCapacity) * 80, 0xFF);
  DataFileHeader h{0, 0, MARKET_FILE_MAGIC, TICKS_PER_BLOCK, static_cast<uint16_t>(m_nCapacity)};
  std::memcpy(head.data(), &h, sizeof h);
  m_entryCount = 0;
  m_blockCount = 0;
  return WriteAt(0, head.data(), static_cast<uint32_t>(head.size()));
}

bool CTickDataFile::Open(const std::string& path, unsigned openFlags, int* osError, bool truncate) {
  UnmapIndex();
  m_pSymbolMap.reset();
  m_reported.clear();
  m_entries.clear();
  m_known.clear();
  if (!m_bCanCreate && !zv::FileExists(path)) {
    if (osError) *osError = ENOENT;
    return false;
  }
  if (!CMarketDataFile::Open(path, openFlags, osError, truncate)) return false;
  // A reader (opened with DATAFILE_OPEN_READ) repairs in memory only and sets nothing aside:
  // the file may be a writer's that is open meanwhile.
  const bool reading = IsReadOnly();
  m_nCapacity = TICK_INDEX_ENTRIES;
  const int64_t len = GetLength();
  bool valid = false;
  DataFileHeader h{};
  // A file without ticks ends where the data area starts: that is a valid, empty file.
  if (len >= TICK_DATA_OFFSET && ReadAt(0, &h, sizeof h) == sizeof h)
    valid = h.magic == MARKET_FILE_MAGIC && h.entryCount >= 0 && h.entryCount <= TICK_INDEX_ENTRIES &&
            h.blockCount >= 0 && h.blockCount <= 131072;
  if (!valid && len > 0 && (len >= TICK_DATA_OFFSET || h.magic != MARKET_FILE_MAGIC)) {
    // Bytes that are not a tick file are kept aside before the file starts afresh.
    CMarketDataFile::Close();
    if (reading) return false;
    if (zv::SetDamagedFileAside(path, path, [&] {
          return CMarketDataFile::Open(path, openFlags, osError, true) && Initialise();
        }).empty()) {
      // Not opened, as the user was told.
      if (HasHandle()) CMarketDataFile::Close();
      return false;
    }
  } else if (!valid) {
    if (reading) m_entryCount = m_blockCount = 0;
    else if (!Initialise()) return false;
  } else {
    m_entryCount = h.entryCount;
    m_blockCount = h.blockCount;
    const int q = static_cast<int>((len - TICK_DATA_OFFSET + TICK_BLOCK_BYTES - 1) / TICK_BLOCK_BYTES);
    if (m_blockCount > q) {
      // The file was cut short: keep what fits and cut the entries that name lost blocks.
      m_blockCount = q;
      if (!reading) SetBlocksUsed(q);
      for (int n = 0; n < m_entryCount; ++n) {
        TickIndexEntry e{};
        if (!ReadEntry(n, e)) continue;
        int j = 0;
        while (j < TICK_BLOCK_SLOTS && (e.blocks[j] == 0xFFFF || e.blocks[j] < q)) ++j;
        if (j == TICK_BLOCK_SLOTS) continue;
        if (e.count > j * TICKS_PER_BLOCK) e.count = j * TICKS_PER_BLOCK;
        for (int s = j; s < TICK_BLOCK_SLOTS; ++s) e.blocks[s] = 0xFFFF;
        if (reading || WriteAt(16 + 80LL * n, &e, sizeof e)) Remember(n, e);
      }
    }
  }
  // The data area sits behind 4096 entries whatever the head says, so the index cannot grow.
  m_nCapacity = std::min<int>(GetCapacity(), TICK_INDEX_ENTRIES);
  MapIndex();
  return true;
}

bool CTickDataFile::ReadEntry(int n, TickIndexEntry& e) {
  if (n < 0 || n >= m_entryCount) return false;
  // A reader's repair lives in what it remembers.
  if (IsReadOnly() && static_cast<size_t>(n) < m_known.size() && m_known[static_cast<size_t>(n)]) {
    e = m_entries[static_cast<size_t>(n)];
    return true;
  }
  if (m_index) {
    std::memcpy(&e, m_index + 16 + 80LL * n, sizeof e);
    return true;
  }
  if (ReadAt(16 + 80LL * n, &e, sizeof e) != sizeof e) return false;
  Remember(n, e);
  return true;
}

void CTickDataFile::Remember(int n, const TickIndexEntry& e) {
  if (static_cast<size_t>(n) >= m_entries.size()) {
    m_entries.resize(static_cast<size_t>(n) + 1);
    m_known.resize(static_cast<size_t>(n) + 1, 0);
  }
  m_entries[static_cast<size_t>(n)] = e;
  m_known[static_cast<size_t>(n)] = 1;
}

bool CTickDataFile::WrittenEntry(int n, TickIndexEntry& e) {
  if (m_index) return ReadEntry(n, e);
  if (n >= 0 && n < m_entryCount && static_cast<size_t>(n) < m_known.size() && m_known[static_cast<size_t>(n)]) {
    e = m_entries[static_cast<size_t>(n)];
    return true;
  }
  return ReadEntry(n, e);
}

void CTickDataFile::BuildSymbolMap() {
  m_pSymbolMap = std::make_unique<std::unordered_map<std::string, int>>();
  m_pSymbolMap->reserve(static_cast<size_t>(m_entryCount * 1.25 + 1));
  if (m_entryCount <= 0) return;
  std::vector<TickIndexEntry> all(static_cast<size_t>(m_entryCount));
  if (ReadAt(16, all.data(), static_cast<uint32_t>(all.size() * sizeof(TickIndexEntry))) !=
      all.size() * sizeof(TickIndexEntry))
    return;
  for (int n = 0; n < m_entryCount; ++n) m_pSymbolMap->emplace(EntrySymbol(all[n]), n);
}

void CTickDataFile::ReportOnce(const std::string& symbol, const char* what) {
  if (!m_reported.insert(symbol).second) return;
  zv::WriteLog(std::string("tick file ") + m_strPath + ": " + what + " " + symbol);
}

int CTickDataFile::FindIndexEntry(const std::string& code, TickIndexEntry& entry) {
  if (!IsOpen()) return -1;
  std::string sym = SymbolLengthOk(code.size()) ? code : code.substr(0, 6);
  if (!m_pSymbolMap) BuildSymbolMap();
  auto it = m_pSymbolMap->find(sym);
  if (it != m_pSymbolMap->end()) {
    if (ReadEntry(it->second, entry)) return it->second;
    return -1;
  }
  if (IsReadOnly()) return -1;  // a reader adds no symbol
  const int n = m_entryCount;
  if (n >= m_nCapacity) {
    // Entries behind the index would lie over the first data blocks.
    ReportOnce(sym, "index full, symbol refused:");
    return -1;
  }
  std::memset(&entry, 0xFF, sizeof entry);
  std::memset(entry.symbol, 0, sizeof entry.symbol);
  std::memcpy(entry.symbol, sym.data(), std::min(sym.size(), sizeof entry.symbol - 1));
  entry.count = 0;
  if (!PutEntry(n, entry)) return -1;
  m_entryCount = n + 1;
  SetCount(m_entryCount);
  (*m_pSymbolMap)[sym] = n;
  return n;
}

bool CTickDataFile::WriteIndexEntry(int n, const TickIndexEntry& entry) {
  if (n < 0 || n >= m_entryCount) return false;
  if (!m_pSymbolMap) BuildSymbolMap();
  auto it = m_pSymbolMap->find(EntrySymbol(entry));
  if (it == m_pSymbolMap->end() || it->second != n) return false;
  return PutEntry(n, entry);
}

// Entry n was just found to carry this symbol, so the map need not be asked again.
bool CTickDataFile::WriteEntryAt(int n, const TickIndexEntry& entry) { return PutEntry(n, entry); }

bool CTickDataFile::AppendTick(TickIndexEntry& entry, const TickRecord& tick) {
  const std::string sym = EntrySymbol(entry);
  if (!SymbolLengthOk(sym.size())) return false;
  const int i = entry.count > 0 ? entry.count : 0;
  if (i >= TICK_MAX_PER_SYMBOL) {
    ReportOnce(sym, "32 blocks full, tick refused:");
    return false;
  }
  const int slot = i / TICKS_PER_BLOCK;
  if (i % TICKS_PER_BLOCK == 0 && entry.blocks[slot] == 0xFFFF) {
    const int b = m_blockCount;
    if (b >= 0xFFFF) return false;  // a block number must fit its 16-bit slot
    static const std::vector<uint8_t> blank(TICK_BLOCK_BYTES, 0xFF);
    if (!WriteAt(TICK_DATA_OFFSET + TICK_BLOCK_BYTES * b, blank.data(), TICK_BLOCK_BYTES)) return false;
    m_blockCount = b + 1;
    SetBlocksUsed(m_blockCount);
    entry.blocks[slot] = static_cast<uint16_t>(b);
  }
  if (entry.blocks[slot] == 0xFFFF) return false;
  if (!WriteAt(TickOffset(entry, i), &tick, sizeof tick)) return false;
  entry.count = i + 1;
  return true;
}

bool CTickDataFile::WriteTick(StockRecord& r, bool reset, IPeriodContext* periods) {
  if (!IsOpen()) return false;
  const std::string code(r.code, strnlen(r.code, sizeof r.code));
  TickIndexEntry e{};
  int n = r.tickSlot < 0 ? 0 : r.tickSlot;
  // The writer's own copy of the entry spares a read per tick.
  if (!(WrittenEntry(n, e) && EntrySymbol(e) == code)) {
    n = FindIndexEntry(code, e);
    if (n < 0) return false;
    r.tickSlot = n;
  }
  TickRecord t{};
  ConvertTickRecord(r, t, 1, nullptr, periods);
  if (reset) e.count = 0;
  if (!AppendTick(e, t)) {
    if (reset) WriteEntryAt(n, e);
    return false;
  }
  return WriteEntryAt(n, e);
}

template <class Room, class Took>
int CTickDataFile::ReadTickRuns(const TickIndexEntry& e, int from, int count, Room room, Took took) {
  int i = from;
  while (i < count) {
    const int slot = i / TICKS_PER_BLOCK;
    if (e.blocks[slot] == 0xFFFF) break;
    const int run = std::min(count - i, TICKS_PER_BLOCK - i % TICKS_PER_BLOCK);
    TickRecord* dst = room(i);
    int got = run;
    if (ReadAt(TickOffset(e, i), dst, static_cast<uint32_t>(run * sizeof(TickRecord))) != run * sizeof(TickRecord)) {
      // A file cut short: take the ticks that are still there.
      got = 0;
      while (got < run && ReadAt(TickOffset(e, i + got), &dst[got], sizeof(TickRecord)) == sizeof(TickRecord)) ++got;
    }
    took(dst, got);
    i += got;
    if (got < run) break;
  }
  return i;
}

int CTickDataFile::ReadNewTicks(const std::string& code, TickList& list, bool emptyFirst) {
  if (!SymbolLengthOk(code.size())) return 0;
  TickIndexEntry e{};
  if (FindIndexEntry(code, e) < 0) {
    if (emptyFirst) list.clear();
    return static_cast<int>(list.size());
  }
  if (emptyFirst) list.clear();
  int from = list.consumed();
  const int count = e.count < TICK_MAX_PER_SYMBOL ? e.count : TICK_MAX_PER_SYMBOL;
  if (from > 0) {
    // Ticks written anew since the list read them (the day replayed over pushed ticks): the
    // list would join two days' worth of ticks, so it is read again from the first.
    TickRecord mark{};
    const bool same = count >= from &&
                      ReadTickRuns(
                          e, from - 1, from, [&](int) { return &mark; }, [](const TickRecord*, int) {}) == from &&
                      std::memcmp(&mark, &list.last_consumed(), sizeof mark) == 0;
    if (!same) {
      list.clear();
      from = 0;
    }
  }
  TickRecord buf[TICKS_PER_BLOCK];
  TickRecord last = list.last_consumed();
  const int reached = ReadTickRuns(
      e, from, count, [&](int) { return buf; },
      [&](const TickRecord* got, int n) {
        for (int k = 0; k < n; ++k)
          if (got[k].price != 0) list.push_front(got[k]);
        if (n > 0) last = got[n - 1];
      });
  list.set_consumed(reached, last);
  return static_cast<int>(list.size());
}

int CTickDataFile::ReadTicksOldestFirst(const std::string& code, std::vector<TickRecord>& out) {
  TickIndexEntry e{};
  const int count = !SymbolLengthOk(code.size()) || FindIndexEntry(code, e) < 0 ? 0
                    : e.count < TICK_MAX_PER_SYMBOL                              ? e.count
                                                                                 : TICK_MAX_PER_SYMBOL;
  // Resized, not cleared first: records left from the last call are overwritten, not zeroed.
  out.resize(static_cast<size_t>(std::max(count, 0)));
  if (count <= 0) return 0;
  const int reached = ReadTickRuns(
      e, 0, count, [&](int i) { return &out[static_cast<size_t>(i)]; }, [](const TickRecord*, int) {});
  out.resize(static_cast<size_t>(reached));
  out.erase(std::remove_if(out.begin(), out.end(), [](const TickRecord& t) { return t.price == 0; }), out.end());
  return static_cast<int>(out.size());
}

int CTickDataFile::GetSymbolTickCount(const std::string& code) {
  TickIndexEntry e{};
  if (FindIndexEntry(code, e) < 0) return 0;
  return e.count;
}

void CTickDataFile::ClearAll() {
  if (!IsOpen()) return;
  if (m_entryCount > 0) {
    std::vector<TickIndexEntry> blank(static_cast<size_t>(m_entryCount));
    std::memset(blank.data(), 0xFF, blank.size() * sizeof(TickIndexEntry));
    for (auto& e : blank) e.count = 0;
    WriteAt(16, blank.data(), static_cast<uint32_t>(blank.size() * sizeof(TickIndexEntry)));
  }
  m_pSymbolMap.reset();
  m_reported.clear();
  m_entries.clear();
  m_known.clear();
  m_entryCount = 0;
  m_blockCount = 0;
  SetCount(0);
  SetBlocksUsed(0);
}

std::vector<std::string> CTickDataFile::Symbols() {
  std::vector<std::string> out;
  for (int n = 0; n < m_entryCount; ++n) {
    TickIndexEntry e{};
    if (ReadEntry(n, e)) out.push_back(EntrySymbol(e));
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Live and history files

namespace {

const char kLiveSh[] = "Data\\sh\\tick.dat";
const char kLiveSz[] = "Data\\sz\\tick.dat";
const std::string kOpenShError = zv::Utf8ToGbk("打开文件时出错，请关闭程序后，删除文件 data\\sh\\tick.dat ");
const std::string kOpenSzError = zv::Utf8ToGbk("打开文件时出错");

std::unique_ptr<CTickDataFile> OpenLive(uint16_t market, const char* rel, const std::string& error,
                                        zv::Notices* notices, const std::function<void(const zv::Notice&)>& teller,
                                        bool reading) {
  const std::string path = zv::StorePath(rel);
  if (reading) {
    if (!zv::FileExists(path)) return nullptr;  // no ticks yet
  } else {
    zv::MakeDirs(std::filesystem::path(path).parent_path().string());
  }
  auto f = std::make_unique<CTickDataFile>(market, !reading);
  f->SetTeller(teller);
  if (f->Open(path, reading ? DATAFILE_OPEN_READ : 0)) return f;
  if (notices) notices->Add(zv::PI_ERROR, error);
  return nullptr;
}

std::string HistoryFolder(bool shanghai) {
  return zv::StorePath(shanghai ? "data\\historysh\\" : "data\\historysz\\");
}

std::string TodayText() {
  std::tm tm = zv::LocalTm(zv::Clock().Now());
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return buf;
}

}  // namespace

CTickFileSet::~CTickFileSet() { Close(); }

bool CTickFileSet::Open(zv::Notices* notices) {
  m_sh = OpenLive(MARKET_SH, kLiveSh, kOpenShError, notices, m_teller, m_readOnly);
  m_sz = OpenLive(MARKET_SZ, kLiveSz, kOpenSzError, notices, m_teller, m_readOnly);
  return m_sh && m_sz;
}

bool CTickFileSet::Close() {
  bool ok = true;
  if (m_sh) ok &= m_sh->Close();
  if (m_sz) ok &= m_sz->Close();
  m_sh.reset();
  m_sz.reset();
  return ok;
}

CTickDataFile* CTickFileSet::File(int kind) const {
  return GetMarketOfKind(kind) == MARKET_SZ ? m_sz.get() : m_sh.get();
}

CTickDataFile* GetTickFile(const CTickFileSet& set, const std::string& /*code*/, int kind) { return set.File(kind); }

int GetLiveTickCount(const CTickFileSet& set, const std::string& code, int kind) {
  CTickDataFile* f = set.File(kind);
  return f ? f->GetSymbolTickCount(code) : 0;
}

CTickDataFile* OpenTickFile(const std::string& date, bool shanghai, bool live) {
  // The date names a file: only eight digits are accepted.
  if (!live && (date.size() != 8 || !std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; })))
    return nullptr;
  const std::string path = live ? zv::StorePath(shanghai ? kLiveSh : kLiveSz)
                                : HistoryFolder(shanghai) + date + ".hst";
  if (!zv::FileExists(path)) return nullptr;
  auto f = std::make_unique<CTickDataFile>(shanghai ? MARKET_SH : MARKET_SZ, live);
  if (!f->Open(path, DATAFILE_OPEN_READ)) return nullptr;
  return f.release();
}

namespace {

// A symbol's ticks of the day from what the date's history file holds and what the live file
// holds. The live ticks take the place of the stored ones of their span (the same day recorded
// further, or the day the server sent again); where that would leave fewer ticks than were
// stored (the live file was emptied since), the stored ticks stay and only the live ones after
// them are added.
void MergeDayTicks(const std::vector<TickRecord>& stored, const std::vector<TickRecord>& live,
                   std::vector<TickRecord>& out) {
  out.clear();
  if (live.empty() || stored.empty()) {
    out = live.empty() ? stored : live;
    return;
  }
  const int32_t first = live.front().time, last = live.back().time;
  for (const TickRecord& t : stored)
    if (t.time < first) out.push_back(t);
  out.insert(out.end(), live.begin(), live.end());
  for (const TickRecord& t : stored)
    if (t.time > last) out.push_back(t);
  if (out.size() >= stored.size()) return;
  out = stored;
  const int32_t end = stored.back().time;
  for (const TickRecord& t : live)
    if (t.time > end) out.push_back(t);
}

}  // namespace

bool PrepareHistoryTickFile(const CTickFileSet& set, bool shanghai, IPeriodContext& periods, zv::IProgress* progress) {
  namespace fs = std::filesystem;
  CTickDataFile* live = set.MarketFile(shanghai);
  const std::string folder = HistoryFolder(shanghai);
  std::vector<std::string> titles;
  std::error_code ec;
  if (fs::is_directory(folder, ec)) {
    for (const auto& de : fs::directory_iterator(folder, ec))
      if (de.path().extension() == ".hst") titles.push_back(de.path().stem().string());
  }
  if (titles.empty()) zv::MakeDirs(folder);
  std::sort(titles.begin(), titles.end());
  const std::string today = TodayText();
  const std::string path = folder + today + ".hst";
  // Today's file is merged below, not counted among the days to prune.
  titles.erase(std::remove(titles.begin(), titles.end(), today), titles.end());
  const int keep = periods.TickDaysKept();
  const int k = static_cast<int>(titles.size());
  if (keep != 60000 && keep >= 0 && k >= keep)
    for (int i = 0; i < k - keep; ++i) fs::remove(folder + titles[i] + ".hst", ec);
  if (!live) return false;

  // A run again the same day (a login since may have emptied the live file) keeps what the
  // date's file holds: a file that exists but cannot be read stays as it is.
  std::unique_ptr<CTickDataFile> stored;
  if (zv::FileExists(path)) {
    // The job writes the root: a damaged date's file is set aside as a writer's is (OpenTickFile
    // is a reader's and would leave it).
    stored = std::make_unique<CTickDataFile>(shanghai ? MARKET_SH : MARKET_SZ, false);
    if (!stored->Open(path)) stored.reset();
    if (!stored) {
      zv::WriteLog("history ticks: " + path + " does not open; left as it is");
      return false;
    }
  }
  std::vector<std::string> symbols = live->Symbols();
  const size_t liveSymbols = symbols.size();
  std::set<std::string> storedSymbols;
  if (stored) {
    const std::vector<std::string> old = stored->Symbols();
    storedSymbols.insert(old.begin(), old.end());
    const std::set<std::string> listed(symbols.begin(), symbols.end());
    for (const std::string& sym : old)
      if (!listed.count(sym)) symbols.push_back(sym);
  }

  // Written aside and put in place whole, so an interrupted run leaves the date's file as it was.
  const std::string fresh = path + ".new";
  CTickDataFile hist(shanghai ? MARKET_SH : MARKET_SZ, true);
  if (!hist.Open(fresh, 0, nullptr, true)) return false;
  const int total = static_cast<int>(symbols.size());
  if (progress) progress->Begin(shanghai ? "SH" : "SZ", 100);
  std::vector<TickRecord> fromLive, fromStored, merged;
  bool ok = true, keptStored = true;
  for (int n = 0; n < total; ++n) {
    const std::string& sym = symbols[n];
    // Asking a file for a symbol it lacks would give it an entry: only the listed ones are read.
    if (static_cast<size_t>(n) < liveSymbols) live->ReadTicksOldestFirst(sym, fromLive);
    else fromLive.clear();
    if (storedSymbols.count(sym)) stored->ReadTicksOldestFirst(sym, fromStored);
    else fromStored.clear();
    MergeDayTicks(fromStored, fromLive, merged);
    TickIndexEntry e{};
    int written = 0;
    const int entry = hist.FindIndexEntry(sym, e);
    if (entry >= 0) {
      for (const TickRecord& t : merged) {
        if (!hist.AppendTick(e, t)) break;
        ++written;
      }
      ok = hist.WriteIndexEntry(entry, e) && ok;
    }
    if (written < static_cast<int>(fromStored.size())) keptStored = false;
    if (progress) progress->Step(n * 100 / std::max(total, 1), sym);
  }
  if (progress) progress->End();
  ok = hist.Close() && ok;
  stored.reset();
  if (!keptStored || !ok) {
    // Never fewer ticks than the date's file holds: it stays as it is.
    zv::WriteLog("history ticks: " + path + " not rewritten");
    fs::remove(fresh, ec);
    return false;
  }
  // On the disk before it replaces the old file: after a power loss, the old file or the new one.
  if (!zv::SyncToDisk(fresh)) {
    zv::WriteLog("history ticks: " + fresh + " not synced");
    fs::remove(fresh, ec);
    return false;
  }
  fs::rename(fresh, path, ec);
  if (!ec) zv::SyncToDisk(fs::path(path).parent_path().string());
  if (ec) {
    zv::WriteLog("history ticks: " + path + " not replaced: " + ec.message());
    fs::remove(fresh, ec);
    return false;
  }
  return true;
}
