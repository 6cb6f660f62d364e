/*
 * Turns a formula's usage text into display segments and keeps them in step with edits.
 * ExpandParamText cuts the text at each "param#N" in turn, giving plain and value segments, and
 * records each value's character position and length. ApplyParamEdit then swaps one value's text
 * and moves the positions of the entries after it, so it needs the ParamText that ExpandParamText
 * made for the same formula.
 */
#include "formula/paramtext.h"

#include <cstdio>
#include <cstdlib>

#include "formula/formularcontent.h"
#include "platform/format.h"
#include "platform/gbk.h"

std::string ParamText::Text() const {
  std::string out;
  for (const auto& s : segments) out += s.text;
  return out;
}

int GbkCharCount(const std::string& gbk) {
  int n = 0;
  // A lead byte with a byte after it counts as one character together with it; a lead byte at the
  // end counts alone. Example: "a" plus one double-byte character is 3 bytes and 2 characters.
  for (size_t i = 0; i < gbk.size(); ++i, ++n)
    if (zv::IsGbkLead(static_cast<unsigned char>(gbk[i])) && i + 1 < gbk.size()) ++i;
  return n;
}

std::string ParamValueText(float value) { return "   " + zv::FormatFloat(value) + "   "; }

ParamText ExpandParamText(const CFormularContent& f, bool perPeriod, const ParamText* previous) {
  ParamText out;
  if (previous)
    for (int i = 0; i < 8; ++i) out.entries[i].value = previous->entries[i].value;
  const int count = f.ParamCount();
  std::string rest = f.m_usage;
  if (rest.empty()) {
    for (int i = 0; i < count; ++i) {
      char tail[32];
      std::snprintf(tail, sizeof tail, "  param#%d\r\n", i + 1);
      rest += f.m_paramNames[i] + tail;
    }
  }
  zv::GbkAsciiLower(rest);
  int pos = 0;
  for (int n = 1; n <= 8; ++n) {
    ParamTextEntry& e = out.entries[n - 1];
    e.start = -1;
    char key[16];
    std::snprintf(key, sizeof key, "param#%d", n);
    // Each key is searched for only in the text after the previous placeholder, so a placeholder
    // out of ascending order stays unshown (start -1). The 7 bytes erased are "param#N".
    const size_t at = rest.find(key);
    if (at == std::string::npos) continue;
    const std::string plain = rest.substr(0, at);
    rest.erase(0, at + 7);
    if (!plain.empty()) out.segments.push_back({plain, false});
    pos += GbkCharCount(plain);
    e.start = pos;
    e.value = GetFormularParamValue(n - 1, 5, &f, perPeriod);
    // Placeholders past the formula's parameter count show the missing-parameter text, though
    // their value is still read.
    const std::string value = n - 1 < count ? ParamValueText(e.value) : zv::Utf8ToGbk(" 无此参数 ");
    out.segments.push_back({value, true});
    e.length = GbkCharCount(value);
    pos += e.length;
  }
  if (!rest.empty()) out.segments.push_back({rest, false});
  return out;
}

ParamEditResult ApplyParamEdit(ParamText& text, const CFormularContent& f, int index, const std::string& typed) {
  ParamEditResult r;
  if (index < 0 || index >= f.ParamCount() || index >= 8 || text.entries[index].start < 0) return r;
  // Text that is not a number reads as 0 and is range-checked as 0.
  const float v = float(std::atof(typed.c_str()));
  if (v < f.m_block.minValue[index] || v > f.m_block.maxValue[index]) {
    r.status = ParamEditStatus::OutOfRange;
    r.message = zv::Utf8ToGbk("参数数值超过最大值或最小值!");
    return r;
  }
  ParamTextEntry& e = text.entries[index];
  r.status = ParamEditStatus::Applied;
  r.start = e.start;
  r.oldLength = e.length;
  r.newText = ParamValueText(v);
  const int diff = GbkCharCount(r.newText) - e.length;
  e.value = v;
  e.length += diff;
  for (int j = index + 1; j < 8; ++j)
    if (text.entries[j].start != -1) text.entries[j].start += diff;
  // The segment of the value: the index-th value segment among those shown.
  int seen = 0;
  for (auto& s : text.segments) {
    if (!s.value) continue;
    int entry = -1;
    // The seen-th value segment belongs to the seen-th shown entry, because ExpandParamText pushes
    // one value segment per shown entry, in entry order.
    for (int j = 0, k = 0; j < 8; ++j)
      if (text.entries[j].start != -1 && k++ == seen) entry = j;
    ++seen;
    if (entry == index) {
      s.text = r.newText;
      break;
    }
  }
  return r;
}
