/*
 * Checks, test-compiles, loads, stores and colours formulas for the editor without any window.
 * TestFormular runs CheckParamRows and, for indicators, CheckLineText. It then hands the
 * lower-cased text and the named parameters to a CFormularEngineExt built over one zeroed bar, and
 * maps the engine's error position or line count to a FormularTestResult. LoadEditState fills a
 * FormularEditState from a CFormularContent, and StoreFormular writes such a state back into the
 * document's list, inserting new formulas in name order. ColourFormular compiles the same way with
 * token recording set and turns the token records into colour runs.
 */
#include "formula/formulaedit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datastore/document/plimodoc.h"
#include "datastore/records.h"
#include "formula/formularengine.h"
#include "formula/formularref.h"
#include "platform/gbk.h"

namespace {

// Message literals are written in UTF-8 here and converted, since every text given to the editor
// and to the formula objects is GBK.
std::string G(const char* utf8) { return zv::Utf8ToGbk(utf8); }

std::string WithoutSpaces(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

std::string Lower(std::string s) {
  zv::GbkAsciiLower(s);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

FormularTestResult Fail(int pos, const char* utf8) { return {pos, G(utf8)}; }

// Row and column are zero-based here and one-based in the code. Row 0 with PARAM_DEFAULT (3) gives
// 2000 + 10 + 4 = 2014, which ParamRow and ParamColumn read back as row 1, column 4.
int FieldCode(int row, int column) { return kParamErrorBase + 10 * (row + 1) + column + 1; }

bool ParamNameCharsValid(const std::string& name) {
  // The loop starts at the second byte, so the first character of a name is not checked here.
  // Bytes of 0x80 and above pass without any check of their value.
  for (size_t i = 1; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) {
      // A double-byte character: its trail byte may fall in the ASCII range.
      if (zv::IsGbkLead(c) && i + 1 < name.size()) ++i;
      continue;
    }
    if (IsDigit(char(c)) || (c >= 'A' && c <= 'z') || c == '_') continue;
    return false;
  }
  return true;
}

// Only the allowed characters are checked, not their order, so atof later reads the longest number
// prefix: '1-2' is accepted and reads as 1.
bool ValueCharsValid(const std::string& v) {
  for (char c : v)
    if (!IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

// Packs the components as COLORREF 0x00BBGGRR, so Rgb(255, 0, 0) is 0x0000FF.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

}  // namespace

// Any editor kind other than condition or pattern maps to the indicator kind.
int EditKindToFormularKind(int editKind) {
  switch (editKind) {
    case EDIT_KIND_CONDITION: return FORMULAR_CONDITION;
    case EDIT_KIND_KLINEMODE: return FORMULAR_KLINEMODE;
    default: return FORMULAR_INDICATOR;
  }
}

int FormularKindToEditKind(int kind) {
  switch (kind) {
    case FORMULAR_INDICATOR: return EDIT_KIND_INDICATOR;
    case FORMULAR_CONDITION: return EDIT_KIND_CONDITION;
    case FORMULAR_KLINEMODE: return EDIT_KIND_KLINEMODE;
    default: return -1;
  }
}

std::string FormularTestResult::ResultText() const { return Passed() ? G("测试通过!") : errorText; }

// -1000 is the stored mark for an unset value. Zeros are trimmed only when a point is present, so
// -0.2500 gives "-0.25" and 12.0500 gives "12.05".
std::string FormatEditParamValue(float value) {
  if (value == -1000.0f) return {};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", double(value));
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

FormularTestResult CheckParamRows(const FormularEditFields& f) {
  // Rows are read top down, and the first row whose maximum, minimum and default are all empty
  // ends the check. Rows below a blank one are never examined, even if they are filled.
  for (int row = 0; row < kEditParamRows; ++row) {
    const std::string* p = f.params[row];
    if (p[PARAM_MAX].empty() && p[PARAM_MIN].empty() && p[PARAM_DEFAULT].empty()) break;
    if (p[PARAM_NAME].empty()) return Fail(FieldCode(row, PARAM_NAME), "参数名不能空");
    // Blanks inside the name are ignored for the character check, though the name is not empty
    // only if it has a non-blank byte.
    if (!ParamNameCharsValid(WithoutSpaces(p[PARAM_NAME])))
      return Fail(FieldCode(row, PARAM_NAME), "参数名组成非法");
    for (int col : {PARAM_MAX, PARAM_MIN, PARAM_DEFAULT}) {
      if (p[col].empty()) return Fail(FieldCode(row, col), "输入值不能空");
      if (!ValueCharsValid(p[col])) return Fail(FieldCode(row, col), "输入值不合法");
    }
    const float hi = float(std::atof(p[PARAM_MAX].c_str()));
    const float lo = float(std::atof(p[PARAM_MIN].c_str()));
    const float def = float(std::atof(p[PARAM_DEFAULT].c_str()));
    // The default must lie in [min, max] inclusive. With min 1 and max 10, a default of 10 passes,
    // while 11 fails at the default column.
    if (!(lo <= def && def <= hi)) return Fail(FieldCode(row, PARAM_DEFAULT), "缺省值不在合法的范围");
  }
  return {};
}

FormularTestResult CheckLineText(const std::string& lines) {
  // Blanks are removed first, so the position added to kLineErrorBase counts bytes of the text
  // without its blanks.
  const std::string t = WithoutSpaces(lines);
  int pieces = 0;
  bool inPiece = false;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    // Only ';' and a CR LF pair end a piece. A lone CR or LF is not an accepted character and is
    // reported at its position.
    if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
      ++i;
      inPiece = false;
      continue;
    }
    if (c == ';') {
      inPiece = false;
      continue;
    }
    if (!IsDigit(c) && c != '-' && c != '.') return Fail(kLineErrorBase + int(i), "指标水平位置设置错误");
    // A piece is counted at its first character, and empty pieces between separators are not
    // counted: "10;;-5\r\n20" counts three pieces.
    if (!inPiece) {
      inPiece = true;
      if (++pieces > FORMULAR_MAX_LINES) return Fail(kLineErrorBase + int(i), "水平线位置太多");
    }
  }
  return {};
}

int SecondExpressionPos(const std::string& source) {
  // Trailing blanks and semicolons are stripped and one ';' is appended, so the last statement is
  // closed exactly once.
  std::string t = source;
  while (!t.empty() && (t.back() == ' ' || t.back() == ';' || t.back() == '\t' ||
                        t.back() == '\r' || t.back() == '\n'))
    t.pop_back();
  t += ';';
  int total = 0;
  int last = -1;
  // Each ':=' raises total and each ';' lowers it. The walk stops when total falls below -1 and
  // returns the ';' seen before that point. "a:=1;b;c" becomes "a:=1;b;c;": total goes to 1, then
  // 0 (last 4), then -1 (last 6), then -2 at 8, so 6 is returned, the ';' after b.
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == ':' && i + 1 < t.size() && t[i + 1] == '=') {
      ++total;
      ++i;
    } else if (t[i] == ';') {
      if (--total < -1) break;
      last = int(i);
    }
  }
  return last;
}

FormularTestResult TestFormular(const FormularEditFields& f, IMarketDoc* doc) {
  // An error from the line-text check replaces any parameter error. An empty formula is reported
  // ahead of both.
  FormularTestResult r = CheckParamRows(f);
  if (f.editKind == EDIT_KIND_INDICATOR) {
    FormularTestResult lines = CheckLineText(f.lines);
    if (!lines.Passed()) r = lines;
  }
  if (WithoutSpaces(f.source).empty()) return Fail(0, "公式内容不能为空");

  // Only the final byte is dropped and lower-casing keeps the length, so engine positions for the
  // earlier text still index f.source.
  std::string text = f.source;
  if (!text.empty() && text.back() == ';') text.pop_back();
  zv::GbkAsciiLower(text);
  KlineRecord none{};
  CFormularEngineExt engine(0, 0, &none, text, doc);
  // Parameters reach the engine only when the field checks passed, and rows with an empty name or
  // default are skipped. AddParameter returning 1 means too many parameters; any other non-zero
  // value means a duplicate or reserved name.
  if (r.Passed()) {
    for (int row = 0; row < kEditParamRows; ++row) {
      const std::string* p = f.params[row];
      if (p[PARAM_NAME].empty() || p[PARAM_DEFAULT].empty()) continue;
      const int added = engine.AddParameter(Lower(p[PARAM_NAME]), float(std::atof(p[PARAM_DEFAULT].c_str())));
      if (added == 1) return Fail(FieldCode(row, PARAM_NAME), "参数个数太多");
      if (added != 0) return Fail(FieldCode(row, PARAM_NAME), "参数名重复或是系统关键字");
    }
  }
  if (!r.Passed()) return r;

  engine.Compile();
  if (engine.m_errorPos != -1) {
    r.errorPos = engine.m_errorPos;
    r.errorText = engine.m_errorText;
    return r;
  }
  // Line-count errors are placed at the end of the typed text.
  const int end = int(f.source.size());
  const int lineCount = engine.GetLineCount();
  if (f.editKind == EDIT_KIND_INDICATOR) {
    if (lineCount == 0) return Fail(end, "公式必须至少画一条线");
    if (lineCount > kEditMaxIndicatorLines) return Fail(end, "公式最多只能计算32条线");
    return r;
  }
  if (lineCount == 0) return Fail(end, "公式必须有一个返回值");
  // A screening or pattern formula must compile to exactly one line.
  if (lineCount > 1) {
    // A walk that never falls past the second expression still fails: two lines are two.
    const int pos = SecondExpressionPos(f.source);
    return Fail(pos >= 0 ? pos : end, "公式只能有一个表达式");
  }
  return r;
}

std::array<float, FORMULAR_MAX_LINES> ParseLineText(const std::string& lines) {
  std::array<float, FORMULAR_MAX_LINES> out;
  // Unused slots keep -1e21, which is below the -1e20 at which FormatLineText stops.
  out.fill(-1e21f);
  size_t used = 0;
  size_t i = 0;
  // The loop stops once every slot is filled, and any further pieces are dropped.
  while (i < lines.size() && used < out.size()) {
    size_t end = i;
    while (end < lines.size() && lines[end] != ';' &&
           !(lines[end] == '\r' && end + 1 < lines.size() && lines[end + 1] == '\n'))
      ++end;
    const std::string piece = WithoutSpaces(lines.substr(i, end - i));
    // Empty pieces take no slot, so "5;;7" puts 5 and 7 in slots 0 and 1.
    if (!piece.empty()) out[used++] = float(std::atof(piece.c_str()));
    i = end;
    // The next piece starts at the next digit or '-'.
    while (i < lines.size() && !IsDigit(lines[i]) && lines[i] != '-') ++i;
  }
  return out;
}

std::string FormatLineText(const CFormularContent& f) {
  std::string out;
  for (int i = 0; i < FORMULAR_MAX_LINES; ++i) {
    const float v = f.m_block.lines[i];
    // The first unused slot ends the list, so values after a gap are not shown.
    if (v < -1e20f) break;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f;", double(v));
    out += buf;
  }
  return out;
}

FormularEditState::FormularEditState() {
  term = G("中期");
  // Each period flag byte starts at 1, so a new formula is enabled for every period.
  std::memset(periodFlags, 1, sizeof periodFlags);
}

void LoadEditState(const CFormularContent& f, int editKind, int index, int period, bool perPeriod,
                   FormularEditState& s) {
  s.editKind = editKind;
  s.index = index;
  s.period = period;
  s.paramsPerPeriod = perPeriod;
  s.name = f.m_name;
  s.notes = f.m_notes;
  s.common = f.m_block.commonFlag != 0;
  s.description = f.m_description;
  s.passwordOn = f.m_block.passwordFlag == 1;
  // The password is shown only when the flag is exactly 1.
  s.password = s.passwordOn ? f.m_password : std::string();
  s.fullProtected = !f.m_fullProtect.empty();
  // The text of a fully protected formula is never put into the editor.
  s.source = s.fullProtected ? std::string() : f.m_source;
  // SyncPeriodParams runs on a copy, so loading leaves the document's formula unchanged.
  CFormularContent synced(f);
  synced.SyncPeriodParams();
  const int count = synced.ParamCount();
  for (int i = 0; i < kEditParamRows; ++i) {
    for (auto& cell : s.params[i]) cell.clear();
    if (i >= count) continue;
    s.params[i][PARAM_NAME] = synced.m_paramNames[i];
    s.params[i][PARAM_MAX] = FormatEditParamValue(synced.m_block.maxValue[i]);
    s.params[i][PARAM_MIN] = FormatEditParamValue(synced.m_block.minValue[i]);
    // With no chart period the stored default is shown; otherwise the value kept for that period
    // is shown.
    const float def = period == -1 ? synced.m_block.defaultValue[i]
                                   : GetFormularParamValue(i, period, &synced, perPeriod);
    s.params[i][PARAM_DEFAULT] = FormatEditParamValue(def);
  }
  std::memcpy(s.periodFlags, f.m_block.periodFlags, sizeof s.periodFlags);
  s.term = f.m_term;
  s.group = f.m_group;
  s.usage = f.m_usage;
  s.mainChart = f.m_block.mainChart == 1;
  s.lines = editKind == EDIT_KIND_INDICATOR ? FormatLineText(f) : std::string();
}

bool IsValidFormularName(const std::string& name) {
  const std::string n = WithoutSpaces(name);
  // The reserved names are compared exactly after blanks are removed, so case matters.
  return !n.empty() && n != "STOCKMODEKLINE" && n != "STOCKFILTER";
}

FormularStoreResult StoreFormular(std::vector<CFormularContent*>& list, const FormularEditState& s,
                                  CPlimoDoc* doc) {
  FormularStoreResult r;
  if (s.fullProtected) {
    r.status = FormularStoreStatus::FullProtected;
    return r;
  }
  if (!IsValidFormularName(s.name)) {
    r.status = FormularStoreStatus::BadName;
    r.message = G("指标名为空或非法，\n请重新输入");
    return r;
  }
  CFormularContent* f = nullptr;
  std::string oldName;
  if (s.index >= 0) {
    // An index past the list leaves the result at its default NoList status, with nothing changed.
    if (size_t(s.index) >= list.size()) return r;
    f = list[size_t(s.index)];
    // Renaming onto any other entry's name is refused. The formula's own entry is skipped, so
    // keeping its name is allowed.
    for (size_t i = 0; i < list.size(); ++i) {
      if (int(i) != s.index && list[i]->m_name == s.name) {
        r.status = FormularStoreStatus::NameTaken;
        r.message = s.name + G(" 公式已存在，请重新选择!");
        return r;
      }
    }
    oldName = f->m_name;
  } else {
    // The list is kept in byte order of names. A new entry goes before the first name not less
    // than its own, and the list owns the new object.
    auto at = std::find_if(list.begin(), list.end(),
                           [&](const CFormularContent* e) { return e->m_name >= s.name; });
    if (at != list.end() && (*at)->m_name == s.name) {
      r.status = FormularStoreStatus::NewNameTaken;
      r.message = s.name + G(s.editKind == EDIT_KIND_KLINEMODE   ? "K线组合公式已存在，请重新选择!"
                             : s.editKind == EDIT_KIND_INDICATOR ? "指标公式已存在，请重新选择!"
                                                                 : "条件选股公式已存在，请重新选择!");
      return r;
    }
    f = *list.insert(at, new CFormularContent);
  }

  if (s.editKind == EDIT_KIND_INDICATOR) {
    const auto lines = ParseLineText(s.lines);
    std::copy(lines.begin(), lines.end(), f->m_block.lines);
    f->m_block.mainChart = s.mainChart ? 1 : 0;
  }
  int count = 0;
  // Parameters are the leading rows that have both a name and a default. The first row missing
  // either ends them, and the names of the rows after it are cleared.
  while (count < kEditParamRows && !s.params[count][PARAM_NAME].empty() &&
         !s.params[count][PARAM_DEFAULT].empty())
    ++count;
  f->m_block.paramCount = uint8_t(count);
  for (int i = 0; i < count; ++i) {
    f->m_paramNames[i] = Lower(s.params[i][PARAM_NAME]);
    f->m_block.maxValue[i] = float(std::atof(s.params[i][PARAM_MAX].c_str()));
    f->m_block.minValue[i] = float(std::atof(s.params[i][PARAM_MIN].c_str()));
    // A new formula has no default yet: the per-period value alone would leave it at 0.
    if (s.period == -1 || s.index < 0)
      f->m_block.defaultValue[i] = float(std::atof(s.params[i][PARAM_DEFAULT].c_str()));
  }
  for (int i = count; i < kEditParamRows; ++i) f->m_paramNames[i].clear();
  f->SyncPeriodParams();
  if (s.period != -1)
    for (int i = 0; i < count; ++i)
      SetFormularParamValue(i, s.period, f, float(std::atof(s.params[i][PARAM_DEFAULT].c_str())), s.paramsPerPeriod);

  f->m_source = s.source;
  f->m_password = s.passwordOn ? s.password : std::string();
  f->m_description = s.description;
  f->m_name = s.name;
  f->m_block.passwordFlag = s.passwordOn ? 1 : 0;
  f->m_notes = s.notes;
  // Any term other than the three known ones is stored as the middle term.
  const bool knownTerm = s.term == G("长期") || s.term == G("中期") || s.term == G("短期");
  f->m_term = knownTerm ? s.term : G("中期");
  std::memcpy(f->m_block.periodFlags, s.periodFlags, FORMULAR_PERIOD_COUNT);
  f->m_usage = s.usage;
  f->m_group = s.group;
  f->m_block.commonFlag = s.common ? 1 : 0;
  // Per-period parameter storage is reset when its size no longer matches the new parameter count.
  if (f->m_periodParams.size() != size_t(count)) f->ResetPeriodParams();
  CheckFormularFlags(*f, doc);
  // The keyboard wizard entry is removed under the name held before this store, and only for an
  // existing indicator.
  if (doc && s.editKind == EDIT_KIND_INDICATOR && !oldName.empty()) doc->RemoveKeyWizardFormula(oldName);
  if (doc) doc->FormulasChanged();
  r.status = FormularStoreStatus::Stored;
  r.formula = f;
  return r;
}

FormularColourStatus ColourFormular(const FormularEditFields& f, std::vector<FormularColourRun>& runs,
                                    IMarketDoc* doc) {
  runs.clear();
  if (f.source.empty()) return FormularColourStatus::Empty;
  KlineRecord none{};
  CFormularEngineExt engine(0, 0, &none, Lower(f.source), doc);
  for (int row = 0; row < kEditParamRows; ++row) {
    const std::string* p = f.params[row];
    if (p[PARAM_NAME].empty() || p[PARAM_DEFAULT].empty()) continue;
    if (engine.AddParameter(Lower(p[PARAM_NAME]), float(std::atof(p[PARAM_DEFAULT].c_str()))) != 0)
      return FormularColourStatus::BadParameter;
  }
  engine.m_recordTokens = 1;
  engine.Compile();
  if (engine.m_errorPos != -1) return FormularColourStatus::NotCompiled;
  // Only as many records are read as both the reported count and the vector allow.
  const int n = std::min<int>(engine.m_tokenRecordCount, int(engine.m_tokenRecords.size()));
  if (n <= 0) return FormularColourStatus::NotCompiled;
  const int size = int(f.source.size());
  runs.reserve(size_t(n));
  // Each run spans from a token's position to the next record's position, clamped into the text.
  // Records at 0, 4 and 9 in a 12-byte text give [0,4), [4,9) and [9,12). A record of an unlisted
  // class is skipped, and its stretch stays uncoloured.
  for (int i = 0; i < n; ++i) {
    const FormularTokenRecord& t = engine.m_tokenRecords[size_t(i)];
    uint32_t colour;
    switch (t.cls) {
      case 0: colour = Rgb(0, 0, 255); break;
      case 1: colour = Rgb(0, 150, 0); break;
      case 2: colour = Rgb(120, 0, 0); break;
      case 3: colour = Rgb(255, 0, 0); break;
      case 4: colour = Rgb(0, 255, 255); break;
      case 5: colour = Rgb(0, 0, 120); break;
      // Classes 6 to 9 are coloured black.
      case 6: case 7: case 8: case 9: colour = 0; break;
      default: continue;
    }
    const int start = std::clamp(t.pos, 0, size);
    const int next = i + 1 < n ? engine.m_tokenRecords[size_t(i + 1)].pos : size;
    const int stop = std::clamp(next, start, size);
    if (stop > start) runs.push_back({start, stop - start, colour});
  }
  return FormularColourStatus::Coloured;
}
