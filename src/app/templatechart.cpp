/*
 * Adapts a technical-analysis view to the tab row's chart interface. m_view is a QPointer, so it
 * reads null once the view is gone; every method then does nothing or returns an empty result.
 * Indicator commands go through the view's DoCommand after m_nHitRegion is set, and that value
 * picks the window the command acts on.
 */
#include "app/templatechart.h"

#include <algorithm>

#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "datastore/stockkind.h"
#include "formula/formularcontent.h"
#include "formula/indicatortemplates.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "taview/klinecommands.h"
#include "taview/klineshowview.h"

CKlineTemplateChart::CKlineTemplateChart(CPlimoKlineShowView* view) : m_view(view) {}

bool CKlineTemplateChart::IsMinuteChart() const { return m_view && m_view->m_nPeriod == PERIOD_MINUTE_CHART; }

std::vector<std::string> CKlineTemplateChart::CommonIndicators() const {
  std::vector<std::string> out;
  // Without a document the list is empty; entries follow the indicator library's order.
  const CPlimoDoc* doc = m_view ? m_view->GetDocument() : nullptr;
  if (!doc) return out;
  for (const CFormularContent* f : doc->m_formulaLists[FORMULAR_INDICATOR])
    if (f && f->m_block.commonFlag != 0) out.push_back(f->m_name);
  return out;
}

void CKlineTemplateChart::ShowCommonIndicator(int n) {
  const int id = IndicatorItemId(ID_KV_COMMON_INDICATOR, n);
  // A negative id from IndicatorItemId means there is no item for n, so nothing runs.
  if (!m_view || id < 0) return;
  // The hit region is the active sub-window plus 6 (sub-window 1 gives 7).
  m_view->m_nHitRegion = m_view->Kline()->m_activeSubWindow + 6;
  m_view->DoCommand(id, 0);
}

void CKlineTemplateChart::ShowMinuteIndicator(bool ratio) {
  if (!m_view) return;
  // The three-window layout is set first, so the window that hit region 7 names exists when the
  // indicator command runs.
  m_view->DoCommand(ID_KV_THREE_WINDOWS);
  m_view->m_nHitRegion = 7;
  m_view->DoCommand(ratio ? ID_KV_MINUTE_RATIO : ID_KV_MINUTE_BULL_BEAR);
}

void CKlineTemplateChart::ApplyTemplate(const std::vector<std::string>& names) {
  CPlimoKlineShowView* v = m_view;
  // An empty list or a minute chart leaves the view untouched.
  if (!v || names.empty() || v->m_nPeriod == PERIOD_MINUTE_CHART) return;
  // The chart has five windows: a longer template (an edited or imported file) is cut.
  const int n = std::min(static_cast<int>(names.size()), 5);
  // Picked by count: 3 names give kLayouts[2], ID_KV_THREE_WINDOWS.
  static const int kLayouts[5] = {ID_KV_ONE_WINDOW, ID_KV_TWO_WINDOWS, ID_KV_THREE_WINDOWS, ID_KV_FOUR_WINDOWS,
                                  ID_BASIC_QUOTE_FIVE_WINDOWS};
  v->DoCommand(kLayouts[n - 1]);
  v->ShowIndicator(names[0], -1, false);
  // Saved here because the loop moves the hit region; it is restored after the loop.
  const int hit = v->m_nHitRegion;
  const CPlimoDoc* doc = v->GetDocument();
  for (int i = 1; i < n; ++i) {
    v->m_nHitRegion = i + 5;
    // An unknown name still holds its window (drawn empty).
    zv::CopyGbkField(v->m_layout.klineSlots[i].indicator, sizeof v->m_layout.klineSlots[i].indicator, names[size_t(i)]);
    if (!doc) continue;
    const auto& list = doc->m_formulaLists[FORMULAR_INDICATOR];
    // Matching compares upper-cased names; the first library entry that matches wins, and its
    // library position j picks the command.
    const std::string wanted = UpperGbk(names[size_t(i)]);
    for (size_t j = 0; j < list.size(); ++j)
      if (list[j] && UpperGbk(list[j]->m_name) == wanted) {
        const int id = IndicatorItemId(ID_KV_COMMON_INDICATOR, static_cast<int>(j));
        if (id >= 0) v->DoCommand(id, 1);
        break;
      }
  }
  v->m_nHitRegion = hit;
  // One repaint once every window is set.
  v->Repaint();
}

std::string CKlineTemplateChart::LayoutList() const {
  // Built from window 0's name and the current window count; empty when the view is gone.
  return m_view ? m_view->TemplateList(m_view->WindowName(0), m_view->CurrentWindowCount()) : std::string();
}
