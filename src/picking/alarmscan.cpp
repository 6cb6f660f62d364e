/*
 * Runs the alarm scan. Each ScanAlarms call handles one condition or one trend-line alarm, taken
 * in turn by m_cursor. A condition's stock loop stops when its time slice runs out and resumes
 * there on the next call. Formula conditions are evaluated on bars that CAlarmBarCache keeps per
 * data file and drops when the file changes; price and rise alarms read the current quote. Every
 * hit goes through RecordAlarmHit to the store, the host's list, the beep and the popup.
 * Trend-line alarms project a line over its elapsed bars, which are recounted once a day.
 */
#include "picking/alarmscan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "datastore/document/marketdoc.h"
#include "datastore/document/syscfg.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/periodcontext.h"
#include "datastore/quotes/tradetime.h"
#include "datastore/stockkind.h"
#include "picking/conditionengine.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

// "SH" or "SZ" of a kind, nullptr for a kind without a market.
const char* MarketLetters(int kind) {
  switch (kind) {
    case 0: case 1: case 2: case 6: case 8: return "SH";
    case 3: case 4: case 5: case 7: case 9: case 10: return "SZ";
    default: return nullptr;
  }
}

// This uses exact float equality on the anchors, whereas RemoveTrendLineAlarm allows 0.1 of slack
// on values.
bool SameAnchors(const AlarmLineRecord& a, const AlarmLineRecord& b) {
  return a.time1 == b.time1 && a.value1 == b.value1 && a.offset2 == b.offset2 && a.value2 == b.value2;
}

}  // namespace

int CAlarmBarCache::Load(IPeriodContext& periods, const std::string& code, int kind, int count, int period,
                         KlineArray& bars) {
  const int stored = StoredKlineCount(periods, count, period);
  // The cache serves only when StoredKlineCount gives 1 to kMaxBars and the code has four or six
  // characters. Otherwise -1 sends EvalOne to LoadConditionKline.
  if (count < 1 || stored < 1 || stored > kMaxBars || (code.size() != 4 && code.size() != 6)) return -1;
  CKlineDataFile* f = StoredKlineFile(periods, code, kind, period);
  if (!f) return -1;
  FileBars& fb = m_files[f];
  // Time and size are checked at most once per scan step, or again when the file's own write count
  // has moved since.
  if (fb.checkedStep != m_step || fb.writes != f->WriteCount()) {
    // Another process may have written the file: its time and size tell.
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(f->GetFilePath(), ec);
    const int64_t mtime = ec ? -1 : static_cast<int64_t>(modified.time_since_epoch().count());
    const auto size = std::filesystem::file_size(f->GetFilePath(), ec);
    const int64_t bytes = ec ? -1 : static_cast<int64_t>(size);
    // A failed stat records -1. Any change of write count, path, time or size drops every cached
    // stock of the file.
    if (fb.writes != f->WriteCount() || fb.path != f->GetFilePath() || fb.modified != mtime || fb.size != bytes) {
      fb.stocks.clear();
      fb.path = f->GetFilePath();
      fb.writes = f->WriteCount();
      fb.modified = mtime;
      fb.size = bytes;
    }
    fb.checkedStep = m_step;
  }
  std::string key = code;
  key += '/';
  key += std::to_string(kind);
  Stored& st = fb.stocks[key];
  // The file is read again only when more bars are stored than cached. A cache holding 300 bars
  // serves a request for 120 by taking its last 120.
  if (st.count < stored) {
    ReadStoredKlines(periods, code, kind, st.bars, count, period);  // it widens count to the stored bars itself
    st.count = stored;
    ++m_fileReads;
    // A read may give a symbol the file lacked its empty entry: that write changes no bars.
    fb.writes = f->WriteCount();
  }
  const size_t take = std::min(static_cast<size_t>(stored), st.bars.size());
  // The latest `take` bars, oldest first, go through MakePeriodKlines, whose result is the count
  // returned.
  bars.assign(st.bars.end() - static_cast<std::ptrdiff_t>(take), st.bars.end());
  return MakePeriodKlines(periods, code, kind, bars, period, true);
}

CAlarmScan::CAlarmScan(CAlarmStore& store, IAlarmHost& host, IMarketDoc* doc)
    : m_store(store), m_host(host), m_doc(doc) {}

CAlarmScan::~CAlarmScan() = default;

StockRecord* CAlarmScan::Lookup(const std::string& code, int kind) {
  return m_doc ? m_doc->FindStock(code, kind) : nullptr;
}

// Spreads one round of conditions over the interval: 60 s and 4 conditions give 15000 ms per tick,
// never below ALARM_MIN_PERIOD_MS. The 64-bit product keeps large intervals from overflowing.
int CAlarmScan::TimerPeriod(int intervalSeconds, int conditions) {
  if (conditions < 1) return 0;
  const int64_t p = static_cast<int64_t>(intervalSeconds) * 1000 / conditions;
  return static_cast<int>(std::max<int64_t>(p, ALARM_MIN_PERIOD_MS));
}

void CAlarmScan::Subscribe(int flag) {
  for (const auto& c : m_store.m_conditions)
    for (const StockRangeItem& r : c->range) {
      // Only range items with a negative code are sent, and ~code is the kind: code -1 gives kind
      // 0. The entry is two market letters, then up to eight bytes of the name, zero-padded to 10.
      if (r.code >= 0) continue;
      const char* market = MarketLetters(~r.code);
      if (!market) continue;
      char entry[10] = {};
      std::memcpy(entry, market, 2);
      const std::string code = zv::FieldString(r.name, sizeof r.name).substr(0, 8);
      std::memcpy(entry + 2, code.data(), code.size());
      m_host.SubscribeStock(entry, 10, flag);
    }
}

int CAlarmScan::StartAlarmTimer(uint8_t atStartup) {
  // At start-up, the timer starts only if the settings ask for it; otherwise the current state
  // comes back unchanged.
  if (atStartup == 1 && !(m_doc && m_doc->Settings().params.startAlertsAtBoot)) return m_running;
  // Killing first leaves a single timer when the alarm is restarted with a new interval.
  m_host.KillScanTimer();
  const int n = static_cast<int>(m_store.m_conditions.size());
  if (n == 0) return m_running;
  // Without a document the interval is 1 s; the setting is held to 1..10000 s.
  const int interval = m_doc ? m_doc->Settings().params.alertInterval : 1;
  m_host.SetScanTimer(TimerPeriod(std::clamp(interval, 1, 10000), n));
  m_running = 1;
  Subscribe(0);
  return 1;
}

void CAlarmScan::StopAlarmTimer() {
  m_host.KillScanTimer();
  m_running = 0;
  // Dropping the cached bars makes the next run read the files afresh.
  m_barCache.Clear();
  Subscribe(1);
}

bool CAlarmScan::ToggleAlarm() {
  if (m_running)
    StopAlarmTimer();
  else
    StartAlarmTimer(0);
  m_host.AlarmStateChanged(m_running != 0);
  return m_running != 0;
}

int CAlarmScan::EvalOne(const ConditionItem& c, CCompiledCondition& compiled, int barsNeeded,
                        const AlarmStockItem& s, const std::string& code, bool any, KlineRecord** bars) {
  // barsNeeded below -1 marks an item that ScanAlarms did not compile; it answers -1.
  if (barsNeeded < -1) return -1;
  if (c.kind == COND_PRICE_ALARM || c.kind == COND_RISE_ALARM) {
    const StockRecord* rec = Lookup(code, s.kind);
    if (!rec) return 0;
    float v = rec->price;
    if (c.kind == COND_RISE_ALARM) {
      // Rise is the percentage from the previous close: a price of 10.5 on a close of 10 gives 5.
      // A close that is not positive answers 0.
      if (!(rec->prevClose > 0.0f)) return 0;
      v = (rec->price - rec->prevClose) * 100.0f / rec->prevClose;
    }
    // A hit lies outside the band: with params 2 and 8, 1.5 or 9 hits and 5 does not.
    return v <= c.params[0] || v >= c.params[1] ? 1 : 0;
  }
  // A period index out of range falls back to the day period.
  const int pi = c.periodIndex >= 0 && c.periodIndex < CONDITION_PERIOD_COUNT ? c.periodIndex : CONDITION_DAY_INDEX;
  const int period = ConditionPeriods()[pi].code;
  TickList ticks;
  int n = m_barCache.Load(PeriodsOf(m_doc), code, s.kind, barsNeeded, period, m_work);
  KlineRecord* kept = m_work.data();
  KlineRecord** use = &kept;
  // When the cache refuses, bars go into the caller's buffer, which ScanAlarms frees after its
  // stock loop, and ticks are loaded as well.
  if (n < 0) {
    n = CConditionEngine::LoadConditionKline(m_doc, code, s.kind, bars, barsNeeded, period, &ticks, 0, true, nullptr,
                                             nullptr);
    use = bars;
  }
  // Too few bars gives -1 under "any" and 0 under "all". In ScanAlarms, a 0 ends an "all" stock
  // early; either way the item is no hit.
  if (n < barsNeeded || n < 1) return any ? -1 : 0;
  // Only a formula result of exactly 1.0 is a hit.
  return compiled.Calc(code, s.kind, n, use, &ticks, nullptr) == 1.0f ? 1 : 0;
}

bool CAlarmScan::ScanAlarms() {
  if (!m_doc || !m_doc->TradingDay() || !m_running) return false;
  const int C = static_cast<int>(m_store.m_conditions.size());
  const int T = static_cast<int>(m_store.m_trendLines.size());
  if (C + T == 0) return false;
  // m_cursor walks conditions 0..C-1, then trend lines C..C+T-1, then wraps. The reset also covers
  // lists that have shrunk.
  if (m_cursor >= C + T) m_cursor = 0;
  if (m_cursor >= C) {
    ScanTrendLineAlarms(m_cursor - C);
    ++m_cursor;
    return false;
  }
  CAlarmCondition& cond = *m_store.m_conditions[static_cast<size_t>(m_cursor)];
  // A condition with no items is passed over in one call.
  if (cond.conditions.empty()) {
    ++m_cursor;
    m_resume = 0;
    return false;
  }
  const int before = m_recorded;
  std::vector<int> needed;
  // Each formula is compiled once a step, not once a stock.
  std::vector<CCompiledCondition> compiled;
  for (const ConditionItem& c : cond.conditions) {
    needed.push_back(c.barsNeeded);
    compiled.emplace_back(m_doc);
    // Price and rise alarms are not compiled, nor are items with barsNeeded below -1, which
    // EvalOne then rejects.
    if (c.kind != COND_PRICE_ALARM && c.kind != COND_RISE_ALARM && c.barsNeeded >= -1) compiled.back().Compile(c, true);
  }
  // A new step makes each file's time and size be checked once more during this call.
  m_barCache.NextStep();
  const bool any = cond.combine != 0;
  KlineRecord* bars = nullptr;
  const int64_t start = m_host.TickCount();
  const int count = static_cast<int>(cond.stocks.size());
  bool finished = true;
  // m_resume is where the last call's time slice ended within this condition.
  for (int i = std::max(m_resume, 0); i < count; ++i) {
    // When ALARM_SLICE_MS has passed, the stock index is saved and m_cursor stays, so the next
    // call resumes this condition.
    if (m_host.TickCount() - start > ALARM_SLICE_MS) {
      m_resume = i;
      finished = false;
      break;
    }
    AlarmStockItem& s = cond.stocks[static_cast<size_t>(i)];
    // code[7] is the hit mark set below. Marked stocks are skipped unless the condition keeps
    // monitoring, and only the first seven bytes form the code.
    if (s.code[7] && !cond.keepMonitoring) continue;
    const std::string code = zv::FieldString(s.code, 7);
    int hits = 0;
    for (size_t k = 0; k < cond.conditions.size(); ++k) {
      const int r = EvalOne(cond.conditions[k], compiled[k], needed[k], s, code, any, &bars);
      if (r == 1) {
        ++hits;
        if (any) break;
      } else if (r == 0 && !any) {
        break;
      }
    }
    // Under "any", one hit item is enough; under "all", every item must hit, so three items need
    // hits == 3.
    if (any ? hits > 0 : hits == static_cast<int>(cond.conditions.size())) {
      // A stock missing from the document gets no record and no mark.
      if (StockRecord* rec = Lookup(code, s.kind)) {
        RecordAlarmHit(rec, &cond, m_cursor);
        s.code[7] = 1;
      }
    }
  }
  // This frees the fallback bar buffer that every EvalOne call of this pass shared.
  FreeKlines(bars);
  if (finished) {
    ++m_cursor;
    m_resume = 0;
  }
  // The result is true only when this call recorded a hit.
  return m_recorded > before;
}

void CAlarmScan::RecordAlarmHit(const StockRecord* record, const CAlarmCondition* condition, int conditionIndex) {
  // A record with no positive price records nothing.
  if (!record || !(record->price > 0.0f)) return;
  AlarmHitRecord hit{};
  hit.conditionIndex = conditionIndex;
  zv::CopyGbkField(hit.code, sizeof hit.code, zv::FieldString(record->code, sizeof record->code));
  hit.time = static_cast<int32_t>(zv::Clock().Now());
  hit.price = record->price;
  hit.kind = record->kind;
  m_store.AppendHit(hit);
  ++m_recorded;
  m_host.AddHitRow(hit);
  // The beep follows the sound switch and the popup its own switch; trend lines do both.
  const bool sound = !condition || condition->sound;
  const bool popup = !condition || condition->popup;
  if (sound) {
    const int64_t now = m_host.TickCount();
    // Beeps are spaced more than ALARM_BEEP_GAP_MS apart, and m_lastBeep moves only when a beep
    // sounds.
    if (now - m_lastBeep > ALARM_BEEP_GAP_MS) {
      m_host.Beep();
      m_lastBeep = now;
    }
  }
  if (!popup) return;
  // A second beep, which the gap does not limit, follows when ShowAlarmPopup returns true and
  // sound is on.
  if (m_host.ShowAlarmPopup() && sound) m_host.Beep();
  std::string text = zv::FieldString(hit.code, sizeof hit.code) + ": ";
  // Trend-line hits pass -1, so their line carries no condition name, for example "CODE: 12.30".
  if (conditionIndex >= 0 && conditionIndex < static_cast<int>(m_store.m_conditions.size()))
    text += zv::FieldString(m_store.m_conditions[static_cast<size_t>(conditionIndex)]->name, 16) + " ";
  char price[32];
  std::snprintf(price, sizeof price, "%.2f", static_cast<double>(hit.price));
  m_host.AddPopupLine(text + price, hit.kind);
}

void CAlarmScan::AddTrendLineAlarm(const AlarmLineRecord& line, const std::string& code, int kind, uint8_t side) {
  CTrendLineAlarm* alarm = nullptr;
  // Alarms are looked up by code only, not by kind.
  for (auto& a : m_store.m_trendLines)
    if (zv::FieldString(a->code, sizeof a->code) == code) {
      alarm = a.get();
      break;
    }
  if (alarm) {
    // An item with the same anchors is re-armed, with done cleared and side replaced, instead of
    // being added twice.
    for (TrendLineAlarmItem& it : alarm->items)
      if (SameAnchors(it.line, line)) {
        it.done = 0;
        it.side = side;
        UpdateTrendLineAlarm(*alarm);
        return;
      }
  } else {
    auto a = std::make_unique<CTrendLineAlarm>();
    zv::CopyGbkField(a->code, sizeof a->code, code);
    a->kind = kind;
    alarm = a.get();
    m_store.m_trendLines.push_back(std::move(a));
  }
  TrendLineAlarmItem item{};
  item.line = line;
  item.side = side;
  alarm->items.push_back(item);
  UpdateTrendLineAlarm(*alarm);
}

void CAlarmScan::RemoveTrendLineAlarm(const AlarmLineRecord& line, const std::string& code) {
  // Only the first alarm with the code is searched, and only its first matching item goes. An
  // alarm left with no items stays in the list.
  for (auto& a : m_store.m_trendLines) {
    if (zv::FieldString(a->code, sizeof a->code) != code) continue;
    for (auto it = a->items.begin(); it != a->items.end(); ++it)
      if (it->line.time1 == line.time1 && it->line.offset2 == line.offset2 &&
          std::fabs(it->line.value1 - line.value1) < 0.1f && std::fabs(it->line.value2 - line.value2) < 0.1f) {
        a->items.erase(it);
        return;
      }
    return;
  }
}

// Elapsed bars: from the first bar at or after anchor 1 (same day for day and longer periods) to
// the last bar loaded, which holds today's bar while the market trades.
void CAlarmScan::UpdateTrendLineAlarm(CTrendLineAlarm& alarm) {
  const std::string code = zv::FieldString(alarm.code, sizeof alarm.code);
  KlineRecord* bars = nullptr;
  IPeriodContext& periods = PeriodsOf(m_doc);
  for (TrendLineAlarmItem& it : alarm.items) {
    const int n = CConditionEngine::LoadConditionKline(m_doc, code, alarm.kind, &bars, -1, it.line.period, nullptr, 0,
                                                       true, nullptr, nullptr);
    // elapsedBars stays 0 when no bar reaches anchor 1, and ScanTrendLineAlarms skips such items.
    it.elapsedBars = 0;
    const bool byDay = IsDayPeriod(periods, it.line.period);
    // For day and longer periods, times compare by date, so any bar of anchor 1's day matches.
    const int32_t key = byDay ? TimeToYmd(it.line.time1) : it.line.time1;
    for (int i = 0; i < n; ++i) {
      const int32_t k = byDay ? TimeToYmd(bars[i].time) : bars[i].time;
      if (k >= key) {
        // This counts the bars after the match: matching the third of ten bars gives 7.
        it.elapsedBars = n - 1 - i;
        break;
      }
    }
  }
  FreeKlines(bars);
  // Stamping today's date lets ScanTrendLineAlarms recount only when the day changes.
  alarm.rebaseDate = TimeToYmd(static_cast<int32_t>(zv::Clock().Now()));
}

void CAlarmScan::ScanTrendLineAlarms(int index) {
  if (index < 0 || index >= static_cast<int>(m_store.m_trendLines.size())) return;
  CTrendLineAlarm& alarm = *m_store.m_trendLines[static_cast<size_t>(index)];
  if (alarm.rebaseDate != TimeToYmd(static_cast<int32_t>(zv::Clock().Now()))) UpdateTrendLineAlarm(alarm);
  const std::string code = zv::FieldString(alarm.code, sizeof alarm.code);
  for (TrendLineAlarmItem& it : alarm.items) {
    // Skipped are items already hit, items with no elapsed bars and lines whose second offset is
    // not positive, since that offset is the divisor below.
    if (it.done || it.elapsedBars == 0 || it.line.offset2 <= 0) continue;
    StockRecord* rec = Lookup(code, alarm.kind);
    if (!rec || !(rec->price > 0.0f)) continue;
    // The line is linear from value1: with value1 10, value2 12, offset2 4 and 6 elapsed bars,
    // value is 10 + 2/4*6 = 13.
    const float value = it.line.value1 + (it.line.value2 - it.line.value1) / static_cast<float>(it.line.offset2) *
                                             static_cast<float>(it.elapsedBars);
    // Side 1 hits when the line is at or below the price; side 0 hits when the price is at or
    // below the line.
    if ((it.side == 1 && value <= rec->price) || (it.side == 0 && rec->price <= value)) {
      RecordAlarmHit(rec, nullptr, -1);
      // done blocks further hits until AddTrendLineAlarm re-arms the item.
      it.done = 1;
    }
  }
}
