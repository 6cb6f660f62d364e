#pragma once
// The period conversion's view of the document's own stores: the stock table with its
// base information, the trading-time table, the system parameters and the trading-day flags.
// The document owns all of them and hands this object out as its Periods().
#include "datastore/document/indexsymbols.h"
#include "datastore/document/marketdoc.h"
#include "datastore/files/periodcontext.h"
#include "datastore/quotes/hooks.h"
#include "datastore/records.h"

class CRealTimeData;
class CPlimoDoc;
class CTickFileSet;
class CKlineFileSet;
struct TradingTimeTable;

class CStorePeriodContext : public IPeriodContext {
 public:
  CStorePeriodContext(CRealTimeData* table, const TradingTimeTable* times, const SysParameter* params,
                      const int32_t* tradingDay, const int32_t* closeDone, const CTickFileSet* ticks = nullptr,
                      const IndexSymbols* indices = nullptr, CKlineFileSet* klines = nullptr)
      : m_table(table),
        m_times(times),
        m_params(params),
        m_tradingDay(tradingDay),
        m_closeDone(closeDone),
        m_ticks(ticks),
        m_indices(indices),
        m_klines(klines) {}
  // Over the document's stock table, trading times, parameters, day flags, tick files, index
  // symbols and K-line files.
  explicit CStorePeriodContext(CPlimoDoc& doc);

  int MultiDayCount() override;
  int ChuquanMode() override;
  int AdjustVolume() override;
  int TickDaysKept() override;
  bool TradingDay() override { return m_tradingDay && *m_tradingDay != 0; }
  bool CloseDone() override { return m_closeDone && *m_closeDone != 0; }
  int CurMinute(int market) override;
  int LastMinute(int market) override;
  StockRecord* FindStock(const std::string& code, int kind) override;
  // The index symbols handed in; the shipped ones without.
  bool IsMainIndex(std::string_view code) override {
    return m_indices ? m_indices->IsMain(code) : IsDefaultMainIndex(code);
  }
  int GetChuquanList(const std::string& code, int kind, const ChuquanRecord** items) override;
  const MarketMinuteCount* GetMarketMinuteCounts(int market) override;
  CTickDataFile* LiveTickFile(int kind) override;
  CKlineFileSet* KlineFiles() override { return m_klines; }

 private:
  CRealTimeData* m_table;
  const TradingTimeTable* m_times;
  const SysParameter* m_params;
  const int32_t* m_tradingDay;
  const int32_t* m_closeDone;
  const CTickFileSet* m_ticks;
  const IndexSymbols* m_indices;
  CKlineFileSet* m_klines;
};

// The quote application's tick hook: each tick goes to the live file of the stock's market;
// an index's tick carries the market's rising and falling counts the periods give.
class CLiveTickRecorder : public ITickRecorder {
 public:
  // Into set's files, an index's tick with the market counts of periods.
  CLiveTickRecorder(const CTickFileSet& set, IPeriodContext& periods) : m_set(set), m_periods(&periods) {}
  // A document's: the periods it has at each tick (its own or one handed in).
  CLiveTickRecorder(const CTickFileSet& set, IMarketDoc& doc) : m_set(set), m_doc(&doc) {}
  void WriteTick(StockRecord& record, bool reset) override;

 private:
  const CTickFileSet& m_set;
  IPeriodContext* m_periods = nullptr;
  IMarketDoc* m_doc = nullptr;
};
