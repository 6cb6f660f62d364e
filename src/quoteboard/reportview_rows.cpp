// The board's rows as other views see them.
#include <algorithm>
#include <cstring>

#include "quoteboard/reportview.h"
#include "platform/gbk.h"

// Rows are 1-based and must lie within both the page and the filled row count. *out is cleared
// first, so it is nullptr on any failure.
bool CPlimoReportView::GetRowRecord(int row, StockRecord** out) const {
  if (out) *out = nullptr;
  if (!m_doc || row < 1 || row > GetPageRowCount() || row > m_nRowCount) return false;
  StockRecord* stock = m_state->m_hReportRows[row - 1].stock;
  if (!stock) return false;
  if (out) *out = stock;
  return true;
}

bool CPlimoReportView::GetRowStock(int row, std::string* code, int* kind) const {
  StockRecord* stock = nullptr;
  if (!GetRowRecord(row, &stock)) return false;
  const ReportRowRecord& r = m_state->m_hReportRows[row - 1];
  // A row with a stock but an empty code field counts as having no stock.
  if (r.code[0] == 0) return false;
  if (code) *code = zv::FieldString(r.code, sizeof r.code);
  if (kind) *kind = stock->kind;
  return true;
}

// Returns the 0-based index of the first matching row, and a negative kind matches any kind. The
// code is compared over the whole field, which need not end in a terminator.
bool CPlimoReportView::FindRowByCode(const char* code, int32_t* index, int kind) const {
  if (!m_doc || !code || !*code) return false;
  const int n = std::min(GetPageRowCount(), m_nRowCount);
  for (int i = 0; i < n; ++i) {
    const ReportRowRecord& r = m_state->m_hReportRows[i];
    if (!r.stock || std::strncmp(r.code, code, sizeof r.code) != 0) continue;
    if (kind >= 0 && r.stock->kind != kind) continue;
    if (index) *index = i;
    return true;
  }
  return false;
}
