#include "app/frameshell.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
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
  if (!m_owner->isVisible()) {
    m_waiting.emplace_back(icon, text);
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

bool CFrameNotifier::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_owner && event->type() == QEvent::Show && !m_waiting.empty()) {
    const auto waiting = std::move(m_waiting);
    m_waiting.clear();
    std::vector<QPointer<QMessageBox>> shown;
    for (const auto& [icon, text] : waiting) shown.push_back(Show(icon, text));
    // The frame's own window appears only after its show event, and is raised after it: where
    // no window manager keeps an owned box above its owner, the boxes go on top once it is up.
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
  box->show();
  return box;
}
