// The minute chart object and its minute series.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "chart/sidepanelrules.h"
#include "chart/vekklinemin1.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/localcal.h"
#include "datastore/files/periodcontext.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/files/ticklist.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"

namespace {
const char* const kKindTitles[7] = {"分时走势", "", "买卖力道", "量比指标", "分时走势", "多空指标", "腾落指数"};

// Average daily volume of the five bars before `midnight`; 0 without bars.
float FiveDayAverageVolume(CKlineFileSet& klines, const std::string& code, int kind, int64_t midnight) {
  KlineRecord* bars = nullptr;
  // ReadKline fills bars with the stock's day bars; the walk below expects them oldest first, so
  // index n - 1 is the newest.
  const int n = ReadKline(klines, code, kind, &bars, -1, 0, true);
  float sum = 0;
  int used = 0;
  // Walks back from the newest bar and skips bars at or after midnight, so the current day never
  // counts. It stops after five. Example: bars for D-6..D with midnight of D: D is skipped and
  // D-1..D-5 are averaged. With only three earlier bars, the sum is divided by three.
  for (int i = n - 1; i >= 0 && used < 5; --i)
    if (bars[i].time < midnight) {
      sum += bars[i].volume;
      ++used;
    }
  // The bar buffer is released on every path before the result is formed, including when n is
  // zero.
  FreeKlines(bars);
  return used == 0 ? 0.0f : sum / static_cast<float>(used);
}
}  // namespace

// Adds ticks from index `first` on into price tables keyed by price to three decimals (price *
// 1000, truncated), kept in descending price order. A tick's volume is a running day total, so
// each tick contributes its rise over the previous tick. With splitBySide 1 the volume goes to the
// buy or sell table by the side CalcTickDeal reports, and half to each when neutral. Otherwise
// everything goes to buyTable.
void BuildPriceVolumeTable(int first, const TickList& ticks, std::vector<PriceVolumeEntry>* buyTable,
                           std::vector<PriceVolumeEntry>* sellTable, int splitBySide) {
  const int count = static_cast<int>(ticks.size());
  auto insert = [](std::vector<PriceVolumeEntry>* table, float price, float volume) {
    // A null table is allowed; its share of the volume is dropped.
    if (!table) return;
    const int key = static_cast<int>(price * 1000);
    auto it = table->begin();
    for (; it != table->end(); ++it) {
      const int k = static_cast<int>(it->price * 1000);
      if (k == key) {
        it->volume += volume;
        return;
      }
      // Stops at the first smaller key so the insert keeps the descending order. Example: keys
      // 10500 and 10200 with a new key 10300: 10500 is passed, 10200 breaks, and 10300 lands
      // between them.
      if (k < key) break;
    }
    table->insert(it, PriceVolumeEntry{price, volume});
  };
  for (int a = std::max(0, first); a < count; ++a) {
    const TickRecord& t = GetTickAt(ticks, a, count);
    // The previous tick is read even when a equals first. A run that resumes from a later index
    // therefore still takes a true difference rather than the whole running total.
    const TickRecord* prev = a > 0 ? &GetTickAt(ticks, a - 1, count) : nullptr;
    int side = 0;
    CalcTickDeal(t, prev, side);
    float v = std::fabs(t.volume);
    if (prev) {
      // Example: running totals 1200 then 1500 give 300 for this tick.
      v = std::fabs(t.volume) - std::fabs(prev->volume);
      // A running total that drops yields zero rather than negative volume.
      if (v < 0) v = 0;
    }
    if (splitBySide == 1) {
      if (side > 0) insert(buyTable, t.price, v);
      else if (side < 0) insert(sellTable, t.price, v);
      else {
        // Neutral ticks are split evenly so that buy plus sell still equals the tick's volume.
        insert(buyTable, t.price, v / 2);
        insert(sellTable, t.price, v / 2);
      }
    } else {
      insert(buyTable, t.price, v);
    }
  }
}

void SmoothSeries(float* values, int count, int a, int b) {
  if (a == 0) return;
  for (int i = 1; i < count; ++i)
    if (std::fabs(values[i - 1]) >= 0.01f && std::fabs(values[i]) >= 0.01f)
      values[i] = values[i - 1] / static_cast<float>(a) * static_cast<float>(a - b) +
                  values[i] / static_cast<float>(a) * static_cast<float>(b);
}

CVekKlineMin1::CVekKlineMin1(CKlineViewBase* view, CPlimoDoc* doc) : CVekKlineShowKline(view, doc) {
  m_activeSubWindow = 0;
  m_overlayCount = 0;
  m_firstBar = m_lastBar = m_cursorBar = 0;
  m_visibleBars = MINUTE_SLOTS;
  // Five sub-windows of six lines each, every line sized to the day's minute slots. The series
  // code later indexes up to m_lastBar without further checks.
  for (int w = 0; w < 5; ++w) {
    m_lines[w].m_count = 0;
    for (int j = 0; j < 6; ++j) {
      m_lines[w].m_line[j].Renew(MINUTE_SLOTS);
      m_lines[w].m_line[j].m_first = 0;
    }
  }
  // The index series are sized here because FillIndexSeries writes every slot through operator[]
  // without resizing.
  m_indexPrice.assign(MINUTE_SLOTS, 0);
  m_indexVolume.assign(MINUTE_SLOTS, 0);
  m_otherIndexPrice.assign(MINUTE_SLOTS, 0);
  m_otherIndexVolume.assign(MINUTE_SLOTS, 0);
  // Overlay k is line k + 1 of window 0, so it takes the colour of that line.
  for (int k = 0; k < 6; ++k) m_overlayColor[k] = DocColor(doc, 8 + k);
  // m_pStock points at the chart's own copy of the record, which CalcMinuteData refreshes from the
  // feed, never at the live record.
  m_pStock = &m_stock;
}

CVekKlineMin1::~CVekKlineMin1() {
  FreeTickList(*m_pView, 0);
  FreeTickList(*m_pView, 1);
}

// Maps an x pixel to a bar offset across the minute plot. Example: plot width 480, 240 visible
// bars and x at left + 120 give 60. A zero or negative width returns 0 instead of dividing by
// zero.
int CVekKlineMin1::PixelToBars(int x) const {
  const int width = m_pView->m_minRight - m_pView->m_minLeft;
  if (width <= 0) return 0;
  return static_cast<int>(static_cast<double>((x - m_pView->m_minLeft) * m_visibleBars) / width);
}

// Every market other than Shenzhen is treated as Shanghai.
bool CVekKlineMin1::IsShanghaiMarket() const { return GetMarketOfKind(m_pView->m_stockKind) != MARKET_SZ; }

const TradingTimeTable* CVekKlineMin1::Sessions() const {
  // The static default keeps the returned pointer valid when there is no document.
  static const TradingTimeTable defaults;
  return m_pDoc ? &m_pDoc->m_tradeTime : &defaults;
}

int CVekKlineMin1::GetAveragePrice(float* out, float volume, float amount) const {
  if (!m_pStock) return 0;
  // Zero volume and zero amount together mean "use the stock's day totals".
  if (volume == 0 && amount == 0) {
    volume = m_pStock->volume;
    amount = m_pStock->amount;
  }
  // The negated test also rejects NaN, so no division happens on an unset volume.
  if (!(volume > 0)) return 0;
  // The divisor turns amount per volume unit into a price. Example: amount 1,050,000, volume 1000
  // and divisor 100 give 10.5.
  const bool thousand = (m_pStock->kind == 13 || m_pStock->kind == 20) && m_pStock->code[0] <= '2';
  *out = amount / (thousand ? 1000.0f : 100.0f) / volume;
  return 1;
}

void CVekKlineMin1::LoadDayTicks(uint8_t reload, uint8_t newOnly) {
  CKlineViewBase& v = *m_pView;
  // A request for only new ticks without a reload does nothing.
  if (newOnly == 1 && reload == 0) return;
  // With no previous close a full load keeps no ticks: both lists are freed and the scroll is
  // reset.
  if (m_pStock && newOnly == 0 && m_stock.prevClose == 0) {
    FreeTickList(v, 0);
    FreeTickList(v, 1);
    // Tabs below 4 scroll back to the start after the reset; tab 0 is then set to -1 by the reload
    // step below.
    if (v.m_panelTab < 4) v.m_tickScroll = 0;
    return;
  }
  if (reload) {
    FreeTickList(v, 1);
    if (v.m_panelTab < 4) v.m_tickScroll = 0;
    if (v.m_panelTab == 0) v.m_tickScroll = -1;
  }
  // The count of ticks already held; the price table is extended only from this index on.
  const int before = reload ? 0 : static_cast<int>(v.m_tickList.size());
  if (m_pTickFile) {
    const int n = m_pTickFile->GetSymbolTickCount(v.m_stockCode);
    // A failed or oversize count leaves the list, the table and m_lastBar as they were.
    if (n < 0 || n >= TICK_MAX_PER_SYMBOL) return;
    // The list's generation changes when a read starts it over, which is how a rewritten tick file
    // is detected below.
    const unsigned generation = v.m_tickList.generation();
    if (newOnly == 0) m_pTickFile->ReadTicks(v.m_stockCode, v.m_tickList, reload != 0);
    else m_pTickFile->ReadNewTicks(v.m_stockCode, v.m_tickList, false);
    // The file's ticks of the stock were written anew (the day's ticks replayed after the
    // first pushes, or again on a later open): the list was read again from the first tick.
    const bool restarted = !reload && v.m_tickList.generation() != generation;
    // Nothing new arrived, so the table and the minute split are left untouched.
    if (!reload && !restarted && static_cast<int>(v.m_tickList.size()) == before) return;
    if (restarted) FreeTickList(v, 1);
    // The same table is passed for buy and sell with splitBySide 0, so every tick's volume lands
    // once in m_priceTable.
    BuildPriceVolumeTable(restarted ? 0 : before, v.m_tickList, &v.m_priceTable, &v.m_priceTable, 0);
  } else if (reload || v.m_priceTable.empty()) {
    // No tick file (a test, a day read elsewhere): the view's list is the day's list.
    v.m_priceTable.clear();
    BuildPriceVolumeTable(0, v.m_tickList, &v.m_priceTable, &v.m_priceTable, 0);
  }
  // Both paths end here, so m_minuteTicks and m_lastBar always reflect the whole list as it now
  // stands.
  m_lastBar = TicksToMinutes(v.m_tickList, m_minuteTicks, MINUTE_SLOTS);
}

// Builds an index's per-minute price and volume. Prices carry forward from the last traded minute;
// the first falls back to the open, then to the previous close. Minute volumes are running totals,
// turned into differences on a local copy. Example: totals 100, 0, 250 give volumes 100, 0, 150,
// because the zero entry takes the previous total.
void CVekKlineMin1::FillIndexSeries(StockRecord* index, std::vector<float>& price, std::vector<float>& volume) {
  if (!index) return;
  // Repaired on a copy: the live table is the feed's, not the chart's.
  StockMinuteEntry e[MINUTE_SLOTS];
  std::memcpy(e, index->minutes, sizeof e);
  const StockMinuteEntry* m = index->minutes;
  price[0] = m[0].price > 0 ? m[0].price : index->open > 0 ? index->open : index->prevClose;
  volume[0] = e[0].volume;
  for (int s = 1; s < MINUTE_SLOTS; ++s) {
    price[static_cast<size_t>(s)] = m[s].price > 0 ? m[s].price : price[static_cast<size_t>(s - 1)];
    // A total above the day's own total is taken as bad and replaced by the previous one. The
    // Shenzhen index kind is exempt from this check.
    if (e[s].volume > index->volume && index->kind != KIND_SZ_INDEX) e[s].volume = e[s - 1].volume;
    // Totals are forced non-decreasing, so no minute gets negative volume.
    if (e[s].volume < e[s - 1].volume) e[s].volume = e[s - 1].volume;
    if (e[s].volume > 0) {
      volume[static_cast<size_t>(s)] = e[s].volume - e[s - 1].volume;
    } else {
      e[s].volume = e[s - 1].volume;
      volume[static_cast<size_t>(s)] = 0;
    }
  }
}

void CVekKlineMin1::CalcMinuteData() {
  CKlineViewBase& v = *m_pView;
  m_pStock = &m_stock;
  const std::string code = v.m_stockCode;
  const int kind = v.m_stockKind;
  m_firstBar = 0;
  if (m_pDoc) m_pDoc->m_curStockCode = code;
  const bool shenzhen = GetMarketOfKind(kind) == MARKET_SZ;
  // The tick file must be chosen before LoadDayTicks, which reads through m_pTickFile.
  m_pTickFile = TickFileOf(code, kind);

  IPeriodContext& periods = PeriodsOf(m_pDoc);
  StockRecord* live = periods.FindStock(code, kind);
  // Without a record the previous series and m_lastCode stay as they were.
  if (!live) return;
  // A new code or kind forces a full tick reload; otherwise only newly written ticks are read.
  const bool changed = code != m_lastCode || kind != m_lastKind;
  // The copy comes first so that the day check of the tick load sees this stock's close.
  m_stock = *live;
  LoadDayTicks(changed ? 1 : 0, 0);
  // Without ticks of the day the record's own minute entries say how far the day has come.
  if (m_pView->m_tickList.empty()) m_lastBar = std::clamp<int>(m_stock.lastMinuteIndex, 0, MINUTE_SLOTS - 1);

  // A minute whose running volume is below that of its last tick missed trades. It takes the
  // tick's price and volume, so the later differencing counts them.
  for (int s = 0; s <= m_lastBar && s < MINUTE_SLOTS; ++s) {
    const float vol = std::fabs(m_minuteTicks[s].volume);
    if (m_stock.minutes[s].volume < vol) {
      m_stock.minutes[s].price = m_minuteTicks[s].price;
      m_stock.minutes[s].volume = vol;
    }
  }
  // A stale day range never hides prices that traded; the five-day average comes from the
  // day bars when the feed has not filled it in.
  for (int s = 0; s <= m_lastBar && s < MINUTE_SLOTS; ++s) {
    const float p = m_stock.minutes[s].price;
    // Only positive prices widen the range; a low of zero or below counts as unset.
    if (p > 0 && p > m_stock.high) m_stock.high = p;
    if (p > 0 && (p < m_stock.low || m_stock.low <= 0)) m_stock.low = p;
  }
  CKlineFileSet* klines = periods.KlineFiles();
  if (m_stock.avgVolume5 <= 0 && klines) {
    // The day for the average is the first tick's day, or the clock's day when there are no ticks.
    const int32_t now = v.m_tickList.empty() ? static_cast<int32_t>(std::time(nullptr)) : v.m_tickList.front().time;
    // Read once per set, stock and day once there are bars: on a new data root they arrive from
    // the server after the first draw.
    const FiveDayVolume want{klines, code, kind, LocalCal().Midnight(now)};
    // The cache is filled only when a positive average was found. A stock with no earlier bars is
    // therefore read again on each call until bars appear.
    if (want != m_fiveDay) {
      const float average = FiveDayAverageVolume(*klines, code, kind, want.midnight);
      if (average > 0) {
        m_fiveDay = want;
        m_fiveDay.average = average;
      }
    }
    // Applied only when the cache matches this set, stock and day, so another stock's average
    // never leaks in.
    if (want == m_fiveDay) m_stock.avgVolume5 = m_fiveDay.average;
  }
  m_pBreadth[0] = periods.GetMarketMinuteCounts(0);
  m_pBreadth[1] = periods.GetMarketMinuteCounts(1);

  m_pShIndex = periods.FindStock(IndexSymbolOf(m_pDoc, 0), KIND_SH_INDEX);
  m_lastCode = code;
  m_lastKind = kind;
  // m_lastCode is already updated when this returns. The next call therefore does not force a
  // reload even though no series was built.
  if (!m_pShIndex) return;
  m_pSzIndex = periods.FindStock(IndexSymbolOf(m_pDoc, 1), KIND_SZ_INDEX);
  // With no Shenzhen index the Shanghai one serves for both markets.
  if (!m_pSzIndex) m_pSzIndex = m_pShIndex;

  m_totalVolume = m_stock.volume;
  // The cursor follows the latest minute unless the crosshair holds it.
  if (!v.m_crossHairOn) m_cursorBar = m_lastBar;
  if (m_lastBar < 0 || m_lastBar > MINUTE_SLOTS - 1) m_lastBar = 0;

  m_preClose = m_stock.prevClose;
  StockRecord* own = shenzhen ? m_pSzIndex : m_pShIndex;
  StockRecord* other = shenzhen ? m_pShIndex : m_pSzIndex;
  m_ownIndexIsSz = shenzhen;
  m_indexPreClose = own->prevClose;
  m_otherIndexPreClose = other->prevClose;
  // A day longer than the visible slots builds no series.
  if (m_lastBar + 1 > m_visibleBars) return;

  const bool index = IsIndexCode(code);
  const bool mainIndex = index && IsMainIndexOf(m_pDoc, code);
  // A main index always shows its index price over volume. Its first sub-window becomes the active
  // one if none was chosen.
  for (int w = 0; w < 5; ++w) m_windowKind[w] = MinuteWindowKindOf(v.m_layout, index, w);
  if (mainIndex) {
    m_windowKind[0] = MWK_INDEX_PRICE;
    m_windowKind[1] = MWK_VOLUME;
    if (m_activeSubWindow == 0) m_activeSubWindow = 1;
  }

  FillIndexSeries(own, m_indexPrice, m_indexVolume);
  // The other market's index is filled only when the shown stock is itself an index.
  if (index) FillIndexSeries(other, m_otherIndexPrice, m_otherIndexVolume);

  const std::string title = code + zv::FieldString(m_stock.name, sizeof m_stock.name);
  StockMinuteEntry* e = m_stock.minutes;
  const int last = m_lastBar;

  m_minuteAmount[0] = e[0].amount;
  // Empty amounts take the previous total first, so the difference pass below sees a continuous
  // running total.
  for (int s = 1; s <= last; ++s)
    if (e[s].amount <= 0) e[s].amount = e[s - 1].amount;
  for (int s = 1; s <= last; ++s) {
    // Example: totals 500, 0, 800, 700 become 500, 500, 800, 700 after the fill. They give minute
    // amounts 500, 0, 300, 0, and the last total is pulled up to 800.
    if (e[s].amount > e[s - 1].amount && e[s].amount > 0) {
      m_minuteAmount[s] = e[s].amount - e[s - 1].amount;
    } else {
      e[s].amount = e[s - 1].amount;
      m_minuteAmount[s] = 0;
    }
  }
  m_minuteVolume[0] = e[0].volume;
  for (int s = 1; s <= last; ++s)
    if (e[s].volume <= 0) e[s].volume = e[s - 1].volume;
  for (int s = 1; s <= last; ++s) {
    // The same cap as FillIndexSeries: a total above the day volume is replaced, except for the
    // Shenzhen index kind.
    if (e[s].volume > m_stock.volume && kind != KIND_SZ_INDEX) e[s].volume = e[s - 1].volume;
    if (e[s].volume > e[s - 1].volume && e[s].volume > 0) {
      m_minuteVolume[s] = e[s].volume - e[s - 1].volume;
    } else {
      e[s].volume = e[s - 1].volume;
      m_minuteVolume[s] = 0;
    }
  }

  // Ticks are kept for the stocks still laid over the chart only.
  std::erase_if(m_overlayTicks, [&](const OverlayTicks& t) {
    for (int o = 0; o < m_overlayCount && o < 5; ++o)
      if (m_overlayCode[o] == t.code && m_overlayKind[o] == t.kind) return false;
    return true;
  });
  // Only the sub-windows the view shows are filled; the rest keep their old values.
  const int windows = v.MinuteWindowCount();
  for (int w = 0; w < windows; ++w) {
    SubWindowLines& L = m_lines[w];
    for (int j = 0; j < 6; ++j) {
      L.m_line[j].m_firstDrawnBar = 0;
      L.m_line[j].m_drawType = 0;
      L.m_line[j].m_first = 0;
      // Every line of the window is drawn from slot 0 to the latest minute.
      L.m_line[j].m_last = last;
    }
    // Only a main index measures its price window against its own previous close.
    if (w == 0 && m_windowKind[0] == MWK_INDEX_PRICE && !mainIndex) m_windowKind[0] = MWK_PRICE;
    const int k = m_windowKind[w];
    // Kinds outside 0..6 keep the window's previous title.
    if (k >= 0 && k <= 6) m_windowTitle[w] = zv::Utf8ToGbk(kKindTitles[k]);
    float* a = L.m_line[0].m_values;
    switch (k) {
      case MWK_PRICE:
      case MWK_INDEX_PRICE: {
        L.m_count = 2;
        m_lineNames[w][0] = zv::Utf8ToGbk("分时走势");
        m_lineNames[w][1] = zv::Utf8ToGbk("均线");
        // The first price falls back to the open and then the previous close; later gaps carry the
        // last price forward.
        a[0] = e[0].price > 0 ? e[0].price : m_stock.open > 0 ? m_stock.open : m_preClose;
        for (int s = 1; s <= last; ++s) a[s] = e[s].price > 0 ? e[s].price : a[s - 1];
        float* avg = L.m_line[1].m_values;
        avg[0] = a[0];
        const float high = m_stock.high, low = m_stock.low;
        float u = 100;
        // Picks whether amounts are per 100 or per 1000 volume units from the day totals. Example:
        // amount 5,000,000, volume 400 and low 10 give 1250, which exceeds 1000, so u is 1000.
        if (m_stock.volume > 0 && low > 0 && m_stock.amount / m_stock.volume / low > 1000) u = 1000;
        // If any minute's own average price falls outside the day's range, the feed's amounts are
        // distrusted. Averages then come from the synthetic amount built below.
        bool consistent = true;
        for (int s = 0; s <= last && consistent; ++s)
          if (m_minuteVolume[s] > 0) {
            const float own = m_minuteAmount[s] / m_minuteVolume[s] / u;
            if (own < low || own > high) consistent = false;
          }
        // The synthetic amount sums each minute's volume difference times its price, scaled by u
        // into the units of the amounts.
        float synthetic = e[0].volume * e[0].price * u;
        for (int s = 1; s <= last; ++s) {
          synthetic += (e[s].volume - e[s - 1].volume) * e[s].price * u;
          float value = 0;
          // An average outside the day's range, or below 0.01, is rejected and the previous
          // minute's average is kept.
          if (e[s].volume > 0.01f && GetAveragePrice(&value, e[s].volume, consistent ? e[s].amount : synthetic) &&
              value >= 0.01f && value <= high && value >= low)
            avg[s] = value;
          else
            avg[s] = avg[s - 1];
        }
        break;
      }
      case MWK_VOLUME:
        L.m_count = 1;
        m_lineNames[w][0] = zv::Utf8ToGbk("成交量");
        for (int s = 0; s <= last; ++s) a[s] = m_minuteVolume[s];
        L.m_line[0].m_drawType = DRAW_VOLSTICK;
        break;
      case MWK_FORCE: {
        // The day's active buying and selling volume so far, and their difference.
        L.m_count = 3;
        m_lineNames[w][0] = zv::Utf8ToGbk("买入");
        m_lineNames[w][1] = zv::Utf8ToGbk("卖出");
        m_lineNames[w][2] = zv::Utf8ToGbk("买卖差");
        float* buy = L.m_line[0].m_values;
        float* sell = L.m_line[1].m_values;
        float* diff = L.m_line[2].m_values;
        if (!v.m_tickList.empty()) {
          // With ticks, each minute's buy and sell volume comes from the ticks' trade sides.
          TickForceByMinute(v.m_tickList, buy, sell, MINUTE_SLOTS);
        } else {
          // Without the ticks a minute's volume goes by its price step from the last traded price:
          // up buys, down sells, level counts half to each.
          float before = m_preClose;
          for (int s = 0; s <= last; ++s) {
            const float p = e[s].price > 0 ? e[s].price : before;
            const float vol = m_minuteVolume[s];
            // Example: previous close 10 and minute prices 10.1, 10.1, 10.0 with volumes 100, 40,
            // 60 give buys 100, 20, 0 and sells 0, 20, 60.
            buy[s] = p > before ? vol : p < before ? 0 : vol / 2;
            sell[s] = vol - buy[s];
            before = p;
          }
        }
        for (int s = 0; s <= last; ++s) {
          // Running sums turn minute volumes into day totals. Example: buys 100, 50 and sells 30,
          // 70 become 100, 150 and 30, 100, with differences 70 and 50.
          if (s > 0) buy[s] += buy[s - 1], sell[s] += sell[s - 1];
          diff[s] = buy[s] - sell[s];
        }
        L.m_line[2].m_drawType = DRAW_COLORSTICK;
        break;
      }
      case MWK_VOLUME_RATIO: {
        L.m_count = 1;
        m_lineNames[w][0] = zv::Utf8ToGbk("量比");
        // Compares volume per elapsed minute with the five-day average per minute (A / 240).
        // Example: after 60 minutes with 3000 traded and A 24000, 3000 * 240 / 60 / 24000 = 0.5.
        const float A = m_stock.avgVolume5;
        if (A > 0) {
          a[0] = e[0].volume * 240 / A;
          for (int s = 1; s <= last; ++s)
            a[s] = e[s].volume > 0 ? e[s].volume * 240 / static_cast<float>(s + 1) / A : a[s - 1];
        } else {
          // Without a five-day average the ratio is flat zero rather than a division by zero.
          std::fill(a, a + last + 1, 0.0f);
        }
        break;
      }
      case MWK_TREND: {
        L.m_count = 1;
        m_lineNames[w][0] = zv::Utf8ToGbk("多空");
        for (int s = 0; s <= last; ++s) {
          float sum = 0;
          // The mean of four moving averages of the minute price. A window of n spans up to n + 1
          // minutes, and fewer near the open: at minute 2 the 3-window averages minutes 0..2.
          for (int n : {3, 6, 12, 24}) {
            float m = 0;
            const int from = std::max(0, s - n);
            for (int q = from; q <= s; ++q) m += e[q].price;
            sum += m / static_cast<float>(s - from + 1);
          }
          a[s] = sum / 4;
        }
        break;
      }
      case MWK_BREADTH: {
        L.m_count = 1;
        m_lineNames[w][0] = zv::Utf8ToGbk("腾落指数");
        // Shenzhen stocks read the second market's counts and all others the first. The line is
        // the running sum of rising minus falling; without counts it stays at zero.
        const MarketMinuteCount* b = m_pBreadth[shenzhen ? 1 : 0];
        for (int s = 0; s <= last; ++s) {
          const float step = b ? static_cast<float>(b[s].rising - b[s].falling) : 0.0f;
          a[s] = (s == 0 ? 0 : a[s - 1]) + step;
        }
        break;
      }
      default:
        break;
    }
    if (w == 0 && m_overlayCount > 0)
      for (int o = 0; o < m_overlayCount && o < 5; ++o) LoadOverlayMinutes(m_overlayCode[o], m_overlayKind[o], o + 1);
  }
  // Window 0's title is always the stock's code and name, replacing the kind title set in the
  // loop.
  m_windowTitle[0] = title;
}

void CVekKlineMin1::LoadOverlayMinutes(const std::string& code, int kind, int line) {
  StockRecord* o = PeriodsOf(m_pDoc).FindStock(code, kind);
  if (!o) return;
  // The line count is raised before the range check, so every overlay is counted even if its line
  // is not filled.
  m_lines[0].m_count = m_overlayCount + 1;
  if (line < 0 || line >= 6 || !m_lines[0].m_line[line].m_values) return;
  // Repaired from the stock's ticks as the shown stock's minutes are: a minute whose entry lacks
  // trades the ticks hold (pushed after the entries were asked for, or entered at the minute the
  // terminal's clock gave rather than the trade's) takes the price of its last tick. An index's
  // tick carries the day's amount in ten thousands where a stock's carries its volume.
  TickRecord lastTicks[MINUTE_SLOTS];
  const bool ticks = OverlayMinuteTicks(code, kind, lastTicks);
  const bool index = IsIndexCode(code);
  auto price = [&](int s) {
    const StockMinuteEntry& e = o->minutes[s];
    const float dealt = index ? e.amount / 10000 : e.volume;
    // The tick price is taken only when the minute entry shows less dealt than the tick's running
    // total.
    return ticks && dealt < std::fabs(lastTicks[s].volume) ? lastTicks[s].price : e.price;
  };
  float* a = m_lines[0].m_line[line].m_values;
  // The first minute falls back to the overlay's previous close; later gaps carry the last price
  // forward.
  a[0] = price(0) > 0 ? price(0) : o->prevClose;
  for (int s = 1; s <= m_lastBar; ++s) a[s] = price(s) > 0 ? price(s) : a[s - 1];
  m_lines[0].m_line[line].m_first = 0;
  m_lines[0].m_line[line].m_last = m_lastBar;
}

CTickDataFile* CVekKlineMin1::TickFileOf(const std::string& code, int kind) const {
  // A fixed per-market tick file wins. With fixed files enabled, a missing one yields null rather
  // than a document lookup.
  CTickDataFile* fixed = m_fixedTickFile[GetMarketOfKind(kind) == MARKET_SZ ? 1 : 0];
  if (fixed || m_fixedFiles) return fixed;
  return m_pDoc ? GetTickFile(m_pDoc->TickFiles(), code, kind) : nullptr;
}

bool CVekKlineMin1::OverlayMinuteTicks(const std::string& code, int kind, TickRecord* lastTicks) {
  CTickDataFile* file = TickFileOf(code, kind);
  if (!file) return false;
  auto it = std::find_if(m_overlayTicks.begin(), m_overlayTicks.end(),
                         [&](const OverlayTicks& t) { return t.code == code && t.kind == kind; });
  // Each overlaid stock keeps its own tick list across calls, so only ticks written since the last
  // read are fetched.
  if (it == m_overlayTicks.end()) it = m_overlayTicks.insert(m_overlayTicks.end(), OverlayTicks{code, kind, {}});
  const int n = file->GetSymbolTickCount(code);
  // An out-of-range count skips the read but still uses the ticks already held.
  if (n >= 0 && n < TICK_MAX_PER_SYMBOL) file->ReadNewTicks(code, it->ticks, false);
  if (it->ticks.empty()) return false;
  TicksToMinutes(it->ticks, lastTicks, MINUTE_SLOTS);
  return true;
}

// Rescales each overlay so its previous close sits on the shown stock's previous close: y = P + (a
// - x) * P / x. Example: P 10, overlay close 20 and price 22 give 11, a 10% rise on both.
void CVekKlineMin1::ScaleOverlays() {
  if (m_preClose == 0) {
    m_lines[0].m_count = 1;
    return;
  }
  for (int i = 1; i < m_lines[0].m_count; ++i) {
    StockRecord* o = PeriodsOf(m_pDoc).FindStock(m_overlayCode[i - 1], m_overlayKind[i - 1]);
    // One overlay without a usable previous close drops all overlays, since they share one scale.
    if (!o || o->prevClose == 0) {
      m_lines[0].m_count = 1;
      return;
    }
    const float x = o->prevClose;
    float* a = m_lines[0].m_line[i].m_values;
    for (int s = 0; s <= m_lastBar; ++s) a[s] = m_preClose + (a[s] - x) * m_preClose / x;
  }
}

// Slots count minutes from the morning start; slots past the morning length continue from the
// afternoon start. Example: a morning of 9:30 to 11:30 gives m 120, so slot 119 prints 11:29 and
// slot 120 prints the afternoon start. Slot -1 gives the minute before the open.
std::string CVekKlineMin1::FormatMinuteTime(int slot) const {
  if (slot < -1) return {};
  const TradingTimeTable& t = *Sessions();
  const int mk = IsShanghaiMarket() ? 0 : 1;
  const int m = (t.endAHour[mk] - t.startAHour[mk]) * 60 + t.endAMin[mk] - t.startAMin[mk];
  const int minutes = slot < m ? t.startAHour[mk] * 60 + t.startAMin[mk] + slot
                               : t.startBHour[mk] * 60 + t.startBMin[mk] + (slot - m);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", (minutes / 60) % 24, minutes % 60);
  return text;
}

void CVekKlineMin1::RemoveOverlay(int n) {
  const int c = m_overlayCount;
  // n is 1-based; zero or past the count is ignored.
  if (n < 1 || n > c) return;
  // The colours of places n - 1..c rotate down by one; the removed one goes to place c.
  const uint32_t kept = m_overlayColor[n - 1];
  // Names, codes, colours and kinds move down one place over the removed entry. The bound of 6
  // keeps the reads inside the arrays.
  for (int i = n - 1; i < c && i + 1 < 6; ++i) {
    m_overlayName[i] = m_overlayName[i + 1];
    m_overlayCode[i] = m_overlayCode[i + 1];
    m_overlayColor[i] = m_overlayColor[i + 1];
    m_overlayKind[i] = m_overlayKind[i + 1];
  }
  m_overlayColor[c < 6 ? c : 5] = kept;
  m_overlayCount = c - 1;
}
