#pragma once
// The alert scan: one step per tick of the main frame's alert timer evaluates one alert
// condition on its monitored stocks for about 100 ms (resuming on the next tick), or checks
// the trend-line alerts of one stock; hits are recorded, beeped and shown through the host.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "datastore/files/klinetransfer.h"
#include "picking/alarmstore.h"

struct StockRecord;
class IMarketDoc;
class IPeriodContext;
class CKlineDataFile;
class CCompiledCondition;

// The stored bars of the formula alerts' stocks, kept from step to step: alerts over the same
// stocks read each stock's file once, not once per alert and pass. What was kept of a file
// goes when the file was written in this process or changed on disk.
class CAlarmBarCache {
 public:
  // Stored bars kept per stock at most; longer reads are not kept.
  static constexpr int kMaxBars = 250;
  // A new step: files are checked again before their bars are used.
  void NextStep() { ++m_step; }
  // The period's bars of the stock made afresh of the kept stored bars (as ReadKlineByPeriod
  // makes them, today's bar included), or -1 when this read is not kept (a tick period, too
  // many bars): the caller reads it itself. periods: the document's.
  int Load(IPeriodContext& periods, const std::string& code, int kind, int count, int period, KlineArray& bars);
  void Clear() { m_files.clear(); }
  int m_fileReads = 0;  // stored-bar reads, for tests

 private:
  struct Stored {
    int count = 0;  // stored bars asked for; bars holds fewer when the file has fewer
    KlineArray bars;
  };
  struct FileBars {
    std::string path;
    uint64_t writes = 0;
    int64_t modified = 0, size = -1;
    uint64_t checkedStep = 0;
    std::unordered_map<std::string, Stored> stocks;  // code and kind
  };
  std::unordered_map<const CKlineDataFile*, FileBars> m_files;
  uint64_t m_step = 0;
};

// What the scan needs of the main frame and the clock.
class IAlarmHost {
 public:
  virtual ~IAlarmHost() = default;
  virtual int64_t TickCount() = 0;  // steady milliseconds
  virtual void SetScanTimer(int /*periodMs*/) {}
  virtual void KillScanTimer() {}
  // entry: "SH"/"SZ" and the code, zero-filled to 10 bytes; flag 0 push, 1 end the push.
  virtual void SubscribeStock(const char* /*entry*/, int /*length*/, int /*flag*/) {}
  virtual void Beep() {}
  // Shows the warning popup; true when it had to be created first.
  virtual bool ShowAlarmPopup() { return false; }
  virtual void AddPopupLine(const std::string& /*text GBK*/, int /*kind*/) {}
  // A new row of the alert system dialog's hit list, when the dialog exists.
  virtual void AddHitRow(const AlarmHitRecord& /*hit*/) {}
  // The user switched the scan: the status bar's alert pane and the dialog's button follow.
  virtual void AlarmStateChanged(bool /*running*/) {}
};

constexpr int ALARM_SLICE_MS = 100;
constexpr int ALARM_MIN_PERIOD_MS = 500;
constexpr int ALARM_BEEP_GAP_MS = 2000;

class CAlarmScan {
 public:
  // doc: the stock table, settings and trading day the scan reads; null: the scan never runs.
  CAlarmScan(CAlarmStore& store, IAlarmHost& host, IMarketDoc* doc);
  ~CAlarmScan();

  // Timer period of n conditions at an interval of seconds; at least 500 ms.
  static int TimerPeriod(int intervalSeconds, int conditions);

  // 1 when the scan runs afterwards. atStartup: only with the document's start switch.
  int StartAlarmTimer(uint8_t atStartup);
  void StopAlarmTimer();
  // Starts a stopped scan or stops a running one; true when it runs afterwards.
  bool ToggleAlarm();
  bool IsRunning() const { return m_running != 0; }

  // One step; true when it recorded hits of an alert condition.
  bool ScanAlarms();
  void RecordAlarmHit(const StockRecord* record, const CAlarmCondition* condition, int conditionIndex);

  void AddTrendLineAlarm(const AlarmLineRecord& line, const std::string& code, int kind, uint8_t side);
  void RemoveTrendLineAlarm(const AlarmLineRecord& line, const std::string& code);
  void UpdateTrendLineAlarm(CTrendLineAlarm& alarm);
  void ScanTrendLineAlarms(int index);

  int m_cursor = 0;
  int m_resume = 0;
  int64_t m_lastBeep = INT64_MIN / 2;
  int m_recorded = 0;  // hits recorded since construction

 private:
  // 1 held, 0 failed, -1 could not be evaluated (too few bars under "或", or not computable).
  int EvalOne(const ConditionItem& c, CCompiledCondition& compiled, int barsNeeded, const AlarmStockItem& s,
              const std::string& code, bool any, KlineRecord** bars);
  void Subscribe(int flag);

  StockRecord* Lookup(const std::string& code, int kind);

  CAlarmStore& m_store;
  IAlarmHost& m_host;
  IMarketDoc* m_doc;
  uint8_t m_running = 0;

 public:
  CAlarmBarCache m_barCache;

 private:
  KlineArray m_work;
};
