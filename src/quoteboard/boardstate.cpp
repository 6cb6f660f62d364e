/*
 * Manages the board state's report-row buffer: every column-set slot starts empty (-1), EnsureRows
 * grows the buffer keeping old rows, and the destructor frees it.
 */
#include "quoteboard/boardstate.h"

#include <cstdlib>
#include <cstring>

CBoardState::CBoardState() {
  for (auto& set : m_columnSets)
    for (auto& id : set) id = -1;
}

CBoardState::~CBoardState() { std::free(m_hReportRows); }

bool CBoardState::EnsureRows(int count) {
  if (count <= m_nReportRows && m_hReportRows) return true;
  // A count of zero or less still allocates one row, so a true result always leaves a buffer.
  const size_t want = static_cast<size_t>(count > 0 ? count : 1);
  auto* rows = static_cast<ReportRowRecord*>(std::calloc(want, sizeof(ReportRowRecord)));
  if (!rows) return false;
  if (m_hReportRows && m_nReportRows > 0)
    std::memcpy(rows, m_hReportRows, static_cast<size_t>(m_nReportRows) * sizeof(ReportRowRecord));
  std::free(m_hReportRows);
  m_hReportRows = rows;
  m_nReportRows = static_cast<int32_t>(want);
  return true;
}
