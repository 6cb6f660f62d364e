#include "app/frameshell.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>
#include <vector>

#include "picking/pickevalreport.h"

#include "app/alarmhost.h"
#include "app/frameservices.h"
#include "controls/uitext.h"
#include "controls/viewregistry.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/services.h"
#include "taview/klineshowview.h"

CViewRegistry* CFrameDocumentShell::Views() { return &m_frame.Views(); }

void CFrameDocumentShell::InvalidateStatusBar(const float (&values)[15]) { m_frame.InvalidateStatusBar(values); }

int CFrameDocumentShell::StartAlarmTimer(int flag) { return m_alarms ? m_alarms->StartAlarmTimer(flag) : 0; }

void CFrameDocumentShell::TellUser(const zv::Notice& notice) { zv::ShowNotice(notice); }

int CFrameDocumentShell::NotifyChartWindows(int lParam) {
  // A copy: the list belongs to the frame and views add and remove themselves.
  const auto views = m_frame.Views().klineViews;
  int answer = static_cast<int>(views.size());
  for (CPlimoKlineShowView* view : views)
    if (view) answer = view->OnKlineRefresh(lParam);
  return answer;
}

bool CFrameDocumentShell::CreatePickEvalReport(CPlimoDoc& doc) {
  delete doc.m_pPickEvalReport;
  doc.m_pPickEvalReport = new CPickEvalReport(&doc);
  return true;
}

void CFrameDocumentShell::DeletePickEvalReport(CPlimoDoc& doc) {
  delete doc.m_pPickEvalReport;
  doc.m_pPickEvalReport = nullptr;
}

CFrameNotifier::CFrameNotifier(QWidget* owner) : m_owner(owner) {
  zv::SetNotifier(this);
  if (m_owner) m_owner->installEventFilter(this);
}

CFrameNotifier::~CFrameNotifier() {
  if (&zv::Notifier() == this) zv::SetNotifier(nullptr);
}

void CFrameNotifier::Notify(int icon, const std::string& text) {
  if (m_closing || !m_owner) {
    zv::Prompt().Ask(text, {}, zv::PB_OK, icon);
    return;
  }
  if (!WindowUp()) {
    m_waiting.emplace_back(icon, text);
    WatchWindow();
    return;
  }
  // An open modal window blocks the frame and every box it owns: the note could be neither read
  // to the end nor closed. It becomes an OK box over that window, as a question would.
  if (QApplication::activeModalWidget()) {
    zv::Prompt().Ask(text, zv::Utf8ToGbk("提示"), zv::PB_OK, icon);
    return;
  }
  Show(icon, text);
}

bool CFrameNotifier::WindowUp() const {
  const QWindow* window = m_owner->windowHandle();
  return m_owner->isVisible() && window && window->isExposed();
}

void CFrameNotifier::WatchWindow() {
  QWindow* window = m_owner->windowHandle();
  if (window == m_window) return;
  if (m_window) m_window->removeEventFilter(this);
  m_window = window;
  if (m_window) m_window->installEventFilter(this);
}

bool CFrameNotifier::eventFilter(QObject* watched, QEvent* event) {
  // The frame's native window exists from its show on.
  if (watched == m_owner && event->type() == QEvent::Show && !m_waiting.empty()) WatchWindow();
  if (watched == m_window && event->type() == QEvent::Expose && !m_waiting.empty() && WindowUp()) {
    // Shown only once the frame's own window is up: a window manager then keeps a box that
    // belongs to it above it, while one mapped before the frame went under the frame as it came
    // up, never seen.
    const auto waiting = std::move(m_waiting);
    m_waiting.clear();
    std::vector<QPointer<QMessageBox>> shown;
    for (const auto& [icon, text] : waiting) shown.push_back(Show(icon, text));
    // Without a window manager nothing keeps an owned box above its owner: raised once more
    // after the frame's own raise.
    QMetaObject::invokeMethod(
        this,
        [shown] {
          for (const QPointer<QMessageBox>& box : shown)
            if (box) box->raise();
        },
        Qt::QueuedConnection);
  }
  return false;
}

QMessageBox* CFrameNotifier::Show(int icon, const std::string& text) {
  auto* box = new QMessageBox(icon == zv::PI_ERROR ? QMessageBox::Critical
                              : icon == zv::PI_WARNING ? QMessageBox::Warning
                                                       : QMessageBox::Information,
                              QStringLiteral("提示"), zv::UiText(text), QMessageBox::Ok, m_owner);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setAttribute(Qt::WA_ShowWithoutActivating);
  box->setModal(false);
  const bool frameActive = m_owner->isActiveWindow();
  box->show();
  // A platform that activates every window it shows (the offscreen one) would hand the note the
  // keyboard: it stays with the frame.
  if (frameActive) m_owner->activateWindow();
  return box;
}
