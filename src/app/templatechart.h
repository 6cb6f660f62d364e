#pragma once
// A technical-analysis view as the status bar's template tabs act on it.
#include <QPointer>

#include "app/templatetabs.h"

class CPlimoKlineShowView;

class CKlineTemplateChart : public ITemplateChart {
 public:
  explicit CKlineTemplateChart(CPlimoKlineShowView* view);
  bool IsMinuteChart() const override;
  std::vector<std::string> CommonIndicators() const override;
  void ShowCommonIndicator(int n) override;
  void ShowMinuteIndicator(bool ratio) override;
  void ApplyTemplate(const std::vector<std::string>& names) override;
  std::string LayoutList() const override;

 private:
  QPointer<CPlimoKlineShowView> m_view;
};
