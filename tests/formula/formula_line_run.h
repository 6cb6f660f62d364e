#pragma once
// Runs a formula as a library formula of one stock and returns its first output line whole.
#include <cmath>
#include <string>
#include <vector>

#include "formula/formularcontent.h"
#include "formula/formularengine.h"

namespace zvtest {

struct LineRun {
  int rc = -1;      // Calculate
  int lineRc = -1;  // GetLine of line 0: 1 when missing or empty
  std::string error;
  int first = 0, last = -1, kind = 0;
  std::string name;  // the line's own name, or the text a drawing function gave it
  std::vector<float> v;
  std::vector<FormularPointItem> items;
  std::vector<int32_t> extra;
  CPriceVector vector;
};

inline LineRun RunFirstLine(const std::string& text, const std::vector<KlineRecord>& bars, const char* code,
                            int kind, int period = 5) {
  CFormularContent f;
  f.m_source = text;
  const int n = int(bars.size());
  CFormularEngine e(0, n - 1, bars.data(), &f, code, kind, nullptr, period, 0);
  LineRun r;
  r.rc = e.Calculate();
  r.error = e.m_errorText;
  r.v.assign(size_t(n), NAN);
  CFormularLine out;
  out.m_values = r.v.data();
  int i = 0;
  r.lineRc = e.GetLine(i, out, r.name);
  r.first = out.m_first;
  r.last = out.m_last;
  r.kind = out.m_kind;
  if (r.lineRc == 0 && !out.m_name.empty()) r.name = out.m_name;
  r.items = out.m_items;
  r.extra = out.m_extra;
  r.vector = out.m_priceVector;
  return r;
}

}  // namespace zvtest
