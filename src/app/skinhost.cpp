/*
 * Joins the frame to the skin plug-in in two directions. CSkinCommandHost filters the frame's
 * events and hands the id of each skin command event to the frame's command handler.
 * CSkinBarStates keeps, per sub-bar button, the enabled state last sent to the skin. Events from
 * anywhere in the application schedule one zero-delay Update, which asks the callback again and
 * sends only the states that changed.
 */
#include "app/skinhost.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include "app/skin.h"
#include "platform/commandids.h"
#include "skin/skinmessages.h"

CSkinCommandHost::CSkinCommandHost(QWidget* frame, std::function<void(int)> runCommand)
    : QObject(frame), m_run(std::move(runCommand)) {
  // The filter on the frame sees skin command events posted to it before the frame does; returning
  // true below stops them there.
  frame->installEventFilter(this);
}

bool CSkinCommandHost::eventFilter(QObject*, QEvent* e) {
  if (e->type() != kSkinCommandEvent) return false;
  m_run(static_cast<SkinCommandEvent*>(e)->Id());
  return true;
}

CSkinBarStates::CSkinBarStates(QWidget* frame, std::vector<int32_t> ids, std::function<bool(int)> enabled)
    : QObject(frame), m_frame(frame), m_ids(std::move(ids)), m_enabled(std::move(enabled)), m_states(m_ids.size(), -1) {
  // With no ids there is no timer connection or application filter, and Refresh also does nothing.
  if (m_ids.empty()) return;
  m_refresh.setSingleShot(true);
  connect(&m_refresh, &QTimer::timeout, this, &CSkinBarStates::Update);
  qApp->installEventFilter(this);
  Refresh();
}

void CSkinBarStates::Refresh() {
  // While the single-shot timer is pending, further calls add nothing, so a burst of events gives
  // one Update.
  if (!m_ids.empty() && !m_refresh.isActive()) m_refresh.start(0);
}

bool CSkinBarStates::eventFilter(QObject*, QEvent* e) {
  // Timers and paints are left out: the refresh's own timer and the repaint it asks for would
  // start it again without end.
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowActivate: Refresh(); break;
    default: break;
  }
  return false;
}

void CSkinBarStates::Update() {
  bool changed = false;
  for (size_t i = 0; i < m_ids.size(); ++i) {
    // With ids {-1, 500}, button 0 asks for ID_BTN_WATCH_ALL + 0 and button 1 asks for 500.
    const int id = m_ids[i] == -1 ? ID_BTN_WATCH_ALL + static_cast<int>(i) : m_ids[i];
    const int on = m_enabled(id) ? 1 : 0;
    if (on == m_states[i]) continue;
    m_states[i] = on;
    SkinEnableSubBar(static_cast<int>(i), on);
    changed = true;
  }
  if (changed) m_frame->update();  // the skin paints the bar with the frame
}
