/*
 * Implements the shared drawn-line store, which opens on first use, and the per-key counts behind
 * quote subscriptions, where a count of 0 marks a key that is still subscribed but shown by no
 * view.
 */
#include "chart/chartshared.h"

CSelfLineStore& CChartShared::SelfLines() {
  m_selfLines.EnsureOpen();
  return m_selfLines;
}

// The same key changes nothing. Otherwise held loses one count, and every zero-count key other
// than the new one is erased and listed for unsubscribing. A key left at 0 by Release is dropped
// by the next move to any other key.
CKlineSubscriptions::Change CKlineSubscriptions::Move(const std::string& held, const std::string& key) {
  Change c;
  if (held == key) return c;
  if (!held.empty()) {
    auto it = m_counts.find(held);
    if (it != m_counts.end() && it->second > 0) --it->second;
  }
  for (auto it = m_counts.begin(); it != m_counts.end();) {
    if (it->second == 0 && it->first != key) {
      c.unsubscribe.push_back(it->first);
      it = m_counts.erase(it);
    } else {
      ++it;
    }
  }
  if (key.empty()) return c;
  auto [it, inserted] = m_counts.emplace(key, 0);
  c.subscribe = inserted;
  ++it->second;
  return c;
}

void CKlineSubscriptions::Release(const std::string& key) {
  auto it = m_counts.find(key);
  if (it != m_counts.end() && it->second > 0) --it->second;
}

bool CKlineSubscriptions::Hold(const std::string& key) {
  auto [it, inserted] = m_counts.emplace(key, 0);
  ++it->second;
  return inserted;
}

// Erases only when the count falls to 0 here, unlike Release, which leaves a zero entry
// subscribed.
bool CKlineSubscriptions::Drop(const std::string& key) {
  auto it = m_counts.find(key);
  if (it == m_counts.end() || it->second <= 0 || --it->second > 0) return false;
  m_counts.erase(it);
  return true;
}

int CKlineSubscriptions::Count(const std::string& key) const {
  auto it = m_counts.find(key);
  return it == m_counts.end() ? 0 : it->second;
}
