// Sector indexes: weighted sums of the members' prices over the sums of their base prices,
// times 1000. A member without a valid base or price stays out of both sums.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/quotes/blockstore.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

// Sums are indexed directly by a sector's slot number, one double per possible block.
constexpr int kSlots = CBlockStore::kMaxBlocks;
using Sums = std::array<double, kSlots>;

// A high or low of 0 counts as unset, so the first value sets both. From high 0 and low 0, v =
// 1000 makes both 1000, and a later 1010 raises only high.
void Widen(StockRecord* s, float v) {
  if (s->high == 0.0f || s->high < v) s->high = v;
  if (s->low == 0.0f || s->low > v) s->low = v;
}

// Clamped so that minutes[minute] in CalcBlockIndex stays inside the array.
int CurrentMinute(const CPlimoDoc* doc) {
  return std::clamp<int>(doc->m_tradeTime.curMinute[0], 0, TRADE_MINUTES - 1);
}

}  // namespace

// A stored close wins. Otherwise the last kline close is fetched and kept only when positive.
// Without kline files it returns -1. Callers treat any value at or below 0 as having no close.
float CBlockStore::FallbackClose(StockRecord* stock) {
  if (stock->prevClose != 0.0f) return stock->prevClose;
  CKlineFileSet* klines = KlineFiles();
  const float last =
      klines ? GetLastClose(*klines, zv::FieldString(stock->code, sizeof stock->code), stock->kind) : -1.0f;
  if (last > 0.0f) stock->prevClose = last;
  return last;
}

// Builds one Member per (stock, sector) pair, so a stock in three sectors contributes three
// entries. A stock's sector list ends at kNoEntry or after kMaxSectorsPerStock. Slots past the
// scan end, dead slots and weightings outside 0..2 are left out.
void CBlockStore::CollectMembers() {
  m_members.clear();
  if (!m_file.IsOpen() || !m_pDoc || !m_pDoc->m_stockData.IsOpen()) return;
  CRealTimeData& table = m_pDoc->m_stockData;
  const int end = SlotScanEnd();
  for (int kind = 0; kind < STOCK_KIND_COUNT; ++kind) {
    if (!IsBlockableKind(kind)) continue;
    const int n = table.GetStockCount(kind);
    for (int i = 0; i < n; ++i) {
      StockRecord* s = nullptr;
      if (!table.GetStockByIndex(kind, i, s) || !s || !s->blockLink) continue;
      BlockStockRecord* r = LinkedRecord(s);
      if (!r) continue;
      float prev = -2.0f;  // fetched once per stock, when a sector needs it
      for (int j = 0; j < kMaxSectorsPerStock && r->sectors[j] != kNoEntry; ++j) {
        const int slot = r->sectors[j];
        if (slot >= end) continue;
        const BlockRecord* b = Slot(slot);
        if (!SlotLive(*b) || b->weighting < 0 || b->weighting > 2) continue;
        if (prev == -2.0f) prev = FallbackClose(s);
        m_members.push_back({s, r, slot, WeightOf(*r, b->weighting), prev});
      }
    }
  }
}

// Pairs each sector's quote row with its block slot, which is derived from the code. Rows whose
// code has no live block within the scan end are dropped.
void CBlockStore::CollectSectorStocks() {
  m_sectorStocks.clear();
  if (!m_file.IsOpen() || !m_pDoc || !m_pDoc->m_stockData.IsOpen()) return;
  CRealTimeData& table = m_pDoc->m_stockData;
  const int end = SlotScanEnd();
  const int n = table.GetStockCount(KIND_SECTOR);
  for (int i = 0; i < n; ++i) {
    StockRecord* s = nullptr;
    if (!table.GetStockByIndex(KIND_SECTOR, i, s) || !s) continue;
    BlockRecord* b = nullptr;
    const std::string code = zv::FieldString(s->code, sizeof s->code);
    if (!GetBlockByCode(b, code.c_str())) continue;
    const int slot = CodeToNumber(code);
    if (slot < end && SlotLive(*b)) m_sectorStocks.push_back({s, slot});
  }
}

// Sets each sector's previous close and open from the members' weighted closes and opens over
// their weighted bases, times 1000. With weights 2 and 1, closes 10 and 20 and bases 8 and 25, the
// prev sum is 40 and the base sum 41, so prevClose = 40/41*1000 ≈ 975.61.
void CBlockStore::CalcBlockBase() {
  if (!m_file.IsOpen()) return;
  CollectMembers();
  Sums open{}, prev{}, base{};
  for (Member& m : m_members) {
    BlockStockRecord* r = m.rec;
    if (r->basePrice <= 0.0f) {
      // A member that joined without a known base takes one as soon as there is one.
      const std::string code = zv::FieldString(m.stock->code, sizeof m.stock->code);
      const float b = BasePriceOf(code.c_str(), m.stock->kind, m.stock);
      // A member with no base anywhere stays out of all three sums.
      if (b <= 0.0f) continue;
      r->basePrice = b;
    }
    const float c = m.prevClose;
    if (c <= 0.0f) continue;
    // The member's own open counts only when it has both an open and a close. Otherwise it enters
    // at its close, i.e. flat.
    const float o = m.stock->open != 0.0f && m.stock->prevClose != 0.0f ? m.stock->open : c;
    open[m.slot] += double{m.weight} * o;
    prev[m.slot] += double{m.weight} * c;
    base[m.slot] += double{m.weight} * r->basePrice;
  }
  const int end = SlotScanEnd();
  for (int i = 0; i < end; ++i) {
    BlockRecord* b = Slot(i);
    if (!SlotLive(*b)) continue;
    // Every live slot is written, and slots without members get 0.
    b->openSum = static_cast<float>(open[i]);
    b->prevCloseSum = static_cast<float>(prev[i]);
    b->baseSum = static_cast<float>(base[i]);
  }
  CollectSectorStocks();
  for (const SectorStock& ss : m_sectorStocks) {
    // A sector with no based member keeps its earlier close and open.
    if (base[ss.slot] == 0.0) continue;
    StockRecord* s = ss.stock;
    s->prevClose = static_cast<float>(prev[ss.slot] / base[ss.slot] * 1000.0);
    // high and low are zeroed before a rebase, so these calls start the range from prevClose and
    // open.
    Widen(s, s->prevClose);
    s->open = static_cast<float>(open[ss.slot] / base[ss.slot] * 1000.0);
    Widen(s, s->open);
  }
}

// Updates the live sector quotes and runs only on a trading day.
void CBlockStore::CalcBlockIndex() {
  if (!m_file.IsOpen() || !m_pDoc || !m_pDoc->m_bTradingDay) return;
  CollectSectorStocks();
  for (const SectorStock& ss : m_sectorStocks) {
    // One missing open or close triggers a rebase. A single CalcBlockBase covers every sector, so
    // the loop stops there.
    if (ss.stock->open == 0.0f || ss.stock->prevClose == 0.0f) {
      CalcBlockBase();
      CollectSectorStocks();
      break;
    }
  }
  CollectMembers();
  Sums price{}, base{}, amount{}, volume{}, outer{}, inner{};
  for (const Member& m : m_members) {
    const StockRecord* s = m.stock;
    // Amount and volumes count for every member, even one without a base. Only the price and base
    // sums need both.
    amount[m.slot] += s->amount;
    volume[m.slot] += s->volume;
    outer[m.slot] += s->outerVolume;
    inner[m.slot] += s->innerVolume;
    // A member that has not traded yet enters at its previous close.
    const float p = s->price != 0.0f ? s->price : m.prevClose;
    if (m.rec->basePrice <= 0.0f || p <= 0.0f) continue;
    price[m.slot] += double{m.weight} * p;
    base[m.slot] += double{m.weight} * m.rec->basePrice;
  }
  const int end = SlotScanEnd();
  for (int i = 0; i < end; ++i) {
    BlockRecord* b = Slot(i);
    if (!SlotLive(*b)) continue;
    b->priceSum = static_cast<float>(price[i]);
    b->baseSum = static_cast<float>(base[i]);
    b->amountSum = static_cast<float>(amount[i]);
    b->volumeSum = static_cast<float>(volume[i]);
    b->outerVolume = static_cast<float>(outer[i]);
    b->innerVolume = static_cast<float>(inner[i]);
  }
  const int minute = CurrentMinute(m_pDoc);
  for (const SectorStock& ss : m_sectorStocks) {
    const int i = ss.slot;
    if (base[i] == 0.0) continue;
    StockRecord* s = ss.stock;
    s->price = static_cast<float>(price[i] / base[i] * 1000.0);
    // Must come before volume is overwritten: curVolume is the volume since the last run. A total
    // of 5000 before and 5600 now gives 600.
    s->curVolume = static_cast<float>(volume[i]) - s->volume;
    s->volume = static_cast<float>(volume[i]);
    s->amount = static_cast<float>(amount[i]);
    s->outerVolume = static_cast<float>(outer[i]);
    s->innerVolume = static_cast<float>(inner[i]);
    // The current minute is overwritten on each run, so the last run within a minute is the one
    // kept.
    s->minutes[minute] = {s->price, s->volume, s->amount};
    Widen(s, s->price);
  }
  GetHeader()->sectorMinute = m_pDoc->m_tradeTime.curMinute[0];
}

// Rebuilds each sector's minute entries 0..upto-1 from the members' stored minutes. Unlike
// CalcBlockIndex it needs no trading day, and upto may reach TRADE_MINUTES because it is an
// exclusive end.
void CBlockStore::CalcBlockMinutes() {
  if (!m_file.IsOpen() || !m_pDoc) return;
  const int upto = std::clamp<int>(m_pDoc->m_tradeTime.curMinute[0], 0, TRADE_MINUTES);
  CollectMembers();
  CollectSectorStocks();
  Sums price, base, amount, volume;
  for (int r = 0; r < upto; ++r) {
    // The sums restart at zero each minute, because every minute is formed on its own.
    price.fill(0.0);
    base.fill(0.0);
    amount.fill(0.0);
    volume.fill(0.0);
    for (const Member& m : m_members) {
      const StockMinuteEntry& e = m.stock->minutes[r];
      amount[m.slot] += e.amount;
      volume[m.slot] += e.volume;
      const float p = e.price != 0.0f ? e.price : m.prevClose;
      if (m.rec->basePrice <= 0.0f || p <= 0.0f) continue;
      price[m.slot] += double{m.weight} * p;
      base[m.slot] += double{m.weight} * m.rec->basePrice;
    }
    for (const SectorStock& ss : m_sectorStocks) {
      const int i = ss.slot;
      if (base[i] == 0.0) continue;
      StockRecord* s = ss.stock;
      const float v = static_cast<float>(price[i] / base[i] * 1000.0);
      s->minutes[r] = {v, static_cast<float>(volume[i]), static_cast<float>(amount[i])};
      // The minutes hold one price a minute, and after a restart members may lack theirs: the
      // range the live index saw stays.
      Widen(s, v);
    }
  }
}

// Zeros the day fields of every sector row, which makes the next CalcBlockIndex rebase them.
void CBlockStore::ClearSectorDays() {
  if (!m_pDoc || !m_pDoc->m_stockData.IsOpen()) return;
  CRealTimeData& table = m_pDoc->m_stockData;
  const int n = table.GetStockCount(KIND_SECTOR);
  for (int i = 0; i < n; ++i) {
    StockRecord* s = nullptr;
    if (table.GetStockByIndex(KIND_SECTOR, i, s) && s) s->prevClose = s->open = s->high = s->low = 0.0f;
  }
}

std::vector<CBlockStore::SectorDay> CBlockStore::SectorDays() const {
  std::vector<SectorDay> days;
  if (!m_pDoc || !m_pDoc->m_stockData.IsOpen()) return days;
  CRealTimeData& table = m_pDoc->m_stockData;
  const int n = table.GetStockCount(KIND_SECTOR);
  for (int i = 0; i < n; ++i) {
    StockRecord* s = nullptr;
    if (table.GetStockByIndex(KIND_SECTOR, i, s) && s)
      days.push_back({zv::FieldString(s->code, sizeof s->code), s->prevClose, s->open, s->high, s->low});
  }
  return days;
}

// Rows are found by code. Saved days whose sector no longer exists are skipped.
void CBlockStore::RestoreSectorDays(const std::vector<SectorDay>& days) {
  if (!m_pDoc || !m_pDoc->m_stockData.IsOpen()) return;
  for (const SectorDay& d : days) {
    StockRecord* s = nullptr;
    if (!m_pDoc->m_stockData.FindStock(d.code.c_str(), s, KIND_SECTOR) || !s) continue;
    s->prevClose = d.prevClose;
    s->open = d.open;
    s->high = d.high;
    s->low = d.low;
  }
}

// Compacts in place, keeping only bars strictly later than the last kept one. Times 1,2,2,3,1 keep
// 1,2,3 and return 3. Entries past the returned count are left as they were.
int CBlockStore::DedupKlines(KlineRecord* bars, int n) {
  if (!bars || n <= 0) return 0;
  int kept = 1;
  for (int i = 1; i < n; ++i)
    if (bars[i].time > bars[kept - 1].time) bars[kept++] = bars[i];
  return kept;
}

// first becomes the earliest time ReadKlineAt reports over the members, or -1 when none reports
// one. The return value is 1 in every case.
int CBlockStore::GetBlockFirstDate(const char* code, std::vector<StockListItem>& list, int32_t& first) {
  GetStocksOfBlock(list, code);
  first = -1;
  CKlineFileSet* klines = KlineFiles();
  for (const StockListItem& m : list) {
    const int t = klines ? ReadKlineAt(*klines, m.code, m.kind, true, -1, nullptr) : -1;
    if (t != -1 && (first == -1 || t < first)) first = t;
  }
  return 1;
}

namespace {
struct HistoryItem {
  double open = 0, high = 0, low = 0, close = 0, volume = 0, amount = 0, base = 0;
};
}  // namespace

// The day quote is rebased only when the block still exists after the rebuild.
void CBlockStore::RecalcBlockHistory(const char* code, zv::IProgress* progress) {
  RebuildBlockHistory(code, progress);
  BlockRecord* b = nullptr;
  if (m_file.IsOpen() && GetBlockByCode(b, code)) RebaseSectorDay(zv::FieldString(b->code, sizeof b->code));
}

void CBlockStore::RebaseSectorDay(const std::string& sector) {
  // Members came or went: the sector's close, open and range are dropped and taken again at once
  // on the members' base as it now is (CalcBlockIndex rebases a sector without open or close),
  // not the new last over the old close and an old range, and no close of 0 until the next run.
  StockRecord* s = nullptr;
  if (!m_pDoc || !m_pDoc->m_stockData.IsOpen() || !m_pDoc->m_stockData.FindStock(sector.c_str(), s, KIND_SECTOR) || !s)
    return;
  // Outside a trading day CalcBlockIndex returns at once, and these zeros stay until a later run.
  s->prevClose = s->open = s->high = s->low = 0.0f;
  CalcBlockIndex();
}

void CBlockStore::RebuildBlockHistory(const char* code, zv::IProgress* progress) {
  BlockRecord* b = nullptr;
  if (!m_file.IsOpen() || !m_pDoc || !GetBlockByCode(b, code)) return;
  const std::string sector = zv::FieldString(b->code, sizeof b->code);
  const int weighting = b->weighting;
  std::vector<StockListItem> members;
  int32_t first = -1;
  GetBlockFirstDate(code, members, first);
  CKlineFileSet& klines = m_pDoc->KlineFiles();
  // Old sector bars are cleared first, so a sector whose members have no bars ends up with none.
  ClearKlines(klines, sector, KIND_SECTOR, true);
  if (first == -1) return;

  // The index's day bars from one day after the earliest member time up to now serve as the date
  // axis for every member.
  const int32_t start = first + 86400;
  const int32_t now = static_cast<int32_t>(zv::Clock().Now());
  IPeriodContext& periods = m_pDoc->Periods();
  KlineArray index;
  ReadKlineByPeriod(periods, m_pDoc->IndexSymbol(0), KIND_SH_INDEX, index, -1, PERIOD_DAY, nullptr, 0, false, &now,
                    &start);
  const int c = DedupKlines(index.data(), static_cast<int>(index.size()));
  if (c == 0) return;
  std::vector<int32_t> dates(static_cast<size_t>(c));
  for (int i = 0; i < c; ++i) dates[static_cast<size_t>(i)] = TimeToYmd(index[static_cast<size_t>(i)].time);
  std::vector<HistoryItem> items(static_cast<size_t>(c));

  if (progress) progress->Begin("", static_cast<int>(members.size()));
  CRealTimeData& table = m_pDoc->m_stockData;
  KlineArray bars;
  for (size_t mi = 0; mi < members.size(); ++mi) {
    const StockListItem& m = members[mi];
    StockRecord* s = nullptr;
    BlockStockRecord* r = nullptr;
    if (!table.FindStock(m.code, s, m.kind) || !FindBlockStock(m.code, m.kind, r)) continue;
    const double w = WeightOf(*r, weighting);
    // Members without a base or with zero weight are skipped, and skipped members report no
    // progress step.
    if (r->basePrice <= 0.0f || w <= 0.0) continue;
    bars.clear();
    ReadKlineByPeriod(periods, m.code, m.kind, bars, -1, PERIOD_DAY, nullptr, 0, false);
    const int o = DedupKlines(bars.data(), static_cast<int>(bars.size()));
    if (o == 0) continue;
    // The bars are ex-rights adjusted: the base is the close of the same bar the live base takes
    // (the second stored one) in this series, so both sides share one price basis.
    const double basePrice = bars[static_cast<size_t>(o >= 2 ? 1 : 0)].close;
    if (basePrice <= 0.0) continue;
    // From its second bar on (its only bar when it has one), every date of the index takes the
    // member's bar of that date, or its last close when it did not trade.
    int k = o >= 2 ? 1 : 0;
    const int32_t from = TimeToYmd(bars[static_cast<size_t>(k)].time);
    for (int v = 0; v < c; ++v) {
      const int32_t d = dates[static_cast<size_t>(v)];
      if (d < from) continue;
      while (k + 1 < o && TimeToYmd(bars[static_cast<size_t>(k + 1)].time) <= d) ++k;
      const KlineRecord& bar = bars[static_cast<size_t>(k)];
      HistoryItem& it = items[static_cast<size_t>(v)];
      if (TimeToYmd(bar.time) == d) {
        it.open += w * bar.open;
        it.high += w * bar.high;
        it.low += w * bar.low;
        it.close += w * bar.close;
        // Volume and amount are added only on days the member traded. A carried day adds price
        // only.
        it.volume += bar.volume;
        it.amount += bar.amount;
      } else {
        const double carried = w * bar.close;
        it.open += carried;
        it.high += carried;
        it.low += carried;
        it.close += carried;
      }
      // The base enters on every date from the member's first used bar, traded or carried, so the
      // denominator matches the numerators.
      it.base += w * basePrice;
    }
    if (progress) progress->Step(static_cast<int>(mi), "");
  }
  if (progress) progress->End();

  std::vector<KlineRecord> out;
  out.reserve(static_cast<size_t>(c));
  for (int i = 0; i < c; ++i) {
    const HistoryItem& it = items[static_cast<size_t>(i)];
    if (it.base <= 0.0) continue;  // no member yet: no bar rather than a division by zero
    KlineRecord k{};
    k.time = index[static_cast<size_t>(i)].time;
    k.open = static_cast<float>(it.open / it.base * 1000.0);
    k.high = static_cast<float>(it.high / it.base * 1000.0);
    k.low = static_cast<float>(it.low / it.base * 1000.0);
    k.close = static_cast<float>(it.close / it.base * 1000.0);
    k.volume = static_cast<float>(it.volume);
    k.amount = static_cast<float>(it.amount);
    out.push_back(k);
  }
  // The bars are written as one series.
  if (!out.empty()) WriteKline(klines, sector, KIND_SECTOR, out.data(), static_cast<int>(out.size()), true);
}
