/*
 * Keeps the sector store, which is one memory-mapped file holding a header, a fixed array of
 * sector slots and a growing area of per-stock records; each record lists the slots it belongs to
 * and carries a watch mark. m_pStockPoint is an in-memory table of record numbers sorted by key,
 * and lookups binary-search it. Ordinals stored in the records let a cleanly closed file restore
 * that table without sorting. Open maps the file, replacing a missing or foreign one. Close drops
 * records with no sector and no mark, renumbers them and marks the header closed. Sector
 * operations keep each slot's member count and base sum in step with its members, and mirror
 * sectors into the quote table and key wizard.
 */
#include "datastore/quotes/blockstore.h"
#include "platform/damagedfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace {

constexpr size_t kRecordBytes = sizeof(BlockStockRecord);
constexpr size_t kKeyBytes = sizeof(BlockStockRecord::key);
// Longest block-definition line kept, in bytes; ReadBlockDef cuts longer lines without splitting a
// GBK character.
constexpr size_t kDefLineBytes = 79;

void Log(const std::string& text) { CPlimoDoc::WriteLog(text); }

// The key is the kind's prefix followed by the code. An unknown kind, a null or empty code, or a
// key leaving no room for its terminator in the key field gives an empty string, which callers
// treat as no key.
std::string MakeKey(const char* code, int kind) {
  std::string prefix = KindToPrefix(kind);
  if (prefix.empty() || !code || !*code) return {};
  std::string key = prefix + code;
  return key.size() < kKeyBytes ? key : std::string();
}

// A key as the repair accepts it: terminated inside its field, a known kind prefix, a code.
bool KeyValid(const BlockStockRecord& r) {
  size_t len = strnlen(r.key, kKeyBytes);
  // len > 2 requires at least one code character after the two-byte prefix that PrefixToKind
  // checks.
  return len < kKeyBytes && len > 2 && PrefixToKind(std::string_view(r.key, 2)) >= 0;
}

// Stops at the first kNoEntry, because entries are kept packed at the front of the array.
bool InSectorList(const BlockStockRecord& r, int slot) {
  for (int j = 0; j < CBlockStore::kMaxSectorsPerStock && r.sectors[j] != CBlockStore::kNoEntry; ++j)
    if (r.sectors[j] == slot) return true;
  return false;
}

// Removes the first occurrence of slot from the list, closing the gap; false when absent.
bool TakeFromSectorList(BlockStockRecord& r, int slot) {
  // Example: list 5, 9, 12 then kNoEntry, with slot 9, stops at j = 1; the shift makes it 5, 12,
  // kNoEntry, and the last entry is always reset to kNoEntry.
  int j = 0;
  while (j < CBlockStore::kMaxSectorsPerStock && r.sectors[j] != CBlockStore::kNoEntry && r.sectors[j] != slot) ++j;
  if (j == CBlockStore::kMaxSectorsPerStock || r.sectors[j] != slot) return false;
  for (; j + 1 < CBlockStore::kMaxSectorsPerStock; ++j) r.sectors[j] = r.sectors[j + 1];
  r.sectors[CBlockStore::kMaxSectorsPerStock - 1] = CBlockStore::kNoEntry;
  return true;
}

// Such a record carries nothing, so RemoveUnusedStocks drops it when the store closes.
bool RecordUnused(const BlockStockRecord& r) {
  return r.sectors[0] == CBlockStore::kNoEntry && r.watchMark != CBlockStore::kWatched;
}

// Sector code from slot number, padded to four digits: slot 7 gives "8K0007".
std::string SlotCode(int slot) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "8K%04d", slot);
  return buf;
}

// Fills the item's code through CopyGbkField; the other fields start zeroed.
StockListItem MakeItem(std::string_view text, int kind) {
  StockListItem item{};
  zv::CopyGbkField(item.code, sizeof item.code, text);
  item.kind = kind;
  return item;
}

}  // namespace

// Weight of one member in a sector's base sum: 0 means total shares, 1 circulating shares, and 2
// one per member. Any other weighting contributes nothing.
float CBlockStore::WeightOf(const BlockStockRecord& r, int weighting) {
  switch (weighting) {
    case 0: return r.totalShares;
    case 1: return r.circulatingShares;
    case 2: return 1.0f;
    default: return 0.0f;
  }
}

// Only stock kinds in range may join a sector; the index kinds and the sector kind itself are
// refused.
bool IsBlockableKind(int kind) {
  return kind >= 0 && kind < STOCK_KIND_COUNT && kind != KIND_SH_INDEX && kind != KIND_SZ_INDEX &&
         kind != KIND_SZ_INDEX2 && kind != KIND_SECTOR;
}

CBlockStore::CBlockStore(CPlimoDoc* doc) : m_pDoc(doc) {}

CBlockStore::~CBlockStore() { Close(); }

std::string CBlockStore::BlockFilePath() const { return zv::StorePath("cfg\\block.dat"); }

// ---------------------------------------------------------------------------------------
// File life cycle

bool CBlockStore::CreateEmptyStore(const std::string& path) {
  // The header starts zeroed, so capacity and count are 0, and the closed state word lets the
  // first OpenMapping trust it without a rebuild.
  std::string bytes(kEmptyFileBytes, '\0');
  BlockFileHeader h{};
  h.magic = STORE_MAGIC;
  h.state = STORE_CLOSED_WORD;
  std::memcpy(bytes.data(), &h, sizeof h);
  std::memset(bytes.data() + kHeaderBytes, 0xFF, kMaxBlocks * sizeof(BlockRecord));
  // Only the state word marks a never-used slot; the rest of the slot starts empty.
  for (int i = 0; i < kMaxBlocks; ++i)
    std::memset(bytes.data() + kHeaderBytes + i * sizeof(BlockRecord) + 4, 0, sizeof(BlockRecord) - 4);
  return zv::WriteFileAtomic(path, bytes.data(), bytes.size());
}

void CBlockStore::Tell(const std::string& utf8, int icon, const char* captionUtf8) {
  m_notices.Add(icon, zv::Utf8ToGbk(utf8), zv::Utf8ToGbk(captionUtf8));
}

// Returns 1 in every case; whether the store really opened shows in m_file.IsOpen().
int CBlockStore::Open(const std::string& folder) {
  if (m_file.IsPrivate()) {
    // A reader creates nothing: without the file the store stays closed.
    if (zv::FileExists(BlockFilePath())) OpenMapping(folder);
    return 1;
  }
  // The writer makes the CFG folder and the watch-list XML, then makes sure block.dat exists
  // before mapping it.
  zv::MakeDirs(zv::StorePath("CFG\\"));
  CreateChooseXml();
  const std::string path = BlockFilePath();
  if (!zv::FileExists(path)) {
    // The terminal cannot do without the store: an empty one takes the missing file's place.
    if (!CreateEmptyStore(path)) {
      Tell("板块数据不存在，且无法建立新的板块数据文件！", zv::PI_ERROR);
      return 1;
    }
    m_notices.Note(zv::PI_WARNING, zv::Utf8ToGbk("板块数据不存在，已建立空的板块数据文件。"));
  }
  OpenMapping(folder);
  return 1;
}

// Splits the text at each CR or LF and skips empty pieces, so CRLF endings give one line each.
// Each line is cut to kDefLineBytes and appended to m_blockDefLines. A reader never creates a
// missing file and returns false; the writer creates an empty one and notes it.
bool CBlockStore::ReadBlockDef() {
  const std::string path = zv::StorePath("cfg\\block.def");
  std::string text;
  const bool reading = m_file.IsPrivate();
  if (!zv::FileExists(path)) {
    if (reading || !zv::WriteFileAtomic(path, "", 0)) return false;
    m_notices.Note(zv::PI_WARNING, zv::Utf8ToGbk("板块定义文件丢失，已建立空的板块定义文件。"));
  }
  if (!reading) Log(zv::Utf8ToGbk("读取板块定义文件"));
  if (!zv::ReadWholeFile(path, text)) return false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) {
      std::string_view line(text.data() + pos, end - pos);
      m_blockDefLines.emplace_back(line.substr(0, zv::GbkPrefixLength(line, kDefLineBytes)));
    }
    pos = end + 1;
  }
  if (!reading) Log(zv::Utf8ToGbk("读取板块文件"));
  return true;
}

// Accepts the mapping only if it covers the header area and carries either magic. Otherwise the
// writer sets the file aside and maps a fresh empty store, while a reader reports the error and
// fails.
bool CBlockStore::MapFile(bool create) {
  const std::string path = BlockFilePath();
  if (!m_file.Open(path, create)) {
    Tell("打开板块数据文件出错");
    return false;
  }
  const BlockFileHeader* h = m_file.At<BlockFileHeader>(0);
  // sizeOk is tested before h is read, so a short file's header is never read.
  const bool sizeOk = m_file.Size() >= kRecordsOffset;
  if (sizeOk && (h->magic == static_cast<uint32_t>(STORE_MAGIC) || h->magic == static_cast<uint32_t>(STORE_MAGIC_ALT)))
    return true;
  // Not a sector store: kept aside for inspection, an empty store takes its place. A reader
  // leaves it where it is.
  m_file.Close();
  if (m_file.IsPrivate()) {
    Tell("打开板块数据文件出错");
    return false;
  }
  // Success means a non-empty result from SetDamagedFileAside, whose callback must both create the
  // empty store and map it.
  return !zv::SetDamagedFileAside(path, "cfg/block.dat", [&] {
            if (CreateEmptyStore(path) && m_file.Open(path, false)) return true;
            Tell("打开板块数据文件出错");
            return false;
          }).empty();
}

// Returns 0 only when mapping fails. Reads the block definitions once, maps the file, repairs
// impossible counts, marks the header open and then restores or rebuilds the sorted table.
int CBlockStore::OpenMapping(const std::string& /*folder*/) {
  if (m_blockDefLines.empty()) ReadBlockDef();
  if (m_file.IsOpen()) m_file.Close();  // re-open: the state word still reads "open"
  m_pStockPoint.clear();
  if (!MapFile(true)) return 0;
  BlockFileHeader* h = GetHeader();
  // Only a header that Close marked closed lets BuildTable try the stored ordinals; a crash leaves
  // the open word and forces a rebuild.
  bool clean = h->state == static_cast<uint32_t>(STORE_CLOSED_WORD);
  // Counts are checked against the bytes present; a header that overstates them is repaired.
  const int32_t fits = static_cast<int32_t>(
      std::min<size_t>((m_file.Size() - kRecordsOffset) / kRecordBytes, INT32_MAX / 2));
  // Example: room for 64 records with a header claiming capacity 80 and count 70 gives capacity 64
  // and count 64, and clean becomes false so the table is rebuilt.
  if (h->capacity < 0 || h->capacity > fits || h->count < 0 || h->count > h->capacity) {
    h->capacity = std::clamp(h->capacity, 0, fits);
    h->count = std::clamp(h->count, 0, h->capacity);
    clean = false;
  }
  h->state = STORE_OPEN_WORD;
  BuildTable(clean);
  // The header, with its open state word, is flushed before any record changes.
  m_file.FlushRange(0, kHeaderBytes);
  return 1;
}

// After a clean close each record's ordinal names its place in the sorted table, so inverting the
// ordinals restores the table. For example, ordinals 2, 0, 1 in records 0, 1, 2 give m_pStockPoint
// 1, 2, 0. The result is kept only if the ordinals form a permutation of 0..n-1, every key is
// valid and keys strictly increase.
void CBlockStore::BuildTable(bool cleanClose) {
  BlockFileHeader* h = GetHeader();
  const int32_t n = h->count;
  const bool reading = m_file.IsPrivate();
  if (cleanClose) {
    if (!reading) Log("InsertItemPoint");
    m_pStockPoint.assign(static_cast<size_t>(n), -1);
    bool ok = true;
    for (int32_t i = 0; i < n && ok; ++i) {
      const int32_t ord = RecordNo(i)->ordinal;
      // m_pStockPoint[ord] < 0 catches two records claiming the same ordinal.
      ok = ord >= 0 && ord < n && m_pStockPoint[static_cast<size_t>(ord)] < 0 && KeyValid(*RecordNo(i));
      if (ok) m_pStockPoint[static_cast<size_t>(ord)] = i;
    }
    // The strict comparison also rejects two records with equal keys.
    for (int32_t i = 1; i < n && ok; ++i)
      ok = std::strcmp(RecordNo(m_pStockPoint[static_cast<size_t>(i - 1)])->key,
                       RecordNo(m_pStockPoint[static_cast<size_t>(i)])->key) < 0;
    if (ok) return;
    // Ordinals that do not describe a sorted table cannot be trusted after all.
  }
  if (!reading) {
    Log("InsertStockItemCorrect");
    Log("stock count:" + std::to_string(n));
  }
  RebuildSorted();
}

// Rebuilds the table from the records: records without a valid key and repeats of a key (the
// first record keeps it) are dropped, so records 0 .. count - 1 are again the table.
void CBlockStore::RebuildSorted() {
  BlockFileHeader* h = GetHeader();
  int32_t n = h->count;
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    if (KeyValid(*RecordNo(i))) order.push_back(i);
  // stable_sort keeps equal keys in record order, which is how the lowest-numbered record of a key
  // comes first and is kept.
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return std::strcmp(RecordNo(a)->key, RecordNo(b)->key) < 0; });
  // keep starts at 0, so a record left out of order, one without a valid key, is dropped as well.
  std::vector<char> keep(static_cast<size_t>(n), 0);
  for (size_t i = 0; i < order.size(); ++i)
    if (i == 0 || std::strcmp(RecordNo(order[i - 1])->key, RecordNo(order[i])->key) != 0)
      keep[static_cast<size_t>(order[i])] = 1;
  CompactRecords(keep);
}

// Keeps the records flagged in keep (one flag per record in use): each other one is overwritten
// by the last record of the area; then the table is sorted afresh and renumbered.
void CBlockStore::CompactRecords(std::vector<char> keep) {
  BlockFileHeader* h = GetHeader();
  int32_t n = h->count;
  // Example: keep 1,0,1,0,1 with n 5. At i 1, record 4 is copied over it and takes its flag. At i
  // 3, n drops to 3, nothing is copied and the loop ends, so count is 3.
  for (int32_t i = 0; i < n;) {
    if (keep[static_cast<size_t>(i)]) {
      ++i;
      continue;
    }
    // i is not advanced after the copy, so the record moved into position i is tested next.
    --n;
    if (i != n) {
      std::memcpy(RecordNo(i), RecordNo(n), kRecordBytes);
      keep[static_cast<size_t>(i)] = keep[static_cast<size_t>(n)];
    }
  }
  h->count = n;
  // Records 0..n-1 are now exactly the table, so it is rebuilt by sorting record numbers by key,
  // and RenumberStocks writes the new ordinals.
  m_pStockPoint.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) m_pStockPoint[static_cast<size_t>(i)] = i;
  std::sort(m_pStockPoint.begin(), m_pStockPoint.end(),
            [&](int32_t a, int32_t b) { return std::strcmp(RecordNo(a)->key, RecordNo(b)->key) < 0; });
  RenumberStocks();
}

// The closed word is written only when the sweep and its flush succeed; otherwise the open word
// stays and the next OpenMapping rebuilds the table.
void CBlockStore::Close() {
  if (!m_file.IsOpen()) return;
  const int ok = RemoveUnusedStocks();
  GetHeader()->state = ok ? STORE_CLOSED_WORD : STORE_OPEN_WORD;
  if (!m_file.Close()) {
    m_notices.Note(zv::PI_WARNING, "cfg/block.dat: " + zv::Utf8ToGbk("板块数据文件保存失败"));
  }
  m_pStockPoint.clear();
  m_blockDefLines.clear();
}

// With no address or zero bytes the whole mapping is flushed; a range not wholly inside the
// mapping flushes nothing and gives 0.
int CBlockStore::FlushView(const void* addr, size_t bytes) {
  if (!m_file.IsOpen()) return 0;
  if (!addr || bytes == 0) return m_file.FlushRange(0, m_file.Size()) ? 1 : 0;
  const uint8_t* p = static_cast<const uint8_t*>(addr);
  if (p < m_file.Data() || p + bytes > m_file.Data() + m_file.Size()) return 0;
  return m_file.FlushRange(static_cast<size_t>(p - m_file.Data()), bytes) ? 1 : 0;
}

// Grows by n + 50 records once count + n reaches capacity. For example, count 100, capacity 120
// and n 30 call GrowMapping(80), giving capacity 180. A negative n succeeds without change.
int CBlockStore::ReserveStocks(int n) {
  if (!m_file.IsOpen()) return 0;
  if (n < 0) return 1;
  const BlockFileHeader* h = GetHeader();
  if (h->count + n < h->capacity) return 1;
  return GrowMapping(n + 50);
}

// Sets capacity to count + n records. Callers fetch header and record pointers again after it, as
// AddStockToBlock does.
int CBlockStore::GrowMapping(int n) {
  if (!m_file.IsOpen()) return 0;
  BlockFileHeader* h = GetHeader();
  const int32_t target = h->count + n;
  if (target < h->capacity) return FlushView();
  // Ordinals are brought in line with the table before the resize, so the records on disk describe
  // it.
  RenumberStocks();
  const size_t bytes = kEmptyFileBytes + static_cast<size_t>(target) * kRecordBytes;
  if (!m_file.Grow(bytes)) {
    Tell("创立文件映射内核时出错");
    return 0;
  }
  // The header is fetched again rather than reusing h, which was taken before Grow.
  GetHeader()->capacity = target;
  return FlushView();
}

BlockFileHeader* CBlockStore::GetHeader() {
  return m_file.IsOpen() ? m_file.At<BlockFileHeader>(0) : nullptr;
}

// No range check: callers pass numbers below count, or count itself when appending within
// capacity.
BlockStockRecord* CBlockStore::RecordNo(int32_t n) {
  return m_file.At<BlockStockRecord>(kRecordsOffset + static_cast<size_t>(n) * kRecordBytes);
}

// Turns a record pointer back into its number. Gives -1 for null, a closed store, a pointer before
// the record area or off a record boundary, or a number at or past count.
int32_t CBlockStore::RecordNumber(const BlockStockRecord* rec) const {
  if (!rec || !m_file.IsOpen()) return -1;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(rec);
  const uint8_t* base = m_file.Data() + kRecordsOffset;
  if (p < base || (p - base) % static_cast<ptrdiff_t>(kRecordBytes)) return -1;
  const int32_t n = static_cast<int32_t>((p - base) / static_cast<ptrdiff_t>(kRecordBytes));
  return n < reinterpret_cast<const BlockFileHeader*>(m_file.Data())->count ? n : -1;
}

BlockRecord* CBlockStore::Slot(int n) {
  return m_file.At<BlockRecord>(kHeaderBytes + static_cast<size_t>(n) * sizeof(BlockRecord));
}

// A deleted slot keeps its data until PrepareBlockSlot and TakeNewSlot reuse it.
bool CBlockStore::SlotLive(const BlockRecord& b) const { return b.state != kSlotNeverUsed && b.deleted == 0; }

// Stops at the first never-used slot. FindFreeBlockSlot takes the lowest never-used or deleted
// slot, so every slot below the first never-used one has been used.
int CBlockStore::SlotScanEnd() {
  if (!m_file.IsOpen()) return 0;
  int n = 0;
  while (n < kMaxBlocks && Slot(n)->state != kSlotNeverUsed) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------
// Stock records

int CBlockStore::SearchKey(const char* key, bool& found) const {
  found = false;
  const uint8_t* base = m_file.Data() + kRecordsOffset;
  auto keyAt = [&](size_t i) {
    return reinterpret_cast<const char*>(base + static_cast<size_t>(m_pStockPoint[i]) * kRecordBytes);
  };
  size_t lo = 0, hi = m_pStockPoint.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    int c = std::strcmp(keyAt(mid), key);
    if (c == 0) {
      found = true;
      return static_cast<int>(mid);
    }
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return static_cast<int>(lo);
}

// The key of a stock and its place in the table; false for a closed store or a stock that
// has no key.
bool CBlockStore::LocateKey(const char* code, int kind, std::string& key, int& pos, bool& found) {
  if (!m_file.IsOpen()) return false;
  key = MakeKey(code, kind);
  if (key.empty()) return false;
  pos = SearchKey(key.c_str(), found);
  return true;
}

// Returns 1 and the record when the stock has one, else 0 with out null.
int CBlockStore::FindBlockStock(const char* code, int kind, BlockStockRecord*& out) {
  out = nullptr;
  std::string key;
  int pos;
  bool found = false;
  if (!LocateKey(code, kind, key, pos, found) || !found) return 0;
  out = RecordNo(m_pStockPoint[static_cast<size_t>(pos)]);
  return 1;
}

// A missing stock gets a new record appended at physical position count, and its number is
// inserted at its sorted place in the table. Only the new record's ordinal is set; the others stay
// stale until RenumberStocks, which the open state word covers if the program stops first.
int CBlockStore::FindOrInsertBlockStock(const char* code, int kind, BlockStockRecord*& out) {
  out = nullptr;
  std::string key;
  int pos;
  bool found = false;
  if (!LocateKey(code, kind, key, pos, found)) return 0;
  if (found) {
    out = RecordNo(m_pStockPoint[static_cast<size_t>(pos)]);
    return 1;
  }
  // Grows by 50 records when full; the header is fetched again below because of the growth.
  if (GetHeader()->capacity < GetHeader()->count + 1 && !GrowMapping(50)) return 0;
  BlockFileHeader* h = GetHeader();
  const int32_t n = h->count;
  BlockStockRecord* r = RecordNo(n);
  // Zeroing first gives the key its terminator, since MakeKey keeps key.size() below kKeyBytes.
  std::memset(r, 0, kRecordBytes);
  std::memcpy(r->key, key.data(), key.size());
  // One memset sets the sector list and the watchMark after it to all 0xFF bytes.
  std::memset(r->sectors, 0xFF, sizeof r->sectors + sizeof r->watchMark);
  r->ordinal = pos;
  m_pStockPoint.insert(m_pStockPoint.begin() + pos, n);
  h->count = n + 1;
  FlushView(r, kRecordBytes);
  FlushView(h, kHeaderBytes);
  out = r;
  return 1;
}

// Puts an existing record, given by pointer, into the table under key. A key already present
// leaves the table unchanged and still returns 1, and the record's ordinal is not touched.
int CBlockStore::InsertStockItem(const char* key, BlockStockRecord* rec) {
  const int32_t n = RecordNumber(rec);
  if (!key || n < 0) return 0;
  bool found;
  int pos = SearchKey(key, found);
  if (found) return 1;
  m_pStockPoint.insert(m_pStockPoint.begin() + pos, n);
  return 1;
}

// Returns 0 for a closed store, a stock without a key, or a key not in the table.
int CBlockStore::RemoveStockItem(const char* code, int kind) {
  if (!m_file.IsOpen()) return 0;
  std::string key = MakeKey(code, kind);
  bool found;
  int pos = key.empty() ? 0 : SearchKey(key.c_str(), found);
  if (key.empty() || !found) return 0;
  m_pStockPoint.erase(m_pStockPoint.begin() + pos);
  --GetHeader()->count;
  return 1;
}

// Writes each record's table position into its ordinal, the form BuildTable reads back after a
// clean close.
void CBlockStore::RenumberStocks() {
  for (size_t i = 0; i < m_pStockPoint.size(); ++i) RecordNo(m_pStockPoint[i])->ordinal = static_cast<int32_t>(i);
}

// Its result is the flush result, which Close uses to choose the state word.
int CBlockStore::RemoveUnusedStocks() {
  if (!m_file.IsOpen()) return 0;
  const int32_t n = GetHeader()->count;
  std::vector<char> keep(static_cast<size_t>(n));
  bool all = true;
  // keep[i] is 1 for a record still in a sector or watched; all stays true only when every record
  // is kept, and then compaction and relinking are skipped.
  for (int32_t i = 0; i < n; ++i) all &= (keep[static_cast<size_t>(i)] = !RecordUnused(*RecordNo(i))) != 0;
  if (!all) {
    CompactRecords(std::move(keep));
    // Record numbers changed: the stock table's links follow.
    LinkStocksToQuotes();
  }
  RenumberStocks();
  return m_file.Flush() ? 1 : 0;
}

// i is a table position, so records come back in key order.
BlockStockRecord* CBlockStore::GetStockRecordAt(int i) {
  if (!m_file.IsOpen() || i < 0 || i >= GetStockRecordCount()) return nullptr;
  return RecordNo(m_pStockPoint[static_cast<size_t>(i)]);
}

// The link is record number + 1, so 0 means no record, and a null or foreign rec gives 0. It is
// written only when it changes.
void CBlockStore::SetLink(StockRecord* stock, const BlockStockRecord* rec) {
  if (!stock) return;
  const uint32_t link = static_cast<uint32_t>(RecordNumber(rec) + 1);
  if (stock->blockLink != link) stock->blockLink = link;
}

// After compaction every stock of a valid record gets its new number. A stock whose record was
// dropped keeps its old link, which LinkedRecord checks by key before use.
void CBlockStore::LinkStocksToQuotes() {
  if (!m_file.IsOpen() || !m_pDoc || !m_pDoc->m_stockData.IsOpen()) return;
  CRealTimeData& table = m_pDoc->m_stockData;
  const int32_t n = GetHeader()->count;
  for (int32_t i = 0; i < n; ++i) {
    const BlockStockRecord* r = RecordNo(i);
    if (!KeyValid(*r)) continue;
    const int kind = PrefixToKind(std::string_view(r->key, 2));
    StockRecord* stock = nullptr;
    if (kind >= 0 && table.FindStock(r->key + 2, stock, kind) && stock) SetLink(stock, r);
  }
}

// Falls back to a key search when the link is out of range or names another stock, and stores what
// the search found, or 0 when there is none.
BlockStockRecord* CBlockStore::LinkedRecord(const StockRecord* stock) {
  if (!stock || !stock->blockLink || !m_file.IsOpen()) return nullptr;
  const int64_t n = int64_t{stock->blockLink} - 1;
  if (n < GetHeader()->count) {
    BlockStockRecord* r = RecordNo(static_cast<int32_t>(n));
    // The link is only a hint until the key confirms it (the table may have been re-opened).
    const std::string prefix = KindToPrefix(stock->kind);
    if (prefix.size() == 2 && r->key[0] == prefix[0] && r->key[1] == prefix[1] &&
        std::strncmp(r->key + 2, stock->code, sizeof stock->code) == 0)
      return r;
  }
  BlockStockRecord* r = nullptr;
  std::string code = zv::FieldString(stock->code, sizeof stock->code);
  FindBlockStock(code.c_str(), stock->kind, r);
  SetLink(const_cast<StockRecord*>(stock), r);
  return r;
}

// Returns record number + 1, the same encoding as blockLink, or 0 when the stock has no record.
int32_t CBlockStore::FindBlockStock(const std::string& code, int kind) {
  BlockStockRecord* r = nullptr;
  if (!FindBlockStock(code.c_str(), kind, r)) return 0;
  return RecordNumber(r) + 1;
}

// Collects the code and name of each live slot in slot order; returns false only for a closed
// store.
bool CBlockStore::LiveSectors(std::vector<LiveSector>& out) {
  out.clear();
  if (!m_file.IsOpen()) return false;
  const int end = SlotScanEnd();
  for (int i = 0; i < end; ++i) {
    const BlockRecord* b = Slot(i);
    if (SlotLive(*b)) out.push_back({zv::FieldString(b->code, sizeof b->code), zv::FieldString(b->name, sizeof b->name)});
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Sectors

int CBlockStore::FindFreeBlockSlot() {
  if (!m_file.IsOpen()) return -1;
  for (int i = 0; i < kMaxBlocks; ++i) {
    const BlockRecord* b = Slot(i);
    if (b->state == kSlotNeverUsed || b->deleted) return i;
  }
  Tell("没有可增加板块数，请删除某些不用板块后再增加新板块!");
  return -1;
}

// Accepts only a free slot and clears its five running sums; naming it and making it live is left
// to TakeNewSlot.
int CBlockStore::PrepareBlockSlot(BlockRecord*& out, int slot) {
  out = nullptr;
  if (!m_file.IsOpen()) return 0;
  if (slot < 0 || slot >= kMaxBlocks) {
    Tell("增加新板块位置不正确!");
    return 0;
  }
  BlockRecord* b = Slot(slot);
  if (b->state != kSlotNeverUsed && !b->deleted) {
    Tell("增加新板块位置时，原板块没有删除，增加没有成功!");
    return 0;
  }
  b->priceSum = b->prevCloseSum = b->openSum = b->amountSum = b->volumeSum = 0.0f;
  FlushView(b, sizeof *b);
  out = b;
  return 1;
}

bool CBlockStore::CheckBlockName(const std::string& name) {
  if (!zv::IsSafeFileName(name)) {
    Tell("板块名称不能为空，也不能含有路径分隔符、\".\"、\"..\"或控制字符!");
    return false;
  }
  return true;
}

// The lowest free slot, made a live sector of that name and weighting without members; -1 (the
// user told) when there is none.
int CBlockStore::TakeNewSlot(const std::string& name, int weighting) {
  const int slot = FindFreeBlockSlot();
  BlockRecord* b = nullptr;
  if (slot < 0 || !PrepareBlockSlot(b, slot)) return -1;
  // State 1 marks the slot used, and clearing deleted makes it live.
  b->state = 1;
  b->deleted = 0;
  zv::CopyGbkField(b->name, sizeof b->name, name);
  zv::CopyGbkField(b->code, sizeof b->code, SlotCode(slot));
  b->memberCount = 0;
  b->baseSum = 0.0f;
  b->weighting = weighting;
  FlushView(b, sizeof *b);
  return slot;
}

// The slot is freed first. The sector's quote-table entry and key-wizard item go only after
// DeleteBlock succeeds and only while the quote table is open.
int CBlockStore::DeleteBlockAndStock(const char* code) {
  if (!DeleteBlock(code)) return 0;
  if (m_pDoc && m_pDoc->m_stockData.IsOpen()) {
    StockRecord* s = nullptr;
    if (m_pDoc->m_stockData.FindStock(code, s, KIND_SECTOR)) {
      if (m_wizard) m_wizard->RemoveKeyWizardItem(code, KIND_SECTOR);
      m_pDoc->m_stockData.DeleteStock(code, KIND_SECTOR);
    }
  }
  return 1;
}

// Builds a sector from an exported member file at folder/name, or in the store folder when folder
// is empty. A live sector of the same name is deleted first, so the name is replaced rather than
// refused. Returns 1 with the new slot even when the file is missing or no member joins.
int CBlockStore::CreateBlock(const std::string& folder, const std::string& name, BlockRecord*& out, int weighting) {
  out = nullptr;
  if (!m_file.IsOpen() || !CheckBlockName(name)) return 0;
  BlockRecord* old = nullptr;
  if (FindBlockByName(old, name.c_str())) {
    std::string oldCode = zv::FieldString(old->code, sizeof old->code);
    DeleteBlockAndStock(oldCode.c_str());
  }
  const int slot = TakeNewSlot(name, weighting);
  if (slot < 0) return 0;
  const std::string code = SlotCode(slot);
  std::string data;
  // Appended, not converted: a GBK trail byte of the name may be 0x5C.
  const std::string path = (folder.empty() ? zv::StorePath("") : folder + "/") + name;
  if (zv::ReadWholeFile(path, data) && data.size() >= 4 && m_pDoc && m_pDoc->m_stockData.IsOpen()) {
    int32_t count = 0;
    std::memcpy(&count, data.data(), 4);
    // The count in the first four bytes is believed only up to the entries present. For example,
    // count 5 with room for 2 entries reads 2, and a negative count reads none.
    const size_t present = (data.size() - 4) / sizeof(BlockExportEntry);
    const size_t n = count < 0 ? 0 : std::min(static_cast<size_t>(count), present);
    for (size_t i = 0; i < n; ++i) {
      BlockExportEntry e;
      std::memcpy(&e, data.data() + 4 + i * sizeof e, sizeof e);
      std::string c(e.code, strnlen(e.code, sizeof e.code));
      while (!c.empty() && c.back() == ' ') c.pop_back();
      StockRecord* s = nullptr;
      BaseInfoRecord* info = nullptr;
      // A member joins only when the quote table knows it and has base info for it.
      if (c.empty() || !m_pDoc->m_stockData.FindStock(c.c_str(), s, e.kind)) continue;
      if (!m_pDoc->m_stockData.FindBaseInfo(c.c_str(), e.kind, info)) continue;
      AddStockToBlock(s, code.c_str());
    }
  }
  out = Slot(slot);
  return 1;
}

// Unlike CreateBlock, a duplicate name is refused. Members are added, the sector gets a
// quote-table entry and key-wizard item, and RecalcBlockHistory runs with progress; codeOut
// receives the new code.
int CBlockStore::AddNewBlock(const std::string& name, int weighting, const std::vector<StockListItem>& members,
                             std::string* codeOut, zv::IProgress* progress) {
  if (!m_file.IsOpen() || !CheckBlockName(name)) return 0;
  if (weighting < 0 || weighting > 2) {
    Tell("板块权重设置不正确!");
    return 0;
  }
  if (BlockNameExists(name.c_str())) {
    Tell("该板块名称已经存在，请换一个名称!");
    return 0;
  }
  const int slot = TakeNewSlot(name, weighting);
  if (slot < 0) return 0;
  const std::string code = SlotCode(slot);
  // Members without a record are counted first, so the file grows at most once before any of them
  // is added.
  int missing = 0;
  for (const StockListItem& m : members) {
    BlockStockRecord* r = nullptr;
    if (!FindBlockStock(m.code, m.kind, r)) ++missing;
  }
  ReserveStocks(missing);
  if (m_pDoc && m_pDoc->m_stockData.IsOpen()) {
    CRealTimeData& table = m_pDoc->m_stockData;
    for (const StockListItem& m : members) {
      StockRecord* s = nullptr;
      if (table.FindStock(m.code, s, m.kind) && s) AddStockToBlock(s, code.c_str());
    }
    StockRecord* p = nullptr;
    if (table.FindOrAddStock(code.c_str(), p, KIND_SECTOR) && p) {
      zv::CopyGbkField(p->name, sizeof p->name, name);
      std::string pinyin = m_wizard ? m_wizard->GetPinyinInitials(name) : std::string();
      zv::CopyGbkField(p->pinyin, sizeof p->pinyin, pinyin);
      if (m_wizard) m_wizard->AddKeyWizardItem(code, KIND_SECTOR, zv::FieldString(p->name, sizeof p->name), pinyin);
    }
  }
  RecalcBlockHistory(code.c_str(), progress);
  if (codeOut) *codeOut = code;
  return 1;
}

// Replaces a live sector's name, weighting and whole member list. BlockNameExists gets the code,
// so the sector's own name is not a clash.
int CBlockStore::UpdateBlock(const char* code, const std::string& name, int weighting,
                             const std::vector<StockListItem>& members, zv::IProgress* progress) {
  BlockRecord* b = nullptr;
  if (!m_file.IsOpen() || !code || !FindBlockByCode(b, code)) {
    Tell("该板块不存在");
    return 0;
  }
  if (!CheckBlockName(name)) return 0;
  if (weighting < 0 || weighting > 2) {
    Tell("板块权重设置不正确!");
    return 0;
  }
  if (BlockNameExists(name.c_str(), code)) {
    Tell("请选择正确板块名称! 板块名称不能重复");
    return 0;
  }
  if (!m_pDoc || !m_pDoc->m_stockData.IsOpen()) return 0;
  CRealTimeData& table = m_pDoc->m_stockData;
  const int slot = CodeToNumber(code);
  // Every member is checked before anything is written: the member list is replaced whole or
  // not at all.
  std::vector<StockRecord*> stocks;
  int missing = 0;
  for (const StockListItem& m : members) {
    const std::string label = zv::FieldString(m.code, sizeof m.code);
    StockRecord* s = nullptr;
    BaseInfoRecord* info = nullptr;
    if (!table.FindStock(m.code, s, m.kind) || !s) {
      Tell(label + " 不在股票代码表中，板块没有修改!");
      return 0;
    }
    if (!IsBlockableKind(s->kind)) {
      Tell("指数类将不能增加到板块中!", zv::PI_WARNING, "窗口操作提示");
      return 0;
    }
    if (!table.FindBaseInfo(m.code, m.kind, info) || !info) {
      Tell(label + " 暂时没有财务数据，无法添加到板块！");
      return 0;
    }
    // A stock listed twice is taken once.
    if (std::find(stocks.begin(), stocks.end(), s) != stocks.end()) continue;
    BlockStockRecord* r = nullptr;
    if (!FindBlockStock(m.code, m.kind, r)) {
      ++missing;
    } else if (!InSectorList(*r, slot) && r->sectors[kMaxSectorsPerStock - 1] != kNoEntry) {
      Tell(label + " 所属板块已达63个，不能再增加到其他板块中!");
      return 0;
    }
    stocks.push_back(s);
  }
  // Growing the file re-maps it: done before any record pointer is taken for the writes.
  if (!ReserveStocks(missing)) return 0;
  b = Slot(slot);
  // The slot is taken out of every record, then count and base sum are reset and each checked
  // member is added again. This recomputes baseSum from current share counts and base prices.
  for (int32_t i : m_pStockPoint) {
    BlockStockRecord& r = *RecordNo(i);
    if (TakeFromSectorList(r, slot)) FlushView(&r, kRecordBytes);
  }
  zv::CopyGbkField(b->name, sizeof b->name, name);
  b->weighting = weighting;
  b->memberCount = 0;
  b->baseSum = 0.0f;
  FlushView(b, sizeof *b);
  int added = 0;
  for (StockRecord* s : stocks) added += AddStockToBlock(s, code);
  // added sums AddStockToBlock results, 1 for each member that joined.
  if (added != static_cast<int>(stocks.size())) Log("UpdateBlock: a checked member was refused");

  StockRecord* p = nullptr;
  if (table.FindOrAddStock(code, p, KIND_SECTOR) && p) {
    const std::string pinyin = m_wizard ? m_wizard->GetPinyinInitials(name) : std::string();
    zv::CopyGbkField(p->name, sizeof p->name, name);
    zv::CopyGbkField(p->pinyin, sizeof p->pinyin, pinyin);
    if (m_wizard) {
      m_wizard->RemoveKeyWizardItem(code, KIND_SECTOR);
      m_wizard->AddKeyWizardItem(code, KIND_SECTOR, zv::FieldString(p->name, sizeof p->name), pinyin);
    }
  }
  RecalcBlockHistory(code, progress);
  return 1;
}

CKlineFileSet* CBlockStore::KlineFiles() const { return m_pDoc ? &m_pDoc->KlineFiles() : nullptr; }

// Removes the slot from every member's list, flags it deleted and clears the sector's stored
// klines for both flag values. Count and sums stay until the slot is reused. An already deleted
// slot is accepted too, because GetBlockByCode does not check liveness.
int CBlockStore::DeleteBlock(const char* code) {
  BlockRecord* b = nullptr;
  if (!GetBlockByCode(b, code)) return 0;
  const int slot = CodeToNumber(code);
  for (int32_t i : m_pStockPoint) TakeFromSectorList(*RecordNo(i), slot);
  b->deleted = 1;
  const std::string c = zv::FieldString(b->code, sizeof b->code);
  if (CKlineFileSet* klines = KlineFiles()) {
    ClearKlines(*klines, c, KIND_SECTOR, true);
    ClearKlines(*klines, c, KIND_SECTOR, false);
  }
  FlushView();
  return 1;
}

// Maps a code to its slot without checking that the slot is live. The code must be 3 to 13
// characters, every character after the first two must be a digit, and CodeToNumber must land
// inside the slot array.
int CBlockStore::GetBlockByCode(BlockRecord*& out, const char* code) {
  out = nullptr;
  if (!m_file.IsOpen() || !code) return 0;
  const size_t len = strnlen(code, 16);
  if (len < 3 || len > 13) return 0;
  for (size_t i = 2; i < len; ++i)
    if (code[i] < '0' || code[i] > '9') return 0;
  const int n = CodeToNumber(code);
  if (n < 0 || n >= kMaxBlocks) return 0;
  out = Slot(n);
  return 1;
}

// Returns the first live slot, in slot order, that match accepts, or null when none does.
BlockRecord* CBlockStore::FindLiveSlot(const std::function<bool(const BlockRecord&)>& match) {
  const int end = SlotScanEnd();
  for (int i = 0; i < end; ++i) {
    BlockRecord* b = Slot(i);
    if (SlotLive(*b) && match(*b)) return b;
  }
  return nullptr;
}

int CBlockStore::FindBlockByCode(BlockRecord*& out, const char* code) {
  out = code ? FindLiveSlot([&](const BlockRecord& b) { return std::strncmp(b.code, code, sizeof b.code) == 0; })
             : nullptr;
  return out ? 1 : 0;
}

int CBlockStore::FindBlockByName(BlockRecord*& out, const char* name) {
  out = name ? FindLiveSlot([&](const BlockRecord& b) { return std::strncmp(b.name, name, sizeof b.name) == 0; })
             : nullptr;
  return out ? 1 : 0;
}

// With code given, the sector with that code is not counted, so a sector may keep its own name.
bool CBlockStore::BlockNameExists(const char* name, const char* code) {
  return name && FindLiveSlot([&](const BlockRecord& b) {
           return std::strncmp(b.name, name, sizeof b.name) == 0 && (!code || std::strncmp(b.code, code, sizeof b.code) != 0);
         });
}

int CBlockStore::GetBlockCount() {
  int n = 0;
  const int end = SlotScanEnd();
  for (int i = 0; i < end; ++i) n += SlotLive(*Slot(i));
  return n;
}

// n is a zero-based index among live slots: it counts down at each live slot, and the slot where
// it reaches 0 is returned. A negative n gives null.
BlockRecord* CBlockStore::GetBlockAt(int n) {
  const int end = SlotScanEnd();
  for (int i = 0; i < end && n >= 0; ++i) {
    BlockRecord* b = Slot(i);
    if (SlotLive(*b) && n-- == 0) return b;
  }
  return nullptr;
}

// Appends to out without clearing it.
void CBlockStore::GetBlockCodeList(std::vector<std::string>& out) {
  const int end = SlotScanEnd();
  for (int i = 0; i < end; ++i)
    if (SlotLive(*Slot(i))) out.push_back(zv::FieldString(Slot(i)->code, sizeof Slot(i)->code));
}

void CBlockStore::GetBlockNameList(std::vector<std::string>& out) {
  const int end = SlotScanEnd();
  for (int i = 0; i < end; ++i)
    if (SlotLive(*Slot(i))) out.push_back(zv::FieldString(Slot(i)->name, sizeof Slot(i)->name));
}

int CBlockStore::GetBlockStockCount(const char* code) {
  BlockRecord* b = nullptr;
  return GetBlockByCode(b, code) ? b->memberCount : 0;
}

// Sums members' current base-info shares for the sector's weighting: total shares, B or tradable A
// shares by kind, or 1 per member. Members without base info are left out.
float CBlockStore::GetBlockWeightTotal(const char* code) {
  BlockRecord* b = nullptr;
  if (!GetBlockByCode(b, code) || !m_pDoc) return 0.0f;
  const int slot = CodeToNumber(code);
  float total = 0.0f;
  for (int32_t i : m_pStockPoint) {
    const BlockStockRecord* r = RecordNo(i);
    if (!InSectorList(*r, slot)) continue;
    const int kind = PrefixToKind(std::string_view(r->key, 2));
    BaseInfoRecord* info = nullptr;
    if (!m_pDoc->m_stockData.FindBaseInfo(r->key + 2, kind, info) || !info) continue;
    switch (b->weighting) {
      case 0: total += info->fin.totalShares; break;
      case 1: total += IsBShareKind(kind) ? info->fin.bShares : info->fin.tradableAShares; break;
      case 2: total += 1.0f; break;
      default: break;
    }
  }
  return total;
}

// Gives each live sector that has no quote-table entry one, with its name, pinyin initials and a
// key-wizard item; existing entries are left as they are.
void CBlockStore::SyncBlocksToQuotes() {
  if (!m_file.IsOpen() || !m_pDoc || !m_pDoc->m_stockData.IsOpen()) return;
  CRealTimeData& table = m_pDoc->m_stockData;
  std::vector<LiveSector> live;
  LiveSectors(live);
  for (const LiveSector& s : live) {
    StockRecord* rec = nullptr;
    if (table.FindStock(s.code.c_str(), rec, KIND_SECTOR)) continue;
    if (!table.FindOrAddStock(s.code.c_str(), rec, KIND_SECTOR) || !rec) continue;
    zv::CopyGbkField(rec->name, sizeof rec->name, s.name);
    std::string pinyin;
    if (!s.name.empty() && m_wizard) pinyin = m_wizard->GetPinyinInitials(s.name);
    zv::CopyGbkField(rec->pinyin, sizeof rec->pinyin, pinyin);
    if (m_wizard) m_wizard->AddKeyWizardItem(s.code, KIND_SECTOR, zv::FieldString(rec->name, sizeof rec->name), pinyin);
  }
}

// ---------------------------------------------------------------------------------------
// Members

// Base of a joining stock: the close of its second stored day bar; a stock with fewer bars
// takes its last close, else its current price; -1 when none is known.
float CBlockStore::BasePriceOf(const char* code, int kind, const StockRecord* stock) {
  float close = -1.0f;
  if (CKlineFileSet* klines = KlineFiles()) {
    if (ReadKlineAt(*klines, code, kind, true, 1, &close) != -1 && close > 0.0f) return close;
    const float last = GetLastClose(*klines, code, kind);
    if (last > 0.0f) return last;
  }
  if (stock && stock->price > 0.0f) return stock->price;
  if (stock && stock->prevClose > 0.0f) return stock->prevClose;
  return -1.0f;
}

// Needs the stock's base info. Gives it a record if it has none, takes the first free entry of its
// sector list, and grows the sector's count and base sum. Joining a second time returns 1 with
// nothing changed.
int CBlockStore::AddStockToBlock(StockRecord* stock, const char* blockCode) {
  if (!stock || !m_file.IsOpen()) return 0;
  if (!IsBlockableKind(stock->kind)) {
    Tell("指数类将不能增加到板块中!", zv::PI_WARNING, "窗口操作提示");
    return 0;
  }
  BlockRecord* b = nullptr;
  if (!GetBlockByCode(b, blockCode) || !SlotLive(*b)) {
    Tell("板块代码不正确! 不能从该板块中增加股票");
    return 0;
  }
  const int slot = CodeToNumber(blockCode);
  const std::string code = zv::FieldString(stock->code, sizeof stock->code);
  BaseInfoRecord* info = nullptr;
  if (!m_pDoc || !m_pDoc->m_stockData.FindBaseInfo(code.c_str(), stock->kind, info) || !info) return 0;
  BlockStockRecord* r = nullptr;
  if (!FindOrInsertBlockStock(code.c_str(), stock->kind, r)) {
    Tell("插入股票时不正确! 不能增加股票");
    return 0;
  }
  b = Slot(slot);  // the file may have grown
  if (InSectorList(*r, slot)) return 1;
  int j = 0;
  while (j < kMaxSectorsPerStock && r->sectors[j] != kNoEntry) ++j;
  if (j == kMaxSectorsPerStock) {
    Tell("该股票所属板块已达63个，不能再增加到其他板块中!");
    return 0;
  }
  r->sectors[j] = static_cast<uint16_t>(slot);
  r->reserved1 = 0;
  // Share counts and base price are refreshed on each join and shared by all the stock's sectors.
  r->totalShares = info->fin.totalShares;
  r->circulatingShares = IsBShareKind(stock->kind) ? info->fin.bShares : info->fin.tradableAShares;
  r->basePrice = BasePriceOf(code.c_str(), stock->kind, stock);
  SetLink(stock, r);
  // A member without a base stays out of the base sum until it has one.
  if (r->basePrice > 0.0f) b->baseSum += r->basePrice * WeightOf(*r, b->weighting);
  ++b->memberCount;
  FlushView(r, kRecordBytes);
  FlushView(b, sizeof *b);
  return 1;
}

// Subtracts the member's weighted base the way AddStockToBlock added it, using the record's
// current values. Returns 1 also when the stock was not a member, and 0 for a bad sector code or
// no record.
int CBlockStore::RemoveStockFromBlock(const char* code, int kind, const char* blockCode) {
  BlockRecord* b = nullptr;
  if (!GetBlockByCode(b, blockCode)) {
    Tell("板块代码不正确! 不能从该板块中删除股票");
    return 0;
  }
  BlockStockRecord* r = nullptr;
  if (!FindBlockStock(code, kind, r)) return 0;
  if (TakeFromSectorList(*r, CodeToNumber(blockCode))) {
    if (r->basePrice > 0.0f) b->baseSum -= r->basePrice * WeightOf(*r, b->weighting);
    --b->memberCount;
    FlushView(r, kRecordBytes);
    FlushView(b, sizeof *b);
  }
  return 1;
}

// Appends members in key order; an invalid code returns 1 with nothing added.
int CBlockStore::GetStocksOfBlock(std::vector<StockListItem>& out, const char* blockCode) {
  BlockRecord* b = nullptr;
  if (!GetBlockByCode(b, blockCode)) return 1;
  const int slot = CodeToNumber(blockCode);
  for (int32_t i : m_pStockPoint) {
    const BlockStockRecord* r = RecordNo(i);
    if (InSectorList(*r, slot))
      out.push_back(MakeItem(r->key + 2, PrefixToKind(std::string_view(r->key, 2))));
  }
  return 1;
}

int CBlockStore::GetStocksOfBlockByName(std::vector<StockListItem>& out, const char* name) {
  BlockRecord* b = nullptr;
  if (!FindBlockByName(b, name)) return 0;
  return GetStocksOfBlock(out, zv::FieldString(b->code, sizeof b->code).c_str());
}

// key is the full prefixed key. Each sector entry is turned back into a code by SlotCode and
// looked up among live sectors. Each item carries the name, cut to 79 GBK bytes, with memberCount
// in its kind field.
int CBlockStore::GetBlocksOfStock(std::vector<StockListItem>& out, const char* key) {
  if (!m_file.IsOpen() || !key) return 0;
  bool found;
  int pos = SearchKey(key, found);
  if (!found) return 0;
  const BlockStockRecord* r = RecordNo(m_pStockPoint[static_cast<size_t>(pos)]);
  for (int j = 0; j < kMaxSectorsPerStock && r->sectors[j] != kNoEntry; ++j) {
    BlockRecord* b = nullptr;
    if (FindBlockByCode(b, SlotCode(r->sectors[j]).c_str()))
      out.push_back(MakeItem(zv::FieldString(b->name, sizeof b->name).substr(0, zv::GbkPrefixLength(
                                 zv::FieldString(b->name, sizeof b->name), 79)),
                             b->memberCount));
  }
  return 1;
}

// ---------------------------------------------------------------------------------------
// Watch marks

int CBlockStore::SetChooseMark(const char* code, int kind) {
  BlockStockRecord* r = nullptr;
  if (!FindOrInsertBlockStock(code, kind, r)) return 0;
  r->reserved1 = 0;
  r->watchMark = kWatched;
  FlushView(r, kRecordBytes);
  StockRecord* s = nullptr;
  if (m_pDoc && m_pDoc->m_stockData.IsOpen() && m_pDoc->m_stockData.FindStock(code, s, kind)) SetLink(s, r);
  return 1;
}

// Returns 1 whatever SetChooseMark or AddChooseStockXml do.
int CBlockStore::AddChooseStock(const char* code, int kind, const std::string& list) {
  SetChooseMark(code, kind);
  AddChooseStockXml(code, kind, list);
  return 1;
}

// Clears marks in the store only; the XML lists stay as they are.
void CBlockStore::ClearChooseMarks() {
  if (!m_file.IsOpen()) return;
  for (int32_t i : m_pStockPoint) RecordNo(i)->watchMark = kNoEntry;
  FlushView();
}

// Clears the mark, removes the code from every XML list and tells the sync service, if there is
// one, with 0.
int CBlockStore::RemoveChooseStock(const char* code, int kind) {
  BlockStockRecord* r = nullptr;
  if (FindBlockStock(code, kind, r)) {
    r->watchMark = kNoEntry;
    FlushView(r, kRecordBytes);
  }
  RemoveChooseStockAllXml(code);
  if (m_sync) m_sync->SendCloudStock(code, kind, 0);
  return 1;
}

// One mark serves all lists, so it is cleared only when no other list still holds the code.
int CBlockStore::RemoveChooseStockFromList(const char* code, int kind, const std::string& list) {
  RemoveChooseStockXml(code, list);
  std::vector<std::string> names;
  GetChooseListNames(names);
  bool elsewhere = false;
  for (const std::string& n : names) {
    if (n == list) continue;
    std::vector<std::string> codes;
    GetChooseStockCodes(n, codes);
    if (CodeInArray(code, codes)) {
      elsewhere = true;
      break;
    }
  }
  if (!elsewhere) {
    BlockStockRecord* r = nullptr;
    if (FindBlockStock(code, kind, r)) {
      r->watchMark = kNoEntry;
      FlushView(r, kRecordBytes);
    }
  }
  return 1;
}

int CBlockStore::GetChooseMarkCount() {
  int n = 0;
  for (int32_t i : m_pStockPoint) n += RecordNo(i)->watchMark == kWatched;
  return n;
}

// Counts watched records whose code, without prefix, is in the list; one code marked under two
// kinds counts twice.
int CBlockStore::GetChooseStockCount(const std::string& list) {
  std::vector<std::string> codes;
  GetChooseStockCodes(list, codes);
  int n = 0;
  for (int32_t i : m_pStockPoint) {
    const BlockStockRecord* r = RecordNo(i);
    n += r->watchMark == kWatched && CodeInArray(r->key + 2, codes);
  }
  return n;
}

void CBlockStore::GetChooseMarkedStocks(std::vector<StockListItem>& out) {
  for (int32_t i : m_pStockPoint) {
    const BlockStockRecord* r = RecordNo(i);
    if (r->watchMark == kWatched) out.push_back(MakeItem(r->key + 2, PrefixToKind(std::string_view(r->key, 2))));
  }
}

int CBlockStore::GetStockArrayXML(const std::string& list, std::vector<StockListItem>& out) {
  std::vector<ChooseList> lists;
  const ChooseList* found = nullptr;
  if (ReadChooseLists(lists))
    for (const ChooseList& l : lists)
      if (l.name == list) {
        found = &l;
        break;
      }
  const size_t n = found ? found->stocks.size() : 0;
  // GetStockArrayXML：%s,%d
  Log(zv::Utf8ToGbk("GetStockArrayXML：") + list + "," + std::to_string(n));
  if (n == 0) return 0;
  // The list as the file holds it, in its order and with its kinds, one row a code: the watch
  // marks are no guide (a renamed list's stocks lose theirs when the server's older copy comes
  // back, and one code may be marked under two kinds).
  std::vector<std::string> listed;
  for (const ChooseStock& s : found->stocks) {
    // Checking the codes already taken keeps the first kind of a code listed twice.
    if (CodeInArray(s.code, listed)) continue;
    listed.push_back(s.code);
    out.push_back(MakeItem(s.code, s.kind));
  }
  return 1;
}

// Exact string match, in a linear scan over codes.
bool CBlockStore::CodeInArray(const std::string& code, const std::vector<std::string>& codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}
