// The side panel's first four tabs, drawn by the minute chart: trade ticks, the price table,
// the market index and the stock's own trend.
#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "chart/chartlocal.h"
#include "chart/sidepanelrules.h"
#include "chart/vekklinemin1.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/stockkind.h"
#include "platform/format.h"
#include "platform/gbk.h"

namespace {

using namespace chartlocal;

// Bottom of the last window of whichever chart is shown, minute or K-line, plus one title row.
int PanelBottom(const CKlineViewBase& v) {
  const int last = v.m_period == PERIOD_MINUTE_CHART ? v.m_minBottom[v.MinuteWindowCount() - 1] : v.m_winBottom[v.WindowCount() - 1];
  return last + v.m_titleHeight;
}
}  // namespace

// Draws the ticks, or the price table when priceTable is set, as 18-pixel rows in the side panel.
// It writes the scroll range and position back to the view and returns the first index drawn, or 0
// when there is no room or nothing to show.
int CVekKlineMin1::DrawTickPanel(QPainter& dc, int first, uint8_t priceTable) {
  CKlineViewBase& v = *m_pView;
  if (!m_pStock) return 0;
  const int R = v.PanelRight(), P = v.m_panelWidth;
  const int y0 = v.m_quoteRows * 18 + 1, B = PanelBottom(v);
  if (B - 24 < y0) return 0;
  // Rows fit between the quote rows and 24 pixels above the bottom.
  const int n = (B - 24 - y0) / 18;
  if (n < 1) return 0;
  dc.save();
  dc.setFont(ChartFont(2));
  // Three decimals only for kind 2 in the Shanghai market.
  const char* fmt = GetMarketOfKind(m_stock.kind) == MARKET_SH && m_stock.kind == 2 ? "%.3f" : "%.2f";
  auto colour = [&](float price) {
    return QtColor(price > m_stock.prevClose ? COLOR_UP : price < m_stock.prevClose ? COLOR_DOWN : COLOR_TEXT);
  };
  int a = first;
  if (!priceTable) {
    const TickList& ticks = v.m_tickList;
    const int m = static_cast<int>(ticks.size());
    if (a > m - 1) {
      dc.restore();
      return 0;
    }
    // -1 asks for the newest rows. For example, 100 ticks and 20 rows give a = 80, so ticks 80..99
    // are shown.
    if (a <= -1) a = m > n ? m - n : 0;
    if (m - a > n) a = m - n;
    v.m_panelScrollMax = std::max(0, m - n);
    // While pinned to the end, the requested position is ignored.
    if (v.m_panelAtEnd) a = std::max(0, m - n);
    v.m_panelScrollPos = a;
    const bool index = IsIndexCode(v.m_stockCode);
    struct Row {
      const TickRecord* tick;
      std::string time, price, deal;
      int hands, side;
    };
    std::vector<Row> rows;
    int timeWidth = 0, priceWidth = 0, dealWidth = 0;
    for (int t = a; t < m && t - a < n; ++t) {
      Row r{&GetTickAt(ticks, t, m), {}, {}, {}, 0, 0};
      char hm[16];
      const int h = TimeToHHMM(r.tick->time);
      std::snprintf(hm, sizeof hm, "%02d:%02d", (h / 100) % 100, h % 100);
      r.time = hm;
      r.price = zv::Format(fmt, r.tick->price);
      // The deal and the buy or sell side come from the tick and its list neighbour; the first
      // tick has none.
      const float deal = CalcTickDeal(*r.tick, t > 0 ? &GetTickAt(ticks, t - 1, m) : nullptr, r.side);
      // Rounded in double: a float deal of seven digits has no room for the half.
      r.hands = static_cast<int>(index ? deal + 0.5 : std::ceil(deal));
      r.deal = std::to_string(r.hands);
      timeWidth = std::max(timeWidth, TextWidth(dc, r.time));
      priceWidth = std::max(priceWidth, TextWidth(dc, r.price));
      dealWidth = std::max(dealWidth, TextWidth(dc, r.deal));
      rows.push_back(std::move(r));
    }
    // One set of columns for the rows shown, made wide enough for an index's prices and its
    // deals in ten thousands.
    const TickRowPlaces at = PlaceTickRow(R - P, R, timeWidth, priceWidth, dealWidth);
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& r = rows[i];
      const int y = y0 + static_cast<int>(i) * 18;
      Text(dc, at.timeRight, y, r.time, Qt::AlignRight, QtColor(COLOR_TEXT));
      Text(dc, at.priceRight, y, r.price, Qt::AlignRight, colour(r.tick->price));
      if (index) {
        Text(dc, at.dealRight, y, r.deal, Qt::AlignRight, QColor(192, 192, 0));
        Text(dc, at.markLeft, y, zv::Utf8ToGbk("万"), Qt::AlignLeft, QColor(192, 192, 0));
      } else {
        // Deals of 500 or more are drawn in magenta. The side marks buys with B, sells with S, and
        // neutral ticks with a diamond.
        Text(dc, at.dealRight, y, r.deal, Qt::AlignRight, r.hands >= 500 ? QColor(255, 0, 255) : QColor(192, 192, 0));
        if (r.side >= 1) Text(dc, at.markLeft, y, "B", Qt::AlignLeft, QtColor(COLOR_UP));
        else if (r.side < 0) Text(dc, at.markLeft, y, "S", Qt::AlignLeft, QtColor(COLOR_DOWN));
        else Text(dc, at.markLeft, y, zv::Utf8ToGbk("◆"), Qt::AlignLeft, QtColor(COLOR_TEXT));
      }
    }
  } else {
    const std::vector<PriceVolumeEntry>& table = v.m_priceTable;
    const int c = static_cast<int>(table.size());
    // The table scrolls like the ticks, but a negative start just becomes 0.
    v.m_panelScrollMax = std::max(0, c - n);
    if (a < 0) a = 0;
    if (v.m_panelAtEnd) a = std::max(0, c - n);
    v.m_panelScrollPos = a;
    if (a > c - 1 || c == 0) {
      dc.restore();
      return 0;
    }
    float M = 0;
    for (const PriceVolumeEntry& e : table) M = std::max(M, e.volume);
    for (int t = a; t < c && t - a < n; ++t) {
      const int y = y0 + (t - a) * 18;
      const PriceVolumeEntry& e = table[static_cast<size_t>(t)];
      const QColor col = colour(e.price);
      Text(dc, R - P + 6, y, zv::Format(fmt, e.price), Qt::AlignLeft, col);
      Text(dc, R - P + 80, y, std::to_string(static_cast<int>(e.volume)), Qt::AlignLeft, col);
      if (M > 0) {
        const QColor bar = QtColor(e.price > m_stock.prevClose ? COLOR_UP : e.price < m_stock.prevClose ? COLOR_DOWN : COLOR_FLAT);
        // Bars are up to 20 pixels long, ending at R - 22 and scaled to the largest volume. For
        // example, half the largest volume gives a 10-pixel bar.
        const int x1 = static_cast<int>(R - 22 - e.volume * 20 / M);
        dc.fillRect(QRect(QPoint(x1, y + 4), QPoint(R - 22, y + 14)), bar);
      }
    }
  }
  dc.restore();
  return a;
}

// Frames the side panel's chart area and splits it at 0.618 of its height. m_rcWindow becomes the
// upper part for window 0 and the lower part otherwise. For example, T = 100 and E = 300 give a
// split at 223.
void CVekKlineMin1::DrawIndexCompare(QPainter& dc, int /*layout*/) {
  CKlineViewBase& v = *m_pView;
  const int R = v.PanelRight(), P = v.m_panelWidth;
  const int left = R - P + 2, right = R - 40;
  const int T = v.m_quoteRows * 18 + 8, E = PanelBottom(v) - 30;
  const int D = static_cast<int>(T + (E - T) * 0.618);
  if (m_curWindow == 0) m_rcWindow = QRect(QPoint(left, T), QPoint(right, static_cast<int>(T + (E - T) * 0.618 - 1)));
  else m_rcWindow = QRect(QPoint(left, static_cast<int>(T + (E - T) * 0.618 + 1)), QPoint(right, E));
  dc.save();
  dc.setPen(QPen(QtColor(COLOR_AXIS), 1));
  dc.setBrush(Qt::NoBrush);
  dc.drawRect(QRect(QPoint(left, T), QPoint(right, E)));
  dc.drawLine(left, D, right, D);
  dc.restore();
}

// Draws one side-panel series in m_rcWindow: modes 0 and 1 draw the price line over its
// previous-close line, and mode 2 draws volume sticks. The range comes from m_panelMax and
// m_panelMin, so DrawPanelIndicator must store it first.
void CVekKlineMin1::DrawPanelSeries(QPainter& dc, int mode, int row) {
  if (m_lastBar < m_firstBar) return;
  const int L = m_rcWindow.left(), Rw = m_rcWindow.right(), T = m_rcWindow.top(), Bw = m_rcWindow.bottom();
  const float q = static_cast<float>(Rw - L) / m_visibleBars;
  // Each slot is drawn at its centre.
  auto X = [&](int s) { return static_cast<int>(L + q / 2 + q * s); };
  const std::vector<float>& I = row == 0 ? m_indexPrice : m_otherIndexPrice;
  const std::vector<float>& V = row == 0 ? m_indexVolume : m_otherIndexVolume;
  dc.save();
  if (mode == 0 || mode == 1) {
    const float max = m_panelMax[row][0], min = m_panelMin[row][0];
    // k is negative, so the maximum maps to the top edge and the minimum to the bottom.
    const float k = max != min ? (T - Bw) / (max - min) : 0;
    const float C = row == 0 ? m_indexPreClose : m_otherIndexPreClose;
    const int y = static_cast<int>((C - min) * k + Bw);
    dc.setPen(QPen(QtColor(COLOR_AXIS), 1));
    dc.drawLine(L, y, Rw + 1, y);
    dc.drawLine(L, y - 1, Rw + 1, y - 1);
    dc.setPen(QPen(QtColor(mode == 0 ? 7 : 8), 1));
    QPolygon poly;
    // Slots are drawn from 0 to m_lastBar, regardless of the first visible bar.
    for (int s = 0; s <= m_lastBar; ++s) poly << QPoint(X(s), static_cast<int>((I[static_cast<size_t>(s)] - min) * k + Bw));
    dc.drawPolyline(poly);
  } else if (mode == 2) {
    const float max = m_panelMax[row][1], min = m_panelMin[row][1];
    if (max - min > 0) {
      const float k = (T - Bw) / (max - min);
      dc.setPen(QPen(QtColor(7), 1));
      for (int s = 0; s <= m_lastBar; ++s)
        dc.drawLine(X(s), static_cast<int>((V[static_cast<size_t>(s)] - min) * k + Bw), X(s), Bw);
    }
  }
  dc.restore();
}

// Draws the index chart of the side panel. Window 0 and window 1 briefly take the index price and
// volume ranges, so DrawMinuteAxis can place and label the axes; the resulting ranges are kept for
// DrawPanelSeries, and the windows' own kinds and ranges are restored.
void CVekKlineMin1::DrawPanelIndicator(QPainter& dc, int row, int layout) {
  const int savedWindow = m_curWindow;
  m_curWindow = 0;
  DrawIndexCompare(dc, layout);
  std::vector<float>& I = row == 0 ? m_indexPrice : m_otherIndexPrice;
  std::vector<float>& V = row == 0 ? m_indexVolume : m_otherIndexVolume;
  const float C = row == 0 ? m_indexPreClose : m_otherIndexPreClose;
  float max = -9e20f, min = 9e20f;
  for (int s = 0; s <= m_lastBar; ++s) {
    max = std::max(max, I[static_cast<size_t>(s)]);
    min = std::min(min, I[static_cast<size_t>(s)]);
  }
  // The range is symmetric around the index's previous close.
  const float half = std::max(std::fabs(max - C), std::fabs(min - C));
  max = C + half;
  min = C - half;
  const int kind0 = m_windowKind[0];
  const float saveMax = m_maxValue[0], saveMin = m_minValue[0];
  m_windowKind[0] = MWK_INDEX_PRICE;
  m_maxValue[0] = max;
  m_minValue[0] = min;
  // A flat series has no range, so everything is restored and nothing is drawn.
  if (max == min) {
    m_windowKind[0] = kind0;
    m_maxValue[0] = saveMax;
    m_minValue[0] = saveMin;
    m_curWindow = savedWindow;
    return;
  }
  // Type 1 centres the range on the reference chosen by DrawMinuteAxis and may widen it; the
  // stored range is the one after that call.
  DrawMinuteAxis(dc, 1);
  m_panelMax[row][0] = m_maxValue[0];
  m_panelMin[row][0] = m_minValue[0];
  m_windowKind[0] = kind0;
  m_maxValue[0] = saveMax;
  m_minValue[0] = saveMin;
  DrawPanelSeries(dc, 0, row);

  float vmax = 0;
  for (int s = 0; s <= m_lastBar; ++s) {
    // Negative volumes are set to 0 in the member array itself.
    if (V[static_cast<size_t>(s)] < 0) V[static_cast<size_t>(s)] = 0;
    vmax = std::max(vmax, V[static_cast<size_t>(s)]);
  }
  if (vmax != 0) {
    m_curWindow = 1;
    const int kind1 = m_windowKind[1];
    const float saveMax1 = m_maxValue[1], saveMin1 = m_minValue[1];
    m_windowKind[1] = MWK_VOLUME;
    m_maxValue[1] = vmax;
    m_minValue[1] = 0;
    DrawIndexCompare(dc, layout);
    DrawMinuteAxis(dc, 1);
    m_panelMax[row][1] = vmax;
    m_panelMin[row][1] = 0;
    m_windowKind[1] = kind1;
    m_maxValue[1] = saveMax1;
    m_minValue[1] = saveMin1;
    DrawPanelSeries(dc, 2, row);
  }
  m_curWindow = savedWindow;
}

// Draws the stock's own trend in the side panel. Window 1 becomes a volume window, the minute data
// is recalculated, and window 0 keeps at most one line while the price and volume windows are
// drawn. The layout and line count are restored at the end.
void CVekKlineMin1::DrawPanelTrend(QPainter& dc) {
  CKlineViewBase& v = *m_pView;
  const KlineLayoutSettings savedLayout = v.m_layout;
  SetMinuteWindowKind(v.m_layout, false, 1, MWK_VOLUME);
  SetMinuteWindowKind(v.m_layout, true, 1, MWK_VOLUME);
  CalcMinuteData();
  const int savedCount = m_lines[0].m_count;
  m_lines[0].m_count = std::min(1, savedCount);
  for (int w = 0; w < 2; ++w) {
    m_curWindow = w;
    m_maxValue[w] = -9e20f;
    m_minValue[w] = 9e20f;
    DrawIndexCompare(dc, 0);
    for (int j = 0; j < m_lines[w].m_count; ++j) {
      const float* a = m_lines[w].m_line[j].m_values;
      for (int s = m_firstBar; a && s <= m_lastBar; ++s) {
        m_maxValue[w] = std::max(m_maxValue[w], a[s]);
        m_minValue[w] = std::min(m_minValue[w], a[s]);
      }
    }
    const int k = m_windowKind[w];
    if ((k == MWK_PRICE || k == MWK_INDEX_PRICE) && m_preClose > 0) {
      const float half = std::max(std::fabs(m_maxValue[w] - m_preClose), std::fabs(m_minValue[w] - m_preClose));
      m_maxValue[w] = m_preClose + half;
      // A range that reaches zero or below ends the drawing, and window 1 is not drawn either.
      if (!(m_preClose - half > 0)) break;
      m_minValue[w] = m_preClose - half;
      const int y = ValueToY(m_preClose);
      if (y >= v.m_titleHeight) {
        dc.save();
        dc.setPen(QPen(QtColor(COLOR_AXIS), 1));
        dc.drawLine(m_rcWindow.left(), y, m_rcWindow.right() + 1, y);
        dc.drawLine(m_rcWindow.left(), y - 1, m_rcWindow.right() + 1, y - 1);
        dc.restore();
      }
    }
    // Volume starts from zero when all its values are positive.
    if (k == MWK_VOLUME && m_minValue[w] > 0) m_minValue[w] = 0;
    if (m_maxValue[w] != m_minValue[w]) {
      DrawMinuteAxis(dc, 1);
      DrawMinuteLines(dc, m_firstBar);
    }
  }
  v.m_layout = savedLayout;
  m_lines[0].m_count = savedCount;
}
