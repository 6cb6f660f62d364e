/*
 * Reports a long GUI-thread loop's progress to a bar and a count callback, and runs the event loop
 * once per time slice. The slice length is shared by every instance. Cancelled ends the loop when
 * the owner widget is gone or the stop test says so.
 */
#include "pickingui/pickprogress.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace {
int g_sliceMs = 25;
}

void CPickProgress::SetSliceMs(int ms) { g_sliceMs = ms < 0 ? 0 : ms; }

CPickProgress::CPickProgress(QWidget* owner, QProgressBar* bar, std::function<bool()> stopped,
                             std::function<void(int)> stepped)
    : m_owner(owner), m_bar(bar), m_stopped(std::move(stopped)), m_stepped(std::move(stepped)) {
  m_slice.start();
}

void CPickProgress::Begin(const std::string&, int total) {
  if (m_bar) {
    // A total of zero or less gets the range 0..1, because a range of 0..0 would turn the bar into
    // a busy indicator.
    m_bar->setRange(0, total > 0 ? total : 1);
    m_bar->setValue(0);
  }
}

void CPickProgress::Step(int position, const std::string&) {
  if (m_owner.isNull()) return;
  m_position = position;
  Pump();
}

void CPickProgress::Pump() {
  if (m_slice.elapsed() < g_sliceMs) return;
  // The bar and counts change only where the window can paint them: once per slice.
  if (m_bar) m_bar->setValue(m_position);
  if (m_stepped) m_stepped(m_position);
  // Events run for at most 10 ms. The slice restarts afterwards, so only the loop's own work
  // counts toward the next turn.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  m_slice.restart();
}

bool CPickProgress::Cancelled() { return m_owner.isNull() || (m_stopped && m_stopped()); }

void CPickProgress::End() {
  if (!m_owner.isNull() && m_stepped) m_stepped(m_position);
  if (m_bar) m_bar->setValue(0);
}
