#pragma once
// Which featured screening formulas hold on the chart's stock: the condition-screening formulas
// of the groups "01 指标选股" and "02 特色选股公式", evaluated on the stock's bars, with each
// holding formula's name and explanation. The document owns one; the chart's side panel asks it
// for the report. Texts are GBK.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "datastore/files/ticklist.h"
#include "datastore/records.h"

class CPlimoDoc;
class CFormularContent;

// What a report's texts were evaluated for: the stock, the collected formulas with the texts of
// the featured groups' formulas and of any formula of a collected name, and the stock's bars
// before the last bar's date plus that date. The last date's bars change with every trade; a new
// date, a changed history or changed formulas give another key.
struct PickEvalKey {
  std::string code;
  int kind = 0;
  uint64_t formulas = 0;
  uint64_t bars = 0;
  bool operator==(const PickEvalKey&) const = default;
};

class CPickEvalReport {
 public:
  explicit CPickEvalReport(CPlimoDoc* doc);

  // The two groups' conditions for the view's period (a KlinePeriod code), once unless forced.
  void CollectFormulas(int period, bool force);
  // The texts for the key (KeyFor the stock and its bars): those held or kept from an earlier
  // evaluation for the same key, or empty and stale.
  void Select(const PickEvalKey& key);
  void Select(const std::string& code, int kind, int barCount, const KlineRecord* bars);
  // Hashes the bars before the last date and the featured groups' formulas: a caller asking
  // several times for one picture computes it once and passes it on.
  PickEvalKey KeyFor(const std::string& code, int kind, int barCount, const KlineRecord* bars) const;
  // Evaluates both groups on the bars of key's stock when forced or stale; the texts are kept
  // under key. step(done, total) after each formula.
  void Evaluate(const PickEvalKey& key, int barCount, KlineRecord* bars, TickList* ticks, bool force,
                const std::function<void(int done, int total)>& step = {});
  void Evaluate(const std::string& code, int kind, int barCount, KlineRecord* bars, TickList* ticks, bool force,
                const std::function<void(int done, int total)>& step = {});
  // True while Evaluate runs. Its step may pump events that reach the report again; meanwhile
  // CollectFormulas, Select and Evaluate leave it as it is, so the run ends on its own stock.
  bool Evaluating() const { return m_evaluating; }
  // The whole report: headings and the two texts wrapped to a panel of widthPixels.
  std::string ReportText(int widthPixels) const;

  int m_stale = 1;
  int m_collected = 0;
  int m_evaluations = 0;  // Evaluate runs that computed
  mutable int m_keysHashed = 0;  // KeyFor calls: each hashes all the bars
  std::string m_code;
  std::vector<ConditionItem> m_group1, m_group2;
  std::string m_result1, m_result2;
  // Names the texts held: texts that change get a new number, texts taken back from the kept
  // ones their own again (a chart's edit holding them is not written again).
  unsigned m_textStamp = 0;
  // Two charts of different stocks share the one report: finished texts stay here per key, so
  // showing them in turn does not evaluate again. Most recent first.
  static constexpr size_t kKeptReports = 16;

 private:
  std::string Results(const std::vector<ConditionItem>& group, const std::string& code, int kind, int barCount,
                      KlineRecord* bars, TickList* ticks, int& done, int total,
                      const std::function<void(int, int)>& step);
  // Texts that change get a new stamp, or the given one when they are taken back.
  void SetTexts(std::string result1, std::string result2, unsigned stamp = 0);
  CPlimoDoc* m_doc;
  bool m_evaluating = false;
  PickEvalKey m_key;  // of the texts held, when not stale
  unsigned m_stamps = 0;
  struct Kept {
    PickEvalKey key;
    std::string result1, result2;
    unsigned stamp = 0;
  };
  std::deque<Kept> m_kept;
};

// The report's line breaking: widthPixels / 6 - 3 bytes a line, a double-byte character never
// cut, a line break inside a piece ending the piece.
std::string WrapReportText(const std::string& text, int widthPixels);
