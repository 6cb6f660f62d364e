#pragma once
// K-lines by stock kind and period: the rest of the system reads and writes bars through these
// without handling file objects. ReadKlineByPeriod reads enough base bars (five-minute, day or
// ticks), converts them to the period, adjusts them for ex-rights and appends today's bars.
// What depends on the settings, the trading day or the stock table reads the periods handed in
// (the document's Periods()), and so do the bars: from the periods' K-line files.
#include <cstdint>
#include <string>

#include "datastore/files/klinetransfer.h"
#include "datastore/files/ticklist.h"
#include "platform/notice.h"

class CKlineDataFile;
class CKlineFileSet;
class IPeriodContext;

// 25, 35, and 15 with a negative multi-day setting.
bool IsTickPeriod(IPeriodContext& periods, int period);
// 5 to 8, and 15 with a positive multi-day setting.
bool IsDayPeriod(IPeriodContext& periods, int period);
// Base bars read per bar of the period (1 for periods read from ticks).
int PeriodReadMultiplier(IPeriodContext& periods, int period);

// The bars of a kind in set's day or five-minute file of its market (CKlineFileSet::UseFile).
// The result of the write; false when the file is not open or the write was refused.
// confirmFuture: as CKlineDataFile::WriteKlines (unset refuses bars ahead of the clock).
bool WriteKline(CKlineFileSet& set, const std::string& symbol, int kind, KlineRecord* records, int count, bool dayFile,
                const zv::Confirm& confirmFuture = {});
int ReadKline(CKlineFileSet& set, const std::string& symbol, int kind, KlineRecord** out, int count, int extra,
              bool dayFile);
void ClearKlines(CKlineFileSet& set, const std::string& symbol, int kind, bool dayFile);
int GetKlineCount(CKlineFileSet& set, const std::string& symbol, int kind, bool dayFile);
// n = -1: the first bar's time (close untouched); else bar n's time and close; -1 (and -1.0)
// when there is no such bar.
int ReadKlineAt(CKlineFileSet& set, const std::string& symbol, int kind, bool dayFile, int n, float* close);
float GetLastClose(CKlineFileSet& set, const std::string& symbol, int kind);

// Bars of the period into out; the number of bars. count -1 asks for everything stored. end
// and start (seconds since 1970) bound the read: none, end alone, or both. ticks, when given,
// receives the symbol's ticks for the tick periods.
int ReadKlineByPeriod(IPeriodContext& periods, const std::string& symbol, int kind, KlineArray& out, int count,
                      int period, TickList* ticks, int extra, bool includeToday, const int32_t* end = nullptr,
                      const int32_t* start = nullptr);
// The same into an array from AllocKlines (extra spare records at its end); *out is replaced.
int ReadKlineByPeriod(IPeriodContext& periods, const std::string& symbol, int kind, KlineRecord** out, int count,
                      int period, TickList* ticks, int extra, bool includeToday, const int32_t* end = nullptr,
                      const int32_t* start = nullptr);

// ReadKlineByPeriod without dates for a period kept in the K-line files (not a tick period), in
// two steps for callers that keep the stored bars between reads: the stored bars the period is
// made of (the last count of the period's bars need), then the period's bars made of a copy of
// them. stored keeps what the file holds: the last k of a longer read are the read of k.
int ReadStoredKlines(IPeriodContext& periods, const std::string& symbol, int kind, KlineArray& stored, int count,
                     int period);
int MakePeriodKlines(IPeriodContext& periods, const std::string& symbol, int kind, KlineArray& bars, int period,
                     bool includeToday);
// Stored bars a read of count bars of the period takes (count -1: everything kept).
int StoredKlineCount(IPeriodContext& periods, int count, int period);
// The file of the periods' K-line files the period's bars are kept in, or null (tick periods,
// no files).
CKlineDataFile* StoredKlineFile(IPeriodContext& periods, const std::string& symbol, int kind, int period);
