#include "app/templatetabs.h"

#include "formula/indicatortemplates.h"
#include "platform/gbk.h"

namespace {

constexpr size_t kTabNameMax = 29;     // bytes of one tab text
constexpr size_t kCommonTabsMax = 298;  // tab names past the two mode tabs

std::string TabText(std::string s) {
  if (s.size() > kTabNameMax) s.resize(zv::GbkPrefixLength(s, kTabNameMax));
  return s;
}

}  // namespace

std::string UpperGbk(std::string s) {
  zv::GbkAsciiUpper(s);
  return s;
}

CTemplateTabs::CTemplateTabs() {
  ReadTemplates();
  m_selected = ReadTemplateId();
  WriteTemplateId(m_selected);
}

void CTemplateTabs::ReadTemplates() {
  m_names = ReadTemplateNames();
  // A settings file without the mode-tab labels still gets its two mode tabs.
  if (m_names.empty()) m_names.push_back(zv::Utf8ToGbk("模板"));
  if (m_names.size() < 2) m_names.push_back(zv::Utf8ToGbk("指标"));
  m_names.push_back(zv::Utf8ToGbk("另存模板"));
  m_mode = Templates;
}

void CTemplateTabs::ShowTemplates() {
  ReadTemplates();
  m_selected = ReadTemplateId();
  // Back from an indicator: the chart shows no template, "另存模板" is lit.
  if (m_indicatorChosen && m_selected != -1) m_selected = static_cast<int>(m_names.size()) - 2;
}

void CTemplateTabs::SetTemplateTabs(bool kline) {
  m_kline = kline;
  if (kline) {
    ShowTemplates();
    return;
  }
  m_names.resize(2);
  m_names.push_back(zv::Utf8ToGbk("量比指标"));
  m_names.push_back(zv::Utf8ToGbk("多空指标"));
  m_mode = Indicators;
  m_selected = -1;
}

int CTemplateTabs::SelectedTemplate() const {
  // Only a template the chart still shows: after an indicator tab, or on "另存模板", there is
  // none, and rewriting one would change a template the user did not choose.
  if (m_mode != Templates || m_indicatorChosen) return -1;
  const int templates = static_cast<int>(m_names.size()) - 3;
  return m_selected >= 1 && m_selected <= templates ? m_selected : -1;
}

QRect CTemplateTabs::TabRect(int i) {
  if (i == 0) return QRect(5, -1, 40, kStripHeight + 1);
  if (i == 1) return QRect(45, -1, 40, kStripHeight + 1);
  if (i >= 2 && i < kLaidOut) return QRect(95 + 65 * (i - 2), -1, 65, kStripHeight + 1);
  return {};
}

int CTemplateTabs::TabAt(const QPoint& pt) const {
  for (int i = 0; i < static_cast<int>(m_names.size()) && i < kLaidOut; ++i)
    if (TabRect(i).contains(pt)) return i;
  return -1;
}

void CTemplateTabs::Click(int k, ITemplateChart& chart) {
  const int count = static_cast<int>(m_names.size());
  const bool kline = !chart.IsMinuteChart();
  if (k < 0 || k >= count || k >= kLaidOut) return;
  if (k == 0) {
    if (kline) ShowTemplates();
    return;
  }
  if (k == 1) {
    if (!kline) return;
    m_names.resize(2);
    for (const std::string& name : chart.CommonIndicators()) {
      if (m_names.size() - 2 >= kCommonTabsMax) break;
      m_names.push_back(TabText(UpperGbk(name)));
    }
    m_mode = Indicators;
    m_selected = -1;
    return;
  }
  m_selected = k - 1;
  if (m_mode == Indicators) {
    // The minute chart's indicators leave the K-line chart's windows, and so its template, alone.
    if (kline) {
      m_indicatorChosen = true;
      chart.ShowCommonIndicator(k - 2);
    } else if (k == 2 || k == 3) {
      chart.ShowMinuteIndicator(k == 2);
    }
    return;
  }
  if (!kline) return;
  if (k == count - 1) {
    const bool saved = runSaveDialog && runSaveDialog(chart.LayoutList());
    ReadTemplates();
    m_indicatorChosen = false;
    // A new template is the last one (the dialog may also have removed some); a cancelled
    // dialog keeps the old choice.
    m_selected = saved ? static_cast<int>(m_names.size()) - 3 : ReadTemplateId();
    if (saved) WriteTemplateId(m_selected);
    return;
  }
  if (m_indicatorChosen) ReadTemplates();
  chart.ApplyTemplate(ReadTemplateFormulars(k - 1));
  m_indicatorChosen = false;
  WriteTemplateId(k - 1);
}
