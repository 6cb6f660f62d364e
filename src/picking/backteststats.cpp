/*
 * Turns back-test results into the statistics grid's rows, its average row and the summary text.
 * PickTestRowOf folds one stock's trades into a row. Build makes a row for each result whose stock
 * the lookup can name, sums the columns into the average row and writes the GBK summary. While
 * building the summary it sorts the rows once per return column, so the rows end up sorted by
 * worst return, largest first. SortRows and SortByHeading reorder the same m_rows afterwards.
 */
#include "picking/backteststats.h"

#include <algorithm>
#include <cstdio>

#include "platform/gbk.h"

// Index 0 is the name column, so column c's heading sits at c + 1.
const char* const kPickTestHeadings[PTC_COUNT] = {"股票名称", "总收益率", "平均收益", "成 功 率", "盈 利 率",
                                                  "最大收益", "最小收益", "盈利次数", "亏损次数", "成功次数",
                                                  "失败次数", "未完成次数"};

namespace {

std::string Fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}
std::string FmtInt(const char* format, int v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

}  // namespace

PickTestRow PickTestRowOf(const CPickTestResult& result, const std::string& name, int position) {
  PickTestRow row;
  row.name = name;
  float maxR = 0, minR = 0;
  bool first = true;
  for (const PickTradeRecord& t : result.trades) {
    row.v[PTC_TOTAL] += t.returnPct;
    // Only a return above zero counts as a win; a zero return counts as a loss.
    if (t.returnPct > 0) row.v[PTC_WINS] += 1;
    else row.v[PTC_LOSSES] += 1;
    if (first || t.returnPct > maxR) maxR = t.returnPct;
    if (first || t.returnPct < minR) minR = t.returnPct;
    first = false;
    if (t.result == TRADE_SUCCESS) row.v[PTC_SUCCESSES] += 1;
    else if (t.result == TRADE_FAILURE) row.v[PTC_FAILURES] += 1;
    else row.v[PTC_UNFINISHED] += 1;
  }
  // A stock that only lost shows a best return of 0, one that only won a worst of 0.
  row.v[PTC_MAX] = std::max(maxR, 0.0f);
  row.v[PTC_MIN] = std::min(minR, 0.0f);
  const float n = static_cast<float>(result.trades.size());
  // Rates are percentages. Trades +5, -3, +2 give a total of 4, an average of 1.33 and a profit
  // rate of 2 * 100 / 3 = 66.7. The success rate leaves unfinished trades out: 2 successes, 1
  // failure and 1 unfinished give 66.7.
  if (n > 0) {
    row.v[PTC_AVERAGE] = row.v[PTC_TOTAL] / n;
    const float judged = row.v[PTC_SUCCESSES] + row.v[PTC_FAILURES];
    row.v[PTC_SUCCESS_RATE] = judged > 0 ? row.v[PTC_SUCCESSES] * 100 / judged : 0;
    row.v[PTC_PROFIT_RATE] = row.v[PTC_WINS] * 100 / n;
  }
  // The result's index among all results, including those skipped for lack of a name, since Build
  // passes i.
  row.v[PTC_POSITION] = static_cast<float>(position);
  return row;
}

void CPickTestStats::SortRows(int column, bool descending) {
  if (column < 0 || column >= PTC_COUNT) return;
  // stable_sort keeps tied rows in their current order.
  std::stable_sort(m_rows.begin(), m_rows.end(), [&](const PickTestRow& a, const PickTestRow& b) {
    return descending ? a.v[column] > b.v[column] : a.v[column] < b.v[column];
  });
}

void CPickTestStats::SortByHeading(int column) {
  // PTC_POSITION and later columns are ignored. The flag starts at 0, so the first click sorts
  // largest first and the second smallest first.
  if (column < 0 || column >= PTC_POSITION) return;
  SortRows(column, m_ascending[column] == 0);
  m_ascending[column] = m_ascending[column] ? 0 : 1;
}

void CPickTestStats::Build(const std::vector<std::unique_ptr<CPickTestResult>>& results, const NameLookup& lookup) {
  m_rows.clear();
  m_average = PickTestRow{};
  m_average.name = zv::Utf8ToGbk("总平均");
  m_resultCount = static_cast<int>(results.size());
  m_stocksWithTrades = m_rate50Stocks = 0;
  float sums[PTC_COUNT] = {};
  for (size_t i = 0; i < results.size(); ++i) {
    const CPickTestResult& r = *results[i];
    std::string name;
    // A result whose stock the lookup does not find, or any result when there is no lookup, gets
    // no row and adds to no sum; m_resultCount still counts it.
    if (!lookup || !lookup(r.code, r.kind, &name)) continue;
    PickTestRow row = PickTestRowOf(r, name, static_cast<int>(i));
    for (int c = 0; c < PTC_POSITION; ++c) sums[c] += row.v[c];
    if (!r.trades.empty()) ++m_stocksWithTrades;
    if (row.v[PTC_SUCCESS_RATE] >= 50) ++m_rate50Stocks;
    m_rows.push_back(std::move(row));
  }
  const float withTrades = static_cast<float>(m_stocksWithTrades);
  // Column averages divide by the number of stocks with at least one trade, even though stocks
  // without trades added zeros. The average return is then recomputed as all returns over all
  // trades, not as a mean of the per-stock averages.
  for (int c = 0; c < PTC_POSITION; ++c) m_average.v[c] = withTrades > 0 ? sums[c] / withTrades : 0;
  const float trades = sums[PTC_WINS] + sums[PTC_LOSSES];
  m_average.v[PTC_AVERAGE] = trades > 0 ? sums[PTC_TOTAL] / trades : 0;
  m_tradeCount = static_cast<int>(trades);
  m_successCount = static_cast<int>(sums[PTC_SUCCESSES]);
  m_failureCount = static_cast<int>(sums[PTC_FAILURES]);

  std::string t = "\r\n  测试股票数:" + FmtInt("%d\r\n", m_resultCount);
  t += "  共发出指示:" + FmtInt("%d ", m_tradeCount) + FmtInt("成功指示:%d ", m_successCount) +
       FmtInt("失败指示:%d ", m_failureCount) +
       FmtInt("未完成指示:%d\r\n", m_tradeCount - m_successCount - m_failureCount);
  t += Fmt("  平均成功率:%.2f%%\t", m_average.v[PTC_SUCCESS_RATE]);
  // The share of all results, not rows, whose success rate reached 50, in whole percent by integer
  // division: 3 of 8 gives 37.
  t += FmtInt("成功率达到50%%的股票有:%d%%\r\n\r\n", m_resultCount > 0 ? m_rate50Stocks * 100 / m_resultCount : 0);
  // For each column from total to worst return, the rows are sorted largest first, so the front
  // row is the best stock and the back row the worst. The best-return column names no worst stock,
  // and the worst-return column names no best stock.
  for (int c = PTC_TOTAL; c <= PTC_MIN; ++c) {
    SortRows(c, true);
    const std::string col = kPickTestHeadings[c + 1];
    t += "  平均" + col + " : " + Fmt("%.1f", m_average.v[c]) + "%";
    // Without a row there is no best or worst stock to name.
    if (!m_rows.empty() && c != PTC_MIN) {
      const PickTestRow& best = m_rows.front();
      t += "\t最大" + col + ":" + zv::GbkToUtf8(best.name) + " " + Fmt("%.1f", best.v[c]) + "%";
    }
    t += " \t";
    if (!m_rows.empty() && c != PTC_MAX) {
      const PickTestRow& worst = m_rows.back();
      t += "最小" + col + ":" + zv::GbkToUtf8(worst.name) + " " + Fmt("%.1f", worst.v[c]) + "%";
    }
    t += " \t\r\n";
  }
  t += "\r\n";
  static const char* const kDefinitions[] = {
      "  总收益率: 累计所有交易的收益率；",
      "  平均收益: 总收益率 / 累计交易次数；",
      "  成 功 率: 成功次数 / (成功次数 + 失败次数)；",
      "  盈 利 率: 盈利次数 / (盈利次数 + 亏损次数)；",
      "  最大收益: 最大的一次收益率；",
      "  最小收益: 最小的一次收益率；",
      "  盈利次数: 累计盈利交易次数；",
      "  亏损次数: 累计亏损交易次数；",
      "  成功次数: 指定周期内达到目标收益的交易次数",
      "  失败次数: 指定周期内没有达到目标收益的交易次数；",
      "  未完成次数: 指定周期内没有完成的交易次数；"};
  for (const char* d : kDefinitions) t += std::string(d) + "\r\n";
  // The text is built in UTF-8, with names converted out of GBK for it, and the whole text is
  // converted to GBK once at the end.
  m_summary = zv::Utf8ToGbk(t);
}
