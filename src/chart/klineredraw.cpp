// Redrawing after a trade: only the columns of the bars whose data changed and the window
// titles are painted again, over the picture of the last draw.
#include <QFontMetrics>
#include <algorithm>
#include <climits>
#include <cstring>

#include "chart/chartlocal.h"
#include "chart/klineselflines.h"
#include "chart/vekklineshowkline.h"

using namespace chartlocal;

CVekKlineShowKline::DrawnKey CVekKlineShowKline::CurrentKey() const {
  const CKlineViewBase& v = *m_pView;
  DrawnKey k;
  k.code = v.m_stockCode;
  k.kind = v.m_stockKind;
  k.period = v.m_period;
  k.barCount = v.m_barCount;
  k.realBarCount = v.m_realBarCount;
  k.firstBar = m_firstBar;
  k.lastBar = m_lastBar;
  k.visible = m_visibleBars;
  k.plotWidth = v.m_plotWidth;
  k.titleHeight = v.m_titleHeight;
  k.axisWidth = v.m_axisWidth;
  k.windows = v.WindowCount();
  k.axisType = m_axisType;
  k.panMode = m_panMode;
  k.highBar = m_highBar;
  k.lowBar = m_lowBar;
  k.cursorBar = v.m_crossHairOn ? m_cursorBar : 0;
  k.selWindow = m_selWindow;
  k.selLine = m_selLine;
  k.activeWindow = m_activeSubWindow;
  k.crossHair = v.m_crossHairOn != 0;
  k.chuquan = v.m_chuquanOn != 0;
  k.showSignals = v.m_showSignals != 0;
  for (int w = 0; w < 5; ++w) {
    if (w < k.windows) k.names[w] = v.WindowName(w);
    k.second[w] = m_secondFormula[w];
    k.bottoms[w] = v.m_winBottom[w];
    k.firstFormula[w] = m_firstFormulaLines[w];
    k.periodAllowed[w] = m_periodAllowed[w];
    k.axisDivisor[w] = m_axisDivisor[w];
    k.minValue[w] = m_minValue[w];
    k.maxValue[w] = m_maxValue[w];
    k.secondMin[w] = m_secondMin[w];
    k.secondMax[w] = m_secondMax[w];
  }
  for (int w = 0; w < 4; ++w) k.indexOnly[w] = m_indexOnly[w];
  return k;
}

CVekKlineShowKline::DrawnLine CVekKlineShowKline::LineKey(const SubWindowLine& l) {
  return {l.m_first, l.m_firstDrawnBar, l.m_kind, l.m_drawType, l.m_penWidth, l.m_color, l.m_values != nullptr};
}

bool CVekKlineShowKline::LinesAsRemembered() const {
  const int windows = std::min(m_pView->WindowCount(), 5);
  for (int w = 0; w < windows; ++w) {
    const SubWindowLines& ls = m_lines[w];
    if (static_cast<size_t>(ls.m_count) != m_drawn.lines[w].size()) return false;
    for (int i = 0; i < ls.m_count; ++i) {
      // Item lines place texts and marks anywhere: not followed bar by bar.
      if (ls.m_line[i].m_kind != 0 || !(LineKey(ls.m_line[i]) == m_drawn.lines[w][static_cast<size_t>(i)])) return false;
    }
  }
  return true;
}

namespace {
// The visible part of a line's values, or nothing without values.
std::pair<const float*, size_t> VisibleValues(const SubWindowLine& l, int first, int last) {
  if (!l.m_values) return {nullptr, 0};
  return {l.m_values + first, static_cast<size_t>(last - first + 1)};
}
}  // namespace

void CVekKlineShowKline::RememberDrawn() {
  const CKlineViewBase& v = *m_pView;
  m_drawn.valid = false;
  if (v.m_period == PERIOD_MINUTE_CHART || !v.HasStock() || m_firstBar < 0 || m_lastBar < m_firstBar ||
      m_lastBar >= v.m_barCount || static_cast<int>(v.m_pBars.size()) < v.m_barCount)
    return;
  m_drawn.key = CurrentKey();
  m_drawn.values.clear();
  const int windows = std::min(v.WindowCount(), 5);
  for (int w = 0; w < 5; ++w) {
    m_drawn.lines[w].clear();
    if (w >= windows) continue;
    const SubWindowLines& ls = m_lines[w];
    for (int i = 0; i < ls.m_count; ++i) {
      const SubWindowLine& l = ls.m_line[i];
      m_drawn.lines[w].push_back(LineKey(l));
      auto [p, n] = VisibleValues(l, m_firstBar, m_lastBar);
      if (p) m_drawn.values.insert(m_drawn.values.end(), p, p + n);
    }
  }
  const int from = std::max(0, m_firstBar - 1);
  m_drawn.bars.assign(v.m_pBars.begin() + from, v.m_pBars.begin() + m_lastBar + 1);
  m_drawn.valid = true;
}

bool CVekKlineShowKline::PrepareChangedDraw(QRegion* dirty) {
  CKlineViewBase& v = *m_pView;
  m_redrawRects.clear();
  if (!m_drawn.valid || v.m_period == PERIOD_MINUTE_CHART || !v.HasStock()) return false;
  m_recomputedThisDraw = false;
  PrepareChartData();
  m_recomputedAhead = m_recomputedThisDraw;
  // Overlays, price-distribution modes, the selection band and drawn lines reach across the
  // whole chart: those pictures are drawn whole.
  if (m_overlayCount > 0 || m_showSelection || v.m_patternListOpen || IsPriceAdjustName(v.WindowName(0)) ||
      (v.m_pSelfLines && !v.m_pSelfLines->m_lines.empty()))
    return false;
  if (!(CurrentKey() == m_drawn.key) || m_lastBar >= v.m_barCount || !LinesAsRemembered()) return false;

  // The first visible bar whose bar data or line values differ from the picture's.
  int changed = INT_MAX;
  const int from = std::max(0, m_firstBar - 1);
  for (int b = from; b <= m_lastBar; ++b)
    if (std::memcmp(&v.m_pBars[static_cast<size_t>(b)], &m_drawn.bars[static_cast<size_t>(b - from)],
                    sizeof(KlineRecord)) != 0) {
      changed = std::max(b, m_firstBar);
      break;
    }
  size_t at = 0;
  const int windows = std::min(v.WindowCount(), 5);
  for (int w = 0; w < windows; ++w) {
    const SubWindowLines& ls = m_lines[w];
    for (int i = 0; i < ls.m_count; ++i) {
      auto [p, n] = VisibleValues(ls.m_line[i], m_firstBar, m_lastBar);
      if (!p) continue;
      const float* old = m_drawn.values.data() + at;
      at += n;
      for (size_t k = 0; k < n && m_firstBar + static_cast<int>(k) < changed; ++k)
        if (std::memcmp(&p[k], &old[k], sizeof(float)) != 0) {
          changed = m_firstBar + static_cast<int>(k);
          break;
        }
    }
  }
  if (changed <= m_firstBar) return false;

  const int W = v.m_plotWidth, T = v.m_titleHeight;
  if (changed <= m_lastBar) {
    // From the bar before the first changed one: its line segment ends at the changed bar.
    // The margin holds wide pens, dots and the cursor marks around a bar.
    const int x = static_cast<int>((changed - 1 - m_firstBar) * Slot()) - 8;
    m_redrawRects.emplace_back(QPoint(std::max(0, x), 0), QPoint(W, Bottom(windows - 1) + T));
  }
  // Titles show the last bar's values; their text may be taller than the strip.
  const int th = QFontMetrics(ChartFont(1)).height();
  for (int w = 0; w < windows; ++w) {
    const int top = w == 0 ? 1 : Bottom(w - 1) + 2;
    m_redrawRects.emplace_back(QPoint(0, top - 1), QPoint(W, top - 1 + std::max(th, T)));
  }
  *dirty = QRegion();
  for (const QRect& r : m_redrawRects) *dirty += r;
  return true;
}

bool CVekKlineShowKline::DrawnAsRemembered() const {
  return m_drawn.valid && CurrentKey() == m_drawn.key && LinesAsRemembered();
}

bool CVekKlineShowKline::InRedraw(int left, int top, int right, int bottom) const {
  if (m_redrawRects.empty()) return true;
  for (const QRect& r : m_redrawRects)
    if (left <= r.right() && right >= r.left() && top <= r.bottom() && bottom >= r.top()) return true;
  return false;
}
