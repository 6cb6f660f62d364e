#include "app/idleloader.h"

CIdleLoader::CIdleLoader() {
  m_timer.setInterval(0);
  connect(&m_timer, &QTimer::timeout, this, [this] { OnIdle(); });
}

void CIdleLoader::Start(Step step) {
  m_step = std::move(step);
  m_count = 0;
  if (m_step) m_timer.start();
}

void CIdleLoader::Stop() {
  m_timer.stop();
  m_step = nullptr;
}

bool CIdleLoader::OnIdle() {
  if (!m_step) return false;
  // Exceptions from a step do not end the program: the loading stops and the terminal runs on.
  bool more = false;
  try {
    more = m_step(m_count++);
  } catch (...) {
    more = false;
  }
  if (!more) Stop();
  return more;
}
