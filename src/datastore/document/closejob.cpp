// The close-of-day job (the day's quotes become day and five-minute bars), the stock
// identifier file and the five-day volume averages.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/klinetransfer.h"
#include "datastore/files/tickdatafile.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace {

// A stock's five-minute bars are written only when exactly this many were built for the day; any
// other count leaves its five-minute file untouched.
constexpr int kMin5BarsPerDay = 48;

// Visits every stock of the table, kind 0..12 in index order.
template <class Fn>
void ForEachStock(CRealTimeData& table, Fn fn) {
  // The callback gets the kind, the position inside that kind and the record; a position whose
  // lookup fails or yields null is skipped.
  for (int kind = 0; kind < STOCK_KIND_COUNT; ++kind) {
    const int n = table.GetStockCount(kind);
    for (int i = 0; i < n; ++i) {
      StockRecord* rec = nullptr;
      if (table.GetStockByIndex(kind, i, rec) && rec) fn(kind, i, rec);
    }
  }
}

// The day's bar as the stock's last stored one, but for its time (the moment of a run): a
// run again the same day leaves it as it is. The writer puts a changed bar into a new block, so
// rewriting unchanged bars would grow the file by a block a stock.
bool StoredAsItIs(CKlineFileSet& files, const std::string& code, int kind, const KlineRecord& bar, bool mainIndex) {
  // Reads one day bar from the end of the stock's day file; a failed read, a bar of another day or
  // any differing byte besides the time means the bar must be written.
  KlineRecord* last = nullptr;
  bool same = false;
  if (ReadKline(files, code, kind, &last, 1, 0, true) == 1 &&
      GetDayNumber(last[0].time, true) == GetDayNumber(bar.time, true)) {
    // Giving the probe the stored time makes the time the one field the byte comparison ignores.
    KlineRecord probe = bar;
    probe.time = last[0].time;
    if (!mainIndex) RepairBuyVolumes(&probe, 1);  // as the writer would store it
    same = std::memcmp(&probe, &last[0], sizeof probe) == 0;
  }
  FreeKlines(last);
  return same;
}

// The stock's five-minute file already holds bars of the day of time.
bool Min5DayStored(CKlineFileSet& files, const std::string& code, int kind, int32_t time) {
  // The false argument reads the last five-minute bar rather than a day bar; only its day is
  // compared with the day of time.
  KlineRecord* last = nullptr;
  const bool stored = ReadKline(files, code, kind, &last, 1, 0, false) == 1 &&
                      GetDayNumber(last[0].time, true) == GetDayNumber(time, true);
  FreeKlines(last);
  return stored;
}

std::string ProgressText(const StockRecord& r) {
  return zv::FieldString(r.name, sizeof r.name) + "(" + zv::FieldString(r.code, sizeof r.code) + ")";
}

}  // namespace

// Counts go to the caller's struct when one is given, else to a local one; they are zeroed first,
// so a weekend or a closed table returns all zeros and shows no progress.
void CPlimoDoc::DoCloseJob(CloseJobCounts* countsOut) {
  CloseJobCounts tally;
  CloseJobCounts& c = countsOut ? *countsOut : tally;
  c = CloseJobCounts{};
  const std::tm tm = zv::LocalTm(zv::Clock().Now());
  if (tm.tm_wday == 0 || tm.tm_wday == 6) return;
  if (!m_stockData.IsOpen()) return;
  zv::IProgress& progress = zv::Progress();
  const int total = m_stockData.GetTotalStockCount();
  progress.Begin(zv::Utf8ToGbk("沪深日线收盘作业"), 100);
  // The progress bar is already begun here, so an empty table still ends it before returning.
  if (total <= 0) {
    progress.End();
    return;
  }
  const int32_t now = static_cast<int32_t>(zv::Clock().Now());
  // One pointer per market to per-minute rise and fall counts; a null entry leaves that market's
  // index bar without breadth.
  MarketMinuteCount* counts[3] = {};
  m_stockData.GetMarketMinuteCounts(counts);
  const std::string sh0 = IndexSymbol(0), sz0 = IndexSymbol(1);

  // Float shares per kind, summed over non-index stocks with linked base info: B-share kinds add
  // bShares, others tradableAShares, each times 100.
  double sum[STOCK_KIND_COUNT] = {};
  int done = 0;
  ForEachStock(m_stockData, [&](int kind, int, StockRecord* rec) {
    if (kind != KIND_SH_INDEX && kind != KIND_SZ_INDEX)
      if (const BaseInfoRecord* info = m_stockData.LinkedBaseInfo(rec))
        sum[kind] += static_cast<double>(IsBShareKind(kind) ? info->fin.bShares : info->fin.tradableAShares) * 100;
    KlineRecord bar = DayBarFromQuote(*rec, now);
    bar.buyVolume = rec->outerVolume;
    const std::string code = zv::FieldString(rec->code, sizeof rec->code);
    // Breadth goes only into the bar of symbol 0 kept as the Shanghai index (market 0) and of
    // symbol 1 kept as the Shenzhen index (market 1); every other record gets -1.
    const int market = code == sh0 && rec->kind == KIND_SH_INDEX ? 0 : code == sz0 && rec->kind == KIND_SZ_INDEX ? 1 : -1;
    if (market >= 0 && counts[market]) {
      // Clamping keeps the lookup inside the table: a curMinute of -1 reads minute 0, one past the
      // end reads the last minute.
      const int minute = std::clamp<int>(m_tradeTime.curMinute[market], 0, TRADE_MINUTES - 1);
      bar.breadth.advancing = static_cast<uint16_t>(counts[market][minute].rising);
      bar.breadth.declining = static_cast<uint16_t>(counts[market][minute].falling);
    }
    const bool index = rec->kind == KIND_SH_INDEX || rec->kind == KIND_SZ_INDEX || rec->kind == KIND_SZ_INDEX2;
    // Indexes need only a nonzero open and close; other stocks also need a nonzero amount and
    // volume, so a stock that did not trade gets no day bar.
    const bool write = index ? bar.close != 0 && bar.open != 0
                             : bar.close != 0 && bar.open != 0 && bar.amount != 0 && bar.volume != 0;
    if (write) {
      if (StoredAsItIs(m_klineFiles, code, rec->kind, bar, IsMainIndex(code))) ++c.dayBarsKept;
      else if (WriteKline(m_klineFiles, code, rec->kind, &bar, 1, true)) ++c.dayBars;
      else zv::WriteLog("close job: day bar refused for " + code);
    }
    ++c.stocks;
    ++done;
    // Dividing by total + 1 keeps each step below 100: with 999 stocks the last step is 999 * 100
    // / 1000 = 99.
    progress.Step(done * 100 / (total + 1), ProgressText(*rec));
  });

  // The indexes' float shares are the sums of their markets' shares.
  const struct {
    // The index at position pos of kind gets sum[a] + sum[b], and b of -1 adds nothing. Position 0
    // of kind 0 gets kinds 1 and 2 together, and positions 1 and 2 get one kind each. Kind 3 does
    // the same from kinds 4 and 5.
    int kind, pos, a, b;
  } shares[6] = {{0, 0, 1, 2}, {0, 1, 1, -1}, {0, 2, 2, -1}, {3, 0, 4, 5}, {3, 1, 4, -1}, {3, 2, 5, -1}};
  for (const auto& s : shares) {
    StockRecord* rec = nullptr;
    if (!m_stockData.GetStockByIndex(s.kind, s.pos, rec) || !rec) continue;
    BaseInfoRecord* info = m_stockData.LinkedBaseInfo(rec);
    // An unlinked index record is looked up by code and kind and linked for later passes; a failed
    // lookup skips the entry.
    if (!info) {
      const std::string code = zv::FieldString(rec->code, sizeof rec->code);
      if (!m_stockData.GetBaseInfo(code.c_str(), rec->kind, info) || !info) continue;
      m_stockData.SetBaseInfoLink(rec, info);
    }
    info->fin.tradableAShares = static_cast<float>(sum[s.a] + (s.b >= 0 ? sum[s.b] : 0.0));
  }

  progress.Begin(zv::Utf8ToGbk("沪深5分钟线收盘作业"), 100);
  done = 0;
  // The flag stays 0 while five-minute bars are written and becomes 1 only after this pass; the
  // stock file header receives that value.
  m_bCloseDone = 0;
  KlineArray bars;
  bars.reserve(kMin5BarsPerDay + 8);
  ForEachStock(m_stockData, [&](int, int, StockRecord* rec) {
    const std::string code = zv::FieldString(rec->code, sizeof rec->code);
    CVekKlineTransferKline transfer(Periods());
    bars.clear();
    transfer.BuildTodayKlines(code, rec->kind, bars, PERIOD_MIN5);
    CKlineDataFile* f = bars.size() == kMin5BarsPerDay ? m_klineFiles.File(rec->kind, false) : nullptr;
    // A day's bars already stored are built again only from the stock's ticks: without them an
    // index's come from its minutes, which a login or a clear since the first run has emptied.
    if (f && GetLiveTickCount(m_tickFiles, code, rec->kind) == 0 &&
        Min5DayStored(m_klineFiles, code, rec->kind, bars.back().time))
      f = nullptr;
    if (f) {
      if (f->WriteKlines(code, bars.data(), kMin5BarsPerDay)) {
        ++c.min5Stocks;
        c.min5Bars += kMin5BarsPerDay;
      } else {
        zv::WriteLog("close job: five-minute bars refused for " + code);
      }
    }
    ++done;
    progress.Step(done * 100 / (total + 1), ProgressText(*rec));
  });

  m_bCloseDone = 1;
  // The identifier file is rewritten only when the table holds more than 100 stocks; stockIds
  // records whether that write succeeded.
  if (total > 100) c.stockIds = SaveStockIDs() != 0;
  progress.End();
  m_shell->NotifyChartWindows(200);
  if (StockDatHeader* h = m_stockData.GetHeader()) {
    h->closeDone = m_bCloseDone;
    m_stockData.FlushHeader();
  }
  // The day's ticks are kept as the date's history file.
  PrepareHistoryTickFile(m_tickFiles, true, Periods(), nullptr);
  PrepareHistoryTickFile(m_tickFiles, false, Periods(), nullptr);

  // Ex-rights candidates, when asked for by the marker file.
  const std::string marker = zv::StorePath("data\\DoPowerToday.txt");
  if (!zv::FileExists(marker)) return;
  std::string list;
  ForEachStock(m_stockData, [&](int, int, StockRecord* rec) {
    const std::string code = zv::FieldString(rec->code, sizeof rec->code);
    KlineRecord* last = nullptr;
    // Only stocks with two stored day bars and a positive prevClose and price are compared, as
    // truncated cents: a stored close of 12.5 against a prevClose of 6.25 gives 1250 against 625,
    // so the code is listed.
    const int n = ReadKline(m_klineFiles, code, rec->kind, &last, 2, 0, true);
    if (n == 2 && rec->prevClose > 0 && rec->price > 0 &&
        static_cast<int64_t>(last[0].close * 100) != static_cast<int64_t>(rec->prevClose * 100))
      list += code + "\r\n";
    FreeKlines(last);
  });
  // The marker is replaced by the list, one code per CRLF line, so it is left empty when no stock
  // qualifies.
  if (!zv::WriteFileAtomic(marker, list.data(), list.size())) zv::WriteLog("close job: data/DoPowerToday.txt not written");
}

// Layout: STOCK_KIND_COUNT 32-bit counts in host byte order, one per kind, then one StockIdRecord
// per stock in ForEachStock order.
int CPlimoDoc::SaveStockIDs() {
  std::string out(sizeof(int32_t) * STOCK_KIND_COUNT, '\0');
  for (int k = 0; k < STOCK_KIND_COUNT; ++k) {
    const int32_t n = m_stockData.GetStockCount(k);
    std::memcpy(out.data() + 4 * k, &n, 4);
  }
  ForEachStock(m_stockData, [&](int, int pos, StockRecord* rec) {
    // Value-initialised, so pinyin bytes past the copied abbreviation stay zero.
    StockIdRecord r{};
    r.kind = rec->kind;
    std::memcpy(r.code, rec->code, sizeof r.code);
    std::memcpy(r.name, rec->name, sizeof r.name);
    std::string pinyin = zv::FieldString(rec->pinyin, sizeof rec->pinyin);
    FixPolyphones(zv::FieldString(rec->name, sizeof rec->name), pinyin);
    // The polyphone-fixed abbreviation is cut to the field size; one that fills the field has no
    // terminating zero.
    std::memcpy(r.pinyin, pinyin.data(), std::min(pinyin.size(), sizeof r.pinyin));
    r.position = pos;
    r.blank = ' ';
    out.append(reinterpret_cast<const char*>(&r), sizeof r);
  });
  const bool ok = zv::WriteFileAtomic(zv::StorePath("cfg\\stockID.dat"), out.data(), out.size());
  if (!ok) zv::WriteLog("cfg/stockID.dat not written");
  return ok ? 1 : 0;
}

// The kinds tested here are left untouched. For the others, avgVolume5 is reset to 0 and then set
// to the mean volume of up to the last five day bars: three bars of 100, 200 and 600 give 300.
void CPlimoDoc::CalcAverageVolume(StockRecord* rec) {
  if (!rec || rec->kind == KIND_SH_INDEX || rec->kind == KIND_SZ_INDEX || rec->kind == KIND_SH_FUND) return;
  rec->avgVolume5 = 0;
  KlineRecord* bars = nullptr;
  const int n = ReadKline(m_klineFiles, zv::FieldString(rec->code, sizeof rec->code), rec->kind, &bars, 5, 0, true);
  if (n > 0 && bars) {
    double total = 0;
    for (int i = 0; i < n; ++i) total += bars[i].volume;
    rec->avgVolume5 = static_cast<float>(total / n);
  }
  FreeKlines(bars);
}

void CPlimoDoc::CalcAverageVolumes() {
  // Only these seven kinds are visited; records of every other kind keep the avgVolume5 they had.
  for (int kind : {KIND_SH_A, KIND_SH_B, KIND_SZ_A, KIND_SZ_B, KIND_SH_BOND, KIND_SZ_BOND, KIND_SZ_FUND}) {
    const int n = m_stockData.GetStockCount(kind);
    for (int i = 0; i < n; ++i) {
      StockRecord* rec = nullptr;
      if (m_stockData.GetStockByIndex(kind, i, rec) && rec) CalcAverageVolume(rec);
    }
  }
}
