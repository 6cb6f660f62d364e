#pragma once
// The parameter description of a formula as the condition dialogs show it: the usage text with
// every "param#N" placeholder replaced by parameter N's value, and the in-place change of one
// value. Texts are GBK; positions count characters (a double-byte character is one).
#include <string>
#include <vector>

class CFormularContent;

struct ParamTextEntry {
  int start = -1;  // character position of the value text, -1 not shown
  int length = 0;  // characters of the value text
  float value = 0;
};

struct ParamTextSegment {
  std::string text;  // GBK
  bool value;        // a value text (its own colour)
};

struct ParamText {
  std::vector<ParamTextSegment> segments;
  ParamTextEntry entries[8];
  // The whole shown text.
  std::string Text() const;
};

// Characters of a GBK text.
int GbkCharCount(const std::string& gbk);

// "   " + FormatFloat(value) + "   ".
std::string ParamValueText(float value);

// The expansion of the formula's usage text (lower-cased), or of its parameter names when it
// has none. Values are the day-period values (perPeriod: FormularParamsPerPeriod). Text after
// the last placeholder found is shown.
// previous: the entries of the last shown formula; parameters not shown keep their values.
ParamText ExpandParamText(const CFormularContent& formula, bool perPeriod, const ParamText* previous = nullptr);

enum class ParamEditStatus { Applied, OutOfRange, NotAParameter };
struct ParamEditResult {
  ParamEditStatus status = ParamEditStatus::NotAParameter;
  std::string message;  // "参数数值超过最大值或最小值!" (GBK)
  int start = 0;        // replaced characters [start, start + oldLength)
  int oldLength = 0;
  std::string newText;  // what replaces them
};

// Takes the typed text as the value of parameter index (0-based): a number outside the
// parameter's minimum..maximum is refused; else the entry's value and length change and the
// later entries move.
ParamEditResult ApplyParamEdit(ParamText& text, const CFormularContent& formula, int index,
                               const std::string& typed);

