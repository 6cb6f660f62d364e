#pragma once
// The K-line files: one per market and base period (day, five minutes). A header, an index
// of 64-byte entries (one per symbol, each listing up to 26 blocks), and blocks of 240 bars.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "datastore/document/indexsymbols.h"
#include "datastore/files/marketdatafile.h"
#include "datastore/records.h"
#include "platform/notice.h"

constexpr int KLINE_MAX_BLOCKS = 26;
constexpr uint16_t KLINE_NO_BLOCK = 0xFFFF;
constexpr int KLINE_BLOCK_RECORDS = DATAFILE_RECORDS_PER_BLOCK;
constexpr int KLINE_BLOCK_BYTES = KLINE_BLOCK_RECORDS * static_cast<int>(sizeof(KlineRecord));  // 7680
constexpr int64_t KLINE_INDEX_OFFSET = sizeof(DataFileHeader);
constexpr int64_t KLINE_DATA_OFFSET = KLINE_INDEX_OFFSET + int64_t{DATAFILE_INDEX_CAPACITY} * 64;  // 262160
constexpr int KLINE_MAX_BLOCKS_USED = DATAFILE_INDEX_CAPACITY * KLINE_MAX_BLOCKS;                // 106496
constexpr int KLINE_GROW_STEP = KLINE_BLOCK_BYTES / 64;                                           // 120 entries
constexpr int KLINE_RETENTION_UNLIMITED = 60000;
static_assert(KLINE_DATA_OFFSET == 262160 && KLINE_BLOCK_BYTES == 7680 && KLINE_GROW_STEP == 120);

constexpr int KLINE_FILE_DAY = 0;
constexpr int KLINE_FILE_MIN5 = 1;

// Day number (Beijing day) of a time when byDay, else the time itself.
int GetDayNumber(int time, bool byDay);
// Position of a time in an ascending array of count >= 1 bars: the bar with an equal key
// (isNew false), the first bar with a greater key (isNew true), 0 before the first bar and -1
// after the last (isNew true).
int FindKlinePos(const int* time, const KlineRecord* records, int count, bool* isNew, bool byDay);
// A buy part above the volume, or below 1 without being 0, becomes volume / 2.
void RepairBuyVolumes(KlineRecord* records, int count);

// K-line arrays passed between the stores and their callers: plain storage from the global
// operator new, so any of them may free and replace an array it is given.
KlineRecord* AllocKlines(int count);
void FreeKlines(KlineRecord* records);

// The symbol as stored, or "" when it does not conform (digits only, the second character
// may also be an upper-case letter; 4 or 6 characters).
std::string NormalizeSymbol(const std::string& symbol);

class CKlineFileSet;

// The stock table as compaction sees it: the codes of one kind, in table order. Without it, or
// when it lists no stock of a file's market, a compaction leaves the file as it is.
using KlineStockCodesFn = std::function<std::vector<std::string>(int kind)>;

// What compactions dropped: the series of stocks the table does not list, and their bars.
struct KlineCompactDrop {
  int stocks = 0;
  int64_t bars = 0;
};

class CKlineDataFile : public CMarketDataFile {
 public:
  CKlineDataFile(int fileKind, uint16_t market);
  ~CKlineDataFile() override;

  // Opens or creates the file (truncate empties it first), then validates and repairs the
  // header and index. A file whose header is impossible is kept aside and replaced by a new one
  // (the user is told). A repair that cuts bars first keeps a copy aside and is told (Tell);
  // when no copy can be kept the file is refused.
  bool Open(const std::string& path, unsigned openFlags = 0, int* osError = nullptr, bool truncate = false) override;
  // A reader's open: the file is opened for reading only and nothing is ever written; a
  // missing file is refused without a message, a damaged one with one (Tell), one too short for
  // a bar reads as empty. The entries in use are read once, repaired in memory (what that
  // leaves out is told once), and serve every read.
  bool OpenForReading(const std::string& path);
  bool InitHeader();
  void BuildIndexMap();
  void FreeIndexMap();
  int LookupIndexEntry(const std::string& symbol);
  // Entry number (with a copy) of the symbol, created when missing; -1 when the symbol is
  // refused or the index is full.
  int FindIndexEntry(const std::string& symbol, KlineIndexEntry* out);
  int AddIndexEntry(const std::string& symbol, KlineIndexEntry* out);
  // The entry of the symbol for a reader; false when the symbol is refused or the index cannot
  // be read. A symbol the file lacks gets an empty entry, or only an empty series in memory
  // while the file only reads (SetReadOnlyReads).
  bool ReadEntryOf(const std::string& symbol, KlineIndexEntry* out);
  bool ReadIndexEntry(int n, KlineIndexEntry* out);
  bool WriteIndexEntry(int n, const KlineIndexEntry* entry);
  std::string GetEntrySymbol(int n);
  int GetBlocksPerStock() const;
  bool GrowIndex();
  // Keeps the entries of the stock table's symbols first; the others lose their symbols. The
  // file is replaced whole (a kill leaves it as it was or compacted). False when nothing was
  // compacted that should have been: a reader's file, no table (or one without a stock of the
  // file's market), or a failed write (the file is then as it was). What it dropped is added to
  // *dropped when given.
  bool CompactIndex(KlineCompactDrop* dropped = nullptr);
  // Removes copies that a compaction of the file at path left when it was killed.
  static void RemoveCompactionCopies(const std::string& path);
  // The set the file belongs to (its compaction and stock table); null for a file of its own.
  void SetFileSet(CKlineFileSet* set) { m_set = set; }
  // The stock table of a file of its own (a file of a set compacts with its set's).
  void SetStockSource(KlineStockCodesFn fn) { m_stockSource = std::move(fn); }
  // For commands that only read: reading a symbol the file lacks adds no entry for it. A set
  // sets it on its files.
  void SetReadOnlyReads(bool on) { m_readOnlyReads = on; }

  // Days of bars kept (the day or five-minute setting); 60000 means no limit.
  void SetRetentionDays(int days) { m_retentionDays = days; }
  int GetRetentionDays() const { return m_retentionDays; }
  int GetFileKind() const { return m_fileKind; }
  uint16_t GetMarket() const { return m_market; }
  int GetIndexCapacity() const { return m_nCapacity; }
  bool IsRepairPending() const { return m_bRepairPending; }

  // Series operations. Times are seconds since 1970. Output arrays come from AllocKlines.
  int FindTimePos(const KlineIndexEntry& entry, int time, bool* isNew);
  int ReadKlines(const std::string& symbol, KlineRecord** out, int count, int extra);
  int ReadKlineRange(const std::string& symbol, KlineRecord** out, int from, int to, int unused, int extra);
  int ReadKlinesBefore(const std::string& symbol, KlineRecord** out, int end, int count, int extra);
  int ReadKlinesOfEntry(int n, KlineRecord** out, int count);
  int ReadKlineRangeOfEntry(int n, KlineRecord** out, int from, int to, int extra);
  // Replaces the stored bars within the span the ascending bars cover (from the first one's
  // day or time to the last one's) by them; earlier and later bars remain. False when nothing
  // was written; the series is then as it was. Bars more than a day ahead of the clock are
  // written only when confirmFuture answers yes to "数据时间错误，是否继续写入？", asked once
  // before anything is written (unset: refused).
  bool WriteKlines(const std::string& symbol, KlineRecord* records, int count, const zv::Confirm& confirmFuture = {});
  // The series becomes the given bars (none: empty), as WriteKlines would store them in an
  // empty series; false leaves it as it was.
  bool ReplaceKlines(const std::string& symbol, KlineRecord* records, int count, const zv::Confirm& confirmFuture = {});
  bool DeleteKlineAt(const std::string& symbol, int index);
  bool DeleteKlineAtTime(const std::string& symbol, int time);

 private:
  CKlineFileSet* m_set = nullptr;
  KlineStockCodesFn m_stockSource;
  bool m_readOnlyReads = false;
  bool m_bRepairPending = true;
  int m_fileKind;
  uint16_t m_market;
  int m_retentionDays = KLINE_RETENTION_UNLIMITED;

  bool ByDay() const { return m_fileKind == KLINE_FILE_DAY; }
  // Data blocks the index covers, one it covers only in part included (a capacity off the
  // growth steps, such as the largest, 16384).
  static int IndexBlocksOf(int capacity) {
    return (capacity - DATAFILE_INDEX_CAPACITY + KLINE_GROW_STEP - 1) / KLINE_GROW_STEP;
  }
  int IndexBlocks() const { return IndexBlocksOf(m_nCapacity); }
  static int64_t EntryOffset(int n) { return KLINE_INDEX_OFFSET + int64_t{n} * 64; }
  static int64_t RecordOffset(int block, int slot) {
    return KLINE_DATA_OFFSET + int64_t{block} * KLINE_BLOCK_BYTES + int64_t{slot} * 32;
  }
  static int ListedBlocks(const KlineIndexEntry& e);
  static int SeriesCount(const KlineIndexEntry& e);
  int HeldBars(const KlineIndexEntry& e, int present, int lastBlockRecords);
  bool KeepAsideAndRecreate(const std::string& path, int* osError);
  bool ReplaceWithIndex(const std::vector<KlineIndexEntry>& ordered, int32_t count);
  // The header rule of both opens: false when the header is cut short or cannot be a K-line
  // file's (magic, entries beyond the index, blocks out of range, a capacity that the file's
  // length or its entries deny); else *capacity (when given) gets the index capacity, the
  // initial one for a stored one out of range, and *entries (when given) the entries in use of
  // a file that holds a bar, fewer than the count when they could not be read.
  bool HeaderPossible(int* capacity, std::vector<KlineIndexEntry>* entries);
  // Repairs the entries in use as HeaderPossible read them; write puts the repair on disk, a
  // reader (write false) repairs in memory only. False when the entries were not all read, or
  // (write) when the repair cuts bars and no copy of the file can be kept aside.
  bool RepairIndex(std::vector<KlineIndexEntry>& entries, bool write);
  // A reader's symbol map and entries, repaired in memory; false (both empty) when the header
  // is impossible.
  bool LoadReaderIndex();
  bool SanitizeList(KlineIndexEntry* e);
  // Bars [pos, pos + n) of a series into dst, one call per contiguous run.
  bool ReadRun(const KlineIndexEntry& e, int pos, int n, KlineRecord* dst);
  bool WriteSeries(const std::string& symbol, KlineRecord* records, int count, const zv::Confirm& confirmFuture,
                   bool whole);
  // Makes the bars [0, keep) of cur followed by src[0, m) the series of entry n, whose entry
  // on disk is stored (cur is stored, or stored with its oldest blocks rotated behind); whole
  // blocks of the oldest bars go while the series needs more than maxBlocks.
  bool CommitSeries(int n, const KlineIndexEntry& stored, const KlineIndexEntry& cur, int keep, const KlineRecord* src,
                    int m, int maxBlocks);
  // A block for new bars that no reader follows: one of spares (the entry's own, past its
  // count), a free one, or a new one at the end of the file; *grown tells the last.
  int TakeBlock(std::vector<uint16_t>* spares, bool* grown);
  // Data blocks that no entry in use lists, found once and kept up to date by the writes.
  void FindFreeBlocks();
  void ForgetFreeBlocks() {
    m_freeKnown = false;
    m_freeBlocks.clear();
  }
  int KeyAt(const KlineIndexEntry& e, int pos, bool* ok);
  // Number of bars with a key below (lower) or not above (upper) the key; *keyAt gets the key
  // of the bar at that position when there is one.
  int SeriesBound(const KlineIndexEntry& e, int key, bool upper, int* keyAt = nullptr);
  bool DeleteAt(int n, KlineIndexEntry* e, const std::string& symbol, int index);
  // A main index's bars keep their breadth fields where a stock's buy volume is repaired: the
  // set's index symbols, the shipped ones for a file of its own or a set given none.
  bool IsMainIndex(const std::string& symbol) const;

 private:
  // While the files are read-only: the index entries read with the symbol map, so that a
  // reader takes a series with one read (its bars); valid while the file's write count is unchanged.
  std::vector<KlineIndexEntry> m_readerEntries;
  uint64_t m_readerWrites = 0;
  std::set<uint16_t> m_freeBlocks;
  bool m_freeKnown = false;
  // A reader tells what its repair in memory leaves out once per open, not at every rebuild.
  bool m_readerCutTold = false;
};

// The four K-line files of one data root. A document owns the set of its root, so documents of
// two roots each read their own bars; a tool, a bench or a test without a document owns one of
// its own. Whoever reads or writes bars is handed the set (or the periods that answer it).
class CKlineFileSet {
 public:
  CKlineFileSet() = default;
  ~CKlineFileSet();
  CKlineFileSet(const CKlineFileSet&) = delete;
  CKlineFileSet& operator=(const CKlineFileSet&) = delete;

  // Opens the files under the data root (zv::StorePath) that are not open; false when one
  // could not be opened (its message in notices; that file stays null). While the set is read-only
  // and none is open, the set is a reader's: each file opens (OpenForReading) at its first
  // use (UseFile), nothing is created.
  bool Open(zv::Notices* notices = nullptr);
  // False when a file could not be closed cleanly.
  bool Close();
  // The file as it stands, never opened here: Shenzhen for the kinds 3, 4, 5 and 7, Shanghai
  // for every other kind; null while not open, and a reader's file before its first use.
  CKlineDataFile* File(int kind, bool dayFile) const;
  CKlineDataFile* MarketFile(uint16_t market, bool dayFile) const;
  // Where that file lies in the data root.
  static std::string FilePath(uint16_t market, bool dayFile);
  // The file to read or write bars in: a reader's set opens it for reading at its first use
  // (one that cannot be opened stays, not open, and reads as empty); else as File.
  CKlineDataFile* UseFile(int kind, bool dayFile);
  CKlineDataFile* UseMarketFile(uint16_t market, bool dayFile);
  void SetRetention(int dayDays, int min5Days);
  // Compacts the day or five-minute files of the markets chosen; false when one of them is not
  // open or was not compacted. What the compacted files dropped is added to *dropped when given.
  bool Compact(bool shanghai, bool shenzhen, bool dayFiles, KlineCompactDrop* dropped = nullptr);
  void SetStockSource(KlineStockCodesFn fn) { m_stockSource = std::move(fn); }
  const KlineStockCodesFn& StockSource() const { return m_stockSource; }
  // For commands that only read (set before Open): the files open for reading at their first
  // use and reading a symbol they lack adds no entry for it.
  void SetReadOnly(bool on);
  bool ReadOnly() const { return m_readOnly; }
  // Where the files' messages go (CMarketDataFile::SetTeller), for those open and those opened later.
  void SetTeller(std::function<void(const zv::Notice&)> teller);
  // The index symbols of the document that owns the set (null: the shipped ones).
  void SetIndexSymbols(const IndexSymbols* indices) { m_indices = indices; }
  const IndexSymbols* Indices() const { return m_indices; }

 private:
  // Shanghai day, Shenzhen day, Shanghai five-minute, Shenzhen five-minute. A set opened for
  // reading (SetReadOnly) opens them at their first use.
  CKlineDataFile* m_files[4] = {nullptr, nullptr, nullptr, nullptr};
  bool m_readOnly = false;
  bool m_reading = false;
  int m_dayRetention = KLINE_RETENTION_UNLIMITED;
  int m_min5Retention = KLINE_RETENTION_UNLIMITED;
  KlineStockCodesFn m_stockSource;
  std::function<void(const zv::Notice&)> m_teller;
  const IndexSymbols* m_indices = nullptr;
};
