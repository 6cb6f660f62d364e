/*
 * Implements the frame's alert host. It owns the alarm store and scan, drives the scan from a Qt
 * timer, and answers the scan's IAlarmHost calls with the frame's session, sound, popup, system
 * dialog and status bar. EnsureLoaded loads the alert file once, before the first start, scan tick
 * or dialog. The file is saved whenever a scan records hits or a trend-line alarm changes, and
 * again at destruction if this session recorded any. Both dialogs are held through QPointer, so
 * one closed with WA_DeleteOnClose reads as null and is built again on next use.
 */
#include "app/alarmhost.h"

#include <cstring>

#include "app/alertsound.h"
#include "app/frameservices.h"
#include "app/mainstatusbar.h"
#include "app/pickinghost.h"
#include "chart/klineselflines.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "net/protocol.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"
#include "pickingui/alarmdlgs.h"
#include "platform/gbk.h"

// The sink copies a chart's SelfLineRecord byte for byte into an AlarmLineRecord; this check keeps
// that memcpy within both records if either one changes size.
static_assert(sizeof(SelfLineRecord) == sizeof(AlarmLineRecord));

namespace {

// The chart's 趋势线预警 switches, registered with the frame's scan.
class CTrendLineSink : public ITrendLineAlarmSink {
 public:
  explicit CTrendLineSink(CFrameAlarmHost& host) : m_host(host) {}
  // Each switch goes to the scan and the alert file is rewritten at once, so the alarm is kept
  // even if no scan tick records anything afterwards.
  void AddTrendLineAlarm(const SelfLineRecord& line, const std::string& code, int kind, uint8_t direction) override {
    AlarmLineRecord a{};
    std::memcpy(&a, &line, sizeof a);
    m_host.Scan().AddTrendLineAlarm(a, code, kind, direction);
    m_host.Store().SaveAlarmFile();
  }
  void RemoveTrendLineAlarm(const SelfLineRecord& line, const std::string& code) override {
    AlarmLineRecord a{};
    std::memcpy(&a, &line, sizeof a);
    m_host.Scan().RemoveTrendLineAlarm(a, code);
    m_host.Store().SaveAlarmFile();
  }

 private:
  CFrameAlarmHost& m_host;
};

}  // namespace

// The class declares m_store before m_scan, so the store is built before the scan receives it. The
// clock starts here, and TickCount measures from construction unless tickSource is set.
CFrameAlarmHost::CFrameAlarmHost(IFrameServices& frame, CFramePickingHost& picking)
    : m_frame(frame), m_picking(picking), m_scan(m_store, *this, &frame.Stores().Doc()) {
  m_clock.start();
  QObject::connect(&m_timer, &QTimer::timeout, [this] { OnScanTimer(); });
  m_trendLines = std::make_unique<CTrendLineSink>(*this);
}

CFrameAlarmHost::~CFrameAlarmHost() {
  // The timer stops first so no OnScanTimer runs during teardown; data() is null for a dialog the
  // user already closed, and deleting null does nothing.
  m_timer.stop();
  delete m_system.data();
  delete m_warn.data();
  // Hit marks and hits of the session are kept for the next start.
  if (m_dirty) m_store.SaveAlarmFile();
}

void CFrameAlarmHost::EnsureLoaded() {
  if (m_loaded) return;
  // Set before loading, so the load is tried once even if it fails or is re-entered.
  m_loaded = true;
  m_store.LoadAlarmFile();
}

int CFrameAlarmHost::StartAlarmTimer(int atStartup) {
  EnsureLoaded();
  const int r = m_scan.StartAlarmTimer(static_cast<uint8_t>(atStartup));
  // The status bar reflects whether the scan actually started, not that a start was asked.
  AlarmStateChanged(m_scan.IsRunning());
  return r;
}

void CFrameAlarmHost::OnScanTimer() {
  EnsureLoaded();
  // The scan's hit counter is compared before and after, so the file is written only when this
  // tick recorded hits; m_dirty makes the destructor save once more.
  const int before = m_scan.m_recorded;
  const bool hits = m_scan.ScanAlarms();
  if (m_scan.m_recorded != before) {
    m_dirty = true;
    // Written whole through a temporary file, so a crash mid-write leaves the last good file.
    m_store.SaveAlarmFile();
  }
  if (!hits) return;
  ShowAlarmSystemDlg();
  // The popup names the new hits: it stays in front of the list that opened with them.
  if (m_warn && m_warn->isVisible()) m_warn->raise();
}

CAlarmSystemDlg* CFrameAlarmHost::SystemDialog() const { return static_cast<CAlarmSystemDlg*>(m_system.data()); }
CAlarmWarnDlg* CFrameAlarmHost::WarnDialog() const { return static_cast<CAlarmWarnDlg*>(m_warn.data()); }

void CFrameAlarmHost::ShowAlarmSystemDlg() {
  EnsureLoaded();
  if (!m_system) {
    // Null when the stores are not open; the dialog is then built without a document.
    CPlimoDoc* doc = m_frame.StoresOpen() ? &m_frame.Stores().Doc() : nullptr;
    m_system = new CAlarmSystemDlg(m_store, m_scan, doc, m_picking.DialogHooks(), m_frame.Window(), &m_frame.DialogWizard());
    m_system->setAttribute(Qt::WA_DeleteOnClose);
  }
  m_system->show();
  m_system->raise();
  if (CMainStatusBar* bar = m_frame.StatusBar()) bar->update();
}

int64_t CFrameAlarmHost::TickCount() { return tickSource ? tickSource() : m_clock.elapsed(); }

void CFrameAlarmHost::SetScanTimer(int periodMs) { m_timer.start(periodMs); }
void CFrameAlarmHost::KillScanTimer() { m_timer.stop(); }

void CFrameAlarmHost::SubscribeStock(const char* entry, int length, int flag) {
  CQuoteSession* session = m_frame.Session();
  // Only ten-byte entries are subscribed; any other length is dropped silently.
  if (!session || length != 10) return;
  session->SubscribeStock(zv::net::MakeStockCodeEntry({entry, 10}), flag);
}

void CFrameAlarmHost::Beep() {
  if (CAlertSound* s = m_frame.AlertSound()) s->Play();
}

bool CFrameAlarmHost::ShowAlarmPopup() {
  // The return value tells the scan whether this call created the popup or reused the open one.
  const bool created = !m_warn;
  if (created) {
    // Without owner, as the scan shows it over whatever window is in front.
    auto* warn = new CAlarmWarnDlg(nullptr);
    warn->setAttribute(Qt::WA_DeleteOnClose);
    warn->openChart = [this](const std::string& code, int kind) { m_frame.OnShowStockChart(code, kind * 10); };
    warn->openSystem = [this] { ShowAlarmSystemDlg(); };
    m_warn = warn;
  }
  m_warn->show();
  m_warn->raise();
  return created;
}

void CFrameAlarmHost::AddPopupLine(const std::string& text, int kind) {
  if (CAlarmWarnDlg* w = WarnDialog()) w->AddLine(zv::UiText(text), kind);
}

void CFrameAlarmHost::AddHitRow(const AlarmHitRecord& /*hit*/) {
  // The hit argument is not read: the row formatted is the last of m_store.m_hits, so the scan has
  // to append the hit to the store before calling this.
  if (CAlarmSystemDlg* d = SystemDialog()) d->FormatAlarmHit(static_cast<int>(m_store.m_hits.size()) - 1);
}

void CFrameAlarmHost::AlarmStateChanged(bool running) {
  if (CMainStatusBar* bar = m_frame.StatusBar()) bar->SetAlarmRunning(running);
}
