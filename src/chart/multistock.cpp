// The multi-stock grid: 2 x 2 or 3 x 3 cells of price and volume, and the subscriptions of
// the stocks on screen.
#include "chart/multistock.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "chart/chartlocal.h"
#include "chart/chartshared.h"
#include "chart/sidepanelrules.h"
#include "chart/vekklinemin1.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klinetransfer.h"
#include "datastore/files/periodcontext.h"
#include "datastore/stockkind.h"
#include "platform/format.h"
#include "platform/gbk.h"

namespace {

using namespace chartlocal;

}  // namespace

// Counts references by the full 10-byte entry. The stock is subscribed only on the first
// reference, with 0 as the last argument.
void CStockSubscriptions::Add(const char entry[10]) {
  // Every caller's entry is zero-padded by MultiStockEntry, so one stock always gives the same
  // key.
  const std::string key(entry, 10);
  if (++m_counts[key] == 1 && m_link) m_link->SubscribeStock(entry, 10, 0);
}

void CStockSubscriptions::Remove(const char entry[10]) {
  const std::string key(entry, 10);
  auto it = m_counts.find(key);
  if (it == m_counts.end()) return;
  // The unsubscribe, with 1 as the last argument, happens only when the last reference goes;
  // unknown entries are ignored.
  if (--it->second <= 0) {
    m_counts.erase(it);
    if (m_link) m_link->SubscribeStock(entry, 10, 1);
  }
}

int CStockSubscriptions::Count(const std::string& entry10) const {
  auto it = m_counts.find(entry10);
  return it == m_counts.end() ? 0 : it->second;
}

// Writes "SH" or "SZ" by market (anything not Shanghai gets "SZ") and then at most six code
// characters, leaving the rest zero. An empty first byte marks an unused entry.
void MultiStockEntry(const std::string& code, int kind, char out[10]) {
  std::memset(out, 0, 10);
  std::memcpy(out, GetMarketOfKind(kind) == MARKET_SH ? "SH" : "SZ", 2);
  std::memcpy(out + 2, code.data(), std::min<size_t>(6, code.size()));
}

void CVekKlineShowKline::DrawMultiStock(QPainter& dc) {
  CKlineViewBase& v = *m_pView;
  const int right = (v.m_period == PERIOD_MINUTE_CHART ? v.m_minRight : v.m_plotWidth) + v.m_axisWidth +
                    (v.m_panelShown ? v.m_panelWidth : 0);
  const int bottom = (v.m_period == PERIOD_MINUTE_CHART ? v.m_minBottom[v.MinuteWindowCount() - 1]
                                                        : v.m_winBottom[v.WindowCount() - 1]) +
                     v.m_titleHeight;
  if (!m_printing) dc.setClipping(false);
  v.FillBackground(dc, QRect(QPoint(0, 0), QPoint(right, bottom)));
  // A 3 x 3 grid when the document asks for nine stocks, otherwise 2 x 2; stocks past the cell
  // count are not drawn.
  const int n = m_pDoc && m_pDoc->NineStockGrid() ? 3 : 2;
  const double cw = static_cast<double>(right) / n, ch = static_cast<double>(bottom) / n;
  // Each pane loads its stock into the view's code and kind. The view's own stock is saved here
  // and restored after the loop.
  const std::string savedCode = v.m_stockCode;
  const int savedKind = v.m_stockKind;
  char table[9][10] = {};
  CVekKlineShowKline* cellChart = v.m_period == PERIOD_MINUTE_CHART && v.m_pMin1 ? v.m_pMin1 : this;
  const int count = static_cast<int>(v.m_multiStocks.size());
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const int k = r * n + c;
      if (k >= count) continue;
      v.LoadMultiStockPane(k);
      if (v.m_period != PERIOD_MINUTE_CHART) {
        if (v.m_stockCode != savedCode || v.m_stockKind != savedKind)
          m_pCellTransfer = std::make_unique<CVekKlineTransferKline>(PeriodsOf(m_pDoc), nullptr);
        LoadKline(v.m_stockCode, v.m_stockKind, v.m_pBars, -1, -1);
        m_pCellTransfer.reset();
      }
      MultiStockEntry(v.m_stockCode, v.m_stockKind, table[k]);
      // The price part takes the upper 72% of the cell below its title row and the volume part the
      // rest. Example: cell height 300 and title 20 put the split 201 pixels below the title's
      // top.
      const int top = static_cast<int>(r * ch + v.m_titleHeight);
      cellChart->m_rcWindow = QRect(QPoint(static_cast<int>(c * cw + 1), top),
                                    QPoint(static_cast<int>((c + 1) * cw - v.m_axisWidth),
                                           static_cast<int>(top + (ch - v.m_titleHeight) * 0.72)));
      cellChart->DrawMultiStockCell(dc, 0);
      const int upperBottom = cellChart->m_rcWindow.bottom();
      cellChart->m_rcWindow = QRect(QPoint(static_cast<int>(c * cw + 1), upperBottom),
                                    QPoint(static_cast<int>((c + 1) * cw - v.m_axisWidth), static_cast<int>((r + 1) * ch - 1)));
      cellChart->DrawMultiStockCell(dc, 1);
    }
  v.m_stockCode = savedCode;
  v.m_stockKind = savedKind;
  // Reloads the view's own bars, which the panes overwrote.
  if (v.m_period != PERIOD_MINUTE_CHART && count > 0) LoadKline(savedCode, savedKind, v.m_pBars, -1, -1);

  const bool sameStocks = std::memcmp(table, v.m_multiSubscribed, sizeof table) == 0;
  CStockSubscriptions& subs = v.Shared().multiStock;
  IMultiStockLink* link = subs.Link();
  const int period = v.m_period;
  // Flag 0 asks for day-and-longer bars and 1 for 5- to 60-minute bars. -1 (other periods) asks
  // for none.
  const int flag = (period >= PERIOD_DAY && period <= PERIOD_YEAR) || period == PERIOD_MULTIDAY ? 0 : period >= PERIOD_MIN5 && period <= PERIOD_MIN60 ? 1 : -1;
  // Each pane's own stock: the grid shows them all. A period read from the other file asks
  // for the same stocks' bars again: those of the first were all that was asked.
  if (!sameStocks || flag != v.m_multiRequested) {
    // Bars are asked again when the stocks change or the period moves to the other bar file.
    for (int k = 0; k < std::min(count, 9); ++k)
      if (table[k][0] && flag >= 0 && link)
        link->RequestKline(v.m_multiStocks[static_cast<size_t>(k)].first, v.m_multiStocks[static_cast<size_t>(k)].second, flag);
    v.m_multiRequested = flag;
  }
  // Unchanged stocks keep their subscriptions as they are.
  if (sameStocks) return;
  // The new entries are counted before the old ones are let go: a stock in both sets keeps
  // its push without a gap.
  for (int k = 0; k < 9; ++k)
    if (table[k][0]) subs.Add(table[k]);
  for (auto& e : v.m_multiSubscribed)
    if (e[0]) subs.Remove(e);
  // The stored table is what the next draw compares against.
  std::memcpy(v.m_multiSubscribed, table, sizeof table);
}

void CVekKlineShowKline::DrawCellTitle(QPainter& dc, const QRect& part, bool minuteCell) {
  CKlineViewBase& v = *m_pView;
  const StockRecord* s = PeriodsOf(m_pDoc).FindStock(v.m_stockCode, v.m_stockKind);
  if (!s) return;
  dc.save();
  dc.setFont(ChartFont(1));
  // The title row sits in the band just above the part. The name, quote and trade texts start at
  // fixed offsets of 0, 100 and 260 pixels.
  const int left = part.left(), y = part.top() - v.m_titleHeight + 1;
  const QRect row(QPoint(left, part.top() - v.m_titleHeight), QPoint(part.right() + v.m_axisWidth, part.top() - 1));
  const std::string name = zv::FieldString(s->name, sizeof s->name);
  Text(dc, left, y, v.m_stockCode + " " + name, Qt::AlignLeft, QtColor(COLOR_TEXT), &row);
  float price = s->price, pct = 0, change = 0;
  int colour = COLOR_FLAT;
  // A price below 0.001 counts as no trade and is shown as zero with no change.
  if (price < 0.001f) {
    price = 0;
  } else if (std::fabs(price - s->prevClose) >= 0.001f && s->prevClose > 0) {
    change = price - s->prevClose;
    pct = change / s->prevClose * 100;
    colour = price > s->prevClose ? COLOR_UP : COLOR_DOWN;
  }
  char quote[96];
  std::snprintf(quote, sizeof quote, zv::Utf8ToGbk("%6.2f 涨跌:%5.2f%% %6.2f").c_str(), static_cast<double>(price),
                static_cast<double>(pct), static_cast<double>(change));
  Text(dc, left + 100, y, quote, Qt::AlignLeft, QtColor(colour), &row);
  const float turnover = s->turnoverRate * 100;
  char trade[96];
  // In a minute cell a turnover above 9999 (after the × 100) leaves the field blank.
  if (minuteCell && turnover > 9999)
    std::snprintf(trade, sizeof trade, zv::Utf8ToGbk("现手:%8.0f 换手率:     ").c_str(),
                  static_cast<double>(s->curVolume));
  else
    std::snprintf(trade, sizeof trade, zv::Utf8ToGbk("现手:%8.0f 换手率:%5.2f%%").c_str(),
                  static_cast<double>(s->curVolume), static_cast<double>(turnover));
  Text(dc, left + 260, y, trade, Qt::AlignLeft, QtColor(COLOR_TEXT), &row);
  dc.restore();
}

// Draws one part of a bar cell: part 0 draws candles over the price range, and part 1 draws volume
// sticks from zero. The view fields it changes for the last 60 bars are saved first and restored
// at the end. Example: 100 bars show bars 40..99.
void CVekKlineShowKline::DrawMultiStockCell(QPainter& dc, int part) {
  CKlineViewBase& v = *m_pView;
  const QRect cell = m_rcWindow;
  dc.save();
  dc.setPen(QPen(QtColor(COLOR_AXIS), 1));
  dc.setBrush(Qt::NoBrush);
  dc.drawRect(cell);
  dc.restore();
  if (part == 0) DrawCellTitle(dc, cell, false);
  const int count = v.m_barCount;
  // With no bars only the frame and title are drawn.
  if (count <= 0) return;
  const int savedVisible = m_visibleBars, savedFirst = m_firstBar, savedLast = m_lastBar, savedAxis = m_axisType;
  const float savedMax = m_maxValue[0], savedMin = m_minValue[0];
  m_curWindow = 0;
  m_axisType = AXIS_LINEAR;
  m_visibleBars = 60;
  m_firstBar = std::max(0, count - 60);
  m_lastBar = count - 1;
  m_cursorBar = m_lastBar;
  m_maxValue[0] = -1e20f;
  m_minValue[0] = 1e20f;
  m_rcWindow = cell;
  if (part == 0) {
    for (int i = m_firstBar; i <= m_lastBar; ++i) {
      m_maxValue[0] = std::max(m_maxValue[0], v.m_pBars[static_cast<size_t>(i)].high);
      m_minValue[0] = std::min(m_minValue[0], v.m_pBars[static_cast<size_t>(i)].low);
    }
    DrawCellAxis(dc, 0);
    DrawCandles(dc);
  } else {
    for (int i = m_firstBar; i <= m_lastBar; ++i) m_maxValue[0] = std::max(m_maxValue[0], v.m_pBars[static_cast<size_t>(i)].volume);
    m_minValue[0] = 0;
    DrawCellAxis(dc, 0);
    if (m_maxValue[0] > 0) {
      // Each bar gets an equal slot of the cell width, and its stick is drawn at the slot's
      // centre.
      const float slot = static_cast<float>(cell.right() - cell.left()) / m_visibleBars;
      dc.save();
      dc.setPen(QPen(QtColor(8), 1));
      for (int i = m_firstBar; i <= m_lastBar; ++i) {
        const int x = cell.left() + static_cast<int>((i - m_firstBar + 0.5f) * slot);
        dc.drawLine(x, cell.bottom(), x, ValueToY(v.m_pBars[static_cast<size_t>(i)].volume));
      }
      dc.restore();
    }
  }
  m_visibleBars = savedVisible;
  m_firstBar = savedFirst;
  m_lastBar = savedLast;
  m_axisType = savedAxis;
  m_maxValue[0] = savedMax;
  m_minValue[0] = savedMin;
}

// Draws one part of a minute cell. It rebuilds the minute data with window 1 forced to volume in a
// two-window layout, then draws only the first line of the chosen window. The layout and line
// count are restored at the end.
void CVekKlineMin1::DrawMultiStockCell(QPainter& dc, int part) {
  CKlineViewBase& v = *m_pView;
  const QRect cell = m_rcWindow;
  dc.save();
  dc.setPen(QPen(QtColor(COLOR_AXIS), 1));
  dc.setBrush(Qt::NoBrush);
  dc.drawRect(cell);
  dc.restore();
  if (part == 0) DrawCellTitle(dc, cell, true);
  const KlineLayoutSettings savedLayout = v.m_layout;
  SetMinuteWindowKind(v.m_layout, false, 1, MWK_VOLUME);
  SetMinuteWindowKind(v.m_layout, true, 1, MWK_VOLUME);
  v.m_layout.minuteWindowCount = 2;
  CalcMinuteData();
  // The pane's ticks give its current minute; without them the record's minute entries do.
  if (v.m_tickList.empty()) m_lastBar = std::clamp<int>(m_stock.lastMinuteIndex, 0, MINUTE_SLOTS - 1);
  m_curWindow = part;
  const int savedLines = m_lines[part].m_count;
  // Only the window's first line is drawn, so overlays and average lines are hidden in a cell.
  m_lines[part].m_count = std::min(1, savedLines);
  m_maxValue[part] = -1e20f;
  m_minValue[part] = 1e20f;
  m_rcWindow = cell;
  const float* a = m_lines[part].m_line[0].m_values;
  if (m_lines[part].m_count == 1 && a && PeriodsOf(m_pDoc).FindStock(v.m_stockCode, v.m_stockKind)) {
    for (int s = m_firstBar; s <= m_lastBar; ++s) {
      m_maxValue[part] = std::max(m_maxValue[part], a[s]);
      m_minValue[part] = std::min(m_minValue[part], a[s]);
    }
    if (part == 0 && m_preClose > 0) {
      // The price range is made symmetric about the previous close and at least 1% of it wide.
      // Example: close 10, max 10.3 and min 9.9 give 9.7..10.3; max 10.05 and min 9.98 give
      // 9.9..10.1.
      const float half = std::max(std::fabs(m_maxValue[0] - m_preClose), std::fabs(m_minValue[0] - m_preClose));
      m_maxValue[0] = m_preClose + std::max(half, m_preClose / 100);
      m_minValue[0] = m_preClose - std::max(half, m_preClose / 100);
      DrawReference(dc, m_preClose);
    }
    if (part == 1) m_minValue[1] = 0;
    // Type 2 colours the price labels against the previous close.
    DrawCellAxis(dc, part == 0 ? 2 : 0);
    const std::string savedName = m_lineNames[part][0];
    // The volume line is drawn under the volume name whatever kind the layout gave window 1; the
    // old name is put back after.
    if (part == 1) m_lineNames[1][0] = zv::Utf8ToGbk("成交量");
    DrawMinuteLines(dc, m_firstBar);
    m_lineNames[part][0] = savedName;
  }
  m_lines[part].m_count = savedLines;
  v.m_layout = savedLayout;
}

void CVekKlineShowKline::DrawCellAxis(QPainter& dc, int type) {
  CKlineViewBase& v = *m_pView;
  const int w = m_curWindow;
  const int top = m_rcWindow.top(), bottom = m_rcWindow.bottom(), right = m_rcWindow.right();
  if (bottom - top < 2) return;
  const float max = m_maxValue[w], min = m_minValue[w];
  // A flat or unset range draws nothing, which also avoids a zero step.
  if (!(max > min)) return;
  const float m = std::max(std::fabs(max), std::fabs(min));
  m_axisDivisor[w] = 0;
  int mode = m < 100 ? 0 : m < 100000 ? 1 : 2;
  int divisor = 1;
  if (mode == 2) {
    while (divisor <= m / 100000) divisor *= 10;
    m_axisDivisor[w] = divisor;
  }
  // One row per text height, rounded up to an even count so a line falls on the middle.
  int rows = (bottom - top) / std::max(1, v.m_minTextHeight) + 1;
  if (rows % 2) ++rows;
  float step = (max - min) / rows;
  // Steps under 0.01 are raised to 0.01, and the row count follows from the range.
  if (step < 0.01f) {
    step = 0.01f;
    rows = static_cast<int>((max - min) * 100);
  }
  const float preClose = v.m_pMin1 ? v.m_pMin1->m_preClose : 0;
  // 显示纵坐标 unticked: the grid lines stay, the ticks, values and divisor go.
  const bool scale = ShowValueScale();
  dc.save();
  for (int i = 0; i < rows; ++i) {
    const int y = ValueToY(min + (i + 1) * step);
    // Lines in the bottom 3 pixels or above the top are skipped.
    if (bottom - 3 > y && y >= top) {
      DrawDottedLine(dc, QPoint(m_rcWindow.left(), y), QPoint(right, y));
      if (!scale) continue;
      dc.setPen(QPen(QtColor(COLOR_AXIS), 1));
      dc.drawLine(right + 1, y, right + 6, y);
    }
  }
  if (!scale) {
    dc.restore();
    return;
  }
  dc.setFont(ChartFont(1));
  const int th = dc.fontMetrics().height();
  const int axisRight = right + v.m_axisWidth - 2;
  // Starting at -1 also labels the minimum itself; labels too close to the bottom are skipped.
  for (int i = -1; i < rows; ++i) {
    const float value = min + (i + 1) * step;
    const int y = ValueToY(value);
    if (y >= bottom - 5) continue;
    QColor colour = QtColor(COLOR_AXIS);
    // Values within 1e-6 of the previous close count as flat.
    if (type == 2) colour = QtColor(value > preClose + 1e-6f ? COLOR_UP : value < preClose - 1e-6f ? COLOR_DOWN : COLOR_FLAT);
    std::string label = mode == 0 ? zv::Format("%.2f", value)
                                  : std::to_string(mode == 1 ? static_cast<int>(value) : static_cast<int>(value) / divisor);
    Text(dc, axisRight, y - th / 2, label, Qt::AlignRight, colour);
    // Type 3 repeats each label at the left of the cell.
    if (type == 3) Text(dc, m_rcWindow.left() - 2, y - th / 2, label, Qt::AlignRight, LabelColor(COLOR_AXIS));
  }
  // For large values a boxed mark with the divisor shows what the labels were divided by.
  if (mode == 2) {
    const std::string d = std::to_string(divisor);
    const int bw = static_cast<int>(d.size()) * dc.fontMetrics().averageCharWidth() + 8;
    const QRect box(QPoint(right + 2, bottom - 18), QPoint(right + 2 + bw, bottom - 4));
    dc.fillRect(box, QtColor(COLOR_BACK));
    dc.setPen(QPen(QtColor(COLOR_AXIS), 1));
    dc.drawRect(box);
    dc.drawLine(right + 4, bottom - 16, right + 10, bottom - 8);
    dc.drawLine(right + 4, bottom - 8, right + 10, bottom - 16);
    Text(dc, right + 10, bottom - 18, d, Qt::AlignLeft, LabelColor(COLOR_AXIS));
  }
  dc.restore();
}
