#pragma once
// Which featured screening formulas hold on the chart's stock: the condition-screening formulas
// of the groups "01 指标选股" and "02 特色选股公式", evaluated on the stock's bars, with each
// holding formula's name and explanation. The document owns one; the chart's side panel asks it
// for the report. Texts are GBK.
#include <functional>
#include <string>
#include <vector>

#include "datastore/records.h"
#include "datastore/ticklist.h"

class CPlimoDoc;
class CFormularContent;

class CPickEvalReport {
 public:
  explicit CPickEvalReport(CPlimoDoc* doc);

  // The two groups' conditions for the view's period (a KlinePeriod code), once unless forced.
  void CollectFormulas(int period, bool force);
  // A new stock empties the texts and makes them stale.
  void SetStock(const std::string& code);
  // Evaluates both groups on the bars when forced or stale. step(done, total) after each formula.
  void Evaluate(const std::string& code, int kind, int barCount, KlineRecord* bars, TickList* ticks, bool force,
                const std::function<void(int done, int total)>& step = {});
  // True while Evaluate runs. Its step may pump events that reach the report again; meanwhile
  // CollectFormulas, SetStock and Evaluate leave it as it is, so the run ends on its own stock.
  bool Evaluating() const { return m_evaluating; }
  // The whole report: headings and the two texts wrapped to a panel of widthPixels.
  std::string ReportText(int widthPixels) const;

  int m_stale = 1;
  int m_collected = 0;
  int m_evaluations = 0;  // Evaluate runs that computed
  std::string m_code;
  std::vector<ConditionItem> m_group1, m_group2;
  std::string m_result1, m_result2;
  unsigned m_textStamp = 0;  // bumped whenever m_result1 or m_result2 changes here

 private:
  std::string Results(const std::vector<ConditionItem>& group, const std::string& code, int kind, int barCount,
                      KlineRecord* bars, TickList* ticks, int& done, int total,
                      const std::function<void(int, int)>& step);
  CPlimoDoc* m_doc;
  bool m_evaluating = false;
};

// The report's line breaking: widthPixels / 6 - 3 bytes a line, a double-byte character never
// cut, a line break inside a piece ending the piece.
std::string WrapReportText(const std::string& text, int widthPixels);
