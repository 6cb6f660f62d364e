#pragma once
// Period conversion of one stock's bars: ex-rights adjustment, grouping into longer periods,
// and today's bars from the stock record or the ticks. Arrays are growable, so today's bars
// never write beyond the room the caller has.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datastore/files/ticklist.h"
#include "datastore/records.h"
#include "datastore/stockkind.h"

struct StockRecord;
class IPeriodContext;

using KlineArray = std::vector<KlineRecord>;
using ChuquanList = std::vector<ChuquanRecord>;

class CVekKlineTransferKline {
 public:
  // Settings, trading-day state and stock records come from periods (the document's); the
  // caller keeps ownership of the tick list, read newest first (none: the stock's live ticks).
  explicit CVekKlineTransferKline(IPeriodContext& periods, TickList* ticks = nullptr);
  ~CVekKlineTransferKline();
  CVekKlineTransferKline(const CVekKlineTransferKline&) = delete;
  CVekKlineTransferKline& operator=(const CVekKlineTransferKline&) = delete;

  // Converts bars in place to the period; addToday appends today's bars, adjust applies the
  // stock's ex-rights items to the bars given. Always true.
  bool ConvertPeriod(const std::string& code, int kind, KlineArray& bars, int period, bool addToday,
                     bool adjust);
  // For the periods that merge days (week, month, year, multi-day in days): the number of source
  // bars left when the last, stored bar is today's and today's bar is rebuilt from the stock's
  // record (a trading day before the close job); otherwise n.
  int WithoutStoredToday(const std::string& code, int kind, const KlineArray& bars, int n, int period);
  // False when the period takes no today's bars at this moment.
  bool BuildTodayKlines(const std::string& code, int kind, KlineArray& bars, int period);
  // 1 when a bar was appended, else 0 (merged into the last bar or nothing to add).
  int BuildDayBar(bool newBar, const std::string& code, int kind, KlineArray& bars);
  // Bars of `minutes` minutes (0: one per tick) built from the ticks into `out`; the count.
  // With no ticks `out` is left as it is (unless the code is an index).
  int BuildBarsFromTicks(KlineArray& out, const std::string& code, int kind, int minutes);

  // Ex-rights adjustment. Mode and volume switch come from the periods unless given.
  static int CollectChuquan(IPeriodContext& periods, const std::string& code, int kind, ChuquanList& list);
  static void AdjustForChuquan(IPeriodContext& periods, KlineRecord* bars, int count, int period,
                               const ChuquanList& list);
  static void AdjustForChuquan(KlineRecord* bars, int count, int period, const ChuquanList& list,
                               int mode, bool adjustVolume);
  static void AdjustBarsForward(IPeriodContext& periods, KlineRecord* bars, int count, const ChuquanList& list);
  static void AdjustBarsForward(KlineRecord* bars, int count, const ChuquanList& list, int mode,
                                bool adjustVolume);
  static float AdjustPriceBackward(float price, const ChuquanRecord& item);
  static float AdjustPriceForward(float price, const ChuquanRecord& item);

  IPeriodContext& Periods() const { return m_periods; }

  uint8_t m_bAdjustToday = 1;
  StockRecord* m_pStock = nullptr;
  KlineRecord m_lastGroup{};
  int32_t m_bTodayAppended = 0;

 private:
  StockRecord* LookupStock(const std::string& code, int kind);
  TickList* Ticks(const std::string& code, int kind);
  int BuildTodayMinuteBars(KlineArray& bars, int k, const std::string& code, int kind);
  int BuildIndexBars(KlineArray& out, const std::string& code, int kind, int minutes);

  IPeriodContext& m_periods;
  std::string m_code;
  int m_kind = -1;
  int m_lastGroupBars = 0;  // day bars in the last multi-day group
  TickList* m_pTicks = nullptr;
  std::unique_ptr<TickList> m_ownTicks;  // the list this converter read itself
};

// Folds a later bar of the same period into group g: extremes, close, sums; the main indices
// carry the later bar's breadth instead of a buy volume. Packed fields are read by value.
inline void AbsorbBar(KlineRecord& g, const KlineRecord& bar, bool mainIndex) {
  if (bar.high > g.high) g.high = bar.high;
  if (bar.low < g.low) g.low = bar.low;
  g.close = bar.close;
  g.volume += bar.volume;
  g.amount += bar.amount;
  if (mainIndex)
    g.breadth = bar.breadth;
  else
    g.buyVolume += bar.buyVolume;
}

// Grouping alone (no ex-rights, no today's bars): bars of the period over day or five-minute
// bars, in place; mainIndex selects the breadth rule of the last field. Returns the new count
// and, for week, month, year and multi-day, copies the last group into *lastGroup.
int GroupKlines(KlineRecord* bars, int count, int period, int multiDay, bool mainIndex,
                KlineRecord* lastGroup);
// Groups bars built from ticks into bars of `minutes` minutes (>= 1), in place.
int GroupTickBars(KlineRecord* bars, int count, int minutes, bool mainIndex);
// The day's bar as the quote record holds it (prices, volume, amount), stamped with time; the
// last field is left for the caller (outer volume or market breadth).
KlineRecord DayBarFromQuote(const StockRecord& s, int32_t time);
