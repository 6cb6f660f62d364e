#pragma once
// The big-order monitor's store and rules: "cfg\rhs.dat", a mapped header of thresholds,
// switches and counters followed by the detected events, and the rules that decide, trade by
// trade, whether a quote change or a tick step is a big order.
#include <cstddef>
#include <cstdint>
#include <string>

#include "datastore/document/marketdoc.h"
#include "datastore/quotes/hooks.h"
#include "datastore/records.h"
#include "platform/mappedfile.h"
#include "platform/notice.h"

#pragma pack(push, 1)
struct RhsFileHeader {
  int32_t monitoring;         // non-zero while live detection runs
  int32_t mode;               // 0 by hands, else by share of circulating capital
  int32_t changed;            // counters or events changed since the statistics text
  float minHands[4];
  float maxHands[4];
  float handBounds[10];
  float minShare[4];
  float maxShare[4];
  float shareBounds[10];
  int32_t eventCount;
  int32_t capacity;
  int32_t classCount[4];
  float classVolume[4];
  int32_t bucketCount[10];
  float bucketVolume[10];
  float totalVolume;
  int32_t classEnabled[4];
  int32_t keepOnOpen;         // non-zero keeps events and counters across opens
};
static_assert(sizeof(RhsFileHeader) == 300);
static_assert(offsetof(RhsFileHeader, minShare) == 84 && offsetof(RhsFileHeader, eventCount) == 156);
static_assert(offsetof(RhsFileHeader, bucketCount) == 196 && offsetof(RhsFileHeader, totalVolume) == 276);
static_assert(offsetof(RhsFileHeader, classEnabled) == 280 && offsetof(RhsFileHeader, keepOnOpen) == 296);

struct RhsEventRecord {
  char code[8];
  char name[12];     // GBK
  int32_t kind;
  int32_t time;      // seconds since 1970; negative = none
  int32_t type;      // class 0..3
  float volume;      // hands
  float price;
  float ratio;       // (trade price - previous close) / previous close
};
static_assert(sizeof(RhsEventRecord) == 44);
#pragma pack(pop)

// One extracted tick with its book: cumulative volume, price, time, then bid prices 1..3, bid
// volumes 1..3, ask prices 1..3 and ask volumes 1..3.
struct TickDetailRecord {
  float volume;
  float price;
  int32_t time;
  float bidPrice[3];
  float bidVolume[3];
  float askPrice[3];
  float askVolume[3];
};
static_assert(sizeof(TickDetailRecord) == 60);

enum RhsClass { RHS_BIG_BUY = 0, RHS_BIG_SELL = 1, RHS_STANDING_BID = 2, RHS_STANDING_ASK = 3 };

constexpr int32_t RHS_INITIAL_CAPACITY = 5000;
constexpr size_t RHS_INITIAL_SIZE = 220500;
constexpr int32_t RHS_CAPACITY_STEP = 200;

class CRhsData : public IBigOrderHooks {
 public:
  // Opens "cfg\rhs.dat" under the data root (created with the defaults when absent). doc:
  // the stocks' base information (share capital); null: none.
  explicit CRhsData(IMarketDoc* doc = nullptr);
  // The store of another file (tests).
  explicit CRhsData(const std::string& path, IMarketDoc* doc = nullptr);
  ~CRhsData() override;
  CRhsData(const CRhsData&) = delete;
  CRhsData& operator=(const CRhsData&) = delete;

  void OpenOrCreate();
  int CreateStore();
  int OpenStore();
  // Closed after a failed open or re-map: nothing reads or writes the header then.
  bool IsOpen() const { return m_header != nullptr; }
  void Close();

  int ResetCounters();
  int AllocEvent(RhsEventRecord*& out);
  void CommitEvent(const RhsEventRecord& record);
  int GetEvent(int index, RhsEventRecord*& out);
  int EventCount() const { return m_header ? m_header->eventCount : 0; }
  // The header and the first event; null while closed. Valid until the next event is recorded.
  RhsFileHeader* Header() { return m_header; }
  RhsEventRecord* Events() { return m_events; }

  void GetHandThresholds(float (&minimum)[4], float (&maximum)[4], float (&bounds)[10]) const;
  void SetHandThresholds(const float (&minimum)[4], const float (&maximum)[4], const float (&bounds)[10]);
  void GetShareThresholds(float (&minimum)[4], float (&maximum)[4], float (&bounds)[10]) const;
  void SetShareThresholds(const float (&minimum)[4], const float (&maximum)[4], const float (&bounds)[10]);
  void SetClassEnables(const int32_t (&enables)[4]);
  void SetMode(int32_t mode);

  // Live rules: the record still holds the previous quote. `capital` is the stock's
  // circulating capital (shares x 100; used in share mode, 0 = none), now the event time.
  bool DetectBigOrders(const StockRecord& record, const QuoteRecord& quote, float capital, int32_t now);
  // Extraction rules over consecutive ticks (oldest first). 1 when run.
  int DetectInDetails(const StockRecord& record, const TickDetailRecord* details, int count, float capital);

  // IBigOrderHooks: the quote application's call for a monitored stock.
  bool IsSwitchedOn() override { return m_header && m_header->monitoring != 0; }
  void DetectBigOrders(const StockRecord& record, const QuoteRecord& quote) override;

  const std::string& Path() const { return m_path; }
  // The status bar's ticker: told of every live event (code, class caption, hands, price).
  void SetTicker(IStatusBarHooks* ticker) { m_ticker = ticker; }
  // What the calls have to tell the user (a file that would not open).
  zv::Notices TakeNotices() { return m_notices.Take(); }

 private:
  IMarketDoc* m_doc = nullptr;
  bool Map(bool create);
  void Fail(const char* utf8Message);
  void SetPointers();
  void CountTrade(float volume, float capital);
  bool Qualifies(int type, float volume, float capital) const;
  void Record(const StockRecord& s, int type, float volume, float price, float ratio, int32_t time);
  // The trade-side step and the standing-level steps of both rule sets.
  bool TradeSide(const StockRecord& s, float d, float price, float ask1, float bid1, bool bothEmptySplits,
                 bool hands, float capital, float ratio, int32_t time);
  bool StandingLevels(const StockRecord& s, const float* newPrice, const float* newVolume, int newCount,
                      const float* oldPrice, const float* oldVolume, int oldCount, int type, float capital,
                      float ratio, int32_t time);

  std::string m_path;
  zv::MappedFile m_file;
  RhsFileHeader* m_header = nullptr;
  RhsEventRecord* m_events = nullptr;
  IStatusBarHooks* m_ticker = nullptr;
  bool m_live = false;
  zv::Notices m_notices;
};

// Quick sort of events[lo..hi] by code as a byte string; records move whole. 1 when sorted.
int SortRhsEventsByCode(RhsEventRecord* events, bool ascending, int lo, int hi);

// "大单买入", "大单卖出", "大单挂买", "大单挂卖" (GBK); empty for another class.
std::string RhsClassCaption(int type);
