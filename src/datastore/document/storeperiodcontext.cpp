/*
 * Answers the period conversion's questions by reading through pointers into the document's
 * stores. When a pointer is null, it falls back to fixed values. It also sends each live tick to
 * the tick file picked by the stock's kind.
 */
#include "datastore/document/storeperiodcontext.h"

#include <string>

#include "datastore/document/plimodoc.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/quotes/realtimedata.h"
#include "datastore/quotes/tradetime.h"

// Every pointer targets a member of doc, so this context is usable only while that document lives.
CStorePeriodContext::CStorePeriodContext(CPlimoDoc& doc)
    : CStorePeriodContext(&doc.m_stockData, &doc.m_tradeTime, &doc.m_sysCfg.params, &doc.m_bTradingDay,
                          &doc.m_bCloseDone, &doc.TickFiles(), &doc.m_indexSymbols, &doc.KlineFiles()) {}

// With no parameters, each setting takes a fixed default: 50 days, ex-rights mode 0, volume
// adjustment 1 and 60000 tick days.
int CStorePeriodContext::MultiDayCount() { return m_params ? m_params->multiDayDefault : 50; }
int CStorePeriodContext::ChuquanMode() { return m_params ? m_params->backwardChuquan : 0; }
int CStorePeriodContext::AdjustVolume() { return m_params ? m_params->chuquanAdjustVolume : 1; }
int CStorePeriodContext::TickDaysKept() { return m_params ? m_params->tickKeepDays : 60000; }

// Only markets 0 to 2 are looked up; any other index, or a missing time table, reads as minute 0.
int CStorePeriodContext::CurMinute(int market) {
  return m_times && market >= 0 && market < 3 ? m_times->curMinute[market] : 0;
}

int CStorePeriodContext::LastMinute(int market) {
  return m_times && market >= 0 && market < 3 ? m_times->lastMinute[market] : 0;
}

CTickDataFile* CStorePeriodContext::LiveTickFile(int kind) { return m_ticks ? m_ticks->File(kind) : nullptr; }

StockRecord* CStorePeriodContext::FindStock(const std::string& code, int kind) {
  StockRecord* r = nullptr;
  if (!m_table || !m_table->FindStock(code.c_str(), r, kind)) return nullptr;
  return r;
}

// With no table the count is -1 and *items becomes null; items may itself be null when only the
// count is wanted.
int CStorePeriodContext::GetChuquanList(const std::string& code, int kind, const ChuquanRecord** items) {
  ChuquanRecord* p = nullptr;
  int n = m_table ? m_table->GetChuquanList(code.c_str(), kind, p) : -1;
  if (items) *items = p;
  return n;
}

// The table fills all three markets' pointers at once and the one asked for is picked; a market
// outside 0..2 or a missing table gives null.
const MarketMinuteCount* CStorePeriodContext::GetMarketMinuteCounts(int market) {
  if (!m_table || market < 0 || market > 2) return nullptr;
  MarketMinuteCount* counts[3] = {};
  m_table->GetMarketMinuteCounts(counts);
  return counts[market];
}

// A recorder built over a document asks its Periods() at each tick, so a context handed in later
// is followed; otherwise the one from construction is used. A kind with no file drops the tick.
void CLiveTickRecorder::WriteTick(StockRecord& record, bool reset) {
  // Called for every tick: the file follows from the kind alone.
  if (CTickDataFile* f = m_set.File(record.kind))
    f->WriteTick(record, reset, m_doc ? &m_doc->Periods() : m_periods);
}
