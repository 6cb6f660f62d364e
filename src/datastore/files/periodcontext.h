#pragma once
// What the period conversion, the ex-rights adjustment and the tick store read from the
// document: its settings, its trading-day state, its stock table, its live tick files and its
// K-line files. The document hands its own implementation (CPlimoDoc::Periods()) to whoever
// converts periods; this base is an empty market with a new document's settings and no files,
// for callers without a document, and tests hand in a scripted one.
#include <string>
#include <string_view>

#include "datastore/document/indexsymbols.h"

struct StockRecord;
struct ChuquanRecord;
struct MarketMinuteCount;
class CTickDataFile;
class CKlineFileSet;

class IPeriodContext {
 public:
  virtual ~IPeriodContext() = default;

  // Settings of the system parameters.
  virtual int MultiDayCount() { return 50; }     // default day count of the multi-day period
  virtual int ChuquanMode() { return 0; }        // backward (0) or forward (1) ex-rights
  virtual int AdjustVolume() { return 1; }       // volumes follow the number of shares
  virtual int TickDaysKept() { return 60000; }   // 60000: no limit

  // Trading-day state.
  virtual bool TradingDay() { return false; }
  virtual bool CloseDone() { return false; }
  // Current trading minute of a market (0 SH, 1 SZ, 2 third) and its last processed one.
  virtual int CurMinute(int /*market*/) { return 0; }
  virtual int LastMinute(int /*market*/) { return 0; }

  // The stock table.
  virtual StockRecord* FindStock(const std::string& /*code*/, int /*kind*/) { return nullptr; }
  // Count of the stock's ex-rights items and their address; -1 when it has none linked.
  virtual int GetChuquanList(const std::string& /*code*/, int /*kind*/, const ChuquanRecord** items) {
    if (items) *items = nullptr;
    return -1;
  }
  // Whether a code is one of the main indices (IndexSymbols::IsMain) of the document; the
  // shipped ones without a document.
  virtual bool IsMainIndex(std::string_view code) { return IsDefaultMainIndex(code); }
  // The 240 rising/falling counts of a market (0 SH, 1 SZ); null when there is no table.
  virtual const MarketMinuteCount* GetMarketMinuteCounts(int /*market*/) { return nullptr; }

  // The live tick file of the kind's market, where the tick periods and today's bars read
  // their ticks; null when there is none.
  virtual CTickDataFile* LiveTickFile(int /*kind*/) { return nullptr; }
  // The K-line files the stored periods are read from; null when there are none (no bars).
  virtual CKlineFileSet* KlineFiles() { return nullptr; }
};
