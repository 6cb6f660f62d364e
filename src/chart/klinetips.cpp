// Hit tests, tips and period statistics.
#include <QPolygon>
#include <QRegion>
#include <cmath>

#include "chart/chartlocal.h"
#include "chart/chartscale.h"
#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "datastore/stockkind.h"
#include "formula/formulalib.h"
#include "platform/format.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

using namespace chartlocal;

// Builds GBK text from UTF-8 literals, since the tip strings are assembled in GBK.
std::string G(const char* utf8) { return zv::Utf8ToGbk(utf8); }
}  // namespace

// Tests the point against a band 2 px either side of the line through slots s-1, s and s+1.
// Scanning stops at the first line that begins after bar b, so lines after it are not tested.
bool CVekKlineShowKline::LineHit(int w, int s, int b, int x, int y, int* hitLine) {
  const double bw = static_cast<double>(m_pView->m_plotWidth) / m_visibleBars;
  // X gives the centre of a slot. With a width of 600 and 60 visible bars, bw = 10 and X(3) = 35.
  auto X = [&](int i) { return static_cast<int>(i * bw + bw / 2); };
  const QRect& r = m_rcWindow;
  auto Y = [&](float v) { return std::clamp(ValueToY(v), r.top(), r.bottom()); };
  const SubWindowLines& ls = m_lines[w];
  for (int j = 0; j < ls.m_count; ++j) {
    const SubWindowLine& l = ls.m_line[j];
    if (l.m_firstDrawnBar > b) break;
    // Skips unused lines, lines without values, and item lines (kind other than 0).
    if (l.m_first == -1 || !l.m_values || l.m_kind != 0) continue;
    const float* v = l.m_values;
    // At the last visible bar the current value stands in for the next one, so the band ends
    // there.
    const int d = b == m_lastBar ? 0 : 1;
    // A previous value exists only after the line's first drawn bar. Before that, the band is flat
    // around v[b].
    if (b > l.m_firstDrawnBar) {
      const int y0 = ValueToY(v[b - 1]), y1 = ValueToY(v[b]), y2 = ValueToY(v[b + d]);
      m_hitPolygon[0] = QPoint(X(s - 1) - 1, std::clamp(y0 - 2, r.top(), r.bottom()));
      m_hitPolygon[1] = QPoint(X(s - 1) - 1, std::clamp(y0 + 2, r.top(), r.bottom()));
      m_hitPolygon[2] = QPoint(X(s), std::clamp(y1 + 2, r.top(), r.bottom()));
      m_hitPolygon[3] = QPoint(X(s + 1) + 1, std::clamp(y2 + 2, r.top(), r.bottom()));
      m_hitPolygon[4] = QPoint(X(s + 1) + 1, std::clamp(y2 - 2, r.top(), r.bottom()));
      m_hitPolygon[5] = QPoint(X(s), std::clamp(y1 - 2, r.top(), r.bottom()));
    } else {
      const int yv = ValueToY(v[b]);
      const int lo = std::clamp(yv - 2, r.top(), r.bottom()), hi = std::clamp(yv + 2, r.top(), r.bottom());
      m_hitPolygon[0] = QPoint(X(s - 1) - 1, lo);
      m_hitPolygon[1] = QPoint(X(s - 1) - 1, hi);
      m_hitPolygon[2] = QPoint(X(s), hi);
      m_hitPolygon[3] = QPoint(X(s + 1) + 1, hi);
      m_hitPolygon[4] = QPoint(X(s + 1) + 1, lo);
      m_hitPolygon[5] = QPoint(X(s), lo);
    }
    (void)Y;
    const QPolygon poly(QList<QPoint>(m_hitPolygon, m_hitPolygon + 6));
    // The first line whose band holds the point wins, and its index is reported.
    if (QRegion(poly, Qt::OddEvenFill).contains(QPoint(x, y))) {
      *hitLine = j;
      return true;
    }
  }
  return false;
}

// The bar's rectangle is 30% of a slot either side of the slot centre, from the high to the low
// scaled by `scale`. Example: a width of 600 and 60 bars give h = 3, and s = 2 gives c = 25, so x
// runs from 22 to 28.
bool CVekKlineShowKline::BarRectHit(const KlineRecord& bar, int s, int x, int y, float scale) const {
  const double bw = static_cast<double>(m_pView->m_plotWidth) / m_visibleBars;
  const double c = s * bw + bw / 2;
  const double h = m_pView->m_plotWidth * 3.0 / m_visibleBars / 10;
  const QRect rc(QPoint(static_cast<int>(c - h), ValueToY(bar.high * scale)),
                 QPoint(static_cast<int>(c + h) + 1 - 1, ValueToY(bar.low * scale) + 1 - 1));
  return rc.contains(x, y);
}

// The order of checks is lines (only when there are no overlays), then the main bar, then overlays
// from the last added to the first. Window -1 with line -1 means the main bar; window -1 with line
// i means overlay i.
bool CVekKlineShowKline::HitTestLine(int w, int x, int y, int* hitWindow, int* hitLine) {
  if (!m_pView->HasStock() || !ValidateRange(false) || m_visibleBars <= 0) return false;
  m_curWindow = w;
  SetSubWindowRect(w);
  const int s = PixelToBars(x), b = m_firstBar + s;
  if (b > m_lastBar) return false;
  int j;
  if (m_overlayCount == 0 && LineHit(w, s, b, x, y, &j)) {
    *hitWindow = w;
    *hitLine = j;
    return true;
  }
  const KlineRecord* bars = m_pView->m_pBars.data();
  if (BarRectHit(bars[b], s, x, y, 1.0f)) {
    *hitWindow = -1;
    *hitLine = -1;
    return true;
  }
  for (int i = m_overlayCount - 1; i >= 0; --i) {
    const int k = FindBarByTime(bars[b].time, m_overlayBars[i].data(), m_overlayBarCount[i]);
    // Skips an overlay that has no bar at this time.
    if (k >= m_overlayBarCount[i]) continue;
    float scale = 1.0f;
    if (m_axisType == AXIS_PERCENT) {
      const int f = GetOverlayFirst(i);
      if (f < 0) continue;
      const float o = m_overlayBars[i][static_cast<size_t>(f)].open;
      // The same ratio of main open to overlay open that DrawOverlays uses, so the hit rectangle
      // lies where the overlay bar was drawn.
      if (o > 0) scale = bars[m_firstBar].open / o;
    }
    if (BarRectHit(m_overlayBars[i][static_cast<size_t>(k)], s, x, y, scale)) {
      *hitWindow = -1;
      *hitLine = i;
      return true;
    }
  }
  return false;
}

// Returns true only when the selection actually changed.
bool CVekKlineShowKline::SelectLine(int w, int j) {
  if (m_selWindow == w && m_selLine == j) return false;
  m_selWindow = w;
  m_selLine = j;
  return true;
}

// Sets m_tipText and returns 1 for the first thing found under the point. The order is line
// values, then the main bar (main window only), then the signal markers, then the rights-issue
// markers.
int CVekKlineShowKline::GetTipText(int w, int x, int y) {
  CKlineViewBase& v = *m_pView;
  if (!v.HasStock() || !ValidateRange(false) || m_visibleBars <= 0) return 0;
  m_curWindow = w;
  SetSubWindowRect(w);
  const int s = PixelToBars(x), b = m_firstBar + s;
  if (b > m_lastBar) return 0;
  int j;
  if (LineHit(w, s, b, x, y, &j)) {
    m_tipText = Upper(m_lineNames[w][j] + zv::Format(" %.3f\n", static_cast<double>(m_lines[w].m_line[j].m_values[b])));
    return 1;
  }
  if (w > 0) return 0;
  const KlineRecord* bars = v.m_pBars.data();
  if (BarRectHit(bars[b], s, x, y, 1.0f)) {
    const KlineRecord& k = bars[b];
    // Main stocks of kind B get 3 decimals; other kinds get 2.
    const char* pf = IsMainStockKindB() ? "%.3f" : "%.2f";
    std::string t = FormatBarTime(b - m_firstBar);
    t += G("\n开: ") + zv::Format(pf, static_cast<double>(k.open));
    t += G("\n高: ") + zv::Format(pf, static_cast<double>(k.high));
    t += G("\n低: ") + zv::Format(pf, static_cast<double>(k.low));
    t += G("\n收: ") + zv::Format(pf, static_cast<double>(k.close));
    t += G("\n量: ") + zv::Format("%d", static_cast<int>(k.volume));
    // The amount is shown divided by 10000, with one decimal.
    t += G("\n额: ") + zv::Format("%.1f", static_cast<double>(k.amount / 10000)) + "\n";
    m_tipText = Upper(t);
    return 1;
  }
  const double bw = static_cast<double>(v.m_plotWidth) / m_visibleBars;
  const int X = static_cast<int>(s * bw + bw / 2);
  // A marker counts when its centre lies strictly within 7 px of the slot centre.
  const int left = X - 7, right = X + 7;
  auto barX = [&](int time) { return static_cast<int>((v.FindBarIndex(time) - m_firstBar + 0.5) * bw); };
  const PickIndicateState& pick = v.m_pick;
  // Used only when there is exactly one test result with trades. Mode 1 places the marker at the
  // sell time; other modes place it at the buy time.
  if (v.m_showSignals == 1 && pick.results.size() == 1 && !pick.results[0].trades.empty()) {
    const CPickTestResult& res = pick.results[0];
    for (const PickTradeRecord& t : res.trades) {
      const int tx = barX(res.mode == 1 ? t.sellTime : t.buyTime);
      if (!(left < tx && tx < right)) continue;
      std::string r = G("买卖评测指示：\n实际最大收益 ") + zv::Format("%.2f", static_cast<double>(t.returnPct)) + "%\n";
      r += zv::Format(G("%d天目标收益%.2f").c_str(), pick.targetPeriod, static_cast<double>(pick.targetProfit)) + "%\n";
      if (t.result >= 0 && t.result <= 2) r += G(t.result == 0 ? "成功" : t.result == 1 ? "没有成功" : "未完成收益计算") + "\n";
      if (res.mode >= 0 && res.mode <= 2)
        r += G(res.mode == 0 ? "仅有买入条件\n" : res.mode == 1 ? "仅有卖出条件\n" : "同时有买入卖出条件\n");
      // Only mode 0 reports the buy side. Modes 1 and 2 show the sell time and sell price.
      const bool buy = res.mode == 0;
      const std::time_t when = buy ? t.buyTime : t.sellTime;
      std::tm tm = zv::LocalTm(when);
      char date[32];
      std::strftime(date, sizeof date, "%Y%m%d  ", &tm);
      r += G(buy ? "买入时间：" : "卖出时间：") + date;
      r += zv::Format(G(buy ? "买入价格：%.2f\n" : "卖出价格：%.2f\n").c_str(), static_cast<double>(buy ? t.buyPrice : t.sellPrice));
      if (res.mode == 2 && (t.stopExit == 0 || t.stopExit == 1)) r += G(t.stopExit == 0 ? "卖出条件卖出" : "附加条件卖出") + "\n";
      for (const auto& c : pick.conditions)
        if (FindFormula(m_pDoc, c.kind, c.name)) r += c.name + G("条件\n");
      m_tipText = Upper(r);
      return 1;
    }
  }
  if (v.m_chuquanOn == 1) {
    const int bl = Bottom(0);
    // Rights-issue markers answer only in the strip between 18 px and 2 px above the main window's
    // bottom.
    if (y < bl - 18) return 0;
    for (const ChuquanRecord& c : m_chuquanList) {
      const int cx = barX(c.date);
      if (!(left < cx && cx < right) || y > bl - 2) continue;
      std::string r;
      if (c.bonusShares > 0) r += zv::Format(G("送股数：%.1f\n").c_str(), static_cast<double>(c.bonusShares * 10));
      if (c.dividend > 0) r += zv::Format(G("分红：%.2f\n").c_str(), static_cast<double>(c.dividend));
      if (c.rightsShares > 0) r += zv::Format(G("配股数：%.1f\n").c_str(), static_cast<double>(c.rightsShares * 10));
      if (c.rightsPrice > 0) r += zv::Format(G("配股价：%.2f").c_str(), static_cast<double>(c.rightsPrice));
      while (!r.empty() && r.back() == '\n') r.pop_back();
      m_tipText = Upper(r + "\n");
      return 1;
    }
  }
  return 0;
}

// Maps the dragged x span to bars. Example: a width of 600 with 60 visible bars and x from 100 to
// 250 gives slots 10 to 25. Fails when both ends fall in the same slot or the start lies past the
// last bar. The end is clamped to the last visible bar.
bool CVekKlineShowKline::PixelSpanToBars(int* from, int* to) {
  const CKlineViewBase& v = *m_pView;
  if (v.m_plotWidth <= 0) return false;
  const int a = std::min(v.m_downPoint.x(), v.m_dragPoint.x()), b = std::max(v.m_downPoint.x(), v.m_dragPoint.x());
  *from = a * m_visibleBars / v.m_plotWidth;
  *to = b * m_visibleBars / v.m_plotWidth;
  if (*from >= *to) return false;
  *from += m_firstBar;
  if (*from > m_lastBar) return false;
  *to = std::min(*to + m_firstBar, m_lastBar);
  return true;
}

// Returns -1 on failure and 1 after filling the fields. The span comes from the drag, or from the
// dialog's dates when fromDialog is set.
float CVekKlineShowKline::CalcPeriodStatistics(PeriodStatFields* dlg, int fromDialog) {
  CKlineViewBase& v = *m_pView;
  if (v.m_period == PERIOD_MINUTE_CHART || v.m_barCount <= 0) return -1.0f;
  const KlineRecord* bars = v.m_pBars.data();
  // Dialog dates are bar times plus this base, so it is subtracted before the lookup.
  const int64_t base = DateLabelBase();
  int start, end;
  if (!fromDialog) {
    if (!PixelSpanToBars(&start, &end)) return -1.0f;
  } else {
    auto index = [&](int32_t t) {
      const int32_t bt = static_cast<int32_t>(t - base);
      // A date after the last bar maps to the last bar.
      return bt > bars[v.m_barCount - 1].time ? v.m_barCount - 1 : v.FindBarIndex(bt);
    };
    start = index(dlg->m_start);
    end = index(dlg->m_end);
    if (start < 0 || end < 0) return -1.0f;
    if (start > end) std::swap(start, end);
    if (end >= v.m_barCount) end = v.m_barCount - 1;
  }
  double vol = 0, amount = 0, typical = 0, weighted = 0;
  // The low starts at a very large value so any bar's low replaces it.
  float high = 0, low = 1e21f;
  for (int b = start; b <= end; ++b) {
    vol += bars[b].volume;
    amount += bars[b].amount;
    high = std::max(high, bars[b].high);
    low = std::min(low, bars[b].low);
    const float tp = v.GetTypicalPrice(b);
    typical += tp;
    weighted += static_cast<double>(tp) * bars[b].volume;
  }
  const int n = end - start + 1;
  const double avgPrice = typical / n;
  // The average cost is the volume-weighted typical price, or 0 when there is no volume.
  const double avgCost = vol > 0 ? weighted / vol : 0;
  // The change is measured from the previous bar's close, or from the first bar's open when the
  // span starts at bar 0.
  const float prev = start == 0 ? bars[0].open : bars[start - 1].close;
  const double change = bars[end].close - prev;
  const double pct = bars[end].close > 0 && prev != 0 ? change / prev * 100 : 0;
  const float capital = GetCapital(m_pDoc, v.StockRecordOf());
  dlg->m_open = zv::Format("%.3f", static_cast<double>(bars[start].open));
  dlg->m_high = zv::Format("%.3f", static_cast<double>(high));
  dlg->m_low = zv::Format("%.3f", static_cast<double>(low));
  dlg->m_close = zv::Format("%.3f", static_cast<double>(bars[end].close));
  dlg->m_volume = zv::Format("%.0f", vol);
  dlg->m_amount = zv::Format("%.2f", amount / 10000) + G("万");
  dlg->m_change = zv::Format("%.3f", change);
  dlg->m_changePercent = zv::Format("%.2f", pct) + "%";
  dlg->m_avgPrice = zv::Format("%.3f", avgPrice);
  dlg->m_avgCost = zv::Format("%.3f", avgCost);
  // Turnover is shown only when the capital is positive.
  dlg->m_turnover = capital > 0 ? zv::Format("%.3f", vol / capital * 100) + "%" : std::string();
  dlg->m_count = zv::Format("%d", n);
  // On the drag path the chosen span is written back as dialog dates.
  if (!fromDialog) {
    dlg->m_start = static_cast<int32_t>(bars[start].time + base);
    dlg->m_end = static_cast<int32_t>(bars[end].time + base);
  }
  m_selFirstBar = start;
  m_selLastBar = end;
  // A span reaching outside the view widens the view to cover it, moves the cursor to the new last
  // bar and recounts the visible bars.
  if (start >= 0 && end < v.m_barCount && (start < m_firstBar || end > m_lastBar)) {
    m_firstBar = std::min(m_firstBar, start);
    m_lastBar = std::max(m_lastBar, end);
    m_cursorBar = m_lastBar;
    m_visibleBars = m_lastBar - m_firstBar + 1;
  }
  v.RedrawChart();
  ValidateRange(true);
  return 1.0f;
}
