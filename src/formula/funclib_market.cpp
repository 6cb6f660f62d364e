// Quote and finance tables read by "dynainfo", "finance" and the queue functions.
#include "datastore/records.h"
#include "datastore/stockkind.h"
#include "formula/funclib.h"

namespace zv {

// Each table is set only when FillMarketTables marked it present, and its count is then the fixed
// table size; an absent table keeps FnMarketData's default.
FnMarketData FnMarketTables::View() const {
  FnMarketData md;
  if (hasStock) {
    md.quoteTable = quote;
    md.quoteCount = QUOTE_TABLE_SIZE;
    md.queue = queue;
  }
  if (hasFinance) {
    md.financeTable = finance;
    md.financeCount = FINANCE_TABLE_SIZE;
  }
  return md;
}

void FillMarketTables(const StockRecord* stock, const BaseInfoRecord* info, int currentMinute,
                      FnMarketTables& t) {
  // Resetting first means a null info or stock leaves that table's flag false and its slots at
  // their reset values. Slots never written here, such as q[2], q[24], e[24] to e[27] and e[35],
  // also keep those values.
  t = FnMarketTables();
  if (info) {
    const BaseInfoFinance& f = info->fin;
    float* e = t.finance;
    t.hasFinance = true;
    // Shares as stored; amounts in ten-thousands of yuan times 10.
    const float shares[9] = {f.totalShares, f.stateShares, f.promoterShares, f.legalPersonShares, f.bShares,
                             f.hShares, f.tradableAShares, f.employeeShares, f.transferredRightsShares};
    for (int i = 0; i < 9; ++i) e[1 + i] = shares[i];
    const float amounts[8] = {f.totalAssets,      f.currentAssets,       f.fixedAssets,
                              f.intangibleAssets, f.longTermInvestments, f.currentLiabilities,
                              f.longTermLiabilities, f.capitalReserve};
    // A stored totalAssets of 12.5 lands in e[10] as 125.
    for (int i = 0; i < 8; ++i) e[10 + i] = amounts[i] * 10.0f;
    e[18] = f.capitalReservePerShare * 10.0f;
    e[19] = f.shareholdersEquity * 10.0f;
    e[20] = f.mainRevenue * 10.0f;
    e[21] = f.mainProfit * 10.0f;
    e[22] = f.otherProfit * 10.0f;
    e[23] = f.mainProfit * 10.0f;
    e[28] = f.totalProfit * 10.0f;
    e[29] = f.netProfit * 10.0f;
    e[30] = f.netProfit * 10.0f;
    e[31] = f.undistributedProfit * 10.0f;
    e[32] = f.undistributedPerShare;
    e[33] = f.earningsPerShare;
    e[34] = f.netAssetsPerShareImported;
    e[36] = f.equityRatio;
    e[37] = f.returnOnEquity;
  }
  // Without a stock record, hasStock stays false even when the finance table was filled.
  if (!stock) return;
  const StockRecord& s = *stock;
  float* q = t.quote;
  t.hasStock = true;
  q[1] = GetCapital(stock, info);
  q[3] = s.prevClose;
  q[4] = s.open;
  q[5] = s.high;
  q[6] = s.low;
  q[7] = s.price;
  q[8] = s.volume;
  q[9] = s.curVolume;
  q[10] = s.amount;
  // Zero volume gives 0; amount 1000000 over volume 5000 gives 20000.
  q[11] = s.volume > 0.0f ? s.amount / s.volume * 100.0f : 0.0f;
  q[12] = s.price - s.prevClose;
  // Amplitude and change are fractions, not percents: high 11, low 10 and prevClose 10 give 0.1.
  q[13] = s.prevClose > 0.0f ? (s.high - s.low) / s.prevClose : 0.0f;
  q[14] = s.prevClose > 0.0f ? (s.price - s.prevClose) / s.prevClose : 0.0f;
  const float bidSum = s.totalBidVolume, askSum = s.totalAskVolume;
  // Bids 300 and asks 100 give (300-100)/400*100 = 50; both zero give 0.
  q[15] = bidSum + askSum > 0.0f ? (bidSum - askSum) / (bidSum + askSum) * 100.0f : 0.0f;
  q[16] = bidSum - askSum;
  // A volume of 240 at minute 60 with avgVolume5 of 2 gives 240/120 = 2; a zero minute or zero
  // average gives 0.
  const float per = float(currentMinute) * s.avgVolume5;
  q[17] = per != 0.0f ? s.volume / per : 0.0f;
  q[18] = bidSum;
  q[19] = askSum;
  q[20] = s.bid[0].price;
  q[21] = s.ask[0].price;
  q[22] = s.innerVolume;
  q[23] = s.outerVolume;
  for (int i = 0; i < 3; ++i) {
    q[25 + i] = s.bid[i].volume;
    q[28 + i] = s.bid[i].price;
    q[31 + i] = s.ask[i].volume;
    q[34 + i] = s.ask[i].price;
  }
  // This divides by q[1], which GetCapital filled above, so that slot must be set first.
  q[37] = q[1] > 0.0f ? s.volume / q[1] : 0.0f;
  q[38] = s.avgVolume5;
  q[39] = info && info->fin.earningsPerShare != 0.0f ? s.prevClose / info->fin.earningsPerShare : 0.0f;

  // Levels 4 and 5 come from bid45/ask45. queue holds bid prices in 0-4, bid volumes in 5-9, ask
  // prices in 10-14 and ask volumes in 15-19.
  const PriceLevel* bids[5] = {&s.bid[0], &s.bid[1], &s.bid[2], &s.bid45[0], &s.bid45[1]};
  const PriceLevel* asks[5] = {&s.ask[0], &s.ask[1], &s.ask[2], &s.ask45[0], &s.ask45[1]};
  for (int i = 0; i < 5; ++i) {
    t.queue[i] = bids[i]->price;
    t.queue[5 + i] = bids[i]->volume;
    t.queue[10 + i] = asks[i]->price;
    t.queue[15 + i] = asks[i]->volume;
  }
}

}  // namespace zv
