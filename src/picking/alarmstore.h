#pragma once
// The alert data: alert conditions, trend-line alerts and hits, the file "cfg\alarm.alm" that
// keeps them between runs, and the expansion of a stock range into single stocks.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "datastore/records.h"
#include "platform/notice.h"

class IMarketDoc;

#pragma pack(push, 1)
// One entry of a condition dialog's stock range.
struct StockRangeItem {
  char name[20];
  int32_t code;  // < 0 one stock of kind ~code; 0..19 a kind; 20 watch list; 1000+ sector;
                 // 2000+ condition block; 3000 the quote board's current page
};
static_assert(sizeof(StockRangeItem) == 24);

// A monitored stock; code[7] is the hit mark.
struct AlarmStockItem {
  char code[8];
  int32_t kind;
};
static_assert(sizeof(AlarmStockItem) == 12);

// The chart's drawn line as the trend-line alert keeps it.
struct AlarmLineRecord {
  int32_t toolKind;
  int32_t period;    // KlinePeriod of the chart
  int32_t time1;     // anchor 1
  float value1;
  int32_t offset2;   // bars from anchor 1 to anchor 2
  float value2;
  uint8_t rest[24];
};
static_assert(sizeof(AlarmLineRecord) == 48);

struct TrendLineAlarmItem {
  AlarmLineRecord line;
  int32_t elapsedBars;  // bars from anchor 1 to the current bar
  uint8_t done;         // 1 once fired
  uint8_t side;         // 1 the line lay above the close: fires when the price rises to it
  uint8_t padding[2];
};
static_assert(sizeof(TrendLineAlarmItem) == 56);

struct AlarmHitRecord {
  int32_t conditionIndex;  // -1 trend line
  char code[8];
  int32_t time;
  float price;
  int32_t kind;
};
static_assert(sizeof(AlarmHitRecord) == 24);
#pragma pack(pop)

constexpr int ALARM_MAX_HITS = 5000;
constexpr size_t ALARM_FILE_EMPTY_SIZE = 16;

class CAlarmCondition {
 public:
  char name[16] = {};
  uint8_t combine = 0;  // 0 all conditions ("与"), nonzero any ("或")
  uint8_t sound = 0;
  uint8_t popup = 0;
  uint8_t keepMonitoring = 0;
  uint8_t spare = 0;
  std::vector<ConditionItem> conditions;
  std::vector<StockRangeItem> range;
  std::vector<AlarmStockItem> stocks;
};

class CTrendLineAlarm {
 public:
  char code[8] = {};
  int32_t kind = 0;
  std::vector<TrendLineAlarmItem> items;
  int32_t rebaseDate = 0;  // yyyymmdd of the last rebase; memory only
};

// The three program-wide lists.
class CAlarmStore {
 public:
  // TRUE also for a missing file (nothing changes). A damaged file or another magic is kept
  // aside, the user told, the condition list emptied and FALSE returned; the other lists stay.
  bool LoadAlarmFile();
  // Writes through a temporary file; FALSE when it cannot be written, with the word for the user
  // in TakeNotices().
  bool SaveAlarmFile() const;
  zv::Notices TakeNotices() { return m_notices.Take(); }
  // The file image of the lists, and the lists of an image (false when damaged; the lists
  // are then untouched, except that another magic empties the condition list).
  std::string BuildAlarmFile() const;
  bool ParseAlarmFile(const std::string& bytes);
  void AppendHit(const AlarmHitRecord& hit);
  void Clear();

  std::vector<std::unique_ptr<CAlarmCondition>> m_conditions;
  std::vector<std::unique_ptr<CTrendLineAlarm>> m_trendLines;
  std::deque<AlarmHitRecord> m_hits;  // oldest first

 private:
  mutable zv::Notices m_notices;
};

// What the stock range reaches beyond the stock table: the watch list, the sectors, the
// condition blocks and the quote board's current page. CDocumentRangeSource reads the first
// three from a document; the quote board's source (its RangeSource()) adds its page.
class IStockRangeSource {
 public:
  struct ConditionBlock {
    std::string name;
    std::vector<StockListItem> members;
  };
  virtual ~IStockRangeSource() = default;
  virtual void GetChooseMarkedStocks(std::vector<StockListItem>& /*out*/) {}
  virtual std::vector<std::string> GetBlockNameList() { return {}; }
  virtual void GetStocksOfBlockByName(std::vector<StockListItem>& /*out*/, const std::string& /*name*/) {}
  virtual std::vector<ConditionBlock> GetConditionBlocks() { return {}; }
  // Keys (kind prefix + code) of the stocks on the quote board's current page.
  virtual std::vector<std::string> GetCurrentPageKeys() { return {}; }
};
// The watch list, the sectors and the condition blocks of a document: the plain source, and the
// base of the source that adds the quote board's page.
class CDocumentRangeSource : public IStockRangeSource {
 public:
  explicit CDocumentRangeSource(IMarketDoc* doc) : m_doc(doc) {}
  void GetChooseMarkedStocks(std::vector<StockListItem>& out) override;
  std::vector<std::string> GetBlockNameList() override;
  void GetStocksOfBlockByName(std::vector<StockListItem>& out, const std::string& name) override;
  std::vector<ConditionBlock> GetConditionBlocks() override;

 protected:
  IMarketDoc* m_doc;  // not owned; null: every list is empty
};

StockListItem MakeStockListItem(const std::string& code, int kind);
// Every stock of the range once, ordered by kind prefix and code: the kinds from the document's
// stock table, the lists from source (null: the document's own lists, no board page).
void ExpandStockRange(IMarketDoc* doc, const std::vector<StockRangeItem>& ranges, std::vector<StockListItem>& stocks,
                      IStockRangeSource* source = nullptr);
// The members of one condition block of source that the document's stock table holds: the block
// named name (any letter case) or, when code is not negative, at position code - 2000.
void GetConditionBlockStocks(IMarketDoc* doc, IStockRangeSource& source, std::vector<StockListItem>& stocks,
                             const std::string& name, int code);
