/*
 * Shared helpers for the period and tick tests. They cover a time-zone setter, Bj for building
 * local times, a Bar builder for K-line records, and FakeDoc, which answers IPeriodContext from
 * plain public fields and maps. A test sets the fields, adds stocks and ex-rights lists, attaches
 * file sets, and then hands the FakeDoc to the code under test, which reads it all back through
 * the overrides.
 */
#pragma once
// A scripted document for the period conversion and tick tests: settings, trading-day state,
// a few stock records with their ex-rights items, and market breadth tables.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "datastore/files/periodcontext.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/records.h"
#include "platform/services.h"

namespace zvtest {

// Sets TZ for the whole process and reloads it, so every local-time conversion, in the tests and
// in the code under test, uses the same zone.
inline void UseBeijingTime() {
  ::setenv("TZ", "Asia/Shanghai", 1);
  ::tzset();
}

// Sets the zone again on each call, so a time built before any fixture setup is still Beijing
// local time. The result is narrowed to int32_t, the type of the record time fields.
inline int32_t Bj(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  UseBeijingTime();
  return static_cast<int32_t>(zv::MakeLocalTime(y, mo, d, h, mi, s));
}

// Tests hand it to what they build (the converter, the K-line reads, the tick packing).
class FakeDoc : public IPeriodContext {
 public:
  // The constructor sets the zone too, so a FakeDoc made on its own needs no prior call.
  FakeDoc() { UseBeijingTime(); }

  int MultiDayCount() override { return multiDay; }
  int ChuquanMode() override { return mode; }
  int AdjustVolume() override { return adjustVolume; }
  int TickDaysKept() override { return tickDays; }
  bool TradingDay() override { return tradingDay; }
  bool CloseDone() override { return closeDone; }
  // The market must be 0, 1 or 2, the size of the per-market arrays; nothing checks the index.
  int CurMinute(int market) override { return curMinute[market]; }
  int LastMinute(int market) override { return lastMinute[market]; }
  StockRecord* FindStock(const std::string& code, int kind) override {
    auto it = stocks.find({code, kind});
    return it == stocks.end() ? nullptr : &it->second;
  }
  // A stock with no list gives -1 and null items. An empty list added to the map gives 0 instead.
  int GetChuquanList(const std::string& code, int kind, const ChuquanRecord** items) override {
    auto it = chuquan.find({code, kind});
    if (it == chuquan.end()) {
      *items = nullptr;
      return -1;
    }
    *items = it->second.data();
    return static_cast<int>(it->second.size());
  }
  const MarketMinuteCount* GetMarketMinuteCounts(int market) override { return counts[market]; }
  // Null when no tick file set is attached.
  CTickDataFile* LiveTickFile(int kind) override { return tickFiles ? tickFiles->File(kind) : nullptr; }
  CKlineFileSet* KlineFiles() override { return klineFiles; }

  // Replaces any record already held under the same code and kind. The returned reference points
  // into the map and stays valid when more stocks are added, because std::map nodes do not move.
  StockRecord& AddStock(const std::string& code, int kind) {
    StockRecord r{};
    std::memset(&r, 0, sizeof r);
    // The memset plus copying at most size minus 1 keeps a terminator; longer codes are cut.
    std::strncpy(r.code, code.c_str(), sizeof r.code - 1);
    r.kind = static_cast<uint8_t>(kind);
    r.tickSlot = -1;
    return stocks[{code, kind}] = r;
  }

  // tickDays defaults to 60000, the value the parameter store uses for no limit.
  int multiDay = 50, mode = 0, adjustVolume = 1, tickDays = 60000;
  CTickFileSet* tickFiles = nullptr;  // the live ticks the tick periods read
  CKlineFileSet* klineFiles = nullptr;  // the bars the stored periods read
  bool tradingDay = true, closeDone = false;
  int curMinute[3] = {0, 0, 0}, lastMinute[3] = {0, 0, 0};
  std::map<std::pair<std::string, int>, StockRecord> stocks;
  std::map<std::pair<std::string, int>, std::vector<ChuquanRecord>> chuquan;
  // One zeroed table of TRADE_MINUTES entries per market, returned by GetMarketMinuteCounts.
  MarketMinuteCount counts[3][TRADE_MINUTES] = {};
};

// The record starts value-initialised, so fields not set here are zero; amount and buy volume
// default to 0.
inline KlineRecord Bar(int32_t t, float o, float h, float l, float c, float v, float amount = 0, float buy = 0) {
  KlineRecord b{};
  b.time = t;
  b.open = o;
  b.high = h;
  b.low = l;
  b.close = c;
  b.volume = v;
  b.amount = amount;
  b.buyVolume = buy;
  return b;
}

}  // namespace zvtest
