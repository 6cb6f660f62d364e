#pragma once
// Runs a formula as a library formula of one stock and returns its first output line whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "formula/formularcontent.h"
#include "formula/formularengine.h"
#include "formula/pricevector.h"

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

// grid: the cost distribution's price grid the run is handed.
inline LineRun RunFirstLine(IMarketDoc* doc, const std::string& text, const std::vector<KlineRecord>& bars, const char* code,
                            int kind, int period = 5, const PriceBucketGrid& grid = PriceBucketGrid()) {
  CFormularContent f;
  f.m_source = text;
  const int n = int(bars.size());
  CFormularEngine e(0, n - 1, bars.data(), &f, code, kind, nullptr, period, 0, doc);
  e.m_priceGrid = grid;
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

// Every output line of an engine after a run that returned rc.
struct AllLines {
  int rc = -1;
  std::vector<std::string> names;
  std::vector<int> first, last;
  std::vector<std::vector<float>> v;
};

inline AllLines CollectLines(const CFormularEngine& e, int rc, size_t bars) {
  AllLines r;
  r.rc = rc;
  for (int i = 0; i < e.GetLineCount(); ++i) {
    std::vector<float> v(bars, 0.0f);
    CFormularLine out;
    out.m_values = v.data();
    std::string name;
    int k = i;
    if (e.GetLine(k, out, name) != 0) out.m_first = 0, out.m_last = -1;
    r.names.push_back(name);
    r.first.push_back(out.m_first);
    r.last.push_back(out.m_last);
    r.v.push_back(std::move(v));
  }
  return r;
}

// Codes, names, ranges and every value's bits equal.
inline void ExpectSameLines(const AllLines& a, const AllLines& b, const std::string& what) {
  ASSERT_EQ(a.rc, b.rc) << what;
  ASSERT_EQ(a.names, b.names) << what;
  ASSERT_EQ(a.first, b.first) << what;
  ASSERT_EQ(a.last, b.last) << what;
  for (size_t l = 0; l < a.v.size(); ++l)
    for (int i = a.first[l]; i <= a.last[l]; ++i)
      ASSERT_EQ(std::memcmp(&a.v[l][size_t(i)], &b.v[l][size_t(i)], sizeof(float)), 0)
          << what << " line " << l << " bar " << i;
}

}  // namespace zvtest
