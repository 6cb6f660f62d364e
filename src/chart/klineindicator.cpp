// Indicator computation for the chart's windows through the formula engine.
#include <memory>

#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "formula/formularengine.h"
#include "platform/format.h"
#include "platform/gbk.h"

// Runs up to two formulas into the current window's lines. Pass 0 uses name and writes from index
// 0; pass 1 uses m_secondFormula[w] and appends after pass 0's lines. m_firstFormulaLines[w] holds
// the index where pass 1 starts, so it is zeroed here and set again at the end of pass 0.
void CVekKlineShowKline::CalcIndicator(const std::string& name) {
  const int w = m_curWindow;
  const int n = m_pView->m_barCount;
  SubWindowLines& ls = m_lines[w];
  m_firstFormulaLines[w] = 0;
  for (int pass = 0; pass < 2; ++pass) {
    const std::string& fname = pass == 0 ? name : m_secondFormula[w];
    // With no second formula the lines from pass 0 are kept as they are.
    if (pass == 1 && fname.empty()) return;
    // The count is reset only before the first formula, so the second one extends it instead of
    // replacing it.
    if (pass == 0) ls.m_count = 0;
    CFormularContent* formula = FindFormula(m_pDoc, 0, fname);
    // A missing formula on either pass empties every line to n zeros and sets the count to 0. On
    // pass 1 this also drops the lines pass 0 produced.
    if (!formula) {
      // Later readers still find arrays of the current bar count.
      for (auto& l : ls.m_line) l.Renew(n);
      ls.m_count = 0;
      return;
    }
    m_periodAllowed[w] = IsFormulaPeriodEnabled(m_pView->m_period, formula);
    // The sub-window's flag is cleared before the engine runs and is set again only when the
    // engine succeeds.
    if (w > 0 && pass == 0) m_indexOnly[w - 1] = 0;
    FormularCalcInput in;
    in.lastBar = n - 1;
    in.klines = m_pView->m_pBars.data();
    in.formula = formula;
    in.code = m_pView->m_stockCode;
    in.ticks = &m_pView->m_tickList;
    in.period = m_pView->m_period;
    in.flag = 0;
    in.stockKind = m_pView->m_stockKind;
    in.doc = m_pDoc;
    CFormularEngine* raw = nullptr;
    const int rc = CreateFormularEngine(&raw, &in);
    // The unique_ptr owns whatever the factory returned, whatever rc is, so the engine is deleted
    // on every path.
    std::unique_ptr<CFormularEngine> engine(raw);
    if (rc == FORMULAR_OK && engine) {
      int count = engine->GetLineCount() + m_firstFormulaLines[w];
      if (count > 64) count = 64;
      ls.m_count = count;
      if (w > 0 && pass == 0) m_indexOnly[w - 1] = engine->m_usesAdvanceDecline;
      for (int i = m_firstFormulaLines[w]; i < count; ++i) {
        int k = i - m_firstFormulaLines[w];
        SubWindowLine& l = ls.m_line[i];
        l.Renew(n);
        l.m_kind = 0;
        l.m_items.clear();
        l.m_extra.clear();
        std::string lineName;
        // A GetLine result of 1 sets m_first to -1, and ClampLineStarts then skips that line.
        if (engine->GetLine(k, l, lineName) == 1) l.m_first = -1;
        l.m_drawType = engine->m_drawType[k];
        l.m_penWidth = engine->m_width[k];
        l.m_color = engine->m_colour[k];
        // A line name longer than 64 bytes is replaced with a fixed GBK label.
        m_lineNames[w][i] = lineName.size() > 64 ? zv::Utf8ToGbk("未知") : lineName;
      }
    }
    // If the engine failed on pass 0, the count stays 0 and pass 1 writes from slot 0.
    if (pass == 0) m_firstFormulaLines[w] = ls.m_count;
  }
}

// Widens the current window's min/max; callers seed the range first. It takes values from start to
// the last drawn bar, then the point items of kind-3 lines, and finally forces stick kinds to
// include zero.
void CVekKlineShowKline::UpdateRange(const float* values, int start, int line) {
  const int w = m_curWindow;
  const SubWindowLine* l = line >= 0 && line < 64 ? &m_lines[w].m_line[line] : nullptr;
  if (line > 0 && l && (l->m_drawType == DRAW_BUYCASE || l->m_drawType == DRAW_SELLCASE)) return;
  if (values) {
    // The end bar is capped by the bar count, so a last bar beyond the data never reads past the
    // array.
    const int last = std::min(m_lastBar, m_pView->m_barCount - 1);
    for (int b = start < 0 ? 0 : start; b <= last; ++b) {
      if (values[b] > m_maxValue[w]) m_maxValue[w] = values[b];
      if (values[b] < m_minValue[w]) m_minValue[w] = values[b];
    }
  }
  // An index outside 0..63 gives no line, so only the values scan runs.
  if (!l) return;
  if (l->m_kind == 3 && !l->m_extra.empty()) {
    for (const FormularPointItem& it : l->m_items) {
      // Only items whose bar lies between start and the last drawn bar count.
      if (it.bar < start || it.bar > m_lastBar) continue;
      if (it.value > m_maxValue[w]) m_maxValue[w] = it.value;
      if (it.value < m_minValue[w]) m_minValue[w] = it.value;
    }
  }
  const int t = l->m_drawType;
  if (t == DRAW_VOLSTICK || t == DRAW_STICK || t == DRAW_LINESTICK || t == DRAW_COLORSTICK) {
    // Sticks are drawn from zero, so zero must be in range. Example: 5..20 becomes 0..20, and
    // -8..-2 becomes -8..0.
    if (m_minValue[w] > 0) m_minValue[w] = 0;
    if (m_maxValue[w] < 0) m_maxValue[w] = 0;
  }
}

// Builds "(p1,p2,...)" from the formula's parameters for the current period. An unknown formula
// gives an empty string, and a formula without parameters gives "()".
std::string CVekKlineShowKline::FormatIndicatorParams(const std::string& name) const {
  const CFormularContent* f = FindFormula(m_pDoc, 0, name);
  if (!f) return {};
  std::string s;
  const int n = f->ParamCount();
  const bool perPeriod = FormularParamsPerPeriod(m_pDoc);
  for (int i = 0; i < n; ++i) s += zv::FormatFloat(GetFormularParamValue(i, m_pView->m_period, f, perPeriod)) + ",";
  while (!s.empty() && s.back() == ',') s.pop_back();
  return "(" + s + ")";
}
