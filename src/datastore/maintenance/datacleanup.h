#pragma once
// The cleanup page's work without a window: removes invalid bars from the K-line files by the
// chosen tests, or compacts the files' indexes after the stock table.
#include <atomic>
#include <ctime>
#include <string>
#include <vector>

#include "datastore/files/klinedatafile.h"
#include "datastore/records.h"
#include "platform/notice.h"
#include "platform/services.h"

struct CleanupOptions {
  bool dayFiles = true;  // else the five-minute files
  int mode = 0;          // 0 remove invalid bars, 1 compact the indexes
  bool shanghai = true, shenzhen = true;
  bool inRange = false;         // "指定时段"
  bool negativePrice = false;   // "价格为负"
  bool invalidDate = false;     // "无效日期"
  bool brokenOrder = false;     // "时间序列紊乱"
  bool negativeVolume = false;  // "成交量为负"
  std::time_t from = 0, to = 0;
};

enum class CleanupOutcome { kRefused, kCancelled, kFailed, kDone };

struct CleanupChange {
  uint16_t market;
  std::string code;
  int before, after;
};

class CDataCleanup {
 public:
  // Cleans or compacts the bars of klines.
  CDataCleanup(CKlineFileSet& klines, zv::IProgress& progress) : m_klines(klines), m_progress(progress) {}

  // confirm answers "是否真的要进行整理？" and, for each stock whose cleaned bars lie more than
  // a day ahead, "数据时间错误，是否继续写入？" (no keeps the stock). The messages go to TakeNotices().
  CleanupOutcome Run(const CleanupOptions& o, const zv::Confirm& confirm = {});
  zv::Notices TakeNotices() { return m_notices.Take(); }
  void Cancel() { m_cancel = true; }

  // The tests on one stock's bars, in their order; true when a bar was removed. now is the
  // present time for "无效日期".
  static bool CleanBars(std::vector<KlineRecord>& bars, const CleanupOptions& o, std::time_t now);

  // Stocks rewritten by the last run, and those whose rewrite was declined or failed.
  const std::vector<CleanupChange>& Changes() const { return m_changes; }
  int Skipped() const { return m_skipped; }
  // What the last compaction dropped (the series of stocks the table does not list).
  const KlineCompactDrop& Dropped() const { return m_dropped; }

 private:
  void Say(const char* utf8, int icon = zv::PI_NONE);
  bool Stop() { return m_cancel.load() || m_progress.Cancelled(); }

  CKlineFileSet& m_klines;
  zv::IProgress& m_progress;
  zv::Notices m_notices;
  std::atomic<bool> m_cancel{false};
  std::vector<CleanupChange> m_changes;
  int m_skipped = 0;
  KlineCompactDrop m_dropped;
};
