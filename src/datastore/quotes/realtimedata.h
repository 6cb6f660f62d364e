#pragma once
// The real-time stock table "cfg\stockdat.dat": every security with its latest quote, order
// book and minute entries, on a mapped file, with one sorted index per stock kind in memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datastore/quotes/baseinfo.h"
#include "datastore/quotes/hooks.h"
#include "datastore/records.h"
#include "platform/mappedfile.h"
#include "platform/notice.h"

#pragma pack(push, 1)
// An entry of a kind's sorted index and of the stock lists handed to other subsystems. The
// record is named by its slot in the table, which survives a re-map of the file.
struct StockIndexEntry {
  int32_t slot;  // record slot; resolve with CRealTimeData::RecordOf
  char code[16];
};
static_assert(sizeof(StockIndexEntry) == 20);
#pragma pack(pop)

// Market breadth: rows 0 Shanghai, 1 Shenzhen (2, 3 unused); columns 0 A shares, 1 B shares,
// 2 funds, 3 others (4, 5 unused).
struct MarketBreadthTables {
  int32_t rising[4][6];
  int32_t unchanged[4][6];
  int32_t falling[4][6];
  float amount[4][6];
};

class CRealTimeData {
 public:
  static constexpr int32_t kInitialCapacity = 2000;
  static constexpr int32_t kOpenReserve = 100;

  CRealTimeData();
  virtual ~CRealTimeData();
  CRealTimeData(const CRealTimeData&) = delete;
  CRealTimeData& operator=(const CRealTimeData&) = delete;

  // ---- file, records and indexes
  int Open(const std::string& folder);
  int OpenStockFile();
  int CreateStockFile();
  // False when the table could not be written back whole (it is then not marked clean).
  bool Close();
  bool IsOpen() const { return m_file.IsOpen(); }
  // Read-only (for commands that only read): the stock table and the company file are private
  // copies in memory; the index rebuild, the reserve and the close write nothing back, and a
  // missing table is not created. Set before Open.
  void SetReadOnly(bool on) {
    m_file.SetPrivate(on);
    m_baseInfo.SetReadOnly(on);
  }

  int FindStock(const char* code, StockRecord*& out, int kind);
  int FindOrAddStock(const char* code, StockRecord*& out, int kind);
  int DeleteStock(const char* code, int kind) { return RemoveStock(code, kind); }
  int RemoveStock(const char* code, int kind);
  int RenumberKind(int kind);
  int RenumberAll();
  int CompactStocks();
  int ResetMinuteTables();

  StockDatHeader* GetHeader();
  // Writes the trading-day words of the header (its first 44 bytes) to the file.
  bool FlushHeader() { return m_file.IsOpen() && m_file.FlushRange(0, 44); }
  int GetHeaderPtr(StockDatHeader*& out);
  void GetMarketMinuteCounts(MarketMinuteCount* (&out)[3]);
  void GetMarketMinuteStats(MarketMinuteStat* (&out)[3]);

  // Record of a slot or an index entry; nullptr when out of range. Pointers stay valid until
  // the table grows or closes: keep slots, not pointers, across calls that may add stocks.
  StockRecord* RecordAt(int slot);
  StockRecord* RecordOf(const StockIndexEntry& e) { return RecordAt(e.slot); }
  int SlotOf(const StockRecord* rec) const;
  int GetCapacity() const;
  int GetSlotCount() const;

  // Writes one quote number of a record of this table (a float field from the previous close
  // through the inside volume, named by its byte offset). Refuses a record outside the table,
  // another offset, and a value that is not a finite number of 0 or more.
  int SetQuoteValue(StockRecord* rec, size_t fieldOffset, float value);

  // ---- lists, counts and stock services
  int GetKindStocks(StockIndexEntry* dest, int kind);
  int GetKindStocksEx(StockIndexEntry* dest, int kind, int& count);
  int GetStockCount(int kind);
  int GetStockByIndex(int kind, int i, StockRecord*& out);
  // The codes of a kind's stocks in table order (the K-line files' compaction keeps these).
  std::vector<std::string> GetKindCodes(int kind);
  int GetTotalStockCount();
  int FindStockPos(int kind, const char* code);
  // A new value, unique in the process, whenever a kind's list changes (a stock added or
  // removed, the lists rebuilt or emptied): what was read from the lists may be stale.
  uint64_t ChangeStamp() const { return m_changeStamp; }

  int AddOrRenameStock(const char* code, const char* name, const char* pinyin, int kind);
  int RenameStock(const char* code, const char* name, const char* pinyin, int kind);
  int LoadStockID();
  int EnsureStockList();

  int SetMonitorFlag(const char* code, int kind, int flag);
  int ClearMonitorFlags();
  void IncReceivedCount(int kind);
  int GetUnreceivedCount(int kind);

  void ClearBreadth(int row);
  double GetBreadthStat(int type, int row, int column) const;
  MarketBreadthTables& Breadth() { return m_breadth; }

  // ---- base information and ex-rights items
  CBaseInfoData& BaseInfo() { return m_baseInfo; }
  void LinkBaseInfo();
  BaseInfoRecord* LinkedBaseInfo(const StockRecord* rec);
  void SetBaseInfoLink(StockRecord* rec, const BaseInfoRecord* info);
  int FindBaseInfo(const char* code, int kind, BaseInfoRecord*& out);
  int GetBaseInfo(const char* code, int kind, BaseInfoRecord*& out);
  int GetChuquanList(const char* code, int kind, ChuquanRecord*& items);
  int AddChuquan(const char* code, int kind, const ChuquanRecord& item);
  int ModifyChuquan(const char* code, int i, const ChuquanRecord& item, int kind);
  int DeleteChuquan(const char* code, int i, int kind);
  int SetChuquanList(const char* code, const ChuquanRecord* items, int n, int kind);
  // src: the first 148 bytes of a BaseInfoRecord (key and financial block).
  int SetCaiwuData(const void* src, size_t bytes);
  void ImportStockF10(StockRecord* rec);

  const std::string& Folder() const { return m_folder; }
  // The sector store the pseudo-stocks of kind 12 follow at an open after a clean close.
  void SetSectorList(ISectorListHooks* sectors) { m_sectors = sectors; }
  // What the calls have to tell the user (a file that would not open or map), the base
  // information's included.
  zv::Notices TakeNotices();

 private:
  void Message(const std::string& text, int icon = zv::PI_NONE);
  std::string StockFilePath() const;
  bool HeaderPlausible() const;
  bool GrowTo(int32_t capacity);
  void SearchKind(int kind, const char* code, int& pos, bool& found) const;
  void InsertEntry(int kind, int pos, int slot, const char* code);
  void RebuildIndexes(bool cleanClose);
  void SetKindCount(int kind);
  void ResetDay();
  BaseInfoRecord* GetOrCreateLinked(StockRecord* rec);
  void SetLink(int slot, uint32_t link);
  void MatchSectorStocks();
  void ListsChanged();

  zv::MappedFile m_file;
  std::string m_folder;
  CBaseInfoData m_baseInfo;
  std::vector<StockIndexEntry> m_index[STOCK_KIND_COUNT];
  // Base-information link per slot (record number + 1, 0 = none), kept beside the mapping so
  // linking never dirties the records.
  std::vector<uint32_t> m_baseLink;
  ISectorListHooks* m_sectors = nullptr;
  MarketBreadthTables m_breadth{};
  int32_t m_received[STOCK_KIND_COUNT] = {};
  uint64_t m_changeStamp = 0;
  zv::Notices m_notices;
};

// Codes from outside enter the table only when they look like real codes: 4 or 6 characters,
// digits and capital letters. Reads at most maxLen bytes of the field.
bool IsAcceptableCode(const char* field, size_t maxLen);
