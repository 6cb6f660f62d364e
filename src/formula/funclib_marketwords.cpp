// Data words and queue functions that read beyond the stock's own bars: the market's main
// index, the live quote's deal side and the day's ticks.
#include <algorithm>
#include <cstring>

#include "datastore/document/marketdoc.h"
#include "datastore/files/ticklist.h"
#include "datastore/stockkind.h"
#include "formula/formularengine.h"
#include "formula/formularref.h"
#include "formula/funccodes.h"

using namespace fcode;

// The result is null when either the current stock or the document is missing.
const BaseInfoRecord* CFormularEngine::StockBaseInfo() const {
  return m_stock && m_doc ? m_doc->BaseInfoOf(m_stock, true) : nullptr;
}

// The queues are unpacked lazily, at most once per engine, and only when there is one tick per
// bar.
const float* CFormularEngine::TickQueues() {
  if (!m_tickQueuesMade) {
    m_tickQueuesMade = true;
    if (m_ticks && int(m_ticks->size()) == m_barCount) UnpackTickQueues(*m_ticks, m_tickQueues);
  }
  return m_tickQueues.empty() ? nullptr : m_tickQueues.data();
}

// out spans the same range as n. The level is n's value at its first bar, truncated and clamped to
// 1..5, so 0 becomes 1 and 7 becomes 5. The selector passed on relies on the queue codes' order
// from F_BIDPRICE.
int CFormularEngine::TickQueueFunction(int code, const zv::SeriesView& n, zv::SeriesOut& out) {
  out.first = n.first;
  out.last = n.last;
  const bool valid = n.v && n.first >= 0 && n.first <= n.last && n.last < m_barCount;
  if (!valid || !m_ticks || int(m_ticks->size()) != m_barCount) return FORMULAR_ERR_EMPTY;
  const int level = std::clamp(zv::TruncToInt(n.v[n.first]), 1, 5);
  CalcTickSeries(*m_ticks, out.v, out.first, out.last, m_barCount, code - F_BIDPRICE + 3, level, TickQueues());
  return FORMULAR_OK;
}

// Returns true when the code belongs here, even if nothing was written, and false to let the
// caller compute it. Only bars m_startBar to m_barCount-1 of v are written.
bool CFormularEngine::MarketWordSeries(int code, float* v) {
  const int from = m_startBar, to = m_barCount;
  const bool tickChart = m_period == PERIOD_TICK;
  if (code >= D_INDEXO && code <= D_INDEXADV) {
    if (!m_indexLoaded) {
      m_indexLoaded = true;
      // The load is tried once; if it fails, m_indexKlines stays empty and each index word returns
      // true with v untouched.
      if (m_period >= 0 && m_klines) {
        const bool sz = GetMarketOfKind(m_stockKind) == MARKET_SZ;
        std::vector<KlineRecord> index;
        LoadKlinesFor(m_doc, IndexSymbolOf(m_doc, sz ? 1 : 0), sz ? KIND_SZ_INDEX : KIND_SH_INDEX, m_period, index);
        if (!index.empty()) {
          // Periods 5 through 8 align on 86400 and all others on 1440.
          const int unit = m_period >= 5 && m_period <= 8 ? 86400 : 1440;
          AlignBarsByUnit(m_klines, m_barCount, m_startBar, index.data(), int(index.size()), unit, false,
                          false, m_indexKlines);
        }
      }
    }
    if (m_indexKlines.empty()) return true;
    for (int i = from; i < to; ++i) {
      // The vector is indexed by the stock's own bar number after alignment.
      const KlineRecord& k = m_indexKlines[size_t(i)];
      float x;
      switch (code) {
        case D_INDEXO: x = k.open; break;
        case D_INDEXO + 1: x = k.close; break;
        case D_INDEXO + 2: x = k.high; break;
        case D_INDEXO + 3: x = k.low; break;
        case D_INDEXO + 4: x = k.volume; break;
        case D_INDEXO + 5: x = k.amount; break;
        case D_INDEXO + 6: x = float(k.breadth.declining); break;
        // Codes in range beyond D_INDEXO + 6 read the advancing count.
        default: x = float(k.breadth.advancing); break;
      }
      v[i] = x;
    }
    return true;
  }
  if (code >= D_BUYVOL && code <= D_ISBUYORDER) {
    // On a tick chart each bar is one tick, so the series comes from the tick list at level 1.
    // Otherwise a single live-quote value fills every bar.
    if (tickChart) {
      if (m_ticks && int(m_ticks->size()) == m_barCount)
        CalcTickSeries(*m_ticks, v, from, to - 1, m_barCount, code - D_BUYVOL, 1, TickQueues());
      return true;
    }
    if (!m_stock) return true;
    const StockRecord& s = *m_stock;
    float x;
    // The negated form counts a price equal to the best bid as a buy.
    if (code == D_BUYVOL)
      x = !(s.price > s.bid[0].price) ? s.curVolume : 0.0f;
    else if (code == D_SELLVOL)
      x = s.price >= s.ask[0].price ? s.curVolume : 0.0f;
    else
      x = s.price < s.ask[0].price ? 1.0f : 0.0f;
    std::fill(v + from, v + to, x);
    return true;
  }
  const bool priceWord = code == D_OPEN || code == D_CLOSE || code == D_HIGH || code == D_LOW ||
                         code == D_AMOUNT || code == D_VOL;
  // With klines present this returns false, so the caller reads those bars instead.
  if (priceWord && !m_klines) {
    // A tick chart has one bar per tick: every price word is the tick's price.
    if (tickChart && m_ticks && int(m_ticks->size()) == m_barCount)
      for (int i = from; i < to; ++i) v[i] = GetTickAt(*m_ticks, i, m_barCount).price;
    return true;
  }
  return false;
}
