// K-line access by stock kind and period.
#include "datastore/files/klineaccess.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>

#include "datastore/files/klinedatafile.h"
#include "datastore/files/periodcontext.h"
#include "datastore/files/tickdatafile.h"
#include "platform/services.h"

namespace {

// Codes of 4 or 6 bytes pass; any other length makes the read functions below return 0 without
// opening a file.
bool SymbolOk(const std::string& s) { return s.size() == 4 || s.size() == 6; }

// Base bars the store keeps at most: 26 blocks of 240.
constexpr int kAllBars = 6240;

// The local date as yyyymmdd, so comparing two such texts as strings orders them by date;
// ReadKlineByPeriod relies on this to tell whether an end time reaches today.
std::string DateText(std::time_t t) {
  std::tm tm = zv::LocalTm(t);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return buf;
}

// Takes an array of the K-line store into a growable array and frees it.
void TakeBars(KlineRecord* raw, int n, KlineArray& out) {
  // A negative count yields an empty array instead of an invalid range; the raw array is freed in
  // either case.
  out.assign(raw, raw + std::max(n, 0));
  FreeKlines(raw);
}

}  // namespace

// Bars of these periods are built from the live tick file, not from stored bars; a multi-day
// period with a negative count counts here.
bool IsTickPeriod(IPeriodContext& periods, int period) {
  return period == PERIOD_TICK || period == PERIOD_MIN1 || (period == PERIOD_MULTIDAY && periods.MultiDayCount() < 0);
}

// A multi-day period with a zero count is neither a tick period nor a day period.
bool IsDayPeriod(IPeriodContext& periods, int period) {
  return (period >= PERIOD_DAY && period <= PERIOD_YEAR) || (period == PERIOD_MULTIDAY && periods.MultiDayCount() > 0);
}

// How many stored base bars make one bar of the period, e.g. a 60-minute bar from 12 bars of five
// minutes, a week from 5 day bars; asking for 100 weeks therefore reads 500 day bars.
int PeriodReadMultiplier(IPeriodContext& periods, int period) {
  switch (period) {
    case PERIOD_MIN15: return 3;
    case PERIOD_MIN30: return 6;
    case PERIOD_MIN60: return 12;
    case PERIOD_WEEK: return 5;
    case PERIOD_MONTH: return 23;
    case PERIOD_YEAR: return 260;
    case PERIOD_MULTIDAY: {
      int n = periods.MultiDayCount();
      return n > 0 ? n : 1;
    }
    default: return 1;
  }
}

bool WriteKline(CKlineFileSet& set, const std::string& symbol, int kind, KlineRecord* records, int count, bool dayFile,
                const zv::Confirm& confirmFuture) {
  // False when the set has no file for the kind.
  CKlineDataFile* f = set.UseFile(kind, dayFile);
  return f && f->WriteKlines(symbol, records, count, confirmFuture);
}

int ReadKline(CKlineFileSet& set, const std::string& symbol, int kind, KlineRecord** out, int count, int extra,
              bool dayFile) {
  // No file for the kind: 0, and *out is left as it was.
  CKlineDataFile* f = set.UseFile(kind, dayFile);
  return f ? f->ReadKlines(symbol, out, count, extra) : 0;
}

void ClearKlines(CKlineFileSet& set, const std::string& symbol, int kind, bool dayFile) {
  CKlineDataFile* f = set.UseFile(kind, dayFile);
  if (!f) return;
  KlineIndexEntry e{};
  const int n = f->LookupIndexEntry(NormalizeSymbol(symbol));
  if (n < 0 || !f->ReadIndexEntry(n, &e)) return;  // nothing stored: nothing to clear
  // Only the count is zeroed, so later writes can refill the same blocks.
  e.count = 0;  // the blocks stay listed for reuse
  f->WriteIndexEntry(n, &e);
}

int GetKlineCount(CKlineFileSet& set, const std::string& symbol, int kind, bool dayFile) {
  CKlineDataFile* f = set.UseFile(kind, dayFile);
  if (!f) return 0;
  KlineIndexEntry e{};
  if (!f->ReadEntryOf(symbol, &e)) return 0;
  // A negative stored count is reported as 0.
  return e.count > 0 ? e.count : 0;
}

int ReadKlineAt(CKlineFileSet& set, const std::string& symbol, int kind, bool dayFile, int n, float* close) {
  CKlineDataFile* f = set.UseFile(kind, dayFile);
  if (!f) {
    if (close) *close = -1.0f;
    return -1;
  }
  KlineRecord* raw = nullptr;
  // Reads every bar (count -1). n == -1 returns the first bar's time and leaves close alone; n in
  // 0..c-1 returns bar n's time and close; any other n gives -1 and close -1.
  const int c = f->ReadKlines(symbol, &raw, -1, 0);
  int result = -1;
  if (c <= 0) {
    if (close && n != -1) *close = -1.0f;
  } else if (n == -1) {
    result = raw[0].time;
  } else if (n < -1 || n >= c) {
    if (close) *close = -1.0f;
  } else {
    if (close) *close = raw[n].close;
    result = raw[n].time;
  }
  FreeKlines(raw);
  return result;
}

float GetLastClose(CKlineFileSet& set, const std::string& symbol, int kind) {
  CKlineDataFile* f = set.UseFile(kind, true);
  if (!f) return -1.0f;
  // Checking the count first skips the read for a symbol with no bars; the one bar read is taken
  // from the end of what came back.
  if (GetKlineCount(set, symbol, kind, true) <= 0) return -1.0f;
  KlineRecord* raw = nullptr;
  const int c = f->ReadKlines(symbol, &raw, 1, 0);
  const float close = c > 0 ? raw[c - 1].close : -1.0f;
  FreeKlines(raw);
  return close;
}

int ReadKlineByPeriod(IPeriodContext& periods, const std::string& symbol, int kind, KlineArray& out, int count,
                      int period, TickList* ticks, int extra, bool includeToday, const int32_t* end,
                      const int32_t* start) {
  out.clear();
  if (!SymbolOk(symbol)) return 0;
  // Without an end or start, stored bars are read and converted directly; ReadStoredKlines scales
  // the count itself there.
  if (!end && !start && !IsTickPeriod(periods, period)) {
    if (!StoredKlineFile(periods, symbol, kind, period)) return 0;
    ReadStoredKlines(periods, symbol, kind, out, count, period);
    return MakePeriodKlines(periods, symbol, kind, out, period, includeToday);
  }
  count = StoredKlineCount(periods, count, period);
  // With an end time, includeToday holds only when that end falls on today or later.
  if (end) includeToday = DateText(*end) >= DateText(zv::Clock().Now());

  if (IsTickPeriod(periods, period)) {
    CTickDataFile* tf = periods.LiveTickFile(kind);
    if (!tf) return 0;
    TickList local;
    // Ticks go into the caller's list when given, so the caller can reuse them.
    TickList* list = ticks ? ticks : &local;
    tf->ReadTicks(symbol, *list, true);
    CVekKlineTransferKline conv(periods, list);
    conv.ConvertPeriod(symbol, kind, out, period, includeToday, false);
    return static_cast<int>(out.size());
  }

  CKlineDataFile* f = StoredKlineFile(periods, symbol, kind, period);
  if (!f) return 0;
  KlineRecord* raw = nullptr;
  int n = 0;
  if (end && start)
    n = f->ReadKlineRange(symbol, &raw, *start, *end, 0, extra);
  else if (end)
    n = f->ReadKlinesBefore(symbol, &raw, *end, count, extra);
  else
    n = f->ReadKlineRange(symbol, &raw, *start, std::numeric_limits<int32_t>::max(), 0, extra);
  // raw stays null when nothing was read, leaving out empty before conversion.
  if (raw)
    TakeBars(raw, n, out);
  return MakePeriodKlines(periods, symbol, kind, out, period, includeToday);
}

int StoredKlineCount(IPeriodContext& periods, int count, int period) {
  // -1 means every base bar kept; the product is taken in 64 bits and clamped, e.g. a year period
  // gives 6240 × 260 = 1,622,400.
  if (count == -1) count = kAllBars;
  const int64_t want = static_cast<int64_t>(count) * PeriodReadMultiplier(periods, period);
  return static_cast<int>(std::min<int64_t>(want, std::numeric_limits<int>::max()));
}

CKlineDataFile* StoredKlineFile(IPeriodContext& periods, const std::string& /*symbol*/, int kind, int period) {
  CKlineFileSet* set = periods.KlineFiles();
  if (!set || IsTickPeriod(periods, period)) return nullptr;
  // 5- to 60-minute periods read the intraday file; every other period the day file. The symbol is
  // not used.
  return set->UseFile(kind, !(period >= PERIOD_MIN5 && period <= PERIOD_MIN60));
}

int ReadStoredKlines(IPeriodContext& periods, const std::string& symbol, int kind, KlineArray& stored, int count,
                     int period) {
  stored.clear();
  CKlineDataFile* f = SymbolOk(symbol) ? StoredKlineFile(periods, symbol, kind, period) : nullptr;
  if (!f) return 0;
  KlineRecord* raw = nullptr;
  const int n = f->ReadKlines(symbol, &raw, StoredKlineCount(periods, count, period), 0);
  if (raw) TakeBars(raw, n, stored);
  return static_cast<int>(stored.size());
}

int MakePeriodKlines(IPeriodContext& periods, const std::string& symbol, int kind, KlineArray& bars, int period,
                     bool includeToday) {
  CVekKlineTransferKline conv(periods);
  conv.ConvertPeriod(symbol, kind, bars, period, includeToday, true);
  return static_cast<int>(bars.size());
}

// *out must be null or an array FreeKlines accepts: it is freed even when nothing is read, and a
// new array of n + 1 + max(extra, 0) records is always allocated, only the first n filled.
int ReadKlineByPeriod(IPeriodContext& periods, const std::string& symbol, int kind, KlineRecord** out, int count,
                      int period, TickList* ticks, int extra, bool includeToday, const int32_t* end,
                      const int32_t* start) {
  if (!out) return 0;
  KlineArray bars;
  const int n = ReadKlineByPeriod(periods, symbol, kind, bars, count, period, ticks, extra, includeToday, end, start);
  FreeKlines(*out);
  *out = AllocKlines(n + 1 + std::max(extra, 0));
  if (n > 0) std::memcpy(*out, bars.data(), static_cast<size_t>(n) * sizeof(KlineRecord));
  return n;
}
