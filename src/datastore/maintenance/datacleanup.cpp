/*
 * Runs the cleanup page's two jobs over the K-line files: compacting the files' indexes (mode 1),
 * or removing the bars that fail the chosen tests from each stock of the Shanghai and Shenzhen
 * files. Run clears the results of the previous run, checks the options and asks for confirmation.
 * It then walks each chosen market file's entries in order, reads a stock's bars, passes them
 * through CleanBars and replaces the stored series only when a bar was removed. Cancel or the
 * progress dialog's cancel is checked between stocks. Messages are collected in m_notices as GBK
 * text.
 */
#include "datastore/maintenance/datacleanup.h"

#include <algorithm>
#include <cmath>

#include "datastore/files/klinedatafile.h"
#include "datastore/quotes/tradetime.h"
#include "platform/gbk.h"

namespace {

// The store's question about bars ahead of time, once the user has settled it.
bool Settled(const std::string&, const std::string&) { return true; }

// Asked through the caller's confirm before a rewrite; once the user says yes, Settled answers the
// store's own question.
const char kFutureQuestion[] = "数据时间错误，是否继续写入？";

}  // namespace

// Notices are kept in GBK: the UTF-8 literal is converted before it is added with its icon.
void CDataCleanup::Say(const char* utf8, int icon) { m_notices.Add(icon, zv::Utf8ToGbk(utf8)); }

// Each enabled test removes bars in place, in the fixed order range, price, date, order, volume,
// so a later test sees only the bars the earlier ones kept. The result compares sizes, so it is
// true exactly when at least one bar went.
bool CDataCleanup::CleanBars(std::vector<KlineRecord>& bars, const CleanupOptions& o, std::time_t now) {
  const size_t before = bars.size();
  auto removeIf = [&bars](auto pred) { bars.erase(std::remove_if(bars.begin(), bars.end(), pred), bars.end()); };
  if (o.inRange) {
    // Both ends compare as whole days (YYYYMMDD), so every bar of the from day and of the to day
    // is removed too.
    const int from = TimeToYmd(static_cast<int32_t>(o.from)), to = TimeToYmd(static_cast<int32_t>(o.to));
    removeIf([&](const KlineRecord& b) {
      int d = TimeToYmd(b.time);
      return d >= from && d <= to;
    });
  }
  if (o.negativePrice)
    removeIf([](const KlineRecord& b) {
      // Not a number or infinite is no price either.
      for (float p : {b.open, b.high, b.low, b.close})
        if (!std::isfinite(p) || p < 0) return true;
      return false;
    });
  // Removes bars whose day is before 19880101, and bars whose time is after now to the second.
  if (o.invalidDate)
    removeIf([now](const KlineRecord& b) { return TimeToYmd(b.time) < 19880101 || b.time > now; });
  // One pass drops each bar whose day is earlier than the bar kept before it; i stays put after an
  // erase, so the new neighbour is tested against the same bar. Example: days 5,3,4,6 drop 3
  // (3<5), then 4 (4<5), leaving 5,6. Bars with equal days are kept.
  if (o.brokenOrder) {
    size_t i = 0;
    while (i + 1 < bars.size()) {
      if (TimeToYmd(bars[i + 1].time) < TimeToYmd(bars[i].time))
        bars.erase(bars.begin() + static_cast<long>(i) + 1);
      else
        ++i;
    }
  }
  if (o.negativeVolume) removeIf([](const KlineRecord& b) { return b.volume < 0; });
  return bars.size() != before;
}

// Changes, Skipped and Dropped are reset first, so they describe this call only. The check for
// unset times comes before the mode test, so a compaction is also refused when the range is chosen
// with an unset time.
CleanupOutcome CDataCleanup::Run(const CleanupOptions& o, const zv::Confirm& confirm) {
  m_cancel = false;
  m_changes.clear();
  m_skipped = 0;
  m_dropped = {};
  if (o.inRange && (o.from <= 0 || o.to <= 0)) {
    Say("时间设置错误!");
    return CleanupOutcome::kRefused;
  }
  // Compaction ignores the market choice and the tests; progress shows only its start and its end.
  if (o.mode == 1) {
    m_progress.Begin(zv::Utf8ToGbk("整理文件碎片"), 100);
    const bool done = m_klines.Compact(true, true, o.dayFiles, &m_dropped);
    m_progress.Step(100, "");
    m_progress.End();
    if (!done) {
      // Each file is compacted whole or left as it was.
      Say("整理未完成", zv::PI_ERROR);
      return CleanupOutcome::kFailed;
    }
    Say("整理完成");
    return CleanupOutcome::kDone;
  }
  // Checked only after the compaction branch has returned, so a reversed period never stops mode
  // 1.
  if (o.inRange && TimeToYmd(static_cast<int32_t>(o.from)) > TimeToYmd(static_cast<int32_t>(o.to))) {
    Say("时间颠倒，重新输入！", zv::PI_ERROR);
    return CleanupOutcome::kRefused;
  }
  if (!o.shanghai && !o.shenzhen) {
    Say("请选择范围！", zv::PI_ERROR);
    return CleanupOutcome::kRefused;
  }
  // The confirmation is asked before the check that any test is chosen, so a user who agrees can
  // still be told that no test was given.
  if (!zv::Ask(confirm, zv::Utf8ToGbk("是否真的要进行整理？"))) return CleanupOutcome::kRefused;
  if (!o.inRange && !o.negativePrice && !o.invalidDate && !o.brokenOrder && !o.negativeVolume) {
    Say("没有指定条件");
    return CleanupOutcome::kRefused;
  }
  // Unchosen markets stay null and are skipped; total counts the entries of both files for the
  // progress bar.
  CKlineDataFile* files[2] = {o.shanghai ? m_klines.UseMarketFile(MARKET_SH, o.dayFiles) : nullptr,
                              o.shenzhen ? m_klines.UseMarketFile(MARKET_SZ, o.dayFiles) : nullptr};
  int total = 0;
  for (CKlineDataFile* f : files)
    if (f) total += f->GetCount();
  m_progress.Begin(zv::Utf8ToGbk("数据整理"), total);
  int pos = 0;
  // Passed to every ReadKlines call and released once with FreeKlines after the loop.
  KlineRecord* buf = nullptr;
  std::vector<KlineRecord> bars;
  CleanupOutcome out = CleanupOutcome::kDone;
  for (CKlineDataFile* f : files) {
    // Once a run is cancelled, the next file is skipped without being read.
    if (!f || out != CleanupOutcome::kDone) continue;
    const int entries = f->GetCount();
    for (int k = 0; k < entries; ++k) {
      if (Stop()) {
        out = CleanupOutcome::kCancelled;
        break;
      }
      m_progress.Step(++pos, "");
      std::string code = f->GetEntrySymbol(k);
      if (code.empty()) continue;
      int n = f->ReadKlines(code, &buf, -1, 0);
      if (n <= 0) continue;
      bars.assign(buf, buf + n);
      // now is taken for each stock, so in a long run each stock is measured against the time it
      // is cleaned.
      const std::time_t now = zv::Clock().Now();
      if (!CleanBars(bars, o, now)) continue;  // unchanged: the file is not touched
      // The store asks about bars more than a day ahead; settle that before anything is
      // changed, so No leaves the stock as it was.
      const int64_t limit = static_cast<int64_t>(now) + 86400;
      bool ahead = std::any_of(bars.begin(), bars.end(), [limit](const KlineRecord& b) { return b.time > limit; });
      if (ahead && !zv::Ask(confirm, zv::Utf8ToGbk(kFutureQuestion))) {
        ++m_skipped;
        continue;
      }
      // The kept bars take the stock's place in one step: a failure (or a kill) leaves it as it was.
      if (!f->ReplaceKlines(code, bars.data(), static_cast<int>(bars.size()), Settled)) {
        ++m_skipped;
        continue;
      }
      // before is the count read and after the count written: 250 bars read with 3 removed give
      // 250 and 247.
      m_changes.push_back({f->GetMarket(), code, n, static_cast<int>(bars.size())});
    }
  }
  FreeKlines(buf);
  // Progress is moved to its end even after a cancel.
  m_progress.Step(total, "");
  m_progress.End();
  return out;
}
