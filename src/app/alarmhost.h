#pragma once
// The main frame's side of the alerts: the scan timer and its steps, the sound, the warning popup,
// the 预警系统 dialog (command 32888, Ctrl+A, the status bar's alert icon), the status bar's
// alert state and the chart's trend-line alert sink. The scan and the store are the core's.
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "picking/alarmscan.h"

class CFramePickingHost;
class IFrameServices;
class ITrendLineAlarmSink;
class CAlarmSystemDlg;
class CAlarmWarnDlg;

class CFrameAlarmHost : public IAlarmHost {
 public:
  // picking: what the 预警系统 dialog and its condition editor are built with.
  CFrameAlarmHost(IFrameServices& frame, CFramePickingHost& picking);
  ~CFrameAlarmHost() override;

  // The document's start (atStartup 1) and the dialog's start; loads the alert file once.
  int StartAlarmTimer(int atStartup);
  bool IsRunning() const { return m_scan.IsRunning(); }
  // One tick of the scan timer; the system dialog opens on new hits.
  void OnScanTimer();
  void ShowAlarmSystemDlg();
  CAlarmScan& Scan() { return m_scan; }
  CAlarmStore& Store() { return m_store; }
  // The charts' 趋势线预警 switches, registered with the scan.
  ITrendLineAlarmSink& TrendLineSink() { return *m_trendLines; }
  CAlarmSystemDlg* SystemDialog() const;
  CAlarmWarnDlg* WarnDialog() const;
  QTimer& Timer() { return m_timer; }
  // Tests drive the slice budget with a clock of their own.
  std::function<int64_t()> tickSource;

  // IAlarmHost
  int64_t TickCount() override;
  void SetScanTimer(int periodMs) override;
  void KillScanTimer() override;
  void SubscribeStock(const char* entry, int length, int flag) override;
  void Beep() override;
  bool ShowAlarmPopup() override;
  void AddPopupLine(const std::string& text, int kind) override;
  void AddHitRow(const AlarmHitRecord& hit) override;
  void AlarmStateChanged(bool running) override;

 private:
  void EnsureLoaded();
  IFrameServices& m_frame;
  CFramePickingHost& m_picking;
  CAlarmStore m_store;  // the frame's alerts: one host, one store
  CAlarmScan m_scan;
  QTimer m_timer;
  QElapsedTimer m_clock;
  // QDialog pointers keep the dialogs' headers out of the frame's.
  QPointer<QDialog> m_system;
  QPointer<QDialog> m_warn;
  std::unique_ptr<ITrendLineAlarmSink> m_trendLines;
  bool m_loaded = false;
  bool m_dirty = false;
};
