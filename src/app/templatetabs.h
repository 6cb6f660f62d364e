#pragma once
// The status bar's tab row over a technical-analysis view. Tabs 0 and 1 switch between the
// indicator templates and the common indicators; from tab 2 on, template mode lists the
// templates and "另存模板", indicator mode the common indicators (the minute chart: its two
// indicators). A click applies its tab to the active chart.
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Indicator and template names as the tabs match and show them: ASCII letters upper-cased, the
// trail byte of a double-byte character (which may be an ASCII letter) left alone.
std::string UpperGbk(std::string s);

// The active chart as the tabs act on it. Names are GBK.
class ITemplateChart {
 public:
  virtual ~ITemplateChart() = default;
  virtual bool IsMinuteChart() const = 0;
  // The indicators marked common, in library order.
  virtual std::vector<std::string> CommonIndicators() const = 0;
  // The n-th common indicator into the chart's selected sub-chart.
  virtual void ShowCommonIndicator(int n) = 0;
  // Minute chart: three windows, the second showing 量比指标 (ratio) or 多空指标.
  virtual void ShowMinuteIndicator(bool ratio) = 0;
  // One window per name, main chart first (at most five).
  virtual void ApplyTemplate(const std::vector<std::string>& names) = 0;
  // The shown windows' indicators as a comma list, what "另存模板" saves.
  virtual std::string LayoutList() const = 0;
};

class CTemplateTabs {
 public:
  static constexpr int kLaidOut = 20;  // tabs past the 20th are neither drawn nor clickable
  static constexpr int kStripHeight = 20;
  enum Mode { Templates = 0, Indicators = 1 };

  // Template mode with the stored template chosen.
  CTemplateTabs();

  // A chart became active or changed between minute and K-line chart: K-line, the templates
  // with the stored choice lit; minute, its two indicators.
  void SetTemplateTabs(bool kline);
  // False while the tabs are a minute chart's.
  bool Kline() const { return m_kline; }
  // The chosen template's id while the templates show, else -1 (no template to rewrite).
  int SelectedTemplate() const;
  // Tab texts (GBK): 0 and 1 the mode tabs, then the template or indicator tabs.
  const std::vector<std::string>& Names() const { return m_names; }
  int Mode() const { return m_mode; }
  // The highlighted tab, or -1.
  int HighlightedTab() const { return m_selected < 0 ? -1 : m_selected + 1; }
  bool IndicatorChosen() const { return m_indicatorChosen; }

  static QRect TabRect(int i);
  int TabAt(const QPoint& pt) const;
  // A left click on tab k over the chart.
  void Click(int k, ITemplateChart& chart);

  // "另存模板": the save dialog over the chart's list; true when it saved a template.
  std::function<bool(const std::string& list)> runSaveDialog;

 private:
  void ReadTemplates();
  // The templates with the stored choice, as far as the chart still shows it.
  void ShowTemplates();

  std::vector<std::string> m_names;
  int m_mode = Templates;
  int m_selected = -1;
  // A common indicator went into the K-line chart after its template: the chart shows no
  // template until one is applied again.
  bool m_indicatorChosen = false;
  bool m_kline = true;
};
