#pragma once
// Quote application: the quote server's quotes, minute data, tick lists and ex-rights data
// applied to the records of the real-time stock table.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

#include "datastore/quotes/hooks.h"
#include "datastore/records.h"

class CRealTimeData;
struct TradingTimeTable;

// The big-order rule of the settings: 0 by volume, 1 by share of the tradable capital,
// 2 by amount.
struct BigBillRule {
  int rule = 0;
  float volumeThreshold = 0;
  float capitalRatio = 0;
  float amountThreshold = 0;
};

class CStockDataCompute {
 public:
  static constexpr int kRecentMax = 30;

  CStockDataCompute() = default;
  virtual ~CStockDataCompute() = default;

  // The document binds its stock table and trading-time table once after constructing them.
  void Bind(CRealTimeData* table, TradingTimeTable* times) {
    m_table = table;
    m_times = times;
  }
  void SetHooks(const QuoteHooks& hooks) { m_hooks = hooks; }
  // The big-order store while its dialog is open, and the status bar; null removes them.
  void SetBigOrderHooks(IBigOrderHooks* hooks) { m_hooks.bigOrders = hooks; }
  void SetStatusBarHooks(IStatusBarHooks* hooks) { m_hooks.statusBar = hooks; }
  void SetBigBillRule(const BigBillRule& rule) { m_bigBill = rule; }

  // Entry of the session for one quote as it came off the wire: at least 190 bytes.
  void ReceiveQuote(const void* bytes, size_t length, int recordTicks);
  void ReceiveQuote(QuoteRecord& quote, int recordTicks);
  void ApplyQuote(StockRecord* record, QuoteRecord& quote, int recordTicks);

  // Packets: count items of 16 / 24 / 20 bytes, checked against the bytes given.
  // Result: index of the item where processing stopped.
  int UpdateMinuteData(const void* items, int count, size_t bytes);
  void ReplayTicks(const char* code, int kind, const void* ticks, int count, size_t bytes);
  int UpdateChuquanData(const void* items, int count, size_t bytes);

  int16_t GetMinuteIndex(int32_t time, int selector);
  // Minute slot of a quote time: -1 before the open, the morning's last minute between the
  // sessions, the day's last minute after the close.
  int QuoteMinuteSlot(int32_t time, int market);

  void CalcTradeStatus(StockRecord* record, float price);
  static int IsLimitUp(float prevClose, float price, const char* text);
  static int IsLimitDown(float prevClose, float price, const char* text);
  void RecordTick(StockRecord* record, int restart);
  void CheckBigBill(StockRecord* record);
  void NoteRecentStock(StockRecord* record);
  const std::vector<StockListItem>& RecentStocks(int list) const { return m_recent[list & 1]; }

 private:
  int SecondsOfDay(int32_t t);
  int MarketOf(uint16_t market) const;
  void NameStock(StockRecord* record, const char* name, size_t nameLen, bool addWizard);

  CRealTimeData* m_table = nullptr;
  TradingTimeTable* m_times = nullptr;
  QuoteHooks m_hooks;
  BigBillRule m_bigBill;
  std::vector<StockListItem> m_recent[2];
  int64_t m_dayStart = 0;  // local midnight of the last quote's day
  bool m_dayKnown = false;
};
