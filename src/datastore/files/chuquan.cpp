// Ex-rights adjustment: makes a bar series continuous across the dates on which bonus shares,
// rights shares or dividends were detached.
#include <vector>

#include "datastore/files/klinetransfer.h"
#include "datastore/files/periodcontext.h"
#include "platform/services.h"

namespace {

// An item counts only if it has rights shares, a rights price, a dividend or bonus shares above
// zero, and a date above 54000. Other items are skipped and can never become the latest item.
bool ItemCounts(const ChuquanRecord& c) {
  return (c.rightsShares > 0 || c.rightsPrice > 0 || c.dividend > 0 || c.bonusShares > 0) &&
         c.date > 54000;
}

// 01:30 local of the item's date: every bar of that trading day lies after it.
int64_t ItemKey(int32_t date) {
  std::tm tm = zv::LocalTm(date);
  return zv::MakeLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 1, 30, 0);
}

// By day, a time becomes a day number after adding 28800 seconds (eight hours), rounded toward
// minus infinity so negative times group correctly too. E.g. t = 57600 gives 86400 / 86400 = 1.
// Otherwise the raw time is the key, so intraday bars compare exactly.
int64_t DayKey(int64_t t, bool byDay) {
  if (!byDay) return t;
  int64_t v = t + 28800;
  return v >= 0 ? v / 86400 : -((-v + 86399) / 86400);
}

// First bar whose key is at or after the key of t; c when every bar is earlier.
int FirstAtOrAfter(const KlineRecord* b, int c, int64_t t, bool byDay) {
  // A binary search, so the bars must be in ascending time order.
  const int64_t key = DayKey(t, byDay);
  int lo = 0, hi = c;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (DayKey(b[mid].time, byDay) < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

bool ChangesShares(const ChuquanRecord& c) { return c.bonusShares > 0 || c.dividend > 0; }

// Volumes follow the change in the number of shares: f > 1 multiplies (backward), the forward
// pass divides.
void ScaleVolume(KlineRecord& b, float f, bool multiply) {
  // A buy volume that is fractional but not zero, or above the new total volume, is reset to half
  // the total instead of being scaled.
  b.volume = multiply ? b.volume * f : b.volume / f;
  float buy = b.buyVolume;
  if ((buy < 1 && buy != 0) || buy > b.volume)
    b.buyVolume = b.volume / 2;
  else
    b.buyVolume = multiply ? buy * f : buy / f;
}

void AdjustForward(KlineRecord* b, int from, int to, const ChuquanRecord& item, bool adjustVolume) {
  const float f = 1 + item.bonusShares + item.rightsShares;
  // Guards the division in ScaleVolume when bonus and rights shares add to -1.
  if (f == 0) return;
  for (int i = from; i < to; ++i) {
    b[i].open = CVekKlineTransferKline::AdjustPriceForward(b[i].open, item);
    b[i].high = CVekKlineTransferKline::AdjustPriceForward(b[i].high, item);
    b[i].low = CVekKlineTransferKline::AdjustPriceForward(b[i].low, item);
    b[i].close = CVekKlineTransferKline::AdjustPriceForward(b[i].close, item);
    // The same condition as the backward pass: only bonus shares or a dividend move volumes.
    if (adjustVolume && ChangesShares(item)) ScaleVolume(b[i], f, false);
  }
}

}  // namespace

float CVekKlineTransferKline::AdjustPriceBackward(float price, const ChuquanRecord& c) {
  // E.g. price 10, dividend 0.5 and bonus 0.1 give (10 - 0.5) / 1.1 ≈ 8.636. A result of zero or
  // below becomes 0.001, so prices stay positive.
  float r = (price - c.dividend + c.rightsPrice * c.rightsShares) / (1 + c.bonusShares + c.rightsShares);
  return r > 0 ? r : 0.001f;
}

float CVekKlineTransferKline::AdjustPriceForward(float price, const ChuquanRecord& c) {
  // The inverse of the backward formula: 1.1 × 8.636 + 0.5 ≈ 10. It is clamped at 0.001 in the
  // same way.
  float r = (1 + c.bonusShares + c.rightsShares) * price + c.dividend - c.rightsPrice * c.rightsShares;
  return r > 0 ? r : 0.001f;
}

int CVekKlineTransferKline::CollectChuquan(IPeriodContext& periods, const std::string& code, int kind,
                                           ChuquanList& list) {
  const ChuquanRecord* items = nullptr;
  int n = periods.GetChuquanList(code, kind, &items);
  if (n <= 0 || !items) return 0;
  // Each item is inserted before the first entry with a later date, keeping the list in ascending
  // date order. The return value is the count the context gave, not the number inserted.
  for (int k = 0; k < n; ++k) {
    const ChuquanRecord& it = items[k];
    auto pos = list.begin();
    bool dup = false;
    for (; pos != list.end(); ++pos) {
      if (pos->date > it.date) break;
      if (pos->date == it.date) {
        dup = true;  // the entry already there stays
        break;
      }
    }
    if (!dup) list.insert(pos, it);
  }
  return n;
}

void CVekKlineTransferKline::AdjustForChuquan(IPeriodContext& periods, KlineRecord* bars, int count, int period,
                                              const ChuquanList& list) {
  AdjustForChuquan(bars, count, period, list, periods.ChuquanMode(), periods.AdjustVolume() == 1);
}

void CVekKlineTransferKline::AdjustForChuquan(KlineRecord* b, int c, int period,
                                              const ChuquanList& list, int mode, bool adjustVolume) {
  const int n = static_cast<int>(list.size());
  if (n <= 0 || c <= 0 || !b) return;
  std::vector<float> ratio(c);
  for (int i = 0; i < c; ++i)
    ratio[i] = (b[i].close > 0 && b[i].volume > 0) ? b[i].amount / b[i].volume / 100 / b[i].close : 1.0f;
  // Periods 1 to 4 compare exact times; every other period compares whole days.
  const bool byDay = !(period >= 1 && period <= 4);

  int latest = -1, latestPos = c;
  for (int k = 0; k < n; ++k) {
    const ChuquanRecord& it = list[k];
    if (!ItemCounts(it)) continue;
    const int p = FirstAtOrAfter(b, c, ItemKey(it.date), byDay);
    if (latest < 0 || it.date > list[latest].date) {
      latest = k;
      latestPos = p;
    }
    // This break ends the whole pass, not just this item, so later items get no backward
    // adjustment.
    if (1 + it.rightsShares == 0 || 1 + it.bonusShares == 0) break;
    const float f = 1 + it.bonusShares + it.rightsShares;
    if (f == 0) continue;
    // Mode 0 adjusts backward for every item. Mode 1 does so for all but the last entry of the
    // list, which is the latest by date when the list came from CollectChuquan, then adjusts
    // forward from the latest item.
    if (mode == 0 || (mode == 1 && k != n - 1)) {
      // Only bars before the item's day are changed; bars on or after it already have the new
      // share basis.
      for (int i = 0; i < p; ++i) {
        b[i].open = AdjustPriceBackward(b[i].open, it);
        b[i].high = AdjustPriceBackward(b[i].high, it);
        b[i].low = AdjustPriceBackward(b[i].low, it);
        b[i].close = AdjustPriceBackward(b[i].close, it);
        if (adjustVolume && ChangesShares(it)) ScaleVolume(b[i], f, true);
      }
    }
  }
  if (mode == 1 && latest >= 0) AdjustForward(b, latestPos, c, list[latest], adjustVolume);

  for (int i = 0; i < c; ++i) {
    const float avg = ratio[i] * b[i].close;
    b[i].amount = ratio[i] * b[i].volume * 100 * b[i].close;
    // If the rebuilt average price falls outside the bar's range, the amount is taken from the
    // mean of close, high and low.
    if (avg > b[i].high || avg < b[i].low)
      b[i].amount = b[i].volume * 100 * (b[i].close + b[i].high + b[i].low) / 3;
  }
}

void CVekKlineTransferKline::AdjustBarsForward(IPeriodContext& periods, KlineRecord* bars, int count,
                                               const ChuquanList& list) {
  AdjustBarsForward(bars, count, list, periods.ChuquanMode(), periods.AdjustVolume() == 1);
}

void CVekKlineTransferKline::AdjustBarsForward(KlineRecord* bars, int count, const ChuquanList& list,
                                               int mode, bool adjustVolume) {
  // Only mode 1 does anything here. The latest item is picked by date alone, without the
  // ItemCounts test.
  if (mode != 1 || list.empty() || !bars || count <= 0) return;
  size_t latest = 0;
  for (size_t k = 1; k < list.size(); ++k)
    if (list[k].date > list[latest].date) latest = k;
  AdjustForward(bars, 0, count, list[latest], adjustVolume);
}
