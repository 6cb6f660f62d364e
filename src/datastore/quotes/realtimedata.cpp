/*
 * Keeps one record per security in a memory-mapped file: a header followed by fixed-size record
 * slots. In memory it also keeps one code-sorted index per stock kind, mapping codes to slots.
 * Open creates the file or validates it, grows it to leave spare slots and rebuilds the indexes; a
 * header not marked closed is treated as a crash, and records that look wrong are flagged deleted.
 * Lookups binary-search a kind's index and resolve the slot through RecordAt; adding appends a
 * slot, growing the file when full, and inserts the code in order. Close renumbers positions,
 * moves live records over deleted slots and then marks the header closed.
 */
#include "datastore/quotes/realtimedata.h"
#include "platform/damagedfile.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace {

// Records are addressed by byte offset: slot s starts at kHeaderSize + s * kRecordSize from the
// start of the mapping.
constexpr size_t kHeaderSize = sizeof(StockDatHeader);
constexpr size_t kRecordSize = sizeof(StockRecord);
// Upper bound on header capacity, used both to reject a header on open and to refuse growth.
constexpr int32_t kMaxCapacity = 1000000;

// Widens capacity to size_t before multiplying, so large capacities cannot overflow int32
// arithmetic.
size_t FileBytesFor(int32_t capacity) { return kHeaderSize + static_cast<size_t>(capacity) * kRecordSize; }

const std::string kMsgOpen = zv::Utf8ToGbk("打开实时行情数据出错");
const std::string kMsgMap = zv::Utf8ToGbk("将文件数据映射入内存时出错");
const std::string kVoting = zv::Utf8ToGbk("投票");

// Returns true when needle occurs in text at a character boundary; an empty needle matches at
// once.
bool ContainsGbk(std::string_view text, std::string_view needle) {
  // Advancing two bytes over a lead byte keeps the search from starting a match on the trailing
  // byte of a two-byte character.
  for (size_t i = 0; i + needle.size() <= text.size();
       i += zv::IsGbkLead(static_cast<unsigned char>(text[i])) ? 2 : 1)
    if (text.compare(i, needle.size(), needle) == 0) return true;
  return false;
}

// Codes are compared bytewise as NUL-terminated strings; every index is sorted by this order, and
// SearchKind depends on that.
int CompareCode(const char* a, const char* b) { return std::strcmp(a, b); }

// One counter for every table of the process: a table made where another lived never shows a
// reader the stamp the other had.
uint64_t NextChangeStamp() {
  // The counter is atomic and static, so tables on different threads still draw distinct values;
  // the pre-increment means the first stamp handed out is 1, never the initial 0.
  static std::atomic<uint64_t> stamp{0};
  return ++stamp;
}

int TodayYmd() {
  std::tm tm = zv::LocalTm(zv::Clock().Now());
  // tm_year counts from 1900 and tm_mon from 0, so the date is packed as year*10000 + month*100 +
  // day.
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

}  // namespace

// Returns false for a null field.
bool IsAcceptableCode(const char* field, size_t maxLen) {
  if (!field) return false;
  // Bounding the length by maxLen keeps the scan inside the field when it holds no terminator.
  size_t len = strnlen(field, maxLen);
  // A length equal to maxLen means no terminator was found, so such a field is refused even when
  // its bytes look valid.
  if (len == maxLen || (len != 4 && len != 6)) return false;
  for (size_t i = 0; i < len; ++i) {
    char c = field[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

// Takes a first stamp so that even an empty table differs from any other table in the process.
CRealTimeData::CRealTimeData() {
  ListsChanged();
  m_file.SetPrefault(true);  // the open reads every record
  ClearBreadth(0);
  ClearBreadth(1);
}

CRealTimeData::~CRealTimeData() { Close(); }

// Without a folder the shared store path is used; with one, the relative name is placed under that
// folder.
std::string CRealTimeData::StockFilePath() const {
  const char* rel = "cfg\\stockdat.dat";
  return m_folder.empty() ? zv::StorePath(rel) : m_folder + "/" + zv::NormalizeRelative(rel);
}

// Returns nullptr when no file is mapped; callers that can run before Open test the result.
StockDatHeader* CRealTimeData::GetHeader() { return m_file.IsOpen() ? m_file.At<StockDatHeader>(0) : nullptr; }

// Returns 0 and leaves out untouched when the table is closed.
int CRealTimeData::GetHeaderPtr(StockDatHeader*& out) {
  if (!m_file.IsOpen()) return 0;
  out = GetHeader();
  return 1;
}

// Each of the three entries is nullptr when no header is mapped.
void CRealTimeData::GetMarketMinuteCounts(MarketMinuteCount* (&out)[3]) {
  StockDatHeader* h = GetHeader();
  for (int m = 0; m < 3; ++m) out[m] = h ? h->minuteCounts[m] : nullptr;
}

void CRealTimeData::GetMarketMinuteStats(MarketMinuteStat* (&out)[3]) {
  StockDatHeader* h = GetHeader();
  for (int m = 0; m < 3; ++m) out[m] = h ? h->minuteStats[m] : nullptr;
}

// Read straight from the mapped header so the method can stay const.
int CRealTimeData::GetCapacity() const {
  return m_file.IsOpen() ? reinterpret_cast<const StockDatHeader*>(m_file.Data())->capacity : 0;
}
int CRealTimeData::GetSlotCount() const {
  return m_file.IsOpen() ? reinterpret_cast<const StockDatHeader*>(m_file.Data())->count : 0;
}

// Bounded by the slot count, not the capacity: a slot past count is unreachable until count is
// raised, which is why FindOrAddStock raises count before calling this.
StockRecord* CRealTimeData::RecordAt(int slot) {
  if (slot < 0 || slot >= GetSlotCount()) return nullptr;
  return m_file.At<StockRecord>(kHeaderSize + static_cast<size_t>(slot) * kRecordSize);
}

// Maps a pointer back to its slot, or -1 when it is null, below the record area, not on a record
// boundary, or past the slot count. For example, an offset of 3 * kRecordSize gives slot 3, and an
// offset one byte further gives -1.
int CRealTimeData::SlotOf(const StockRecord* rec) const {
  if (!rec || !m_file.IsOpen()) return -1;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(rec);
  const uint8_t* base = m_file.Data() + kHeaderSize;
  if (p < base) return -1;
  size_t off = static_cast<size_t>(p - base);
  if (off % kRecordSize) return -1;
  size_t slot = off / kRecordSize;
  return slot < static_cast<size_t>(GetSlotCount()) ? static_cast<int>(slot) : -1;
}

// The offset is measured from the start of the record.
int CRealTimeData::SetQuoteValue(StockRecord* rec, size_t fieldOffset, float value) {
  constexpr size_t first = offsetof(StockRecord, prevClose);
  constexpr size_t end = offsetof(StockRecord, bid45);
  // The accepted range is half-open: prevClose is allowed and bid45 is not. The offset must also
  // be a whole multiple of the float size, so a write never lands across two fields.
  if (SlotOf(rec) < 0 || fieldOffset < first || fieldOffset >= end || fieldOffset % sizeof(float))
    return 0;
  if (!std::isfinite(value) || value < 0.0f) return 0;
  // memcpy writes the float without requiring the field to be aligned inside the record.
  std::memcpy(reinterpret_cast<uint8_t*>(rec) + fieldOffset, &value, sizeof value);
  return 1;
}

// ---- open, create, grow, close --------------------------------------------------------------

int CRealTimeData::Open(const std::string& folder) {
  // The folder is fixed only while the table is closed; a second Open keeps the folder already in
  // use.
  if (!m_file.IsOpen()) m_folder = folder;
  m_baseInfo.Open(m_folder);
  std::string path = StockFilePath();
  // Only a missing file is created, and never under read-only mode, where the table simply stays
  // closed.
  if (!m_file.IsOpen() && !zv::FileExists(path)) {
    if (!m_file.IsPrivate()) CreateStockFile();
  }
  else OpenStockFile();
  // Linking runs after every open path, because the rebuild and the creation both empty the link
  // vector.
  LinkBaseInfo();
  return m_file.IsOpen() ? 1 : 0;
}

// Makes any missing parent directories, then creates the file at its initial size and writes a
// fresh header with no slots used.
int CRealTimeData::CreateStockFile() {
  std::string path = StockFilePath();
  size_t slash = path.rfind('/');
  // The path is searched for '/', so a path without one creates no directories.
  if (slash != std::string::npos) zv::MakeDirs(path.substr(0, slash));
  if (!m_file.Open(path, true, FileBytesFor(kInitialCapacity))) {
    Message(kMsgOpen);
    return 0;
  }
  StockDatHeader* h = GetHeader();
  std::memset(h, 0, kHeaderSize);
  h->magic = STORE_MAGIC;
  h->tradeDate = TodayYmd();
  h->lastMinute[0] = 2;
  h->capacity = kInitialCapacity;
  h->count = 0;
  h->closeWord = STORE_OPEN_WORD;
  // Runs after the header is zeroed, so the empty-minute markers written there survive.
  ResetMinuteTables();
  for (auto& idx : m_index) {
    idx.clear();
    idx.reserve(16);
  }
  ListsChanged();
  m_baseLink.clear();
  m_baseLink.reserve(kInitialCapacity);
  // Touches the whole record area once, up front.
  m_file.PrefaultWrite(kHeaderSize, FileBytesFor(kInitialCapacity) - kHeaderSize);
  // Fills the new table from the stock-ID file; this must come after the header and indexes are
  // reset, because it adds stocks through FindOrAddStock.
  LoadStockID();
  // Only the header is flushed here; the records that were added are left to later flushes.
  m_file.FlushRange(0, kHeaderSize);
  return 1;
}

// Rejects the mapping when it is smaller than a header, has the wrong magic, has a count outside
// 0..capacity, has a capacity over the limit, has a file too short for count records, or has a
// kind count outside 0..count. For example, count 150 with capacity 100 fails.
bool CRealTimeData::HeaderPlausible() const {
  if (m_file.Size() < kHeaderSize) return false;
  const auto* h = reinterpret_cast<const StockDatHeader*>(m_file.Data());
  if (h->magic != STORE_MAGIC) return false;
  if (h->count < 0 || h->capacity < h->count || h->capacity > kMaxCapacity) return false;
  // Compared with the used slots, not the capacity: OpenStockFile grows a short file up to its
  // capacity.
  if (FileBytesFor(h->count) > m_file.Size()) return false;
  for (int k = 0; k < STOCK_KIND_COUNT; ++k)
    if (h->kindCount[k] < 0 || h->kindCount[k] > h->count) return false;
  return true;
}

// The file is only ever enlarged, never shrunk: Grow runs only when the current size is too small
// for the new capacity.
bool CRealTimeData::GrowTo(int32_t capacity) {
  if (capacity > kMaxCapacity) return false;
  // Grow may re-map the file, so any header or record pointer taken before this call must be
  // fetched again, as the callers do with GetHeader.
  if (m_file.Size() < FileBytesFor(capacity) && !m_file.Grow(FileBytesFor(capacity))) {
    Message(kMsgMap);
    return false;
  }
  // GetHeader is called again rather than reusing an earlier pointer, since the mapping may have
  // moved.
  int32_t old = GetHeader()->capacity;
  GetHeader()->capacity = capacity;
  // Writes the first 96 header bytes, which hold the new capacity, to the file.
  m_file.FlushRange(0, 96);
  // New slots are written at once by the quotes that need them.
  if (capacity > old) m_file.PrefaultWrite(FileBytesFor(old), FileBytesFor(capacity) - FileBytesFor(old));
  return true;
}

void CRealTimeData::Message(const std::string& text, int icon) { m_notices.Add(icon, text); }

zv::Notices CRealTimeData::TakeNotices() {
  zv::Notices out = m_notices.Take();
  out.Append(m_baseInfo.TakeNotices());
  return out;
}

// When the table is already open, this clears the day's data and returns 0 without re-reading the
// file.
int CRealTimeData::OpenStockFile() {
  if (m_file.IsOpen()) {
    ResetDay();
    return 0;
  }
  std::string path = StockFilePath();
  if (!m_file.Open(path, false)) {
    Message(kMsgOpen);
    return 0;
  }
  // A failed check closes the mapping before anything is read, so a damaged header never reaches
  // the index rebuild.
  if (!HeaderPlausible()) {
    m_file.Close();
    // A reader leaves a damaged table where it is: the next writer sets it aside.
    if (m_file.IsPrivate()) {
      zv::LeaveDamagedFile("cfg/stockdat.dat");
      return 0;
    }
    // The callback recreates an empty table in place of the damaged one; the open counts as done
    // only when the helper returns a non-empty result.
    return zv::SetDamagedFileAside(path, "cfg/stockdat.dat", [this] { return CreateStockFile() != 0; }).empty() ? 0 : 1;
  }
  StockDatHeader* h = GetHeader();
  // Capacity rises in steps of kOpenReserve until at least that many slots are free. For example,
  // with count 1950 and capacity 2000: 1950 + 100 > 2000, so capacity becomes 2100.
  int32_t capacity = h->capacity;
  while (h->count + kOpenReserve > capacity) capacity += kOpenReserve;
  // A read-only table grows only when a stock is added: growing a private mapping copies the
  // whole table into memory.
  if (m_file.IsPrivate()) capacity = h->capacity;
  // Also runs when the capacity is unchanged but the file is shorter than the header claims.
  if (capacity != h->capacity || m_file.Size() < FileBytesFor(capacity)) {
    if (!GrowTo(capacity)) {
      m_file.Close();
      return 0;
    }
    h = GetHeader();
  }
  // The close word decides how strictly records are checked: a clean close keeps more of them, and
  // a crash discards more.
  RebuildIndexes(h->closeWord == STORE_CLOSED_WORD);
  // Marked open until a clean close: a crash is seen at the next open.
  h->closeWord = STORE_OPEN_WORD;
  m_file.FlushRange(0, 96);
  return 1;
}

// Clears the base-link vector to one zero per slot, then gathers the live records of each kind,
// sorts each kind by code and builds its index, keeping one slot per code.
void CRealTimeData::RebuildIndexes(bool cleanClose) {
  struct Item {
    int32_t slot;
    const char* code;
  };
  std::vector<Item> perKind[STOCK_KIND_COUNT];
  // Sectors are matched before the scan, so that a renamed or dropped sector record is indexed
  // under its new code or flagged deleted.
  if (cleanClose) MatchSectorStocks();
  const int32_t count = GetSlotCount();
  // After this, every slot has a zero link, which stands for "no base information" until
  // LinkBaseInfo runs.
  m_baseLink.assign(static_cast<size_t>(count), 0);
  m_baseLink.reserve(static_cast<size_t>(GetCapacity()));
  for (int32_t s = 0; s < count; ++s) {
    StockRecord* r = RecordAt(s);
    // The code field may lack a terminator, so its length is bounded by the field size.
    size_t len = strnlen(r->code, sizeof r->code);
    bool terminated = len < sizeof r->code;
    bool take;
    // After a clean close, a record already flagged deleted is skipped without being rewritten.
    if (cleanClose) {
      if (r->deleted) continue;
      take = r->kind < STOCK_KIND_COUNT && terminated && len > 0;
    } else {
      // After a crash only kinds up to 10 and codes of length 4 or 6 pass, a stricter test than
      // after a clean close.
      take = !r->deleted && r->kind <= 10 && (len == 4 || len == 6);
    }
    // A rejected record is flagged deleted, so CompactStocks drops it at the next close.
    if (!take) {
      r->deleted = 1;
      continue;
    }
    // Written only when set: a write to every record would fault in every page again.
    if (r->baseInfoLink) r->baseInfoLink = 0;
    if (r->blockLink) r->blockLink = 0;
    // The code pointer points into the mapping; it stays valid because nothing in this function
    // re-maps the file.
    perKind[r->kind].push_back({s, r->code});
  }
  for (int k = 0; k < STOCK_KIND_COUNT; ++k) {
    auto& items = perKind[k];
    // Items were pushed in slot order, and the stable sort keeps that order among equal codes, so
    // the lowest slot of a duplicated code comes first and is the one indexed.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return CompareCode(a.code, b.code) < 0; });
    auto& idx = m_index[k];
    idx.clear();
    idx.reserve(items.size() + 16);
    for (const Item& it : items) {
      // Sorted order places equal codes next to each other, so comparing with the last entry added
      // is enough to find duplicates.
      if (!idx.empty() && CompareCode(idx.back().code, it.code) == 0) {
        // The first slot keeps the code. After a crash the copy goes; after a clean close
        // it stays in its slot, outside the index.
        if (!cleanClose) RecordAt(it.slot)->deleted = 1;
        continue;
      }
      StockIndexEntry e{};
      e.slot = it.slot;
      // Copies at most 8 bytes into a zero-filled entry, so the stored code is always terminated.
      std::memcpy(e.code, it.code, strnlen(it.code, 8));
      idx.push_back(e);
    }
    SetKindCount(k);
  }
  ListsChanged();
}

void CRealTimeData::ListsChanged() { m_changeStamp = NextChangeStamp(); }

// Every sector pseudo-stock ends with the code and name of a live sector or is removed: a
// record keeps its sector when its code is still live; the others take the live sectors no
// record holds, in slot order; what is left over is flagged deleted.
void CRealTimeData::MatchSectorStocks() {
  // Returns without changing anything when no sector store is set or the live list cannot be read.
  std::vector<LiveSector> live;
  if (!m_sectors || !m_sectors->LiveSectors(live)) return;
  std::vector<bool> taken(live.size(), false);
  std::vector<StockRecord*> unmatched;
  const int32_t count = GetSlotCount();
  for (int32_t s = 0; s < count; ++s) {
    StockRecord* r = RecordAt(s);
    if (r->deleted || r->kind != KIND_SECTOR) continue;
    std::string code = zv::FieldString(r->code, sizeof r->code);
    // The search looks for the first untaken live sector with the same code, so a second record
    // with an already claimed code falls through to the unmatched list.
    size_t i = 0;
    while (i < live.size() && (taken[i] || live[i].code != code)) ++i;
    if (i < live.size()) {
      taken[i] = true;
      zv::CopyGbkField(r->name, sizeof r->name, live[i].name);
    } else {
      unmatched.push_back(r);
    }
  }
  // next only moves forward, so each live sector is handed to at most one unmatched record.
  size_t next = 0;
  // A live sector with an empty code, or with a code too long to leave room for a terminator in
  // the field, is skipped.
  for (StockRecord* r : unmatched) {
    while (next < live.size() && (taken[next] || live[next].code.empty() || live[next].code.size() >= sizeof r->code))
      ++next;
    if (next == live.size()) {
      r->deleted = 1;
      continue;
    }
    taken[next] = true;
    zv::CopyGbkField(r->code, sizeof r->code, live[next].code);
    zv::CopyGbkField(r->name, sizeof r->name, live[next].name);
  }
}

void CRealTimeData::ResetDay() {
  // Clears every slot's quote data, deleted ones included, and leaves codes and indexes as they
  // are.
  const int32_t count = GetSlotCount();
  for (int32_t s = 0; s < count; ++s) {
    StockRecord* r = RecordAt(s);
    int32_t deleted = r->deleted;  // a removed stock stays removed through the reset
    // The first 30 bytes of each record are kept and everything after them is zeroed.
    std::memset(reinterpret_cast<uint8_t*>(r) + 30, 0, kRecordSize - 30);
    r->deleted = deleted;
  }
  // Every slot's base link is cleared as well; the record-to-base-info links are set again by the
  // LinkBaseInfo call that follows in Open.
  std::fill(m_baseLink.begin(), m_baseLink.end(), 0u);
}

// Renumbering runs before compaction: the positions follow index order, and each moved record
// carries its position along with it.
bool CRealTimeData::Close() {
  bool ok = true;
  if (m_file.IsOpen()) {
    // A read-only table keeps nothing: renumbering and compacting would only copy pages.
    if (!m_file.IsPrivate()) {
      RenumberAll();
      CompactStocks();
    }
    // The header is marked closed only after the whole table has been flushed; if the flush fails,
    // the open word stays, and the next open treats the table as crashed.
    ok = m_file.Flush();
    if (ok) {
      GetHeader()->closeWord = STORE_CLOSED_WORD;
      ok = m_file.FlushRange(0, 96);
    }
    // Closing is attempted even after a failed flush, and its result is folded into the return
    // value.
    ok &= m_file.Close();
  }
  // Runs whether or not a file was open, so the indexes, links and base information are always
  // left empty.
  for (auto& idx : m_index) idx.clear();
  ListsChanged();
  m_baseLink.clear();
  m_baseInfo.Close();
  return ok;
}

// Copies the size of a kind's index into the header's kind count, when a header exists.
void CRealTimeData::SetKindCount(int kind) {
  if (StockDatHeader* h = GetHeader()) h->kindCount[kind] = static_cast<int32_t>(m_index[kind].size());
}

// Returns 1 even when no header is mapped.
int CRealTimeData::ResetMinuteTables() {
  StockDatHeader* h = GetHeader();
  if (!h) return 1;
  std::memset(h->minuteCounts, 0, sizeof h->minuteCounts);
  // Only the first value of each statistic is set, to the empty marker; the other values are left
  // as they were.
  for (auto& market : h->minuteStats)
    for (auto& st : market) st.values[0] = MINUTE_STAT_EMPTY;
  return 1;
}

// ---- find, add, remove ----------------------------------------------------------------------

void CRealTimeData::SearchKind(int kind, const char* code, int& pos, bool& found) const {
  // Binary search over the sorted index. When the code is absent, pos is the insertion point. For
  // example, in {"000001", "000004", "600000"}, searching "000002" ends with lo = 1, so pos = 1
  // and found = false.
  const auto& idx = m_index[kind];
  int lo = 0, hi = static_cast<int>(idx.size()) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareCode(idx[static_cast<size_t>(mid)].code, code);
    if (c == 0) {
      pos = mid;
      found = true;
      return;
    }
    if (c > 0) hi = mid - 1;
    else lo = mid + 1;
  }
  pos = lo;
  found = false;
}

// out is cleared first, so it is nullptr on every failure.
int CRealTimeData::FindStock(const char* code, StockRecord*& out, int kind) {
  out = nullptr;
  if (!code || kind < 0 || kind >= STOCK_KIND_COUNT || !m_file.IsOpen()) return 0;
  int pos;
  bool found;
  SearchKind(kind, code, pos, found);
  if (!found) return 0;
  out = RecordAt(m_index[kind][static_cast<size_t>(pos)].slot);
  return out ? 1 : 0;
}

// Returns the code's position inside its kind's index, not its slot, or -1 when the code is
// absent.
int CRealTimeData::FindStockPos(int kind, const char* code) {
  if (!code || kind < 0 || kind >= STOCK_KIND_COUNT) return -1;
  int pos;
  bool found;
  SearchKind(kind, code, pos, found);
  return found ? pos : -1;
}

// pos must be the insertion point given by SearchKind; inserting anywhere else would break the
// sorted order that the binary search relies on.
void CRealTimeData::InsertEntry(int kind, int pos, int slot, const char* code) {
  StockIndexEntry e{};
  e.slot = slot;
  // Copies at most 7 bytes into a zero-filled entry, matching the length limit in FindOrAddStock.
  std::memcpy(e.code, code, strnlen(code, 7));
  m_index[kind].insert(m_index[kind].begin() + pos, e);
  SetKindCount(kind);
  ListsChanged();
}

// Codes must be 1 to 7 bytes long.
int CRealTimeData::FindOrAddStock(const char* code, StockRecord*& out, int kind) {
  if (!code || kind < 0 || kind >= STOCK_KIND_COUNT || !m_file.IsOpen()) return 0;
  size_t len = strnlen(code, 8);
  if (len == 0 || len > 7) return 0;
  int pos;
  bool found;
  SearchKind(kind, code, pos, found);
  if (found) {
    out = RecordAt(m_index[kind][static_cast<size_t>(pos)].slot);
    return 1;
  }
  StockDatHeader* h = GetHeader();
  // The growth step is the larger of kOpenReserve and a quarter of the capacity. For example,
  // capacity 2000 gives a step of 500 and a new capacity of 2500.
  if (h->count + 1 > h->capacity) {
    // Grow on demand: a quote is never dropped for want of room. Index entries hold slots,
    // so the re-map leaves them valid.
    int32_t step = std::max(kOpenReserve, h->capacity / 4);
    if (!GrowTo(h->capacity + step)) return 0;
    h = GetHeader();
  }
  // count is raised before RecordAt, which refuses any slot at or beyond count.
  int32_t slot = h->count;
  h->count = slot + 1;
  StockRecord* r = RecordAt(slot);
  // The new slot is zeroed, so any bytes left in it from earlier use cannot show through.
  std::memset(r, 0, kRecordSize);
  std::memcpy(r->code, code, len);
  r->kind = static_cast<uint8_t>(kind);
  // Keeps the link vector at least one entry per slot, with the new slot unlinked.
  m_baseLink.resize(static_cast<size_t>(slot) + 1, 0);
  m_baseLink[static_cast<size_t>(slot)] = 0;
  InsertEntry(kind, pos, slot, code);
  out = r;
  return 1;
}

// Returns 0 when the code is not indexed under this kind.
int CRealTimeData::RemoveStock(const char* code, int kind) {
  if (!code || kind < 0 || kind >= STOCK_KIND_COUNT || !m_file.IsOpen()) return 0;
  int pos;
  bool found;
  SearchKind(kind, code, pos, found);
  if (!found) return 0;
  // The record keeps its slot, flagged deleted, until CompactStocks reclaims it at close.
  if (StockRecord* r = RecordAt(m_index[kind][static_cast<size_t>(pos)].slot)) r->deleted = 1;
  m_index[kind].erase(m_index[kind].begin() + pos);
  SetKindCount(kind);
  ListsChanged();
  // The remaining entries of the kind take positions that match their new index order.
  RenumberKind(kind);
  // The whole mapping is flushed, so the removal reaches the file at once.
  m_file.Flush();
  return 1;
}

// An out-of-range kind is ignored and still returns 1.
int CRealTimeData::RenumberKind(int kind) {
  if (kind < 0 || kind >= STOCK_KIND_COUNT) return 1;
  auto& idx = m_index[kind];
  for (size_t i = 0; i < idx.size(); ++i) {
    StockRecord* r = RecordAt(idx[i].slot);
    // Unchanged positions are not rewritten: a clean page stays clean.
    if (r && r->position != static_cast<int32_t>(i)) r->position = static_cast<int32_t>(i);
  }
  return 1;
}

int CRealTimeData::RenumberAll() {
  for (int k = 0; k < STOCK_KIND_COUNT; ++k) RenumberKind(k);
  return 1;
}

// Fills each deleted slot with the current last slot and shortens the table by one. For example,
// with 5 slots and slots 1 and 4 deleted: slot 4, itself deleted, is copied into 1; slot 1 is
// checked again and gets slot 3; the count ends at 3.
int CRealTimeData::CompactStocks() {
  StockDatHeader* h = GetHeader();
  if (!h) return 1;
  int32_t e = h->count;
  // i does not advance after a move, because the record moved into slot i may itself be deleted
  // and must be checked again.
  for (int32_t i = 0; i < e;) {
    StockRecord* r = RecordAt(i);
    if (!r->deleted) {
      ++i;
      continue;
    }
    if (i != e - 1) {
      // A duplicate code kept outside the index is moved without touching the index, which still
      // points at the first copy.
      StockRecord* last = RecordAt(e - 1);
      // Keep the index on the moved record when it is the indexed copy of its code.
      if (last->kind < STOCK_KIND_COUNT && !last->deleted) {
        int pos;
        bool found;
        char code[sizeof last->code + 1] = {};
        std::memcpy(code, last->code, sizeof last->code);
        SearchKind(last->kind, code, pos, found);
        // The index entry is rewritten only when it pointed at the slot being moved.
        if (found && m_index[last->kind][static_cast<size_t>(pos)].slot == e - 1) {
          m_index[last->kind][static_cast<size_t>(pos)].slot = i;
          ListsChanged();
        }
      }
      // The whole record is copied, including its position, so the renumbering done just before
      // stays correct.
      std::memcpy(r, last, kRecordSize);
      // The link travels with the record only when the vector reaches the last slot.
      if (static_cast<size_t>(e) <= m_baseLink.size())
        m_baseLink[static_cast<size_t>(i)] = m_baseLink[static_cast<size_t>(e - 1)];
    }
    --e;
  }
  h->count = e;
  // Drops the links of the slots now past the end.
  if (m_baseLink.size() > static_cast<size_t>(e)) m_baseLink.resize(static_cast<size_t>(e));
  return 1;
}

// ---- lists and counts -----------------------------------------------------------------------

int CRealTimeData::GetKindStocks(StockIndexEntry* dest, int kind) {
  // dest must have room for as many entries as GetStockCount returns for the same kind; kinds 13
  // to 18 combine other kinds, or filter kind 4 by its first three characters.
  if (!m_file.IsOpen() || !dest) return 0;
  // Each lambda advances dest, so one list follows the next in the output.
  auto copyKind = [&](int k) {
    for (const auto& e : m_index[k]) *dest++ = e;
  };
  auto copyPrefix = [&](const char* prefix) {
    for (const auto& e : m_index[4])
      if (std::strncmp(e.code, prefix, 3) == 0) *dest++ = e;
  };
  switch (kind) {
    case 13: copyKind(1); copyKind(4); break;
    case 14: copyKind(2); copyKind(5); break;
    case 15: copyPrefix("002"); break;
    case 16: copyPrefix("300"); break;
    case 17: copyKind(8); copyKind(9); break;
    case 18: copyKind(6); copyKind(7); break;
    // Any other kind outside the table's kinds returns 0 and writes nothing.
    default:
      if (kind < 0 || kind >= STOCK_KIND_COUNT) return 0;
      copyKind(kind);
  }
  return 1;
}

// Filters out records whose name contains kVoting for real kinds, and for kind 13 filters only its
// kind 4 part.
int CRealTimeData::GetKindStocksEx(StockIndexEntry* dest, int kind, int& count) {
  if (!m_file.IsOpen() || !dest) return 0;
  // Returns how many entries the lambda wrote, so count reflects the filtering.
  auto copyFiltered = [&](int k) {
    int n = 0;
    for (const auto& e : m_index[k]) {
      StockRecord* r = RecordAt(e.slot);
      if (r && ContainsGbk(zv::FieldString(r->name, sizeof r->name), kVoting)) continue;
      *dest++ = e;
      ++n;
    }
    return n;
  };
  if (kind >= 0 && kind < STOCK_KIND_COUNT) {
    count = copyFiltered(kind);
    return 1;
  }
  // Kind 1 entries are copied unfiltered, then the filtered kind 4 entries follow.
  if (kind == 13) {
    for (const auto& e : m_index[1]) *dest++ = e;
    count = static_cast<int>(m_index[1].size()) + copyFiltered(4);
    return 1;
  }
  // For the other combined kinds, count is left unchanged and nothing is filtered.
  return GetKindStocks(dest, kind);
}

// Gives the same totals as GetKindStocks produces for the same kind, so it can size the buffer for
// that call.
int CRealTimeData::GetStockCount(int kind) {
  if (!m_file.IsOpen()) return 0;
  auto n = [&](int k) { return static_cast<int>(m_index[k].size()); };
  auto prefixed = [&](const char* prefix) {
    int c = 0;
    for (const auto& e : m_index[4]) c += std::strncmp(e.code, prefix, 3) == 0;
    return c;
  };
  switch (kind) {
    case 13: return n(1) + n(4);
    case 14: return n(2) + n(5);
    case 15: return prefixed("002");
    case 16: return prefixed("300");
    case 17: return n(8) + n(9);
    case 18: return n(6) + n(7);
    default: return kind >= 0 && kind < STOCK_KIND_COUNT ? n(kind) : 0;
  }
}

// i is a position in the kind's index, so stocks come in code order.
int CRealTimeData::GetStockByIndex(int kind, int i, StockRecord*& out) {
  out = nullptr;
  if (kind < 0 || kind >= STOCK_KIND_COUNT || i < 0 || i >= static_cast<int>(m_index[kind].size())) return 0;
  out = RecordAt(m_index[kind][static_cast<size_t>(i)].slot);
  return 1;
}

// Uses GetStockByIndex, so only the table's own kinds give codes.
std::vector<std::string> CRealTimeData::GetKindCodes(int kind) {
  std::vector<std::string> codes;
  const int n = GetStockCount(kind);
  for (int i = 0; i < n; ++i) {
    StockRecord* rec = nullptr;
    if (GetStockByIndex(kind, i, rec) && rec) codes.push_back(zv::FieldString(rec->code, sizeof rec->code));
  }
  return codes;
}

// Sums the index sizes; deleted slots and duplicate copies left outside the indexes are not
// counted.
int CRealTimeData::GetTotalStockCount() {
  int total = 0;
  for (auto& idx : m_index) total += static_cast<int>(idx.size());
  return total;
}

// ---- naming, stock list, flags, counters, breadth ---------------------------------------------

int CRealTimeData::AddOrRenameStock(const char* code, const char* name, const char* pinyin, int kind) {
  // The stock is added when missing, so this fails only on a bad code or kind, a closed table, or
  // a failed growth.
  StockRecord* r = nullptr;
  if (!FindOrAddStock(code, r, kind)) return 0;
  zv::CopyGbkField(r->name, sizeof r->name, name ? name : "");
  zv::CopyGbkField(r->pinyin, sizeof r->pinyin, pinyin ? pinyin : "");
  return 1;
}

// Unlike AddOrRenameStock, never adds a stock; a null name or pinyin is stored as an empty field.
int CRealTimeData::RenameStock(const char* code, const char* name, const char* pinyin, int kind) {
  StockRecord* r = nullptr;
  if (!FindStock(code, r, kind)) return 0;
  zv::CopyGbkField(r->name, sizeof r->name, name ? name : "");
  zv::CopyGbkField(r->pinyin, sizeof r->pinyin, pinyin ? pinyin : "");
  return 1;
}

int CRealTimeData::LoadStockID() {
  // The path is built the same way as in StockFilePath.
  const char* rel = "cfg\\stockID.dat";
  std::string path = m_folder.empty() ? zv::StorePath(rel) : m_folder + "/" + zv::NormalizeRelative(rel);
  // A missing file returns 0, while a read failure returns 1.
  if (!zv::FileExists(path)) return 0;
  std::string data;
  if (!zv::ReadWholeFile(path, data)) return 1;
  // Records start after a head of 13 int32 values (52 bytes); a partial record at the end is
  // ignored.
  const size_t head = 13 * sizeof(int32_t);
  for (size_t off = head; off + sizeof(StockIdRecord) <= data.size(); off += sizeof(StockIdRecord)) {
    StockIdRecord e;
    std::memcpy(&e, data.data() + off, sizeof e);
    char code[sizeof e.code + 1] = {};
    std::memcpy(code, e.code, sizeof e.code);
    std::string name = zv::FieldString(e.name, sizeof e.name);
    std::string pinyin = zv::FieldString(e.pinyin, sizeof e.pinyin);
    int kind = e.kind;
    StockRecord* r = nullptr;
    // A known stock is renamed only when its stored name differs from the file's.
    if (kind < STOCK_KIND_COUNT && FindStock(code, r, kind)) {
      if (zv::FieldString(r->name, sizeof r->name) != name) {
        zv::CopyGbkField(r->name, sizeof r->name, name);
        zv::CopyGbkField(r->pinyin, sizeof r->pinyin, pinyin);
      }
      continue;
    }
    // A new stock is added only when its kind is at most 10 and its code passes IsAcceptableCode.
    if (kind > 10 || !IsAcceptableCode(code, sizeof code)) continue;
    if (!FindOrAddStock(code, r, kind)) continue;
    zv::CopyGbkField(r->name, sizeof r->name, name);
    zv::CopyGbkField(r->pinyin, sizeof r->pinyin, pinyin);
  }
  return 1;
}

// Loads the ID file only while kind 0 is empty; otherwise returns kind 0's count.
int CRealTimeData::EnsureStockList() {
  int n = GetStockCount(0);
  return n > 0 ? n : LoadStockID();
}

int CRealTimeData::SetMonitorFlag(const char* code, int kind, int flag) {
  StockRecord* r = nullptr;
  if (!FindStock(code, r, kind)) return 0;
  // Any non-zero flag is stored as 1.
  r->monitorFlag = flag != 0 ? 1 : 0;
  return 1;
}

int CRealTimeData::ClearMonitorFlags() {
  for (int k = 0; k < STOCK_KIND_COUNT; ++k) {
    // Kinds 0, 3 and 12 keep their flags.
    if (k == 0 || k == 3 || k == 12) continue;
    for (const auto& e : m_index[k])
      if (StockRecord* r = RecordAt(e.slot)) r->monitorFlag = 0;
  }
  return 1;
}

void CRealTimeData::IncReceivedCount(int kind) {
  if (kind >= 0 && kind < STOCK_KIND_COUNT) ++m_received[kind];
}

// Gives how many of the kind's stocks have not been received yet, and 0 until at least one has
// been. For example, 100 stocks with 80 received gives 20, and with none received gives 0.
int CRealTimeData::GetUnreceivedCount(int kind) {
  if (kind < 0 || kind >= STOCK_KIND_COUNT) return 0;
  int d = GetStockCount(kind) - m_received[kind];
  return d > 0 && m_received[kind] != 0 ? d : 0;
}

// Rows outside 0..2 are ignored.
void CRealTimeData::ClearBreadth(int row) {
  if (row < 0 || row > 2) return;
  for (int c = 0; c < 6; ++c) {
    m_breadth.rising[row][c] = 0;
    m_breadth.unchanged[row][c] = 0;
    m_breadth.falling[row][c] = 0;
    m_breadth.amount[row][c] = 0;
  }
}

// Type 0 reads rising, 1 unchanged, 2 falling, and any other type the amount.
double CRealTimeData::GetBreadthStat(int type, int row, int column) const {
  if (row < 0 || row > 3 || column < 0 || column > 5) return 0;
  switch (type) {
    case 0: return m_breadth.rising[row][column];
    case 1: return m_breadth.unchanged[row][column];
    case 2: return m_breadth.falling[row][column];
    default: return m_breadth.amount[row][column];
  }
}

// ---- base information ---------------------------------------------------------------------

void CRealTimeData::SetLink(int slot, uint32_t link) {
  // A negative slot, which is what SlotOf returns on failure, is ignored.
  if (slot < 0) return;
  // The vector grows with zeros, so the slots in between stay unlinked.
  if (static_cast<size_t>(slot) >= m_baseLink.size()) m_baseLink.resize(static_cast<size_t>(slot) + 1, 0);
  m_baseLink[static_cast<size_t>(slot)] = link;
}

// Each key is a two-character prefix followed by the code. The prefix gives the kind, and record i
// is stored as i + 1 so that 0 can mean "no link".
void CRealTimeData::LinkBaseInfo() {
  int n = m_baseInfo.GetRecordCount();
  for (int i = 0; i < n; ++i) {
    BaseInfoRecord* b = m_baseInfo.GetRecordAt(i);
    std::string key = zv::FieldString(b->key, sizeof b->key);
    // A key shorter than 3 bytes has no code after its prefix.
    if (key.size() < 3) continue;
    int kind = PrefixToKind(key.substr(0, 2));
    if (kind < 0 || kind >= STOCK_KIND_COUNT) continue;
    StockRecord* r = nullptr;
    if (FindStock(key.c_str() + 2, r, kind)) SetLink(SlotOf(r), static_cast<uint32_t>(i + 1));
  }
}

// Returns nullptr for a record outside the table, a slot with no link entry, or a link of 0.
BaseInfoRecord* CRealTimeData::LinkedBaseInfo(const StockRecord* rec) {
  int slot = SlotOf(rec);
  if (slot < 0 || static_cast<size_t>(slot) >= m_baseLink.size()) return nullptr;
  uint32_t link = m_baseLink[static_cast<size_t>(slot)];
  return link ? m_baseInfo.GetRecordAt(static_cast<int>(link) - 1) : nullptr;
}

void CRealTimeData::SetBaseInfoLink(StockRecord* rec, const BaseInfoRecord* info) {
  // A record number below 0 stores 0, which unlinks the slot.
  int n = m_baseInfo.RecordNumber(info);
  SetLink(SlotOf(rec), n >= 0 ? static_cast<uint32_t>(n + 1) : 0);
}

int CRealTimeData::FindBaseInfo(const char* code, int kind, BaseInfoRecord*& out) {
  return m_baseInfo.Find(code, kind, out);
}

// An existing link is reused; otherwise the base information is found or created in the other
// store, and the new link is stored.
BaseInfoRecord* CRealTimeData::GetOrCreateLinked(StockRecord* rec) {
  if (BaseInfoRecord* b = LinkedBaseInfo(rec)) return b;
  // The extra zero byte terminates a code that fills its whole field.
  char code[sizeof rec->code + 1] = {};
  std::memcpy(code, rec->code, sizeof rec->code);
  BaseInfoRecord* b = nullptr;
  if (!m_baseInfo.FindOrCreate(code, rec->kind, b)) return nullptr;
  // A record that existed keeps its items; only a new one starts empty (FindOrCreate).
  SetBaseInfoLink(rec, b);
  return b;
}

// out is nullptr on every failure.
int CRealTimeData::GetBaseInfo(const char* code, int kind, BaseInfoRecord*& out) {
  out = nullptr;
  StockRecord* r = nullptr;
  if (!FindStock(code, r, kind)) return 0;
  out = GetOrCreateLinked(r);
  return out ? 1 : 0;
}

// Returns -1 when the stock or its base link is missing; unlike GetBaseInfo, this never creates
// base information.
int CRealTimeData::GetChuquanList(const char* code, int kind, ChuquanRecord*& items) {
  items = nullptr;
  StockRecord* r = nullptr;
  if (!FindStock(code, r, kind)) return -1;
  BaseInfoRecord* b = LinkedBaseInfo(r);
  if (!b) return -1;
  items = b->chuquan;
  // The stored count is clamped to 0..CHUQUAN_PER_RECORD, so a damaged count cannot send a reader
  // past the array.
  return std::clamp(b->chuquanCount, 0, CHUQUAN_PER_RECORD);
}

// Creates the base information when it is missing, via GetBaseInfo.
int CRealTimeData::AddChuquan(const char* code, int kind, const ChuquanRecord& item) {
  BaseInfoRecord* b = nullptr;
  if (!GetBaseInfo(code, kind, b)) return 0;
  // A negative count is treated as an empty list before the append.
  if (b->chuquanCount < 0) b->chuquanCount = 0;
  if (b->chuquanCount >= CHUQUAN_PER_RECORD) return 0;
  b->chuquan[b->chuquanCount++] = item;
  return 1;
}

int CRealTimeData::ModifyChuquan(const char* code, int i, const ChuquanRecord& item, int kind) {
  StockRecord* r = nullptr;
  if (!FindStock(code, r, kind)) return 0;
  BaseInfoRecord* b = LinkedBaseInfo(r);
  // i must be below the clamped count.
  if (!b || i < 0 || i >= std::min(b->chuquanCount, CHUQUAN_PER_RECORD)) return 0;
  b->chuquan[i] = item;
  return 1;
}

int CRealTimeData::DeleteChuquan(const char* code, int i, int kind) {
  StockRecord* r = nullptr;
  if (!FindStock(code, r, kind)) return 0;
  BaseInfoRecord* b = LinkedBaseInfo(r);
  int n = b ? std::min(b->chuquanCount, CHUQUAN_PER_RECORD) : 0;
  if (!b || i < 0 || i >= n) return 0;
  // Moves the n - i - 1 items after i down by one. For example, with n = 3 and i = 0, two items
  // move and the count becomes 2.
  std::memmove(&b->chuquan[i], &b->chuquan[i + 1], static_cast<size_t>(n - i - 1) * sizeof(ChuquanRecord));
  b->chuquanCount = n - 1;
  return 1;
}

// n = 0 empties the list, and items may then be null.
int CRealTimeData::SetChuquanList(const char* code, const ChuquanRecord* items, int n, int kind) {
  if (n < 0 || n > CHUQUAN_PER_RECORD || (n > 0 && !items)) return 0;
  BaseInfoRecord* b = nullptr;
  if (!GetBaseInfo(code, kind, b)) return 0;
  if (n > 0) std::memcpy(b->chuquan, items, static_cast<size_t>(n) * sizeof(ChuquanRecord));
  b->chuquanCount = n;
  m_baseInfo.FlushRecord(b);
  return 1;
}

// The key is the first 12 bytes, a two-character prefix followed by the code. Bytes 16 through 147
// (132 bytes; 16 + 132 = 148) are copied over the same range of the record, so the record's own
// first 16 bytes are kept.
int CRealTimeData::SetCaiwuData(const void* src, size_t bytes) {
  if (!src || bytes < 148) return 0;
  const char* p = static_cast<const char*>(src);
  std::string key = zv::FieldString(p, 12);
  if (key.size() < 3) return 0;
  int kind = PrefixToKind(key.substr(0, 2));
  BaseInfoRecord* b = nullptr;
  if (kind < 0 || !GetBaseInfo(key.c_str() + 2, kind, b)) return 0;
  std::memcpy(reinterpret_cast<char*>(b) + 16, p + 16, 132);
  m_baseInfo.FlushRecord(b);
  return 1;
}

void CRealTimeData::ImportStockF10(StockRecord* rec) {
  // Refuses a record that is not a slot of this table.
  if (SlotOf(rec) < 0) return;
  BaseInfoRecord* b = GetOrCreateLinked(rec);
  if (!b) return;
  char code[sizeof rec->code + 1] = {};
  std::memcpy(code, rec->code, sizeof rec->code);
  m_baseInfo.ImportF10Text(code, rec->kind, b);
  m_baseInfo.FlushRecord(b);
}
