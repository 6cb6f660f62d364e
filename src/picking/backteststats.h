#pragma once
// The back-test result dialog's numbers without a window: one row of statistics per tested
// stock, the average row, sorting by a column and the summary text (GBK).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "picking/conditionset.h"

// Columns of a statistics row, in the grid's order after the name.
enum PickTestColumn {
  PTC_TOTAL = 0,     // 总收益率
  PTC_AVERAGE,       // 平均收益
  PTC_SUCCESS_RATE,  // 成 功 率
  PTC_PROFIT_RATE,   // 盈 利 率
  PTC_MAX,           // 最大收益
  PTC_MIN,           // 最小收益
  PTC_WINS,          // 盈利次数
  PTC_LOSSES,        // 亏损次数
  PTC_SUCCESSES,     // 成功次数
  PTC_FAILURES,      // 失败次数
  PTC_UNFINISHED,    // 未完成次数
  PTC_POSITION,      // the row's position in the back-test results (not shown)
  PTC_COUNT
};

// The twelve grid headings (UTF-8), "股票名称" first.
extern const char* const kPickTestHeadings[PTC_COUNT];

struct PickTestRow {
  std::string name;  // GBK
  float v[PTC_COUNT] = {};
};

// One stock's statistics over its trades.
PickTestRow PickTestRowOf(const CPickTestResult& result, const std::string& name, int position);

class CPickTestStats {
 public:
  // name: the stock's name when the stock table holds it (false: the stock gets no row).
  using NameLookup = std::function<bool(const std::string& code, int kind, std::string* name)>;
  void Build(const std::vector<std::unique_ptr<CPickTestResult>>& results, const NameLookup& lookup);

  // Quicksort-free: ties keep their order. descending as the column's flag 0.
  void SortRows(int column, bool descending);
  // The grid's column click: sorts by the column in its direction, then flips the direction.
  void SortByHeading(int column);

  std::string SummaryText() const { return m_summary; }

  std::vector<PickTestRow> m_rows;
  PickTestRow m_average;  // "总平均"
  int m_resultCount = 0;       // every back-test result, rows or not
  int m_stocksWithTrades = 0;
  int m_rate50Stocks = 0;      // rows whose success rate is 50 or more
  int m_tradeCount = 0, m_successCount = 0, m_failureCount = 0;
  uint8_t m_ascending[PTC_COUNT] = {};  // 0 descending (the start), 1 ascending

 private:
  std::string m_summary;
};
