// Value axes, the time axis and bar time texts.
#include <cmath>

#include "chart/chartscale.h"
#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/periodcontext.h"
#include "platform/format.h"
#include "platform/gbk.h"

void CVekKlineShowKline::DrawDottedLine(QPainter& dc, QPoint from, QPoint to) {
  dc.save();
  dc.setPen(QPen(QColor(0x85, 0x85, 0x85), 1));
  if (from.x() == to.x()) {
    const int y1 = std::min(from.y(), to.y()), y2 = std::max(from.y(), to.y());
    if (y2 - y1 <= 100000000)
      for (int y = y1; y < y2; y += 4) dc.drawPoint(from.x(), y);
  } else if (from.y() == to.y()) {
    const int x1 = std::min(from.x(), to.x()), x2 = std::max(from.x(), to.x());
    const int step = m_printing ? 8 : 4;
    if (x2 - x1 <= 100000000)
      for (int x = x1; x < x2; x += step) dc.drawPoint(x, from.y());
  }
  dc.restore();
}

bool CVekKlineShowKline::ShowTimeScale() const { return !m_pDoc || m_pDoc->m_sysCfg.setupFlags.showXAxis != 0; }
bool CVekKlineShowKline::ShowValueScale() const { return !m_pDoc || m_pDoc->m_sysCfg.setupFlags.showYAxis != 0; }

void CVekKlineShowKline::DrawPriceAxis(QPainter& dc, int type) {
  const int w = m_curWindow;
  const float min = m_minValue[w], max = m_maxValue[w];
  // With max equal to min there is no range to divide. Returning here also keeps the later
  // divisions by max - min from dividing by zero.
  if (max == min) return;
  // DrawScaledAxis returns 1 when it has drawn the main window's log or percent axis, and then
  // nothing linear is drawn. It returns 0 to hand over to the linear axis below.
  if (DrawScaledAxis(dc, type) == 1) return;
  const QRect& r = m_rcWindow;
  const int height = r.bottom() - r.top();
  if (height < 2) return;
  // ComputeValueAxis chooses the major values, the minor tick count and the label mode from the
  // range, the pixel height and the axis row height.
  const ValueAxis axis = ComputeValueAxis(min, max, height, m_pView->m_axisRowHeight);
  // The divisor is cleared before the LABEL_NONE return, so a window without labels keeps 0
  // instead of a divisor from an earlier draw.
  m_axisDivisor[w] = 0;
  if (axis.mode == LABEL_NONE) return;
  m_axisDivisor[w] = axis.mode == LABEL_DIVIDED ? axis.divisor : 0;
  dc.save();
  const QPen axisPen(QtColor(2), 1);
  dc.setPen(axisPen);
  // When DrawFormulaLevels returns 1, it has drawn the window's levels itself. The painter state
  // is restored and the generated axis is skipped.
  if (DrawFormulaLevels(dc, type) == 1) {
    dc.restore();
    return;
  }
  // Pixels between minor ticks: the pixels of one major step, split into minor + 1 gaps. Example:
  // height 200, step 1 and range 10 give 20 px per step; with minor = 4 that is 4 px.
  const double minorPixels = height * axis.step / (static_cast<double>(max) - min) / (axis.minor + 1);
  // The minute chart's windows (types 1 to 4) always have their grid.
  const bool grid = (m_pDoc && m_pDoc->m_valueGridOn) || type >= 1;
  const bool scale = ShowValueScale();
  bool firstMajor = true;
  for (double value : axis.values) {
    const int y = ValueToY(static_cast<float>(value));
    // Marks above the window, or within 4 px of its bottom, are skipped, so no mark sits on the
    // bottom frame.
    if (y < r.top() || y > r.bottom() - 4) continue;
    if (grid) DrawDottedLine(dc, QPoint(r.left(), y), QPoint(r.right() + 1, y));
    if (!scale) continue;
    dc.setPen(axisPen);
    dc.drawLine(r.right() + 1, y, r.right() + 6, y);
    // Minor ticks are shorter (2 px) and run upward from each major mark. They stop at the
    // window's top.
    for (int k = 1; k <= axis.minor; ++k) {
      const int yk = static_cast<int>(y - k * minorPixels);
      if (yk < r.top()) break;
      dc.drawLine(r.right() + 1, yk, r.right() + 3, yk);
    }
    // Only the first drawn major mark also gets minor ticks below it. This fills the gap between
    // it and the bottom, where no major mark lies.
    if (firstMajor) {
      for (int k = 1; k <= axis.minor; ++k) {
        const int yk = static_cast<int>(y + k * minorPixels);
        if (yk >= r.bottom()) break;
        dc.drawLine(r.right() + 1, yk, r.right() + 3, yk);
      }
      firstMajor = false;
    }
  }
  if (!scale) {
    dc.restore();
    return;
  }
  dc.setFont(ChartFont(2));
  const int th = TextHeight(dc);
  const int x = r.right() + m_pView->m_axisWidth - 2;
  // In divided mode with a divisor of 0, no value labels are written. Labels are right-aligned two
  // pixels inside the axis strip and vertically centred on their mark.
  if (axis.mode != LABEL_DIVIDED || axis.divisor != 0) {
    for (double value : axis.values) {
      const int y = ValueToY(static_cast<float>(value));
      const bool inside = y >= r.top() && y <= r.bottom() - 5;
      // A type 3 label outside the window still reaches the left-side text below. Only the
      // right-side text requires the mark to be inside.
      if (!inside && type != 3) continue;
      bool green = false;
      // ValueAxisLabel formats the value and may set green, which overrides the palette label
      // colour. Window type 4 adds a percent sign.
      const std::string s = ValueAxisLabel(axis, value, &green) + (type == 4 ? "%" : "");
      const QColor colour = green ? QColor(0, 255, 0) : LabelColor(2);
      if (inside) Text(dc, x, y - th / 2, s, Qt::AlignRight, colour);
      // The minute chart's lower windows are labelled on both sides.
      if (type == 3) Text(dc, r.left() - 2, y - th / 2, s, Qt::AlignRight, colour);
    }
  }
  // The divisor is shown in a box at the bottom of the axis strip. The box is capped at the axis
  // width minus 3 so it never spills past the strip.
  if (axis.mode == LABEL_DIVIDED && axis.divisor != 0) {
    const std::string s = zv::Format("%d", axis.divisor);
    const int tw = TextWidth(dc, s);
    const int bw = std::min(tw + 10, m_pView->m_axisWidth - 3);
    const int th2 = m_pView->m_titleHeight;
    const QRect box(QPoint(r.right() + 2, r.bottom() - th2 - 4), QPoint(r.right() + 2 + bw, r.bottom() - 4));
    dc.fillRect(box, QtColor(0));
    dc.setPen(axisPen);
    dc.drawRect(box.adjusted(0, 0, -1, -1));
    Text(dc, r.right() + 10, box.top(), s, Qt::AlignLeft, LabelColor(2));
    dc.setPen(axisPen);
    // Two crossing strokes are drawn left of the divisor number inside the box.
    dc.drawLine(r.right() + 4, r.bottom() - th2, r.right() + 10, r.bottom() - 8);
    dc.drawLine(r.right() + 4, r.bottom() - 8, r.right() + 10, r.bottom() - th2);
  }
  dc.restore();
}

int CVekKlineShowKline::DrawScaledAxis(QPainter& dc, int type) {
  // Only the main window of the bar chart (type 0, window 0) with a non-linear axis type is
  // handled here. Every other case returns 0 so the caller draws the linear axis.
  if (type != 0 || m_curWindow != 0 || m_axisType == AXIS_LINEAR) return 0;
  const QRect& r = m_rcWindow;
  const float min = m_minValue[0], max = m_maxValue[0];
  const int height = r.bottom() - r.top();
  // A log scale needs a positive min and max. Otherwise m_axisType is switched to linear for good,
  // and 0 makes the caller draw a linear axis in this same pass.
  if (height > 1 && m_axisType == AXIS_LOG && (min <= 0 || max <= 0)) {
    m_axisType = AXIS_LINEAR;
    return 0;
  }
  m_axisDivisor[0] = 0;
  ScaledAxis a;
  if (m_axisType == AXIS_PERCENT) {
    // The percent axis is based on the open of the first visible bar. Without a valid first bar,
    // or when ComputePercentAxis fails, the linear axis is drawn instead.
    if (m_firstBar < 0 || m_firstBar >= m_pView->m_barCount) return 0;
    const float base = m_pView->m_pBars[static_cast<size_t>(m_firstBar)].open;
    if (!ComputePercentAxis(min, max, base, height, m_pView->m_axisRowHeight, &a)) return 0;
  } else if (!ComputeLogAxis(min, max, height, m_pView->m_axisRowHeight, &a)) {
    return 0;
  }
  dc.save();
  const QPen axisPen(QtColor(2), 1);
  dc.setPen(axisPen);
  if (DrawFormulaLevels(dc, type) == 1) {
    dc.restore();
    return 1;
  }
  // Unlike the linear axis, this grid follows only the document's switch.
  const bool grid = m_pDoc && m_pDoc->m_valueGridOn;
  const bool scale = ShowValueScale();
  double minorPixels;
  if (m_axisType == AXIS_PERCENT) {
    const float base = m_pView->m_pBars[static_cast<size_t>(m_firstBar)].open;
    // Converts the percent step to price (stepPercent of base), then to pixels, split into minor +
    // 1 gaps. Example: base 20 and 5% give 1.0; height 300 over a range of 6 gives 50 px; with
    // minor = 4 that is 10 px.
    minorPixels = a.stepPercent * height * base / 100 / (static_cast<double>(max) - min) / (a.minor + 1);
  } else {
    // On the log axis one level is the pixel height from max down to max / ratio. That height is
    // split into five gaps.
    minorPixels = (ValueToY(static_cast<float>(max / a.ratio)) - ValueToY(max)) / 5.0;
  }
  bool firstLevel = true;  // levels run from the lowest up: its minor ticks also go downward
  for (size_t i = 0; i < a.levels.size(); ++i) {
    const int y = ValueToY(static_cast<float>(a.levels[i]));
    if (y < r.top() || y > r.bottom() - 4) continue;
    if (grid) DrawDottedLine(dc, QPoint(r.left(), y), QPoint(r.right() + 1, y));
    if (!scale) continue;
    dc.setPen(axisPen);
    dc.drawLine(r.right() + 1, y, r.right() + 6, y);
    for (int k = 1; k <= a.minor; ++k) {
      const int yk = static_cast<int>(y - k * minorPixels);
      if (yk < r.top()) break;
      dc.drawLine(r.right() + 1, yk, r.right() + 3, yk);
    }
    if (firstLevel) {
      for (int k = 1; k <= a.minor; ++k) {
        const int yk = static_cast<int>(y + k * minorPixels);
        if (yk >= r.bottom()) break;
        dc.drawLine(r.right() + 1, yk, r.right() + 3, yk);
      }
      firstLevel = false;
    }
  }
  if (!scale) {
    dc.restore();
    return 1;
  }
  dc.setFont(ChartFont(1));
  const int th = TextHeight(dc);
  // Labels are taken by the same index as levels, so ComputeLogAxis and ComputePercentAxis must
  // fill both vectors in step.
  for (size_t i = 0; i < a.levels.size(); ++i) {
    const int y = ValueToY(static_cast<float>(a.levels[i]));
    if (y >= r.bottom() - 5) continue;
    Text(dc, r.right() + m_pView->m_axisWidth - 2, y - th / 2, a.labels[i], Qt::AlignRight, LabelColor(2));
  }
  // The log axis adds a two-row box at the bottom of the axis strip. The second row holds the
  // ratio with two decimals.
  if (m_axisType == AXIS_LOG) {
    const int t = m_pView->m_titleHeight;
    const QRect box(QPoint(r.right() + 1, r.bottom() - 2 * t - 4), QPoint(r.right() + m_pView->m_axisWidth - 1, r.bottom() - 4));
    dc.fillRect(box, QtColor(0));
    dc.setPen(axisPen);
    dc.drawRect(box.adjusted(0, 0, -1, -1));
    Text(dc, r.right() + 9, box.top(), zv::Utf8ToGbk("格值"), Qt::AlignLeft, LabelColor(2));
    Text(dc, r.right() + 3, box.top() + t, zv::Format("%.2f", a.ratio) + zv::Utf8ToGbk("倍"), Qt::AlignLeft, LabelColor(2));
  }
  dc.restore();
  return 1;
}

void CVekKlineShowKline::DrawTimeAxis(QPainter& dc) {
  CKlineViewBase& v = *m_pView;
  // Nothing is drawn for the year period, when fewer bars exist than m_lastBar + 1 needs, or when
  // ValidateRange(false) fails.
  if (v.m_period == PERIOD_YEAR || v.m_barCount < m_lastBar + 1 || !ValidateRange(false)) return;
  dc.save();
  dc.setFont(ChartFont(1));
  auto width = [&](const std::string& s) { return TextWidth(dc, s); };
  // Building the marks converts every visible bar's time to local time; a trade changes no
  // time of a day bar, so the marks of the last draw mostly still hold.
  TimeAxisCache& c = m_timeAxis;
  const KlineRecord* bars = v.m_pBars.data();
  // The key holds every input that moves the marks: the visible range, the widths, the period, the
  // multi-day count and the font. Bar times are compared one by one below.
  const TimeAxisCache::Key key{m_firstBar, m_lastBar, m_visibleBars, v.m_plotWidth, v.m_timeLabelWidth,
                               v.m_period, PeriodsOf(m_pDoc).MultiDayCount(), dc.font().key()};
  bool same = c.key == key;
  // Rebuilds whenever any visible bar's time differs from the copy stored at the last rebuild. A
  // matching key alone is not enough.
  for (int i = m_firstBar; same && i <= m_lastBar; ++i) same = c.times[static_cast<size_t>(i - m_firstBar)] == bars[i].time;
  if (!same) {
    c.marks = BuildTimeAxisMarks(bars, m_firstBar, m_lastBar, m_visibleBars, v.m_plotWidth, v.m_timeLabelWidth,
                                 v.m_period, key.multiDay, width);
    c.key = key;
    c.times.clear();
    for (int i = m_firstBar; i <= m_lastBar; ++i) c.times.push_back(bars[i].time);
  }
  const std::vector<TimeAxisMark>& marks = c.marks;
  // The time strip is one title row high, starting at the bottom of the last window.
  const int top = Bottom(v.WindowCount() - 1);
  const int h = v.m_titleHeight;
  const QRect strip(QPoint(0, top), QPoint(v.m_plotWidth - 1, top + h - 1));
  const QPen axisPen(QtColor(2), 1);
  const bool grid = m_pDoc && m_pDoc->m_timeGridOn;
  const bool scale = ShowTimeScale();
  for (size_t i = 0; i < marks.size(); ++i) {
    const TimeAxisMark& m = marks[i];
    // The first mark's text starts the strip and gets no tick or grid line.
    if (i == 0) {
      if (scale) Text(dc, m.x, top, m.text, Qt::AlignLeft, LabelColor(2));
      continue;
    }
    // The grid line runs from the title row's height down to the strip's top, through every
    // window.
    if (grid) DrawDottedLine(dc, QPoint(m.x, h), QPoint(m.x, top));
    // Unlabelled marks keep their grid line but get no tick or text.
    if (!m.label || !scale) continue;
    dc.setPen(axisPen);
    dc.drawLine(m.x, top + h, m.x, top);
    Text(dc, m.x + 2, top, m.text, Qt::AlignLeft, LabelColor(2), &strip);
  }
  dc.restore();
}

std::string CVekKlineShowKline::FormatBarTime(int n) {
  // n counts from the first visible bar. Outside the visible range, or if the range is invalid,
  // the text is empty.
  if (m_firstBar + n > m_lastBar || !ValidateRange(false) || m_firstBar + n < 0) return {};
  return FormatBarTimeText(m_pView->m_pBars[static_cast<size_t>(m_firstBar + n)].time, m_pView->m_period,
                           PeriodsOf(m_pDoc).MultiDayCount());
}
