// The chip panels: moving cost distribution, floating and locked chips, order queue.
#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "chart/chartlocal.h"
#include "chart/vekklinemin1.h"
#include "chart/vekklinemovechenben.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/localcal.h"
#include "datastore/files/periodcontext.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/stockkind.h"
#include "platform/format.h"
#include "platform/gbk.h"

namespace {

using namespace chartlocal;

// Panel colour slots beyond the shared chartlocal ones. Chips below the close are drawn in
// COLOR_FALL and chips from the close up in COLOR_RISE.
constexpr int COLOR_RISE = 3, COLOR_FALL = 4;

// Rounds half up for non-negative x; negative x is rounded toward zero after adding 0.5.
int Round(float x) { return static_cast<int>(x + 0.5f); }
// Texts are kept in GBK because Text takes GBK and converts back to UTF-8 to draw.
std::string G(const char* utf8) { return zv::Utf8ToGbk(utf8); }
}  // namespace

CVekKlineMoveChenben::CVekKlineMoveChenben(CVekKlineShowKline* chart, CKlineViewBase* view, CPlimoDoc* doc)
    : m_pChart(chart), m_pView(view), m_pDoc(doc) {
  if (chart) LoadSettings();
}

float CVekKlineMoveChenben::Capital(const StockRecord* stock) const { return GetCapital(m_pDoc, stock); }

// Document colours keep red in the low byte: 0x0000FF is pure red.
QColor CVekKlineMoveChenben::Colour(int index) const {
  const uint32_t c = DocColor(m_pDoc, index);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Measures with the painter's current font and shifts x for right or centred alignment. It can
// fill the text box with the background, and it draws at y + ascent, so y is the text's top. It
// returns the width and also appends every non-empty text to m_textLog when one is set.
int CVekKlineMoveChenben::Text(QPainter& dc, int x, int y, const std::string& gbk, const QColor& colour, bool opaque,
                               int align) {
  const QString s = QString::fromStdString(zv::GbkToUtf8(gbk));
  const QFontMetrics fm = dc.fontMetrics();
  const int w = fm.horizontalAdvance(s);
  if (align & Qt::AlignRight) x -= w;
  if (align & Qt::AlignHCenter) x -= w / 2;
  if (opaque) dc.fillRect(QRect(x, y, w, fm.height()), Colour(COLOR_BACK));
  dc.setPen(colour);
  dc.drawText(QPoint(x, y + fm.ascent()), s);
  if (m_textLog && !s.isEmpty()) m_textLog->push_back(s.toStdString());
  return w;
}

// For any period other than the day period, it writes a notice near the panel and returns false;
// the painter's font is restored afterwards.
bool CVekKlineMoveChenben::DayPeriodOnly(QPainter& dc) {
  if (m_pView->m_period == PERIOD_DAY) return true;
  const QRect R = m_pView->GetChartRect();
  dc.save();
  dc.setFont(m_pChart->ChartFont(1));
  Text(dc, R.right() - m_pView->m_panelWidth + 5, 10, G("只能在日K线周期显示"), Colour(COLOR_TEXT), false);
  dc.restore();
  return false;
}

// Fills g for the cursor bar. It takes the document's capital, divided by 100 when the code's
// second character is 'A', the high and low of bars 0 to cursor, and the cell grid from
// GetChipGridScale. It fails without a stock, a positive capital, any bars or any cells. It also
// makes sub-window 0 current before the coordinate conversions done by the callers.
bool CVekKlineMoveChenben::Prepare(QPainter& /*dc*/, Grid* g, const StockRecord** stock) {
  CKlineViewBase& v = *m_pView;
  const StockRecord* s = PeriodsOf(m_pDoc).FindStock(v.m_stockCode, v.m_stockKind);
  if (!s) return false;
  float C = Capital(s);
  if (v.m_stockCode.size() > 1 && v.m_stockCode[1] == 'A') C /= 100;
  if (!(C > 0) || v.m_barCount <= 0) return false;
  *stock = s;
  g->capital = C;
  g->cursor = std::clamp(m_pChart->m_cursorBar, 0, v.m_barCount - 1);
  m_pChart->m_curWindow = 0;
  m_pChart->SetSubWindowRect(0);
  // High and low start at a tiny and a huge value before bars 0 to cursor are scanned.
  g->high = 0.01f;
  g->low = 90000000.0f;
  GetKlineHighLow(v.m_pBars.data(), g->cursor + 1, &g->high, &g->low);
  g->count = GetChipGridScale(g->high, g->low, &g->scale);
  if (g->count < 1) return false;
  // Cells are price times scale, so with scale 100 a low of 8.37 is cell 837, and every buffer
  // indexes from there.
  g->lowCell = static_cast<int>(g->low * g->scale);
  return true;
}

// Mode 0 draws the distribution with the cursor bar's own share outlined. Mode 1 adds snapshots of
// the distribution taken at each flame line's day count. Mode 2 keeps only the statistics and
// fills flame areas built from raw volume of the last days.
void CVekKlineMoveChenben::DrawChenben(QPainter& dc) {
  CKlineViewBase& v = *m_pView;
  if (!DayPeriodOnly(dc)) return;
  Grid g;
  const StockRecord* stock = nullptr;
  if (!Prepare(dc, &g, &stock)) return;
  CVekKlineShowKline& chart = *m_pChart;
  const KlineRecord* bars = v.m_pBars.data();
  const int c = g.cursor, count = g.count, lowCell = g.lowCell;
  const float C = g.capital, scale = g.scale;
  const std::vector<CFlameLine>& lines = m_showMode == 1 ? m_flameLines1 : m_flameLines2;
  const bool flames = m_showMode == 1 || m_showMode == 2;

  // The accumulation depends on the stock, the cursor bar, the bars and the lines only: a
  // paint after a mouse move reuses it.
  Cache& k = m_cache;
  const bool same = k.valid && k.code == v.m_stockCode && k.kind == v.m_stockKind && k.cursor == c &&
                    k.bars == v.m_barCount && k.mode == m_showMode && k.lastTime == bars[v.m_barCount - 1].time &&
                    k.lastClose == bars[v.m_barCount - 1].close && k.capital == C &&
                    static_cast<int>(k.buffers.empty() ? 0 : k.buffers[0].size()) == count &&
                    (!flames || (k.lines.size() == lines.size() &&
                                 std::equal(lines.begin(), lines.end(), k.lines.begin(), [](const CFlameLine& a, const CFlameLine& b) {
                                   return a.days == b.days && a.colour == b.colour;
                                 })));
  if (!same) {
    k = Cache{};
    // One extra buffer holds mode 0's cursor-bar layer, and there is one per flame line in modes 1
    // and 2.
    const size_t extra = m_showMode == 0 ? 1 : flames ? lines.size() : 0;
    k.buffers.assign(1 + extra, std::vector<float>(static_cast<size_t>(count), 0.0f));
    std::vector<float>& d = k.buffers[0];
    // A bar covers (high-low)*scale cells from its low cell, rounded with 0.5 at scale 100 or more
    // and 1.5 below. Low 10.00 and high 10.05 at scale 100 give 5.5, so 5 cells.
    const float roundAdd = scale >= 100 ? 0.5f : 1.5f;
    auto range = [&](const KlineRecord& b, int* start, int* n) {
      *start = Round(scale * b.low) - lowCell;
      *n = static_cast<int>((b.high - b.low) * scale + roundAdd);
      return *n >= 1;
    };
    auto add = [&](std::vector<float>& buf, int start, int n, float u, bool set) {
      for (int q = std::max(0, start); q < std::min(count, start + n); ++q) buf[static_cast<size_t>(q)] = set ? u : buf[static_cast<size_t>(q)] + u;
    };
    // Buffer 0, the distribution, in every mode: the statistics describe it.
    for (int i = 0; i <= c; ++i) {
      const KlineRecord& b = bars[i];
      if (b.high > g.high || !(b.volume > 0)) continue;
      int start = 0, n = 0;
      if (!range(b, &start, &n)) continue;
      // The first bar spreads the whole capital over its cells; later bars spread their volume.
      const float u = i == 0 ? C / static_cast<float>(n) : b.volume / static_cast<float>(n);
      // Every cell first keeps 1 - volume/C of its chips. With C 1,000,000 and volume 50,000, 95%
      // stays before 50,000 is added over the bar's cells. A volume at or above C wipes the old
      // chips.
      float t = 1 - b.volume / C;
      if (t < 0) t = 0;
      if (t >= 1) continue;
      for (float& cell : d) cell = cell * t;
      add(d, start, n, u, false);
      // Mode 0 stores the cursor bar's own added share in buffer 1, setting rather than adding.
      if (m_showMode == 0 && i == c) add(k.buffers[1], start, n, u, true);
      // Mode 1 copies the distribution as it stood lines[j].days bars before the cursor; a 5-day
      // line takes it at bar c-5. Only the first line with that day count gets it.
      if (m_showMode == 1)
        for (size_t j = 0; j < lines.size(); ++j)
          if (lines[j].days == c - i) {
            k.buffers[1 + j] = d;
            break;
          }
    }
    float sum = 0;
    for (float cell : d) sum += cell;
    // With no chips nothing is drawn, and the reset cache stays invalid, so the next paint
    // recomputes.
    if (!(sum > 0)) return;
    // Scales the cells to sum to C. costSum gathers price times chips, so costSum/C is the average
    // cost.
    const float factor = C / sum;
    for (int q = 0; q < count; ++q) {
      d[static_cast<size_t>(q)] = d[static_cast<size_t>(q)] * factor;
      k.costSum += static_cast<float>(q + lowCell) * d[static_cast<size_t>(q)] / scale;
    }
    // Raw volumes of bars c back to c-maxDays add up in tmp without decay. Each line takes the
    // running total at its day count, so a 10-day line holds the 11 bars from c-10 to c.
    if (m_showMode == 2) {
      int maxDays = 0;
      for (const CFlameLine& l : lines) maxDays = std::max(maxDays, l.days);
      std::vector<float> tmp(static_cast<size_t>(count), 0.0f);
      for (int i = c; i >= 0 && c - i <= maxDays; --i) {
        const KlineRecord& b = bars[i];
        if (b.high > g.high) continue;
        if (b.volume > 0) {
          int start = 0, n = 0;
          if (!range(b, &start, &n)) continue;
          add(tmp, start, n, b.volume / static_cast<float>(n), false);
        }
        for (size_t j = 0; j < lines.size(); ++j)
          if (lines[j].days == c - i) {
            k.buffers[1 + j] = tmp;
            break;
          }
      }
    }
    k.code = v.m_stockCode;
    k.kind = v.m_stockKind;
    k.cursor = c;
    k.bars = v.m_barCount;
    k.mode = m_showMode;
    k.lastTime = bars[v.m_barCount - 1].time;
    k.lastClose = bars[v.m_barCount - 1].close;
    k.capital = C;
    k.lines = lines;
    k.valid = true;
  }
  const std::vector<float>& d = k.buffers[0];

  const QRect R = v.GetChartRect();
  const int W = v.m_panelWidth, right = R.right(), x0 = right - W + 1;
  // The visible cells run from the top of the view down to 50 pixels above the chart bottom,
  // clamped to the grid.
  const int topCell = std::min(count - 1, static_cast<int>(chart.YToValue(0) * scale - lowCell));
  const int bottomCell = std::max(0, static_cast<int>(chart.YToValue(R.bottom() - 50) * scale - lowCell));
  const float range = chart.m_maxValue[0] - chart.m_minValue[0];
  // Pixels per cell: the window height per price unit divided by scale. A flat price range gives
  // 0, and nothing is drawn.
  const float ppc = range != 0 ? (1 / scale) * static_cast<float>(chart.m_rcWindow.bottom() - chart.m_rcWindow.top()) / range : 0;
  float maxVal = 0;
  // The maximum is taken over every buffer, so all layers share one length scale.
  for (const auto& buf : k.buffers)
    for (int q = bottomCell; q <= topCell && q < count; ++q) maxVal = std::max(maxVal, buf[static_cast<size_t>(q)]);
  if (!(maxVal > 0) || !(ppc > 0) || bars[c].close > g.high) return;
  const int y0 = chart.ValueToY(static_cast<float>(bottomCell + lowCell) / scale);
  auto rowY = [&](int row) { return static_cast<int>(y0 - row * ppc); };
  const int mouseY = v.m_mousePoint.y();
  // The mouse cell is clamped at both ends, but the close cell is capped only at the top.
  const int mouseCell = std::clamp(static_cast<int>(chart.YToValue(mouseY) * scale - lowCell), 0, count - 1);
  const int closeCell = std::min(count - 1, static_cast<int>(scale * bars[c].close - lowCell));
  // Chips up to and including the mouse and close cells give the profit shares printed below.
  float belowMouse = 0, belowClose = 0;
  for (int q = 0; q <= mouseCell; ++q) belowMouse += d[static_cast<size_t>(q)];
  for (int q = 0; q <= closeCell && q < count; ++q) belowClose += d[static_cast<size_t>(q)];
  // The longest visible cell reaches 98% of the panel width.
  auto length = [&](float value) { return static_cast<int>(value * 0.98f * static_cast<float>(W) / maxVal); };

  dc.save();
  if (m_showMode == 0 || m_showMode == 1) {
    // Draws lines leftward from the right edge. In mode 0 the outer part of each line, the cursor
    // bar's share, is drawn over in the text colour.
    auto run = [&](int from, int to, int colour) {
      dc.setPen(QPen(Colour(colour), 1));
      for (int r = from; r < to; ++r) {
        const int q = bottomCell + r;
        if (q < 0 || q >= count || d[static_cast<size_t>(q)] <= 0) continue;
        const int y = rowY(r);
        dc.drawLine(right, y, right - length(d[static_cast<size_t>(q)]), y);
      }
      if (m_showMode != 0) return;
      dc.setPen(QPen(Colour(COLOR_TEXT), 1));
      const std::vector<float>& own = k.buffers[1];
      for (int r = from; r < to; ++r) {
        const int q = bottomCell + r;
        if (q < 0 || q >= count || !(own[static_cast<size_t>(q)] > 0)) continue;
        const float value = d[static_cast<size_t>(q)];
        const int y = rowY(r);
        const int inner = right - static_cast<int>((value - own[static_cast<size_t>(q)]) * static_cast<float>(W) / maxVal * 0.98f);
        dc.drawLine(inner, y, right - length(value), y);
      }
    };
    // The row at topCell is left out, since the end of each run is exclusive.
    run(0, closeCell - bottomCell, COLOR_FALL);
    run(closeCell - bottomCell, topCell - bottomCell, COLOR_RISE);
  }
  // Each polygon follows a buffer's profile from the bottom row up and closes back along the right
  // edge. Consecutive equal points are dropped, and later lines paint over earlier ones.
  if ((m_showMode == 1 || m_showMode == 2) && topCell > bottomCell) {
    for (size_t j = 0; j < lines.size(); ++j) {
      const std::vector<float>& buf = k.buffers[1 + j];
      QPolygon poly;
      for (int r = 0; r < topCell - bottomCell; ++r) {
        const QPoint p(right - static_cast<int>(static_cast<float>(W) * buf[static_cast<size_t>(bottomCell + r)] / maxVal * 0.98f), rowY(r));
        if (poly.isEmpty() || poly.back() != p) poly << p;
      }
      if (poly.isEmpty()) continue;
      const QPoint first = poly.front();
      poly << QPoint(right - 1, poly.back().y()) << QPoint(right - 1, first.y()) << first;
      const uint32_t col = lines[j].colour;
      dc.setPen(Qt::NoPen);
      dc.setBrush(QColor(col & 0xFF, (col >> 8) & 0xFF, (col >> 16) & 0xFF));
      dc.drawPolygon(poly, Qt::OddEvenFill);
    }
  }

  // The 90% and 70% ranges: 5% and 15% cut from each end.
  const float a5 = C * 0.05f, a15 = C * 0.15f;
  // The walks stop once 15% is reached, which also ends the 5% walk. If every cell holds 1% of C,
  // lo5 ends at 5 and lo15 at 15 after the increments; an end never entered stays -1.
  int lo5 = -1, lo15 = -1, hi5 = -1, hi15 = -1;
  {
    float s5 = 0, s15 = 0;
    for (int q = 0; q < count; ++q) {
      if (s5 < a5) {
        s5 += d[static_cast<size_t>(q)];
        lo5 = q;
      }
      if (s15 < a15) {
        s15 += d[static_cast<size_t>(q)];
        lo15 = q;
      } else {
        break;
      }
    }
    if (lo5 != -1) ++lo5;
    if (lo15 != -1) ++lo15;
    s5 = s15 = 0;
    for (int q = count - 1; q >= 0; --q) {
      if (s5 < a5) {
        s5 += d[static_cast<size_t>(q)];
        hi5 = q;
      }
      if (s15 < a15) {
        s15 += d[static_cast<size_t>(q)];
        hi15 = q;
      } else {
        break;
      }
    }
    if (hi5 != -1) --hi5;
    if (hi15 != -1) --hi15;
  }
  auto price = [&](int cell) { return static_cast<double>(static_cast<float>(cell + lowCell) / scale); };
  dc.setFont(chart.ChartFont(1));
  const int lineH = dc.fontMetrics().height() + 2;
  // Five text lines that end 30 pixels above the chart bottom.
  const int yText = R.bottom() - 30 - 5 * lineH;
  const std::string pct = "%";
  Text(dc, x0, yText, G("获利比例:") + std::to_string(Round(belowClose / C * 100)) + pct, Colour(COLOR_TEXT), true);
  Text(dc, x0, yText + lineH,
       zv::Format("%.2f", chart.YToValue(mouseY)) + G("元处获利盘:") + std::to_string(Round(belowMouse / C * 100)) + pct,
       Colour(COLOR_TEXT), true);
  Text(dc, x0, yText + 2 * lineH, G("平均成本:") + zv::Format("%.2f", k.costSum / C), Colour(COLOR_TEXT), true);
  Text(dc, x0, yText + 3 * lineH, "%90" + G("筹码在") + zv::Format("%.2f-%.2f", price(lo5), price(hi5)) + G("间"),
       Colour(COLOR_TEXT), true);
  Text(dc, x0, yText + 4 * lineH, "%70" + G("筹码在") + zv::Format("%.2f-%.2f", price(lo15), price(hi15)) + G("间"),
       Colour(COLOR_TEXT), true);
  // The 90% range is marked with two lines at the right edge in COLOR_FALL, and the 70% range with
  // two lines just inside them in COLOR_RISE.
  auto cellRow = [&](int j) { return static_cast<int>(y0 - (j - bottomCell) * ppc); };
  dc.setPen(QPen(Colour(COLOR_FALL), 1));
  for (int x : {right - 1, right - 2}) dc.drawLine(x, cellRow(hi5), x, cellRow(lo5));
  dc.setPen(QPen(Colour(COLOR_RISE), 1));
  for (int x : {right - 3, right - 4}) dc.drawLine(x, cellRow(hi15), x, cellRow(lo15));

  if (m_showMode == 1 || m_showMode == 2) {
    const int m = static_cast<int>(lines.size());
    // The flame-line legend sits above the five statistic lines, one swatch and day count per
    // line.
    const int top = R.bottom() - 30 - (lineH + 1) * (m + 5);
    for (int j = 0; j < m; ++j) {
      const uint32_t col = lines[static_cast<size_t>(j)].colour;
      const int y = top + j * (lineH + 1);
      dc.fillRect(QRect(x0, y, 20, lineH), QColor(col & 0xFF, (col >> 8) & 0xFF, (col >> 16) & 0xFF));
      Text(dc, right - W + 22, y, std::to_string(lines[static_cast<size_t>(j)].days) + G("天线"), Colour(COLOR_TEXT), false);
    }
  }
  // The icon strip: plain distribution, flame mountain, settings.
  dc.setPen(QPen(Colour(COLOR_TEXT), 1));
  dc.setBrush(Qt::NoBrush);
  for (int i = 0; i < 3; ++i) dc.drawRect(QRect(x0 + i * 16 + 1, 1, 13, 13));
  for (int r = 0; r < 4; ++r) dc.drawLine(x0 + 12 - r * 2, 3 + r * 3, x0 + 12, 3 + r * 3);
  dc.setBrush(QColor(255, 96, 0));
  dc.drawPolygon(QPolygon({QPoint(x0 + 19, 13), QPoint(x0 + 23, 4), QPoint(x0 + 27, 13)}));
  dc.setBrush(Qt::NoBrush);
  dc.drawEllipse(QPoint(x0 + 39, 7), 3, 3);
  dc.restore();
}

// Only mode 3 draws a panel; any other mode shows only the day-period check.
void CVekKlineMoveChenben::DrawChipPanel(QPainter& dc, int mode) {
  if (!DayPeriodOnly(dc)) return;
  if (mode == 3) DrawFloatingChips(dc, 3);
}

// Two passes, one with 10% of the capital on the left of the centre and one with 90% on the right.
// Each pass rebuilds the cells with AddBarToChips over bars 0 to cursor and scales them to sum to
// that pass's capital.
void CVekKlineMoveChenben::DrawFloatingChips(QPainter& dc, int /*mode*/) {
  CKlineViewBase& v = *m_pView;
  if (!DayPeriodOnly(dc)) return;
  Grid g;
  const StockRecord* stock = nullptr;
  if (!Prepare(dc, &g, &stock)) return;
  CVekKlineShowKline& chart = *m_pChart;
  const KlineRecord* bars = v.m_pBars.data();
  const int c = g.cursor, count = g.count, lowCell = g.lowCell;
  const float scale = g.scale;
  const QRect R = v.GetChartRect();
  const int W = v.m_panelWidth, right = R.right(), x0 = right - W + 1, centre = right - W / 2;
  const int topCell = std::min(count - 1, static_cast<int>(chart.YToValue(0) * scale - lowCell));
  const int bottomCell = std::max(0, static_cast<int>(chart.YToValue(R.bottom() - 50) * scale - lowCell));
  const float range = chart.m_maxValue[0] - chart.m_minValue[0];
  const float ppc = range != 0 ? (1 / scale) * static_cast<float>(chart.m_rcWindow.bottom() - chart.m_rcWindow.top()) / range : 0;
  const int y0 = chart.ValueToY(static_cast<float>(bottomCell + lowCell) / scale);
  const int mouseY = v.m_mousePoint.y();
  const int mouseCell = std::clamp(static_cast<int>(chart.YToValue(mouseY) * scale - lowCell), 0, count - 1);
  const int closeCell = std::min(count - 1, static_cast<int>(scale * bars[c].close - lowCell));
  std::vector<float> cells(static_cast<size_t>(count));
  dc.save();
  dc.setFont(chart.ChartFont(1));
  for (int pass = 0; pass < 2; ++pass) {
    const float Cp = pass == 0 ? g.capital * 0.1f : (1 - 0.1f) * g.capital;
    std::fill(cells.begin(), cells.end(), 0.0f);
    for (int i = 0; i <= c; ++i) AddBarToChips(&bars[i], cells.data(), Cp, g.high, g.low, i, 0.5f);
    float sum = 0;
    for (float x : cells) sum += x;
    // An empty distribution ends both passes.
    if (!(sum > 0)) break;
    float costSum = 0, peak = 0;
    for (int q = 0; q < count; ++q) {
      cells[static_cast<size_t>(q)] = cells[static_cast<size_t>(q)] * (Cp / sum);
      costSum += static_cast<float>(q + lowCell) * cells[static_cast<size_t>(q)] / scale;
      peak = std::max(peak, cells[static_cast<size_t>(q)]);
    }
    float maxVal = 0;
    for (int q = bottomCell; q <= topCell; ++q) maxVal = std::max(maxVal, cells[static_cast<size_t>(q)]);
    if (!(peak > 0) || !(maxVal > 0) || !(ppc > 0) || bars[c].close > g.high) break;
    float belowMouse = 0, belowClose = 0;
    for (int q = 0; q <= mouseCell; ++q) belowMouse += cells[static_cast<size_t>(q)];
    for (int q = 0; q <= closeCell; ++q) belowClose += cells[static_cast<size_t>(q)];
    const float ratio = belowClose / Cp;
    // Above 95% of chips below the close the pass draws in COLOR_FALL, and below 5% in COLOR_RISE.
    // plain then switches the close and cost marks to the text colour.
    const int distColour = ratio > 0.95f ? COLOR_FALL : ratio < 0.05f ? COLOR_RISE : COLOR_TEXT;
    auto length = [&](float value) { return static_cast<int>(value * 0.98f * static_cast<float>(W / 2) / maxVal); };
    dc.setPen(QPen(Colour(distColour), 1));
    for (int r = 0; r < topCell - bottomCell; ++r) {
      const float value = cells[static_cast<size_t>(bottomCell + r)];
      if (value <= 0) continue;
      const int y = static_cast<int>(y0 - r * ppc);
      if (pass == 0) dc.drawLine(centre - 1, y, centre - 1 - length(value), y);
      else dc.drawLine(centre + 1, y, centre + 1 + length(value), y);
    }
    dc.drawLine(x0, mouseY, right - W + 21, mouseY);
    const bool plain = distColour == COLOR_TEXT;
    auto mark = [&](float p, int colour) {
      p = std::clamp(p, g.low, g.high);
      if (p >= 200000) return;
      dc.setPen(QPen(Colour(plain ? colour : COLOR_TEXT), 2));
      const int y = chart.ValueToY(p);
      const int cell = std::clamp(static_cast<int>(scale * p) - lowCell, 0, count - 1);
      const int len = length(cells[static_cast<size_t>(cell)]);
      if (pass == 0) dc.drawLine(centre - 1, y, centre - 1 - len, y);
      else dc.drawLine(centre + 1, y, centre + 1 + len, y);
    };
    mark(bars[c].close, COLOR_RISE);
    mark(costSum / Cp, COLOR_FALL);
    const std::string title = G(pass == 0 ? "浮动筹码" : "锁定筹码");
    const int lineH = dc.fontMetrics().height() + 2;
    const int top = R.bottom() - 30 - 7 * lineH;
    auto share = [&](float x) { return std::to_string(Round(x * 100)) + "%"; };
    const int x = pass == 0 ? x0 : x0 + W / 2;
    Text(dc, x, top, title, Colour(COLOR_TEXT), true);
    if (pass == 0) {
      Text(dc, x, top + lineH, G("套牢盘:"), Colour(COLOR_TEXT), true);
      Text(dc, x, top + 3 * lineH, G("获利盘:"), Colour(COLOR_TEXT), true);
      Text(dc, x, top + 5 * lineH, G("流通盘平均成本:"), Colour(COLOR_TEXT), true);
    }
    Text(dc, x, top + 2 * lineH, share((Cp - belowClose) / Cp), Colour(COLOR_TEXT), true);
    Text(dc, x, top + 4 * lineH, share(belowClose / Cp), Colour(COLOR_TEXT), true);
    Text(dc, x, top + 6 * lineH, zv::Format("%.2f", costSum / Cp), Colour(COLOR_TEXT), true);
    const int h = dc.fontMetrics().height() + 2;
    const int mx = pass == 0 ? x0 : right - 27;
    // The shares above and below the mouse price sit over and under the mouse line: pass 0 at the
    // panel's left edge, pass 1 27 pixels in from the right.
    Text(dc, mx, mouseY - h, share((Cp - belowMouse) / Cp), Colour(COLOR_TEXT), true);
    Text(dc, mx, mouseY + 2, share(belowMouse / Cp), Colour(COLOR_TEXT), true);
  }
  dc.restore();
}

// Rebuilds an order book by replaying ticks from the oldest up to the cursor. The cursor tick is
// kept apart in ref and drawn in colour over the book. Nothing is drawn unless panelState is 1 and
// the stock is known.
void CVekKlineMoveChenben::DrawQueueAtMouse(QPainter& dc) {
  CKlineViewBase& v = *m_pView;
  if (v.m_panelState != 1 || !PeriodsOf(m_pDoc).FindStock(v.m_stockCode, v.m_stockKind)) return;
  CVekKlineMin1* min1 = v.m_pMin1;
  const bool minuteSource = (v.m_period == PERIOD_MINUTE_CHART || v.m_period == PERIOD_MIN1) && min1;
  // Minute slots from min1 in the minute chart and the 1-minute period, otherwise the view's tick
  // list.
  const int n = minuteSource ? MINUTE_SLOTS : static_cast<int>(v.m_tickList.size());
  // The cursor is the newest tick by default. The minute chart uses min1's cursor, and tick and
  // 1-minute periods use the main chart's cursor.
  int r = n - 1;
  if (v.m_period == PERIOD_MINUTE_CHART && min1) r = min1->m_cursorBar;
  else if (v.m_period == PERIOD_TICK || v.m_period == PERIOD_MIN1) r = m_pChart->m_cursorBar;
  if (n < 1) return;
  // A cursor beyond the ticks names the newest one.
  r = std::clamp(r, 0, n - 1);
  // a counts from the oldest, so a = 0 reads newest-first index n-1.
  auto tickAt = [&](int a) -> TickRecord {
    return minuteSource ? min1->MinuteTickNewestFirst(n - 1 - a) : v.m_tickList[static_cast<size_t>(n - 1 - a)];
  };
  struct Quote {
    float price[6], volume[6];
    int32_t time;
  };
  // Each tick is read with the previous tick as reference (none for the first). Entries 0 to 2 are
  // the bids and 3 to 5 the asks.
  auto unpack = [&](int a) {
    TickRecord t = tickAt(a);
    TickRecord prev{};
    const bool hasPrev = a > 0;
    if (hasPrev) prev = tickAt(a - 1);
    StockRecord rec{};
    ConvertTickRecord(rec, t, 0, hasPrev ? &prev : nullptr);
    Quote q{};
    for (int l = 0; l < 3; ++l) {
      q.price[l] = rec.bid[l].price;
      q.volume[l] = rec.bid[l].volume;
      q.price[3 + l] = rec.ask[l].price;
      q.volume[3 + l] = rec.ask[l].volume;
    }
    q.time = t.time;
    return q;
  };
  // Prices become thousandths, rounded, so 10.235 is key 10235 and floats that are nearly equal
  // share a level.
  auto key = [](float price) { return Round(price * 1000); };
  std::map<int, float> book;
  float maxVol = 0;
  Quote ref{};
  for (int a = 0; a <= r; ++a) {
    const Quote q = unpack(a);
    if (a < r) {
      // Levels from the tick's third bid to its third ask are replaced by the tick's own quotes.
      book.erase(book.lower_bound(key(q.price[2])), book.upper_bound(key(q.price[5])));
      for (int l = 0; l < 6; ++l)
        if (q.price[l] > 0) book[key(q.price[l])] = q.volume[l];
    } else {
      ref = q;
    }
    for (int l = 0; l < 6; ++l) maxVol = std::max(maxVol, q.volume[l]);
  }
  // The cursor tick's span is also cleared from the book, so its levels show only in colour from
  // ref.
  if (key(ref.price[2]) <= key(ref.price[5]))
    book.erase(book.lower_bound(key(ref.price[2])), book.upper_bound(key(ref.price[5])));

  // Coordinates come from min1 in the minute chart and from the main chart otherwise, with window
  // 0 made current.
  CVekKlineShowKline& chart = v.m_period == PERIOD_MINUTE_CHART && min1 ? *min1 : *m_pChart;
  chart.m_curWindow = 0;
  if (&chart == min1) min1->SetSubWindowRect(0);
  else chart.SetSubWindowRect(0);
  const QRect R = v.GetChartRect();
  const int W = v.m_panelWidth, right = R.right(), x0 = right - W + 1;
  dc.save();
  dc.setFont(m_pChart->ChartFont(1));
  dc.fillRect(QRect(QPoint(x0, 0), QPoint(right, R.bottom() - 30)), Colour(COLOR_BACK));
  const int lineH = dc.fontMetrics().height() + 2;
  const int base = R.bottom() - 30 - 5 * lineH;
  dc.setPen(QPen(Colour(COLOR_AXIS), 1));
  dc.drawLine(right - W / 2, 0, right - W / 2, base - 5);
  dc.drawLine(x0 - 1, base - 5, right, base - 5);
  dc.setPen(QPen(Colour(COLOR_AXIS), 1, Qt::DotLine));
  dc.drawLine(right - W / 4, 0, right - W / 4, base - 5);
  dc.drawLine(right - 3 * W / 4, 0, right - 3 * W / 4, base - 5);

  const int mouseY = v.m_mousePoint.y();
  const int mouseKey = key(chart.YToValue(mouseY));
  float total = 0, above = 0, nearPrice = 0, nearVolume = 0;
  int nearDistance = -1;
  // Adds each level to the total, keeps the level nearest the mouse (the first one on ties), and
  // sums the volume at or above the mouse price.
  auto consider = [&](int k, float price, float volume) {
    total += volume;
    const int dist = std::abs(mouseKey - k);
    if (nearDistance < 0 || dist < nearDistance) {
      nearDistance = dist;
      nearPrice = price;
      nearVolume = volume;
    }
    if (k >= mouseKey) above += volume;
  };
  // A bar runs from the left edge for volume/maxVol of the panel width.
  auto bar = [&](float price, float volume) {
    const int y = chart.ValueToY(price);
    dc.drawLine(x0, y, static_cast<int>(x0 + W * volume / maxVol), y);
  };
  if (maxVol > 0) {
    dc.setPen(QPen(Colour(COLOR_TEXT), 2));
    for (const auto& [k, vol] : book) {
      if (!(vol > 0)) continue;
      bar(static_cast<float>(k) / 1000, vol);
      consider(k, static_cast<float>(k) / 1000, vol);
    }
    if (total > 0) dc.drawLine(right - dc.fontMetrics().horizontalAdvance("1000"), mouseY, right, mouseY);
    for (int side = 0; side < 2; ++side) {
      dc.setPen(QPen(Colour(side == 0 ? COLOR_RISE : COLOR_FALL), 2));
      for (int l = 0; l < 3; ++l) {
        const float price = ref.price[side * 3 + l], vol = ref.volume[side * 3 + l];
        consider(key(price), price, vol);
        if (vol > 0) bar(price, vol);
      }
    }
  }
  LocalCal cal;
  const LocalCal::Date d = cal.At(ref.time);
  char time[64];
  // The fields are not zero-padded, so 9:05:03 prints as 9:5:3. A zero time shows a placeholder
  // caption.
  std::snprintf(time, sizeof time, "%d/%d/%d %d:%d:%d", d.year, d.month, d.day, d.secOfDay / 3600, d.secOfDay / 60 % 60,
                d.secOfDay % 60);
  const int top = R.bottom() - 30 - 5 * lineH;
  Text(dc, x0, top + 4 * lineH, ref.time > 0 ? std::string(time) : G("时间"), Colour(COLOR_TEXT), false);
  Text(dc, x0, top + lineH, G("买卖盘总手：") + std::to_string(static_cast<int>(total)), Colour(COLOR_TEXT), false);
  Text(dc, x0, top + 2 * lineH, G("鼠标处挂盘信息："), Colour(COLOR_TEXT), false);
  Text(dc, x0, top + 3 * lineH, G("价：") + zv::Format("%.2f", nearPrice) + G("量：") + std::to_string(static_cast<int>(nearVolume)),
       Colour(COLOR_TEXT), false);
  // Scale labels sit at quarters of maxVol: 1000 gives 250, 500 and 750 on the inner lines, then
  // 1000 right-aligned.
  for (int k = 1; k <= 3; ++k)
    Text(dc, x0 + k * W / 4 - 1, top, std::to_string(static_cast<int>(k * maxVol / 4)), Colour(COLOR_TEXT), false,
         Qt::AlignHCenter);
  Text(dc, x0 + W - 1, top, std::to_string(static_cast<int>(maxVol)), Colour(COLOR_TEXT), false, Qt::AlignRight);
  if (total > 0) {
    // The upper share is truncated, and the lower one is what is left of 100.
    const int up = static_cast<int>(above / total * 100);
    Text(dc, right - 2, mouseY - lineH, std::to_string(up) + "%", Colour(COLOR_TEXT), false, Qt::AlignRight);
    Text(dc, right - 2, mouseY + 2, std::to_string(100 - up) + "%", Colour(COLOR_TEXT), false, Qt::AlignRight);
  }
  dc.restore();
}
