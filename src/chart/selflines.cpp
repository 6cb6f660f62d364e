// The drawn lines of the shown stock: store link, record <-> anchors, anchor placing and moves.
#include <algorithm>
#include <cmath>

#include "chart/chartshared.h"
#include "chart/klineselflines.h"
#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"

namespace {
// Names indexed by tool kind; SelfLineToolName gives 选择 for any kind outside the table.
const char* const kToolNames[SLT_COUNT] = {
    "线段", "水平线", "趋势线", "平行线", "速度阻力线", "菲波纳奇扇型线", "上甘氏线", "黄金分割", "波段线",
    "百分比线", "线性回归线", "线性回归带1", "线性回归带2", "周期线", "菲波纳奇线", "阻挡中线",
    "菲波纳奇弧线", "下甘氏线", "买入上箭头", "卖出下箭头", "矩形", "文本输入", "删除画线", "股票箱", "螺旋线"};
// Anchor counts per tool kind, read through SelfLineAnchorCount by ConvertLine, MoveLine and
// HitTest's callers, and copied into m_anchorCount.
const int kAnchors[SLT_COUNT] = {2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 1, 1, 2, 1, 1, 3, 2};
}  // namespace

const char* SelfLineToolName(int kind) { return kind >= 0 && kind < SLT_COUNT ? kToolNames[kind] : "选择"; }
int SelfLineAnchorCount(int kind) { return kind >= 0 && kind < SLT_COUNT ? kAnchors[kind] : 0; }

// Without a given store, the view's shared store is used. The lines load here, so they are ready
// before the first paint.
CKlineSelfLines::CKlineSelfLines(CKlineViewBase* view, CPlimoDoc* doc, CVekKlineShowKline* chart,
                                 CSelfLineStore* store, ITrendLineAlarmSink* alarms)
    : m_pDoc(doc),
      m_pView(view),
      m_pChart(chart),
      m_store(store ? store : &view->Shared().SelfLines()),
      m_alarms(alarms) {
  std::copy(std::begin(kAnchors), std::end(kAnchors), m_anchorCount);
  LoadLines();
}

CKlineSelfLines::~CKlineSelfLines() = default;

bool CKlineSelfLines::Shanghai() const { return GetMarketOfKind(m_pView->m_stockKind) == MARKET_SH; }

int CKlineSelfLines::MultiDay() const { return m_pDoc ? m_pDoc->m_sysCfg.params.multiDayDefault : 0; }

// m_entryIndex is this code's entry in the store, and SaveLines writes back to it. A selection
// past the new list end is dropped.
int CKlineSelfLines::LoadLines() {
  m_entryIndex = m_store->LoadLines(Shanghai(), m_pView->m_stockCode, m_lines);
  m_entryCount = m_store->EntryCount(Shanghai());
  m_lineCount = static_cast<int32_t>(m_lines.size());
  if (m_selected >= m_lineCount) m_hasSelection = 0;
  return m_lineCount;
}

// With no store entry (negative index), nothing is written and 0 is returned.
int CKlineSelfLines::SaveLines() {
  m_lineCount = static_cast<int32_t>(m_lines.size());
  if (m_entryIndex < 0) return 0;
  return m_store->SaveLines(Shanghai(), m_entryIndex, m_pView->m_stockCode, m_lines);
}

// The area runs from the title's bottom to 3 pixels above the main window's bottom. Bar width is
// plot width over visible bars, so 800 / 100 gives 8. With no visible bars, one bar takes the
// whole plot width.
void CKlineSelfLines::UpdateDrawingArea() {
  const CKlineViewBase& v = *m_pView;
  m_rcDraw = QRect(QPoint(0, v.m_titleHeight), QPoint(v.m_plotWidth, v.m_winBottom[0] - 3));
  const int visible = m_pChart->m_visibleBars;
  m_barWidth = visible > 0 ? static_cast<float>(v.m_plotWidth) / visible : static_cast<float>(v.m_plotWidth);
}

// Window 0 is made current first, because ValueToY maps within the current sub-window. This const
// method therefore still changes the chart's state, as ValueAt does.
int CKlineSelfLines::YAt(float value) const {
  m_pChart->m_curWindow = 0;
  m_pChart->SetSubWindowRect(0);
  return m_pChart->ValueToY(value);
}

float CKlineSelfLines::ValueAt(int y) const {
  m_pChart->m_curWindow = 0;
  m_pChart->SetSubWindowRect(0);
  return m_pChart->YToValue(y);
}

// toRecord 0 turns record n into anchors and returns the anchor count, or -1 for another period or
// a time not among the bars. Anchor 1 sits at the bar centre (pos - first + 0.5) * bw; pos 120,
// first 100 and bw 8 give x 164. toRecord 1 writes the anchors back into the record. keepArea
// skips refreshing the drawing area.
int CKlineSelfLines::ConvertLine(int n, uint8_t toRecord, uint8_t keepArea) {
  if (n < 0 || n >= static_cast<int>(m_lines.size())) return -1;
  if (!keepArea) UpdateDrawingArea();
  const CKlineViewBase& v = *m_pView;
  const float bw = m_barWidth;
  const int first = m_pChart->m_firstBar;
  SelfLineRecord rec = m_lines[static_cast<size_t>(n)];
  if (!toRecord) {
    if (rec.period != v.m_period) return -1;
    m_toolKind = rec.tool;
    const int pos = m_pChart->FindBarByTime(rec.time1, v.m_pBars.data(), v.m_barCount);
    if (pos < 0) return -1;
    m_anchor[0] = QPoint(static_cast<int>((pos - first + 0.5) * bw), YAt(rec.value1));
    if (rec.tool == SLT_TEXT) {
      m_text = rec.Text();
      return 1;
    }
    const int anchors = SelfLineAnchorCount(rec.tool);
    if (anchors <= 1) return 1;
    m_anchor[1] = QPoint(static_cast<int>(m_anchor[0].x() + rec.offset2 * bw), YAt(rec.value2));
    if (anchors == 2) return 2;
    m_anchor[2] = QPoint(static_cast<int>(m_anchor[0].x() + rec.offset3 * bw), YAt(rec.value3));
    return 3;
  }
  rec.tool = m_toolKind;
  rec.period = v.m_period;
  // x is truncated to a bar. A bar outside the loaded data stores time 0, which FindBarByTime will
  // not match later.
  const int bar = (bw > 0 ? static_cast<int>(m_anchor[0].x() / bw) : 0) + first;
  rec.time1 = bar >= 0 && bar < v.m_barCount ? v.m_pBars[static_cast<size_t>(bar)].time : 0;
  rec.value1 = ValueAt(m_anchor[0].y());
  int result = 1;
  if (rec.tool == SLT_TEXT) {
    // A note holds 31 bytes; a longer one keeps its first 30, never half a character.
    if (m_text.size() >= 32) m_text.resize(zv::GbkPrefixLength(m_text, 30));
    rec.SetText(m_text);
  } else if (SelfLineAnchorCount(rec.tool) >= 2) {
    auto offset = [&](int k) {
      // Offsets are rounded bar counts from anchor 1: 37 pixels at bw 8 gives 4.625, which rounds
      // to 5.
      return bw > 0 ? static_cast<int32_t>(std::lround((m_anchor[k].x() - m_anchor[0].x()) / static_cast<double>(bw))) : 0;
    };
    rec.offset2 = offset(1);
    rec.value2 = ValueAt(m_anchor[1].y());
    result = 2;
    if (SelfLineAnchorCount(rec.tool) == 3) {
      rec.offset3 = offset(2);
      rec.value3 = ValueAt(m_anchor[2].y());
      result = 3;
    }
  }
  // Only anchor 1, the second anchor and the first two values matter here, since the alarm is
  // computed from them.
  const SelfLineRecord& old = m_lines[static_cast<size_t>(n)];
  if (old.alert == 1 && (old.time1 != rec.time1 || old.value1 != rec.value1 || old.offset2 != rec.offset2 ||
                         old.value2 != rec.value2)) {
    // The alert was registered with the old anchors: cancel that one, or it would outlive the line.
    if (m_alarms) m_alarms->RemoveTrendLineAlarm(old, m_pView->m_stockCode);
    rec.alert = 0;
  }
  m_lines[static_cast<size_t>(n)] = rec;
  return result;
}

// Rejects (-1) a point past the last shown bar, snaps x to the bar centre and clamps y into the
// area. Regression tools refit both anchors from the closes. Other tools snap y to the bar's
// close, high, low or open, tried in that order, when one lies within 2 pixels.
int CKlineSelfLines::SetAnchorPoint(QPoint* pt) {
  UpdateDrawingArea();
  const CVekKlineShowKline& c = *m_pChart;
  const float bw = m_barWidth;
  const int i = bw > 0 ? static_cast<int>(pt->x() / bw) : 0;
  if (c.m_firstBar + i > c.m_lastBar) return -1;
  pt->setY(std::clamp(pt->y(), m_rcDraw.top(), m_rcDraw.bottom()));
  m_pChart->m_curWindow = 0;
  m_pChart->SetSubWindowRect(0);
  const int k = std::clamp(m_anchorIndex, 0, 2);
  const int x = static_cast<int>((i + 0.5) * bw);
  if (m_toolKind >= SLT_REGRESSION && m_toolKind <= SLT_REGRESSION_BAND2) {
    m_anchor[k] = QPoint(x, pt->y());
    // Anchor 1's bar is the end and anchor 0's the start, so FitRegression does nothing unless
    // anchor 0 is left of anchor 1.
    FitRegression(static_cast<int>(m_anchor[1].x() / bw), static_cast<int>(m_anchor[0].x() / bw));
    return m_anchorIndex;
  }
  int y = pt->y();
  const int b = c.m_firstBar + i;
  if (b >= 0 && b < m_pView->m_barCount) {
    const KlineRecord& bar = m_pView->m_pBars[static_cast<size_t>(b)];
    for (float price : {bar.close, bar.high, bar.low, bar.open}) {
      const int py = m_pChart->ValueToY(price);
      if (std::abs(py - pt->y()) <= 2) {
        y = py;
        break;
      }
    }
  }
  m_anchor[k] = QPoint(x, y);
  return m_anchorIndex;
}

// dx and dy count from the drag start and apply to m_baseAnchor, so repeated calls do not add up.
// dx is cut to whole bars: dx 21 at bw 8 gives n 2 and a shift of 16. Returns -1 when anchor 1
// would leave the bars. Regression tools move only sideways and refit.
int CKlineSelfLines::MoveLine(int dx, int dy) {
  UpdateDrawingArea();
  const float bw = m_barWidth;
  if (bw <= 0) return -1;
  const int first = m_pChart->m_firstBar, last = m_pChart->m_lastBar;
  const int n = static_cast<int>(dx / bw);
  const int b = n + static_cast<int>(m_baseAnchor[0].x() / bw + 0.5) + first;
  if (b > last || b < 0) return -1;
  const int shift = static_cast<int>(n * bw + 0.5);
  const int anchors = SelfLineAnchorCount(m_toolKind);
  if (m_toolKind >= SLT_REGRESSION && m_toolKind <= SLT_REGRESSION_BAND2) {
    if (static_cast<int>(m_baseAnchor[1].x() / bw + n) > last - first) return -1;
    for (int k = 0; k < 2; ++k) m_anchor[k].setX(m_baseAnchor[k].x() + shift);
    FitRegression(static_cast<int>(m_anchor[1].x() / bw), static_cast<int>(m_anchor[0].x() / bw));
    return 1;
  }
  for (int k = 0; k < anchors; ++k) m_anchor[k] = QPoint(m_baseAnchor[k].x() + shift, m_baseAnchor[k].y() + dy);
  return 1;
}

// Needs startBar < endBar and the end within both the shown and the loaded bars. closes is indexed
// by relative bar, and entries before startBar stay 0 outside the fitted range. Both anchors move
// to the fitted values at their bar centres.
void CKlineSelfLines::FitRegression(int endBar, int startBar) {
  const int first = m_pChart->m_firstBar;
  if (startBar >= endBar || startBar < 0 || first + endBar > m_pChart->m_lastBar || first + endBar >= m_pView->m_barCount)
    return;
  std::vector<float> closes(static_cast<size_t>(endBar + 1));
  for (int i = startBar; i <= endBar; ++i) closes[static_cast<size_t>(i)] = m_pView->m_pBars[static_cast<size_t>(first + i)].close;
  float slope = 0, intercept = 0;
  if (!FitRegressionLine(closes, startBar, endBar, &slope, &intercept)) return;
  const float bw = m_barWidth;
  m_anchor[0] = QPoint(static_cast<int>((startBar + 0.5) * bw), YAt(slope * static_cast<float>(startBar) + intercept));
  m_anchor[1] = QPoint(static_cast<int>((endBar + 0.5) * bw), YAt(slope * static_cast<float>(endBar) + intercept));
}
