#pragma once
// The sector store: up to 1024 sectors (pseudo-stocks of kind 12, codes "8K" + slot number)
// and one record per stock that is in a sector or watched, on the mapped "cfg\block.dat";
// the sector-menu lines of "cfg\block.def"; the watch lists of "cfg\CHOOSE.xml"; and the
// sector index computations. Texts are GBK. Results are 1 for success, 0 for failure.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datastore/quotes/hooks.h"
#include "datastore/records.h"
#include "platform/mappedfile.h"
#include "platform/notice.h"

class CKlineFileSet;
class CPlimoDoc;
struct _xmlNode;
namespace zv {
class IProgress;
}

// The quote server's copy of the watch lists. The store calls it after its own changes:
// SendCloudStock(add 0) when a stock leaves the total watch list, UploadChooseXml after every
// change of "cfg\CHOOSE.xml" (so callers never upload a change of the store's again).
class IWatchListSync {
 public:
  virtual ~IWatchListSync() = default;
  virtual void SendCloudStock(const std::string& code, int kind, int add) = 0;
  virtual void UploadChooseXml() = 0;
};

// Index kinds (0, 3, 10, 12) cannot be sector members.
bool IsBlockableKind(int kind);

// One stock of a watch list as the file holds it.
struct ChooseStock {
  std::string code;
  int kind = 0;
};
struct ChooseList {
  std::string name;  // GBK
  std::vector<ChooseStock> stocks;
};

class CBlockStore : public ISectorLinkHooks, public ISectorListHooks {
 public:
  static constexpr int kMaxBlocks = 1024;
  static constexpr int kMaxSectorsPerStock = 63;
  static constexpr uint32_t kSlotNeverUsed = 0xFFFFFFFFu;
  static constexpr uint16_t kNoEntry = 0xFFFF;
  static constexpr uint16_t kWatched = 63;
  static constexpr size_t kHeaderBytes = sizeof(BlockFileHeader);
  static constexpr size_t kRecordsOffset = kHeaderBytes + kMaxBlocks * sizeof(BlockRecord);  // 335900
  static constexpr size_t kSpareBytes = 2048;
  static constexpr size_t kEmptyFileBytes = kRecordsOffset + kSpareBytes;                   // 337948
  static constexpr size_t kMaxChooseXmlBytes = 4u << 20;
  static_assert(kRecordsOffset == 335900 && kEmptyFileBytes == 337948);

  explicit CBlockStore(CPlimoDoc* doc = nullptr);
  ~CBlockStore() override;
  CBlockStore(const CBlockStore&) = delete;
  CBlockStore& operator=(const CBlockStore&) = delete;

  // The document whose stock table, trading-day state and keyboard wizard the store works
  // with; without one the operations that need the stock table do nothing.
  void SetDocument(CPlimoDoc* doc) { m_pDoc = doc; }
  void SetWatchListSync(IWatchListSync* sync) { m_sync = sync; }
  void SetKeyWizard(IKeyWizardHooks* wizard) { m_wizard = wizard; }

  // What the calls have to tell the user (a refused edit, a file created or not saved); the
  // document and the dialogs show them. "The user told" below means a notice here.
  zv::Notices TakeNotices() { return m_notices.Take(); }

  // ---- file life cycle
  // Read-only (for commands that only read): the store is a private copy in memory; nothing is
  // created, set aside, logged or written back, and a missing store stays closed. Set before Open.
  void SetReadOnly(bool on) { m_file.SetPrivate(on); }
  // Opens (or re-opens) the store; a missing "cfg\block.dat" or "cfg\block.def" is created
  // empty and the user told. Also creates "cfg\CHOOSE.xml" with the default lists when it is
  // missing. 1 also when the mapping failed (the store then stays closed).
  int Open(const std::string& folder);
  int OpenMapping(const std::string& folder);
  // Removes the unused stock records, writes the clean-close word and unmaps.
  void Close();
  bool IsOpen() const { return m_file.IsOpen(); }
  int FlushView(const void* addr = nullptr, size_t bytes = 0);
  int ReserveStocks(int n);
  int GrowMapping(int n);
  BlockFileHeader* GetHeader();
  const std::vector<std::string>& BlockDefLines() const { return m_blockDefLines; }

  // ---- stock records (pointers stay valid until the file grows or closes)
  int FindBlockStock(const char* code, int kind, BlockStockRecord*& out);
  int FindOrInsertBlockStock(const char* code, int kind, BlockStockRecord*& out);
  int InsertStockItem(const char* key, BlockStockRecord* rec);
  int RemoveStockItem(const char* code, int kind);
  void RenumberStocks();
  int RemoveUnusedStocks();
  void LinkStocksToQuotes();
  int GetStockRecordCount() const { return static_cast<int>(m_pStockPoint.size()); }
  BlockStockRecord* GetStockRecordAt(int i);  // i-th in key order
  // The record a stock of the table is linked to, or null.
  BlockStockRecord* LinkedRecord(const StockRecord* stock);
  // ISectorLinkHooks: the link value (record number + 1, 0 = none) a stock record keeps.
  int32_t FindBlockStock(const std::string& code, int kind) override;
  // ISectorListHooks: the live sectors; false while the store is closed.
  bool LiveSectors(std::vector<LiveSector>& out) override;

  // ---- sectors
  int FindFreeBlockSlot();
  int PrepareBlockSlot(BlockRecord*& out, int slot);
  // Imports a sector from the export file folder + "/" + name (BlockExportEntry items).
  int CreateBlock(const std::string& folder, const std::string& name, BlockRecord*& out, int weighting);
  // What the sector dialogs do for a new sector: a free slot, the members, the pseudo-stock
  // and the rebuilt day series. 0 (the user told) for a bad or duplicate name or no slot.
  int AddNewBlock(const std::string& name, int weighting, const std::vector<StockListItem>& members,
                  std::string* code = nullptr, zv::IProgress* progress = nullptr);
  // A live sector changed in place: name, weighting and the whole member list. Its slot, code,
  // pseudo-stock and the board pages showing it stay. Every member is checked first (in the
  // table, not an index, with base information, room in its sector list); any refusal leaves
  // the sector as it was (0, the user told). 1 after the members, the pseudo-stock's name and
  // the day series are written.
  int UpdateBlock(const char* code, const std::string& name, int weighting, const std::vector<StockListItem>& members,
                  zv::IProgress* progress = nullptr);
  int DeleteBlock(const char* code);
  // DeleteBlock plus the sector's pseudo-stock.
  int DeleteBlockAndStock(const char* code);
  int GetBlockByCode(BlockRecord*& out, const char* code);
  int FindBlockByCode(BlockRecord*& out, const char* code);
  int FindBlockByName(BlockRecord*& out, const char* name);
  bool BlockNameExists(const char* name, const char* code = nullptr);
  int GetBlockCount();
  BlockRecord* GetBlockAt(int n);
  void GetBlockCodeList(std::vector<std::string>& out);
  void GetBlockNameList(std::vector<std::string>& out);
  int GetBlockStockCount(const char* code);
  float GetBlockWeightTotal(const char* code);
  void SyncBlocksToQuotes();
  // A sector name the user gave: not empty, fits the slot, no separators, dot segments or
  // control bytes (it may become a file name). False with the reason in the notices.
  bool CheckBlockName(const std::string& name);

  // ---- members
  int AddStockToBlock(StockRecord* stock, const char* blockCode);
  int RemoveStockFromBlock(const char* code, int kind, const char* blockCode);
  int GetStocksOfBlock(std::vector<StockListItem>& out, const char* blockCode);
  int GetStocksOfBlockByName(std::vector<StockListItem>& out, const char* name);
  int GetBlocksOfStock(std::vector<StockListItem>& out, const char* key);

  // ---- watch lists ("cfg\CHOOSE.xml", read and written whole by every call)
  int CreateChooseXml();
  int AddChooseList(const std::string& name);
  int RenameChooseList(const std::string& newName, const std::string& oldName);
  int DeleteChooseList(const std::string& name);
  int AddChooseStockXml(const std::string& code, int kind, const std::string& list);
  int RemoveChooseStockXml(const std::string& code, const std::string& list);
  int RemoveChooseStockAllXml(const std::string& code);
  int GetChooseListNames(std::vector<std::string>& out);
  int GetChooseListName(int n, std::string& out);
  int GetChooseStockCodes(const std::string& list, std::vector<std::string>& out);
  // Every list with its stocks; false when the file is missing or malformed.
  bool ReadChooseLists(std::vector<ChooseList>& out);
  // The server's copy: cut after the first "</root>", checked, and only then written over
  // the file (the old one stays on any refusal). Every stock of it is marked.
  bool ReplaceChooseXml(const std::string& text, std::vector<ChooseList>* lists = nullptr);

  int SetChooseMark(const char* code, int kind);
  int AddChooseStock(const char* code, int kind, const std::string& list);
  void ClearChooseMarks();
  int RemoveChooseStock(const char* code, int kind);
  int RemoveChooseStockFromList(const char* code, int kind, const std::string& list);
  int GetChooseMarkCount();
  int GetChooseStockCount(const std::string& list);
  void GetChooseMarkedStocks(std::vector<StockListItem>& out);
  int GetStockArrayXML(const std::string& list, std::vector<StockListItem>& out);
  static bool CodeInArray(const std::string& code, const std::vector<std::string>& codes);

  // ---- sector indexes (base value 1000)
  void CalcBlockBase();
  void CalcBlockIndex();
  // The minute entries so far from the members' minutes; the sector's high and low only widen,
  // since the day's range from the live index is kept in the table across a restart.
  void CalcBlockMinutes();
  // A new trading day: every sector's close, open and range start afresh.
  void ClearSectorDays();
  // A sector's close, open and range: the table's own (the server sends none), so kept over a
  // reopen of the stock table that clears the day of every record (the login's initial package).
  struct SectorDay {
    std::string code;
    float prevClose, open, high, low;
  };
  std::vector<SectorDay> SectorDays() const;
  void RestoreSectorDays(const std::vector<SectorDay>& days);
  // Rebuilds a sector's day series from its members' day bars into the day file and drops the
  // sector's close, open and range: the next CalcBlockIndex takes them on the members' new base.
  void RecalcBlockHistory(const char* code, zv::IProgress* progress = nullptr);
  int GetBlockFirstDate(const char* code, std::vector<StockListItem>& list, int32_t& first);
  static int DedupKlines(KlineRecord* bars, int n);
  // A member's weight by the sector's weighting: the shares its record took when it joined,
  // 1 for equal weights, 0 for an unknown weighting (the member is left out).
  static float WeightOf(const BlockStockRecord& r, int weighting);

 private:
  // A stock's membership in one live sector, as the index computations visit it.
  struct Member {
    StockRecord* stock;
    BlockStockRecord* rec;
    int slot;
    float weight;
    float prevClose;  // with the fallback to the last stored close
  };
  struct SectorStock {
    StockRecord* stock;
    int slot;
  };
  void Tell(const std::string& utf8, int icon = zv::PI_WARNING, const char* captionUtf8 = "");
  void RebuildBlockHistory(const char* code, zv::IProgress* progress);
  void RebaseSectorDay(const std::string& sector);
  std::string BlockFilePath() const;
  bool CreateEmptyStore(const std::string& path);
  bool ReadBlockDef();
  bool MapFile(bool create);
  void BuildTable(bool cleanClose);
  void RebuildSorted();
  void CompactRecords(std::vector<char> keep);
  int SearchKey(const char* key, bool& found) const;
  bool LocateKey(const char* code, int kind, std::string& key, int& pos, bool& found);
  BlockStockRecord* RecordNo(int32_t n);
  int32_t RecordNumber(const BlockStockRecord* rec) const;
  BlockRecord* Slot(int n);
  bool SlotLive(const BlockRecord& b) const;
  int SlotScanEnd();
  int TakeNewSlot(const std::string& name, int weighting);
  // The first live slot that matches, in slot order.
  BlockRecord* FindLiveSlot(const std::function<bool(const BlockRecord&)>& match);
  void SetLink(StockRecord* stock, const BlockStockRecord* rec);
  float BasePriceOf(const char* code, int kind, const StockRecord* stock);
  float FallbackClose(StockRecord* stock);
  // The document's K-line files, where the sectors' and members' bars are; null without a document.
  CKlineFileSet* KlineFiles() const;
  void CollectMembers();
  void CollectSectorStocks();
  // Loads the file, lets change edit the root's children and saves when it returns 1; the
  // server's copy is then uploaded.
  int EditChooseXml(const std::function<int(_xmlNode* root)>& change);

  CPlimoDoc* m_pDoc;
  IWatchListSync* m_sync = nullptr;
  IKeyWizardHooks* m_wizard = nullptr;
  zv::MappedFile m_file;
  std::vector<int32_t> m_pStockPoint;  // record numbers in key order
  std::vector<std::string> m_blockDefLines;
  std::vector<Member> m_members;            // reused by every computation
  std::vector<SectorStock> m_sectorStocks;
  zv::Notices m_notices;
};
