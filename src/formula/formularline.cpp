/*
 * Arithmetic and copying for formula series. Each line borrows a float buffer and keeps a valid
 * range m_first..m_last. Binary operations write into this line's own buffer over the overlap of
 * both operands' ranges. An operand of the price-vector kind is combined through CPriceVector
 * instead, and the buffer is left as it was. Where a divisor is 0, the result repeats the previous
 * bar, or is 0 at the first bar. Copy keeps the destination's buffer and Swap exchanges buffers,
 * so each buffer stays with whoever allocated it.
 */
#include "formula/formularline.h"

#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Copy assignment also brings over the source's buffer pointer, so the own pointer is saved and
// put back before the valid range is copied into it. The own buffer must therefore hold at least
// src.m_last + 1 floats.
bool CFormularLine::Copy(const CFormularLine& src) {
  if (this == &src) return true;
  float* own = m_values;
  *this = src;
  m_values = own;
  if (m_values && src.m_values && src.m_first >= 0 && src.m_last >= src.m_first)
    std::memcpy(m_values + src.m_first, src.m_values + src.m_first,
                sizeof(float) * size_t(src.m_last - src.m_first + 1));
  if (m_kind == LINE_KIND_ITEMS3) m_extra.resize(m_last >= 0 ? size_t(m_last) + 1 : 0, 0);
  return true;
}

void CFormularLine::Swap(CFormularLine& other) {
  if (this == &other) return;
  std::swap(m_values, other.m_values);
  std::swap(m_first, other.m_first);
  std::swap(m_last, other.m_last);
  m_extra.swap(other.m_extra);
  std::swap(m_kind, other.m_kind);
  std::swap(m_short1, other.m_short1);
  std::swap(m_short2, other.m_short2);
  m_name.swap(other.m_name);
  m_priceVector.SwapWith(other.m_priceVector);
  m_items.swap(other.m_items);
}

// Member by member: a temporary line would allocate and free a price vector each time.
void CFormularLine::Reset() {
  m_values = nullptr;
  m_first = 0;
  m_last = 0;
  m_extra.clear();
  m_kind = LINE_KIND_PLAIN;
  m_short1 = 1;
  m_short2 = 0;
  m_name.clear();
  m_priceVector.Clear();
  m_items.clear();
}

// which: 0 add, 1 subtract, 2 multiply, 3 divide (the price-vector operator to use).
template <class Op>
bool CFormularLine::Binary(const CFormularLine& a, const CFormularLine& b, Op op, int which) {
  // The result range is the overlap: a over 5..99 and b over 10..120 gives 10..99. With no
  // overlap, first exceeds last and no bar is written. The name is b's if set, else a's, else the
  // line's own.
  int first = a.m_first > b.m_first ? a.m_first : b.m_first;
  int last = a.m_last < b.m_last ? a.m_last : b.m_last;
  std::string name = m_name;
  if (!a.m_name.empty()) name = a.m_name;
  if (!b.m_name.empty()) name = b.m_name;
  m_name = std::move(name);
  m_first = first;
  m_last = last;
  // A price-vector operand makes the result a price vector, combined by the operator that which
  // selects. The value buffer and its contents are not touched on this path.
  if (a.m_kind == LINE_KIND_PRICEVECTOR || b.m_kind == LINE_KIND_PRICEVECTOR) {
    m_kind = LINE_KIND_PRICEVECTOR;
    switch (which) {
      case 0: m_priceVector = a.m_priceVector + b.m_priceVector; break;
      case 1: m_priceVector = a.m_priceVector - b.m_priceVector; break;
      case 2: m_priceVector = a.m_priceVector * b.m_priceVector; break;
      default: m_priceVector = a.m_priceVector / b.m_priceVector; break;
    }
    return true;
  }
  // Otherwise the higher kind of the two operands becomes the result's kind.
  m_kind = a.m_kind > b.m_kind ? a.m_kind : b.m_kind;
  if (!m_values || !a.m_values || !b.m_values || first < 0) return true;
  const float* av = a.m_values;
  const float* bv = b.m_values;
  float* r = m_values;
  // When the result buffer is b's own, each store overwrites a divisor. The zero test must
  // therefore happen before the store, not in a second pass that would read quotients instead of
  // divisors.
  if (which == 3 && r == bv) {
    for (int i = first; i <= last; ++i) {
      float d = bv[i];
      r[i] = d != 0.0f ? av[i] / d : (i == first ? 0.0f : r[i - 1]);
    }
  } else if (which == 3) {
    // Quotients first (no branch: vectorises), then, in bar order, a zero divisor repeats
    // the previous result.
    bool zero = false;
    int i = first;
#if defined(__SSE2__)
    // Four at a time by hand: the compiler leaves this loop scalar (a division per bar).
    const __m128 one = _mm_set1_ps(1.0f), none = _mm_setzero_ps();
    __m128 seen = none;
    for (; i + 3 <= last; i += 4) {
      const __m128 d = _mm_loadu_ps(bv + i), z = _mm_cmpeq_ps(d, none);
      seen = _mm_or_ps(seen, z);
      // Lanes with a zero divisor divide by 1 instead: the mask picks 1.0 where d is 0 and d
      // everywhere else.
      _mm_storeu_ps(r + i, _mm_div_ps(_mm_loadu_ps(av + i), _mm_or_ps(_mm_and_ps(z, one), _mm_andnot_ps(z, d))));
    }
    zero = _mm_movemask_ps(seen) != 0;
#endif
    for (; i <= last; ++i) {
      float d = bv[i];
      zero |= d == 0.0f;
      r[i] = av[i] / (d == 0.0f ? 1.0f : d);
    }
    // The fix-up runs in bar order so that r[i - 1] is already final. For example, a = 4, 6, 8
    // over b = 2, 0, 0 first gives 2, 6, 8 and then 2, 2, 2.
    if (zero)
      for (int i = first; i <= last; ++i)
        if (bv[i] == 0.0f) r[i] = i == first ? 0.0f : r[i - 1];
  } else {
    for (int i = first; i <= last; ++i) r[i] = op(av[i], bv[i]);
  }
  return true;
}

bool CFormularLine::Add(const CFormularLine& a, const CFormularLine& b) {
  return Binary(a, b, [](float x, float y) { return x + y; }, 0);
}
bool CFormularLine::Subtract(const CFormularLine& a, const CFormularLine& b) {
  return Binary(a, b, [](float x, float y) { return x - y; }, 1);
}
bool CFormularLine::Multiply(const CFormularLine& a, const CFormularLine& b) {
  return Binary(a, b, [](float x, float y) { return x * y; }, 2);
}
bool CFormularLine::Divide(const CFormularLine& a, const CFormularLine& b) {
  return Binary(a, b, [](float x, float y) { return x / y; }, 3);
}

bool CFormularLine::TakeScalarShape(const CFormularLine& x) {
  m_first = x.m_first;
  m_last = x.m_last;
  m_kind = x.m_kind;
  if (!x.m_name.empty()) m_name = x.m_name;
  // Tells the scalar operations whether to run their per-bar loop. The loop is skipped for a price
  // vector, when either buffer is missing, or when the start is negative.
  return m_kind != LINE_KIND_PRICEVECTOR && m_values && x.m_values && m_first >= 0;
}

bool CFormularLine::ScalarMinus(float s, const CFormularLine& x) {
  // The price vector is computed before the shape check, so it is set even when no bar is written.
  if (x.m_kind == LINE_KIND_PRICEVECTOR) m_priceVector = s - x.m_priceVector;
  if (!TakeScalarShape(x)) return true;
  for (int i = m_first; i <= m_last; ++i) m_values[i] = s - x.m_values[i];
  return true;
}

bool CFormularLine::ScalarTimes(float s, const CFormularLine& x) {
  if (x.m_kind == LINE_KIND_PRICEVECTOR) m_priceVector = x.m_priceVector * s;
  if (!TakeScalarShape(x)) return true;
  for (int i = m_first; i <= m_last; ++i) m_values[i] = s * x.m_values[i];
  return true;
}

bool CFormularLine::DivideByScalar(const CFormularLine& x, float s) {
  if (x.m_kind == LINE_KIND_PRICEVECTOR) m_priceVector = x.m_priceVector / s;
  if (!TakeScalarShape(x)) return true;
  for (int i = m_first; i <= m_last; ++i)
    m_values[i] = s != 0.0f ? x.m_values[i] / s : (i == m_first ? 0.0f : m_values[i - 1]);
  return true;
}
