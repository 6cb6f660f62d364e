#pragma once
// Tick files: the live "Data\sh\tick.dat" and "Data\sz\tick.dat" and the day history files
// "data\historysh\YYYYMMDD.hst" / "data\historysz\YYYYMMDD.hst", in one block format: a 16-byte
// head, 4096 index entries of 80 bytes, then blocks of 240 packed ticks.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "datastore/files/marketdatafile.h"
#include "datastore/files/ticklist.h"
#include "datastore/records.h"
#include "platform/notice.h"

class IPeriodContext;

namespace zv {
class IProgress;
}

constexpr int TICK_INDEX_ENTRIES = 4096;          // the data area starts behind these
constexpr int TICK_BLOCK_SLOTS = 32;              // block numbers per symbol
constexpr int TICKS_PER_BLOCK = 240;
constexpr int TICK_MAX_PER_SYMBOL = TICK_BLOCK_SLOTS * TICKS_PER_BLOCK;  // 7680
constexpr int64_t TICK_DATA_OFFSET = 16 + TICK_INDEX_ENTRIES * 80;       // 327,696
constexpr int64_t TICK_BLOCK_BYTES = TICKS_PER_BLOCK * 32;              // 7,680
constexpr uint8_t TICK_NO_PRICE = 127;

class CTickDataFile : public CMarketDataFile {
 public:
  CTickDataFile(uint16_t market, bool canCreate);
  ~CTickDataFile() override;

  // Opens and validates (or initialises) the file; false when a file that may not be created
  // is missing or the open fails. truncate empties an existing file first.
  bool Open(const std::string& path, unsigned openFlags = 0, int* osError = nullptr, bool truncate = false) override;
  bool Close() override;

  // Entry number of the code (a new entry for a missing symbol), copied into entry; -1 when the
  // index is full, the file is not open, or it is open for reading and lacks the symbol.
  int FindIndexEntry(const std::string& code, TickIndexEntry& entry);
  bool WriteIndexEntry(int n, const TickIndexEntry& entry);
  // Writes the tick after the entry's last one and raises its count (the caller writes the
  // entry back). False for a bad symbol, a symbol whose 32 blocks are full, or a failed write.
  bool AppendTick(TickIndexEntry& entry, const TickRecord& tick);
  // Packs the record into a tick of its symbol; reset starts the symbol's ticks anew. An
  // index's tick carries the market's rising and falling counts of periods (none without).
  bool WriteTick(StockRecord& record, bool reset, IPeriodContext* periods = nullptr);
  // Adds the ticks the list does not hold yet at its head; the list's size (0 for a bad code).
  int ReadNewTicks(const std::string& code, TickList& list, bool emptyFirst);
  int ReadTicks(const std::string& code, TickList& list, bool emptyFirst) {
    return ReadNewTicks(code, list, emptyFirst);
  }
  // The symbol's ticks oldest first into out (its room is kept for the next call), those
  // without a price passed over as ReadNewTicks does; the count (0 for a bad or unknown code).
  int ReadTicksOldestFirst(const std::string& code, std::vector<TickRecord>& out);
  int GetSymbolTickCount(const std::string& code);
  void ClearAll();

  uint16_t GetMarket() const { return m_market; }
  // The symbols of entries 0..count-1 in index order.
  std::vector<std::string> Symbols();

 private:
  bool Initialise();
  void BuildSymbolMap();
  bool ReadEntry(int n, TickIndexEntry& entry);
  // Entries as this object last read or wrote them.
  void Remember(int n, const TickIndexEntry& entry);
  bool WrittenEntry(int n, TickIndexEntry& entry);
  bool WriteEntryAt(int n, const TickIndexEntry& entry);
  bool PutEntry(int n, const TickIndexEntry& entry);
  void MapIndex();
  void UnmapIndex();
  void ReportOnce(const std::string& symbol, const char* what);
  // Reads the entry's ticks from..count-1 a block's run at a time into room(i) (space for the
  // run starting at tick i), then hands took(first, got) what came; stops at a missing block or
  // where the file is cut short. The tick number reached.
  template <class Room, class Took>
  int ReadTickRuns(const TickIndexEntry& e, int from, int count, Room room, Took took);

  uint16_t m_market;
  bool m_bCanCreate;
  int m_entryCount = 0;   // mirrors the head while open
  int m_blockCount = 0;
  std::set<std::string> m_reported;  // symbols already reported as refused
  std::vector<TickIndexEntry> m_entries;
  std::vector<uint8_t> m_known;
  uint8_t* m_index = nullptr;  // the head and index area, mapped shared; null when not mapped
};

// Direction 1 packs the record into the tick; any other unpacks the tick into the record.
void ConvertTickRecord(StockRecord& record, TickRecord& tick, int direction, const TickRecord* previous,
                       IPeriodContext* periods = nullptr);
// The queue levels of a stored tick as ConvertTickRecord unpacks them, into twelve floats: bid
// 1..3 prices, bid 1..3 volumes, ask 1..3 prices, ask 1..3 volumes.
void UnpackTickLevels(const TickRecord& tick, float out[12]);
// Deal volume of the tick against the previous one; side +1 buy, -1 sell, 0 neither.
float CalcTickDeal(const TickRecord& tick, const TickRecord* previous, int& side);

// The two live tick files of one data root. A document owns the set of its root; a tool or a
// test that reads or writes live ticks without a document owns one of its own.
class CTickFileSet {
 public:
  CTickFileSet() = default;
  ~CTickFileSet();
  CTickFileSet(const CTickFileSet&) = delete;
  CTickFileSet& operator=(const CTickFileSet&) = delete;
  // Opens both files under the data root; false when one could not be opened (its message
  // in notices).
  bool Open(zv::Notices* notices = nullptr);
  // False when a file could not be closed cleanly.
  bool Close();
  // Shenzhen's file for the Shenzhen kinds, Shanghai's for the others; null while not open.
  CTickDataFile* File(int kind) const;
  CTickDataFile* MarketFile(bool shanghai) const { return shanghai ? m_sh.get() : m_sz.get(); }
  // Where the files' messages go (CMarketDataFile::SetTeller), for the files opened after.
  void SetTeller(std::function<void(const zv::Notice&)> teller) { m_teller = std::move(teller); }
  // Read-only (for commands that only read): the files open as OpenTickFile's do and a missing
  // one is not created (it stays null). Set before Open.
  void SetReadOnly(bool on) { m_readOnly = on; }

 private:
  std::unique_ptr<CTickDataFile> m_sh, m_sz;
  std::function<void(const zv::Notice&)> m_teller;
  bool m_readOnly = false;
};
// The set's live file of the kind's market (null while not open); code is not consulted.
CTickDataFile* GetTickFile(const CTickFileSet& set, const std::string& code, int kind);
// The code's tick count in the set's live file of its kind's market; 0 while not open.
int GetLiveTickCount(const CTickFileSet& set, const std::string& code, int kind);
// A new open file on the history file of the market and date ("%Y%m%d"), or on the live file
// when live, for reading only (it adds no symbol; a damaged file is repaired in memory, or not
// opened, and never set aside); null when it does not exist or does not open. The caller
// deletes it.
CTickDataFile* OpenTickFile(const std::string& date, bool shanghai, bool live);
// Writes today's history file of the market from the set's live file, keeping the history days
// the periods' settings ask for.
bool PrepareHistoryTickFile(const CTickFileSet& set, bool shanghai, IPeriodContext& periods, zv::IProgress* progress);
