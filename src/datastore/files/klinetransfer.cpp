// Period conversion: ex-rights, grouping, and today's bars from the stock record or the ticks.
#include "datastore/files/klinetransfer.h"

#include <algorithm>
#include <cstring>

#include "datastore/files/localcal.h"
#include "datastore/files/periodcontext.h"
#include "datastore/files/tickdatafile.h"
#include "platform/services.h"

namespace {

// True only for the multi-day period with a positive day count; a negative count makes that period
// tick-based, of -count minutes (see BuildTodayKlines).
bool IsMultiDayPositive(IPeriodContext& periods, int period) {
  return period == PERIOD_MULTIDAY && periods.MultiDayCount() > 0;
}

// 1 for a kind of the Shenzhen market, 0 for every other, as the market number that the minute
// counts and CurMinute take.
int MarketNo(int kind) { return GetMarketOfKind(kind) == MARKET_SZ ? 1 : 0; }

// Rising and falling counts of the market at its current minute (the minute before when one
// of them is still 0).
void MarketBreadth(IPeriodContext& ctx, int kind, KlineRecord& bar) {
  // The minute is clamped into [0, TRADE_MINUTES - 1] and steps back at most once, never below 0;
  // at minute 0 with no rising stock the zero counts stay. Counts are cut to 16 bits.
  const int market = MarketNo(kind);
  const MarketMinuteCount* counts = ctx.GetMarketMinuteCounts(market);
  bar.breadth.advancing = 0;
  bar.breadth.declining = 0;
  if (!counts) return;
  int m = ctx.TradingDay() ? ctx.CurMinute(market) : ctx.LastMinute(0);
  m = std::clamp(m, 0, TRADE_MINUTES - 1);
  if ((counts[m].rising == 0 || counts[m].falling == 0) && m > 0) --m;
  bar.breadth.advancing = static_cast<uint16_t>(counts[m].rising);
  bar.breadth.declining = static_cast<uint16_t>(counts[m].falling);
}

}  // namespace

// A null tick list is read on first need (Ticks); time -1 marks that no grouped last bar is known
// yet.
CVekKlineTransferKline::CVekKlineTransferKline(IPeriodContext& periods, TickList* ticks)
    : m_periods(periods), m_pTicks(ticks) {
  m_lastGroup.time = -1;
}

CVekKlineTransferKline::~CVekKlineTransferKline() = default;

// Caches the last lookup by code and kind; a null result is not cached, so the next call looks
// again.
StockRecord* CVekKlineTransferKline::LookupStock(const std::string& code, int kind) {
  if (m_pStock && code == m_code && kind == m_kind) return m_pStock;
  m_pStock = m_periods.FindStock(code, kind);
  m_code = code;
  m_kind = kind;
  return m_pStock;
}

// A given list, or the one read on the first call, is returned on every later call whatever the
// code. Without a live tick file the owned list stays empty.
TickList* CVekKlineTransferKline::Ticks(const std::string& code, int kind) {
  if (m_pTicks) return m_pTicks;
  m_ownTicks = std::make_unique<TickList>();
  if (CTickDataFile* f = m_periods.LiveTickFile(kind)) f->ReadTicks(code, *m_ownTicks, true);
  m_pTicks = m_ownTicks.get();
  return m_pTicks;
}

// Order matters: ex-rights adjustment before grouping, the stored bar of today removed before
// grouping so it is not merged twice, then today's bars after grouping. m_lastGroupBars is the bar
// count of the last multi-day group: n = 7 with 3 days gives (7 - 1) % 3 + 1 = 1.
bool CVekKlineTransferKline::ConvertPeriod(const std::string& code, int kind, KlineArray& bars, int period,
                                           bool addToday, bool adjust) {
  m_lastGroup.time = -1;
  m_bTodayAppended = 0;
  m_lastGroupBars = 0;
  int n = static_cast<int>(bars.size());
  // An empty series only gets today's bars, unadjusted and ungrouped.
  if (n < 1) {
    if (addToday) BuildTodayKlines(code, kind, bars, period);
    return true;
  }
  const int multiDay = m_periods.MultiDayCount();
  if (adjust && ((period >= PERIOD_MIN5 && period <= PERIOD_YEAR) || IsMultiDayPositive(m_periods, period))) {
    ChuquanList list;
    CollectChuquan(m_periods, code, kind, list);
    AdjustForChuquan(m_periods, bars.data(), n, period, list);
  }
  if (addToday) n = WithoutStoredToday(code, kind, bars, n, period);
  const bool mainIndex = m_periods.IsMainIndex(code);
  const int o = GroupKlines(bars.data(), n, period, multiDay, mainIndex, &m_lastGroup);
  if (period == PERIOD_MULTIDAY && multiDay > 0 && n > 0) m_lastGroupBars = (n - 1) % multiDay + 1;
  // No group (an unknown period or a day count of 0 or less) means BuildDayBar has nothing to
  // merge today into.
  if (o == 0) m_lastGroup.time = -1;
  bars.resize(static_cast<size_t>(o));
  if (addToday) BuildTodayKlines(code, kind, bars, period);
  return true;
}

// Drops the last stored bar (returns n - 1) only for week, month, year and positive multi-day
// periods, during a trading day before the close job, when that bar's local day is the quote's
// day.
int CVekKlineTransferKline::WithoutStoredToday(const std::string& code, int kind, const KlineArray& bars, int n,
                                               int period) {
  if (n < 1 || n > static_cast<int>(bars.size())) return n;
  if (period != PERIOD_WEEK && period != PERIOD_MONTH && period != PERIOD_YEAR &&
      !IsMultiDayPositive(m_periods, period))
    return n;
  // Only when today's bar is rebuilt: after the close job, or on a day without trading, the stored
  // bar is the only one of its date and stays.
  if (!(m_periods.TradingDay() && !m_periods.CloseDone())) return n;
  StockRecord* s = LookupStock(code, kind);
  if (!s) return n;
  LocalCal cal;
  return cal.At(s->quoteTime).dayNumber == cal.At(bars[static_cast<size_t>(n - 1)].time).dayNumber ? n - 1 : n;
}

// Tick-based periods are rebuilt at any time; day-based ones only on a trading day before the
// close job, the only case that returns false.
bool CVekKlineTransferKline::BuildTodayKlines(const std::string& code, int kind, KlineArray& bars, int period) {
  IPeriodContext& ctx = m_periods;
  const int multiDay = ctx.MultiDayCount();
  const bool tickBased = (period >= PERIOD_MIN5 && period <= PERIOD_MIN60) || period == PERIOD_TICK ||
                         period == PERIOD_MIN1 || (period == PERIOD_MULTIDAY && multiDay < 0);
  if (!tickBased && !(ctx.TradingDay() && !ctx.CloseDone())) return false;
  const int n = static_cast<int>(bars.size());
  LocalCal cal;
  switch (period) {
    case PERIOD_MIN5: case PERIOD_MIN15: case PERIOD_MIN30: case PERIOD_MIN60: {
      // Indexed by the period value: the count of five-minute units, so 1, 3, 6 and 12 give 5, 15,
      // 30 and 60 minutes.
      static const int k[] = {0, 1, 3, 6, 12};
      BuildTodayMinuteBars(bars, k[period], code, kind);
      return true;
    }
    case PERIOD_DAY: {
      // With no stored bars the stock is not looked up and the day bar is simply appended; a quote
      // time of 0 leaves the series as it is.
      StockRecord* s = n > 0 ? LookupStock(code, kind) : nullptr;
      if (s) {
        if (s->quoteTime == 0) return true;
        if (cal.At(bars[n - 1].time).dayNumber == cal.At(s->quoteTime).dayNumber) bars.pop_back();
      }
      BuildDayBar(true, code, kind, bars);
      return true;
    }
    // t2 plus (7 - d) days is the midnight of the Saturday of the last bar's week: a Friday bar (d
    // 6) adds one day. Only a quote from a later midnight opens a new week bar, so a Saturday
    // quote still merges.
    case PERIOD_WEEK: {
      StockRecord* s = LookupStock(code, kind);
      if (!s || s->quoteTime == 0) return true;
      bool isNew = true;
      if (n > 0) {
        const int64_t t1 = cal.Midnight(s->quoteTime);
        LocalCal::Date last = cal.At(bars[n - 1].time);
        const int64_t t2 = bars[n - 1].time - last.secOfDay;
        const int d = last.weekday + 1;  // Sunday 1
        isNew = t2 + (7 - d) * 86400LL < t1;
      }
      BuildDayBar(isNew, code, kind, bars);
      return true;
    }
    // A new bar when the quote's calendar year differs, or (month) its month; with no stored bars
    // always new.
    case PERIOD_MONTH: case PERIOD_YEAR: {
      StockRecord* s = LookupStock(code, kind);
      if (!s) return true;
      bool isNew = n == 0;
      if (n > 0) {
        LocalCal::Date a = cal.At(s->quoteTime), b = cal.At(bars[n - 1].time);
        isNew = a.year != b.year || (period == PERIOD_MONTH && a.month != b.month);
      }
      BuildDayBar(isNew, code, kind, bars);
      return true;
    }
    // Positive count: a new bar only once the last group holds the full count of days. Negative:
    // the whole series is replaced by bars of -count minutes built from the ticks.
    case PERIOD_MULTIDAY: {
      if (multiDay > 0) {
        BuildDayBar(n == 0 || m_lastGroupBars >= multiDay, code, kind, bars);
      } else {
        KlineArray built;
        int c = BuildBarsFromTicks(built, code, kind, -multiDay);
        built.resize(static_cast<size_t>(c));
        bars.swap(built);
      }
      return true;
    }
    // The stored bars are replaced by tick-built ones; 0 minutes keeps one bar per tick.
    case PERIOD_TICK: case PERIOD_MIN1: {
      KlineArray built;
      int c = BuildBarsFromTicks(built, code, kind, period == PERIOD_TICK ? 0 : 1);
      built.resize(static_cast<size_t>(c));
      bars.swap(built);
      return true;
    }
    default:
      return true;
  }
}

// Fields the quote lacks (buy volume, breadth) stay zero.
KlineRecord DayBarFromQuote(const StockRecord& s, int32_t time) {
  KlineRecord bar{};
  bar.time = time;
  bar.open = s.open;
  bar.high = s.high;
  bar.low = s.low;
  bar.close = s.price;
  bar.volume = s.volume;
  bar.amount = s.amount;
  return bar;
}

// Returns 1 when it appended a bar, else 0. A quote with any price field not above 0 adds nothing.
// Index bars get market breadth, other stocks take the outer volume as buy volume. Appending sets
// m_bTodayAppended, so a later call in the same conversion overwrites that bar instead of merging
// it again.
int CVekKlineTransferKline::BuildDayBar(bool newBar, const std::string& code, int kind, KlineArray& bars) {
  StockRecord* s = LookupStock(code, kind);
  if (!s) return 0;
  if (!(s->open > 0 && s->high > 0 && s->low > 0 && s->price > 0)) return 0;
  LocalCal cal;
  KlineRecord bar = DayBarFromQuote(*s, static_cast<int32_t>(cal.Midnight(s->quoteTime)));
  const bool index = IsIndexCode(code);
  if (index) MarketBreadth(m_periods, kind, bar);
  else
    bar.buyVolume = s->outerVolume;
  if (m_bAdjustToday == 1) {
    ChuquanList list;
    CollectChuquan(m_periods, code, kind, list);
    AdjustBarsForward(m_periods, &bar, 1, list);
  }
  const size_t c = bars.size();
  if (newBar) {
    bars.push_back(bar);
    m_bTodayAppended = 1;
    return 1;
  }
  // Nothing is merged without a recorded last group or with no bars.
  if (m_lastGroup.time == -1 || c == 0) return 0;
  if (m_bTodayAppended) {
    bars[c - 1] = bar;
    return 0;
  }
  // Always from the group as converted, so every refresh gives the same last bar.
  KlineRecord g = m_lastGroup;
  g.time = bar.time;
  AbsorbBar(g, bar, index);
  bars[c - 1] = g;
  return 0;
}

// Stored bars from the midnight of the first tick-built bar onward are dropped before the built
// ones are appended; no built bar leaves the series untouched.
int CVekKlineTransferKline::BuildTodayMinuteBars(KlineArray& bars, int k, const std::string& code, int kind) {
  KlineArray built;
  const int b = BuildBarsFromTicks(built, code, kind, 5 * k);
  if (b <= 0) return 0;
  LocalCal cal;
  const int64_t midnight = cal.Midnight(built[0].time);
  while (!bars.empty() && bars.back().time >= midnight) bars.pop_back();
  bars.insert(bars.end(), built.begin(), built.begin() + b);
  return b;
}

// Index codes are built from index ticks or minute records instead. Each tick first becomes its
// own bar; buy volume is the whole deal when its side is 1, half when 0, none otherwise. With
// minutes > 0 the bars are grouped in place and the array cut to the group count.
int CVekKlineTransferKline::BuildBarsFromTicks(KlineArray& out, const std::string& code, int kind, int minutes) {
  if (IsIndexCode(code)) return BuildIndexBars(out, code, kind, minutes);
  TickList* ticks = Ticks(code, kind);
  const int g = static_cast<int>(ticks->size());
  if (g == 0) return 0;
  out.assign(static_cast<size_t>(g), KlineRecord{});
  const TickRecord* prev = nullptr;
  for (int i = 0; i < g; ++i) {
    const TickRecord& t = GetTickAt(*ticks, i, g);
    KlineRecord& b = out[static_cast<size_t>(i)];
    b.time = t.time;
    b.open = b.high = b.low = b.close = t.price;
    if (t.time <= 5400) {
      b.time = 10800;
      if (i > 0) {
        const KlineRecord& p = out[static_cast<size_t>(i - 1)];
        b.open = p.open;
        b.close = p.close;
        b.high = p.high;
        b.low = p.low;
      }
    }
    int side = 0;
    const float v = CalcTickDeal(t, prev, side);
    b.volume = v;
    b.amount = t.price * v * 100;
    b.buyVolume = side == 1 ? v : side == 0 ? v / 2 : 0.0f;
    prev = &t;
  }
  if (minutes == 0) return g;
  const int o = GroupTickBars(out.data(), g, minutes, false);
  out.resize(static_cast<size_t>(o));
  return o;
}

// Without ticks, bars come from the stock's minute records up to the current minute plus one; with
// ticks, one bar per tick. Both turn cumulative volume and amount into per-bar differences, a
// negative difference giving 0.
int CVekKlineTransferKline::BuildIndexBars(KlineArray& out, const std::string& code, int kind, int minutes) {
  TickList* ticks = Ticks(code, kind);
  StockRecord* s = LookupStock(code, kind);
  if (!s) return 0;
  out.clear();
  IPeriodContext& ctx = m_periods;
  const int market = MarketNo(kind);
  const MarketMinuteCount* counts = ctx.GetMarketMinuteCounts(market);
  const int g = static_cast<int>(ticks->size());
  int count = 0;
  if (g == 0) {
    if (!(s->open > 0 && s->price > 0)) return 0;
    int u = (ctx.TradingDay() ? ctx.CurMinute(market) : ctx.LastMinute(0)) + 1;
    u = std::clamp(u, 0, TRADE_MINUTES);
    LocalCal cal;
    const int64_t t0 = cal.Midnight(zv::Clock().Now()) + 9 * 3600 + 30 * 60;
    out.assign(static_cast<size_t>(u), KlineRecord{});
    for (int d = 0; d < u; ++d) {
      KlineRecord& b = out[static_cast<size_t>(d)];
      // Minute 120 and later skip 5400 seconds, so minute 120 falls at 13:00 after 11:30.
      b.time = static_cast<int32_t>(t0 + 60LL * d + (d >= 120 ? 5400 : 0));
      StockMinuteEntry& me = s->minutes[d];
      // A missing minute price is filled from the open or the previous minute and written back
      // into the stock record.
      if (!(me.price > 0.01f)) me.price = d == 0 ? s->open : s->minutes[d - 1].price;
      b.open = b.high = b.low = b.close = me.price;
      if (d == 0) {
        b.volume = me.volume;
        b.amount = me.amount;
      } else {
        const float dv = me.volume - s->minutes[d - 1].volume, da = me.amount - s->minutes[d - 1].amount;
        b.volume = dv > 0 ? dv : 0.0f;
        b.amount = da > 0 ? da : 0.0f;
      }
      if (counts) {
        b.breadth.advancing = static_cast<uint16_t>(counts[d].rising);
        b.breadth.declining = static_cast<uint16_t>(counts[d].falling);
      }
    }
    count = u;
  } else {
    float price = s->open;
    if (!(price > 0)) return 0;
    out.assign(static_cast<size_t>(g), KlineRecord{});
    float prevVol = 0, prevAmount = 0;
    for (int i = 0; i < g; ++i) {
      const TickRecord& t = GetTickAt(*ticks, i, g);
      if (t.price > 0) price = t.price;
      KlineRecord& b = out[static_cast<size_t>(i)];
      b.time = t.time;
      b.open = b.high = b.low = b.close = price;
      // Index ticks: amount / 10000 in the first field, the cumulative amount at offset 16 and
      // the market's rising and falling counts at offset 12 (see PackIndexTick).
      const float vol = t.volume, amount = t.maxPriceDistance;
      const float dv = vol - prevVol, da = amount - prevAmount;
      b.volume = dv > 0 ? dv : 0.0f;
      b.amount = da > 0 ? da : 0.0f;
      prevVol = std::abs(vol);
      prevAmount = std::abs(amount);
      std::memcpy(&b.breadth, &t.maxQueueVolume, sizeof b.breadth);
    }
    count = g;
  }
  // Below one minute every tick or minute stays its own bar; else grouped as an index.
  if (minutes < 1) return count;
  const int o = GroupTickBars(out.data(), count, minutes, true);
  out.resize(static_cast<size_t>(o));
  return o;
}
