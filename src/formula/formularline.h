#pragma once
// One series of a formula run: a float per bar valid from m_first to m_last (inclusive),
// with the extras some functions attach.
#include <cstdint>
#include <string>
#include <vector>

#include "formula/pricevector.h"

// A point item of the drawing functions: bar index and value.
struct FormularPointItem {
  int32_t bar;
  float value;
};
static_assert(sizeof(FormularPointItem) == 8);

enum FormularLineKind {
  LINE_KIND_PLAIN = 0,
  LINE_KIND_ITEMS3 = 3,  // drawing items with per-bar integers in m_extra
  LINE_KIND_STRING = 5,  // the text is the name
  LINE_KIND_PRICEVECTOR = 6,
};

class CFormularLine {
 public:
  CFormularLine() = default;
  // A plain copy would share the value buffer: lines copy through Copy and swap through Swap.
  CFormularLine(const CFormularLine&) = delete;
  ~CFormularLine() = default;

  // Valid when 0 <= first <= last < bars.
  bool IsValid(int bars) const { return m_first >= 0 && m_first <= m_last && m_last < bars; }

  // Every member but the buffer, by the compiler's copy; values first..last when both lines
  // have a buffer; m_extra of kind 3 is cut or padded to m_last + 1 integers.
  bool Copy(const CFormularLine& src);
  // Exchanges everything, buffers included.
  void Swap(CFormularLine& other);
  // Back to a default line: the buffer pointer is dropped (not freed).
  void Reset();

  // r = a op b over the common range; see the engine's operator conventions.
  bool Add(const CFormularLine& a, const CFormularLine& b);
  bool Subtract(const CFormularLine& a, const CFormularLine& b);
  bool Multiply(const CFormularLine& a, const CFormularLine& b);
  // Where b is 0: 0 at the first valid bar, else the previous result.
  bool Divide(const CFormularLine& a, const CFormularLine& b);
  bool ScalarMinus(float s, const CFormularLine& x);    // s - x
  bool ScalarTimes(float s, const CFormularLine& x);    // s * x
  bool DivideByScalar(const CFormularLine& x, float s);  // x / s; s = 0 repeats as Divide

  float* m_values = nullptr;  // not owned: whoever allocated it frees it
  int32_t m_first = 0;
  int32_t m_last = 0;
  std::vector<int32_t> m_extra;  // kind 3: m_last + 1 integers
  int32_t m_kind = LINE_KIND_PLAIN;
  int16_t m_short1 = 1;  // meaning open; only initialised and copied
  int16_t m_short2 = 0;
  std::string m_name;
  CPriceVector m_priceVector;  // kind 6
  std::vector<FormularPointItem> m_items;

 private:
  CFormularLine& operator=(const CFormularLine&) = default;
  CFormularLine& operator=(CFormularLine&&) = default;

  template <class Op>
  bool Binary(const CFormularLine& a, const CFormularLine& b, Op op, int which);
  bool TakeScalarShape(const CFormularLine& x);
};
