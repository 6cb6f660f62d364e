// The document's periodic work, run every five seconds from the quote board's timer: rise
// ratios, sector indexes, the status bar's index strip, the new-day reset and the minute
// advance.
#include <algorithm>

#include "datastore/document/plimodoc.h"
#include "platform/log.h"
#include "platform/services.h"

float CPlimoDoc::GetRiseRatio(int market) {
  if (market < 0 || market > 2) return 0.0f;
  const MarketBreadthTables& b = m_stockData.Breadth();
  int64_t up = 0, flat = 0, down = 0;
  for (int c = 0; c < 4; ++c) {
    up += b.rising[market][c];
    flat += b.unchanged[market][c];
    down += b.falling[market][c];
  }
  const int64_t all = up + flat + down;
  if (all == 0) return 0.0f;
  return static_cast<float>((static_cast<double>(up) + static_cast<double>(flat) / 2) / static_cast<double>(all) * 100);
}

void CPlimoDoc::DoTimerWork() {
  const float ratio[3] = {GetRiseRatio(0), GetRiseRatio(1), GetRiseRatio(2)};

  int interval = m_sysCfg.reportLayout.sectorInterval;
  if (interval < 1) interval = 1;
  if (!m_bSectorDlgOpen && m_timerCount % interval == 0 && m_startupStep > 3 && m_blockStore.IsOpen()) {
    int s = GetTradeMinute(1);
    if (s < 0) s = 0;
    if (m_bTradingDay == 1 && m_sectorCatchUp > 0 && s != m_tradeTime.curMinute[0]) {
      m_blockStore.CalcBlockMinutes();
      m_blockStore.CalcBlockBase();
      --m_sectorCatchUp;
    } else {
      m_blockStore.CalcBlockIndex();
    }
  }
  if (++m_timerCount > 99) m_timerCount = 0;

  // The index strip. The third index lives among the further Shenzhen indices, where its
  // symbol comes from, and every amount is shown in the same unit (10^8 yuan).
  StockRecord* idx[3] = {};
  if (m_stockData.IsOpen()) {
    m_stockData.FindStock(IndexSymbol(0).c_str(), idx[0], KIND_SH_INDEX);
    m_stockData.FindStock(IndexSymbol(1).c_str(), idx[1], KIND_SZ_INDEX);
    m_stockData.FindStock(IndexSymbol(2).c_str(), idx[2], KIND_SZ_INDEX2);
  }
  if (idx[0] && idx[1]) {
    float v[15] = {};
    if (idx[0]->price == 0) {
      v[12] = v[13] = 0.5f;
    } else {
      for (int i = 0; i < 3; ++i) {
        const StockRecord* r = idx[i];
        if (!r) continue;
        v[i * 4 + 0] = r->price;
        v[i * 4 + 1] = r->price - r->prevClose;
        v[i * 4 + 2] = r->volume;
        v[i * 4 + 3] = r->amount / 100000000.0f;
      }
      for (int m = 0; m < 3; ++m) v[12 + m] = ratio[m] / 100;
    }
    m_shell->InvalidateStatusBar(v);
  }

  // A new trading day: never on a weekend, and once per date.
  const std::time_t now = zv::Clock().Now();
  const std::tm tm = zv::LocalTm(now);
  if (tm.tm_wday == 0 || tm.tm_wday == 6) return;
  const int32_t today = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
  if (m_bTradingDay == 0 || m_today < today) {
    const int t = tm.tm_hour * 60 + tm.tm_min;
    if (t <= m_tradeTime.startAOfDay[0] - 5 && t <= m_tradeTime.startAOfDay[1] - 5) {
      m_bTradingDay = 0;
      return;
    }
    m_bTradingDay = 1;
    SetToday();
    zv::WriteLog("new trading day " + std::to_string(m_today));
    LoadStockData(3);
    for (auto& m : m_tradeTime.lastMinute) m = 0;
    SetToday();
    m_bCloseDone = 0;
  }

  for (int m = 0; m < 3; ++m) {
    int cur = GetTradeMinute(m + 1);
    if (cur < 0) cur = 0;
    m_tradeTime.curMinute[m] = static_cast<int16_t>(cur);
    if (cur == m_tradeTime.lastMinute[m]) break;
    m_tradeTime.lastMinute[m] = static_cast<int16_t>(cur);
  }

  // "收市后20分钟自动收盘": the close-of-day job once, twenty minutes after the later close.
  if (m_sysCfg.setupFlags.autoCloseAfterMarket && m_bTradingDay == 1 && !m_bCloseDone && m_today == today) {
    const int end = std::max(m_tradeTime.endBHour[0] * 60 + m_tradeTime.endBMin[0],
                             m_tradeTime.endBHour[1] * 60 + m_tradeTime.endBMin[1]);
    if (tm.tm_hour * 60 + tm.tm_min >= end + 20) DoCloseJob();
  }
}
